// The receive buffer a limited connection fixes: the limit's worth of twice
// the round trip (20 ms at least), never under a few segments, and none
// where there is no limit or the system cannot give it.
#include <gtest/gtest.h>

#include <vector>

#include "kavelin/receive-buffer.h"

namespace {

const uint64_t kMiB = 1024 * 1024;

TEST(ReceiveBufferTest, HoldsTheLimitsRoundTripsAndAFewSegments)
{
    struct Case {
        const char* name;
        ReceiveBufferFacts facts;
        uint64_t bytes;
    };
    const std::vector<Case> cases = {
        {"no limit", {0, 1000, 1448, 4 * kMiB}, 0},
        // 0.5 MiB/s over a 1 ms round trip: 20 ms of the limit.
        {"low limit, short round trip", {kMiB / 2, 1000, 1448, 4 * kMiB}, 524 * 20},
        // 0.5 MiB/s over 100 ms: two round trips in flight.
        {"low limit, long round trip", {kMiB / 2, 100000, 1448, 4 * kMiB}, 524 * 200},
        // 64 KiB/s on Ethernet: four of its segments.
        {"very low limit", {64 * 1024, 1000, 1448, 4 * kMiB}, 4 * 1460},
        // Loopback's segments: two of them.
        {"loopback segments", {kMiB / 2, 50, 65483, 4 * kMiB}, 2 * 65483},
        // Nothing known of the link yet.
        {"unknown link", {kMiB / 2, 0, 0, 0}, 524 * 20},
        // 100 MiB/s over 50 ms wants 10 MiB: more than the system gives.
        {"beyond the system's most", {100 * kMiB, 50000, 1448, 4 * kMiB}, 0},
        // A round trip of an hour does not overflow.
        {"absurd round trip", {kMiB, 3600ull * 1000000, 1448, 0}, 1048 * 60000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, limitedReceiveBuffer(c.facts)) << c.name;
}

}  // namespace
