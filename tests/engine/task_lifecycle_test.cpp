// The one writer of a task's state: its table of moves, the steps driven
// through an in-memory store, and the watchdog that turns a task moving no
// byte into a lost connection, on a hand-driven clock. No sockets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavelin/error-code.h"
#include "kavelin/source-change.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-watchdog.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "engine/log_capture_test_support.h"
#include "engine/task_steps_test_support.h"
#include "new-task.h"

namespace {

// From which states each step may be taken: W waiting, R running, P paused,
// E error, D done, U udp pending, F failed (a removed task's copy); N a record
// not stored yet.
struct TableRow {
    TaskLifecycle::Step step;
    const char* from;
    ResumeInfo::State to;
};

const TableRow kTable[] = {
    {TaskLifecycle::ASKED, "WREN", ResumeInfo::RI_WAITING},
    {TaskLifecycle::RESUMED, "WPE", ResumeInfo::RI_WAITING},
    {TaskLifecycle::STARTED, "WREN", ResumeInfo::RI_RUNNING},
    {TaskLifecycle::FINISHED, "WRPEN", ResumeInfo::RI_DONE},
    {TaskLifecycle::FAILED, "WRPE", ResumeInfo::RI_ERROR},
    {TaskLifecycle::LOST_CONNECTION, "WR", ResumeInfo::RI_WAITING},
    {TaskLifecycle::PAUSED, "WRPE", ResumeInfo::RI_PAUSED},
    {TaskLifecycle::RESET, "WREN", ResumeInfo::RI_WAITING},
    {TaskLifecycle::BORN, "N", ResumeInfo::RI_WAITING},
    {TaskLifecycle::BORN_FAILED, "N", ResumeInfo::RI_ERROR},
    {TaskLifecycle::REMOVED, "WRPEU", ResumeInfo::RI_FAILED},
};

const struct {
    char letter;
    ResumeInfo::State state;
} kStates[] = {
    {'W', ResumeInfo::RI_WAITING}, {'R', ResumeInfo::RI_RUNNING}, {'P', ResumeInfo::RI_PAUSED},
    {'E', ResumeInfo::RI_ERROR},   {'D', ResumeInfo::RI_DONE},    {'U', ResumeInfo::RI_UDP_PENDING},
    {'F', ResumeInfo::RI_FAILED},
};

TEST(TaskLifecycleTable, EveryStepMovesOnlyFromItsStates)
{
    ASSERT_EQ(static_cast<size_t>(TaskLifecycle::STEP_COUNT), sizeof kTable / sizeof kTable[0]);
    for (const TableRow& row : kTable) {
        const std::string from = row.from;
        EXPECT_EQ(row.to, TaskLifecycle::target(row.step)) << TaskLifecycle::stepName(row.step);
        EXPECT_EQ(from.find('N') != std::string::npos, TaskLifecycle::allowsNew(row.step))
            << TaskLifecycle::stepName(row.step);
        for (const auto& state : kStates) {
            const bool expected = from.find(state.letter) != std::string::npos;
            EXPECT_EQ(expected, TaskLifecycle::allows(row.step, state.state))
                << TaskLifecycle::stepName(row.step) << " from " << TaskLifecycle::stateName(state.state);

            // The record-level move agrees with the table and changes
            // nothing when refused.
            ResumeInfo info;
            info.resume_id = 7;
            info.local_state = state.state;
            EXPECT_EQ(expected, TaskLifecycle::enter(info, row.step, "table"));
            EXPECT_EQ(expected ? row.to : state.state, info.local_state);
        }
    }
}

// A task's birth and its removal from the list are moves of the table like
// any other: checked, and logged with the task's first and last state.
TEST(TaskLifecycleTable, BirthAndRemovalAreTheTablesMovesAndLogged)
{
    qm_test::LogCapture log(Logger::L_DEBUG);
    VardoCoreManager store(new VardoCoreManagerImplLock, EngineClock());
    ASSERT_TRUE(store.addInfos({NewTask::download(1, "/share/a", "/tmp/a", 10),
                                NewTask::failedUpload(1, "/tmp/gone", "/share/gone", NewTask::NT_SOURCE_GONE)}));
    std::vector<ResumeInfo> tasks;
    int total = 0;
    uint64_t down = 0, up = 0;
    store.getInfos(ResumeFilter(), tasks, total, down, up);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].local_state, ResumeInfo::RI_WAITING);
    EXPECT_EQ(tasks[1].local_state, ResumeInfo::RI_ERROR);
    ASSERT_TRUE(store.removeInfo(tasks[0].resume_id));
    std::vector<ResumeInfo> done;
    store.consumeDoneTasks(done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].local_state, ResumeInfo::RI_FAILED);
    EXPECT_EQ(done[0].remote_state, ResumeInfo::RI_FAILED);

    const std::string text = log.text();
    const std::string first = "task " + std::to_string(tasks[0].resume_id) + ": ";
    const std::string second = "task " + std::to_string(tasks[1].resume_id) + ": ";
    EXPECT_EQ(qm_test::linesWith(text, first + "new => waiting (born: added)").size(), 1u) << text;
    EXPECT_EQ(qm_test::linesWith(text, second + "new => error (born failed: its source could not be looked at)").size(),
              1u)
        << text;
    EXPECT_EQ(qm_test::linesWith(text, first + "waiting => failed (removed: removed from the list)").size(), 1u)
        << text;

    // A record that is no longer listed is not removed again.
    ResumeInfo finished;
    finished.resume_id = 9;
    finished.local_state = ResumeInfo::RI_DONE;
    EXPECT_FALSE(TaskLifecycle::markRemoved(finished, "test"));
    EXPECT_EQ(finished.local_state, ResumeInfo::RI_DONE);
}

class TaskLifecycleSteps : public testing::Test {
protected:
    TaskLifecycleSteps() : store(new VardoCoreManagerImplLock, EngineClock()), lifecycle(&store) {}

    uint64_t add(Command command, ResumeInfo::State state, uint64_t total = 1000)
    {
        ResumeInfo task;
        task.peer_id = 1;
        task.command = command;
        task.local_state = state;
        task.total = total;
        task.path_from = "/nowhere/from";
        task.path_to = "/to";
        ::addTask(store, task);
        return task.resume_id;
    }

    ResumeInfo task(uint64_t resume_id)
    {
        ResumeInfo found;
        EXPECT_TRUE(store.getResumeInfoFromResumeId(resume_id, found));
        return found;
    }

    VardoCoreManager store;
    TaskLifecycle lifecycle;
};

// The user clicks at any time, from another thread: a role's copy of the
// task taken before the click, written back whole, must not undo it; nor
// may the engine's answer to one click erase the next.
TEST_F(TaskLifecycleSteps, AClickMadeWhileARoleHoldsACopyIsKept)
{
    const uint64_t id = add(C_PULL, ResumeInfo::RI_WAITING, 4096);
    ResumeInfo copy = task(id);  // a receipt begins with the stored task
    ASSERT_TRUE(store.setUserAction(id, ResumeInfo::UA_PAUSE));
    copy.temp_path = "/to-abcdefgh.vexofm";
    copy.remote_state = ResumeInfo::RI_RUNNING;
    copy.token = 0x77;
    ASSERT_TRUE(lifecycle.replacedRecord(copy, TaskLifecycle::STARTED, "its receipt began"));
    ResumeInfo stored = task(id);
    EXPECT_EQ(ResumeInfo::UA_PAUSE, stored.user_action) << "the pause was lost";
    EXPECT_EQ(ResumeInfo::UA_PAUSE, copy.user_action);
    EXPECT_EQ(ResumeInfo::RI_RUNNING, stored.local_state);
    EXPECT_EQ(std::string("/to-abcdefgh.vexofm"), stored.temp_path.c_str_utf8());
    EXPECT_EQ(ResumeInfo::RI_RUNNING, stored.remote_state);
    ResumeInfo by_token;
    EXPECT_TRUE(store.getResumeInfoFromToken(0x77, by_token));

    // A step leaves the user action as the user set it.
    lifecycle.progressed(id, 100);
    EXPECT_EQ(ResumeInfo::UA_PAUSE, task(id).user_action);

    // The engine pauses the task and answers the click; a start clicked
    // before the answer stays for the engine to act on next.
    ASSERT_TRUE(lifecycle.paused(id, "paused by the user"));
    ASSERT_TRUE(store.setUserAction(id, ResumeInfo::UA_START));
    EXPECT_FALSE(lifecycle.answered(id, ResumeInfo::UA_PAUSE));
    EXPECT_EQ(ResumeInfo::UA_START, task(id).user_action);
    EXPECT_TRUE(lifecycle.answered(id, ResumeInfo::UA_START));
    EXPECT_EQ(ResumeInfo::UA_NONE, task(id).user_action);
    EXPECT_FALSE(store.setUserAction(999, ResumeInfo::UA_PAUSE)) << "no such task";
}

TEST_F(TaskLifecycleSteps, StepsWriteStateErrorAndTheirFieldsOrNothing)
{
    const uint64_t id = add(C_PULL, ResumeInfo::RI_RUNNING);
    TaskUpdate extra;
    extra.setProgress(0);
    ASSERT_TRUE(lifecycle.failed(id, ProjectVardo::ERR_NO_SUCH_FILE, "test", extra));
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    EXPECT_EQ(ProjectVardo::ERR_NO_SUCH_FILE, task(id).error);

    // A failed task is not asked again behind the user's back, nor does it
    // lose a connection; the user may start it again.
    EXPECT_TRUE(lifecycle.asked(id, "test"));
    ASSERT_TRUE(lifecycle.paused(id, "test"));
    EXPECT_FALSE(lifecycle.asked(id, "late word from the other end"));
    EXPECT_FALSE(lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST, "x"));
    EXPECT_EQ(ResumeInfo::RI_PAUSED, task(id).local_state);
    EXPECT_TRUE(lifecycle.resumed(id, "user"));
    EXPECT_EQ(ResumeInfo::RI_WAITING, task(id).local_state);
    EXPECT_TRUE(lifecycle.progressed(id, 10));
    EXPECT_EQ(10u, task(id).progress);

    // Finished: the task leaves the list for the done list.
    ASSERT_TRUE(lifecycle.finished(id, "test"));
    ResumeInfo gone;
    EXPECT_FALSE(store.getResumeInfoFromResumeId(id, gone));
    EXPECT_FALSE(lifecycle.failed(id, ProjectVardo::ERR_IO, "after the end"));
}

TEST_F(TaskLifecycleSteps, WholeRecordStepIsCheckedAgainstTheStoredState)
{
    const uint64_t id = add(C_PUSH, ResumeInfo::RI_PAUSED);
    ResumeInfo copy = task(id);
    copy.local_state = ResumeInfo::RI_WAITING;  // a stale copy of the caller
    copy.progress = 500;
    EXPECT_FALSE(lifecycle.replacedRecord(copy, TaskLifecycle::STARTED, "stale copy"));
    EXPECT_EQ(ResumeInfo::RI_PAUSED, task(id).local_state);
    EXPECT_EQ(0u, task(id).progress);

    ResumeInfo fresh;
    fresh.peer_id = 1;
    fresh.command = C_PULL;
    fresh.total = 10;
    ASSERT_TRUE(lifecycle.replacedRecord(fresh, TaskLifecycle::STARTED, "receipt"));
    ASSERT_NE(0u, fresh.resume_id);
    EXPECT_EQ(ResumeInfo::RI_RUNNING, task(fresh.resume_id).local_state);
}

// A lost connection asks the task again with the reason as its error and,
// for an upload, keeps showing what the receiver's end took, which the
// receiver's word replaces once it comes; a given-up upload shows what the
// receiver said it holds. A run of them
// without the holdings growing, while the link carries other files, fails
// it with the give-up reason. The first break has no "meanwhile" and is
// not counted.
TEST_F(TaskLifecycleSteps, LostConnectionsSpendTheRetryBudgetThenFail)
{
    const uint64_t id = add(C_PUSH, ResumeInfo::RI_RUNNING, 3000000);
    ASSERT_TRUE(lifecycle.progressed(id, 2999999));

    int asked = 0;
    while (!lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST, "silent")) {
        lifecycle.linkCarriedSteps(1);
        ASSERT_LT(++asked, 100) << "never given up";
        EXPECT_EQ(ResumeInfo::RI_WAITING, task(id).local_state);
        EXPECT_EQ(ProjectVardo::ERR_IO, task(id).error);
        EXPECT_EQ(2999999u, task(id).progress) << "the row went back to the receiver's last word";
        // The next push takes it again.
        ResumeInfo again = task(id);
        ASSERT_TRUE(lifecycle.replacedRecord(again, TaskLifecycle::STARTED, "taken again"));
    }
    EXPECT_EQ(TaskLifecycle::kMaxStalledFailures, asked);
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, task(id).error);
    EXPECT_EQ(0u, task(id).progress);
}

// Whose a break is: the task's only where the peer's link carried a step of
// some file since the task's previous break. A link that breaks every
// connection gives no task up, however often; breaks that alternate with the
// link's steps spend the budget, those without steps between them neither
// spend it nor start it over; holdings a step further start it over. Steps
// of another peer or another store prove nothing of this link.
TEST_F(TaskLifecycleSteps, OnlyBreaksWhileTheLinkCarriesOthersCount)
{
    VardoCoreManager other_store(new VardoCoreManagerImplLock, EngineClock());
    TaskLifecycle other(&other_store);
    const auto breakOnce = [&](uint64_t id, uint64_t held) {
        TaskUpdate update;
        update.setFragments({{0, held}});
        EXPECT_TRUE(lifecycle.progressed(id, held, update));
        return lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_IO, "it broke");
    };
    const uint64_t id = add(C_PULL, ResumeInfo::RI_RUNNING, 3000000);
    for (int i = 0; i < 100; ++i) {
        lifecycle.linkCarriedSteps(2);  // another peer's link
        other.linkCarriedSteps(1);      // the same peer id in another store
        ASSERT_FALSE(breakOnce(id, 1000)) << "given up for the link's break " << i;
        ASSERT_EQ(ResumeInfo::RI_WAITING, task(id).local_state);
        EXPECT_EQ(ProjectVardo::ERR_IO, task(id).error);
    }
    for (int i = 1; i < TaskLifecycle::kMaxStalledFailures; ++i) {
        lifecycle.linkCarriedSteps(1);
        ASSERT_FALSE(breakOnce(id, 1000)) << "counted break " << i;
        ASSERT_FALSE(breakOnce(id, 1000)) << "the link's break after counted break " << i;
    }
    lifecycle.linkCarriedSteps(1);
    EXPECT_TRUE(breakOnce(id, 1000)) << "the link's breaks started the count over";
    EXPECT_TRUE(task(id).given_up);
    lifecycle.forgetCounts(id);

    // Holdings a step further start it over.
    const uint64_t moving = add(C_PULL, ResumeInfo::RI_RUNNING, 3000000);
    ASSERT_FALSE(breakOnce(moving, 1000));
    for (int i = 1; i < TaskLifecycle::kMaxStalledFailures; ++i) {
        lifecycle.linkCarriedSteps(1);
        ASSERT_FALSE(breakOnce(moving, 1000)) << i;
    }
    lifecycle.linkCarriedSteps(1);
    ASSERT_FALSE(breakOnce(moving, 1000 + TaskLifecycle::kMinRetryProgress)) << "given up though it moved";
    for (int i = 1; i < TaskLifecycle::kMaxStalledFailures; ++i) {
        lifecycle.linkCarriedSteps(1);
        ASSERT_FALSE(breakOnce(moving, 1000 + TaskLifecycle::kMinRetryProgress)) << "given up after " << i;
    }
    lifecycle.linkCarriedSteps(1);
    EXPECT_TRUE(breakOnce(moving, 1000 + TaskLifecycle::kMinRetryProgress)) << "never given up";
    lifecycle.forgetCounts(moving);
}

// A break counts only where the task broke before: its place is what the
// receiver held at its previous break. Holdings that went back (the server
// forgot the upload, which starts afresh) put it at a new place, and each
// break on its way back up finds it further; a dip of less than a step is
// the same place. The link carries others before every break.
TEST_F(TaskLifecycleSteps, ABreakCountsOnlyWhereTheTaskStoodAtItsPreviousOne)
{
    const uint64_t kStep = TaskLifecycle::kMinRetryProgress;
    const uint64_t kMB = 1000000;
    const struct {
        const char* name;
        std::vector<uint64_t> held;  // at each break
        int given_up_at;             // index of the break that spends the budget; -1: none
    } rows[] = {
        {"on the way back up after a set-back",
         {30 * kMB, 0, 2 * kMB, 4 * kMB, 6 * kMB, 8 * kMB, 10 * kMB, 12 * kMB, 14 * kMB, 16 * kMB},
         -1},
        {"at one place after a set-back",
         {30 * kMB, 10 * kMB, 10 * kMB, 10 * kMB, 10 * kMB, 10 * kMB, 10 * kMB, 10 * kMB},
         7},
        {"a dip of less than a step",
         {10 * kMB, 10 * kMB - kStep + 1, 10 * kMB, 10 * kMB - kStep + 1, 10 * kMB, 10 * kMB - kStep + 1, 10 * kMB},
         6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint64_t id = add(C_PUSH, ResumeInfo::RI_RUNNING, 40 * kMB);
        int given_up_at = -1;
        for (size_t i = 0; i < row.held.size() && given_up_at < 0; ++i) {
            TaskUpdate word;
            word.setFragments(row.held[i] == 0 ? std::vector<FileFragment>()
                                               : std::vector<FileFragment>{{0, row.held[i]}});
            ASSERT_TRUE(lifecycle.progressed(id, row.held[i], word));
            lifecycle.linkCarriedSteps(1);
            if (lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_IO, "it broke"))
                given_up_at = static_cast<int>(i);
        }
        EXPECT_EQ(row.given_up_at, given_up_at);
        lifecycle.forgetCounts(id);
    }
}

// A task that spent a retry budget stays failed whatever would start it
// again without the user: its peer cut off and back (the store's resume of
// the peer's lost tasks), a push of a pull that was out when it gave up, a
// word of the other end asking for it or restarting it. It holds in a later
// run too, which has the store's records but none of this run's counts.
// Only the user's start takes it out, and a task merely cut off with its
// peer still comes back.
TEST_F(TaskLifecycleSteps, AGiveUpStaysUntilTheUserStartsTheTask)
{
    const struct {
        const char* name;
        std::function<bool(uint64_t)> spendOnce;  // true once given up
        int32_t error;
    } kCauses[] = {
        {"its connection kept going silent",
         [this](uint64_t id) {
             lifecycle.linkCarriedSteps(1);  // while the link carried others
             return lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST,
                                             "no byte moved");
         },
         ProjectVardo::ERR_CONNECTION_LOST},
        {"its source kept changing", [this](uint64_t id) { return !SourceChange::restartOrFail(&store, id); },
         ProjectVardo::ERR_SOURCE_CHANGED},
    };
    for (const auto& cause : kCauses) {
        for (const bool later_run : {false, true}) {
            SCOPED_TRACE(std::string(cause.name) + (later_run ? ", a later run" : ", the same run"));
            const uint64_t given_up = add(C_PULL, ResumeInfo::RI_RUNNING, 3000000);
            const uint64_t cut_off = add(C_PULL, ResumeInfo::RI_WAITING, 3000000);
            int spent = 0;
            while (!cause.spendOnce(given_up))
                ASSERT_LT(++spent, 100) << "never given up";
            ASSERT_EQ(ResumeInfo::RI_ERROR, task(given_up).local_state);
            EXPECT_EQ(cause.error, task(given_up).error);
            EXPECT_TRUE(task(given_up).given_up);
            EXPECT_FALSE(task(cut_off).given_up);
            if (later_run)
                TaskLifecycle::forgetStore(&store);

            // The peer goes and comes back: the task cut off carries the
            // lost connection's error, the given-up one its own.
            store.updateDisconnectedInfo(1);
            ASSERT_EQ(cause.error, task(given_up).error);
            ASSERT_EQ(ProjectVardo::ERR_CONNECTION_LOST, task(cut_off).error);
            store.resumeAllInfoByPeerId(1);
            EXPECT_EQ(ResumeInfo::RI_ERROR, task(given_up).local_state) << "revived by its peer's return";
            EXPECT_EQ(ResumeInfo::RI_WAITING, task(cut_off).local_state) << "a task merely cut off comes back";

            EXPECT_FALSE(lifecycle.asked(given_up, "the other end asked for it again"));
            ResumeInfo receipt = task(given_up);
            EXPECT_FALSE(lifecycle.replacedRecord(receipt, TaskLifecycle::STARTED, "its receipt began"));
            ResumeInfo afresh = task(given_up);
            EXPECT_FALSE(lifecycle.replacedRecord(afresh, TaskLifecycle::RESET, "the other end refused its token"));
            EXPECT_FALSE(SourceChange::restartOrFail(&store, given_up));
            EXPECT_EQ(ResumeInfo::RI_ERROR, task(given_up).local_state);
            EXPECT_TRUE(lifecycle.isGivenUp(given_up));

            // A copy taken before the give-up, written back, does not end it.
            ResumeInfo stale = task(given_up);
            stale.given_up = false;
            ASSERT_TRUE(lifecycle.replacedRecord(stale, TaskLifecycle::FAILED, "late failure of its connection"));
            EXPECT_TRUE(task(given_up).given_up);

            ASSERT_TRUE(lifecycle.resumed(given_up, "started by the user"));
            EXPECT_EQ(ResumeInfo::RI_WAITING, task(given_up).local_state);
            EXPECT_FALSE(task(given_up).given_up);
            ResumeInfo started = task(given_up);
            EXPECT_TRUE(lifecycle.replacedRecord(started, TaskLifecycle::STARTED, "its receipt began"));
            store.removeInfo(given_up);
            store.removeInfo(cut_off);
        }
    }
}

// The user's start while the peer has no connection fails the task with a
// lost connection so that the peer's return brings it back: given up
// before or not, it comes back.
TEST_F(TaskLifecycleSteps, AStartWithoutThePeerEndsAGiveUp)
{
    const uint64_t id = add(C_PUSH, ResumeInfo::RI_RUNNING);
    ASSERT_TRUE(lifecycle.gaveUp(id, ProjectVardo::ERR_INVALID_TOKEN, "the other end keeps refusing it"));
    ASSERT_TRUE(task(id).given_up);
    ASSERT_TRUE(lifecycle.startedWithoutPeer(id, "started without its peer"));
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, task(id).error);
    store.resumeAllInfoByPeerId(1);
    EXPECT_EQ(ResumeInfo::RI_WAITING, task(id).local_state);
}

// The counts that decide whether a task may start again: each allows its
// limit, then says give up once and starts over; they are kept apart per
// task and per store, and forgetting a task drops all of them.
TEST_F(TaskLifecycleSteps, RestartCountsAllowTheirLimitThenGiveUpAndArePerTask)
{
    const struct {
        const char* name;
        bool (TaskLifecycle::*note)(uint64_t);
        int limit;
    } kCounts[] = {
        {"source changed", &TaskLifecycle::sourceChanged, TaskLifecycle::kMaxSourceRestarts},
        {"token refused", &TaskLifecycle::tokenRefused, TaskLifecycle::kMaxTokenResets},
    };
    VardoCoreManager other_store(new VardoCoreManagerImplLock, EngineClock());
    TaskLifecycle other(&other_store);
    for (const auto& count : kCounts) {
        const uint64_t id = add(C_PUSH, ResumeInfo::RI_RUNNING);
        const uint64_t neighbour = add(C_PUSH, ResumeInfo::RI_RUNNING);
        for (int round = 0; round < 2; ++round) {
            for (int n = 0; n < count.limit; ++n)
                EXPECT_TRUE((lifecycle.*count.note)(id)) << count.name << " round " << round << " #" << n;
            EXPECT_FALSE((lifecycle.*count.note)(id)) << count.name << " round " << round << ": not given up";
        }
        // Neither the task beside it nor the same id in another store paid.
        EXPECT_TRUE((lifecycle.*count.note)(neighbour)) << count.name;
        EXPECT_TRUE((other.*count.note)(id)) << count.name;

        for (int n = 0; n < count.limit; ++n)
            (lifecycle.*count.note)(id);
        lifecycle.forgetCounts(id);
        EXPECT_TRUE((lifecycle.*count.note)(id)) << count.name << ": kept after the task was forgotten";
        lifecycle.forgetCounts(id);
        lifecycle.forgetCounts(neighbour);
        other.forgetCounts(id);
    }
}

// The retry budget lives with the other counts but is spent only by lost
// connections: a source change does not reset it, forgetting the task does.
TEST_F(TaskLifecycleSteps, RetryBudgetIsSpentOnlyByLostConnectionsAndDroppedWithTheTask)
{
    const uint64_t id = add(C_PULL, ResumeInfo::RI_RUNNING, 3000000);
    auto loseOnce = [&] {
        lifecycle.linkCarriedSteps(1);
        const bool gave_up =
            lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST, "silent");
        if (!gave_up) {
            // The next connection takes it again.
            ResumeInfo again = task(id);
            lifecycle.replacedRecord(again, TaskLifecycle::STARTED, "taken again");
        }
        return gave_up;
    };
    for (int n = 0; n < TaskLifecycle::kMaxStalledFailures; ++n)
        ASSERT_FALSE(loseOnce()) << "given up after " << n + 1;
    EXPECT_TRUE(lifecycle.sourceChanged(id));
    lifecycle.forgetCounts(id);
    for (int n = 0; n < TaskLifecycle::kMaxStalledFailures; ++n)
        ASSERT_FALSE(loseOnce()) << "the forgotten task was given up after " << n + 1;
    EXPECT_TRUE(loseOnce()) << "never given up";
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    lifecycle.forgetCounts(id);
}

ResumeInfo runningTask(uint64_t id, uint64_t progress, ResumeInfo::State state = ResumeInfo::RI_RUNNING)
{
    ResumeInfo task;
    task.resume_id = id;
    task.local_state = state;
    task.total = 100000;
    task.progress = progress;
    return task;
}

TEST(TaskWatchdog, ARunningTaskThatMovesNoByteIsStalledOncePerLimit)
{
    TaskWatchdog watchdog;
    watchdog.setLimit(60);
    uint32_t now = 5000;
    struct Step {
        uint32_t advance;
        uint64_t progress;
        ResumeInfo::State state;
        bool stalled;
    };
    const Step steps[] = {
        {0, 0, ResumeInfo::RI_RUNNING, false},    // first seen
        {59, 0, ResumeInfo::RI_RUNNING, false},   // within the limit
        {1, 0, ResumeInfo::RI_RUNNING, true},     // 60 s without a byte
        {30, 0, ResumeInfo::RI_RUNNING, false},   // its wait started again
        {30, 0, ResumeInfo::RI_RUNNING, true},    // and ran out again
        {50, 700, ResumeInfo::RI_RUNNING, false}, // a byte moved: a new wait
        {59, 700, ResumeInfo::RI_RUNNING, false},
        {0, 700, ResumeInfo::RI_WAITING, false},  // waiting is not watched
        {59, 700, ResumeInfo::RI_RUNNING, false}, // running again: a new wait
        {60, 700, ResumeInfo::RI_RUNNING, true},
    };
    int row = 0;
    for (const Step& step : steps) {
        now += step.advance;
        const std::vector<ResumeInfo> stalled = watchdog.stalled({runningTask(9, step.progress, step.state)}, now);
        EXPECT_EQ(step.stalled, stalled.size() == 1) << "row " << row;
        ++row;
    }
    // A clock set back does not make a task look stalled at once.
    watchdog.stalled({runningTask(9, 700)}, now);
    EXPECT_TRUE(watchdog.stalled({runningTask(9, 700)}, now - 3600).empty());
    EXPECT_TRUE(watchdog.stalled({runningTask(9, 700)}, now - 3600 + 59).empty());
    EXPECT_EQ(1u, watchdog.stalled({runningTask(9, 700)}, now - 3600 + 60).size());

    // A task waiting its turn at the other end is not stalled, however long
    // it waits; once it no longer does, its wait runs from that look.
    now += 3600;
    bool waits = true;
    const auto waitsItsTurn = [&waits](const ResumeInfo&) { return waits; };
    for (uint32_t look = 0; look <= 3; ++look)
        EXPECT_TRUE(watchdog.stalled({runningTask(9, 700)}, now + look * 60, waitsItsTurn).empty()) << look;
    waits = false;
    EXPECT_TRUE(watchdog.stalled({runningTask(9, 700)}, now + 3 * 60 + 59, waitsItsTurn).empty());
    EXPECT_EQ(1u, watchdog.stalled({runningTask(9, 700)}, now + 4 * 60, waitsItsTurn).size());
}

}  // namespace
