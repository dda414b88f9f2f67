#pragma once
// The CPU of one end of the engine, when the client and the test server's
// data side run in one process: their threads are told apart by name
// ("qm-<role>-cli" and "qm-<role>-srv", kavelin/thread-name.h).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <map>
#include <string>
#include <vector>

struct ThreadSnapshot {
    std::map<pid_t, double> cpu;
    std::map<pid_t, std::string> names;
    // Voluntary context switches: each is a wait that ended in a wake-up.
    std::map<pid_t, uint64_t> wakeups;
    // Involuntary context switches: the thread could have run on, and
    // another took its core.
    std::map<pid_t, uint64_t> preemptions;
    // Seconds the thread was ready to run and waited for a core (the
    // scheduler's run-queue wait, /proc/<tid>/schedstat): on a machine
    // whose cores other work keeps busy, what each hand-over to a thread
    // costs beyond its CPU.
    std::map<pid_t, double> core_waits;
};

ThreadSnapshot takeThreadSnapshot();

// CPU seconds used between two snapshots by the threads whose names end
// with "-<end>"; counted gets their names ("qm-svc-cli, qm-finish-cli, 2 x
// qm-sync-cli"). A thread that started in between counts from zero; one that
// ended in between is lost: take `after` from a ThreadWatch to keep it.
double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted);
// CPU seconds used between two snapshots by the thread(s) named
// "qm-<role>-<end>": the engine loop ("svc") of one end is the thread that
// sets the pace of a large transfer.
double roleCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                      const std::string& role);
// CPU seconds used between two snapshots by the threads named exactly name
// ("lz4-block": the block coders, which serve whichever end compresses).
double namedCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& name);
// Wake-ups between two snapshots of the threads named "qm-<role>-<end>"
// (role empty: every role of that end).
uint64_t endWakeups(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                    const std::string& role = std::string());

// Per engine thread name (threads of one name summed; the block coders and
// the relay too): CPU, waiting for a core, wake-ups and preemptions between
// two snapshots.
struct ThreadWaits {
    std::string name;
    double cpu = 0;
    double core_wait = 0;
    uint64_t wakeups = 0;
    uint64_t preemptions = 0;
};
std::vector<ThreadWaits> threadWaits(const ThreadSnapshot& before, const ThreadSnapshot& after);

// Samples every thread of the process until stop(), so that a thread that
// ends in between (a file's own reader or writer thread) still counts with
// what it used up to its last sample, at most one period short. The watch's
// own thread is left out of every figure it gives.
class ThreadWatch {
public:
    explicit ThreadWatch(std::chrono::milliseconds period = std::chrono::milliseconds(20));
    ~ThreadWatch();
    ThreadWatch(const ThreadWatch&) = delete;
    ThreadWatch& operator=(const ThreadWatch&) = delete;

    // Every thread seen since the watch started, each with its latest
    // reading; the watch's own thread is not in it.
    ThreadSnapshot stop();
    // CPU seconds the watch's own thread used, to take out of process totals.
    double ownCpuSeconds() const { return m_own_cpu; }

private:
    void sample();

    std::chrono::milliseconds m_period;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    ThreadSnapshot m_seen;
    pid_t m_own_tid = 0;
    double m_own_cpu = 0;
    std::thread m_thread;
};
