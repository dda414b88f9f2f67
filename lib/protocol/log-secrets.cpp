// The one list of secret members and the tags that stand for secret numbers.
#include "protocol/log-secrets.h"

#include <openssl/sha.h>

#include <cstring>

namespace log_secrets {

const char* const kMask = "***";

namespace {

// The engine's command key; other names merely containing "key" hold paths
// or file types.
const char* const kCommandKeyName = "key";

// A word of a member's name that makes its value secret: "peer_seed",
// "transfer_seeds", "m_token_table", "new_password".
bool isSecretWord(const char* word, size_t n)
{
    static const char* const kWords[] = {"seed", "seeds", "token", "tokens", "password", "passwd", "otp"};
    for (const char* secret : kWords) {
        if (std::strlen(secret) == n && std::memcmp(secret, word, n) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool isSecretMember(const std::string& key)
{
    size_t start = key.find_first_not_of('_');
    if (start == std::string::npos)
        return false;
    if (key.compare(start, std::string::npos, kCommandKeyName) == 0)
        return true;
    while (start < key.size()) {
        size_t end = key.find('_', start);
        if (end == std::string::npos)
            end = key.size();
        if (isSecretWord(key.data() + start, end - start))
            return true;
        start = end + 1;
    }
    return false;
}

std::string tag(uint64_t value)
{
    if (value == 0)
        return "#0";
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes, sizeof bytes, digest);
    // 32 bits tell the seeds and tokens of a run apart; the 64-bit value
    // behind them is out of reach of a search.
    static const char kHex[] = "0123456789abcdef";
    std::string text = "#";
    for (int i = 0; i < 4; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

}  // namespace log_secrets
