#include "data_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

#include "kavelin/receipt-ledger.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/pobject.h"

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
        // Kept by the service thread for its next file: the path is built
        // without an allocation of its own.
        thread_local std::string mapped;
        if (!MapPath(wire, writing, mapped, opened))
            return false;
        local = mapped;
        return true;
    });
    OpenLedger();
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
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        m_release_stops = false;
    }
    m_releaser = std::thread([this] { ReleaseLoop(); });
    return 0;
}

void DataServer::Stop()
{
    if (m_releaser.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_sessions_lock);
            m_release_stops = true;
        }
        m_release_wake.notify_all();
        m_releaser.join();
    }
    if (m_started) {
        // No later run claims what a replaced session received.
        std::map<uint64_t, Replaced> replaced;
        {
            std::lock_guard<std::mutex> guard(m_sessions_lock);
            replaced.swap(m_replaced);
        }
        for (const auto& session : replaced)
            ReleaseReceipts(session.first);
        m_service->stopService();
        m_started = false;
        // Nothing receives any more: a temporary no task holds is nobody's.
        // Those the tasks hold go with the store.
        if (m_ledger) {
            m_ledger->stopRecording();
            SweepLedger("at the stop");
        }
    }
}

void DataServer::OpenLedger()
{
    if (m_state_folder.empty())
        return;
    if (m_ledger) {
        SweepLedger("at the start");
        m_ledger->startRecording();
        return;
    }
    std::vector<std::string> roots;
    for (const auto& root : m_roots) {
        std::string path;
        if (root->AppendPath(path))
            roots.push_back(path);
    }
    std::string error;
    m_ledger = ReceiptLedger::open(m_state_folder, roots, error);
    if (!m_ledger) {
        QM_LOG(Logger::L_ERR, "test_server",
               L"[ERROR] data-server(%d): %s: temporary files a run leaves are not removed\n", error);
        return;
    }
    // What a former run left (it was stopped or died in a receipt).
    SweepLedger("at the start");
    m_ledger->startRecording();
}

void DataServer::SweepLedger(const char* when)
{
    const ReceiptLedger::Swept swept = m_ledger->sweep(m_store.get());
    if (swept.removed != 0 || swept.held != 0)
        QM_LOG(Logger::L_INFO, "test_server",
               L"[INFO] data-server(%d): %s: %llu temporary file(s) no task finished removed, %llu kept for "
               L"their tasks\n",
               when, static_cast<unsigned long long>(swept.removed), static_cast<unsigned long long>(swept.held));
}

void DataServer::SetClaimWindow(std::chrono::milliseconds window)
{
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        m_claim_window = window;
    }
    m_release_wake.notify_all();
}

void DataServer::ReleaseLoop()
{
    std::unique_lock<std::mutex> lock(m_sessions_lock);
    while (!m_release_stops) {
        const SteadyClock::time_point now = SteadyClock::now();
        // With nothing due, the next session's window; with nothing
        // replaced, a replacement or a new window wakes this sooner.
        SteadyClock::time_point next = now + kReplacedSessionClaimWindow;
        std::vector<std::pair<uint64_t, Replaced>> due;
        for (auto it = m_replaced.begin(); it != m_replaced.end();) {
            const SteadyClock::time_point ends = std::max(it->second.at + m_claim_window, it->second.look_again);
            if (ends <= now) {
                due.emplace_back(*it);
                it = m_replaced.erase(it);
            } else {
                next = std::min(next, ends);
                ++it;
            }
        }
        if (due.empty()) {
            m_release_wake.wait_until(lock, next);
            continue;
        }
        const std::chrono::milliseconds window = m_claim_window;
        lock.unlock();
        for (auto& session : due) {
            const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(window).count();
            if (InUse(session.first)) {
                QM_LOG(Logger::L_INFO, "test_server",
                       L"[INFO] data-server(%d): session of peer %llu, replaced by peer %llu, still carries data "
                       L"connections after %lld s: kept\n",
                       static_cast<unsigned long long>(session.first),
                       static_cast<unsigned long long>(session.second.by), seconds);
                std::lock_guard<std::mutex> guard(m_sessions_lock);
                if (m_sessions.count(session.second.seed) != 0 && m_replaced.count(session.first) == 0) {
                    session.second.look_again = SteadyClock::now() + std::max(window, kLookAgainAtLeast);
                    m_replaced.insert(session);
                }
                continue;
            }
            QM_LOG(Logger::L_INFO, "test_server",
                   L"[INFO] data-server(%d): what the session of peer %llu received was not claimed by peer %llu "
                   L"within %lld s: released\n",
                   static_cast<unsigned long long>(session.first), static_cast<unsigned long long>(session.second.by),
                   seconds);
            ReleaseReceipts(session.first);
        }
        lock.lock();
        m_release_looks += due.size();
    }
}

bool DataServer::InUse(uint64_t peer_id)
{
    return m_service->countDataConnections(peer_id) != 0;
}

void DataServer::ReleaseReceipts(uint64_t peer_id)
{
    std::vector<ResumeInfo> tasks;
    m_store->getPeerInfos(peer_id, tasks);
    // Called for a session that carries no data connection (or whose engine
    // stops): none of its tasks is under way, whatever state a connection
    // that broke left it in. Each task's temporary file goes with it.
    for (const ResumeInfo& task : tasks) {
        m_store->removeInfo(task.resume_id);
        TaskLifecycle(m_store.get()).forgetCounts(task.resume_id);
    }
}

bool DataServer::KeptForClaim(uint64_t seed)
{
    std::lock_guard<std::mutex> guard(m_sessions_lock);
    auto known = m_sessions.find(seed);
    return known != m_sessions.end() && m_replaced.count(known->second) != 0;
}

uint64_t DataServer::ReleaseLooks()
{
    std::lock_guard<std::mutex> guard(m_sessions_lock);
    return m_release_looks;
}

std::vector<uint64_t> DataServer::takeAccountLocked(uint64_t peer_id, const Login& login)
{
    std::vector<uint64_t> replaced;
    if (login.account.empty())
        return replaced;
    // Only the same client left its sessions by logging in again: another
    // client of the account goes on in its own.
    for (const auto& session : m_accounts)
        if (session.second == login)
            replaced.push_back(session.first);
    m_accounts[peer_id] = login;
    // The claim window runs from the first replacement: the client left
    // the session then.
    for (uint64_t former : replaced) {
        auto mark = m_replaced.emplace(former, Replaced());
        if (mark.second) {
            for (const auto& session : m_sessions)
                if (session.second == former)
                    mark.first->second.seed = session.first;
            mark.first->second.at = SteadyClock::now();
        }
        mark.first->second.by = peer_id;
    }
    return replaced;
}

uint64_t DataServer::AddSession(uint64_t seed, const std::string& account, const std::string& client)
{
    uint64_t peer_id = 0;
    std::vector<uint64_t> replaced;
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        auto known = m_sessions.find(seed);
        if (known != m_sessions.end())
            return known->second;
        m_store->getNextPeerId(peer_id);
        m_sessions[seed] = peer_id;
        replaced = takeAccountLocked(peer_id, Login{account, client});
    }
    m_store->setPeerSeed(peer_id, seed);
    for (uint64_t former : replaced)
        m_store->notePeerReplaced(former, peer_id);
    m_service->addPeer(peer_id, TRANSFER_SIDE_SERVER, CM_TCP, "", 0);
    if (!replaced.empty())
        m_release_wake.notify_all();
    return peer_id;
}

std::vector<uint64_t> DataServer::SpareTransferSeeds(uint64_t seed)
{
    std::vector<uint64_t> spare;
    uint64_t peer_id = 0;
    if (!FindSession(seed, peer_id))
        return spare;
    PObject dump;
    m_store->debugVCM(dump);
    for (const PObject& peer : dump["m_peer_seed_infos"].asArray()) {
        if (peer["peer_id"].asUInt64() != peer_id || !peer.hasMember("transfer_seeds"))
            continue;
        for (const PObject& transfer_seed : peer["transfer_seeds"].asArray())
            spare.push_back(transfer_seed.asUInt64());
    }
    return spare;
}

bool DataServer::KeepSession(uint64_t seed, const std::vector<uint64_t>& spare, const std::string& account,
                             const std::string& client)
{
    uint64_t peer_id = 0;
    std::vector<uint64_t> replaced;
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        if (m_sessions.count(seed) != 0)
            return false;
        m_store->getNextPeerId(peer_id);
        m_sessions[seed] = peer_id;
        // Without its account, a later login of the same user would not
        // replace the kept session, and the tasks it holds would be
        // another user's to that login.
        replaced = takeAccountLocked(peer_id, Login{account, client});
    }
    m_store->setPeerSeed(peer_id, seed);
    for (uint64_t former : replaced)
        m_store->notePeerReplaced(former, peer_id);
    if (!replaced.empty())
        m_release_wake.notify_all();
    // Both ends draw the session's transfer seeds from one generator seeded
    // with the session seed; the former run had spent every one it drew
    // before its spare ones. Each spent here draws the next, as it did there.
    std::set<uint64_t> wanted(spare.begin(), spare.end());
    std::mt19937_64 sequence(seed);
    size_t found = 0;
    const uint64_t kMostDraws = 10000000;
    for (uint64_t draw = 0; found < wanted.size() && draw < kMostDraws; ++draw) {
        const uint64_t transfer_seed = sequence();
        if (wanted.count(transfer_seed) != 0) {
            ++found;
            continue;
        }
        uint64_t owner = 0;
        if (m_store->findPeerIdByTransferSeed(transfer_seed, owner))
            m_store->removeTransfer(transfer_seed);
    }
    const bool followed = SpareTransferSeeds(seed) == spare;
    m_service->addPeer(peer_id, TRANSFER_SIDE_SERVER, CM_TCP, "", 0);
    return followed;
}

void DataServer::EndSession(uint64_t seed)
{
    uint64_t peer_id = 0;
    std::vector<uint64_t> replaced;  // peer ids
    {
        std::lock_guard<std::mutex> guard(m_sessions_lock);
        auto known = m_sessions.find(seed);
        if (known == m_sessions.end())
            return;
        peer_id = known->second;
        m_sessions.erase(known);
        m_accounts.erase(peer_id);
        m_replaced.erase(peer_id);
        for (const auto& session : m_replaced)
            if (session.second.by == peer_id)
                replaced.push_back(session.first);
    }
    // Only a session its client used can have claimed what the ones it
    // replaced received: one that never carried a connection (a login whose
    // session the client did not take) leaves their windows running.
    const bool used = !replaced.empty() && m_service->countDataConnections(peer_id) > 0;
    m_service->removePeer(peer_id, true);
    if (!used)
        return;
    for (uint64_t former : replaced) {
        const bool in_use = InUse(former);
        {
            std::lock_guard<std::mutex> guard(m_sessions_lock);
            auto mark = m_replaced.find(former);
            if (mark == m_replaced.end() || mark->second.by != peer_id)
                continue;  // replaced again meanwhile, or ended
            m_replaced.erase(mark);
        }
        // One still in use is someone's: its own client ends it.
        if (!in_use)
            ReleaseReceipts(former);
    }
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
    // Every downloaded file comes this way: its names are looked at in place.
    const std::string_view wire(wire_path);
    const size_t slash = wire.find('/', 1);
    const std::string_view share_name = wire.substr(1, slash == std::string_view::npos ? slash : slash - 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : wire.substr(slash + 1);
    size_t index = m_shares.size();
    for (size_t i = 0; i < m_shares.size(); ++i)
        if (m_shares[i].name == share_name)
            index = i;
    if (index == m_shares.size())
        return false;
    const ShareConfig& share = m_shares[index];
    if (share.priv == "denied" || (writing && share.priv != "rw"))
        return false;
    if (rest.empty())
        return false;
    for (size_t start = 0;;) {
        const size_t next = rest.find('/', start);
        if (rest.substr(start, next == std::string_view::npos ? next : next - start) == "..")
            return false;
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
    const ShareRoot& root = *m_roots[index];
    const std::string relative(rest);
    // The deepest folder that exists must lie inside the share, so a link
    // cannot lead a write or a read outside it; a file read must itself.
    if (!root.Holds(relative, !writing, writing ? nullptr : opened))
        return false;
    local.clear();
    if (!root.AppendPath(local))
        return false;
    local += '/';
    local += relative;
    return true;
}

}  // namespace test_server
