// ProtoUI: settings, accessors and the choice of channel.
#include "protocol/proto-ui.h"

#include <string>

#include "channel/channel.h"
#include "channel/proxy_channel.h"
#include "channel/proxy_tunnel_channel.h"
#include "channel/tunnel_channel.h"
#include "control-port.h"
#include "file-op-ex.h"
#include "log.h"
#include "process-secrets.h"
#include "proto-ui-log.h"

namespace {

// Seconds; the constructor and Clear both restore it, and CreateChannel passes it on to each new
// channel.
const unsigned kDefaultTimeout = 10;
const size_t kPlainChannelCapacity = 81920;

}  // namespace

// The pointers start null because Clear, called next, deletes the channel, proxy and tunnel before
// resetting them.
ProtoUI::ProtoUI()
    : m_seed(0),
      m_channel(nullptr),
      m_ssl_encrypt_channel(true),
      m_ssl_verify_server(false),
      m_timeout(kDefaultTimeout),
      m_port(kDefaultControlPort),
      m_server_build_version(0),
      m_proxy(nullptr),
      m_tunnel(nullptr),
      m_abort_flag(nullptr),
      m_error(ERROR_OK),
      m_connection_broken(false),
      m_connection_timeout(0),
      m_cycle_seconds(0)
{
    Clear();
}

ProtoUI::~ProtoUI()
{
    Clear();
}

void ProtoUI::DestroyChannel()
{
    delete m_channel;
    m_channel = nullptr;
}

// Returns the object to its constructed defaults: owned channel, proxy and tunnel are deleted, the
// password and OTP are wiped before being emptied, and the error state is cleared.
void ProtoUI::Clear()
{
    DestroyChannel();
    m_connection_broken = false;
    delete m_proxy;
    m_proxy = nullptr;
    delete m_tunnel;
    m_tunnel = nullptr;
    // The abort flag is only pointed at, never owned, so it is dropped without being deleted.
    m_abort_flag = nullptr;
    m_seed = 0;
    m_user.clear();
    wipeSecret(m_password);
    wipeSecret(m_otp);
    m_ssl_server_hostname.clear();
    m_ssl_orig_signature.clear();
    m_ssl_current_signature.clear();
    m_ssl_refused_chain.clear();
    m_ip.clear();
    m_ssl_encrypt_channel = true;
    m_ssl_verify_server = false;
    m_timeout = kDefaultTimeout;
    m_port = kDefaultControlPort;
    ClearError();
}

void ProtoUI::SetSeed(uint64_t seed)
{
    m_seed = seed;
}

void ProtoUI::SetUser(const std::string& user, const std::string& password, const std::string& otp)
{
    m_user = user;
    // The old value may lie beyond the new one's end, in the same room.
    wipeSecret(m_password);
    wipeSecret(m_otp);
    m_password = password;
    m_otp = otp;
}

void ProtoUI::SetSSL(bool encrypt_channel, bool verify_server, const std::string& hostname,
                     const std::string& signature)
{
    m_ssl_encrypt_channel = encrypt_channel;
    m_ssl_verify_server = verify_server;
    m_ssl_server_hostname = hostname;
    m_ssl_orig_signature = signature;
}

void ProtoUI::SetTimeout(unsigned seconds)
{
    m_timeout = seconds;
}

void ProtoUI::SetServer(const std::string& ip, unsigned port)
{
    m_ip = ip;
    m_port = port;
}

void ProtoUI::SetAbortFlag(int* flag)
{
    m_abort_flag = flag;
}

void ProtoUI::SetProxy(const ProxyInfo& proxy)
{
    // The copy is made before the old one is deleted, so passing the object's own current proxy
    // back in still copies live data.
    ProxyInfo* copy = new ProxyInfo(proxy);
    delete m_proxy;
    m_proxy = copy;
}

void ProtoUI::SetTunnel(const TunnelInfo& tunnel)
{
    TunnelInfo* copy = new TunnelInfo(tunnel);
    delete m_tunnel;
    m_tunnel = copy;
}

std::string ProtoUI::GetCurrentSSLSignature()
{
    return m_ssl_current_signature;
}

std::vector<std::string> ProtoUI::GetRefusedSSLCertificateChain()
{
    return m_ssl_refused_chain;
}

std::vector<std::string> ProtoUI::GetSSLCertificateChain()
{
    return m_ssl_certificate_chain;
}

// Without a channel there is no peer to have verified, so the answer is false.
bool ProtoUI::GetSSLVerified()
{
    if (!m_channel)
        return false;
    return m_channel->GetPeerVerified();
}

int ProtoUI::getChannelMtu()
{
    if (!m_channel) {
        QM_LOG(Logger::L_ERR, PROTO_UI_COMPONENT, L"[ERROR] proto-ui(%d): Channel is not ready\n");
        return -1;
    }
    // Returns -1 when no channel exists, otherwise the MTU expected for the channel's connected
    // socket.
    return cross::getExpectedMtuFromConnectedTcpSocket(m_channel->getNativeHandle());
}

int ProtoUI::GetConnectionHandle() const
{
    // A broken connection reports no handle even while its channel object still exists.
    if (!m_channel || m_connection_broken)
        return -1;
    const CH_SOCK_T fd = m_channel->getNativeHandle();
    // Any negative native handle is folded into -1.
    return fd < 0 ? -1 : fd;
}

int ProtoUI::GetServerBuildVersion()
{
    return m_server_build_version;
}

// Picks the channel type from what is set: proxy and tunnel give ProxyTunnelChannel, only one
// gives ProxyChannel or TunnelChannel, neither gives a plain Channel. The caller owns the returned
// object.
Channel* ProtoUI::CreateChannel() const
{
    Channel* channel;
    if (m_proxy && m_tunnel)
        channel = new ProxyTunnelChannel(*m_proxy, *m_tunnel);
    else if (m_proxy)
        channel = new ProxyChannel(*m_proxy);
    else if (m_tunnel)
        channel = new TunnelChannel(*m_tunnel);
    else
        channel = new Channel(kPlainChannelCapacity);
    // A timeout of 0 leaves the channel's own default in place.
    if (m_timeout != 0)
        channel->SetTimeout(m_timeout);
    if (m_abort_flag)
        channel->SetFlag(m_abort_flag);
    return channel;
}
