#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "server_config.h"
#include "share_root.h"

class ReceiptLedger;
class TransferService;
class VardoCoreManager;

namespace test_server {

// The data side of the test file server: the transfer engine run as the
// server side, over its own task store. Each login's session seed makes a
// peer whose data connections the engine accepts. Paths of data headers are
// "/<share>/<path>" and are confined to the share like the control side's.
class DataServer {
public:
    // openat2: the system's, or a test's that fails.
    explicit DataServer(std::vector<ShareConfig> shares, ShareRoot::Openat2 openat2 = &ShareRoot::SystemOpenat2);
    ~DataServer();
    DataServer(const DataServer&) = delete;
    DataServer& operator=(const DataServer&) = delete;

    // Listens for data connections on port (0: a free one) of listen_ip
    // (empty: every interface) with this TLS key and chain, and starts the
    // engine. 0, or -1 with a message.
    int Start(unsigned port, const std::string& key_path, const std::string& chain_path,
              std::string& error, const std::string& listen_ip = std::string());
    void Stop();
    unsigned Port() const { return m_port; }
    // Before Start: the folder of this user's where the server keeps its
    // record of the temporary files its receipts make (made 0700 when
    // missing). Each run then removes, at its start and at its clean stop,
    // the temporaries a run left that no task finished. Empty (the
    // default): no record, and nothing of the kind is removed.
    void SetStateFolder(const std::string& folder) { m_state_folder = folder; }

    // How long a session replaced by a later login of its account keeps what
    // its uploads received for the later session to claim. A client that
    // logs in again opens its data connections at once and asks for its
    // interrupted uploads first; its longest own wait before it tries a
    // session again is the renewal's 2 minutes, and an outage it rides out
    // is ready again within seconds of the link. Ten minutes leaves a resume
    // five such waits; past them the client has left what it sent.
    static constexpr std::chrono::milliseconds kReplacedSessionClaimWindow = std::chrono::minutes(10);

    // Makes the peer of a session seed known to the engine and returns its
    // peer id; again for the same seed gives the same id. Safe from any thread.
    // A session of a named account replaces the sessions of that account
    // its client (the same name, or none alike) held before; another
    // client's sessions of the account are that client's and stay as they
    // are. What the replaced sessions' tasks received goes on in the new one
    // when the client asks for it there within the claim window. The rest
    // is released (the receipts ended, their temporary files removed; the
    // session stays) when the window passes or the replacing session ends,
    // unless the replaced session still carries data connections (someone
    // still uses it), and when the server stops.
    uint64_t AddSession(uint64_t seed, const std::string& account = std::string(),
                        const std::string& client = std::string());
    // Tests: a shorter claim window, for sessions replaced before too.
    void SetClaimWindow(std::chrono::milliseconds window);
    // Tests: whether what the session of seed received is kept for the one
    // that replaced it, and how many replaced sessions the window's end has
    // been looked at for so far.
    bool KeptForClaim(uint64_t seed);
    uint64_t ReleaseLooks();
    // Where this run stands in a session's sequence of transfer seeds: its
    // spare ones, oldest first (empty for a session it does not know).
    std::vector<uint64_t> SpareTransferSeeds(uint64_t seed);
    // As AddSession, for a session a former run held: this run goes on in
    // the session's sequence of transfer seeds from where that run stood
    // (spare: its SpareTransferSeeds), as a server that keeps its sessions
    // across a restart does. False when the sequence could not be followed
    // there; the session is added either way. A named account's session
    // keeps its account and client, and replaces the sessions of the same
    // login kept before it (give them oldest first), as the former run had
    // them.
    bool KeepSession(uint64_t seed, const std::vector<uint64_t>& spare, const std::string& account = std::string(),
                     const std::string& client = std::string());
    // The peer id of a session seed made known before; false when none was.
    bool FindSession(uint64_t seed, uint64_t& peer_id);
    // The session ends, as a server ends one its client no longer uses: its
    // data connections close and its tasks go with what they received. What
    // the sessions it replaced received is released with it when it was in
    // use (carried data connections) and they carry none; a replaced one
    // still in use is no longer counted replaced.
    void EndSession(uint64_t seed);

    VardoCoreManager& Store() { return *m_store; }
    TransferService& Service() { return *m_service; }

    // The local path of a wire path, or false when it leaves its share
    // (a file read: the file too; a write: the folder it goes into). A read
    // asked for `opened` gets the file opened for reading there when it is
    // a file found inside in one look, else -1.
    bool MapPath(const std::string& wire_path, bool writing, std::string& local, int* opened = nullptr) const;

private:
    using SteadyClock = std::chrono::steady_clock;
    // A session a later login replaced, by its peer id.
    struct Replaced {
        uint64_t seed = 0;
        uint64_t by = 0;            // peer id of the session that replaced it last
        SteadyClock::time_point at;  // when it was first replaced
        // Found still carrying data connections at its window's end: looked
        // at again from then on.
        SteadyClock::time_point look_again;
    };
    // A replaced session found still in use is looked at again after its
    // window, and after this at least (a window of 0 would spin).
    static constexpr std::chrono::milliseconds kLookAgainAtLeast = std::chrono::seconds(1);
    // The account a session is of, and the client that logged in.
    struct Login {
        std::string account;
        std::string client;
        bool operator==(const Login& other) const { return account == other.account && client == other.client; }
    };
    // Names the login of a new session (no account: nothing) and marks the
    // sessions of the same login before it replaced, starting their claim
    // windows; returns their peer ids. Under m_sessions_lock.
    std::vector<uint64_t> takeAccountLocked(uint64_t peer_id, const Login& login);
    // Opens the record of temporary files (when a state folder is set) and
    // sweeps what a former run left; then records this run's.
    void OpenLedger();
    void SweepLedger(const char* when);
    // Ends the sessions replaced longer ago than the claim window.
    void ReleaseLoop();
    // Ends what the session received that nobody claimed: its tasks, with
    // their temporary files. The session itself stays (its control side
    // ends it); a task the later session claimed is that one's.
    void ReleaseReceipts(uint64_t peer_id);
    // A session still carries data connections, or the engine did not say:
    // its client may still use it.
    bool InUse(uint64_t peer_id);

    std::vector<ShareConfig> m_shares;
    std::vector<std::unique_ptr<ShareRoot>> m_roots;  // one per share, in the same order
    std::unique_ptr<VardoCoreManager> m_store;
    std::unique_ptr<TransferService> m_service;
    std::string m_state_folder;
    std::unique_ptr<ReceiptLedger> m_ledger;  // gone before the store it looks at
    unsigned m_port = 0;
    bool m_started = false;
    std::mutex m_sessions_lock;
    std::map<uint64_t, uint64_t> m_sessions;  // seed -> peer id
    std::map<uint64_t, Login> m_accounts;         // peer id -> its login (named accounts only)
    std::map<uint64_t, Replaced> m_replaced;     // under m_sessions_lock
    std::chrono::milliseconds m_claim_window = kReplacedSessionClaimWindow;  // under m_sessions_lock
    bool m_release_stops = false;                // under m_sessions_lock
    uint64_t m_release_looks = 0;                // under m_sessions_lock
    std::condition_variable m_release_wake;      // a replacement, a new window or the stop
    std::thread m_releaser;                      // runs while the engine does
};

}  // namespace test_server
