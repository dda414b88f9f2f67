/*
 * Translates between the windows' task vocabulary and the transfer engine's. A NewTask becomes a
 * ResumeInfo, a TaskPage becomes a ResumeFilter, and stored ResumeInfos come back as TaskViews
 * whose states, asked actions and waits are remapped value by value. EngineFront holds the store
 * and service pointers: task reads and writes go to the store, and calls that need the engine to
 * act follow a store change with a service notice. taskWaitTextId and taskErrorTextId map waits
 * and engine error codes to string-table ids, where -1 means no text.
 */
#include "engine-front.h"

#include <map>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "pending-logins.h"
#include "site-info.h"
#include "str_table.h"

namespace {

// The engine's port for its own listener matters on the server side only;
// the client opens the loopback command port alone.
const int kClientSidePort = 3363;

// The match ignores case. Any text other than "tcp" or "udp", including an empty one, gives
// CM_AUTO.
ConnectMethod connectMethodFromText(const std::string& text)
{
    const QString method = QString::fromStdString(text);
    if (method.compare("tcp", Qt::CaseInsensitive) == 0)
        return CM_TCP;
    if (method.compare("udp", Qt::CaseInsensitive) == 0)
        return CM_UDP;
    return CM_AUTO;
}

// ERROR and FAILED both show as failed. UDP_PENDING and any unlisted state show as waiting.
TaskView::State viewState(ResumeInfo::State state)
{
    switch (state) {
    case ResumeInfo::RI_RUNNING:
        return TaskView::TV_RUNNING;
    case ResumeInfo::RI_PAUSED:
        return TaskView::TV_PAUSED;
    case ResumeInfo::RI_ERROR:
    case ResumeInfo::RI_FAILED:
        return TaskView::TV_FAILED;
    case ResumeInfo::RI_DONE:
        return TaskView::TV_DONE;
    case ResumeInfo::RI_WAITING:
    case ResumeInfo::RI_UDP_PENDING:
    default:
        return TaskView::TV_WAITING;
    }
}

// The engine's abort shows as the view's clear. engineAction maps the other way.
TaskView::Asked viewAsked(ResumeInfo::UserAction action)
{
    switch (action) {
    case ResumeInfo::UA_START:
        return TaskView::TV_ASKED_START;
    case ResumeInfo::UA_PAUSE:
        return TaskView::TV_ASKED_PAUSE;
    case ResumeInfo::UA_ABORT:
        return TaskView::TV_ASKED_CLEAR;
    case ResumeInfo::UA_NONE:
    default:
        return TaskView::TV_ASKED_NONE;
    }
}

ResumeInfo::UserAction engineAction(TaskView::Asked action)
{
    switch (action) {
    case TaskView::TV_ASKED_START:
        return ResumeInfo::UA_START;
    case TaskView::TV_ASKED_PAUSE:
        return ResumeInfo::UA_PAUSE;
    case TaskView::TV_ASKED_CLEAR:
        return ResumeInfo::UA_ABORT;
    case TaskView::TV_ASKED_NONE:
    default:
        return ResumeInfo::UA_NONE;
    }
}

// The engine's record of a new task: waiting, or failed with its reason,
// and nothing else set.
ResumeInfo engineTask(const NewTask& task)
{
    ResumeInfo info;
    info.peer_id = task.peerId();
    info.command = task.isDownload() ? C_PULL : C_PUSH;
    info.is_udp = false;
    info.path_from = ustring(task.pathFrom());
    info.path_to = ustring(task.pathTo());
    info.total = task.expectedSize();
    info.mtime = task.mtimeUs();
    info.local_state = ResumeInfo::RI_WAITING;
    info.remote_state = ResumeInfo::RI_WAITING;
    info.user_action = ResumeInfo::UA_NONE;
    // A failed NewTask is stored already in error, so it is not taken as waiting. A source that is
    // gone gives ERR_NO_SUCH_FILE, and any other failure gives ERR_SYS.
    if (task.isFailed()) {
        info.local_state = ResumeInfo::RI_ERROR;
        info.error = task.failure() == NewTask::NT_SOURCE_GONE ? ProjectVardo::ERR_NO_SUCH_FILE : ProjectVardo::ERR_SYS;
    }
    return info;
}

ResumeFilter engineFilter(const TaskPage& page)
{
    ResumeFilter filter;
    filter.offset = page.offset;
    filter.limit = page.limit;
    // Peer checking is turned on only for a non-empty list, so an empty list matches every peer.
    filter.check_peer_id = !page.peer_ids.empty();
    filter.peer_ids = page.peer_ids;
    return filter;
}

// NONE and any unlisted value map to TV_WAIT_TURN, for which taskWaitTextId gives no text.
TaskView::Wait viewWait(PeerWait wait)
{
    switch (wait) {
    case PeerWait::CONNECTING:
        return TaskView::TV_WAIT_CONNECTING;
    case PeerWait::UNREACHABLE:
        return TaskView::TV_WAIT_UNREACHABLE;
    case PeerWait::NEW_SESSION:
        return TaskView::TV_WAIT_NEW_SESSION;
    case PeerWait::NONE:
    default:
        return TaskView::TV_WAIT_TURN;
    }
}

// What the peer's waiting tasks wait for: the site's automatic login while
// one is pending (the engine holds no link of a lost site), else what the
// engine's link to the peer says.
TaskView::Wait peerWait(VardoCoreManager* store, uint64_t peer_id)
{
    // A pending automatic login wins over whatever the engine reports for the peer.
    if (PendingLogins::isPending(peer_id))
        return TaskView::TV_WAIT_LOGIN;
    return viewWait(store->getPeerWait(peer_id));
}

// The views of the tasks; a waiting one says what it waits for (each peer
// asked once).
void viewsOf(VardoCoreManager* store, const std::vector<ResumeInfo>& infos, std::vector<TaskView>& tasks)
{
    tasks.clear();
    tasks.reserve(infos.size());
    // Caches each peer's wait for this page only. For example, 50 waiting tasks of one peer cause
    // a single peerWait call.
    std::map<uint64_t, TaskView::Wait> waits;
    for (const ResumeInfo& info : infos) {
        TaskView::Wait wait = TaskView::TV_WAIT_TURN;
        // Only waiting and cut-off tasks look up a wait. All other tasks keep TV_WAIT_TURN.
        if (info.local_state == ResumeInfo::RI_WAITING || TaskView::isCutOff(info)) {
            auto known = waits.find(info.peer_id);
            if (known == waits.end())
                known = waits.emplace(info.peer_id, peerWait(store, info.peer_id)).first;
            wait = known->second;
        }
        tasks.push_back(TaskView::of(info, wait));
    }
}

}  // namespace

bool TaskView::isCutOff(const ResumeInfo& task)
{
    // A task counts as cut off only when it failed locally with ERR_CONNECTION_LOST and
    // TaskLifecycle has not given it up.
    const bool failed = task.local_state == ResumeInfo::RI_ERROR || task.local_state == ResumeInfo::RI_FAILED;
    return failed && task.error == ProjectVardo::ERR_CONNECTION_LOST && !TaskLifecycle::isGivenUp(task);
}

TaskView TaskView::of(const ResumeInfo& task, Wait wait)
{
    Fields fields;
    fields.wait = wait;
    fields.resume_id = task.resume_id;
    fields.peer_id = task.peer_id;
    fields.download = task.command == C_PULL;
    fields.path_from = task.path_from.c_str_utf8();
    fields.path_to = task.path_to.c_str_utf8();
    fields.total = task.total;
    fields.progress = task.progress;
    fields.update_time = task.update_time;
    fields.last_progress = task.last_progress;
    fields.last_update_time = task.last_update_time;
    fields.error = task.error;
    // The plain state comes first. The cut-off check below may replace it.
    fields.state = viewState(task.local_state);
    // Cut off while its peer's data connections failed: the engine runs it
    // again by itself once one works, so it shows what it waits for, not a
    // failure for the user to act on.
    if (isCutOff(task) && wait != TV_WAIT_TURN)
        fields.state = TV_WAITING;
    fields.asked = viewAsked(task.user_action);
    fields.given_up = TaskLifecycle::isGivenUp(task);
    fields.started_again = task.started_again;
    fields.start_time = task.start_time;
    fields.finish_time = task.finish_time;
    fields.elapsed_time = task.elapsed_time;
    return TaskView(fields);
}

int taskWaitTextId(TaskView::Wait wait)
{
    switch (wait) {
    case TaskView::TV_WAIT_CONNECTING:
        return StrTable::status_waiting_connecting;
    case TaskView::TV_WAIT_UNREACHABLE:
        return StrTable::status_waiting_unreachable;
    case TaskView::TV_WAIT_NEW_SESSION:
        return StrTable::status_waiting_new_session;
    case TaskView::TV_WAIT_LOGIN:
        return StrTable::status_waiting_login;
    case TaskView::TV_WAIT_TURN:
    default:
        return -1;
    }
}

int taskErrorTextId(int32_t error)
{
    // Codes 1..21 in order: every code the engine gives has its reason.
    static const int kMessages[] = {
        StrTable::error_transfer_system,     // ERR_SYS
        StrTable::error_transfer_io,         // ERR_IO
        StrTable::error_diskfull,            // ERR_LOCAL_DISKFULL
        StrTable::error_fbig,                // ERR_LOCAL_FBIG
        StrTable::error_diskfull,            // ERR_REMOTE_DISKFULL
        StrTable::error_fbig,                // ERR_REMOTE_FBIG
        StrTable::error_transfer_unknown,    // ERR_INVALID_SEED
        StrTable::error_transfer_unknown,    // ERR_INVALID_TOKEN
        StrTable::error_transfer_unknown,    // ERR_TOKEN_COLLISION
        StrTable::error_transfer_unknown,    // ERR_TOKEN_ABORTED
        StrTable::error_file_unexist,        // ERR_NO_SUCH_FILE
        StrTable::error_temp_lost,           // ERR_TEMP_LOST
        StrTable::error_transfer_paused,     // ERR_JOB_PAUSED
        StrTable::error_permission,          // ERR_NO_PERM
        StrTable::error_share_quota,         // ERR_SHARE_QUOTA
        StrTable::error_user_quota,          // ERR_USER_QUOTA
        StrTable::error_disconnected,        // ERR_CONNECTION_LOST
        StrTable::error_transfer_too_large,  // ERR_DROP_LARGE
        StrTable::err_ssl_change,            // ERR_SSL_CHANGED
        StrTable::error_source_changed,      // ERR_SOURCE_CHANGED
        StrTable::error_handshake_changed,   // ERR_HANDSHAKE_CHANGED
    };
    // Fails the build if an engine code is added or removed without a table entry, which keeps the
    // index above within the array.
    static_assert(sizeof(kMessages) / sizeof(kMessages[0]) ==
                      ProjectVardo::ERR_HANDSHAKE_CHANGED - ProjectVardo::ERR_SYS + 1,
                  "one entry per code from 1 to 21");
    // Values below ERR_SYS or above ERR_HANDSHAKE_CHANGED get -1. Inside that range the index is
    // error - ERR_SYS, so ERR_SYS reads entry 0 and ERR_CONNECTION_LOST reads entry 16.
    if (error < ProjectVardo::ERR_SYS || error > ProjectVardo::ERR_HANDSHAKE_CHANGED)
        return -1;
    return kMessages[error - ProjectVardo::ERR_SYS];
}

EngineFront::EngineFront(VardoCoreManager* store, TransferService* service) : m_store(store), m_service(service) {}

void EngineFront::add(const std::vector<NewTask>& tasks)
{
    // An empty list makes no store call.
    if (tasks.empty())
        return;
    std::vector<ResumeInfo> infos;
    infos.reserve(tasks.size());
    for (const NewTask& task : tasks)
        infos.push_back(engineTask(task));
    // Only the store is written here. The engine learns of the new tasks when notifyNew is called.
    m_store->addInfos(infos);
}

TaskTotals EngineFront::page(const TaskPage& page, std::vector<TaskView>& tasks)
{
    std::vector<ResumeInfo> infos;
    TaskTotals totals;
    // The store fills the totals over every match and fills infos with the page only.
    m_store->getInfos(engineFilter(page), infos, totals.total, totals.download_speed, totals.upload_speed);
    viewsOf(m_store, infos, tasks);
    return totals;
}

int EngineFront::count(const std::vector<uint64_t>& peer_ids)
{
    TaskPage count_only;
    // A limit of 0 makes the store count without copying tasks, so only total is read back.
    count_only.limit = 0;
    count_only.peer_ids = peer_ids;
    std::vector<TaskView> none;
    return page(count_only, none).total;
}

bool EngineFront::ask(uint64_t resume_id, TaskView::Asked action)
{
    // A task that finished since the window read it is no longer in the
    // store: the engine has nothing to act on.
    if (!m_store->setUserAction(resume_id, engineAction(action)))
        return false;
    // The service is told only after the store accepted the action, so the engine reads the new
    // action when it looks.
    m_service->updateTaskStatus(resume_id);
    return true;
}

bool EngineFront::movePriority(const std::vector<uint64_t>& resume_ids, bool up, bool most)
{
    return m_store->adjustPriority(resume_ids, up, most);
}

void EngineFront::takeDone(std::vector<TaskView>& tasks)
{
    std::vector<ResumeInfo> done;
    // Each done task is handed over once: the store's consume call returns the tasks that ended
    // since the previous call.
    m_store->consumeDoneTasks(done);
    // Done tasks wait for nothing.
    tasks.clear();
    tasks.reserve(done.size());
    for (const ResumeInfo& info : done)
        tasks.push_back(TaskView::of(info));
}

bool EngineFront::nextPeerId(uint64_t& peer_id)
{
    return m_store->getNextPeerId(peer_id);
}

void EngineFront::resetPeer(uint64_t peer_id)
{
    m_store->resetPeer(peer_id);
}

void EngineFront::addSite(const SiteInfo& site, const std::string& connect_method)
{
    // The peer is registered first, then configured with its limits and link settings, then given
    // its MTU. Their return codes are not checked, and the texts are passed as UTF-8.
    m_service->addPeer(site.peer_id, TRANSFER_SIDE_CLIENT, connectMethodFromText(connect_method),
                       site.ip.toUtf8().constData(), site.transfer_port);
    m_service->setPeer(site.peer_id, site.concurrent, site.max_upload, site.max_download, site.min_upload,
                       site.min_download, site.encrypted, site.compressed, site.ssl_signature.toUtf8().constData());
    m_service->setPeerMtu(site.peer_id, site.control_mtu);
}

int EngineFront::setPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download,
                         uint64_t min_upload, uint64_t min_download, bool encrypted, bool compressed,
                         const std::string& signature)
{
    return m_service->setPeer(peer_id, concurrent, max_upload, max_download, min_upload, min_download, encrypted,
                              compressed, signature.c_str());
}

int EngineFront::checkConnection(uint64_t peer_id)
{
    return m_service->checkConnection(peer_id);
}

int EngineFront::countDataConnections(uint64_t peer_id)
{
    return m_service->countDataConnections(peer_id);
}

int EngineFront::removePeer(uint64_t peer_id, bool remove_tasks)
{
    return m_service->removePeer(peer_id, remove_tasks);
}

int EngineFront::notifyNew(uint64_t peer_id)
{
    return m_service->notifyNew(peer_id);
}

void EngineFront::disconnectedPeers(std::vector<uint64_t>& peer_ids)
{
    m_store->getDisconnectedPeers(peer_ids);
}

void EngineFront::resumeTasksOfPeer(uint64_t peer_id)
{
    // Interrupted tasks are set waiting in the store before the engine is told, so it finds them
    // when it looks.
    m_store->resumeAllInfoByPeerId(peer_id);
    m_service->notifyNew(peer_id);
}

int EngineFront::start()
{
    // The service is set up for the client side before it starts. Only startService's result is
    // returned.
    m_service->init(TRANSFER_SIDE_CLIENT, kClientSidePort);
    return m_service->startService();
}

int EngineFront::stop()
{
    return m_service->stopService();
}

void EngineFront::debugStore(PObject& out)
{
    m_store->debugVCM(out);
}

void EngineFront::debugService(PObject& out)
{
    m_service->debugTransferService(out);
}

void EngineFront::setSessionRenewer(std::function<void(uint64_t peer_id)> renewer)
{
    m_service->setSessionRenewer(std::move(renewer));
}

void EngineFront::noteSessionHeld(uint64_t peer_id, uint64_t seed, bool held)
{
    m_store->notePeerSessionHeld(peer_id, seed, held);
}

bool EngineFront::renewSession(uint64_t peer_id, uint64_t former, uint64_t seed)
{
    // The store refuses a stale or repeated renewal. The engine is notified only when the store
    // accepted the new seed.
    if (!m_store->renewPeerSession(peer_id, former, seed))
        return false;
    m_service->notifyNew(peer_id);
    return true;
}
