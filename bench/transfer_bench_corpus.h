#pragma once
// What transfer_bench sends: an incompressible corpus (random bytes) and a
// compressible one (prose, a server log, an SQLite database), and the
// rsync daemon it compares with.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes the compressible corpus, about total bytes in three files under
// folder (created), and returns their names relative to folder's parent
// ("<basename of folder>/<file>").
std::vector<std::string> writeCompressibleCorpus(const std::string& folder, uint64_t total);

// rsync's daemon moving folder down (daemon to client) and up, straight on
// loopback (rtt_ms 0, no rate) or through the bench's relay, via
// bench/rsync_over_link.sh. False when rsync is not installed or failed.
struct RsyncRun {
    double down_seconds = 0, up_seconds = 0;
    double down_cpu = 0, up_cpu = 0;  // both rsync ends together
    // The receiving end alone: the client downloading, the daemon's worker
    // uploading (each with the processes it forked).
    double down_receiver_cpu = 0, up_receiver_cpu = 0;
    // A run with nothing to move: rsync's connection set-up, greeting and
    // file lists, which the engine's open data connections do not pay.
    double down_setup_seconds = 0, up_setup_seconds = 0;
    // That run's CPU of the receiving end (process start, greeting, file
    // lists): with the set-up's seconds taken out of the run's, what is
    // left is the CPU of moving the bytes over the time they took, as the
    // engine's receiving end is measured.
    double down_setup_receiver_cpu = 0, up_setup_receiver_cpu = 0;
};
bool runRsyncDaemon(const std::string& build_dir, const std::string& folder, double rtt_ms, double rate_mbps,
                    RsyncRun& run);

// rsync's daemon kept running over one folder (bench/rsync_over_link.sh
// --serve), so that its runs can take turns with the engine's: each
// round() moves the folder down and up once more, into fresh folders.
class RsyncSession {
public:
    RsyncSession() = default;
    ~RsyncSession();
    RsyncSession(const RsyncSession&) = delete;
    RsyncSession& operator=(const RsyncSession&) = delete;

    // False when rsync is not installed or the script could not start.
    bool start(const std::string& build_dir, const std::string& folder, double rtt_ms, double rate_mbps);
    // False when the round failed or the session is not started.
    bool round(RsyncRun& run);

private:
    void stop();

    int m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};
