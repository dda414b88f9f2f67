#include "kavelin/log-throttle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A flood is logged once a second with its count; the first event at once,
// and what was held back when the second is over, even if nothing follows.
TEST(LogThrottle, OneLineASecondCarriesTheCount)
{
    const EngineClock::time_point t0 = EngineClock().now();
    const auto at = [t0](int ms) { return t0 + std::chrono::milliseconds(ms); };
    LogThrottle throttle;
    EXPECT_EQ(0u, throttle.due(at(0))) << "nothing happened yet";
    EXPECT_EQ(1u, throttle.count(at(0))) << "the first event is logged at once";
    uint64_t logged = 0;
    for (int ms = 1; ms < 1000; ++ms)
        logged += throttle.count(at(ms));
    EXPECT_EQ(0u, logged) << "events within the second are held back";
    EXPECT_EQ(0u, throttle.due(at(999)));
    EXPECT_EQ(999u, throttle.due(at(1000))) << "the held-back events, counted";
    EXPECT_EQ(0u, throttle.due(at(5000))) << "nothing new";
    EXPECT_EQ(1u, throttle.count(at(5000))) << "a second after the last line: logged at once";
    EXPECT_EQ(0u, throttle.count(at(5500)));
    EXPECT_EQ(2u, throttle.count(at(6000)));
}

}  // namespace
