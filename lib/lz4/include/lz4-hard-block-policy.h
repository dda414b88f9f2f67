#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Decides for one compressing connection whether the next block goes to the
// high-compression coder ("hard": a fifth fewer bytes for several times the
// CPU of the fast coder). The line comes first, the hard coder gets only
// what is left:
// - only while the link is the limit (the socket holds a backlog) and the
//   bytes ahead of the block (the socket's unsent bytes and the coded blocks
//   waiting for it) keep the line busy kMargin times as long as the hard
//   coder is expected to take, at the rate the socket drains: the line never
//   waits for a hard block;
// - only on a block thread with nothing else to do, one hard block at a time;
// - a hard block the sender had to wait for with its socket all but empty,
//   or one that took much longer than its own CPU time (its core was shared
//   with other work: the CPU was not idle), stops hard coding for a number
//   of blocks, twice as many each time in a row;
// - and its CPU beyond what the fast coder would have spent stays within
//   kCpuShare of what the fast coder spends: a line that is the limit for
//   good gains a few per cent of bytes for a bounded price, not for several
//   times the CPU.
// Time comes from the clock given (microseconds that never go back), so a
// test drives it without sockets or threads.
class LZ4HardBlockPolicy {
public:
    using Clock = std::function<uint64_t()>;

    // The bytes ahead of a block must last the line this many times the hard
    // coder's expected time for it: its pace swings with the machine.
    static constexpr double kMargin = 2.0;
    // The hard coder's time per input byte before one is measured: 64 KiB in
    // 1.3 ms (50 MB/s, a loaded core of this class of machine).
    static constexpr double kFirstHardUsPerByte = 0.02;
    // A hard block whose CPU time was less than this share of its wall time
    // ran on a shared core.
    static constexpr double kBusyCoreShare = 0.75;
    // Blocks without hard coding after the first fault, doubling for each
    // fault in a row up to kLongestPause; kCalm hard blocks without a fault
    // halve it again.
    static constexpr unsigned kFirstPause = 16;
    static constexpr unsigned kLongestPause = 1024;
    static constexpr unsigned kCalm = 8;
    // The CPU hard blocks may spend beyond the fast coder's cost of the same
    // bytes, as a share of what the fast coder spends.
    static constexpr double kCpuShare = 0.25;
    // The drain rate is measured over windows at least this long; a window
    // much longer than that (the sender sent little: stored blocks, idle)
    // tells nothing of the line and starts a new one.
    static constexpr uint64_t kRateWindowUs = 10000;

    // What a test may set apart from the clock.
    struct Limits {
        double cpu_share = kCpuShare;
        double busy_core_share = kBusyCoreShare;
    };

    explicit LZ4HardBlockPolicy(Clock now = Clock());
    LZ4HardBlockPolicy(Clock now, const Limits& limits);

    // What the sender sees as it takes a block.
    struct Ahead {
        // Bytes the socket (and a TLS layer) holds unsent, plus coded bytes
        // staged for it; 0 when the socket holds no backlog.
        size_t backlog = 0;
        // Coded bytes in flight, waiting to be handed to the socket.
        size_t coded = 0;
        // A block thread has nothing to do.
        bool idle_coder = false;
        // A hard block is in flight.
        bool hard_in_flight = false;
    };
    // Whether the next block of `bytes` is coded hard; one that is counts as
    // taken.
    bool codeHard(size_t bytes, const Ahead& ahead);
    // The socket took `bytes` of the frame.
    void sent(size_t bytes);
    // A block was coded on a block thread: its input, its CPU and wall time.
    void coded(bool hard, size_t input, uint64_t cpu_us, uint64_t wall_us);
    // The sender waited for a hard block with its socket all but empty.
    void waitedForHard();

    // The socket's drain rate in bytes per second (0: not measured yet).
    double drainRate() const { return m_rate; }
    // The block threads' cores ran other work lately: their blocks' CPU time,
    // averaged, fell short of busy_core_share of their wall time. CPU spent
    // on a costlier coder is then taken from that work, or from the ends'
    // own threads, not from idle cores.
    bool coresShared() const { return m_core_share > 0 && m_core_share < m_limits.busy_core_share; }
    double credit() const { return m_credit_us; }

private:
    void fault();
    double hardUsPerByte() const { return m_hard_us_per_byte > 0 ? m_hard_us_per_byte : kFirstHardUsPerByte; }

    Clock m_now;
    Limits m_limits;
    double m_rate = 0;
    uint64_t m_window_start = 0;
    uint64_t m_window_bytes = 0;
    bool m_window_open = false;
    // Measured CPU per input byte of each coder (0: not yet).
    double m_fast_cpu_per_byte = 0;
    double m_hard_cpu_per_byte = 0;
    // Measured wall time per input byte of the hard coder (0: not yet).
    double m_hard_us_per_byte = 0;
    // Blocks' CPU time over their wall time, averaged (0: none measured).
    double m_core_share = 0;
    // CPU microseconds hard blocks may still spend beyond the fast coder's
    // cost; earned by fast blocks. Starts with one block's worth, so a link
    // that is the limit shows its gain at once.
    double m_credit_us = 0;
    unsigned m_pause_left = 0;
    unsigned m_pause = kFirstPause;
    unsigned m_calm = 0;
};
