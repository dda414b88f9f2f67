#include "transfer_bench_threads.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "support/thread_cpu.h"

namespace {

// voluntary_ctxt_switches of every thread's status file, by thread id.
std::map<pid_t, uint64_t> threadWakeups()
{
    std::map<pid_t, uint64_t> wakeups;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return wakeups;
    const std::string key = "voluntary_ctxt_switches:";
    while (dirent* entry = readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid <= 0)
            continue;
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size(), key) == 0) {
                wakeups[tid] = std::strtoull(line.c_str() + key.size(), nullptr, 10);
                break;
            }
    }
    closedir(tasks);
    return wakeups;
}

// Whether a thread's name is "qm-<role>-<end>" (any role where role is empty).
bool ofEnd(const std::string& name, const std::string& end, const std::string& role)
{
    const std::string suffix = "-" + end;
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return role.empty() || name == "qm-" + role + suffix;
}

} // namespace

ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot snapshot;
    snapshot.names = qm_test::threadNames();
    snapshot.cpu = qm_test::threadCpuSeconds();
    snapshot.wakeups = threadWakeups();
    return snapshot;
}

uint64_t endWakeups(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                    const std::string& role)
{
    uint64_t wakeups = 0;
    for (const auto& thread : after.wakeups) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || !ofEnd(name->second, end, role))
            continue;
        const auto earlier = before.wakeups.find(thread.first);
        wakeups += thread.second - (earlier == before.wakeups.end() ? 0 : earlier->second);
    }
    return wakeups;
}

double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted)
{
    double seconds = 0;
    std::map<std::string, int> seen;  // name -> threads, for the list
    for (const auto& thread : after.cpu) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || !ofEnd(name->second, end, std::string()))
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

double roleCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                      const std::string& role)
{
    double seconds = 0;
    for (const auto& thread : after.cpu) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || !ofEnd(name->second, end, role))
            continue;
        const auto earlier = before.cpu.find(thread.first);
        seconds += thread.second - (earlier == before.cpu.end() ? 0 : earlier->second);
    }
    return seconds;
}

double namedCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& name)
{
    double seconds = 0;
    for (const auto& thread : after.cpu) {
        const auto named = after.names.find(thread.first);
        if (named == after.names.end() || named->second != name)
            continue;
        const auto earlier = before.cpu.find(thread.first);
        seconds += thread.second - (earlier == before.cpu.end() ? 0 : earlier->second);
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
    for (const auto& thread : now.wakeups)
        m_seen.wakeups[thread.first] = thread.second;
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
    m_seen.wakeups.erase(m_own_tid);
    return m_seen;
}
