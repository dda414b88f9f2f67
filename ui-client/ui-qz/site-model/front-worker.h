#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// One of TaskFront's own threads: the jobs a window must not wait for (the
// store's lock, the engine's command port, which can hold a sender up to its
// 10 s while strangers take its slots) run here in the order queued. A job
// queued under a key whose job has not started yet takes that job's place:
// the latest ask of one asker stands (a task's notice, a view's page), so
// the queue holds at most one job per key.
class FrontWorker {
public:
    // What a job stands for: its kind (the front's) and whom it is for.
    typedef std::pair<int, uint64_t> Key;

    FrontWorker() = default;
    // Stops the thread after the job running; jobs not started are dropped
    // (the engine stops before the front goes).
    ~FrontWorker();
    FrontWorker(const FrontWorker&) = delete;
    FrontWorker& operator=(const FrontWorker&) = delete;

    // Queues the job and returns at once.
    void post(Key key, std::function<void()> job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<Key, std::function<void()>>> m_queue;  // guarded by m_mutex
    bool m_stopping = false;                                     // guarded by m_mutex
    std::thread m_thread;                                        // started by the first post
};
