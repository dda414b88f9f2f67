#include "kavelin/transfer-service.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "channel/channel.h"
#include "kavelin/command-key.h"
#include "kavelin/engine-clock.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/transfer-service-ipc.h"
#include "kavelin/thread-name.h"
#include "log.h"
#include "protocol/stream.h"

namespace {

const char* const kComponent = "default_component";

// How long a command may keep being closed unread (a local flood of
// connections crowding it out) before its sender gives up.
const auto kRetryFor = std::chrono::seconds(10);
// How long the engine has to act on a command it has taken: its own
// deadline for a command connection is a few seconds.
const auto kEngineWordFor = std::chrono::seconds(30);
// How often a sender waiting for the engine looks whether it still runs.
const int kRunningCheckMs = 50;

// The control ports of this process's engines whose service threads run.
std::mutex g_running_mutex;
std::set<int> g_running_ports;

void setRunning(int port, bool running)
{
    if (port <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_running_mutex);
    if (running)
        g_running_ports.insert(port);
    else
        g_running_ports.erase(port);
}

bool engineRunsOn(int port)
{
    std::lock_guard<std::mutex> lock(g_running_mutex);
    return g_running_ports.count(port) != 0;
}

// What one connection made of a command.
enum class Delivery {
    Acted,         // the engine read it (and answered, when asked to)
    Failed,        // nothing to send it to, or no answer: not sent again
    DroppedUnread, // closed before the engine read it: safe to send again
    NotConnected   // no connection was made: nothing was sent
};

// What the engine does first once the command is sent: starts an answer
// (answering), ends the connection (it read the command) or resets it (it
// never did). Gives up when the engine stops running meanwhile.
Delivery engineWord(const EngineClock& clock, int port, int fd, bool& answering)
{
    answering = false;
    const auto until = clock.now() + kEngineWordFor;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - clock.now()).count();
        if (left <= 0) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] transfer-service(%d): no word from the engine on port %d in %lld s\n", port,
                   static_cast<long long>(kEngineWordFor.count()));
            return Delivery::Failed;
        }
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, kRunningCheckMs))) <= 0) {
            if (!engineRunsOn(port)) {
                QM_LOG(Logger::L_ERR, kComponent,
                       L"[ERROR] transfer-service(%d): the engine on port %d stopped before it read a command\n",
                       port);
                return Delivery::Failed;
            }
            continue;
        }
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 0) {
            answering = n > 0;
            return Delivery::Acted;
        }
        const int error = errno;
        if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK)
            continue;
        if (error == ECONNRESET || error == EPIPE)
            return Delivery::DroppedUnread;
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): recv ipc rsp failed: %d\n", error);
        return Delivery::Failed;
    }
}

// One connection, one command. Without await_word, a command without an
// answer is left with the socket once it is sent.
Delivery deliverOnce(const EngineClock& clock, int port, const PObject& stamped, PObject* response, bool await_word)
{
    Channel channel(0);
    PStream stream;
    if (channel.Open("127.0.0.1", port) != 0)
        return Delivery::NotConnected;
    if (stream.Send(channel, stamped) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): send ipc cmd failed\n");
        // The engine acts only on a whole command: one whose sending was
        // cut short was never acted on.
        return Delivery::DroppedUnread;
    }
    if (await_word) {
        bool answering = false;
        const Delivery word = engineWord(clock, port, channel.getNativeHandle(), answering);
        if (word != Delivery::Acted || !response)
            return word;
        if (!answering) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] transfer-service(%d): the engine closed the command without an answer\n");
            return Delivery::Failed;
        }
    }
    if (!response)
        return Delivery::Acted;
    if (stream.Recv(channel, *response) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): recv ipc rsp failed\n");
        return Delivery::Failed;
    }
    if (response->hasMember("error")) {
        // Data connections not up yet is what every login hears until they
        // are: a state the caller waits out, not a failure.
        if ((*response)["error"].asString() == TransferServiceIpc::kDataChannelNotReady)
            QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] transfer-service(%d): ipc response: %s\n",
                   (*response)["error"].toLogString());
        else
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): ipc response error: %s\n",
                   (*response)["error"].toLogString());
        return Delivery::Failed;
    }
    return Delivery::Acted;
}

int sendAndMaybeReceive(const EngineClock& clock, int port, PObject& cmd, PObject* response)
{
    if (port < 0) {
        // The control listener never opened: nothing to connect to.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service(%d): Open transfer service ipc channel failed %d\n", port);
        return -1;
    }
    // The engine acts only on commands that carry its key; a port of no
    // engine of this process gets the command as it is, and refuses it.
    PObject stamped = cmd;
    CommandKey::stampFor(port, stamped);
    // Only a running engine of ours reads the command soon, and tells
    // whether it did; any other port gets it once, as it is.
    if (!engineRunsOn(port)) {
        const Delivery delivery = deliverOnce(clock, port, stamped, response, false);
        if (delivery == Delivery::NotConnected)
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] transfer-service(%d): Open transfer service ipc channel failed %d\n", port);
        return delivery == Delivery::Acted ? 0 : -1;
    }
    // Local processes that fill the engine's command slots can get a
    // command closed before the engine read it, and a flood of their
    // connections can make a connect fail: either way nothing of the
    // command was acted on, and it is sent again, for a bounded time.
    const auto until = clock.now() + kRetryFor;
    auto pause = std::chrono::milliseconds(1);
    for (int tries = 1;; ++tries) {
        const Delivery delivery = deliverOnce(clock, port, stamped, response, true);
        if (delivery != Delivery::DroppedUnread && delivery != Delivery::NotConnected)
            return delivery == Delivery::Acted ? 0 : -1;
        if (clock.now() + pause >= until || !engineRunsOn(port)) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] transfer-service(%d): command %s not connected or closed unread by the engine on port %d "
                   L"%d time(s), given up\n",
                   cmd["action"].asString(), port, tries);
            return -1;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

TransferService::TransferService(VardoCoreManager* manager)
    : m_impl(new TransferServiceImpl(this, manager)),
      m_control_port(0),
      m_thread(),
      m_thread_started(false),
      m_run(false),
      m_thread_alive(false)
{
}

TransferService::~TransferService()
{
    // The core must not be freed under a running loop.
    if (m_thread_started)
        stopService();
    const int port = m_control_port.load();
    if (port > 0)
        CommandKey::withdraw(port);
    delete m_impl;
}

int TransferService::init(TransferSide side, int bind_port, const std::string& data_listen_ip)
{
    if (side == TRANSFER_SIDE_SERVER && m_impl->initTransferService(bind_port, data_listen_ip) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): Cannot init transfer service.\n");
        return -1;
    }
    // A second init keeps the listener and the key the first one made.
    const int known_port = m_control_port.load();
    CommandKey key;
    if (known_port <= 0 && !key.generate()) {
        // Without a key nobody could be told from a stranger: no listener.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service(%d): Cannot make the command key: no random bytes.\n");
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): Cannot init control service.\n");
        m_control_port.store(-1);
        return -1;
    }
    if (known_port <= 0)
        m_impl->setCommandKey(key);
    int port = m_impl->initControlService();
    m_control_port.store(port);
    if (port < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): Cannot init control service.\n");
        return -1;
    }
    if (known_port <= 0)
        CommandKey::publish(port, key);
    return 0;
}

int TransferService::startService()
{
    if (m_thread_started) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): service thread already started\n");
        return EBUSY;
    }
    // Raised before the thread exists, so a stop that comes before the
    // thread's first slice still ends it.
    m_run.store(true);
    m_thread_alive.store(true);
    setRunning(m_control_port.load(), true);
    int result = pthread_create(&m_thread, nullptr, &TransferService::run_service, this);
    if (result != 0) {
        m_run.store(false);
        setRunning(m_control_port.load(), false);
        m_thread_alive.store(false);
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): Cannot create service thread (%d)\n",
               result);
        return result;
    }
    kavelin::nameEngineThread(m_thread, "svc",
                              m_impl->getSide() == TRANSFER_SIDE_SERVER ? kavelin::kServerEnd : kavelin::kClientEnd);
    m_thread_started = true;
    return 0;
}

int TransferService::accept() { return m_impl->accept(); }

void TransferService::setStallSeconds(uint32_t seconds) { m_impl->setStallSeconds(seconds); }

void TransferService::setHandshakeTimeoutMs(uint32_t ms) { m_impl->setHandshakeTimeoutMs(ms); }

void TransferService::setSessionRenewer(std::function<void(uint64_t peer_id)> renewer)
{
    m_impl->setSessionRenewer(std::move(renewer));
}

void* TransferService::run_service(void* t)
{
    static_cast<TransferService*>(t)->serviceLoop();
    return nullptr;
}

void TransferService::serviceLoop()
{
    // News, not an error: every start wrote it among the real errors.
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] transfer-service(%d): service started\n");
    const int port = m_control_port.load();
    while (true) {
        if (accept() < 0) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service(%d): event loop failed, service ends\n");
            setRunning(port, false);
            // Nobody will serve commands any more: refuse them at once instead
            // of letting every waiting sender hang for the channel time-out.
            m_impl->closeControlService();
            // The freed port may soon belong to another engine; later
            // commands must fail here rather than reach that one, and
            // never carry this engine's key there.
            CommandKey::withdraw(m_control_port.exchange(-1));
            break;
        }
        if (!m_run.load())
            break;
    }
    setRunning(port, false);
    m_impl->stopFileFinisher();
    m_thread_alive.store(false);
}

int TransferService::stopService()
{
    if (!m_thread_started)
        return 0;
    if (m_thread_alive.load()) {
        PObject cmd = TransferServiceIpc::RemoveAllConnectionsCommand();
        PObject response;
        sendCommand(m_impl->clock(), getControlPort(), cmd, response);
    }
    m_run.store(false);
    m_impl->wakeUp();
    int result = pthread_join(m_thread, nullptr);
    m_thread_started = false;
    return result;
}

int TransferService::sendCommand(const EngineClock& clock, int port, PObject& cmd)
{
    return sendAndMaybeReceive(clock, port, cmd, nullptr);
}

int TransferService::sendCommand(const EngineClock& clock, int port, PObject& cmd, PObject& response)
{
    return sendAndMaybeReceive(clock, port, cmd, &response);
}

int TransferService::addPeer(const EngineClock& clock, int control_port, uint64_t peer_id, TransferSide side,
                             ConnectMethod method, const char* ip, int port)
{
    PObject cmd = TransferServiceIpc::addPeerCommand(peer_id, side, method, ip, port);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::setPeer(const EngineClock& clock, int control_port, uint64_t peer_id, int concurrent,
                             uint64_t max_upload, uint64_t max_download, uint64_t min_upload, uint64_t min_download,
                             bool encrypted, bool compressed, const char* ssl_signature)
{
    PObject cmd = TransferServiceIpc::setPeerCommand(peer_id, concurrent, max_upload, max_download,
                                                     min_upload, min_download, encrypted, compressed,
                                                     ssl_signature);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::setPeerMtu(const EngineClock& clock, int control_port, uint64_t peer_id, int mtu)
{
    PObject cmd = TransferServiceIpc::setPeerMtuCommand(peer_id, mtu);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::setTotalBandwidth(const EngineClock& clock, int control_port, uint64_t max_upload,
                                       uint64_t max_download)
{
    PObject cmd = TransferServiceIpc::setTotalBandwidthCommand(max_upload, max_download);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::removePeer(const EngineClock& clock, int control_port, uint64_t peer_id, bool remove_info)
{
    PObject cmd = TransferServiceIpc::removePeerCommand(peer_id, remove_info);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::notifyNew(const EngineClock& clock, int control_port, uint64_t peer_id)
{
    PObject cmd = TransferServiceIpc::notifyNewCommand(peer_id);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::updateTaskStatus(const EngineClock& clock, int control_port, uint64_t resume_id)
{
    PObject cmd = TransferServiceIpc::updateTaskStatusCommand(resume_id);
    return sendCommand(clock, control_port, cmd);
}

int TransferService::checkConnection(const EngineClock& clock, int control_port, uint64_t peer_id)
{
    PObject cmd = TransferServiceIpc::checkConnectionCommand(peer_id);
    PObject response;
    return sendCommand(clock, control_port, cmd, response);
}

int TransferService::countDataConnections(const EngineClock& clock, int control_port, uint64_t peer_id)
{
    PObject cmd = TransferServiceIpc::countDataConnectionsCommand(peer_id);
    PObject response;
    if (sendCommand(clock, control_port, cmd, response) != 0)
        return -1;
    const PObject::integer_type count = response["count"].asInteger();
    return count > 1000000 ? -1 : static_cast<int>(count);
}

int TransferService::debugTransferService(const EngineClock& clock, int control_port, PObject& debug)
{
    PObject cmd = TransferServiceIpc::debugTransferServiceCommand();
    return sendCommand(clock, control_port, cmd, debug);
}

int TransferService::addPeer(uint64_t peer_id, TransferSide side, ConnectMethod method, const char* ip, int port)
{
    return addPeer(m_impl->clock(), getControlPort(), peer_id, side, method, ip, port);
}

int TransferService::setPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download,
                             uint64_t min_upload, uint64_t min_download, bool encrypted, bool compressed,
                             const char* ssl_signature)
{
    return setPeer(m_impl->clock(), getControlPort(), peer_id, concurrent, max_upload, max_download, min_upload,
                   min_download, encrypted, compressed, ssl_signature);
}

int TransferService::setPeerMtu(uint64_t peer_id, int mtu)
{
    return setPeerMtu(m_impl->clock(), getControlPort(), peer_id, mtu);
}

int TransferService::setTotalBandwidth(uint64_t max_upload, uint64_t max_download)
{
    return setTotalBandwidth(m_impl->clock(), getControlPort(), max_upload, max_download);
}

int TransferService::removePeer(uint64_t peer_id, bool remove_info)
{
    return removePeer(m_impl->clock(), getControlPort(), peer_id, remove_info);
}

int TransferService::notifyNew(uint64_t peer_id)
{
    return notifyNew(m_impl->clock(), getControlPort(), peer_id);
}

int TransferService::updateTaskStatus(uint64_t resume_id)
{
    return updateTaskStatus(m_impl->clock(), getControlPort(), resume_id);
}

int TransferService::checkConnection(uint64_t peer_id)
{
    return checkConnection(m_impl->clock(), getControlPort(), peer_id);
}
int TransferService::countDataConnections(uint64_t peer_id)
{
    return countDataConnections(m_impl->clock(), getControlPort(), peer_id);
}

int TransferService::debugTransferService(PObject& debug)
{
    return debugTransferService(m_impl->clock(), getControlPort(), debug);
}
