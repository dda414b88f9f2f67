// The counts behind a task's retries: lost connections without progress,
// changes of its source, refusals of its token.
#include <map>
#include <mutex>
#include <utility>

#include "kavelin/task-lifecycle.h"

namespace {

struct TaskCounts {
    uint64_t held = 0;  // the most the receiver held at a lost connection
    int stalled = 0;    // lost connections in a row without progress
    int source_changes = 0;
    int token_resets = 0;

    bool empty() const { return held == 0 && stalled == 0 && source_changes == 0 && token_resets == 0; }
};

typedef std::map<std::pair<const void*, uint64_t>, TaskCounts> CountMap;

// Several engines (a client and a test server) may run in one process; their
// event-loop threads share the map.
std::mutex g_lock;
CountMap g_counts;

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

bool TaskLifecycle::retrySpent(uint64_t resume_id, uint64_t held, uint64_t total)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_counts.insert({{m_store, resume_id}, TaskCounts()}).first;
    TaskCounts& counts = found->second;
    const bool moved = held > counts.held && (held - counts.held >= kMinRetryProgress || held >= total);
    counts.stalled = moved ? 0 : counts.stalled + 1;
    if (held > counts.held)
        counts.held = held;
    if (counts.stalled < kMaxStalledFailures)
        return false;
    counts.stalled = 0;
    counts.held = 0;
    dropIfEmpty(found);
    return true;
}

void TaskLifecycle::forgetStore(const VardoCoreManager* store)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const void* key = store;
    auto it = g_counts.lower_bound({key, 0});
    while (it != g_counts.end() && it->first.first == key)
        it = g_counts.erase(it);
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
