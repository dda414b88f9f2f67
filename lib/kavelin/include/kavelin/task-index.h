#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kavelin/resume-info.h"
#include "kavelin/task-list.h"

// Derived indexes over the task list that keep scheduling, paging and the
// speed totals independent of the number of tasks. Every change of a listed
// task is framed by unlink() before and link() after, or followed by
// refile(), so the indexes always describe the fields as they are now.
class TaskIndex {
public:
    typedef TaskNodeByOrder ByOrder;
    typedef TaskOrderSet OrderSet;
    typedef TaskRankedSet RankedSet;

    void link(TaskNode* node);
    void unlink(TaskNode* node);
    // Files a linked task again after a change of its fields (not of its
    // place in the list): the same as unlink() before the change and link()
    // after it.
    void refile(TaskNode* node);

    // The peer's tasks in list order (a copy, safe to change tasks while walking it).
    std::vector<TaskNode*> peerTasks(uint64_t peer_id) const;
    // The same for the peer's running tasks alone: a few, however long its queue.
    std::vector<TaskNode*> peerRunning(uint64_t peer_id) const;
    // The peer's waiting and running tasks in list order (a copy): those a
    // peer that cannot be reached cuts off, without a walk of its others.
    std::vector<TaskNode*> peerWaitingOrRunning(uint64_t peer_id) const;
    // Whether some task names path as its temporary file. Kept by a hash of
    // the path: a clash can only keep a file that is no task's, never remove
    // one a task holds.
    bool holdsTempPath(const std::string& path) const;
    // First task of the peer in list order that may be scheduled, or null.
    TaskNode* firstEligible(uint64_t peer_id) const;
    size_t runningIncomplete(uint64_t peer_id) const;
    // Waiting tasks of the peer that may be scheduled, and its running downloads.
    size_t eligibleCount(uint64_t peer_id) const;
    size_t runningPulls(uint64_t peer_id) const;
    // Counts into load's long_pushes and long_pulls the peer's tasks of more
    // than PeerLoad::kLongFileBytes that hold a slot of its cap, and those of
    // its first `free_slots` schedulable tasks; a few tasks are looked at,
    // however long the queue.
    void countLongTasks(uint64_t peer_id, size_t free_slots, PeerLoad& load) const;
    // Whether one more handed-over download of size bytes may ride ahead of
    // the peer's cap. Over a round trip a small file takes less time to send
    // than its request takes to arrive, so a cap of a few running downloads
    // would leave the link idle most of the time; a budget of requests out
    // keeps it busy, and bounds what the other end is asked ahead of the
    // user's order. Larger files, and files of unknown size (0), keep to the
    // cap the user set.
    bool mayRide(uint64_t peer_id, uint64_t size) const;
    bool hasWaiting(uint64_t peer_id) const;

    // Number of tasks that pass the filter, and the page [first, last) of
    // them in list order.
    size_t countPassing(const ResumeFilter& filter) const;
    std::vector<const TaskNode*> pagePassing(const ResumeFilter& filter, size_t first, size_t last) const;
    // Sums of the estimated speeds of passing tasks at now; only tasks
    // updated within the last second can have one, so only those are looked at.
    void sumSpeeds(const ResumeFilter& filter, uint64_t now_ms, uint64_t& download, uint64_t& upload) const;

    static constexpr size_t kMaxRidingTasks = 512;
    static constexpr uint64_t kMaxRidingFileBytes = 64u << 10;
    static constexpr uint64_t kMaxRidingBytes = 2u << 20;

private:
    struct PeerTasks {
        RankedSet listed;
        // Aborted tasks, hidden from listings: with listed, every task of
        // the peer. Few, and found by their order when they leave.
        OrderSet unlisted;
        OrderSet eligible;
        OrderSet held_by_peer;
        OrderSet running;
        size_t waiting = 0;
        size_t running_incomplete = 0;
        size_t running_pulls = 0;
        size_t riding = 0;
        uint64_t riding_bytes = 0;
    };

    const PeerTasks* findPeer(uint64_t peer_id) const;
    static TaskIndexState stateOf(const TaskNode& node);
    // Which of the peer's eligible, held_by_peer and running sets the state
    // files a task in (they exclude each other), or null.
    static OrderSet* stateSet(PeerTasks& peer, const TaskIndexState& state);
    // Adds the state's counts to the peer's, or takes them away.
    static void count(PeerTasks& peer, const TaskIndexState& state, bool add);
    void countTempPath(size_t hash, bool add);
    // Distinct peers of a filter that checks peer ids.
    static std::vector<uint64_t> filterPeers(const ResumeFilter& filter);
    // The listed tasks of the peers the filter passes, a set per peer.
    std::vector<const RankedSet*> listedSets(const ResumeFilter& filter) const;
    // The page [first, last) of the tasks of several peers' sets in list
    // order: the page's first task is found by its rank among them all, so
    // a page deep in a long queue costs no walk to it.
    static std::vector<const TaskNode*> mergedPage(const std::vector<const RankedSet*>& sets, size_t first,
                                                   size_t last);

    // Every queued task is in its peer's listed set (or unlisted) and, while
    // it waits, in its eligible set: one tree entry per set is most of what
    // a queued task costs beyond its record, so there is no set of all
    // peers' tasks besides.
    std::unordered_map<uint64_t, PeerTasks> m_peers;
    TaskTimeSet m_by_update_time;
    // Tasks naming a temporary file, by the path's hash.
    std::unordered_map<size_t, size_t> m_temp_paths;
};
