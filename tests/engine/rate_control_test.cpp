#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "kavelin/bandwidth-calculator.h"
#include "kavelin/rate-controller-private.h"
#include "kavelin/rate-controller.h"

using namespace std::chrono;
using QuillmarFileManager::RateController;
using QuillmarFileManager::RateControllerPrivate;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    EngineClock::time_point now = EngineClock::time_point(seconds(1000));
    void advance(microseconds us) { now += us; }
    EngineClock clock()
    {
        return EngineClock([this] { return now; });
    }
};

int kTransferA, kTransferB, kTransferC;  // identities only

TEST(BandwidthCalculatorTest, UnlimitedWaitsNothingButStillMeasures)
{
    FakeClock clock;
    BandwidthCalculator calc(0);
    calc.setClock(clock.clock());
    calc.adjustBandwidth(&kTransferA, BA_REG);
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, 1000));
    clock.advance(milliseconds(1));
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, 2000));
    // The oldest sample's bytes are left out: 2000 bytes in 1 ms.
    EXPECT_EQ(2000000u, calc.getCurrentSpeed());

    // More than 2 s after the newest sample the record is stale and cleared.
    clock.advance(milliseconds(2001));
    EXPECT_EQ(0u, calc.getCurrentSpeed());
    clock.advance(-milliseconds(2001));
    EXPECT_EQ(0u, calc.getCurrentSpeed());
}

// The direction's limit is one pace for all its connections: a chunk waits
// for its own time at the limit after everything charged before it, less
// the burst a direction that was idle may make. Three connections moving a
// chunk each at the same moment: the last waits for all three.
TEST(BandwidthCalculatorTest, ChunksWaitForEverythingChargedBeforeThem)
{
    const uint64_t chunk_us = 102400ull * 976 / 100;  // 102 400 bytes at 100 KB/s
    const uint64_t slack_us = duration_cast<microseconds>(BandwidthCalculator::kPaceSlack).count();
    struct Case {
        const char* name;
        int connections;
        std::vector<uint64_t> waits_us;
    };
    const Case cases[] = {
        {"one connection", 1, {chunk_us - slack_us}},
        {"three connections", 3, {chunk_us - slack_us, 2 * chunk_us - slack_us, 3 * chunk_us - slack_us}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        BandwidthCalculator calc(100);
        calc.setClock(clock.clock());
        void* ids[] = {&kTransferA, &kTransferB, &kTransferC};
        for (int i = 0; i < c.connections; ++i)
            calc.adjustBandwidth(ids[i], BA_REG);
        clock.advance(microseconds(1000));
        for (int i = 0; i < c.connections; ++i)
            EXPECT_EQ(c.waits_us[i], calc.getUsTimeWait(ids[i], 102400)) << "connection " << i;
    }
}

// Waits shorter than the loop's timers can keep are not handed out: the pace
// runs that far ahead, and the chunk that takes it past waits for them all.
TEST(BandwidthCalculatorTest, ShortWaitsAreCarriedToTheNextChunk)
{
    FakeClock clock;
    const uint64_t limit_kBps = 1000;
    BandwidthCalculator calc(limit_kBps);
    calc.setClock(clock.clock());
    calc.adjustBandwidth(&kTransferA, BA_REG);
    // Use up the idle direction's burst first.
    const uint64_t slack_bytes =
        duration_cast<microseconds>(BandwidthCalculator::kPaceSlack).count() * limit_kBps * 1024 / 1000000;
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, slack_bytes));
    const uint64_t least_us = duration_cast<microseconds>(BandwidthCalculator::kLeastWait).count();
    // Chunks of two sevenths of the least wait each: three go at once, the
    // fourth carries them all.
    const uint64_t chunk = least_us * limit_kBps * 1024 / 1000000 * 2 / 7;
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, chunk));
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, chunk));
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, chunk));
    const double four_us = 4.0 * chunk * 976 / limit_kBps;
    EXPECT_NEAR(four_us, static_cast<double>(calc.getUsTimeWait(&kTransferA, chunk)), four_us * 0.05);
}

TEST(BandwidthCalculatorTest, UnregisteredConnectionNeitherWaitsNorCounts)
{
    FakeClock clock;
    BandwidthCalculator calc(1);
    calc.setClock(clock.clock());
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, 1 << 20));
    calc.adjustBandwidth(&kTransferA, BA_REG);
    calc.adjustBandwidth(&kTransferA, BA_UNREG);
    EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, 1 << 20));
    EXPECT_EQ(0u, calc.countRegistered());
    clock.advance(milliseconds(10));
    EXPECT_EQ(0u, calc.getCurrentSpeed());
}

// A connection that always sleeps the wait it is given moves data at the
// limit, whether one or two connections share it.
TEST(BandwidthCalculatorTest, PacedTransfersKeepToTheLimit)
{
    struct Case {
        uint64_t limit_kBps;
        int connections;
    };
    for (const Case& c : {Case{100, 1}, Case{1000, 1}, Case{10000, 1}, Case{2000, 2}}) {
        SCOPED_TRACE(testing::Message() << c.limit_kBps << " KB/s over " << c.connections);
        FakeClock clock;
        BandwidthCalculator calc(c.limit_kBps);
        calc.setClock(clock.clock());
        void* ids[] = {&kTransferA, &kTransferB};
        std::vector<EngineClock::time_point> ready(c.connections, clock.now);
        EngineClock::time_point start = clock.now;
        for (int i = 0; i < c.connections; ++i)
            calc.adjustBandwidth(ids[i], BA_REG);
        const uint64_t chunk = 65536;
        uint64_t moved = 0;
        for (int step = 0; step < 1000; ++step) {
            // Serve the connection whose wait ends first, as the loop would.
            int next = 0;
            for (int i = 1; i < c.connections; ++i)
                if (ready[i] < ready[next])
                    next = i;
            clock.now = ready[next];
            calc.adjustBandwidth(ids[next], BA_RESET);
            clock.advance(microseconds(50));
            uint64_t wait = calc.getUsTimeWait(ids[next], chunk);
            moved += chunk;
            ready[next] = clock.now + microseconds(wait);
        }
        double seconds_taken = duration<double>(clock.now - start).count();
        double kBps = moved / 1024.0 / seconds_taken;
        EXPECT_NEAR(static_cast<double>(c.limit_kBps), kBps, c.limit_kBps * 0.05);
    }
}

// Connections that join the direction for one small file and leave at its
// end, each paying for its file alone, still keep to the limit together.
TEST(BandwidthCalculatorTest, ConnectionsJoiningFileByFileKeepToTheLimitTogether)
{
    const uint64_t limit_kBps = 300;
    FakeClock clock;
    BandwidthCalculator calc(limit_kBps);
    calc.setClock(clock.clock());
    void* ids[] = {&kTransferA, &kTransferB, &kTransferC};
    std::vector<EngineClock::time_point> ready(3, clock.now);
    const EngineClock::time_point start = clock.now;
    const uint64_t file = 2600;
    uint64_t moved = 0;
    for (int step = 0; step < 3000; ++step) {
        int next = 0;
        for (int i = 1; i < 3; ++i)
            if (ready[i] < ready[next])
                next = i;
        clock.now = std::max(clock.now, ready[next]);
        calc.adjustBandwidth(ids[next], BA_REG);
        clock.advance(microseconds(20));
        const uint64_t wait = calc.getUsTimeWait(ids[next], file);
        calc.adjustBandwidth(ids[next], BA_UNREG);
        moved += file;
        ready[next] = clock.now + microseconds(wait);
    }
    const double seconds_taken = duration<double>(clock.now - start).count();
    EXPECT_LE(moved / 1024.0 / seconds_taken, limit_kBps * 1.05);
}

// Each chunk is charged its exact time at the limit: a segment's chunk at
// 100 MiB/s takes under 14 us, and a pace charged in whole microseconds a
// chunk would let the direction run some 6 % over its limit.
TEST(BandwidthCalculatorTest, SmallChunksAtAHighLimitAreChargedTheirExactTime)
{
    const uint64_t limit_kBps = 102400;
    FakeClock clock;
    BandwidthCalculator calc(limit_kBps);
    calc.setClock(clock.clock());
    calc.adjustBandwidth(&kTransferA, BA_REG);
    const uint64_t chunk = 1448;
    const int chunks = 10000;
    uint64_t wait = 0;
    for (int i = 0; i < chunks; ++i)
        wait = calc.getUsTimeWait(&kTransferA, chunk);
    // The clock stood still: the last wait is the time of every byte at the
    // limit, less what the pace lets a burst after a pause take.
    const double exact_us = chunks * chunk * 1e6 / (limit_kBps * 1024.0);
    const double slack_us = duration_cast<microseconds>(BandwidthCalculator::kPaceSlack).count();
    EXPECT_NEAR(exact_us - slack_us, static_cast<double>(wait), 0.002 * exact_us);
    EXPECT_NEAR(exact_us - slack_us, static_cast<double>(calc.getUsUntilFree()), 0.002 * exact_us);
}

// Small files under a peer's limit, as the loop runs them on a few
// connections: each file's connection joins the direction, pays its
// header's wait for the pace and its file, and leaves; a wait is kept by a
// timer of whole milliseconds. What the pace lets through in any ten
// seconds of the clock is the limit's ten seconds, the burst after a pause
// and a file a connection, however the files fall on the connections. (The rates the engine
// achieves on a link are measured by bench/rate_limit_bench.)
TEST(BandwidthCalculatorTest, SmallFilesKeepToTheLimitOverEveryTenSeconds)
{
    struct Case {
        uint64_t limit_kBps;
        uint64_t file;
        int connections;
    };
    const Case cases[] = {{128, 4096, 3}, {128, 4096, 1}, {1024, 1500, 10}, {64, 65536, 3}};
    const seconds window(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " B files at " << c.limit_kBps << " KB/s over "
                                        << c.connections);
        FakeClock clock;
        BandwidthCalculator calc(c.limit_kBps);
        calc.setClock(clock.clock());
        std::vector<int> ids(c.connections);
        std::vector<EngineClock::time_point> ready(c.connections, clock.now);
        const EngineClock::time_point begin = clock.now;
        // When each file's bytes were let through (charged), oldest first.
        std::vector<EngineClock::time_point> moved_at;
        while (clock.now - begin < seconds(25)) {
            int next = 0;
            for (int i = 1; i < c.connections; ++i)
                if (ready[i] < ready[next])
                    next = i;
            clock.now = std::max(clock.now, ready[next]);
            // A connection whose own wait is over waits for the direction.
            const uint64_t hold = calc.getUsUntilFree();
            if (hold > 0) {
                ready[next] = clock.now + microseconds((hold + 999) / 1000 * 1000);
                continue;
            }
            calc.adjustBandwidth(&ids[next], BA_REG);
            clock.advance(microseconds(20));
            const uint64_t wait = calc.getUsTimeWait(&ids[next], c.file);
            calc.adjustBandwidth(&ids[next], BA_UNREG);
            moved_at.push_back(clock.now);
            ready[next] = clock.now + microseconds(wait == 0 ? 0 : (wait + 999) / 1000 * 1000);
        }
        // The window's time at the limit, the burst after a pause, how far
        // the pace may run ahead before a connection waits, and a file on
        // each connection that starts within that lead.
        const double allowed = c.limit_kBps * 1024.0 *
                                   (duration<double>(window).count() +
                                    duration<double>(BandwidthCalculator::kPaceSlack).count() +
                                    duration<double>(BandwidthCalculator::kLeastWait).count()) +
                               static_cast<double>(c.connections * c.file);
        ASSERT_GT(moved_at.size(), 0u);
        size_t most = 0;
        for (size_t first = 0; first < moved_at.size(); ++first) {
            const size_t end = std::lower_bound(moved_at.begin(), moved_at.end(), moved_at[first] + window) -
                               moved_at.begin();
            most = std::max(most, end - first);
        }
        EXPECT_LE(static_cast<double>(most * c.file), allowed)
            << most << " files let through within ten seconds";
        // And the limit is used: the files are not held far below it.
        EXPECT_GE(static_cast<double>(most * c.file), 0.95 * c.limit_kBps * 1024.0 * 10);
    }
}

// Connections whose own waits end together: each asks whether the
// direction is free before its next chunk, so only the first moves one and
// the others wait for it, instead of each moving a chunk beyond the limit.
TEST(BandwidthCalculatorTest, DirectionAheadHoldsEveryConnectionUntilItIsFree)
{
    FakeClock clock;
    const uint64_t limit_kBps = 512;
    BandwidthCalculator calc(limit_kBps);
    calc.setClock(clock.clock());
    EXPECT_EQ(0u, calc.getUsUntilFree()) << "an idle direction is free";
    calc.adjustBandwidth(&kTransferA, BA_REG);
    calc.adjustBandwidth(&kTransferB, BA_REG);
    const uint64_t step = 65536;
    const uint64_t step_us = step * 976 / limit_kBps;
    const uint64_t slack_us = duration_cast<microseconds>(BandwidthCalculator::kPaceSlack).count();
    EXPECT_EQ(step_us - slack_us, calc.getUsTimeWait(&kTransferA, step));
    EXPECT_EQ(step_us - slack_us, calc.getUsUntilFree()) << "B must wait for A's chunk";
    clock.advance(microseconds(step_us - slack_us));
    EXPECT_EQ(0u, calc.getUsUntilFree()) << "free once the pace has caught up";
    EXPECT_EQ(step_us, calc.getUsTimeWait(&kTransferB, step));

    BandwidthCalculator unlimited(0);
    unlimited.setClock(clock.clock());
    unlimited.adjustBandwidth(&kTransferA, BA_REG);
    unlimited.getUsTimeWait(&kTransferA, step);
    EXPECT_EQ(0u, unlimited.getUsUntilFree());
}

// Connections that join the direction for one small file and leave at its
// end, as the loop runs them: a wait is kept by a timer that counts whole
// milliseconds, and a file takes a little time of its own beside its wait.
// Together they use the whole limit wherever the files could move faster
// without it; a file's wait is not charged as if it were the first.
TEST(BandwidthCalculatorTest, ConnectionsJoiningFileByFileUseTheWholeLimit)
{
    struct Case {
        uint64_t limit_kBps;
        uint64_t file;
        int connections;
    };
    const Case cases[] = {
        {512, 4096, 3}, {4096, 4096, 3}, {40960, 4096, 3}, {40960, 1024, 1}, {102400, 4096, 10}, {4096, 1500, 10},
    };
    // Time of a file beside its wait: reading it and its header.
    const microseconds per_file(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " B files at " << c.limit_kBps << " KB/s over "
                                        << c.connections);
        FakeClock clock;
        BandwidthCalculator calc(c.limit_kBps);
        calc.setClock(clock.clock());
        std::vector<int> ids(c.connections);
        std::vector<EngineClock::time_point> ready(c.connections, clock.now);
        // Three seconds, measured over the last two: past the burst an idle
        // direction may make.
        const EngineClock::time_point begin = clock.now;
        EngineClock::time_point start = clock.now;
        uint64_t moved = 0;
        bool measuring = false;
        while (clock.now - begin < seconds(3)) {
            if (!measuring && clock.now - begin >= seconds(1)) {
                measuring = true;
                start = clock.now;
                moved = 0;
            }
            int next = 0;
            for (int i = 1; i < c.connections; ++i)
                if (ready[i] < ready[next])
                    next = i;
            clock.now = std::max(clock.now, ready[next]);
            calc.adjustBandwidth(&ids[next], BA_REG);
            clock.advance(per_file);
            const uint64_t wait = calc.getUsTimeWait(&ids[next], c.file);
            calc.adjustBandwidth(&ids[next], BA_UNREG);
            moved += c.file;
            // The loop's timers round a wait up to the next millisecond.
            const uint64_t kept_us = wait == 0 ? 0 : (wait + 999) / 1000 * 1000;
            ready[next] = clock.now + microseconds(kept_us);
        }
        const double seconds_taken = duration<double>(clock.now - start).count();
        const double kBps = moved / 1024.0 / seconds_taken;
        // What the files could do without a limit: a file per per_file.
        const double unlimited_kBps = c.file / 1024.0 / duration<double>(per_file).count();
        EXPECT_GE(kBps, 0.95 * std::min<double>(c.limit_kBps, unlimited_kBps));
        EXPECT_LE(kBps, 1.05 * c.limit_kBps);
    }
}

// The pace of a connection's recent chunks, as the time they took per
// given bytes; a few chunks in a row at least, else (and for a connection
// not registered) not known.
// A limit the user changes while the direction waits for bytes moved under
// the former one: a raised limit owes their time at the new rate, a lowered
// one keeps what was owed, and a lifted one forgets it, so that a limit set
// again later starts from now.
TEST(BandwidthCalculatorTest, AChangedLimitOwesTheBytesMovedTheirTimeAtTheNewRateAtMost)
{
    const uint64_t chunk = 64 * 1024;
    const double slack_us = duration_cast<microseconds>(BandwidthCalculator::kPaceSlack).count();
    // 64 KiB at 1 KB/s owes 64 s, less the slack of an idle direction.
    const double owed_at_crawl_us = chunk * 976.0 / 1 - slack_us;
    struct Case {
        const char* name;
        std::vector<uint64_t> limits_kBps;  // set in turn after the chunk
        double owed_us;
    };
    const Case cases[] = {
        {"raised", {1000}, owed_at_crawl_us / 1000},
        {"raised, then lowered back", {2, 1}, owed_at_crawl_us / 2},
        {"lifted", {0}, 0},
        {"lifted, then set again", {0, 1000}, 0},
        {"unchanged", {1}, owed_at_crawl_us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        BandwidthCalculator calc(1);
        calc.setClock(clock.clock());
        calc.adjustBandwidth(&kTransferA, BA_REG);
        clock.advance(seconds(1));
        EXPECT_NEAR(owed_at_crawl_us, static_cast<double>(calc.getUsTimeWait(&kTransferA, chunk)), 1000);
        for (uint64_t limit : c.limits_kBps)
            calc.setMaxKBps(limit);
        EXPECT_NEAR(c.owed_us, static_cast<double>(calc.getUsUntilFree()), 1000);
    }
}

TEST(BandwidthCalculatorTest, TimePerBytesFollowsThePaceOfRecentChunks)
{
    struct Case {
        const char* name;
        uint64_t chunk;
        int64_t every_us;
        int chunks;
        uint64_t expected_us;  // per 32 KiB
    } const cases[] = {
        {"paced link", 16384, 320, 10, 640},  // 16 KiB every 320 us (51 MB/s)
        {"loopback", 65536, 40, 10, 20},      // 1.6 GB/s
        {"slow link", 1460, 1000, 10, 22443},
        {"start of a burst", 16384, 320, 3, 0},  // too few chunks to tell a pace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        BandwidthCalculator calc(0);
        calc.setClock(clock.clock());
        calc.adjustBandwidth(&kTransferA, BA_REG);
        for (int i = 0; i < c.chunks; ++i) {
            EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, c.chunk));
            clock.advance(microseconds(c.every_us));
        }
        EXPECT_EQ(c.expected_us, calc.getUsPerBytes(&kTransferA, 32768));
    }
    BandwidthCalculator calc(0);
    EXPECT_EQ(0u, calc.getUsPerBytes(&kTransferB, 32768));
}

// Connections register and unregister for every small file: each one that
// registers starts with no samples, whichever left before it.
TEST(BandwidthCalculatorTest, AConnectionRegisteredAgainKeepsNoSamplesOfAnyBefore)
{
    FakeClock clock;
    BandwidthCalculator calc(0);
    calc.setClock(clock.clock());
    auto moveChunks = [&](void* transfer) {
        for (int i = 0; i < 10; ++i) {
            calc.getUsTimeWait(transfer, 16384);
            clock.advance(microseconds(320));
        }
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        calc.adjustBandwidth(&kTransferA, BA_REG);
        calc.adjustBandwidth(&kTransferB, BA_REG);
        moveChunks(&kTransferA);
        EXPECT_EQ(640u, calc.getUsPerBytes(&kTransferA, 32768));
        calc.adjustBandwidth(&kTransferA, BA_UNREG);
        calc.adjustBandwidth(&kTransferB, BA_UNREG);
        EXPECT_EQ(0u, calc.countRegistered());
        for (void* transfer : {static_cast<void*>(&kTransferC), static_cast<void*>(&kTransferA)}) {
            calc.adjustBandwidth(transfer, BA_REG);
            EXPECT_EQ(0u, calc.getUsPerBytes(transfer, 32768)) << "samples of a connection that left";
            calc.getUsTimeWait(transfer, 16384);
            EXPECT_EQ(0u, calc.getUsPerBytes(transfer, 32768));
            calc.adjustBandwidth(transfer, BA_UNREG);
        }
        EXPECT_EQ(0u, calc.getUsTimeWait(&kTransferA, 16384)) << "an unregistered connection waits";
    }
}

class FakePeer : public RateControlledPeer {
public:
    explicit FakePeer(uint64_t speed) : output(speed), input(speed) {}
    uint64_t getCurrentOutputSpeedKBps() override { return output; }
    uint64_t getCurrentInputSpeedKBps() override { return input; }
    void setSharedSpeedLimit(uint64_t out, uint64_t in) override
    {
        shared_output = out;
        shared_input = in;
        ++calls;
    }
    uint64_t output, input;
    uint64_t shared_output = 12345, shared_input = 12345;
    int calls = 0;
};

TEST(RateControllerTest, RegistrationIsCountedOnce)
{
    RateController controller;
    FakePeer a(0), b(0);
    EXPECT_TRUE(controller.registerConnection(&a));
    EXPECT_FALSE(controller.registerConnection(&a));
    EXPECT_TRUE(controller.registerConnection(&b));
    EXPECT_EQ(2u, controller.countRegistered());
    EXPECT_TRUE(controller.unregisterConnection(&a));
    EXPECT_FALSE(controller.unregisterConnection(&a));
    EXPECT_EQ(1u, controller.countRegistered());
}

TEST(RateControllerTest, SharesTheLimitByWaterFilling)
{
    struct Case {
        const char* name;
        uint64_t limit;
        std::vector<uint64_t> speeds;
        std::vector<uint64_t> shares;
    };
    const std::vector<Case> cases = {
        {"one peer takes the whole limit", 500, {0}, {500}},
        {"a slow peer leaves the rest to a fast one", 1000, {100, 900}, {500, 900}},
        {"even split rounds down", 1000, {5000, 5000, 5000, 5000}, {250, 250, 250, 250}},
        {"limit under the floors gives every peer 256", 300, {1000, 1000, 1000, 1000}, {256, 256, 256, 256}},
        // The fixed peers' peaks exceed the pool: the last peer still gets a
        // bounded share instead of an unlimited one.
        {"pool exhausted by fixed peers", 300, {200, 200, 0, 1000}, {256, 256, 256, 256}},
        {"no limit clears every share", 0, {100, 900}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RateController controller;
        std::vector<FakePeer> peers;
        peers.reserve(c.speeds.size());
        for (uint64_t speed : c.speeds)
            peers.emplace_back(speed);
        for (FakePeer& peer : peers)
            controller.registerConnection(&peer);
        controller.setConfigLimit(c.limit, c.limit);
        controller.recalculateSpeed();
        for (size_t i = 0; i < peers.size(); ++i) {
            EXPECT_EQ(1, peers[i].calls);
            EXPECT_EQ(c.shares[i], peers[i].shared_output) << "peer " << i;
            EXPECT_EQ(c.shares[i], peers[i].shared_input) << "peer " << i;
        }
    }
}

TEST(RateControllerTest, NoPeersMeansNothingToDo)
{
    RateController controller;
    controller.setConfigLimit(100, 100);
    controller.recalculateSpeed();  // must not touch anything
    EXPECT_EQ(0u, controller.countRegistered());
}

TEST(RateControllerTest, PeakIsHeldForFiveTicksAfterItWasSet)
{
    RateControllerPrivate::EachData::__EachData unit;
    RateControllerPrivate::updatePeak(unit, 1000);
    EXPECT_EQ(1000u, unit.max_speed);
    EXPECT_EQ(128u, unit.min_speed);
    for (int tick = 1; tick <= 5; ++tick) {
        RateControllerPrivate::updatePeak(unit, 0);
        EXPECT_EQ(1000u, unit.max_speed) << "tick " << tick;
    }
    RateControllerPrivate::updatePeak(unit, 0);
    EXPECT_EQ(0u, unit.max_speed);
    // A higher reading replaces the peak at once.
    RateControllerPrivate::updatePeak(unit, 10);
    RateControllerPrivate::updatePeak(unit, 20);
    EXPECT_EQ(20u, unit.max_speed);
}

} // namespace
