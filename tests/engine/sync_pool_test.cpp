// The finisher's sync pool: every call of a run runs once and the run ends
// after the last; calls that do not wait stay on the caller's thread (no
// thread is woken for them), and once a call waits, the rest of the run
// goes to the threads at once. A call that took long without sleeping (a
// busy core's) is not a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kavelin/sync-pool.h"

namespace {

// The test's clock and count of sleeps: they stand still but for calls
// that wait, which sleep and move the clock on by far more than a quick call
// may take, so that what counts as quick does not hang on how loaded the
// machine is.
std::atomic<int64_t> g_fake_us{0};
std::atomic<uint64_t> g_fake_sleeps{0};

EngineClock::time_point fakeNow()
{
    return EngineClock::time_point(std::chrono::microseconds(g_fake_us.load()));
}

uint64_t fakeSleeps()
{
    return g_fake_sleeps.load();
}

void passSlowCallTime()
{
    g_fake_sleeps.fetch_add(1);
    g_fake_us.fetch_add(SyncPool::kQuickCall.count() * 20);
}

// A call that took as long without sleeping: its thread waited for a core.
void passPreemptedCallTime()
{
    g_fake_us.fetch_add(SyncPool::kQuickCall.count() * 20);
}

// What the calls of one run saw.
struct Calls {
    std::mutex mutex;
    std::condition_variable arrival;
    std::vector<int> runs;  // per index, how often it ran
    std::set<std::thread::id> threads;
    int waiting = 0;
    int waited_alone = 0;

    explicit Calls(size_t count) : runs(count, 0) {}

    void note(size_t index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++runs[index];
        threads.insert(std::this_thread::get_id());
    }

    // A call that waits for a disk, as a sync does: it returns only once a
    // second such call runs beside it (or, boundedly, alone).
    void waitForCompany()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        arrival.notify_all();
        if (!arrival.wait_for(lock, std::chrono::seconds(10), [this] { return waiting > 1; }))
            ++waited_alone;
        passSlowCallTime();
    }
};

// A run of count calls whose first waits for the disk alone; each of the
// others returns only once another runs beside it.
void runAfterAWaitingCall(SyncPool& pool, Calls& calls)
{
    pool.run(calls.runs.size(), [&](size_t i) {
        calls.note(i);
        if (i == 0) {
            // A flush that takes its time; nothing here waits on another call.
            passSlowCallTime();
            return;
        }
        calls.waitForCompany();
    });
}

TEST(SyncPool, QuickCallsStayOnTheCallerAndAWaitingOneSendsTheRestToTheThreads)
{
    SyncPool pool(4, EngineClock(&fakeNow), &fakeSleeps);
    const std::thread::id caller = std::this_thread::get_id();

    // The first run knows nothing of its calls: they run at once.
    {
        Calls calls(6);
        pool.run(6, [&calls](size_t i) {
            calls.note(i);
            calls.waitForCompany();
        });
        EXPECT_EQ(std::vector<int>(6, 1), calls.runs);
        EXPECT_EQ(0, calls.waited_alone) << "the calls of a run ran one after another";
        EXPECT_GT(calls.threads.size(), 1u);
    }
    // They waited, so the next run starts at once too.
    {
        Calls calls(3);
        pool.run(3, [&calls](size_t i) {
            calls.note(i);
            calls.waitForCompany();
        });
        EXPECT_EQ(0, calls.waited_alone);
    }
    // Quick calls: the first run of them still uses the threads, every later
    // one stays on the caller.
    for (int run = 0; run < 20; ++run) {
        Calls calls(8);
        pool.run(8, [&calls](size_t i) { calls.note(i); });
        ASSERT_EQ(std::vector<int>(8, 1), calls.runs) << "run " << run;
        if (run > 0) {
            EXPECT_EQ(std::set<std::thread::id>{caller}, calls.threads) << "run " << run;
        }
    }

    // The disk turns slow: the caller's first call waits alone, the rest of
    // the run then runs at once.
    Calls calls(5);
    runAfterAWaitingCall(pool, calls);
    EXPECT_EQ(std::vector<int>(5, 1), calls.runs);
    EXPECT_EQ(0, calls.waited_alone) << "after a call waited, the rest still ran one after another";
    EXPECT_GT(calls.threads.size(), 1u);
}

TEST(SyncPool, ACallThatTookLongWithoutSleepingKeepsTheCallsOnTheCaller)
{
    SyncPool pool(4, EngineClock(&fakeNow), &fakeSleeps);
    const std::thread::id caller = std::this_thread::get_id();
    // First on the threads (nothing is known yet), then on the caller,
    // however long some calls take while none sleeps.
    for (int run = 0; run < 4; ++run) {
        Calls calls(6);
        pool.run(6, [&calls](size_t i) {
            calls.note(i);
            if (i % 2 == 0)
                passPreemptedCallTime();
        });
        ASSERT_EQ(std::vector<int>(6, 1), calls.runs) << "run " << run;
        if (run > 0) {
            EXPECT_EQ(std::set<std::thread::id>{caller}, calls.threads) << "run " << run;
        }
    }
    EXPECT_TRUE(pool.callsAreQuick());
    // A call that slept as long is a disk's wait: the rest go to the threads.
    Calls calls(5);
    runAfterAWaitingCall(pool, calls);
    EXPECT_EQ(0, calls.waited_alone) << "after a call slept, the rest still ran one after another";
    EXPECT_FALSE(pool.callsAreQuick());
}

// The same for calls that run on the pool's threads, not the caller: the
// caller's own call holds until the threads took every other one, and
// those took long without sleeping. They were no wait either: the next
// runs stay on the caller.
TEST(SyncPool, CallsThatTookLongOnTheThreadsWithoutSleepingAreNoWaitEither)
{
    SyncPool pool(4, EngineClock(&fakeNow), &fakeSleeps);
    const std::thread::id caller = std::this_thread::get_id();
    // The first run knows nothing of its calls: they run at once.
    Calls calls(6);
    std::mutex mutex;
    std::condition_variable taken;
    int on_threads = 0;
    bool caller_waited_alone = false;
    pool.run(6, [&](size_t i) {
        calls.note(i);
        std::unique_lock<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == caller) {
            // Neither the test's clock nor its count of sleeps moves here.
            caller_waited_alone =
                !taken.wait_for(lock, std::chrono::seconds(20), [&] { return on_threads == 5; });
            return;
        }
        passPreemptedCallTime();
        ++on_threads;
        taken.notify_all();
    });
    ASSERT_EQ(std::vector<int>(6, 1), calls.runs);
    ASSERT_FALSE(caller_waited_alone) << "the threads did not take the other calls within 20 s";
    EXPECT_TRUE(pool.callsAreQuick()) << "calls the threads' cores delayed were taken for a disk's wait";
    Calls next(6);
    pool.run(6, [&next](size_t i) { next.note(i); });
    EXPECT_EQ(std::set<std::thread::id>{caller}, next.threads);
}

TEST(SyncPool, EveryIndexRunsOnceWhateverTheRunsSize)
{
    SyncPool pool(3, EngineClock());
    for (size_t count : {0u, 1u, 2u, 3u, 7u, 64u}) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            std::vector<std::atomic<int>> runs(count);
            pool.run(count, [&runs](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(1, runs[i].load()) << "count " << count << " index " << i;
        }
    }
}

}  // namespace
