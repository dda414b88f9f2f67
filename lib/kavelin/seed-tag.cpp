#include "kavelin/seed-tag.h"

#include <openssl/sha.h>

namespace kavelin {

std::string seedTag(uint64_t seed)
{
    if (seed == 0)
        return "#0";
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes, sizeof bytes, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string tag = "#";
    for (int i = 0; i < 4; ++i) {
        tag.push_back(kHex[digest[i] >> 4]);
        tag.push_back(kHex[digest[i] & 15]);
    }
    return tag;
}

}  // namespace kavelin
