/*
 * Gives the engine's monotonic and wall readings, from the injected functions when they are set
 * and from steady_clock or system_clock otherwise, as time points or whole milliseconds and
 * microseconds.
 */
#include "kavelin/engine-clock.h"

namespace {

template <typename Clock>
EngineClock::time_point sinceStart()
{
    // The reading counts from the chosen clock's own epoch; duration_cast truncates it to
    // EngineClock's unit.
    return EngineClock::time_point(std::chrono::duration_cast<EngineClock::duration>(Clock::now().time_since_epoch()));
}

uint64_t wholeMs(EngineClock::time_point reading)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.time_since_epoch()).count());
}

}  // namespace

EngineClock::time_point EngineClock::now() const
{
    // An unset m_monotonic falls back to steady_clock, which never goes back.
    return m_monotonic ? m_monotonic() : sinceStart<std::chrono::steady_clock>();
}

uint64_t EngineClock::nowMs() const
{
    return wholeMs(now());
}

uint64_t EngineClock::nowUs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count());
}

EngineClock::time_point EngineClock::wallNow() const
{
    return m_wall ? m_wall() : sinceStart<std::chrono::system_clock>();
}

uint64_t EngineClock::wallMs() const
{
    return wholeMs(wallNow());
}
