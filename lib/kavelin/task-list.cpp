/*
 * Keeps tasks in a linked list of nodes that hold each task compactly as a QueuedTask when it
 * fits, or as a full ResumeInfo once expanded, and gives every node a 64-bit order key that rises
 * along the list. Appending or moving a node gives a new key to that node alone, taken between its
 * neighbours' keys. When no gap is left, a widening window of neighbours is spread out again, and
 * the whole list is renumbered only when the window spans it. FinishedTaskList collects finished
 * records until they are taken all at once.
 */
#include "kavelin/task-list.h"

#include <iterator>
#include <utility>
#include <limits>

namespace {

// Room for 32 halvings between neighbours before a relabelling, and for
// billions of tasks appended at either end.
const uint64_t kOrderGap = uint64_t(1) << 32;
// The key of a task alone in the list, and the centre that renumber() spreads all keys around.
const uint64_t kOrderMiddle = uint64_t(1) << 63;
// A relabelled neighbourhood leaves at least this much room between keys,
// so the next moves into the same spot find a midpoint again.
const uint64_t kMinRelabelSpacing = uint64_t(1) << 12;

} // namespace

TaskNode::TaskNode(const ResumeInfo& task)
{
    if (QueuedTask::fits(task))
        m_queued = QueuedTask(task);
    else
        m_whole.reset(new ResumeInfo(task));
}

ResumeInfo& TaskNode::task()
{
    if (!m_whole) {
        // Expands the compact form once and clears it, so from here on every accessor reads
        // m_whole and edits through the returned reference are kept.
        m_whole.reset(new ResumeInfo(m_queued.expand()));
        m_queued.clear();
    }
    return *m_whole;
}

void TaskNode::settle()
{
    // Returns to the compact form when the record, after edits through task(), still fits.
    if (m_whole && QueuedTask::fits(*m_whole)) {
        m_queued = QueuedTask(*m_whole);
        m_whole.reset();
    }
}

ResumeInfo TaskNode::copy() const
{
    return m_whole ? *m_whole : m_queued.expand();
}

ResumeInfo TaskNode::take()
{
    return m_whole ? std::move(*m_whole) : m_queued.expand();
}

uint64_t TaskNode::resumeId() const
{
    return m_whole ? m_whole->resume_id : m_queued.resumeId();
}

uint64_t TaskNode::peerId() const
{
    return m_whole ? m_whole->peer_id : m_queued.peerId();
}

Command TaskNode::command() const
{
    return m_whole ? m_whole->command : m_queued.command();
}

uint64_t TaskNode::total() const
{
    return m_whole ? m_whole->total : m_queued.total();
}

ResumeInfo::State TaskNode::localState() const
{
    return m_whole ? m_whole->local_state : m_queued.localState();
}

int32_t TaskNode::error() const
{
    return m_whole ? m_whole->error : m_queued.error();
}

// A queued task has no token and no user action yet (see QueuedTask::fits).
token_t TaskNode::token() const
{
    return m_whole ? m_whole->token : 0;
}

ResumeInfo::UserAction TaskNode::userAction() const
{
    return m_whole ? m_whole->user_action : ResumeInfo::UA_NONE;
}

TaskList::iterator TaskList::pushBack(const ResumeInfo& task)
{
    m_tasks.emplace_back(task);
    iterator added = std::prev(m_tasks.end());
    assignOrder(added);
    return added;
}

TaskList::iterator TaskList::pushBack(QueuedTask&& task)
{
    m_tasks.emplace_back(std::move(task));
    iterator added = std::prev(m_tasks.end());
    assignOrder(added);
    return added;
}

void TaskList::moveBefore(iterator task, iterator position)
{
    // Nothing to do when the task is the position itself or already sits just before it; only the
    // moved node needs a new key.
    if (task == position || std::next(task) == position)
        return;
    m_tasks.splice(position, m_tasks, task);
    assignOrder(task);
}

void TaskList::assignOrder(iterator task)
{
    const bool has_prev = task != m_tasks.begin();
    const bool has_next = std::next(task) != m_tasks.end();
    if (!has_prev && !has_next) {
        task->order = kOrderMiddle;
        return;
    }
    if (has_prev && has_next) {
        const uint64_t low = std::prev(task)->order;
        const uint64_t high = std::next(task)->order;
        // Keys rise along the list, so high exceeds low; a gap of at least 2 leaves a free
        // midpoint, e.g. 100 and 103 give 101, while 100 and 101 force a relabel.
        if (high - low >= 2) {
            task->order = low + (high - low) / 2;
            return;
        }
    } else if (has_prev) {
        const uint64_t low = std::prev(task)->order;
        if (low <= std::numeric_limits<uint64_t>::max() - kOrderGap) {
            task->order = low + kOrderGap;
            return;
        }
    } else {
        const uint64_t high = std::next(task)->order;
        if (high >= kOrderGap) {
            task->order = high - kOrderGap;
            return;
        }
    }
    relabelAround(task);
}

void TaskList::relabelAround(iterator task)
{
    // Widen a window around the task, doubling each time, until the keys
    // just outside it leave enough room to spread the window evenly. Moves
    // that keep landing in one spot thus relabel a few neighbours, not the
    // whole list.
    iterator first = task;
    iterator last = task;
    uint64_t count = 1;
    for (uint64_t reach = 1;; reach *= 2) {
        // Each round adds up to reach nodes on either side, so the window holds 3, then 7, then 15
        // nodes while the list lasts.
        for (uint64_t i = 0; i < reach && first != m_tasks.begin(); ++i, ++count)
            --first;
        for (uint64_t i = 0; i < reach && std::next(last) != m_tasks.end(); ++i, ++count)
            ++last;
        const bool at_front = first == m_tasks.begin();
        const bool at_back = std::next(last) == m_tasks.end();
        if (at_front && at_back) {
            renumber();
            return;
        }
        const uint64_t low = at_front ? 0 : std::prev(first)->order;
        const uint64_t high = at_back ? std::numeric_limits<uint64_t>::max() : std::next(last)->order;
        // count nodes get count+1 equal gaps between the outer keys: low 0, high 16384 and 3 nodes
        // give spacing 4096 and keys 4096, 8192, 12288.
        const uint64_t spacing = (high - low) / (count + 1);
        if (spacing >= kMinRelabelSpacing) {
            uint64_t order = low;
            for (iterator it = first;; ++it) {
                order += spacing;
                it->order = order;
                if (it == last)
                    break;
            }
            return;
        }
    }
}

void TaskList::renumber()
{
    // Centres the keys on kOrderMiddle: five tasks get keys from kOrderMiddle minus 2 gaps up to
    // plus 2 gaps.
    uint64_t order = kOrderMiddle - static_cast<uint64_t>(m_tasks.size() / 2) * kOrderGap;
    for (TaskNode& node : m_tasks) {
        node.order = order;
        order += kOrderGap;
    }
}

ResumeInfo& FinishedTaskList::add(const ResumeInfo& task)
{
    return add(ResumeInfo(task));
}

ResumeInfo& FinishedTaskList::add(ResumeInfo&& task)
{
    // The cap holds only until takeAll() first runs; the empty check keeps a limit of 0 from
    // popping an empty deque, so such a list keeps its newest task.
    if (!m_taken && m_tasks.size() >= m_never_taken_limit && !m_tasks.empty()) {
        m_tasks.pop_front();
        ++m_dropped;
    }
    m_tasks.push_back(std::move(task));
    return m_tasks.back();
}

void FinishedTaskList::takeAll(std::vector<ResumeInfo>& out)
{
    std::deque<ResumeInfo> taken;
    takeAll(taken);
    out.clear();
    out.reserve(taken.size());
    for (ResumeInfo& task : taken)
        out.push_back(std::move(task));
}

void FinishedTaskList::takeAll(std::deque<ResumeInfo>& out)
{
    // Swapping hands over the whole deque and leaves this list empty, as out was cleared first;
    // from now on add() drops nothing.
    m_taken = true;
    out.clear();
    m_tasks.swap(out);
}
