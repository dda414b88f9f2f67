// The one list of secret members and the tags that stand for secret numbers.
#include "protocol/log-secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <mutex>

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

struct TagKey {
    unsigned char bytes[32];
    bool drawn = false;
};

const TagKey& tagKey()
{
    static TagKey key;
    static std::once_flag once;
    std::call_once(once, [] { key.drawn = RAND_bytes(key.bytes, static_cast<int>(sizeof key.bytes)) == 1; });
    return key;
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
    const TagKey& key = tagKey();
    if (!key.drawn)
        return std::string("#") + kMask;
    unsigned char data[8];
    for (int i = 0; i < 8; ++i)
        data[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.bytes, static_cast<int>(sizeof key.bytes), data, sizeof data, digest, &length) ||
        length < 4)
        return std::string("#") + kMask;
    // 32 bits tell a few thousand seeds and tokens of one log apart.
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (unsigned i = 0; i < 4; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    OPENSSL_cleanse(data, sizeof data);
    return text;
}

}  // namespace log_secrets
