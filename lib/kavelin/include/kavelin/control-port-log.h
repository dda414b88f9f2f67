#pragma once

#include <cstdint>

#include "kavelin/engine-clock.h"
#include "kavelin/throttled-lines.h"

// What can happen on the engine's command port. Any local process can
// connect there and cause every one of these but Served, as often as it
// likes.
enum class ControlPortEvent {
    Served,        // a whole command was handed to the handler (and answered)
    Silent,        // nothing arrived for the idle limit
    Late,          // the exchange outlasted its deadline
    ReadFailed,    // receiving failed (detail: the error number)
    ClosedEarly,   // the other end closed before a whole command (detail: bytes)
    TooLarge,      // the command announced more than the bound (detail: the bound)
    FileValue,     // the command carried a file value
    Malformed,     // bytes that are no command (detail: where)
    Undecodable,   // a whole command the codec refused (detail: its error)
    AnswerFailed,  // the answer could not be written (detail: the error number)
    Refused,       // a command without the engine's key
    CrowdedOut,    // a connection closed unread to make room (detail: open ones)
    AcceptFailed,  // the listener could not take a connection (detail: the error number)
    kCount
};

// The log of the command port: each kind of line at most once a second
// with its count and the latest event's detail (ThrottledLines). Used on
// the service thread only.
class ControlPortLog {
public:
    // clock: the engine's, whose periods the lines keep.
    explicit ControlPortLog(EngineClock clock);

    // Counts one event; writes its line now unless one was written less
    // than a period ago.
    void note(ControlPortEvent event, uint64_t detail = 0);
    // Writes the lines held back whose period is over; called on every tick.
    void writeDue() { m_lines.writeDue(); }

private:
    ThrottledLines m_lines;
};
