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
// a period. A connection whose sender watches its socket from the first
// block starts storing (startStoring): a fast link then never pays for
// compressed blocks while it starts, and a slow one shows itself within
// milliseconds, by its socket's backlog or, where the socket buffer is too
// small to hold one, by the rate its first period takes stored blocks at;
// either has it compress from then on. Otherwise the first period
// compresses and counts like any other. Likewise compressing is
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
    // A first period that stores turns to compressing for good once the
    // socket first held a backlog this long ago and held one for at least
    // kStartBacklogShare blocks in four taken since (a fast link's socket
    // backs up while its receiver starts, for up to half the blocks where
    // the receiver's first writes are slow; a slow one's for nearly every
    // block once its buffers are full), or once it lasted
    // kFirstPeriodUs and took input slower than kSlowStartRate (bytes per
    // second): a link that slow carries more with any coder.
    static constexpr uint64_t kStartBacklogUs = 5000;
    static constexpr unsigned kStartBacklogShare = 3;
    static constexpr double kSlowStartRate = 250e6;
    // The first try after turning to compressing comes after this many
    // periods, and again after kWait
    // whenever the mode changed; a try that kept the mode
    // doubles the wait, up to kLongestWait periods.
    static constexpr unsigned kFirstWait = 1;
    static constexpr unsigned kWait = 8;
    static constexpr unsigned kLongestWait = 64;
    // The other mode must take input this much faster to be kept: rates of
    // one period swing with the machine's load.
    static constexpr double kMargin = 1.15;
    // A try whose rate falls behind the mode it left by that margin ends
    // once it has lasted this long (and kPeriodMinBytes): a losing try of
    // compressing on a fast link, where the receiver sets the pace now and
    // then and so holds a backlog, took the connection's pace down by a
    // third for its whole period.
    static constexpr uint64_t kTryVerdictUs = kPeriodUs / 4;
    // Storing is tried after a period in which the link waited for at least
    // one block in this many (a slow link's sender: a few in its first
    // period; one whose coders are the limit: a quarter to a third), and
    // had a backlog for fewer than one in this many; compressing is tried
    // after a period of stored blocks with a backlog for at least one in this
    // many.
    static constexpr unsigned kWaitedShare = 8;

    explicit LZ4ModeChooser(Clock now = Clock());

    // Before the first block: the first period stores, and its blocks'
    // backlog and rate decide whether compressing takes over.
    void startStoring()
    {
        if (!m_started)
            m_storing = true;
    }

    // The connection took `bytes` of input as its next block.
    void took(size_t bytes);
    // The sender waited for a coded block while its socket had next to
    // nothing left to send.
    void linkWaited() { ++m_link_waits; }
    // The sender's socket held a backlog when it took the next block: the
    // link drains slower than the coders fill it.
    void linkBacklogged()
    {
        ++m_backlogs;
        m_backlog_told = true;
    }
    // The backlog told was for a block that was not taken after all.
    void forgetBacklog() { m_backlog_told = false; }
    // The next block is to be stored. While the connection starts storing,
    // one taken behind a backlog is compressed all the same: it waits in the
    // socket either way, and over a slow link it would cost the link its
    // whole length.
    bool storing() const { return m_storing && !(m_first_period && m_backlog_told); }
    // Storing, with a try of compressing due once this period ends, or
    // starting to store: only then does a backlog count while storing, so
    // only then need the sender look at its socket for the blocks it stores.
    bool backlogWanted() const
    {
        return m_storing && !m_trying && (m_first_period || m_periods_to_try <= 1 || m_now() >= m_next_look);
    }
    // While storing, the sender looks at its socket's backlog now and then
    // (backlogWanted), at most once in this long: a slow link whose start
    // looked fast (its socket buffer took the first megabytes at once) shows
    // itself so long before a try of compressing is due.
    static constexpr uint64_t kLookUs = 2000;
    // The link drains slower than any coder fills it, with a backlog: its
    // blocks are compressed from now on, and storing is not tried for
    // kLongestWait periods.
    void linkSlow();
    // The rate a line that is the link's limit drains at, in bytes per
    // second (0: none known, or the link is not the limit). Stored blocks
    // take input no faster than that: while it is at most kMargin times
    // what compressing takes, storing is not tried, whatever the link
    // waited for (its coders short of a core for a moment).
    void lineRate(double bytes_per_s) { m_line_rate = bytes_per_s; }

    // The first period's stored blocks still judge the link: each should
    // leave on its own, as a batch taken at once would all go stored over a
    // slow link.
    bool judgingStart() const { return m_first_period && m_storing; }

private:
    void periodEnded(double rate, bool first);
    // A try so far behind the mode it left that it has lost already.
    bool tryLost(uint64_t elapsed, double rate) const;
    // The first period shows a link slower than storing suits.
    bool startsSlow(uint64_t now, uint64_t elapsed) const;
    void compressFrom(uint64_t now);

    Clock m_now;
    bool m_storing = false;
    bool m_trying = false;
    bool m_started = false;
    bool m_first_period = true;
    unsigned m_link_waits = 0;
    unsigned m_backlogs = 0;
    unsigned m_blocks = 0;
    // A backlog was told for the block about to be taken.
    bool m_backlog_told = false;
    // While starting: when the socket first held a backlog, and the blocks
    // taken since, with a backlog and in all.
    bool m_start_backlog_seen = false;
    uint64_t m_start_backlog_at = 0;
    unsigned m_start_backlogs = 0;
    unsigned m_start_blocks = 0;
    uint64_t m_period_start = 0;
    uint64_t m_period_bytes = 0;
    unsigned m_periods_to_try = kFirstWait;
    unsigned m_wait = kWait;
    // Input per second last measured in each mode (0: not yet).
    double m_rate[2] = {0, 0};
    // When the sender may look at its backlog again while storing.
    uint64_t m_next_look = 0;
    double m_line_rate = 0;
};
