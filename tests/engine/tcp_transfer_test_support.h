#pragma once
// A data connection driven against a scripted peer on loopback: the service
// core as far as one connection needs it, a listener, and blocking object I/O
// for the peer's side.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <event2/event.h>

#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"

class PeerConnection;

namespace tcp_transfer_test {

// The service core as far as one data connection needs it.
class TestController : public TransferController {
public:
    TestController() : m_manager(new VardoCoreManagerImplLock, EngineClock()), m_base(event_base_new()) {}
    ~TestController() override { event_base_free(m_base); }

    VardoCoreManager* getManager() override { return &m_manager; }
    event_base* getEventBase() override { return m_base; }
    void pushReport(uint64_t, PObject& report) override;
    bool popReport(uint64_t, PObject& report) override;
    void requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point first_written) override;
    bool takeReport(uint64_t peer_id, PObject& report, std::optional<EngineClock::time_point>& first_written) override;
    bool setSocketPeerId(cross::socket_t, uint64_t) override { return true; }
    void controlPeerWrite(uint64_t, bool, TransferUse) override {}
    void adjustBandwidth(uint64_t, void*, BandwidthType, BandwidthAction) override {}
    uint64_t getUsTimeWait(uint64_t, void*, BandwidthType, uint64_t) override { return 0; }
    bool taskIsStillRunning(uint64_t, token_t) override { return false; }
    bool taskIsBeingSent(uint64_t, token_t token) override { return being_sent.count(token) != 0; }

    // Turns the loop until the condition holds; false after the time-out.
    bool pumpUntil(const std::function<bool()>& condition, int timeout_ms = 20000);

    std::deque<PObject> reports;
    // When the reports put back by a lost connection were first written, by token.
    std::map<uint64_t, EngineClock::time_point> first_written_of;
    // Tokens a sending connection is writing right now.
    std::set<token_t> being_sent;

private:
    VardoCoreManager m_manager;
    event_base* m_base;
};

// A loopback listener on a port of the system's choosing.
struct Listener {
    explicit Listener(int backlog = 8);
    ~Listener();
    // The next connection, or -1 after the time-out.
    int acceptOne(int timeout_ms = 20000) const;
    int fd;
    int port;
};

int connectTo(int port);

// Blocking object I/O for the scripted peer.
bool readObject(int fd, PObject& out);
bool writeObject(int fd, const PObject& object);
// The bytes of the objects on the wire, one after another, as a sending
// stream writes them ("<send failed>" when one cannot be sent).
std::string wireBytes(const std::vector<PObject>& objects);

// Bytes the peer sent before it closed (-1 on a read error).
long drainUntilClosed(int fd);

TcpTransfer* clientTransfer(TestController& controller, uint64_t peer_id, bool encrypted);

// A download of this end from the peer's "/share/source" to destination.
ResumeInfo downloadTask(uint64_t peer_id, uint64_t total, const std::string& destination);

// Gives task's peer the seed peer_seed, stores the task (as updateInfo
// does), and returns the seed a data connection of this end presents to
// that peer (0 when none).
uint64_t storeTask(VardoCoreManager& store, ResumeInfo& task, uint64_t peer_seed);

// Turns the loop until every data connection of the peer has ended, or the
// deadline passed (false).
bool loopUntilConnectionsEnd(PeerConnection& peer, event_base* base, int timeout_ms);
// The next task for the connection with this seed, running, with its token.
ResumeInfo nextRunning(VardoCoreManager& store, uint64_t seed);
// The requesting end's pull header for its running download, from offset 0.
PObject pullRequestOf(const ResumeInfo& running);

// An accepted receiving connection of this end, on the client's side; null
// when the accept failed.
template <typename Transfer>
std::unique_ptr<Transfer> receivingConnection(TransferController* controller, uint64_t peer_id, int listen_fd)
{
    std::unique_ptr<Transfer> t(new Transfer(controller));
    t->setTransferSide(TRANSFER_SIDE_CLIENT);
    t->setPeerId(peer_id);
    t->setExpectedUse(TRANSFER_USE_PASSIVE);
    if (t->accept(listen_fd) != 0)
        return nullptr;
    t->changeHelper(TRANSFER_USE_PASSIVE);
    return t;
}

// A report connection accepted from a raw peer, on the server's side unless
// told otherwise.
struct ReportLink {
    explicit ReportLink(TestController& controller, TransferSide side = TRANSFER_SIDE_SERVER);
    ~ReportLink();
    Listener listener;
    std::unique_ptr<TcpTransfer> transfer;
    int peer;
};

}  // namespace tcp_transfer_test
