// The engine's owner makes one clock and hands it to the task store's front;
// from there it reaches everything that waits, paces or stamps. A test that
// moves that one clock drives them all, without sleeping through a wait.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/task_steps_test_support.h"
#include "engine/tcp_transfer_test_support.h"
#include "kavelin/bandwidth-calculator.h"
#include "kavelin/engine-clock.h"
#include "kavelin/error-code.h"
#include "kavelin/peer-connection.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "support/loopback.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const uint64_t kPeer = 9;
const int64_t kWallStartMs = 1700000000000;

// Both readings of the test's clock, moved together by hand; read by the
// engine's parts on whatever thread they run.
class HandClock {
public:
    EngineClock clock()
    {
        return EngineClock([this] { return EngineClock::time_point(milliseconds(m_ms.load())); },
                           [this] { return EngineClock::time_point(milliseconds(kWallStartMs + m_ms.load())); });
    }
    void advance(milliseconds by) { m_ms += by.count(); }
    int64_t wallMs() const { return kWallStartMs + m_ms.load(); }

private:
    std::atomic<int64_t> m_ms{5000000};
};

class EngineOneClock : public testing::Test {
protected:
    EngineOneClock() : manager(new VardoCoreManagerImplLock, time.clock()), impl(nullptr, &manager)
    {
        manager.setPeerSeed(kPeer, 0x5EED);
    }

    ResumeInfo task(uint64_t resume_id) { return storedTask(manager, resume_id); }

    // One tick of the service, then the loop until every data connection
    // it opened has ended (each is refused at once here).
    void tick(PeerConnection& peer)
    {
        impl.adjustPeerConnectionTransfers();
        ASSERT_TRUE(tcp_transfer_test::loopUntilConnectionsEnd(peer, impl.getController()->getEventBase(), 10000))
            << "a data connection to a closed port neither failed nor ended";
    }

    HandClock time;
    VardoCoreManager manager;
    TransferServiceImpl impl;
};

// Only the front is given the clock: the store's stamps and marks, the
// peer's rate pace, its connect back-off and its watchdog each follow it.
TEST_F(EngineOneClock, MovingTheOwnersClockDrivesStampsMarksPaceBackOffAndWatchdog)
{
    // A port nobody listens on: every data connection is refused.
    int port = 0;
    const int fd = qm_test::listenLoopback(port);
    ASSERT_GE(fd, 0);
    ::close(fd);
    impl.addPeer(kPeer, TRANSFER_SIDE_CLIENT, CM_AUTO, "127.0.0.1", port);
    PeerConnection* peer = impl.getPeerConnection(kPeer);
    ASSERT_NE(nullptr, peer);

    const uint64_t push = addPeerTask(manager, kPeer);

    // An aborted token is remembered for 10 s of the monotonic reading.
    ASSERT_TRUE(manager.abortUnknownToken(77));
    time.advance(seconds(9));
    ASSERT_TRUE(manager.abortUnknownToken(78));
    time.advance(seconds(2));
    ASSERT_TRUE(manager.abortUnknownToken(79));
    EXPECT_EQ(abortedTokens(manager), (std::vector<uint64_t>{78, 79})) << "the mark of 11 s ago stayed";

    // The rate pace: 64 KiB at 64 KB/s holds the direction for about a
    // second, which moving the clock, not waiting, lets go.
    peer->setLocalSpeedLimit(64, 64);
    int connection = 0;
    impl.adjustBandwidth(kPeer, &connection, BT_WRITE, BA_REG);
    EXPECT_GT(impl.getUsTimeWait(kPeer, &connection, BT_WRITE, 64 * 1024), 800000u);
    EXPECT_GT(impl.getUsUntilFree(kPeer, BT_WRITE), 800000u);
    time.advance(seconds(1));
    EXPECT_EQ(0u, impl.getUsUntilFree(kPeer, BT_WRITE)) << "the pace does not read the engine's clock";
    impl.adjustBandwidth(kPeer, &connection, BT_WRITE, BA_UNREG);

    // The back-off: a refused round (noted at the tick after it) holds the
    // next one until the clock has moved by the first back-off.
    tick(*peer);
    ASSERT_GT(peer->countTcpTransfers(), 0u) << "the waiting task opened no connection";
    impl.adjustPeerConnectionTransfers();
    ASSERT_EQ(PeerConnection::kFirstBackoffSeconds, peer->connectBackoffLeft()) << "no refused round noted";
    EXPECT_EQ(0u, peer->countTcpTransfers());
    impl.adjustPeerConnectionTransfers();
    EXPECT_EQ(0u, peer->countTcpTransfers()) << "a connection opened within the back-off";
    time.advance(seconds(PeerConnection::kFirstBackoffSeconds));
    EXPECT_EQ(0u, peer->connectBackoffLeft());
    impl.adjustPeerConnectionTransfers();
    EXPECT_GT(peer->countTcpTransfers(), 0u) << "no new round once the back-off was over";
    tick(*peer);

    // The watchdog: a running task that moves no byte for the stall limit
    // of the clock is asked again.
    const uint32_t stall_seconds = 30;
    impl.setStallSeconds(stall_seconds);
    ASSERT_TRUE(moveTask(manager, push, ResumeInfo::RI_RUNNING));
    // The task store stamps a task's step by the wall reading.
    EXPECT_EQ(static_cast<uint64_t>(time.wallMs()), task(push).update_time);
    impl.adjustPeerConnectionTransfers();
    time.advance(seconds(stall_seconds - 1));
    impl.adjustPeerConnectionTransfers();
    EXPECT_EQ(ResumeInfo::RI_RUNNING, task(push).local_state) << "asked again before the limit";
    time.advance(seconds(1));
    impl.adjustPeerConnectionTransfers();
    EXPECT_NE(ResumeInfo::RI_RUNNING, task(push).local_state) << "not asked again at the limit";
    EXPECT_EQ(ProjectVardo::ERR_IO, task(push).error);
    tick(*peer);
}

}  // namespace
