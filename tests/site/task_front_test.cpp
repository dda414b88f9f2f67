// The windows' front of the engine over a real task store, with the core's
// steps beside it: new tasks enter waiting or failed with their reason and
// nothing else, tasks come back as views in the windows' words, read off the
// caller's thread, and an ask never waits on the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "engine-control.h"
#include "task-front.h"

namespace {

// A page as a window reads it: asked of the front, answered from its thread.
TaskTotals readPage(TaskFront& front, const TaskPage& page, std::vector<TaskView>& tasks)
{
    // Each call takes a fresh asker id, so the filter at 743 ignores answers meant for earlier
    // calls or other askers.
    static std::atomic<uint64_t> last_asker{0};
    const uint64_t asker = ++last_asker;
    std::mutex mutex;
    std::condition_variable answered;
    bool got = false;  // guarded by mutex
    TaskPageAnswer answer;
    // Connected before askPage so that an early answer is not missed. Without a context object,
    // the lambda runs on the emitting thread, hence the mutex and condition variable.
    const QMetaObject::Connection connection =
        QObject::connect(&front, &TaskFront::sigPageRead, [&](const TaskPageAnswer& read) {
            if (read.asker != asker)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            answer = read;
            got = true;
            answered.notify_all();
        });
    front.askPage(asker, page);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits at most 10 s. On timeout, got stays false, the expectation at 756 fails, and a
        // default answer is returned.
        answered.wait_for(lock, std::chrono::seconds(10), [&] { return got; });
    }
    QObject::disconnect(connection);
    EXPECT_TRUE(got) << "the page was not read within 10 s";
    tasks = answer.tasks;
    return answer.totals;
}

class TaskFrontTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_store exists before the service, front and
    // control that take its address. They are destroyed before it.
    TaskFrontTest()
        : m_store(new VardoCoreManagerImplLock(), EngineClock()), m_service(&m_store), m_front(&m_store, &m_service),
          m_control(&m_store, &m_service)
    {
    }

    // Reads the stored record back; a missing id fails the expectation and returns a default
    // record.
    ResumeInfo stored(uint64_t resume_id)
    {
        ResumeInfo info;
        EXPECT_TRUE(m_store.getResumeInfoFromResumeId(resume_id, info)) << resume_id;
        return info;
    }

    VardoCoreManager m_store;
    TransferService m_service;  // never started: the steps below send it nothing
    TaskFront m_front;
    EngineControl m_control;  // the core's steps: tasks in, the finished ones out
};

TEST_F(TaskFrontTest, NewTasksEnterWaitingOrFailedWithTheirReasonAndNothingElse)
{
    // Two ordinary tasks and two failed uploads for peer 7. The page lists them in the order
    // added, which the rows below follow.
    m_control.add(7, {NewTask::download(7, "/share/a.txt", "/tmp/a.txt", 1000),
                 NewTask::upload(7, "/tmp/b.txt", "/share/b.txt", 20, 1700000000000000ull),
                 NewTask::failedUpload(7, "/tmp/gone", "/share/gone", NewTask::NT_SOURCE_GONE),
                 NewTask::failedUpload(7, "/tmp/locked", "/share/locked", NewTask::NT_SOURCE_UNREADABLE)});
    std::vector<TaskView> tasks;
    const TaskTotals totals = readPage(m_front, TaskPage(), tasks);
    ASSERT_EQ(totals.total, 4);
    ASSERT_EQ(tasks.size(), 4u);

    struct Row {
        const char* name;
        Command command;
        ResumeInfo::State state;
        int32_t error;
        uint64_t total;
        uint64_t mtime;
        TaskView::State shown;
    };
    // A failed upload enters RI_ERROR with total 0: NT_SOURCE_GONE is stored as ERR_NO_SUCH_FILE
    // and NT_SOURCE_UNREADABLE as ERR_SYS. Every other field starts at zero or empty, and the
    // remote state is waiting.
    const Row rows[] = {
        {"download", C_PULL, ResumeInfo::RI_WAITING, ProjectVardo::ERR_OK, 1000, 0, TaskView::TV_WAITING},
        {"upload", C_PUSH, ResumeInfo::RI_WAITING, ProjectVardo::ERR_OK, 20, 1700000000000000ull,
         TaskView::TV_WAITING},
        {"gone source", C_PUSH, ResumeInfo::RI_ERROR, ProjectVardo::ERR_NO_SUCH_FILE, 0, 0, TaskView::TV_FAILED},
        {"unreadable source", C_PUSH, ResumeInfo::RI_ERROR, ProjectVardo::ERR_SYS, 0, 0, TaskView::TV_FAILED},
    };
    for (size_t i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        const ResumeInfo info = stored(tasks[i].resumeId());
        EXPECT_EQ(info.peer_id, 7u) << row.name;
        EXPECT_EQ(info.command, row.command) << row.name;
        EXPECT_EQ(info.local_state, row.state) << row.name;
        EXPECT_EQ(info.remote_state, ResumeInfo::RI_WAITING) << row.name;
        EXPECT_EQ(info.user_action, ResumeInfo::UA_NONE) << row.name;
        EXPECT_EQ(info.error, row.error) << row.name;
        EXPECT_EQ(info.total, row.total) << row.name;
        EXPECT_EQ(info.mtime, row.mtime) << row.name;
        EXPECT_EQ(info.progress, 0u) << row.name;
        EXPECT_EQ(info.token, 0u) << row.name;
        EXPECT_FALSE(info.given_up) << row.name;
        EXPECT_TRUE(info.temp_path.empty()) << row.name;

        EXPECT_EQ(tasks[i].state(), row.shown) << row.name;
        EXPECT_EQ(tasks[i].isDownload(), row.command == C_PULL) << row.name;
        EXPECT_EQ(tasks[i].error(), row.error) << row.name;
        EXPECT_EQ(tasks[i].pathFrom(), std::string(info.path_from.c_str_utf8())) << row.name;
    }
    // count takes an optional list of peer ids; peer 8 holds nothing.
    EXPECT_EQ(m_front.count(), 4);
    EXPECT_EQ(m_front.count({7}), 4);
    EXPECT_EQ(m_front.count({8}), 0);
}

TEST_F(TaskFrontTest, ViewsSpeakTheWindowsWords)
{
    struct Row {
        const char* name;
        ResumeInfo::State state;
        ResumeInfo::UserAction action;
        bool given_up;
        TaskView::State shown;
        TaskView::Asked asked;
        bool shown_given_up;
    };
    // RI_UDP_PENDING shows as waiting, and UA_ABORT shows as a clear request. The given-up mark
    // shows only in the error state, as the running row with given_up set reveals, and the view
    // agrees with TaskLifecycle::isGivenUp.
    const Row rows[] = {
        {"waiting", ResumeInfo::RI_WAITING, ResumeInfo::UA_NONE, false, TaskView::TV_WAITING,
         TaskView::TV_ASKED_NONE, false},
        {"pending is waiting", ResumeInfo::RI_UDP_PENDING, ResumeInfo::UA_NONE, false, TaskView::TV_WAITING,
         TaskView::TV_ASKED_NONE, false},
        {"running, pause asked", ResumeInfo::RI_RUNNING, ResumeInfo::UA_PAUSE, false, TaskView::TV_RUNNING,
         TaskView::TV_ASKED_PAUSE, false},
        {"paused, start asked", ResumeInfo::RI_PAUSED, ResumeInfo::UA_START, false, TaskView::TV_PAUSED,
         TaskView::TV_ASKED_START, false},
        {"error given up", ResumeInfo::RI_ERROR, ResumeInfo::UA_NONE, true, TaskView::TV_FAILED,
         TaskView::TV_ASKED_NONE, true},
        {"removed", ResumeInfo::RI_FAILED, ResumeInfo::UA_ABORT, false, TaskView::TV_FAILED,
         TaskView::TV_ASKED_CLEAR, false},
        {"mark without an error is no give-up", ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE, true,
         TaskView::TV_RUNNING, TaskView::TV_ASKED_NONE, false},
        {"done", ResumeInfo::RI_DONE, ResumeInfo::UA_NONE, false, TaskView::TV_DONE, TaskView::TV_ASKED_NONE, false},
    };
    for (const Row& row : rows) {
        ResumeInfo info;
        info.resume_id = 3;
        info.peer_id = 9;
        info.command = C_PUSH;
        info.local_state = row.state;
        info.user_action = row.action;
        info.given_up = row.given_up;
        const TaskView view = TaskView::of(info);
        EXPECT_EQ(view.state(), row.shown) << row.name;
        EXPECT_EQ(view.asked(), row.asked) << row.name;
        EXPECT_EQ(view.isGivenUp(), row.shown_given_up) << row.name;
        EXPECT_EQ(view.isGivenUp(), TaskLifecycle::isGivenUp(info)) << row.name;
        EXPECT_FALSE(view.isDownload()) << row.name;
    }
}

// A row's progress: an upload whose push broke shows what the server last
// said it holds (its fragments), not the bytes its connection saw taken,
// which a middlebox may have lost; one the server never answered, a running
// upload, a download and an upload that failed for a reason of its own show
// their progress.
TEST(TaskViewProgress, AnUploadWhosePushBrokeShowsTheServersLastWord)
{
    struct Row {
        const char* name;
        Command command;
        ResumeInfo::State state;
        int32_t error;
        std::vector<FileFragment> word;
        uint64_t shown;
    };
    const int32_t io = ProjectVardo::ERR_IO;
    const int32_t lost = ProjectVardo::ERR_CONNECTION_LOST;
    const ResumeInfo::State waiting = ResumeInfo::RI_WAITING;
    const ResumeInfo::State running = ResumeInfo::RI_RUNNING;
    const ResumeInfo::State failed = ResumeInfo::RI_ERROR;
    // Every row has total 1000 and progress 700. When an upload's push broke (ERR_IO or
    // ERR_CONNECTION_LOST), the fragments decide: {0,300},{350,450} gives 300 plus 100, or 400,
    // and a span up to 1200 is capped at 1000. Empty fragments, a clean run, another error or a
    // download show 700.
    const Row rows[] = {
        {"running upload", C_PUSH, running, ProjectVardo::ERR_OK, {{0, 400}}, 700},
        {"upload whose push broke", C_PUSH, waiting, io, {{0, 400}}, 400},
        {"upload cut off with its peer", C_PUSH, failed, lost, {{0, 300}, {350, 450}}, 400},
        {"upload asking after the break", C_PUSH, running, io, {{0, 400}}, 400},
        {"cut upload the server never answered", C_PUSH, failed, lost, {}, 700},
        {"word above the bytes seen taken", C_PUSH, waiting, io, {{0, 900}}, 900},
        {"word past the file", C_PUSH, waiting, io, {{0, 1200}}, 1000},
        {"upload failed on a full disk", C_PUSH, failed, ProjectVardo::ERR_REMOTE_DISKFULL, {{0, 400}}, 700},
        {"cut download", C_PULL, failed, lost, {{0, 400}}, 700},
    };
    for (const Row& row : rows) {
        ResumeInfo info;
        info.resume_id = 3;
        info.command = row.command;
        info.local_state = row.state;
        info.error = row.error;
        info.total = 1000;
        info.progress = 700;
        info.fragments = row.word;
        EXPECT_EQ(TaskView::of(info).progress(), row.shown) << row.name;
    }
}

TEST_F(TaskFrontTest, PriorityAndTheDoneListGoThroughTheFront)
{
    // Peer 2 gets two tasks and peer 3 one, so the peer-3 task is listed last.
    m_control.add(2, {NewTask::download(2, "/s/1", "/t/1", 1), NewTask::download(2, "/s/2", "/t/2", 1)});
    m_control.add(3, {NewTask::download(3, "/s/3", "/t/3", 1)});
    std::vector<TaskView> tasks;
    readPage(m_front, TaskPage(), tasks);
    ASSERT_EQ(tasks.size(), 3u);
    const uint64_t last = tasks[2].resumeId();
    // After the move the peer-3 task heads the full page. A page limited to one task still reports
    // a total of 1 for peer 3, so the total counts the matching tasks.
    ASSERT_TRUE(m_front.movePriority({last}, true, true));
    TaskPage first_of_peer_3;
    first_of_peer_3.limit = 1;
    first_of_peer_3.peer_ids = {3};
    std::vector<TaskView> top;
    EXPECT_EQ(readPage(m_front, first_of_peer_3, top).total, 1);
    readPage(m_front, TaskPage(), tasks);
    EXPECT_EQ(tasks.front().resumeId(), last);

    // A task that finished since the window read it: nothing to act on.
    ASSERT_TRUE(TaskLifecycle(&m_store).finished(last, "test"));
    EXPECT_FALSE(m_front.ask(last, TaskView::TV_ASKED_PAUSE));
    std::vector<TaskView> done;
    m_control.takeDone(done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front().resumeId(), last);
    EXPECT_EQ(done.front().state(), TaskView::TV_DONE);
    EXPECT_EQ(done.front().peerId(), 3u);
    m_control.takeDone(done);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(m_front.count(), 2);
}

// A window's ask returns once the store holds it: the engine is told from
// the front's own thread, however long its command port keeps the notice
// waiting (strangers holding its slots), each task once however often it
// was asked meanwhile, and in the order asked.
TEST(TaskFrontAsk, ReturnsBeforeTheEngineIsToldWhichHearsOfEachTaskOnce)
{
    // The front gets a notifier that blocks until port_free is set, standing in for an engine
    // command port held busy. It records each resume id it is told.
    VardoCoreManager store(new VardoCoreManagerImplLock(), EngineClock());
    TransferService service(&store);
    std::promise<void> port_free;
    std::shared_future<void> freed = port_free.get_future().share();
    std::mutex mutex;
    std::vector<uint64_t> told;  // guarded by mutex
    TaskFront front(&store, &service, [&](uint64_t resume_id) {
        freed.wait_for(std::chrono::seconds(10));
        std::lock_guard<std::mutex> lock(mutex);
        told.push_back(resume_id);
        return 0;
    });
    // Frees the port however the test ends, before the front joins its thread.
    struct FreeOnExit {
        std::promise<void>& port;
        bool freed = false;
        void free()
        {
            if (!freed)
                port.set_value();
            freed = true;
        }
        ~FreeOnExit() { free(); }
    } free_on_exit{port_free};
    store.addInfos({NewTask::download(7, "/share/a.txt", "/tmp/a.txt", 1), NewTask::download(7, "/share/b.txt", "/tmp/b.txt", 1),
                    NewTask::download(7, "/share/c.txt", "/tmp/c.txt", 1)});
    std::vector<TaskView> tasks;
    readPage(front, TaskPage(), tasks);
    ASSERT_EQ(tasks.size(), 3u);
    const uint64_t a = tasks[0].resumeId(), b = tasks[1].resumeId(), c = tasks[2].resumeId();

    // Four asks, two of them on b. Each returns while the notifier is still blocked, so told must
    // be empty, yet the page read right after shows every latest ask, including b's start.
    EXPECT_TRUE(front.ask(a, TaskView::TV_ASKED_PAUSE));
    EXPECT_TRUE(front.ask(b, TaskView::TV_ASKED_PAUSE));
    EXPECT_TRUE(front.ask(b, TaskView::TV_ASKED_START));
    EXPECT_TRUE(front.ask(c, TaskView::TV_ASKED_START));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(told.empty()) << "an ask waited for the engine's command port";
    }
    readPage(front, TaskPage(), tasks);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].asked(), TaskView::TV_ASKED_PAUSE);
    EXPECT_EQ(tasks[1].asked(), TaskView::TV_ASKED_START);
    EXPECT_EQ(tasks[2].asked(), TaskView::TV_ASKED_START);

    free_on_exit.free();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms for up to 10 s after the port is freed. Exactly a, b and c are then
    // expected, with b told once despite its two asks.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (told.size() >= 3 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(told, (std::vector<uint64_t>{a, b, c})) << "the engine was not told of each asked task once, in order";
}

}  // namespace

namespace {

// A window's page is read on the front's own thread; while the store keeps
// the read waiting, an asker's newer ask takes its older one's place, so
// each asker is answered once, with its latest page, and the others keep
// their turn.
TEST(TaskFrontAskPage, ReadOffTheCallersThreadOnlyTheLatestAskOfEachAsker)
{
    // Second test: a page read is held on the front's thread while newer asks from the same asker
    // replace older pending ones.
    VardoCoreManager store(new VardoCoreManagerImplLock(), EngineClock());
    TransferService service(&store);
    TaskFront front(&store, &service);
    store.addInfos({NewTask::download(7, "/share/a.txt", "/tmp/a.txt", 1), NewTask::download(8, "/share/b.txt", "/tmp/b.txt", 1)});

    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;                // guarded by mutex
    int reads = 0;                        // guarded by mutex
    std::thread::id read_on;              // guarded by mutex
    std::vector<TaskPageAnswer> answers;  // guarded by mutex
    // Runs on the front's thread before each read. It counts the read, records the thread and
    // blocks until released, holding the first read so the later asks wait in the queue.
    front.beforeEachJobForTest([&](const char*) {
        std::unique_lock<std::mutex> lock(mutex);
        ++reads;
        read_on = std::this_thread::get_id();
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    });
    // As in readPage, this runs on the emitting thread, so answers are collected under the mutex.
    QObject::connect(&front, &TaskFront::sigPageRead, [&](const TaskPageAnswer& answer) {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(answer);
        changed.notify_all();
    });
    // Sets released on any exit, including an ASSERT return. It is destroyed before front, so the
    // held read is let go before the front is destroyed.
    struct ReleaseOnExit {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& released;
        ~ReleaseOnExit()
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
    } release_on_exit{mutex, changed, released};

    TaskPage of_7;
    of_7.peer_ids = {7};
    TaskPage of_8;
    of_8.peer_ids = {8};
    // Tickets grow with each ask. Asker 1's later ask for peer 7 takes the place of its pending
    // ask for peer 8 and keeps that ask's turn, ahead of asker 2.
    const uint64_t first = front.askPage(1, of_7);  // read at once, held there
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reads == 1; }))
            << "the first read never started";
        // The first read must run on a thread other than the test's own.
        EXPECT_NE(read_on, std::this_thread::get_id());
    }
    front.askPage(1, of_8);
    const uint64_t other = front.askPage(2, of_7);
    const uint64_t latest = front.askPage(1, of_7);
    EXPECT_LT(first, other);
    EXPECT_LT(other, latest);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Exactly three answers: the held first read, asker 1's latest ticket, then asker 2's.
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() >= 3; }))
        << "the asks were not all answered";
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].ticket, first);
    EXPECT_EQ(answers[1].asker, 1u);
    EXPECT_EQ(answers[1].ticket, latest) << "an ask that gave way was read";
    EXPECT_EQ(answers[2].asker, 2u);
    EXPECT_EQ(answers[2].ticket, other);
    // Every answer holds peer 7's single task, showing that the peer-8 ask that gave way was never
    // read.
    for (const TaskPageAnswer& answer : answers) {
        ASSERT_EQ(answer.tasks.size(), 1u);
        EXPECT_EQ(answer.tasks[0].peerId(), 7u);
        EXPECT_EQ(answer.totals.total, 1);
    }
}

}  // namespace
