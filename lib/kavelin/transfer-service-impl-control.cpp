// Serving the loopback command connections and acting on each command.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kavelin/control-connection.h"
#include "kavelin/error-code.h"
#include "kavelin/peer-connection.h"
#include "kavelin/rate-controller.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/transfer-service-ipc.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/pobject.h"

namespace {
const char* const kComponent = "transfer_service_impl_debug";

// Enumerations travel as 64-bit integers; narrowed to their 32 bits first so
// that any value from the wire converts to the enumeration's type.
TransferSide readSide(const PObject& cmd)
{
    return static_cast<TransferSide>(static_cast<int32_t>(cmd["transfer_side"].asInteger()));
}

ConnectMethod readMethod(const PObject& cmd)
{
    return static_cast<ConnectMethod>(static_cast<int32_t>(cmd["connect_method"].asInteger()));
}
// A command is a flat map of a dozen members.
constexpr size_t kCommandMaxValues = 1024;
// Connections taken from the listener's queue per readiness event: the
// queue drains at once however many strangers fill it, and the loop still
// turns to the transfers between batches.
constexpr int kAcceptsPerEvent = 256;
} // namespace

void TransferServiceImpl::serveControlConnections()
{
    for (int accepted = 0; accepted < kAcceptsPerEvent; ++accepted) {
        if (!acceptControlConnection())
            return;
    }
}

bool TransferServiceImpl::acceptControlConnection()
{
    sockaddr_storage peer_address;
    socklen_t length = sizeof(peer_address);
    cross::socket_t fd = ::accept4(control_socket, reinterpret_cast<sockaddr*>(&peer_address), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // Also when the connection went away before it was taken.
        const int error = cross::getSocketError();
        if (error == EINTR || error == ECONNABORTED)
            return true;
        if (AcceptBackoff::passes(error) || cross::isErrorWouldBlock(error))
            return false;
        m_control_log.note(ControlPortEvent::AcceptFailed, static_cast<uint64_t>(error));
        // Out of descriptors the connection stays queued and the listener
        // readable: the listener rests instead of trying again at once.
        m_control_accept_pause.rest(ev_base, control_event);
        return false;
    }
    m_control_accept_pause.taken();
    if (m_command_connections.size() >= kMaxCommandConnections)
        makeRoomForCommand();
    // Commands are small maps: any local process can connect here, so it
    // must not make the engine write files, hold unbounded memory or wait.
    ControlConnection::Limits limits;
    limits.max_bytes = kCommandMaxBytes;
    limits.max_values = kCommandMaxValues;
    limits.idle_seconds = kCommandIdleSeconds;
    limits.deadline_seconds = kCommandDeadlineSeconds;
    ControlConnection* connection = new ControlConnection(
        ev_base, fd, limits, [this](const PObject& cmd, PObject& response) { serveCommand(cmd, response); },
        [this](ControlConnection* done) { endControlConnection(done); });
    if (connection->start() != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] transfer-service-impl-control(%d): Cannot open control channel.\n");
        delete connection;
        return false;
    }
    m_command_connections.push_back(connection);
    // A command written right after the connect is usually here already:
    // serve it before more connections can crowd it.
    connection->readNow();
    return true;
}

void TransferServiceImpl::makeRoomForCommand()
{
    // Refusing the newcomer would let strangers that hold their connections
    // shut the client's own commands out. The oldest connection whose
    // command is not handled yet makes the room, but only once what it
    // holds is read: a whole command there is served instead (and its
    // connection ends, which makes the room as well), so a whole one is
    // never what is closed. One being answered is left to finish.
    while (m_command_connections.size() >= kMaxCommandConnections) {
        const auto oldest = std::find_if(m_command_connections.begin(), m_command_connections.end(),
                                         [](const ControlConnection* connection) { return !connection->handled(); });
        if (oldest == m_command_connections.end())
            return;
        ControlConnection* candidate = *oldest;
        // Reading may end it: it is looked up again afterwards.
        candidate->readNow();
        const auto still = std::find(m_command_connections.begin(), m_command_connections.end(), candidate);
        if (still == m_command_connections.end() || candidate->handled())
            continue;
        m_control_log.note(ControlPortEvent::CrowdedOut, m_command_connections.size());
        m_command_connections.erase(still);
        delete candidate;
    }
}

void TransferServiceImpl::endControlConnection(ControlConnection* connection)
{
    m_control_log.note(connection->ending(), connection->endingDetail());
    m_command_connections.remove(connection);
    delete connection;
}

void TransferServiceImpl::serveCommand(const PObject& cmd, PObject& response)
{
    if (!m_command_key.matches(cmd)) {
        // Any local user can reach the port: nothing of a command without
        // our key is read, acted on or answered.
        m_control_log.note(ControlPortEvent::Refused);
        return;
    }
    // The key goes no further: not into the log, not into any handler.
    PObject bare = cmd;
    bare.asMap().erase(CommandKey::kMember);
    handleControlRequest(bare, response);
}

int TransferServiceImpl::handleControlRequest(const PObject& cmd, PObject& response)
{
    const std::string action = cmd["action"].asString();
    QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] transfer-service-impl-control(%d): control channel cmd %s\n",
           cmd.toLogString());

    if (action == "add_peer") {
        addPeer(cmd["peer_id"].asUInt64(), readSide(cmd), readMethod(cmd), cmd["ip"].asString(),
                static_cast<int>(cmd["port"].asInteger()));
    } else if (action == "set_peer") {
        uint64_t peer_id = cmd["peer_id"].asUInt64();
        PeerConnection* peer = getPeerConnection(peer_id);
        if (peer) {
            peer->setMaxTransfer(static_cast<int>(cmd["concurrent"].asInteger()));
            peer->setLocalSpeedLimit(cmd["max_upload"].asUInt64(), cmd["max_download"].asUInt64());
            peer->setEncrypted(cmd["encrypted"].asBool());
            peer->setCompressed(cmd["compressed"].asBool());
            peer->setSSLSignature(cmd["ssl_signature"].asString());
            peer->checkTransfers();
            controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
        }
    } else if (action == "set_peer_mtu") {
        PeerConnection* peer = getPeerConnection(cmd["peer_id"].asUInt64());
        if (peer)
            peer->setMtu(static_cast<int>(cmd["mtu"].asInteger()));
    } else if (action == "set_bandwidth") {
        uint64_t upload = cmd["upload"].asInteger();
        uint64_t download = cmd["download"].asInteger();
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] transfer-service-impl-control(%d): User set bandwidth to %llu, %llu\n",
               static_cast<unsigned long long>(upload), static_cast<unsigned long long>(download));
        m_system_rate_controller->setConfigLimit(upload, download);
    } else if (action == "remove_peer") {
        uint64_t peer_id = cmd["peer_id"].asUInt64();
        removePeerConnection(peer_id);
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] transfer-service-impl-control(%d): Removing peer %llu\n",
               static_cast<unsigned long long>(peer_id));
        if (m_manager) {
            if (cmd["remove_info"].asBool())
                m_manager->removePeer(peer_id);
            else
                m_manager->updateDisconnectedInfo(peer_id);
        }
        response["success"] = true;
    } else if (action == "reconnect_peer") {
        uint64_t peer_id = cmd["peer_id"].asUInt64();
        removePeerConnection(peer_id);
        if (m_manager)
            m_manager->updateDisconnectedInfo(peer_id);
        addPeer(peer_id, readSide(cmd), readMethod(cmd), cmd["ip"].asString(),
                static_cast<int>(cmd["port"].asInteger()));
    } else if (action == "remove_all_connections") {
        removeAllConnections();
        response["success"] = true;
    } else if (action == "check_connection") {
        PeerConnection* peer = getPeerConnection(cmd["peer_id"].asUInt64());
        if (peer && peer->checkConnection())
            response["success"] = true;
        else
            response["error"] = TransferServiceIpc::kDataChannelNotReady;
    } else if (action == "count_data_connections") {
        PeerConnection* peer = getPeerConnection(cmd["peer_id"].asUInt64());
        response["count"] = static_cast<int32_t>(peer ? peer->countWorkingConnections() : 0);
    } else if (action == "notify_new") {
        if (PeerConnection* peer = knownPeer(cmd["peer_id"].asUInt64(), "notify new work to"))
            peer->takeQueuedWork();
    } else if (action == "update_task_status") {
        handleUpdateTaskStatus(cmd["resume_id"].asUInt64());
    } else if (action == "debug_transfer_service") {
        debugTransferService(response);
    }
    return 0;
}

void TransferServiceImpl::handleUpdateTaskStatus(uint64_t resume_id)
{
    if (!m_manager)
        return;
    ResumeInfo info;
    // An unknown id leaves the record empty, whose user action is UA_NONE.
    m_manager->getResumeInfoFromResumeId(resume_id, info);
    PeerConnection* peer = getPeerConnection(info.peer_id);

    switch (info.user_action) {
    case ResumeInfo::UA_START: {
        TaskLifecycle lifecycle(m_manager);
        if (info.local_state != ResumeInfo::RI_RUNNING) {
            if (!peer) {
                lifecycle.startedWithoutPeer(resume_id, "started without its peer");
            } else {
                lifecycle.resumed(resume_id, "started by the user");
                controlPeerWrite(info.peer_id, true, TRANSFER_USE_ACTIVE);
            }
        }
        // The request is answered either way; a click made since stays.
        lifecycle.answered(resume_id, ResumeInfo::UA_START);
        break;
    }
    case ResumeInfo::UA_PAUSE:
    case ResumeInfo::UA_ABORT: {
        const bool is_pause = info.user_action == ResumeInfo::UA_PAUSE;
        if (peer && info.token != 0)
            peer->abortTask(info.token);
        if (is_pause) {
            TaskLifecycle lifecycle(m_manager);
            lifecycle.paused(resume_id, "paused by the user");
            lifecycle.answered(resume_id, ResumeInfo::UA_PAUSE);
        } else {
            m_manager->removeInfo(resume_id);
        }
        if (peer) {
            controlPeerWrite(info.peer_id, true, TRANSFER_USE_ACTIVE);
            // A task without a token has no record at the other end that
            // a word could reach (token 0 names none).
            if (info.token != 0)
                peer->reportAbort(info.token, is_pause);
        }
        break;
    }
    default:
        break;
    }
}
