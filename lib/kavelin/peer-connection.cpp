#include "kavelin/peer-connection.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_set>

#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";
const int kDefaultMtu = 1500;
const uint32_t kDefaultMaxTransfers = 3;

// The smaller non-zero limit; 0 means no limit.
uint64_t effectiveLimit(TransferSide side, uint64_t local, uint64_t shared)
{
    if (side == TRANSFER_SIDE_CLIENT || shared == 0)
        return local;
    if (local == 0)
        return shared;
    return std::min(local, shared);
}

} // namespace

PeerConnection::PeerConnection(TransferServiceController* controller, uint64_t peer_id, TransferSide side,
                               ConnectMethod method, const std::string& ip, int port)
    : m_peer_id(peer_id),
      m_side(side),
      m_method(method),
      m_ip(ip),
      m_port(port),
      m_mtu(kDefaultMtu),
      m_max_transfers(kDefaultMaxTransfers),
      m_local_max_output(0),
      m_local_max_input(0),
      m_shared_max_output(0),
      m_shared_max_input(0),
      m_encrypted(false),
      m_compressed(false),
      m_ssl_changed(false),
      m_last_read_time(0),
      m_controller(controller),
      m_bandwidths{BandwidthCalculator(0), BandwidthCalculator(0)}
{
    touch();
}

PeerConnection::~PeerConnection()
{
    // Taken out of the list first: a connection may hand reports back to us
    // while it is destroyed, and that must not walk freed connections.
    std::list<TcpTransfer*> transfers;
    transfers.swap(m_tcp_transfers);
    for (TcpTransfer* transfer : transfers)
        delete transfer;
    // Its tasks no longer wait on this peer's link.
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (manager && m_published_wait != PeerWait::NONE)
        manager->setPeerWait(m_peer_id, PeerWait::NONE);
}

void PeerConnection::setClock(EngineClock clock)
{
    m_clock = std::move(clock);
    // Every decision of the peer and its connections, and the pace of its
    // rate limits, read this one clock.
    for (BandwidthCalculator& bandwidth : m_bandwidths)
        bandwidth.setClock(m_clock);
    for (TcpTransfer* transfer : m_tcp_transfers)
        transfer->setClock(m_clock);
    touch();
}

void PeerConnection::setMaxTransfer(int n)
{
    m_max_transfers = static_cast<uint32_t>(n);
    for (TcpTransfer* transfer : m_tcp_transfers)
        transfer->setConcurrent(n);
}

void PeerConnection::setLocalSpeedLimit(uint64_t output, uint64_t input)
{
    m_local_max_output = output;
    m_local_max_input = input;
    setSpeedLimit();
}

void PeerConnection::setSharedSpeedLimit(uint64_t output, uint64_t input)
{
    m_shared_max_output = output;
    m_shared_max_input = input;
    setSpeedLimit();
}

uint64_t PeerConnection::getOutputLimit() const
{
    return effectiveLimit(m_side, m_local_max_output, m_shared_max_output);
}

uint64_t PeerConnection::getInputLimit() const
{
    return effectiveLimit(m_side, m_local_max_input, m_shared_max_input);
}

void PeerConnection::setSpeedLimit()
{
    uint64_t output = getOutputLimit();
    uint64_t input = getInputLimit();
    QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] peer-connection(%d): peer %llu Speed limit is set to %llu, %llu\n",
           static_cast<unsigned long long>(m_peer_id), static_cast<unsigned long long>(output),
           static_cast<unsigned long long>(input));
    m_bandwidths[BT_WRITE].setMaxKBps(output);
    m_bandwidths[BT_READ].setMaxKBps(input);
}

uint64_t PeerConnection::getCurrentOutputSpeedKBps() { return m_bandwidths[BT_WRITE].getCurrentSpeed() >> 10; }

uint64_t PeerConnection::getCurrentInputSpeedKBps() { return m_bandwidths[BT_READ].getCurrentSpeed() >> 10; }

void PeerConnection::addTcpTransfer(TcpTransfer* transfer)
{
    if (!transfer)
        return;
    transfer->setClock(m_clock);
    m_tcp_transfers.push_back(transfer);
    m_activity[transfer].last_busy = seconds();
    // Put to use at once: left to the next tick, a request the other end
    // sends as soon as its handshake is done (a download's pull header)
    // would wait up to a second for this end's sending connection.
    activate(transfer);
}

void PeerConnection::activate(TcpTransfer* transfer)
{
    if (m_ssl_changed || transfer->isActivated())
        return;
    transfer->setActivated(true);
    transfer->controlWrite(true, 0);
}

void PeerConnection::removeTcpTransfer(TcpTransfer* transfer)
{
    m_tcp_transfers.remove(transfer);
    m_activity.erase(transfer);
    delete transfer;
}

void PeerConnection::countTransfers(PeerStatus& status)
{
    status = PeerStatus();
    bool any_idle = false;
    for (TcpTransfer* transfer : m_tcp_transfers) {
        // A connection without a role cannot be asked anything; it is
        // aborted and swept by the next adjustTransfers.
        if (!transfer->getHelper() || transfer->isAborted())
            continue;
        bool idle = transfer->isIdle();
        any_idle = any_idle || idle;
        switch (transfer->getTransferUse()) {
        case TRANSFER_USE_CLIENT_INIT:
        case TRANSFER_USE_SERVER_INIT:
            if (transfer->getExpectedUse() == TRANSFER_USE_ACTIVE)
                status.init_active.push_back(transfer);
            else if (transfer->getExpectedUse() == TRANSFER_USE_PASSIVE)
                status.init_passive.push_back(transfer);
            else
                status.init_report.push_back(transfer);
            break;
        case TRANSFER_USE_ACTIVE:
            (idle ? status.idle_active : status.using_active).push_back(transfer);
            break;
        case TRANSFER_USE_PASSIVE:
            (idle ? status.idle_passive : status.using_passive).push_back(transfer);
            break;
        case TRANSFER_USE_REPORT:
            status.report.push_back(transfer);
            break;
        default:
            break;
        }
    }
    if (any_idle)
        touch();
}

void PeerConnection::adjustTransfers()
{
    // First, while a download asked for again in the last tick is running
    // again: the question of this tick would set it waiting for a moment.
    // The connections it ends are swept below.
    if (m_side == TRANSFER_SIDE_CLIENT)
        watchTasks();
    const ConnectRound round = sweepEndedTransfers(retireFormerSessions());
    if (m_ssl_changed)
        return;
    noteConnectRound(round);
    considerSessionRenewal();

    PeerStatus status;
    countTransfers(status);
    m_method = CM_TCP;
    if (m_side == TRANSFER_SIDE_CLIENT) {
        noteBusy(status);
        keepClientPool(status);
        publishWait(status);
    }
    for (TcpTransfer* transfer : m_tcp_transfers)
        activate(transfer);
}

PeerConnection::ConnectRound PeerConnection::sweepEndedTransfers(
    const std::unordered_set<const TcpTransfer*>& retired)
{
    ConnectRound round;
    for (auto it = m_tcp_transfers.begin(); it != m_tcp_transfers.end();) {
        TcpTransfer* transfer = *it;
        if (!transfer->isAborted()) {
            if (!transfer->getHelper()) {
                transfer->abort();
            } else if (m_side == TRANSFER_SIDE_CLIENT && (transfer->isEncrypted() != m_encrypted ||
                                                          transfer->isCompressed() != m_compressed)) {
                transfer->abortTransfer();
            }
        }
        if (!transfer->isAborted()) {
            round.proven = round.proven || transfer->hasProvenLink();
            round.answered = round.answered || transfer->isSetUp();
            ++it;
            continue;
        }
        if (transfer->getLastError() == ProjectVardo::ERR_SSL_CHANGED) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-connection(%d): Detect ssl changed\n");
            m_ssl_changed = true;
        }
        // Connections of old settings or of a former session were ended by
        // this end, not the link.
        const bool current = transfer->isEncrypted() == m_encrypted && transfer->isCompressed() == m_compressed &&
                             retired.count(transfer) == 0;
        if (transfer->hasProvenLink())
            round.proven = true;
        else if (m_side == TRANSFER_SIDE_CLIENT && current) {
            ++round.failed_attempts;
            if (transfer->endedUnheardAfterSetUp())
                ++round.dropped_after_set_up;
        }
        round.changed_on_the_way =
            round.changed_on_the_way || transfer->getLastError() == ProjectVardo::ERR_HANDSHAKE_CHANGED;
        it = m_tcp_transfers.erase(it);
        m_activity.erase(transfer);
        delete transfer;
    }
    return round;
}

void PeerConnection::noteConnectRound(const ConnectRound& round)
{
    // Unlike a peer out of reach, a handshake changed on the way is someone
    // on the link: the waiting tasks spend their retry budget on it (first,
    // so that a task gives up on it rather than shows a peer cut off).
    if (round.changed_on_the_way)
        spendRetriesOfWaitingTasks("the data connection's handshake was changed on the way",
                                   ProjectVardo::ERR_HANDSHAKE_CHANGED);
    // A round whose every failed connection the server answered, agreed to
    // and then dropped unheard meets no peer out of reach: its layers were
    // changed on the way where only the server could see it, and a
    // connection of the round that merely stayed up proves nothing of that.
    // A server that stops right after a handshake drops one round so too,
    // and refuses the next: only such rounds in a row say the layers were
    // changed. Otherwise a connection that worked proves the link: the
    // others of its round failed on their seeds (one the other end no longer
    // held), and their use is tried again at once rather than after a
    // back-off.
    const bool dropped_round = round.failed_attempts > 0 && round.dropped_after_set_up == round.failed_attempts;
    // A turn in which nothing ended says nothing either way.
    if (round.failed_attempts > 0)
        m_dropped_rounds = dropped_round ? std::min(m_dropped_rounds + 1, kDroppedRoundsForAChangedLayer) : 0;
    else if (round.proven)
        m_dropped_rounds = 0;
    const bool dropped_again = m_dropped_rounds >= kDroppedRoundsForAChangedLayer;
    if (dropped_again && !round.changed_on_the_way)
        // This end read nothing wrong: the other end met bytes in a layer
        // it did not agree to, and only the layers this end agreed to are
        // known here.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] peer-connection(%d): peer %llu: %d data connection(s) dropped unheard right after a "
               L"handshake that agreed to TLS %s and LZ4 %s, round after round: the TLS or LZ4 layer was changed "
               L"on the way\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(round.failed_attempts),
               m_encrypted ? "on" : "off", m_compressed ? "on" : "off");
    else if (dropped_round && !round.changed_on_the_way)
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: %d data connection(s) dropped unheard right after their "
               L"handshake: the other end may have stopped\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(round.failed_attempts));
    const bool changed_round = round.changed_on_the_way || dropped_again;
    if (round.failed_attempts > 0 && changed_round) {
        // Only bytes read in the wrong layer: a drop unheard after the set-up
        // may be this end's own (a connection it ended). A change that
        // already cut tasks off stands.
        m_link_changed = m_link_changed || round.changed_on_the_way;
        noteConnectFailure(round.failed_attempts, true);
    } else if (dropped_round) {
        m_link_changed = false;
        noteConnectFailure(round.failed_attempts, false);
    } else if (round.proven) {
        m_link_changed = false;
        noteConnectSuccess();
    } else if (round.failed_attempts > 0 && round.answered) {
        // The other end answered a connection that has not moved data yet:
        // it is reached, and the others failed on their seeds. They are
        // tried again at once, and the round counts towards no cut-off; the
        // answered one proves the link or ends in a round of its own.
        m_link_changed = false;
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): %d data connection(s) to %s:%d failed beside one answered: tried "
               L"again at once\n",
               static_cast<int>(round.failed_attempts), m_ip, m_port);
    } else if (round.failed_attempts > 0) {
        m_link_changed = false;
        noteConnectFailure(round.failed_attempts, false);
    }
}

std::unordered_set<const TcpTransfer*> PeerConnection::retireFormerSessions()
{
    std::unordered_set<const TcpTransfer*> retired;
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (m_side != TRANSFER_SIDE_CLIENT || !manager)
        return retired;
    // A login with a new seed while connections of the old one are up (or a
    // reset of the peer's seeds): their seeds and token windows are no
    // longer the peer's, so they could take no task and would never break
    // for the pool to replace them. They go, and the pool opens connections
    // that present the new session's seeds.
    for (TcpTransfer* transfer : m_tcp_transfers) {
        const uint64_t seed = transfer->getTransferSeed();
        if (transfer->isAborted() || seed == 0 || manager->isTransferSeedOfSession(seed, m_peer_id))
            continue;
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: a data connection of a former session is closed\n",
               static_cast<unsigned long long>(m_peer_id));
        if (transfer->getHelper())
            transfer->abortTransfer();
        else
            transfer->abort();
        retired.insert(transfer);
    }
    return retired;
}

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
}

void PeerConnection::watchTasks()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    std::vector<ResumeInfo> running;
    if (!manager || !manager->getRunningInfos(m_peer_id, running))
        return;
    // A download the other end has not begun to send waits its turn while
    // the receiving connections bring other files: the other end is not
    // silent, however long the queue of small downloads asked ahead is at
    // a slow pace. One a connection is reading is watched all the same.
    const uint32_t now = seconds();
    const bool receiving = m_file_bytes_in_at != 0 && m_file_bytes_in_at + 1 >= now;
    const auto waitsItsTurn = [this, receiving](const ResumeInfo& task) {
        return receiving && task.command == C_PULL && !(task.token != 0 && taskIsBeingReceived(task.token));
    };
    const std::vector<ResumeInfo> stalled = m_watchdog.stalled(running, now, waitsItsTurn);
    if (stalled.empty())
        return;
    TaskLifecycle lifecycle(manager);
    char why[64];
    snprintf(why, sizeof why, "no byte moved for %u s", m_watchdog.limit());
    for (const ResumeInfo& task : stalled) {
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] peer-connection(%d): peer %llu task %llu moved no byte for %u s (%llu of %llu)\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<unsigned long long>(task.resume_id),
               m_watchdog.limit(), static_cast<unsigned long long>(task.progress),
               static_cast<unsigned long long>(task.total));
        // A connection still on the task is stuck with it: it goes, and
        // the pool opens a fresh one.
        if (task.token != 0 && (taskIsBeingSent(task.token) || taskIsBeingReceived(task.token)))
            abortTask(task.token);
        lifecycle.lostConnection(task, ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST, why);
    }
    controlWrite(true, TRANSFER_USE_ACTIVE);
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

uint32_t PeerConnection::connectBackoffLeft() const
{
    const uint32_t now = seconds();
    return m_next_connect_time > now ? m_next_connect_time - now : 0;
}

void PeerConnection::noteConnectFailure(size_t failed, bool changed_on_the_way)
{
    // The attempts of one round (a connection of each use) are one failure.
    m_backoff_seconds =
        m_backoff_seconds == 0 ? kFirstBackoffSeconds : std::min(kMaxBackoffSeconds, 2 * m_backoff_seconds);
    m_next_connect_time = seconds() + m_backoff_seconds;
    QM_LOG(Logger::L_ERR, kComponent,
           L"[ERROR] peer-connection(%d): %d data connection(s) to %s:%d failed before working, next attempt in %u s\n",
           static_cast<int>(failed), m_ip, m_port, m_backoff_seconds);
    if (m_failed_rounds < UINT32_MAX)
        ++m_failed_rounds;
    if (m_failed_rounds >= kFailedRoundsBeforeCutOff) {
        // A link whose handshakes are changed on the way is no absent one:
        // the tasks it cuts off say so. Once it cut tasks off, it is tried
        // again only for a task, however the change showed (the other end
        // may have read it and dropped the connections unheard).
        const size_t cut_off = cutOffWaitingTasks(changed_on_the_way ? ProjectVardo::ERR_HANDSHAKE_CHANGED
                                                                     : ProjectVardo::ERR_CONNECTION_LOST);
        if (changed_on_the_way && cut_off > 0)
            m_link_changed = true;
    }
}

void PeerConnection::noteConnectSuccess()
{
    m_backoff_seconds = 0;
    m_next_connect_time = 0;
    m_failed_rounds = 0;
    // Kept apart from the rounds, which a new session starts over: tasks cut
    // off in the rounds before it still wait for this.
    const bool cut_off = m_tasks_cut_off;
    m_tasks_cut_off = false;
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!cut_off || !manager)
        return;
    // The same return as a site's re-login: the tasks cut off go back to
    // wait; those that failed for a reason of their own, gave up or were
    // paused stay as they are.
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] peer-connection(%d): peer %llu reachable again: its cut-off tasks wait again\n",
           static_cast<unsigned long long>(m_peer_id));
    manager->resumeAllInfoByPeerId(m_peer_id);
    controlWrite(true, TRANSFER_USE_ACTIVE);
}

void PeerConnection::considerSessionRenewal()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (m_side != TRANSFER_SIDE_CLIENT || !manager)
        return;
    PeerSession session;
    if (!manager->getPeerSession(m_peer_id, session))
        session = PeerSession();
    const uint32_t now = seconds();
    const bool due = m_renewal.due(session, now);
    m_session_lost = session.lost_said;
    if (m_renewal.takeNewSession()) {
        // Fresh seeds the other end holds: the back-off the old ones'
        // refusals built up is no reason to wait.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: a new session began: data connections are opened at once\n",
               static_cast<unsigned long long>(m_peer_id));
        m_backoff_seconds = 0;
        m_next_connect_time = 0;
        m_failed_rounds = 0;
        m_link_changed = false;
    }
    if (!due || !m_controller->askSessionRenewal(m_peer_id))
        return;
    m_renewal.asked(now);
    QM_LOG(Logger::L_WARNING, kComponent,
           L"[WARNING] peer-connection(%d): peer %llu: %llu transfer seeds in a row closed before any answer: the "
           L"server is asked over the control channel whether it still holds the session (%u asked since the "
           L"last answer)\n",
           static_cast<unsigned long long>(m_peer_id), static_cast<unsigned long long>(session.refused_since_answer),
           m_renewal.asksUnanswered());
}

void PeerConnection::publishWait(const PeerStatus& status)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return;
    // Every task, upload or download, starts on a sending connection: while
    // one works, a waiting task waits for its turn, not for the link.
    PeerWait wait = PeerWait::NONE;
    if (status.idle_active.empty() && status.using_active.empty()) {
        // Only the server's word makes the wait a new session's; once the
        // asks stopped, the user's login is what brings the link back.
        if (m_session_lost && m_renewal.asksUnanswered() < SessionRenewal::kMostAsksUnanswered)
            wait = PeerWait::NEW_SESSION;
        else if (m_failed_rounds > 0 || connectBackoffLeft() > 0)
            wait = PeerWait::UNREACHABLE;
        else
            wait = PeerWait::CONNECTING;
    }
    if (wait == m_published_wait)
        return;
    m_published_wait = wait;
    manager->setPeerWait(m_peer_id, wait);
}

size_t PeerConnection::cutOffWaitingTasks(ProjectVardo::ErrorCode reason)
{
    m_tasks_cut_off = true;
    return forEachWaitingTask([reason](TaskLifecycle& lifecycle, uint64_t resume_id) {
        lifecycle.failed(resume_id, reason, "no data connection worked");
    });
}

void PeerConnection::spendRetriesOfWaitingTasks(const char* why, ProjectVardo::ErrorCode giveup)
{
    forEachWaitingTask([why, giveup](TaskLifecycle& lifecycle, uint64_t resume_id) {
        // The step reads the task as stored; its id is all it is given.
        ResumeInfo task;
        task.resume_id = resume_id;
        lifecycle.lostConnection(task, ProjectVardo::ERR_CONNECTION_LOST, giveup, why, false);
    });
}

size_t PeerConnection::forEachWaitingTask(const std::function<void(TaskLifecycle&, uint64_t)>& step)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return 0;
    // Only this end's own tasks that wait for a connection to move them: a
    // failed round during a long outage looks at no others, however many
    // the peer holds. Each step checks the task's state as stored again.
    std::vector<uint64_t> resume_ids;
    if (!manager->getPeerWaitingOrRunning(m_peer_id, resume_ids))
        return 0;
    TaskLifecycle lifecycle(manager);
    for (uint64_t resume_id : resume_ids)
        step(lifecycle, resume_id);
    return resume_ids.size();
}

void PeerConnection::checkTransfers()
{
    // New settings: a link that changed the old handshakes is tried afresh.
    m_link_changed = false;
    for (TcpTransfer* transfer : m_tcp_transfers) {
        if (transfer->isAborted())
            continue;
        if (transfer->isEncrypted() != m_encrypted || transfer->isCompressed() != m_compressed) {
            if (transfer->getHelper())
                transfer->abortTransfer();
            else
                transfer->abort();
        }
    }
    adjustTransfers();
}

bool PeerConnection::checkConnection()
{
    PeerStatus status;
    countTransfers(status);
    if (!status.idle_active.empty() && !status.idle_passive.empty() && !status.report.empty())
        return true;
    // Asked every second while a login's data connections are being made:
    // "not yet" is the usual answer then, not a fault.
    QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] peer-connection(%d): TCP not available for peer %llu\n",
           static_cast<unsigned long long>(m_peer_id));
    return false;
}

size_t PeerConnection::countWorkingConnections()
{
    PeerStatus status;
    countTransfers(status);
    return status.idle_active.size() + status.using_active.size() + status.idle_passive.size() +
           status.using_passive.size() + status.report.size();
}

bool PeerConnection::isDisconnected() const
{
    if (m_ssl_changed)
        return true;
    uint32_t now = seconds();
    return now > m_last_read_time && now - m_last_read_time > kDisconnectSeconds;
}

void PeerConnection::controlWrite(bool on, TransferUse use)
{
    QM_LOG(Logger::L_DEBUG, kComponent,
           L"[DEBUG] peer-connection(%d): transfer size = %d, peer_id = %llu, use = %d, on = %d, method = %d\n",
           static_cast<int>(m_tcp_transfers.size()), static_cast<unsigned long long>(m_peer_id),
           static_cast<int>(use), static_cast<int>(on), static_cast<int>(m_method));
    for (TcpTransfer* transfer : m_tcp_transfers) {
        if (!transfer->getHelper() || transfer->getTransferUse() != use)
            continue;
        if (on)
            transfer->kickWrite();
        else
            transfer->controlWrite(false, 0);
    }
}

int PeerConnection::abortTask(const token_t& token)
{
    for (TcpTransfer* transfer : m_tcp_transfers) {
        if (transfer->getHelper() && !transfer->isAborted())
            transfer->abortTask(token);
    }
    return 0;
}

bool PeerConnection::taskIsStillRunning(token_t token)
{
    if (m_method != CM_TCP)
        return true;
    for (TcpTransfer* transfer : m_tcp_transfers) {
        if (transfer->getHelper() && transfer->getTransferUse() == TRANSFER_USE_PASSIVE && !transfer->isIdle() &&
            transfer->getProcessingToken() == token)
            return true;
    }
    return false;
}

bool PeerConnection::taskIsBeingReceived(token_t token)
{
    for (TcpTransfer* transfer : m_tcp_transfers)
        if (!transfer->isAborted() && transfer->isReceivingTask(token))
            return true;
    return false;
}

bool PeerConnection::taskIsBeingSent(token_t token)
{
    for (TcpTransfer* transfer : m_tcp_transfers)
        if (!transfer->isAborted() && transfer->isSendingTask(token))
            return true;
    return false;
}

void PeerConnection::adjustBandwidth(void* transfer, BandwidthType type, BandwidthAction action)
{
    if (type < BT_WRITE || type >= BT_MAX)
        return;
    m_bandwidths[type].adjustBandwidth(transfer, action);
}

uint64_t PeerConnection::getUsTimeWait(void* transfer, BandwidthType type, uint64_t bytes)
{
    if (type < BT_WRITE || type >= BT_MAX)
        return 0;
    // Bytes moving prove the peer alive even while every connection is busy,
    // and the connection at work: a small file that comes and goes between
    // two ticks is never seen by them.
    if (bytes > 0) {
        touch();
        if (type == BT_READ)
            m_file_bytes_in_at = m_last_read_time;
        auto activity = m_activity.find(static_cast<const TcpTransfer*>(transfer));
        if (activity != m_activity.end())
            activity->second.last_busy = m_last_read_time;
    }
    return m_bandwidths[type].getUsTimeWait(transfer, bytes);
}

void PeerConnection::pushReport(PObject& report, std::optional<EngineClock::time_point> first_written)
{
    m_report_queue.emplace_back();
    m_report_queue.back().report.swap(report);
    m_report_queue.back().first_written = first_written;
    controlWrite(true, TRANSFER_USE_REPORT);
}

bool PeerConnection::popReport(PObject& report, std::optional<EngineClock::time_point>* first_written)
{
    if (m_report_queue.empty())
        return false;
    report.swap(m_report_queue.front().report);
    if (first_written)
        *first_written = m_report_queue.front().first_written;
    m_report_queue.pop_front();
    return true;
}

void PeerConnection::reportAbort(token_t token, bool pause)
{
    PObject report;
    report[pause ? "pause" : "abort"] = true;
    report["token"] = static_cast<PObject::integer_type>(token);
    pushReport(report);
}

void PeerConnection::debugPeerConnection(PObject& out)
{
    out["01. m_peer_id"] = static_cast<PObject::integer_type>(m_peer_id);
    out["02. m_side"] = m_side == TRANSFER_SIDE_CLIENT ? "client" : "server";
    out["03. m_method"] = m_method == CM_AUTO ? "AUTO" : (m_method == CM_TCP ? "TCP" : "UDP");
    out["04. m_ip"] = m_ip;
    out["05. m_port"] = static_cast<int32_t>(m_port);
    out["06. m_max_transfers"] = static_cast<uint32_t>(m_max_transfers);
    out["07. m_local_max_output"] = static_cast<PObject::integer_type>(m_local_max_output);
    out["08. m_local_max_input"] = static_cast<PObject::integer_type>(m_local_max_input);
    out["09. m_shared_max_output"] = static_cast<PObject::integer_type>(m_shared_max_output);
    out["10. m_shared_max_input"] = static_cast<PObject::integer_type>(m_shared_max_input);
    out["15. m_encrypted"] = m_encrypted;
    out["16. m_compressed"] = m_compressed;
    out["17. m_mtu"] = static_cast<int32_t>(m_mtu);

    PeerStatus status;
    countTransfers(status);
    PObject counts;
    counts["init_active"] = static_cast<int32_t>(status.init_active.size());
    counts["init_passive"] = static_cast<int32_t>(status.init_passive.size());
    counts["init_report"] = static_cast<int32_t>(status.init_report.size());
    counts["idle_active"] = static_cast<int32_t>(status.idle_active.size());
    counts["using_active"] = static_cast<int32_t>(status.using_active.size());
    counts["idle_passive"] = static_cast<int32_t>(status.idle_passive.size());
    counts["using_passive"] = static_cast<int32_t>(status.using_passive.size());
    counts["report"] = static_cast<int32_t>(status.report.size());
    out["18. transfer status"] = counts;

    PObject transfers;
    transfers.asArray();
    for (TcpTransfer* transfer : m_tcp_transfers) {
        PObject item;
        transfer->debugTransfer(item);
        transfers.asArray().push_back(item);
    }
    out["20. m_tcp_transfers"] = transfers;
    // Tokens are credentials of the server's transfers: the dump, which
    // leaves the engine, shows what each report says without them.
    PObject reports;
    reports.asArray();
    for (const QueuedReport& queued : m_report_queue) {
        PObject shown = queued.report;
        if (shown.isMap())
            shown.asMap().erase("token");
        reports.asArray().push_back(shown);
    }
    out["21. report_queue"] = reports;
}
