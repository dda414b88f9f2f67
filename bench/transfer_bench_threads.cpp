/*
 * Reads the CPU, context switches and run-queue wait of each thread of this process, and sums how
 * much they grew, by thread name, between two snapshots. takeThreadSnapshot joins qm_test's names
 * and CPU seconds with readings from /proc/self/task. growth does all the summing: a member
 * pointer picks the count and a name test picks the threads. threadWaits, endWakeups,
 * endCpuSeconds, roleCpuSeconds and namedCpuSeconds all sum through it. ThreadWatch samples on its
 * own thread so that threads which end mid-run keep their last readings in m_seen, which stop()
 * returns without the watch's own thread.
 */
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

// Each thread's voluntary and involuntary context switches (its status
// file) and its run-queue wait (schedstat's second field, nanoseconds).
void readSwitchesAndWaits(ThreadSnapshot& snapshot)
{
    // If the folder cannot be opened, the snapshot keeps no counts. A file that cannot be read
    // leaves that thread out of the affected maps.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    const std::string voluntary = "voluntary_ctxt_switches:";
    const std::string involuntary = "nonvoluntary_ctxt_switches:";
    while (dirent* entry = readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        // "." and ".." give atoi 0 and are skipped.
        if (tid <= 0)
            continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream in(folder + "/status");
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, voluntary.size(), voluntary) == 0)
                snapshot.wakeups[tid] = std::strtoull(line.c_str() + voluntary.size(), nullptr, 10);
            else if (line.compare(0, involuntary.size(), involuntary) == 0)
                snapshot.preemptions[tid] = std::strtoull(line.c_str() + involuntary.size(), nullptr, 10);
        }
        std::ifstream sched(folder + "/schedstat");
        unsigned long long run_ns = 0, wait_ns = 0;
        // The first field, run time, is read and dropped; the wait is turned from nanoseconds into
        // seconds.
        if (sched >> run_ns >> wait_ns)
            snapshot.core_waits[tid] = static_cast<double>(wait_ns) / 1e9;
    }
    closedir(tasks);
}

// Whether a thread's name is "qm-<role>-<end>" (any role where role is empty).
bool ofEnd(const std::string& name, const std::string& end, const std::string& role)
{
    // With role empty, any name ending in "-<end>" matches, qm- or not; with end "cli" and role
    // "svc", only "qm-svc-cli" matches.
    const std::string suffix = "-" + end;
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return role.empty() || name == "qm-" + role + suffix;
}

// What the threads whose names match added to a per-thread count between
// two snapshots; seen gets their names, counted.
template <class Count, class Match>
Count growth(std::map<pid_t, Count> ThreadSnapshot::*count, const ThreadSnapshot& before, const ThreadSnapshot& after,
             const Match& match, std::map<std::string, int>* seen = nullptr)
{
    // Only threads in after are summed, and their names are looked up there; a thread missing from
    // before counts from zero. E.g. 1.5 s before and 2.0 s after add 0.5.
    Count sum = 0;
    for (const auto& thread : after.*count) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || !match(name->second))
            continue;
        const auto earlier = (before.*count).find(thread.first);
        sum += thread.second - (earlier == (before.*count).end() ? 0 : earlier->second);
        if (seen)
            ++(*seen)[name->second];
    }
    return sum;
}

// The threads of one end, of one role unless role is empty.
auto ofEndAndRole(const std::string& end, const std::string& role)
{
    // end and role are captured by value, so the test outlives its arguments.
    return [end, role](const std::string& name) { return ofEnd(name, end, role); };
}

} // namespace

ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot snapshot;
    snapshot.names = qm_test::threadNames();
    snapshot.cpu = qm_test::threadCpuSeconds();
    readSwitchesAndWaits(snapshot);
    return snapshot;
}

std::vector<ThreadWaits> threadWaits(const ThreadSnapshot& before, const ThreadSnapshot& after)
{
    // names serves as a sorted set of names, so the table comes out in name order, with one row
    // per name summed over every thread of that name.
    std::map<std::string, int> names;
    for (const auto& thread : after.names)
        if (thread.second.compare(0, 3, "qm-") == 0 || thread.second == "lz4-block")
            names[thread.second] = 0;
    std::vector<ThreadWaits> table;
    for (const auto& name : names) {
        const auto named = [&name](const std::string& n) { return n == name.first; };
        ThreadWaits w;
        w.name = name.first;
        w.cpu = growth(&ThreadSnapshot::cpu, before, after, named);
        w.core_wait = growth(&ThreadSnapshot::core_waits, before, after, named);
        w.wakeups = growth(&ThreadSnapshot::wakeups, before, after, named);
        w.preemptions = growth(&ThreadSnapshot::preemptions, before, after, named);
        table.push_back(w);
    }
    return table;
}

uint64_t endWakeups(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                    const std::string& role)
{
    return growth(&ThreadSnapshot::wakeups, before, after, ofEndAndRole(end, role));
}

double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted)
{
    std::map<std::string, int> seen;  // name -> threads, for the list
    const double seconds = growth(&ThreadSnapshot::cpu, before, after, ofEndAndRole(end, std::string()), &seen);
    counted.clear();
    for (const auto& name : seen) {
        if (!counted.empty())
            counted += ", ";
        // A name held by several threads is written as, e.g., "2 x qm-sync-cli".
        counted += (name.second > 1 ? std::to_string(name.second) + " x " : std::string()) + name.first;
    }
    return seconds;
}

double roleCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                      const std::string& role)
{
    return growth(&ThreadSnapshot::cpu, before, after, ofEndAndRole(end, role));
}

double namedCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& name)
{
    return growth(&ThreadSnapshot::cpu, before, after, [&name](const std::string& named) { return named == name; });
}

// m_seen starts from a snapshot, so threads that end before the first sample still have a reading.
ThreadWatch::ThreadWatch(std::chrono::milliseconds period) : m_period(period), m_seen(takeThreadSnapshot())
{
    m_thread = std::thread([this] {
        m_own_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        std::unique_lock<std::mutex> hold(m_lock);
        // The wait returns false each time a period passes without m_stop, so sample runs once per
        // period. The lock is dropped around sample because sample takes it itself.
        while (!m_wake.wait_for(hold, m_period, [this] { return m_stop; })) {
            hold.unlock();
            sample();
            hold.lock();
        }
        // Read on the watch's thread after its loop ends, so ownCpuSeconds is set once stop() has
        // joined it.
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        m_own_cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    });
}

ThreadWatch::~ThreadWatch()
{
    // Joins only when stop() has not done so already.
    if (m_thread.joinable())
        stop();
}

void ThreadWatch::sample()
{
    // The snapshot is taken outside the lock. Entries are overwritten but never removed, so a
    // thread that has ended keeps its last reading.
    const ThreadSnapshot now = takeThreadSnapshot();
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& thread : now.cpu)
        m_seen.cpu[thread.first] = thread.second;
    for (const auto& thread : now.wakeups)
        m_seen.wakeups[thread.first] = thread.second;
    for (const auto& thread : now.preemptions)
        m_seen.preemptions[thread.first] = thread.second;
    for (const auto& thread : now.core_waits)
        m_seen.core_waits[thread.first] = thread.second;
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
    // A last sample after the join counts the final part of a period; then the watch's own thread
    // id is erased from every map.
    sample();
    m_seen.cpu.erase(m_own_tid);
    m_seen.names.erase(m_own_tid);
    m_seen.wakeups.erase(m_own_tid);
    m_seen.preemptions.erase(m_own_tid);
    m_seen.core_waits.erase(m_own_tid);
    return m_seen;
}
