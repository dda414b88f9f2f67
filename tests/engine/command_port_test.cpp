// Local processes that are slow, silent or many on the engine's command port
// must not hold the loop that moves every transfer: each command connection
// is served by events of its own, within limits of time and number.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/transfer_service_test_support.h"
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
    const std::string bytes = commandBytes(TransferServiceIpc::debugTransferServiceCommand());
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
    ASSERT_EQ(0, TransferService::sendCommand(engine.port(), cmd));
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
