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
// outage take a few seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include <event2/event.h>

#include "engine/engine_clock_test_support.h"
#include "kavelin/peer-connection.h"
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

class SeedResync : public testing::TestWithParam<Row> {
protected:
    SeedResync() : manager(new VardoCoreManagerImplLock, EngineClock()), impl(nullptr, &manager)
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
        const uint64_t seed = 0x5EED5EED12345ull;
        server->AddSession(seed);
        manager.setPeerSeed(kPeer, seed);
        qm_test::LinkRelay::Options options;
        options.outage_closes_cleanly = GetParam().closes_cleanly;
        relay.reset(new qm_test::LinkRelay(server->Port(), options));
        impl.addPeer(kPeer, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", static_cast<int>(relay->port()));
        peer = impl.getPeerConnection(kPeer);
        peer->setClock(clockReading<std::chrono::seconds>(now));
    }

    // One second of the engine: the pool is adjusted, then the loop runs a
    // moment (resets of idle connections come in) and on until every
    // connection has either ended or finished its handshake.
    void tick()
    {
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
};

TEST_P(SeedResync, ConnectionsArePlacedAgainOnceTheLinkIsGood)
{
    const Row row = GetParam();
    ASSERT_TRUE(started);
    ASSERT_TRUE(tickUntilReady(20)) << "the peer never became ready before the outage";

    relay->setOutage(true);
    for (uint32_t second = 0; second < row.outage_seconds; ++second) {
        const bool moment = row.moments > 0 && second % (row.outage_seconds / row.moments) == 0;
        if (moment && row.moment_links == 0)
            relay->setOutage(false);
        if (moment && row.moment_links > 0)
            relay->passInOutage(row.moment_links);
        tick();
        if (moment) {
            relay->passInOutage(0);
            relay->setOutage(true);
        }
    }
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

} // namespace
