// Typed partial updates of a task: the installed store applies them
// without request maps, any other implementation gets the maps, and a map
// of the same fields reaches the store too. All three roads must leave the
// task list and the done list alike, for every field, for updates the
// store refuses or trims, and for the lifecycle's steps of a batch in which
// one task fails. So must what is read of the store by token and taken of
// its done list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager-impl-default.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"

namespace {

EngineClock::time_point fixedTime()
{
    return EngineClock::time_point(std::chrono::milliseconds(1700000000000ull));
}

// A store reached through request maps only, as any implementation other
// than the installed one is.
class MapsOnlyImpl : public VardoCoreManagerImpl {
public:
    MapsOnlyImpl() { m_store.setClock(EngineClock(&fixedTime)); }
    void request(const PObject& request, PObject& response) override
    {
        ++requests;
        m_store.request(request, response);
    }
    int requests = 0;

private:
    VardoCoreManagerImplDefault m_store;
};

VardoCoreManagerImpl* installedStore()
{
    VardoCoreManagerImplLock* impl = new VardoCoreManagerImplLock();
    impl->withStore([](VardoCoreManagerImplDefault& store) {
        store.setClock(EngineClock(&fixedTime));
        return 0;
    });
    return impl;
}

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
        manager.updateInfo(task);
        ids.push_back(task.resume_id);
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
    // The update moves the task's state: a step of its owner, which the
    // partial update's map form cannot carry.
    bool moves_state = false;
};

TEST(TaskUpdate, TypedUpdatesChangeTasksAsTheirRequestMapsDo)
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
        {"states, error and user action",
         [](TaskUpdate& u) {
             u.setLocalState(ResumeInfo::RI_PAUSED).setRemoteState(ResumeInfo::RI_ERROR).setError(17).setUserAction(
                 ResumeInfo::UA_PAUSE);
         },
         [](const PObject& l) { EXPECT_EQ(4u, l["queue"].asArray().size()); },
         true},
        {"done leaves the list for the done list",
         [](TaskUpdate& u) { u.setLocalState(ResumeInfo::RI_DONE).setTempPath(""); },
         [](const PObject& l) {
             EXPECT_EQ(3u, l["queue"].asArray().size());
             ASSERT_EQ(1u, l["done"].asArray().size());
             EXPECT_EQ(4096u, l["done"].asArray()[0]["progress"].asUInt64());
         },
         true},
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
        VardoCoreManager typed(installedStore());
        MapsOnlyImpl* maps_impl = new MapsOnlyImpl();
        VardoCoreManager maps(maps_impl);
        VardoCoreManager by_map(installedStore());
        const std::vector<uint64_t> ids = fourRunningTasks(typed);
        ASSERT_EQ(ids, fourRunningTasks(maps));
        ASSERT_EQ(ids, fourRunningTasks(by_map));

        TaskUpdate update(ids[0]);
        c.fill(update);
        EXPECT_TRUE(typed.updatePartialInfo(update));
        const int before = maps_impl->requests;
        EXPECT_TRUE(maps.updatePartialInfo(update));
        EXPECT_EQ(before + 1, maps_impl->requests) << "the other implementation got no request";
        PObject form;
        update.addIntoPObject(form);
        EXPECT_TRUE(by_map.updatePartialInfo(form));

        const PObject expected = lists(maps);
        EXPECT_EQ(expected, lists(typed)) << expected.toPrettyString() << "\n" << lists(typed).toPrettyString();
        if (c.moves_state) {
            // The map's "local_state" is not read: the task runs on.
            EXPECT_EQ(ResumeInfo::RI_RUNNING, task(lists(by_map), 0)["local_state"].asInt32());
            EXPECT_TRUE(lists(by_map)["done"].asArray().empty());
        } else {
            EXPECT_EQ(expected, lists(by_map)) << expected.toPrettyString() << "\n"
                                               << lists(by_map).toPrettyString();
        }
        c.expect(lists(typed));
    }
}

// The lifecycle's steps of one wake-up's files, one of which fails on the
// way and one of which the table refuses: every road gives the same
// answers, the same lists and the same order in the done list.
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

TEST(TaskUpdate, LifecycleStepsOfABatchWithAFailureAgreeOnEveryRoad)
{
    VardoCoreManager typed(installedStore());
    MapsOnlyImpl* maps_impl = new MapsOnlyImpl();
    VardoCoreManager maps(maps_impl);
    PObject typed_lists, maps_lists;
    const std::vector<std::string> typed_lines = batchTranscript(typed, typed_lists);
    const std::vector<std::string> maps_lines = batchTranscript(maps, maps_lists);
    EXPECT_EQ(maps_lines, typed_lines);
    EXPECT_EQ(maps_lists, typed_lists) << maps_lists.toPrettyString() << "\n" << typed_lists.toPrettyString();

    const std::vector<std::string> expected = {"progressed f2 1", "finished f0 1",       "failed f1 1",
                                               "finished f2 1",   "paused f3 1",         "asked f3 0",
                                               "finished f0 again 0", "resumed f1 1", "progressed unknown 1"};
    EXPECT_EQ(expected, typed_lines);
    // Done in the order finished, each whole; the failed task waits again
    // with its error, the paused one stays paused.
    const PObject::array_type& done = typed_lists["done"].asArray();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("/home/u/f0", done[0]["path_to"].asString());
    EXPECT_EQ("/home/u/f2", done[1]["path_to"].asString());
    const PObject::array_type& queue = typed_lists["queue"].asArray();
    ASSERT_EQ(2u, queue.size());
    EXPECT_EQ(ResumeInfo::RI_WAITING, queue[0]["local_state"].asInt32());
    EXPECT_EQ(ProjectVardo::ERR_IO, queue[0]["error"].asInt32());
    EXPECT_EQ(ResumeInfo::RI_PAUSED, queue[1]["local_state"].asInt32());
}

// What a poller takes of the done list, and what a connection sees when it
// looks at a task by its token, are the same whether the store is reached
// directly or through request maps; a look at an unknown token sees nothing.
TEST(TaskUpdate, DoneTasksAndALookByTokenAgreeOnEveryRoad)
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
    VardoCoreManager typed(installedStore());
    MapsOnlyImpl* maps_impl = new MapsOnlyImpl();
    VardoCoreManager maps(maps_impl);
    const Seen by_type = run(typed);
    const Seen by_maps = run(maps);

    ASSERT_EQ(2u, by_type.done.size());
    EXPECT_EQ("/home/u/f2", by_type.done[0]["path_to"].asString());
    EXPECT_EQ("/home/u/f0", by_type.done[1]["path_to"].asString());
    EXPECT_EQ(by_maps.done, by_type.done);
    EXPECT_TRUE(by_type.done_again.empty());
    EXPECT_TRUE(by_maps.done_again.empty());
    const std::vector<std::string> looks = {"1 /home/u/f1 " + std::to_string(ResumeInfo::RI_RUNNING) + " 0", "0 none"};
    EXPECT_EQ(looks, by_type.looks);
    EXPECT_EQ(looks, by_maps.looks);
}

TEST(TaskUpdate, TheMapFormReadsBackTheSameFields)
{
    TaskUpdate update(42);
    update.setPeerId(3).setTotal(10).setTempPath("t").setLocalState(1).setRemoteState(2).setUserAction(1).setError(
        -5).setProgress(7).setFragments({{1, 2}}).setHandedOver(true);
    update.setToken(9).setMtime(8);
    PObject form;
    update.addIntoPObject(form);
    PObject again;
    TaskUpdate::fromOwnerPObject(form).addIntoPObject(again);
    EXPECT_EQ(form, again) << form.toPrettyString() << "\n" << again.toPrettyString();
    EXPECT_EQ(13u, form.asMap().size());
    // A partial update's map form moves no state and names no token.
    PObject partial_form;
    TaskUpdate::fromPObject(form).addIntoPObject(partial_form);
    EXPECT_EQ(10u, partial_form.asMap().size());
    for (const char* key : {"local_state", "token", "mtime"})
        EXPECT_FALSE(partial_form.hasMember(key)) << key;
    // Keys the form does not know are not read; an absent field stays unset.
    PObject partial;
    partial["resume_id"] = static_cast<uint64_t>(1);
    partial["action"] = "remove_info";
    PObject read;
    TaskUpdate::fromPObject(partial).addIntoPObject(read);
    EXPECT_EQ(1u, read.asMap().size());
}

}  // namespace
