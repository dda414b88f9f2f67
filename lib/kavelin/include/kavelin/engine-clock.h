#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Where the engine reads the time, so that a test moves time instead of
// sleeping, and a retry, a timeout and a pace never disagree about "now".
//
// Two kinds of time, never mixed:
// - monotonic, the default: counted from an arbitrary start (the machine's
//   boot) and never set back. Every wait, deadline, back-off, pace and
//   speed reads it: the peers and their data connections, the rate
//   calculators, the sync pool, the log throttle. Its readings are never
//   stored or shown.
// - wall, EngineClock::wall(): since 1970 UTC, and set back when the user
//   sets the machine's time. Read only where the time is kept in a record
//   or a stored form fixes it: the task store (the times it writes into a
//   task, which the task database keeps and the Task Manager shows; how
//   long it remembers an aborted token; the second that seeds its peer
//   seeds) and the second in which a data connection last published
//   progress (SocketStreamContext::last_update_time).
class EngineClock {
public:
    using duration = std::chrono::nanoseconds;
    // A reading: the time since the clock's own start.
    using time_point = std::chrono::time_point<EngineClock, duration>;
    using Source = std::function<time_point()>;

    // The monotonic clock.
    EngineClock() = default;
    // A test's own, moved by hand; an empty source is the monotonic clock.
    explicit EngineClock(Source source) : m_source(std::move(source)) {}
    // The wall clock.
    static EngineClock wall();

    time_point now() const;
    // now() in whole milliseconds and microseconds since the clock's start.
    uint64_t nowMs() const;
    uint64_t nowUs() const;

private:
    Source m_source;
};
