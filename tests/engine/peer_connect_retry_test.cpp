// Data connections to a server that fails every handshake: new attempts back
// off, the peer's waiting tasks show a lost connection after a bounded number
// of rounds without spending their own retry budget, and a working link
// resets the backoff and sends them again.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <event2/event.h>

#include "bio/ssl_bio.h"
#include "engine/engine_clock_test_support.h"
#include "engine/log_capture_test_support.h"
#include "engine/tcp_transfer_test_support.h"
#include "kavelin/error-code.h"
#include "kavelin/link-breaks.h"
#include "kavelin/peer-connection.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "support/certificates.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "engine/task_steps_test_support.h"

namespace {

const uint64_t kPeer = 5;

enum class Fault {
    ResetAtOnce,
    CloseAfterRequest,
    ResetAfterRequest,
    Stall,
    OldTlsOnly,
    ResetAfterSetUp,
    CloseInAHeader,
    // TLS agreed, then the connection closes in order once the client's
    // hello is in: a link that ends inside the TLS handshake.
    CloseInTlsHandshake,
    // Every other connection reset at once, the others dropped unheard
    // after their set-up: rounds of both kinds of failure.
    ResetAtOnceOrAfterSetUp,
    // The first connection completes its set-up and stays; every later one
    // is reset at once.
    FirstStaysOthersResetAtOnce,
    // A man in the middle changes a flag of the handshake answer (request
    // and answer travel before TLS).
    AnswerDropsLz4,
    AnswerAddsTls,
    AnswerDropsTls,
    // The request's "compressed" cleared on the way, and the answer's
    // taken out: the server agreed to no LZ4 and says nothing of it.
    AnswerOmitsLz4,
    // The answer names LZ4 with a text, which is no boolean.
    AnswerLz4AsText
};

struct Row {
    const char* name;
    Fault fault;
    bool encrypted;
    bool compressed = false;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

void closeWithReset(int fd)
{
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd);
}

// A data server that fails each connection in one way, on its own thread.
class FaultyServer {
public:
    FaultyServer(Fault fault, const std::string& chain, const std::string& key) : m_fault(fault)
    {
        if (fault == Fault::OldTlsOnly) {
            m_ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_set_security_level(m_ctx, 0);
            SSL_CTX_set_min_proto_version(m_ctx, TLS1_VERSION);
            SSL_CTX_set_max_proto_version(m_ctx, TLS1_1_VERSION);
            SSL_CTX_use_certificate_chain_file(m_ctx, chain.c_str());
            SSL_CTX_use_PrivateKey_file(m_ctx, key.c_str(), SSL_FILETYPE_PEM);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~FaultyServer()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_held)
            ::close(fd);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }
    int port() const { return m_listener.port; }
    int accepted() const { return m_accepted.load(); }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = m_listener.acceptOne(100);
            if (fd < 0)
                continue;
            ++m_accepted;
            // A connection the client opened and left at the test's end
            // must not hold the server.
            timeval wait{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
            serve(fd);
        }
    }

    static void sendFirstByteOfAnObject(int fd)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return;
        PObject header;
        header["command"] = "push";
        char first = 0;
        if (tcp_transfer_test::writeObject(pair[0], header) && ::read(pair[1], &first, 1) == 1)
            (void)!::send(fd, &first, 1, MSG_NOSIGNAL);
        ::close(pair[0]);
        ::close(pair[1]);
    }

    void serve(int fd)
    {
        if (m_fault == Fault::ResetAtOnce || (m_fault == Fault::ResetAtOnceOrAfterSetUp && m_accepted % 2 == 1) ||
            (m_fault == Fault::FirstStaysOthersResetAtOnce && m_accepted > 1)) {
            closeWithReset(fd);
            return;
        }
        PObject request;
        if (!tcp_transfer_test::readObject(fd, request)) {
            ::close(fd);
            return;
        }
        switch (m_fault) {
        case Fault::CloseAfterRequest:
            ::close(fd);
            return;
        case Fault::ResetAfterRequest:
            closeWithReset(fd);
            return;
        case Fault::Stall:
            m_held.push_back(fd);  // says nothing, closes at the end
            return;
        case Fault::ResetAfterSetUp:
        case Fault::ResetAtOnceOrAfterSetUp:
        case Fault::CloseInAHeader: {
            // The set-up completes (answer, then the client's activation),
            // and the link breaks: unheard, or after the first byte of a
            // header (closed, not reset: a reset would throw away the byte
            // unread).
            PObject answer;
            answer["encrypted"] = false;
            PObject activation;
            if (tcp_transfer_test::writeObject(fd, answer) && tcp_transfer_test::readObject(fd, activation) &&
                m_fault == Fault::CloseInAHeader) {
                sendFirstByteOfAnObject(fd);
                ::close(fd);
                return;
            }
            closeWithReset(fd);
            return;
        }
        case Fault::FirstStaysOthersResetAtOnce: {
            PObject answer;
            answer["encrypted"] = false;
            PObject activation;
            if (tcp_transfer_test::writeObject(fd, answer) && tcp_transfer_test::readObject(fd, activation)) {
                m_held.push_back(fd);
                return;
            }
            ::close(fd);
            return;
        }
        case Fault::CloseInTlsHandshake: {
            PObject answer;
            answer["encrypted"] = true;
            char hello[2048];
            if (tcp_transfer_test::writeObject(fd, answer))
                (void)!::recv(fd, hello, sizeof(hello), 0);
            ::close(fd);
            return;
        }
        case Fault::OldTlsOnly: {
            PObject answer;
            answer["encrypted"] = true;
            tcp_transfer_test::writeObject(fd, answer);
            SSL* ssl = SSL_new(m_ctx);
            // Not the stock socket BIO: its alert to a client that already
            // hung up (its handshake limit) would raise SIGPIPE here.
            BIO* bio = qelt::newSocketBio(fd);
            SSL_set_bio(ssl, bio, bio);
            timeval wait{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
            SSL_accept(ssl);  // fails: the client offers nothing this old
            SSL_free(ssl);
            ::close(fd);
            return;
        }
        case Fault::AnswerDropsLz4:
        case Fault::AnswerAddsTls:
        case Fault::AnswerDropsTls:
        case Fault::AnswerOmitsLz4:
        case Fault::AnswerLz4AsText: {
            PObject answer;
            answer["encrypted"] = m_fault == Fault::AnswerAddsTls    ? true
                                  : m_fault == Fault::AnswerDropsTls ? false
                                                                     : request["encrypted"].asBool();
            if (m_fault == Fault::AnswerLz4AsText)
                answer["compressed"] = "false";
            else if (m_fault != Fault::AnswerOmitsLz4)
                answer["compressed"] = m_fault == Fault::AnswerDropsLz4 ? false : request["compressed"].asBool();
            // Whatever the client sends after such an answer (its TLS
            // hello, its activation) goes in a mode it did not ask for.
            char byte = 0;
            if (tcp_transfer_test::writeObject(fd, answer) && ::recv(fd, &byte, 1, 0) > 0)
                ++m_heard_after_answer;
            ::close(fd);
            return;
        }
        default:
            ::close(fd);
            return;
        }
    }

public:
    // Connections whose client went on after a changed answer.
    int heardAfterAnswer() const { return m_heard_after_answer.load(); }

private:
    std::atomic<int> m_heard_after_answer{0};
    const Fault m_fault;
    tcp_transfer_test::Listener m_listener;
    SSL_CTX* m_ctx = nullptr;
    std::vector<int> m_held;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

class PeerConnectRetry : public testing::TestWithParam<Row> {
protected:
    PeerConnectRetry() : manager(new VardoCoreManagerImplLock, EngineClock()), impl(nullptr, &manager)
    {
        qm_test::Credentials server = qm_test::makeServerCert("data.test", {"data.test"}, nullptr);
        server.writeFiles(dir.file("chain.pem"), dir.file("key.pem"));
        manager.setPeerSeed(kPeer, 0xABCDEF);
    }

    // A short wait for each handshake makes a stalled one fail quickly; a
    // test of what comes after the set-up waits longer, so that a server
    // slow on a busy machine is not taken for a stalled one.
    PeerConnection& addPeer(int port, bool encrypted, bool compressed = false, unsigned handshake_timeout_ms = 300)
    {
        impl.addPeer(kPeer, TRANSFER_SIDE_CLIENT, CM_AUTO, "127.0.0.1", port);
        PeerConnection* peer = impl.getPeerConnection(kPeer);
        // The test moves time in seconds; the clock reads milliseconds.
        peer->setClock(clockReading<std::chrono::seconds>(now));
        peer->setEncrypted(encrypted);
        peer->setCompressed(compressed);
        peer->setHandshakeTimeout(handshake_timeout_ms);
        return *peer;
    }

    uint64_t addTask(Command command = C_PUSH) { return addPeerTask(manager, kPeer, command); }

    ResumeInfo task(uint64_t resume_id) { return storedTask(manager, resume_id); }

    // A report connection past its set-up, on no socket: it shows a working
    // link once the peer's clock has moved on by kProvenAfterMs.
    TcpTransfer* workingReport()
    {
        TcpTransfer* working = new TcpTransfer(impl.getController());
        working->setTransferSide(TRANSFER_SIDE_CLIENT);
        working->setPeerId(kPeer);
        working->setExpectedUse(TRANSFER_USE_REPORT);
        working->changeHelper(TRANSFER_USE_REPORT);
        return working;
    }

    // One tick of the service: the pool is adjusted, then the loop runs
    // until every connection it opened has ended (each fails quickly here).
    void tick(PeerConnection& peer)
    {
        peer.adjustTransfers();
        // A stalled server keeps its connections open: the bound ends the
        // tick, and the stall then fails by the retry budget, not here.
        tcp_transfer_test::loopUntilConnectionsEnd(peer, impl.getController()->getEventBase(), 5000);
        ++now;
    }

    uint32_t now = 1000000;
    qm_test::TempDir dir{"qm-connect-retry"};
    VardoCoreManager manager;
    TransferServiceImpl impl;
};

TEST_P(PeerConnectRetry, BacksOffShowsTheWaitingTaskCutOffAndRunsItOnceALinkWorks)
{
    const Row row = GetParam();
    FaultyServer server(row.fault, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), row.encrypted, row.compressed);
    const uint64_t id = addTask();

    const uint32_t started = now;
    int ticks = 0;
    while (task(id).local_state != ResumeInfo::RI_ERROR && ticks < 200) {
        tick(peer);
        ++ticks;
    }
    const ResumeInfo failed = task(id);
    ASSERT_EQ(ResumeInfo::RI_ERROR, failed.local_state) << "still waiting after " << ticks << " ticks, "
                                                         << server.accepted() << " connections";
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, failed.error);
    EXPECT_FALSE(failed.given_up) << "an unreachable peer is no fault of the task";
    // One connection per use in each round, and the rounds before the task
    // shows the failure; the waits between rounds double up to their cap.
    const int rounds = static_cast<int>(PeerConnection::kFailedRoundsBeforeCutOff);
    EXPECT_LE(server.accepted(), 3 * rounds);
    EXPECT_GE(server.accepted(), rounds);
    uint32_t backoff_total = 0;
    for (uint32_t wait = PeerConnection::kFirstBackoffSeconds, i = 1; i < static_cast<uint32_t>(rounds); ++i) {
        backoff_total += wait;
        wait = std::min(PeerConnection::kMaxBackoffSeconds, 2 * wait);
    }
    EXPECT_GE(now - started, backoff_total);

    // The engine keeps trying, slowly: a minute of ticks adds a handful of
    // connections, not one per use and tick.
    const int before = server.accepted();
    for (int i = 0; i < 60; ++i)
        tick(peer);
    EXPECT_LE(server.accepted() - before, 3 * (60 / static_cast<int>(PeerConnection::kMaxBackoffSeconds) + 1));
    // However long the peer stays away, the task only shows it.
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    EXPECT_FALSE(task(id).given_up);

    // A data connection works again: the task waits for it, with no click,
    // and a connection to send it opens in the same second, not at the end
    // of the last wait between rounds.
    peer.addTcpTransfer(workingReport());
    now += (TcpTransfer::kProvenAfterMs + 999) / 1000;
    const int before_return = server.accepted();
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_WAITING, task(id).local_state) << "error " << task(id).error;
    EXPECT_EQ(0u, peer.connectBackoffLeft());
    peer.adjustTransfers();
    event_base* base = impl.getController()->getEventBase();
    EXPECT_TRUE(qm_test::waitUntil(
        [&] {
            event_base_loop(base, EVLOOP_ONCE | EVLOOP_NONBLOCK);
            return server.accepted() > before_return;
        },
        5000))
        << "no connection for the waiting task within its peer's second";

    // The rounds that failed before the cut-off spent none of the task's
    // own budget: it still has all of it for connections that break while
    // the link carries other files (a first break is not counted).
    TaskLifecycle lifecycle(&manager);
    for (int i = 0; i < TaskLifecycle::kMaxStalledFailures; ++i) {
        lifecycle.linkCarriedSteps(task(id).peer_id);
        EXPECT_FALSE(lifecycle.lostConnection(task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_IO,
                                              "its connection broke", true))
            << "given up at the break " << i << " after the peer came back";
    }
    EXPECT_FALSE(task(id).given_up);
}

// Connections that complete their set-up, start to speak and then break at
// once are broken connections, not failed attempts to connect: the waiting
// download does not spend its retries as if no connection worked, and is
// never cut off. Rounds of such breaks are the link's: they wait, no longer
// than the link's cap, and the task is told it is the link. (One read of a
// receiving connection may take a header, data and the break together; the
// break still comes after a link that worked.)
TEST_F(PeerConnectRetry, ABreakJustAfterTheSetUpIsABrokenConnection)
{
    FaultyServer server(Fault::CloseInAHeader, dir.file("chain.pem"), dir.file("key.pem"));
    // The server serves one connection after the other: on a busy machine
    // the third of a round may wait for its answer well past 300 ms.
    PeerConnection& peer = addPeer(server.port(), false, false, 10000);
    const uint64_t id = addTask(C_PULL);
    // More rounds than the rounds and waits that spend a task's budget on
    // failed attempts.
    for (int i = 0; i < 40; ++i) {
        tick(peer);
        peer.adjustTransfers();  // takes in the round's ends
        ASSERT_LE(peer.connectBackoffLeft(), LinkBreaks::kMostWaitSeconds)
            << "tick " << i << ", " << server.accepted() << " connections";
        const ResumeInfo state = task(id);
        ASSERT_FALSE(state.local_state == ResumeInfo::RI_ERROR && state.error == ProjectVardo::ERR_CONNECTION_LOST)
            << "given up as if no connection worked at tick " << i;
        now += peer.connectBackoffLeft();
    }
    EXPECT_EQ(PeerWait::LINK_BREAKS, manager.getPeerWait(kPeer));
    EXPECT_GE(server.accepted(), 40);
}

// A peer that completes every set-up and drops the connection unheard has
// not shown a working link: the attempts back off.
TEST_F(PeerConnectRetry, ADropAfterTheSetUpUnheardBacksOff)
{
    FaultyServer server(Fault::ResetAfterSetUp, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false);
    addTask(C_PULL);
    for (int i = 0; i < 3 && peer.connectBackoffLeft() == 0; ++i) {
        tick(peer);
        peer.adjustTransfers();  // takes in the round's ends
    }
    EXPECT_GT(peer.connectBackoffLeft(), 0u) << server.accepted() << " connections";
}

// A server that stops right after a set-up drops that one round unheard and
// refuses the next: no sign of a layer changed on the way. Rounds dropped so
// one after the other are.
TEST_F(PeerConnectRetry, OnlyRoundsDroppedAfterTheSetUpInARowSayALayerWasChanged)
{
    const std::string changed = "the TLS or LZ4 layer was changed on the way";
    qm_test::LogCapture log;
    FaultyServer server(Fault::ResetAfterSetUp, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false);
    addTask(C_PULL);
    auto roundTakenIn = [&] {
        tick(peer);
        peer.adjustTransfers();  // takes in the round's ends
        return peer.connectBackoffLeft() > 0;
    };
    ASSERT_TRUE(qm_test::waitUntil(roundTakenIn, 10000)) << "no round failed; " << server.accepted() << " connections";
    EXPECT_EQ(std::string::npos, log.text().find(changed)) << "one dropped round taken for a change:\n" << log.text();

    now += peer.connectBackoffLeft();
    ASSERT_TRUE(qm_test::waitUntil([&] { return roundTakenIn() && log.text().find(changed) != std::string::npos; },
                                   10000))
        << "a second dropped round in a row said nothing of a change; " << server.accepted() << " connections:\n"
        << log.text();
}

// A connection that works (here one past its handshake that stays up long
// enough to count) ends the backoff: the next attempt goes at once.
TEST_F(PeerConnectRetry, AWorkingLinkEndsTheBackoff)
{
    FaultyServer server(Fault::ResetAtOnce, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false);
    for (int i = 0; i < 3; ++i)
        tick(peer);
    peer.adjustTransfers();  // takes in the last round's failures
    ASSERT_GT(peer.connectBackoffLeft(), 0u);

    TcpTransfer* working = workingReport();
    peer.addTcpTransfer(working);
    // The connection reads the peer's clock: its role has now worked long
    // enough once the peer's time moves on, without a wait.
    ASSERT_FALSE(working->hasProvenLink());
    now += (TcpTransfer::kProvenAfterMs + 999) / 1000;
    ASSERT_TRUE(working->hasProvenLink());
    peer.adjustTransfers();
    EXPECT_EQ(0u, peer.connectBackoffLeft());
}

// A round in which a connection works proves the link, though others of it
// fail (on seeds the other end no longer held): nothing backs off. So does
// one whose connection was answered and set up but has not moved data yet:
// the first round once a link is back, whose back-off was at its longest.
TEST_F(PeerConnectRetry, ARoundWithAWorkingConnectionDoesNotBackOff)
{
    FaultyServer server(Fault::FirstStaysOthersResetAtOnce, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false, false, 10000);
    event_base* base = impl.getController()->getEventBase();
    // Turns the loop until every connection but the one that stays has ended.
    auto settle = [&] {
        return qm_test::waitUntil(
            [&] {
                event_base_loop(base, EVLOOP_ONCE | EVLOOP_NONBLOCK);
                size_t open = 0, working = 0;
                for (TcpTransfer* transfer : peer.getTcpTransfers()) {
                    open += transfer->isAborted() ? 0 : 1;
                    working += !transfer->isAborted() && transfer->isIdle() ? 1 : 0;
                }
                return open == 1 && working == 1;
            },
            10000);
    };
    peer.adjustTransfers();
    ASSERT_TRUE(settle()) << server.accepted() << " connections";
    ASSERT_FALSE(peer.getTcpTransfers().front()->hasProvenLink());
    peer.adjustTransfers();
    EXPECT_EQ(0u, peer.connectBackoffLeft()) << "beside a connection answered, not yet proven";
    ASSERT_TRUE(settle());
    now += (TcpTransfer::kProvenAfterMs + 999) / 1000;
    for (int round = 0; round < 3; ++round) {
        const int before = server.accepted();
        peer.adjustTransfers();  // the round's failures beside the working one, then the pool again
        EXPECT_EQ(0u, peer.connectBackoffLeft()) << "round " << round << ", " << server.accepted() << " connections";
        ASSERT_TRUE(settle());
        EXPECT_GT(server.accepted(), before) << "round " << round << " opened nothing: the case shows nothing";
        ++now;
    }
}

// Rounds in which some connections were dropped unheard after their set-up
// and others failed before it meet a peer out of reach, not layers changed
// on the way: a task that waits (here held by the other end, so that no
// connection takes it) spends no retry on them and is cut off as lost.
TEST_F(PeerConnectRetry, ARoundNotAllDroppedAfterTheSetUpIsNoChangeOnTheWay)
{
    FaultyServer server(Fault::ResetAtOnceOrAfterSetUp, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false);
    const uint64_t id = addTask(C_PULL);
    ASSERT_TRUE(TaskLifecycle(&manager).pausedByOtherEnd(id));
    int ticks = 0;
    while (task(id).local_state != ResumeInfo::RI_ERROR && ticks < 200) {
        tick(peer);
        ++ticks;
    }
    const ResumeInfo failed = task(id);
    ASSERT_EQ(ResumeInfo::RI_ERROR, failed.local_state) << "still waiting after " << ticks << " ticks";
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, failed.error);
    EXPECT_FALSE(failed.given_up) << "a retry was spent on rounds of a peer out of reach";
    EXPECT_GE(server.accepted(), 2 * static_cast<int>(PeerConnection::kFailedRoundsBeforeCutOff));
}

// A new session (the user's login, or a renewal) in the tick right after the
// failed rounds cut the waiting task off: the new session's connections go
// at once, without the back-off the old seeds' failures built up, and the
// task cut off before it still runs again once a data connection works.
TEST_F(PeerConnectRetry, ANewSessionAfterTheCutOffKeepsNoBackoffAndTheTaskComesBack)
{
    FaultyServer server(Fault::ResetAtOnce, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), false);
    const uint64_t id = addTask();
    for (int ticks = 0; task(id).local_state != ResumeInfo::RI_ERROR && ticks < 200; ++ticks)
        tick(peer);
    ASSERT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);
    ASSERT_EQ(ProjectVardo::ERR_CONNECTION_LOST, task(id).error);
    peer.adjustTransfers();  // takes in the last round's failures
    ASSERT_GT(peer.connectBackoffLeft(), 0u);

    manager.setPeerSeed(kPeer, 0x5EED2);
    peer.adjustTransfers();
    EXPECT_EQ(0u, peer.connectBackoffLeft()) << "the new session waits out the old one's back-off";
    EXPECT_EQ(ResumeInfo::RI_ERROR, task(id).local_state);

    peer.addTcpTransfer(workingReport());
    now += (TcpTransfer::kProvenAfterMs + 999) / 1000;
    peer.adjustTransfers();
    EXPECT_EQ(ResumeInfo::RI_WAITING, task(id).local_state)
        << "a task cut off before the new session stays failed; error " << task(id).error;
}

const Row kRows[] = {
    {"reset_on_accept", Fault::ResetAtOnce, false},
    {"close_after_request", Fault::CloseAfterRequest, false},
    {"reset_after_request", Fault::ResetAfterRequest, true},
    {"stall_after_request", Fault::Stall, false},
    {"tls_1_0_and_1_1_only", Fault::OldTlsOnly, true},
    // An end of the stream is the link's at any point of the TLS handshake.
    {"close_in_the_tls_handshake", Fault::CloseInTlsHandshake, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, PeerConnectRetry, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A man in the middle changes a flag of the handshake answer (request and
// answer travel before TLS), or takes one out. The client ends each such
// connection before it sends another byte, so nothing goes in a mode the
// server did not agree to, and, unlike a peer out of reach, the waiting
// task spends its retry budget on it and gives up saying so.
class ChangedHandshake : public PeerConnectRetry {
};

TEST_P(ChangedHandshake, EndsTheConnectionAndSpendsTheRetryBudget)
{
    const Row row = GetParam();
    FaultyServer server(row.fault, dir.file("chain.pem"), dir.file("key.pem"));
    PeerConnection& peer = addPeer(server.port(), row.encrypted, row.compressed);
    const uint64_t id = addTask();
    int ticks = 0;
    while (task(id).local_state != ResumeInfo::RI_ERROR && ticks < 200) {
        tick(peer);
        ++ticks;
    }
    const ResumeInfo failed = task(id);
    ASSERT_EQ(ResumeInfo::RI_ERROR, failed.local_state) << "still waiting after " << ticks << " ticks, "
                                                         << server.accepted() << " connections";
    EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, failed.error) << "the task's reason names the change";
    EXPECT_TRUE(failed.given_up) << "the retry budget was not spent";
    EXPECT_LE(server.accepted(), 3 * TaskLifecycle::kMaxStalledFailures);
    EXPECT_EQ(0, server.heardAfterAnswer()) << "the client went on in a mode it did not ask for";
}

const Row kChangedAnswers[] = {
    {"answer_drops_lz4", Fault::AnswerDropsLz4, false, true},
    {"answer_drops_lz4_under_tls", Fault::AnswerDropsLz4, true, true},
    {"answer_adds_tls", Fault::AnswerAddsTls, false, true},
    {"answer_drops_tls", Fault::AnswerDropsTls, true},
    {"answer_omits_lz4", Fault::AnswerOmitsLz4, false, true},
    {"answer_omits_lz4_under_tls", Fault::AnswerOmitsLz4, true, true},
    {"answer_names_lz4_with_a_text", Fault::AnswerLz4AsText, false, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, ChangedHandshake, testing::ValuesIn(kChangedAnswers),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
