// Typed partial updates of a task, as the lifecycle's steps write them:
// each field's effect on the task list and the done list, updates the
// store refuses or trims, the steps of a batch in which one task fails, and
// what is read of the store by token and taken of its done list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/store_test_support.h"
#include "engine/task_steps_test_support.h"
#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"

namespace {

// One peer with four running downloads of 4096 bytes; their resume ids.
std::vector<uint64_t> fourRunningTasks(VardoCoreManager& manager)
{
    manager.setPeerSeed(7, 0xABCDEF);
    uint64_t seed = 0;
    manager.takeTransferSeed(7, seed);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) {
        ResumeInfo task;
        task.peer_id = 7;
        task.command = C_PULL;
        task.path_from = ustring("/srv/f" + std::to_string(i));
        task.path_to = ustring("/home/u/f" + std::to_string(i));
        task.total = 4096;
        ids.push_back(addTask(manager, task));
    }
    for (int i = 0; i < 4; ++i) {
        ResumeInfo next;
        EXPECT_TRUE(manager.getNextWaitingInfo(seed, 0, next));
    }
    return ids;
}

// The task list and the done list as the store's dump shows them.
PObject lists(VardoCoreManager& manager)
{
    PObject dump;
    manager.debugVCM(dump);
    PObject out;
    out["queue"] = dump["m_resume_priority_queue"];
    out["done"] = dump["m_done_tasks"];
    return out;
}

const PObject& task(const PObject& lists, size_t index)
{
    return lists["queue"].asArray().at(index);
}

struct UpdateCase {
    const char* name;
    std::function<void(TaskUpdate&)> fill;  // on the first task, resume id set
    std::function<void(const PObject& lists)> expect;
};

TEST(TaskUpdate, EachFieldChangesTheStoredTask)
{
    const std::vector<UpdateCase> cases = {
        {"progress, temporary name and held ranges",
         [](TaskUpdate& u) {
             u.setProgress(1000).setTempPath("/home/u/f0-x.vexofm").setFragments({{0, 1000}, {2000, 2500}});
         },
         [](const PObject& l) {
             EXPECT_EQ(1000u, task(l, 0)["progress"].asUInt64());
             EXPECT_EQ("/home/u/f0-x.vexofm", task(l, 0)["temp_path"].asString());
             EXPECT_EQ(2u, task(l, 0)["fragments"].asArray().size());
         }},
        {"ranges reversed or past the file are left out",
         [](TaskUpdate& u) { u.setFragments({{10, 5}, {0, 4097}, {100, 200}}); },
         [](const PObject& l) { EXPECT_EQ(1u, task(l, 0)["fragments"].asArray().size()); }},
        {"a new size first, then ranges within it",
         [](TaskUpdate& u) { u.setTotal(8192).setFragments({{0, 8192}}); },
         [](const PObject& l) { EXPECT_EQ(1u, task(l, 0)["fragments"].asArray().size()); }},
        {"an empty list of ranges clears them",
         [](TaskUpdate& u) { u.setFragments({}); },
         [](const PObject& l) { EXPECT_EQ(0u, task(l, 0)["fragments"].asArray().size()); }},
        {"the other end's state and an error",
         [](TaskUpdate& u) { u.setRemoteState(ResumeInfo::RI_ERROR).setError(17); },
         [](const PObject& l) {
             EXPECT_EQ(ResumeInfo::RI_ERROR, task(l, 0)["remote_state"].asInt32());
             EXPECT_EQ(17, task(l, 0)["error"].asInt32());
             EXPECT_EQ(ResumeInfo::RI_RUNNING, task(l, 0)["local_state"].asInt32());
         }},
        {"handed over",
         [](TaskUpdate& u) { u.setHandedOver(true); },
         [](const PObject& l) { EXPECT_EQ(1u, task(l, 0)["handed_over"].asUInt64()); }},
        {"handed over as false changes nothing",
         [](TaskUpdate& u) { u.setHandedOver(false); },
         [](const PObject& l) { EXPECT_FALSE(task(l, 0).hasMember("handed_over")); }},
        {"another peer",
         [](TaskUpdate& u) { u.setPeerId(9); },
         [](const PObject& l) { EXPECT_EQ(9u, task(l, 0)["peer_id"].asUInt64()); }},
        {"an unknown task changes nothing",
         [](TaskUpdate& u) { u.setResumeId(999).setProgress(5); },
         [](const PObject& l) { EXPECT_EQ(0u, task(l, 0)["progress"].asUInt64()); }},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWithClock stored;
        const std::vector<uint64_t> ids = fourRunningTasks(stored.manager);
        TaskUpdate update(ids[0]);
        c.fill(update);
        stored.store.updatePartialInfo(update);
        const PObject after = lists(stored.manager);
        EXPECT_EQ(4u, after["queue"].asArray().size());
        c.expect(after);
    }
}

// The lifecycle's steps of one wake-up's files, one of which fails on the
// way and one of which the table refuses: the answers, the lists and the
// order in the done list.
std::vector<std::string> batchTranscript(VardoCoreManager& manager, PObject& out)
{
    const std::vector<uint64_t> ids = fourRunningTasks(manager);
    TaskLifecycle lifecycle(&manager);
    std::vector<std::string> lines;
    auto note = [&lines](const char* what, bool result) { lines.push_back(std::string(what) + " " + (result ? "1" : "0")); };
    TaskUpdate progress;
    progress.setTempPath("/home/u/f2-x.vexofm").setFragments({{0, 4096}});
    note("progressed f2", lifecycle.progressed(ids[2], 4096, progress));
    TaskUpdate gone;
    gone.setTempPath("");
    note("finished f0", lifecycle.finished(ids[0], "in place", gone));
    note("failed f1", lifecycle.failed(ids[1], ProjectVardo::ERR_IO, "could not be put in place"));
    note("finished f2", lifecycle.finished(ids[2], "in place", TaskUpdate()));
    note("paused f3", lifecycle.paused(ids[3], "paused by the user"));
    // A paused task waits for the user: a late word cannot ask for it again.
    note("asked f3", lifecycle.asked(ids[3], "late word"));
    note("finished f0 again", lifecycle.finished(ids[0], "late word", TaskUpdate()));
    note("resumed f1", lifecycle.resumed(ids[1], "started by the user"));
    // Progress is written through: the front answers true, as for any
    // partial update, whether or not the store holds the task.
    note("progressed unknown", lifecycle.progressed(999, 1, TaskUpdate()));
    out = lists(manager);
    return lines;
}

TEST(TaskUpdate, LifecycleStepsOfABatchWithAFailure)
{
    StoreWithClock stored;
    PObject typed_lists;
    const std::vector<std::string> typed_lines = batchTranscript(stored.manager, typed_lists);
    const std::vector<std::string> expected = {"progressed f2 1", "finished f0 1",       "failed f1 1",
                                               "finished f2 1",   "paused f3 1",         "asked f3 0",
                                               "finished f0 again 0", "resumed f1 1", "progressed unknown 1"};
    EXPECT_EQ(expected, typed_lines);
    // Done in the order finished, each whole; the failed task the user
    // started waits again without its error, the paused one stays paused.
    const PObject::array_type& done = typed_lists["done"].asArray();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("/home/u/f0", done[0]["path_to"].asString());
    EXPECT_EQ("/home/u/f2", done[1]["path_to"].asString());
    const PObject::array_type& queue = typed_lists["queue"].asArray();
    ASSERT_EQ(2u, queue.size());
    EXPECT_EQ(ResumeInfo::RI_WAITING, queue[0]["local_state"].asInt32());
    EXPECT_EQ(ProjectVardo::ERR_OK, queue[0]["error"].asInt32());
    EXPECT_EQ(ResumeInfo::RI_PAUSED, queue[1]["local_state"].asInt32());
}

// What a poller takes of the done list, in the order the tasks finished, and
// what a connection sees when it looks at a task by its token; a look at an
// unknown token sees nothing.
TEST(TaskUpdate, DoneTasksAndALookByToken)
{
    struct Seen {
        std::vector<PObject> done;
        std::vector<PObject> done_again;
        std::vector<std::string> looks;
    };
    auto run = [](VardoCoreManager& manager) {
        Seen seen;
        const std::vector<uint64_t> ids = fourRunningTasks(manager);
        TaskLifecycle(&manager).finished(ids[2], "test");
        TaskLifecycle(&manager).finished(ids[0], "test");
        std::vector<ResumeInfo> done;
        manager.consumeDoneTasks(done);
        for (const ResumeInfo& info : done) {
            seen.done.emplace_back();
            addResumeInfoIntoPObject(info, seen.done.back());
        }
        done.push_back(ResumeInfo());  // replaced, not added to
        manager.consumeDoneTasks(done);
        for (const ResumeInfo& info : done) {
            seen.done_again.emplace_back();
            addResumeInfoIntoPObject(info, seen.done_again.back());
        }
        ResumeInfo running;
        EXPECT_TRUE(manager.getResumeInfoFromResumeId(ids[1], running));
        for (token_t token : {running.token, token_t(0x5eed)}) {
            std::string look = "none";
            const bool found = manager.lookAtTaskOfToken(token, [&look](const ResumeInfo& info) {
                look = info.path_to.c_str_utf8() + std::string(" ") + std::to_string(info.local_state) + " " +
                       std::to_string(info.progress);
            });
            seen.looks.push_back(std::to_string(found) + " " + look);
        }
        return seen;
    };
    StoreWithClock stored;
    const Seen by_type = run(stored.manager);
    ASSERT_EQ(2u, by_type.done.size());
    EXPECT_EQ("/home/u/f2", by_type.done[0]["path_to"].asString());
    EXPECT_EQ("/home/u/f0", by_type.done[1]["path_to"].asString());
    EXPECT_TRUE(by_type.done_again.empty());
    const std::vector<std::string> looks = {"1 /home/u/f1 " + std::to_string(ResumeInfo::RI_RUNNING) + " 0", "0 none"};
    EXPECT_EQ(looks, by_type.looks);
}

// The form the store's debug trace shows names each set field, and no other.
TEST(TaskUpdate, TheTraceFormNamesTheSetFields)
{
    TaskUpdate update(42);
    update.setPeerId(3).setTotal(10).setTempPath("t").setRemoteState(ResumeInfo::RI_PAUSED).setError(-5).setProgress(
        7);
    update.setFragments({{1, 2}}).setHandedOver(true);
    PObject form;
    update.addIntoPObject(form);
    EXPECT_EQ(9u, form.asMap().size()) << form.toPrettyString();
    for (const char* key : {"local_state", "given_up", "token", "mtime", "user_action"})
        EXPECT_FALSE(form.hasMember(key)) << key;
    PObject bare;
    TaskUpdate(1).addIntoPObject(bare);
    EXPECT_EQ(1u, bare.asMap().size());
}

}  // namespace
