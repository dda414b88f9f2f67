#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/engine_clock_test_support.h"
#include "engine/task_steps_test_support.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager-impl-default.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "new-task.h"
#include "protocol/pobject.h"

namespace {

ResumeInfo newTask(uint64_t peer_id)
{
    ResumeInfo task;
    task.peer_id = peer_id;
    task.command = C_PUSH;
    task.total = 10;
    return task;
}

// The same as the application adds it.
NewTask queuedTask(uint64_t peer_id)
{
    return NewTask::upload(peer_id, "", "", 10, 0);
}

} // namespace

TEST(VardoCoreManager, PeersAndDisconnectedPeersThroughTheFront)
{
    VardoCoreManager manager(new VardoCoreManagerImplLock(), EngineClock());
    uint64_t id = 0;
    ASSERT_TRUE(manager.getNextPeerId(id));
    EXPECT_EQ(id, 1u);
    ASSERT_TRUE(manager.getNextPeerId(id));
    EXPECT_EQ(id, 2u);

    EXPECT_FALSE(manager.checkPeer(7));
    EXPECT_TRUE(manager.setPeerSeed(7, 0xABCDEF));
    EXPECT_TRUE(manager.checkPeer(7));
    uint64_t transfer_seed = 0, owner = 0;
    ASSERT_TRUE(manager.takeTransferSeed(7, transfer_seed));
    ASSERT_TRUE(manager.findPeerIdByTransferSeed(transfer_seed, owner));
    EXPECT_EQ(owner, 7u);
    token_t token = 0;
    ASSERT_TRUE(manager.takeToken(transfer_seed, token));
    TokenInfo info;
    ASSERT_TRUE(manager.getTokenInfoFromToken(token, info));
    EXPECT_EQ(info.transfer_seed, transfer_seed);
    EXPECT_EQ(info.peer_id, 7u);

    std::vector<uint64_t> peers = {9};
    manager.getDisconnectedPeers(peers);
    EXPECT_TRUE(peers.empty());
    manager.setDisconnectedPeers({3, 5});
    manager.getDisconnectedPeers(peers);
    EXPECT_EQ(peers, (std::vector<uint64_t>{3, 5}));
    manager.setDisconnectedPeers({});
    manager.getDisconnectedPeers(peers);
    EXPECT_TRUE(peers.empty());
}

TEST(VardoCoreManager, TasksThroughTheFront)
{
    VardoCoreManager manager(new VardoCoreManagerImplLock(), EngineClock());
    ResumeInfo task = newTask(1);
    ASSERT_EQ(addTask(manager, task), 1u);
    ASSERT_TRUE(TaskLifecycle(&manager).progressed(1, 4));
    manager.addInfos({queuedTask(1), queuedTask(2), queuedTask(1)});

    std::vector<ResumeInfo> infos(5);
    int total = 0;
    uint64_t down = 1, up = 1;
    ASSERT_TRUE(manager.getInfos(ResumeFilter{1, 2, false, {}}, infos, total, down, up));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].resume_id, 2u);
    EXPECT_EQ(infos[1].resume_id, 3u);
    EXPECT_EQ(total, 4);

    // The user's click in its map form (the windows ask by resume id instead):
    // "action" is not read, and nothing but the user's action is written.
    PObject partial;
    partial["action"] = "remove_info";
    partial["resume_id"] = static_cast<PObject::integer_type>(1);
    partial["user_action"] = static_cast<uint32_t>(ResumeInfo::UA_PAUSE);
    partial["progress"] = static_cast<uint32_t>(9);
    partial["local_state"] = static_cast<uint32_t>(ResumeInfo::RI_DONE);
    ASSERT_TRUE(manager.updatePartialInfo(partial));
    ResumeInfo stored;
    ASSERT_TRUE(manager.getResumeInfoFromResumeId(1, stored));
    EXPECT_EQ(stored.user_action, ResumeInfo::UA_PAUSE);
    EXPECT_EQ(stored.progress, 4u);
    EXPECT_EQ(stored.local_state, ResumeInfo::RI_WAITING);

    manager.adjustPriority({4}, true, true);
    manager.getInfos(ResumeFilter{0, 1, true, {1}}, infos, total, down, up);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].resume_id, 4u);
    EXPECT_EQ(total, 3);

    EXPECT_TRUE(manager.removeInfo(3));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(manager.consumeDoneTasks(done));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].resume_id, 3u);
    EXPECT_EQ(done[0].local_state, ResumeInfo::RI_FAILED);

    // Operations that report true whether or not anything changed.
    EXPECT_TRUE(manager.removeInfo(999));
    EXPECT_TRUE(manager.reserveTokensForTransfer(12345, 0));
    EXPECT_TRUE(manager.resumeAllInfoByPeerId(42));
    EXPECT_TRUE(manager.addInfos({}));
    EXPECT_TRUE(manager.addInfos({queuedTask(1)}));
    manager.getInfos(ResumeFilter(), infos, total, down, up);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(infos.back().resume_id, 5u);

    PObject dump;
    dump["stale"] = 1u;
    ASSERT_TRUE(manager.debugVCM(dump));
    EXPECT_FALSE(dump.hasMember("stale"));
    EXPECT_FALSE(dump.hasMember("success"));
    EXPECT_EQ(dump["m_resume_priority_queue"].asArray().size(), 4u);
    EXPECT_EQ(dump["m_next_resume_id"].asUInt64(), 6u);
}

TEST(VardoCoreManager, UnknownActionsGetAnEmptyAnswer)
{
    VardoCoreManagerImplDefault store;
    for (const char* action : {"GET_NEXT_PEER_ID", "", "no_such_action"}) {
        PObject request;
        request["action"] = action;
        PObject response;
        store.handle(request, response);
        EXPECT_TRUE(response.isNull()) << action;
    }
    PObject no_action;
    no_action["peer_id"] = 1u;
    PObject response;
    store.handle(no_action, response);
    EXPECT_TRUE(response.isNull());
}

// An operation that fails leaves its out arguments as they were.
TEST(VardoCoreManager, FailedLookupsLeaveTheirOutsAlone)
{
    VardoCoreManager manager(new VardoCoreManagerImplLock(), EngineClock());
    uint64_t out = 17;
    EXPECT_FALSE(manager.findPeerIdByPeerSeed(4, out));
    EXPECT_FALSE(manager.findPeerIdByTransferSeed(6, out));
    EXPECT_FALSE(manager.takeToken(7, out));
    EXPECT_EQ(out, 17u);
    ResumeInfo info;
    info.resume_id = 17;
    EXPECT_FALSE(manager.getResumeInfoFromResumeId(8, info));
    EXPECT_FALSE(manager.getResumeInfoFromToken(9, info));
    EXPECT_FALSE(manager.getNextWaitingInfo(10, 2, info));
    EXPECT_EQ(info.resume_id, 17u);
    TokenInfo token{9, 9, true, true};
    EXPECT_FALSE(manager.getTokenInfoFromToken(11, token));
    EXPECT_EQ(token.peer_id, 9u);
    EXPECT_FALSE(manager.setUserAction(12, ResumeInfo::UA_PAUSE));
    // These report true whether or not anything changed.
    EXPECT_TRUE(manager.reserveTokensForTransfer(11, -2));
    EXPECT_TRUE(manager.removeInfo(12));
    EXPECT_TRUE(manager.resumeAllInfoByPeerId(13));
}

// Writers add and finish tasks while two connections of one peer schedule
// under a cap and a view polls; run under ThreadSanitizer as well.
TEST(VardoCoreManager, ConcurrentWritersSchedulersAndReaders)
{
    VardoCoreManager manager(new VardoCoreManagerImplLock(), EngineClock());
    manager.setPeerSeed(1, 2024);
    uint64_t seeds[2] = {0, 0};
    ASSERT_TRUE(manager.takeTransferSeed(1, seeds[0]));
    ASSERT_TRUE(manager.takeTransferSeed(1, seeds[1]));

    const int kWriters = 2;
    const int kBatches = 20;
    const int kBatchSize = 10;
    const int kTasks = kWriters * kBatches * kBatchSize;
    const int kCap = 3;
    std::atomic<int> added_batches{0};
    std::atomic<bool> writers_done{false};
    std::mutex handed_lock;
    std::multiset<uint64_t> handed;

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int b = 0; b < kBatches; ++b) {
                manager.addInfos(std::vector<NewTask>(kBatchSize, queuedTask(1)));
                ++added_batches;
            }
        });
    }
    // held never exceeds what the store counts as running: it grows after a
    // task is handed out and shrinks before the task is finished.
    std::atomic<int> held{0};
    std::atomic<int> max_held{0};
    for (uint64_t seed : seeds) {
        threads.emplace_back([&, seed] {
            for (;;) {
                std::vector<ResumeInfo> mine;
                ResumeInfo task;
                while (manager.getNextWaitingInfo(seed, kCap, task)) {
                    mine.push_back(task);
                    const int now_held = ++held;
                    int seen = max_held;
                    while (now_held > seen && !max_held.compare_exchange_weak(seen, now_held)) {
                    }
                }
                if (mine.empty()) {
                    std::vector<ResumeInfo> page;
                    int total = 0;
                    uint64_t down = 0, up = 0;
                    manager.getInfos(ResumeFilter(), page, total, down, up);
                    if (writers_done && total == 0)
                        return;
                    std::this_thread::yield();
                    continue;
                }
                for (const ResumeInfo& taken : mine) {
                    {
                        std::lock_guard<std::mutex> guard(handed_lock);
                        handed.insert(taken.resume_id);
                    }
                    --held;
                    TaskUpdate whole;
                    whole.setProgress(taken.total);
                    TaskLifecycle(&manager).finished(taken.resume_id, "received", whole);
                }
            }
        });
    }
    std::vector<ResumeInfo> collected;
    threads.emplace_back([&] {
        std::vector<ResumeInfo> done;
        while (!writers_done || collected.size() < static_cast<size_t>(kTasks)) {
            manager.consumeDoneTasks(done);
            collected.insert(collected.end(), done.begin(), done.end());
            std::vector<ResumeInfo> page;
            int total = 0;
            uint64_t down = 0, up = 0;
            manager.getInfos(ResumeFilter{0, 100, true, {1}}, page, total, down, up);
            PObject dump;
            manager.debugVCM(dump);
            if (added_batches == kWriters * kBatches)
                writers_done = true;
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(handed.size(), static_cast<size_t>(kTasks));
    for (uint64_t id : handed)
        EXPECT_EQ(handed.count(id), 1u) << "task " << id << " handed out twice";
    EXPECT_LE(max_held.load(), kCap);
    ASSERT_EQ(collected.size(), static_cast<size_t>(kTasks));
    std::set<uint64_t> ids;
    for (const ResumeInfo& task : collected) {
        EXPECT_EQ(task.local_state, ResumeInfo::RI_DONE);
        ids.insert(task.resume_id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kTasks));
}

namespace {

// What a caller can see of a task, without the store's clock readings.
std::string visible(const ResumeInfo& info)
{
    std::string text = std::to_string(info.resume_id) + " token " + std::to_string(info.token) + " peer " +
                       std::to_string(info.peer_id) + " command " + std::to_string(info.command) + " paths " +
                       info.path_from.c_str_utf8() + "|" + info.path_to.c_str_utf8() + "|" +
                       info.temp_path.c_str_utf8() + " mtime " + std::to_string(info.mtime) + " total " +
                       std::to_string(info.total) + " progress " + std::to_string(info.progress) + " error " +
                       std::to_string(info.error) + " states " + std::to_string(info.local_state) + "/" +
                       std::to_string(info.remote_state) + " action " + std::to_string(info.user_action) + " fragments";
    for (const FileFragment& fragment : info.fragments)
        text += " " + std::to_string(fragment.begin) + "-" + std::to_string(fragment.end);
    return text;
}

// The engine's calls for one received file, and their failures, as a
// transcript of what the caller gets back.
std::vector<std::string> receiptTranscript(VardoCoreManager& manager)
{
    std::vector<std::string> lines;
    manager.setPeerSeed(7, 0xABCDEF);
    uint64_t seed = 0;
    manager.takeTransferSeed(7, seed);
    ResumeInfo task;
    task.peer_id = 7;
    task.command = C_PULL;
    task.path_from = ustring("/srv/a.txt");
    task.path_to = ustring("/home/u/a.txt");
    task.total = 4096;
    task.elapsed_time = 5;  // the store keeps its own
    ResumeInfo added = task;
    addTask(manager, added);
    task.resume_id = added.resume_id;
    lines.push_back("added: " + visible(added) + " elapsed " + std::to_string(added.elapsed_time));
    EXPECT_EQ(visible(added), visible(task));

    ResumeInfo next;
    const bool ok1 = manager.getNextWaitingInfo(seed, 2, next);
    lines.push_back("next: " + std::to_string(ok1) + " " + visible(next));
    ResumeInfo none = task;
    const bool ok2 = manager.getNextWaitingInfo(seed, 2, none);
    lines.push_back("none waiting: " + std::to_string(ok2) + " " + visible(none));
    TokenInfo token_info;
    const bool ok3 = manager.getTokenInfoFromToken(next.token, token_info);
    lines.push_back("token: " + std::to_string(ok3) + " " + std::to_string(token_info.peer_id) + " " +
                    std::to_string(token_info.transfer_seed == seed));
    TokenInfo untouched{9, 9, true, true};
    const bool ok4 = manager.getTokenInfoFromToken(next.token + 1, untouched);
    lines.push_back("unknown token: " + std::to_string(ok4) + " " + std::to_string(untouched.peer_id) +
                    std::to_string(untouched.is_aborted));

    ResumeInfo by_token;
    const bool ok5 = manager.getResumeInfoFromToken(next.token, by_token);
    lines.push_back("by token: " + std::to_string(ok5) + " " + visible(by_token));
    by_token.fragments = {{0, 100}};
    const ResumeInfo sent = by_token;
    const bool ok6 = TaskLifecycle(&manager).replacedRecord(by_token, TaskLifecycle::STARTED, "receipt");
    lines.push_back("whole: " + std::to_string(ok6));
    // Only the resume id comes back: the store's times stay its own.
    EXPECT_EQ(visible(by_token), visible(sent));
    EXPECT_EQ(by_token.elapsed_time, sent.elapsed_time);
    EXPECT_EQ(by_token.update_time, sent.update_time);

    TaskUpdate progress;
    progress.setTempPath("/home/u/a.txt-abcdefgh.vexofm").setFragments({{0, 4096}});
    const bool ok7 = TaskLifecycle(&manager).progressed(task.resume_id, 4096, progress);
    lines.push_back("partial: " + std::to_string(ok7));
    ResumeInfo by_id;
    const bool ok8 = manager.getResumeInfoFromResumeId(task.resume_id, by_id);
    lines.push_back("by id: " + std::to_string(ok8) + " " + visible(by_id));
    ResumeInfo kept = task;
    const bool ok9 = manager.getResumeInfoFromResumeId(999, kept);
    lines.push_back("unknown id: " + std::to_string(ok9) + " " + visible(kept));
    const bool ok10 = manager.getResumeInfoFromToken(next.token + 1, kept);
    lines.push_back("unknown token: " + std::to_string(ok10) + " " + visible(kept));
    return lines;
}

}  // namespace

// The engine's calls for one received file through the front: what the
// callers get back, and the outs a failed call leaves alone.
TEST(VardoCoreManager, ReceiptOfOneFileThroughTheFront)
{
    VardoCoreManager installed(new VardoCoreManagerImplLock(), EngineClock());
    const std::vector<std::string> lines = receiptTranscript(installed);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines[1].find("next: 1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("states 1/0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("none waiting: 0 1 "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "token: 1 7 1");
    EXPECT_EQ(lines[4], "unknown token: 0 91");
    EXPECT_EQ(lines[6], "whole: 1");
    EXPECT_EQ(lines[7], "partial: 1");
    EXPECT_NE(lines[8].find("progress 4096"), std::string::npos) << lines[8];
    EXPECT_NE(lines[8].find("a.txt-abcdefgh.vexofm"), std::string::npos) << lines[8];
    EXPECT_NE(lines[8].find("fragments 0-4096"), std::string::npos) << lines[8];
    EXPECT_NE(lines[9].find("unknown id: 0 1 "), std::string::npos) << lines[9];
    EXPECT_NE(lines[10].find("unknown token: 0 1 "), std::string::npos) << lines[10];
}

// A step that depends on the task as stored decides and writes under one
// take of the store's lock: the user's click that comes while it decides
// lands after its write, and is not written over. (Here the engine clears
// the pause it has acted on while the user clicks Start.)
TEST(VardoCoreManager, AClickWhileAStepDecidesLandsAfterItsWrite)
{
    VardoCoreManagerImplLock* store = new VardoCoreManagerImplLock();
    VardoCoreManager manager(store, EngineClock());
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PULL;
    task.user_action = ResumeInfo::UA_PAUSE;
    addTask(manager, task);

    // Both threads on one core: a lock let go between the decision and the
    // write wakes the waiting click, which may then run before the step
    // takes the lock again.
    cpu_set_t before;
    const bool pinned = sched_getaffinity(0, sizeof(before), &before) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    std::atomic<bool> clicked{false};
    std::thread clicker;
    // The store's one take of its lock for the engine's answer to the pause.
    const bool written = store->withStore([&](VardoCoreManagerImplDefault& held) {
        const ResumeInfo* stored = held.peekTask(task.resume_id);
        if (!stored || stored->user_action != ResumeInfo::UA_PAUSE)
            return false;
        clicker = std::thread([&] {
            manager.setUserAction(task.resume_id, ResumeInfo::UA_START);
            clicked = true;
        });
        // The click must wait for the store; a decision made outside its
        // lock lets it in here, and the write below would undo it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (!clicked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(clicked) << "the click went through while the step was deciding";
        return held.answerUserAction(task.resume_id, ResumeInfo::UA_PAUSE);
    });
    clicker.join();
    if (pinned)
        sched_setaffinity(0, sizeof(before), &before);
    EXPECT_TRUE(written);
    ResumeInfo after;
    ASSERT_TRUE(manager.getResumeInfoFromResumeId(task.resume_id, after));
    EXPECT_EQ(ResumeInfo::UA_START, after.user_action) << "the click was lost";
}

// A step that depends on the task as stored reads it and writes its move
// under one take of the store's lock. The user's pause landed exactly where a
// step made of two takes would let go of the lock (the store's seam runs it
// there) must come after the step's write, never under it: the task ends
// paused whichever came first.
TEST(VardoCoreManager, APauseRightAfterAStepLetsTheStoreGoIsNotWrittenOver)
{
    struct Row {
        const char* step;
        std::function<bool(VardoCoreManager&, ResumeInfo&)> take;
    };
    const Row rows[] = {
        {"asked again (a partial update)",
         [](VardoCoreManager& manager, ResumeInfo& task) {
             return TaskLifecycle(&manager).asked(task.resume_id, "asked again by the test");
         }},
        {"its receipt started (a whole-record update)",
         [](VardoCoreManager& manager, ResumeInfo& task) {
             ResumeInfo copy = task;
             copy.fragments = {{0, 4}};
             return TaskLifecycle(&manager).replacedRecord(copy, TaskLifecycle::STARTED, "receipt by the test");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        VardoCoreManagerImplLock* store = new VardoCoreManagerImplLock();
        VardoCoreManager manager(store, EngineClock());
        ResumeInfo task = newTask(1);
        task.local_state = ResumeInfo::RI_RUNNING;
        ASSERT_NE(addTask(manager, task), 0u);

        bool paused = false;
        store->afterNextRelease([&] {
            manager.setUserAction(task.resume_id, ResumeInfo::UA_PAUSE);
            paused = TaskLifecycle(&manager).paused(task.resume_id, "the user's pause");
        });
        row.take(manager, task);
        EXPECT_TRUE(paused) << "the pause did not come after the step";

        ResumeInfo after;
        ASSERT_TRUE(manager.getResumeInfoFromResumeId(task.resume_id, after));
        EXPECT_EQ(after.local_state, ResumeInfo::RI_PAUSED) << "the step wrote over the pause that came after it read";
        EXPECT_EQ(after.user_action, ResumeInfo::UA_PAUSE);
    }
}

// The engine's one clock, handed to the store's front by the engine's
// owner, times the store's marks of aborted tokens: a mark older than 10 s
// of that clock goes when the next one comes, however little time passed.
TEST(VardoCoreManager, TheFrontsClockTimesTheAbortedTokenMarks)
{
    int64_t seconds = 1000;
    VardoCoreManager manager(new VardoCoreManagerImplLock(), clockReading<std::chrono::seconds>(seconds));
    auto marks = [&manager] { return abortedTokens(manager); };
    ASSERT_TRUE(manager.abortUnknownToken(77));
    seconds += 9;
    ASSERT_TRUE(manager.abortUnknownToken(78));
    EXPECT_EQ(marks(), (std::vector<uint64_t>{77, 78}));
    seconds += 2;
    ASSERT_TRUE(manager.abortUnknownToken(79));
    EXPECT_EQ(marks(), (std::vector<uint64_t>{78, 79})) << "the mark of 11 s ago stayed";
}
