/*
 * Sets up the end-to-end test harness: temporary folders, a self-signed certificate, helpers that
 * write and check files, and Loopback, which runs the test data server and a client engine as one
 * peer over 127.0.0.1. The Loopback constructor creates the folders, starts the server, then the
 * engine, then gets a session seed to both ends (handed out directly, or learnt through a
 * control-side login) and adds the peer. Tests then queue tasks in the client store, wake the
 * engine, poll for the tasks to finish, and may restart either side. m_session_lock guards the
 * server and seed state shared with the session renewer thread, and m_asks_lock guards its queue;
 * when both are held, the session lock is taken first.
 */
#include "transfer_e2e_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "control_server.h"
#include "data_server.h"
#include "file-op.h"
#include "kavelin/receipt-leftovers.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "protocol/pobject.h"
#include "protocol/proto-ui.h"
#include "support/digest.h"
#include "support/wait_until.h"
#include "engine/task_steps_test_support.h"

namespace e2e {

namespace {

// The one user every session of a loopback is of: a later session takes on
// what the former ones received.
const char* const kUser = "alice";

void removeTree(const std::string& path)
{
    // Removes the whole tree under path, so a TempDir takes everything the test wrote with it.
    FSRemove(ustring(path));
}

bool waitFor(const std::function<bool()>& condition, int timeout_ms)
{
    return qm_test::waitUntil(condition, timeout_ms);
}

uint64_t drawSeed()
{
    std::random_device device;
    // Two 32-bit draws fill the high and low halves, and the final "| 1" makes the seed odd, so it
    // is never 0. For example, draws 0x2 and 0x4 give 0x0000000200000005.
    return (static_cast<uint64_t>(device()) << 32) | device() | 1;
}

}  // namespace

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place, so it
    // needs the writable, NUL-terminated copy built below.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qm-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_path = mkdtemp(buffer.data());
}

TempDir::~TempDir()
{
    removeTree(m_path);
}

TlsFiles::TlsFiles(const std::string& folder)
    : key_path(folder + "/key.pem"), chain_path(folder + "/chain.pem")
{
    // The key and certificate live only until they are written as PEM, then both are freed; the
    // signature is read back from the written chain, so it matches what a peer would see in the
    // file.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago, which allows for clock skew, until a day from now; long enough for
    // any one test run.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // The issuer name is the subject name: the certificate signs itself.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* f = fopen(key_path.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    f = fopen(chain_path.c_str(), "w");
    PEM_write_X509(f, cert);
    fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
    signature = certificateSignature(chain_path);
}

// Returns an empty string when the file cannot be opened or holds no PEM certificate, so callers
// can treat an empty result as having no signature.
std::string certificateSignature(const std::string& chain_path)
{
    FILE* f = fopen(chain_path.c_str(), "r");
    if (!f)
        return std::string();
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!cert)
        return std::string();
    const ASN1_BIT_STRING* sig = nullptr;
    const X509_ALGOR* alg = nullptr;
    X509_get0_signature(&sig, &alg, cert);
    BIO* bio = BIO_new(BIO_s_mem());
    X509_signature_dump(bio, sig, 0);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string text;
    // The dump spreads the signature bytes over several lines; dropping each line break gives one
    // line of text that can be compared with the signature the client reports.
    for (long i = 0; i < length; ++i)
        if (data[i] != '\n')
            text.push_back(data[i]);
    BIO_free(bio);
    X509_free(cert);
    return text;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The output depends only on size and seed: the same pair always gives the same bytes, so a copy
// can be checked against a file written again.
void writeRandomFile(const std::string& path, uint64_t size, uint32_t seed)
{
    std::mt19937_64 random(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> block(8192);
    uint64_t left = size;
    while (left > 0) {
        // Only the words written: a small file needs a few of the block's.
        const uint64_t n = std::min<uint64_t>(left, block.size() * sizeof(uint64_t));
        for (size_t i = 0; i < (n + sizeof(uint64_t) - 1) / sizeof(uint64_t); ++i)
            block[i] = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

void writeTextFile(const std::string& path, uint64_t size, uint32_t seed)
{
    static const char* const words[] = {"the ", "transfer ", "of ", "block ", "2026-12-12 ", "INFO ", "path=/srv/",
                                        "size=", "\n", "done ", "queue ", "0x7f3a "};
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    uint64_t left = size;
    while (left > 0) {
        chunk.clear();
        // About one chunk in eight is 70000 to 139999 random bytes; every other chunk is words and
        // numbers up to at least 256 KiB. The file ends wherever size cuts the last chunk.
        if (random() % 8 == 0) {
            chunk.resize(70000 + random() % 70000);
            for (char& ch : chunk)
                ch = static_cast<char>(random());
        } else {
            while (chunk.size() < 256 * 1024) {
                // Each word is followed by a number from 0 to 999, so the text repeats often
                // without being one repeated run.
                chunk += words[random() % 12];
                chunk += std::to_string(random() % 1000);
            }
        }
        const uint64_t n = std::min<uint64_t>(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

std::string sha256File(const std::string& path)
{
    const std::string hex = qm_test::sha256OfFile(path);
    // An absent or unreadable file gives "missing" rather than an empty hash. Two missing files
    // therefore compare equal, and a missing file never matches a real hash.
    return hex.empty() ? "missing" : hex;
}

uint64_t fileMtimeUs(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // Seconds and nanoseconds are folded into microseconds: 12 s and 345678 ns give 12000345. A
    // file that cannot be stat'ed reports 0.
    return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
}

void setFileMtimeUs(const std::string& path, uint64_t mtime_us)
{
    // The same microsecond value is set for both times, so a time read by fileMtimeUs can be put
    // back on another file.
    FSUTime(ustring(path), mtime_us, mtime_us);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. Names come in readdir order, which is
    // not sorted.
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

Loopback::Loopback(Mode mode, int concurrent, uint64_t max_upload, uint64_t max_download,
                   const std::string& pinned_signature, SeedSource seed_source, const PortRoute& route,
                   unsigned handshake_timeout_ms)
    : m_handshake_timeout_ms(handshake_timeout_ms),
      m_mode(mode),
      m_concurrent(concurrent),
      m_max_upload(max_upload),
      m_max_download(max_download)
{
    // The folders are made before the server starts, because shares() points the server's two
    // shares at share and ro.
    m_share = m_dir.path() + "/share";
    m_local = m_dir.path() + "/local";
    mkdir(m_share.c_str(), 0755);
    mkdir((m_dir.path() + "/ro").c_str(), 0755);
    mkdir(m_local.c_str(), 0755);
    m_tls.reset(new TlsFiles(m_dir.path()));

    m_server.reset(new test_server::DataServer(shares()));
    std::string error;
    // Port 0 lets the system choose the port. On failure the constructor returns early and
    // connected() stays false.
    if (m_server->Start(0, m_tls->key_path, m_tls->chain_path, error) != 0)
        return;
    ++m_server_runs;

    // The store outlives every engine: stopClient and startClient replace m_client_service and
    // keep m_client_store.
    m_client_store.reset(new VardoCoreManager(new VardoCoreManagerImplLock, EngineClock()));
    m_client_service.reset(new TransferService(m_client_store.get()));
    m_client_service->setHandshakeTimeoutMs(m_handshake_timeout_ms);
    if (m_client_service->init(TRANSFER_SIDE_CLIENT, 0) != 0 || m_client_service->startService() != 0)
        return;

    // Both ends hold the session seed of this peer: handed out by the
    // fixture, or learnt the way the client does, through a login.
    std::string server_signature = m_tls->signature;
    if (seed_source == SeedSource::Login) {
        // The data side must have learnt the seed from the login itself.
        if (!logIn(m_seed, server_signature) || !m_server->FindSession(m_seed, m_server_peer_id))
            return;
    } else {
        m_seed = drawSeed();
        m_server_peer_id = m_server->AddSession(m_seed, kUser);
    }
    m_client_store->getNextPeerId(m_peer_id);
    m_client_store->setPeerSeed(m_peer_id, m_seed);
    m_server_port = m_server->Port();
    // With a route, the client connects to the port the route returns, while restarts still listen
    // on m_server_port.
    m_port = route ? route(m_server_port) : m_server_port;
    m_signature = pinned_signature.empty() ? server_signature : pinned_signature;
    m_client_service->addPeer(m_peer_id, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", static_cast<int>(m_port));
    m_client_service->setPeer(m_peer_id, concurrent, max_upload, max_download, 0, 0, mode.encrypted,
                              mode.compressed, m_signature.c_str());
    // A pinned signature leaves the wait to the caller, which can then see whether the handshake
    // accepts it.
    if (pinned_signature.empty())
        waitReady(30000);
}

void Loopback::stopClient()
{
    if (m_client_service)
        m_client_service->stopService();
    m_client_service.reset();
    m_connected = false;
}

bool Loopback::startClient(int timeout_ms)
{
    // The old engine is stopped before the process-wide records kept for the store are forgotten,
    // so it cannot touch them again.
    stopClient();
    // These calls drop what a process kept for this store, so the new engine starts as if in a new
    // process.
    TaskLifecycle::forgetStore(m_client_store.get());
    ReceiptLeftovers::forgetStore(m_client_store.get());
    m_client_service.reset(new TransferService(m_client_store.get()));
    m_client_service->setHandshakeTimeoutMs(m_handshake_timeout_ms);
    if (m_client_service->init(TRANSFER_SIDE_CLIENT, 0) != 0 || m_client_service->startService() != 0)
        return false;
    m_client_service->addPeer(m_peer_id, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", static_cast<int>(m_port));
    m_client_service->setPeer(m_peer_id, m_concurrent, m_max_upload, m_max_download, 0, 0, m_mode.encrypted,
                              m_mode.compressed, m_signature.c_str());
    return waitReady(timeout_ms);
}

std::vector<test_server::ShareConfig> Loopback::shares() const
{
    test_server::ShareConfig share;
    share.name = "share";
    share.path = m_share;
    test_server::ShareConfig read_only;
    read_only.name = "ro";
    read_only.path = m_dir.path() + "/ro";
    read_only.priv = "ro";
    return {share, read_only};
}

bool Loopback::restartServer(int down_ms, int timeout_ms, Restart restart, const std::function<bool()>& down_until)
{
    // Each kept session with where the old run stood in its transfer seeds.
    std::vector<std::pair<uint64_t, std::vector<uint64_t>>> kept;
    {
        std::lock_guard<std::recursive_mutex> guard(m_session_lock);
        if (restart == Restart::SessionsKept) {
            // A SessionsKept restart keeps every session logInAgain left as well as the current
            // one. The other restarts lose them all, so m_former_seeds is emptied.
            std::vector<uint64_t> seeds = m_former_seeds;
            seeds.push_back(m_seed);
            for (uint64_t seed : seeds)
                kept.emplace_back(seed, m_server->SpareTransferSeeds(seed));
        } else {
            m_former_seeds.clear();
        }
        // The old run goes first: it clears the server's path mapping on its way.
        m_server.reset();
    }
    if (m_renewer_sees_restarts && restart != Restart::UserLogsIn) {
        // Its control connection ended: a check waits for the server's return.
        std::lock_guard<std::mutex> guard(m_asks_lock);
        m_unanswered.insert(m_peer_id);
        ++m_renewal_counts.own_checks;
        m_asked.notify_one();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(down_ms));
    // down_until is polled for at most 60000 ms; if it never holds, no new run starts and m_server
    // stays null.
    if (down_until && !waitFor(down_until, 60000))
        return false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_session_lock);
        std::unique_ptr<test_server::DataServer> run(new test_server::DataServer(shares()));
        std::string error;
        // The new run must take the same port, because the peer was added with m_port, which was
        // derived from it.
        if (run->Start(m_server_port, m_tls->key_path, m_tls->chain_path, error) != 0)
            return false;
        m_server = std::move(run);
        for (const auto& session : kept)
            m_server->KeepSession(session.first, session.second, kUser);
        if (restart == Restart::SessionsKept)
            m_server->FindSession(m_seed, m_server_peer_id);
        ++m_server_runs;
        if (restart == Restart::UserLogsIn) {
            // The site was lost: the engine drops the peer's connections and
            // cuts its tasks off; the login that follows finds the old seed
            // refused.
            m_client_service->removePeer(m_peer_id, false);
            m_client_store->resetPeer(m_peer_id);
            m_seed = drawSeed();
            m_server_peer_id = m_server->AddSession(m_seed, kUser);
            m_client_store->setPeerSeed(m_peer_id, m_seed);
            m_client_service->addPeer(m_peer_id, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1",
                                      static_cast<int>(m_port));
            m_client_service->setPeer(m_peer_id, m_concurrent, m_max_upload, m_max_download, 0, 0,
                                      m_mode.encrypted, m_mode.compressed, m_signature.c_str());
        }
    }
    if (restart != Restart::UserLogsIn) {
        // The engine alone (with the renewer, where the sessions were lost).
        m_connected = waitFor(
            [this] {
                // m_seed is read afresh on every poll, because the renewer may replace it while
                // the client reconnects.
                std::lock_guard<std::recursive_mutex> guard(m_session_lock);
                uint64_t peer = 0;
                return m_server->FindSession(m_seed, peer) && m_client_service->checkConnection(m_peer_id) == 0;
            },
            timeout_ms);
        return m_connected;
    }
    const bool ready = waitReady(timeout_ms);
    // The cut-off tasks are resumed only after the wait, and notifyNew wakes the engine to pick
    // them up.
    m_client_store->resumeAllInfoByPeerId(m_peer_id);
    m_client_service->notifyNew(m_peer_id);
    return ready;
}

void Loopback::logInAgain(bool reset_peer)
{
    // The old session is not ended at the server. It stays in m_former_seeds so a SessionsKept
    // restart keeps it, and until the claim window passes the new session can claim it.
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    if (reset_peer)
        m_client_store->resetPeer(m_peer_id);
    m_former_seeds.push_back(m_seed);
    m_seed = drawSeed();
    m_server_peer_id = m_server->AddSession(m_seed, kUser);
    m_client_store->setPeerSeed(m_peer_id, m_seed);
    m_client_service->addPeer(m_peer_id, TRANSFER_SIDE_CLIENT, CM_TCP, "127.0.0.1", static_cast<int>(m_port));
    m_client_service->setPeer(m_peer_id, m_concurrent, m_max_upload, m_max_download, 0, 0, m_mode.encrypted,
                              m_mode.compressed, m_signature.c_str());
    m_client_store->resumeAllInfoByPeerId(m_peer_id);
    m_client_service->notifyNew(m_peer_id);
}

void Loopback::letClaimWindowPass()
{
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    // With the window at 0, the server may drop the former sessions and what they received
    // whenever it next checks.
    m_server->SetClaimWindow(std::chrono::milliseconds(0));
}

void Loopback::logOut()
{
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    // Only the server's side ends; the client still presents the seed, which the server no longer
    // knows.
    m_server->EndSession(m_seed);
}

void Loopback::renewSessions(bool renew_always)
{
    {
        std::lock_guard<std::mutex> guard(m_asks_lock);
        // A second call only changes m_renew_always; the thread and the renewer installed by the
        // first call stay.
        m_renew_always = renew_always;
        if (m_renewer.joinable())
            return;
        m_renewer_stops = false;
    }
    m_renewer = std::thread([this] { answerRenewals(); });
    // Called on the engine's thread, which must not wait for a login.
    m_client_service->setSessionRenewer([this](uint64_t peer_id) {
        std::lock_guard<std::mutex> guard(m_asks_lock);
        m_asks.insert(peer_id);
        ++m_renewal_counts.asks;
        m_asked.notify_one();
    });
}

Loopback::RenewalCounts Loopback::renewalCounts() const
{
    std::lock_guard<std::mutex> guard(m_asks_lock);
    return m_renewal_counts;
}

void Loopback::holdRenewals(bool held)
{
    std::lock_guard<std::mutex> guard(m_asks_lock);
    m_renewals_held = held;
    m_asked.notify_one();
}

void Loopback::answerRenewals()
{
    // The control channel's tick: a login tried while a check waits for the server.
    const auto tick = std::chrono::milliseconds(1000);
    // The loop holds m_asks_lock except around work that takes m_session_lock. Taking that lock
    // while holding this one would reverse the order confirmOrRenewSession uses and could
    // deadlock.
    std::unique_lock<std::mutex> lock(m_asks_lock);
    while (!m_renewer_stops) {
        // With nothing to answer, or renewals held, the thread sleeps until notified. It wakes
        // each tick only while an unanswered ask waits for the server to return.
        if (m_asks.empty() || m_renewals_held) {
            if (m_unanswered.empty() || m_renewals_held) {
                m_asked.wait(lock);
                continue;
            }
            m_asked.wait_for(lock, tick);
            if (m_renewer_stops || m_renewals_held || m_unanswered.empty())
                continue;
            // The server check needs m_session_lock, so m_asks_lock is released first to keep the
            // lock order.
            lock.unlock();
            bool up = false;
            {
                std::lock_guard<std::recursive_mutex> guard(m_session_lock);
                up = m_server != nullptr;
            }
            lock.lock();
            // Unanswered peers become asks only once a server is up again; otherwise they stay for
            // the next tick.
            if (up) {
                m_asks.insert(m_unanswered.begin(), m_unanswered.end());
                m_unanswered.clear();
            }
            continue;
        }
        const uint64_t peer_id = *m_asks.begin();
        m_asks.erase(m_asks.begin());
        lock.unlock();
        // The answer runs without m_asks_lock, so new asks and holdRenewals are not blocked during
        // a check.
        const bool answered = confirmOrRenewSession(peer_id);
        lock.lock();
        // A peer that got no word goes back to m_unanswered and is retried on a tick. Any answer,
        // including a late one, clears it.
        if (answered)
            m_unanswered.erase(peer_id);
        else
            m_unanswered.insert(peer_id);
    }
}

bool Loopback::confirmOrRenewSession(uint64_t peer_id)
{
    // m_session_lock is held across the whole check, so m_server and m_seed cannot change between
    // finding the session and replacing it; m_asks_lock is taken only briefly inside.
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    bool renew_always = false;
    {
        std::lock_guard<std::mutex> counts(m_asks_lock);
        renew_always = m_renew_always;
    }
    auto count = [this](uint64_t RenewalCounts::*field) {
        std::lock_guard<std::mutex> counts(m_asks_lock);
        ++(m_renewal_counts.*field);
    };
    // The seed the site's record holds: the one its last login or renewal made.
    const uint64_t former = m_seed;
    if (!m_server) {
        // The control channel finds no server: no word either way.
        count(&RenewalCounts::unknown);
        return false;
    }
    uint64_t server_peer = 0;
    const bool held = m_server->FindSession(former, server_peer);
    // When the server still holds the session, the store is told and nothing else changes. With
    // renew_always the check falls through to make a new session anyway.
    if (held && !renew_always) {
        m_client_store->notePeerSessionHeld(peer_id, former, true);
        count(&RenewalCounts::held);
        return true;
    }
    m_client_store->notePeerSessionHeld(peer_id, former, false);
    // A login without the seed: the server begins a new session.
    const uint64_t seed = drawSeed();
    const uint64_t new_server_peer = m_server->AddSession(seed, kUser);
    // The store refuses when its seed is no longer former. In that case the new server session is
    // ended at once, and true is still returned, because the server did give an answer.
    if (!m_client_store->renewPeerSession(peer_id, former, seed)) {
        // A login or a drop came first: the session made here is nobody's.
        m_server->EndSession(seed);
        count(&RenewalCounts::late);
        return true;
    }
    m_client_service->notifyNew(peer_id);
    // m_seed and m_server_peer_id follow the store's new session, so later checks and restarts
    // look for it.
    m_seed = seed;
    m_server_peer_id = new_server_peer;
    count(&RenewalCounts::renewals);
    // renewed_held can grow only when renew_always made a new session while the old one was still
    // held.
    if (held)
        count(&RenewalCounts::renewed_held);
    return true;
}

bool Loopback::serverTaskProgress(token_t token, uint64_t& progress)
{
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    // No server run or a zero token gives false, and progress is left untouched.
    return m_server && token != 0 &&
           m_server->Store().lookAtTaskOfToken(token, [&](const ResumeInfo& info) { progress = info.progress; });
}

size_t Loopback::seedsTheClientLost()
{
    std::lock_guard<std::recursive_mutex> guard(m_session_lock);
    PObject server_dump;
    m_server->Store().debugVCM(server_dump);
    PObject client_dump;
    m_client_store->debugVCM(client_dump);
    // The client can present a seed it still has a record of for its peer.
    std::set<uint64_t> presentable;
    // The client dump lists every transfer seed it holds; only those of this peer count.
    for (const PObject& entry : client_dump["m_transfer_seed_infos"].asArray())
        if (entry["peer_id"].asUInt64() == m_peer_id)
            presentable.insert(entry["transfer_seed"].asUInt64());
    size_t lost = 0;
    for (const PObject& peer : server_dump["m_peer_seed_infos"].asArray()) {
        // Only the server's entry for the current session's peer id is compared. For example,
        // server seeds {5, 7, 9} against client seeds {5, 9} gives 1.
        if (peer["peer_id"].asUInt64() != m_server_peer_id || !peer.hasMember("transfer_seeds"))
            continue;
        for (const PObject& seed : peer["transfer_seeds"].asArray())
            lost += presentable.count(seed.asUInt64()) == 0 ? 1 : 0;
    }
    return lost;
}

bool Loopback::logIn(uint64_t& seed, std::string& signature)
{
    test_server::ServerConfig config;
    config.port = 0;
    config.cert_path = m_tls->chain_path;
    config.key_path = m_tls->key_path;
    config.accounts = {{kUser, "pw", ""}};
    config.shares = shares();
    // The callbacks keep a plain pointer to the data run current at this call. m_control is
    // declared after m_server, so it is destroyed first.
    test_server::DataServer* data = m_server.get();
    // Every session of a loopback is its one client's, made here or not.
    config.on_user_session_seed = [data](uint64_t issued, const std::string& user, const std::string&) {
        data->AddSession(issued, user);
    };
    config.on_session_end = [data](uint64_t ended) { data->EndSession(ended); };
    m_control.reset(new test_server::ControlServer(config));
    std::string error;
    if (m_control->Start(error) != 0)
        return false;

    ProtoUI login;
    login.SetServer("127.0.0.1", m_control->Port());
    login.SetUser(kUser, "pw", "");
    // The self-signed certificate is trusted by its signature, as a user
    // who accepted it at the prompt would.
    login.SetSSL(true, false, "", "");
    login.SetTimeout(10);
    seed = 0;
    // A zero seed counts as a failed login, just like a non-zero return.
    if (login.Auth(seed, false) != 0 || seed == 0)
        return false;
    signature = login.GetCurrentSSLSignature();
    return !signature.empty();
}

bool Loopback::waitReady(int timeout_ms)
{
    // Ready means checkConnection reports 0 for the peer within the timeout; the result is also
    // kept for connected().
    m_connected = waitFor([this] { return m_client_service->checkConnection(m_peer_id) == 0; }, timeout_ms);
    return m_connected;
}

bool Loopback::waitUntil(const std::function<bool()>& condition, int timeout_ms)
{
    return waitFor(condition, timeout_ms);
}

std::vector<int> Loopback::dataSockets(int expected_use)
{
    std::vector<int> sockets;
    PObject dump;
    m_client_service->debugTransferService(dump);
    // The keys are those of the engine's debug dump. Transfers marked as aborting are skipped, so
    // only live sockets of that use are returned.
    for (const PObject& peer : dump["05. peer_connection_table"].asArray())
        for (const PObject& transfer : peer["20. m_tcp_transfers"].asArray())
            if (transfer["03. m_expected_use"].asInt32() == expected_use && !transfer["05. m_abort"].asBool())
                sockets.push_back(static_cast<int>(transfer["02. m_socket"].asUInt32()));
    return sockets;
}

const std::string& Loopback::signature() const
{
    return m_tls->signature;
}

Loopback::~Loopback()
{
    // The renewer is removed from the engine first, so no new ask arrives while its thread stops
    // and is joined.
    if (m_renewer.joinable()) {
        m_client_service->setSessionRenewer(nullptr);
        {
            std::lock_guard<std::mutex> guard(m_asks_lock);
            m_renewer_stops = true;
            m_asked.notify_one();
        }
        m_renewer.join();
    }
    // The engine stops before the servers, so its connections close before the far side goes away.
    if (m_client_service)
        m_client_service->stopService();
    if (m_control)
        m_control->Stop();
    if (m_server)
        m_server->Stop();
}

std::vector<uint64_t> Loopback::upload(const std::vector<std::string>& names, const std::string& share)
{
    std::vector<ResumeInfo> tasks;
    std::vector<uint64_t> ids;
    for (const std::string& name : names) {
        ResumeInfo task;
        task.peer_id = m_peer_id;
        task.command = C_PUSH;
        // A file that cannot be stat'ed leaves total at its default; its mtime is then 0.
        task.path_from = localPath(name);
        task.path_to = "/" + share + "/" + name;
        struct stat st;
        if (stat(localPath(name).c_str(), &st) == 0)
            task.total = static_cast<uint64_t>(st.st_size);
        task.mtime = fileMtimeUs(localPath(name));
        ::addTask(*m_client_store, task);
        ids.push_back(task.resume_id);
    }
    // One wake-up after all the tasks are queued lets the engine see the whole batch together.
    m_client_service->notifyNew(m_peer_id);
    return ids;
}

std::vector<uint64_t> Loopback::download(const std::vector<std::string>& names)
{
    std::vector<uint64_t> ids;
    for (const std::string& name : names) {
        ResumeInfo task;
        task.peer_id = m_peer_id;
        task.command = C_PULL;
        // Downloads always come from the share named "share", whatever upload used.
        task.path_from = "/share/" + name;
        task.path_to = localPath(name);
        // As the client does: the size the server listed, when known.
        struct stat st;
        // The size is taken from the server's copy on disk, which is what its listing would give.
        if (m_listed_download_sizes && stat(sharePath(name).c_str(), &st) == 0)
            task.total = static_cast<uint64_t>(st.st_size);
        ::addTask(*m_client_store, task);
        ids.push_back(task.resume_id);
    }
    m_client_service->notifyNew(m_peer_id);
    return ids;
}

bool Loopback::collectDone(size_t count, std::vector<ResumeInfo>& done, int timeout_ms)
{
    return waitUntil(
        [&] {
            std::vector<ResumeInfo> batch;
            m_client_store->consumeDoneTasks(batch);
            done.insert(done.end(), batch.begin(), batch.end());
            return done.size() >= count;
        },
        timeout_ms);
}

bool Loopback::waitDone(const std::vector<uint64_t>& ids, std::vector<ResumeInfo>& done, int timeout_ms)
{
    // Finished tasks are moved into m_done on every poll. The wait ends only when the store no
    // longer knows any of the ids.
    auto allGone = [&] {
        std::vector<ResumeInfo> batch;
        m_client_store->consumeDoneTasks(batch);
        m_done.insert(m_done.end(), batch.begin(), batch.end());
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (m_client_store->getResumeInfoFromResumeId(id, info))
                return false;
        }
        return true;
    };
    const bool ok = waitFor(allGone, timeout_ms);
    // A task may have left the list after the last collection.
    std::vector<ResumeInfo> last;
    m_client_store->consumeDoneTasks(last);
    m_done.insert(m_done.end(), last.begin(), last.end());
    // done gets only the finished copies of these ids, in the order they finished, taken from
    // everything collected so far by any call.
    done.clear();
    for (const ResumeInfo& info : m_done)
        for (uint64_t id : ids)
            if (info.resume_id == id)
                done.push_back(info);
    return ok;
}

bool Loopback::waitTask(uint64_t resume_id, const std::function<bool(const ResumeInfo&)>& pred,
                        int timeout_ms)
{
    return waitFor(
        [&] {
            ResumeInfo info;
            // A task no longer in the store fails the check, so a task that finished first makes
            // the wait time out.
            return m_client_store->getResumeInfoFromResumeId(resume_id, info) && pred(info);
        },
        timeout_ms);
}

void Loopback::pause(uint64_t resume_id)
{
    // The action is recorded in the store first; updateTaskStatus then has the engine act on it.
    m_client_store->setUserAction(resume_id, ResumeInfo::UA_PAUSE);
    m_client_service->updateTaskStatus(resume_id);
}

void Loopback::resume(uint64_t resume_id)
{
    m_client_store->setUserAction(resume_id, ResumeInfo::UA_START);
    m_client_service->updateTaskStatus(resume_id);
}

}  // namespace e2e
