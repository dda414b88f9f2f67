// The counts behind a task's retries: lost connections without progress,
// changes of its source, refusals of its token.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "kavelin/task-lifecycle.h"

namespace {

struct TaskCounts {
    uint64_t held = 0;  // what the receiver held at the previous lost connection
    int stalled = 0;    // lost connections in a row without progress
    int source_changes = 0;
    int token_resets = 0;
    // The task lost a connection before, and its peer's link steps then.
    bool broke = false;
    uint64_t link_steps = 0;

    bool empty() const { return held == 0 && stalled == 0 && source_changes == 0 && token_resets == 0 && !broke; }
};

typedef std::map<std::pair<const void*, uint64_t>, TaskCounts> CountMap;
// Per store and peer: the retry steps of file bytes its data connections
// carried, the proof that the peer's link works.
typedef std::map<std::pair<const void*, uint64_t>, uint64_t> LinkStepMap;

// Several engines (a client and a test server) may run in one process; their
// event-loop threads share the maps.
std::mutex g_lock;
CountMap g_counts;
LinkStepMap g_link_steps;

uint64_t linkStepsOf(const void* store, uint64_t peer_id)
{
    const auto found = g_link_steps.find({store, peer_id});
    return found == g_link_steps.end() ? 0 : found->second;
}

void dropIfEmpty(CountMap::iterator found)
{
    if (found->second.empty())
        g_counts.erase(found);
}

// Counts one more restart of the kind: true within the limit, false (and the
// count started over) past it.
bool countRestart(const void* store, uint64_t resume_id, int TaskCounts::*count, int limit)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_counts.insert({{store, resume_id}, TaskCounts()}).first;
    if (++(found->second.*count) <= limit)
        return true;
    found->second.*count = 0;
    dropIfEmpty(found);
    return false;
}

}  // namespace

TaskLifecycle::BreakVerdict TaskLifecycle::judgeBreak(uint64_t resume_id, uint64_t peer_id, uint64_t held,
                                                      uint64_t total, bool always_counts)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_counts.insert({{m_store, resume_id}, TaskCounts()}).first;
    TaskCounts& counts = found->second;
    const uint64_t link_steps = linkStepsOf(m_store, peer_id);
    // The link worked meanwhile: a connection of the peer, another or this
    // one, carried a step of a file since the task's previous break.
    const bool link_works = counts.broke && link_steps > counts.link_steps;
    counts.broke = true;
    counts.link_steps = link_steps;
    // The task's place is where the receiver's holdings stood at its
    // previous break. A step past it is progress; holdings that went back a
    // step or more (the receiver lost what it held, the task started afresh
    // under a new token) put the task at a new place, where it never broke:
    // measured from the most it once held, every break on the way back up
    // would count as one at the same place.
    const uint64_t last = counts.held;
    const bool moved = held > last && (held - last >= kMinRetryProgress || held >= total);
    const bool set_back = last - std::min(last, held) >= kMinRetryProgress;
    counts.held = held;
    if (moved || set_back) {
        counts.stalled = 0;
        return BreakVerdict::COUNTED;
    }
    if (!link_works && !always_counts)
        return BreakVerdict::LINKS;
    if (++counts.stalled < kMaxStalledFailures)
        return BreakVerdict::COUNTED;
    counts.stalled = 0;
    counts.held = 0;
    counts.broke = false;
    dropIfEmpty(found);
    return BreakVerdict::SPENT;
}

void TaskLifecycle::linkCarriedSteps(uint64_t peer_id, uint64_t steps)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_link_steps[{m_store, peer_id}] += steps;
}

uint64_t TaskLifecycle::linkSteps(uint64_t peer_id) const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return linkStepsOf(m_store, peer_id);
}

void TaskLifecycle::forgetStore(const VardoCoreManager* store)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const void* key = store;
    auto it = g_counts.lower_bound({key, 0});
    while (it != g_counts.end() && it->first.first == key)
        it = g_counts.erase(it);
    auto peer = g_link_steps.lower_bound({key, 0});
    while (peer != g_link_steps.end() && peer->first.first == key)
        peer = g_link_steps.erase(peer);
}

bool TaskLifecycle::sourceChanged(uint64_t resume_id)
{
    return countRestart(m_store, resume_id, &TaskCounts::source_changes, kMaxSourceRestarts);
}

bool TaskLifecycle::tokenRefused(uint64_t resume_id)
{
    return countRestart(m_store, resume_id, &TaskCounts::token_resets, kMaxTokenResets);
}

void TaskLifecycle::forgetCounts(uint64_t resume_id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_counts.erase({m_store, resume_id});
}
