#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavelin/engine-clock.h"
#include "kavelin/log-throttle.h"
#include "log.h"

// How one kind of throttled line reads: its level and a format that takes
// the source line, then the count and the detail (the detail first where
// detail_first says so; a format with one number leaves the detail unread).
// A kind without a format writes no line.
struct ThrottledLine {
    Logger::Level level;
    const wchar_t* format;
    bool detail_first;
};

// Lines of events that strangers can repeat at will (on the command port,
// on the data port): each kind at most once a period, with how many times
// it happened since the last line and the latest event's detail, so that a
// flood of strangers' connections costs the user's log a line a second per
// kind instead of one per connection. Used on one thread.
class ThrottledLines {
public:
    // lines: one per kind, kinds long, alive as long as this.
    ThrottledLines(EngineClock clock, const char* component, const ThrottledLine* lines, size_t kinds);

    // Counts one event of a kind; writes its line now unless one was
    // written less than a period ago.
    void note(size_t kind, uint64_t detail);
    // Writes the lines held back whose period is over; called on every
    // tick, so that the last of a flood is written without a next event.
    void writeDue();

private:
    void write(size_t kind, uint64_t count);

    EngineClock m_clock;
    const char* m_component;
    const ThrottledLine* m_lines;
    std::vector<LogThrottle> m_throttles;
    std::vector<uint64_t> m_details;
};
