#include "kavelin/engine-clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>

namespace {

uint64_t steadyMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The kinds must not swap: a task's times are stored and shown as the
// calendar's milliseconds, while waits must not jump when the user sets the
// machine's time.
TEST(EngineClock, TheWallReadingIsTheCalendarAndNowTheMonotonicClock)
{
    const uint64_t calendar_ms = static_cast<uint64_t>(std::time(nullptr)) * 1000;
    const uint64_t wall_ms = EngineClock().wallMs();
    EXPECT_LE(calendar_ms, wall_ms + 1000);
    EXPECT_LE(wall_ms, calendar_ms + 2000);

    const uint64_t before = steadyMs();
    const uint64_t monotonic_ms = EngineClock().nowMs();
    EXPECT_LE(before, monotonic_ms);
    EXPECT_LE(monotonic_ms, steadyMs());
}

// A test's clock is read afresh each time, and whole units are truncated:
// a peer counts whole seconds of whole milliseconds.
TEST(EngineClock, ATestsClockIsReadAfreshInWholeUnits)
{
    EngineClock::time_point now(std::chrono::nanoseconds(1999999999));
    const EngineClock clock([&now] { return now; });
    EXPECT_EQ(1999u, clock.nowMs());
    EXPECT_EQ(1999999u, clock.nowUs());
    now += std::chrono::nanoseconds(1);
    EXPECT_EQ(2000u, clock.nowMs());
    EXPECT_EQ(now, clock.now());
}

// One clock carries both readings, each from its own source: a test that
// sets the machine's time moves the wall reading alone, and a test that
// gives only the monotonic reading keeps the calendar's.
TEST(EngineClock, ATestsClockMovesEachReadingOnItsOwn)
{
    EngineClock::time_point monotonic(std::chrono::seconds(5));
    EngineClock::time_point wall(std::chrono::seconds(1700000000));
    const EngineClock clock([&monotonic] { return monotonic; }, [&wall] { return wall; });
    wall -= std::chrono::hours(1);
    EXPECT_EQ(5000u, clock.nowMs());
    EXPECT_EQ(1699996400000u, clock.wallMs());

    const EngineClock monotonic_only([&monotonic] { return monotonic; });
    const uint64_t calendar_ms = static_cast<uint64_t>(std::time(nullptr)) * 1000;
    EXPECT_LE(calendar_ms, monotonic_only.wallMs() + 1000);
    EXPECT_EQ(5000u, monotonic_only.nowMs());
}

}  // namespace
