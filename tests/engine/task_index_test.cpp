// Filing a task again in place after a change must leave the indexes exactly
// as taking it out before the change and putting it back after would, and
// the per-peer sets and the temporary files held must say what a walk of
// every task would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kavelin/task-index.h"
#include "kavelin/task-list.h"

namespace {

// Three temporary paths that tasks may hold. Change case 8 picks one of them by value % 4 for 0 to
// 2 and clears the path on 3, so about one change in four empties it.
const char* const kTempPaths[] = {"/d/a-abcdefgh.vexofm", "/d/b-abcdefgh.vexofm", "/e/a-abcdefgh.vexofm"};

// The answers of every query the store asks of an index.
struct Answers {
    // The answers are kept as three flat vectors in query order, so two indexes compare equal only
    // when every query returned the same thing in the same position.
    std::vector<size_t> counts;
    std::vector<bool> flags;
    std::vector<uint64_t> ids;

    bool operator==(const Answers& other) const
    {
        return counts == other.counts && flags == other.flags && ids == other.ids;
    }
};

// Asks every query in a fixed order: for each peer, the counts, the flags, the first eligible id
// and the three per-peer sets; then each temporary path; then a count, a page and the speed sums
// under two filters. Both indexes are asked at the same now_ms, so the speed sums are comparable.
Answers ask(const TaskIndex& index, uint64_t now_ms)
{
    Answers answers;
    for (uint64_t peer = 1; peer <= 3; ++peer) {
        answers.counts.push_back(index.runningIncomplete(peer));
        answers.counts.push_back(index.eligibleCount(peer));
        answers.counts.push_back(index.runningPulls(peer));
        answers.flags.push_back(index.hasWaiting(peer));
        answers.flags.push_back(index.mayRide(peer, 4096));
        const TaskNode* first = index.firstEligible(peer);
        // Resume ids start at 1, so 0 can only mean that the peer has no eligible task.
        answers.ids.push_back(first ? first->resumeId() : 0);
        for (const TaskNode* node : index.peerTasks(peer))
            answers.ids.push_back(node->resumeId());
        for (const TaskNode* node : index.peerRunning(peer))
            answers.ids.push_back(node->resumeId());
        for (const TaskNode* node : index.peerWaitingOrRunning(peer))
            answers.ids.push_back(node->resumeId());
    }
    for (const char* path : kTempPaths)
        answers.flags.push_back(index.holdsTempPath(path));
    // The second filter is built by a lambda that is called at once; it passes peers 2 and 3 only.
    for (const ResumeFilter& filter : {ResumeFilter(), [] {
             ResumeFilter two;
             two.check_peer_id = true;
             two.peer_ids = {2, 3};
             return two;
         }()}) {
        const size_t passing = index.countPassing(filter);
        answers.counts.push_back(passing);
        // This page runs from offset 1 to the passing count, so it skips the first passing task.
        for (const TaskNode* node : index.pagePassing(filter, 1, passing))
            answers.ids.push_back(node->resumeId());
        uint64_t download = 0, upload = 0;
        index.sumSpeeds(filter, now_ms, download, upload);
        // The speed sums go into the ids vector beside the resume ids, since both are uint64_t.
        answers.ids.push_back(download);
        answers.ids.push_back(upload);
    }
    return answers;
}

// The ids of the peer's tasks in list order (only those not aborted, when listed).
std::vector<uint64_t> walkOf(const TaskList& tasks, uint64_t peer, bool listed)
{
    std::vector<uint64_t> ids;
    for (const TaskNode& node : tasks) {
        if (node.peerId() == peer && (!listed || node.userAction() != ResumeInfo::UA_ABORT))
            ids.push_back(node.resumeId());
    }
    return ids;
}

template <typename Nodes>
std::vector<uint64_t> idsOf(const Nodes& nodes)
{
    std::vector<uint64_t> ids;
    for (const TaskNode* node : nodes)
        ids.push_back(node->resumeId());
    return ids;
}

TEST(TaskIndex, RefilingMatchesUnlinkingAndLinkingAgain)
{
    std::mt19937_64 random(2024);
    // pick(n) gives a number from 0 to n - 1. The fixed seed makes every run the same, so a
    // failing step number reproduces.
    auto pick = [&random](uint64_t n) { return random() % n; };
    const ResumeInfo::State states[] = {ResumeInfo::RI_WAITING, ResumeInfo::RI_RUNNING, ResumeInfo::RI_PAUSED,
                                        ResumeInfo::RI_ERROR};
    // Both lists get the same tasks. by_frame is kept by unlinking before a change and linking
    // after it; by_refile only by refile after the change.
    TaskList framed, refiled;
    TaskIndex by_frame, by_refile;
    // The iterators let index i reach the same task in both lists, both for changes and for the
    // final erasing.
    std::vector<TaskList::iterator> a, b;
    for (uint64_t id = 1; id <= 60; ++id) {
        ResumeInfo task;
        task.resume_id = id;
        task.peer_id = 1 + pick(3);
        task.command = pick(2) ? C_PULL : C_PUSH;
        // Totals are 0, 4096 or 8192, which sit on both sides of the 4096 passed to mayRide.
        task.total = pick(3) * 4096;
        a.push_back(framed.pushBack(task));
        b.push_back(refiled.pushBack(task));
        by_frame.link(&*a.back());
        by_refile.link(&*b.back());
    }
    uint64_t now_ms = 1000000;
    for (int step = 0; step < 20000; ++step) {
        const size_t i = pick(a.size());
        // The clock moves on by 0 to 399 ms each step, which feeds the speed samples of the
        // default case.
        now_ms += pick(400);
        // One random change, the same on both copies.
        auto change = [&, what = pick(11), value = random()](TaskNode& node) {
            ResumeInfo& task = node.task();
            switch (what) {
            case 0: task.local_state = states[value % 4]; break;
            case 1: task.remote_state = value % 3 ? ResumeInfo::RI_RUNNING : ResumeInfo::RI_PAUSED; break;
            case 2: task.user_action = value % 5 ? ResumeInfo::UA_NONE : ResumeInfo::UA_ABORT; break;
            // Progress stays within 0 to total; with total 0 it is always 0.
            case 3: task.progress = value % (task.total + 1); break;
            case 4: task.total = (value % 3) * 4096; break;
            case 5: node.handed_over = !node.handed_over; break;
            case 6: task.command = value % 2 ? C_PULL : C_PUSH; break;
            case 7: task.peer_id = 1 + value % 3; break;
            case 8: task.temp_path = value % 4 == 3 ? ustring() : ustring(kTempPaths[value % 4]); break;
            // Back to a task's queued form where its record allows it (its
            // index state is then read from that form).
            case 9:
                // The whole record is reset to a queued form. Its id is kept, so the node still
                // matches its twin in the other list.
                task = ResumeInfo();
                task.resume_id = node.resumeId();
                task.peer_id = 1 + value % 3;
                task.command = value % 2 ? C_PULL : C_PUSH;
                task.total = (value % 3) * 4096;
                task.local_state = value % 4 ? ResumeInfo::RI_WAITING : ResumeInfo::RI_ERROR;
                break;
            // A speed sample: the old time and progress are moved to the last fields, then
            // progress grows by up to 499 at now_ms.
            default:
                task.last_update_time = task.update_time;
                task.last_progress = task.progress;
                task.update_time = now_ms;
                task.progress += value % 500;
                break;
            }
            // Every change ends with settle on the node, before either index looks at it again.
            node.settle();
        };
        // Unlink comes before the change, so by_frame removes the node under the keys it was filed
        // with. refile on b is called only after the change, so it has to find the old filing
        // itself.
        by_frame.unlink(&*a[i]);
        change(*a[i]);
        by_frame.link(&*a[i]);
        change(*b[i]);
        by_refile.refile(&*b[i]);
        ASSERT_TRUE(ask(by_frame, now_ms) == ask(by_refile, now_ms)) << "step " << step;
        // The sets against a walk of every task: the running ones, and the
        // waiting ones (paused by the other end or not) among them.
        for (uint64_t peer = 1; peer <= 3; ++peer) {
            // running holds the peer's tasks in the running state. unfinished also holds the
            // waiting ones, whatever the remote state says, in list order.
            std::vector<uint64_t> running, unfinished;
            for (const TaskNode& node : refiled) {
                if (node.peerId() != peer)
                    continue;
                if (node.localState() == ResumeInfo::RI_RUNNING)
                    running.push_back(node.resumeId());
                if (node.localState() == ResumeInfo::RI_RUNNING || node.localState() == ResumeInfo::RI_WAITING)
                    unfinished.push_back(node.resumeId());
            }
            std::vector<uint64_t> indexed, indexed_unfinished;
            for (const TaskNode* node : by_refile.peerRunning(peer))
                indexed.push_back(node->resumeId());
            for (const TaskNode* node : by_refile.peerWaitingOrRunning(peer))
                indexed_unfinished.push_back(node->resumeId());
            ASSERT_EQ(running, indexed) << "step " << step << ", peer " << peer;
            ASSERT_EQ(unfinished, indexed_unfinished) << "step " << step << ", peer " << peer;
            ASSERT_EQ(walkOf(refiled, peer, false), idsOf(by_refile.peerTasks(peer))) << "step " << step;
            ResumeFilter one;
            one.check_peer_id = true;
            one.peer_ids = {peer};
            // a.size() is 60, at least the number of tasks, so this single page covers every
            // passing task of the peer.
            ASSERT_EQ(walkOf(refiled, peer, true), idsOf(by_refile.pagePassing(one, 0, a.size())))
                << "step " << step;
        }
        // Pages of every peer's tasks, and of two peers', at each offset:
        // what a walk of the list finds there.
        for (const std::vector<uint64_t>& peers : {std::vector<uint64_t>{1, 2, 3}, std::vector<uint64_t>{3, 1}}) {
            ResumeFilter filter;
            // With all three peers, no peer check is set, so the filter passes every task that is
            // not aborted.
            filter.check_peer_id = peers.size() != 3;
            filter.peer_ids = peers;
            std::vector<uint64_t> walked;
            for (const TaskNode& node : refiled) {
                if (std::count(peers.begin(), peers.end(), node.peerId()) != 0 &&
                    node.userAction() != ResumeInfo::UA_ABORT)
                    walked.push_back(node.resumeId());
            }
            ASSERT_EQ(walked.size(), by_refile.countPassing(filter)) << "step " << step;
            // The stride is 1 + step % 7 and the page length 1 + step % 5. For example, at step 12
            // pages start at 0, 6, 12 and so on and run three long. first may equal walked.size(),
            // so an empty page at the end is checked too.
            for (size_t first = 0; first <= walked.size(); first += 1 + step % 7) {
                const size_t last = first + 1 + step % 5;
                const std::vector<uint64_t> expected(walked.begin() + first,
                                                     walked.begin() + std::min(last, walked.size()));
                ASSERT_EQ(expected, idsOf(by_refile.pagePassing(filter, first, last)))
                    << "step " << step << ", page from " << first;
            }
        }
        for (const char* path : kTempPaths) {
            bool held = false;
            for (const TaskNode& node : refiled)
                held = held || (node.whole() && node.whole()->temp_path == ustring(path));
            ASSERT_EQ(held, by_refile.holdsTempPath(path)) << "step " << step << ", " << path;
        }
    }
    // Taken out one by one in any order, each task leaves every set: what
    // stays is exactly what a walk of the tasks still linked finds.
    std::vector<size_t> order(b.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The order of removal is shuffled with the same seeded generator, so it also repeats from run
    // to run.
    std::shuffle(order.begin(), order.end(), random);
    for (size_t n = 0; n < order.size(); ++n) {
        TaskList::iterator gone = b[order[n]];
        // In each copy, a task is unlinked from its index before its node is erased from the list,
        // because the index was given pointers to the list's nodes.
        by_refile.unlink(&*gone);
        refiled.erase(gone);
        by_frame.unlink(&*a[order[n]]);
        framed.erase(a[order[n]]);
        ASSERT_TRUE(ask(by_frame, now_ms) == ask(by_refile, now_ms)) << "after " << n + 1 << " taken out";
        for (uint64_t peer = 1; peer <= 3; ++peer) {
            ASSERT_EQ(walkOf(refiled, peer, false), idsOf(by_refile.peerTasks(peer))) << n;
            size_t running = 0;
            for (const TaskNode& node : refiled)
                running += node.peerId() == peer && node.localState() == ResumeInfo::RI_RUNNING;
            ASSERT_EQ(running, by_refile.peerRunning(peer).size()) << n;
        }
    }
    // Nothing waits, counts or holds a file; every peer's budget is whole.
    const Answers empty = ask(by_refile, now_ms);
    // With every task gone, all counts, ids, first-eligible ids and speed sums are 0.
    EXPECT_EQ(std::vector<size_t>(empty.counts.size(), 0), empty.counts);
    EXPECT_EQ(std::vector<uint64_t>(empty.ids.size(), 0), empty.ids);
    // For each peer, hasWaiting is false and mayRide is true; the last three flags are the
    // temporary paths, none held.
    EXPECT_EQ((std::vector<bool>{false, true, false, true, false, true, false, false, false}), empty.flags);
}

}  // namespace
