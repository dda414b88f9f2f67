#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file-op-ex.h"
#include "kavelin/accept-backoff.h"
#include "kavelin/bandwidth-calculator.h"
#include "kavelin/command-key.h"
#include "kavelin/control-port-log.h"
#include "kavelin/data-port-log.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-watchdog.h"
#include "kavelin/transfer-types.h"
#include "kavelin/unclaimed-connections.h"

struct event;
struct event_base;
class ControlConnection;
class FileFinisher;
class PObject;
class PeerConnection;
class TcpTransfer;
class TransferService;
class TransferServiceController;
class VardoCoreManager;
namespace QuillmarFileManager {
class RateController;
}

// Closes every registered socket when it goes out of scope, unless released.
class FdGuard {
public:
    FdGuard() = default;
    ~FdGuard();
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    void add(cross::socket_t fd) { fd_guarded.push_back(fd); }
    void release() { fd_guarded.clear(); }

private:
    std::vector<cross::socket_t> fd_guarded;
};

// The engine's service core: the event base, the loopback control listener,
// the server's data listener, the one-second timer, the peer table and the
// accepted data connections not yet bound to a peer. Everything but the
// constructor, the init operations, wakeUp and the destructor runs on the
// service thread, inside the loop; nothing here takes a lock.
class TransferServiceImpl {
public:
    // How long a command connection may stay silent before it is dropped, so
    // a stuck local client cannot freeze every transfer.
    static const unsigned kCommandIdleSeconds;
    // How long one command (its request and answer) may take in all: a
    // client trickling a byte now and then must not hold the loop either.
    static const unsigned kCommandDeadlineSeconds;
    // Command connections open at once. A new one beyond it closes the
    // oldest whose command is not in yet (after reading what it holds):
    // usually a local process that holds its connection or trickles; a
    // client whose command was closed so sends it again.
    static const size_t kMaxCommandConnections;
    // Connections the listener's queue holds before the system drops new
    // ones (a dropped connect is tried again only after a second or
    // more): room for strangers' many beside the client's own.
    static const int kControlBacklog;
    // Encoded bytes of one command: the largest real ones (a peer's settings
    // with its certificate signature) take about a kilobyte, and
    // kMaxCommandConnections of these bound what strangers can make us hold.
    static const uint64_t kCommandMaxBytes;

    TransferServiceImpl(TransferService* service, VardoCoreManager* manager);
    ~TransferServiceImpl();
    TransferServiceImpl(const TransferServiceImpl&) = delete;
    TransferServiceImpl& operator=(const TransferServiceImpl&) = delete;

    // The engine's clock; any thread (it never changes).
    const EngineClock& clock() const { return m_clock; }

    // The key every command must carry; set before the loop runs. Without
    // one every command is refused.
    void setCommandKey(const CommandKey& key) { m_command_key = key; }
    // The bound port (1024..65535) or -1; also starts the timer.
    int initControlService();
    // Server side: the data listener on listen_ip, or on "::" (IPv4 too)
    // when it is empty; an IPv4 address is bound as its mapped form. 0 or -1.
    int initTransferService(int bind_port, const std::string& listen_ip = std::string());
    int initTimer();
    // Closes the control listener and the command connections still open;
    // commands are refused from then on.
    void closeControlService();
    // One slice of the loop, at most about 1 s; the dispatch result.
    int accept();
    // Ends the current slice early; callable from any thread.
    void wakeUp();
    // The one-second tick.
    int adjustPeerConnectionTransfers();

    void addPeer(uint64_t peer_id, TransferSide side, ConnectMethod method, const std::string& ip, int port);
    void removePeerConnection(uint64_t peer_id);
    void removeAllConnections();
    PeerConnection* getPeerConnection(uint64_t peer_id);
    void debugTransferService(PObject& debug);
    int handleControlRequest(const PObject& cmd, PObject& response);

    // Reached by data connections through the controller.
    VardoCoreManager* getManager() { return m_manager; }
    event_base* getEventBase() { return ev_base; }
    void pushReport(uint64_t peer_id, PObject& report,
                    std::optional<EngineClock::time_point> first_written = std::nullopt);
    bool popReport(uint64_t peer_id, PObject& report,
                   std::optional<EngineClock::time_point>* first_written = nullptr);
    bool setSocketPeerId(cross::socket_t socket, uint64_t peer_id);
    void controlPeerWrite(uint64_t peer_id, bool on, TransferUse use);
    void adjustBandwidth(uint64_t peer_id, void* transfer, BandwidthType type, BandwidthAction action);
    uint64_t getUsTimeWait(uint64_t peer_id, void* transfer, BandwidthType type, uint64_t bytes);
    uint64_t getUsPerReadBatch(uint64_t peer_id, void* transfer);
    uint64_t getInputLimitKBps(uint64_t peer_id);
    uint64_t getOutputLimitKBps(uint64_t peer_id);
    uint64_t getUsUntilFree(uint64_t peer_id, BandwidthType type);
    bool taskIsStillRunning(uint64_t peer_id, token_t token);
    bool taskIsBeingSent(uint64_t peer_id, token_t token);
    bool taskIsBeingReceived(uint64_t peer_id, token_t token);
    bool endReceipt(uint64_t peer_id, token_t token);

    TransferServiceController* getController() { return m_controller; }
    FileFinisher* getFileFinisher() { return m_file_finisher; }
    TransferSide getSide() const { return m_side; }
    // When the loop ends: what is being finished is announced, and the
    // finisher's thread ends with the service thread.
    void stopFileFinisher();
    QuillmarFileManager::RateController* getRateController() { return m_system_rate_controller; }
    // From any thread; every peer takes it at the next tick.
    void setStallSeconds(uint32_t seconds) { m_stall_seconds = seconds; }
    uint32_t stallSeconds() const { return m_stall_seconds.load(); }
    // From any thread; 0: each connection's default.
    void setHandshakeTimeoutMs(uint32_t ms) { m_handshake_timeout_ms = ms; }
    // Who logs in anew for a peer whose seeds the other end no longer holds
    // (see SessionRenewal); any thread. Called on the service thread, it
    // must not block: it starts the login elsewhere, whose new seed comes
    // back through VardoCoreManager::renewPeerSession. Empty: none.
    typedef std::function<void(uint64_t peer_id)> SessionRenewer;
    void setSessionRenewer(SessionRenewer renewer);
    // Asks the renewer; false when there is none.
    bool askSessionRenewal(uint64_t peer_id);

    // Event callbacks.
    static void event_handle_timer(int fd, short events, void* arg);
    static void event_handle_accept_tcp(int fd, short events, void* arg);
    static void event_handle_control(int fd, short events, void* arg);
    static void event_handle_wake(int fd, short events, void* arg);

private:
    std::mutex m_renewer_lock;
    SessionRenewer m_session_renewer;  // guarded by m_renewer_lock

    // Accepts the command connections waiting in the listener's queue (a
    // bounded number per call); each command is served by its own events.
    void serveControlConnections();
    // Accepts one; false when the queue is empty.
    bool acceptControlConnection();
    // With every slot taken: closes the oldest connection whose command is
    // not in, after reading what it holds (a whole command is served, not
    // closed).
    void makeRoomForCommand();
    void endControlConnection(ControlConnection* connection);
    // Acts on a command that carries the engine's key; refuses any other
    // before anything is done (no answer: its connection is closed).
    void serveCommand(const PObject& cmd, PObject& response);
    void acceptDataConnection();
    // Takes one connection from the data listener's queue into
    // wild_transfers (0), else the accept's errno.
    int takeDataConnection();
    void handleUpdateTaskStatus(uint64_t resume_id);
    void destroyPeerConnection(PeerConnection* peer);
    // The peer's connection, or null after an error line naming the call
    // that wanted it ("pushReport to"): a data connection of a removed peer.
    PeerConnection* knownPeer(uint64_t peer_id, const char* call);

    TransferSide m_side;
    cross::socket_t accepter_socket[2];
    event* accepter_event[2];
    cross::socket_t control_socket;
    event* control_event;
    event* timer_event;
    event_base* ev_base;
    // Accepted data connections no seed has claimed yet; bounded.
    UnclaimedConnections wild_transfers;
    // Each listener's rest after a failed accept.
    AcceptPause m_data_accept_pause;
    AcceptPause m_control_accept_pause;
    std::map<uint64_t, PeerConnection*> peer_connection_table;
    VardoCoreManager* m_manager;
    // The engine's one clock, from its owner through the task store's front:
    // every peer, the file finisher and the command port's log read it.
    const EngineClock m_clock;
    TransferServiceController* m_controller;
    // Syncs and renames received files off the service thread; its
    // announcements run here.
    FileFinisher* m_file_finisher;
    QuillmarFileManager::RateController* m_system_rate_controller;
    // A socket pair whose readable end wakes the loop when a stop is asked.
    cross::socket_t m_wake_fds[2];
    event* wake_event;
    // Accepted command connections whose exchange is not over, oldest
    // first; owned.
    std::list<ControlConnection*> m_command_connections;
    CommandKey m_command_key;
    // Everything strangers can make the command port log: each kind at
    // most once a second, with its count.
    ControlPortLog m_control_log;
    // The same for the data port's connections no seed has claimed yet.
    DataPortLog m_data_log;
    // Seconds a running task may move no byte (TaskWatchdog).
    std::atomic<uint32_t> m_stall_seconds{TaskWatchdog::kDefaultLimitSeconds};
    std::atomic<uint32_t> m_handshake_timeout_ms{0};
};
