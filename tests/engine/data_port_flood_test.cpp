// Another user of the machine can connect to the serving engine's data port
// as often as it likes: close at once, send junk, present a seed the engine
// never gave, or hold the connection silent. Whatever it does there must
// cost the user's log a line a second per kind with a count, while the
// user's own data connections keep their lines.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "data_server.h"
#include "engine/command_port_flood.h"
#include "kavelin/transfer-service.h"
#include "log.h"
#include "protocol/pobject.h"
#include "psocket_stream.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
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

}  // namespace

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
                        if (s.waits_for_end && qm_test::engineEnding(fd, 10000) < 0)
                            ++not_ended;
                        ::close(fd);
                    }
                });
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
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
        const bool counted = qm_test::waitUntil(allCounted, 15000);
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
            15000))
            << "the user's broken connection wrote no line of its stream";
    }
    Logger::Destroy();
}
