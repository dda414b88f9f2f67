// The client's pool of data connections to the peer: how many of each use
// (sending, receiving, report) the peer's tasks ask for now, opening one
// per long file and one more only when it would get work, closing spare
// ones once they sat idle, and asking again for downloads the server went
// quiet on. What the pool sees of each connection (busy since when, on
// which task) is noted here too; the verdict on the link is the connect
// rounds'.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "kavelin/peer-connection.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

void PeerConnection::keepClientPool(const PeerStatus& status)
{
    // Connections over a link that changes their handshakes fail again;
    // they are tried only for a task, never to keep the pool for nothing
    // (queued reports go with the next task's connections).
    if (m_link_changed && !hasWorkForTheLink())
        return;
    // The task store is read at most once a tick.
    TaskDemand demand;
    bool demand_read = false;
    const std::function<const TaskDemand&()> taskDemand = [&]() -> const TaskDemand& {
        if (!demand_read) {
            demand_read = true;
            if (!readTaskDemand(demand))
                demand = TaskDemand();
        }
        return demand;
    };

    // Long files get a connection each (see openForLongFiles). Beyond that,
    // one more of a use only when none is idle, none is on its way (a slow
    // handshake must not pile up connections) and the new one would get
    // work: a connection opened for nothing is closed again unused.
    if (openForLongFiles(status.using_active, status.idle_active, status.init_active, taskDemand().long_pushes,
                         TRANSFER_USE_ACTIVE) == 0 &&
        status.idle_active.empty() && !handshakeUnderWay(status.init_active) &&
        needsAnotherSender(status, taskDemand))
        openTcpTransfer(TRANSFER_USE_ACTIVE);
    // An idle sending connection holds no task; the spare ones go once they
    // have sat idle a while, even beside a busy one.
    closeSpareTcpTransfers(status.idle_active, status.using_active.empty() ? 1 : 0, true);

    if (openForLongFiles(status.using_passive, status.idle_passive, status.init_passive, taskDemand().long_pulls,
                         TRANSFER_USE_PASSIVE) == 0 &&
        status.idle_passive.empty() && !handshakeUnderWay(status.init_passive) &&
        needsAnotherReceiver(status, taskDemand))
        openTcpTransfer(TRANSFER_USE_PASSIVE);
    // A receiving connection between two files looks idle, yet the server
    // may already be sending a pulled file on it: closing it would lose that
    // file with no error on either side. Spare receiving connections go only
    // once no download is out.
    if (status.idle_passive.size() > 1 && status.using_passive.empty() &&
        std::any_of(status.idle_passive.begin() + 1, status.idle_passive.end(),
                    [this](const TcpTransfer* transfer) { return hasSatIdle(transfer); }) &&
        taskDemand().pulls_out == 0)
        closeSpareTcpTransfers(status.idle_passive, 1, true);

    askQuietPullsAgain(status, taskDemand);

    // Exactly one report connection; it is never idle, so a second one goes
    // at once.
    if (status.report.empty() && !handshakeUnderWay(status.init_report))
        openTcpTransfer(TRANSFER_USE_REPORT);
    closeSpareTcpTransfers(status.report, 1, false);
}

bool PeerConnection::hasWorkForTheLink()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return false;
    std::vector<uint64_t> moving;
    if (manager->getPeerWaitingOrRunning(m_peer_id, moving) && !moving.empty())
        return true;
    std::vector<ResumeInfo> tasks;
    if (!manager->getPeerInfos(m_peer_id, tasks))
        return false;
    // Cut off with a lost peer, as the peer's return resumes them. A task
    // that ended on a changed handshake waits for the next task, login or
    // change of settings to bring the link back.
    return std::any_of(tasks.begin(), tasks.end(), [](const ResumeInfo& task) {
        return task.local_state == ResumeInfo::RI_ERROR && !task.given_up &&
               task.error == ProjectVardo::ERR_CONNECTION_LOST;
    });
}

bool PeerConnection::needsAnotherSender(const PeerStatus& status,
                                        const std::function<const TaskDemand&()>& demand) const
{
    if (status.using_active.empty())
        return true;  // none at all
    // A busy sending connection that is not writing only waits for the
    // outcome of tasks it sent, and one that writes small files takes the
    // next task within moments: either carries the waiting tasks itself.
    for (TcpTransfer* transfer : status.using_active)
        if (!transfer->isSendingTask(transfer->getProcessingToken()) || !isHeldByOneTask(transfer))
            return false;
    return demand().startable > 0;
}

bool PeerConnection::needsAnotherReceiver(const PeerStatus& status,
                                          const std::function<const TaskDemand&()>& demand) const
{
    if (status.using_passive.empty())
        return true;  // none at all
    // The server sends small files back to back on a busy receiving
    // connection; only one held by a long file leaves the other downloads
    // waiting at the server for a free connection.
    for (TcpTransfer* transfer : status.using_passive)
        if (!isHeldByOneTask(transfer))
            return false;
    return demand().pulls_out > status.using_passive.size();
}

bool PeerConnection::isHeldByOneTask(const TcpTransfer* transfer) const
{
    auto activity = m_activity.find(transfer);
    return activity != m_activity.end() && activity->second.task_since != 0 &&
           activity->second.task_since < seconds();
}

bool PeerConnection::readTaskDemand(TaskDemand& demand)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    PeerLoad load;
    // Without a cap, no more long files than the peer may have connections.
    const size_t slots = m_max_transfers != 0 ? m_max_transfers : kMaxTcpTransfers;
    if (!manager || !manager->getPeerLoad(m_peer_id, load, slots))
        return false;
    demand = TaskDemand();
    demand.pulls_out = static_cast<size_t>(load.running_pulls);
    demand.long_pushes = static_cast<size_t>(std::min<uint64_t>(load.long_pushes, slots));
    demand.long_pulls = static_cast<size_t>(std::min<uint64_t>(load.long_pulls, slots));
    // The store's cap decides what may start, under its own rule of what
    // holds a slot.
    const uint64_t cap = m_max_transfers;
    if (cap == 0)
        demand.startable = static_cast<size_t>(load.waiting);
    else
        demand.startable = load.running_incomplete < cap
                               ? static_cast<size_t>(std::min(load.waiting, cap - load.running_incomplete))
                               : 0;
    return true;
}

void PeerConnection::openTcpTransfer(TransferUse use)
{
    if (connectBackoffLeft() > 0)
        return;
    if (m_tcp_transfers.size() >= kMaxTcpTransfers)
        return;
    TcpTransfer* transfer = new TcpTransfer(m_controller);
    transfer->setClock(m_clock);
    transfer->setTransferSide(TRANSFER_SIDE_CLIENT);
    transfer->setPeerId(m_peer_id);
    transfer->setExpectedUse(use);
    transfer->setConcurrent(static_cast<int>(m_max_transfers));
    transfer->setEncrypted(m_encrypted);
    transfer->setCompressed(m_compressed);
    transfer->setSSLSignature(m_ssl_signature);
    if (m_handshake_timeout_ms != 0)
        transfer->setHandshakeTimeout(m_handshake_timeout_ms);
    if (transfer->connect(m_ip, m_port) < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-connection(%d): Cannot connect to ip %s port %d\n",
               m_ip, m_port);
        delete transfer;
        return;
    }
    m_tcp_transfers.push_back(transfer);
    Activity& activity = m_activity[transfer];
    activity.last_busy = seconds();
    activity.opened = activity.last_busy;
    // Takes work as soon as its handshake is done, not at the next tick.
    activate(transfer);
}

size_t PeerConnection::openForLongFiles(const std::vector<TcpTransfer*>& working,
                                        const std::vector<TcpTransfer*>& idle,
                                        const std::vector<TcpTransfer*>& starting, size_t long_files, TransferUse use)
{
    const size_t have = working.size() + idle.size() + countUnderWay(starting);
    const size_t missing = long_files > have ? long_files - have : 0;
    for (size_t i = 0; i < missing; ++i)
        openTcpTransfer(use);
    return missing;
}

void PeerConnection::takeQueuedWork()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (m_side == TRANSFER_SIDE_CLIENT && !m_ssl_changed && manager) {
        PeerStatus status;
        countTransfers(status);
        TaskDemand demand;
        if (readTaskDemand(demand)) {
            openForLongFiles(status.using_active, status.idle_active, status.init_active, demand.long_pushes,
                             TRANSFER_USE_ACTIVE);
            openForLongFiles(status.using_passive, status.idle_passive, status.init_passive, demand.long_pulls,
                             TRANSFER_USE_PASSIVE);
        }
    }
    controlWrite(true, TRANSFER_USE_ACTIVE);
}

size_t PeerConnection::countUnderWay(const std::vector<TcpTransfer*>& starting) const
{
    const uint32_t now = seconds();
    size_t count = 0;
    for (const TcpTransfer* transfer : starting) {
        auto activity = m_activity.find(transfer);
        // A clock set back counts as a fresh start.
        if (activity == m_activity.end() || now < activity->second.opened ||
            now - activity->second.opened < kSlowHandshakeSeconds)
            ++count;
    }
    return count;
}

bool PeerConnection::handshakeUnderWay(const std::vector<TcpTransfer*>& starting) const
{
    return countUnderWay(starting) > 0;
}

void PeerConnection::closeSpareTcpTransfers(const std::vector<TcpTransfer*>& idle, size_t keep, bool linger)
{
    // The vector is in list order, so the oldest idle connections stay.
    for (size_t i = keep; i < idle.size(); ++i) {
        if (!linger || hasSatIdle(idle[i]))
            removeTcpTransfer(idle[i]);
    }
}

void PeerConnection::askQuietPullsAgain(const PeerStatus& status, const std::function<const TaskDemand&()>& demand)
{
    // A server whose push broke before its header reached this end, or
    // that took a pull for a push about to break, leaves the download
    // waiting here for a file it will not send unasked. The server answers
    // a pull for a task it still has queued as the same request, and sets
    // one aside for a file it is sending, so asking again costs nothing.
    if (!status.using_passive.empty() || status.idle_passive.empty() || demand().pulls_out == 0) {
        m_pulls_out_since = 0;
        return;
    }
    // The quiet while runs from the later of the receiving connections'
    // last file and the first tick that saw downloads out: downloads asked
    // for after a long idle while have had no time to be answered yet.
    const uint32_t now = seconds();
    // A clock set back counts as a fresh start.
    if (m_pulls_out_since == 0 || m_pulls_out_since > now)
        m_pulls_out_since = now;
    uint32_t quiet_since = m_pulls_out_since;
    for (const TcpTransfer* transfer : status.idle_passive) {
        auto activity = m_activity.find(transfer);
        if (activity == m_activity.end())
            return;
        quiet_since = std::max(quiet_since, activity->second.last_busy);
    }
    if (now - quiet_since < kQuietPullSeconds)
        return;
    QM_LOG(Logger::L_WARNING, kComponent,
           L"[WARNING] peer-connection(%d): peer %llu sent nothing for %u s with downloads asked for: asking again\n",
           static_cast<unsigned long long>(m_peer_id), kQuietPullSeconds);
    // The downloads asked for again are out from now: the next question
    // waits as long again.
    m_pulls_out_since = now;
    TaskLifecycle::askRunningPullsAgain(m_controller, m_peer_id, 0);
    // The answers to them come on the report connection alone.
    if (!status.report.empty())
        tryReportConnection();
}

void PeerConnection::tryReportConnection()
{
    // The server answers a transfer it cannot serve (a token its run does
    // not know, after a restart) on the report connection alone. Where a
    // middlebox held that connection's answers and its end across the
    // restart, it still looks open here and nothing arrives on it: a write
    // meets the far end's reset then, the connection ends, and the pool
    // opens another at once, on which the server's answers wait. A live
    // far end acts on the word not at all: it has no kind.
    QM_LOG(Logger::L_DEBUG, kComponent,
           L"[DEBUG] peer-connection(%d): peer %llu: the report connection is tried with a word that says nothing\n",
           static_cast<unsigned long long>(m_peer_id));
    PObject word;
    word["token"] = static_cast<PObject::integer_type>(0);
    pushReport(word);
}

bool PeerConnection::hasSatIdle(const TcpTransfer* transfer) const
{
    auto activity = m_activity.find(transfer);
    return activity == m_activity.end() || seconds() - activity->second.last_busy >= kSpareIdleSeconds;
}

void PeerConnection::noteBusy(const PeerStatus& status)
{
    const uint32_t now = seconds();
    for (TcpTransfer* transfer : m_tcp_transfers) {
        auto entry = m_activity.emplace(transfer, Activity());
        Activity& activity = entry.first->second;
        if (entry.second)
            activity.last_busy = now;
        // A clock set back must not keep a connection for that long.
        if (activity.last_busy > now)
            activity.last_busy = now;
        if (activity.task_since > now)
            activity.task_since = now;
        if (activity.opened > now)
            activity.opened = now;
    }
    for (const std::vector<TcpTransfer*>* busy : {&status.init_active, &status.init_passive, &status.init_report,
                                                  &status.report})
        for (TcpTransfer* transfer : *busy)
            m_activity[transfer].last_busy = now;
    for (const std::vector<TcpTransfer*>* working : {&status.using_active, &status.using_passive}) {
        for (TcpTransfer* transfer : *working) {
            Activity& activity = m_activity[transfer];
            activity.last_busy = now;
            const uint64_t task = transfer->getProcessingToken();
            if (activity.task_since == 0 || activity.task != task) {
                activity.task_since = now;
                activity.task = task;
            }
        }
    }
    for (const std::vector<TcpTransfer*>* idle : {&status.idle_active, &status.idle_passive})
        for (TcpTransfer* transfer : *idle)
            m_activity[transfer].task_since = 0;
}
