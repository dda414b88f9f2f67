#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/pobject.h"

namespace test_server {

struct Account {
    std::string name;
    std::string password;
    std::string otp;  // non-empty: a one-time code is demanded at password logins
};

struct ShareConfig {
    std::string name;
    std::string path;              // local folder served as the share
    std::string priv = "rw";       // "rw", "ro" or "denied"
};

// A misbehaviour for one action, for tests of the client's request cycle.
struct Fault {
    enum Kind {
        NONE,
        KEEP_ALIVE,  // `count` "keep_alive" maps before the answer
        DELAY,       // answer after `count` milliseconds
        DROP,        // never answer (the connection stays open)
        HOLD,        // answer once the test releases held answers (in-process only);
                     // with `count` n > 0 only the n-th request of the action is held
        CLOSE,       // write the start of an answer, then close
        ERROR,       // answer {"error": {"code": count, "reason": reason}}
        ERROR_NO_CODE,  // answer {"error": {"reason": reason}}
        REPLACE,     // answer `answer` in place of the real answer (in-process only)
        EXTEND_LIST, // the real answer with the raw entries of `answer`'s "node_list"
                     // appended to its own "node_list" (in-process only)
    };
    Kind kind = NONE;
    uint32_t count = 0;
    std::string reason;
    PObject answer;
};

struct ActionFault {
    std::string action;
    Fault fault;
};

struct ServerConfig {
    std::string listen_ip = "127.0.0.1";
    unsigned port = 3362;                 // 0: an ephemeral port
    std::string cert_path;
    std::string key_path;
    std::string project = "quillmar-file-manager";  // the answer to "encrypt_channel"
    bool allow_plain = false;             // serve requests without the TLS upgrade
    uint32_t build = 3000;                // the build number "auth" reports
    std::string server_id = "test-server-0001";
    std::string server_alias = "quillmar-test";
    std::vector<Account> accounts;
    std::vector<ShareConfig> shares;
    std::vector<ActionFault> faults;
    bool verbose = false;
    // Keeps the last request of each action for LastRequest and
    // RequestCount (at most kMaxRecordedActions names). The server program
    // keeps none: any local process could make it grow.
    bool record_requests = true;
    // A connection not logged in is closed after this many seconds without
    // a byte, and after login_deadline_seconds in all: any local process
    // can open one and hold a thread of the server with it.
    uint32_t login_idle_seconds = 30;
    uint32_t login_deadline_seconds = 120;
    // The log's file, rotated (kLogFilesKept older ones); empty: standard error.
    std::string log_path;
    // The data side's record of temporary files (DataServer::SetStateFolder);
    // empty: the program's default folder.
    std::string state_dir;
    // Told every session seed a login hands out or adopts (the data side
    // makes a peer of it). Called on a session thread.
    std::function<void(uint64_t seed)> on_session_seed;
    // As on_session_seed, with the user the login was of and the client
    // that made it (the computer's name its requests give), for a data side
    // that lets a new session go on with what the same client's former
    // sessions of that user received. Used in place of on_session_seed when
    // set.
    std::function<void(uint64_t seed, const std::string& user, const std::string& client)> on_user_session_seed;
    // Told every session seed the server lets go: its client closed the
    // session (the data side ends it: its receipts and their temporary
    // files go). Called on a session thread.
    std::function<void(uint64_t seed)> on_session_end;
};

// Older log files kept beside the current one: the log takes at most
// about (kLogFilesKept + 1) MiB, whatever strangers make the server say.
constexpr int kLogFilesKept = 4;

// Reads the command line into config; false with a message on a bad option.
bool ParseCommandLine(int argc, char** argv, ServerConfig& config, std::string& error);
// One paragraph per option, for --help.
std::string UsageText();

}  // namespace test_server
