#include "peer-monitor.h"

#include <QTimer>

#include <algorithm>
#include <mutex>

#include "connection-log-rows.h"
#include "control-channel.h"
#include "core-timing.h"
#include "domain-resolver.h"
#include "engine-control.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "log.h"
#include "lost-site-event.h"
#include "protocol/proto-ui.h"
#include "session-checks.h"
#include "site-info-manager.h"
#include "site-passwords.h"

namespace {

const char kComponent[] = "core_debug";
// The first look at a new login's data connection after the one at once;
// each later look waits twice as long.
const int kFirstDataCheckMs = 5;

std::mutex g_method_mutex;
std::function<QString()> g_method_source;  // guarded by g_method_mutex

QString connectMethodText()
{
    std::lock_guard<std::mutex> lock(g_method_mutex);
    return g_method_source ? g_method_source() : QString();
}

}  // namespace

void PeerMonitor::setConnectMethodSource(std::function<QString()> source)
{
    std::lock_guard<std::mutex> lock(g_method_mutex);
    g_method_source = std::move(source);
}

PeerMonitor::PeerMonitor(QObject* parent) : QObject(parent), m_closing_all(false)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(hub, &GlobalConnecter::sigConnectSite, this, &PeerMonitor::slotConnectSite);
    connect(hub, &GlobalConnecter::sigRemoveSite, this, &PeerMonitor::slotRemoveSite);
    connect(hub, &GlobalConnecter::sigSetPeer, this, &PeerMonitor::slotSetPeer);
    // Events reach the channels through here: whether a site has a channel
    // is decided when the event arrives, not when it was sent.
    connect(hub, &GlobalConnecter::sigEventAdded, this, &PeerMonitor::slotEventAdded);
    connect(hub, &GlobalConnecter::sigConnectControlChannelSuccess, this,
            &PeerMonitor::slotConnectControlChannelSuccess);
    connect(hub, &GlobalConnecter::sigCloseAllPeers, this, &PeerMonitor::slotCloseAllPeers);
    connect(hub, &GlobalConnecter::sigClosePeerDone, this, &PeerMonitor::slotClosePeerDone);
    connect(hub, &GlobalConnecter::sigSiteDisconnected, this, &PeerMonitor::slotSiteDisconnected);
    connect(hub, &GlobalConnecter::sigResumeDisconnectedJobs, this, &PeerMonitor::slotResumeDisconnectedJobs);
    // Asked on the engine's thread, which must not wait for a login: the
    // core's own road queues the ask to this monitor's thread.
    connect(SessionChecks::instance(), &SessionChecks::sigAsked, this, &PeerMonitor::checkSession);
    EngineControl::getInstance()->setSessionRenewer(
        [](uint64_t peer_id) { SessionChecks::instance()->ask(peer_id); });

    connect(this, &PeerMonitor::sigConnectSiteDone, hub, &GlobalConnecter::sigConnectSiteDone);
    connect(this, &PeerMonitor::sigRemoveSiteDone, hub, &GlobalConnecter::sigRemoveSiteDone);
    connect(this, &PeerMonitor::sigSiteDisconnected, hub, &GlobalConnecter::sigSiteDisconnected);
    connect(this, &PeerMonitor::sigResumeDisconnectedJobsDone, hub, &GlobalConnecter::sigResumeDisconnectedJobsDone);
    connect(this, &PeerMonitor::sigCloseAllPeersDone, hub, &GlobalConnecter::sigCloseAllPeersDone);

    slotCheckChannel();
    slotCheckDisconnected();
}

PeerMonitor::~PeerMonitor()
{
    EngineControl::getInstance()->setSessionRenewer(nullptr);
    // The channels are children, but deleting them here keeps the order
    // explicit: each stops and joins its workers.
    for (auto& entry : m_channels)
        delete entry.second;
    m_channels.clear();
}

ControlChannel* PeerMonitor::channel(uint64_t peer_id) const
{
    auto it = m_channels.find(peer_id);
    return it == m_channels.end() ? nullptr : it->second;
}

void PeerMonitor::dropChannel(uint64_t peer_id)
{
    auto it = m_channels.find(peer_id);
    if (it == m_channels.end())
        return;
    ControlChannel* old = it->second;
    m_channels.erase(it);
    m_data_links.erase(peer_id);
    delete old;
}

void PeerMonitor::forgetDataWait(uint64_t peer_id)
{
    for (auto it = m_data_channel_connecting.begin(); it != m_data_channel_connecting.end();) {
        if (it->first == peer_id)
            it = m_data_channel_connecting.erase(it);
        else
            ++it;
    }
}

void PeerMonitor::slotConnectSite(SiteInfo info)
{
    SiteInfo site = info;
    if (info.protocol_error == ProtoUI::ERROR_USER_INVALID_SEED) {
        // The server forgot the session (it restarted): the engine drops the
        // old session's tokens, and the login is a fresh one, since the old
        // seed would only be refused again. Decided here alone, whichever
        // window asked for the login.
        EngineControl::getInstance()->forgetRefusedSession(info.peer_id);
        SiteInfoManager::getInstance()->forgetSession(info.peer_id);
        site.is_reconnect = false;
    }
    site.site_error = SITE_ERROR_OK;
    site.protocol_error = ProtoUI::ERROR_OK;

    std::string name = site.domain_name.toUtf8().toStdString();
    std::vector<std::string> addresses;
    QString ip;
    if (resolveSiteDomainName(name, addresses) < 0 || addresses.empty())
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-monitor(%d): Cannot resolve domain name '%s'\n", name);
    else
        ip = QString::fromStdString(addresses.front());
    site.ip = ip;

    if (site.peer_id == 0)
        EngineControl::getInstance()->nextPeerId(site.peer_id);
    const uint64_t peer = site.peer_id;
    // A password the window handed with the request is the site's from now.
    SitePasswords::take(site);

    if (m_closing_all) {
        // The quit is closing every site: a login now (a lost site's tab
        // counting down to it) would bring back a site that nobody closes,
        // and the quit would wait for it. Refused without a loss notice,
        // which would only start that tab's countdown again.
        site.site_error = SITE_ERROR_PROTOCOL;
        site.protocol_error = ProtoUI::ERROR_CHANNEL_IO;
        SiteInfoManager::getInstance()->setSiteInfo(site);
        emit sigConnectSiteDone(peer);
        return;
    }

    // A peer connecting again must not keep its old channel running beside
    // the new one (both would act on every event), nor an old data wait.
    dropChannel(peer);
    forgetDataWait(peer);
    m_closing.erase(peer);
    m_logins_out.erase(peer);
    // A retry sent as soon as a refusal was reported can be here before the
    // refused attempt's lost-site notice has come back through the hub. That
    // notice concerns the old attempt only: do its cleanup now and let it
    // pass by when it arrives.
    auto in_flight = m_notices_in_flight.find(peer);
    if (in_flight != m_notices_in_flight.end()) {
        m_stale_notices[peer] = in_flight->second;
        EngineControl::getInstance()->removePeer(peer, false);
    }

    if (ip.isEmpty()) {
        site.site_error = SITE_ERROR_PROTOCOL;
        site.protocol_error = ProtoUI::ERROR_CHANNEL_IO;
        SiteInfoManager::getInstance()->setSiteInfo(site);
        logSiteLoginRefused(site);
        emit sigConnectSiteDone(peer);
        reportSiteDisconnected(peer, true);
        return;
    }
    SiteInfoManager::getInstance()->setSiteInfo(site);
    ControlChannel* channel = new ControlChannel(peer, this);
    m_channels[peer] = channel;
    // Counted before the first login runs: a refusal reports at once.
    connect(channel, &ControlChannel::sigSiteDisconnected, this, &PeerMonitor::countNoticeSent);
    channel->start();
    // A refusal was reported by the channel; a success is told to the
    // windows only once the data connection is up.
    if (channel->state() == ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS)
        m_logins_out.insert(peer);
}

void PeerMonitor::slotEventAdded(uint id)
{
    uint64_t peer = 0;
    if (!EventManager::getInstance()->triggerPeer(id, peer))
        return;
    ControlChannel* live = channel(peer);
    if (live) {
        live->slotEventAdded(id);
        return;
    }
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] peer-monitor(%d): event %u of peer %llu fails at once: the site has no control channel\n", id,
           static_cast<unsigned long long>(peer));
    endEventOfLostSite(id);
}

void PeerMonitor::endLogin(uint64_t peer_id)
{
    m_logins_out.erase(peer_id);
    emit sigConnectSiteDone(peer_id);
}

void PeerMonitor::reportSiteDisconnected(uint64_t peer_id, bool should_reconnect)
{
    countNoticeSent(peer_id);
    emit sigSiteDisconnected(peer_id, should_reconnect);
}

void PeerMonitor::countNoticeSent(uint64_t peer_id)
{
    ++m_notices_in_flight[peer_id];
}

bool PeerMonitor::takeStaleNotice(uint64_t peer_id)
{
    auto in_flight = m_notices_in_flight.find(peer_id);
    if (in_flight == m_notices_in_flight.end())
        return false;  // not one of ours: always acted on
    if (--in_flight->second == 0)
        m_notices_in_flight.erase(in_flight);
    auto stale = m_stale_notices.find(peer_id);
    if (stale == m_stale_notices.end())
        return false;
    if (--stale->second == 0)
        m_stale_notices.erase(stale);
    return true;
}

void PeerMonitor::slotConnectControlChannelSuccess(uint64_t peer_id)
{
    // A late report of a channel that is gone (removed, disconnected or
    // replaced) must not re-add the engine peer.
    ControlChannel* live = channel(peer_id);
    if (!live || live->state() != ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS)
        return;
    SiteInfo info;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, info))
        return;
    forgetDataWait(peer_id);
    m_data_channel_connecting.emplace_back(peer_id, CoreTiming::nowMs());
    EngineControl::getInstance()->addSite(info, connectMethodText().toStdString());
    // The windows hear of the login only once the data connection is up,
    // which takes some milliseconds, not a whole tick: look at once and
    // then soon after, rather than leave the first listing waiting for the
    // tick.
    if (!takeReadyDataChannel(peer_id))
        checkDataChannelSoon(peer_id, kFirstDataCheckMs);
}

void PeerMonitor::checkDataChannelSoon(uint64_t peer_id, int delay_ms)
{
    if (delay_ms >= CoreTiming::getInstance().channel_tick_ms.load())
        return;
    QTimer::singleShot(delay_ms, this, [this, peer_id, delay_ms] {
        if (!takeReadyDataChannel(peer_id))
            checkDataChannelSoon(peer_id, delay_ms * 2);
    });
}

bool PeerMonitor::takeReadyDataChannel(uint64_t peer_id)
{
    auto waiting = std::find_if(m_data_channel_connecting.begin(), m_data_channel_connecting.end(),
                                [peer_id](const std::pair<uint64_t, int64_t>& entry) { return entry.first == peer_id; });
    // Done already (by the tick), or the site went away meanwhile.
    if (waiting == m_data_channel_connecting.end())
        return true;
    if (EngineControl::getInstance()->checkConnection(peer_id) != 0)
        return false;
    m_data_channel_connecting.erase(waiting);
    endLogin(peer_id);
    return true;
}

void PeerMonitor::checkDataChannel()
{
    EngineControl* engine = EngineControl::getInstance();
    const int64_t limit = CoreTiming::getInstance().data_wait_ms.load();
    std::vector<std::pair<uint64_t, int64_t>> waiting;
    waiting.swap(m_data_channel_connecting);
    for (const auto& entry : waiting) {
        const uint64_t peer = entry.first;
        if (engine->checkConnection(peer) == 0) {
            endLogin(peer);
            continue;
        }
        if (CoreTiming::nowMs() - entry.second > limit) {
            SiteInfo refused;
            bool known = SiteInfoManager::getInstance()->updateSiteInfo(peer, [&refused](SiteInfo& info) {
                info.site_error = SITE_ERROR_DATA_CHANNEL;
                refused = info;
            });
            if (known) {
                logSiteLoginRefused(refused);
                endLogin(peer);
                reportSiteDisconnected(peer, true);
            }
            continue;
        }
        m_data_channel_connecting.push_back(entry);
    }
}

void PeerMonitor::watchDataConnections()
{
    EngineControl* engine = EngineControl::getInstance();
    for (auto& entry : m_channels) {
        const uint64_t peer = entry.first;
        const bool awaited = std::any_of(m_data_channel_connecting.begin(), m_data_channel_connecting.end(),
                                         [peer](const std::pair<uint64_t, int64_t>& wait) { return wait.first == peer; });
        if (awaited || entry.second->state() != ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS) {
            m_data_links.erase(peer);
            continue;
        }
        const int links = engine->countDataConnections(peer);
        if (links < 0)
            continue;
        auto before = m_data_links.find(peer);
        if (before != m_data_links.end() && before->second > 0 && links == 0) {
            QM_LOG(Logger::L_INFO, kComponent,
                   L"[INFO] peer-monitor(%d): every data connection of peer %llu dropped; checking the server\n",
                   static_cast<unsigned long long>(peer));
            entry.second->checkServerNow();
        }
        m_data_links[peer] = links;
    }
}

void PeerMonitor::slotCheckChannel()
{
    checkDataChannel();
    watchDataConnections();
    // A tick may delete nothing, but logins inside it run this loop's slots
    // only through queued calls, so the map stays as it is during the walk.
    std::vector<ControlChannel*> channels;
    for (auto& entry : m_channels)
        channels.push_back(entry.second);
    for (ControlChannel* channel : channels)
        channel->adjustChannel();
    // By name, not by member pointer: the first tick is armed on the thread
    // that builds the monitor, before it moves; a name connection delivers
    // to the monitor's thread of the moment, a member pointer would run the
    // tick on the arming thread.
    QTimer::singleShot(CoreTiming::getInstance().channel_tick_ms.load(), this, SLOT(slotCheckChannel()));
}

void PeerMonitor::slotCheckDisconnected()
{
    for (auto& entry : m_channels)
        entry.second->checkDisconnected();
    std::vector<uint64_t> peers;
    EngineControl::getInstance()->disconnectedPeers(peers);
    for (uint64_t peer : peers) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-monitor(%d): Transfer of peer %llu is disconnected\n",
               static_cast<unsigned long long>(peer));
        // One row a loss: a site its control connections lost already has its row.
        const ControlChannel* live = channel(peer);
        SiteInfo site;
        if (live && live->state() == ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS &&
            SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer, site))
            logSiteLost(site, {SiteLossCause::TRANSFERS_LOST, 0, 0});
        reportSiteDisconnected(peer, true);
    }
    QTimer::singleShot(CoreTiming::getInstance().heartbeat_ms.load(), this, SLOT(slotCheckDisconnected()));
}

void PeerMonitor::slotSiteDisconnected(uint64_t peer_id, bool)
{
    if (takeStaleNotice(peer_id)) {
        QM_LOG(Logger::L_DEBUG, kComponent,
               L"[DEBUG] peer-monitor(%d): lost-site notice of an earlier login of peer %llu ignored\n",
               static_cast<unsigned long long>(peer_id));
        return;
    }
    if (m_closing.count(peer_id) != 0) {
        // Lost while its close was out: the channel goes with its answer,
        // so the loss ends the close the user asked for.
        slotClosePeerDone(peer_id);
        return;
    }
    EngineControl::getInstance()->removePeer(peer_id, false);
    forgetDataWait(peer_id);
    dropChannel(peer_id);
    if (m_logins_out.count(peer_id) != 0) {
        // Lost before the windows heard of its login (its data connection
        // not up yet, or its success still on its way here): no later
        // check ends that login now, and the window that asked waits.
        SiteInfoManager::getInstance()->updateSiteInfo(peer_id, [](SiteInfo& info) {
            info.site_error = SITE_ERROR_PROTOCOL;
            info.protocol_error = ProtoUI::ERROR_CHANNEL_IO;
        });
        endLogin(peer_id);
    }
}

void PeerMonitor::slotRemoveSite(uint64_t peer_id)
{
    ControlChannel* live = channel(peer_id);
    if (live)
        closeChannel(peer_id, live);
    else
        slotClosePeerDone(peer_id);
}

void PeerMonitor::closeChannel(uint64_t peer_id, ControlChannel* live)
{
    if (live->state() == ControlChannel::CONTROL_CHANNEL_AUTH_FAILED) {
        slotClosePeerDone(peer_id);
        return;
    }
    m_closing.insert(peer_id);
    live->closePeer();
}

void PeerMonitor::slotSetPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download,
                              uint64_t min_upload, uint64_t min_download, bool encrypted, bool compressed,
                              QString signature)
{
    if (EngineControl::getInstance()->setPeer(peer_id, concurrent, max_upload, max_download, min_upload, min_download,
                                      encrypted, compressed, signature.toStdString()) != 0)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-monitor(%d): new settings of peer %llu not taken\n",
               static_cast<unsigned long long>(peer_id));
}

void PeerMonitor::slotClosePeerDone(uint64_t peer_id)
{
    m_closing.erase(peer_id);
    m_logins_out.erase(peer_id);
    dropChannel(peer_id);
    forgetDataWait(peer_id);
    EngineControl::getInstance()->removePeer(peer_id, true);
    SiteInfoManager::getInstance()->removeSiteInfo(peer_id);
    SitePasswords::forgetSite(peer_id);
    emit sigRemoveSiteDone();
    if (m_closing_all && m_channels.empty()) {
        m_closing_all = false;
        SitePasswords::forgetAll();
        emit sigCloseAllPeersDone();
    }
}

void PeerMonitor::slotCloseAllPeers()
{
    if (m_channels.empty()) {
        // Nothing to close: the caller still waits for the completion.
        SitePasswords::forgetAll();
        emit sigCloseAllPeersDone();
        return;
    }
    m_closing_all = true;
    // A close may end at once and take its channel from the map.
    std::vector<std::pair<uint64_t, ControlChannel*>> open(m_channels.begin(), m_channels.end());
    for (const auto& entry : open)
        closeChannel(entry.first, entry.second);
}

void PeerMonitor::slotDisconnectAllPeers()
{
    std::vector<uint64_t> peers;
    for (auto& entry : m_channels)
        peers.push_back(entry.first);
    for (uint64_t peer : peers)
        reportSiteDisconnected(peer, true);
}

void PeerMonitor::checkSession(uint64_t peer_id)
{
    ControlChannel* live = channel(peer_id);
    if (!live || live->state() != ControlChannel::CONTROL_CHANNEL_AUTH_SUCCESS) {
        // Logging in again or going: that login brings its own session.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-monitor(%d): the session of peer %llu is not checked: its site is not logged in\n",
               static_cast<unsigned long long>(peer_id));
        return;
    }
    live->queueSessionCheck();
}

void PeerMonitor::slotResumeDisconnectedJobs(uint64_t peer_id)
{
    EngineControl::getInstance()->resumeTasksOfPeer(peer_id);
    emit sigResumeDisconnectedJobsDone(peer_id);
}
