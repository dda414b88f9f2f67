#include "lz4-block-pool.h"

#include <gtest/gtest.h>

#include <sched.h>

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
