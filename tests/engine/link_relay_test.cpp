// The link relay the transfer tests stand on: it must delay, pace, reset,
// fall silent and count like the link it stands for, or the tests that use
// it prove nothing.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/loopback.h"
#include "support/link_relay.h"
#include "support/wait_until.h"

using qm_test::LinkRelay;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads exactly `size` bytes or fewer if the peer ends.
std::string readSome(int fd, size_t size)
{
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, &bytes[got], size - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Waits up to five seconds for fd to be readable (data, an end or an error).
bool readable(int fd, int timeout_ms = 5000)
{
    pollfd wait{fd, POLLIN, 0};
    return poll(&wait, 1, timeout_ms) == 1;
}

// The error a read on fd ends with once it is readable: ECONNRESET for a
// reset, 0 for an orderly end, -1 when bytes came instead.
int readError(int fd)
{
    char byte;
    const ssize_t n = read(fd, &byte, 1);
    return n == 0 ? 0 : n < 0 ? errno : -1;
}

TEST(LinkRelay, DelaysEachTurnAndCountsIt)
{
    qm_test::Listener target;
    LinkRelay::Options options;
    options.one_way_delay_ms = 40;
    LinkRelay relay(static_cast<unsigned>(target.port()), options);
    ASSERT_NE(0u, relay.port());
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(client, 0);
    const int server = target.accept();
    ASSERT_GE(server, 0);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(qm_test::sendAll(client, "ping"));
        ASSERT_EQ("ping", readSome(server, 4));
        ASSERT_TRUE(qm_test::sendAll(server, "pong"));
        ASSERT_EQ("pong", readSome(client, 4));
    }
    // Three round trips of 80 ms each, at the least.
    EXPECT_GE(secondsSince(start), 0.24);
    EXPECT_EQ(5u, relay.turns());
    EXPECT_EQ(1u, relay.connections());

    // An orderly end passes through as one, after the bytes before it.
    ASSERT_TRUE(qm_test::sendAll(client, "bye"));
    shutdown(client, SHUT_WR);
    EXPECT_EQ("bye", readSome(server, 100));
    close(server);
    EXPECT_EQ("", readSome(client, 1));
    close(client);
    const auto links = relay.links();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(LinkRelay::kToServer, links[0].first_end);
    EXPECT_EQ(15u, links[0].bytes[LinkRelay::kToServer]);
    EXPECT_EQ(12u, links[0].bytes[LinkRelay::kToClient]);
}

TEST(LinkRelay, PacesBulkToItsRate)
{
    qm_test::Listener target;
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 5;
    LinkRelay relay(static_cast<unsigned>(target.port()), options);
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(client, 0);
    const int server = target.accept();
    ASSERT_GE(server, 0);

    const size_t size = 2 * 1024 * 1024;
    const std::string data(size, 'x');
    std::thread writer([&] {
        qm_test::sendAll(server, data);
        close(server);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(size, readSome(client, size + 1).size());
    const double seconds = secondsSince(start);
    writer.join();
    close(client);
    // 2 MiB at 4 MiB/s is half a second; a loopback without the relay
    // takes milliseconds. Only the lower bound is firm.
    EXPECT_GE(seconds, 0.45);
    EXPECT_EQ(size, relay.forwarded(LinkRelay::kToClient));
}

// A threshold on the bytes the target sends: the connecting end gets exactly
// those bytes, then a reset; the target's end stays open the delay given,
// then is reset too.
TEST(LinkRelay, ResetsAtItsByteAndTheTargetLearnsLater)
{
    qm_test::Listener target;
    LinkRelay::Options options;
    options.reset_min = options.reset_max = 1000;
    options.reset_counted = LinkRelay::kToClient;
    options.target_reset_delay_ms = 300;
    LinkRelay relay(static_cast<unsigned>(target.port()), options);
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(client, 0);
    const int server = target.accept();
    ASSERT_GE(server, 0);

    // Bytes the other way do not count.
    ASSERT_TRUE(qm_test::sendAll(client, std::string(4000, 'c')));
    EXPECT_EQ(4000u, readSome(server, 4000).size());
    ASSERT_TRUE(qm_test::sendAll(server, std::string(5000, 's')));
    EXPECT_EQ(std::string(1000, 's'), readSome(client, 1000));
    ASSERT_TRUE(readable(client));
    EXPECT_EQ(ECONNRESET, readError(client));
    close(client);
    EXPECT_FALSE(readable(server, 50)) << "the target's end learnt of the reset at once";
    ASSERT_TRUE(readable(server));
    EXPECT_EQ(ECONNRESET, readError(server));
    close(server);
    EXPECT_EQ(1u, relay.resets());
    EXPECT_EQ(1000u, relay.forwarded(LinkRelay::kToClient));
}

// Silence swallows what is sent; an outage resets the open link and every
// new connection once its first bytes are in, and the target never sees
// those; after it, the relay forwards again.
TEST(LinkRelay, SilenceSwallowsAndAnOutageResets)
{
    qm_test::Listener target;
    LinkRelay relay(static_cast<unsigned>(target.port()), LinkRelay::Options());
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(client, 0);
    const int server = target.accept();
    ASSERT_GE(server, 0);

    relay.setSilent(true);
    ASSERT_TRUE(qm_test::sendAll(client, "lost"));
    ASSERT_TRUE(qm_test::waitUntil([&] { return relay.forwarded(LinkRelay::kToServer) == 4; }, 5000));
    EXPECT_FALSE(readable(server, 50));
    relay.setSilent(false);

    relay.setOutage(true);
    ASSERT_TRUE(readable(client));
    EXPECT_EQ(ECONNRESET, readError(client));
    ASSERT_TRUE(readable(server));
    EXPECT_EQ(ECONNRESET, readError(server));
    close(client);
    close(server);
    const int refused = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(refused, 0);
    ASSERT_TRUE(qm_test::sendAll(refused, "request"));
    ASSERT_TRUE(readable(refused));
    EXPECT_EQ(ECONNRESET, readError(refused));
    close(refused);
    EXPECT_EQ(1u, relay.outageResets());
    EXPECT_EQ(2u, relay.resets());

    relay.setOutage(false);
    const int again = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(again, 0);
    const int served = target.accept();
    ASSERT_GE(served, 0);
    ASSERT_TRUE(qm_test::sendAll(again, "ping"));
    EXPECT_EQ("ping", readSome(served, 4));
    EXPECT_EQ(2u, relay.connections());
    close(again);
    close(served);
}

}  // namespace
