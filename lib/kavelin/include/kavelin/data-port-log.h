#pragma once

#include <cstdint>

#include "kavelin/engine-clock.h"
#include "kavelin/throttled-lines.h"

// What a connection to the serving engine's data port can end in before a
// transfer seed the engine knows has claimed it. Any local process can
// connect there and cause each of these as often as it likes.
enum class DataPortEvent {
    ClosedEarly,   // ended or failed before a whole handshake request (detail: bytes received)
    Malformed,     // bytes that are no handshake request of this engine (detail: the engine's error code)
    UnknownSeed,   // a handshake request with a seed the engine does not know
    Silent,        // not through its handshake in time (detail: the limit in ms)
    AcceptFailed,  // the listener could not take a connection (detail: the error number)
    CrowdedOut,    // closed unclaimed to make room for a newer one (detail: how many are held)
    kCount
};

// The log of the data port's unclaimed connections: each kind of line at
// most once a second with its count (ThrottledLines), whatever they send.
// The connections a seed claimed log as they always do. Used on the service
// thread only.
class DataPortLog {
public:
    explicit DataPortLog(EngineClock clock);

    void note(DataPortEvent event, uint64_t detail = 0);
    // Writes the lines held back whose period is over; called on every tick.
    void writeDue() { m_lines.writeDue(); }

private:
    ThrottledLines m_lines;
};
