/*
 * Holds counted events and lets them out as one line at most once per period.
 */
#include "kavelin/log-throttle.h"

uint64_t LogThrottle::count(EngineClock::time_point now)
{
    ++m_held;
    return due(now);
}

// Returns the held count and resets it, or returns 0 while nothing is held or the period is not
// over.
uint64_t LogThrottle::due(EngineClock::time_point now)
{
    if (m_held == 0 || (m_lined && now - m_last_line < m_period))
        return 0;
    const uint64_t events = m_held;
    m_held = 0;
    m_lined = true;
    m_last_line = now;
    return events;
}
