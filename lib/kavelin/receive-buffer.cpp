#include "kavelin/receive-buffer.h"

#include <algorithm>

uint64_t limitedReceiveBuffer(const ReceiveBufferFacts& facts)
{
    if (facts.limit_bytes_per_s == 0)
        return 0;
    const uint64_t span_us = std::max(2 * facts.rtt_us, kReceiveBufferLeastUs);
    // Bytes per second times microseconds: the limit cannot reach 2^64 / 10^7
    // B/s in a kBps setting, but a round trip of hours is cut first.
    const uint64_t in_flight = facts.limit_bytes_per_s / 1000 * std::min<uint64_t>(span_us, 60000000) / 1000;
    const uint64_t segment = facts.segment_bytes > 0 ? facts.segment_bytes : kReceiveBufferDefaultSegment;
    const uint64_t bytes = std::max({in_flight, kReceiveBufferLeastSegments * segment, kReceiveBufferLeastBytes});
    if (facts.system_most != 0 && bytes > facts.system_most)
        return 0;
    return bytes;
}
