#pragma once

#include <chrono>
#include <functional>

namespace qm_test {

// How long a test waits for something another thread, process or peer is
// to do: far beyond what it takes on a slow machine that is busy with other
// work, so that only a fault reaches it.
constexpr int kWaitMs = 60000;

// A wait of ms milliseconds as this build needs it: as long in a plain
// build, QM_SANITIZER_SLOWDOWN times longer under a sanitizer (CMake sets
// the factor, which also grows the tests' time limits).
constexpr int scaledMs(int ms)
{
    return ms * QM_SANITIZER_SLOWDOWN;
}

// Polls `condition` every few milliseconds until it holds (true) or
// `timeout_ms` have passed (false). For threads without an event loop; a
// thread with one waits with QTest::qWaitFor instead, which keeps it running.
bool waitUntil(const std::function<bool()>& condition, int timeout_ms = kWaitMs);

// The end of a wait that turns in steps of its own (a poll, a loop's turn):
// `expired()` once the time given has passed.
class Deadline {
public:
    explicit Deadline(int timeout_ms = kWaitMs)
        : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms))
    {
    }
    bool expired() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

} // namespace qm_test
