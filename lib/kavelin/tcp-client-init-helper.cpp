/*
 * Runs the client side of a data connection's opening exchange as a state machine in m_state,
 * advanced by repeated handleWrite and handleRead calls. In INIT_START it checks the socket and
 * sends a header carrying the transfer seed, the wanted use and the layers it asks for.
 * INIT_WAITING_HANDSHAKE reads the answer, INIT_HANDSHAKING runs TLS when the answer agreed to it,
 * and INIT_ACTIVATE sends an "activate" header. INIT_DONE passes everything to the TcpHelper base.
 * Along the way the seed is taken from the manager and reported back as sent, confirmed or
 * refused, and TLS and LZ4 go on only after the answer confirms them.
 */
#include "kavelin/tcp-client-init-helper.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "kavelin/handshake-layers.h"
#include "kavelin/seed-tag.h"
#include "kavelin/tcp-role-view.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "default_component";

} // namespace

// Every helper of this kind starts in INIT_START, with its use marked as client init.
TcpClientInitHelper::TcpClientInitHelper(TcpTransfer* transfer)
    : TcpHelper(transfer), m_state(INIT_START)
{
    m_type = TRANSFER_USE_CLIENT_INIT;
}

TcpClientInitHelper::~TcpClientInitHelper()
{
}

// Idle only once the activate header has been fully sent and INIT_DONE reached.
bool TcpClientInitHelper::isIdle()
{
    return m_state == INIT_DONE;
}

// Accepts every answer header without looking for a token, so readHeader always goes on to
// processHeader unless skipObject says otherwise.
int TcpClientInitHelper::verifyToken()
{
    return 0;
}

// Runs once, on the first write in INIT_START, before any byte goes out. SO_ERROR holds the
// socket's pending error, and a nonzero value fails the connection here.
bool TcpClientInitHelper::checkSocket()
{
    const cross::socket_t fd = m_transfer->getSocket();
    int pending = 0;
    socklen_t length = sizeof(pending);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): Get socket error failed\n");
        return false;
    }
    if (pending != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): Socket error: %d\n", pending);
        return false;
    }
    // A TCP_NODELAY failure is fatal, unlike the IP_TOS failure further down.
    int one = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): set TCP_NODELAY fail, error: %d\n",
               cross::getSocketError());
        return false;
    }
    sockaddr_storage local;
    socklen_t local_length = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): getsockname fail, error: %d\n",
               cross::getSocketError());
        return false;
    }
    // IP_TOS is set only when getsockname reports an IPv4 local address, and a failure there is
    // only logged, so the result stays true.
    if (local.ss_family == AF_INET) {
        int tos = 1;
        if (setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof(tos)) != 0)
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): set IP_TOS fail, error: %d\n",
                   cross::getSocketError());
    }
    return true;
}

// Passes cross::setTcpKeepAlive's result through; handleWrite logs a negative one and carries on.
int TcpClientInitHelper::setTcpKeepAlive()
{
    return cross::setTcpKeepAlive(m_transfer->getSocket(), 1800, 20, 3);
}

// Takes this peer's seed from the manager. A failed take or a zero seed fails with
// ERR_INVALID_SEED, and nothing is queued.
int TcpClientInitHelper::convertRemoteTransferUse()
{
    uint64_t seed = 0;
    if (!m_transfer->getManager()->takeTransferSeed(m_transfer->getPeerId(), seed) || seed == 0) {
        // Without a seed the other end cannot place the connection; sending
        // an unset seed would only burn a connection on both sides.
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): no transfer seed for peer %llu\n",
               static_cast<unsigned long long>(m_transfer->getPeerId()));
        m_error_code = ProjectVardo::ERR_INVALID_SEED;
        return -1;
    }
    m_transfer->setTransferSeed(seed);
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] tcp-client-init-helper(%d): peer %llu connection for use %d presents transfer seed %s\n",
           static_cast<unsigned long long>(m_transfer->getPeerId()), static_cast<int>(m_transfer->getExpectedUse()),
           kavelin::seedTag(seed));
    // Cleared so that no key left from an earlier header goes along with this one.
    m_write_header.clear();
    m_write_header["transfer_seed"] = static_cast<uint64_t>(seed);
    m_write_header["command"] = static_cast<uint32_t>(C_SET_USE);
    m_write_header["transfer_use"] = static_cast<int32_t>(m_transfer->getExpectedUse());
    m_write_header["encrypted"] = m_transfer->isEncrypted();
    m_write_header["compressed"] = m_transfer->isCompressed();
    // This state both makes the base handleWrite send the header and makes later INIT_START calls
    // skip the set-up at the top of handleWrite.
    m_write_context.state = TRANSFER_HEADER;
    return 0;
}

// Dumps the peer certificate's signature as text into a memory BIO and compares it with the stored
// signature text. It is false with no SSL object, no peer certificate or an empty dump. The get1
// call takes a reference that X509_free releases below.
bool TcpClientInitHelper::verifySSLSignature()
{
    SSL* ssl = m_transfer->ssl();
    if (!ssl)
        return false;
    X509* certificate = SSL_get1_peer_certificate(ssl);
    if (!certificate)
        return false;
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(&signature, &algorithm, certificate);
    std::string text;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio && signature && X509_signature_dump(bio, signature, 0) > 0) {
        char* data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        if (data && length > 0)
            text.assign(data, static_cast<size_t>(length));
    }
    BIO_free(bio);
    X509_free(certificate);
    std::string compact;
    compact.reserve(text.size());
    // Only line breaks are dropped; the rest of the dump must match the stored text exactly.
    for (char c : text) {
        if (c != '\n')
            compact.push_back(c);
    }
    return !compact.empty() && compact == m_transfer->getSSLSignature();
}

// Called from processHeader when TLS is off, or from handshakeStep once the TLS handshake is done.
// It checks the certificate when encrypted, puts the layers on and queues the activate header.
int TcpClientInitHelper::finalize()
{
    if (m_transfer->isEncrypted() && !verifySSLSignature()) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): verify ssl signature failed\n");
        m_error_code = ProjectVardo::ERR_SSL_CHANGED;
        return -1;
    }
    // The layers go on before the activate header is queued, so that header itself travels in the
    // agreed layers.
    if (attachStreamLayers() < 0)
        return -1;
    m_transfer->layersSetUp();
    m_write_header.clear();
    m_write_header["activate"] = true;
    m_write_context.state = TRANSFER_HEADER;
    m_transfer->controlWrite(true, 0);
    m_state = INIT_ACTIVATE;
    return 0;
}

// Accepted only while waiting for the answer. The seed is confirmed before the answer is judged,
// so a refusal or a mismatch still counts the seed as spent.
int TcpClientInitHelper::processHeader()
{
    if (m_state != INIT_WAITING_HANDSHAKE)
        return -1;
    // The other end has placed the connection and spent its seed.
    m_transfer->getManager()->confirmTransferSeed(m_transfer->getTransferSeed());
    if (m_read_header.hasMember("error_code")) {
        // Refused, and told: a request that reached the other end in a form
        // it does not take was changed on the way.
        const uint64_t code = m_read_header["error_code"].asUInt64();
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-client-init-helper(%d): the other end refused the handshake request (error %llu)\n",
               static_cast<unsigned long long>(code));
        // An error_code equal to ERR_HANDSHAKE_CHANGED keeps that code; any other value, such as
        // 7, becomes ERR_SYS.
        m_error_code =
            code == ProjectVardo::ERR_HANDSHAKE_CHANGED ? ProjectVardo::ERR_HANDSHAKE_CHANGED : ProjectVardo::ERR_SYS;
        return -1;
    }
    // Request and answer travel before TLS, so anyone on the way can change
    // them: a layer goes on only when the answer confirms it, and an answer
    // that does not give back what was asked (a flag changed, dropped, or
    // not a boolean) ends the connection before a byte goes in a mode the
    // other end did not agree to.
    const handshake_layers::Flag tls = handshake_layers::read(m_read_header, "encrypted");
    const handshake_layers::Flag lz4 = handshake_layers::read(m_read_header, "compressed");
    if (!handshake_layers::confirms(tls, m_transfer->isEncrypted()) ||
        !handshake_layers::confirms(lz4, m_transfer->isCompressed())) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-client-init-helper(%d): handshake answer does not confirm the request (TLS %s asked, "
               L"%s answered; LZ4 %s asked, %s answered): changed on the way\n",
               m_transfer->isEncrypted() ? "on" : "off", handshake_layers::text(tls),
               m_transfer->isCompressed() ? "on" : "off", handshake_layers::text(lz4));
        m_error_code = ProjectVardo::ERR_HANDSHAKE_CHANGED;
        return -1;
    }
    // After the checks above, tls is ON exactly when TLS was asked. With TLS, the SSL object made
    // after the request was sent is handshaken next; without it, finalize queues the activate
    // header at once.
    const bool encrypted = tls == handshake_layers::Flag::ON;
    if (encrypted) {
        m_state = INIT_HANDSHAKING;
    } else if (finalize() < 0) {
        return -1;
    }
    // Arms write so that handleWrite runs the handshake step or sends the activate header.
    m_transfer->controlWrite(true, 0);
    return 0;
}

// Passes on sslHandshakeStep's nonzero result (waiting or failed) unchanged. When the handshake
// finishes (0) it finalizes and returns 1, reporting progress rather than a finished unit.
int TcpClientInitHelper::handshakeStep()
{
    int r = sslHandshakeStep();
    if (r != 0)
        return r;
    return finalize() < 0 ? -1 : 1;
}

int TcpClientInitHelper::handleWrite()
{
    switch (m_state) {
    case INIT_START: {
        if (m_write_context.state != TRANSFER_HEADER) {
            if (!checkSocket())
                return -1;
            if (setTcpKeepAlive() < 0)
                QM_LOG(Logger::L_ERR, kComponent,
                       L"[ERROR] tcp-client-init-helper(%d): Failed to setTcpKeepAlive (ignore)\n");
            if (convertRemoteTransferUse() < 0)
                return -1;
        }
        int r = TcpHelper::handleWrite();
        if (r < 0)
            return r;
        // Once the request has been fully sent, the seed is marked as sent and the SSL object for
        // the asked TLS is made while the answer is awaited.
        if (m_write_context.state == TRANSFER_DONE) {
            m_state = INIT_WAITING_HANDSHAKE;
            // From here on the other end may have read the seed and spent it.
            m_transfer->getManager()->markTransferSeedSent(m_transfer->getTransferSeed());
            if (m_transfer->isEncrypted() && createSsl() < 0) {
                QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-client-init-helper(%d): Cannot create ssl socket\n");
                return -1;
            }
        }
        return r;
    }
    // Nothing is written while the answer is awaited, so write interest is dropped and reads drive
    // the next step.
    case INIT_WAITING_HANDSHAKE:
        m_transfer->controlWrite(false, 0);
        return 0;
    case INIT_HANDSHAKING:
        return handshakeStep();
    // Stays in INIT_ACTIVATE until the whole activate header is out; a partial send returns
    // progress and keeps the state.
    case INIT_ACTIVATE: {
        int r = TcpHelper::handleWrite();
        if (r >= 0 && m_write_context.state == TRANSFER_DONE)
            m_state = INIT_DONE;
        return r;
    }
    case INIT_DONE:
    default:
        return TcpHelper::handleWrite();
    }
}

int TcpClientInitHelper::handleRead()
{
    switch (m_state) {
    case INIT_WAITING_HANDSHAKE: {
        const int r = readHeader();
        // The other end closes a connection whose seed it does not hold;
        // a reset, or a relay gone, is no word on the seed.
        if (r < 0 && m_read_context.stream.PeerClosed())
            m_transfer->getManager()->markTransferSeedRefused(m_transfer->getTransferSeed());
        return r;
    }
    // Both read and write events resume the TLS handshake, since it may wait on either direction.
    case INIT_HANDSHAKING:
        return handshakeStep();
    case INIT_DONE:
        return TcpHelper::handleRead();
    // The client speaks first, so bytes before its request has been sent are an error.
    case INIT_START:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-client-init-helper(%d): Should not get read in client init start state\n");
        return -1;
    case INIT_ACTIVATE:
        // A TLS 1.3 server may send session tickets right after the
        // handshake; the working role's reads consume them.
        if (m_transfer->isEncrypted())
            return 1;
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-client-init-helper(%d): Should not get read in client init activate state\n");
        return -1;
    default:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-client-init-helper(%d): Should not get read in client init activate state\n");
        return -1;
    }
}

// If a header is queued or partly sent, one more write is attempted and -1 is returned whatever it
// did. Otherwise it returns 0. In INIT_START with the request queued, that write skips the set-up
// and only sends.
int TcpClientInitHelper::preAbort()
{
    if (m_write_context.state == TRANSFER_HEADER) {
        handleWrite();
        return -1;
    }
    return 0;
}
