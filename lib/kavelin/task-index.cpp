/*
 * Keeps per-peer indexes over task nodes so the scheduler and task list can answer counts,
 * orderings and pages without scanning every task. stateOf turns a node into a TaskIndexState
 * snapshot, which link files into the peer's sets and counters, the global speed-time set and the
 * temp-path counts. The snapshot and the saved iterators are stored on the node, so unlink and
 * refile undo exactly what link did even after the node's record has changed. Every change to a
 * linked node's record must go through refile, or the counters drift from the sets. Queries only
 * read those structures.
 */
#include "kavelin/task-index.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <queue>
#include <string_view>

namespace {

// Only a task that runs locally and has not been handed over can count as running but unfinished.
bool isRunningIncomplete(const TaskNode& node, const ResumeInfo& info)
{
    if (info.local_state != ResumeInfo::RI_RUNNING || node.handed_over)
        return false;
    // A download whose size is not known yet is still in progress.
    return info.progress != info.total || (info.command == C_PULL && info.total == 0);
}

// Zero means "no temp path" throughout the index, so a real path whose hash is zero is moved to 1.
size_t hashTempPath(std::string_view path)
{
    if (path.empty())
        return 0;
    const size_t hash = std::hash<std::string_view>()(path);
    return hash == 0 ? 1 : hash;
}

// Its progress grew over its speed's stretch (see getResumeInfoEstimatedSpeed);
// a record that moved nothing since keeps it so.
bool mayHaveSpeed(const ResumeInfo& info)
{
    return info.moved_time != 0 && info.moved_time > info.speed_base_time && info.progress > info.speed_base_progress;
}

} // namespace

// Each flag is derived from the whole record when there is one; a node without it can only be
// listed, waiting and eligible.
TaskIndexState TaskIndex::stateOf(const TaskNode& node)
{
    TaskIndexState state;
    state.linked = true;
    const ResumeInfo* whole = node.whole();
    if (!whole) {
        // A queued task waits (or failed on the way in) with no word of
        // the other end, no user action, no progress and no file of its own.
        state.peer_id = node.peerId();
        state.listed = true;
        state.waiting = node.localState() == ResumeInfo::RI_WAITING;
        state.eligible = state.waiting;
        return state;
    }
    const ResumeInfo& info = *whole;
    state.peer_id = info.peer_id;
    state.listed = info.user_action != ResumeInfo::UA_ABORT;
    state.waiting = info.local_state == ResumeInfo::RI_WAITING;
    state.running = info.local_state == ResumeInfo::RI_RUNNING;
    // A task waiting here but paused by the other end is held by the peer rather than eligible, so
    // it never counts as both.
    state.eligible = state.waiting && info.remote_state != ResumeInfo::RI_PAUSED;
    state.held_by_peer = state.waiting && !state.eligible;
    state.running_incomplete = isRunningIncomplete(node, info);
    state.running_pull = info.local_state == ResumeInfo::RI_RUNNING && info.command == C_PULL;
    state.riding = node.handed_over && info.command == C_PULL;
    state.riding_bytes = state.riding ? info.total : 0;
    state.has_speed = mayHaveSpeed(info);
    state.speed_time = info.moved_time;
    state.temp_path_hash = info.temp_path.empty() ? 0 : hashTempPath(info.temp_path.c_str_utf8());
    return state;
}

// Eligible and held-by-peer are exclusive by construction, and running excludes both since the
// local state has one value. Any other task is in none of the ordered sets.
TaskIndex::OrderSet* TaskIndex::stateSet(PeerTasks& peer, const TaskIndexState& state)
{
    if (state.eligible)
        return &peer.eligible;
    if (state.held_by_peer)
        return &peer.held_by_peer;
    if (state.running)
        return &peer.running;
    return nullptr;
}

// The same snapshot must be passed with add=false as was passed with add=true, or the decrements
// underflow the unsigned counters.
void TaskIndex::count(PeerTasks& peer, const TaskIndexState& state, bool add)
{
    auto step = [add](size_t& counter, bool on) {
        if (on)
            counter = add ? counter + 1 : counter - 1;
    };
    step(peer.waiting, state.waiting);
    step(peer.running_incomplete, state.running_incomplete);
    step(peer.running_pulls, state.running_pull);
    step(peer.riding, state.riding);
    peer.riding_bytes = add ? peer.riding_bytes + state.riding_bytes : peer.riding_bytes - state.riding_bytes;
}

void TaskIndex::link(TaskNode* node)
{
    // The snapshot is saved on the node because unlink and refile subtract this state, not a state
    // recomputed from a record that may have changed.
    node->indexed = stateOf(*node);
    const TaskIndexState& state = node->indexed;
    TaskIndexPlaces& places = node->places;
    // Indexing creates the peer's entry on first use; unlink removes it once the peer has no tasks
    // left.
    PeerTasks& peer = m_peers[state.peer_id];
    if (state.listed) {
        places.peer_listed = peer.listed.insert(node).first;
    } else {
        peer.unlisted.insert(node);
    }
    // A task is most often linked as the list's last: the hint makes that
    // insertion a step instead of a search.
    if (OrderSet* set = stateSet(peer, state))
        places.in_state = set->insert(set->end(), node);
    count(peer, state, true);
    if (state.has_speed)
        places.by_update_time = m_by_update_time.insert({state.speed_time, node}).first;
    countTempPath(state.temp_path_hash, true);
}

// Several tasks may share a temp path, so the hash is reference-counted and dropped only when its
// count reaches zero. Removing a hash that is not present is ignored.
void TaskIndex::countTempPath(size_t hash, bool add)
{
    if (hash == 0)
        return;
    if (add) {
        ++m_temp_paths[hash];
        return;
    }
    auto found = m_temp_paths.find(hash);
    if (found != m_temp_paths.end() && --found->second == 0)
        m_temp_paths.erase(found);
}

void TaskIndex::unlink(TaskNode* node)
{
    TaskIndexState& state = node->indexed;
    // A node that is not linked is left alone, so unlink can be called before any link.
    if (!state.linked)
        return;
    const TaskIndexPlaces& places = node->places;
    auto found = m_peers.find(state.peer_id);
    if (found != m_peers.end()) {
        PeerTasks& peer = found->second;
        if (state.listed)
            peer.listed.erase(places.peer_listed);
        else
            peer.unlisted.erase(node);
        if (OrderSet* set = stateSet(peer, state))
            set->erase(places.in_state);
        count(peer, state, false);
        // Every linked node sits in exactly one of listed or unlisted, so both being empty means
        // the peer has no tasks left.
        if (peer.listed.empty() && peer.unlisted.empty())
            m_peers.erase(found);
    }
    if (state.has_speed)
        m_by_update_time.erase(places.by_update_time);
    countTempPath(state.temp_path_hash, false);
    // Resetting the snapshot and places marks the node as not linked for the next unlink or
    // refile.
    state = TaskIndexState();
    node->places = TaskIndexPlaces();
}

void TaskIndex::refile(TaskNode* node)
{
    const TaskIndexState before = node->indexed;
    auto found = before.linked ? m_peers.find(before.peer_id) : m_peers.end();
    // A node that is not linked, or whose peer changed, is rebuilt from scratch because its
    // entries would live in another peer's sets.
    if (found == m_peers.end() || before.peer_id != node->peerId()) {
        unlink(node);
        link(node);
        return;
    }
    // Same peer, same place in the list: only the sets whose membership
    // changed are touched, which spares most tree operations of a change.
    PeerTasks& peer = found->second;
    const TaskIndexState after = stateOf(*node);
    TaskIndexPlaces& places = node->places;
    if (before.listed != after.listed) {
        if (after.listed) {
            peer.unlisted.erase(node);
            places.peer_listed = peer.listed.insert(node).first;
        } else {
            peer.listed.erase(places.peer_listed);
            peer.unlisted.insert(node);
        }
    }
    OrderSet* const from = stateSet(peer, before);
    OrderSet* const to = stateSet(peer, after);
    // Without a hint here, because a changed state can place the node anywhere in its new set.
    if (from != to) {
        if (from)
            from->erase(places.in_state);
        if (to)
            places.in_state = to->insert(node).first;
    }
    if (before.temp_path_hash != after.temp_path_hash) {
        countTempPath(before.temp_path_hash, false);
        countTempPath(after.temp_path_hash, true);
    }
    // Counters are adjusted unconditionally: subtracting the old snapshot and adding the new one
    // leaves unchanged flags as they were.
    count(peer, before, false);
    count(peer, after, true);
    if (before.has_speed != after.has_speed || before.speed_time != after.speed_time) {
        if (before.has_speed)
            m_by_update_time.erase(places.by_update_time);
        if (after.has_speed)
            places.by_update_time = m_by_update_time.insert({after.speed_time, node}).first;
    }
    node->indexed = after;
}

const TaskIndex::PeerTasks* TaskIndex::findPeer(uint64_t peer_id) const
{
    auto found = m_peers.find(peer_id);
    return found == m_peers.end() ? nullptr : &found->second;
}

std::vector<TaskNode*> TaskIndex::peerTasks(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer)
        return {};
    std::vector<TaskNode*> tasks;
    tasks.reserve(peer->listed.size() + peer->unlisted.size());
    // Listed and unlisted are both kept in task order, so merging them gives all the peer's tasks
    // in order in linear time.
    std::merge(peer->listed.begin(), peer->listed.end(), peer->unlisted.begin(), peer->unlisted.end(),
               std::back_inserter(tasks), ByOrder());
    return tasks;
}

std::vector<TaskNode*> TaskIndex::peerRunning(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer)
        return {};
    return std::vector<TaskNode*>(peer->running.begin(), peer->running.end());
}

std::vector<TaskNode*> TaskIndex::peerWaitingOrRunning(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer)
        return {};
    std::vector<TaskNode*> waiting;
    waiting.reserve(peer->eligible.size() + peer->held_by_peer.size());
    std::merge(peer->eligible.begin(), peer->eligible.end(), peer->held_by_peer.begin(), peer->held_by_peer.end(),
               std::back_inserter(waiting), ByOrder());
    std::vector<TaskNode*> found;
    found.reserve(waiting.size() + peer->running.size());
    // The waiting sets are merged first, then with running, so the result is in task order across
    // all three.
    std::merge(waiting.begin(), waiting.end(), peer->running.begin(), peer->running.end(), std::back_inserter(found),
               ByOrder());
    return found;
}

bool TaskIndex::holdsTempPath(const std::string& path) const
{
    const size_t hash = hashTempPath(path);
    return hash != 0 && m_temp_paths.count(hash) != 0;
}

TaskNode* TaskIndex::firstEligible(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer || peer->eligible.empty())
        return nullptr;
    return *peer->eligible.begin();
}

size_t TaskIndex::runningIncomplete(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    return peer ? peer->running_incomplete : 0;
}

size_t TaskIndex::eligibleCount(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    return peer ? peer->eligible.size() : 0;
}

size_t TaskIndex::runningPulls(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    return peer ? peer->running_pulls : 0;
}

// Counts long pushes and pulls among unfinished running tasks and among the first free_slots
// eligible tasks, the ones that would start next. A file of exactly kLongFileBytes is not long;
// with free_slots 0 only running tasks are counted. Counts are added to load, not reset.
void TaskIndex::countLongTasks(uint64_t peer_id, size_t free_slots, PeerLoad& load) const
{
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer)
        return;
    const auto count = [&load](const TaskNode* node) {
        if (node->total() <= PeerLoad::kLongFileBytes)
            return;
        if (node->command() == C_PUSH)
            ++load.long_pushes;
        else if (node->command() == C_PULL)
            ++load.long_pulls;
    };
    for (const TaskNode* node : peer->running)
        if (node->indexed.running_incomplete)
            count(node);
    size_t looked = 0;
    for (auto it = peer->eligible.begin(); it != peer->eligible.end() && looked < free_slots; ++it, ++looked)
        count(*it);
}

bool TaskIndex::mayRide(uint64_t peer_id, uint64_t size) const
{
    // An empty file or one over the per-file cap never rides; a peer with no tasks has room for
    // any other.
    if (size == 0 || size > kMaxRidingFileBytes)
        return false;
    const PeerTasks* peer = findPeer(peer_id);
    if (!peer)
        return true;
    // Comparing against the room left, rather than adding size to the running total, keeps the
    // check from wrapping the sum.
    return peer->riding < kMaxRidingTasks && peer->riding_bytes <= kMaxRidingBytes - size;
}

bool TaskIndex::hasWaiting(uint64_t peer_id) const
{
    const PeerTasks* peer = findPeer(peer_id);
    return peer && peer->waiting > 0;
}

std::vector<uint64_t> TaskIndex::filterPeers(const ResumeFilter& filter)
{
    // Sorted and deduplicated, so a peer named twice in the filter does not contribute its set
    // twice.
    std::vector<uint64_t> peers = filter.peer_ids;
    std::sort(peers.begin(), peers.end());
    peers.erase(std::unique(peers.begin(), peers.end()), peers.end());
    return peers;
}

std::vector<const TaskIndex::RankedSet*> TaskIndex::listedSets(const ResumeFilter& filter) const
{
    std::vector<const RankedSet*> sets;
    // Without a peer filter every peer's listed tasks count; unlisted ones, the aborted, never
    // pass.
    if (!filter.check_peer_id) {
        for (const auto& peer : m_peers)
            sets.push_back(&peer.second.listed);
        return sets;
    }
    for (uint64_t peer_id : filterPeers(filter)) {
        if (const PeerTasks* peer = findPeer(peer_id))
            sets.push_back(&peer->listed);
    }
    return sets;
}

size_t TaskIndex::countPassing(const ResumeFilter& filter) const
{
    size_t count = 0;
    for (const RankedSet* set : listedSets(filter))
        count += set->size();
    return count;
}

std::vector<const TaskNode*> TaskIndex::pagePassing(const ResumeFilter& filter, size_t first, size_t last) const
{
    if (first >= last)
        return {};
    const std::vector<const RankedSet*> sets = listedSets(filter);
    // A single set is paged by rank directly; no sets or several sets go through the merge, which
    // returns an empty page when there are no tasks.
    if (sets.size() != 1)
        return mergedPage(sets, first, last);
    std::vector<const TaskNode*> page;
    const RankedSet& single = *sets[0];
    if (first >= single.size())
        return page;
    // Sized for the part of [first, last) that exists, so a last past the end reserves only what
    // is there.
    page.reserve(std::min(last, single.size()) - first);
    for (auto it = single.find_by_order(first); it != single.end() && first < last; ++it, ++first)
        page.push_back(*it);
    return page;
}

std::vector<const TaskNode*> TaskIndex::mergedPage(const std::vector<const RankedSet*>& sets, size_t first,
                                                   size_t last)
{
    std::vector<const TaskNode*> page;
    size_t total = 0;
    for (const RankedSet* set : sets)
        total += set->size();
    if (first >= total)
        return page;
    // The sets hold different tasks, and orders are distinct. The page's
    // first task has the largest order with exactly `first` tasks of all
    // the sets before it: searched for over the orders, each step counting
    // by rank in every set.
    TaskNode probe{ResumeInfo()};
    // Counts the tasks in all sets whose order is below the given one; only the probe's order is
    // set before each lookup.
    const auto before = [&sets, &probe](uint64_t order) {
        probe.order = order;
        size_t count = 0;
        for (const RankedSet* set : sets)
            count += set->order_of_key(&probe);
        return count;
    };
    uint64_t low = 0;
    uint64_t high = std::numeric_limits<uint64_t>::max();
    while (low < high) {
        // Rounding the midpoint up lets low = middle always make progress, and the form low +
        // (high - low) / 2 cannot overflow. The search settles on the largest order o for which
        // before(o) <= first. Example: sets {1, 5} and {3, 7} with first = 2: before(5) = 2 and
        // before(6) = 3, so low ends at 5, the task at rank 2 of 1, 3, 5, 7.
        const uint64_t middle = low + (high - low) / 2 + 1;
        if (before(middle) <= first)
            low = middle;
        else
            high = middle - 1;
    }
    probe.order = low;
    typedef std::pair<RankedSet::const_iterator, RankedSet::const_iterator> Cursor;
    // Ordering by "later" makes the priority queue yield the cursor with the smallest next order,
    // a k-way merge.
    auto later = [](const Cursor& a, const Cursor& b) { return (*a.first)->order > (*b.first)->order; };
    std::priority_queue<Cursor, std::vector<Cursor>, decltype(later)> heads(later);
    for (const RankedSet* set : sets) {
        // Each set resumes at its first task not below the found order, so together the heads
        // start exactly at rank first.
        auto from = set->lower_bound(&probe);
        if (from != set->end())
            heads.push({from, set->end()});
    }
    page.reserve(std::min(last, total) - first);
    for (size_t rank = first; rank < last && !heads.empty(); ++rank) {
        Cursor head = heads.top();
        heads.pop();
        page.push_back(*head.first);
        if (++head.first != head.second)
            heads.push(head);
    }
    return page;
}

// Speeds are added to download and upload, not assigned, so callers start them at zero. Any
// command other than a pull counts as upload.
void TaskIndex::sumSpeeds(const ResumeFilter& filter, uint64_t now_ms, uint64_t& download, uint64_t& upload) const
{
    // A task keeps its speed for a while after its last growth (see
    // getResumeInfoEstimatedSpeed), the time it is filed by.
    const uint64_t since = now_ms >= kResumeInfoSpeedHoldMs ? now_ms - kResumeInfoSpeedHoldMs : 0;
    // Entries are keyed by (time, node); a null node sorts first, so this finds the first entry at
    // or after since. Entries dated after now_ms end the walk.
    auto it = m_by_update_time.lower_bound({since, nullptr});
    for (; it != m_by_update_time.end() && it->first <= now_ms; ++it) {
        // Only a whole record has progress to show a speed.
        const ResumeInfo& info = *it->second->whole();
        if (!isResumeInfoPassFilter(info, filter))
            continue;
        const uint64_t speed = getResumeInfoEstimatedSpeed(info, now_ms);
        if (info.command == C_PULL)
            download += speed;
        else
            upload += speed;
    }
}
