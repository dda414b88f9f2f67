// A receiving TLS stream read as the engine reads it: passes until the
// socket is found empty, records read ahead taken without a read event, and
// otherwise a wait for the socket. Its bytes arrive in pieces of every size;
// after each piece every record it completed must come out without more
// bytes from the peer, and a pass that found the socket empty ends without
// asking it again.
#include "memory_buffer.h"
#include "socket_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "bio/socket_reader.h"
#include "bio/ssl_bio.h"
#include "psocket_stream_harness.h"
#include "support/certificates.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace {

using sockstream_test::makeContent;

// A TCP pair whose receiving end is set up as a data connection's: the
// coalescing socket BIO, a 256 KiB read buffer and read-ahead after the
// handshake, and with staged the BIO's reads staged for TLS a record at a
// time. The sending end's records are caught in memory, so that the test
// decides how they reach the socket.
class TlsPieces {
public:
    explicit TlsPieces(bool staged = false)
    {
        qm_test::TcpPair pair;
        std::swap(m_fd[0], pair.client);
        std::swap(m_fd[1], pair.server);
        for (int fd : m_fd)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_ctx[0] = SSL_CTX_new(TLS_client_method());
        m_ctx[1] = SSL_CTX_new(TLS_server_method());
        const qm_test::Credentials server = qm_test::makeServerCert("localhost", {}, nullptr);
        if (SSL_CTX_use_certificate(m_ctx[1], server.cert) != 1 || SSL_CTX_use_PrivateKey(m_ctx[1], server.key) != 1)
            return;
        SSL_CTX_set_default_read_buffer_len(m_ctx[1], 256 * 1024);
        m_tx = SSL_new(m_ctx[0]);
        m_rx = SSL_new(m_ctx[1]);
        SSL_set_fd(m_tx, m_fd[0]);
        BIO* bio = qelt::newCoalescingSocketBio(m_fd[1], 128 * 1024);
        SSL_set_bio(m_rx, bio, bio);
        SSL_set_connect_state(m_tx);
        SSL_set_accept_state(m_rx);
        if (!handshake())
            return;
        SSL_set_read_ahead(m_rx, 1);
        if (staged && !qelt::stageSocketBioReads(SSL_get_rbio(m_rx), 256 * 1024))
            return;
        SSL_set0_wbio(m_tx, BIO_new(BIO_s_mem()));
        m_ok = true;
    }
    ~TlsPieces()
    {
        SSL_free(m_tx);
        SSL_free(m_rx);
        SSL_CTX_free(m_ctx[0]);
        SSL_CTX_free(m_ctx[1]);
        for (int fd : m_fd)
            ::close(fd);
    }

    bool ok() const { return m_ok; }
    SSL* receiver() { return m_rx; }
    int receiverFd() const { return m_fd[1]; }

    // The records of one write each, as they would go on the wire; the ends
    // of the records in `ends`.
    std::string seal(const std::vector<std::string>& writes, std::vector<size_t>& ends)
    {
        std::string wire;
        BIO* out = SSL_get_wbio(m_tx);
        for (const std::string& w : writes) {
            if (SSL_write(m_tx, w.data(), static_cast<int>(w.size())) != static_cast<int>(w.size()))
                return std::string();
            char* bytes = nullptr;
            const long n = BIO_get_mem_data(out, &bytes);
            wire.append(bytes, static_cast<size_t>(n));
            ends.push_back(wire.size());
            (void)BIO_reset(out);
        }
        return wire;
    }

    // Bytes put that the receiving socket has not yet taken in: over TCP a
    // put may leave them in the sending socket's queue, behind the window.
    int unsent() const
    {
        int queued = 0;
        return ::ioctl(m_fd[0], SIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    bool put(const char* bytes, size_t len)
    {
        while (len > 0) {
            const ssize_t n = ::send(m_fd[0], bytes, len, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes += n;
            len -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    bool handshake()
    {
        SSL* ends[2] = {m_tx, m_rx};
        bool done[2] = {false, false};
        for (const qm_test::Deadline deadline; !(done[0] && done[1]) && !deadline.expired();) {
            for (int i = 0; i < 2; ++i) {
                if (done[i])
                    continue;
                const int r = SSL_do_handshake(ends[i]);
                if (r == 1) {
                    done[i] = true;
                    continue;
                }
                const int e = SSL_get_error(ends[i], r);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    return false;
            }
            if (!(done[0] && done[1])) {
                pollfd fds[2] = {{m_fd[0], POLLIN, 0}, {m_fd[1], POLLIN, 0}};
                ::poll(fds, 2, 100);
            }
        }
        return done[0] && done[1];
    }

    bool m_ok = false;
    int m_fd[2] = {-1, -1};
    SSL_CTX* m_ctx[2] = {nullptr, nullptr};
    SSL* m_tx = nullptr;
    SSL* m_rx = nullptr;
};

// Reads as a receiving connection does, into a ring of `room` bytes.
struct EngineReader {
    EngineReader(SSL* ssl, int fd, size_t room) : buffer(room), ssl(ssl), fd(fd)
    {
        buffer.setSocket(fd);
        buffer.ssl = ssl;
    }

    // One wake-up: passes while they take bytes and the socket was not found
    // empty. False on a failure.
    bool wakeUp()
    {
        for (;;) {
            const int r = buffer.lineRecv(buffer.capacity);
            if (r <= 0) {
                if (r == ERROR_SOCKET && SSL_get_error(ssl, r) == SSL_ERROR_WANT_READ) {
                    ++empty_passes;
                    return true;
                }
                return false;
            }
            out.append(buffer.head, buffer.size);
            buffer.clear();
            if (buffer.socket_drained)
                return true;
        }
    }

    // Wake-ups until `want` bytes are out: at once while the TLS layer
    // holds records, or the BIO bytes staged for it, that no read event
    // announces, else when the socket is readable within wait_ms. "" or
    // why it stopped short.
    std::string catchUp(size_t want, int wait_ms)
    {
        while (out.size() < want) {
            const bool held =
                (SSL_has_pending(ssl) == 1 && !SSL_want_read(ssl)) || BIO_pending(SSL_get_rbio(ssl)) > 0;
            if (!held) {
                pollfd p = {fd, POLLIN, 0};
                if (::poll(&p, 1, wait_ms) <= 0)
                    return "waited for the socket with " + std::to_string(want - out.size()) +
                           " bytes of records it had already brought";
            }
            if (!wakeUp())
                return "read failed";
        }
        return "";
    }

    MemoryBuffer buffer;
    SSL* ssl;
    int fd;
    std::string out;
    int empty_passes = 0;
};

struct PieceCase {
    const char* name;
    // Sizes of the pieces the wire goes in, cycled; 0: one record a piece.
    std::vector<size_t> pieces;
    size_t room;
};

void PrintTo(const PieceCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each case with the socket read straight into TLS, and staged.
class TlsReadPass : public testing::TestWithParam<std::tuple<PieceCase, bool>> {};

} // namespace

// Records of full and odd lengths reach the socket in pieces; after each
// piece, every record whole on the wire comes out with no more bytes sent,
// and the stream arrives whole and in order.
TEST_P(TlsReadPass, EveryWholeRecordArrivesWithoutMoreBytes)
{
    const PieceCase& c = std::get<0>(GetParam());
    TlsPieces link(std::get<1>(GetParam()));
    ASSERT_TRUE(link.ok());
    const std::vector<size_t> sizes = {16384, 1, 700, 16384, 5000, 16383, 16384, 16384, 3, 9000};
    std::vector<std::string> writes;
    std::string plain;
    for (size_t i = 0; i < sizes.size(); ++i) {
        writes.push_back(makeContent(sizes[i], static_cast<uint32_t>(i + 1)));
        plain += writes.back();
    }
    std::vector<size_t> ends;
    const std::string wire = link.seal(writes, ends);
    ASSERT_EQ(sizes.size(), ends.size());

    EngineReader reader(link.receiver(), link.receiverFd(), c.room);
    size_t sent = 0;
    size_t turn = 0;
    size_t next_record = 0;
    while (sent < wire.size()) {
        size_t piece = c.pieces[turn++ % c.pieces.size()];
        if (piece == 0)
            piece = ends[next_record] - sent;
        piece = std::min(piece, wire.size() - sent);
        ASSERT_TRUE(link.put(wire.data() + sent, piece));
        sent += piece;
        while (next_record < ends.size() && ends[next_record] <= sent)
            ++next_record;
        size_t want = 0;
        for (size_t i = 0; i < next_record; ++i)
            want += sizes[i];
        const std::string why = reader.catchUp(want, 2000);
        ASSERT_EQ("", why) << "after " << sent << " of " << wire.size() << " wire bytes";
    }
    EXPECT_EQ(plain.size(), reader.out.size());
    EXPECT_TRUE(reader.out == plain) << "the stream came out altered";
    if (c.pieces == std::vector<size_t>{0} && c.room >= 65536) {
        EXPECT_EQ(0, reader.empty_passes) << "a pass asked the socket again after it was found empty";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, TlsReadPass,
    testing::Combine(testing::Values(PieceCase{"byte_at_a_time", {1}, 65536}, PieceCase{"whole_records", {0}, 65536},
                                     PieceCase{"whole_records_small_room", {0}, 1000},
                                     PieceCase{"odd_pieces", {7, 16411, 1, 3000, 40000, 5}, 65536},
                                     PieceCase{"odd_pieces_small_room", {7, 16411, 1, 3000, 40000, 5}, 777},
                                     PieceCase{"all_at_once", {1 << 20}, 65536},
                                     PieceCase{"all_at_once_small_room", {1 << 20}, 4096}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<PieceCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_staged" : "");
    });

// Several records the socket brought in one go come out in one pass, which
// says the socket is empty: with the start of one more record behind them,
// the pass ends there, the record waiting for the socket.
TEST(TlsReadPassEnd, PassThatEmptiesTheSocketEndsIt)
{
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "staged" : "read straight into TLS");
        TlsPieces link(staged);
        ASSERT_TRUE(link.ok());
        std::vector<size_t> ends;
        const std::string wire =
            link.seal({makeContent(16384, 1), makeContent(16384, 2), makeContent(4000, 3), makeContent(16384, 4)}, ends);
        ASSERT_EQ(4u, ends.size());
        EngineReader reader(link.receiver(), link.receiverFd(), 256 * 1024);

        ASSERT_TRUE(link.put(wire.data(), ends[2] + 100));
        ASSERT_EQ("", reader.catchUp(16384 * 2 + 4000, 2000));
        EXPECT_TRUE(reader.buffer.socket_drained);
        EXPECT_EQ(0, reader.empty_passes);
        EXPECT_TRUE(SSL_want_read(link.receiver())) << "the part of a record left must wait for the socket";

        // The rest: the TLS layer asks for exactly the bytes the record lacks,
        // so whether the socket has more is not known; the record comes out all
        // the same.
        ASSERT_TRUE(link.put(wire.data() + ends[2] + 100, wire.size() - ends[2] - 100));
        ASSERT_EQ("", reader.catchUp(16384 * 3 + 4000, 2000));
    }
}

// Records a receive thread's ring holds come out in one step, whether the
// TLS layer reads ahead (from the socket) or not (from the ring, where it
// takes each record as it is): a step per record would cost the loop a pass
// and a turn for every 16 KiB.
TEST(TlsReadPassRing, OneStepTakesEveryRecordTheRingHolds)
{
    for (const bool read_ahead : {false, true}) {
        SCOPED_TRACE(read_ahead ? "read-ahead" : "no read-ahead");
        TlsPieces link;
        ASSERT_TRUE(link.ok());
        std::vector<std::string> writes;
        std::string plain;
        for (uint32_t i = 0; i < 12; ++i) {
            writes.push_back(makeContent(i == 5 ? 777 : 16384, i + 1));
            plain += writes.back();
        }
        std::vector<size_t> ends;
        const std::string wire = link.seal(writes, ends);
        ASSERT_FALSE(wire.empty());

        BIO* rbio = SSL_get_rbio(link.receiver());
        qelt::SocketReader ring(link.receiverFd(), 1 << 20);
        ASSERT_TRUE(qelt::attachSocketReader(rbio, &ring));
        ASSERT_TRUE(ring.start());
        ASSERT_TRUE(link.put(wire.data(), wire.size()));
        // The thread has taken all once the receiving socket is empty and
        // the sending one has nothing left to deliver; stopped, it leaves
        // its bytes in the ring.
        int unread = -1;
        int unsent = -1;
        const bool taken = qm_test::waitUntil([&] {
            unsent = link.unsent();
            return unsent == 0 && ::ioctl(link.receiverFd(), FIONREAD, &unread) == 0 && unread == 0;
        });
        ring.stop();
        ASSERT_TRUE(taken) << "waited " << qm_test::kWaitMs << " ms for the receive thread to take every byte: "
                           << unsent << " never reached the receiving socket, " << unread << " left there";
        ASSERT_TRUE(ring.holdsInput());
        SSL_set_read_ahead(link.receiver(), read_ahead ? 1 : 0);

        EngineReader reader(link.receiver(), link.receiverFd(), 512 * 1024);
        const int r = reader.buffer.lineRecv(reader.buffer.capacity);
        EXPECT_EQ(static_cast<int>(plain.size()), r);
        ASSERT_GT(r, 0);
        EXPECT_TRUE(std::string(reader.buffer.head, reader.buffer.size) == plain) << "the stream came out altered";
        EXPECT_FALSE(ring.holdsInput());
        qelt::attachSocketReader(rbio, nullptr);
    }
}
