// The link relay the transfer tests stand on: it must delay, pace, reset,
// fall silent and count like the link it stands for, or the tests that use
// it prove nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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

// The stream the long tests send: byte i of it is streamByte(i), with a
// period no chunk size divides, so that a chunk lost, doubled or moved shows.
char streamByte(uint64_t i)
{
    const uint64_t period = 1000003;
    const uint64_t x = (i % period) * 2654435761ull;
    return static_cast<char>(x >> 16);
}

// No read or write on fd waits more than 20 s: a relay that stops moving
// fails the test instead of hanging it.
void boundWaits(int fd)
{
    timeval limit{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// Sends `size` bytes of the stream from `from` on a thread of its own, then
// ends its side.
std::thread sendStream(int from, uint64_t size)
{
    return std::thread([from, size] {
        std::vector<char> block(256 * 1024);
        for (uint64_t sent = 0; sent < size;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - sent));
            for (size_t i = 0; i < n; ++i)
                block[i] = streamByte(sent + i);
            const ssize_t put = send(from, block.data(), n, MSG_NOSIGNAL);
            if (put <= 0)
                return;  // the relay cut the link: what came through is checked
            sent += static_cast<uint64_t>(put);
        }
        shutdown(from, SHUT_WR);
    });
}

// What one end received of the stream: how many bytes, how many of them
// were not the stream's own at their place, and how far the arrivals ran
// ahead of a pace (bytes more than `bytes_per_s` allows since `start`).
struct Received {
    uint64_t bytes = 0;
    uint64_t wrong = 0;
    double most_ahead = 0;
    int error = 0;  // of the read that ended it: 0 for an orderly end
};

// Reads until the stream ends or, with `until`, until that many bytes are
// in; `got` goes on from what an earlier call received.
void receiveStream(int fd, uint64_t bytes_per_s, std::chrono::steady_clock::time_point start, Received& got,
                   uint64_t until = UINT64_MAX)
{
    std::vector<char> block(1024 * 1024);
    while (got.bytes < until) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), until - got.bytes));
        const ssize_t n = recv(fd, block.data(), want, 0);
        if (n <= 0) {
            got.error = n == 0 ? 0 : errno;
            return;
        }
        for (ssize_t i = 0; i < n; ++i)
            got.wrong += block[static_cast<size_t>(i)] != streamByte(got.bytes + static_cast<uint64_t>(i)) ? 1 : 0;
        got.bytes += static_cast<uint64_t>(n);
        if (bytes_per_s != 0)
            got.most_ahead = std::max(got.most_ahead, got.bytes - bytes_per_s * secondsSince(start));
    }
}

Received receiveStream(int fd, uint64_t bytes_per_s, std::chrono::steady_clock::time_point start)
{
    Received got;
    receiveStream(fd, bytes_per_s, start, got);
    return got;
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

// A paced line never runs ahead of its pace, at a slow pace (16 KiB chunks
// copied through the relay) as at 10 Gbit/s (chunks of a slice, spliced):
// whenever bytes arrive, they are at most what the pace allows since the
// first was sent, plus the relay's one slice of catching up and a chunk.
// Every byte arrives, in its place. How close to the pace the line comes is
// the bench's to say (bench/link_relay --measure), not a test's.
TEST(LinkRelay, PacedBytesNeverRunAheadOfThePace)
{
    struct Row {
        const char* name;
        uint64_t bytes_per_s;
        uint64_t size;
    };
    const Row rows[] = {
        {"400 Mbit/s", 50000000, 12 * 1024 * 1024},
        {"1 Gbit/s", 125000000, 32 * 1024 * 1024},
        {"10 Gbit/s", 1250000000, 256 * 1024 * 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::Listener target;
        LinkRelay::Options options;
        options.bytes_per_s = row.bytes_per_s;
        LinkRelay relay(static_cast<unsigned>(target.port()), options);
        const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
        ASSERT_GE(client, 0);
        const int server = target.accept();
        ASSERT_GE(server, 0);
        boundWaits(client);
        boundWaits(server);

        const auto start = std::chrono::steady_clock::now();
        std::thread writer = sendStream(client, row.size);
        const Received got = receiveStream(server, row.bytes_per_s, start);
        writer.join();
        close(client);
        close(server);
        EXPECT_EQ(0, got.error);
        EXPECT_EQ(row.size, got.bytes);
        EXPECT_EQ(0u, got.wrong);
        // One slice of 200 us and one chunk of at most a slice, or 16 KiB.
        const double allowance = row.bytes_per_s * 400e-6 + 16384;
        EXPECT_LE(got.most_ahead, allowance);
        EXPECT_EQ(row.size, relay.forwarded(LinkRelay::kToServer));
    }
}

// The delay holds from a LAN's 0.1 ms each way to a WAN's, with a pace and
// without one: no round trip is shorter than the two delays.
TEST(LinkRelay, EveryRoundTripTakesItsDelay)
{
    struct Row {
        const char* name;
        unsigned one_way_ms;
        unsigned one_way_us;
        uint64_t bytes_per_s;
    };
    const Row rows[] = {
        {"LAN", 0, 100, 0},
        {"LAN at 10 Gbit/s", 0, 100, 1250000000},
        {"WAN at 400 Mbit/s", 15, 0, 50000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qm_test::Listener target;
        LinkRelay::Options options;
        options.one_way_delay_ms = row.one_way_ms;
        options.one_way_delay_us = row.one_way_us;
        options.bytes_per_s = row.bytes_per_s;
        LinkRelay relay(static_cast<unsigned>(target.port()), options);
        const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
        ASSERT_GE(client, 0);
        const int server = target.accept();
        ASSERT_GE(server, 0);
        boundWaits(client);
        boundWaits(server);
        const double asked = 2 * (row.one_way_ms * 1e-3 + row.one_way_us * 1e-6);
        double shortest = 1e9;
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(qm_test::sendAll(client, "ping"));
            ASSERT_EQ("ping", readSome(server, 4));
            ASSERT_TRUE(qm_test::sendAll(server, "pong"));
            ASSERT_EQ("pong", readSome(client, 4));
            shortest = std::min(shortest, secondsSince(start));
        }
        EXPECT_GE(shortest, asked);
        close(client);
        close(server);
    }
}

// A cut in the middle of a fast stream: the receiving end gets exactly the
// bytes before the threshold, in their place, then a reset, even when it
// reads them only after the relay took them all; on a spliced line, a paced
// one and one with a delay, whose bytes wait in different queues.
TEST(LinkRelay, CutMidStreamDeliversExactlyTheBytesBeforeIt)
{
    struct Row {
        const char* name;
        uint64_t bytes_per_s;
        unsigned one_way_delay_us;
    };
    const Row rows[] = {
        {"not paced", 0, 0},
        {"10 Gbit/s", 1250000000, 0},
        {"10 Gbit/s with a LAN's delay", 1250000000, 100},
        {"400 Mbit/s", 50000000, 0},
        {"not paced with a delay", 0, 5000},
    };
    const uint64_t threshold = 5 * 1024 * 1024 + 12345;
    // Bytes before the threshold the reader takes only once the relay has
    // taken the threshold's: more than the reader's small window holds, less
    // than that and the relay's queue and socket hold together.
    const uint64_t late = 192 * 1024;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int target_port = 0;
        const int listener = qm_test::listenLoopback(target_port, 16, 64 * 1024);
        ASSERT_GE(listener, 0);
        LinkRelay::Options options;
        options.bytes_per_s = row.bytes_per_s;
        options.one_way_delay_us = row.one_way_delay_us;
        options.reset_min = options.reset_max = threshold;
        options.reset_counted = LinkRelay::kToServer;
        LinkRelay relay(static_cast<unsigned>(target_port), options);
        const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
        ASSERT_GE(client, 0);
        const int server = ::accept(listener, nullptr, nullptr);
        close(listener);
        ASSERT_GE(server, 0);
        boundWaits(client);
        boundWaits(server);

        std::thread writer = sendStream(client, 4 * threshold);
        Received got;
        receiveStream(server, 0, std::chrono::steady_clock::now(), got, threshold - late);
        EXPECT_TRUE(qm_test::waitUntil([&] { return relay.forwarded(LinkRelay::kToServer) == threshold; }, 20000));
        receiveStream(server, 0, std::chrono::steady_clock::now(), got);
        writer.join();
        close(client);
        close(server);
        EXPECT_EQ(threshold, got.bytes);
        EXPECT_EQ(0u, got.wrong);
        EXPECT_EQ(ECONNRESET, got.error);
        EXPECT_EQ(1u, relay.resets());
        EXPECT_EQ(threshold, relay.forwarded(LinkRelay::kToServer));
    }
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

// A threshold past the answer: what the connecting end says first and the
// target's answer do not count, however long the link then waits; the
// bytes after the answer, both ways, do, and the link ends in order at the
// threshold's byte when asked to.
TEST(LinkRelay, AThresholdPastTheAnswerCountsOnlyWhatFollowsIt)
{
    qm_test::Listener target;
    LinkRelay::Options options;
    options.reset_min = options.reset_max = 600;
    options.threshold_past_answer = true;
    options.threshold_closes_cleanly = true;
    LinkRelay relay(static_cast<unsigned>(target.port()), options);
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(client, 0);
    const int server = target.accept();
    ASSERT_GE(server, 0);

    const std::string request(300, 'q');
    const std::string answer(60, 'a');
    ASSERT_TRUE(qm_test::sendAll(client, request));
    EXPECT_EQ(request, readSome(server, request.size()));
    ASSERT_TRUE(qm_test::sendAll(server, answer));
    EXPECT_EQ(answer, readSome(client, answer.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(qm_test::sendAll(client, std::string(400, 'c')));
    EXPECT_EQ(400u, readSome(server, 400).size());
    ASSERT_TRUE(qm_test::sendAll(server, std::string(1000, 's')));
    EXPECT_EQ(std::string(200, 's'), readSome(client, 1000));
    ASSERT_TRUE(readable(client));
    EXPECT_EQ(0, readError(client)) << "not ended in order";
    close(client);
    close(server);
    EXPECT_EQ(1u, relay.resets());
    EXPECT_EQ(answer.size() + 200, relay.forwarded(LinkRelay::kToClient));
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

    // Bytes before the silence pass (through the kernel pipe on this
    // unpaced line), and the link outlives the silence.
    ASSERT_TRUE(qm_test::sendAll(client, "heard"));
    ASSERT_TRUE(readable(server));
    EXPECT_EQ("heard", readSome(server, 5));
    relay.setSilent(true);
    ASSERT_TRUE(qm_test::sendAll(client, "lost"));
    ASSERT_TRUE(qm_test::waitUntil([&] { return relay.forwarded(LinkRelay::kToServer) == 9; }, 5000));
    EXPECT_FALSE(readable(server, 50));
    relay.setSilent(false);
    ASSERT_TRUE(qm_test::sendAll(client, "back"));
    ASSERT_TRUE(readable(server));
    EXPECT_EQ("back", readSome(server, 4));
    EXPECT_EQ(0u, relay.resets());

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

// How an outage ends links is switched between outages: with an orderly
// close (FIN) at both ends and for new connections, then with resets again.
TEST(LinkRelay, AnOutageClosesCleanlyOrResetsAsLastSet)
{
    qm_test::Listener target;
    LinkRelay relay(static_cast<unsigned>(target.port()), LinkRelay::Options());
    const struct {
        bool clean;
        int error;
    } kOutages[] = {{true, 0}, {false, ECONNRESET}};
    for (const auto& outage : kOutages) {
        SCOPED_TRACE(outage.clean ? "clean closes" : "resets");
        const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
        ASSERT_GE(client, 0);
        const int server = target.accept();
        ASSERT_GE(server, 0);
        ASSERT_TRUE(qm_test::sendAll(client, "up"));
        ASSERT_TRUE(readable(server));
        EXPECT_EQ("up", readSome(server, 2));

        relay.setOutageClosesCleanly(outage.clean);
        relay.setOutage(true);
        ASSERT_TRUE(readable(client));
        EXPECT_EQ(outage.error, readError(client));
        ASSERT_TRUE(readable(server));
        EXPECT_EQ(outage.error, readError(server));
        const int refused = qm_test::connectLoopback(static_cast<int>(relay.port()));
        ASSERT_GE(refused, 0);
        ASSERT_TRUE(qm_test::sendAll(refused, "request"));
        ASSERT_TRUE(readable(refused));
        EXPECT_EQ(outage.error, readError(refused));
        relay.setOutage(false);
        close(refused);
        close(client);
        close(server);
    }
}

// A hold asked for one link by its connecting end's port: that link's
// answers from then on are held their time and lost with the link, which is
// reset; another link goes on untouched, and a port of no link holds nothing.
TEST(LinkRelay, AHoldAskedByPortKeepsThatLinksAnswersThenResetsIt)
{
    qm_test::Listener target;
    LinkRelay relay(static_cast<unsigned>(target.port()), LinkRelay::Options());
    const int held_client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(held_client, 0);
    const int held_server = target.accept();
    ASSERT_GE(held_server, 0);
    const int other_client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    ASSERT_GE(other_client, 0);
    const int other_server = target.accept();
    ASSERT_GE(other_server, 0);
    sockaddr_in own{};
    socklen_t size = sizeof own;
    ASSERT_EQ(0, getsockname(held_client, reinterpret_cast<sockaddr*>(&own), &size));
    // Answered before the hold: delivered.
    ASSERT_TRUE(qm_test::sendAll(held_server, "before"));
    ASSERT_TRUE(readable(held_client));
    EXPECT_EQ("before", readSome(held_client, 6));

    relay.holdLinkFrom(1, LinkRelay::kToClient, 600);  // no link's port
    relay.holdLinkFrom(ntohs(own.sin_port), LinkRelay::kToClient, 600);
    ASSERT_TRUE(qm_test::waitUntil([&] { return relay.linksHeld() == 1; }, 5000));
    const auto held_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(qm_test::sendAll(held_server, "held"));
    ASSERT_TRUE(qm_test::sendAll(other_server, "free"));
    ASSERT_TRUE(readable(other_client));
    EXPECT_EQ("free", readSome(other_client, 4));
    // The other way is not held.
    ASSERT_TRUE(qm_test::sendAll(held_client, "ask"));
    ASSERT_TRUE(readable(held_server));
    EXPECT_EQ("ask", readSome(held_server, 3));
    ASSERT_TRUE(readable(held_client));
    EXPECT_EQ(ECONNRESET, readError(held_client)) << "the held answer came through";
    EXPECT_GE(secondsSince(held_at), 0.5);
    EXPECT_EQ(1u, relay.linksHeld());
    for (int fd : {held_client, held_server, other_client, other_server})
        close(fd);
}

}  // namespace
