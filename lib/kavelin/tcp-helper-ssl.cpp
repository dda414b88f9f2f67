// TLS and LZ4 set-up of a data connection, shared by the handshake roles.
#include "kavelin/tcp-helper.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "kavelin/data-tls-contexts.h"
#include "kavelin/tcp-role-view.h"
#include "log.h"
#include "lz4-compressor.h"
#include "lz4-decompressor.h"
#include "bio/ssl_bio.h"

namespace {

const char* const kComponent = "default_component";

// Encrypted records gathered for one send (several full records).
const size_t kTlsWriteGatherBytes = 128 * 1024;

// Whether a handshake's error says the other end speaks no TLS here: bytes
// came that are no TLS record. An end of the stream or a reset, at any
// point of the handshake, says nothing of the layers: a link closes that
// way too (a plain end that reads a hello answers in its own layer, which
// is such bytes).
bool otherEndSpeaksNoTls(unsigned long error)
{
    if (ERR_GET_LIB(error) != ERR_LIB_SSL)
        return false;
    switch (ERR_GET_REASON(error)) {
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_HTTP_REQUEST:
    case SSL_R_HTTPS_PROXY_REQUEST:
    case SSL_R_UNEXPECTED_RECORD:
        return true;
    default:
        return false;
    }
}

} // namespace

void TcpHelper::setServerCertificatePaths(const std::string& key_path, const std::string& chain_path)
{
    DataTlsContexts::setServerCertificatePaths(key_path, chain_path);
}

int TcpHelper::createSsl()
{
    TcpRoleView* t = m_transfer;
    const bool server = t->getTransferSide() == TRANSFER_SIDE_SERVER;
    // The end's shared context; the connection holds a reference of its own
    // and frees it with its session.
    std::string why;
    SSL_CTX* ctx = server ? DataTlsContexts::acquireServer(why) : DataTlsContexts::acquireClient(why);
    if (!ctx) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): no TLS context for the data connection: %s\n",
               why);
        return -1;
    }
    if (!why.empty())
        QM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] tcp-helper(%d): %s\n", why);
    t->sslContext() = ctx;
    t->ssl() = SSL_new(ctx);
    if (!t->ssl()) {
        ERR_clear_error();
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): SSL_new failed\n");
        return -1;
    }
    // Sends with MSG_NOSIGNAL, so no TLS write needs SIGPIPE blocked around
    // it; end of input is reported as by the stock socket BIO. Records are
    // gathered and leave together when the stream flushes: one send per
    // 16 KiB record made the sender's system calls four times plain's.
    BIO* bio = qelt::newCoalescingSocketBio(t->getSocket(), kTlsWriteGatherBytes);
    if (!bio) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): SSL_set_fd failed\n");
        return -1;
    }
    SSL_set_bio(t->ssl(), bio, bio);
    if (server)
        SSL_set_accept_state(t->ssl());
    else
        SSL_set_connect_state(t->ssl());
    return 0;
}

int TcpHelper::doSslHandshake()
{
    SSL* ssl = m_transfer->ssl();
    if (!ssl)
        return -1;
    m_handshake_waits_for_read = false;
    ERR_clear_error();  // SSL_get_error reads the thread's queue
    const int r = SSL_do_handshake(ssl);
    if (r == 1)
        return 0;
    switch (SSL_get_error(ssl, r)) {
    case SSL_ERROR_NONE:
        return 0;
    case SSL_ERROR_WANT_READ:
        // Only the peer's next bytes move the handshake on. The read event,
        // which stays armed, resumes it; a write event would fire at once on
        // the writable socket and spin until the peer speaks.
        m_handshake_waits_for_read = true;
        return 1;
    case SSL_ERROR_WANT_X509_LOOKUP:
    case SSL_ERROR_WANT_CONNECT:
    case SSL_ERROR_WANT_ACCEPT:
        return 1;
    case SSL_ERROR_WANT_WRITE:
        m_transfer->controlWrite(true, 0);
        return 1;
    case SSL_ERROR_SYSCALL:
    case SSL_ERROR_ZERO_RETURN:
        ERR_clear_error();
        return -1;
    default: {
        unsigned long e;
        while ((e = ERR_get_error()) != 0) {
            m_handshake_met_no_tls = m_handshake_met_no_tls || otherEndSpeaksNoTls(e);
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): more error %d\n", static_cast<int>(e));
        }
        return -1;
    }
    }
}

int TcpHelper::destroySsl()
{
    if (m_transfer->ssl()) {
        SSL_free(m_transfer->ssl());
        m_transfer->ssl() = nullptr;
    }
    if (m_transfer->sslContext()) {
        SSL_CTX_free(m_transfer->sslContext());
        m_transfer->sslContext() = nullptr;
    }
    return 0;
}

int TcpHelper::initializeCompressors()
{
    const size_t block = static_cast<size_t>(cross::getPreferredBlockSize());
    delete m_transfer->compressor();
    m_transfer->compressor() = new LZ4Compressor();
    if (m_transfer->compressor()->Initialize(block) < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): Cannot initialize compressor\n");
        return -1;
    }
    // The connection's socket tells its compressor how the link drains.
    m_transfer->compressor()->StartStoring();
    delete m_transfer->decompressor();
    m_transfer->decompressor() = new LZ4Decompressor();
    if (m_transfer->decompressor()->Initialize(block) < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): Cannot initialize decompressor\n");
        return -1;
    }
    return 0;
}

int TcpHelper::sslHandshakeStep()
{
    int r = doSslHandshake();
    if (r < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): handshake failed\n");
        // Right after an answer that agreed to TLS: the two ends disagree.
        if (m_handshake_met_no_tls)
            return layerChangedOnTheWay("TLS", "no TLS handshake");
    }
    return r;
}

int TcpHelper::attachStreamLayers()
{
    if (m_transfer->isEncrypted()) {
        // Only now that the handshake is over: the engine then looks for
        // records held inside the TLS layer after each read, since the
        // socket no longer signals them.
        // The socket is read in large reads as by reading ahead, and TLS
        // takes them a record at a time (it moves what it holds beyond a
        // record before each one).
        if (m_transfer->ssl()) {
            SSL_set_read_ahead(m_transfer->ssl(), 1);
            qelt::stageSocketBioReads(SSL_get_rbio(m_transfer->ssl()), DataTlsContexts::kReadBufferBytes);
        }
        m_read_context.stream.SetSsl(m_transfer->ssl());
        m_write_context.stream.SetSsl(m_transfer->ssl());
    }
    if (m_transfer->isCompressed()) {
        if (initializeCompressors() < 0)
            return -1;
        m_write_context.stream.SetCompressor(m_transfer->compressor());
        m_read_context.stream.SetDecompressor(m_transfer->decompressor());
    }
    return 0;
}
