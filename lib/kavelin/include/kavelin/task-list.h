#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include "kavelin/queued-task.h"
#include "kavelin/resume-info.h"

struct TaskNode;

// Tasks by their place in the list (TaskNode::order).
struct TaskNodeByOrder {
    bool operator()(const TaskNode* a, const TaskNode* b) const;
};
typedef std::set<TaskNode*, TaskNodeByOrder> TaskOrderSet;
// The same with ranks, for paging without a walk.
typedef __gnu_pbds::tree<TaskNode*, __gnu_pbds::null_type, TaskNodeByOrder, __gnu_pbds::rb_tree_tag,
                         __gnu_pbds::tree_order_statistics_node_update>
    TaskRankedSet;
typedef std::set<std::pair<uint64_t, TaskNode*>> TaskTimeSet;

// Where a linked task sits in each index set its TaskIndexState names, so
// that taking it out erases at the place instead of searching a tree of
// every queued task by its order again. Valid only for the sets the state
// says the task is in.
struct TaskIndexPlaces {
    // In the one of the peer's eligible, held_by_peer and running sets the
    // state names: a task is in at most one of them.
    TaskOrderSet::iterator in_state;
    TaskRankedSet::iterator peer_listed;
    TaskTimeSet::iterator by_update_time;
};

// What a task was filed under in the task indexes when it was last linked,
// so that unlinking never depends on fields changed since.
struct TaskIndexState {
    uint64_t peer_id = 0;
    uint64_t riding_bytes = 0;        // a handed-over download's size, counted ahead of the cap
    uint64_t speed_time = 0;
    size_t temp_path_hash = 0;        // of a temporary file named by the task; 0 for none
    bool linked = false;
    bool listed = false;              // not aborted: shown by listings
    bool eligible = false;            // waiting and not paused remotely
    bool held_by_peer = false;        // waiting and paused remotely
    bool waiting = false;             // local_state is RI_WAITING
    bool running = false;             // local_state is RI_RUNNING
    bool running_incomplete = false;  // counts against the peer's cap
    bool running_pull = false;        // a download asked for and not yet received
    bool riding = false;              // a handed-over download counted ahead of the cap
    bool has_speed = false;           // may show a speed; keyed by update_time
};

// One entry of the task list. `order` grows strictly along the list and is
// what the indexes sort by, so a task's rank among others is an index lookup
// instead of a walk. A task keeps its queued form until it first changes
// (mostly: until it starts); from then on it holds a whole record.
struct TaskNode {
    explicit TaskNode(const ResumeInfo& task);
    explicit TaskNode(QueuedTask&& task) : m_queued(std::move(task)) {}

    // The task's whole record, made from its queued form on the first call:
    // every change of a task is made through it.
    ResumeInfo& task();
    // The whole record, or null while the queued form holds the task.
    const ResumeInfo* whole() const { return m_whole.get(); }
    // Goes back to the queued form when the whole record says no more than
    // it holds (a reset or a cut-off sends a task back to its queue).
    void settle();
    // The task in either form: a copy, or moved out of a node about to go.
    ResumeInfo copy() const;
    ResumeInfo take();

    uint64_t resumeId() const;
    uint64_t peerId() const;
    Command command() const;
    uint64_t total() const;
    ResumeInfo::State localState() const;
    int32_t error() const;
    token_t token() const;
    ResumeInfo::UserAction userAction() const;

    uint64_t order = 0;
    // This end's part is on the link (all of an upload's bytes, or a
    // download's request): the task waits only for the other end, and holds
    // no slot of its peer's cap. Kept in memory only; the store clears it
    // whenever the task changes state or token.
    bool handed_over = false;
    // A running download whose file came whole and is being put in place:
    // it is as good as done, so a loss or a reset of its peer leaves it
    // running with what it shows, and nothing asks for it again; its finish
    // (or its failure) ends it. Kept in memory only; cleared with any new
    // state.
    bool being_finished = false;
    TaskIndexState indexed;
    TaskIndexPlaces places;

private:
    std::unique_ptr<ResumeInfo> m_whole;
    QueuedTask m_queued;
};

inline bool TaskNodeByOrder::operator()(const TaskNode* a, const TaskNode* b) const
{
    return a->order < b->order;
}

// The task list in priority order. Positions stay valid while other tasks
// are added, moved or removed. Order keys are spaced so that a move usually
// takes the midpoint of its neighbours; when a gap runs out the keys of a
// neighbourhood (at worst the whole list) are spread out again, which keeps
// every key's relative order (indexes sorted by order stay valid without a
// rebuild).
class TaskList {
public:
    typedef std::list<TaskNode>::iterator iterator;
    typedef std::list<TaskNode>::const_iterator const_iterator;

    iterator pushBack(const ResumeInfo& task);
    iterator pushBack(QueuedTask&& task);
    // Moves task to just before position (end() for the back). The caller
    // has unlinked the task from every index sorted by order.
    void moveBefore(iterator task, iterator position);
    iterator erase(iterator task) { return m_tasks.erase(task); }

    iterator begin() { return m_tasks.begin(); }
    iterator end() { return m_tasks.end(); }
    const_iterator begin() const { return m_tasks.begin(); }
    const_iterator end() const { return m_tasks.end(); }
    bool empty() const { return m_tasks.empty(); }
    size_t size() const { return m_tasks.size(); }

private:
    void assignOrder(iterator task);
    void relabelAround(iterator task);
    void renumber();

    std::list<TaskNode> m_tasks;
};

// Tasks that left the list (done, or removed), oldest first, until their
// consumer takes them. Adding never moves the tasks already kept. A store
// whose tasks nobody has ever taken (the server side) keeps only the newest
// never_taken_limit, so it does not grow with every file; once a consumer
// has taken them, nothing is dropped between its polls.
class FinishedTaskList {
public:
    static constexpr size_t kNeverTakenLimit = 65536;

    explicit FinishedTaskList(size_t never_taken_limit = kNeverTakenLimit) : m_never_taken_limit(never_taken_limit) {}

    // The kept copy, for the caller to complete.
    ResumeInfo& add(const ResumeInfo& task);
    ResumeInfo& add(ResumeInfo&& task);
    // Replaces out with the tasks kept, oldest first, and empties the list.
    void takeAll(std::vector<ResumeInfo>& out);
    // The same without a move of each task: the two lists trade places.
    void takeAll(std::deque<ResumeInfo>& out);

    size_t size() const { return m_tasks.size(); }
    const ResumeInfo& operator[](size_t index) const { return m_tasks[index]; }
    // Tasks dropped unread because nobody ever took any.
    uint64_t dropped() const { return m_dropped; }

private:
    std::deque<ResumeInfo> m_tasks;
    size_t m_never_taken_limit;
    bool m_taken = false;
    uint64_t m_dropped = 0;
};
