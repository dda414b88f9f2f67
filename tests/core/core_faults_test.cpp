// Faults of the peer monitor that must not come back: a second connect of a
// peer that has a channel, a data connection awaited for a site that was
// removed meanwhile, one awaited for a site whose server went away, and
// events of a site whose control side is gone.
#include "core_fixture.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "client-core-manager.h"
#include "control-channel.h"
#include "event-generator.h"
#include "event-manager.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "peer-monitor.h"
#include "support/site_folders.h"

class CoreFaultsTest : public CoreTest {
protected:
    int Queued(uint64_t peer)
    {
        int count = 0;
        OnMonitor([&](PeerMonitor& monitor) {
            if (ControlChannel* channel = monitor.channel(peer))
                count = channel->queuedEventCount();
        });
        return count;
    }
    static size_t TableSize()
    {
        std::vector<Event> events;
        EventManager::getInstance()->listEvent(events);
        return events.size();
    }
};

TEST_F(CoreFaultsTest, ConnectingAPeerAgainReplacesItsChannel)
{
    uint64_t p = ConnectOk();
    SiteInfo again = Site(p);
    uint64_t second = Connect(again);
    ASSERT_EQ(second, p);
    EXPECT_EQ(Site(p).site_error, SITE_ERROR_OK);
    // One channel acts: the event runs once.
    Event list;
    EventGenerator().createEventFromList(list, p,
                                         qm_test::folderAt(QString::fromStdString(std::to_string(p) + ":/docs")));
    int updates = m_update_spy->count();
    uint32_t id = Push(list);
    ASSERT_TRUE(WaitDone(id));
    uint32_t fence = Push(list);
    ASSERT_TRUE(WaitDone(fence));
    EXPECT_EQ(DoneCount(id), 1);
    EXPECT_EQ(m_update_spy->count() - updates, 2);
}

TEST_F(CoreFaultsTest, RemovedSiteAwaitingItsDataConnectionStaysGone)
{
    QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSiteDone);
    CoreTiming::getInstance().data_wait_ms = 3000;
    SiteInfo request = Request([](SiteInfo& s) { s.transfer_port = 1; });
    ASSERT_TRUE(ClientCoreManager::getCoreManager()->getNextPeerId(request.peer_id));
    const uint64_t p = request.peer_id;
    emit m_views.sigConnectSite(request);
    // The control login succeeds; the data connection never comes.
    ASSERT_TRUE(WaitUntil([&] {
        bool waiting = false;
        OnMonitor([&](PeerMonitor& monitor) {
            ControlChannel* channel = monitor.channel(p);
            waiting = channel && channel->state() == ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS;
        });
        return waiting;
    }));
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return removed.count() == 1; }));
    // Past the data wait: no record comes back, no late completion or
    // disconnection is reported for the gone site.
    WaitUntil([] { return false; }, CoreTiming::getInstance().data_wait_ms.load() + 1000);
    EXPECT_FALSE(HasSite(p));
    EXPECT_EQ(m_connected_spy->count(), 0);
    EXPECT_EQ(m_disconnected_spy->count(), 0);
}

// The site is lost after its server took the login and before the windows
// heard of it: the loss ends the site, and the login too, which the window
// that asked for it (the login window, a tab logging in again) waits for.
// Lost before the monitor heard of the control login's success, or while
// it awaits the data connection.
struct LossDuringLogin {
    const char* name;
    bool success_heard;
};

void PrintTo(const LossDuringLogin& row, std::ostream* out)
{
    *out << row.name;
}

class CoreLossDuringLoginTest : public CoreFaultsTest, public ::testing::WithParamInterface<LossDuringLogin> {};

TEST_P(CoreLossDuringLoginTest, EndsTheLogin)
{
    // Only the loss can end this wait: no data connection comes.
    CoreTiming::getInstance().data_wait_ms = 600000;
    QSignalSpy success(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectControlChannelSuccess);
    SiteInfo request = Request([](SiteInfo& s) { s.transfer_port = 1; });
    ASSERT_TRUE(ClientCoreManager::getCoreManager()->getNextPeerId(request.peer_id));
    const uint64_t p = request.peer_id;
    emit m_views.sigConnectSite(request);
    if (GetParam().success_heard) {
        // Its success passes the hub before the loss does.
        ASSERT_TRUE(WaitUntil([&] { return success.count() == 1; })) << "the control login never succeeded";
        emit GlobalConnecter::getInstance()->sigSiteDisconnected(p, true);
    } else {
        // This loop does not run meanwhile: the success stays on its way
        // through the hub while the monitor hears the loss.
        ASSERT_TRUE(OnMonitorOnceChannelIs(p, ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS,
                                           [p](PeerMonitor& monitor) { monitor.slotSiteDisconnected(p, true); }))
            << "the control login never succeeded";
    }
    ASSERT_TRUE(WaitUntil([&] { return m_connected_spy->count() == 1; })) << "the login never ended";
    EXPECT_EQ(m_connected_spy->at(0).at(0).value<uint64_t>(), p);
    const SiteInfo site = Site(p);
    EXPECT_EQ(site.site_error, SITE_ERROR_PROTOCOL);
    EXPECT_EQ(site.protocol_error, ProtoUI::ERROR_CHANNEL_IO);
    // Ended once, and the late success brings nothing back.
    EXPECT_FALSE(WaitUntil([&] { return m_connected_spy->count() > 1; }, 500));
    bool channel = true;
    OnMonitor([&](PeerMonitor& monitor) { channel = monitor.channel(p) != nullptr; });
    EXPECT_FALSE(channel);
    EXPECT_NE(ClientCoreManager::getTransferService()->checkConnection(p), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CoreLossDuringLoginTest,
                         ::testing::Values(LossDuringLogin{"BeforeItsSuccessIsHeard", false},
                                           LossDuringLogin{"AwaitingItsDataConnection", true}),
                         [](const ::testing::TestParamInfo<LossDuringLogin>& info) {
                             return std::string(info.param.name);
                         });

// An event sent for a site that has no control channel (lost, its next login
// not made yet: a refresh of its pane) has no worker to run it. It ends at
// once as a lost connection, still readable when its end arrives, so its
// caller can say what failed and remove it as it removes any ended event.
// Sent once the monitor has dropped the lost site's channel, or right behind
// the loss's notice, which the monitor takes first.
struct EventOfAGoneSite {
    const char* name;
    bool loss_taken_first;
};

void PrintTo(const EventOfAGoneSite& row, std::ostream* out)
{
    *out << row.name;
}

class CoreEventOfAGoneSiteTest : public CoreFaultsTest, public ::testing::WithParamInterface<EventOfAGoneSite> {};

TEST_P(CoreEventOfAGoneSiteTest, EndsAtOnceAsALostConnection)
{
    const uint64_t p = ConnectOk();
    const size_t rows = TableSize();
    const int lists = Server().RequestCount("list");
    uint32_t id = 0;
    if (GetParam().loss_taken_first) {
        OnMonitor([p](PeerMonitor& monitor) { monitor.slotSiteDisconnected(p, true); });
        id = Push(ServerList(p));
    } else {
        // This loop does not run between the two: both wait for the monitor in this order.
        emit GlobalConnecter::getInstance()->sigSiteDisconnected(p, true);
        id = Push(ServerList(p));
    }
    ASSERT_TRUE(WaitDone(id)) << "the event of a site with no channel never ended";
    Event asked;
    EXPECT_EQ(EventManager::getInstance()->getEvent(id, asked), 0) << "the event left the table before its caller read it";
    EXPECT_EQ(EventManager::getInstance()->getStatus(id).error, ProtoUI::ERROR_CHANNEL_IO);
    EventManager::getInstance()->removeEvent(id);  // as its pane does with an ended event
    EXPECT_EQ(TableSize(), rows);
    // Ended once, and by no worker.
    const uint32_t fence = Push(ServerList(p));
    ASSERT_TRUE(WaitDone(fence)) << "the second event of a site with no channel never ended";
    EXPECT_EQ(DoneCount(id), 1);
    EXPECT_EQ(Server().RequestCount("list"), lists);
    EventManager::getInstance()->removeEvent(fence);
}

INSTANTIATE_TEST_SUITE_P(Table, CoreEventOfAGoneSiteTest,
                         ::testing::Values(EventOfAGoneSite{"AfterTheMonitorTookTheLoss", true},
                                           EventOfAGoneSite{"RightBehindTheLoss", false}),
                         [](const ::testing::TestParamInfo<EventOfAGoneSite>& info) {
                             return std::string(info.param.name);
                         });

namespace {
// Orders the held call's making before its run for thread checkers, which
// do not see into Qt's queue. Constant-initialised: no thread writes it first.
std::mutex g_hold_handover;
}  // namespace

// A worker handed an event starts on it only when its thread comes to it. A
// site lost in between ends the worker's thread first: the event never runs,
// and whoever waits for it (a window's operation, a refresh, a drop) must
// still hear of its end, once, as a lost connection. The worker's thread is
// held while the event is handed to it, and told to end before it comes to
// the event, as the channel's going tells it.
TEST_F(CoreFaultsTest, AnEventHandedToAWorkerThatNeverStartedItEndsWithTheSite)
{
    const uint64_t p = ConnectOk();
    // One idle worker, and no tick that adds or trims one meanwhile.
    CoreTiming::getInstance().channel_tick_ms = 600000;
    CoreTiming::getInstance().queue_retry_ms = 600000;
    WaitUntil([] { return false; }, 300);  // the tick armed before fires once more
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, HANDLER_STATE_IDLE) == 1 && Workers(p, HANDLER_STATE_BUSY) == 0; }))
        << "the site never came down to one idle worker";

    // Shared with the worker's thread, which may outlive a failed test's body.
    auto holding = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::future<void> held = holding->get_future();
    std::shared_future<void> released = release->get_future().share();
    bool found = false;
    OnMonitor([&](PeerMonitor& monitor) {
        QThread* worker = monitor.channel(p)->workerThread(HANDLER_STATE_IDLE);
        found = worker != nullptr;
        if (!found)
            return;
        std::lock_guard<std::mutex> lock(g_hold_handover);
        auto* anchor = new QObject;
        anchor->moveToThread(worker);
        QMetaObject::invokeMethod(
            anchor,
            [anchor, holding, released] {
                { std::lock_guard<std::mutex> taken(g_hold_handover); }
                holding->set_value();
                released.wait_for(std::chrono::milliseconds(qm_test::scaledMs(30000)));
                // What the channel's going asks of the thread, before the
                // thread comes back to the event handed to it meanwhile.
                QThread::currentThread()->exit(0);
                anchor->deleteLater();
            },
            Qt::QueuedConnection);
    });
    ASSERT_TRUE(found) << "no idle worker to hold";
    ASSERT_EQ(held.wait_for(std::chrono::milliseconds(qm_test::scaledMs(30000))), std::future_status::ready)
        << "the worker's thread was never held";

    const int lists = Server().RequestCount("list");
    const uint32_t handed = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, HANDLER_STATE_BUSY) == 1 && Queued(p) == 0; }))
        << "the event was never handed to the held worker";
    release->set_value();
    OnMonitor([p](PeerMonitor& monitor) { monitor.slotSiteDisconnected(p, true); });

    ASSERT_TRUE(WaitDone(handed)) << "the event handed to a worker that never started it never ended";
    EXPECT_EQ(EventManager::getInstance()->getStatus(handed).error, ProtoUI::ERROR_CHANNEL_IO);
    // Its end came once, by no worker: an event sent after the loss ends
    // behind any second end of it.
    const uint32_t fence = Push(ServerList(p));
    ASSERT_TRUE(WaitDone(fence)) << "the event sent after the loss never ended";
    EXPECT_EQ(DoneCount(handed), 1);
    EXPECT_EQ(Server().RequestCount("list"), lists);
}
