/*
 * Sets the CPU affinity of each thread of the one bench process by its name, to the sending,
 * receiving or relay cores. parseCoreList turns a list such as "4,6-7" into a CoreSet. EndPinner's
 * constructor starts a thread that calls pinAll under m_lock every kPeriod, until the destructor
 * sets m_stop and joins it. setDirection takes the same lock, forgets what was given and pins
 * every thread at once, so the choice coresFor makes from m_upload applies right away. m_pinned
 * holds each thread's last CoreSet so unchanged threads are not set again, and m_seen gathers
 * names and cores for pinnedSummary.
 */
#include "transfer_bench_pinning.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "support/thread_cpu.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A name shorter than the suffix is no match, which also keeps the compare offset from wrapping
// below zero.
bool endsWith(const std::string& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// Often enough that a thread a connection starts before its end was pinned
// (a file's writer) does little on the wrong cores.
const auto kPeriod = std::chrono::milliseconds(5);

}  // namespace

// Each comma-separated part is a core or a range first-last; e.g. "4,6-7" sets cores 4, 6 and 7
// with count 3, and "4,4-5" counts core 4 once for a count of 2. A bad part fails the whole list
// and leaves cores partly filled.
bool parseCoreList(const std::string& text, CoreSet& cores)
{
    CPU_ZERO(&cores.set);
    cores.count = 0;
    cores.text = text;
    size_t at = 0;
    while (at < text.size()) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? text.size() : comma + 1;
        char* rest = nullptr;
        const long first = std::strtol(part.c_str(), &rest, 10);
        long last = first;
        // An empty part between two commas reads no digits and fails; a trailing comma instead
        // ends the loop with the parts before it kept.
        if (rest == part.c_str())
            return false;
        if (*rest == '-') {
            const char* from = rest + 1;
            last = std::strtol(from, &rest, 10);
            if (rest == from)
                return false;
        }
        if (*rest != '\0' || first < 0 || last < first || last >= CPU_SETSIZE)
            return false;
        for (long cpu = first; cpu <= last; ++cpu)
            if (!CPU_ISSET(cpu, &cores.set)) {
                CPU_SET(cpu, &cores.set);
                ++cores.count;
            }
    }
    // Empty text parses no part, so it gives false.
    return cores.count > 0;
}

EndPinner::EndPinner(const CoreSet& sender, const CoreSet& receiver, const CoreSet& relay)
    : m_sender(sender), m_receiver(receiver), m_relay(relay)
{
    // The thread starts only in the body, after every member is built, so run() finds them set.
    m_thread = std::thread([this] { run(); });
}

EndPinner::~EndPinner()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // m_stop is set under the lock so run() cannot miss it between its check and its wait; the
        // notify cuts the current period's wait short.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void EndPinner::setDirection(bool upload)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_upload = upload;
    // Clearing m_pinned makes pinAll set every thread again, since a thread's cores now hang on
    // m_upload; clearing m_seen keeps pinnedSummary to this direction.
    m_pinned.clear();
    m_seen.clear();
    pinAll();
}

std::string EndPinner::describe() const
{
    std::string text = "sender " + m_sender.text + ", receiver " + m_receiver.text;
    text += m_relay.count > 0 ? ", relay and the rest " + m_relay.text : ", the rest not pinned";
    return text;
}

// A qm- thread ending in -cli gets the sender's cores when uploading and the receiver's when
// downloading; -srv is the other way round. E.g. "qm-svc-srv" with m_upload false: client is
// false, equal to m_upload, so it gets the sender's cores. Any other name, qm-relay included, gets
// the relay cores, or nullptr (left alone) when none were given.
const CoreSet* EndPinner::coresFor(const std::string& name) const
{
    const bool client = endsWith(name, "-cli");
    if (name.compare(0, 3, "qm-") == 0 && (client || endsWith(name, "-srv")))
        return client == m_upload ? &m_sender : &m_receiver;
    if (name == "lz4-block")
        return &m_sender;
    return m_relay.count > 0 ? &m_relay : nullptr;
}

// Called with m_lock held.
void EndPinner::pinAll()
{
    // Threads that are gone are dropped from m_pinned first.
    const std::map<pid_t, std::string> names = qm_test::threadNames();
    // A thread id the kernel gives again belongs to a new thread.
    for (auto given = m_pinned.begin(); given != m_pinned.end();)
        given = names.count(given->first) ? std::next(given) : m_pinned.erase(given);
    for (const auto& thread : names) {
        // The pinner skips itself, so the mask run() gave it stays.
        if (thread.first == m_own)
            continue;
        const CoreSet* cores = coresFor(thread.second);
        auto given = m_pinned.find(thread.first);
        // Threads with no cores to get, or already on these cores, are not set again.
        if (!cores || (given != m_pinned.end() && given->second == cores))
            continue;
        // A thread that ended in between is no failure.
        if (sched_setaffinity(thread.first, sizeof(cores->set), &cores->set) == 0) {
            m_pinned[thread.first] = cores;
            m_seen[thread.first] = {thread.second, cores->text};
        }
    }
}

std::string EndPinner::pinnedSummary()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Groups m_seen by cores text, then by name, both in std::map's text order; e.g. two lz4-block
    // threads and one qm-svc-cli on "4-5" give "4-5: 2 x lz4-block qm-svc-cli".
    std::map<std::string, std::map<std::string, int>> by_cores;  // cores -> name -> threads
    for (const auto& seen : m_seen)
        ++by_cores[seen.second.second][seen.second.first];
    std::string text;
    for (const auto& cores : by_cores) {
        text += text.empty() ? "" : "; ";
        text += cores.first + ":";
        for (const auto& name : cores.second)
            text += " " + (name.second > 1 ? std::to_string(name.second) + " x " : std::string()) + name.first;
    }
    return text;
}

void EndPinner::run()
{
    // m_own is set under the lock before the first pinAll, so the pinner never pins itself. The
    // lock is held through every pinAll, so setDirection and pinnedSummary wait for a pass to
    // finish.
    std::unique_lock<std::mutex> hold(m_lock);
    m_own = static_cast<pid_t>(::syscall(SYS_gettid));
    if (m_relay.count > 0)
        sched_setaffinity(0, sizeof(m_relay.set), &m_relay.set);
    while (!m_stop) {
        pinAll();
        m_wake.wait_for(hold, kPeriod, [this] { return m_stop; });
    }
}
