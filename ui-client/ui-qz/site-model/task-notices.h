#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The engine's word that the user asked something of a task, sent from a
// thread of its own: a command can wait on the engine's command port (up to
// the sender's 10 s while strangers hold its slots), and the window that
// asked must not. A task already waiting to be told is not queued twice:
// the engine reads the task's latest ask from the store. So the queue holds
// at most one entry per task.
class TaskNotices {
public:
    // tell sends one notice (TransferService::updateTaskStatus); its result
    // is the sender's to log.
    explicit TaskNotices(std::function<int(uint64_t resume_id)> tell);
    // Stops the thread; notices not sent yet are dropped (the engine stops
    // before the front goes).
    ~TaskNotices();
    TaskNotices(const TaskNotices&) = delete;
    TaskNotices& operator=(const TaskNotices&) = delete;

    // Queues the notice and returns at once.
    void post(uint64_t resume_id);

private:
    void run();

    const std::function<int(uint64_t)> m_tell;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<uint64_t> m_queue;  // guarded by m_mutex
    bool m_stopping = false;       // guarded by m_mutex
    std::thread m_thread;          // started by the first post
};
