// Another user of the machine can connect to the serving engine's data port
// as often as it likes: close at once, send junk, present a seed the engine
// never gave, or hold the connection silent. Whatever it does there must
// cost the user's log a line a second per kind with a count, while the
// user's own data connections keep their lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data_server.h"
#include "engine/command_port_flood.h"
#include "foundation/descriptor_exhaustion.h"
#include "kavelin/transfer-service.h"
#include "kavelin/unclaimed-connections.h"
#include "log.h"
#include "protocol/pobject.h"
#include "psocket_stream.h"
#include "support/loopback.h"
#include "support/sanitizer_build.h"
#include "support/temp_dir.h"
#include "support/thread_cpu.h"
#include "support/wait_until.h"
#include "transfer_e2e_support.h"

namespace {

const e2e::Mode kPlain = {"plain", false, false};

// The bytes of a whole handshake request, as the wire carries it.
std::string requestBytes(uint64_t seed)
{
    PObject request;
    request["transfer_seed"] = seed;
    request["command"] = static_cast<uint32_t>(C_SET_USE);
    request["transfer_use"] = static_cast<int32_t>(TRANSFER_USE_ACTIVE);
    request["encrypted"] = false;
    request["compressed"] = false;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return std::string();
    PSocketStream stream;
    stream.SetSocket(fds[0]);
    stream.SetSend(request);
    while (stream.Send(65536) == PSocketStream::ERR_WOULD_BLOCK) {
    }
    ::shutdown(fds[0], SHUT_WR);
    std::string bytes;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[1], buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::close(fds[1]);
    return bytes;
}

// One kind of stranger: what it sends, and the words of the engine's line
// that counts it.
struct Stranger {
    const char* name;
    std::string bytes;   // empty: close at once
    bool waits_for_end;  // leaves the ending to the engine
    int threads;
    const char* counted_as;
};

// Sum of the counts of the lines matching pattern (the count its first group),
// and how many lines there were.
std::pair<uint64_t, int> countedIn(const std::string& log, const std::string& pattern)
{
    const std::regex line(pattern);
    uint64_t counted = 0;
    int lines = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        counted += std::stoull((*it)[1].str());
        ++lines;
    }
    return {counted, lines};
}

// The whole log: the rotated files, oldest first, then the current one.
std::string wholeLog(const qm_test::TempDir& logs)
{
    std::string text;
    for (int i = 49; i >= 0; --i) {
        const std::string rotated = logs.file("ui.log_" + std::to_string(i));
        if (::access(rotated.c_str(), F_OK) == 0)
            text += qm_test::readFile(rotated);
    }
    return text + qm_test::readFile(logs.file("ui.log"));
}

// Whether this build can run with every descriptor taken: the undefined
// behaviour checks that come with AddressSanitizer open a pipe to look at a
// type they have not met yet, and report a false fault when they cannot.
bool sanitizerNeedsDescriptors()
{
#ifdef QM_TEST_ASAN
    return true;
#else
    return false;
#endif
}

// A socket not yet connected: made while descriptors are free, connected
// when none are (connect needs no new one).
int unconnectedSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool connectTo(int fd, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}

// The engine has ended the connection (closed or reset it) by now.
bool endedByEngine(int fd)
{
    pollfd pfd{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Kilobytes of this process's resident memory.
long residentKiB()
{
    std::istringstream status(qm_test::readFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

size_t unclaimedHeld(e2e::Loopback& loop)
{
    PObject dump;
    loop.server().Service().debugTransferService(dump);
    return dump["04. wild_transfers"].asArray().size();
}

const std::string kJunk = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

}  // namespace

// With every descriptor of the process taken, a connection waiting at the
// data port or at the command port cannot be accepted: each listener rests
// (a few tries, then one a second) instead of trying again at once and
// spinning its thread, and serves the waiting connection once descriptors
// are free again.
TEST(DataPortFlood, ListenersOutOfDescriptorsRestAndServeAgainOnceDescriptorsAreFree)
{
    if (sanitizerNeedsDescriptors())
        GTEST_SKIP() << "the sanitizer's own checks need descriptors this case takes away";
    qm_test::TempDir logs("qm-data-full-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50));
    {
        e2e::Loopback loop(kPlain);
        ASSERT_TRUE(loop.connected());
        struct Port {
            const char* name;
            int port;
            const char* failures;  // the count's line
            int fd;
        };
        Port ports[] = {
            {"data port", static_cast<int>(loop.server().Port()), "Cannot accept data connection \\(([0-9]+) time",
             unconnectedSocket()},
            {"command port", loop.clientService().getControlPort(),
             "Cannot accept control channel \\(([0-9]+) time", unconnectedSocket()},
        };
        for (const Port& p : ports) {
            ASSERT_GE(p.fd, 0);
        }

        const std::map<pid_t, double> cpu_before = qm_test::threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        {
            DescriptorExhaustion full;
            ASSERT_TRUE(full.limited()) << "the descriptors could not be used up";
            for (const Port& p : ports) {
                ASSERT_TRUE(connectTo(p.fd, p.port)) << p.name;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(qm_test::scaledMs(2000)));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double busiest = qm_test::busiestThreadCpu(cpu_before, qm_test::threadCpuSeconds());

        // Served again: the junk is refused and the connection closed.
        for (const Port& p : ports) {
            EXPECT_TRUE(qm_test::sendAll(p.fd, kJunk)) << p.name;
            EXPECT_NE(-1, qm_test::engineEnding(p.fd, qm_test::scaledMs(10000)))
                << p.name << ": the waiting connection was not served once descriptors were free";
            ::close(p.fd);
        }
        for (const Port& p : ports) {
            std::pair<uint64_t, int> failed;
            EXPECT_TRUE(qm_test::waitUntil(
                [&] {
                    failed = countedIn(wholeLog(logs), p.failures);
                    return failed.second > 0;
                },
                qm_test::scaledMs(10000)))
                << p.name << ": no line of the failed accepts";
            std::printf("%s: %llu failed accepts in %.1f s with the descriptors used up\n", p.name,
                        static_cast<unsigned long long>(failed.first), seconds);
            // 10 ms doubling to 1 s: 8 tries in the first 1.3 s, then one a
            // second.
            EXPECT_LE(failed.first, 10 + 2 * seconds) << p.name << ": the listener tried again without a rest";
        }
        std::printf("busiest thread: %.3f s of CPU in %.1f s\n", busiest, seconds);
        EXPECT_LT(busiest, 0.2 * seconds) << "a thread spun while the descriptors were used up";
    }
    Logger::Destroy();
}

// An accept short of descriptors makes its own room: it closes the oldest
// unclaimed connection that has sent nothing (not an older one that has
// begun its request) and takes the newcomer.
TEST(DataPortFlood, AnAcceptShortOfDescriptorsClosesTheOldestSilentUnclaimedConnection)
{
    if (sanitizerNeedsDescriptors())
        GTEST_SKIP() << "the sanitizer's own checks need descriptors this case takes away";
    e2e::Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    const int port = static_cast<int>(loop.server().Port());
    // Oldest first: one that begins a request, then two silent ones.
    const std::string request = requestBytes(0x5eed5eed5eedULL);
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(qm_test::connectLoopback(port));
        ASSERT_GE(held.back(), 0);
        if (i == 0) {
            ASSERT_TRUE(qm_test::sendAll(held.back(), request.substr(0, 3)));
        }
        // Taken in this order.
        ASSERT_TRUE(qm_test::waitUntil([&] { return unclaimedHeld(loop) == held.size(); }, qm_test::kWaitMs))
            << "waited for the engine to take connection " << i;
    }
    const int late = unconnectedSocket();
    ASSERT_GE(late, 0);
    {
        DescriptorExhaustion full;
        ASSERT_TRUE(full.limited()) << "the descriptors could not be used up";
        ASSERT_TRUE(connectTo(late, port));
        ASSERT_TRUE(qm_test::sendAll(late, kJunk));
        EXPECT_NE(-1, qm_test::engineEnding(late, qm_test::scaledMs(10000)))
            << "the newcomer was not taken while the descriptors were used up";
    }
    EXPECT_FALSE(endedByEngine(held[0])) << "the connection that began its request was closed";
    EXPECT_TRUE(endedByEngine(held[1])) << "the oldest silent connection was kept";
    EXPECT_FALSE(endedByEngine(held[2])) << "a newer silent connection was closed";
    for (int fd : held)
        ::close(fd);
    ::close(late);
}

// Strangers that hold more silent connections than the data port keeps
// unclaimed: the oldest ones are closed as newer ones come, with a line a
// second that counts them, memory stays bounded, and the user's own
// connection still gets through and moves a file.
TEST(DataPortFlood, UnclaimedConnectionsAreCappedAndTheUsersConnectionStillGetsThrough)
{
    qm_test::TempDir logs("qm-data-cap-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50));
    {
        e2e::Loopback loop(kPlain);
        ASSERT_TRUE(loop.connected());
        const int port = static_cast<int>(loop.server().Port());
        const size_t kBeyond = 100;
        const size_t strangers = UnclaimedConnections::kMax + kBeyond;
        const long rss_before = residentKiB();
        const auto started = std::chrono::steady_clock::now();
        std::vector<int> held;
        for (size_t i = 0; i < strangers; ++i) {
            held.push_back(qm_test::connectLoopback(port));
            ASSERT_GE(held.back(), 0) << i;
        }
        const auto endedCount = [&] {
            size_t ended = 0;
            for (int fd : held)
                ended += endedByEngine(fd) ? 1 : 0;
            return ended;
        };
        EXPECT_TRUE(qm_test::waitUntil([&] { return endedCount() >= kBeyond; }, qm_test::scaledMs(20000)))
            << "the engine holds " << unclaimedHeld(loop) << " unclaimed connections of " << strangers;
        EXPECT_EQ(UnclaimedConnections::kMax, unclaimedHeld(loop));
        size_t oldest_ended = 0;
        while (oldest_ended < held.size() && endedByEngine(held[oldest_ended]))
            ++oldest_ended;
        EXPECT_EQ(kBeyond, oldest_ended) << "not the oldest ones were closed";
        const long rss_after = residentKiB();

        // The user's sending connection breaks and is made anew through the
        // crowd; an upload goes through it.
        const std::vector<int> users = loop.dataSockets(TRANSFER_USE_ACTIVE);
        ASSERT_FALSE(users.empty());
        ::shutdown(users.front(), SHUT_RDWR);
        e2e::writeRandomFile(loop.localPath("up"), 100000, 5);
        std::vector<ResumeInfo> done;
        ASSERT_TRUE(loop.waitDone(loop.upload({"up"}), done));
        EXPECT_EQ(ResumeInfo::RI_DONE, done.at(0).local_state);
        EXPECT_EQ(e2e::sha256File(loop.localPath("up")), e2e::sha256File(loop.sharePath("up")));
        EXPECT_LE(unclaimedHeld(loop), UnclaimedConnections::kMax);

        std::pair<uint64_t, int> closed;
        EXPECT_TRUE(qm_test::waitUntil(
            [&] {
                closed = countedIn(wholeLog(logs), "([0-9]+) unclaimed data connection\\(s\\) closed to make room");
                return closed.first >= endedCount();
            },
            qm_test::scaledMs(10000)))
            << closed.first << " counted of " << endedCount() << " closed";
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LE(closed.second, seconds + 1) << "more than a line a second";
        std::printf("%zu silent strangers: %zu closed by the engine, %zu held unclaimed; resident %ld KiB before, "
                    "%ld KiB with them held\n",
                    strangers, endedCount(), unclaimedHeld(loop), rss_before, rss_after);
        for (int fd : held)
            ::close(fd);
    }
    Logger::Destroy();
}

TEST(DataPortFlood, StrangersCostALineASecondPerKindAndTheUsersConnectionsKeepTheirLines)
{
    qm_test::TempDir logs("qm-data-flood-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50));
    {
        e2e::Loopback loop(kPlain);
        ASSERT_TRUE(loop.connected());
        const unsigned kHoldMs = 300;
        loop.server().Service().setHandshakeTimeoutMs(kHoldMs);
        const int port = static_cast<int>(loop.server().Port());

        const std::vector<Stranger> strangers = {
            {"closing", "", false, 2, "ended before a whole handshake request"},
            {"junk", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", true, 2, "refused: no handshake request of this engine"},
            {"unknown seed", requestBytes(0x5eed5eed5eedULL), true, 2, "refused: unknown transfer seed"},
            {"holding", "", true, 8, "not through their handshake in"},
        };
        std::atomic<bool> stop{false};
        std::map<std::string, std::atomic<uint64_t>> made;
        std::atomic<uint64_t> not_ended{0};
        for (const Stranger& s : strangers)
            made[s.name] = 0;
        std::vector<std::thread> threads;
        const auto started = std::chrono::steady_clock::now();
        for (const Stranger& s : strangers) {
            for (int t = 0; t < s.threads; ++t) {
                threads.emplace_back([&, s] {
                    while (!stop) {
                        const int fd = qm_test::connectLoopback(port);
                        if (fd < 0)
                            continue;
                        ++made[s.name];
                        if (!s.bytes.empty())
                            qm_test::sendAll(fd, s.bytes);
                        if (s.waits_for_end && qm_test::engineEnding(fd, qm_test::scaledMs(10000)) < 0)
                            ++not_ended;
                        ::close(fd);
                    }
                });
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(qm_test::scaledMs(3000)));
        stop = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(0u, not_ended.load()) << "connections the engine left open";

        // Every connection is counted once its kind's second is over.
        const auto allCounted = [&] {
            const std::string log = wholeLog(logs);
            for (const Stranger& s : strangers)
                if (countedIn(log, std::string("([0-9]+) data connection\\(s\\) ") + s.counted_as).first <
                    made[s.name])
                    return false;
            return true;
        };
        const bool counted = qm_test::waitUntil(allCounted, qm_test::scaledMs(15000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string log = wholeLog(logs);
        EXPECT_TRUE(counted) << "not every stranger's connection was counted:\n" << log.substr(0, 4000);
        size_t log_lines = 0;
        for (char c : log)
            log_lines += c == '\n';
        std::printf("%zu log lines in %.1f s from the strangers' connections:", log_lines, seconds);
        for (const Stranger& s : strangers)
            std::printf(" %s %llu", s.name, static_cast<unsigned long long>(made[s.name].load()));
        std::printf("\n");
        for (const Stranger& s : strangers) {
            const auto c = countedIn(log, std::string("([0-9]+) data connection\\(s\\) ") + s.counted_as);
            EXPECT_GE(made[s.name].load(), 5u) << s.name << ": too few to tell";
            EXPECT_EQ(made[s.name].load(), c.first) << s.name;
            EXPECT_LE(c.second, seconds + 1) << s.name << ": more than a line a second";
        }
        // None of the layers wrote a line of its own for a stranger.
        for (const char* layer_line : {"psocket_stream(", "tcp-helper(", "tcp-server-init-helper(", "abort"})
            EXPECT_EQ(std::string::npos, log.find(layer_line)) << layer_line << " in:\n" << log.substr(0, 4000);

        // The user's transfers go on, and a connection of theirs that breaks
        // keeps every layer's line.
        e2e::writeRandomFile(loop.localPath("up"), 100000, 3);
        std::vector<ResumeInfo> done;
        ASSERT_TRUE(loop.waitDone(loop.upload({"up"}), done));
        EXPECT_EQ(e2e::sha256File(loop.localPath("up")), e2e::sha256File(loop.sharePath("up")));
        const std::vector<int> users = loop.dataSockets(TRANSFER_USE_ACTIVE);
        ASSERT_FALSE(users.empty());
        ::shutdown(users.front(), SHUT_RDWR);
        EXPECT_TRUE(qm_test::waitUntil(
            [&] { return wholeLog(logs).find("recv 0 in socket") != std::string::npos; },
            qm_test::scaledMs(15000)))
            << "the user's broken connection wrote no line of its stream";
    }
    Logger::Destroy();
}
