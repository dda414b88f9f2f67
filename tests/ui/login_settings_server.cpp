/*
 * Supports login-settings scenarios against local servers. PairedServerTest starts a control
 * server, optionally with a data server on the next port, and records both ports and the config
 * used. AddSiteRelay re-emits each sigConnectSiteDone as sigAddSiteDone; once armed, it also
 * queues a set-UDP event for each connection that succeeded. StartSetUdpPerLogin clears leftover
 * events before arming the relay, and WaitSetUdpDone then waits until no EV_SETUDP event is left.
 * SavedRows reads the stored connections back from SystemDB.
 */
#include "login_settings_server.h"

#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "site-info-manager.h"
#include "login_settings_support.h"
#include "system-db.h"
#include "vexoqelt_test_support.h"

AddSiteRelay::AddSiteRelay()
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // This is a signal-to-signal connection, so the hub re-emits each connect completion as an add
    // completion.
    connect(hub, &GlobalConnecter::sigConnectSiteDone, hub, &GlobalConnecter::sigAddSiteDone);
}

void AddSiteRelay::startSetUdpPerLogin()
{
    // The flag keeps repeated calls from connecting the slot again, which would queue one
    // duplicate event per extra connection for every login.
    if (m_set_udp)
        return;
    m_set_udp = true;
    // After the added announcement, as the main window does it.
    connect(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSiteDone, this,
            &AddSiteRelay::slotConnectSiteDone);
}

void AddSiteRelay::slotConnectSiteDone(uint64_t peer_id)
{
    SiteInfo site;
    // Unknown peers and sites whose error is anything but SITE_ERROR_OK get no event.
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, site) || site.site_error != SITE_ERROR_OK)
        return;
    Event event;
    EventGenerator().createEventFromSetUdp(event, peer_id);
    const uint id = EventManager::getInstance()->pushEvent(event);
    // The new event id is announced on the hub, the same object that carries the connect signals.
    emit GlobalConnecter::getInstance()->sigEventAdded(id);
}

PairedServerTest::PairedServerTest()
{
    lstest::initWidgets();
    StartPaired();
}

PairedServerTest::~PairedServerTest()
{
    EXPECT_TRUE(vexotest::missingNames().isEmpty()) << vexotest::missingNames().join(',').toStdString();
}

void PairedServerTest::StartPaired(const std::function<void(test_server::ServerConfig&)>& edit, bool with_data)
{
    StopServer();
    // New ports: the former pair is not kept for them.
    m_port_hold.release();
    // Port 0 lets the control server pick a port, and the data server must take port+1. A failed
    // start, or a control port of 65535 or more, for example 65535 whose neighbour 65536 does not
    // exist, triggers another of up to 50 attempts.
    for (int attempt = 0; attempt < 50; ++attempt) {
        test_server::ServerConfig config;
        config.port = 0;
        config.cert_path = m_cert_file;
        config.key_path = m_key_file;
        config.accounts = {{"alice", "secret", ""}, {"bob", "pw", "123456"}};
        config.shares = {{"docs", Docs(), "rw"}};
        if (edit)
            edit(config);
        std::string error;
        // The seed hook is set after edit so an edit cannot replace it; it passes each session
        // seed to the data server when one is running.
        config.on_session_seed = [this](uint64_t seed) {
            if (m_data)
                m_data->AddSession(seed);
        };
        auto control = std::make_unique<test_server::ControlServer>(config);
        if (control->Start(error) != 0)
            continue;
        const unsigned port = control->Port();
        if (port >= 65535) {
            control->Stop();
            continue;
        }
        if (with_data) {
            auto data = std::make_unique<test_server::DataServer>(config.shares);
            if (data->Start(port + 1, config.key_path, config.cert_path, error) != 0) {
                control->Stop();
                continue;
            }
            m_data = std::move(data);
            m_data_port = port + 1;
        }
        m_control = std::move(control);
        m_control_port = port;
        m_config = config;
        return;
    }
    // Reached only after all 50 attempts failed, so no server is left recorded.
    FAIL() << "no free port pair";
}

QString PairedServerTest::Address() const
{
    // The address is always localhost with the control port; the data port is not part of it.
    return QStringLiteral("localhost:%1").arg(m_control_port);
}

void PairedServerTest::StartSetUdpPerLogin()
{
    // Events an earlier scenario announced to peers that are gone now would
    // never be handled.
    std::vector<Event> left;
    EventManager::getInstance()->listEvent(left);
    for (const Event& event : left)
        EventManager::getInstance()->removeEvent(event.id);
    m_relay.startSetUdpPerLogin();
}

bool PairedServerTest::WaitSetUdpDone()
{
    // The predicate is true once no listed event has type EV_SETUDP, so events of other types do
    // not delay it.
    return WaitUntil([] {
        std::vector<Event> events;
        EventManager::getInstance()->listEvent(events);
        for (const Event& event : events)
            if (event.type == EV_SETUDP)
                return false;
        return true;
    });
}

std::list<ConnectionInfo> PairedServerTest::SavedRows()
{
    std::list<ConnectionInfo> rows;
    // A negative result fails the expectation, but the rows read so far are still returned.
    EXPECT_GE(SystemDB::listConnection(rows), 0);
    return rows;
}
