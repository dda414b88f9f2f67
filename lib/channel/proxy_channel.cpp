/*
 * Opens a plain TCP connection to a target through an HTTP proxy and makes it this channel's
 * socket. The constructor copies the proxy and credential settings into members. Open passes
 * pointers into those strings to the proxy client and maps the client's connect result to the
 * channel's error codes. On success it drops any earlier socket and buffer state and wraps the
 * connection the client hands over.
 */
#include "channel/proxy_channel.h"

#include "channel_internal.h"
#include "io/socket.h"
#include "process-secrets.h"
#include "vexoproxyclient.h"

namespace {

// The proxy channels' buffer capacity argument.
const size_t kRelayChannelCapacity = 0x14000;

}  // namespace

// proxy_info is taken by value, so once its fields are copied its password is only a local copy,
// which goes to wipeSecret before the constructor returns.
ProxyChannel::ProxyChannel(ProxyInfo proxy_info)
    : Channel(kRelayChannelCapacity),
      proxy_address(proxy_info.proxy_ip),
      proxy_port(proxy_info.proxy_port),
      auth_type(proxy_info.auth_type),
      user_name(proxy_info.user_name),
      user_password(proxy_info.password),
      user_domain(proxy_info.domain),
      user_host(proxy_info.host)
{
    wipeSecret(proxy_info.password);
}

// The stored password goes to wipeSecret when the channel is destroyed.
ProxyChannel::~ProxyChannel() { wipeSecret(user_password); }

int ProxyChannel::ConvertAuthType(int type)
{
    switch (type) {
    case ProxyInfo::AUTH_NONE:
        return PROXY_NO_AUTH;
    case ProxyInfo::AUTH_BASIC:
        return PROXY_BASIC_AUTH;
    case ProxyInfo::AUTH_NTLMv1:
        return PROXY_NTLM_AUTH;
    case ProxyInfo::AUTH_NTLMv2:
        return PROXY_NTLMv2_AUTH;
    default:
        return PROXY_AUTO_AUTH;
    }
}

int ProxyChannel::Open(const char* ip, int port)
{
    // A null target or a negative port fails before the proxy is contacted.
    if (!ip || port < 0)
        return ERR_IO;
    // These structures point into member strings, which stay unchanged for as long as client is
    // used below.
    PROXY_SERVER_INFO server = {proxy_address.c_str(), proxy_port};
    PROXY_TARGET_INFO target = {ip, static_cast<uint16_t>(port)};
    PROXY_AUTH_INFO auth = {user_name.c_str(), user_password.c_str(), user_domain.c_str(), user_host.c_str(),
                            static_cast<PROXY_AUTH_TYPE>(ConvertAuthType(auth_type))};
    VexoProxy::ProxyClient client;
    client.SetInfo(&server, &target, &auth);
    switch (client.Connect()) {
    case PROXY_CONNECT_OK:
        break;
    case PROXY_CONNECT_AUTH_REFUSED:
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
               L"[ERROR] proxy_channel(%d): ProxyChannel: proxy refused the credentials\n");
        return ERR_PROXY_AUTH_REFUSED;
    case PROXY_CONNECT_AUTH_REQUIRED:
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
               L"[ERROR] proxy_channel(%d): ProxyChannel: proxy requires authentication "
               L"the chosen method cannot give\n");
        return ERR_PROXY_AUTH_REQUIRED;
    case PROXY_CONNECT_BAD_CHALLENGE:
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
               L"[ERROR] proxy_channel(%d): ProxyChannel: proxy sent an NTLM challenge that cannot be answered\n");
        return ERR_PROXY_BAD_CHALLENGE;
    default:
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT, L"[ERROR] proxy_channel(%d): ProxyChannel: cannot connect to proxy\n");
        return ERR_IO;
    }
    // Only a successful connect gets here. Clearing the read and write state and closing any
    // previous socket first means an Open on an open channel replaces its connection.
    ClearRead();
    ClearWrite();
    CloseSocket();
    m_socket = new qelt::Socket(client.Handover());
    // A keep-alive failure is only logged; the result depends on CreateBufferIO alone.
    if (SetupTcpKeepAlive(m_socket->fd()) != 0)
        QM_LOG(Logger::L_ERR, CHANNEL_COMPONENT,
               L"[ERROR] proxy_channel(%d): ProxyChannel::Open: SetupTcpKeepAlive failed (ignoring)\n");
    return CreateBufferIO() == 0 ? ERR_OK : ERR_IO;
}

int ProxyChannel::Close() { return Channel::Close(); }
