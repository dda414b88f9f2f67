// The report role against a scripted peer on loopback: batches, reports kept
// across an abort, every report kind applied to its task, bounded restarts and
// untrusted fragment lists.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <event2/event.h>

#include "kavelin/error-code.h"
#include "kavelin/kept-report.h"
#include "kavelin/tcp-active-helper.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-passive-helper.h"
#include "kavelin/tcp-report-helper.h"
#include "kavelin/tcp-server-init-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "lz4-compressor.h"
#include "lz4-decompressor.h"
#include "psocket_stream.h"
#include "engine/tcp_transfer_test_support.h"
#include "support/temp_dir.h"
#include "engine/task_steps_test_support.h"
#include "engine/engine_clock_test_support.h"
#include "engine/log_capture_test_support.h"

namespace {

using namespace tcp_transfer_test;

// Queues a "done" report for each token from first to last.
void queueDoneReports(TestController& controller, uint64_t first, uint64_t last)
{
    for (uint64_t token = first; token <= last; ++token) {
        PObject report;
        report["token"] = token;
        report["status"] = "done";
        controller.reports.push_back(report);
    }
}

TEST(TcpReportRole, QueuedReportsLeaveInBatchesOfAHundred)
{
    TestController controller;
    queueDoneReports(controller, 1, 250);
    ReportLink link(controller);
    TcpHelper* role = link.transfer->getHelper();
    // The queue shrinks by one batch whenever the previous batch is out.
    std::vector<size_t> queue_sizes;
    int last = 1;
    for (int step = 0; step < 10000 && last != 0; ++step) {
        last = role->handleWrite();
        ASSERT_GE(last, 0);
        if (queue_sizes.empty() || queue_sizes.back() != controller.reports.size())
            queue_sizes.push_back(controller.reports.size());
    }
    EXPECT_EQ((std::vector<size_t>{150, 50, 0}), queue_sizes);
    EXPECT_EQ(0, last);  // an empty drain: nothing more to write

    PSocketStream stream;
    stream.SetSocket(link.peer);
    for (uint64_t token = 1; token <= 250; ++token) {
        PObject item;
        while (stream.GetNextAvailibleReceivedObject(item) != PSocketStream::ERR_OK)
            ASSERT_EQ(PSocketStream::ERR_OK, stream.Recv(65536));
        EXPECT_EQ(static_cast<uint64_t>(C_REPORT), item["command"].asUInt64());
        EXPECT_EQ(token, item["report"]["token"].asUInt64());
        EXPECT_EQ("done", item["report"]["status"].asString());
    }
}

TEST(TcpReportRole, BatchCutByAnAbortGoesBackToTheQueue)
{
    TestController controller;
    const std::string pad(20000, 'x');
    for (uint64_t token = 1; token <= 250; ++token) {
        PObject report;
        report["token"] = token;
        report["status"] = "done";
        report["pad"] = pad;
        controller.reports.push_back(report);
    }
    ReportLink link(controller);
    int small = 4096;
    setsockopt(link.transfer->getSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(link.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    // The first batch leaves the queue and stalls on the unread socket.
    ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == 150; }));
    controller.pumpUntil([] { return false; }, 100);
    link.transfer->abort();

    std::set<uint64_t> tokens;
    for (const PObject& report : controller.reports)
        tokens.insert(report["token"].asUInt64());
    EXPECT_EQ(250u, tokens.size());
}

// Reports written whole into a connection that is then lost may never have
// reached the other end (a middlebox took them and reset the link): they go
// back to the queue for another connection, as the batch cut short does.
// Once the connection stayed up for kDeliveredAfter after them they count as
// delivered and are not sent again.
TEST(TcpReportRole, ReportsWrittenWholeGoBackToTheQueueWhenTheLinkIsLost)
{
    TestController controller;
    std::chrono::seconds now(1000);
    ReportLink link(controller);
    link.transfer->setClock(clockReading<std::chrono::seconds>(now));
    TcpHelper* role = link.transfer->getHelper();
    auto writeAll = [&] {
        for (int step = 0; step < 1000 && !controller.reports.empty(); ++step)
            ASSERT_GE(role->handleWrite(), 0);
        ASSERT_TRUE(controller.reports.empty()) << "the reports did not all go into the socket";
    };
    queueDoneReports(controller, 1, 30);
    writeAll();
    now += TcpReportHelper::kDeliveredAfter;
    queueDoneReports(controller, 31, 150);
    writeAll();
    now += TcpReportHelper::kDeliveredAfter - std::chrono::seconds(1);
    link.transfer->abort();

    std::set<uint64_t> requeued;
    for (const PObject& report : controller.reports)
        requeued.insert(report["token"].asUInt64());
    std::set<uint64_t> expected;
    for (uint64_t token = 31; token <= 150; ++token)
        expected.insert(token);
    EXPECT_EQ(expected, requeued) << "the last 120 reports are to be sent again, the first 30 not";
    EXPECT_EQ(120u, controller.reports.size()) << "each report is queued once";
}

// Has the role write every queued report into its socket.
void writeAllReports(TestController& controller, TcpHelper* role)
{
    for (int step = 0; step < 1000 && !controller.reports.empty(); ++step)
        ASSERT_GE(role->handleWrite(), 0);
    ASSERT_TRUE(controller.reports.empty()) << "the reports did not all go into the socket";
}

// A report connection writes every queued report at `now` and is lost
// `held` later (the clock moves on by that much).
void writeThenLose(TestController& controller, std::chrono::seconds& now, std::chrono::seconds held)
{
    ReportLink link(controller);
    link.transfer->setClock(clockReading<std::chrono::seconds>(now));
    writeAllReports(controller, link.transfer->getHelper());
    now += held;
    link.transfer->abort();
}

// A report sent again on a new connection after a loss is taken as delivered
// 60 s after its first write, not its last: on a link that breaks report
// connections more often than that, reports would otherwise be sent again and
// again and their number would only grow.
TEST(TcpReportRole, AReportSentAgainCountsAsDeliveredFromItsFirstWrite)
{
    TestController controller;
    std::chrono::seconds now(1000);
    queueDoneReports(controller, 1, 20);
    writeThenLose(controller, now, std::chrono::seconds(40));
    ASSERT_EQ(20u, controller.reports.size()) << "a loss 40 s after the write puts every report back";
    writeThenLose(controller, now, std::chrono::seconds(30));
    EXPECT_TRUE(controller.reports.empty())
        << controller.reports.size() << " reports put back 70 s after their first write";
}

// Reports sent again on a connection that wrote fresh ones first still go
// once their first write is kDeliveredAfter old: the kept reports stay in
// the order of their first write, so the connection forgets them from the
// front without a walk through all it keeps.
TEST(TcpReportRole, ReportsSentAgainBehindFreshOnesAreForgottenByTheirFirstWrite)
{
    TestController controller;
    std::chrono::seconds now(1000);
    queueDoneReports(controller, 1, 20);
    writeThenLose(controller, now, std::chrono::seconds(40));
    ASSERT_EQ(20u, controller.reports.size());
    // Fresh reports queued ahead of those put back: written first.
    std::deque<PObject> put_back;
    put_back.swap(controller.reports);
    queueDoneReports(controller, 21, 30);
    for (PObject& report : put_back)
        controller.reports.push_back(std::move(report));
    {
        ReportLink second(controller);
        second.transfer->setClock(clockReading<std::chrono::seconds>(now));
        writeAllReports(controller, second.transfer->getHelper());
        now += std::chrono::seconds(30);
        // One more batch, which forgets what is delivered before it is kept.
        queueDoneReports(controller, 31, 31);
        writeAllReports(controller, second.transfer->getHelper());
        second.transfer->abort();
    }
    std::set<uint64_t> requeued;
    for (const PObject& report : controller.reports)
        requeued.insert(report["token"].asUInt64());
    std::set<uint64_t> expected;
    for (uint64_t token = 21; token <= 31; ++token)
        expected.insert(token);
    EXPECT_EQ(expected, requeued) << "reports 1-20 were first written 70 s before the loss";
}

// A kept report is sent again as it was written, whichever form it has:
// those every task ends with are kept as their token and word alone, any
// other whole.
TEST(TcpReportRole, AKeptReportIsSentAgainAsItWasWritten)
{
    auto report = [](std::initializer_list<std::pair<const char*, PObject>> members) {
        PObject out;
        for (const auto& member : members)
            out[member.first] = member.second;
        return out;
    };
    PObject fragments;
    PObject range;
    range["begin"] = uint64_t(0);
    range["end"] = uint64_t(4096);
    fragments.asArray().push_back(range);
    const uint64_t token = 0xfedcba9876543210ull;
    const PObject forms[] = {
        report({{"token", token}, {"status", "done"}}),
        report({{"token", token}, {"pause", true}}),
        report({{"token", token}, {"abort", true}}),
        report({{"token", token}, {"error_code", uint32_t(ProjectVardo::ERR_NO_SUCH_FILE)}}),
        report({{"token", token}, {"error_code", uint64_t(UINT32_MAX)}}),
        report({{"token", token}, {"error_code", uint64_t(UINT32_MAX) + 1}}),
        report({{"token", token}, {"abort", uint64_t(-1)}}),
        report({{"token", token}, {"fragments", fragments}}),
        report({{"token", token}, {"status", "running"}}),
        report({{"token", "12"}, {"status", "done"}}),
        report({{"token", token}, {"status", "done"}, {"pad", "x"}}),
        report({{"token", token}}),
        PObject(),
    };
    for (const PObject& form : forms) {
        SCOPED_TRACE(form.toLogString());
        PObject written = form;
        KeptReport kept(EngineClock::time_point(std::chrono::seconds(7)), written);
        EXPECT_TRUE(written.isNull() || written.isEmpty()) << "the report is taken, not copied";
        EXPECT_EQ(EngineClock::time_point(std::chrono::seconds(7)), kept.firstWritten());
        // Moved as a connection's list moves it when one sent again goes
        // in before it.
        KeptReport moved(std::move(kept));
        KeptReport placed(EngineClock::time_point(std::chrono::seconds(1)), written);
        placed = std::move(moved);
        EXPECT_EQ(EngineClock::time_point(std::chrono::seconds(7)), placed.firstWritten());
        EXPECT_TRUE(placed.take() == form);
    }
}

// A refused token that was taken on a connection that has ended since (its
// request never reached the other end) restarts the task without counting:
// however many resets the link makes, the task is not given up. A download
// keeps what it received each time (it is on this end's own disk).
TEST(TcpReportRole, RefusalOfATokenWhoseConnectionEndedDoesNotCount)
{
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PULL;
    task.total = 10;
    task.progress = 4;
    task.fragments.push_back({0, 4});
    task.path_from = "/far/file";
    task.path_to = "/nonexistent/file";
    ::addTask(store, task);
    ReportLink link(controller, TRANSFER_SIDE_CLIENT);
    ASSERT_TRUE(store.setPeerSeed(1, 0x1234));
    for (int round = 0; round <= 2 * TcpReportHelper::kMaxTokenResets + 1; ++round) {
        uint64_t seed = 0;
        ASSERT_TRUE(store.takeTransferSeed(1, seed));
        ASSERT_TRUE(store.confirmTransferSeed(seed));
        ResumeInfo running;
        ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, running)) << "round " << round;
        // The connection that carried the request is reset.
        store.releaseTransferSeed(seed);

        PObject header;
        header["command"] = static_cast<uint32_t>(C_REPORT);
        header["report"]["token"] = running.token;
        header["report"]["error_code"] = static_cast<uint32_t>(ProjectVardo::ERR_INVALID_TOKEN);
        ASSERT_TRUE(writeObject(link.peer, header));
        ResumeInfo info;
        ASSERT_TRUE(controller.pumpUntil([&] {
            return store.getResumeInfoFromResumeId(task.resume_id, info) &&
                   (info.token != running.token || info.local_state == ResumeInfo::RI_ERROR);
        })) << "round " << round << ": the refusal was not applied within 20 s";
        ASSERT_EQ(ResumeInfo::RI_WAITING, info.local_state) << "round " << round << ": given up with "
                                                              << info.error;
        EXPECT_EQ(ProjectVardo::ERR_OK, info.error);
        EXPECT_EQ(4u, info.progress) << "round " << round;
        ASSERT_EQ(1u, info.fragments.size()) << "round " << round << ": what it received was dropped";
        EXPECT_EQ(4u, info.fragments[0].end);
    }
}

// Each report kind applied to a task of the local store; reports are applied
// in the order they arrive, so a last "done" report marks the end.
TEST(TcpReportRole, ReportsChangeTheirTasks)
{
    struct Row {
        const char* name;
        ResumeInfo::State stored_state;
        int32_t stored_error;
        std::function<void(PObject&)> fill;  // the report's kind keys
        bool removed;
        ResumeInfo::State local_state;
        ResumeInfo::State remote_state;
        int32_t error;
        size_t fragments;
    };
    using R = ResumeInfo;
    const int32_t kIo = ProjectVardo::ERR_IO;
    const Row rows[] = {
        {"status wins over error_code", R::RI_RUNNING, 0,
         [](PObject& r) { r["error_code"] = 3u; r["status"] = "done"; }, false, R::RI_DONE, R::RI_WAITING, 0, 0},
        {"fragments keep a pause", R::RI_PAUSED, 0,
         [](PObject& r) {
             PObject range;
             range["begin"] = 0u;
             range["end"] = 40u;
             r["fragments"].asArray().push_back(range);
         },
         false, R::RI_PAUSED, R::RI_WAITING, 0, 1},
        {"fragments make a running task wait", R::RI_RUNNING, 0,
         [](PObject& r) { r["fragments"].asArray(); }, false, R::RI_WAITING, R::RI_WAITING, 0, 0},
        // The answer to the question of a push that broke.
        {"fragments answer a broken push", R::RI_RUNNING, kIo,
         [](PObject& r) {
             PObject range;
             range["begin"] = 0u;
             range["end"] = 60u;
             r["fragments"].asArray().push_back(range);
         },
         false, R::RI_WAITING, R::RI_WAITING, 0, 1},
        {"fragments leave a failed task failed", R::RI_ERROR, kIo, [](PObject& r) { r["fragments"].asArray(); },
         false, R::RI_ERROR, R::RI_WAITING, kIo, 0},
        // Row 5, whose token is being sent: a word on an earlier push is left aside.
        {"fragments for a task being sent", R::RI_RUNNING, 0,
         [](PObject& r) {
             PObject range;
             range["begin"] = 0u;
             range["end"] = 10u;
             r["fragments"].asArray().push_back(range);
         },
         false, R::RI_RUNNING, R::RI_WAITING, 0, 0},
        {"pause", R::RI_RUNNING, 0, [](PObject& r) { r["pause"] = false; }, false, R::RI_RUNNING, R::RI_PAUSED, 0, 0},
        {"abort", R::RI_RUNNING, 0, [](PObject& r) { r["abort"] = true; }, true, R::RI_RUNNING, R::RI_WAITING, 0, 0},
        {"disk full there", R::RI_RUNNING, 0, [](PObject& r) { r["error_code"] = 3u; }, false, R::RI_ERROR,
         R::RI_ERROR, ProjectVardo::ERR_REMOTE_DISKFULL, 0},
        {"too big there", R::RI_RUNNING, 0, [](PObject& r) { r["error_code"] = 4u; }, false, R::RI_ERROR,
         R::RI_ERROR, ProjectVardo::ERR_REMOTE_FBIG, 0},
        {"no such file", R::RI_RUNNING, 0, [](PObject& r) { r["error_code"] = 11u; }, false, R::RI_ERROR,
         R::RI_ERROR, ProjectVardo::ERR_NO_SUCH_FILE, 0},
        {"paused there keeps the error", R::RI_RUNNING, kIo, [](PObject& r) { r["error_code"] = 13u; }, false,
         R::RI_ERROR, R::RI_PAUSED, kIo, 0},
        {"unlisted code", R::RI_RUNNING, 0, [](PObject& r) { r["error_code"] = 7u; }, false, R::RI_ERROR,
         R::RI_ERROR, ProjectVardo::ERR_SYS, 0},
        {"code past 32 bits", R::RI_RUNNING, 0, [](PObject& r) { r["error_code"] = (1ull << 32) + 3; }, false,
         R::RI_ERROR, R::RI_ERROR, ProjectVardo::ERR_SYS, 0},
    };
    TestController controller;
    controller.being_sent.insert(500 + 5);  // the row "fragments for a task being sent"
    VardoCoreManager& store = *controller.getManager();
    ReportLink link(controller);
    auto addTask = [&](token_t token, ResumeInfo::State state, int32_t error) {
        ResumeInfo task;
        task.peer_id = 1;
        task.command = C_PUSH;
        task.total = 100;
        task.token = token;
        task.local_state = state;
        task.error = error;
        ::addTask(store, task);
        return task.resume_id;
    };
    auto send = [&](PObject report) {
        PObject header;
        header["command"] = static_cast<uint32_t>(C_REPORT);
        header["report"] = report;
        ASSERT_TRUE(writeObject(link.peer, header));
    };
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const token_t token = 500 + i;
        ids.push_back(addTask(token, rows[i].stored_state, rows[i].stored_error));
        PObject report;
        report["token"] = token;
        rows[i].fill(report);
        send(report);
    }
    // Aborts of tokens the store does not know: remembered unless the token is 0.
    PObject abort_unknown;
    abort_unknown["token"] = 9999u;
    abort_unknown["abort"] = true;
    send(abort_unknown);
    PObject abort_zero;
    abort_zero["token"] = 0u;
    abort_zero["abort"] = true;
    send(abort_zero);
    const uint64_t last = addTask(900, ResumeInfo::RI_RUNNING, 0);
    PObject done;
    done["token"] = 900u;
    done["status"] = "done";
    send(done);
    // Finished and removed tasks leave the list for the done list.
    std::map<uint64_t, ResumeInfo> finished;
    ASSERT_TRUE(controller.pumpUntil([&] {
        std::vector<ResumeInfo> taken;
        store.consumeDoneTasks(taken);
        for (const ResumeInfo& info : taken)
            finished[info.resume_id] = info;
        return finished.count(last) == 1;
    }));

    for (size_t i = 0; i < ids.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        ResumeInfo info;
        const bool listed = store.getResumeInfoFromResumeId(ids[i], info);
        EXPECT_EQ(row.removed || row.local_state == ResumeInfo::RI_DONE, !listed);
        if (row.removed)
            continue;
        if (!listed)
            info = finished[ids[i]];
        EXPECT_EQ(row.local_state, info.local_state);
        EXPECT_EQ(row.remote_state, info.remote_state);
        EXPECT_EQ(row.error, info.error);
        EXPECT_EQ(row.fragments, info.fragments.size());
    }
    PObject dump;
    store.debugVCM(dump);
    std::vector<uint64_t> marked;
    for (const PObject& mark : dump["m_aborted_token"].asArray())
        marked.push_back(mark["token"].asUInt64());
    EXPECT_EQ(std::vector<uint64_t>{9999}, marked);
    EXPECT_FALSE(link.transfer->isAborted());

    // A header without "report" ends the connection.
    PObject stray;
    stray["command"] = static_cast<uint32_t>(C_REPORT);
    ASSERT_TRUE(writeObject(link.peer, stray));
    ASSERT_TRUE(controller.pumpUntil([&] { return link.transfer->isAborted(); }));
    EXPECT_EQ(ProjectVardo::ERR_SYS, link.transfer->getLastError());
}

TEST(TcpReportRole, RefusedTokenRestartsATaskOnlyAFewTimes)
{
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PUSH;
    task.total = 10;
    task.path_from = "/nonexistent";
    ::addTask(store, task);

    ReportLink link(controller, TRANSFER_SIDE_CLIENT);
    // Each try's token is taken from a connection that is still up: the
    // other end's refusal is then its word on the task.
    uint64_t seed = 0;
    ASSERT_TRUE(store.setPeerSeed(1, 0x1234) && store.takeTransferSeed(1, seed));
    for (int round = 0; round <= TcpReportHelper::kMaxTokenResets; ++round) {
        token_t token = 0;
        ASSERT_TRUE(store.takeToken(seed, token));
        ResumeInfo current;
        ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, current));
        current.token = token;
        current.progress = 5;
        TaskLifecycle(&store).replacedRecord(current, TaskLifecycle::STARTED, "scheduled with a new token");

        PObject header;
        header["command"] = static_cast<uint32_t>(C_REPORT);
        header["report"]["token"] = token;
        header["report"]["error_code"] = static_cast<uint32_t>(round % 2 ? 9 : 8);
        ASSERT_TRUE(writeObject(link.peer, header));
        ASSERT_TRUE(controller.pumpUntil([&] {
            ResumeInfo info;
            return store.getResumeInfoFromResumeId(task.resume_id, info) &&
                   (info.token != token || info.local_state == ResumeInfo::RI_ERROR);
        }));
        if (round == TcpReportHelper::kMaxTokenResets) {
            ResumeInfo info;
            store.getResumeInfoFromResumeId(task.resume_id, info);
            EXPECT_EQ(ResumeInfo::RI_ERROR, info.local_state);
        } else {
            ResumeInfo info;
            store.getResumeInfoFromResumeId(task.resume_id, info);
            EXPECT_EQ(ResumeInfo::RI_WAITING, info.local_state);
            EXPECT_EQ(0u, info.progress);
            EXPECT_EQ(ProjectVardo::ERR_OK, info.error);
        }
    }
    ResumeInfo last;
    ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, last));
    EXPECT_EQ(ResumeInfo::RI_ERROR, last.local_state);
    EXPECT_EQ(ProjectVardo::ERR_INVALID_TOKEN + (TcpReportHelper::kMaxTokenResets % 2),
              last.error);
}

// The client refuses a token it holds no task under (its download ended,
// or went on under another token): the serving end's record of the task
// ends at once, a download's source and an upload's received part with it.
// It is never started again here, under a token of the server's choosing
// that the client never asked with and would refuse again.
TEST(TcpReportRole, TheServingEndsTaskRefusedByItsTokenEnds)
{
    qm_test::TempDir dir("serving-refused");
    for (const uint64_t code : {uint64_t(ProjectVardo::ERR_INVALID_TOKEN), uint64_t(ProjectVardo::ERR_TOKEN_COLLISION)}) {
        for (const Command command : {C_PUSH, C_PULL}) {
            SCOPED_TRACE(std::string(command == C_PUSH ? "a download served" : "an upload received") + ", code " +
                         std::to_string(code));
            TestController controller;
            VardoCoreManager& store = *controller.getManager();
            ReportLink link(controller);
            uint64_t seed = 0;
            ASSERT_TRUE(store.setPeerSeed(1, 0x5eed) && store.takeTransferSeed(1, seed));
            ASSERT_TRUE(store.confirmTransferSeed(seed));
            token_t token = 0;
            ASSERT_TRUE(store.takeToken(seed, token));
            ResumeInfo task;
            task.peer_id = 1;
            task.command = command;
            task.total = 100;
            task.token = token;
            task.local_state = ResumeInfo::RI_RUNNING;
            task.path_from = dir.file("source");
            task.path_to = dir.file("received");
            if (command == C_PULL) {
                task.temp_path = dir.file("received-part.vexofm");
                ASSERT_TRUE(qm_test::writeFile(task.temp_path.c_str_utf8(), std::string(40, 'x')));
                task.fragments.push_back({0, 40});
            }
            ::addTask(store, task);

            PObject header;
            header["command"] = static_cast<uint32_t>(C_REPORT);
            header["report"]["token"] = static_cast<uint64_t>(token);
            header["report"]["error_code"] = code;
            ASSERT_TRUE(writeObject(link.peer, header));
            ResumeInfo info;
            ASSERT_TRUE(controller.pumpUntil([&] {
                return !store.getResumeInfoFromResumeId(task.resume_id, info) || info.token != token;
            })) << "waited for the refusal to reach the task";
            EXPECT_FALSE(store.getResumeInfoFromResumeId(task.resume_id, info))
                << "still listed: state " << info.local_state << ", token " << info.token;
            ResumeInfo next;
            EXPECT_FALSE(store.getNextWaitingInfo(seed, 0, next)) << "started again under token " << next.token;
            if (command == C_PULL) {
                EXPECT_FALSE(std::filesystem::exists(task.temp_path.c_str_utf8()));
            }
            EXPECT_FALSE(link.transfer->isAborted());
        }
    }
}

// A task that spent a restart budget on the other end's words stays failed
// when the next such word comes and when its peer is cut off and comes
// back, in this run and in a later one that kept the store's records but
// none of the counts.
TEST(TcpReportRole, AGivenUpTaskStaysFailedPastTheNextWordAndAReconnect)
{
    const struct {
        const char* name;
        ProjectVardo::ErrorCode code;
        int limit;
    } kBudgets[] = {
        {"refused token", ProjectVardo::ERR_INVALID_TOKEN, TcpReportHelper::kMaxTokenResets},
        {"source changed", ProjectVardo::ERR_SOURCE_CHANGED, TaskLifecycle::kMaxSourceRestarts},
    };
    for (const auto& budget : kBudgets) {
        for (const bool later_run : {false, true}) {
            SCOPED_TRACE(std::string(budget.name) + (later_run ? ", a later run" : ", the same run"));
            TestController controller;
            VardoCoreManager& store = *controller.getManager();
            // The client decides what a changed source means.
            ReportLink link(controller, TRANSFER_SIDE_CLIENT);
            auto addTask = [&](token_t token) {
                ResumeInfo task;
                task.peer_id = 1;
                task.command = C_PUSH;
                task.total = 10;
                task.token = token;
                task.local_state = ResumeInfo::RI_RUNNING;
                task.path_from = "/nonexistent";
                ::addTask(store, task);
                return task.resume_id;
            };
            // The word, then a marker task's end: once the marker has left
            // the list, the word has been taken in.
            token_t marker = 5000;
            auto say = [&](token_t token) {
                const uint64_t marker_id = addTask(++marker);
                PObject word;
                word["command"] = static_cast<uint32_t>(C_REPORT);
                word["report"]["token"] = token;
                word["report"]["error_code"] = static_cast<uint32_t>(budget.code);
                PObject done;
                done["command"] = static_cast<uint32_t>(C_REPORT);
                done["report"]["token"] = marker;
                done["report"]["status"] = "done";
                ASSERT_TRUE(writeObject(link.peer, word) && writeObject(link.peer, done));
                ASSERT_TRUE(controller.pumpUntil([&] {
                    ResumeInfo info;
                    return !store.getResumeInfoFromResumeId(marker_id, info);
                }));
            };
            const uint64_t id = addTask(0);
            ResumeInfo task;
            // Tokens of a connection that is still up (see above).
            uint64_t seed = 0;
            ASSERT_TRUE(store.setPeerSeed(1, 0x1234) && store.takeTransferSeed(1, seed));
            for (int round = 0; round <= budget.limit; ++round) {
                ASSERT_TRUE(store.getResumeInfoFromResumeId(id, task));
                ASSERT_NE(ResumeInfo::RI_ERROR, task.local_state) << "given up at round " << round;
                ASSERT_TRUE(store.takeToken(seed, task.token));
                ASSERT_TRUE(TaskLifecycle(&store).replacedRecord(task, TaskLifecycle::STARTED, "sent again"));
                say(task.token);
            }
            ASSERT_TRUE(store.getResumeInfoFromResumeId(id, task));
            ASSERT_EQ(ResumeInfo::RI_ERROR, task.local_state);
            EXPECT_EQ(budget.code, task.error);
            EXPECT_TRUE(task.given_up);
            if (later_run)
                TaskLifecycle::forgetStore(&store);

            say(task.token);
            ResumeInfo after;
            ASSERT_TRUE(store.getResumeInfoFromResumeId(id, after));
            EXPECT_EQ(ResumeInfo::RI_ERROR, after.local_state) << "restarted by the next word";
            EXPECT_EQ(budget.code, after.error);
            store.updateDisconnectedInfo(1);
            store.resumeAllInfoByPeerId(1);
            ASSERT_TRUE(store.getResumeInfoFromResumeId(id, after));
            EXPECT_EQ(ResumeInfo::RI_ERROR, after.local_state) << "revived by its peer's return";
        }
    }
}

// What the server received of an upload, and what a word of the client
// does to it: a pause there keeps it for the resume, a failure there drops
// it, and a word from a peer the task is not of does nothing at all (tokens
// are found by value, and another client could name one).
TEST(TcpReportRole, WhatArrivedStaysForAPauseAndOnlyTheTasksPeerIsHeard)
{
    const struct {
        const char* name;
        uint64_t task_peer;
        ProjectVardo::ErrorCode code;
        bool kept;
        ResumeInfo::State local_state;
    } rows[] = {
        {"paused there", 1, ProjectVardo::ERR_JOB_PAUSED, true, ResumeInfo::RI_ERROR},
        {"failed there", 1, ProjectVardo::ERR_NO_SUCH_FILE, false, ResumeInfo::RI_ERROR},
        {"another peer's word", 2, ProjectVardo::ERR_NO_SUCH_FILE, true, ResumeInfo::RI_RUNNING},
        {"another peer's pause", 2, ProjectVardo::ERR_JOB_PAUSED, true, ResumeInfo::RI_RUNNING},
    };
    qm_test::TempDir dir("qm-report-held");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ReportLink link(controller);  // the server's end, of peer 1
        const std::string temp = dir.file(std::string(row.name) + ".part");
        std::ofstream(temp) << std::string(40, 'x');
        ResumeInfo task;
        task.peer_id = row.task_peer;
        task.command = C_PULL;
        task.total = 100;
        task.token = 700;
        task.local_state = ResumeInfo::RI_RUNNING;
        task.temp_path = ustring(temp);
        task.fragments = {{0, 40}};
        ::addTask(store, task);
        ResumeInfo marker;
        marker.peer_id = 1;
        marker.command = C_PULL;
        marker.total = 1;
        marker.token = 701;
        marker.local_state = ResumeInfo::RI_RUNNING;
        ::addTask(store, marker);

        PObject word;
        word["command"] = static_cast<uint32_t>(C_REPORT);
        word["report"]["token"] = task.token;
        word["report"]["error_code"] = static_cast<uint32_t>(row.code);
        PObject done;
        done["command"] = static_cast<uint32_t>(C_REPORT);
        done["report"]["token"] = marker.token;
        done["report"]["status"] = "done";
        ASSERT_TRUE(writeObject(link.peer, word) && writeObject(link.peer, done));
        ASSERT_TRUE(controller.pumpUntil([&] {
            ResumeInfo info;
            return !store.getResumeInfoFromResumeId(marker.resume_id, info);
        })) << "the marker's end after the word";

        ResumeInfo after;
        ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, after));
        EXPECT_EQ(row.local_state, after.local_state);
        EXPECT_EQ(row.kept ? 1u : 0u, after.fragments.size());
        EXPECT_EQ(row.kept, !after.temp_path.empty());
        EXPECT_EQ(row.kept, std::filesystem::exists(temp)) << "the received part on disk";
    }
}

TEST(TcpReportRole, FragmentsOutsideTheFileAreNotTrusted)
{
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PUSH;
    task.total = 100;
    task.token = 77;
    task.local_state = ResumeInfo::RI_RUNNING;
    ::addTask(store, task);

    ReportLink link(controller);
    PObject header;
    header["command"] = static_cast<uint32_t>(C_REPORT);
    PObject::array_type& reported = header["report"]["fragments"].asArray();
    const uint64_t ranges[][2] = {{0, 10}, {50, 40}, {90, 101}, {20, 30}, {~0ull - 5, ~0ull}};
    for (const auto& r : ranges) {
        PObject range;
        range["begin"] = r[0];
        range["end"] = r[1];
        reported.push_back(range);
    }
    reported.push_back(PObject("not a range"));
    header["report"]["token"] = static_cast<uint64_t>(77);
    ASSERT_TRUE(writeObject(link.peer, header));
    ASSERT_TRUE(controller.pumpUntil([&] {
        ResumeInfo info;
        return store.getResumeInfoFromResumeId(task.resume_id, info) && !info.fragments.empty();
    }));
    ResumeInfo info;
    ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
    const std::vector<FileFragment> expected = {{0, 10}, {20, 30}};
    EXPECT_EQ(expected, info.fragments);

    // A flood of ranges is cut to what is kept; the rest is simply sent again.
    PObject flood;
    for (uint64_t i = 0; i < 3 * TcpReportHelper::kMaxReportedFragments; ++i) {
        PObject range;
        range["begin"] = i;
        range["end"] = i + 1;
        flood.asArray().push_back(range);
    }
    EXPECT_EQ(TcpReportHelper::kMaxReportedFragments,
              TcpReportHelper::validFragments(flood, ~0ull).asArray().size());
    EXPECT_TRUE(TcpReportHelper::validFragments(PObject("x"), 10).asArray().empty());
}

// The other end keeps each report it wrote for a while and sends it again
// when the connection is lost, not knowing whether it arrived. One that
// comes for a task ended here since (done, or started again under another
// token) is a normal event on a link with faults: it is dropped without an
// error line. A report on a token this end never held still writes one.
TEST(TcpReportRole, AReportSentAgainForATaskEndedHereIsDroppedWithoutAnError)
{
    qm_test::LogCapture log;
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ReportLink link(controller);
    auto addRunning = [&](token_t token) {
        ResumeInfo task;
        task.peer_id = 1;
        task.command = C_PUSH;
        task.total = 100;
        task.token = token;
        task.local_state = ResumeInfo::RI_RUNNING;
        ::addTask(store, task);
        return task.resume_id;
    };
    auto report = [](token_t token, const char* kind, uint64_t value) {
        PObject header;
        header["command"] = static_cast<uint32_t>(C_REPORT);
        header["report"]["token"] = token;
        if (std::string(kind) == "status")
            header["report"]["status"] = "done";
        else
            header["report"][kind] = value;
        return header;
    };
    // Each batch ends with a marker task's "done": once the marker has left
    // the list, the batch has been taken in.
    token_t marker = 5000;
    auto say = [&](std::vector<PObject> batch) {
        const uint64_t marker_id = addRunning(++marker);
        batch.push_back(report(marker, "status", 0));
        for (const PObject& header : batch)
            ASSERT_TRUE(writeObject(link.peer, header));
        ASSERT_TRUE(controller.pumpUntil([&] {
            ResumeInfo info;
            return !store.getResumeInfoFromResumeId(marker_id, info);
        })) << "waited for the reports to be taken in";
    };
    const uint64_t done_id = addRunning(700);
    const uint64_t refused_id = addRunning(701);
    const std::vector<PObject> first = {report(700, "status", 0),
                                        report(701, "error_code", ProjectVardo::ERR_INVALID_TOKEN)};
    say(first);
    ResumeInfo info;
    ASSERT_FALSE(store.getResumeInfoFromResumeId(done_id, info)) << "the first done ends the task";
    ASSERT_FALSE(store.getResumeInfoFromResumeId(refused_id, info)) << "the serving end's record ends";
    const std::string before = log.text();

    // The same words again, as a new connection brings them.
    say(first);
    EXPECT_TRUE(qm_test::linesWith(log.text().substr(before.size()), "[ERROR]").empty()) << log.text().substr(before.size());
    // A word of no kind only tries the connection: its token is not looked up.
    PObject nothing;
    nothing["command"] = static_cast<uint32_t>(C_REPORT);
    nothing["report"]["token"] = static_cast<uint64_t>(0);
    say({nothing});
    EXPECT_TRUE(qm_test::linesWith(log.text().substr(before.size()), "[ERROR]").empty()) << log.text().substr(before.size());

    say({report(9999, "status", 0)});
    const std::vector<std::string> errors = qm_test::linesWith(log.text().substr(before.size()), "[ERROR]");
    ASSERT_EQ(1u, errors.size()) << log.text();
    EXPECT_NE(std::string::npos, errors[0].find("Drop report")) << errors[0];
    EXPECT_FALSE(link.transfer->isAborted());
}

// A connection lost with reports written into it puts back those that may
// not have arrived: every "done", abort and error, which end a task at the
// other end, and the report of what is held and the pause only while the
// task is still where they left it here. A pause sent again after the task
// was resumed under the same token would stop it at the other end; holdings
// of a task ended or started again under another token speak of nothing.
// A word of no kind, which only tried the connection, is not put back.
// What is put back reaches the other end over the next connection.
TEST(TcpReportRole, ReportsOnTheCourseOfATaskThatWentOnAreNotSentAgain)
{
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    auto addTask = [&](token_t token, ResumeInfo::State state) {
        ResumeInfo task;
        task.peer_id = 1;
        task.command = C_PULL;
        task.total = 100;
        task.token = token;
        task.local_state = state;
        ::addTask(store, task);
    };
    auto queue = [&](token_t token, const char* kind) {
        PObject report;
        report["token"] = token;
        if (std::string(kind) == "fragments") {
            PObject range;
            range["begin"] = uint64_t(0);
            range["end"] = uint64_t(40);
            report["fragments"].asArray().push_back(range);
        } else if (std::string(kind) == "status") {
            report["status"] = "done";
        } else if (std::string(kind) == "error_code") {
            report["error_code"] = static_cast<uint32_t>(ProjectVardo::ERR_LOCAL_DISKFULL);
        } else {
            report[kind] = true;
        }
        controller.reports.push_back(report);
    };
    addTask(10, ResumeInfo::RI_PAUSED);   // still paused
    addTask(11, ResumeInfo::RI_RUNNING);  // resumed since
    addTask(13, ResumeInfo::RI_WAITING);  // still receiving
    queue(10, "pause");
    queue(11, "pause");
    queue(12, "fragments");  // no task holds 12 any more
    queue(13, "fragments");
    queue(14, "status");     // a download done here: the other end must hear
    queue(15, "abort");      // removed here: likewise
    queue(16, "error_code"); // failed here: likewise
    PObject nothing;         // tried the lost connection: done with it
    nothing["token"] = uint64_t(0);
    controller.reports.push_back(nothing);
    {
        ReportLink lost(controller, TRANSFER_SIDE_CLIENT);
        writeAllReports(controller, lost.transfer->getHelper());
        lost.transfer->abort();
    }
    std::vector<uint64_t> requeued;
    for (const PObject& report : controller.reports)
        requeued.push_back(report["token"].asUInt64());
    EXPECT_EQ((std::vector<uint64_t>{10, 13, 14, 15, 16}), requeued);

    ReportLink next(controller, TRANSFER_SIDE_CLIENT);
    writeAllReports(controller, next.transfer->getHelper());
    std::vector<uint64_t> arrived;
    PSocketStream stream;
    stream.SetSocket(next.peer);
    for (size_t i = 0; i < requeued.size(); ++i) {
        PObject item;
        while (stream.GetNextAvailibleReceivedObject(item) != PSocketStream::ERR_OK)
            ASSERT_EQ(PSocketStream::ERR_OK, stream.Recv(65536));
        arrived.push_back(item["report"]["token"].asUInt64());
    }
    EXPECT_EQ(requeued, arrived) << "the reports put back go out over the next connection";
}

// A word on what the receiver holds of an upload is taken only when it is
// no older than the bytes this end pushed since the word it last took (its
// progress ran past that word): a kept report sent again, or one that
// crossed a push, would send the push's bytes again. Such a word makes the
// next push ask instead, and the answer, written after that ask went out,
// is taken whatever it holds.
TEST(TcpReportRole, AHeldFigureOlderThanThePushSinceMakesTheNextPushAsk)
{
    struct Row {
        const char* name;
        uint64_t word_end;      // the receiver's last word taken: [0, word_end)
        uint64_t progress;      // what this end pushed and saw acknowledged since
        int32_t error;
        uint64_t reported_end;  // the word arriving: [0, reported_end)
        bool taken;
    };
    const int32_t kIo = ProjectVardo::ERR_IO;
    const Row rows[] = {
        {"a word older than the push since", 20, 90, 0, 20, false},
        {"a word older than the broken push since", 20, 70, kIo, 40, false},
        {"the word showing every byte pushed", 20, 90, 0, 90, true},
        {"the answer to the ask that went out", 20, 20, kIo, 20, true},
        {"the answer after the ask, holding less", 40, 40, kIo, 10, true},
        {"no push since the last word", 20, 20, 0, 10, true},
    };
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ReportLink link(controller);
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        ResumeInfo task;
        task.peer_id = 1;
        task.command = C_PUSH;
        task.total = 100;
        task.token = 600 + i;
        task.local_state = ResumeInfo::RI_RUNNING;
        task.error = rows[i].error;
        task.fragments = {{0, rows[i].word_end}};
        task.progress = rows[i].progress;
        ::addTask(store, task);
        ids.push_back(task.resume_id);
        PObject header;
        header["command"] = static_cast<uint32_t>(C_REPORT);
        header["report"]["token"] = static_cast<uint64_t>(task.token);
        PObject range;
        range["begin"] = 0u;
        range["end"] = rows[i].reported_end;
        header["report"]["fragments"].asArray().push_back(range);
        ASSERT_TRUE(writeObject(link.peer, header));
    }
    ASSERT_TRUE(controller.pumpUntil([&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (!store.getResumeInfoFromResumeId(id, info) || info.local_state != ResumeInfo::RI_WAITING)
                return false;
        }
        return true;
    })) << "not every upload waits again after its word";
    for (size_t i = 0; i < ids.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        ResumeInfo info;
        ASSERT_TRUE(store.getResumeInfoFromResumeId(ids[i], info));
        const TcpActiveHelper::Region next = TcpActiveHelper::regionToSend(info);
        if (row.taken) {
            EXPECT_EQ((std::vector<FileFragment>{{0, row.reported_end}}), info.fragments);
            EXPECT_EQ(row.reported_end, info.progress);
            EXPECT_EQ(ProjectVardo::ERR_OK, info.error);
            EXPECT_EQ(row.reported_end, next.offset) << "the next push starts at the word's hole";
        } else {
            EXPECT_EQ((std::vector<FileFragment>{{0, row.word_end}}), info.fragments) << "the older word was taken";
            EXPECT_EQ(kIo, info.error);
            EXPECT_EQ(0u, next.length) << "the next push sends the hole again instead of asking";
        }
    }
}

// Progress write-back: ranges merge into the last fragment only, a reversed
// range changes nothing, and the store hears at most once a second unless
// the update is forced.

}  // namespace
