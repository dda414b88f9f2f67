// A link that resets every data connection right after it is made (the
// client has sent its transfer seed; the server never sees it), or closes
// it in order as a proxy that cannot reach the server does, for a short
// or a long outage, steady or flapping (a reset after a moment of link is
// no refusal: the seed is still the server's), its moments carrying every
// connection or only the first: once the link is good again the server
// places the client's connections within two rounds of them (the first may
// go partly to a fresh seed past the server's window), each round a
// back-off of at most kMaxBackoffSeconds after the last. The client's
// engine is driven tick by tick on a hand-moved clock, so two minutes of
// outage take a few seconds. A server that forgot the session refuses every
// seed: the engine asks for a new one (the test plays the application's
// login), and the peer's waiting tasks say what holds them.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <event2/event.h>

#include "engine/engine_clock_test_support.h"
#include "kavelin/peer-connection.h"
#include "kavelin/session-renewal.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "data_server.h"
#include "log.h"
#include "support/wait_until.h"
#include "transfer_e2e_support.h"
#include "support/link_relay.h"

namespace {

const uint64_t kPeer = 3;

struct Row {
    const char* name;
    uint32_t outage_seconds;
    // The outage lifts this many times for one second each, spread over it
    // (a flapping line): some connections are placed, others reset.
    uint32_t moments = 0;
    // Connections each moment carries (the first ones opened in it); 0: all.
    uint32_t moment_links = 0;
    // The outage closes connections in order instead of resetting them, as
    // a proxy that cannot reach the server does: no refusal of the server's.
    bool closes_cleanly = false;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class ResyncFixture : public testing::Test {
protected:
    explicit ResyncFixture(bool closes_cleanly)
        : manager(new VardoCoreManagerImplLock, EngineClock()), impl(nullptr, &manager)
    {
        test_server::ShareConfig share;
        share.name = "share";
        share.path = dir.path();
        server.reset(new test_server::DataServer({share}));
        std::string error;
        if (getenv("QM_DEBUG_LEVELS"))
            Logger::Initialize(Logger::STDERR_LOGGER, "", getenv("QM_DEBUG_LEVELS"), 1);
        started = server->Start(0, tls.key_path, tls.chain_path, error) == 0;
        if (!started)
            return;
        server->AddSession(seed);
        manager.setPeerSeed(kPeer, seed);
        qm_test::LinkRelay::Options options;
        options.outage_closes_cleanly = closes_cleanly;
        relay.reset(new qm_test::LinkRelay(server->Port(), options));
        impl.addPeer(kPeer, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", static_cast<int>(relay->port()));
        peer = impl.getPeerConnection(kPeer);
        peer->setClock(clockReading<std::chrono::seconds>(now));
        // The application's part: it logs in anew over the control channel,
        // later on its own thread; here between two ticks (see renewAsked).
        impl.setSessionRenewer([this](uint64_t peer_id) {
            EXPECT_EQ(peer_id, kPeer);
            ++asks;
            asked_at.push_back(now);
        });
    }

    // Answers the asks made since the last call, as the application does
    // over its control channel: a server that still holds the session says
    // so, and only one that lost it issues a new seed, which both ends take.
    // With logins_fail, the control channel is out too and nothing changes;
    // with new_sessions_fail, the server says it lost the session but the
    // login for a new one fails.
    void renewAsked()
    {
        for (; answered < asks; ++answered) {
            if (logins_fail)
                continue;
            uint64_t server_peer = 0;
            const bool held = server->FindSession(seed, server_peer);
            EXPECT_TRUE(manager.notePeerSessionHeld(kPeer, seed, held));
            if (held || new_sessions_fail)
                continue;
            const uint64_t former = seed;
            seed += 0x1000;
            server->AddSession(seed);
            EXPECT_TRUE(manager.renewPeerSession(kPeer, former, seed));
            ++renewals;
        }
    }

    // One second of the engine: the pool is adjusted, then the loop runs a
    // moment (resets of idle connections come in) and on until every
    // connection has either ended or finished its handshake.
    void tick()
    {
        renewAsked();
        peer->adjustTransfers();
        event_base* base = impl.getController()->getEventBase();
        // A connection that neither ends nor finishes its handshake is
        // left to the next tick after the bound; the test's own checks
        // then say what went wrong.
        const auto start = std::chrono::steady_clock::now();
        qm_test::waitUntil(
            [&] {
                event_base_loop(base, EVLOOP_ONCE | EVLOOP_NONBLOCK);
                bool pending = false;
                for (TcpTransfer* transfer : peer->getTcpTransfers()) {
                    const TransferUse use = transfer->getTransferUse();
                    pending = pending || (!transfer->isAborted() &&
                                          (use == TRANSFER_USE_CLIENT_INIT || use == TRANSFER_USE_UNKNOWN));
                }
                return !pending && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20);
            },
            5000);
        ++now;
    }

    // An outage of the given seconds, lifted for one second `moments` times
    // spread over it (for moment_links connections each; 0: all).
    void outage(uint32_t seconds, uint32_t moments, uint32_t moment_links)
    {
        relay->setOutage(true);
        for (uint32_t second = 0; second < seconds; ++second) {
            const bool moment = moments > 0 && second % (seconds / moments) == 0;
            if (moment && moment_links == 0)
                relay->setOutage(false);
            if (moment && moment_links > 0)
                relay->passInOutage(moment_links);
            tick();
            if (moment) {
                relay->passInOutage(0);
                relay->setOutage(true);
            }
        }
    }

    // Seconds of ticks from now until the peer is ready, at most limit;
    // rounds counts those that opened connections.
    int secondsUntilReady(int limit, int& rounds)
    {
        rounds = 0;
        for (int seconds = 1; seconds <= limit; ++seconds) {
            const uint64_t opened = relay->connections();
            tick();
            rounds += relay->connections() != opened ? 1 : 0;
            if (peer->checkConnection())
                return seconds;
        }
        return limit + 1;
    }

    // Ticks until the peer has its three working connections; false after
    // the given number of ticks.
    bool tickUntilReady(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            tick();
            if (peer->checkConnection())
                return true;
        }
        return false;
    }

    e2e::TempDir dir;
    e2e::TlsFiles tls{dir.path()};
    std::unique_ptr<test_server::DataServer> server;
    bool started = false;
    VardoCoreManager manager;
    TransferServiceImpl impl;
    std::unique_ptr<qm_test::LinkRelay> relay;
    PeerConnection* peer = nullptr;
    uint32_t now = 1000000;
    uint64_t seed = 0x5EED5EED12345ull;
    uint64_t asks = 0;
    std::vector<uint32_t> asked_at;  // the engine's second of each ask
    uint64_t answered = 0;
    uint64_t renewals = 0;  // new sessions made
    bool logins_fail = false;
    bool new_sessions_fail = false;
};

class SeedResync : public ResyncFixture, public testing::WithParamInterface<Row> {
protected:
    SeedResync() : ResyncFixture(GetParam().closes_cleanly) {}
};

TEST_P(SeedResync, ConnectionsArePlacedAgainOnceTheLinkIsGood)
{
    const Row row = GetParam();
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20)) << "the peer never became ready before the outage";

    outage(row.outage_seconds, row.moments, row.moment_links);
    const uint64_t refused = relay->outageResets();
    // From half a minute on, more seeds than the server's window of ten went
    // to connections it never saw.
    EXPECT_GT(refused, row.outage_seconds >= 30 ? 10u : 0u);

    relay->setOutage(false);
    // The longest wait between attempts, and a few ticks for the handshakes.
    const int ticks = static_cast<int>(PeerConnection::kMaxBackoffSeconds) + 5;
    // Rounds of connections opened until the peer is ready: each round that
    // presents a seed the server does not hold costs a back-off of up to
    // kMaxBackoffSeconds before the next.
    int rounds = 0;
    int seconds = 0;
    bool ready = false;
    for (; seconds < 4 * ticks && !ready; ++seconds) {
        const uint64_t opened = relay->connections();
        tick();
        rounds += relay->connections() != opened ? 1 : 0;
        ready = peer->checkConnection();
    }
    EXPECT_TRUE(ready) << "no working connection " << 4 * ticks << " s after an outage of " << row.outage_seconds
                       << " s (" << refused << " connections reset)";
    EXPECT_LE(rounds, 2) << "rounds of connections until the peer was ready after the outage";
    // Seconds of the engine's clock, not the machine's: the back-off after
    // the outage and a round that presented a seed the server did not hold
    // stay within the return users expect.
    EXPECT_LE(seconds, 10) << "seconds from the link good to the peer ready";
    std::cout << row.name << ": ready " << seconds << " s after the link was good, " << rounds << " rounds, "
              << refused << " connections ended in the outage\n";
    // And it stays so: connections made later are placed too.
    for (int round = 0; round < 5; ++round) {
        for (TcpTransfer* transfer : peer->getTcpTransfers())
            transfer->abortTransfer();
        EXPECT_TRUE(tickUntilReady(ticks)) << "round " << round << " after the outage";
    }
}

INSTANTIATE_TEST_SUITE_P(Outages, SeedResync,
                         testing::Values(Row{"10_s", 10}, Row{"30_s", 30}, Row{"120_s", 120},
                                         Row{"120_s_flapping_10", 120, 10}, Row{"300_s_flapping_60", 300, 60},
                                         Row{"120_s_flapping_40_one", 120, 40, 1},
                                         Row{"300_s_flapping_60_one", 300, 60, 1},
                                         Row{"360_s_flapping_60_one", 360, 60, 1},
                                         Row{"120_s_closed", 120, 0, 0, true},
                                         Row{"240_s_closed_flapping_40_one", 240, 40, 1, true},
                                         Row{"360_s_closed_flapping_60_one", 360, 60, 1, true}),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The server forgets the session (its data side lost it, or the two ends
// fell out of step) while its control side still logs users in: it closes
// on every seed the client presents, with the link good or after an outage
// of any kind. The engine asks the application for a new session, and the
// peer is ready within ten seconds of the link carrying handshakes, with
// no login by the user.
struct ForgetRow {
    const char* name;
    uint32_t outage_seconds = 0;  // after the server forgot; 0: the link stays good
    uint32_t moments = 0;
    uint32_t moment_links = 0;
    bool closes_cleanly = false;
};

void PrintTo(const ForgetRow& row, std::ostream* os)
{
    *os << row.name;
}

class ForgottenSession : public ResyncFixture, public testing::WithParamInterface<ForgetRow> {
protected:
    ForgottenSession() : ResyncFixture(GetParam().closes_cleanly) {}
};

TEST_P(ForgottenSession, ANewSessionIsAskedForAndTheLinkWorksWithinTenSeconds)
{
    const ForgetRow row = GetParam();
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20)) << "the peer never became ready before the server forgot it";
    ASSERT_EQ(asks, 0u) << "a working session was renewed";

    server->EndSession(seed);
    outage(row.outage_seconds, row.moments, row.moment_links);
    relay->setOutage(false);
    int rounds = 0;
    const int seconds = secondsUntilReady(60, rounds);
    EXPECT_LE(seconds, 10) << "seconds from the link good to the peer ready (" << asks << " new sessions asked for)";
    EXPECT_GE(asks, 1u);
    // Asked again only after a wait: each ask here is answered (the server
    // says it holds the new session while the outage closes on its seeds),
    // and the next waits kWaitAfterHeldSeconds at least; unanswered asks
    // wait longer each time (session_renewal_test).
    for (size_t i = 1; i < asked_at.size(); ++i)
        EXPECT_GE(asked_at[i] - asked_at[i - 1], SessionRenewal::kWaitAfterHeldSeconds) << "ask " << i;
    EXPECT_EQ(renewals, 1u) << "new sessions made for one the server lost";
    std::cout << row.name << ": ready " << seconds << " s after the link was good, " << rounds << " rounds, " << asks
              << " new sessions asked for\n";
    // The new session holds: later connections are placed, none asks again.
    const uint64_t asked = asks;
    for (int round = 0; round < 3; ++round) {
        for (TcpTransfer* transfer : peer->getTcpTransfers())
            transfer->abortTransfer();
        EXPECT_TRUE(tickUntilReady(10)) << "round " << round << " after the new session";
    }
    EXPECT_EQ(asks, asked);
}

INSTANTIATE_TEST_SUITE_P(Links, ForgottenSession,
                         testing::Values(ForgetRow{"link_good"}, ForgetRow{"reset_30_s", 30},
                                         ForgetRow{"closed_30_s", 30, 0, 0, true},
                                         ForgetRow{"closed_120_s_flapping_40_one", 120, 40, 1, true},
                                         ForgetRow{"reset_120_s_flapping_10", 120, 10}),
                         [](const testing::TestParamInfo<ForgetRow>& info) { return std::string(info.param.name); });

// A login that cannot renew the session (the control channel broke too,
// the password changed) is asked again after a growing wait, a bounded
// number of times: never a loop, however long the server refuses.
class RenewalThatFails : public ResyncFixture {
protected:
    RenewalThatFails() : ResyncFixture(false) {}
};

TEST_F(RenewalThatFails, IsAskedAgainAfterAWaitABoundedNumberOfTimes)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20));
    logins_fail = true;
    server->EndSession(seed);
    const uint32_t forgot_at = now;
    for (int second = 0; second < 600; ++second)
        tick();
    ASSERT_EQ(asked_at.size(), size_t(SessionRenewal::kMostAsksUnanswered));
    EXPECT_LE(asked_at.front() - forgot_at, 5u) << "the first ask came late";
    for (size_t i = 1; i < asked_at.size(); ++i)
        EXPECT_GE(asked_at[i] - asked_at[i - 1], SessionRenewal::kFirstWaitSeconds << (i - 1)) << "ask " << i;
    // A login that works at last, as the user's: the peer is ready at once.
    logins_fail = false;
    seed += 0x1000;
    server->AddSession(seed);
    manager.setPeerSeed(kPeer, seed);
    int rounds = 0;
    EXPECT_LE(secondsUntilReady(20, rounds), 3);
}

// While no sending connection works, the peer tells the store why its
// waiting tasks wait (the Task Manager's rows read it): a server out of reach
// between attempts, a new session asked for, and nothing once the link works.
class WaitReason : public ResyncFixture {
protected:
    WaitReason() : ResyncFixture(false) {}
};

TEST_F(WaitReason, FollowsThePeersLink)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20));
    tick();
    EXPECT_EQ(manager.getPeerWait(kPeer), PeerWait::NONE);

    // An outage that resets every connection: out of reach at every tick
    // once a round failed.
    relay->setOutage(true);
    for (TcpTransfer* transfer : peer->getTcpTransfers())
        transfer->abortTransfer();
    for (int second = 0; second < 20; ++second) {
        tick();
        if (second >= 2) {
            EXPECT_EQ(manager.getPeerWait(kPeer), PeerWait::UNREACHABLE) << "second " << second;
        }
    }
    // The link is good, but the server lost the session and the login for a
    // new one fails: the rows say a new session is being made, for as long
    // as one is asked for.
    new_sessions_fail = true;
    server->EndSession(seed);
    relay->setOutage(false);
    for (int second = 0; second < 10 && asks == 0; ++second)
        tick();
    ASSERT_GE(asks, 1u);
    tick();
    EXPECT_EQ(manager.getPeerWait(kPeer), PeerWait::NEW_SESSION);
    for (int second = 0; second < 600 && asks < SessionRenewal::kMostAsksUnanswered; ++second)
        tick();
    ASSERT_EQ(asks, uint64_t(SessionRenewal::kMostAsksUnanswered));
    tick();
    EXPECT_EQ(manager.getPeerWait(kPeer), PeerWait::UNREACHABLE) << "the asks stopped: the user's login is awaited";
    // The user's login: nothing holds the tasks once the link is ready.
    seed += 0x1000;
    server->AddSession(seed);
    manager.setPeerSeed(kPeer, seed);
    int rounds = 0;
    EXPECT_LE(secondsUntilReady(10, rounds), 5);
    tick();
    EXPECT_EQ(manager.getPeerWait(kPeer), PeerWait::NONE);
}

// A proxy that cannot reach the server closes each connection in order
// before any answer, as a server that lost the session would: the engine
// asks, the server says over its control channel that it holds the session,
// and no new session is made however long the outage lasts; the rows say
// the server is out of reach, not that a session is being made, and the
// peer is ready within ten seconds of the link coming back.
class CleanCloses : public ResyncFixture {
protected:
    CleanCloses() : ResyncFixture(true) {}
};

TEST_F(CleanCloses, AreNoProofOfALostSession)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20));
    PeerSession before;
    ASSERT_TRUE(manager.getPeerSession(kPeer, before));
    relay->setOutage(true);
    for (TcpTransfer* transfer : peer->getTcpTransfers())
        transfer->abortTransfer();
    for (int second = 0; second < 180; ++second) {
        tick();
        ASSERT_NE(manager.getPeerWait(kPeer), PeerWait::NEW_SESSION) << "second " << second;
    }
    EXPECT_GE(asks, 2u) << "the closes never made the engine ask";
    EXPECT_EQ(renewals, 0u);
    PeerSession after;
    ASSERT_TRUE(manager.getPeerSession(kPeer, after));
    EXPECT_EQ(after.session, before.session);
    relay->setOutage(false);
    int rounds = 0;
    EXPECT_LE(secondsUntilReady(20, rounds), 10);
}

} // namespace
