/*
 * Builds the pieces for driving one TcpTransfer against a scripted peer on loopback.
 * TestController keeps reports in a deque and turns its own libevent base. Listener and connectTo
 * make both ends of a TCP connection. readObject and writeObject give the peer blocking PObject
 * I/O, each through a fresh PSocketStream. The task helpers store a ResumeInfo, take it back as
 * running and build its pull header, and wireBytes captures the bytes a sending stream writes.
 */
#include "engine/tcp_transfer_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "psocket_stream.h"
#include "engine/task_steps_test_support.h"
#include "kavelin/peer-connection.h"
#include "support/wait_until.h"

namespace tcp_transfer_test {

uint64_t storeTask(VardoCoreManager& store, ResumeInfo& task, uint64_t peer_seed)
{
    store.setPeerSeed(task.peer_id, peer_seed);
    // Stays 0 when takeTransferSeed finds no seed for the peer; EXPECT_TRUE records that as a
    // failure, but the task is still added.
    uint64_t seed = 0;
    EXPECT_TRUE(store.takeTransferSeed(task.peer_id, seed));
    ::addTask(store, task);
    return seed;
}

ResumeInfo nextRunning(VardoCoreManager& store, uint64_t seed)
{
    ResumeInfo running;
    // On a failed lookup the failure is recorded and a default-constructed ResumeInfo comes back.
    EXPECT_TRUE(store.getNextWaitingInfo(seed, 1, running));
    return running;
}

PObject pullRequestOf(const ResumeInfo& running)
{
    PObject request;
    // Each numeric field is cast so the PObject stores a uint64_t, which the asUInt64 reads of
    // "token" elsewhere expect.
    request["token"] = static_cast<uint64_t>(running.token);
    request["command"] = static_cast<uint64_t>(C_PULL);
    request["offset"] = static_cast<uint64_t>(0);
    request["path"] = running.path_to.c_str_utf8();
    request["from_path"] = running.path_from.c_str_utf8();
    return request;
}

void TestController::pushReport(uint64_t, PObject& report)
{
    // Emplacing an empty object and then swapping moves the report in without a copy, and leaves
    // the caller holding an empty object.
    reports.emplace_back();
    reports.back().swap(report);
}

bool TestController::popReport(uint64_t, PObject& report)
{
    if (reports.empty())
        return false;
    // FIFO: the oldest pushed report comes out first.
    report.swap(reports.front());
    reports.pop_front();
    return true;
}

void TestController::requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point first_written)
{
    // Keyed by token, so requeueing the same token twice keeps only the later time; the report
    // itself goes to the back of the queue.
    first_written_of[report["token"].asUInt64()] = first_written;
    pushReport(peer_id, report);
}

bool TestController::takeReport(uint64_t peer_id, PObject& report,
                                std::optional<EngineClock::time_point>& first_written)
{
    if (!popReport(peer_id, report))
        return false;
    // Reset first so that a report with no kept time yields nullopt rather than a value from an
    // earlier call.
    first_written.reset();
    const auto kept = first_written_of.find(report["token"].asUInt64());
    if (kept != first_written_of.end()) {
        first_written = kept->second;
        // Erased so the kept time is handed out once, with the first report taken for that token.
        first_written_of.erase(kept);
    }
    return true;
}

bool TestController::pumpUntil(const std::function<bool()>& condition, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the deadline, so a condition already true returns true even
    // after the time-out has passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // 0 s and 10000 µs: loopexit makes dispatch return after at most 10 ms, so the condition
        // is rechecked at least that often.
        timeval slice{0, 10000};
        event_base_loopexit(m_base, &slice);
        event_base_dispatch(m_base);
    }
    return true;
}

Listener::Listener(int backlog)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, so bind takes a port chosen by the system;
    // getsockname reads that port back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(fd, backlog);
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
}

Listener::~Listener()
{
    ::close(fd);
}

int Listener::acceptOne(int timeout_ms) const
{
    pollfd p{fd, POLLIN, 0};
    // poll returns 0 on time-out and -1 on error; either gives -1 without calling accept.
    if (::poll(&p, 1, timeout_ms) != 1)
        return -1;
    return ::accept(fd, nullptr, nullptr);
}

int connectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    return fd;
}

bool readObject(int fd, PObject& out)
{
    PSocketStream stream;
    stream.SetSocket(fd);
    for (;;) {
        // An object already assembled from earlier bytes is returned before any further read.
        if (stream.GetNextAvailibleReceivedObject(out) == PSocketStream::ERR_OK)
            return true;
        // Reads up to 65536 bytes per pass; any result other than ERR_OK, such as the peer
        // closing, ends the read with false.
        if (stream.Recv(65536) != PSocketStream::ERR_OK)
            return false;
    }
}

bool writeObject(int fd, const PObject& object)
{
    PSocketStream stream;
    stream.SetSocket(fd);
    stream.SetSend(object);
    for (;;) {
        PSocketStream::ErrorCode r = stream.Send(65536);
        if (r == PSocketStream::ERR_OK)
            return true;
        // ERR_WOULD_BLOCK is retried at once in a busy loop; any other code fails the write.
        if (r != PSocketStream::ERR_WOULD_BLOCK)
            return false;
    }
}

long drainUntilClosed(int fd)
{
    long total = 0;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // recv returns 0 on orderly close. A later error returns -1 even if bytes were already
        // counted.
        if (n == 0)
            return total;
        if (n < 0)
            return -1;
        total += n;
    }
}

bool loopUntilConnectionsEnd(PeerConnection& peer, event_base* base, int timeout_ms)
{
    return qm_test::waitUntil(
        [&] {
            // A transfer counts as open until it reports aborted; an empty list counts as ended at
            // once.
            bool open = false;
            for (TcpTransfer* transfer : peer.getTcpTransfers())
                open = open || !transfer->isAborted();
            if (open)
                event_base_loop(base, EVLOOP_ONCE | EVLOOP_NONBLOCK);
            return !open;
        },
        timeout_ms);
}

TcpTransfer* clientTransfer(TestController& controller, uint64_t peer_id, bool encrypted)
{
    // Returned as a raw pointer from new; the caller owns it.
    TcpTransfer* t = new TcpTransfer(&controller);
    t->setTransferSide(TRANSFER_SIDE_CLIENT);
    t->setPeerId(peer_id);
    t->setExpectedUse(TRANSFER_USE_ACTIVE);
    t->setEncrypted(encrypted);
    t->setCompressed(false);
    return t;
}

ResumeInfo downloadTask(uint64_t peer_id, uint64_t total, const std::string& destination)
{
    ResumeInfo task;
    task.peer_id = peer_id;
    task.command = C_PULL;
    task.total = total;
    task.path_from = "/share/source";
    task.path_to = destination;
    return task;
}

ReportLink::ReportLink(TestController& controller, TransferSide side) : transfer(new TcpTransfer(&controller))
{
    transfer->setTransferSide(side);
    transfer->setPeerId(1);
    // listener is declared before transfer, so it is already bound when this line runs. The
    // connection is queued in its backlog before accept, so the accept finds it pending.
    peer = connectTo(listener.port);
    transfer->accept(listener.fd);
    transfer->changeHelper(TRANSFER_USE_REPORT);
}

ReportLink::~ReportLink()
{
    ::close(peer);
}

std::string wireBytes(const std::vector<PObject>& objects)
{
    int pair[2];
    // A socketpair failure gives an empty string, which differs from the "<send failed>" result.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return std::string();
    std::string bytes;
    // Drains pair[1] at the same time as the sends, so the send loop can keep going once the
    // socket buffer fills.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(pair[1], buffer, sizeof(buffer))) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
    });
    bool sent = true;
    {
        PSocketStream stream;
        cross::socket_t fd = pair[0];
        stream.SetSocket(fd);
        for (const PObject& object : objects) {
            stream.SetSend(object);
            PSocketStream::ErrorCode r;
            while ((r = stream.Send(65536)) == PSocketStream::ERR_WOULD_BLOCK) {
            }
            // After the first failure sent stays false, but the remaining objects are still sent.
            sent = sent && r == PSocketStream::ERR_OK;
        }
    }
    // Closing the write side makes read return 0 in the reader, so the thread ends. It is joined
    // before the closes, so bytes is complete.
    shutdown(pair[0], SHUT_WR);
    reader.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return sent ? bytes : std::string("<send failed>");
}

}  // namespace tcp_transfer_test
