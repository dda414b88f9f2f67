// The channel's switch to TLS and what it tells about the peer.
#include <memory>

#include "bio/buffered_io.h"
#include "bio/ssl_socket.h"
#include "channel/channel.h"
#include "channel/channel_controller.h"
#include "channel_internal.h"
#include "io/socket.h"

// The build fails unless the channel's public limit equals the one the TLS layer enforces, so the
// limit in the log and in ERR_SSL_CERT_TOO_LARGE is the real one.
static_assert(Channel::kMaxCertificateBytes == qelt::SslSocket::kMaxHandshakeMessage,
              "the channel names the TLS layer's limit");

qelt::BufferedIOBase* Channel::CreateSSLSocket(bool is_server)
{
    // A server stream uses the process-wide key and certificate; a client stream uses this
    // channel's trust settings as they stand at this call.
    if (is_server)
        return CreateSSLServer();
    return CreateSSLClient(m_is_allowing_untrust, m_ssl_hostname, m_ssl_signature);
}

qelt::BufferedIOBase* Channel::CreateSSLClient(bool is_allowing_untrust, const std::string& hostname,
                                               const std::string& signature)
{
    qelt::SslClientSocket* ssl = new qelt::SslClientSocket;
    // Certificate verification is switched on only when untrusted certificates are refused.
    ssl->setVerify(!is_allowing_untrust);
    // A CA file that cannot be loaded leaves an empty trust store: verification then fails.
    if (ssl->setVerifyCa(m_ca_path) != 0 && !is_allowing_untrust)
        QM_LOG(Logger::L_WARNING, CHANNEL_COMPONENT, L"[WARNING] channel(%d): cannot load CA file %s\n", m_ca_path);
    ssl->setVerifyCallback(nullptr);
    // The expected hostname and signature are handed to the TLS layer; GetPeerVerified later reads
    // its hostname result.
    ssl->setVerifyHostname(hostname);
    ssl->setVerifySignature(signature);
    return ssl;
}

qelt::BufferedIOBase* Channel::CreateSSLServer()
{
    // If the key or the certificate fails to load, unique_ptr frees the socket; release hands
    // ownership to the caller only on success.
    std::unique_ptr<qelt::SslServerSocket> ssl(new qelt::SslServerSocket);
    if (ssl->setPrivateKey(m_key_path) <= 0 || ssl->setCertificate(m_cert_path) <= 0) {
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT, L"[ERROR] channel(%d): cannot load key %s or certificate %s\n",
               m_key_path, m_cert_path);
        return nullptr;
    }
    return ssl.release();
}

int Channel::ConvertToSSLChannel(bool is_server)
{
    // A second conversion does nothing and still reports success.
    if (m_isSSL) {
        QM_LOG(Logger::L_WARNING, CHANNEL_COMPONENT,
               L"[WARNING] channel(%d): ConvertToSSLChannel: Channel is SSL channel, no need to be converted\n");
        return ERR_OK;
    }
    if (!m_bio)
        return ERR_IO;
    // Bytes already taken from the socket would never reach the TLS layer:
    // the peer spoke before the switch was agreed.
    qelt::BufferedIO* plain = dynamic_cast<qelt::BufferedIO*>(m_bio);
    if (plain && plain->buffered() > 0) {
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
               L"[ERROR] channel(%d): ConvertToSSLChannel: %d unread bytes before the handshake\n",
               static_cast<int>(plain->buffered()));
        return ERR_PROTO;
    }
    // The new stream is held in a unique_ptr, so every failure return below deletes it while m_bio
    // stays as it was.
    std::unique_ptr<qelt::BufferedIOBase> ssl(CreateSSLSocket(is_server));
    if (!ssl)
        return ERR_SYS;
    // Cleared before every attempt, so a refused chain never outlives a later outcome.
    m_refused_chain.clear();
    // On failure the TLS stream's error picks the code. Only verification and change failures on a
    // client keep the refused chain for GetRefusedCertificateChain.
    if (m_bio->handoverTo(*ssl) != 0) {
        const qelt::SslClientSocket* client = dynamic_cast<const qelt::SslClientSocket*>(ssl.get());
        switch (ssl->error()) {
        case qelt::SslSocket::error_verify:
            if (client)
                m_refused_chain = client->refusedCertificateChain();
            return ERR_SSL_VERIFY_FAIL;
        case qelt::SslSocket::error_change:
            if (client)
                m_refused_chain = client->refusedCertificateChain();
            return ERR_SSL_CHANGE;
        case qelt::SslSocket::error_too_large:
            QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
                   L"[ERROR] channel(%d): ConvertToSSLChannel: the peer's certificate is larger than %d bytes, "
                   L"refused\n",
                   static_cast<int>(kMaxCertificateBytes));
            return ERR_SSL_CERT_TOO_LARGE;
        default:
            return ERR_IO;
        }
    }
    // The plain stream is freed only after a successful handover, and the TLS stream takes its
    // place as m_bio.
    delete m_bio;
    m_bio = ssl.release();
    m_isSSL = true;
    return ERR_OK;
}

int Channel::GetPeerSSLSignature(std::string& signature)
{
    // On a server-side or plain stream these getters leave the output untouched and still return
    // ERR_OK.
    if (qelt::SslClientSocket* ssl = dynamic_cast<qelt::SslClientSocket*>(m_bio))
        ssl->getPeerSSLSignature(signature);
    return ERR_OK;
}

int Channel::GetPeerCertificateChain(std::vector<std::string>& chain)
{
    if (qelt::SslClientSocket* ssl = dynamic_cast<qelt::SslClientSocket*>(m_bio))
        ssl->getPeerCertificateChain(chain);
    return ERR_OK;
}

int Channel::GetRefusedCertificateChain(std::vector<std::string>& chain) const
{
    chain = m_refused_chain;
    return ERR_OK;
}

bool Channel::GetPeerVerified()
{
    // Any stream that is not a TLS client counts as unverified; both the certificate result and
    // the hostname check must be 0.
    qelt::SslClientSocket* ssl = dynamic_cast<qelt::SslClientSocket*>(m_bio);
    if (!ssl) {
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT, L"[ERROR] channel(%d): Get null ssl socket\n");
        return false;
    }
    if (ssl->verifyResult() != 0) {
        QM_LOG(Logger::L_DEBUG, CHANNEL_COMPONENT, L"[DEBUG] channel(%d): SSL verify result get false\n");
        return false;
    }
    if (ssl->verifyHostname() != 0) {
        QM_LOG(Logger::L_DEBUG, CHANNEL_COMPONENT, L"[DEBUG] channel(%d): SSL verify hostname get false\n");
        return false;
    }
    return true;
}
