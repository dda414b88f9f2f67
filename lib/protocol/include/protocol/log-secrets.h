#pragma once
// What no log shows in clear, at any level, and what stands for it there.

#include <cstdint>
#include <string>

namespace log_secrets {

// What a log writes in place of a secret value.
extern const char* const kMask;

// Whether the value of the map member named key is a secret: a password, a
// one-time code, the engine's command key, a session or transfer seed, a
// token, or a table of such (the name as held or as sent, with or without
// its leading "_"). A secret member's whole value is masked, nested ones too.
bool isSecretMember(const std::string& key);

// Stands for a secret number in a log line, so that lines about the same
// seed or token can still be matched, on both ends of a connection: "#" and
// the first 8 hexadecimal digits of the SHA-256 digest of the value's 8
// bytes (little-endian); "#0" for none.
std::string tag(uint64_t value);

}  // namespace log_secrets
