// The engine's command key: made, stamped and checked.
#include "kavelin/command-key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <map>
#include <mutex>

#include "protocol/pobject.h"

namespace {

// Both live as long as the process: an engine held in a static (the
// client's) withdraws its key during exit, after function statics made
// later than it are gone, and would erase from a destroyed map.
std::mutex& publishedLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Keys of this process's engines by their control port; under publishedLock.
std::map<int, CommandKey>& published()
{
    static auto* keys = new std::map<int, CommandKey>;
    return *keys;
}

} // namespace

const size_t CommandKey::kBytes = 32;
const char* const CommandKey::kMember = "key";

bool CommandKey::generate()
{
    m_hex.clear();
    unsigned char bytes[kBytes];
    if (RAND_bytes(bytes, static_cast<int>(sizeof bytes)) != 1)
        return false;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * kBytes);
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    m_hex = hex;
    return true;
}

void CommandKey::stamp(PObject& cmd) const { cmd[kMember] = m_hex; }

bool CommandKey::matches(const PObject& cmd) const
{
    if (m_hex.empty() || !cmd.isMap())
        return false;
    const PObject& shown = cmd[kMember];
    if (!shown.isString())
        return false;
    const std::string& text = shown.asStringRef();
    // The length is no secret; the bytes are compared in constant time.
    return text.size() == m_hex.size() && CRYPTO_memcmp(text.data(), m_hex.data(), m_hex.size()) == 0;
}

void CommandKey::publish(int port, const CommandKey& key)
{
    std::lock_guard<std::mutex> hold(publishedLock());
    published()[port] = key;
}

void CommandKey::withdraw(int port)
{
    std::lock_guard<std::mutex> hold(publishedLock());
    published().erase(port);
}

bool CommandKey::stampFor(int port, PObject& cmd)
{
    CommandKey key;
    {
        std::lock_guard<std::mutex> hold(publishedLock());
        auto it = published().find(port);
        if (it == published().end())
            return false;
        key = it->second;
    }
    key.stamp(cmd);
    return true;
}
