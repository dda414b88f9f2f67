// The coalescing socket BIO: what TLS writes waits for a flush, leaves in
// order, and survives a socket that is full.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/bio.h>

#include "bio/ssl_bio.h"

namespace {

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) == 0)
            for (int f : fd)
                ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
    // Everything the peer can read now.
    std::string drain() const
    {
        std::string got;
        char chunk[65536];
        ssize_t n;
        while ((n = ::recv(fd[1], chunk, sizeof(chunk), 0)) > 0)
            got.append(chunk, static_cast<size_t>(n));
        return got;
    }
};

std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

} // namespace

// Writes that fit wait for the flush and then arrive whole and in order; a
// write that fills the room sends what was held first; one larger than the
// room goes straight out behind it.
TEST(QeltCoalescingBio, HeldUntilFlushedAndSentInOrder)
{
    SocketPair pair;
    ASSERT_GE(pair.fd[0], 0);
    BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 4096));
    ASSERT_TRUE(bio);
    int fd = -1;
    EXPECT_EQ(pair.fd[0], BIO_get_fd(bio.get(), &fd));
    EXPECT_EQ(pair.fd[0], fd);

    const std::string a = pattern(1000, 1), b = pattern(2000, 2), c = pattern(1500, 3), d = pattern(9000, 4);
    ASSERT_EQ(1000, BIO_write(bio.get(), a.data(), 1000));
    ASSERT_EQ(2000, BIO_write(bio.get(), b.data(), 2000));
    EXPECT_EQ(3000u, BIO_wpending(bio.get()));
    EXPECT_EQ("", pair.drain()) << "nothing leaves before the flush";

    // 3000 + 1500 exceed the room: the held 3000 go, the 1500 wait.
    ASSERT_EQ(1500, BIO_write(bio.get(), c.data(), 1500));
    EXPECT_EQ(1500u, BIO_wpending(bio.get()));
    EXPECT_EQ(a + b, pair.drain());

    // Larger than the room: the held bytes first, then these, unheld.
    ASSERT_EQ(9000, BIO_write(bio.get(), d.data(), 9000));
    EXPECT_EQ(0u, BIO_wpending(bio.get()));
    EXPECT_EQ(c + d, pair.drain());

    EXPECT_EQ(1, BIO_flush(bio.get())) << "an empty flush succeeds";
}

// A peer that stops reading: writes end in a retry, a flush keeps what the
// socket refused (asking for a retry), and once the peer reads again every
// byte arrives exactly once.
TEST(QeltCoalescingBio, FullSocketKeepsHeldBytesForRetry)
{
    SocketPair pair;
    ASSERT_GE(pair.fd[0], 0);
    const int small = 4096;
    ::setsockopt(pair.fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 16384));
    ASSERT_TRUE(bio);

    std::string written;
    bool refused = false;
    for (unsigned i = 0; i < 10000 && !refused; ++i) {
        const std::string chunk = pattern(3000, i);
        const int r = BIO_write(bio.get(), chunk.data(), static_cast<int>(chunk.size()));
        if (r < 0) {
            refused = true;
            EXPECT_TRUE(BIO_should_retry(bio.get()));
            EXPECT_TRUE(BIO_should_write(bio.get()));
        } else {
            ASSERT_EQ(3000, r);
            written += chunk;
        }
    }
    ASSERT_TRUE(refused) << "the socket never filled";
    const long held = BIO_wpending(bio.get());
    EXPECT_GT(held, 0);
    EXPECT_LE(BIO_flush(bio.get()), 0);
    EXPECT_TRUE(BIO_should_retry(bio.get()));
    EXPECT_EQ(held, BIO_wpending(bio.get()));

    std::string got;
    for (int round = 0; round < 10000 && BIO_wpending(bio.get()) > 0; ++round) {
        got += pair.drain();
        BIO_flush(bio.get());
    }
    EXPECT_EQ(0, BIO_wpending(bio.get()));
    got += pair.drain();
    EXPECT_EQ(written.size(), got.size());
    EXPECT_TRUE(written == got) << "bytes lost, doubled or out of order";
}

// A send cut short leaves the held bytes behind a gap at the front of the
// room; a write that fits only once they move to the front moves them, and
// every byte reaches the peer once, in order.
TEST(QeltCoalescingBio, HeldBytesMovedToTheFrontKeepTheirOrder)
{
    SocketPair pair;
    ASSERT_GE(pair.fd[0], 0);
    const int small = 4096;
    ::setsockopt(pair.fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    const size_t room = 16384;
    BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], room));
    ASSERT_TRUE(bio);

    // Five writes wait in the room; the sixth overflows it, and the socket
    // takes only part of the held bytes before it is full.
    std::string written;
    for (unsigned i = 0; i < 5; ++i) {
        const std::string chunk = pattern(3000, i);
        ASSERT_EQ(3000, BIO_write(bio.get(), chunk.data(), 3000));
        written += chunk;
    }
    const std::string refused = pattern(3000, 5);
    ASSERT_EQ(-1, BIO_write(bio.get(), refused.data(), 3000));
    ASSERT_TRUE(BIO_should_retry(bio.get()));
    const long held = BIO_wpending(bio.get());
    ASSERT_GT(held, 0);
    ASSERT_LT(held, 15000) << "the socket took nothing: no gap to close";

    // Exactly what fits beside the held bytes once they are at the front,
    // more than fits behind where they end now.
    const std::string filler = pattern(room - static_cast<size_t>(held), 6);
    ASSERT_EQ(static_cast<int>(filler.size()), BIO_write(bio.get(), filler.data(), static_cast<int>(filler.size())));
    written += filler;
    EXPECT_EQ(static_cast<long>(room), BIO_wpending(bio.get())) << "the room holds the old bytes and the new";

    std::string got = pair.drain();
    while (BIO_wpending(bio.get()) > 0) {
        ASSERT_TRUE(BIO_flush(bio.get()) == 1 || BIO_should_retry(bio.get()));
        got += pair.drain();
    }
    got += pair.drain();
    EXPECT_EQ(written.size(), got.size());
    EXPECT_TRUE(written == got) << "bytes lost, doubled or out of order";
}

// The end of input is reported, as by the reporting plain socket BIO.
TEST(QeltCoalescingBio, ReadsAndReportsEndOfInput)
{
    SocketPair pair;
    ASSERT_GE(pair.fd[0], 0);
    BioPtr bio(qelt::newCoalescingSocketBio(pair.fd[0], 1024));
    ASSERT_TRUE(bio);
    char buf[16];
    EXPECT_EQ(-1, BIO_read(bio.get(), buf, sizeof(buf)));
    EXPECT_TRUE(BIO_should_retry(bio.get()));
    EXPECT_TRUE(BIO_should_read(bio.get()));
    ASSERT_EQ(3, ::send(pair.fd[1], "abc", 3, 0));
    EXPECT_EQ(3, BIO_read(bio.get(), buf, sizeof(buf)));
    EXPECT_EQ(0, BIO_eof(bio.get()));
    ::shutdown(pair.fd[1], SHUT_WR);
    EXPECT_EQ(0, BIO_read(bio.get(), buf, sizeof(buf)));
    EXPECT_EQ(1, BIO_eof(bio.get()));
}
