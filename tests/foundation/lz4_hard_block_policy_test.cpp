#include "lz4-hard-block-policy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const size_t kBlock = 65536;

// A sender driven by hand: a clock, a line draining at `rate` bytes per
// second (told to the policy by the bytes the socket took), and blocks
// coded at the fast and the hard coder's costs.
struct Sender {
    uint64_t now = 0;
    LZ4HardBlockPolicy policy{[this] { return now; }};

    // The socket took bytes at `rate` for `us` microseconds.
    void drain(double rate, uint64_t us)
    {
        for (uint64_t t = 0; t < us; t += 1000) {
            now += 1000;
            policy.sent(static_cast<size_t>(rate / 1000));
        }
    }
    static LZ4HardBlockPolicy::Ahead ahead(size_t backlog, size_t coded = 0, bool idle = true, bool hard = false)
    {
        LZ4HardBlockPolicy::Ahead a;
        a.backlog = backlog;
        a.coded = coded;
        a.idle_coder = idle;
        a.hard_in_flight = hard;
        return a;
    }
    void fastBlock() { policy.coded(false, kBlock, 130, 135); }
    // A hard block of 1.0 ms CPU; its wall time as given.
    void hardBlock(uint64_t wall_us = 1050) { policy.coded(true, kBlock, 1000, wall_us); }
};

// The line comes first: a block goes hard only while the bytes ahead of it
// last the line twice the hard coder's time, on a thread with nothing else
// to do, one at a time, once the line's rate is known.
TEST(LZ4HardBlockPolicy, CodesHardOnlyWhatTheLineLeavesTimeFor)
{
    struct Case {
        std::string name;
        double rate;            // the line's bytes per second (0: never measured)
        LZ4HardBlockPolicy::Ahead ahead;
        bool hard;
    };
    // 64 KiB hard takes 1.3 ms before it is measured: 2.6 ms of line ahead.
    const std::vector<Case> cases = {
        {"1 Gbit/s line, 512 KiB unsent", 125e6, Sender::ahead(512 * 1024), true},
        {"1 Gbit/s line, coded blocks make up the rest", 125e6, Sender::ahead(200 * 1024, 200 * 1024), true},
        {"1 Gbit/s line, too little ahead", 125e6, Sender::ahead(200 * 1024), false},
        {"10 Gbit/s line, 512 KiB unsent", 1250e6, Sender::ahead(512 * 1024), false},
        {"no backlog", 125e6, Sender::ahead(0, 4 << 20), false},
        {"every block thread busy", 125e6, Sender::ahead(4 << 20, 0, false), false},
        {"a hard block still being coded", 125e6, Sender::ahead(4 << 20, 0, true, true), false},
        {"the line's rate not known yet", 0, Sender::ahead(4 << 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sender s;
        if (c.rate > 0)
            s.drain(c.rate, 30000);
        EXPECT_NEAR(c.rate, s.policy.drainRate(), c.rate * 0.02);
        EXPECT_EQ(c.hard, s.policy.codeHard(kBlock, c.ahead));
    }
}

// A hard block the sender waited for, or one whose core ran other work
// (its CPU time well short of its wall time), pauses hard coding for a
// number of blocks that doubles with each fault in a row and halves again
// after hard blocks that kept up.
TEST(LZ4HardBlockPolicy, BacksOffWhenTheHardCoderFallsBehindOrItsCoreIsBusy)
{
    for (const bool busy_core : {false, true}) {
        SCOPED_TRACE(busy_core ? "busy core" : "waited for");
        Sender s;
        s.drain(125e6, 30000);
        const auto backlog = Sender::ahead(1 << 20);
        auto pausedBlocks = [&] {
            size_t blocks = 0;
            while (!s.policy.codeHard(kBlock, backlog)) {
                s.fastBlock();
                if (++blocks > 10 * LZ4HardBlockPolicy::kLongestPause)
                    break;
            }
            return blocks;
        };
        auto fault = [&] {
            if (busy_core) {
                s.hardBlock(3000);
            } else {
                s.policy.waitedForHard();
                s.hardBlock();
            }
        };
        // Plenty of credit: the pauses alone hold hard coding back.
        for (int i = 0; i < 200; ++i)
            s.fastBlock();
        ASSERT_TRUE(s.policy.codeHard(kBlock, backlog));
        fault();
        EXPECT_EQ(LZ4HardBlockPolicy::kFirstPause, pausedBlocks());
        fault();
        EXPECT_EQ(2 * LZ4HardBlockPolicy::kFirstPause, pausedBlocks());
        fault();
        EXPECT_EQ(4 * LZ4HardBlockPolicy::kFirstPause, pausedBlocks());
        // Hard blocks that keep up halve the next pause.
        for (unsigned i = 0; i < LZ4HardBlockPolicy::kCalm; ++i) {
            s.hardBlock();
            for (int j = 0; j < 200; ++j)
                s.fastBlock();
            ASSERT_TRUE(s.policy.codeHard(kBlock, backlog));
        }
        fault();
        EXPECT_EQ(4 * LZ4HardBlockPolicy::kFirstPause, pausedBlocks());
    }
}

// Hard blocks spend at most kCpuShare of the fast coder's CPU beyond what
// the fast coder would have spent on them: on a line that is the limit for
// good, the share of blocks coded hard follows from the coders' costs.
TEST(LZ4HardBlockPolicy, HardBlocksStayWithinTheirShareOfTheCpu)
{
    Sender s;
    s.drain(125e6, 30000);
    const auto backlog = Sender::ahead(1 << 20);
    double fast_cpu = 0, extra_cpu = 0;
    size_t hard = 0;
    const size_t blocks = 20000;
    for (size_t i = 0; i < blocks; ++i) {
        if (s.policy.codeHard(kBlock, backlog)) {
            s.hardBlock();
            extra_cpu += 1000 - 130;
            ++hard;
        } else {
            s.fastBlock();
            fast_cpu += 130;
        }
    }
    EXPECT_GT(hard, 0u);
    EXPECT_LE(extra_cpu, LZ4HardBlockPolicy::kCpuShare * fast_cpu + 1000);
    EXPECT_GE(extra_cpu, 0.9 * LZ4HardBlockPolicy::kCpuShare * fast_cpu);
}

// The rate is what the socket takes over windows of 10 ms: a faster window
// counts at once, a slower one slowly, and a long gap (nothing sent while
// blocks were stored, or the connection idle) tells nothing.
TEST(LZ4HardBlockPolicy, DrainRateRisesAtOnceAndFallsSlowly)
{
    Sender s;
    s.drain(100e6, 30000);
    EXPECT_NEAR(100e6, s.policy.drainRate(), 2e6);
    s.drain(400e6, 20000);
    EXPECT_NEAR(400e6, s.policy.drainRate(), 8e6);
    s.drain(100e6, 10000);
    EXPECT_GT(s.policy.drainRate(), 300e6);
    const double before = s.policy.drainRate();
    s.now += 1000000;
    s.policy.sent(1000);
    s.policy.sent(1000);
    EXPECT_EQ(before, s.policy.drainRate());
}

}  // namespace

// Blocks whose CPU time falls short of three quarters of their wall time ran
// on cores shared with other work: the policy says so (a linked frame then
// codes its blocks on their own) until blocks on free cores bring the
// average back.
TEST(LZ4HardBlockPolicy, TellsWhenTheCodersCoresAreShared)
{
    Sender s;
    EXPECT_FALSE(s.policy.coresShared()) << "nothing measured yet";
    for (int i = 0; i < 8; ++i)
        s.fastBlock();
    EXPECT_FALSE(s.policy.coresShared());
    for (int i = 0; i < 16; ++i)
        s.policy.coded(false, kBlock, 130, 400);  // a third of the core
    EXPECT_TRUE(s.policy.coresShared());
    // Blocks its owner coded are not measured.
    s.policy.coded(false, kBlock, 0, 0);
    EXPECT_TRUE(s.policy.coresShared());
    for (int i = 0; i < 32; ++i)
        s.fastBlock();
    EXPECT_FALSE(s.policy.coresShared());
}
