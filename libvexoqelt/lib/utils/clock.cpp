/*
 * Reads time from injected test sources when they are set, and otherwise from steady_clock for
 * monotonic readings or system_clock for wall readings, both converted to nanosecond Clock
 * readings; sleepFor likewise hands the wait to an injected sleep or to a real microsecond sleep.
 */
#include "utils/clock.h"

#include "utils/elapsed_timer.h"

namespace qelt {

namespace {

template <typename SystemClock>
Clock::time_point sinceStart()
{
    // Keeps the system clock's own epoch, so monotonic and wall readings share one type but not a
    // start.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(SystemClock::now().time_since_epoch()));
}

uint64_t wholeMs(Clock::time_point reading)
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(reading.time_since_epoch()).count());
}

}  // namespace

Clock::time_point Clock::now() const
{
    return m_monotonic ? m_monotonic() : sinceStart<std::chrono::steady_clock>();
}

uint64_t Clock::nowMs() const
{
    return wholeMs(now());
}

uint64_t Clock::nowUs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count());
}

Clock::time_point Clock::wallNow() const
{
    return m_wall ? m_wall() : sinceStart<std::chrono::system_clock>();
}

uint64_t Clock::wallMs() const
{
    return wholeMs(wallNow());
}

void Clock::sleepFor(duration how_long) const
{
    // An injected sleep gets every duration, zero and negative included.
    if (m_sleep) {
        m_sleep(how_long);
        return;
    }
    // Non-positive waits return at once; a wait under one microsecond truncates to usleep(0).
    if (how_long > duration::zero())
        usleep(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(how_long).count()));
}

}  // namespace qelt
