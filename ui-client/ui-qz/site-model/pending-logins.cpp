/*
 * Keeps a process-wide set of peer ids whose login is pending, with one mutex so any thread can
 * mark or query a peer.
 */
#include "pending-logins.h"

#include <mutex>
#include <set>

namespace {

std::mutex g_mutex;
std::set<uint64_t> g_pending;  // guarded by g_mutex

}  // namespace

namespace PendingLogins {

void set(uint64_t peer_id, bool pending)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (pending)
        g_pending.insert(peer_id);
    else
        g_pending.erase(peer_id);
}

bool isPending(uint64_t peer_id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pending.count(peer_id) != 0;
}

}  // namespace PendingLogins
