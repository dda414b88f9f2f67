#include "control-channel.h"

#include <QThread>
#include <QTimer>

#include "abort-flag.h"
#include "connection-log-rows.h"
#include "core-timing.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "log.h"
#include "lost-site-event.h"
#include "protocol/proto-ui.h"
#include "run-on-thread.h"
#include "site-info-manager.h"

namespace {

const char kDebugComponent[] = "control_channel_debug";

// A refusal that asks the user something (a one-time code, whether to
// trust a certificate) is a step of the login, not its end.
bool asksTheUser(int protocol_error)
{
    return protocol_error == ProtoUI::ERROR_USER_OTP_REQUIRED || protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY ||
           protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE;
}

}  // namespace

void ControlChannel::logLoginRefused() const
{
    SiteInfo site;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, site) || asksTheUser(site.protocol_error))
        return;
    // A session the server forgot is logged in afresh at once, without a word.
    if (site.protocol_error == ProtoUI::ERROR_USER_INVALID_SEED && site.is_reconnect)
        return;
    // A login again that finds the server still away: the loss has its row
    // and the return will have one; the tries between are not news.
    if (site.is_relogin && (site.protocol_error == ProtoUI::ERROR_CHANNEL_IO ||
                            site.protocol_error == ProtoUI::ERROR_CHANNEL_NO_ANSWER))
        return;
    logSiteLoginRefused(site);
}

void ControlChannel::logLost(const SiteLossCause& cause) const
{
    SiteInfo site;
    if (SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, site))
        logSiteLost(site, cause);
}

ControlChannel::ControlChannel(uint64_t peer_id, QObject* parent)
    : QObject(parent), m_peer_id(peer_id), m_state(CONTROL_CHANNEL_CONNECTING), m_last_connected_ms(0),
      m_abort_flag(0)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &ControlChannel::sigConnectSiteDone, hub, &GlobalConnecter::sigConnectSiteDone);
    connect(this, &ControlChannel::sigConnectControlChannelSuccess, hub,
            &GlobalConnecter::sigConnectControlChannelSuccess);
    connect(this, &ControlChannel::sigSiteDisconnected, hub, &GlobalConnecter::sigSiteDisconnected);
    connect(this, &ControlChannel::sigClosePeerDone, hub, &GlobalConnecter::sigClosePeerDone);
}

void ControlChannel::start()
{
    connectOne();
}

ControlChannel::~ControlChannel()
{
    // Workers stop their long walks and requests before we wait for them.
    raiseAbortFlag(&m_abort_flag);
    if (m_session_check_queued)
        QM_LOG(Logger::L_INFO, kDebugComponent,
               L"[INFO] control-channel(%d): peer %llu: the session check waiting for a worker goes with the "
               L"channel: the site's next login brings its own word on the session\n",
               static_cast<unsigned long long>(m_peer_id));
    for (const ControlChannelThread& entry : m_handlers)
        stopWorker(entry);
    m_handlers.clear();
    // Events still waiting for a worker will never run: complete them so the
    // views hear of them and remove them from the table.
    for (uint32_t id : m_queued_events)
        endEventOfLostSite(id);
    m_queued_events.clear();
}

void ControlChannel::stopWorker(const ControlChannelThread& entry)
{
    entry.thread->exit(0);
    entry.thread->wait();
    entry.finished.wait();
    // An event handed over waits in the worker's queue until its thread
    // comes to it; a thread ended first never runs it, and nobody else
    // would end it. Read after the join: the worker wrote it on its thread.
    if (entry.handed_event != 0 && entry.handler->startedEvent() != entry.handed_event) {
        QM_LOG(Logger::L_INFO, kDebugComponent,
               L"[INFO] control-channel(%d): peer %llu: event %u handed to a worker that stopped before it: ended "
               L"as a lost connection\n",
               static_cast<unsigned long long>(m_peer_id), entry.handed_event);
        endEventOfLostSite(entry.handed_event);
    }
    delete entry.handler;
    delete entry.thread;
}

void ControlChannel::connectOne()
{
    ControlChannelThread entry;
    entry.thread = new QThread();
    entry.handler = new EventHandler(m_peer_id, &m_abort_flag, nullptr);
    connect(entry.handler, &EventHandler::sigConnectionNeedsCheck, this, &ControlChannel::slotConnectionNeedsCheck);
    // Queued before the worker's state, which follows it on the same road.
    connect(entry.handler, &EventHandler::sigSessionCheckDone, this, &ControlChannel::slotSessionCheckDone);
    // The watch's notifier belongs to the worker's thread: ended there.
    connect(entry.thread, &QThread::finished, entry.handler, &EventHandler::slotStopWatching, Qt::DirectConnection);
    auto finished = std::make_shared<std::promise<void>>();
    entry.finished = finished->get_future().share();
    connect(entry.thread, &QThread::finished, entry.thread, [finished] { finished->set_value(); },
            Qt::DirectConnection);
    entry.handler->moveToThread(entry.thread);
    entry.thread->start(QThread::InheritPriority);
    entry.state = HANDLER_STATE_CONNECTING;
    m_handlers.push_back(entry);
    // The login runs on the worker's own thread, like all its work, while
    // this thread waits for it: the entry is IDLE or QUIT when we return.
    // The state it reports is caught there and handled here; the worker's
    // later states come by the queued connection made after it.
    EventHandler* handler = entry.handler;
    const int state = runOnThread<int>(entry.thread, [handler] {
        int reported = HANDLER_STATE_QUIT;
        const QMetaObject::Connection once = QObject::connect(
            handler, &EventHandler::sigEventHandlerStateChanged, [&reported](int state) { reported = state; });
        handler->auth();
        QObject::disconnect(once);
        return reported;
    });
    connect(handler, &EventHandler::sigEventHandlerStateChanged, this, &ControlChannel::slotEventHandlerStateChanged);
    handlerStateChanged(handler, state);
    QM_LOG(Logger::L_DEBUG, kDebugComponent, L"[DEBUG] control-channel(%d): peer %llu connect one\n",
           static_cast<unsigned long long>(m_peer_id));
}

void ControlChannel::slotEventHandlerStateChanged(int handler_state)
{
    handlerStateChanged(sender(), handler_state);
}

void ControlChannel::handlerStateChanged(QObject* from, int handler_state)
{
    for (ControlChannelThread& entry : m_handlers) {
        if (entry.handler != from)
            continue;
        if (m_state == CONTROL_CHANNEL_CONNECTING) {
            if (handler_state == HANDLER_STATE_IDLE) {
                m_state = CONTROL_CHANNEL_AUTH_SUCCESS;
                emit sigConnectControlChannelSuccess(m_peer_id);
            } else {
                m_state = CONTROL_CHANNEL_AUTH_FAILED;
                logLoginRefused();
                emit sigConnectSiteDone(m_peer_id);
                emit sigSiteDisconnected(m_peer_id, true);
            }
        } else if (handler_state == HANDLER_STATE_ERROR) {
            // A request found the account disabled.
            logLost({SiteLossCause::LOGIN_FAILED, 0, ProtoUI::ERROR_USER_DISABLED});
        }
        if (handler_state == HANDLER_STATE_ERROR) {
            m_state = CONTROL_CHANNEL_CONNECTING;
            emit sigSiteDisconnected(m_peer_id, false);
        }
        const bool lost_in_use = entry.state == HANDLER_STATE_BUSY && handler_state == HANDLER_STATE_QUIT;
        entry.state = static_cast<EventHandlerState>(handler_state);
        // A live worker is seen here, not only on the tick: a site whose
        // only worker dies before its first tick must still count as having
        // had one, or it would retry its logins for ever and never be lost.
        if (handler_state == HANDLER_STATE_IDLE || handler_state == HANDLER_STATE_BUSY)
            m_last_connected_ms = CoreTiming::nowMs();
        // A worker free again takes the next waiting event now; the timed
        // retry is for a pool with none free.
        if (handler_state == HANDLER_STATE_IDLE && m_session_check_queued)
            QTimer::singleShot(0, this, &ControlChannel::startQueuedSessionCheck);
        if (handler_state == HANDLER_STATE_IDLE && !m_queued_events.empty())
            QTimer::singleShot(0, this, &ControlChannel::slotCheckQueuedEvent);
        // A request or heartbeat lost its connection: whether the server is
        // still there is learnt now, not on the next tick.
        if (lost_in_use && m_state == CONTROL_CHANNEL_AUTH_SUCCESS)
            QTimer::singleShot(0, this, &ControlChannel::adjustChannel);
        return;
    }
}

bool ControlChannel::processEvent(uint id)
{
    for (ControlChannelThread& entry : m_handlers) {
        if (entry.state != HANDLER_STATE_IDLE)
            continue;
        // Connected by name for this one emission: a name connection leaves
        // no slot object behind for the queued call to share across threads.
        QMetaObject::Connection link =
            connect(this, SIGNAL(sigHandleEvent(uint)), entry.handler, SLOT(slotHandleEvent(uint)));
        entry.state = HANDLER_STATE_BUSY;
        entry.handed_event = id;
        QM_LOG(Logger::L_DEBUG, kDebugComponent, L"[DEBUG] control-channel(%d): Assign event %u in peer %llu\n", id,
               static_cast<unsigned long long>(m_peer_id));
        emit sigHandleEvent(id);
        disconnect(link);
        return true;
    }
    QM_LOG(Logger::L_DEBUG, kDebugComponent,
           L"[DEBUG] control-channel(%d): Event %u cannot be processed. Remain in queue.\n", id);
    return false;
}

void ControlChannel::armQueueRetry()
{
    QTimer::singleShot(CoreTiming::getInstance().queue_retry_ms.load(), this, &ControlChannel::slotCheckQueuedEvent);
}

void ControlChannel::slotEventAdded(uint id)
{
    uint64_t peer = 0;
    if (!EventManager::getInstance()->triggerPeer(id, peer) || peer != m_peer_id)
        return;
    if (processEvent(id))
        return;
    QM_LOG(Logger::L_DEBUG, kDebugComponent,
           L"[DEBUG] control-channel(%d): Event %u cannot be processed. Push into queue.\n", id);
    m_queued_events.push_back(id);
    armQueueRetry();
}

void ControlChannel::slotCheckQueuedEvent()
{
    while (!m_queued_events.empty()) {
        if (!processEvent(m_queued_events.front())) {
            armQueueRetry();
            return;
        }
        m_queued_events.erase(m_queued_events.begin());
    }
}

void ControlChannel::summarizeChannel()
{
    for (auto& bucket : m_cct)
        bucket.clear();
    for (const ControlChannelThread& entry : m_handlers)
        if (entry.state >= 0 && entry.state < HANDLER_STATE_MAX)
            m_cct[entry.state].push_back(entry);
}

int ControlChannel::countWorkers(EventHandlerState state) const
{
    int count = 0;
    for (const ControlChannelThread& entry : m_handlers)
        if (entry.state == state)
            ++count;
    return count;
}

QThread* ControlChannel::workerThread(EventHandlerState state) const
{
    for (const ControlChannelThread& entry : m_handlers)
        if (entry.state == state)
            return entry.thread;
    return nullptr;
}

void ControlChannel::adjustChannel()
{
    if (m_state != CONTROL_CHANNEL_AUTH_SUCCESS)
        return;
    abortThread(HANDLER_STATE_QUIT, -1);
    summarizeChannel();
    int connecting = static_cast<int>(m_cct[HANDLER_STATE_CONNECTING].size());
    int idle = static_cast<int>(m_cct[HANDLER_STATE_IDLE].size());
    int busy = static_cast<int>(m_cct[HANDLER_STATE_BUSY].size());
    QM_LOG(Logger::L_DEBUG, kDebugComponent,
           L"[DEBUG] control-channel(%d): peer %llu status: connecting %d, idle %d, busy %d\n",
           static_cast<unsigned long long>(m_peer_id), connecting, idle, busy);
    if (idle + busy > 0) {
        m_last_connected_ms = CoreTiming::nowMs();
        if (connecting == 0 && idle == 0) {
            connectOne();
        } else if (idle > 1) {
            abortThread(HANDLER_STATE_CONNECTING, -1);
            abortThread(HANDLER_STATE_IDLE, 1);
        }
        return;
    }
    if (m_last_connected_ms != 0 &&
        CoreTiming::nowMs() - m_last_connected_ms > CoreTiming::getInstance().live_worker_limit_ms.load()) {
        QM_LOG(Logger::L_DEBUG, kDebugComponent, L"[DEBUG] control-channel(%d): peer %llu disconnected\n",
               static_cast<unsigned long long>(m_peer_id));
        const int64_t limit_ms = CoreTiming::getInstance().live_worker_limit_ms.load();
        logLost({SiteLossCause::NO_CONNECTION, static_cast<int>(limit_ms / 1000), 0});
        emit sigSiteDisconnected(m_peer_id, true);
        return;
    }
    const bool replacing = m_last_connected_ms != 0;
    connectOne();
    // The last worker is gone and its replacement could not log in: the
    // server is unreachable, or it answers but has forgotten the session (a
    // restart). Either way the site is lost now; retrying the old seed for
    // a minute would only keep the user waiting in front of a stale view.
    if (replacing && !m_handlers.empty() && m_handlers.back().state == HANDLER_STATE_QUIT) {
        QM_LOG(Logger::L_DEBUG, kDebugComponent,
               L"[DEBUG] control-channel(%d): peer %llu lost: no worker can log in again\n",
               static_cast<unsigned long long>(m_peer_id));
        m_state = CONTROL_CHANNEL_AUTH_FAILED;  // reported once; the monitor deletes us
        logLost({SiteLossCause::LOGIN_FAILED, 0, 0});
        emit sigSiteDisconnected(m_peer_id, true);
    }
}

void ControlChannel::abortThread(EventHandlerState state, int count)
{
    int removed = 0;
    for (auto it = m_handlers.begin(); it != m_handlers.end() && (count < 0 || removed < count);) {
        if (it->state != state) {
            ++it;
            continue;
        }
        QM_LOG(Logger::L_DEBUG, kDebugComponent, L"[DEBUG] control-channel(%d): Abort thread of peer %llu in state %d.\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(state));
        ControlChannelThread entry = *it;
        it = m_handlers.erase(it);
        stopWorker(entry);
        ++removed;
    }
}

void ControlChannel::checkDisconnected()
{
    summarizeChannel();
    if (!m_cct[HANDLER_STATE_BUSY].empty() || !m_cct[HANDLER_STATE_CONNECTING].empty())
        return;
    if (m_cct[HANDLER_STATE_IDLE].size() != 1)
        return;
    EventHandler* idle = m_cct[HANDLER_STATE_IDLE].front().handler;
    for (ControlChannelThread& entry : m_handlers)
        if (entry.handler == idle)
            heartBeatThrough(entry);
}

void ControlChannel::heartBeatThrough(ControlChannelThread& entry)
{
    // Busy on our side too, so no event is handed to it and no trim stops
    // it while the heartbeat runs; its reported state brings it back.
    entry.state = HANDLER_STATE_BUSY;
    QMetaObject::Connection link = connect(this, SIGNAL(sigHeartBeat()), entry.handler, SLOT(slotHeartBeat()));
    emit sigHeartBeat();
    disconnect(link);
}

void ControlChannel::checkServerNow()
{
    if (m_state != CONTROL_CHANNEL_AUTH_SUCCESS)
        return;
    for (ControlChannelThread& entry : m_handlers) {
        if (entry.state != HANDLER_STATE_IDLE)
            continue;
        QM_LOG(Logger::L_DEBUG, kDebugComponent, L"[DEBUG] control-channel(%d): peer %llu checked now\n",
               static_cast<unsigned long long>(m_peer_id));
        heartBeatThrough(entry);
        return;
    }
}

void ControlChannel::queueSessionCheck()
{
    m_session_check_queued = true;
    startQueuedSessionCheck();
}

void ControlChannel::slotSessionCheckDone(bool answered)
{
    if (answered) {
        m_checks_unanswered = 0;
        m_next_check_ms = 0;
        return;
    }
    // A login cut or unanswered before the server's word (the server
    // restarting or slow, the link down a moment) says nothing of the
    // session. The engine would ask again only after its doubled wait; the
    // check is made again sooner, at a pace: its worker kept its own
    // connection, so nothing else holds the retries back.
    if (m_checks_unanswered >= kMostCheckRetries) {
        QM_LOG(Logger::L_INFO, kDebugComponent,
               L"[INFO] control-channel(%d): peer %llu: the session check got no word %d times in a row: the "
               L"engine's next ask makes it again\n",
               static_cast<unsigned long long>(m_peer_id), m_checks_unanswered + 1);
        m_checks_unanswered = 0;
        m_next_check_ms = 0;
        return;
    }
    const int pause_ms = CoreTiming::getInstance().session_check_retry_ms.load() << m_checks_unanswered;
    ++m_checks_unanswered;
    m_session_check_queued = true;
    m_next_check_ms = CoreTiming::nowMs() + pause_ms;
    QM_LOG(Logger::L_INFO, kDebugComponent,
           L"[INFO] control-channel(%d): peer %llu: the session check got no word: made again in %d ms\n",
           static_cast<unsigned long long>(m_peer_id), pause_ms);
    QTimer::singleShot(pause_ms, Qt::PreciseTimer, this, &ControlChannel::startQueuedSessionCheck);
}

void ControlChannel::startQueuedSessionCheck()
{
    if (!m_session_check_queued || m_state != CONTROL_CHANNEL_AUTH_SUCCESS)
        return;
    // A check that got no word waits out its pause, whoever asks meanwhile.
    const int64_t now = CoreTiming::nowMs();
    if (m_next_check_ms != 0 && now < m_next_check_ms) {
        QTimer::singleShot(static_cast<int>(m_next_check_ms - now), Qt::PreciseTimer, this,
                           &ControlChannel::startQueuedSessionCheck);
        return;
    }
    for (ControlChannelThread& entry : m_handlers) {
        if (entry.state != HANDLER_STATE_IDLE)
            continue;
        QM_LOG(Logger::L_INFO, kDebugComponent,
               L"[INFO] control-channel(%d): peer %llu: the server is asked whether it still holds the session\n",
               static_cast<unsigned long long>(m_peer_id));
        m_session_check_queued = false;
        // Busy on our side too, as for a heartbeat; its reported state brings it back.
        entry.state = HANDLER_STATE_BUSY;
        QMetaObject::Connection link =
            connect(this, SIGNAL(sigAskServerForSession()), entry.handler, SLOT(slotAskServerForSession()));
        emit sigAskServerForSession();
        disconnect(link);
        return;
    }
}

void ControlChannel::slotConnectionNeedsCheck()
{
    QObject* from = sender();
    for (ControlChannelThread& entry : m_handlers) {
        // A worker handed an event meanwhile learns the truth from its request.
        if (entry.handler != from || entry.state != HANDLER_STATE_IDLE)
            continue;
        QM_LOG(Logger::L_DEBUG, kDebugComponent,
               L"[DEBUG] control-channel(%d): peer %llu: an idle connection was ended by the server\n",
               static_cast<unsigned long long>(m_peer_id));
        // Its heartbeat fails at once on an ended connection, and a worker
        // lost in use has the pool looked at on the spot.
        heartBeatThrough(entry);
        return;
    }
}

void ControlChannel::closePeer()
{
    QTimer::singleShot(CoreTiming::getInstance().close_guard_ms.load(), this, &ControlChannel::slotSendClosePeerDone);
    connectOne();
    EventHandler* closing = m_handlers.back().handler;
    connect(this, &ControlChannel::sigSendClosePeer, closing, &EventHandler::slotSendClosePeer);
    connect(closing, &EventHandler::sigSendClosePeerDone, this, &ControlChannel::slotSendClosePeerDone);
    emit sigSendClosePeer();
    m_state = CONTROL_CHANNEL_CLOSING;
}

void ControlChannel::slotSendClosePeerDone()
{
    if (isAbortRaised(&m_abort_flag))
        return;
    raiseAbortFlag(&m_abort_flag);
    emit sigClosePeerDone(m_peer_id);
}
