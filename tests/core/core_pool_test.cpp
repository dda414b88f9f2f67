// A site's worker pool: queueing, spares, trimming, heartbeat and retiring.
#include "core_fixture.h"

#include <QLoggingCategory>
#include <QStringList>

#include <chrono>
#include <mutex>

#include "client-core-manager.h"
#include "control-channel.h"
#include "core-timing.h"
#include "event-generator.h"
#include "event-manager.h"
#include "kavelin/session-renewal.h"
#include "kavelin/vardo-core-manager.h"
#include "peer-monitor.h"
#include "protocol/proto-ui.h"
#include "site-info-manager.h"
#include "support/site_folders.h"
#include "support/session_seed_probe.h"

class CorePoolTest : public CoreTest {
protected:
    Event LocalList(uint64_t peer)
    {
        Event event;
        EventGenerator().createEventFromList(event, peer, qm_test::folderAt(QString::fromStdString("0:" + Local())));
        return event;
    }
    bool Done(uint32_t id) const { return DoneCount(id) > 0; }
    void Hold(const std::string& action)
    {
        test_server::Fault hold;
        hold.kind = test_server::Fault::HOLD;
        Server().SetFault(action, hold);
    }
};

TEST_F(CorePoolTest, SecondEventWaitsThenASpareLogsInWithTheSeed)
{
    uint64_t p = ConnectOk();
    ASSERT_EQ(Workers(p, -1), 1);
    uint64_t seed = seedOf(p);
    Hold("list");
    uint32_t held = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Server().LastRequest("list").isMap(); }));
    uint32_t waiting = Push(LocalList(p));
    // The only worker is busy: the next tick adds a spare, which logs in
    // with the site's seed, and the queue hands it the waiting event.
    ASSERT_TRUE(WaitDone(waiting));
    EXPECT_FALSE(Done(held));
    PObject auth = Server().LastRequest("auth");
    EXPECT_EQ(auth["seed"].asUInt64(), seed);
    EXPECT_FALSE(auth.hasMember("password"));
    EXPECT_EQ(Workers(p, -1), 2);
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitDone(held));
    EXPECT_EQ(EventManager::getInstance()->getStatus(held).error, 0);
    // Two idle workers now: the surplus one drains, one spare stays.
    EXPECT_TRUE(WaitUntil([&] { return Workers(p, -1) == 1; }));
    EXPECT_EQ(Workers(p, HANDLER_STATE_IDLE), 1);
}

namespace {
std::mutex g_thread_warnings_mutex;
QStringList g_thread_warnings;
void catchThreadWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("different thread")) || text.contains(QLatin1String("another thread"))) {
        std::lock_guard<std::mutex> hold(g_thread_warnings_mutex);
        g_thread_warnings << text;
    }
}
}  // namespace

// Each worker logs in on its own thread, which its connection watch belongs
// to: the login starts the watch itself, and Qt would warn of a notifier
// made there for a parent on another thread had the login run on the peer
// monitor's. The first worker and a spare made for a waiting event alike.
TEST_F(CorePoolTest, WorkersLogInOnTheirOwnThreads)
{
    const QtMessageHandler previous = qInstallMessageHandler(catchThreadWarnings);
    uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    Hold("list");
    uint32_t held = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Server().LastRequest("list").isMap(); }));
    uint32_t waiting = Push(LocalList(p));
    EXPECT_TRUE(WaitDone(waiting)) << "a spare logged in and took the waiting event";
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    EXPECT_TRUE(WaitDone(held));
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> hold(g_thread_warnings_mutex);
    EXPECT_TRUE(g_thread_warnings.isEmpty()) << g_thread_warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CorePoolTest, IdleSurplusDrainsDownToOne)
{
    uint64_t p = ConnectOk();
    Hold("list");
    std::vector<uint32_t> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(Push(ServerList(p)));
        // Each held listing keeps one more worker busy before the next comes.
        ASSERT_TRUE(WaitUntil([&] { return Workers(p, HANDLER_STATE_BUSY) == i + 1; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, -1) >= 4; }));  // three busy and a spare
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    for (uint32_t id : held)
        ASSERT_TRUE(WaitDone(id));
    int last = Workers(p, -1);
    ASSERT_TRUE(WaitUntil([&] {
        int now = Workers(p, -1);
        EXPECT_GE(now, 1);
        EXPECT_LE(now, last);  // never grows while draining
        last = now;
        return now == 1;
    }));
    EXPECT_EQ(Workers(p, HANDLER_STATE_IDLE), 1);
}

TEST_F(CorePoolTest, HeartbeatOnlyThroughTheSingleIdleWorker)
{
    uint64_t p = ConnectOk();
    Hold("list");
    uint32_t held = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, -1) == 2 && Workers(p, HANDLER_STATE_IDLE) == 1; }));
    // One busy worker: nothing goes out.
    OnMonitor([&](PeerMonitor& monitor) { monitor.channel(p)->checkDisconnected(); });
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitDone(held));
    EXPECT_FALSE(Server().LastRequest("heart_beat").isMap());
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, -1) == 1 && Workers(p, HANDLER_STATE_IDLE) == 1; }));
    // Exactly one idle worker: the heartbeat goes out, and the worker counts
    // as busy from the moment it is handed the heartbeat.
    int busy_at_once = -1;
    OnMonitor([&](PeerMonitor& monitor) {
        monitor.channel(p)->checkDisconnected();
        busy_at_once = monitor.channel(p)->countWorkers(HANDLER_STATE_BUSY);
    });
    EXPECT_EQ(busy_at_once, 1);
    EXPECT_TRUE(WaitUntil([&] { return Server().LastRequest("heart_beat").isMap(); }));
    EXPECT_TRUE(WaitUntil([&] { return Workers(p, HANDLER_STATE_IDLE) == 1; }));
}

// The engine's ask whether the server still holds the session: a check
// whose login the server cut before its word says nothing either way. It is
// made again at a short pace while the worker's own connection answers,
// not left to the engine's next ask (its doubled wait), so the server's
// word comes soon after it answers logins again.
TEST_F(CorePoolTest, SessionCheckWithNoWordIsMadeAgainOnceTheServerAnswers)
{
    uint64_t p = ConnectOk();
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    const auto held_said = [&] {
        PeerSession session;
        return store->getPeerSession(p, session) ? session.held_said : 0;
    };
    // A worker busy meanwhile keeps the site's channel alive.
    Hold("list");
    const uint32_t held = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Workers(p, HANDLER_STATE_BUSY) == 1 && Workers(p, HANDLER_STATE_IDLE) == 1; }));
    test_server::Fault cut;
    cut.kind = test_server::Fault::CLOSE;
    Server().SetFault("auth", cut);
    const int logins = Server().RequestCount("auth");
    OnMonitor([&](PeerMonitor& monitor) { monitor.checkSession(p); });
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("auth") > logins; }, 10000)) << "the check never ran";
    // Logins cut for a few ticks: no word, and nothing to go on.
    WaitUntil([] { return false; }, 3000);
    EXPECT_EQ(held_said(), 0u);
    EXPECT_EQ(m_disconnected_spy->count(), 0);

    // The server answers again; the engine does not ask again.
    Server().ClearFaults();
    EXPECT_TRUE(WaitUntil([&] { return held_said() > 0; }, 1000 * SessionRenewal::kFirstWaitSeconds / 2))
        << "the session check was not made again once the server answered";
    Server().ReleaseHeldAnswers();
    EXPECT_TRUE(WaitDone(held));
    EXPECT_EQ(m_disconnected_spy->count(), 0);
}

// The session check's own login answered late, with an error, or cut,
// every time (and every other login with the seed alike), while the
// site's control connection works: the check costs no worker and the site
// is never lost. A check without word is made again at a pace (doubling
// pauses), not in a loop of logins; one answered with an error is left to
// the engine's next ask.
TEST_F(CorePoolTest, ASessionCheckAnsweredLateOrWithAnErrorCostsNoSite)
{
    struct Case {
        const char* name;
        test_server::Fault::Kind kind;
        uint32_t count;
        int watch_ms;  // how long the site is watched under the fault
    } cases[] = {
        {"held 20 s", test_server::Fault::DELAY, 20000, 24000},
        {"system error", test_server::Fault::ERROR, 12288, 4000},
        {"too many tries", test_server::Fault::ERROR, 4102, 4000},
        {"version too low", test_server::Fault::ERROR, 16385, 4000},
        {"cut", test_server::Fault::CLOSE, 0, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t p = ConnectOk();
        ASSERT_NE(p, 0u);
        const int lost_before = m_disconnected_spy->count();
        test_server::Fault fault;
        fault.kind = c.kind;
        fault.count = c.count;
        fault.reason = c.name;
        Server().SetFault("auth", fault);
        const int logins = Server().RequestCount("auth");
        // The engine asks twice, as it does a while apart.
        OnMonitor([&](PeerMonitor& monitor) { monitor.checkSession(p); });
        ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("auth") > logins; }, 10000)) << "no check ran";
        WaitUntil([] { return false; }, c.watch_ms / 2);
        OnMonitor([&](PeerMonitor& monitor) { monitor.checkSession(p); });
        WaitUntil([] { return false; }, c.watch_ms / 2);
        EXPECT_EQ(m_disconnected_spy->count(), lost_before) << "the site was lost while its control connection worked";
        EXPECT_GE(Workers(p, HANDLER_STATE_IDLE) + Workers(p, HANDLER_STATE_BUSY), 1);
        // Checks without word paced at 0.5, 1, 2 s..., spares at one a tick:
        // a handful of logins, not a loop.
        EXPECT_LE(Server().RequestCount("auth") - logins, 16);
        Server().ClearFaults();
        EXPECT_EQ(Run(ServerList(p)), 0) << "the site's workers no longer serve";
        EXPECT_EQ(m_disconnected_spy->count(), lost_before);
        QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSiteDone);
        emit m_views.sigRemoveSite(p);
        ASSERT_TRUE(WaitUntil([&] { return removed.count() == 1; }));
    }
}

// A check without word is made again after pauses that double from the
// first, kMostCheckRetries times, and then left to the engine's next ask:
// neither a loop of logins nor a loop without end. (The pool's own logins
// are held back by a long tick, so every login counted is a check's.)
TEST_F(CorePoolTest, AChecksRetriesArePacedAndBounded)
{
    const uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    CoreTiming::getInstance().channel_tick_ms = 600000;
    CoreTiming::getInstance().session_check_retry_ms = 20;
    // The tick armed before comes once more; none after it.
    WaitUntil([] { return false; }, 300);
    test_server::Fault cut;
    cut.kind = test_server::Fault::CLOSE;
    Server().SetFault("auth", cut);
    const int logins = Server().RequestCount("auth");
    const auto checks = [&] { return Server().RequestCount("auth") - logins; };
    OnMonitor([&](PeerMonitor& monitor) { monitor.checkSession(p); });
    const auto asked = std::chrono::steady_clock::now();
    // Checks at 0, 0.02, 0.06, 0.14, 0.3, 0.62, 1.26 and 2.54 s (one more
    // would come at 5.1 s).
    ASSERT_TRUE(WaitUntil([&] { return checks() >= 1; }, 10000));
    WaitUntil([&] { return std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(1000); }, 2000);
    EXPECT_LE(checks(), 6) << "the checks without word were not paced";
    EXPECT_TRUE(WaitUntil([&] { return checks() == 1 + ControlChannel::kMostCheckRetries; }, 30000)) << checks();
    WaitUntil([&] { return std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(7000); }, 10000);
    EXPECT_EQ(checks(), 1 + ControlChannel::kMostCheckRetries) << "the checks without word went on";
    EXPECT_EQ(m_disconnected_spy->count(), 0);
    EXPECT_EQ(Workers(p, HANDLER_STATE_IDLE), 1);
}

TEST_F(CorePoolTest, WorkerCutByTheServerIsRetiredAndReplaced)
{
    uint64_t p = ConnectOk();
    int connections = Server().ConnectionCount();
    test_server::Fault cut;
    cut.kind = test_server::Fault::CLOSE;
    Server().SetFault("list", cut);
    EXPECT_EQ(Run(ServerList(p)), ProtoUI::ERROR_CHANNEL_IO);
    Server().ClearFaults();
    // The broken worker goes; a new one logs in on the next tick.
    ASSERT_TRUE(WaitUntil([&] {
        return Server().ConnectionCount() > connections && Workers(p, HANDLER_STATE_IDLE) == 1 &&
               Workers(p, HANDLER_STATE_QUIT) == 0;
    }));
    EXPECT_EQ(Run(ServerList(p)), 0);
    EXPECT_EQ(m_disconnected_spy->count(), 0);
}

// A server that goes away ends every control connection at once: the idle
// worker's watch sees its connection end, its heartbeat fails, no new worker
// can log in, and the site is reported lost then, with no request of the
// user and without waiting for the heartbeat period or the minute a site may
// go without a live worker. Back at once with the session forgotten, the
// replacement login is refused for the old seed and the site is lost too.
TEST_F(CorePoolTest, LostServerIsReportedAsItsConnectionsEnd)
{
    struct Case {
        const char* name;
        bool restart;
    } cases[] = {
        {"server gone", false},
        {"server restarted", true},
    };
    ASSERT_EQ(CoreTiming::getInstance().live_worker_limit_ms.load(), 60000);
    CoreTiming::getInstance().heartbeat_ms = 600000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t p = ConnectOk();
        const int lost_before = m_disconnected_spy->count();
        KillServer();
        if (c.restart)
            RestartServer();
        ASSERT_TRUE(WaitUntil([&] { return m_disconnected_spy->count() > lost_before; }, 5000));
        EXPECT_EQ(m_disconnected_spy->last().at(0).value<uint64_t>(), p);
        SiteInfo site;
        ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(p, site));
        // The replacement login's error is in the record. Which one depends
        // on when it ran: the test server closes its sessions before its
        // listening socket (a login then is accepted and cut), and a
        // restarted one may be starting or back without the session.
        EXPECT_NE(site.protocol_error, ProtoUI::ERROR_OK);
        ASSERT_TRUE(WaitUntil([&] { return Workers(p, -1) == 0; }, 5000)) << "the channel is dropped";
        // Reported once, not on every later tick.
        EXPECT_FALSE(WaitUntil([&] { return m_disconnected_spy->count() > lost_before + 1; }, 500));
        if (!c.restart)
            RestartServer();
    }
}

TEST_F(CorePoolTest, VanishedEventGivesTheWorkerBack)
{
    uint64_t p = ConnectOk();
    // Slow the pool down so that only the one worker can serve.
    CoreTiming::getInstance().channel_tick_ms = 600000;
    WaitUntil([] { return false; }, 300);  // the tick armed before fires once more
    ASSERT_EQ(Workers(p, -1), 1);
    Hold("list");
    uint32_t held = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Server().LastRequest("list").isMap(); }));
    uint32_t vanishing = Push(LocalList(p));
    ASSERT_TRUE(WaitUntil([&] {
        int queued = 0;
        OnMonitor([&](PeerMonitor& monitor) { queued = monitor.channel(p)->queuedEventCount(); });
        return queued == 1;
    }));
    // The view drops it while it waits for the worker.
    EventManager::getInstance()->removeEvent(vanishing);
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitDone(held));
    // The queue hands the removed id to the worker, which must come back idle.
    ASSERT_TRUE(WaitUntil([&] {
        int queued = 1;
        OnMonitor([&](PeerMonitor& monitor) { queued = monitor.channel(p)->queuedEventCount(); });
        return queued == 0;
    }));
    uint32_t next = Push(LocalList(p));
    EXPECT_TRUE(WaitDone(next, 5000));
    EXPECT_FALSE(Done(vanishing));
    EXPECT_EQ(Workers(p, -1), 1);
}

TEST_F(CorePoolTest, EventsQueuedInADeletedChannelComplete)
{
    uint64_t p = ConnectOk();
    // No retry and no spare before the channel is gone.
    CoreTiming::getInstance().queue_retry_ms = 600000;
    CoreTiming::getInstance().channel_tick_ms = 600000;
    WaitUntil([] { return false; }, 300);  // the tick armed before fires once more
    ASSERT_EQ(Workers(p, -1), 1);
    Hold("list");
    const uint32_t running = Push(ServerList(p));
    ASSERT_TRUE(WaitUntil([&] { return Server().LastRequest("list").isMap(); }));
    uint32_t queued = Push(LocalList(p));
    ASSERT_TRUE(WaitUntil([&] {
        int count = 0;
        OnMonitor([&](PeerMonitor& monitor) { count = monitor.channel(p)->queuedEventCount(); });
        return count == 1;
    }));
    // Gone while its only worker is still busy (a worker free again takes
    // the waiting event at once): the held request is abandoned, the waiting
    // event completes as failed.
    OnMonitor([&](PeerMonitor& monitor) { monitor.slotSiteDisconnected(p, true); });
    Server().ClearFaults();
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitDone(queued));
    EXPECT_EQ(EventManager::getInstance()->getStatus(queued).error, ProtoUI::ERROR_CHANNEL_IO);
    // The running event's end is its worker's alone: told once. An event
    // sent after the loss ends behind any second end of it.
    const uint32_t fence = Push(LocalList(p));
    ASSERT_TRUE(WaitDone(fence)) << "the event sent after the loss never ended";
    ASSERT_TRUE(Done(running)) << "the event running at the loss never ended";
    EXPECT_EQ(DoneCount(running), 1);
}

// Standard error is for errors: the line each action writes is there only
// when its category is asked for.
namespace {
std::mutex g_event_lines_lock;  // the workers write from their threads
QStringList g_event_lines;
void keepEventLines(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> guard(g_event_lines_lock);
    if (text.contains(QLatin1String("Handle event:")))
        g_event_lines << text;
}
QStringList eventLines()
{
    std::lock_guard<std::mutex> guard(g_event_lines_lock);
    return g_event_lines;
}
}  // namespace

TEST_F(CorePoolTest, ActionsWriteNothingToStandardErrorUnlessAsked)
{
    const uint64_t peer = ConnectOk();
    ASSERT_NE(0u, peer);
    QtMessageHandler previous = qInstallMessageHandler(keepEventLines);
    EXPECT_EQ(0, Run(ServerList(peer)));
    EXPECT_TRUE(eventLines().isEmpty()) << eventLines().join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("quillmar.core.events.debug=true"));
    EXPECT_EQ(0, Run(ServerList(peer)));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    const QStringList lines = eventLines();
    ASSERT_EQ(1, lines.size()) << "the line is still there for whoever asks";
    EXPECT_TRUE(lines[0].contains(QLatin1String("docs")));
}
