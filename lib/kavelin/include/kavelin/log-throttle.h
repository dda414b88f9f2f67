#pragma once

#include <chrono>
#include <cstdint>

// Counts an event that strangers can repeat at will (a refused command, a
// crowded-out connection) so that it is logged at most once a period with
// how many times it happened, instead of once per event: a flood of them
// must not flood the log. Used on one thread.
class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogThrottle(Clock::duration period = std::chrono::seconds(1)) : m_period(period) {}

    // Counts one event. Returns how many to report in a line now (this one
    // and those held back since the last line), or 0 while a line was
    // written less than a period ago.
    uint64_t count(Clock::time_point now = Clock::now());
    // The events held back, once a period has passed since the last line
    // (then they are reported and the count starts again); else 0.
    uint64_t due(Clock::time_point now = Clock::now());

private:
    Clock::duration m_period;
    Clock::time_point m_last_line{};
    bool m_lined = false;
    uint64_t m_held = 0;
};
