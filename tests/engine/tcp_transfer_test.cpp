// A data connection against a scripted peer on loopback: handshake refusals
// and exchanges, the handshake deadline, progress write-back, the receiving
// role on the client, and the step and size limits.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <event2/event.h>

#include "kavelin/tcp-active-helper.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-passive-helper.h"
#include "kavelin/tcp-report-helper.h"
#include "kavelin/tcp-server-init-helper.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "lz4-compressor.h"
#include "lz4-decompressor.h"
#include "protocol/stream-message.h"
#include "psocket_stream.h"
#include "engine/tcp_transfer_test_support.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "engine/task_steps_test_support.h"
#include "engine/log_capture_test_support.h"

namespace {

// Puts a stored task in the state (and give-up mark) of info through the
// lifecycle's steps.
void setState(VardoCoreManager& store, const ResumeInfo& info)
{
    ASSERT_TRUE(moveTask(store, info.resume_id, info.local_state, ProjectVardo::ERR_CONNECTION_LOST, info.given_up));
}

using namespace tcp_transfer_test;

TEST(TcpTransferHandshake, PeerWithoutSeedSendsNothing)
{
    TestController controller;
    Listener listener;
    std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
    ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));
    int peer = listener.acceptOne();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
    EXPECT_EQ(ProjectVardo::ERR_INVALID_SEED, t->getLastError());
    EXPECT_EQ(0, drainUntilClosed(peer));
    ::close(peer);
}

TEST(TcpTransferHandshake, TlsAnswerOnAPlainConnectionIsRefused)
{
    TestController controller;
    controller.getManager()->setPeerSeed(5, 0x1234567);
    Listener listener;
    std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
    ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));

    PObject request;
    std::thread peer_side([&] {
        int peer = listener.acceptOne();
        if (peer < 0)
            return;
        readObject(peer, request);
        PObject answer;
        answer["encrypted"] = true;
        writeObject(peer, answer);
        drainUntilClosed(peer);
        ::close(peer);
    });
    const bool aborted = controller.pumpUntil([&] { return t->isAborted(); });
    peer_side.join();
    ASSERT_TRUE(aborted);
    EXPECT_EQ(0u, request["encrypted"].asUInt64());
    EXPECT_NE(0u, request["transfer_seed"].asUInt64());
    EXPECT_EQ(static_cast<uint64_t>(TRANSFER_USE_ACTIVE), request["transfer_use"].asUInt64());
}

// A connection that never finishes its handshake is given up, however it
// stalls, even though its peer puts it to use (wakes its writing) at once.
TEST(TcpTransferConnect, HandshakeThatNeverCompletesIsGivenUp)
{
    enum Stall { kNeverAccepted, kAcceptedButSilent };
    for (Stall stall : {kNeverAccepted, kAcceptedButSilent}) {
        SCOPED_TRACE(stall == kNeverAccepted ? "never accepted" : "accepted but silent");
        TestController controller;
        controller.getManager()->setPeerSeed(5, 0x1234567);
        // A listener that never accepts, its queue filled: further connects hang.
        Listener listener(0);
        std::vector<int> fillers;
        if (stall == kNeverAccepted) {
            for (int i = 0; i < 4; ++i) {
                int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(static_cast<uint16_t>(listener.port));
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
                fillers.push_back(fd);
            }
        }
        std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
        t->setHandshakeTimeout(200);
        ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));
        // What the peer connection does when it puts a new connection to use.
        t->setActivated(true);
        t->controlWrite(true, 0);
        int peer = stall == kAcceptedButSilent ? listener.acceptOne() : -1;
        EXPECT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
        EXPECT_EQ(TRANSFER_USE_CLIENT_INIT, t->getTransferUse());
        if (peer >= 0)
            ::close(peer);
        for (int fd : fillers)
            ::close(fd);
    }
}

// The connecting end against a scripted accepting end: use request, answer,
// activation and nothing else; with compression the activation is the first
// compressed message.
TEST(TcpTransferHandshake, ConnectingEndExchangeIsRequestAnswerActivation)
{
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "lz4" : "plain");
        TestController controller;
        controller.getManager()->setPeerSeed(5, 0x1234567);
        Listener listener;
        std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
        t->setCompressed(compressed);
        t->setExpectedUse(TRANSFER_USE_REPORT);
        ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));

        PObject request;
        PObject activation;
        bool activation_read = false;
        std::thread peer_side([&] {
            int peer = listener.acceptOne();
            if (peer < 0)
                return;
            readObject(peer, request);
            PObject answer;
            answer["encrypted"] = false;
            answer["compressed"] = compressed;
            writeObject(peer, answer);
            LZ4Decompressor decompressor;
            PSocketStream stream;
            stream.SetSocket(peer);
            if (compressed) {
                decompressor.Initialize(65536);
                stream.SetDecompressor(&decompressor);
            }
            while (!activation_read) {
                if (stream.GetNextAvailibleReceivedObject(activation) == PSocketStream::ERR_OK)
                    activation_read = true;
                else if (stream.Recv(65536) != PSocketStream::ERR_OK)
                    break;
            }
            ::close(peer);
        });
        const bool switched = controller.pumpUntil([&] { return t->getTransferUse() == TRANSFER_USE_REPORT; });
        peer_side.join();
        ASSERT_TRUE(switched);
        EXPECT_EQ(static_cast<uint64_t>(C_SET_USE), request["command"].asUInt64());
        EXPECT_EQ(static_cast<uint64_t>(TRANSFER_USE_REPORT), request["transfer_use"].asUInt64());
        EXPECT_EQ(compressed ? 1u : 0u, request["compressed"].asUInt64());
        EXPECT_EQ(0u, request["encrypted"].asUInt64());
        EXPECT_EQ(t->getTransferSeed(), request["transfer_seed"].asUInt64());
        ASSERT_TRUE(activation_read);
        PObject expected;
        expected["activate"] = true;
        EXPECT_EQ(expected.toString(), activation.toString());
    }
}

// A server that meets bytes in a layer it did not agree to (an echo forged
// on the way) drops the connection at once: with LZ4 on the activation's
// first bytes, the frame's header, which leaves a pass before the rest, so
// before the connecting end's role starts. The connection has still ended
// unheard after its set-up (a change on the way where only the server sees
// it), not as a peer out of reach, however the passes fall.
TEST(TcpTransferHandshake, DroppedOnTheActivationsFirstBytesEndsAfterTheSetUp)
{
    TestController controller;
    controller.getManager()->setPeerSeed(5, 0x1234567);
    Listener listener;
    std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
    t->setCompressed(true);
    t->setExpectedUse(TRANSFER_USE_PASSIVE);
    ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));
    const int peer = listener.acceptOne();
    ASSERT_GE(peer, 0);
    auto readable = [&t] {
        pollfd p = {t->getSocket(), POLLIN, 0};
        return ::poll(&p, 1, 10000) == 1;
    };

    // One pass at a time, as the loop's events would run them.
    ASSERT_EQ(0, t->handleWrite());  // the use request
    PObject request;
    ASSERT_TRUE(readObject(peer, request));
    PObject answer;
    answer["encrypted"] = false;
    answer["compressed"] = true;
    ASSERT_TRUE(writeObject(peer, answer));
    ASSERT_TRUE(readable());
    ASSERT_EQ(0, t->handleRead());   // the answer: the layers go on
    ASSERT_EQ(0, t->handleWrite());  // the activation's first bytes
    ASSERT_NE(TRANSFER_USE_PASSIVE, t->getTransferUse()) << "the activation left in one pass: the case shows nothing";
    char first[64];
    ASSERT_GT(::recv(peer, first, sizeof(first), 0), 0);
    linger hard{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(peer);

    ASSERT_TRUE(readable());  // the reset
    int r = t->handleWrite();
    if (r >= 0)
        r = t->handleRead();
    ASSERT_LT(r, 0) << "the dropped connection went on";
    t->abort();
    EXPECT_FALSE(t->hasProvenLink());
    EXPECT_TRUE(t->endedUnheardAfterSetUp()) << "taken for a peer out of reach";
}

// What a receiving connection of the client read instead of its first
// object after a handshake that agreed to LZ4 is named in its line: bytes
// the decoder refuses are no LZ4 frame; a good frame says what it carried.
TEST(TcpTransferHandshake, WhatCameInsteadOfTheFirstObjectIsNamed)
{
    std::string junk_frame;
    {
        LZ4Compressor compressor;
        ASSERT_EQ(0, compressor.Initialize(65536));
        const std::string junk(8, '\x55');
        void* out = nullptr;
        size_t len = 0;
        ASSERT_EQ(0, compressor.Process(&out, &len));  // the frame's header
        junk_frame.assign(static_cast<char*>(out), len);
        compressor.Update(junk.data(), junk.size());
        ASSERT_EQ(0, compressor.Process(&out, &len));
        junk_frame.append(static_cast<char*>(out), len);
    }
    struct Row {
        const char* name;
        std::string bytes;
        const char* seen;
    };
    const Row rows[] = {
        {"a good frame of junk", junk_frame,
         "first bytes after the handshake are an LZ4 frame carrying no object of this protocol (first byte 0x55)"},
        {"junk", std::string(8, '\x55'), "first bytes after the handshake are no LZ4 frame"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::LogCapture log;
        TestController controller;
        controller.getManager()->setPeerSeed(5, 0x1234567);
        Listener listener;
        std::unique_ptr<TcpTransfer> t(clientTransfer(controller, 5, false));
        t->setCompressed(true);
        t->setExpectedUse(TRANSFER_USE_PASSIVE);
        ASSERT_EQ(0, t->connect("127.0.0.1", listener.port));
        const int peer = listener.acceptOne();
        ASSERT_GE(peer, 0);
        const auto readable = [peer] {
            pollfd p = {peer, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        };
        ASSERT_TRUE(controller.pumpUntil(readable)) << "waited for the use request";
        PObject request;
        ASSERT_TRUE(readObject(peer, request));
        PObject answer;
        answer["encrypted"] = false;
        answer["compressed"] = true;
        ASSERT_TRUE(writeObject(peer, answer));
        ASSERT_TRUE(controller.pumpUntil([&] { return t->getTransferUse() == TRANSFER_USE_PASSIVE; }))
            << "waited for the receiving role";
        ASSERT_EQ(static_cast<ssize_t>(row.bytes.size()), ::send(peer, row.bytes.data(), row.bytes.size(), 0));
        ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); })) << "waited for the connection's end";
        EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, t->getLastError());
        EXPECT_NE(std::string::npos, log.text().find(row.seen)) << log.text();
        ::close(peer);
    }
}

// The accepting end of the handshake against a scripted connecting end.
TEST(TcpTransferHandshake, AcceptingEndMirrorsTheUseOrRefusesTheRequest)
{
    const uint64_t kPeerSeed = 0xABCDEF;
    const uint64_t kPeer = 9;
    struct Row {
        const char* name;
        uint64_t command;
        uint64_t use;
        bool known_seed;
        TransferUse expected;  // TRANSFER_USE_UNKNOWN: refused
        ProjectVardo::ErrorCode error;
        void (*edit)(PObject& request) = nullptr;
    };
    const Row rows[] = {
        {"active becomes passive", C_SET_USE, TRANSFER_USE_ACTIVE, true, TRANSFER_USE_PASSIVE, ProjectVardo::ERR_OK},
        {"passive becomes active", C_SET_USE, TRANSFER_USE_PASSIVE, true, TRANSFER_USE_ACTIVE, ProjectVardo::ERR_OK},
        {"report stays report", C_SET_USE, TRANSFER_USE_REPORT, true, TRANSFER_USE_REPORT, ProjectVardo::ERR_OK},
        {"client init use", C_SET_USE, TRANSFER_USE_CLIENT_INIT, true, TRANSFER_USE_UNKNOWN, ProjectVardo::ERR_SYS},
        {"server init use", C_SET_USE, TRANSFER_USE_SERVER_INIT, true, TRANSFER_USE_UNKNOWN, ProjectVardo::ERR_SYS},
        {"use past the range", C_SET_USE, TRANSFER_USE_MAX, true, TRANSFER_USE_UNKNOWN, ProjectVardo::ERR_SYS},
        {"not a use request", C_REPORT, TRANSFER_USE_ACTIVE, true, TRANSFER_USE_UNKNOWN, ProjectVardo::ERR_SYS},
        {"unknown seed", C_SET_USE, TRANSFER_USE_ACTIVE, false, TRANSFER_USE_UNKNOWN, ProjectVardo::ERR_INVALID_SEED},
        // Only 0 and 1 name a layer: the text "false" is neither off nor on.
        {"compressed as a text", C_SET_USE, TRANSFER_USE_ACTIVE, true, TRANSFER_USE_UNKNOWN,
         ProjectVardo::ERR_HANDSHAKE_CHANGED, [](PObject& request) { request["compressed"] = "false"; }},
        {"encrypted as 2", C_SET_USE, TRANSFER_USE_ACTIVE, true, TRANSFER_USE_UNKNOWN,
         ProjectVardo::ERR_HANDSHAKE_CHANGED, [](PObject& request) { request["encrypted"] = 2u; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestController controller;
        controller.getManager()->setPeerSeed(kPeer, kPeerSeed);
        // The connecting end's store derives the same transfer seeds.
        VardoCoreManager other_end(new VardoCoreManagerImplLock, EngineClock());
        other_end.setPeerSeed(kPeer, row.known_seed ? kPeerSeed : kPeerSeed + 1);
        uint64_t seed = 0;
        ASSERT_TRUE(other_end.takeTransferSeed(kPeer, seed));

        Listener listener;
        int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t(new TcpTransfer(&controller));
        t->setTransferSide(TRANSFER_SIDE_SERVER);
        ASSERT_EQ(0, t->accept(listener.fd));

        PObject request;
        request["transfer_seed"] = seed;
        request["command"] = row.command;
        request["transfer_use"] = row.use;
        request["encrypted"] = false;
        request["compressed"] = false;
        if (row.edit)
            row.edit(request);
        ASSERT_TRUE(writeObject(peer, request));
        if (row.expected == TRANSFER_USE_UNKNOWN) {
            ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
            EXPECT_EQ(row.error, t->getLastError());
            if (row.error == ProjectVardo::ERR_HANDSHAKE_CHANGED) {
                // Refused, and told so: a bare close before the answer
                // reads as a seed this end no longer holds.
                PObject refusal;
                ASSERT_TRUE(readObject(peer, refusal));
                EXPECT_EQ(static_cast<uint64_t>(ProjectVardo::ERR_HANDSHAKE_CHANGED), refusal["error_code"].asUInt64());
            }
            EXPECT_EQ(0, drainUntilClosed(peer));  // nothing (more) is written back
            ::close(peer);
            continue;
        }
        auto* init = dynamic_cast<TcpServerInitHelper*>(t->getHelper());
        ASSERT_NE(nullptr, init);
        ASSERT_TRUE(controller.pumpUntil([&] { return init->getState() == TcpHelper::INIT_ACTIVATE; }));
        EXPECT_EQ(kPeer, t->getPeerId());
        EXPECT_EQ(seed, t->getTransferSeed());
        PObject answer;
        ASSERT_TRUE(readObject(peer, answer));
        // Both layers given back, so the connecting end sees a flag changed
        // on the way.
        PObject expected_answer;
        expected_answer["encrypted"] = false;
        expected_answer["compressed"] = false;
        EXPECT_EQ(expected_answer.toString(), answer.toString());

        // Only the presence of "activate" counts.
        PObject activation;
        activation["activate"] = false;
        ASSERT_TRUE(writeObject(peer, activation));
        ASSERT_TRUE(controller.pumpUntil([&] { return t->getTransferUse() == row.expected; }));
        EXPECT_FALSE(t->isAborted());
        ::close(peer);
    }
}

TEST(TcpHelperProgress, RangesMergeAndReachTheStoreOnceASecond)
{
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PULL;
    task.total = 1000;
    ::addTask(store, task);

    // The second is the connection's clock's wall reading, which the test
    // moves.
    EngineClock::time_point wall(std::chrono::seconds(1700000000));
    TcpTransfer transfer(&controller);
    transfer.setClock(EngineClock(EngineClock::Source(), [&wall] { return wall; }));
    transfer.changeHelper(TRANSFER_USE_PASSIVE);
    TcpHelper* role = transfer.getHelper();
    role->getCachedResumeInfo().resume_id = task.resume_id;
    role->getCachedResumeInfo().temp_path = "/tmp/progress-test.vexofm";
    SocketStreamContext& context = transfer.roleView()->readContext();
    auto stored = [&] {
        ResumeInfo info;
        store.getResumeInfoFromResumeId(task.resume_id, info);
        return info;
    };

    role->updateResumeInfoProgress(context, 100, 0, 100, true);
    role->updateResumeInfoProgress(context, 250, 100, 250, true);
    role->updateResumeInfoProgress(context, 500, 400, 500, true);
    EXPECT_EQ((std::vector<FileFragment>{{0, 250}, {400, 500}}), stored().fragments);
    EXPECT_EQ(500u, stored().progress);
    EXPECT_EQ("/tmp/progress-test.vexofm", std::string(stored().temp_path.c_str_utf8()));
    role->updateResumeInfoProgress(context, 480, 450, 480, true);
    EXPECT_EQ((std::vector<FileFragment>{{0, 250}, {400, 500}}), stored().fragments);
    role->updateResumeInfoProgress(context, 999, 300, 200, true);
    EXPECT_EQ(480u, role->getCachedResumeInfo().progress);
    EXPECT_EQ(480u, stored().progress);

    // Within one second only a forced update is published; the next second
    // publishes an unforced one.
    role->updateResumeInfoProgress(context, 600, 500, 600, true);
    EXPECT_EQ(1700000000, context.last_update_time);
    role->updateResumeInfoProgress(context, 700, 600, 700, false);
    EXPECT_EQ(600u, stored().progress);
    role->updateResumeInfoProgress(context, 800, 700, 800, true);
    EXPECT_EQ(800u, stored().progress);
    EXPECT_EQ((std::vector<FileFragment>{{0, 250}, {400, 800}}), stored().fragments);
    wall += std::chrono::milliseconds(999);
    role->updateResumeInfoProgress(context, 850, 800, 850, false);
    EXPECT_EQ(800u, stored().progress);
    wall += std::chrono::milliseconds(1);
    role->updateResumeInfoProgress(context, 900, 850, 900, false);
    EXPECT_EQ(900u, stored().progress);
    EXPECT_EQ(1700000001, context.last_update_time);
}

// The sending role starts a push where the receiver's holdings end, and asks
// the receiver first (a push of no bytes at the end of the file) when its
// word is missing: the last push broke, or the record has no hole but the
// receiver never said "done".
TEST(TcpActiveRole, PushStartsAtTheReceiversFirstHoleOrAsks)
{
    struct Exposed : TcpActiveHelper {
        using TcpActiveHelper::TcpActiveHelper;
        // As the peer reads it, whichever form it was built in.
        PObject header() const
        {
            const std::string encoded = encodedHeader().empty() ? encodedPulls() : encodedHeader();
            if (encoded.empty())
                return m_write_header;
            PStream stream;
            PObject decoded;
            EXPECT_EQ(PStream::ERR_OK, PStreamDecode(stream, encoded, decoded));
            return decoded;
        }
    };
    struct Row {
        const char* name;
        uint64_t command;
        uint64_t total;
        std::vector<FileFragment> fragments;
        int32_t error;
        uint64_t offset;
        uint64_t progress;  // what the last push handed to the link
    };
    const int32_t kIo = ProjectVardo::ERR_IO;
    const Row rows[] = {
        {"nothing held", C_PUSH, 1000, {}, 0, 0, 0},
        {"first hole", C_PUSH, 1000, {{0, 400}, {600, 1000}}, 0, 400, 0},
        {"no hole but no done", C_PUSH, 1000, {{0, 1000}}, 0, 1000, 0},
        {"last push broke", C_PUSH, 1000, {{0, 400}}, kIo, 1000, 0},
        {"last push broke, nothing known", C_PUSH, 1000, {}, kIo, 1000, 0},
        // The break's mark gave way to the reason of a cut-off peer.
        {"cut off after a break", C_PUSH, 1000, {}, ProjectVardo::ERR_CONNECTION_LOST, 1000, 0},
        {"cut off on a changed link", C_PUSH, 1000, {{0, 400}}, ProjectVardo::ERR_HANDSHAKE_CHANGED, 1000, 400},
        {"push cut by a pause", C_PUSH, 1000, {{0, 400}}, 0, 1000, 700},
        {"progress as confirmed", C_PUSH, 1000, {{0, 400}}, 0, 400, 400},
        {"empty file", C_PUSH, 0, {}, 0, 0, 0},
        // A download's record is this end's own holdings.
        {"download after a break", C_PULL, 1000, {{0, 400}}, kIo, 400, 0},
        {"download held whole", C_PULL, 1000, {{0, 1000}}, 0, 1000, 0},
    };
    TestController controller;
    TcpTransfer transfer(&controller);
    Exposed role(&transfer);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResumeInfo info;
        info.token = 77;
        info.command = static_cast<Command>(row.command);
        info.total = row.total;
        info.fragments = row.fragments;
        info.error = row.error;
        info.progress = row.progress;
        role.makeWriteObjects(info);
        const PObject header = role.header();
        EXPECT_EQ(row.offset, header["offset"].asUInt64());
        EXPECT_EQ(row.total - row.offset, header["length"].asUInt64());
    }
}

namespace {

// The source's time in a push header.
const uint64_t kPushMtime = 1500000000123456ull;

// The server's push of [offset, total) of source for the task of token:
// the header, then the file object.
std::vector<PObject> pushObjects(uint64_t token, uint64_t command, uint64_t offset, uint64_t total,
                                 const std::string& source)
{
    PObject header;
    header["token"] = token;
    header["command"] = command;
    header["mtime"] = kPushMtime;
    header["offset"] = offset;
    header["length"] = total - offset;
    header["ea_size"] = 0u;
    header["path"] = "/elsewhere/not-the-destination";
    header["from_path"] = "/share/source";
    PObject::binary_type region;
    region.offset = offset;
    region.length = total - offset;
    region.path = source;
    PObject file;
    file["file"]["data"] = region;
    return {header, file};
}

void writePush(int peer, uint64_t token, uint64_t command, uint64_t offset, uint64_t total,
               const std::string& source)
{
    for (const PObject& object : pushObjects(token, command, offset, total, source))
        ASSERT_TRUE(writeObject(peer, object));
}

}  // namespace

// The receiving role on the client: a push for one of our downloads lands in
// the task's temporary file and is renamed when the file is whole, or is
// reported as fragments when a hole remains; other headers are refused.
TEST(TcpPassiveRole, PushedRegionsCompleteOrReportTheirHoles)
{
    const uint64_t kPeer = 5;
    struct Row {
        const char* name;
        uint64_t held_end;   // the temporary file already holds [0, held_end)
        uint64_t offset;     // the pushed region: [offset, 1000)
        uint64_t command;
        ResumeInfo::State state;  // the task's state when the push comes
        bool done;           // renamed and reported "done"
        bool lost;           // the temporary file is gone with its folder
        bool given_up = false;
    };
    const ResumeInfo::State kRunning = ResumeInfo::RI_RUNNING;
    const Row rows[] = {
        {"whole file", 0, 0, C_PUSH, kRunning, true, false},
        {"resumed after the held bytes", 600, 600, C_PUSH, kRunning, true, false},
        {"region past a hole", 400, 600, C_PUSH, kRunning, false, false},
        {"temporary file lost", 600, 600, C_PUSH, kRunning, false, true},
        {"paused task", 0, 0, C_PUSH, ResumeInfo::RI_PAUSED, false, false},
        // A push of a pull that was out when the download gave up.
        {"given-up task", 600, 600, C_PUSH, ResumeInfo::RI_ERROR, false, false, true},
        {"not a file header", 0, 0, C_REPORT, kRunning, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::TempDir dir("passive-role");
        std::string content(1000, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
        const std::string destination = dir.file("sub dir/d\xc3\xa9st");

        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task = downloadTask(kPeer, 1000, destination);
        if (row.held_end > 0) {
            std::filesystem::create_directory(dir.file("sub dir"));
            task.temp_path = destination + "-held.vexofm";
            ASSERT_TRUE(qm_test::writeFile(task.temp_path.c_str_utf8(), content.substr(0, row.held_end)));
            task.fragments.push_back({0, row.held_end});
            if (row.lost)
                std::filesystem::remove_all(dir.file("sub dir"));
        }
        ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));
        if (row.state != kRunning) {
            running.local_state = row.state;
            running.given_up = row.given_up;
            setState(store, running);
        }

        Listener listener;
        int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);

        ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, row.command, row.offset, 1000, dir.file("source")));

        if (row.command != C_PUSH) {
            ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
            EXPECT_EQ(ProjectVardo::ERR_SYS, t->getLastError());
            ::close(peer);
            continue;
        }
        ASSERT_TRUE(controller.pumpUntil([&] { return !controller.reports.empty(); }));
        const PObject report = controller.reports.front();
        EXPECT_EQ(running.token, report["token"].asUInt64());
        EXPECT_FALSE(qm_test::readFile("/elsewhere/not-the-destination").size());
        if (row.state != kRunning) {
            EXPECT_EQ(static_cast<uint64_t>(ProjectVardo::ERR_JOB_PAUSED), report["error_code"].asUInt64());
            // The connection stays for the next header; the refused file's
            // bytes were dropped, not written anywhere, and what the task
            // holds stays for the user's start.
            ASSERT_TRUE(controller.pumpUntil([&] { return !t->hasMoreToRead(); }));
            EXPECT_FALSE(t->isAborted());
            EXPECT_FALSE(std::filesystem::exists(destination));
            if (row.held_end > 0)
                EXPECT_EQ(content.substr(0, row.held_end), qm_test::readFile(task.temp_path.c_str_utf8()));
            else
                EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(dir.path()),
                                            std::filesystem::directory_iterator()));
            ResumeInfo info;
            ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
            EXPECT_EQ(row.state, info.local_state);
            EXPECT_EQ(row.given_up, info.given_up);
        } else if (row.done) {
            EXPECT_EQ("done", report["status"].asString());
            EXPECT_EQ(content, qm_test::readFile(destination));
            struct stat st;
            ASSERT_EQ(0, ::stat(destination.c_str(), &st));
            EXPECT_EQ(kPushMtime / 1000000, static_cast<uint64_t>(st.st_mtim.tv_sec));
            std::vector<ResumeInfo> done;
            store.consumeDoneTasks(done);
            ASSERT_EQ(1u, done.size());
            EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
        } else {
            // What is held is reported; the missing part is asked for again.
            const std::vector<FileFragment> expected =
                row.lost ? std::vector<FileFragment>{{600, 1000}}
                         : std::vector<FileFragment>{{0, row.held_end}, {600, 1000}};
            std::vector<FileFragment> reported;
            for (const PObject& range : report["fragments"].asArray())
                reported.push_back({range["begin"].asUInt64(), range["end"].asUInt64()});
            EXPECT_EQ(expected, reported);
            EXPECT_EQ("", qm_test::readFile(destination));
            ResumeInfo info;
            ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
            EXPECT_EQ(ResumeInfo::RI_RUNNING, info.local_state);
            const std::string held_bytes = qm_test::readFile(info.temp_path.c_str_utf8());
            ASSERT_EQ(1000u, held_bytes.size());
            EXPECT_EQ(content.substr(600), held_bytes.substr(600));
            EXPECT_EQ(content.substr(0, row.lost ? 0 : row.held_end), held_bytes.substr(0, row.lost ? 0 : row.held_end));
        }
        ::close(peer);
    }
}

// A download into a folder other users may write: what stands at the name of
// its temporary file when it resumes may have been put there by one of them
// (a link to a file of the user's elsewhere, a second name of such a file,
// a file of their own). Nothing is written through it: the receipt starts a
// new temporary file, as when the old one is lost, and asks again for what
// it held.
TEST(TcpPassiveRole, AResumedTemporaryFileThatIsNotTheUsersOwnIsNotWritten)
{
    const uint64_t kPeer = 5;
    const uint64_t kHeldEnd = 600;
    const std::string kPrecious = "the user's own file, not to be touched";
    struct Row {
        const char* name;
        bool needs_root;
    };
    const Row rows[] = {{"a link", false}, {"a second name", false}, {"another user's file", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && ::geteuid() != 0)
            continue;  // a file of another user is made by root only
        qm_test::TempDir dir("passive-planted");
        qm_test::TempDir elsewhere("passive-elsewhere");
        std::string content(1000, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
        const std::string destination = dir.file("dest");
        const std::string planted = destination + "-held.vexofm";
        const std::string precious = elsewhere.file("precious");
        ASSERT_TRUE(qm_test::writeFile(precious, kPrecious));
        const std::string name = row.name;
        if (name == "a link") {
            ASSERT_EQ(0, ::symlink(precious.c_str(), planted.c_str()));
        } else if (name == "a second name") {
            ASSERT_EQ(0, ::link(precious.c_str(), planted.c_str()));
        } else {
            ASSERT_TRUE(qm_test::writeFile(planted, kPrecious));
            ASSERT_EQ(0, ::chown(planted.c_str(), 65534, 65534));
            ASSERT_EQ(0, ::chmod(planted.c_str(), 0666));
        }

        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task = downloadTask(kPeer, 1000, destination);
        task.temp_path = planted;
        task.fragments.push_back({0, kHeldEnd});
        ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));

        Listener listener;
        int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);
        ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, C_PUSH, kHeldEnd, 1000, dir.file("source")));
        ASSERT_TRUE(controller.pumpUntil([&] { return !controller.reports.empty(); }))
            << "waited for the push's report";

        EXPECT_EQ(kPrecious, qm_test::readFile(precious));
        EXPECT_EQ(kPrecious, qm_test::readFile(planted));
        EXPECT_FALSE(std::filesystem::exists(destination));
        std::vector<FileFragment> reported;
        for (const PObject& range : controller.reports.front()["fragments"].asArray())
            reported.push_back({range["begin"].asUInt64(), range["end"].asUInt64()});
        EXPECT_EQ((std::vector<FileFragment>{{kHeldEnd, 1000}}), reported);
        ResumeInfo info;
        ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
        EXPECT_NE(planted, std::string(info.temp_path.c_str_utf8()));
        EXPECT_EQ(content.substr(kHeldEnd), qm_test::readFile(info.temp_path.c_str_utf8()).substr(kHeldEnd));
        ::close(peer);
    }
}

// A push that starts before what the download holds (the sender began it
// before the download's word on its holdings reached it) writes those bytes
// again, but what is held stays held: the task's progress never falls below
// it, during the push or when the push is cut before it gets there.
TEST(TcpPassiveRole, APushFromBeforeTheHeldEndKeepsTheHeldProgress)
{
    const uint64_t kPeer = 5;
    const uint64_t kTotal = 64 * 1024;
    const uint64_t kHeldEnd = 48 * 1024;
    qm_test::TempDir dir("passive-role-behind");
    std::string content(kTotal, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
    const std::string destination = dir.file("dest");

    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task = downloadTask(kPeer, kTotal, destination);
    task.temp_path = destination + "-held.vexofm";
    ASSERT_TRUE(qm_test::writeFile(task.temp_path.c_str_utf8(), content.substr(0, kHeldEnd)));
    task.fragments.push_back({0, kHeldEnd});
    task.progress = kHeldEnd;
    ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));

    Listener listener;
    int peer = connectTo(listener.port);
    std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
    ASSERT_TRUE(t);

    // The whole file from byte 0, cut well before the held end.
    const std::string wire = wireBytes(pushObjects(running.token, C_PUSH, 0, kTotal, dir.file("source")));
    ASSERT_GT(wire.size(), kTotal);
    const size_t cut = wire.size() - kTotal + kHeldEnd / 4;
    ASSERT_TRUE(qm_test::sendAll(peer, wire.substr(0, cut)));
    ::close(peer);
    uint64_t lowest = kHeldEnd;
    const auto lookAtProgress = [&] {
        ResumeInfo info;
        if (store.getResumeInfoFromResumeId(task.resume_id, info))
            lowest = std::min(lowest, info.progress);
    };
    ASSERT_TRUE(controller.pumpUntil([&] {
        lookAtProgress();
        return t->isAborted();
    })) << "waited for the cut connection's end";
    lookAtProgress();

    EXPECT_EQ(kHeldEnd, lowest) << "the progress fell below what the download holds";
    ResumeInfo info;
    ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
    EXPECT_EQ(std::vector<FileFragment>{FileFragment({0, kHeldEnd})}, info.fragments);
    EXPECT_EQ(content.substr(0, kHeldEnd), qm_test::readFile(info.temp_path.c_str_utf8()).substr(0, kHeldEnd));
}

// A sender whose bytes were all out when its connection broke asks what is
// held with a push of no bytes at the file's end. A receipt that holds no
// file (it failed here, its word crossing the question) answers "nothing":
// no temporary file is made for the question, and a failed task is not
// started again by it, to be left with that file when its sender gives up.
TEST(TcpPassiveRole, AQuestionIntoAReceiptThatHoldsNoFileMakesNone)
{
    const uint64_t kPeer = 5;
    struct Row {
        const char* name;
        ResumeInfo::State state;
        int32_t error;
    };
    const Row rows[] = {
        {"failed here for a full disk", ResumeInfo::RI_ERROR, ProjectVardo::ERR_LOCAL_DISKFULL},
        {"running, nothing received yet", ResumeInfo::RI_RUNNING, ProjectVardo::ERR_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::TempDir dir("passive-question");
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), std::string(1000, 'q')));
        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task = downloadTask(kPeer, 1000, dir.file("d"));
        const ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));
        if (row.state != ResumeInfo::RI_RUNNING) {
            ASSERT_TRUE(moveTask(store, running.resume_id, row.state, row.error));
        }

        Listener listener;
        const int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);
        ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, C_PUSH, 1000, 1000, dir.file("source")));
        ASSERT_TRUE(controller.pumpUntil([&] { return !controller.reports.empty(); }));
        const PObject report = controller.reports.front();
        EXPECT_EQ(running.token, report["token"].asUInt64());
        EXPECT_FALSE(report.hasMember("error_code"));
        EXPECT_FALSE(report.hasMember("status"));
        ASSERT_TRUE(report.hasMember("fragments"));
        EXPECT_TRUE(report["fragments"].asArray().empty());
        // The question's empty file object taken in; the connection stays.
        ASSERT_TRUE(controller.pumpUntil([&] { return !t->hasMoreToRead(); }));
        EXPECT_FALSE(t->isAborted());
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"source"}, files);
        ResumeInfo info;
        ASSERT_TRUE(store.getResumeInfoFromResumeId(running.resume_id, info));
        EXPECT_EQ(row.state, info.local_state);
        EXPECT_EQ(row.error, info.error);
        EXPECT_TRUE(info.temp_path.empty());
        ::close(peer);
    }
}

// A sender that missed the receiver's "done" (lost with a connection) asks
// again under the task's token. It is refused as any unknown token is, but
// as the normal event on a link with faults it is, with no error line; a
// token this end never held still writes its errors.
TEST(TcpPassiveRole, APushForADownloadEndedHereIsRefusedWithoutAnError)
{
    const uint64_t kPeer = 5;
    qm_test::TempDir dir("passive-ended");
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), std::string(1000, 'e')));
    qm_test::LogCapture log;
    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task = downloadTask(kPeer, 1000, dir.file("dest"));
    const ResumeInfo running = nextRunning(store, storeTask(store, task, 0x2468ace));
    Listener listener;
    int peer = connectTo(listener.port);
    std::unique_ptr<TcpTransfer> first = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
    ASSERT_TRUE(first);
    ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, C_PUSH, 0, 1000, dir.file("source")));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(controller.pumpUntil([&] {
        store.consumeDoneTasks(done);
        return !done.empty();
    })) << "waited for the download to be done";

    for (const token_t token : {running.token, token_t(0xdead)}) {
        const bool ended = token == running.token;
        SCOPED_TRACE(ended ? "the download's token" : "a token never held");
        const std::string before = log.text();
        Listener again_listener;
        int again = connectTo(again_listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, again_listener.fd);
        ASSERT_TRUE(t);
        ASSERT_NO_FATAL_FAILURE(writePush(again, token, C_PUSH, 0, 1000, dir.file("source")));
        ASSERT_TRUE(controller.pumpUntil([&] {
            for (const PObject& report : controller.reports)
                if (report["token"].asUInt64() == token && report.hasMember("error_code"))
                    return true;
            return false;
        })) << "waited for the refusal";
        const std::vector<std::string> errors = qm_test::linesWith(log.text().substr(before.size()), "[ERROR]");
        if (ended) {
            EXPECT_TRUE(errors.empty()) << log.text().substr(before.size());
        } else {
            EXPECT_EQ(1u, qm_test::linesWith(log.text().substr(before.size()), "Cannot find token").size())
                << log.text().substr(before.size());
        }
        ::close(again);
    }
    ::close(peer);
}

// A push sent twice (the sender went again on a late word of what was held)
// that lands in the same read as the first: the second finds the first's
// file finished, not yet in place. It is dropped unread: the first's finish
// is the sender's word, the file is put in place once, and nothing is
// renamed twice or reported as failed.
TEST(TcpPassiveRole, APushRepeatedInTheSameReadIsDroppedForTheFirstsFinish)
{
    const uint64_t kPeer = 5;
    const uint64_t kTotal = 1000;
    for (uint64_t held_end : {uint64_t(0), uint64_t(600)}) {
        SCOPED_TRACE(held_end == 0 ? "whole file twice" : "the rest twice");
        qm_test::TempDir dir("passive-twice");
        std::string content(kTotal, '\0');
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
        const std::string destination = dir.file("dest");

        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task = downloadTask(kPeer, kTotal, destination);
        if (held_end > 0) {
            task.temp_path = destination + "-held.vexofm";
            ASSERT_TRUE(qm_test::writeFile(task.temp_path.c_str_utf8(), content.substr(0, held_end)));
            task.fragments.push_back({0, held_end});
        }
        const ResumeInfo running = nextRunning(store, storeTask(store, task, 0x2468ace));

        Listener listener;
        int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);
        for (int push = 0; push < 2; ++push)
            ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, C_PUSH, held_end, kTotal, dir.file("source")));

        std::vector<ResumeInfo> done;
        ASSERT_TRUE(controller.pumpUntil([&] {
            store.consumeDoneTasks(done);
            return !done.empty() && !t->hasMoreToRead();
        })) << "waited for the task to be done and both pushes read";
        EXPECT_EQ(1u, controller.reports.size());
        EXPECT_EQ("done", controller.reports.front()["status"].asString());
        for (const PObject& report : controller.reports)
            EXPECT_FALSE(report.hasMember("error_code")) << report.toLogString();
        EXPECT_FALSE(t->isAborted());
        EXPECT_EQ(ResumeInfo::RI_DONE, done.front().local_state);
        EXPECT_EQ(content, qm_test::readFile(destination));
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.insert(entry.path().filename().string());
        EXPECT_EQ((std::set<std::string>{"source", "dest"}), left);
        ::close(peer);
    }
}

// What a receiving connection of the client reads that makes no sense. Only
// its first object after the handshake can show a layer changed on the way
// (21); bytes of no object after a good one break the stream, and a first
// object of this protocol refused by a limit (nested too deep) came in the
// agreed layers: neither ends as a change of layer.
TEST(TcpPassiveRole, OnlyAFirstObjectOfNoProtocolIsALayerChangedOnTheWay)
{
    const uint64_t kPeer = 5;
    struct Row {
        const char* name;
        bool good_object_first;  // a whole pushed file before the bytes
        std::string bytes;
        bool changed;
    };
    const Row rows[] = {
        {"bytes of no object first", false, std::string(8, '\x55'), true},
        {"bytes of no object after a file", true, std::string(8, '\x55'), false},
        {"first object nested 200 deep", false, std::string(200, '\x41'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::TempDir dir("passive-layers");
        const std::string content(1000, 'q');
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task = downloadTask(kPeer, 1000, dir.file("d"));
        ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));
        Listener listener;
        int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);
        if (row.good_object_first) {
            ASSERT_NO_FATAL_FAILURE(writePush(peer, running.token, C_PUSH, 0, 1000, dir.file("source")));
            ASSERT_TRUE(controller.pumpUntil([&] { return !controller.reports.empty(); }));
            ASSERT_FALSE(t->isAborted());
        }
        ASSERT_EQ(static_cast<ssize_t>(row.bytes.size()), ::send(peer, row.bytes.data(), row.bytes.size(), 0));
        ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
        if (row.changed)
            EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, t->getLastError());
        else
            EXPECT_NE(ProjectVardo::ERR_HANDSHAKE_CHANGED, t->getLastError());
        ::close(peer);
    }
}

// A download paused by its user while its receipt is being prepared (after
// its record was read, before the receipt is recorded): the push is refused
// as for a paused task, and its file's contents land nowhere, neither in a
// new temporary file beside the destination, which no task would name and
// nothing would remove, nor anywhere else.
TEST(TcpPassiveRole, PausedWhileItsReceiptIsPreparedLeavesNoFile)
{
    const uint64_t kPeer = 5;
    // The user's pause comes in the one call the role makes of the service
    // while it prepares a fresh receipt.
    class PausingController : public TestController {
    public:
        FileFinisher* getFileFinisher() override
        {
            if (pause_id != 0)
                TaskLifecycle(getManager()).paused(pause_id, "the user paused it");
            pause_id = 0;
            return nullptr;
        }
        uint64_t pause_id = 0;
    };
    qm_test::TempDir dir("passive-paused");
    const std::string content(300000, 'p');  // beyond what is kept in memory
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
    const std::string destination = dir.file("down/d");

    PausingController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task = downloadTask(kPeer, content.size(), destination);
    const ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));
    controller.pause_id = task.resume_id;

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
    ASSERT_TRUE(t);
    std::thread peer_side([&] { writePush(peer, running.token, C_PUSH, 0, content.size(), dir.file("source")); });
    const bool reported = controller.pumpUntil([&] { return !controller.reports.empty(); });
    peer_side.join();
    ASSERT_TRUE(reported);
    EXPECT_EQ(static_cast<uint64_t>(ProjectVardo::ERR_JOB_PAUSED), controller.reports.front()["error_code"].asUInt64());
    // Every byte of the refused file taken in, and the connection still
    // open for the next header.
    ASSERT_TRUE(controller.pumpUntil([&] {
        int unsent = -1, unread = -1;
        return !t->hasMoreToRead() && ioctl(peer, SIOCOUTQ, &unsent) == 0 && unsent == 0 &&
               ioctl(t->getSocket(), SIOCINQ, &unread) == 0 && unread == 0;
    }));
    EXPECT_FALSE(t->isAborted());
    std::vector<std::string> left;
    if (std::filesystem::exists(dir.file("down")))
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("down")))
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.size() << " file(s) beside the destination, the first " << left.front();
    ResumeInfo info;
    ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
    EXPECT_EQ(ResumeInfo::RI_PAUSED, info.local_state);
    EXPECT_TRUE(info.temp_path.empty());
    ::close(peer);
}

// The server asks again for one of our uploads: a waiting or failed one is
// asked for again and sent; a paused one, or one that gave up, waits for
// the user, and the server hears it is paused instead of waiting for it.
TEST(TcpPassiveRole, AServersRequestForAnUploadRestartsOnlyWhatMayRun)
{
    const uint64_t kPeer = 5;
    const struct {
        const char* name;
        ResumeInfo::State state;
        bool given_up;
        bool paused_answer;
        ResumeInfo::State after;
    } rows[] = {
        {"failed", ResumeInfo::RI_ERROR, false, false, ResumeInfo::RI_WAITING},
        {"paused", ResumeInfo::RI_PAUSED, false, true, ResumeInfo::RI_PAUSED},
        {"given up", ResumeInfo::RI_ERROR, true, true, ResumeInfo::RI_ERROR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestController controller;
        VardoCoreManager& store = *controller.getManager();
        ResumeInfo task;
        task.peer_id = kPeer;
        task.command = C_PUSH;
        task.total = 1000;
        task.path_from = "/nowhere/source";
        task.path_to = "/share/source";
        ResumeInfo running = nextRunning(store, storeTask(store, task, 0x1234567));
        running.local_state = row.state;
        running.given_up = row.given_up;
        setState(store, running);

        Listener listener;
        const int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_TRUE(t);
        PObject header;
        header["token"] = static_cast<uint64_t>(running.token);
        header["command"] = static_cast<uint64_t>(C_PULL);
        header["path"] = "/share/source";
        header["from_path"] = "/nowhere/source";
        ASSERT_TRUE(writeObject(peer, header));
        ResumeInfo info;
        ASSERT_TRUE(controller.pumpUntil([&] {
            return !controller.reports.empty() ||
                   (store.getResumeInfoFromResumeId(task.resume_id, info) && info.local_state != row.state);
        }));
        ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
        EXPECT_EQ(row.after, info.local_state);
        EXPECT_EQ(row.given_up, info.given_up);
        if (row.paused_answer) {
            ASSERT_EQ(1u, controller.reports.size());
            EXPECT_EQ(running.token, controller.reports.front()["token"].asUInt64());
            EXPECT_EQ(static_cast<uint64_t>(ProjectVardo::ERR_JOB_PAUSED),
                      controller.reports.front()["error_code"].asUInt64());
        } else {
            EXPECT_TRUE(controller.reports.empty());
        }
        ::close(peer);
    }
}

// Without a cap a step takes a whole file window, and never less than 64
// KiB; a cap holds whatever the window.
TEST(TransferLimits, StepSizeNeverTruncates)
{
    struct Row {
        uint64_t max_speed_kib;
        size_t window;
        uint64_t step;
    };
    const Row rows[] = {
        {0, 0, 65536},
        {0, 1000, 65536},                      // the last, short window of a file
        {0, 524288, 524288},
        {100, 0, 102400},
        {100, 524288, 102400},
        {4194304, 0, 4294967296ull},           // 4 GiB/s: 0 in 32 bits
        {4194305, 524288, 4294968320ull},
        {UINT64_MAX, 0, SIZE_MAX},             // saturates instead of wrapping
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.step, transferStepSize(row.max_speed_kib, row.window))
            << row.max_speed_kib << " KiB/s, window " << row.window;
}

TEST(TransferLimits, FatTakesFilesUpToItsMaximum)
{
    EXPECT_TRUE(TcpPassiveHelper::fitsOnVolume(4294967294ull, true));
    EXPECT_TRUE(TcpPassiveHelper::fitsOnVolume(4294967295ull, true));
    EXPECT_FALSE(TcpPassiveHelper::fitsOnVolume(4294967296ull, true));
    EXPECT_TRUE(TcpPassiveHelper::fitsOnVolume(1ull << 40, false));
}

}  // namespace

namespace {

// A small upload's header and a download's request, written straight in
// their wire form, are the bytes of the map they were always sent as: the
// same members, widths and order.
TEST(TcpActiveRole, SmallPushHeaderIsTheMapsWireBytes)
{
    TestController controller;
    TcpTransfer transfer(&controller);
    TcpActiveHelper role(&transfer);
    for (Command command : {C_PUSH, C_PULL})
    for (uint64_t token : {uint64_t(1), uint64_t(0x1234567890ABCDEFull), ~uint64_t(0)}) {
        SCOPED_TRACE(command == C_PUSH ? "push" : "pull");
        ResumeInfo info;
        info.token = token;
        info.command = command;
        info.total = 4096;
        info.fragments = {{0, 100}};
        info.mtime = token >> 3;
        info.path_from = "/share/folder/f\xc3\xa4";
        info.path_to = "/home/u/f\xc3\xa4";
        role.makeWriteObjects(info);
        const std::string written = command == C_PUSH ? role.encodedHeader() : role.encodedPulls();
        ASSERT_FALSE(written.empty());
        PObject map;
        map["token"] = static_cast<uint64_t>(token);
        map["command"] = static_cast<uint32_t>(command);
        map["mtime"] = static_cast<uint64_t>(info.mtime);
        map["length"] = static_cast<uint64_t>(3996);
        map["offset"] = static_cast<uint64_t>(100);
        map["ea_size"] = static_cast<uint32_t>(0);
        map["path"] = std::string(info.path_to.c_str_utf8());
        map["from_path"] = std::string(info.path_from.c_str_utf8());
        EXPECT_TRUE(wireBytes({map}) == written) << token;
    }
}

}  // namespace

// A download cut by a reset in the middle of the file: what reached the
// temporary file is recorded in the store at once, and only that, so the
// next request starts right after it and no missing byte passes for held.
TEST(TcpPassiveRole, ResetMidFileRecordsWhatIsInTheFile)
{
    const uint64_t kPeer = 5;
    const uint64_t kTotal = 1000000;
    qm_test::TempDir dir("passive-cut");
    std::string content(kTotal, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 % 251 + 1);
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));

    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = kPeer;
    task.command = C_PULL;
    task.path_from = "/share/source";
    task.path_to = dir.file("dest");
    const ResumeInfo running = nextRunning(store, storeTask(store, task, 0x7654321));

    Listener listener;
    int peer = connectTo(listener.port);
    std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
    ASSERT_TRUE(t);

    PObject header;
    header["token"] = static_cast<uint64_t>(running.token);
    header["command"] = static_cast<uint32_t>(C_PUSH);
    header["mtime"] = 0u;
    header["offset"] = 0u;
    header["length"] = kTotal;
    header["ea_size"] = 0u;
    header["path"] = "/share/source";
    header["from_path"] = "/share/source";
    ASSERT_TRUE(writeObject(peer, header));
    PObject::binary_type region;
    region.offset = 0;
    region.length = kTotal;
    region.path = dir.file("source");
    PObject file;
    file["file"]["data"] = region;
    const std::string bytes = wireBytes({file});
    ASSERT_GT(bytes.size(), kTotal);
    // A third of the file and then a reset, mid-block.
    const size_t cut = 333333;
    ASSERT_EQ(static_cast<ssize_t>(cut), ::send(peer, bytes.data(), cut, MSG_NOSIGNAL));
    ASSERT_TRUE(controller.pumpUntil([&] {
        ResumeInfo info;
        return store.getResumeInfoFromResumeId(task.resume_id, info) && !info.temp_path.empty();
    }));
    // The reset throws away what the peer has not yet sent: it goes once
    // every byte is in the receiving socket (what is there is still read).
    int unsent = -1;
    ASSERT_TRUE(controller.pumpUntil([&] { return ::ioctl(peer, SIOCOUTQ, &unsent) == 0 && unsent == 0; }, qm_test::kWaitMs))
        << "waited for the receiver to take the bytes sent; " << unsent << " still unsent";
    linger hard{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(peer);
    ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));

    ResumeInfo info;
    ASSERT_TRUE(store.getResumeInfoFromResumeId(task.resume_id, info));
    EXPECT_EQ(ResumeInfo::RI_WAITING, info.local_state);
    EXPECT_EQ(ProjectVardo::ERR_IO, info.error);
    ASSERT_EQ(1u, info.fragments.size());
    const uint64_t held = info.fragments[0].end;
    EXPECT_EQ(0u, info.fragments[0].begin);
    // Everything that arrived is held, not just the last full block or the
    // last once-a-second update.
    EXPECT_GT(held, cut - 1000);
    EXPECT_LT(held, cut);
    EXPECT_EQ(held, info.progress);
    const std::string in_file = qm_test::readFile(info.temp_path.c_str_utf8());
    ASSERT_GE(in_file.size(), held);
    EXPECT_TRUE(in_file.compare(0, held, content, 0, held) == 0);
    // The client asks again itself: no report goes to the server.
    EXPECT_TRUE(controller.reports.empty());
}
