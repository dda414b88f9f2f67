#include "socket_buffer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "bio/ssl_bio.h"
#include "lz4-compressor.h"
#include "lz4-decompressor.h"
#include "socket_buffer_log.h"

namespace {
const char* const kComponent = "protocol_buffer_debug";
}

#define SB_ERROR(fmt, ...)                                                                         \
    QM_LOG_KEEP_ERRNO(Logger::L_ERR, kComponent, L"[ERROR] socket_buffer(%d): " fmt L"\n",         \
                      ##__VA_ARGS__)

SocketBuffer::SocketBuffer()
    : head(nullptr),
      data(nullptr),
      size(0),
      capacity(0),
      sock(cross::INVALID_SOCKET_VALUE),
      ssl(nullptr),
      compressor(nullptr),
      decompressor(nullptr),
      cbuffer(nullptr),
      socket_drained(false),
      m_ssl_retry_len(0),
      m_stored_field(),
      m_stored_field_left(0),
      m_stored_left(0)
{
}

SocketBuffer::~SocketBuffer() {}

int SocketBuffer::reserve(size_t)
{
    SB_ERROR(L"not implemented");
    return -1;
}

std::function<void()> SocketBuffer::lendHeldBytes()
{
    return std::function<void()>();
}

void SocketBuffer::copyFrom(const char* source, size_t len)
{
    if (len == 0)
        return;
    size_t tail = (static_cast<size_t>(head - data) + size) % capacity;
    size_t first = std::min(len, capacity - tail);
    memcpy(data + tail, source, first);
    if (len > first)
        memcpy(data, source + first, len - first);
    size += len;
}

void SocketBuffer::copyTo(char* destination, size_t len)
{
    if (len == 0)
        return;
    if (head == data + capacity)
        head = data;
    size_t first = std::min(len, static_cast<size_t>(data + capacity - head));
    memcpy(destination, head, first);
    if (len > first) {
        memcpy(destination + first, data, len - first);
        head = data + (len - first);
    } else {
        head += first;
    }
    if (head == data + capacity)
        head = data;
    size -= len;
}

uint64_t SocketBuffer::readInt(size_t int_size)
{
    uint64_t value = 0;
    if (head == data + capacity)
        head = data;
    for (size_t i = 0; i < int_size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(*head);
        if (++head == data + capacity)
            head = data;
    }
    size -= int_size;
    return value;
}

uint64_t SocketBuffer::peekInt(size_t offset, size_t int_size) const
{
    uint64_t value = 0;
    size_t at = (static_cast<size_t>(head - data) + offset) % capacity;
    for (size_t i = 0; i < int_size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[at]);
        if (++at == capacity)
            at = 0;
    }
    return value;
}

const char* SocketBuffer::headPiece(size_t& length) const
{
    const char* start = head == data + capacity ? data : head;
    length = std::min(size, static_cast<size_t>(data + capacity - start));
    return start;
}

int SocketBuffer::writeInt(uint64_t input, size_t int_size)
{
    unsigned char bytes[16];
    unsigned char* big_endian = bytes;
    if (int_size > sizeof(bytes)) {
        // Only ever called with 1, 2, 3..8: longer forms are all leading zeros.
        static const char zeros[64] = {};
        for (size_t left = int_size - sizeof(bytes); left > 0;) {
            size_t n = std::min(left, sizeof(zeros));
            copyFrom(zeros, n);
            left -= n;
        }
        int_size = sizeof(bytes);
    }
    for (size_t i = 0; i < int_size; ++i) {
        size_t shift = 8 * (int_size - 1 - i);
        big_endian[i] = shift < 64 ? static_cast<unsigned char>(input >> shift) : 0;
    }
    copyFrom(reinterpret_cast<const char*>(big_endian), int_size);
    return static_cast<int>(int_size);
}

void SocketBuffer::clear()
{
    size = 0;
    head = data;
}

void SocketBuffer::discard(size_t s)
{
    s = std::min(s, size);
    if (s > 0)
        head = data + (static_cast<size_t>(head - data) + s) % capacity;
    size -= s;
    if (size == 0)
        head = data;
}

bool SocketBuffer::hasPendingTlsOutput() const
{
    return ssl && BIO_wpending(SSL_get_wbio(ssl)) > 0;
}

bool SocketBuffer::hasTlsBacklog() const
{
    return ssl && qelt::socketBioBacklog(SSL_get_wbio(ssl)) > 0;
}

int SocketBuffer::flushTls()
{
    // Counted in what this thread hands on: records a sender thread of the
    // BIO has already are on their way (the flush reports its failure).
    BIO* wbio = SSL_get_wbio(ssl);
    if (BIO_wpending(wbio) <= 0)
        return 0;
    const long before = qelt::socketBioBacklog(wbio);
    if (BIO_flush(wbio) <= 0 && !BIO_should_retry(wbio))
        return ERROR_SOCKET;
    const long left = qelt::socketBioBacklog(wbio);
    if (left == before)
        return before > 0 ? ERROR_WOULD_BLOCK : 0;
    return static_cast<int>(before - std::max(left, 0L));
}

bool SocketBuffer::hasStagedCompressedOutput() const
{
    return compressor && cbuffer && cbuffer->outbuf_consumed < cbuffer->outbuf_len;
}

bool SocketBuffer::hasPendingCompressedOutput() const
{
    return hasStagedCompressedOutput() || m_stored_left > 0 || (compressor && compressor->HasBlocksInFlight());
}

void SocketBuffer::compact()
{
    if (head == data)
        return;
    if (size == 0) {
        head = data;
        return;
    }
    size_t start = static_cast<size_t>(head - data);
    if (start + size <= capacity)
        memmove(data, head, size);
    else
        std::rotate(data, head, data + capacity); // the held bytes wrap
    head = data;
}

int SocketBuffer::getCompressionResult()
{
    if (decompressor->IsBufferEmpty())
        return 0;
    // Into the free room; what does not fit waits in the decompressor.
    size_t produced = 0;
    if (decompressor->ProcessInto(data + size, capacity - size, &produced, handsBytesToAnotherThread()) < 0) {
        SB_ERROR(L"decompressor process failed");
        return -1;
    }
    size += produced;
    return 1;
}

int SocketBuffer::recvBytes(char* bytes, size_t len)
{
    len = std::min(len, static_cast<size_t>(INT_MAX));
    if (ssl)
        return recvTls(bytes, len);
    ssize_t r = ::recv(sock, bytes, len, 0);
    if (r < 0)
        return ERROR_SOCKET;
    // A stream socket that gave less than the room had nothing more then.
    socket_drained = r > 0 && static_cast<size_t>(r) < len;
    return static_cast<int>(r);
}

namespace {

// Records held inside TLS, or read from the socket and staged for it.
bool tlsHoldsInput(SSL* ssl)
{
    return SSL_has_pending(ssl) == 1 || BIO_pending(SSL_get_rbio(ssl)) > 0;
}

} // namespace

int SocketBuffer::recvTls(char* bytes, size_t len)
{
    // Within the pass the socket is asked again only until it is found
    // empty: the records already read ahead are handed out without a recv
    // that would only meet "would block".
    BIO* rbio = SSL_get_rbio(ssl);
    qelt::beginSocketReadPass(rbio);
    ERR_clear_error();
    int r = SSL_read(ssl, bytes, static_cast<int>(len));
    if (r <= 0) {
        // A clean close is 0; would-block and real failures are told apart
        // by the caller through SSL_get_error.
        const int e = SSL_get_error(ssl, r);
        qelt::endSocketReadPass(rbio);
        return e == SSL_ERROR_ZERO_RETURN ? 0 : ERROR_SOCKET;
    }
    // A read gives one record at most; the records the TLS layer read ahead,
    // or, where it reads no further ahead, those a receive thread's ring
    // holds, fill the rest of the room in the same step.
    size_t got = static_cast<size_t>(r);
    bool wants_socket = false;
    const bool exact_reads = SSL_get_read_ahead(ssl) == 0;
    while (got < len && (tlsHoldsInput(ssl) || (exact_reads && qelt::socketReaderHoldsInput(rbio)))) {
        r = SSL_read(ssl, bytes + got, static_cast<int>(len - got));
        if (r <= 0) {
            wants_socket = SSL_get_error(ssl, r) == SSL_ERROR_WANT_READ;
            ERR_clear_error();
            break;
        }
        got += static_cast<size_t>(r);
    }
    const bool found_empty = qelt::endSocketReadPass(rbio);
    // The socket had no more, and the TLS layer holds no whole record: at
    // most the start of one, which only the socket's next bytes complete,
    // so the read event says when to go on. A whole record held (the room
    // ran out first) is taken by the next pass.
    socket_drained = found_empty && (wants_socket || !tlsHoldsInput(ssl));
    return static_cast<int>(got);
}

int SocketBuffer::sendBytes(const char* bytes, size_t len, bool more)
{
    len = std::min(len, static_cast<size_t>(INT_MAX));
    if (ssl) {
        // Each write gives one record (partial writes); a BIO that holds
        // records gathers them, so the whole run goes in and leaves in a
        // few sends at the flush.
        size_t done = 0;
        while (done < len) {
            ERR_clear_error();
            int r = SSL_write(ssl, bytes + done, static_cast<int>(len - done));
            if (r <= 0) {
                m_ssl_retry_len = len - done;
                if (done == 0)
                    return ERROR_SOCKET;
                break;
            }
            m_ssl_retry_len = 0;
            done += static_cast<size_t>(r);
        }
        // What the socket refuses now stays held; it goes first next time.
        // Records of a piece that more follow at once wait for the last
        // piece's flush, so the pieces leave in one send.
        if (!more || done < len)
            flushTls();
        return static_cast<int>(done);
    }
    ssize_t r = ::send(sock, bytes, len, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (r < 0)
        return ERROR_SOCKET;
    return static_cast<int>(r);
}

int SocketBuffer::flushGathered()
{
    const size_t rest = cbuffer->gathered_len - cbuffer->gathered_sent;
    const ssize_t r = ::send(sock, cbuffer->gathered + cbuffer->gathered_sent, rest, MSG_NOSIGNAL);
    if (r < 0)
        return ERROR_SOCKET;
    cbuffer->gathered_sent += static_cast<size_t>(r);
    if (cbuffer->gathered_sent == cbuffer->gathered_len)
        cbuffer->gathered_len = cbuffer->gathered_sent = 0;
    return static_cast<int>(r);
}

int SocketBuffer::sendAfterGathered(const char* bytes, size_t len, bool more)
{
    len = std::min(len, static_cast<size_t>(INT_MAX) - kGatherCapacity);
    const size_t rest = cbuffer->gathered_len - cbuffer->gathered_sent;
    struct iovec parts[2];
    parts[0].iov_base = cbuffer->gathered + cbuffer->gathered_sent;
    parts[0].iov_len = rest;
    parts[1].iov_base = const_cast<char*>(bytes);
    parts[1].iov_len = len;
    struct msghdr msg = {};
    msg.msg_iov = parts;
    msg.msg_iovlen = 2;
    const ssize_t r = ::sendmsg(sock, &msg, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (r < 0)
        return ERROR_SOCKET;
    const size_t got = static_cast<size_t>(r);
    if (got < rest) {
        cbuffer->gathered_sent += got;
        return ERROR_WOULD_BLOCK;
    }
    cbuffer->gathered_len = cbuffer->gathered_sent = 0;
    // Only the gathered bytes left: the socket is full.
    return got == rest ? ERROR_WOULD_BLOCK : static_cast<int>(got - rest);
}

void SocketBuffer::releaseHeld()
{
    if (ssl) {
        // What the socket refuses now goes first on the next step.
        flushTls();
        return;
    }
    if (hasGatheredOutput()) {
        // What the socket refuses now goes first on the next step; a failure
        // is met there again and reported.
        flushGathered();
        return;
    }
    // Taking the cork off (never put on here) pushes what the socket holds.
    int off = 0;
    if (setsockopt(sock, IPPROTO_TCP, TCP_CORK, &off, sizeof(off)) != 0)
        SB_ERROR(L"cannot release held bytes, errno %d", errno);
}

int SocketBuffer::lineRecv(size_t max_recv)
{
    if (size == capacity) {
        SB_ERROR(L"Buffer full.");
        return 0;
    }
    size_t n = std::min(capacity - size, max_recv);
    if (n == 0)
        return 0;
    compact();
    socket_drained = false;

    if (!decompressor) {
        int r = recvBytes(data + size, n);
        if (r > 0)
            size += static_cast<size_t>(r);
        return r;
    }

    // The decompressor's remembered input lives in cbuffer->inbuf, so the
    // socket is read only once everything it holds has been handed out.
    int r = getCompressionResult();
    if (r < 0) {
        SB_ERROR(L"getCompressionResult failed");
        return ERROR_SYSTEM;
    }
    if (r == 1)
        return 1;
    // A block stored as it is goes straight into the ring.
    if (const size_t ahead = decompressor->StoredBytesAhead()) {
        int got = recvBytes(data + size, std::min(n, ahead));
        if (got > 0) {
            size += static_cast<size_t>(got);
            decompressor->StoredBytesReceived(static_cast<size_t>(got));
        }
        return got;
    }
    if (!ssl && decompressor->ExpectsStoredBlock())
        return recvBlockField(std::min(n, kCompressedInbufSize));
    int got = recvBytes(cbuffer->inbuf, std::min(n, kCompressedInbufSize));
    if (got <= 0)
        return got;
    decompressor->Update(cbuffer->inbuf, static_cast<size_t>(got));
    if (getCompressionResult() < 0) {
        SB_ERROR(L"getCompressionResult failed");
        return ERROR_SYSTEM;
    }
    return got;
}

// After a stored block the next one is likely stored too: its size field is
// read apart, and the bytes behind it into the ring, where they stay when
// the field says they are that block's.
int SocketBuffer::recvBlockField(size_t room)
{
    iovec parts[2];
    parts[0].iov_base = cbuffer->inbuf;
    parts[0].iov_len = 4;
    parts[1].iov_base = data + size;
    parts[1].iov_len = room;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t r = ::recvmsg(sock, &message, 0);
    if (r < 0)
        return ERROR_SOCKET;
    if (r == 0)
        return 0;
    const size_t got = static_cast<size_t>(r);
    socket_drained = got < 4 + room;
    const size_t field = std::min<size_t>(got, 4);
    size_t kept = 0;
    if (decompressor->TakeFieldAndBody(cbuffer->inbuf, field, data + size, got - field, &kept) < 0) {
        SB_ERROR(L"decompressor refused a block");
        return ERROR_SYSTEM;
    }
    size += kept;
    if (getCompressionResult() < 0) {
        SB_ERROR(L"getCompressionResult failed");
        return ERROR_SYSTEM;
    }
    return static_cast<int>(got);
}

bool SocketBuffer::linkNearlyIdle() const
{
    // Records the TLS layer holds are still to leave.
    if (ssl && hasPendingTlsOutput())
        return false;
    int unsent = 0;
    if (::ioctl(sock, SIOCOUTQNSD, &unsent) != 0)
        return false;
    return static_cast<size_t>(unsent) < kCompressedInbufSize;
}

size_t SocketBuffer::linkBacklog() const
{
    // Several milliseconds of a 1 Gbit/s link: the kernel holds that much
    // unsent only where the link drains slower than the coders fill it.
    static constexpr int kBacklog = 512 * 1024;
    int unsent = 0;
    if (::ioctl(sock, SIOCOUTQNSD, &unsent) != 0 || unsent < kBacklog)
        return 0;
    // Records the TLS layer holds leave before the next block too.
    const long held = ssl ? qelt::socketBioBacklog(SSL_get_wbio(ssl)) : 0;
    return static_cast<size_t>(unsent) + static_cast<size_t>(std::max(held, 0L));
}

// Hands the len held bytes at head to the compressor when it has room for
// them (dropping them from the ring), and stages its next output, in stream
// order, in the CBuffer. 0 when output is staged; ERROR_WOULD_BLOCK when the
// bytes were taken but no output is coded yet: the caller comes back with
// more, which the block threads code meanwhile; ERROR_SYSTEM on failure.
int SocketBuffer::compressNext(size_t len)
{
    bool took = false;
    // The header leaves alone, before any bytes are taken. A block to go as
    // it is waits until the blocks in flight are out, then leaves from the
    // ring itself.
    const bool store_from_ring = compressor->StoresNext();
    if (len > 0 && !compressor->HeaderPending() && !store_from_ring) {
        if (const size_t unsent = linkBacklog())
            compressor->LinkBacklogged(unsent);
        // Bytes that are all the ring holds need not be copied for the block
        // threads when the ring can leave them where they are until coded.
        const long taken = len == size
                               ? compressor->Submit(head, len, [this] { return lendHeldBytes(); }, roomBeforeLent())
                               : compressor->Submit(head, len);
        if (taken < 0) {
            SB_ERROR(L"compressor process failed");
            return ERROR_SYSTEM;
        }
        // head is not rewound when the ring runs empty: a file window
        // counts the bytes it has sent by head - data.
        head += taken;
        size -= static_cast<size_t>(taken);
        took = taken > 0;
    }
    void* out = nullptr;
    size_t out_len = 0;
    if (!took && compressor->OldestPending() && linkNearlyIdle())
        compressor->LinkWaited();
    if (compressor->Collect(&out, &out_len, !took) < 0) {
        SB_ERROR(L"compressor process failed");
        return ERROR_SYSTEM;
    }
    if (!out) {
        if (took) {
            fed_compressor = true;
            return ERROR_WOULD_BLOCK;
        }
        // Something was pending, yet nothing came out.
        SB_ERROR(L"compressor process failed");
        return ERROR_SYSTEM;
    }
    cbuffer->outbuf = static_cast<char*>(out);
    cbuffer->outbuf_len = out_len;
    cbuffer->outbuf_consumed = 0;
    return 0;
}

void SocketBuffer::nextStoredBlock()
{
    std::memcpy(m_stored_field, m_stored_more_field[0], sizeof(m_stored_field));
    m_stored_field_left = sizeof(m_stored_field);
    m_stored_left = m_stored_more_len[0];
    --m_stored_more_count;
    std::memmove(m_stored_more_field, m_stored_more_field + 1, m_stored_more_count * sizeof(m_stored_more_field[0]));
    std::memmove(m_stored_more_len, m_stored_more_len + 1, m_stored_more_count * sizeof(m_stored_more_len[0]));
}

int SocketBuffer::sendStoredBlock()
{
    if (ssl)
        return sendStoredBlockTls();
    iovec parts[2 * (kStoredBlocksPerSend + 1)];
    size_t count = 0;
    if (m_stored_field_left > 0) {
        parts[count].iov_base = m_stored_field + sizeof(m_stored_field) - m_stored_field_left;
        parts[count].iov_len = m_stored_field_left;
        ++count;
    }
    // The blocks' bytes stay held in one run from head until they leave.
    parts[count].iov_base = head;
    parts[count].iov_len = m_stored_left;
    ++count;
    size_t behind = m_stored_left;
    for (size_t i = 0; i < m_stored_more_count; ++i) {
        parts[count].iov_base = m_stored_more_field[i];
        parts[count].iov_len = sizeof(m_stored_more_field[i]);
        parts[count + 1].iov_base = head + behind;
        parts[count + 1].iov_len = m_stored_more_len[i];
        count += 2;
        behind += m_stored_more_len[i];
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t r = ::sendmsg(sock, &message, MSG_NOSIGNAL);
    if (r < 0)
        return ERROR_SOCKET;
    size_t left = static_cast<size_t>(r);
    for (;;) {
        const size_t of_field = std::min(left, m_stored_field_left);
        m_stored_field_left -= of_field;
        left -= of_field;
        const size_t of_block = std::min(left, m_stored_left);
        head += of_block;
        size -= of_block;
        m_stored_left -= of_block;
        left -= of_block;
        if (m_stored_left > 0 || m_stored_more_count == 0)
            break;
        nextStoredBlock();
    }
    return static_cast<int>(r);
}

// Through TLS the size field goes as a record of its own, held in the write
// BIO with the block's records behind it, which are made straight from the
// ring: the block's bytes are not copied to be sent.
int SocketBuffer::sendStoredBlockTls()
{
    int sent = 0;
    if (m_stored_field_left > 0) {
        const int r = sendBytes(m_stored_field + sizeof(m_stored_field) - m_stored_field_left, m_stored_field_left, true);
        if (r < 0)
            return r;
        m_stored_field_left -= static_cast<size_t>(r);
        sent = r;
        if (m_stored_field_left > 0) {
            flushTls();
            return sent;
        }
    }
    const int r = sendBytes(head, std::min(m_stored_left, static_cast<size_t>(INT_MAX) - 4), false);
    if (r < 0) {
        if (sent == 0)
            return r;
        // The field's record went in: it leaves now, the block next time.
        flushTls();
        return sent;
    }
    head += r;
    size -= static_cast<size_t>(r);
    m_stored_left -= static_cast<size_t>(r);
    return sent + r;
}

// Output held back from the last step leaves before anything new: TLS
// records and gathered pieces the socket refused. True when the step ends
// there, with its result in *result.
bool SocketBuffer::sendHeldOutputFirst(int* result)
{
    if (hasPendingTlsOutput()) {
        // Records held from the last write leave before anything new; those
        // a sender thread holds are on their way, and only when nothing
        // else is to be sent does the step wait for them.
        const int flushed = flushTls();
        if (flushed < 0 || hasTlsBacklog()) {
            *result = flushed;
            return true;
        }
        if (size == 0 && !hasPendingCompressedOutput()) {
            *result = flushed > 0 || !hasPendingTlsOutput() ? flushed : ERROR_WOULD_BLOCK;
            return true;
        }
    }
    if (!ssl && hasGatheredOutput()) {
        // Gathered bytes the socket refused last time leave before anything new.
        const int flushed = flushGathered();
        if (flushed < 0 || hasGatheredOutput()) {
            *result = flushed < 0 ? flushed : ERROR_WOULD_BLOCK;
            return true;
        }
        if (size == 0 && !hasPendingCompressedOutput()) {
            *result = 0;
            return true;
        }
    }
    return false;
}

// Takes the blocks of the len bytes at head that the compressor leaves as
// they are: they go out of the ring itself, not through a copy.
void SocketBuffer::takeStoredBlocks(size_t len)
{
    // Blocks taken together go behind the same backlog: each counts it.
    const size_t backlog = compressor->WantsBacklogOfStoredBlocks() ? linkBacklog() : 0;
    if (backlog > 0)
        compressor->LinkBacklogged(backlog);
    const size_t stored = compressor->TakeStoredBlock(len, m_stored_field);
    if (stored == 0)
        return;
    m_stored_left = stored;
    m_stored_field_left = sizeof(m_stored_field);
    // Through TLS each block's field is a record of its own anyway.
    for (size_t at = stored; !ssl && at < len && m_stored_more_count < kStoredBlocksPerSend &&
                             compressor->MayTakeStoredBlocksTogether();) {
        if (backlog > 0)
            compressor->LinkBacklogged(backlog);
        const size_t more = compressor->TakeStoredBlock(len - at, m_stored_more_field[m_stored_more_count]);
        if (more == 0)
            break;
        m_stored_more_len[m_stored_more_count++] = more;
        at += more;
    }
}

// The compressed bytes that go next, coding the len bytes at head when
// none are staged: 0, or the negative result of compressNext.
int SocketBuffer::stageCompressedOutput(size_t len, const char** out, size_t* out_len)
{
    if (!hasStagedCompressedOutput()) {
        const int r = compressNext(len);
        if (r < 0)
            return r;
    }
    *out = cbuffer->outbuf + cbuffer->outbuf_consumed;
    *out_len = cbuffer->outbuf_len - cbuffer->outbuf_consumed;
    return 0;
}

// How many of the held bytes at head go in one run: len, or more through TLS
// when an attempt that blocked must be retried with at least its length.
size_t SocketBuffer::plainRunToSend(size_t len) const
{
    if (ssl && len < m_ssl_retry_len) {
        // Nothing was taken since the blocked attempt, so at least that
        // many bytes are still held in one run from head.
        return std::min(m_ssl_retry_len, std::min(size, static_cast<size_t>(data + capacity - head)));
    }
    return len;
}

// A small unit's pieces are copied until its last one, which takes them
// along in one call: one system call per small file, not three.
int SocketBuffer::gatherPiece(const char* out, size_t out_len)
{
    std::memcpy(cbuffer->gathered + cbuffer->gathered_len, out, out_len);
    cbuffer->gathered_len += out_len;
    head += out_len;
    size -= out_len;
    sent_as_held = true;
    return static_cast<int>(out_len);
}

int SocketBuffer::sendBehindGathered(const char* out, size_t out_len, bool more)
{
    const int s = sendAfterGathered(out, out_len, more);
    sent_as_held = more && s > 0;
    if (s > 0) {
        head += s;
        size -= static_cast<size_t>(s);
    }
    return s;
}

// Sends out_len bytes from out (held bytes at head, or staged compressed
// output) and moves past what left.
int SocketBuffer::sendOutput(const char* out, size_t out_len)
{
    // Only a send that empties the buffer may say more follows: anything
    // left here goes on the next step, which is not certain to come at once.
    const bool more = more_follows && !compressor && out_len == size;
    more_follows = false;
    if (!ssl && !compressor && cbuffer && cbuffer->gathered) {
        if (more && cbuffer->gathered_len + out_len <= kGatherCapacity)
            return gatherPiece(out, out_len);
        if (hasGatheredOutput())
            return sendBehindGathered(out, out_len, more);
    }
    const int s = sendBytes(out, out_len, more);
    if (s < 0)
        return s;
    sent_as_held = more && s > 0 && (!ssl || hasTlsBacklog());
    if (compressor) {
        cbuffer->outbuf_consumed += static_cast<size_t>(s);
        compressor->WireSent(static_cast<size_t>(s));
    } else {
        head += s;
        size -= static_cast<size_t>(s);
    }
    return s;
}

int SocketBuffer::ringSend(size_t max_send)
{
    const bool gathering = continues_held;
    continues_held = false;
    fed_compressor = false;
    int held_result = 0;
    if (!gathering && sendHeldOutputFirst(&held_result))
        return held_result;
    const size_t n = std::min(size, max_send);
    if (n == 0 && !hasPendingCompressedOutput()) {
        SB_ERROR(L"null write? max_send = %zu size = %zu", max_send, size);
        return 0;
    }
    if (head == data + capacity)
        head = data;
    const size_t len = std::min(n, static_cast<size_t>(data + capacity - head));

    if (compressor && m_stored_left == 0 && !hasStagedCompressedOutput())
        takeStoredBlocks(len);
    if (m_stored_left > 0) {
        more_follows = false;
        sent_as_held = false;
        const int r = sendStoredBlock();
        if (r > 0)
            compressor->WireSent(static_cast<size_t>(r));
        return r;
    }
    const char* out = head;
    size_t out_len = 0;
    if (compressor) {
        const int r = stageCompressedOutput(len, &out, &out_len);
        if (r < 0)
            return r;
    } else {
        out_len = plainRunToSend(len);
    }
    return sendOutput(out, out_len);
}
