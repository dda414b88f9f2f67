#include "lz4-mode-chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

const size_t kBlock = 65536;

// A connection simulated block by block: each block of input costs the
// microseconds `cost` gives for the mode the chooser is in (the link's time
// for its bytes on the wire, or the coders' time), and the link waits for
// the coders where `waits` says so, and the sender's socket holds a backlog
// where `backlog` says so (never, when not given; while storing, told only
// when the chooser wants it, as the sender does). Returns how many blocks
// were stored, from `count_from` on.
struct Link {
    std::function<uint64_t(bool stored, size_t block)> cost;
    std::function<bool(bool stored, size_t block)> waits;
    std::function<bool(bool stored, size_t block)> backlog = [](bool, size_t) { return false; };
};

struct Outcome {
    size_t stored = 0;
    size_t switches = 0;
    // The most blocks compressed in a row, from `count_from` on.
    size_t longest_compressed = 0;
};

Outcome simulate(const Link& link, size_t blocks, size_t count_from = 0, bool start_storing = false)
{
    uint64_t now = 0;
    LZ4ModeChooser chooser([&now] { return now; });
    if (start_storing)
        chooser.startStoring();
    Outcome run;
    bool was = false;
    size_t compressed_run = 0;
    for (size_t i = 0; i < blocks; ++i) {
        // As the sender does: what it tells comes first, then the block is
        // taken in the mode the chooser then gives.
        const bool storing = chooser.storing();
        if (!storing && link.waits(storing, i))
            chooser.linkWaited();
        if ((!storing || chooser.backlogWanted()) && link.backlog(storing, i))
            chooser.linkBacklogged();
        const bool stored = chooser.storing();
        if (stored != was)
            ++run.switches;
        was = stored;
        if (i >= count_from && stored)
            ++run.stored;
        compressed_run = stored ? 0 : compressed_run + 1;
        if (i >= count_from)
            run.longest_compressed = std::max(run.longest_compressed, compressed_run);
        now += link.cost(stored, i);
        chooser.took(kBlock);
    }
    return run;
}

// 64 KiB over a link of `mb_per_s`, compressed to half or stored.
uint64_t overLink(bool stored, double mb_per_s)
{
    const double wire = stored ? kBlock : kBlock / 2.0;
    return static_cast<uint64_t>(wire / mb_per_s);
}

struct Case {
    const char* name;
    Link link;
    size_t blocks;
    size_t count_from;
    // Stored blocks counted, as a share of those counted: at least, at most.
    double min_share, max_share;
    size_t max_switches;
};

void expectOutcomes(const std::vector<Case>& cases, bool start_storing)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = simulate(c.link, c.blocks, c.count_from, start_storing);
        const double share = static_cast<double>(run.stored) / static_cast<double>(c.blocks - c.count_from);
        EXPECT_GE(share, c.min_share);
        EXPECT_LE(share, c.max_share);
        EXPECT_LE(run.switches, c.max_switches);
    }
}

}  // namespace

TEST(LZ4ModeChooser, KeepsWhicheverModeMovesBytesFaster)
{
    const auto never = [](bool, size_t) { return false; };
    const auto always = [](bool, size_t) { return true; };
    // A coder of 640 MB/s on 3 threads against a link that takes plain
    // bytes at 2,600 MB/s: stored blocks go at the link's pace.
    const Link coders_limit = {[](bool stored, size_t) { return stored ? overLink(true, 2600) : 34; }, always};
    const Link slow_link = {[](bool stored, size_t) { return overLink(stored, 125); }, never, [](bool, size_t) { return true; }};
    const std::vector<Case> cases = {
        {"a slow link never tries storing", slow_link, 20000, 0, 0, 0, 0},
        // Its sender waits for the coders while the connection starts, and
        // its socket holds a backlog from then on.
        {"a slow link's start does not count",
         {slow_link.cost, [](bool, size_t i) { return i < 40; }, [](bool, size_t i) { return i >= 40; }}, 20000, 0, 0, 0, 0},
        // A fast link's sender waits for the coders from the start, with no
        // backlog: blocks are stored after the short first period.
        {"a fast link stores soon after the start", coders_limit, 10000, 700, 0.95, 1.0, 1},
        // It does try, the link having waited, and keeps compressing.
        {"a slow link that waits for the coders tries storing rarely", {slow_link.cost, always}, 40000, 0, 0, 0.05,
         20},
        {"coders that hold the link back give way to stored blocks", coders_limit, 40000, 2000, 0.9, 1.0, 20},
        // Stored blocks leave as fast as they come, the socket never backed
        // up: compressing is not tried again.
        {"a link that takes stored blocks as they come keeps them", coders_limit, 80000, 700, 1.0, 1.0, 1},
        // Stored blocks at times come faster than the receiver takes them:
        // compressing is tried, loses, and tries grow rarer.
        {"a backlog now and then while storing brings rare tries",
         {coders_limit.cost, always, [](bool stored, size_t i) { return stored && i % 4 == 0; }}, 80000, 700, 0.9,
         1.0, 12},
        // Random bytes cost the same either way: no mode wins by the margin.
        {"equal rates settle", {[](bool, size_t) { return 50; }, always}, 40000, 0, 0, 1.0, 4},
        // The link turns slow after 10,000 blocks, and its socket backs up:
        // compression comes back.
        {"a link that turns slow gets compression back",
         {[&](bool stored, size_t i) { return i < 10000 ? coders_limit.cost(stored, i) : overLink(stored, 125); },
          always, [](bool, size_t i) { return i >= 10000; }},
         40000, 30000, 0, 0.1, 40},
    };
    expectOutcomes(cases, false);
}

// A connection whose sender watches its socket from the first block starts
// storing: a fast link keeps that from its first block, a slow one turns
// to compressing within milliseconds whether or not its socket buffer is
// large enough to show a backlog.
TEST(LZ4ModeChooser, StartsStoringAndKeepsItOnlyOverAFastLink)
{
    const auto never = [](bool, size_t) { return false; };
    const auto always = [](bool, size_t) { return true; };
    const auto coders_limit = [](bool stored, size_t) { return stored ? overLink(true, 2600) : 34; };
    // The socket and the relay take the first 14 blocks at once; from then
    // on blocks go at the link's pace.
    const auto slow_after_fill = [](bool stored, size_t i) { return i < 14 ? 25 : overLink(stored, 125); };
    const std::vector<Case> cases = {
        {"a fast link stores from the first block", {coders_limit, always}, 10000, 0, 1.0, 1.0, 1},
        // Its receiver starts late: once the socket has taken the first
        // blocks it backs up for a few, and for one in four to six while the
        // receiver catches up (as traced on loopback). Those blocks are
        // compressed; from the end of the first period (about block 800)
        // every block is stored.
        {"a fast link's receiver starting late does not bring a try of compressing",
         {coders_limit, always, [](bool, size_t i) { return (i >= 14 && i < 20) || (i < 600 && i % 4 == 0); }},
         4000, 1000, 1.0, 1.0, 400},
        // Its receiver's first writes are slow (traced on loopback
        // downloads): the socket backs up for every other block of the
        // first 400. Those are compressed; the link is not taken for slow.
        {"a fast link whose receiver starts slowly keeps storing",
         {coders_limit, always, [](bool, size_t i) { return i >= 14 && i < 400 && i % 2 == 0; }}, 2000, 400, 1.0,
         1.0, 400},
        // At most 5 ms of stored blocks behind the backlog, then compressed
        // for good: it never waits for the coders.
        {"a slow link with large buffers compresses once its backlog lasts",
         {slow_after_fill, never, [](bool, size_t i) { return i >= 14; }}, 20000, 0, 0, 30.0 / 20000, 2},
        // No backlog ever shows; the first 20 ms take stored blocks at the
        // link's pace.
        {"a slow link with small buffers compresses after the first period", {slow_after_fill, never}, 20000, 0, 0,
         60.0 / 20000, 2},
    };
    expectOutcomes(cases, true);
}

// A fast link whose receiver sets the pace holds a backlog behind stored
// blocks, which brings tries of compressing; each loses (the coders take the
// cores the receiver needs, as traced on loopback: 700 MB/s against 1,100
// stored) and ends once it has clearly lost, not after a whole period. A try
// that wins is kept as before.
TEST(LZ4ModeChooser, ALosingTryEndsEarly)
{
    // Once the connection has started, the socket backs up behind stored
    // blocks; compressed ones keep it waiting for the coders.
    const auto coders_wait = [](bool stored, size_t) { return !stored; };
    const auto backlog_after_start = [](bool stored, size_t i) { return stored && i >= 1500; };
    const Link receiver_paced = {
        [](bool stored, size_t) { return static_cast<uint64_t>(kBlock / (stored ? 1100.0 : 700.0)); }, coders_wait,
        backlog_after_start};
    const Outcome losing = simulate(receiver_paced, 60000, 2000, true);
    EXPECT_GE(losing.switches, 3u) << "compressing was never tried";
    // A whole period compressed would be 530 blocks.
    const size_t quarter = LZ4ModeChooser::kTryVerdictUs / static_cast<size_t>(kBlock / 700.0);
    EXPECT_LE(losing.longest_compressed, quarter + quarter / 4);

    // The link turns slow: the try of compressing wins and is kept.
    const Link turns_slow = {[](bool stored, size_t i) {
                                 return i < 3000 ? static_cast<uint64_t>(kBlock / (stored ? 1100.0 : 700.0))
                                                 : overLink(stored, 125);
                             },
                             coders_wait, [](bool, size_t i) { return i >= 1500; }};
    const Outcome winning = simulate(turns_slow, 40000, 30000, true);
    EXPECT_LE(static_cast<double>(winning.stored) / 10000.0, 0.1);
}

// A try that keeps the mode waits twice as long before the next one.
TEST(LZ4ModeChooser, TriesGrowRarerWhileTheyChangeNothing)
{
    uint64_t now = 0;
    LZ4ModeChooser chooser([&now] { return now; });
    std::vector<size_t> tries;  // the block each try started at
    bool was = false;
    for (size_t i = 0; i < 200000; ++i) {
        const bool stored = chooser.storing();
        if (stored && !was)
            tries.push_back(i);
        was = stored;
        chooser.linkWaited();
        now += overLink(stored, 125);
        chooser.took(kBlock);
    }
    ASSERT_GE(tries.size(), 4u);
    for (size_t i = 2; i < tries.size(); ++i)
        EXPECT_GE(tries[i] - tries[i - 1], tries[i - 1] - tries[i - 2]) << "try " << i;
    EXPECT_GE(tries.back() - tries[tries.size() - 2], LZ4ModeChooser::kLongestWait * 380u / 2);
}

// A line that is the limit carries stored blocks no faster than it drains:
// where compressing takes input faster than that, a link that waits for its
// coders (a busy machine) brings no try of storing, which would only cost
// the wire its ratio. Where the line is not known, or drains faster, it does.
TEST(LZ4ModeChooser, NoTryOfStoringOverALineSlowerThanTheCoders)
{
    struct Row {
        const char* name;
        double line_bytes_per_s;
        bool tries;
    };
    const Row rows[] = {
        {"no line told", 0, true},
        {"1 Gbit/s line", 125e6, false},
        {"line just under the margin", 125e6 * 1.1, false},
        {"line faster than the coders by more than the margin", 1250e6, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t now = 0;
        LZ4ModeChooser chooser([&now] { return now; });
        size_t stored = 0;
        for (size_t i = 0; i < 20000; ++i) {
            chooser.lineRate(row.line_bytes_per_s);
            chooser.linkWaited();
            const bool storing = chooser.storing();
            stored += storing ? 1 : 0;
            // Compressing takes 64 KiB in 262 us (250 MB/s of input);
            // stored, the block takes the line's time.
            const double line = row.line_bytes_per_s > 0 ? row.line_bytes_per_s : 250e6;
            now += storing ? static_cast<uint64_t>(kBlock * 1e6 / line) : 262;
            chooser.took(kBlock);
        }
        EXPECT_EQ(row.tries, stored > 0) << stored << " blocks stored";
    }
}
