#include "front-worker.h"

FrontWorker::~FrontWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FrontWorker::post(Key key, std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        bool replaced = false;
        for (auto& queued : m_queue) {
            if (queued.first == key) {
                queued.second = std::move(job);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_queue.emplace_back(key, std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread(&FrontWorker::run, this);
    }
    m_wake.notify_one();
}

void FrontWorker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Idle until a job comes or the front goes; a job's own waits are
        // bounded by what it calls (the command port's sender, the store).
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_queue.front().second);
        m_queue.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
