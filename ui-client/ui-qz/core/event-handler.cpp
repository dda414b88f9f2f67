// The event handler's login, heartbeat, close and the operations other than
// transfers (those are in event-handler-transfer.cpp).
#include "event-handler.h"

#include <QLoggingCategory>
#include <QtDebug>

#include "abort-flag.h"
#include "connection-watch.h"
#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "local-site-helper.h"
#include "protocol/proto-ui.h"
#include "remote-site-helper.h"
#include "site-passwords.h"

// One line per action run: detail for whoever asks for it
// (QT_LOGGING_RULES="quillmar.core.events.debug=true"), not standard
// error's noise by default, where the real errors must stand out.
Q_LOGGING_CATEGORY(lcEvents, "quillmar.core.events", QtWarningMsg)

namespace {

// Result of an operation naming a peer this worker does not serve.
const int kWrongPeer = -1;

}  // namespace

EventHandler::EventHandler(uint64_t peer_id, int* abort_flag, QObject* parent)
    : QObject(parent), m_peer_id(peer_id), m_remote_helper(nullptr), m_local_helper(nullptr), m_watch(nullptr),
      m_last_notify_time(0), m_abort_flag(abort_flag)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &EventHandler::sigUpdatePath, hub, &GlobalConnecter::sigUpdatePath);
    connect(this, &EventHandler::sigHandleEventDone, hub, &GlobalConnecter::sigHandleEventDone);
    // Every login of the worker reads the site's password from the keeper
    // (one the settings changed meanwhile is the one sent). The first worker
    // of a login takes its one-time code: the others log in with the
    // session's seed.
    m_remote_helper = new RemoteSiteHelper(
        peer_id, [peer_id] { return SitePasswords::ofSite(peer_id); }, SitePasswords::takeCode(peer_id), abort_flag,
        this);
    m_local_helper = new LocalSiteHelper(this);
    m_watch = new ConnectionWatch(this);
    connect(m_watch, &ConnectionWatch::sigConnectionEnded, this, &EventHandler::sigConnectionNeedsCheck);
}

EventHandler::~EventHandler() = default;

bool EventHandler::aborted() const
{
    return isAbortRaised(m_abort_flag);
}

void EventHandler::auth()
{
    int result = m_remote_helper->auth();
    // The login runs on our own thread, which the watch belongs to: it
    // starts watching the new connection at once.
    if (result == 0)
        slotWatchConnection();
    emit sigEventHandlerStateChanged(result != 0 ? HANDLER_STATE_QUIT : HANDLER_STATE_IDLE);
}

void EventHandler::slotWatchConnection()
{
    m_watch->arm(m_remote_helper->connectionHandle());
}

void EventHandler::slotStopWatching()
{
    m_watch->arm(-1);
}

void EventHandler::reportState(int state)
{
    if (state == HANDLER_STATE_IDLE)
        slotWatchConnection();
    else
        m_watch->disarm();
    emit sigEventHandlerStateChanged(state);
}

SiteHelper* EventHandler::getHelper(uint64_t peer_id)
{
    if (peer_id == 0)
        return m_local_helper;
    if (peer_id == m_peer_id)
        return m_remote_helper;
    return nullptr;
}

void EventHandler::emitStateChangeWithTranslatedState(const int& result)
{
    // Either way the worker's connection is closed.
    if (result == ProtoUI::ERROR_CHANNEL_IO || result == ProtoUI::ERROR_CHANNEL_NO_ANSWER)
        reportState(HANDLER_STATE_QUIT);
    else if (result == ProtoUI::ERROR_USER_DISABLED)
        reportState(HANDLER_STATE_ERROR);
    else
        reportState(HANDLER_STATE_IDLE);
}

void EventHandler::slotHeartBeat()
{
    reportState(HANDLER_STATE_BUSY);
    int result = m_remote_helper->heartBeat();
    emitStateChangeWithTranslatedState(result);
}

void EventHandler::slotAskServerForSession()
{
    reportState(HANDLER_STATE_BUSY);
    bool unanswered = false;
    const int result = m_remote_helper->confirmOrRenewSession(unanswered);
    emit sigSessionCheckDone(!unanswered);
    emitStateChangeWithTranslatedState(result);
}

void EventHandler::slotSendClosePeer()
{
    m_watch->disarm();
    m_remote_helper->closePeer();
    emit sigSendClosePeerDone();
}

void EventHandler::slotHandleEvent(unsigned int id)
{
    // From here the event's end is ours to tell, not the channel's.
    m_started_event = id;
    m_watch->disarm();
    EventManager* table = EventManager::getInstance();
    Event event;
    if (table->getEvent(id, event) < 0) {
        // Removed meanwhile: nothing to run, but the channel marked this
        // worker busy when it handed the id over and must get it back.
        reportState(HANDLER_STATE_IDLE);
        return;
    }
    qCDebug(lcEvents) << "Handle event:" << event.toString().c_str();

    int result = 0;
    m_remote_helper->clearFailureReason();
    switch (event.type) {
    case EV_SETUDP:
        result = handleSetUdp(event);
        emitStateChangeWithTranslatedState(result);
        table->removeEvent(id);
        return;
    case EV_LIST:
        result = handleList(event);
        break;
    case EV_MKDIR:
        result = handleMkdir(event);
        break;
    case EV_RENAME:
        result = handleRename(event);
        break;
    case EV_REMOVE:
        result = handleRemove(event);
        break;
    case EV_COPY:
        result = handleCopy(event);
        break;
    case EV_UPLOAD:
        result = endTransferWalk(event, handleUpload(event));
        break;
    case EV_DOWNLOAD:
        result = endTransferWalk(event, handleDownload(event));
        break;
    default:
        qCWarning(lcEvents) << "unknown action type" << static_cast<int>(event.type);
        result = ProtoUI::ERROR_INVALID_ARGUMENT;
        break;
    }

    EventStatus status = table->getStatus(id);
    status.error = result;
    status.reason = result != 0 ? m_remote_helper->failureReason() : std::string();
    status.existing_name = result != 0 ? existingTargetName(event, result) : std::string();
    const bool several = event.names.size() > 1 && (event.type == EV_UPLOAD || event.type == EV_DOWNLOAD);
    status.failed_name = result != 0 && several ? m_failed_item : std::string();
    table->setStatus(id, status);
    emitStateChangeWithTranslatedState(result);
    emit sigHandleEventDone(id);
}

int EventHandler::handleList(const Event& event)
{
    if (event.top_level) {
        // The pane's root: this site and the computer.
        SiteFileList roots;
        for (uint64_t peer : {event.trigger_peer, uint64_t(0)}) {
            SiteFileInfo root;
            root.is_root = true;
            root.is_dir = true;
            root.name = QString::number(peer);
            roots.append(root);
        }
        emit sigUpdatePath(event.trigger_peer, SiteFolder(), roots);
        return 0;
    }
    SiteHelper* helper = getHelper(event.peer_id);
    if (!helper)
        return kWrongPeer;
    bool is_dir = false;
    SiteFileList listing;
    int result = helper->listNode(event.parent, is_dir, listing);
    if (result != 0)
        return result;
    emit sigUpdatePath(event.trigger_peer, EventGenerator::listedFolder(event), listing);
    return 0;
}

int EventHandler::handleMkdir(const Event& event)
{
    SiteHelper* helper = getHelper(event.peer_id);
    if (!helper || event.paths.empty())
        return kWrongPeer;
    return helper->mkdir(event.paths.front());
}

int EventHandler::handleRename(const Event& event)
{
    SiteHelper* helper = getHelper(event.peer_id);
    if (!helper || event.paths.empty() || event.opt_peer_id != event.peer_id)
        return kWrongPeer;
    return helper->rename(event.paths.front(), event.opt_path);
}

int EventHandler::handleRemove(const Event& event)
{
    SiteHelper* helper = getHelper(event.peer_id);
    if (!helper)
        return kWrongPeer;
    return helper->remove(event.parent, event.names);
}

int EventHandler::handleCopy(const Event& event)
{
    SiteHelper* helper = getHelper(event.peer_id);
    if (!helper || event.opt_peer_id != event.peer_id)
        return kWrongPeer;
    int result = 0;
    m_failed_copies.clear();
    for (const std::string& name : event.names) {
        int one = helper->copy(event.parent + "/" + name, event.opt_path + "/" + name);
        if (one != 0) {
            result = one;
            m_failed_copies.push_back(name);
        }
    }
    return result;
}

std::string EventHandler::existingTargetName(const Event& event, int result)
{
    // A move onto a taken name has its own code.
    if (event.type == EV_RENAME)
        return result == ProtoUI::ERROR_RENAME_TARGET_EXISTS && !event.names.empty() &&
                       event.names.front() == event.opt_name
                   ? event.opt_name
                   : std::string();
    // A copy onto a taken name fails with the general code (or the computer's
    // -1): the destination's listing tells whether the name was taken. A
    // failure with a reason of its own keeps its own text.
    if (event.type != EV_COPY || (result != ProtoUI::ERROR_COPY && result >= 0))
        return std::string();
    SiteHelper* helper = getHelper(event.opt_peer_id);
    bool is_dir = false;
    SiteFileList listing;
    if (!helper || helper->listNode(event.opt_path, is_dir, listing) != 0)
        return std::string();
    for (const std::string& name : m_failed_copies)
        for (const SiteFileInfo& entry : listing)
            if (entry.name == QString::fromUtf8(name.c_str()))
                return name;
    return std::string();
}

int EventHandler::handleSetUdp(const Event&)
{
    return m_remote_helper->setUdp();
}
