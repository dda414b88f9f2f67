#include "data_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "kavelin/tcp-helper.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"

namespace test_server {

namespace {

// A port that was free a moment ago; the engine binds it itself.
unsigned FreePort()
{
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    socklen_t len = sizeof(addr);
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin6_port);
    ::close(fd);
    return port;
}

}  // namespace

DataServer::DataServer(std::vector<ShareConfig> shares, ShareRoot::Openat2 openat2)
    : m_shares(std::move(shares)),
      // The server's engine is ours: its one clock is made here, and the
      // store's front hands it to the service and every peer.
      m_store(new VardoCoreManager(new VardoCoreManagerImplLock, EngineClock())),
      m_service(new TransferService(m_store.get()))
{
    for (const ShareConfig& share : m_shares)
        m_roots.emplace_back(new ShareRoot(share.path, openat2));
}

DataServer::~DataServer()
{
    Stop();
    TcpHelper::setServerPathMapper(TcpHelper::PathMapper());
}

int DataServer::Start(unsigned port, const std::string& key_path, const std::string& chain_path,
                      std::string& error, const std::string& listen_ip)
{
    TcpHelper::setServerCertificatePaths(key_path, chain_path);
    TcpHelper::setServerPathMapper([this](const std::string& wire, bool writing, ustring& local, int* opened) {
        std::string mapped;
        if (!MapPath(wire, writing, mapped, opened))
            return false;
        local = mapped;
        return true;
    });
    for (int attempt = 0; attempt < 5; ++attempt) {
        unsigned chosen = port != 0 ? port : FreePort();
        if (chosen != 0 && m_service->init(TRANSFER_SIDE_SERVER, static_cast<int>(chosen), listen_ip) == 0) {
            m_port = chosen;
            break;
        }
        if (port != 0)
            break;
    }
    if (m_port == 0) {
        error = "cannot open the data listener";
        return -1;
    }
    if (m_service->startService() != 0) {
        error = "cannot start the transfer engine";
        return -1;
    }
    m_started = true;
    return 0;
}

void DataServer::Stop()
{
    if (m_started) {
        m_service->stopService();
        m_started = false;
    }
}

uint64_t DataServer::AddSession(uint64_t seed)
{
    uint64_t peer_id = 0;
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        auto known = m_sessions.find(seed);
        if (known != m_sessions.end())
            return known->second;
        m_store->getNextPeerId(peer_id);
        m_sessions[seed] = peer_id;
    }
    m_store->setPeerSeed(peer_id, seed);
    m_service->addPeer(peer_id, TRANSFER_SIDE_SERVER, CM_TCP, "", 0);
    return peer_id;
}

bool DataServer::FindSession(uint64_t seed, uint64_t& peer_id)
{
    std::lock_guard<std::mutex> guard(m_sessions_lock);
    auto known = m_sessions.find(seed);
    if (known == m_sessions.end())
        return false;
    peer_id = known->second;
    return true;
}

bool DataServer::MapPath(const std::string& wire_path, bool writing, std::string& local, int* opened) const
{
    if (opened)
        *opened = -1;
    if (wire_path.empty() || wire_path[0] != '/')
        return false;
    size_t slash = wire_path.find('/', 1);
    const std::string share_name = wire_path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : wire_path.substr(slash + 1);
    size_t index = m_shares.size();
    for (size_t i = 0; i < m_shares.size(); ++i)
        if (m_shares[i].name == share_name)
            index = i;
    if (index == m_shares.size())
        return false;
    const ShareConfig& share = m_shares[index];
    if (share.priv == "denied" || (writing && share.priv != "rw"))
        return false;
    const std::string root = m_roots[index]->Path();
    if (root.empty() || rest.empty())
        return false;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t next = rest.find('/', start);
        if (rest.compare(start, next == std::string::npos ? std::string::npos : next - start, "..") == 0 &&
            (next == std::string::npos ? rest.size() - start : next - start) == 2)
            return false;
        if (next == std::string::npos)
            break;
        start = next + 1;
    }
    // The deepest folder that exists must lie inside the share, so a link
    // cannot lead a write or a read outside it; a file read must itself.
    if (!m_roots[index]->Holds(rest, !writing, writing ? nullptr : opened))
        return false;
    local = root + "/" + rest;
    return true;
}

}  // namespace test_server
