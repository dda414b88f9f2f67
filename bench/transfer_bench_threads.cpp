#include "transfer_bench_threads.h"

#include <vector>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "support/thread_cpu.h"

ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot snapshot;
    snapshot.names = qm_test::threadNames();
    snapshot.cpu = qm_test::threadCpuSeconds();
    return snapshot;
}

double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted)
{
    const std::string suffix = "-" + end;
    double seconds = 0;
    std::map<std::string, int> seen;  // name -> threads, for the list
    for (const auto& thread : after.cpu) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || name->second.size() < suffix.size() ||
            name->second.compare(name->second.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const auto earlier = before.cpu.find(thread.first);
        seconds += thread.second - (earlier == before.cpu.end() ? 0 : earlier->second);
        ++seen[name->second];
    }
    counted.clear();
    for (const auto& name : seen) {
        if (!counted.empty())
            counted += ", ";
        counted += (name.second > 1 ? std::to_string(name.second) + " x " : std::string()) + name.first;
    }
    return seconds;
}

ThreadWatch::ThreadWatch(std::chrono::milliseconds period) : m_period(period), m_seen(takeThreadSnapshot())
{
    m_thread = std::thread([this] {
        m_own_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_wake.wait_for(hold, m_period, [this] { return m_stop; })) {
            hold.unlock();
            sample();
            hold.lock();
        }
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        m_own_cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    });
}

ThreadWatch::~ThreadWatch()
{
    if (m_thread.joinable())
        stop();
}

void ThreadWatch::sample()
{
    const ThreadSnapshot now = takeThreadSnapshot();
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& thread : now.cpu)
        m_seen.cpu[thread.first] = thread.second;
    for (const auto& name : now.names)
        m_seen.names[name.first] = name.second;
}

ThreadSnapshot ThreadWatch::stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    sample();
    m_seen.cpu.erase(m_own_tid);
    m_seen.names.erase(m_own_tid);
    return m_seen;
}
