#pragma once

#include <cstdint>

// How much a receiving connection under an input limit lets the kernel take
// in ahead of its reads. Left to itself, the kernel grows a socket's receive
// buffer to what the application took in one round trip: a read that drains
// a few hundred KiB after each wait for the limit teaches it to hold that
// much, and the sender fills it while the connection waits. Those bytes have
// crossed the link, the limit's pace aside (at 0.5 MiB/s a download took
// 5-10 % more than the limit in its first 10 s). A limited connection
// therefore fixes its buffer at what the limit needs in flight: twice the
// round trip's worth, so that the link stays busy while the connection
// waits, and no less than a few segments, under which the window stalls.
// On loopback (64 KiB segments) or jumbo frames a few of the link's own
// segments would be far more than a low limit needs: there two suffice, one
// in flight while the other is read.
struct ReceiveBufferFacts {
    // The peer's input limit in bytes per second (0: none).
    uint64_t limit_bytes_per_s = 0;
    // The connection's smoothed round trip (0: not known).
    uint64_t rtt_us = 0;
    // The largest segment the link carries either way (0: not known).
    uint64_t segment_bytes = 0;
    // The most a socket may be given (net.core.rmem_max; 0: not known).
    uint64_t system_most = 0;
};

// A limit's buffer holds at least this long of it: the pace's waits are
// counted in milliseconds, and a round trip measured on a quiet link is
// shorter than the one a busy link has.
constexpr uint64_t kReceiveBufferLeastUs = 20000;
// A window narrower than the sender's segment holds the segment back until
// the sender probes it, 200 ms or more later: the buffer holds at least
// this many of the link's segments, and as many bytes as four of
// Ethernet's.
constexpr uint64_t kReceiveBufferLeastSegments = 2;
constexpr uint64_t kReceiveBufferDefaultSegment = 1460;
constexpr uint64_t kReceiveBufferLeastBytes = 4 * kReceiveBufferDefaultSegment;

// The bytes to ask the kernel for (SO_RCVBUF) while the limit holds; 0: no
// limit, or one the system cannot give a buffer for (the kernel's own
// growth serves it better).
uint64_t limitedReceiveBuffer(const ReceiveBufferFacts& facts);
