#pragma once
// Local strangers flooding the engine's command port, as another user of the
// machine can: many connections at once, each reopened as soon as it ends,
// that close at once, send bytes that are no command, send whole commands
// the decoder refuses, hold the connection silent, or trickle a command a
// byte at a time and never finish it. One
// thread serves them all with poll(); the tests and the command port's
// benchmark share it.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qm_test {

// How the engine ended its connection fd, waiting at most timeout_ms: 0 for
// an end (any answer bytes are read past), the error of a reset, or -1 for
// no end.
int engineEnding(int fd, int timeout_ms);

// Whole commands, framed as the wire format frames them, that the decoder
// refuses: a number as a member name, nesting 100 deep, 2,000 values, a
// 65,000-byte member name, and member names holding line feeds that would
// begin lines of their own ("Jan 01 00:00:00 [ERROR] core(1): forged ...").
std::vector<std::string> rejectedCommands();
// The text a forged line would begin with.
extern const char kForgedLine[];

class StrangerFlood {
public:
    // Connections of each kind kept open (or being opened) at once.
    struct Mix {
        int closing = 0;    // connect, then close at once
        int malformed = 0;  // send a line of text, wait for the engine to close
        int holding = 0;    // send nothing until the engine closes
        int trickling = 0;  // a byte of a command every trickle_ms, never the last
        // A whole, well-framed command the decoder refuses, the kinds of
        // rejectedCommands() in turn, then wait for the engine to close.
        int rejected = 0;
        // Which of rejectedCommands() they send; -1: each in turn.
        int rejected_kind = -1;
        int trickle_ms = 50;
        // New connections a second at most (0: as fast as they end).
        int per_second = 0;
    };

    StrangerFlood(int port, const Mix& mix);
    ~StrangerFlood();
    StrangerFlood(const StrangerFlood&) = delete;
    StrangerFlood& operator=(const StrangerFlood&) = delete;

    void stop();
    // Connections made so far.
    uint64_t connections() const { return m_connections.load(); }
    // Connections the engine ended (closed or reset) before the stranger did.
    uint64_t endedByEngine() const { return m_ended_by_engine.load(); }

private:
    void run(int port, Mix mix);

    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_connections{0};
    std::atomic<uint64_t> m_ended_by_engine{0};
    std::thread m_thread;
};

} // namespace qm_test
