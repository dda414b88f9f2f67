#include "lz4-block-pool.h"

#include <gtest/gtest.h>

#include <lz4.h>
#include <sched.h>

#include <cstring>
#include <random>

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
        {"three cores", 3, false, 1},       {"four cores", 4, false, 2},
        {"four cores, not a range", 4, true, 2}, {"six cores", 6, false, 3},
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

// A sender that waits for its coders raises the job's acceleration: each
// level must still give blocks any decoder reads back, and must be the one
// used (the fastest packs text less tightly than the default).
TEST(LZ4BlockPoolCoding, EveryAccelerationDecodesBack)
{
    std::mt19937 rng(7);
    static const char* words[] = {"select ", "from ", "where ", "2026-12-12 ", "INFO ", "request ", "\n"};
    std::string text;
    while (text.size() < 3 * LZ4BlockPool::kMaxBlock + 100)
        text += words[rng() % 7] + std::to_string(rng() % 1000);
    text.resize(3 * LZ4BlockPool::kMaxBlock + 100);
    size_t default_size = 0;
    for (const int level : {0, 2, 8, 32}) {
        SCOPED_TRACE(level);
        std::vector<char> out(LZ4BlockPool::outputBound(text.size()));
        LZ4BlockJob job;
        job.input = text.data();
        job.input_len = text.size();
        job.output = out.data();
        job.acceleration = level;
        LZ4BlockPool::encode(job);
        // Each block: a 4-byte little-endian size, then the coded bytes, or
        // the bytes as they are where the flag is set (the short last block
        // may not pay).
        std::string back;
        for (size_t at = 0; at < job.output_len;) {
            uint32_t len = 0;
            std::memcpy(&len, out.data() + at, 4);
            if (len & 0x80000000u) {
                len &= 0x7fffffffu;
                back.append(out.data() + at + 4, len);
                at += 4 + len;
                continue;
            }
            std::vector<char> plain(LZ4BlockPool::kMaxBlock);
            const int n = LZ4_decompress_safe(out.data() + at + 4, plain.data(), static_cast<int>(len),
                                              static_cast<int>(plain.size()));
            ASSERT_GT(n, 0);
            back.append(plain.data(), static_cast<size_t>(n));
            at += 4 + len;
        }
        EXPECT_TRUE(back == text);
        if (level == 0) {
            default_size = job.output_len;
        } else if (level == LZ4BlockPool::kDefaultAcceleration) {
            EXPECT_EQ(default_size, job.output_len);
        } else if (level == 32) {
            EXPECT_GT(job.output_len, default_size);
        }
    }
}
