// The socket reader thread behind the coalescing BIO: the BIO's reads hand
// out the socket's bytes in order whether the thread reads them or not, and
// the end of input or a reset comes after the last byte, as from the socket.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/bio.h>

#include "bio/socket_reader.h"
#include "bio/ssl_bio.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace {

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    std::mt19937 random(seed);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(random());
    return s;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Sends all of bytes on a blocking socket from a thread of its own.
struct Writer {
    std::thread thread;
    Writer(int fd, const std::string& bytes, std::function<void()> then = std::function<void()>())
    {
        thread = std::thread([fd, &bytes, then] {
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (r <= 0)
                    return;
                sent += static_cast<size_t>(r);
            }
            if (then)
                then();
        });
    }
    ~Writer() { thread.join(); }
};

// What the BIO answered last: bytes read into got, or the end (0) or a
// failure (-1 with its errno) once "would block" is over.
struct Outcome {
    long r = 0;
    int error = 0;
    bool timed_out = false;
};

// Reads through the BIO in steps of varying length until it says something
// else than bytes or "would block"; a "would block" waits for the reader's
// wake descriptor or the socket (the thread may be stopped), at most 20 s.
Outcome readUntilEnd(BIO* bio, qelt::SocketReader& reader, int fd, std::string& got, unsigned seed,
                     const std::function<void(size_t)>& after_read = std::function<void(size_t)>())
{
    std::mt19937 random(seed);
    std::string chunk(300 * 1024, '\0');
    for (;;) {
        const int len = 1 + static_cast<int>(random() % chunk.size());
        errno = 0;
        const int r = BIO_read(bio, &chunk[0], len);
        if (r > 0) {
            got.append(chunk.data(), static_cast<size_t>(r));
            if (after_read)
                after_read(got.size());
            continue;
        }
        if (r < 0 && BIO_should_retry(bio)) {
            pollfd fds[2] = {{reader.wakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(fds, reader.started() ? 1 : 2, 20000) <= 0)
                return Outcome{r, errno, true};
            reader.clearWake();
            continue;
        }
        return Outcome{r, errno, false};
    }
}

struct EndRow {
    const char* name;
    bool reset;
};

void PrintTo(const EndRow& row, std::ostream* os)
{
    *os << row.name;
}

class SocketReaderEnd : public testing::TestWithParam<EndRow> {};

// Four megabytes through a ring of 96 KiB (the thread waits for room again
// and again), then the sender closes or resets the connection once all its
// bytes are in the receiver's kernel: the BIO gives every byte, then the
// end (with the BIO's end-of-input flag) or ECONNRESET, as the socket would.
TEST_P(SocketReaderEnd, EveryByteThenTheEndAsFromTheSocket)
{
    const EndRow row = GetParam();
    qm_test::TcpPair pair;
    setNonBlocking(pair.server);
    const std::string sent = pattern(4 * 1024 * 1024 + 777, 5);
    qelt::SocketReader reader(pair.server, 96 * 1024);
    ASSERT_TRUE(reader.valid());
    BioPtr bio(qelt::newCoalescingSocketBio(pair.server, 4096));
    ASSERT_TRUE(qelt::attachSocketReader(bio.get(), &reader));
    ASSERT_TRUE(reader.start());

    std::string got;
    Outcome outcome;
    {
        const int client = pair.client;
        Writer writer(client, sent, [client, &row] {
            // Only once the peer's kernel holds every byte: a reset drops
            // what is still on the way.
            qm_test::waitUntil(
                [client] {
                    int queued = 0;
                    return ::ioctl(client, SIOCOUTQ, &queued) == 0 && queued == 0;
                },
                20000);
            if (row.reset) {
                linger hard{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            }
            ::close(client);
        });
        pair.client = -1;
        outcome = readUntilEnd(bio.get(), reader, pair.server, got, 11);
    }
    ASSERT_FALSE(outcome.timed_out) << got.size() << " bytes read";
    ASSERT_EQ(sent.size(), got.size());
    EXPECT_TRUE(sent == got) << "bytes differ";
    if (row.reset) {
        EXPECT_EQ(-1, outcome.r);
        EXPECT_EQ(ECONNRESET, outcome.error);
        EXPECT_FALSE(BIO_should_retry(bio.get()));
    } else {
        EXPECT_EQ(0, outcome.r);
        EXPECT_EQ(1, BIO_eof(bio.get()));
    }
    // Told once: the next read is the socket's own answer again, and the
    // thread has ended by itself.
    EXPECT_FALSE(reader.reading());
    EXPECT_FALSE(reader.holdsInput());
    char byte = 0;
    EXPECT_LE(BIO_read(bio.get(), &byte, 1), 0);
    reader.stop();
}

INSTANTIATE_TEST_SUITE_P(Ends, SocketReaderEnd, testing::Values(EndRow{"close", false}, EndRow{"reset", true}),
                         [](const testing::TestParamInfo<EndRow>& info) { return std::string(info.param.name); });

// The owner starts and stops the thread at random points while the stream
// flows: what the ring holds when the thread stops is read before the
// socket, and a restarted thread appends behind it. Eight megabytes arrive
// in order, and the end behind them. With reads staged for TLS, the stage
// takes the socket back each time the thread has stopped and its ring is
// empty (else every record after a fast spell is moved as before), and
// what it holds goes before a restarted thread's bytes.
TEST(SocketReader, StartedAndStoppedAtRandomTheBytesStayInOrder)
{
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "staged" : "straight from the socket");
        qm_test::TcpPair pair;
        setNonBlocking(pair.server);
        const std::string sent = pattern(8 * 1024 * 1024 + 13, 9);
        qelt::SocketReader reader(pair.server, 256 * 1024);
        BioPtr bio(qelt::newCoalescingSocketBio(pair.server, 4096));
        if (staged) {
            ASSERT_TRUE(qelt::stageSocketBioReads(bio.get(), 256 * 1024));
        }
        ASSERT_TRUE(qelt::attachSocketReader(bio.get(), &reader));

        std::mt19937 random(3);
        size_t next_toggle = 0;
        int starts = 0;
        int staged_while_stopped = 0;
        std::string got;
        Outcome outcome;
        {
            const int client = pair.client;
            Writer writer(client, sent, [client] { ::shutdown(client, SHUT_WR); });
            outcome = readUntilEnd(bio.get(), reader, pair.server, got, 17, [&](size_t have) {
                if (!reader.started() && BIO_pending(bio.get()) > 0)
                    ++staged_while_stopped;
                if (have < next_toggle)
                    return;
                next_toggle = have + random() % (512 * 1024);
                if (reader.started()) {
                    reader.stop();
                } else if (reader.start()) {
                    ++starts;
                }
            });
        }
        ASSERT_FALSE(outcome.timed_out) << got.size() << " bytes read";
        EXPECT_EQ(0, outcome.r);
        ASSERT_EQ(sent.size(), got.size());
        EXPECT_TRUE(sent == got) << "bytes differ";
        EXPECT_GE(starts, 5);
        if (staged) {
            EXPECT_GT(staged_while_stopped, 0) << "the stage never read the socket after the thread stopped";
        }
        reader.stop();
    }
}

// A silent peer: the thread waits in poll and a stop ends it at once, the
// destructor too; no wait of its own holds the owner.
TEST(SocketReader, StopEndsAThreadWaitingForASilentPeer)
{
    qm_test::TcpPair pair;
    setNonBlocking(pair.server);
    const uint64_t started_before = qelt::SocketReader::threadsStarted();
    {
        qelt::SocketReader reader(pair.server, 64 * 1024);
        ASSERT_TRUE(reader.start());
        EXPECT_FALSE(reader.start()) << "one thread at a time";
        char byte = 0;
        errno = 0;
        EXPECT_EQ(-1, reader.read(&byte, 1));
        EXPECT_EQ(EAGAIN, errno);
        reader.stop();
        EXPECT_FALSE(reader.started());
        // A byte sent while no thread runs is the socket's again.
        ASSERT_EQ(1, ::send(pair.client, "x", 1, 0));
        ASSERT_TRUE(qm_test::waitUntil([&] { return reader.read(&byte, 1) == 1; }, 20000));
        EXPECT_EQ('x', byte);
        ASSERT_TRUE(reader.start());
    }  // the destructor stops the second thread
    EXPECT_EQ(started_before + 2, qelt::SocketReader::threadsStarted());
}

} // namespace
