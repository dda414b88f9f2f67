#include "kavelin/transfer-service-impl.h"

#include <event2/event.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "kavelin/control-connection.h"
#include "kavelin/file-finisher.h"
#include "kavelin/peer-connection.h"
#include "kavelin/rate-controller.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log-hold.h"
#include "log.h"
#include "protocol/pobject.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";
const int kFirstControlPort = 1024;
const int kPortLimit = 65536;
// Each client opens its sending, receiving and report connections at once;
// a connect that finds the queue full is dropped and retried by the client's
// TCP only a second later, so a burst must fit while the loop is busy.
const int kDataBacklog = 128;

void closeSocket(cross::socket_t& fd)
{
    if (fd != cross::INVALID_SOCKET_VALUE) {
        ::close(fd);
        fd = cross::INVALID_SOCKET_VALUE;
    }
}

void freeEvent(event*& ev)
{
    if (ev) {
        event_free(ev);
        ev = nullptr;
    }
}

} // namespace

const unsigned TransferServiceImpl::kCommandIdleSeconds = 2;
const unsigned TransferServiceImpl::kCommandDeadlineSeconds = 3;
const size_t TransferServiceImpl::kMaxCommandConnections = 64;
const int TransferServiceImpl::kControlBacklog = 1024;
const uint64_t TransferServiceImpl::kCommandMaxBytes = 64 * 1024;

FdGuard::~FdGuard()
{
    for (cross::socket_t fd : fd_guarded)
        ::close(fd);
}

TransferServiceImpl::TransferServiceImpl(TransferService* /*service*/, VardoCoreManager* manager)
    : m_side(TRANSFER_SIDE_CLIENT),
      accepter_socket{cross::INVALID_SOCKET_VALUE, cross::INVALID_SOCKET_VALUE},
      accepter_event{nullptr, nullptr},
      control_socket(cross::INVALID_SOCKET_VALUE),
      control_event(nullptr),
      timer_event(nullptr),
      ev_base(nullptr),
      m_manager(manager),
      m_clock(manager ? manager->clock() : EngineClock()),
      m_controller(nullptr),
      m_file_finisher(nullptr),
      m_system_rate_controller(nullptr),
      m_wake_fds{cross::INVALID_SOCKET_VALUE, cross::INVALID_SOCKET_VALUE},
      wake_event(nullptr),
      m_control_log(m_clock),
      m_data_log(m_clock)
{
    m_controller = new TransferServiceController(this);
    ev_base = event_base_new();
    m_system_rate_controller = new QuillmarFileManager::RateController;

    if (!ev_base) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Cannot create event base\n");
        return;
    }
    m_file_finisher = new FileFinisher(ev_base, m_clock);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_wake_fds) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Cannot create wake-up pair: %d\n",
               cross::getSystemError());
        m_wake_fds[0] = m_wake_fds[1] = cross::INVALID_SOCKET_VALUE;
        return;
    }
    wake_event = event_new(ev_base, m_wake_fds[0], EV_READ | EV_PERSIST, &event_handle_wake, this);
    if (wake_event)
        event_add(wake_event, nullptr);
}

TransferServiceImpl::~TransferServiceImpl()
{
    closeControlService();
    m_data_accept_pause.release();
    for (int slot = CM_UDP; slot <= CM_TCP; ++slot) {
        closeSocket(accepter_socket[slot]);
        freeEvent(accepter_event[slot]);
    }
    freeEvent(timer_event);
    freeEvent(wake_event);
    removeAllConnections();
    // Connections never bound to a peer are ours too; their events belong to
    // the base, so they go before it.
    wild_transfers.clear();
    // Its last announcements reach the task store through the controller,
    // and its event belongs to the base.
    delete m_file_finisher;
    m_file_finisher = nullptr;
    delete m_controller;
    m_controller = nullptr;
    if (ev_base)
        event_base_free(ev_base);
    ev_base = nullptr;
    closeSocket(m_wake_fds[0]);
    closeSocket(m_wake_fds[1]);
    delete m_system_rate_controller;
}

int TransferServiceImpl::initControlService()
{
    if (control_socket != cross::INVALID_SOCKET_VALUE) {
        // Already listening: a second init must not leak the first listener.
        sockaddr_in bound;
        socklen_t len = sizeof(bound);
        if (::getsockname(control_socket, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
            return ntohs(bound.sin_port);
        return -1;
    }
    if (!ev_base)
        return -1;
    // Non-blocking: a connection that is gone by the time the loop accepts
    // it must not leave the loop waiting in accept for the next one.
    control_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (control_socket < 0) {
        control_socket = cross::INVALID_SOCKET_VALUE;
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Error at socket(): %d\n",
               cross::getSystemError());
        return -1;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");

    // Exclusive use: no SO_REUSEADDR/SO_REUSEPORT, so a port someone else
    // holds is never shared and the scan moves on.
    int port = kFirstControlPort;
    for (;; ++port) {
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] transfer-service-impl(%d): Try to bind port: %d\n", port);
        if (port >= kPortLimit) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Port number exceeds 65536\n");
            return -1;
        }
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(control_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
            break;
        // Other programs' ports on the way are normal (a busy host has
        // many): not an error, or they would bury the real ones.
        QM_LOG(Logger::L_DEBUG, kComponent,
               L"[DEBUG] transfer-service-impl(%d): Bind port %d failed (%d), try next one\n", port,
               cross::getSystemError());
    }
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] transfer-service-impl(%d): Bind port %d success\n", port);

    if (::listen(control_socket, kControlBacklog) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): listen control socket failed %d.\n",
               cross::getSystemError());
        closeSocket(control_socket);
        return -1;
    }
    control_event = event_new(ev_base, control_socket, EV_READ | EV_PERSIST, &event_handle_control, this);
    if (!control_event || event_add(control_event, nullptr) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Cannot register control socket\n");
        freeEvent(control_event);
        closeSocket(control_socket);
        return -1;
    }
    initTimer();
    return port;
}

void TransferServiceImpl::closeControlService()
{
    m_control_accept_pause.release();
    freeEvent(control_event);
    closeSocket(control_socket);
    // Their events belong to the base, so they go before it.
    for (ControlConnection* connection : m_command_connections)
        delete connection;
    m_command_connections.clear();
}

int TransferServiceImpl::initTimer()
{
    if (timer_event)
        return 0;
    timer_event = event_new(ev_base, -1, EV_PERSIST, &event_handle_timer, this);
    timeval period = {1, 0};
    if (timer_event)
        event_add(timer_event, &period);
    return 0;
}

int TransferServiceImpl::initTransferService(int bind_port, const std::string& listen_ip)
{
    if (!ev_base)
        return -1;
    m_side = TRANSFER_SIDE_SERVER;
    if (accepter_socket[CM_TCP] != cross::INVALID_SOCKET_VALUE)
        return 0;
    // Non-blocking: a connection gone before the loop takes it must not
    // leave the loop waiting in accept.
    cross::socket_t fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Error at socket(): %d\n",
               cross::getSystemError());
        return -1;
    }
    FdGuard guard;
    guard.add(fd);

    sockaddr_in6 addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(static_cast<uint16_t>(bind_port));
    addr.sin6_addr = in6addr_any;
    if (!listen_ip.empty() && inet_pton(AF_INET6, listen_ip.c_str(), &addr.sin6_addr) != 1) {
        // An IPv4 address: its mapped form keeps the one IPv6 listener.
        in_addr v4;
        if (inet_pton(AF_INET, listen_ip.c_str(), &v4) != 1) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): bad data listen address %s\n",
                   listen_ip.c_str());
            return -1;
        }
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        std::memcpy(addr.sin6_addr.s6_addr, kMappedPrefix, sizeof kMappedPrefix);
        std::memcpy(addr.sin6_addr.s6_addr + 12, &v4, 4);
    }

    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): (tcp)setsockopt SO_REUSEADDR: %d\n",
               cross::getSystemError());
        return -1;
    }
    // IPv4 clients reach the same listener as mapped addresses.
    int off = 0;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): (tcp)setsockopt IPV6_V6ONLY: %d\n",
               cross::getSystemError());
        return -1;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // The established text of this line; it names 3363 whatever the port.
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): bind(CM_TCP) 3363 port failed %d.\n",
               cross::getSystemError());
        return -1;
    }
    if (::listen(fd, kDataBacklog) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): listen(CM_TCP) failed %d.\n",
               cross::getSystemError());
        return -1;
    }
    event* ev = event_new(ev_base, fd, EV_READ | EV_PERSIST, &event_handle_accept_tcp, this);
    if (!ev || event_add(ev, nullptr) != 0) {
        if (ev)
            event_free(ev);
        return -1;
    }
    accepter_socket[CM_TCP] = fd;
    accepter_event[CM_TCP] = ev;
    guard.release();
    return 0;
}

int TransferServiceImpl::accept()
{
    if (!ev_base)
        return -1;
    timeval slice = {1, 0};
    event_base_loopexit(ev_base, &slice);
    return event_base_dispatch(ev_base);
}

void TransferServiceImpl::wakeUp()
{
    if (m_wake_fds[1] == cross::INVALID_SOCKET_VALUE)
        return;
    char byte = 1;
    // A full pair already holds a wake-up; nothing to add.
    ssize_t ignored = ::send(m_wake_fds[1], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)ignored;
}

void TransferServiceImpl::event_handle_wake(int fd, short, void* arg)
{
    char buf[64];
    while (::recv(fd, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
    }
    event_base_loopbreak(static_cast<TransferServiceImpl*>(arg)->ev_base);
}

void TransferServiceImpl::event_handle_timer(int, short, void* arg)
{
    static_cast<TransferServiceImpl*>(arg)->adjustPeerConnectionTransfers();
}

void TransferServiceImpl::event_handle_accept_tcp(int, short, void* arg)
{
    static_cast<TransferServiceImpl*>(arg)->acceptDataConnection();
}

void TransferServiceImpl::event_handle_control(int, short, void* arg)
{
    static_cast<TransferServiceImpl*>(arg)->serveControlConnections();
}

int TransferServiceImpl::adjustPeerConnectionTransfers()
{
    m_control_log.writeDue();
    m_data_log.writeDue();
    wild_transfers.sweepAborted();
    std::vector<uint64_t> disconnected;
    const uint32_t stall_seconds = m_stall_seconds.load();
    const uint32_t handshake_timeout_ms = m_handshake_timeout_ms.load();
    for (auto& entry : peer_connection_table) {
        entry.second->setStallSeconds(stall_seconds);
        entry.second->setHandshakeTimeout(handshake_timeout_ms);
        entry.second->adjustTransfers();
        if (entry.second->isDisconnected())
            disconnected.push_back(entry.first);
    }
    m_system_rate_controller->recalculateSpeed();
    if (m_manager)
        m_manager->setDisconnectedPeers(disconnected);
    return 0;
}

void TransferServiceImpl::acceptDataConnection()
{
    // Strangers may hold as many connections as they like: the oldest
    // silent one makes room for the newcomer, as it does when the
    // descriptors ran out.
    if (wild_transfers.makeRoom())
        m_data_log.note(DataPortEvent::CrowdedOut, wild_transfers.size());
    int error = takeDataConnection();
    if ((error == EMFILE || error == ENFILE) && wild_transfers.closeOne()) {
        m_data_log.note(DataPortEvent::CrowdedOut, wild_transfers.size());
        error = takeDataConnection();
    }
    if (error == 0) {
        m_data_accept_pause.taken();
        return;
    }
    if (AcceptBackoff::passes(error))
        return;
    m_data_log.note(DataPortEvent::AcceptFailed, static_cast<uint64_t>(error));
    // The connection stays in the queue and the listener readable: without
    // a rest the loop would try again at once, and again.
    m_data_accept_pause.rest(ev_base, accepter_event[CM_TCP]);
}

int TransferServiceImpl::takeDataConnection()
{
    TcpTransfer* transfer = new TcpTransfer(m_controller);
    // The engine's clock from the start, not only once a peer owns it.
    transfer->setClock(m_clock);
    transfer->setTransferSide(TRANSFER_SIDE_SERVER);
    transfer->countFailuresWhileUnclaimed(&m_data_log);
    // A connection nobody claims is closed as one of a peer is.
    if (const uint32_t handshake_timeout_ms = m_handshake_timeout_ms.load())
        transfer->setHandshakeTimeout(handshake_timeout_ms);
    {
        // Whoever connected is a stranger until a known seed claims the
        // connection: a failure here is a count, not a line per layer.
        std::optional<LogLineHold> hold(std::in_place);
        if (transfer->accept(accepter_socket[CM_TCP]) < 0) {
            const int error = errno;
            hold->drop();
            hold.reset();
            delete transfer;
            return error != 0 ? error : EAGAIN;
        }
    }
    wild_transfers.add(transfer);
    return 0;
}

bool TransferServiceImpl::setSocketPeerId(cross::socket_t socket, uint64_t peer_id)
{
    if (!wild_transfers.holds(socket)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl(%d): Cannot setSocketPeerId %d: no such connection\n", socket);
        return false;
    }
    PeerConnection* peer = getPeerConnection(peer_id);
    if (!peer) {
        // A login records its seed before it adds its peer here: a data
        // connection that comes in between is refused, and its end retries.
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] transfer-service-impl(%d): connection %d refused: peer %llu is not ready\n", socket,
               static_cast<unsigned long long>(peer_id));
        return false;
    }
    peer->addTcpTransfer(wild_transfers.claim(socket));
    return true;
}

void TransferServiceImpl::addPeer(uint64_t peer_id, TransferSide side, ConnectMethod method, const std::string& ip,
                                  int port)
{
    // A login on a live peer keeps the peer (reconnect_peer moves it): the
    // connections of a former session are retired by its next tick.
    if (peer_connection_table.count(peer_id))
        return;
    PeerConnection* peer = new PeerConnection(m_controller, peer_id, side, method, ip, port);
    peer->setClock(m_clock);
    peer->setHandshakeTimeout(m_handshake_timeout_ms.load());
    peer_connection_table.emplace(peer_id, peer);
    if (side == TRANSFER_SIDE_SERVER)
        m_system_rate_controller->registerConnection(peer);
}

void TransferServiceImpl::stopFileFinisher()
{
    if (m_file_finisher)
        m_file_finisher->stop();
}

void TransferServiceImpl::destroyPeerConnection(PeerConnection* peer)
{
    // Files of the peer still being finished are announced while its report
    // queue is there to take their word.
    if (m_file_finisher)
        m_file_finisher->settle();
    m_system_rate_controller->unregisterConnection(peer);
    // The entry stays in the table while the peer is deleted: its data
    // connections unregister their bandwidth through us on the way out.
    delete peer;
}

void TransferServiceImpl::removePeerConnection(uint64_t peer_id)
{
    auto it = peer_connection_table.find(peer_id);
    if (it == peer_connection_table.end())
        return;
    destroyPeerConnection(it->second);
    peer_connection_table.erase(it);
    m_controller->heldSources().dropPeer(peer_id);
}

void TransferServiceImpl::removeAllConnections()
{
    for (auto& entry : peer_connection_table)
        destroyPeerConnection(entry.second);
    peer_connection_table.clear();
}

void TransferServiceImpl::setSessionRenewer(SessionRenewer renewer)
{
    std::lock_guard<std::mutex> guard(m_renewer_lock);
    m_session_renewer = std::move(renewer);
}

bool TransferServiceImpl::askSessionRenewal(uint64_t peer_id)
{
    SessionRenewer renewer;
    {
        std::lock_guard<std::mutex> guard(m_renewer_lock);
        renewer = m_session_renewer;
    }
    if (!renewer)
        return false;
    renewer(peer_id);
    return true;
}

PeerConnection* TransferServiceImpl::getPeerConnection(uint64_t peer_id)
{
    auto it = peer_connection_table.find(peer_id);
    return it == peer_connection_table.end() ? nullptr : it->second;
}

PeerConnection* TransferServiceImpl::knownPeer(uint64_t peer_id, const char* call)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    if (!peer)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl(%d): Cannot %s an unknown peer %llu\n", call,
               static_cast<unsigned long long>(peer_id));
    return peer;
}

void TransferServiceImpl::pushReport(uint64_t peer_id, PObject& report,
                                     std::optional<EngineClock::time_point> first_written)
{
    PeerConnection* peer = knownPeer(peer_id, "pushReport to");
    // A done word on a task of a session that a later one of the same user
    // replaced, and that has no report connection left, goes to the latest:
    // the client closed the former session's connections when it logged in
    // again, and waits for the word there.
    if (m_side == TRANSFER_SIDE_SERVER && report.isMap() && report.hasMember("status") &&
        !(peer && peer->hasReportConnection())) {
        const uint64_t latest = m_manager->latestSessionOf(peer_id);
        if (latest != peer_id)
            peer = knownPeer(latest, "pushReport to");
    }
    if (peer)
        peer->pushReport(report, first_written);
}

bool TransferServiceImpl::popReport(uint64_t peer_id, PObject& report,
                                    std::optional<EngineClock::time_point>* first_written)
{
    PeerConnection* peer = knownPeer(peer_id, "popReport from");
    return peer ? peer->popReport(report, first_written) : false;
}

void TransferServiceImpl::controlPeerWrite(uint64_t peer_id, bool on, TransferUse use)
{
    if (PeerConnection* peer = knownPeer(peer_id, "controlPeerWrite to"))
        peer->controlWrite(on, use);
}

void TransferServiceImpl::adjustBandwidth(uint64_t peer_id, void* transfer, BandwidthType type, BandwidthAction action)
{
    if (PeerConnection* peer = knownPeer(peer_id, "adjustBandwidth to"))
        peer->adjustBandwidth(transfer, type, action);
}

uint64_t TransferServiceImpl::getUsUntilFree(uint64_t peer_id, BandwidthType type)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->getUsUntilFree(type) : 0;
}

uint64_t TransferServiceImpl::getUsPerReadBatch(uint64_t peer_id, void* transfer)
{
    // Asked only by connections whose peer's calculator has just counted
    // their chunk: an unknown peer needs no second error line.
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->getUsPerReadBatch(transfer) : 0;
}

uint64_t TransferServiceImpl::getInputLimitKBps(uint64_t peer_id)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->getInputLimitKBps() : 0;
}

uint64_t TransferServiceImpl::getOutputLimitKBps(uint64_t peer_id)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->getOutputLimitKBps() : 0;
}

uint64_t TransferServiceImpl::getUsTimeWait(uint64_t peer_id, void* transfer, BandwidthType type, uint64_t bytes)
{
    PeerConnection* peer = knownPeer(peer_id, "getUsTimeWait to");
    return peer ? peer->getUsTimeWait(transfer, type, bytes) : 0;
}

bool TransferServiceImpl::taskIsStillRunning(uint64_t peer_id, token_t token)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->taskIsStillRunning(token) : false;
}

bool TransferServiceImpl::taskIsBeingReceived(uint64_t peer_id, token_t token)
{
    if (m_file_finisher && m_file_finisher->isFinishing(peer_id, token))
        return true;
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->taskIsBeingReceived(token) : false;
}

bool TransferServiceImpl::endReceipt(uint64_t peer_id, token_t token)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    if (!peer || !peer->taskIsBeingReceived(token))
        return false;
    // A receiving role records what it holds as it ends.
    peer->abortTask(token);
    return true;
}

bool TransferServiceImpl::taskIsBeingSent(uint64_t peer_id, token_t token)
{
    PeerConnection* peer = getPeerConnection(peer_id);
    return peer ? peer->taskIsBeingSent(token) : false;
}

void TransferServiceImpl::debugTransferService(PObject& debug)
{
    debug["01. m_side"] = m_side == TRANSFER_SIDE_CLIENT ? "client" : "server";
    PObject accepter;
    accepter["TCP"] = static_cast<uint32_t>(accepter_socket[CM_TCP]);
    debug["02. accepter_socket"] = accepter;
    debug["03. control_socket"] = static_cast<uint32_t>(control_socket);
    PObject wild;
    wild.asArray();
    wild_transfers.forEach([&wild](cross::socket_t socket, const TcpTransfer&) {
        PObject item;
        item["socket"] = static_cast<uint32_t>(socket);
        item["pointer"] = true;
        wild.asArray().push_back(item);
    });
    debug["04. wild_transfers"] = wild;
    PObject peers;
    peers.asArray();
    for (auto& entry : peer_connection_table) {
        PObject item;
        entry.second->debugPeerConnection(item);
        peers.asArray().push_back(item);
    }
    debug["05. peer_connection_table"] = peers;
}
