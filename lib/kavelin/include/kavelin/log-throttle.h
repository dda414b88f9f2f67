#pragma once

#include <chrono>
#include <cstdint>

#include "kavelin/engine-clock.h"

// Counts an event that strangers can repeat at will (a refused command, a
// crowded-out connection) so that it is logged at most once a period with
// how many times it happened, instead of once per event: a flood of them
// must not flood the log. Used on one thread.
class LogThrottle {
public:
    explicit LogThrottle(EngineClock::duration period = std::chrono::seconds(1)) : m_period(period) {}

    // Counts one event at now, the engine clock's monotonic reading. Returns
    // how many to report in a line now (this one and those held back since
    // the last line), or 0 while a line was written less than a period ago.
    uint64_t count(EngineClock::time_point now);
    // The events held back, once a period has passed since the last line
    // (then they are reported and the count starts again); else 0.
    uint64_t due(EngineClock::time_point now);

private:
    EngineClock::duration m_period;
    EngineClock::time_point m_last_line{};
    bool m_lined = false;
    uint64_t m_held = 0;
};
