#pragma once

#include <cstdint>

#include "utils/clock.h"

// Where the engine reads the time (the foundation's clock), so that a test
// moves time instead of sleeping, and a retry, a timeout and a pace never
// disagree about "now". The engine's owner makes one and hands it to every
// part that waits, paces or stamps.
//
// Of its two readings, never mixed, the engine reads:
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
using EngineClock = qelt::Clock;

namespace kavelin {

// The time of a data connection's paces and of the waits it hands to the
// event loop's timers, in microseconds: the monotonic clock, as the timers'
// own, whatever clock a test gave the connection for its decisions.
inline uint64_t ioTimeUs()
{
    return EngineClock().nowUs();
}

}  // namespace kavelin
