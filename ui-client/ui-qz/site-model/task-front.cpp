#include "task-front.h"

#include <map>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "front-worker.h"
#include "pending-logins.h"
#include "protocol/pobject.h"
#include "str_table.h"

namespace {

// The kinds of the front's jobs (FrontWorker keys).
enum JobKind { JOB_NOTICE, JOB_PAGE, JOB_DUMP };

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

// The user's asks as the windows and the engine name them; anything else
// is no ask.
struct AskedPair {
    TaskView::Asked view;
    ResumeInfo::UserAction engine;
};
const AskedPair kAskedPairs[] = {
    {TaskView::TV_ASKED_START, ResumeInfo::UA_START},
    {TaskView::TV_ASKED_PAUSE, ResumeInfo::UA_PAUSE},
    {TaskView::TV_ASKED_CLEAR, ResumeInfo::UA_ABORT},
};

TaskView::Asked viewAsked(ResumeInfo::UserAction action)
{
    for (const AskedPair& pair : kAskedPairs)
        if (pair.engine == action)
            return pair.view;
    return TaskView::TV_ASKED_NONE;
}

ResumeInfo::UserAction engineAction(TaskView::Asked action)
{
    for (const AskedPair& pair : kAskedPairs)
        if (pair.view == action)
            return pair.engine;
    return ResumeInfo::UA_NONE;
}

ResumeFilter engineFilter(const TaskPage& page)
{
    ResumeFilter filter;
    filter.offset = page.offset;
    filter.limit = page.limit;
    filter.check_peer_id = !page.peer_ids.empty();
    filter.peer_ids = page.peer_ids;
    return filter;
}

TaskView::Wait viewWait(PeerWait wait)
{
    switch (wait) {
    case PeerWait::CONNECTING:
        return TaskView::TV_WAIT_CONNECTING;
    case PeerWait::UNREACHABLE:
        return TaskView::TV_WAIT_UNREACHABLE;
    case PeerWait::NEW_SESSION:
        return TaskView::TV_WAIT_NEW_SESSION;
    case PeerWait::LINK_BREAKS:
        return TaskView::TV_WAIT_LINK_BREAKS;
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
    std::map<uint64_t, TaskView::Wait> waits;
    for (const ResumeInfo& info : infos) {
        TaskView::Wait wait = TaskView::TV_WAIT_TURN;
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
    fields.progress = TaskLifecycle::shownProgress(task);
    fields.update_time = task.update_time;
    fields.last_progress = task.last_progress;
    fields.last_update_time = task.last_update_time;
    fields.speed = task.speed;
    fields.error = task.error;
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
    case TaskView::TV_WAIT_LINK_BREAKS:
        return StrTable::status_waiting_link_breaks;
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
    static_assert(sizeof(kMessages) / sizeof(kMessages[0]) ==
                      ProjectVardo::ERR_HANDSHAKE_CHANGED - ProjectVardo::ERR_SYS + 1,
                  "one entry per code from 1 to 21");
    if (error < ProjectVardo::ERR_SYS || error > ProjectVardo::ERR_HANDSHAKE_CHANGED)
        return -1;
    return kMessages[error - ProjectVardo::ERR_SYS];
}

TaskFront::TaskFront(VardoCoreManager* store, TransferService* service)
    : TaskFront(store, service, [service](uint64_t resume_id) { return service->updateTaskStatus(resume_id); })
{
}

TaskFront::TaskFront(VardoCoreManager* store, TransferService* service, std::function<int(uint64_t resume_id)> tell)
    : m_store(store),
      m_service(service),
      m_tell(std::move(tell)),
      m_engine_thread(new FrontWorker),
      m_store_thread(new FrontWorker)
{
    qRegisterMetaType<TaskPageAnswer>("TaskPageAnswer");
}

TaskFront::~TaskFront()
{
    // The threads end before the members their jobs use.
    m_store_thread.reset();
    m_engine_thread.reset();
}

TaskTotals TaskFront::page(const TaskPage& page, std::vector<TaskView>& tasks)
{
    std::vector<ResumeInfo> infos;
    TaskTotals totals;
    m_store->getInfos(engineFilter(page), infos, totals.total, totals.download_speed, totals.upload_speed);
    viewsOf(m_store, infos, tasks);
    return totals;
}

int TaskFront::count(const std::vector<uint64_t>& peer_ids)
{
    TaskPage count_only;
    count_only.limit = 0;
    count_only.peer_ids = peer_ids;
    std::vector<TaskView> none;
    return page(count_only, none).total;
}

bool TaskFront::ask(uint64_t resume_id, TaskView::Asked action)
{
    // A task that finished since the window read it is no longer in the
    // store: the engine has nothing to act on.
    if (!m_store->setUserAction(resume_id, engineAction(action)))
        return false;
    // A task already waiting to be told is not queued twice: the engine
    // reads the task's latest ask from the store.
    m_engine_thread->post({JOB_NOTICE, resume_id}, [this, resume_id] { m_tell(resume_id); });
    return true;
}

bool TaskFront::movePriority(const std::vector<uint64_t>& resume_ids, bool up, bool most)
{
    return m_store->adjustPriority(resume_ids, up, most);
}

uint64_t TaskFront::askPage(uint64_t asker, const TaskPage& page)
{
    const uint64_t ticket = ++m_last_ticket;
    m_store_thread->post({JOB_PAGE, asker}, [this, asker, ticket, page] {
        jobStarts("page");
        TaskPageAnswer answer;
        answer.asker = asker;
        answer.ticket = ticket;
        answer.page = page;
        answer.totals = this->page(page, answer.tasks);
        emit sigPageRead(answer);
    });
    return ticket;
}

void TaskFront::dumpLater(std::function<void(const PObject& dump)> store,
                          std::function<void(const PObject& dump)> service)
{
    m_engine_thread->post({JOB_DUMP, 0}, [this, store, service] {
        jobStarts("dump");
        PObject store_dump;
        m_store->debugVCM(store_dump);
        store(store_dump);
        // Asked only once the store's dump is handed over.
        PObject service_dump;
        m_service->debugTransferService(service_dump);
        service(service_dump);
        emit sigDumped();
    });
}

void TaskFront::beforeEachJobForTest(std::function<void(const char* job)> hook)
{
    std::lock_guard<std::mutex> lock(m_hook_mutex);
    m_hook = std::move(hook);
}

void TaskFront::jobStarts(const char* job)
{
    std::function<void(const char*)> hook;
    {
        std::lock_guard<std::mutex> lock(m_hook_mutex);
        hook = m_hook;
    }
    if (hook)
        hook(job);
}
