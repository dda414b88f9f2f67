/*
 * Runs TLS over a socket descriptor through OpenSSL. loadAndHandshake clones the socket, attaches
 * a socket BIO and drives the handshake; after that, read and write carry application data, and
 * unload or dropConnection end the session. Each OpenSSL call that does not succeed goes through
 * handleSslResult, which either waits on the socket and asks for a retry, or records why the
 * connection ended. Writes collect in a one-record buffer and leave through writeRecords on flush,
 * which read and sendfile also trigger, so the peer has everything written before its answer is
 * awaited. An optional controller caps each chunk and is told of the bytes moved.
 */
#include "bio/ssl_socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "bio/ssl_bio.h"
#include "io/socket.h"
#include "utils/elapsed_timer.h"

namespace qelt {

namespace {
// The write buffer holds one full record's payload, so a full buffer is flushed as one maximal
// record's worth of plaintext.
constexpr size_t kRecordSize = 16384; // the largest TLS record payload
constexpr unsigned kDefaultTimeout = 60;
} // namespace

bool requireModernTls(SSL_CTX* ctx)
{
    // A null context counts as failure, so a caller can pass SSL_CTX_new's result unchecked.
    return ctx && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1;
}

SslSocket::SslSocket(SSL_CTX* ctx) : m_ssl_ctx(ctx)
{
    m_timeout = kDefaultTimeout;
    // OpenSSL's own default, fixed here so that the refusal can name it.
    if (m_ssl_ctx)
        SSL_CTX_set_max_cert_list(m_ssl_ctx, kMaxHandshakeMessage);
}

SslSocket::~SslSocket()
{
    SslSocket::unload();
    SSL_CTX_free(m_ssl_ctx);
}

void SslSocket::dropConnection()
{
    if (m_ssl) {
        // Say goodbye properly when the session is healthy; never wait for it.
        if (!m_fatal && SSL_is_init_finished(m_ssl) && !(SSL_get_shutdown(m_ssl) & SSL_SENT_SHUTDOWN))
            SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    // m_io is the clone made in loadAndHandshake and is owned here; the write buffer is dropped
    // too, so bytes written but never flushed go with the session.
    delete m_io;
    m_io = nullptr;
    m_wbuf.reset();
    // Reset so that the next session can again send close_notify on its way out.
    m_fatal = false;
}

void SslSocket::unload()
{
    // Only unload clears the base state; dropConnection leaves it, so a caller such as
    // SslClientSocket::load can still set m_error after dropping.
    dropConnection();
    clear();
}

int SslSocket::loadAndHandshake(IOBase& io, bool server)
{
    Socket* socket = dynamic_cast<Socket*>(&io);
    // Any earlier session is dropped and the state cleared first, so one object can be loaded
    // again after a finished or failed connection.
    dropConnection();
    clear();
    if (!socket || !socket->isValid() || !m_ssl_ctx) {
        m_error = error_invalid_fd;
        return -1;
    }
    m_io = socket->clone();
    m_ssl = SSL_new(m_ssl_ctx);
    // If SSL_new failed, no BIO is made, and the ENOMEM path below frees whatever was created.
    BIO* bio = m_ssl ? newSocketBio(socket->fd()) : nullptr;
    if (!bio) {
        setSyscallError(ENOMEM);
        dropConnection();
        return -1;
    }
    // One BIO serves both directions, and SSL_set_bio takes over its single reference, so SSL_free
    // releases it while the descriptor stays open.
    SSL_set_bio(m_ssl, bio, bio);
    // Partial writes let SSL_write return after each record sent, so writeRecords can count
    // progress; a moving buffer lets a retry pass a different address with the same bytes.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m_wbuf.reset(new LineBuffer<char>(kRecordSize));
    if (server)
        SSL_set_accept_state(m_ssl);
    else
        SSL_set_connect_state(m_ssl);

    // The clock is never reset in this loop, so every wait of the handshake counts from this one
    // start.
    int64_t idleStart = monotonicMicroseconds();
    while (true) {
        if (functionAbort()) {
            m_error = error_abort;
            break;
        }
        int r = SSL_do_handshake(m_ssl);
        if (r == 1)
            return 0;
        if (handleSslResult(r, idleStart) == Step::Fail)
            break;
    }
    dropConnection();
    return -1;
}

bool SslSocket::waitFor(int mode, int64_t idleStartUs)
{
    return waitReady(mode, idleStartUs);
}

SslSocket::Step SslSocket::handleSslResult(int ret, int64_t idleStartUs)
{
    int err = SSL_get_error(m_ssl, ret);
    switch (err) {
    // A want-read or want-write result means the BIO would block; the wait counts from
    // idleStartUs, and if the wait fails, the step fails.
    case SSL_ERROR_WANT_READ:
        return waitFor(IOBase::MODE_READ, idleStartUs) ? Step::Retry : Step::Fail;
    case SSL_ERROR_WANT_WRITE:
        return waitFor(IOBase::MODE_WRITE, idleStartUs) ? Step::Retry : Step::Fail;
    case SSL_ERROR_WANT_X509_LOOKUP:
    case SSL_ERROR_WANT_CONNECT:
    case SSL_ERROR_WANT_ACCEPT:
        return Step::Retry;
    // The peer sent close_notify. m_fatal stays false, so dropConnection may still answer with its
    // own close_notify.
    case SSL_ERROR_ZERO_RETURN:
        setNoRead();
        setNoWrite();
        return Step::Fail;
    default:
        break;
    }
    // The first queued error is peeked before the queue is drained. With newSocketBio's silent
    // default, a cut without close_notify shows as SSL_ERROR_SYSCALL with ret 0 and an empty
    // queue; a reporting BIO gives the unexpected-eof reason instead.
    unsigned long queued = ERR_peek_error();
    bool endOfInput = (err == SSL_ERROR_SYSCALL && queued == 0 && ret == 0)
        || (err == SSL_ERROR_SSL && ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
    bool tooLarge = false;
    // The whole queue is emptied so that stale entries can't sway SSL_get_error on a later call
    // from this thread.
    for (unsigned long e; (e = ERR_get_error()) != 0;)
        tooLarge = tooLarge || ERR_GET_REASON(e) == SSL_R_EXCESSIVE_MESSAGE_SIZE;
    m_fatal = true;
    // An oversized handshake message, over the limit set in the constructor, wins over the
    // end-of-input reading.
    if (tooLarge) {
        m_error = error_too_large;
        return Step::Fail;
    }
    if (endOfInput) {
        // The peer went away without close_notify: an end of input like a plain EOF.
        setNoRead();
        setNoWrite();
        return Step::Fail;
    }
    // A failure that is neither end of input nor oversize keeps errno if it was a syscall failure,
    // and becomes EPROTO otherwise.
    setSyscallError(err == SSL_ERROR_SYSCALL ? errno : EPROTO);
    return Step::Fail;
}

size_t SslSocket::read(void* buf, size_t n)
{
    if (!m_ssl || n == 0)
        return 0;
    // Whatever was written before a read is what the peer answers to.
    if (m_wbuf && !m_wbuf->empty() && flush() != 0)
        return 0;
    char* out = static_cast<char*>(buf);
    size_t done = 0;
    // The bytes asked for are decrypted already: nothing to wait for, so no
    // clock and no abort check (the next wait makes both). A decoder reads a
    // large answer a few bytes at a time, and those were most of its cost.
    if (isGoodToRead() && m_error == error_none && n <= static_cast<size_t>(SSL_pending(m_ssl)) &&
        (!m_controller || m_controller->controlReadSize(n) >= n)) {
        // Here SSL_read only copies already decrypted bytes; a short or failed result continues
        // below from done.
        int r = SSL_read(m_ssl, out, static_cast<int>(n));
        if (r > 0) {
            done = static_cast<size_t>(r);
            if (m_controller)
                m_controller->handleAfterRead(done);
            if (done == n)
                return done;
        }
        // Anything else goes the common way below, which reads it again.
    }
    int64_t idleStart = monotonicMicroseconds();
    while (isGoodToRead() && m_error == error_none && done < n) {
        // The controller's answer is clamped to between 1 and what remains. With 10 bytes left, an
        // answer of 0 reads 1 byte and an answer of 50 reads 10.
        size_t chunk = m_controller ? std::clamp<size_t>(m_controller->controlReadSize(n - done), 1, n - done) : n - done;
        if (functionAbort()) {
            m_error = error_abort;
            break;
        }
        // Wait here, where the idle timeout and abort apply, rather than
        // inside OpenSSL on a blocking socket.
        if (!SSL_has_pending(m_ssl) && !waitFor(IOBase::MODE_READ, idleStart))
            break;
        // SSL_read takes an int, so a chunk above INT_MAX is read over several rounds.
        int r = SSL_read(m_ssl, out + done, static_cast<int>(std::min<size_t>(chunk, INT_MAX)));
        if (r > 0) {
            done += static_cast<size_t>(r);
            // Each bit of progress restarts the idle clock, so the timeout bounds the silence
            // between bytes, not the whole read.
            idleStart = monotonicMicroseconds();
            if (m_controller)
                m_controller->handleAfterRead(static_cast<size_t>(r));
            continue;
        }
        // On Fail the loop stops and the bytes already read are still returned; the reason is left
        // in m_error or in the no-read state.
        if (handleSslResult(r, idleStart) == Step::Fail)
            break;
    }
    return done;
}

size_t SslSocket::writeRecords(const char* buf, size_t n)
{
    size_t done = 0;
    size_t retryLength = 0; // OpenSSL wants a retried write repeated with the same length
    int64_t idleStart = monotonicMicroseconds();
    while (isGoodToWrite() && m_error == error_none && done < n) {
        // After a would-block result, the next attempt repeats that exact length, even if the
        // controller would now choose another.
        size_t chunk = retryLength;
        if (chunk == 0)
            chunk = m_controller ? std::clamp<size_t>(m_controller->controlWriteSize(n - done), 1, n - done) : n - done;
        chunk = std::min<size_t>(chunk, INT_MAX);
        if (functionAbort()) {
            m_error = error_abort;
            break;
        }
        // With partial writes, r may be less than chunk: 40000 bytes can go as 16384, 16384 and
        // 7232 over three rounds.
        int r = SSL_write(m_ssl, buf + done, static_cast<int>(chunk));
        if (r > 0) {
            retryLength = 0;
            done += static_cast<size_t>(r);
            idleStart = monotonicMicroseconds();
            if (m_controller)
                m_controller->handleAfterWrite(static_cast<size_t>(r));
            continue;
        }
        retryLength = chunk;
        if (handleSslResult(r, idleStart) == Step::Fail)
            break;
    }
    return done;
}

size_t SslSocket::write(const void* buf, size_t n)
{
    if (!m_ssl || !m_wbuf)
        return 0;
    // Bytes enter m_wbuf through writeThroughBuffer, which is given flush to empty the buffer and
    // writeRecords to send data past it.
    return writeThroughBuffer(
        *m_wbuf, static_cast<const char*>(buf), n, [this] { return flush(); },
        [this](const char* in, size_t count) { return writeRecords(in, count); });
}

void SslSocket::wipeSpentOutput()
{
    if (m_wbuf)
        m_wbuf->wipeSpent();
}

int SslSocket::flush()
{
    if (!m_ssl || !m_wbuf)
        return -1;
    if (!m_wbuf->empty()) {
        size_t pending = m_wbuf->size();
        size_t written = writeRecords(m_wbuf->data(), pending);
        // Only what writeRecords sent is consumed; the rest stays buffered for the next flush, and
        // -1 reports it.
        m_wbuf->consume(written);
        if (written != pending)
            return -1;
    }
    // The BIO may still hold sent records itself, so it is flushed too and must answer 1 for the
    // flush to succeed.
    BIO* wbio = SSL_get_wbio(m_ssl);
    return wbio && BIO_flush(wbio) == 1 ? 0 : -1;
}

bool SslSocket::hasUnreadInput() const
{
    // SSL_pending counts decrypted bytes, and SSL_has_pending also counts received bytes not yet
    // processed; a wait on the descriptor alone would see neither.
    return m_ssl && (SSL_pending(m_ssl) > 0 || SSL_has_pending(m_ssl));
}

int64_t SslSocket::sendfile(File& file, offset_type off, uint64_t len)
{
    int64_t sent = copyFileToStream(file, off, len);
    // Over a plain socket the region leaves at once; keep that promise here.
    if (sent >= 0 && flush() != 0)
        return -1;
    return sent;
}

int SslSocket::getPeerSSLSignature(std::string& out) const
{
    X509* cert = m_ssl ? SSL_get0_peer_certificate(m_ssl) : nullptr;
    // With no peer certificate, out is left as it was; each path of this method returns 0.
    if (!cert)
        return 0;
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert);
    BIO* mem = BIO_new(BIO_s_mem());
    // The signature dump is text broken into lines; the newlines are removed so that
    // verifySignature compares a single string.
    if (!mem || !signature || X509_signature_dump(mem, signature, 0) != 1) {
        BIO_free(mem);
        return 0;
    }
    char* data = nullptr;
    long len = BIO_get_mem_data(mem, &data);
    std::string text;
    text.reserve(static_cast<size_t>(len));
    for (long i = 0; i < len; ++i) {
        if (data[i] != '\n')
            text.push_back(data[i]);
    }
    BIO_free(mem);
    out = text;
    return 0;
}

void SslSocket::getPeerCertificateChain(std::vector<std::string>& out) const
{
    // Each certificate becomes one PEM text, in the order OpenSSL keeps the chain; a BIO or PEM
    // failure stops the list there, keeping the earlier entries.
    out.clear();
    STACK_OF(X509)* chain = m_ssl ? SSL_get_peer_cert_chain(m_ssl) : nullptr;
    if (!chain)
        return;
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        BIO* mem = BIO_new(BIO_s_mem());
        if (!mem || PEM_write_bio_X509(mem, sk_X509_value(chain, i)) != 1) {
            BIO_free(mem);
            return;
        }
        char* data = nullptr;
        long len = BIO_get_mem_data(mem, &data);
        out.emplace_back(data, static_cast<size_t>(len));
        BIO_free(mem);
    }
}

int SslSocket::verifyResult() const
{
    // OpenSSL also reports X509_V_OK when the peer showed no certificate;
    // SslClientSocket::verifyHostname refuses that case itself.
    return m_ssl && SSL_get_verify_result(m_ssl) == X509_V_OK ? 0 : -1;
}

} // namespace qelt
