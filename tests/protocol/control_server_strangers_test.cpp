// Any local process can connect to the test file server's control port, as
// it can to the demo's: hold connections open, send requests under names
// never seen before, make accept fail. None of it may keep the user's login
// waiting, nor grow the server's threads and memory without bound, nor
// write what it chose into the server's verbose output.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/descriptor_exhaustion.h"
#include "log.h"
#include "proto_ui_fixture.h"
#include "protocol/stream-message.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

size_t threadsOfThisProcess()
{
    size_t threads = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir))
            threads += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return threads;
}

std::string framed(const PObject& request)
{
    PStream stream;
    std::string bytes;
    EXPECT_EQ(PStream::ERR_OK, PStreamEncode(stream, request, bytes));
    return bytes;
}

// True once the other end has closed fd (or reset it), within timeout_ms.
bool closedByServer(int fd, int timeout_ms)
{
    char buf[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        timeval tv{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
    }
    return false;
}

class ControlServerStrangers : public ProtoUIServerTest {};

}  // namespace

// Strangers hold hundreds of connections silent while another opens one
// connection after another, each with a request under a new name. The
// user's login goes through at once; the server's threads and recorded
// requests stay within their bounds.
TEST_F(ControlServerStrangers, HeldAndFreshNamedConnectionsNeitherDelayTheLoginNorGrowTheServer)
{
    StartServer();
    const size_t threads_before = threadsOfThisProcess();
    const int port = static_cast<int>(Server().Port());
    std::vector<int> held;
    for (int i = 0; i < 300; ++i) {
        const int fd = qm_test::connectLoopback(port);
        if (fd >= 0)
            held.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> fresh{0};
    std::thread namer([&] {
        const std::string padding(16384, 'x');
        while (!stop) {
            const int fd = qm_test::connectLoopback(port);
            if (fd < 0)
                continue;
            PObject request;
            request["action"] = "fresh-" + std::to_string(fresh.load());
            request["padding"] = padding;
            qm_test::sendAll(fd, framed(request));
            closedByServer(fd, 2000);
            ::close(fd);
            ++fresh;
        }
    });
    EXPECT_TRUE(qm_test::waitUntil([&] { return fresh.load() >= 600; }, 60000)) << "the strangers were too few";

    ProtoUI client;
    const auto started = std::chrono::steady_clock::now();
    LogIn(client);
    const double login_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const size_t threads = threadsOfThisProcess();
    const size_t open = Server().OpenSessions();
    stop = true;
    namer.join();
    std::printf("login in %.1f ms beside %zu held and %d fresh-named connections; %zu sessions open, %zu threads "
                "(%zu before)\n",
                login_ms, held.size(), fresh.load(), open, threads, threads_before);
    // The logged-in user's session and the namer's last one besides the bound.
    EXPECT_LE(open, test_server::ControlServer::kMaxNotLoggedIn + 2);
    EXPECT_LE(threads, threads_before + test_server::ControlServer::kMaxNotLoggedIn + 4);
    EXPECT_LE(Server().RecordedActions(), test_server::ControlServer::kMaxRecordedActions);
    EXPECT_EQ(0, Server().RequestCount("fresh-" + std::to_string(fresh.load() - 1)));
    for (int fd : held)
        ::close(fd);
}

// A connection that never logs in is closed once silent for the idle limit,
// or once the login's deadline is over however it trickles; one that logs
// in stays.
TEST_F(ControlServerStrangers, AConnectionThatDoesNotLogInIsClosedAfterItsLimits)
{
    StartServer([](test_server::ServerConfig& config) {
        config.login_idle_seconds = 1;
        config.login_deadline_seconds = 3;
    });
    const int port = static_cast<int>(Server().Port());
    const int silent = qm_test::connectLoopback(port);
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(closedByServer(silent, 20000)) << "a silent connection was kept";
    ::close(silent);

    // A byte every half second, within the idle limit, of a request that
    // never ends: the deadline closes it.
    const int trickling = qm_test::connectLoopback(port);
    ASSERT_GE(trickling, 0);
    PObject never_whole;
    never_whole["padding"] = std::string(5000, 'x');
    const std::string bytes = framed(never_whole);
    bool closed = false;
    for (size_t i = 0; i < 30 && !closed; ++i) {
        if (::send(trickling, &bytes[i], 1, MSG_NOSIGNAL) != 1)
            break;
        closed = closedByServer(trickling, 500);
    }
    EXPECT_TRUE(closed || closedByServer(trickling, 5000)) << "a trickling connection outlived the deadline";
    ::close(trickling);

    ProtoUI client;
    LogIn(client);
    std::this_thread::sleep_for(std::chrono::seconds(4));  // past both limits
    EXPECT_EQ(1u, Server().OpenSessions()) << "the logged-in connection was closed";
}

// Out of descriptors, accept fails at once again and again: the server
// waits longer each time instead of spinning, and says so a line a second.
TEST_F(ControlServerStrangers, FailedAcceptsAreRetriedAfterAWait)
{
    qm_test::TempDir logs("qm-control-accept-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("server.log"), "", 5));
    StartServer();
    {
        DescriptorExhaustion exhausted(1);
        ASSERT_TRUE(exhausted.limited());
        const int fd = qm_test::connectLoopback(static_cast<int>(Server().Port()));
        ASSERT_GE(fd, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Logger::Destroy();
    const std::string log = qm_test::readFile(logs.file("server.log"));
    const std::regex line("cannot accept a control connection \\(([0-9]+) time\\(s\\)\\)");
    uint64_t failures = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        failures += std::stoull((*it)[1].str());
    EXPECT_GE(failures, 1u) << "no line says accept failed:\n" << log;
    EXPECT_LE(failures, 40u) << "accept was retried without a wait:\n" << log;
}

// The verbose line quotes a stranger's action name escaped and cut: it
// begins no line of its own.
TEST_F(ControlServerStrangers, TheVerboseLineEscapesTheActionName)
{
    StartServer([](test_server::ServerConfig& config) { config.verbose = true; });
    qm_test::TempDir out("qm-control-verbose");
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* capture = std::fopen(out.file("stderr").c_str(), "w");
    ASSERT_NE(nullptr, capture);
    ::dup2(::fileno(capture), 2);
    const int fd = qm_test::connectLoopback(static_cast<int>(Server().Port()));
    PObject request;
    request["action"] = std::string("x\nrequest forged from root\x1b[2J") + std::string(5000, 'y');
    qm_test::sendAll(fd, framed(request));
    const bool seen = qm_test::waitUntil(
        [&] { return qm_test::readFile(out.file("stderr")).find("from -") != std::string::npos; }, 20000);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    ::close(fd);
    const std::string text = qm_test::readFile(out.file("stderr"));
    ASSERT_TRUE(seen) << text;
    EXPECT_EQ(std::string::npos, text.find("\nrequest forged")) << text;
    EXPECT_EQ(std::string::npos, text.find('\x1b')) << text;
    EXPECT_NE(std::string::npos, text.find("x\\x0arequest forged from root\\x1b[2J")) << text;
    EXPECT_LT(text.size(), 1000u) << "the name was not cut";
}
