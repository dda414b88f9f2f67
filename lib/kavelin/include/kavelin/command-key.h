#pragma once

#include <cstddef>
#include <string>

class PObject;

// The secret every command on the engine's loopback port carries. The port
// is open to every local user, so the engine acts only on commands that
// show the key it made at start from the system's random source; nothing
// outside this process ever learns it (it is never logged or dumped).
class CommandKey {
public:
    // 256 bits: far beyond guessing, even at a connection per microsecond.
    static const size_t kBytes;
    // The command's member that carries the key.
    static const char* const kMember;

    // Draws a new key; false (and no key) when the random source fails.
    bool generate();
    bool isSet() const { return !m_hex.empty(); }
    // Adds the key to cmd.
    void stamp(PObject& cmd) const;
    // Whether cmd carries this key, in time that does not depend on where
    // a wrong key differs. False while no key is set.
    bool matches(const PObject& cmd) const;

    // Process-wide: the key of this process's engine listening on port, so
    // a sender given only the port can stamp its command. Commands to a
    // port of no engine here go out unstamped (and are refused there).
    static void publish(int port, const CommandKey& key);
    static void withdraw(int port);
    // Stamps cmd with the key of the engine on port; false when there is none.
    static bool stampFor(int port, PObject& cmd);

private:
    std::string m_hex;  // the key's bytes in lower-case hex
};
