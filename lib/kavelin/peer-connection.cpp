// The peer's record and its tick: its settings and rate limits, the data
// connections it owns and their activation, the tick that runs the peer's
// jobs in order (each in a file of its own: peer-connect-rounds.cpp,
// peer-session-renewal.cpp, peer-pool-steering.cpp, peer-stall-watch.cpp),
// the questions the service asks of its connections, and the report queue.
#include "kavelin/peer-connection.h"

#include <algorithm>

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
    for (TcpTransfer* transfer : transfers) {
        transfer->keepWhatArrived();
        delete transfer;
    }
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
    const uint64_t limits[BT_MAX] = {output, input};
    for (int type = BT_WRITE; type < BT_MAX; ++type) {
        BandwidthCalculator& bandwidth = m_bandwidths[type];
        if (bandwidth.getMaxKBps() == limits[type])
            continue;
        bandwidth.setMaxKBps(limits[type]);
        // Connections waiting for the former limit's time ask again.
        for (TcpTransfer* transfer : m_tcp_transfers)
            transfer->rateLimitChanged(static_cast<BandwidthType>(type));
    }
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
    else
        answerHeldQuestions();
    const ConnectRound round = sweepEndedTransfers(retireFormerSessions());
    if (m_ssl_changed)
        return;
    noteConnectRound(round);
    if (m_side == TRANSFER_SIDE_CLIENT)
        noteLinkBreaks(round);
    considerSessionRenewal();

    PeerStatus status;
    countTransfers(status);
    m_method = CM_TCP;
    if (m_side == TRANSFER_SIDE_CLIENT) {
        noteBusy(status);
        // Whatever ended working connections may have ended the far end of
        // the report connection too, where a middlebox holds its close.
        if (round.working_ended > 0 && !status.report.empty())
            tryReportConnection();
        keepClientPool(status);
        publishWait(status);
    }
    for (TcpTransfer* transfer : m_tcp_transfers)
        activate(transfer);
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

bool PeerConnection::taskReceivedBytesSince(token_t token, uint32_t since)
{
    for (TcpTransfer* transfer : m_tcp_transfers) {
        if (transfer->isAborted() || !transfer->isReceivingTask(token))
            continue;
        auto activity = m_activity.find(transfer);
        if (activity != m_activity.end() && activity->second.file_bytes_in_at >= since)
            return true;
    }
    return false;
}

bool PeerConnection::hasReportConnection()
{
    for (TcpTransfer* transfer : m_tcp_transfers)
        if (!transfer->isAborted() && transfer->getHelper() && transfer->getTransferUse() == TRANSFER_USE_REPORT)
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
        if (activity != m_activity.end()) {
            activity->second.last_busy = m_last_read_time;
            if (type == BT_READ)
                activity->second.file_bytes_in_at = m_last_read_time;
        }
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
