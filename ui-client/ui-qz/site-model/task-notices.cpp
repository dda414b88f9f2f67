/*
 * Runs one worker thread, started by the first post, that pops resume ids from a deduplicated
 * queue and calls tell for each. The destructor sets the stop flag under the lock, wakes the
 * thread and joins it.
 */
#include "task-notices.h"

#include <algorithm>

TaskNotices::TaskNotices(std::function<int(uint64_t resume_id)> tell) : m_tell(std::move(tell)) {}

TaskNotices::~TaskNotices()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TaskNotices::post(uint64_t resume_id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        if (std::find(m_queue.begin(), m_queue.end(), resume_id) != m_queue.end())
            return;
        m_queue.push_back(resume_id);
        if (!m_thread.joinable())
            m_thread = std::thread(&TaskNotices::run, this);
    }
    m_wake.notify_one();
}

void TaskNotices::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Idle until a notice comes or the front goes; a notice's own wait
        // on the engine is bounded by its sender.
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const uint64_t resume_id = m_queue.front();
        m_queue.pop_front();
        // The lock is released during tell so that post can keep queuing. Once an id is popped,
        // the same id can be queued again.
        lock.unlock();
        m_tell(resume_id);
        lock.lock();
    }
}
