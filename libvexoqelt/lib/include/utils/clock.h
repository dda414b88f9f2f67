#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qelt {

// Where a part that waits, paces or stamps reads the time, so that a test
// moves time instead of sleeping. Two readings, never mixed:
// - monotonic, now(): counted from an arbitrary start (the machine's boot)
//   and never set back; for waits, deadlines, paces and speeds. Its readings
//   are never stored or shown.
// - wall, wallNow(): since 1970 UTC, set back when the user sets the
//   machine's time; only for times a record keeps. A difference of two wall
//   readings may be negative: guard it.
// And one way to wait: sleepFor() blocks the calling thread (a test's own
// moves its monotonic time instead).
class Clock {
public:
    using duration = std::chrono::nanoseconds;
    // A reading: the time since the reading's own start.
    using time_point = std::chrono::time_point<Clock, duration>;
    using Source = std::function<time_point()>;
    using Sleep = std::function<void(duration)>;

    // The system's clocks and a real sleep.
    Clock() = default;
    // A test's own, moved by hand; an empty source reads the system's, an
    // empty sleep sleeps.
    explicit Clock(Source monotonic, Source wall = Source(), Sleep sleep = Sleep())
        : m_monotonic(std::move(monotonic)), m_wall(std::move(wall)), m_sleep(std::move(sleep))
    {
    }

    time_point now() const;
    // now() in whole milliseconds and microseconds since the clock's start.
    uint64_t nowMs() const;
    uint64_t nowUs() const;

    time_point wallNow() const;
    // wallNow() in whole milliseconds since 1970 UTC.
    uint64_t wallMs() const;

    void sleepFor(duration how_long) const;

private:
    Source m_monotonic;
    Source m_wall;
    Sleep m_sleep;
};

}  // namespace qelt
