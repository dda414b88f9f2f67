#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_clock_test_support.h"
#include "engine/tcp_transfer_test_support.h"
#include "engine/transfer_service_test_support.h"
#include "kavelin/peer-connection.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer-service-impl.h"
#include "log.h"
#include "psocket_stream.h"
#include "engine/task_steps_test_support.h"
#include "support/temp_dir.h"

namespace {

const uint64_t kPeer = 5;

// A service core without a loop thread: the test calls the tick itself.
// Fake connections are real data connections without a socket, put straight
// into a role, so the pool logic sees every state it sorts by.
class PeerConnectionTest : public testing::Test {
protected:
    PeerConnectionTest() : manager(new VardoCoreManagerImplLock, EngineClock()), impl(nullptr, &manager) {}

    PeerConnection& addPeer(TransferSide side = TRANSFER_SIDE_CLIENT)
    {
        impl.addPeer(kPeer, side, CM_AUTO, "127.0.0.1", server.port());
        PeerConnection* peer = impl.getPeerConnection(kPeer);
        // The test moves time in seconds; the clock reads milliseconds.
        peer->setClock(clockReading<std::chrono::seconds>(now));
        return *peer;
    }

    TcpTransfer* fake(TransferUse use, TransferUse expected, bool encrypted = false)
    {
        TcpTransfer* transfer = new TcpTransfer(impl.getController());
        transfer->setTransferSide(TRANSFER_SIDE_CLIENT);
        transfer->setPeerId(kPeer);
        transfer->setEncrypted(encrypted);
        transfer->setCompressed(false);
        transfer->setExpectedUse(expected);
        transfer->changeHelper(use);
        return transfer;
    }

    // A sending connection in the middle of a header, a receiving one in the
    // middle of a file.
    static void makeBusy(TcpTransfer* transfer)
    {
        if (transfer->getTransferUse() == TRANSFER_USE_ACTIVE)
            transfer->roleView()->writeContext().state = TRANSFER_HEADER;
        else
            transfer->roleView()->readContext().state = TRANSFER_FILE;
        ASSERT_FALSE(transfer->isIdle());
    }

    // n tasks of the peer in the store; their resume ids.
    std::vector<uint64_t> addTasks(Command command, ResumeInfo::State state, size_t n, uint64_t size = 4096)
    {
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < n; ++i, ++files) {
            ResumeInfo task;
            task.peer_id = kPeer;
            task.command = command;
            task.local_state = state;
            task.total = size;
            task.path_from = "/share/f" + std::to_string(files);
            task.path_to = "/tmp/f" + std::to_string(files);
            ::addTask(manager, task);
            ids.push_back(task.resume_id);
        }
        return ids;
    }

    // A seed to take tasks with, and fd standing for the server.
    void connectToServer(TcpTransfer* sending, int fd)
    {
        uint64_t seed = 0;
        manager.setPeerSeed(kPeer, 0x5eed);
        ASSERT_TRUE(manager.takeTransferSeed(kPeer, seed));
        sending->setTransferSeed(seed);
        sending->getHelper()->setSocket(static_cast<cross::socket_t>(fd));
    }

    // The sending connection takes the next waiting task and writes its
    // header whole; downloads' requests go together, as many as the cap
    // lets run at once.
    static void sendNext(TcpTransfer* sending)
    {
        ASSERT_GT(sending->getHelper()->handleWrite(), 0);
        ASSERT_EQ(TRANSFER_DONE, sending->roleView()->writeContext().state);
    }

    static std::vector<TransferUse> expectedUses(const PeerConnection& peer)
    {
        std::vector<TransferUse> uses;
        for (TcpTransfer* transfer : peer.getTcpTransfers())
            uses.push_back(transfer->getExpectedUse());
        return uses;
    }

    uint32_t now = 1000000;
    int files = 0;
    SilentListener server;
    VardoCoreManager manager;
    TransferServiceImpl impl;
};

TEST_F(PeerConnectionTest, NewPeerOpensOneConnectionPerUseAndWaitsForTheirHandshakes)
{
    PeerConnection& peer = addPeer();
    peer.adjustTransfers();
    EXPECT_EQ((std::vector<TransferUse>{TRANSFER_USE_ACTIVE, TRANSFER_USE_PASSIVE, TRANSFER_USE_REPORT}),
              expectedUses(peer));
    for (TcpTransfer* transfer : peer.getTcpTransfers())
        EXPECT_TRUE(transfer->isActivated());
    // The handshakes never finish here: later ticks must not pile up more.
    for (int tick = 0; tick < 5; ++tick)
        peer.adjustTransfers();
    EXPECT_EQ(3u, peer.countTcpTransfers());
}

TEST_F(PeerConnectionTest, NoMoreThanFifteenConnectionsPerPeer)
{
    struct Case {
        size_t existing;
        size_t after_tick;
    };
    for (const Case& c : {Case{14, 15}, Case{15, 15}}) {
        SCOPED_TRACE(c.existing);
        PeerConnection& peer = addPeer();
        // Report connections still in their handshake: no use is idle.
        for (size_t i = 0; i < c.existing; ++i)
            peer.addTcpTransfer(fake(TRANSFER_USE_CLIENT_INIT, TRANSFER_USE_REPORT));
        peer.adjustTransfers();
        EXPECT_EQ(c.after_tick, peer.countTcpTransfers());
        impl.removePeerConnection(kPeer);
    }
}

// A spare connection costs a handshake to open again: an idle sending or
// receiving one goes only after it has sat idle a while (counted from when it
// joined or was last busy), down to one of the use, or to none beside a busy
// sending one. A second report connection goes at once.
TEST_F(PeerConnectionTest, SpareIdleConnectionsGoOnlyAfterSittingIdle)
{
    struct Case {
        const char* name;
        TransferUse use;
        bool one_busy;  // a third connection of the use works on a task
        bool lingers;
        size_t idle_after;
    };
    const std::vector<Case> cases = {
        {"sending", TRANSFER_USE_ACTIVE, false, true, 1},
        {"receiving", TRANSFER_USE_PASSIVE, false, true, 1},
        {"report", TRANSFER_USE_REPORT, false, false, 1},
        // An idle sending connection holds no task, whatever the others do.
        {"sending beside a busy one", TRANSFER_USE_ACTIVE, true, true, 0},
        // The server may be about to send on an idle receiving connection.
        {"receiving beside a busy one", TRANSFER_USE_PASSIVE, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer();
        const uint32_t joined = now;
        TcpTransfer* first = fake(c.use, c.use);
        peer.addTcpTransfer(first);
        peer.addTcpTransfer(fake(c.use, c.use));
        TcpTransfer* busy = nullptr;
        if (c.one_busy) {
            busy = fake(c.use, c.use);
            makeBusy(busy);
            peer.addTcpTransfer(busy);
        }
        auto idleOfUse = [&] {
            size_t n = 0;
            for (TcpTransfer* transfer : peer.getTcpTransfers())
                n += transfer != busy && transfer->getTransferUse() == c.use ? 1 : 0;
            return n;
        };
        if (c.lingers) {
            now = joined + PeerConnection::kSpareIdleSeconds - 1;
            peer.adjustTransfers();
            EXPECT_EQ(2u, idleOfUse()) << "closed within " << PeerConnection::kSpareIdleSeconds << " s of joining";
            now = joined + PeerConnection::kSpareIdleSeconds;
        }
        peer.adjustTransfers();
        EXPECT_EQ(c.idle_after, idleOfUse());
        EXPECT_EQ(c.one_busy, std::count(peer.getTcpTransfers().begin(), peer.getTcpTransfers().end(), busy) == 1);
        if (c.idle_after > 0) {
            EXPECT_EQ(first, peer.getTcpTransfers().front()) << "the oldest stays";
        }
        impl.removePeerConnection(kPeer);
    }
}

// Idle time counts from the connection's last work: a tick that saw it
// busy, or file bytes it moved between two ticks.
TEST_F(PeerConnectionTest, ASpareLastBusyLateIsKeptLonger)
{
    for (bool between_ticks : {false, true}) {
        SCOPED_TRACE(between_ticks ? "a small file between two ticks" : "seen busy at a tick");
        PeerConnection& peer = addPeer();
        peer.addTcpTransfer(fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE));
        TcpTransfer* spare = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
        peer.addTcpTransfer(spare);
        const uint32_t start = now;
        now = start + 5;
        if (between_ticks) {
            peer.getUsTimeWait(spare, BT_WRITE, 2048);
        } else {
            spare->roleView()->writeContext().state = TRANSFER_HEADER;
            peer.adjustTransfers();
            spare->roleView()->writeContext().state = TRANSFER_DONE;
        }
        now = start + 5 + PeerConnection::kSpareIdleSeconds - 1;
        peer.adjustTransfers();
        EXPECT_EQ(1, std::count(peer.getTcpTransfers().begin(), peer.getTcpTransfers().end(), spare));
        now = start + 5 + PeerConnection::kSpareIdleSeconds;
        peer.adjustTransfers();
        EXPECT_EQ(0, std::count(peer.getTcpTransfers().begin(), peer.getTcpTransfers().end(), spare));
        impl.removePeerConnection(kPeer);
    }
}

// A receiving connection between two files looks idle, but the server may
// be sending a pulled file on it already: while any download of the peer
// is out, spare receiving connections stay however long they sit idle;
// once none is, they go.
TEST_F(PeerConnectionTest, ReceivingConnectionsStayWhileADownloadIsOut)
{
    PeerConnection& peer = addPeer();
    for (int i = 0; i < 3; ++i)
        peer.addTcpTransfer(fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE));
    const uint64_t download = addTasks(C_PULL, ResumeInfo::RI_RUNNING, 1).front();

    auto receiving = [&] {
        size_t n = 0;
        for (TcpTransfer* transfer : peer.getTcpTransfers())
            n += transfer->getTransferUse() == TRANSFER_USE_PASSIVE ? 1 : 0;
        return n;
    };
    now += 10 * PeerConnection::kSpareIdleSeconds;
    peer.adjustTransfers();
    EXPECT_EQ(3u, receiving());

    TaskLifecycle(&manager).asked(download, "waits again");
    peer.adjustTransfers();
    EXPECT_EQ(1u, receiving());
}

// A download asked for while the receiving connections sit quiet is asked
// for again after a while (the server may have lost its pull), no more often
// than that; while a receiving connection works, nothing is asked again.
TEST_F(PeerConnectionTest, QuietDownloadsAreAskedForAgain)
{
    PeerConnection& peer = addPeer();
    TcpTransfer* receiving = fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE);
    peer.addTcpTransfer(receiving);
    const uint64_t download = addTasks(C_PULL, ResumeInfo::RI_RUNNING, 1).front();
    ResumeInfo task;
    ASSERT_TRUE(manager.getResumeInfoFromResumeId(download, task));
    task.token = 77;
    ASSERT_TRUE(TaskLifecycle(&manager).replacedRecord(task, TaskLifecycle::STARTED, "its token"));
    auto state = [&] {
        ResumeInfo info;
        manager.getResumeInfoFromResumeId(download, info);
        return info.local_state;
    };
    auto askedFor = [&] {
        ResumeInfo asked;
        manager.getResumeInfoFromResumeId(download, asked);
        TaskLifecycle(&manager).replacedRecord(asked, TaskLifecycle::STARTED, "asked for");
    };

    peer.adjustTransfers();
    now += PeerConnection::kQuietPullSeconds - 1;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_RUNNING, state());
    now += 1;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_WAITING, state());

    askedFor();
    now += 1;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_RUNNING, state()) << "asked again too soon";
    now += PeerConnection::kQuietPullSeconds;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_WAITING, state());

    askedFor();
    makeBusy(receiving);
    // Long, but not past the watchdog's limit: a task that moves no byte
    // for that long is the watchdog's, tested on its own.
    peer.setStallSeconds(3600);
    now += 10 * PeerConnection::kQuietPullSeconds;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_RUNNING, state());
}

// A peer whose receiving connection sat idle for long gets downloads: the
// quiet while that makes them look lost starts when they are first seen
// out, not at the connection's last file. A server that answers within it
// is never asked again, even with a small file no tick sees; one silent for
// the whole while is asked again once, with a warning.
TEST_F(PeerConnectionTest, DownloadsOfALongIdlePeerGetAWholeQuietWhile)
{
    qm_test::TempDir dir;
    ASSERT_TRUE(qm_test::writeFile(dir.file("levels"), "transfer_service_impl_debug=4\n"));
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, dir.file("engine.log"), dir.file("levels"), 50));
    const std::string kWarning = "sent nothing for";
    struct Case {
        const char* name;
        int answer_at;  // seconds after the download went out; -1: never
        bool between_ticks;  // the file comes and goes before the next tick
        bool asked_again;
    };
    const int kLast = static_cast<int>(PeerConnection::kQuietPullSeconds) - 1;
    const std::vector<Case> cases = {
        {"answered at once", 1, false, false},
        {"answered just within the while", kLast, false, false},
        {"a small file between two ticks", kLast, true, false},
        {"never answered", -1, false, true},
    };
    uint64_t token = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer();
        TcpTransfer* receiving = fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE);
        peer.addTcpTransfer(receiving);
        for (uint32_t second = 0; second < 10 * PeerConnection::kQuietPullSeconds; ++second, ++now)
            peer.adjustTransfers();

        const uint64_t download = addTasks(C_PULL, ResumeInfo::RI_RUNNING, 1).front();
        ResumeInfo task;
        ASSERT_TRUE(manager.getResumeInfoFromResumeId(download, task));
        task.token = ++token;
        ASSERT_TRUE(TaskLifecycle(&manager).replacedRecord(task, TaskLifecycle::STARTED, "its token"));
        auto state = [&] {
            ResumeInfo info;
            manager.getResumeInfoFromResumeId(download, info);
            return info.local_state;
        };
        const size_t logged_before = qm_test::readFile(dir.file("engine.log")).size();
        for (int second = 0; second <= static_cast<int>(PeerConnection::kQuietPullSeconds); ++second, ++now) {
            if (second == c.answer_at && c.between_ticks)
                peer.getUsTimeWait(receiving, BT_READ, 2048);
            else if (second == c.answer_at)
                makeBusy(receiving);
            peer.adjustTransfers();
            // The file ends within the tick that saw it arrive.
            if (second == c.answer_at)
                receiving->roleView()->readContext().state = TRANSFER_HEADER;
            if (second < static_cast<int>(PeerConnection::kQuietPullSeconds)) {
                ASSERT_EQ(ResumeInfo::RI_RUNNING, state()) << "asked again " << second << " s after it went out";
            }
        }
        EXPECT_EQ(c.asked_again ? ResumeInfo::RI_WAITING : ResumeInfo::RI_RUNNING, state());
        const std::string logged = qm_test::readFile(dir.file("engine.log")).substr(logged_before);
        EXPECT_EQ(c.asked_again, logged.find(kWarning) != std::string::npos) << logged;
        TaskLifecycle(&manager).finished(download, "the case is over");
        impl.removePeerConnection(kPeer);
    }
    Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50);
}

// A sending connection that has sent its requests and waits for their
// files is busy but takes the next task itself, and so does one caught
// writing a small file: another opened then would only be closed again
// unused. Another goes out only while every sending connection has been
// writing one task since an earlier tick and tasks that may start wait.
TEST_F(PeerConnectionTest, AnotherSendingConnectionOnlyWhenWaitingTasksCanStart)
{
    enum Sending { kAwaiting, kWritingOne, kWritingAnotherEachTick };
    struct Case {
        const char* name;
        Sending sending;
        size_t running;
        size_t waiting;
        uint32_t cap;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"requests out, the cap leaves room", kAwaiting, 0, 15, 10, false},
        {"writing one task, tasks wait under the cap", kWritingOne, 1, 2, 3, true},
        {"writing one task, the cap is reached", kWritingOne, 3, 2, 3, false},
        {"writing one task, nothing waits", kWritingOne, 1, 0, 3, false},
        {"writing another task at each tick", kWritingAnotherEachTick, 0, 70, 10, false},
    };
    for (const Case& c : cases)
    for (const bool told : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (told ? ", told" : ", seen at a tick"));
        PeerConnection& peer = addPeer();
        peer.setMaxTransfer(static_cast<int>(c.cap));
        TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
        peer.addTcpTransfer(sending);
        peer.addTcpTransfer(fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE));
        peer.addTcpTransfer(fake(TRANSFER_USE_REPORT, TRANSFER_USE_REPORT));
        peer.adjustTransfers();
        ASSERT_EQ(3u, peer.countTcpTransfers()) << "the pool is whole";

        std::vector<uint64_t> ids = addTasks(C_PUSH, ResumeInfo::RI_RUNNING, c.running);
        const std::vector<uint64_t> waiting = addTasks(C_PULL, ResumeInfo::RI_WAITING, c.waiting);
        ids.insert(ids.end(), waiting.begin(), waiting.end());
        int fds[2] = {-1, -1};
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        connectToServer(sending, fds[0]);
        // Before each tick: a file taken and its header on the way out.
        auto writeAnother = [&] {
            sending->roleView()->writeContext().state = TRANSFER_DONE;
            sendNext(sending);
            sending->roleView()->writeContext().state = TRANSFER_HEADER;
        };
        if (c.sending == kAwaiting) {
            sendNext(sending);
            ASSERT_FALSE(sending->isIdle()) << "the requested files are awaited";
        } else if (c.sending == kWritingOne) {
            makeBusy(sending);
        } else {
            writeAnother();
        }
        ++now;
        peer.adjustTransfers();
        EXPECT_EQ(3u, peer.countTcpTransfers()) << "a connection caught writing at one tick";
        if (c.sending == kWritingAnotherEachTick)
            writeAnother();
        ++now;
        peer.adjustTransfers();
        const std::vector<TransferUse> uses = expectedUses(peer);
        EXPECT_EQ(c.opens ? 2 : 1, std::count(uses.begin(), uses.end(), TRANSFER_USE_ACTIVE));
        EXPECT_EQ(c.opens ? 4u : 3u, uses.size());
        impl.removePeerConnection(kPeer);
        for (uint64_t id : ids)
            manager.removeInfo(id);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

// Long files queued while the pool is whole get a connection each when the
// peer is told of them (or at the tick that sees them first), up to the
// cap; short ones go out on the connections there are. Later ticks, while
// the handshakes run, open none.
TEST_F(PeerConnectionTest, LongFilesGetTheirConnectionsAtOnceUpToTheCap)
{
    const uint64_t kLong = PeerConnection::kMaxTcpTransfers * PeerLoad::kLongFileBytes;
    struct Queued {
        Command command;
        ResumeInfo::State state;
        size_t count;
        uint64_t size;
    };
    struct Case {
        const char* name;
        uint32_t cap;
        bool sender_busy;  // the sending connection writes the running upload
        std::vector<Queued> queued;
        long new_senders;
        long new_receivers;
    };
    const std::vector<Case> cases = {
        {"three uploads, three allowed", 3, false, {{C_PUSH, ResumeInfo::RI_WAITING, 3, kLong}}, 2, 0},
        {"three downloads, three allowed", 3, false, {{C_PULL, ResumeInfo::RI_WAITING, 3, kLong}}, 0, 2},
        {"five uploads, three allowed", 3, false, {{C_PUSH, ResumeInfo::RI_WAITING, 5, kLong}}, 2, 0},
        {"two allowed", 2, false, {{C_PUSH, ResumeInfo::RI_WAITING, 3, kLong}}, 1, 0},
        {"one running on the sending connection, two wait",
         3,
         true,
         {{C_PUSH, ResumeInfo::RI_RUNNING, 1, kLong}, {C_PUSH, ResumeInfo::RI_WAITING, 2, kLong}},
         2,
         0},
        {"short files first take the slots they are in line for",
         3,
         false,
         {{C_PUSH, ResumeInfo::RI_WAITING, 2, 4096}, {C_PUSH, ResumeInfo::RI_WAITING, 3, kLong}},
         0,
         0},
        {"uploads and downloads", 4, false,
         {{C_PUSH, ResumeInfo::RI_WAITING, 2, kLong}, {C_PULL, ResumeInfo::RI_WAITING, 2, kLong}}, 1, 1},
        {"many short files", 10, false, {{C_PUSH, ResumeInfo::RI_WAITING, 600, 4096}}, 0, 0},
        {"no cap: no more than the peer's most connections", 0, false,
         {{C_PUSH, ResumeInfo::RI_WAITING, 20, kLong}}, static_cast<long>(PeerConnection::kMaxTcpTransfers) - 3, 0},
    };
    for (const Case& c : cases)
    for (const bool told : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (told ? ", told" : ", seen at a tick"));
        PeerConnection& peer = addPeer();
        peer.setMaxTransfer(static_cast<int>(c.cap));
        TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
        peer.addTcpTransfer(sending);
        peer.addTcpTransfer(fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE));
        peer.addTcpTransfer(fake(TRANSFER_USE_REPORT, TRANSFER_USE_REPORT));
        peer.adjustTransfers();
        ASSERT_EQ(3u, peer.countTcpTransfers()) << "the pool is whole";
        if (c.sender_busy)
            makeBusy(sending);

        std::vector<uint64_t> ids;
        for (const Queued& queued : c.queued) {
            const std::vector<uint64_t> added = addTasks(queued.command, queued.state, queued.count, queued.size);
            ids.insert(ids.end(), added.begin(), added.end());
        }
        // At once, and again at each tick while the handshakes run: the
        // clock moves less than a slow handshake's while.
        for (uint32_t tick = 0; tick < PeerConnection::kSlowHandshakeSeconds; ++tick, ++now) {
            if (told && tick == 0)
                peer.takeQueuedWork();
            else
                peer.adjustTransfers();
            long senders = 0;
            long receivers = 0;
            for (TcpTransfer* transfer : peer.getTcpTransfers()) {
                if (transfer->getTransferUse() != TRANSFER_USE_CLIENT_INIT)
                    continue;
                senders += transfer->getExpectedUse() == TRANSFER_USE_ACTIVE ? 1 : 0;
                receivers += transfer->getExpectedUse() == TRANSFER_USE_PASSIVE ? 1 : 0;
            }
            EXPECT_EQ(c.new_senders, senders) << "tick " << tick;
            EXPECT_EQ(c.new_receivers, receivers) << "tick " << tick;
        }
        impl.removePeerConnection(kPeer);
        for (uint64_t id : ids)
            manager.removeInfo(id);
    }
}

// The server sends small files back to back on one receiving connection.
// Only when every busy one has been reading one file since an earlier tick
// is another opened, and only for a download beyond those they read, which
// waits at the server for a free connection.
TEST_F(PeerConnectionTest, AnotherReceivingConnectionOnlyForDownloadsTheBusyOnesCannotCarry)
{
    struct Case {
        const char* name;
        size_t busy;
        size_t downloads_out;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"one busy, its download the only one out", 1, 1, false},
        {"two busy, two out", 2, 2, false},
        {"one busy, three out", 1, 3, true},
        {"two busy, three out", 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer();
        peer.addTcpTransfer(fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE));
        peer.addTcpTransfer(fake(TRANSFER_USE_REPORT, TRANSFER_USE_REPORT));
        for (size_t i = 0; i < c.busy; ++i) {
            TcpTransfer* receiving = fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE);
            makeBusy(receiving);
            peer.addTcpTransfer(receiving);
        }
        const std::vector<uint64_t> ids = addTasks(C_PULL, ResumeInfo::RI_RUNNING, c.downloads_out);
        ++now;
        peer.adjustTransfers();
        EXPECT_EQ(2 + c.busy, peer.countTcpTransfers()) << "connections caught busy at one tick";
        ++now;
        peer.adjustTransfers();
        size_t opened = 0;
        for (TcpTransfer* transfer : peer.getTcpTransfers())
            opened += transfer->getTransferUse() == TRANSFER_USE_CLIENT_INIT ? 1 : 0;
        EXPECT_EQ(c.opens ? 1u : 0u, opened);
        if (c.opens) {
            EXPECT_EQ(TRANSFER_USE_PASSIVE, peer.getTcpTransfers().back()->getExpectedUse());
        }
        impl.removePeerConnection(kPeer);
        for (uint64_t id : ids)
            manager.removeInfo(id);
    }
}

TEST_F(PeerConnectionTest, ReadyOnlyWithIdleSendingReceivingAndReport)
{
    struct Case {
        const char* name;
        std::vector<std::pair<TransferUse, TransferUse>> connections;
        bool ready;
        bool busy;  // the sending and receiving connections work on tasks
    };
    const std::vector<Case> cases = {
        {"all three", {{TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE}, {TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE},
                       {TRANSFER_USE_REPORT, TRANSFER_USE_REPORT}}, true, false},
        {"report in its handshake", {{TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE},
                                     {TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE},
                                     {TRANSFER_USE_CLIENT_INIT, TRANSFER_USE_REPORT}}, false, false},
        {"no receiving connection", {{TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE},
                                     {TRANSFER_USE_REPORT, TRANSFER_USE_REPORT}}, false, false},
        {"nothing", {}, false, false},
        {"sending and receiving busy", {{TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE},
                                        {TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE},
                                        {TRANSFER_USE_REPORT, TRANSFER_USE_REPORT}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer();
        for (const auto& connection : c.connections) {
            TcpTransfer* transfer = fake(connection.first, connection.second);
            if (c.busy && connection.first != TRANSFER_USE_REPORT)
                makeBusy(transfer);
            peer.addTcpTransfer(transfer);
        }
        EXPECT_EQ(c.ready, peer.checkConnection());
        impl.removePeerConnection(kPeer);
    }
}

TEST_F(PeerConnectionTest, DisconnectedOnlyAfterAMinuteWithoutIdleConnectionOrTraffic)
{
    int transfer_id;
    struct Case {
        const char* name;
        bool idle_connection;
        bool traffic;
        uint32_t seconds;
        bool disconnected;
    };
    const std::vector<Case> cases = {
        {"quiet for a minute", false, false, 60, false},
        {"quiet for longer", false, false, 61, true},
        // Every connection busy, but bytes keep moving.
        {"busy with traffic", false, true, 120, false},
        {"idle connection", true, false, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer();
        if (c.idle_connection)
            peer.addTcpTransfer(fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE));
        peer.adjustBandwidth(&transfer_id, BT_WRITE, BA_REG);
        for (uint32_t elapsed = 0; elapsed < c.seconds; elapsed += 20) {
            now += 20;
            if (c.traffic)
                peer.getUsTimeWait(&transfer_id, BT_WRITE, 65536);
            if (c.idle_connection)
                peer.checkConnection();
        }
        now += c.seconds % 20;
        EXPECT_EQ(c.disconnected, peer.isDisconnected());
        impl.removePeerConnection(kPeer);
    }
}

// A link that lets each round's connections through their handshake and
// breaks them before a step of file bytes, while tasks wait: every round
// waits longer than the one before, up to the cap, and the tasks are told
// it is the link. A break while nothing waits to move is no such round; a
// step of file bytes on any connection of the peer starts the waits over.
TEST_F(PeerConnectionTest, RoundsTheLinkBreaksBackOffUntilAStepGoesThrough)
{
    PeerConnection& peer = addPeer();
    // One working sending connection, ended by the link once it has worked
    // and the round before it has waited; the wait that leaves.
    auto breakOne = [&] {
        TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
        peer.addTcpTransfer(sending);
        now += std::max<uint32_t>(peer.connectBackoffLeft(), (TcpTransfer::kProvenAfterMs + 999) / 1000);
        EXPECT_TRUE(sending->hasProvenLink());
        sending->abort();
        peer.adjustTransfers();
        return peer.connectBackoffLeft();
    };
    EXPECT_EQ(0u, breakOne()) << "nothing waited to move";
    EXPECT_NE(PeerWait::LINK_BREAKS, manager.getPeerWait(kPeer));

    addTasks(C_PULL, ResumeInfo::RI_WAITING, 2);
    std::vector<uint32_t> waits;
    for (int round = 0; round < 6; ++round)
        waits.push_back(breakOne());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4, 8, 8, 8}), waits);
    EXPECT_EQ(PeerWait::LINK_BREAKS, manager.getPeerWait(kPeer));

    // A connection of the round that breaks while its wait runs is of that
    // round.
    TcpTransfer* receiving = fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE);
    peer.addTcpTransfer(receiving);
    now += (TcpTransfer::kProvenAfterMs + 999) / 1000;
    const uint32_t left = peer.connectBackoffLeft();
    receiving->abort();
    peer.adjustTransfers();
    EXPECT_EQ(left, peer.connectBackoffLeft());

    TaskLifecycle(&manager).linkCarriedSteps(kPeer);
    peer.adjustTransfers();
    EXPECT_EQ(0u, peer.connectBackoffLeft()) << "a step went through";
    EXPECT_NE(PeerWait::LINK_BREAKS, manager.getPeerWait(kPeer));
    EXPECT_EQ(1u, breakOne()) << "the waits start over";
}

TEST_F(PeerConnectionTest, SwitchingEncryptionRebuildsThePool)
{
    PeerConnection& peer = addPeer();
    peer.addTcpTransfer(fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE));
    peer.addTcpTransfer(fake(TRANSFER_USE_PASSIVE, TRANSFER_USE_PASSIVE));
    peer.setEncrypted(true);
    peer.checkTransfers();
    EXPECT_EQ((std::vector<TransferUse>{TRANSFER_USE_ACTIVE, TRANSFER_USE_PASSIVE, TRANSFER_USE_REPORT}),
              expectedUses(peer));
    for (TcpTransfer* transfer : peer.getTcpTransfers()) {
        EXPECT_TRUE(transfer->isEncrypted());
        EXPECT_EQ(TRANSFER_USE_CLIENT_INIT, transfer->getTransferUse());
    }
}

TEST_F(PeerConnectionTest, ReportsLeaveInTheOrderTheyCame)
{
    PeerConnection& peer = addPeer();
    PObject report;
    report["token"] = 11u;
    peer.pushReport(report);
    EXPECT_TRUE(report.isNull());
    peer.reportAbort(12, true);
    peer.reportAbort(13, false);

    PObject out;
    ASSERT_TRUE(peer.popReport(out));
    EXPECT_EQ(11u, out["token"].asUInt64());
    ASSERT_TRUE(peer.popReport(out));
    EXPECT_TRUE(out["pause"].asBool());
    EXPECT_EQ(12u, out["token"].asUInt64());
    ASSERT_TRUE(peer.popReport(out));
    EXPECT_TRUE(out["abort"].asBool());
    EXPECT_FALSE(out.hasMember("pause"));
    EXPECT_FALSE(peer.popReport(out));
    EXPECT_EQ(13u, out["token"].asUInt64()) << "an empty queue leaves the argument alone";
}

TEST_F(PeerConnectionTest, EffectiveLimitsBySide)
{
    struct Case {
        const char* name;
        TransferSide side;
        uint64_t local, shared, effective;
    };
    const std::vector<Case> cases = {
        {"server: the smaller", TRANSFER_SIDE_SERVER, 500, 300, 300},
        {"server: no local limit", TRANSFER_SIDE_SERVER, 0, 300, 300},
        {"server: no share", TRANSFER_SIDE_SERVER, 500, 0, 500},
        {"client ignores the share", TRANSFER_SIDE_CLIENT, 500, 300, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerConnection& peer = addPeer(c.side);
        peer.setLocalSpeedLimit(c.local, c.local);
        peer.setSharedSpeedLimit(c.shared, c.shared);
        EXPECT_EQ(c.effective, peer.getOutputLimit());
        EXPECT_EQ(c.effective, peer.getInputLimit());
        EXPECT_EQ(c.effective, peer.getBandwidth(BT_WRITE).getMaxKBps());
        EXPECT_EQ(c.effective, peer.getBandwidth(BT_READ).getMaxKBps());
        impl.removePeerConnection(kPeer);
    }
}

TEST_F(PeerConnectionTest, EveryTaskCountsAsRunningUntilTheMethodIsTcp)
{
    PeerConnection& peer = addPeer();
    EXPECT_TRUE(peer.taskIsStillRunning(77));
    peer.adjustTransfers();
    EXPECT_EQ(CM_TCP, peer.getConnectMethod());
    EXPECT_FALSE(peer.taskIsStillRunning(77));
}

// The other end sends a download's pull header as soon as its handshake is
// done; a sending connection that waited for the tick to be put to use would
// hold every such request up to a second.
TEST_F(PeerConnectionTest, AcceptedConnectionsArePutToUseWhenTheyJoin)
{
    PeerConnection& peer = addPeer(TRANSFER_SIDE_SERVER);
    TcpTransfer* handshaking = fake(TRANSFER_USE_SERVER_INIT, TRANSFER_USE_ACTIVE);
    TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
    peer.addTcpTransfer(handshaking);
    peer.addTcpTransfer(sending);
    EXPECT_TRUE(handshaking->isActivated());
    EXPECT_TRUE(sending->isActivated());
}

TEST_F(PeerConnectionTest, ServerSidePeersShareTheSystemLimit)
{
    impl.addPeer(1, TRANSFER_SIDE_SERVER, CM_TCP, "", 0);
    impl.addPeer(2, TRANSFER_SIDE_CLIENT, CM_TCP, "", 0);
    EXPECT_EQ(1u, impl.getRateController()->countRegistered());
    impl.removeAllConnections();
    EXPECT_EQ(0u, impl.getRateController()->countRegistered());
}

// The task store always holds the disconnected peers of the last tick: an
// empty list included, and a peer for as long as it stays disconnected.
TEST_F(PeerConnectionTest, EveryTickHandsTheDisconnectedPeersToTheTaskStore)
{
    std::vector<uint64_t> stale = {42};
    manager.setDisconnectedPeers(stale);
    std::vector<uint64_t> peers;
    impl.adjustPeerConnectionTransfers();
    ASSERT_TRUE(manager.getDisconnectedPeers(peers));
    EXPECT_TRUE(peers.empty());

    addPeer();  // its connections never finish their handshakes
    impl.adjustPeerConnectionTransfers();
    manager.getDisconnectedPeers(peers);
    EXPECT_TRUE(peers.empty());
    now += PeerConnection::kDisconnectSeconds + 1;
    for (int tick = 0; tick < 2; ++tick) {
        impl.adjustPeerConnectionTransfers();
        manager.getDisconnectedPeers(peers);
        EXPECT_EQ(std::vector<uint64_t>{kPeer}, peers) << "tick " << tick;
    }
    EXPECT_NE(nullptr, impl.getPeerConnection(kPeer)) << "a disconnected peer stays in the table";

    impl.removePeerConnection(kPeer);
    impl.adjustPeerConnectionTransfers();
    manager.getDisconnectedPeers(peers);
    EXPECT_TRUE(peers.empty());
}

// Calls for a peer the service does not know give neutral results and never
// create the peer.
TEST_F(PeerConnectionTest, CallsForAnUnknownPeerChangeNothing)
{
    const uint64_t kUnknown = 99;
    int transfer_id;
    PObject report;
    report["token"] = 5u;
    PObject kept = report;

    EXPECT_EQ(0u, impl.getUsTimeWait(kUnknown, &transfer_id, BT_WRITE, 1 << 20));
    EXPECT_FALSE(impl.popReport(kUnknown, report));
    EXPECT_EQ(kept, report) << "the argument is left alone";
    EXPECT_FALSE(impl.taskIsStillRunning(kUnknown, 5));
    impl.pushReport(kUnknown, report);
    impl.controlPeerWrite(kUnknown, true, TRANSFER_USE_ACTIVE);
    impl.adjustBandwidth(kUnknown, &transfer_id, BT_READ, BA_REG);
    impl.removePeerConnection(kUnknown);
    EXPECT_FALSE(impl.setSocketPeerId(12345, kUnknown));

    EXPECT_EQ(nullptr, impl.getPeerConnection(kUnknown));
    PObject dump;
    impl.debugTransferService(dump);
    EXPECT_TRUE(dump["05. peer_connection_table"].asArray().empty());
    EXPECT_TRUE(dump["04. wild_transfers"].asArray().empty());
}

// Download requests that wait together leave in one step, the objects the
// far end would read from them one by one, each handed over at once; an
// upload taken among them is the next unit, then the requests behind it.
TEST_F(PeerConnectionTest, WaitingDownloadRequestsLeaveTogetherAnUploadAmongThemNext)
{
    PeerConnection& peer = addPeer();
    TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
    peer.addTcpTransfer(sending);
    char source[] = "/tmp/qm-pull-batch-XXXXXX";
    const int source_fd = ::mkstemp(source);
    ASSERT_GE(source_fd, 0);
    const std::string contents(4096, 'u');
    const bool written = ::write(source_fd, contents.data(), contents.size()) == 4096;
    ::close(source_fd);
    struct Unlink {
        const char* path;
        ~Unlink() { ::unlink(path); }
    } unlink_source{source};
    ASSERT_TRUE(written);

    addTasks(C_PULL, ResumeInfo::RI_WAITING, 3);
    ResumeInfo upload;
    upload.peer_id = kPeer;
    upload.command = C_PUSH;
    upload.local_state = ResumeInfo::RI_WAITING;
    upload.total = contents.size();
    upload.path_from = source;
    upload.path_to = "/srv/up";
    ::addTask(manager, upload);
    addTasks(C_PULL, ResumeInfo::RI_WAITING, 2);
    int fds[2] = {-1, -1};
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    connectToServer(sending, fds[0]);
    cross::socket_t far_socket = static_cast<cross::socket_t>(fds[1]);
    PSocketStream far;
    far.SetSocket(far_socket);

    // Each step: the objects it put on the link (every byte there is read).
    auto step = [&] {
        std::vector<PObject> objects;
        EXPECT_GT(sending->getHelper()->handleWrite(), 0);
        EXPECT_EQ(TRANSFER_DONE, sending->roleView()->writeContext().state);
        for (int reads = 0; reads < 64; ++reads) {
            PObject object;
            if (far.GetNextAvailibleReceivedObject(object) == PSocketStream::ERR_OK) {
                objects.push_back(object);
                continue;
            }
            pollfd p = {fds[1], POLLIN, 0};
            if (::poll(&p, 1, 0) != 1 || far.Recv(65536) != PSocketStream::ERR_OK)
                break;
        }
        return objects;
    };
    auto pathsOf = [](const std::vector<PObject>& objects) {
        std::vector<std::string> paths;
        for (const PObject& object : objects)
            paths.push_back(object.hasMember("path") ? object["path"].asString() : std::string("(file)"));
        return paths;
    };

    EXPECT_EQ((std::vector<std::string>{"/tmp/f0", "/tmp/f1", "/tmp/f2"}), pathsOf(step()));
    PeerLoad load;
    ASSERT_TRUE(manager.getPeerLoad(kPeer, load));
    EXPECT_EQ(3u, load.running_pulls);
    EXPECT_EQ(1u, load.running_incomplete) << "the requests are handed over; the upload holds its slot";
    EXPECT_FALSE(sending->isIdle()) << "the upload taken waits for this connection";

    EXPECT_EQ((std::vector<std::string>{"/srv/up", "(file)"}), pathsOf(step()));
    EXPECT_EQ((std::vector<std::string>{"/tmp/f3", "/tmp/f4"}), pathsOf(step()));
    EXPECT_EQ(0, sending->getHelper()->handleWrite()) << "nothing waits";
    ::close(fds[1]);
    impl.removePeerConnection(kPeer);
}


// Download requests written straight in their wire form are the bytes of
// their maps sent one by one, for paths of every length the wire carries and
// a resumed offset. The requests stop joining once their bytes are many (the
// protocol buffer holds a whole batch); a path too long for the wire in the
// middle of a batch lets the requests before it go and is refused alone, as
// its map always was.
TEST_F(PeerConnectionTest, DownloadRequestsWrittenStraightAreTheirMapsBytes)
{
    PeerConnection& peer = addPeer();
    TcpTransfer* sending = fake(TRANSFER_USE_ACTIVE, TRANSFER_USE_ACTIVE);
    peer.addTcpTransfer(sending);
    struct Pull {
        std::string from;
        std::string to;
        std::vector<FileFragment> held;
    };
    const std::string longest(65535, 'l');
    const Pull pulls[] = {
        {"/share/a", "/tmp/a", {}},
        {"/share/f\xc3\xa4", "/tmp/f\xc3\xa4", {{0, 100}}},
        {"", "/tmp/empty-source-name", {}},
        {"/" + longest.substr(1), "/tmp/longest", {}},  // the batch is full after it
        {"/share/next", "/tmp/next", {{0, 4000}}},
        {"/share/long", "/" + std::string(65535, 'x'), {}},  // 65,536 bytes
        {"/share/after", "/tmp/after", {}},
    };
    std::vector<uint64_t> ids;
    for (const Pull& pull : pulls) {
        ResumeInfo task;
        task.peer_id = kPeer;
        task.command = C_PULL;
        task.local_state = ResumeInfo::RI_WAITING;
        task.total = 4096;
        task.mtime = 1500000000123456ull;
        task.path_from = pull.from;
        task.path_to = pull.to;
        task.fragments = pull.held;
        ::addTask(manager, task);
        ids.push_back(task.resume_id);
    }
    int fds[2] = {-1, -1};
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    const int big = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    connectToServer(sending, fds[0]);

    // The maps the requests of the tasks first..last were sent as.
    auto mapsOf = [&](size_t first, size_t last) {
        std::vector<PObject> maps;
        for (size_t i = first; i <= last; ++i) {
            ResumeInfo task;
            EXPECT_TRUE(manager.getResumeInfoFromResumeId(ids[i], task));
            const uint64_t offset = pulls[i].held.empty() ? 0 : pulls[i].held.back().end;
            PObject map;
            map["token"] = static_cast<uint64_t>(task.token);
            map["command"] = static_cast<uint32_t>(C_PULL);
            map["mtime"] = static_cast<uint64_t>(task.mtime);
            map["length"] = static_cast<uint64_t>(task.total - offset);
            map["offset"] = offset;
            map["ea_size"] = static_cast<uint32_t>(0);
            map["path"] = pulls[i].to;
            map["from_path"] = pulls[i].from;
            maps.push_back(map);
        }
        return tcp_transfer_test::wireBytes(maps);
    };
    auto unit = [&] {
        std::string bytes;
        for (int call = 0; call < 16; ++call) {
            EXPECT_GT(sending->getHelper()->handleWrite(), 0);
            char chunk[65536];
            for (ssize_t n; (n = ::recv(fds[1], chunk, sizeof(chunk), MSG_DONTWAIT)) > 0;)
                bytes.append(chunk, static_cast<size_t>(n));
            if (sending->roleView()->writeContext().state == TRANSFER_DONE)
                break;
        }
        return bytes;
    };

    const std::string first = unit();
    EXPECT_TRUE(mapsOf(0, 3) == first) << first.size() << " bytes";
    const std::string second = unit();
    EXPECT_TRUE(mapsOf(4, 4) == second) << second.size() << " bytes";
    PeerLoad load;
    ASSERT_TRUE(manager.getPeerLoad(kPeer, load));
    EXPECT_EQ(1u, load.running_incomplete) << "the requests that left are handed over, the one taken ahead not";

    EXPECT_LT(sending->getHelper()->handleWrite(), 0) << "the path too long for the wire is refused";
    ResumeInfo after;
    ASSERT_TRUE(manager.getResumeInfoFromResumeId(ids.back(), after));
    EXPECT_EQ(ResumeInfo::RI_WAITING, after.local_state) << "nothing behind it was taken";
    ::close(fds[1]);
    impl.removePeerConnection(kPeer);
}

} // namespace
