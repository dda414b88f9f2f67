#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kavelin/engine-clock.h"

// Threads kept for running many blocking calls at once (the syncs of a
// batch of received files: a disk serves several waiting syncs with one
// flush of its cache). They start with the first run that wants them and
// live until the pool is destroyed, so a batch costs no thread creation.
// Waking them costs more than a call that does not wait (a sync where the
// file system has nothing to flush): while the last run's calls were all
// quick, the caller runs them one after another, and hands what is left to
// the threads as soon as one of them waits.
// A call waited when it took long and its thread went to sleep in it. On
// busy cores a call that never sleeps may still take long (its thread was
// preempted); taken for a disk's wait, it would send every later file's
// sync to the threads, whose wake-ups then cost more than the syncs.
// One run at a time: run is called by one thread (the finisher's).
class SyncPool {
public:
    // How many times the calling thread has gone to sleep so far; only its
    // changes count.
    using SleepCount = std::function<uint64_t()>;

    // At most threads calls at once, the caller's included. A call's time
    // is read from clock, the engine's, and its thread's sleeps from sleeps
    // (empty: the kernel's count of the thread's voluntary switches); a
    // test's own clock and count make its calls quick or slow whatever the
    // machine's load.
    SyncPool(size_t threads, EngineClock clock, SleepCount sleeps = SleepCount());
    // Ends and joins the threads.
    ~SyncPool();
    SyncPool(const SyncPool&) = delete;
    SyncPool& operator=(const SyncPool&) = delete;

    // Runs job(i) for every i below count, on the caller and the pool's
    // threads (the caller's alone while the calls are quick), and returns
    // when all have run. Without threads (none could start) the caller runs
    // them all.
    void run(size_t count, const std::function<void(size_t)>& job);

    // Every call of the last run was quick: the file system flushed
    // nothing. For the caller of run only.
    bool callsAreQuick() const { return m_calls_are_quick; }

    // A call that returns within this did not wait for a disk.
    static constexpr std::chrono::microseconds kQuickCall{50};

private:
    void startThreads(size_t wanted);
    void serve();
    // Takes the next index of the current run; false when none is left.
    bool take(size_t& index);
    void runSome();
    // Runs job(i) for i from first below count at once, on the caller and
    // the threads; notes whether every call was quick.
    void runAtOnce(size_t first, size_t count, const std::function<void(size_t)>& job);
    // Whether the calling thread slept since seen (its count of sleeps then),
    // which is set to the count now.
    bool sleptSince(uint64_t& seen) const;

    const size_t m_max_threads;
    // Read by every thread of a run; never changed.
    const EngineClock m_clock;
    const SleepCount m_sleeps;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    // The current run, guarded by m_mutex: its job, its size, the next index
    // to hand out, and how many calls have not returned yet.
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_running = 0;
    unsigned long m_generation = 0;
    bool m_stopping = false;
    // Some call of the current run was not quick (guarded by m_mutex).
    bool m_saw_slow_call = false;
    // Every call of the last run was quick: the next one starts on the
    // caller alone. The caller's own; the first run uses the threads.
    bool m_calls_are_quick = false;
};
