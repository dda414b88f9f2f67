#include "kavelin/sync-pool.h"

#include <sys/resource.h>

#include <system_error>

#include "kavelin/thread-name.h"

namespace {

uint64_t threadSleeps()
{
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return static_cast<uint64_t>(usage.ru_nvcsw);
}

} // namespace

SyncPool::SyncPool(size_t threads, EngineClock clock, SleepCount sleeps)
    : m_max_threads(threads > 0 ? threads : 1),
      m_clock(std::move(clock)),
      m_sleeps(sleeps ? std::move(sleeps) : SleepCount(&threadSleeps))
{
}

bool SyncPool::sleptSince(uint64_t& seen) const
{
    const uint64_t now = m_sleeps();
    const bool slept = now != seen;
    seen = now;
    return slept;
}

SyncPool::~SyncPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void SyncPool::startThreads(size_t wanted)
{
    // The caller is one of the calls at once.
    while (m_threads.size() + 1 < wanted) {
        try {
            m_threads.emplace_back(&SyncPool::serve, this);
            kavelin::nameEngineThread(m_threads.back().native_handle(), "sync");
        } catch (const std::system_error&) {
            return;  // the threads there are, and the caller, do the work
        }
    }
}

bool SyncPool::take(size_t& index)
{
    if (!m_job || m_next >= m_count)
        return false;
    index = m_next++;
    ++m_running;
    return true;
}

void SyncPool::runSome()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t index = 0;
    while (take(index)) {
        const std::function<void(size_t)>& job = *m_job;
        lock.unlock();
        // Counted right before the call: this thread may have slept on the
        // lock since its last one.
        uint64_t sleeps = m_sleeps();
        const EngineClock::time_point start = m_clock.now();
        job(index);
        const bool quick = m_clock.now() - start <= kQuickCall || !sleptSince(sleeps);
        lock.lock();
        if (!quick)
            m_saw_slow_call = true;
        if (--m_running == 0 && m_next >= m_count)
            m_finished.notify_all();
    }
}

void SyncPool::serve()
{
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
        }
        runSome();
    }
}

void SyncPool::run(size_t count, const std::function<void(size_t)>& job)
{
    size_t first = 0;
    if (m_calls_are_quick) {
        // One after another here, until a call waits: the rest then run at
        // once, so a disk that became slow costs one lone wait. Nothing
        // between two calls sleeps: the count is read once per run, and
        // again only after a call that took long.
        uint64_t sleeps = count > 0 ? m_sleeps() : 0;
        while (first < count) {
            const EngineClock::time_point start = m_clock.now();
            job(first++);
            if (m_clock.now() - start > kQuickCall && sleptSince(sleeps)) {
                m_calls_are_quick = false;
                break;
            }
        }
    }
    if (first < count)
        runAtOnce(first, count, job);
}

void SyncPool::runAtOnce(size_t first, size_t count, const std::function<void(size_t)>& job)
{
    const size_t left = count - first;
    if (left > 1)
        startThreads(std::min(left, m_max_threads));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_next = first;
        m_running = 0;
        m_saw_slow_call = false;
        ++m_generation;
    }
    if (left > 1)
        m_work.notify_all();
    runSome();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_next >= m_count && m_running == 0; });
    // A thread that wakes late finds no index left and goes back to sleep.
    m_job = nullptr;
    m_calls_are_quick = !m_saw_slow_call;
}
