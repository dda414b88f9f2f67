#include "lz4-block-pool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The cores this process may use, in order.
std::vector<int> allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cores.push_back(cpu);
    return cores;
}

// What a thread restricted to the first `count` allowed cores (every other
// one when spread: a mask need not be a range) finds, and how many block
// threads a pool started there gets.
struct Seen {
    unsigned cores = 0;
    size_t threads = 0;
};

Seen seenUnderMask(const std::vector<int>& allowed, size_t count, bool spread)
{
    Seen seen;
    std::thread probe([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(allowed[spread ? (i * 2) % allowed.size() : i], &set);
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
            return;
        seen.cores = LZ4BlockPool::usableCores();
        seen.threads = LZ4BlockPool::threadsForCores(seen.cores);
    });
    probe.join();
    return seen;
}

}  // namespace

// Under taskset or in a container the pool must not start a thread for each
// half of the machine's cores: it sizes from the mask of the thread that
// starts it.
TEST(LZ4BlockPoolSizing, FollowsTheAffinityMask)
{
    const std::vector<int> allowed = allowedCores();
    ASSERT_FALSE(allowed.empty());
    struct Row {
        const char* name;
        size_t cores;
        bool spread;
        size_t threads;
    };
    const Row rows[] = {
        {"one core", 1, false, 1},          {"two cores", 2, false, 1},
        {"three cores", 3, false, 2},       {"four cores", 4, false, 3},
        {"four cores, not a range", 4, true, 3}, {"six cores", 6, false, 4},
        {"eight cores", 8, false, 4},       {"twelve cores", 12, false, 4},
    };
    size_t checked = 0;
    for (const Row& row : rows) {
        // A spread mask takes every other core: it needs twice as many.
        if (row.cores * (row.spread ? 2 : 1) > allowed.size())
            continue;  // not this machine's to show
        SCOPED_TRACE(row.name);
        const Seen seen = seenUnderMask(allowed, row.cores, row.spread);
        EXPECT_EQ(row.cores, seen.cores);
        EXPECT_EQ(row.threads, seen.threads);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

// A job's owner reads its state without the lock and may refill or free the
// job and its linked stream the moment it sees DONE: the pool advances the
// stream first and publishes DONE last. A block thread held between those
// two steps must leave the job not yet DONE to its owner, with the stream's
// next block already free to code.
TEST(LZ4BlockPool, AJobIsSeenDoneOnlyOnceThePoolIsThroughWithIt)
{
    LZ4BlockPool& pool = LZ4BlockPool::instance();
    ASSERT_GT(pool.threadCount(), 0u);
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    pool.setBetweenDoneSteps([&] {
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        // Bounded: a test that fails to release does not hang the pool.
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return release; });
    });
    const std::unique_ptr<LZ4LinkedStream> stream = LZ4LinkedStream::make();
    ASSERT_TRUE(stream);
    const std::string input(LZ4BlockPool::kMaxBlock, 'q');
    std::vector<char> out_first(LZ4BlockPool::outputBound(input.size()));
    std::vector<char> out_next(out_first.size());
    // The stream's block `seq`, coded into `out`.
    auto streamBlock = [&](LZ4BlockJob& job, uint64_t seq, std::vector<char>& out) {
        job.input = input.data();
        job.input_len = input.size();
        job.output = out.data();
        job.stream = stream.get();
        job.stream_seq = seq;
        job.continues = seq > 0;
    };
    LZ4BlockJob first;
    streamBlock(first, 0, out_first);
    pool.submit(&first);
    bool reached = false;
    {
        std::unique_lock<std::mutex> hold(lock);
        reached = changed.wait_for(hold, std::chrono::seconds(30), [&] { return held; });
    }
    const LZ4BlockJob::State seen = first.state.load();
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
        changed.notify_all();
    }
    pool.finish(&first);
    pool.setBetweenDoneSteps(nullptr);
    ASSERT_TRUE(reached) << "no block thread reached the end of the job within 30 s";
    EXPECT_NE(LZ4BlockJob::DONE, seen) << "DONE was published while the pool still had the job's stream to advance";
    // The stream advanced: its next block is coded here at once.
    LZ4BlockJob next;
    streamBlock(next, 1, out_next);
    pool.submit(&next);
    pool.finish(&next);
    EXPECT_EQ(LZ4BlockJob::DONE, next.state.load());
    EXPECT_GT(first.output_len, 0u);
    EXPECT_GT(next.output_len, 0u);
}
