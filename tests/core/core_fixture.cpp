/*
 * Builds the core end to end for each test and takes it down again. The constructor shortens the
 * product's timings, writes a test CA and two server certificates, opens both databases, installs
 * a resolver and a connect method, starts the client engine, spies on the hub, starts both sides
 * of the server and moves a PeerMonitor with a ThreadRunner onto the monitor thread. From then on
 * the main thread reaches the monitor only through ThreadRunner::run, which blocks until the call
 * has run there, while WaitUntil turns the main loop so the hub's queued notices arrive. Between
 * KillServer and RestartServer the PortHold keeps both ports.
 */
#include "core_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "channel/channel.h"
#include "client-core-manager.h"
#include "control-channel.h"
#include "core-timing.h"
#include "domain-resolver.h"
#include "event-generator.h"
#include "event-manager.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "log-db.h"
#include "peer-monitor.h"
#include "site-info-manager.h"
#include "support/certificates.h"
#include "support/site_folders.h"
#include "system-db.h"

namespace fs = std::filesystem;

// Signal-to-signal connections: each emission here is re-emitted by the hub, so the hub's own
// receivers see it as it comes from the views.
ViewRelay::ViewRelay()
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &ViewRelay::sigConnectSite, hub, &GlobalConnecter::sigConnectSite);
    connect(this, &ViewRelay::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    connect(this, &ViewRelay::sigRemoveSite, hub, &GlobalConnecter::sigRemoveSite);
    connect(this, &ViewRelay::sigCloseAllPeers, hub, &GlobalConnecter::sigCloseAllPeers);
    connect(this, &ViewRelay::sigResumeDisconnectedJobs, hub, &GlobalConnecter::sigResumeDisconnectedJobs);
}

std::vector<std::string> Names(const SiteFileList& list)
{
    std::vector<std::string> names;
    for (const SiteFileInfo& info : list)
        names.push_back(info.name.toStdString());
    return names;
}

// The spies are made before StartServer and before the monitor starts, so no hub notice of the
// server or the monitor can come before they listen.
CoreTest::CoreTest() : m_dir("qm-core")
{
    // Short periods so scenarios run in seconds; the logic is the product's.
    CoreTiming& timing = CoreTiming::getInstance();
    timing.channel_tick_ms = 100;
    timing.queue_retry_ms = 100;
    // Long enough for a TLS data connection on a busy machine; the tests of
    // a data side that never comes up shorten it themselves.
    timing.data_wait_ms = 20000;
    timing.close_guard_ms = 3000;
    timing.task_pass_ms = 100;
    timing.session_check_retry_ms = 500;

    qm_test::Credentials ca = qm_test::makeCa("Quillmar Core Test CA");
    m_ca_file = m_dir.file("ca.pem");
    ca.writeFiles(m_ca_file, "");
    m_cert_file = m_dir.file("server.crt");
    m_key_file = m_dir.file("server.key");
    qm_test::makeServerCert("localhost", {"localhost"}, &ca).writeFiles(m_cert_file, m_key_file);
    m_self_cert_file = m_dir.file("self.crt");
    m_self_key_file = m_dir.file("self.key");
    // No CA is passed, so this certificate is self-signed and does not chain to m_ca_file, unlike
    // server.crt.
    qm_test::makeServerCert("localhost", {"localhost"}, nullptr).writeFiles(m_self_cert_file, m_self_key_file);
    Channel::SetVerifyCAPath(m_ca_file);

    fs::create_directories(Docs());
    fs::create_directories(Local());
    EXPECT_EQ(LogDB::initialize(m_dir.file("log-db.sqlite")), 0);
    EXPECT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
    setSiteDomainResolver([](const std::string& name, std::vector<std::string>& out) {
        if (name != "localhost")
            return -1;
        out.push_back("127.0.0.1");
        return 0;
    });
    PeerMonitor::setConnectMethodSource([] { return QString("tcp"); });

    TransferService* engine = ClientCoreManager::getTransferService();
    EXPECT_EQ(engine->init(TRANSFER_SIDE_CLIENT, 0), 0);
    EXPECT_EQ(engine->startService(), 0);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    m_done_spy.reset(new QSignalSpy(hub, &GlobalConnecter::sigHandleEventDone));
    m_connected_spy.reset(new QSignalSpy(hub, &GlobalConnecter::sigConnectSiteDone));
    m_disconnected_spy.reset(new QSignalSpy(hub, &GlobalConnecter::sigSiteDisconnected));
    m_update_spy.reset(new QSignalSpy(hub, &GlobalConnecter::sigUpdatePath));

    // On the first call both ports are 0; StartServer then keeps the ports the servers report, and
    // later starts reuse them.
    StartServer();

    // As the client manager does: built here, then moved to its own thread.
    m_monitor = new PeerMonitor(nullptr);
    m_monitor->moveToThread(&m_monitor_thread);
    m_monitor_context = new ThreadRunner();
    m_monitor_context->moveToThread(&m_monitor_thread);
    m_monitor_thread.start();
}

// Order matters: the monitor goes first, on its own thread, before its thread stops; only then the
// engine and the server stop, and the process-wide hooks are reset to empty so the next test
// installs its own.
CoreTest::~CoreTest()
{
    // Deleted on its own thread (it stops and joins every channel's workers),
    // waited for through a promise the thread checker can see.
    PeerMonitor* monitor = m_monitor;
    ThreadRunner* context = m_monitor_context;
    context->run([monitor, context] {
        delete monitor;
        context->deleteLater();
    });
    // Cleared before the thread stops, since the monitor was deleted inside the run above.
    m_monitor = nullptr;
    m_monitor_thread.quit();
    m_monitor_thread.wait();
    ClientCoreManager::getTransferService()->stopService();
    StopServer();
    setSiteDomainResolver({});
    PeerMonitor::setConnectMethodSource({});
    LogDB::destroy();
    SystemDB::destroy();
}

void CoreTest::StartServer(const std::function<void(test_server::ServerConfig&)>& edit)
{
    // A server already running is stopped first; StopServer then holds its ports until they are
    // released below.
    StopServer();
    test_server::ServerConfig config;
    config.port = m_control_port;
    config.cert_path = m_cert_file;
    config.key_path = m_key_file;
    config.accounts = {{"alice", "pw", ""}, {"bob", "pw", "123456"}};
    config.shares = {{"docs", Docs(), "rw"}};
    if (edit)
        edit(config);
    m_config = config;
    // The held ports are freed just before the data side binds m_data_port and the control side
    // binds m_control_port.
    m_port_hold.release();
    m_data.reset(new test_server::DataServer(config.shares));
    std::string error;
    // ASSERT in a void function returns from StartServer, leaving m_control unset when the data
    // side fails.
    ASSERT_EQ(m_data->Start(m_data_port, config.key_path, config.cert_path, error), 0) << error;
    m_data_port = m_data->Port();
    // Through the fixture: a restart brings a new data side under the same control side.
    config.on_session_seed = [this](uint64_t seed) {
        if (m_data)
            m_data->AddSession(seed);
    };
    config.on_session_end = [this](uint64_t seed) {
        if (m_data)
            m_data->EndSession(seed);
    };
    m_control.reset(new test_server::ControlServer(config));
    ASSERT_EQ(m_control->Start(error), 0) << error;
    m_control_port = m_control->Port();
}

// The control object is stopped but kept, as RestartServer needs it; precondition for both:
// StartServer has run.
void CoreTest::KillServer()
{
    m_control->Stop();
    m_data->Stop();
    m_data.reset();
    holdPorts();
}

void CoreTest::RestartServer()
{
    m_port_hold.release();
    m_data.reset(new test_server::DataServer(m_config.shares));
    std::string error;
    // The new data side binds the same port it had; the expectations below catch a restart that
    // landed elsewhere.
    ASSERT_EQ(m_data->Start(m_data_port, m_config.key_path, m_config.cert_path, error), 0) << error;
    ASSERT_EQ(m_control->Restart(error), 0) << error;
    EXPECT_EQ(m_control->Port(), m_control_port);
    EXPECT_EQ(m_data->Port(), m_data_port);
}

void CoreTest::StopServer()
{
    if (m_control)
        m_control->Stop();
    if (m_data)
        m_data->Stop();
    m_control.reset();
    m_data.reset();
    holdPorts();
}

// Released first, so holding ports that are already held does not collide with the earlier hold.
void CoreTest::holdPorts()
{
    m_port_hold.release();
    m_port_hold.hold(m_control_port);
    m_port_hold.hold(m_data_port);
}

// Both ports come from the running server; an edit may override any field, such as transfer_port =
// 1 to point the data connection at a port with no data side.
SiteInfo CoreTest::Request(const std::function<void(SiteInfo&)>& edit)
{
    SiteInfo info;
    info.connection_id = 7;
    info.server_name = "Core Test";
    info.domain_name = "localhost";
    info.user_name = "alice";
    SitePasswords::handWith(info, "pw");
    info.control_port = static_cast<int32_t>(m_control_port);
    info.transfer_port = static_cast<int32_t>(m_data_port);
    info.concurrent = 3;
    if (edit)
        edit(info);
    return info;
}

uint64_t CoreTest::Connect(const SiteInfo& request)
{
    // Counted before the emit, so the entry at index before is the first end told after this
    // request; its first argument is the peer id.
    int before = m_connected_spy->count();
    emit m_views.sigConnectSite(request);
    if (!WaitUntil([&] { return m_connected_spy->count() > before; }))
        return 0;
    return m_connected_spy->at(before).at(0).value<uint64_t>();
}

uint64_t CoreTest::ConnectOk(const std::function<void(SiteInfo&)>& edit)
{
    uint64_t peer = Connect(Request(edit));
    EXPECT_NE(peer, 0u);
    EXPECT_EQ(Site(peer).site_error, SITE_ERROR_OK) << "protocol error " << Site(peer).protocol_error;
    return peer;
}

// The event is stored before its id is announced, so the hub's receivers can find it by id.
uint32_t CoreTest::Push(Event event)
{
    uint32_t id = EventManager::getInstance()->pushEvent(event);
    emit m_views.sigEventAdded(id);
    return id;
}

bool CoreTest::WaitDone(uint32_t id, int timeout_ms)
{
    return WaitUntil([&] { return DoneCount(id) > 0; }, timeout_ms);
}

// Counts every emission whose first argument is id: a spy holding ids 4, 5, 4 gives DoneCount(4)
// == 2, which is how the tests see an event ended twice.
int CoreTest::DoneCount(uint32_t id) const
{
    int count = 0;
    for (const QList<QVariant>& args : *m_done_spy)
        count += args.at(0).toUInt() == id ? 1 : 0;
    return count;
}

Event CoreTest::ServerList(uint64_t peer)
{
    Event event;
    EventGenerator().createEventFromList(event, peer,
                                         qm_test::folderAt(QString::fromStdString(std::to_string(peer) + ":/docs")));
    return event;
}

int CoreTest::Workers(uint64_t peer, int state)
{
    int count = 0;
    OnMonitor([&](PeerMonitor& monitor) {
        ControlChannel* channel = monitor.channel(peer);
        if (!channel)
            return;
        // A state of -1 fails this test and sums counts over every state from 0 up to
        // HANDLER_STATE_MAX - 1.
        if (state >= 0) {
            count = channel->countWorkers(static_cast<EventHandlerState>(state));
            return;
        }
        for (int s = 0; s < HANDLER_STATE_MAX; ++s)
            count += channel->countWorkers(static_cast<EventHandlerState>(s));
    });
    return count;
}

int CoreTest::Run(Event event, uint32_t* id_out)
{
    uint32_t id = Push(event);
    if (id_out)
        *id_out = id;
    EXPECT_TRUE(WaitDone(id)) << event.toString();
    // The status is read even when the wait timed out; the EXPECT above records that failure.
    return EventManager::getInstance()->getStatus(id).error;
}

// The condition is looked at before the clock, so one already true returns at once even with a
// timeout of 0; a condition that is never true makes this a pause that still delivers queued
// signals.
bool CoreTest::WaitUntil(const std::function<bool()>& condition, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // Runs the main loop until something arrives or 20 ms pass, so the
        // condition is looked at again without spinning the processor.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void CoreTest::OnMonitor(const std::function<void(PeerMonitor&)>& call)
{
    PeerMonitor* monitor = m_monitor;
    // Capturing call by reference relies on run waiting until it has finished. Called from the
    // monitor thread itself it would wait forever, as runPending runs only once that thread's loop
    // gets back.
    m_monitor_context->run([&call, monitor] { call(*monitor); });
}

bool CoreTest::OnMonitorOnceChannelIs(uint64_t peer_id, int state, const std::function<void(PeerMonitor&)>& act)
{
    bool reached = false;
    QElapsedTimer waited;
    waited.start();
    // Sleeps rather than turning the main loop, so notices queued to the main thread stay queued;
    // act runs in the same monitor call as the state check, so the state cannot move in between.
    while (!reached && waited.elapsed() < qm_test::scaledMs(30000)) {
        OnMonitor([&](PeerMonitor& monitor) {
            const ControlChannel* channel = monitor.channel(peer_id);
            reached = channel && channel->state() == state;
            if (reached)
                act(monitor);
        });
        if (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reached;
}

void ThreadRunner::run(std::function<void()> call)
{
    // Shared so the entry in m_pending keeps the promise alive while this thread waits on its
    // future.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        // Posted under the lock: a call may delete the runner, and a
        // runPending already running may take it as soon as it is queued,
        // so this thread must be done with the runner before then.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.emplace_back(std::move(call), done);
        QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
    }
    finished.wait();
}

void ThreadRunner::runPending()
{
    // One invocation drains every pending call, so the later queued invocations may find the list
    // empty and return.
    for (;;) {
        std::pair<std::function<void()>, std::shared_ptr<std::promise<void>>> next;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_pending.empty())
                return;
            next = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
        }
        next.first();
        // The call's captures are destroyed before the waiter is woken, so nothing it captured
        // outlives the caller's frame.
        next.first = nullptr;
        next.second->set_value();
    }
}

SiteInfo CoreTest::Site(uint64_t peer_id)
{
    SiteInfo info;
    // A missing site records a failure and yields a default SiteInfo.
    EXPECT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, info)) << peer_id;
    return info;
}

bool CoreTest::HasSite(uint64_t peer_id)
{
    SiteInfo info;
    // Same lookup as Site, without recording a failure when the site is missing.
    return SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, info);
}

std::vector<MiscLog> CoreTest::Rows(uint32_t type)
{
    MiscLogFilter filter;
    // A type of 0 leaves the filter on every log type.
    if (type != 0)
        filter.log_type = {static_cast<int>(type)};
    std::vector<MiscLog> newest_first;
    unsigned int total = 0;
    EXPECT_EQ(LogDB::searchLog(filter, newest_first, total), 0);
    // The search returns newest first; reversed, rows come oldest first.
    return std::vector<MiscLog>(newest_first.rbegin(), newest_first.rend());
}

std::vector<ResumeInfo> CoreTest::TasksOf(uint64_t peer_id)
{
    ResumeFilter filter;
    filter.check_peer_id = true;
    filter.peer_ids = {peer_id};
    std::vector<ResumeInfo> tasks;
    int total = 0;
    uint64_t down = 0, up = 0;
    // Only the rows are kept; the total and the two sums are dropped.
    ClientCoreManager::getCoreManager()->getInfos(filter, tasks, total, down, up);
    return tasks;
}

int CoreTest::TaskCount(uint64_t peer_id)
{
    ResumeFilter filter;
    // A limit of 0 asks for no rows; only the total is read, and a peer of 0 counts tasks of every
    // peer.
    filter.limit = 0;
    if (peer_id != 0) {
        filter.check_peer_id = true;
        filter.peer_ids = {peer_id};
    }
    std::vector<ResumeInfo> none;
    int total = 0;
    uint64_t down = 0, up = 0;
    ClientCoreManager::getCoreManager()->getInfos(filter, none, total, down, up);
    return total;
}
