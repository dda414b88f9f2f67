#pragma once
// A client engine and the test server's data side on loopback, for the
// end-to-end tests and the transfer benchmark.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/resume-info.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"

namespace test_server {
class ControlServer;
class DataServer;
struct ShareConfig;
}

namespace e2e {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A self-signed certificate and key written as PEM, and the signature text
// the client pins.
struct TlsFiles {
    explicit TlsFiles(const std::string& folder);
    std::string key_path;
    std::string chain_path;
    std::string signature;
};

struct Mode {
    const char* name;
    bool encrypted;
    bool compressed;
};

// The printed signature of a certificate, as the handshake compares it.
std::string certificateSignature(const std::string& chain_path);
void writeFile(const std::string& path, const std::string& bytes);
void writeRandomFile(const std::string& path, uint64_t size, uint32_t seed);
// Text that LZ4 compresses to about a third, with a run of random bytes
// every few hundred KiB, so a frame carries compressed and stored blocks.
void writeTextFile(const std::string& path, uint64_t size, uint32_t seed);
std::string sha256File(const std::string& path);
uint64_t fileMtimeUs(const std::string& path);
void setFileMtimeUs(const std::string& path, uint64_t mtime_us);
bool fileExists(const std::string& path);
// Names of the entries of a folder (not "." and "..").
std::vector<std::string> listFolder(const std::string& path);

// How the client and the server come to share a peer's session seed.
enum class SeedSource {
    Direct,  // handed to both ends by the fixture
    Login,   // a ProtoUI "auth" at the server's control side, as the client does
};

// Where the client is to connect for a server listening on a port: a relay's
// port, for example.
typedef std::function<unsigned(unsigned server_port)> PortRoute;

// The server (a share "share" over <root>/share, and a read-only share "ro"
// over <root>/ro) and a client engine connected to it as one peer.
class Loopback {
public:
    // An empty signature pins the server's own certificate: with a login, the
    // one the control connection saw.
    explicit Loopback(Mode mode, int concurrent = 3, uint64_t max_upload = 0, uint64_t max_download = 0,
                      const std::string& pinned_signature = std::string(),
                      SeedSource seed_source = SeedSource::Direct, const PortRoute& route = PortRoute(),
                      unsigned handshake_timeout_ms = 0);
    ~Loopback();

    // False when the peer's data connections did not become ready.
    bool connected() const { return m_connected; }
    const std::string& root() const { return m_dir.path(); }
    std::string sharePath(const std::string& name) const { return m_share + "/" + name; }
    std::string localPath(const std::string& name) const { return m_local + "/" + name; }
    uint64_t peerId() const { return m_peer_id; }
    uint64_t serverPeerId() const { return m_server_peer_id; }
    const std::string& signature() const;
    // The seed the peer's data connections present; with a login, the one
    // the server's "auth" answered.
    uint64_t seed() const { return m_seed; }
    VardoCoreManager& client() { return *m_client_store; }
    TransferService& clientService() { return *m_client_service; }
    test_server::DataServer& server() { return *m_server; }

    // Waits until the peer's data connections are ready.
    bool waitReady(int timeout_ms);
    static bool waitUntil(const std::function<bool()>& condition, int timeout_ms);
    // Sockets of the client's live data connections opened for that use.
    std::vector<int> dataSockets(int expected_use);

    // Queues one task per name (into the share named) and wakes the engine;
    // returns their resume ids.
    std::vector<uint64_t> upload(const std::vector<std::string>& names, const std::string& share = "share");
    // Downloads carry the size the server lists, as the client's do, unless
    // listedDownloadSizes(false) makes them of unknown size.
    std::vector<uint64_t> download(const std::vector<std::string>& names);
    void listedDownloadSizes(bool on) { m_listed_download_sizes = on; }
    // Waits until every id has left the task list; fills the finished copies.
    bool waitDone(const std::vector<uint64_t>& ids, std::vector<ResumeInfo>& done,
                  int timeout_ms = 120000);
    // Waits until count tasks have left the task list, collecting them into
    // done as they leave, without looking each task up: thousands of
    // lookups would hold the store the engine uses.
    bool collectDone(size_t count, std::vector<ResumeInfo>& done, int timeout_ms);
    // Waits until pred holds for the task (polled from the store).
    bool waitTask(uint64_t resume_id, const std::function<bool(const ResumeInfo&)>& pred,
                  int timeout_ms = 60000);
    // Pauses or resumes a task the way the task views do.
    void pause(uint64_t resume_id);
    void resume(uint64_t resume_id);

    // How a server's restart meets the client.
    enum class Restart {
        // The sessions go with the run, and the client logs in again as the
        // application does after a lost site: its tasks cut off, the peer
        // reset for the new session seed, its data connections made anew
        // and the cut-off tasks resumed.
        UserLogsIn,
        // The sessions go with the run and the user does nothing: the engine
        // must find out and ask the session renewer (renewSessions) for a
        // new one.
        SessionsLost,
        // The new run knows the former run's sessions and goes on in their
        // transfer seeds where the former run stood, as a server that keeps
        // its sessions does (what its tasks received stays on disk, their
        // records go); the client does nothing.
        SessionsKept,
    };
    // The server's run ends (its tasks go with it) and, after down_ms, a new
    // run listens on the same port. False when the new run did not start or
    // the peer's data connections were not ready again on a session the
    // server holds within timeout_ms. down_until, when given, keeps the
    // server down past down_ms until it holds (a minute at most), so that a
    // test can bring it back right after something the client did.
    bool restartServer(int down_ms, int timeout_ms, Restart restart = Restart::UserLogsIn,
                       const std::function<bool()>& down_until = {});
    // Server runs started so far (the first included): a restart's new run
    // listens once this has grown.
    uint64_t serverRuns() const { return m_server_runs.load(); }

    // The application's session renewal against this server, installed as
    // the engine's session renewer: an ask is answered on a thread of its
    // own, as the application's control channel does, with the steps of its
    // check. The server is asked whether it still holds the session (a
    // login with the session's seed); held: the engine is told so. Lost: a
    // login without a seed makes a new session, which the store takes in
    // place of the former (renewPeerSession) unless a login or a drop came
    // first, and the engine is woken; a session the store did not take is
    // ended at the server. With the server down, there is no word either
    // way and nothing changes: the ask is made again as soon as the server
    // is back, as the control channel does once a worker gets through
    // (it tries a login each tick). renew_always: a renewer that makes a new
    // session on every ask, whatever the server holds (a fault, for a test
    // that must see it).
    void renewSessions(bool renew_always = false);
    // The renewer's control connection ends with the server's run, as the
    // application's do: from the next restart on, it checks the session
    // itself once the new run answers, without waiting for the engine's ask.
    void renewerSeesRestarts() { m_renewer_sees_restarts = true; }
    struct RenewalCounts {
        uint64_t asks = 0;
        uint64_t held = 0;      // the server still held the session
        uint64_t unknown = 0;   // the server was down
        uint64_t renewals = 0;  // new sessions the store took
        uint64_t late = 0;      // new sessions made after a login or a drop
        // Renewals that replaced a session the server still held: must be 0.
        uint64_t renewed_held = 0;
        // Checks the renewer made itself, having seen the server's run end.
        uint64_t own_checks = 0;
    };
    RenewalCounts renewalCounts() const;
    // While held, asks wait unanswered (a control channel slow to get a
    // worker to the server); released, they are answered in turn.
    void holdRenewals(bool held);

    // The application's login on a live peer (a site that logs in again
    // while its data connections are up): its tasks cut off, the peer's
    // seeds reset (unless reset_peer is false: the new seed alone), a new session seed both ends hold, the peer added and
    // set again and its tasks resumed, with no removal of the peer first.
    // The server keeps the former session for the new one to claim what its
    // uploads received, until the server's claim window passes.
    void logInAgain(bool reset_peer = true);
    // The server's claim window passes (it is made 0): the sessions
    // logInAgain left go with what they received and nobody claimed.
    void letClaimWindowPass();
    // The client ends its session, as its "close_peer" does at the server's
    // control side (the engine keeps the peer).
    void logOut();

    // The bytes the server's task of a token holds (an upload's received
    // so far); false when no task of this server run holds the token.
    bool serverTaskProgress(token_t token, uint64_t& progress);

    // Server seeds of the peer's current session that the client could no
    // longer present (both ends must agree on them): 0 when they agree.
    size_t seedsTheClientLost();

    // The client's run ends: its engine stops and goes; the task store stays.
    void stopClient();
    // A later run of the client over the same task store: a new engine,
    // and none of what the process kept beside the store (counts of
    // retries, folders listed), as in a new process. The peer is added
    // again as before; false when its data connections did not become ready.
    bool startClient(int timeout_ms);

private:
    std::vector<test_server::ShareConfig> shares() const;
    // Starts the control side beside the data side and logs in; false on failure.
    bool logIn(uint64_t& seed, std::string& signature);

    TempDir m_dir;
    std::string m_share;
    std::string m_local;
    std::unique_ptr<TlsFiles> m_tls;
    std::unique_ptr<test_server::DataServer> m_server;
    // Gone before the data side it tells of new seeds.
    std::unique_ptr<test_server::ControlServer> m_control;
    std::unique_ptr<VardoCoreManager> m_client_store;
    std::unique_ptr<TransferService> m_client_service;
    uint64_t m_peer_id = 0;
    uint64_t m_server_peer_id = 0;
    uint64_t m_seed = 0;
    std::vector<uint64_t> m_former_seeds;  // sessions logInAgain left at the server
    // Guards m_server (swapped by a restart), m_seed, m_server_peer_id and
    // m_former_seeds against the session renewer's thread.
    mutable std::recursive_mutex m_session_lock;
    // The session renewer: peers asked about, and its thread.
    void answerRenewals();
    // False when there was no word (no server).
    bool confirmOrRenewSession(uint64_t peer_id);
    mutable std::mutex m_asks_lock;
    std::condition_variable m_asked;
    std::set<uint64_t> m_asks;
    std::set<uint64_t> m_unanswered;  // asks that got no word, made again once the server is back
    bool m_renewer_stops = false;
    bool m_renew_always = false;
    bool m_renewals_held = false;
    bool m_renewer_sees_restarts = false;
    RenewalCounts m_renewal_counts;  // under m_asks_lock
    std::thread m_renewer;
    unsigned m_handshake_timeout_ms = 0;  // 0: the engine's default
    // The peer's settings, for a later run.
    Mode m_mode;
    int m_concurrent = 0;
    uint64_t m_max_upload = 0;
    uint64_t m_max_download = 0;
    std::string m_signature;
    unsigned m_port = 0;
    unsigned m_server_port = 0;
    bool m_connected = false;
    std::atomic<uint64_t> m_server_runs{0};
    bool m_listed_download_sizes = true;
    std::vector<ResumeInfo> m_done;
};

}  // namespace e2e
