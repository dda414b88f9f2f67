// The coalescing socket BIO with its sender thread engaged: bytes arrive
// whole and in order whatever the socket takes, a wait for the thread ends
// by its wake descriptor, a failed send comes back with its errno, a silent
// peer costs no CPU, and the thread ends with the BIO.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/bio.h>

#include "bio/ssl_bio.h"
#include "support/digest.h"
#include "support/thread_cpu.h"
#include "support/wait_until.h"

namespace {

const char* const kThreadName = "qm-tlssnd-test";

struct SocketPair {
    int fd[2] = {-1, -1};
    explicit SocketPair(int send_buffer)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
            return;
        for (int f : fd)
            ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) | O_NONBLOCK);
        ::setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof(send_buffer));
    }
    ~SocketPair() { closePeer(); if (fd[0] >= 0) ::close(fd[0]); }
    void closePeer()
    {
        if (fd[1] >= 0)
            ::close(fd[1]);
        fd[1] = -1;
    }
};

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

// Reads everything the peer gets until want bytes or 10 s, on a thread of
// its own, now and then pausing so that the sender meets a full socket.
struct Reader {
    std::string got;
    std::thread thread;
    Reader(int fd, size_t want)
        : thread([this, fd, want] {
              char chunk[8192];
              size_t reads = 0;
              while (got.size() < want) {
                  pollfd p{fd, POLLIN, 0};
                  if (::poll(&p, 1, 10000) <= 0)
                      return;  // the test fails on the count
                  const ssize_t n = ::recv(fd, chunk, (++reads % 7 == 0) ? 100 : sizeof(chunk), 0);
                  if (n == 0)
                      return;
                  if (n > 0)
                      got.append(chunk, static_cast<size_t>(n));
              }
          })
    {
    }
    ~Reader()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Waits (bounded) for the thread's word after a retry: true when one came.
bool waitForSender(BIO* bio)
{
    if (!qelt::waitForSocketBioSender(bio))
        return true;  // nothing held: the retry was the loop's own socket
    pollfd p{qelt::socketBioSenderWakeFd(bio), POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1)
        return false;
    qelt::drainSocketBioSenderWake(bio);
    return true;
}

// Writes all of data as TLS would: a retry waits for the sender (or the
// socket) and writes the same bytes again.
::testing::AssertionResult writeAll(BIO* bio, const std::string& data, size_t piece)
{
    size_t done = 0;
    while (done < data.size()) {
        const int n = static_cast<int>(std::min(piece, data.size() - done));
        const int r = BIO_write(bio, data.data() + done, n);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (!BIO_should_retry(bio))
            return ::testing::AssertionFailure() << "write failed, errno " << errno;
        if (!waitForSender(bio))
            return ::testing::AssertionFailure() << "no word from the sender after " << done << " bytes";
        pollfd p{-1, 0, 0};
        BIO_get_fd(bio, &p.fd);
        p.events = POLLOUT;
        ::poll(&p, 1, 1000);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult flushAll(BIO* bio)
{
    bool retried_with_nothing_pending = false;
    for (const qm_test::Deadline deadline; !deadline.expired();) {
        if (BIO_flush(bio) == 1)
            return BIO_wpending(bio) == 0 ? ::testing::AssertionSuccess()
                                          : ::testing::AssertionFailure() << "flushed with bytes pending";
        if (!BIO_should_retry(bio))
            return ::testing::AssertionFailure() << "flush failed, errno " << errno;
        if (BIO_wpending(bio) <= 0) {
            // The thread may send its last bytes between the flush that saw
            // them and this look; the flush after that must then succeed.
            if (retried_with_nothing_pending)
                return ::testing::AssertionFailure() << "a retry with nothing pending, twice";
            retried_with_nothing_pending = true;
            continue;
        }
        retried_with_nothing_pending = false;
        if (!waitForSender(bio))
            return ::testing::AssertionFailure() << "no word from the sender while flushing";
        pollfd p{-1, POLLOUT, 0};
        BIO_get_fd(bio, &p.fd);
        ::poll(&p, 1, 1000);
    }
    return ::testing::AssertionFailure() << "flush never ended in " << qm_test::kWaitMs << " ms";
}

bool senderThreadExists()
{
    for (const auto& thread : qm_test::threadNames())
        if (thread.second == kThreadName)
            return true;
    return false;
}

// A joined thread can still be listed under /proc for a moment, until the
// kernel has reaped it: its end is waited for, by a deadline.
bool senderThreadGone()
{
    return qm_test::waitUntil([] { return !senderThreadExists(); }, qm_test::scaledMs(10000));
}

} // namespace

// Engaged, disengaged with bytes still held, engaged again: whatever the
// socket and the reader take at a time, the peer gets every byte in order,
// and a flush says 1 only once nothing waits anywhere.
TEST(QeltSocketSender, BytesArriveWholeInOrderAcrossEngagingAndDisengaging)
{
    struct Case {
        const char* name;
        int send_buffer;
        size_t piece;  // bytes per write, as TLS records come
    };
    const Case cases[] = {
        {"records, small socket", 8192, 16 * 1024 + 29},
        {"records, large socket", 1 << 20, 16 * 1024 + 29},
        {"odd pieces larger than a buffer", 8192, 300 * 1024 + 1},
        {"tiny pieces", 4096, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair(c.send_buffer);
        ASSERT_GE(pair.fd[0], 0);
        BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 64 * 1024));
        ASSERT_TRUE(bio);
        const std::string a = pattern(3 * 1024 * 1024 + 11, 1), b = pattern(200 * 1024 + 5, 2),
                          d = pattern(2 * 1024 * 1024 + 3, 3);
        const size_t tiny = c.piece < 64 ? 64 * 1024 : 0;  // keep the tiny case short
        const std::string all = (tiny ? a.substr(0, tiny) : a) + b + (tiny ? d.substr(0, tiny) : d);
        Reader reader(pair.fd[1], all.size());

        ASSERT_TRUE(qelt::engageSocketBioSender(bio.get(), true, kThreadName));
        ASSERT_TRUE(writeAll(bio.get(), tiny ? a.substr(0, tiny) : a, c.piece));
        // Disengaged with the thread's buffers full: the loop's own bytes go
        // behind them.
        EXPECT_FALSE(qelt::engageSocketBioSender(bio.get(), false, kThreadName));
        ASSERT_TRUE(writeAll(bio.get(), b, c.piece));
        ASSERT_TRUE(flushAll(bio.get()));
        ASSERT_TRUE(qelt::engageSocketBioSender(bio.get(), true, kThreadName));
        ASSERT_TRUE(writeAll(bio.get(), tiny ? d.substr(0, tiny) : d, c.piece));
        ASSERT_TRUE(flushAll(bio.get()));
        EXPECT_EQ(0, BIO_wpending(bio.get()));
        EXPECT_EQ(0, qelt::socketBioBacklog(bio.get()));
        reader.thread.join();
        ASSERT_EQ(all.size(), reader.got.size());
        EXPECT_EQ(qm_test::sha256Hex(all), qm_test::sha256Hex(reader.got)) << "bytes differ or are out of order";
    }
}

// A peer gone while the thread holds bytes: the next flush and the next
// write fail with the send's errno (no retry), and the bytes that never
// left still count as pending, so that no caller takes them for sent.
TEST(QeltSocketSender, FailedSendIsReportedWithItsErrnoAndNothingCountsAsSent)
{
    SocketPair pair(8192);
    ASSERT_GE(pair.fd[0], 0);
    BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 64 * 1024));
    ASSERT_TRUE(bio);
    ASSERT_TRUE(qelt::engageSocketBioSender(bio.get(), true, kThreadName));
    const std::string a = pattern(96 * 1024, 4);
    ASSERT_EQ(static_cast<int>(a.size()) - 32 * 1024, BIO_write(bio.get(), a.data(), static_cast<int>(a.size()) - 32 * 1024));
    ASSERT_EQ(32 * 1024, BIO_write(bio.get(), a.data() + 64 * 1024, 32 * 1024));
    EXPECT_EQ(-1, BIO_flush(bio.get()));
    EXPECT_TRUE(BIO_should_retry(bio.get())) << "the thread holds bytes the peer does not read";
    ASSERT_TRUE(qelt::waitForSocketBioSender(bio.get()));

    pair.closePeer();
    pollfd p{qelt::socketBioSenderWakeFd(bio.get()), POLLIN, 0};
    ASSERT_EQ(1, ::poll(&p, 1, 10000)) << "the failure wakes the waiting loop";
    qelt::drainSocketBioSenderWake(bio.get());

    errno = 0;
    EXPECT_EQ(-1, BIO_flush(bio.get()));
    EXPECT_FALSE(BIO_should_retry(bio.get()));
    EXPECT_EQ(EPIPE, errno);
    errno = 0;
    EXPECT_EQ(-1, BIO_write(bio.get(), a.data(), 100));
    EXPECT_FALSE(BIO_should_retry(bio.get()));
    EXPECT_EQ(EPIPE, errno);
    EXPECT_GT(BIO_wpending(bio.get()), 0);
    EXPECT_FALSE(qelt::waitForSocketBioSender(bio.get())) << "nothing more will come from the thread";
}

// A peer that stops reading mid-stream: the thread waits in bounded polls
// without spinning, and ends (bytes dropped) with the BIO; a finish with
// time bound says whether all went.
TEST(QeltSocketSender, SilentPeerCostsNoCpuAndTheThreadEndsWithTheBio)
{
    SocketPair pair(8192);
    ASSERT_GE(pair.fd[0], 0);
    {
        BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 64 * 1024));
        ASSERT_TRUE(bio);
        ASSERT_TRUE(qelt::engageSocketBioSender(bio.get(), true, kThreadName));
        EXPECT_TRUE(senderThreadExists());
        // Far more than every buffer holds, whatever their number.
        const std::string a = pattern(4 * 1024 * 1024, 5);
        size_t done = 0;
        while (done < a.size()) {
            const int r = BIO_write(bio.get(), a.data() + done, 16384);
            if (r <= 0)
                break;
            done += static_cast<size_t>(r);
        }
        ASSERT_TRUE(BIO_should_retry(bio.get())) << "every buffer is held";
        ASSERT_TRUE(qelt::waitForSocketBioSender(bio.get()));

        const auto before = qm_test::threadCpuSeconds();
        // Nothing is to come while the peer reads nothing: this wait runs
        // its full bound, the window in which CPU is measured.
        pollfd p{qelt::socketBioSenderWakeFd(bio.get()), POLLIN, 0};
        EXPECT_EQ(0, ::poll(&p, 1, 600));
        const auto after = qm_test::threadCpuSeconds();
        EXPECT_LT(qm_test::busiestThreadCpu(before, after), 0.05) << "a thread spins while the peer is silent";

        EXPECT_FALSE(qelt::endSocketBioSender(bio.get(), 100)) << "the held bytes could not leave";
        EXPECT_TRUE(senderThreadGone()) << "the thread outlived its end";
        EXPECT_TRUE(qelt::engageSocketBioSender(bio.get(), true, kThreadName)) << "a new thread after an end";
        EXPECT_TRUE(senderThreadExists());
    }
    EXPECT_TRUE(senderThreadGone()) << "the thread outlived its BIO";
}
