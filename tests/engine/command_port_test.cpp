// Local processes that are slow, silent or many on the engine's command port
// must not hold the loop that moves every transfer: each command connection
// is served by events of its own, within limits of time and number.
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/command_port_flood.h"
#include "engine/transfer_service_test_support.h"
#include "kavelin/command-key.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/transfer-service-ipc.h"
#include "protocol/stream-message.h"
#include "support/loopback.h"
#include "support/link_relay.h"
#include "support/wait_until.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace {

const uint64_t kMiB = 1024 * 1024;

std::string commandBytes(const PObject& cmd)
{
    PStream stream;
    std::string bytes;
    EXPECT_EQ(PStream::ERR_OK, PStreamEncode(stream, cmd, bytes));
    return bytes;
}

// Whether the engine has closed its end of fd, waiting at most timeout_ms.
bool engineClosed(int fd, int timeout_ms)
{
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) != 1)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Everything the engine writes on fd until it closes it (30 s at most).
std::string readToEnd(int fd)
{
    std::string bytes;
    char buffer[16 * 1024];
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, 30000) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// A local process that sends a command a byte at a time and never its last
// byte, reconnecting whenever the engine closes it, until told to stop.
class Trickler {
public:
    Trickler(int port, const std::string& bytes, int pause_ms)
        : m_thread([this, port, bytes, pause_ms] { run(port, bytes, pause_ms); })
    {
    }
    ~Trickler() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Connections the engine closed on it.
    int closedByEngine() const { return m_closed; }
    int connects() const { return m_connects; }

private:
    void run(int port, const std::string& bytes, int pause_ms)
    {
        while (!m_stop) {
            const int fd = qm_test::connectLoopback(port);
            if (fd < 0)
                return;
            ++m_connects;
            bool cut = false;
            for (size_t i = 0; i + 1 < bytes.size() && !m_stop && !cut; ++i) {
                cut = ::send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1;
                // The pause watches the connection, so a close is seen at once.
                if (!cut)
                    cut = engineClosed(fd, pause_ms);
            }
            // Held until the engine closes it, or the test ends.
            for (const qm_test::Deadline held(30000); !cut && !m_stop && !held.expired();)
                cut = engineClosed(fd, 100);
            if (cut)
                ++m_closed;
            ::close(fd);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closed{0};
    std::atomic<int> m_connects{0};
    std::thread m_thread;
};

// Several tricklers at once, each reconnecting as soon as the engine drops
// it, for as long as a download runs: with a loop that waited on any of them
// the download would stall for good.
TEST(CommandPort, TricklersThatReconnectDoNotStallATransfer)
{
    LinkRelay::Options options;
    options.bytes_per_s = 8 * kMiB;
    options.one_way_delay_ms = 5;
    std::unique_ptr<LinkRelay> relay;
    Loopback loop({"plain", false, false}, 3, 0, 0, std::string(), e2e::SeedSource::Direct,
                  [&](unsigned server_port) {
                      relay.reset(new LinkRelay(server_port, options));
                      return relay->port();
                  });
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("big.bin"), 16 * kMiB + 123, 43);
    const int port = loop.clientService().getControlPort();
    const std::string bytes = commandBytes(TransferServiceIpc::setTotalBandwidthCommand(1, 1));

    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < 5; ++i)
        tricklers.emplace_back(new Trickler(port, bytes, 50 + 20 * i));
    const std::vector<uint64_t> ids = loop.download({"big.bin"});
    std::vector<ResumeInfo> done;
    const bool finished = loop.waitDone(ids, done, 40000);
    // Each trickler has met the deadline at least once, whatever the
    // download's pace.
    const bool all_dropped = Loopback::waitUntil(
        [&] {
            for (const auto& trickler : tricklers)
                if (trickler->closedByEngine() == 0)
                    return false;
            return true;
        },
        30000);
    for (auto& trickler : tricklers)
        trickler->stop();

    ASSERT_TRUE(finished) << "the download did not finish while commands trickled in";
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.sharePath("big.bin")), e2e::sha256File(loop.localPath("big.bin")));
    EXPECT_TRUE(all_dropped) << "the engine keeps unfinished commands past their deadline";

    PObject dump;
    EXPECT_EQ(0, loop.clientService().debugTransferService(dump));
    EXPECT_EQ("client", dump["01. m_side"].asString());
}

class CommandPortTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, engine.service.init(TRANSFER_SIDE_CLIENT, 3363));
        ASSERT_EQ(0, engine.service.startService());
    }
    void TearDown() override { EXPECT_EQ(0, engine.service.stopService()); }

    Engine engine;
};

// A command that arrives in pieces waits for its last piece without holding
// the loop: other commands are answered in between, and so is it at the end.
TEST_F(CommandPortTest, CommandInPiecesIsAnsweredWhileOthersAreServed)
{
    PObject cmd = TransferServiceIpc::debugTransferServiceCommand();
    ASSERT_TRUE(CommandKey::stampFor(engine.port(), cmd));
    const std::string bytes = commandBytes(cmd);
    const int fd = qm_test::connectLoopback(engine.port());
    ASSERT_GE(fd, 0);
    const size_t third = bytes.size() / 3;
    for (size_t at = 0; at < bytes.size(); at += third) {
        ASSERT_TRUE(qm_test::sendAll(fd, bytes.substr(at, third)));
        if (at + third >= bytes.size())
            break;
        // Answered while the pieced command is open: a loop that waited for
        // it would answer only once the engine had dropped it.
        PObject other;
        ASSERT_EQ(0, engine.service.debugTransferService(other));
        EXPECT_EQ(-1, engine.service.checkConnection(12345)) << "an unknown peer is not ready";
    }
    const std::string answer = readToEnd(fd);
    ::close(fd);
    PStream stream;
    PObject dump;
    ASSERT_EQ(PStream::ERR_OK, PStreamDecode(stream, answer, dump)) << answer.size() << " bytes";
    EXPECT_EQ("client", dump["01. m_side"].asString());
}

// Strangers that fill every command slot, holding their connections or
// trickling commands and reconnecting as soon as they are dropped, do not
// shut the client's own commands out: a newcomer closes the oldest
// connection, and the client's command, whole at once, is served at once.
TEST_F(CommandPortTest, ClientCommandsGetThroughStrangersThatFillEverySlot)
{
    std::vector<int> held;
    for (size_t i = 0; i < TransferServiceImpl::kMaxCommandConnections; ++i) {
        held.push_back(qm_test::connectLoopback(engine.port()));
        ASSERT_GE(held.back(), 0);
    }
    // Accepted after all of them: the listener's queue is first in, first out.
    PObject dump;
    ASSERT_EQ(0, engine.service.debugTransferService(dump));
    EXPECT_EQ("client", dump["01. m_side"].asString());
    EXPECT_TRUE(engineClosed(held.front(), 30000)) << "the oldest connection was not the one closed";
    pollfd newest{held.back(), POLLIN, 0};
    EXPECT_EQ(0, ::poll(&newest, 1, 0)) << "a newer connection was closed before the oldest";
    for (int fd : held)
        ::close(fd);

    // Reconnecting holders and tricklers on every slot, for every call.
    const std::string bytes = commandBytes(TransferServiceIpc::setTotalBandwidthCommand(1, 1));
    std::vector<std::unique_ptr<Trickler>> strangers;
    for (size_t i = 0; i < TransferServiceImpl::kMaxCommandConnections; ++i)
        strangers.emplace_back(new Trickler(engine.port(), i % 2 ? bytes : std::string(), 20));
    const auto everyStranger = [&](const std::function<bool(const Trickler&)>& done) {
        for (const auto& stranger : strangers)
            if (!done(*stranger))
                return false;
        return true;
    };
    ASSERT_TRUE(Loopback::waitUntil([&] { return everyStranger([](const Trickler& t) { return t.connects() > 0; }); },
                                    30000))
        << "the strangers did not all connect";
    // Calls go on until every stranger has been crowded out or timed out
    // at least once, so they meet every state of the slots.
    int failed = 0;
    int calls = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls < 200 || (!everyStranger([](const Trickler& t) { return t.closedByEngine() > 0; }) &&
                           std::chrono::steady_clock::now() < until)) {
        PObject answer;
        if (engine.service.debugTransferService(answer) != 0 || answer["01. m_side"].asString() != "client")
            ++failed;
        ++calls;
    }
    int dropped = 0;
    for (auto& stranger : strangers) {
        stranger->stop();
        dropped += stranger->closedByEngine();
    }
    EXPECT_EQ(0, failed) << failed << " of " << calls << " of the client's commands failed";
    EXPECT_GE(dropped, static_cast<int>(strangers.size())) << "some strangers were never closed";
}

// A client tells from the way its connection ends whether the engine read
// its command: a connection closed to make room before its command came in
// is reset, so the client sends it again; one whose command was acted on, or
// refused, is ended.
TEST_F(CommandPortTest, ConnectionsClosedUnreadAreResetAndServedOnesEnded)
{
    std::vector<int> held;
    for (size_t i = 0; i < TransferServiceImpl::kMaxCommandConnections; ++i) {
        held.push_back(qm_test::connectLoopback(engine.port()));
        ASSERT_GE(held.back(), 0);
    }
    PObject keyed = TransferServiceIpc::setTotalBandwidthCommand(0, 0);
    ASSERT_TRUE(CommandKey::stampFor(engine.port(), keyed));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"the client's command", commandBytes(keyed)},
        {"a stranger's command", commandBytes(TransferServiceIpc::setTotalBandwidthCommand(1, 1))},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const int fd = qm_test::connectLoopback(engine.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(qm_test::sendAll(fd, cases[i].bytes));
        EXPECT_EQ(ECONNRESET, qm_test::engineEnding(held[i], 30000))
            << "the oldest connection, closed unread for " << cases[i].what << ", was not reset";
        EXPECT_EQ(0, qm_test::engineEnding(fd, 30000)) << cases[i].what << " was not ended after it was read";
        ::close(fd);
        // Every slot taken again for the next case.
        held.push_back(qm_test::connectLoopback(engine.port()));
        ASSERT_GE(held.back(), 0);
    }
    for (int fd : held)
        ::close(fd);
    PObject dump;
    ASSERT_EQ(0, engine.service.debugTransferService(dump));
    EXPECT_EQ("client", dump["01. m_side"].asString());
}

// The resident memory the process has ever reached, in bytes.
uint64_t peakResidentBytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    uint64_t kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %" SCNu64, &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib * 1024;
}

// Every slot sending a huge command at once: each is refused as soon as its
// announced size passes the bound, so memory stays near where it was.
TEST_F(CommandPortTest, HugeCommandsOnEverySlotAreRefusedEarly)
{
    // A map whose member "pad" is a buffer of 15 MiB (the codec's buffer
    // value: a u32 length and the bytes).
    PObject head;
    head["action"] = "set_bandwidth";
    std::string bytes = commandBytes(head);
    ASSERT_EQ('\x40', bytes.back());
    bytes.pop_back();
    const uint32_t pad = 15 * kMiB;
    bytes += std::string("\x10\x00\x03pad\x20", 7);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((pad >> shift) & 0xFF);
    bytes += std::string(pad, 'x');
    bytes += '\x40';
    const uint64_t before = peakResidentBytes();
    ASSERT_GT(before, 0u);

    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (size_t i = 0; i < TransferServiceImpl::kMaxCommandConnections; ++i) {
        senders.emplace_back([&] {
            const int fd = qm_test::connectLoopback(engine.port());
            if (fd < 0)
                return;
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            if (sent < bytes.size() || engineClosed(fd, 30000))
                ++refused;
            ::close(fd);
        });
    }
    for (std::thread& sender : senders)
        sender.join();

    const uint64_t grown = peakResidentBytes() - before;
    EXPECT_EQ(static_cast<int>(TransferServiceImpl::kMaxCommandConnections), refused.load());
    EXPECT_LT(grown, 64 * kMiB) << "the engine held " << grown / kMiB << " MiB of refused commands";
    PObject dump;
    EXPECT_EQ(0, engine.service.debugTransferService(dump));
}

// The largest command the client sends fits well within the bound.
TEST_F(CommandPortTest, LargestRealCommandFitsTheBound)
{
    // A 4096-bit certificate's printed signature, as the login records it.
    std::string signature;
    for (int i = 0; i < 512; ++i)
        signature += (i ? ":" : "") + std::string("ab");
    PObject cmd = TransferServiceIpc::setPeerCommand(7, 3, 123457, 7654321, ~0ull, ~0ull, true, true,
                                                     signature.c_str());
    EXPECT_LT(commandBytes(cmd).size() * 16, TransferServiceImpl::kCommandMaxBytes);
    ASSERT_EQ(0, engine.service.addPeer(7, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", 1));
    ASSERT_EQ(0, TransferService::sendCommand(EngineClock(), engine.port(), cmd));
    PObject dump;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            return engine.service.debugTransferService(dump) == 0 &&
                   dump.toString().find("\"07. m_local_max_output\": 123457") != std::string::npos;
        },
        30000))
        << "the engine did not take the peer's settings";
}

} // namespace

namespace {

// What a stranger's command got: the engine's answer bytes (none expected),
// and whether the engine closed the connection within the deadline.
struct StrangerResult {
    std::string answer;
    bool closed = false;
};

// One command from a stranger, with system calls only (it also runs in a
// forked child): connect, send, end the writing side, read to the close.
StrangerResult sendAsStranger(int port, const std::string& bytes)
{
    StrangerResult result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, 10000) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            result.closed = true;
            break;
        }
        result.answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

struct StrangerCommand {
    std::string name;
    std::string bytes;
};

// Every action the port knows, each with the arguments that would hurt most
// (the peer sent elsewhere in clear, limits of a byte a second, the queue
// wiped), without a key, with a wrong one and with the right one spoilt;
// then bytes that are no command at all.
std::vector<StrangerCommand> strangerCommands(int engine_port, uint64_t peer, uint64_t task, int elsewhere)
{
    const std::vector<std::pair<const char*, PObject>> actions = {
        {"add_peer", TransferServiceIpc::addPeerCommand(peer + 1, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", elsewhere)},
        {"set_peer", TransferServiceIpc::setPeerCommand(peer, 1, 1024, 1024, 0, 0, false, false, "")},
        {"set_peer_mtu", TransferServiceIpc::setPeerMtuCommand(peer, 1)},
        {"set_bandwidth", TransferServiceIpc::setTotalBandwidthCommand(1, 1)},
        {"remove_peer", TransferServiceIpc::removePeerCommand(peer, true)},
        {"reconnect_peer",
         TransferServiceIpc::reconnectPeerCommand(peer, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", elsewhere)},
        {"remove_all_connections", TransferServiceIpc::RemoveAllConnectionsCommand()},
        {"check_connection", TransferServiceIpc::checkConnectionCommand(peer)},
        {"count_data_connections", TransferServiceIpc::countDataConnectionsCommand(peer)},
        {"notify_new", TransferServiceIpc::notifyNewCommand(peer)},
        {"update_task_status", TransferServiceIpc::updateTaskStatusCommand(task)},
        {"debug_transfer_service", TransferServiceIpc::debugTransferServiceCommand()},
    };
    PObject stamped;
    EXPECT_TRUE(CommandKey::stampFor(engine_port, stamped));
    std::string spoilt = stamped[CommandKey::kMember].asString();
    spoilt.back() = spoilt.back() == '0' ? '1' : '0';
    CommandKey other;
    EXPECT_TRUE(other.generate());

    std::vector<StrangerCommand> commands;
    for (const auto& action : actions) {
        PObject cmd = action.second;
        commands.push_back({std::string(action.first) + " without a key", commandBytes(cmd)});
        other.stamp(cmd);
        commands.push_back({std::string(action.first) + " with another key", commandBytes(cmd)});
        cmd[CommandKey::kMember] = spoilt;
        commands.push_back({std::string(action.first) + " with the key's last digit changed", commandBytes(cmd)});
        cmd[CommandKey::kMember] = spoilt.substr(0, spoilt.size() - 1);
        commands.push_back({std::string(action.first) + " with the key cut short", commandBytes(cmd)});
        cmd[CommandKey::kMember] = static_cast<PObject::integer_type>(1);
        commands.push_back({std::string(action.first) + " with a number for a key", commandBytes(cmd)});
    }
    const std::string debug = commandBytes(TransferServiceIpc::debugTransferServiceCommand());
    commands.push_back({"a command cut short", debug.substr(0, debug.size() / 2)});
    commands.push_back({"text", "GET / HTTP/1.0\r\n\r\n"});
    commands.push_back({"nothing", ""});
    std::string noise;
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i)
        noise += static_cast<char>(rng());
    commands.push_back({"noise", noise});
    return commands;
}

// The peer's settings and where its data connections go, as the dump shows them.
std::string peerSettings(TransferService& service, uint64_t peer)
{
    PObject dump;
    EXPECT_EQ(0, service.debugTransferService(dump));
    std::string shown;
    const PObject::array_type& peers = dump["05. peer_connection_table"].asArray();
    for (const PObject& entry : peers) {
        if (entry["01. m_peer_id"].asUInt64() != peer)
            continue;
        for (const char* key : {"04. m_ip", "05. m_port", "06. m_max_transfers", "07. m_local_max_output",
                                "08. m_local_max_input", "15. m_encrypted", "16. m_compressed", "17. m_mtu"})
            shown += std::string(key) + "=" + entry[key].toString() + "; ";
    }
    return std::to_string(peers.size()) + " peer(s): " + shown;
}

}  // namespace

// Any local user can reach the command port. A command without the engine's
// key, whatever it asks, is closed unanswered and changes nothing: not the
// peer, not its settings or limits, not where its data connections go, not
// the task under way, which finishes whole; the client's own commands are
// served all the while. As root, strangers of another user are tried too.
TEST(CommandPort, StrangersCommandsAreRefusedAndChangeNothing)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    std::unique_ptr<LinkRelay> relay;
    Loopback loop({"tls+lz4", true, true}, 3, 0, 0, std::string(), e2e::SeedSource::Direct,
                  [&](unsigned server_port) {
                      relay.reset(new LinkRelay(server_port, options));
                      return relay->port();
                  });
    ASSERT_TRUE(loop.connected());
    TransferService& service = loop.clientService();
    const int port = service.getControlPort();
    // Random bytes go stored: about 3 s through the paced relay.
    e2e::writeRandomFile(loop.sharePath("big.txt"), 12 * kMiB + 5, 17);
    const std::string before = peerSettings(service, loop.peerId());
    qm_test::Listener elsewhere;

    const std::vector<uint64_t> ids = loop.download({"big.txt"});
    ASSERT_EQ(1u, ids.size());
    ASSERT_TRUE(loop.waitTask(ids[0], [](const ResumeInfo& t) { return t.progress > 0; }, 30000))
        << "the download did not start";
    // The user's own limit holds the download to a crawl for as long as the
    // strangers are at it, so that it is under way all that time however
    // slow the machine is; their commands must not change that limit either.
    const uint64_t crawl_kBps = 64;
    ASSERT_EQ(0, service.setPeer(loop.peerId(), 3, 0, crawl_kBps, 0, 0, true, true, loop.signature().c_str()));
    const std::string crawling = peerSettings(service, loop.peerId());
    ASSERT_NE(std::string::npos, crawling.find("08. m_local_max_input=64")) << crawling;
    const std::vector<StrangerCommand> commands = strangerCommands(port, loop.peerId(), ids[0], elsewhere.port());
    for (const StrangerCommand& command : commands) {
        SCOPED_TRACE(command.name);
        const StrangerResult result = sendAsStranger(port, command.bytes);
        EXPECT_TRUE(result.closed) << "the engine kept a stranger's connection open";
        EXPECT_EQ(0u, result.answer.size()) << "the engine answered a stranger";
        // The client's own commands go on between the strangers'.
        EXPECT_GT(service.countDataConnections(loop.peerId()), 0);
    }

    if (::geteuid() == 0) {
        // Another user's process: it holds none of this process's memory.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nullptr, nobody);
        int report[2];
        ASSERT_EQ(0, ::pipe(report));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 ||
                ::getuid() == 0)
                ::_exit(2);
            for (const StrangerCommand& command : commands) {
                const StrangerResult result = sendAsStranger(port, command.bytes);
                const char mark = !result.closed ? 'O' : result.answer.empty() ? 'R' : 'A';
                if (::write(report[1], &mark, 1) != 1)
                    ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(report[1]);
        std::string marks;
        char buffer[256];
        pollfd pfd{report[0], POLLIN, 0};
        while (marks.size() < commands.size() && ::poll(&pfd, 1, 60000) == 1) {
            const ssize_t n = ::read(report[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            marks.append(buffer, static_cast<size_t>(n));
        }
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed: " << status;
        EXPECT_EQ(std::string(commands.size(), 'R'), marks)
            << "R: refused; A: answered; O: left open (one mark per command, in order)";
    }

    ResumeInfo during;
    loop.client().getResumeInfoFromResumeId(ids[0], during);
    EXPECT_EQ(ResumeInfo::RI_RUNNING, during.local_state) << "the download did not go on through the strangers";
    EXPECT_EQ(crawling, peerSettings(service, loop.peerId()));
    ASSERT_EQ(0, service.setPeer(loop.peerId(), 3, 0, 0, 0, 0, true, true, loop.signature().c_str()));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << "the download did not finish";
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.sharePath("big.txt")), e2e::sha256File(loop.localPath("big.txt")));
    EXPECT_EQ(before, peerSettings(service, loop.peerId()));
    // Nothing went to the stranger's port.
    pollfd waiting{elsewhere.fd(), POLLIN, 0};
    EXPECT_EQ(0, ::poll(&waiting, 1, 0)) << "a data connection went to the stranger";

    // The client's own commands still act.
    ASSERT_EQ(0, service.setPeerMtu(loop.peerId(), 1400));
    EXPECT_NE(std::string::npos, peerSettings(service, loop.peerId()).find("17. m_mtu=1400"));
}

TEST(CommandPort, DumpHoldsNoSeedsTokensOrPointers)
{
    Loopback loop({"plain", false, false});
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("small.bin"), 4096, 3);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(loop.download({"small.bin"}), done, 30000));
    PObject dump;
    ASSERT_EQ(0, loop.clientService().debugTransferService(dump));
    const std::string text = dump.toString();
    ASSERT_NE(std::string::npos, text.find("m_tcp_transfers")) << text;
    for (const char* secret : {"seed", "token", "pointer", "key", "0x"})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in " << text;
    EXPECT_EQ(std::string::npos, text.find(std::to_string(loop.seed())));
}
