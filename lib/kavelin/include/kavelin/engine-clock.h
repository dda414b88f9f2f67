#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Where the engine reads the time, so that a test moves time instead of
// sleeping, and a retry, a timeout and a pace never disagree about "now".
// The engine's owner makes one and hands it to every part that waits, paces
// or stamps.
//
// It carries two readings, never mixed:
// - monotonic, now(): counted from an arbitrary start (the machine's boot)
//   and never set back. Every wait, deadline, back-off, pace and speed reads
//   it: the peers and their data connections, the rate calculators, the
//   sync pool, the command port's log, the command senders, how long the
//   task store remembers an aborted token. Its readings are never stored or
//   shown.
// - wall, wallNow(): since 1970 UTC, and set back when the user sets the
//   machine's time. Read only where the time is kept in a record or a
//   stored form fixes it: the task store (the times it writes into a task,
//   which the task database keeps and the Task Manager shows; the second
//   that seeds its peer seeds) and the second in which a data connection
//   last published progress (SocketStreamContext::last_update_time).
//   A difference of two wall readings may be negative: guard it.
class EngineClock {
public:
    using duration = std::chrono::nanoseconds;
    // A reading: the time since the reading's own start.
    using time_point = std::chrono::time_point<EngineClock, duration>;
    using Source = std::function<time_point()>;

    // The system's clocks.
    EngineClock() = default;
    // A test's own, moved by hand; an empty source reads the system's.
    explicit EngineClock(Source monotonic, Source wall = Source())
        : m_monotonic(std::move(monotonic)), m_wall(std::move(wall))
    {
    }

    time_point now() const;
    // now() in whole milliseconds and microseconds since the clock's start.
    uint64_t nowMs() const;
    uint64_t nowUs() const;

    time_point wallNow() const;
    // wallNow() in whole milliseconds since 1970 UTC.
    uint64_t wallMs() const;

private:
    Source m_monotonic;
    Source m_wall;
};
