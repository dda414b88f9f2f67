#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Chooses for one compressing connection whether its blocks are compressed
// or sent as they are (stored), by whichever moves the connection's bytes
// faster. Over a slow link compression multiplies what the link carries;
// where the link drains faster than the block coders fill it (a LAN, or
// loopback where the coders take the cores both ends need), stored blocks
// go at the pace of plain bytes. Neither the link nor the cores can be read
// from the socket alone, so the chooser measures: it runs in the mode it
// chose, now and then tries the other for one period, and keeps whichever
// took input faster by a clear margin. A try that changes nothing waits
// twice as long before the next, so a settled connection rarely pays for
// one. Storing is tried only after a period in which the link stood
// waiting for the coders (the sender waited for blocks with its socket all
// but empty) and hardly ever had a backlog: a link that has bytes queued
// gains nothing from stored blocks, and a slow link's try would cost it half
// a period. A slow link waits only while a connection starts, and shows its
// backlog within milliseconds, so the first period counts like any other:
// a fast link stores after that short first period. Likewise compressing is
// tried again only after a period in which the socket held a backlog for a
// good share of the stored blocks: a link that takes stored blocks as fast as
// they come would only wait for the coders, and one that turns slow shows
// its backlog at once.
// The frame is the same either way: stored blocks are part of it.
class LZ4ModeChooser {
public:
    // Microseconds on a clock that never goes back.
    using Clock = std::function<uint64_t()>;

    // A period lasts this long, and at least kPeriodMinBytes of input; the
    // first, which decides whether a fast link stores from then on, lasts
    // kFirstPeriodUs.
    static constexpr uint64_t kPeriodUs = 50000;
    static constexpr uint64_t kFirstPeriodUs = 20000;
    static constexpr uint64_t kPeriodMinBytes = 1 << 20;
    // The first try comes after this many periods, and again after kWait
    // whenever the mode changed; a try that kept the mode
    // doubles the wait, up to kLongestWait periods.
    static constexpr unsigned kFirstWait = 1;
    static constexpr unsigned kWait = 8;
    static constexpr unsigned kLongestWait = 64;
    // The other mode must take input this much faster to be kept: rates of
    // one period swing with the machine's load.
    static constexpr double kMargin = 1.15;
    // Storing is tried after a period in which the link waited for at least
    // one block in this many (a slow link's sender: a few in its first
    // period; one whose coders are the limit: a quarter to a third), and
    // had a backlog for fewer than one in this many; compressing is tried
    // after a period of stored blocks with a backlog for at least one in this
    // many.
    static constexpr unsigned kWaitedShare = 8;

    explicit LZ4ModeChooser(Clock now = Clock());

    // The connection took `bytes` of input as its next block.
    void took(size_t bytes);
    // The sender waited for a coded block while its socket had next to
    // nothing left to send.
    void linkWaited() { ++m_link_waits; }
    // The sender's socket held a backlog when it took the next block: the
    // link drains slower than the coders fill it.
    void linkBacklogged() { ++m_backlogs; }
    // Blocks are to be stored from now on.
    bool storing() const { return m_storing; }
    // Storing, with a try of compressing due once this period ends: only
    // then does a backlog count while storing, so only then need the sender
    // look at its socket for the blocks it stores.
    bool backlogWanted() const { return m_storing && !m_trying && m_periods_to_try <= 1; }

private:
    void periodEnded(double rate);

    Clock m_now;
    bool m_storing = false;
    bool m_trying = false;
    bool m_started = false;
    bool m_first_period = true;
    unsigned m_link_waits = 0;
    unsigned m_backlogs = 0;
    unsigned m_blocks = 0;
    uint64_t m_period_start = 0;
    uint64_t m_period_bytes = 0;
    unsigned m_periods_to_try = kFirstWait;
    unsigned m_wait = kWait;
    // Input per second last measured in each mode (0: not yet).
    double m_rate[2] = {0, 0};
};
