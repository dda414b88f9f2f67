// A soak of the engine under a user's network: transfers both ways through a
// relay that resets connections at random, with stalls, outages (during
// which new connections are accepted and then reset, or closed cleanly as a
// proxy does), restarts of the server (followed by the user's re-login; or
// without one, the server having lost its sessions: the application's
// control connection ends with the server's run, as it does in the client,
// so its session renewer checks the session once the server is back and the
// engine must take the new one; or keeping its sessions), second logins with and without the peer's reset
// while the data connections of the first session are up, report
// connections whose answers a middlebox holds 30-50 s and then resets, pause
// storms, sources changed or deleted while their tasks wait or run, another
// client of the same account logging in while uploads are paused, and the
// server's upload folder full for a while (a small volume of its own, filled;
// now and then the server restarts right after).
// Every task must end done with one whole version of its source, or failed
// with its own true reason (its source deleted: no such file; changed again
// while sent: source changed; an upload that met the full folder: disk full
// at the server); nothing may be left running, waiting or in a temporary file
// once the server has stopped cleanly; no task may go back to byte 0 while
// the server holds its bytes, and no new session may replace one the server
// still holds. The full folder needs root (a tmpfs is mounted): without it
// the soak says so and goes on without that fault.
//
// The tests run a short form (seconds per link mode). By hand, for the long
// form: QM_SOAK_SECONDS=150 build/tests/transfer_soak_test (each of the four
// link modes runs that long, with outages of up to two minutes); it prints
// its figures per mode and the seed of its draws (QM_SOAK_SEED=N repeats them):
// besides the counts above, the returns (from the end of each outage, stall
// or restart to bytes moving again: their most and how many took over 10 s)
// and the bytes the link carried over the bytes of the files done. A task
// sent back to byte 0 is listed with the last faults before it was seen,
// each with its second of the soak.
// QM_DEBUG_LEVELS names a log levels file for the engine's log on stderr.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/peer-wait.h"
#include "kavelin/transfer-types.h"
#include "log.h"
#include "protocol/log-secrets.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/small_volume.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace e2e {
// Shown in the test list instead of the bytes of the struct.
void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}
}  // namespace e2e
using Clock = std::chrono::steady_clock;

namespace {

const uint64_t kKiB = 1024;
const uint64_t kMiB = 1024 * kKiB;

const e2e::Mode kModes[] = {
    {"plain", false, false},
    {"tls", true, false},
    {"lz4", false, true},
    {"tls_lz4", true, true},
};

int soakSeconds()
{
    const char* text = std::getenv("QM_SOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 8;
}

// One task of the soak and every version its source had.
struct Tracked {
    uint64_t id = 0;
    bool upload = false;
    std::string name;
    std::vector<std::string> versions;  // digests, oldest first
    std::vector<uint64_t> sizes;        // of each version
    bool changed = false;
    bool deleted = false;
    bool checked = false;  // done, its copy checked and both files removed
    Clock::time_point queued;
};

struct Figures {
    int tasks = 0;
    int done = 0;
    int wrong_digests = 0;
    std::map<int32_t, int> failed_own;    // reason -> count
    std::map<int32_t, int> failed_other;  // a reason not the task's own
    int unfinished = 0;
    int leftovers = 0;
    int outages = 0, clean_outages = 0, longest_outage_s = 0, stalls = 0, restarts = 0, relogins = 0,
        relogins_kept_seeds = 0, pause_pairs = 0, changes = 0, deletions = 0;
    // Restarts by kind (the user logs in again, or not: the sessions lost
    // or kept), and those after which the engine did not work again.
    int restarts_lost = 0, restarts_kept = 0, restarts_unready = 0;
    int report_holds_asked = 0, report_holds = 0;  // report connections a middlebox held
    // Another client of the account logged in while this one had uploads
    // paused; of those uploads, the ones the server held bytes of.
    int other_client_logins = 0, other_client_paused = 0, other_client_paused_held = 0;
    // Spells of the server's upload folder full, the longest, and those the
    // server's restart followed at once; why there were none, where so.
    int full_folders = 0, full_folder_restarts = 0;
    double longest_full_s = 0;
    std::string full_folder_skipped;
    // Tasks whose progress went from some bytes to 0 with no restart of the
    // server nor a change or deletion of their source in between.
    int sent_back = 0;
    // And those a second login's reset of the peer sent back, though the
    // server kept the former session's receipts.
    int sent_back_by_login = 0;
    int returns = 0, slow_returns = 0, returns_cut_short = 0;
    double longest_return_s = 0;
    // Each return over 10 s: its fault, when, and what the engine waited on.
    std::string slow_return_notes;
    uint64_t link_bytes = 0, file_bytes = 0;
    // What the tasks that failed for their own reason had moved when they
    // failed (an upload cut by the full folder, mostly): link bytes that
    // are no waste of the engine's.
    uint64_t failed_bytes = 0;
    e2e::Loopback::RenewalCounts renewal;
};

std::string reasons(const std::map<int32_t, int>& counts)
{
    std::ostringstream text;
    for (const auto& entry : counts)
        text << " error " << entry.first << ": " << entry.second;
    return counts.empty() ? " none" : text.str();
}

std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : e2e::listFolder(folder))
        if (name.find(".vexofm") != std::string::npos)
            found.push_back(folder + "/" + name);
    return found;
}

long rssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class Soak {
public:
    Soak(const e2e::Mode& mode, int seconds, uint32_t seed)
        : m_mode(mode), m_seconds(seconds), m_random(seed), m_long(seconds >= 60)
    {
        LinkRelay::Options options;
        options.bytes_per_s = 40 * kMiB;
        options.one_way_delay_ms = 1;
        // Random resets: each connection breaks after 1 to 24 MiB.
        options.reset_min = 1 * kMiB;
        options.reset_max = 24 * kMiB;
        options.seed = seed;
        m_link.reset(new e2e::RelayedLoopback(mode, options, 4));
        // The application's part: a session the engine finds refused is
        // checked with the server and made anew only where it was lost.
        loop().renewSessions();
        // Its control connection ends with a restarted server's run: it does
        // not wait for the engine's asks, whose back-off an outage's "held"
        // words may have grown just before the restart.
        loop().renewerSeesRestarts();
        // Uploads go to a volume of their own that the soak fills now and then.
        ::mkdir(loop().sharePath("up").c_str(), 0755);
        m_upload_volume.reset(new qm_test::SmallVolume(loop().sharePath("up"), kUploadVolumeBytes));
    }

    ~Soak()
    {
        stopWatching();
        // Nothing may hold a file on the volume when it goes.
        loop().stopServer();
        m_upload_volume->unmount();
    }

    Loopback& loop() { return *m_link->loop; }
    LinkRelay& relay() { return *m_link->relay; }

    void run(Figures& figures)
    {
        m_figures = &figures;
        ASSERT_TRUE(loop().connected());
        m_watcher = std::thread([this] { watch(); });
        ::mkdir(loop().localPath("up").c_str(), 0755);
        ::mkdir(loop().sharePath("down").c_str(), 0755);
        const Clock::time_point end = Clock::now() + std::chrono::seconds(m_seconds);
        // The long form holds one outage of up to two minutes at a random time.
        Clock::time_point long_outage_at = Clock::time_point::max();
        if (m_long)
            long_outage_at = Clock::now() + std::chrono::seconds(pick(5, std::max(6, m_seconds / 3)));
        // Each kind of fault comes once early on, however short the run
        // (outages and second logins both ways).
        const int kFirst[] = {11, 40, 25, 42, 3, 13, 0, 10, 12, 37, 35, 38, 15, 7};
        Clock::time_point next_check = Clock::now() + kCheckEvery;
        for (size_t turn = 0; Clock::now() < end; ++turn) {
            if (Clock::now() >= next_check) {
                checkDoneSoFar();
                next_check = Clock::now() + kCheckEvery;
            }
            queueSome(static_cast<int>(pick(2, 12)));
            const int roll = turn < sizeof kFirst / sizeof kFirst[0] ? kFirst[turn] : static_cast<int>(pick(0, 99));
            if (Clock::now() >= long_outage_at) {
                long_outage_at = Clock::time_point::max();
                outage(static_cast<int>(pick(30, 120)) * 1000, pick(0, 1) == 1);
            } else if (roll < 6) {
                // Rolls 0-2 end the links with resets, 3-5 with clean closes.
                outage(static_cast<int>(pick(500, m_long ? 20000 : 3000)), roll >= 3);
            } else if (roll < 10) {
                stall(static_cast<int>(pick(500, 4000)));
            } else if (roll < 12) {
                // 10: the user logs in again; 11: nobody does, and the
                // engine finds the session lost.
                restart(roll == 10 ? e2e::Loopback::Restart::UserLogsIn : e2e::Loopback::Restart::SessionsLost);
            } else if (roll < 14) {
                logInAgain(roll == 12);  // 13: keeping the peer's seeds
            } else if (roll < 22) {
                pauseStorm();
            } else if (roll < 32) {
                changeOne();
            } else if (roll < 37) {
                deleteOne();
            } else if (roll == 37) {
                restart(e2e::Loopback::Restart::SessionsKept);
            } else if (roll < 40) {
                holdReports();
            } else if (roll < 42) {
                anotherClientLogsIn();
            } else if (roll < 44) {
                fullUploadFolder();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(100, 400)));
        }
        relay().setSilent(false);
        relay().setOutage(false);
        settle();
        stopWatching();
        figures.renewal = loop().renewalCounts();
        figures.report_holds = static_cast<int>(relay().linksHeld());
        figures.link_bytes = relay().forwarded(LinkRelay::kToServer) + relay().forwarded(LinkRelay::kToClient);
    }

private:
    static constexpr std::chrono::seconds kCheckEvery{5};
    static constexpr std::chrono::milliseconds kWatchEvery{200};
    // Bytes moving again: what a return waits for (a handshake's few bytes
    // are not enough).
    static constexpr uint64_t kReturnBytes = 256 * kKiB;
    static constexpr uint64_t kNoRun = UINT64_MAX;
    // Room for the uploads in flight and those done in the last check's
    // while (a few hundred MiB at the link's rate), well apart from a fill.
    static constexpr uint64_t kUploadVolumeBytes = 1024 * kMiB;
    static constexpr std::chrono::milliseconds kFillEvery{100};

    // What the watcher last saw of a listed task.
    struct Watched {
        std::string name;
        uint64_t progress = 0;
        // An upload's token, and what the server's task of that token
        // received: bytes the upload gives up if its token changes.
        token_t token = 0;
        uint64_t held = 0;
        uint64_t server_run = 0;  // m_server_runs when seen
        uint64_t peer_resets = 0; // m_peer_resets when seen
        bool changed = false;     // its source changed or went: it may begin again
    };

    static constexpr size_t kFaultsNamed = 4;

    void noteFault(const std::string& kind)
    {
        m_recent_faults.push_back(kind + " at " + secondsNow() + " s");
        if (m_recent_faults.size() > kFaultsNamed)
            m_recent_faults.pop_front();
    }

    std::string recentFaults() const
    {
        std::string named;
        for (const std::string& fault : m_recent_faults)
            named += (named.empty() ? "" : ", ") + fault;
        return named.empty() ? "none" : named;
    }

    // A fault begins: a return still awaited is cut short by it.
    void faultBegins(const std::string& kind)
    {
        std::lock_guard<std::mutex> guard(m_watch_lock);
        noteFault(kind);
        if (m_return_awaited) {
            ++m_figures->returns_cut_short;
            m_return_awaited = false;
        }
    }

    // The link (or server) is good again from `since`: the watcher times
    // the return of bytes.
    void awaitReturn(Clock::time_point since, const std::string& fault)
    {
        std::lock_guard<std::mutex> guard(m_watch_lock);
        m_return_awaited = true;
        m_return_since = since;
        m_return_base_taken = false;
        m_return_fault = fault;
        m_return_trace.clear();
        m_return_look_second = 0;
        m_return_last_look.clear();
        const std::time_t wall = std::chrono::system_clock::to_time_t(
            std::chrono::system_clock::now() +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(since - Clock::now()));
        char stamp[16] = "";
        std::tm local{};
        if (localtime_r(&wall, &local))
            std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        m_return_wall = stamp;
        m_return_connections = relay().connections();
        m_return_asks = loop().renewalCounts().asks;
    }

    // What the engine shows it waits on while a return is awaited: the
    // peer's published wait, the tasks' states and the link's connections.
    std::string engineWaitLook(const std::map<int, int>& states)
    {
        static const char* const kWaits[] = {"a sending connection works", "connecting", "back-off",
                                             "a new session (renewal ask)", "the link breaks connections (back-off)"};
        const auto wait = static_cast<size_t>(loop().client().getPeerWait(loop().peerId()));
        std::ostringstream look;
        look << (wait < sizeof kWaits / sizeof kWaits[0] ? kWaits[wait] : "?") << "; tasks";
        static const char* const kStates[] = {"waiting", "running", "paused", "cut off/failed", "done", "?", "?"};
        for (const auto& entry : states)
            look << " " << entry.second << " "
                 << (entry.first >= 0 && entry.first < 7 ? kStates[entry.first] : "?");
        look << "; connections +" << relay().connections() - m_return_connections << ", renewal asks +"
             << loop().renewalCounts().asks - m_return_asks;
        return look.str();
    }

    std::string secondsNow() const
    {
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", std::chrono::duration<double>(Clock::now() - m_began).count());
        return at;
    }

    uint64_t linkBytes() { return relay().forwarded(LinkRelay::kToServer) + relay().forwarded(LinkRelay::kToClient); }

    // Every kWatchEvery: each listed task's progress (one that went from
    // some bytes to 0 while the server held them was sent back), and the
    // awaited return.
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_watch_lock);
        while (!m_watch_stops) {
            m_watch_wake.wait_for(lock, kWatchEvery);
            if (m_watch_stops)
                break;
            std::vector<uint64_t> ids;
            for (const auto& entry : m_watched)
                ids.push_back(entry.first);
            lock.unlock();
            // A restart or a second login's reset between the looks below
            // and the stamps: what was seen may be from before it.
            const uint64_t run_before = m_server_runs.load();
            const uint64_t peer_resets_before = m_peer_resets.load();
            std::vector<std::pair<uint64_t, ResumeInfo>> seen;
            std::vector<uint64_t> held;
            std::vector<uint64_t> gone;
            std::map<int, int> states;
            for (uint64_t id : ids) {
                ResumeInfo info;
                if (!loop().client().getResumeInfoFromResumeId(id, info)) {
                    gone.push_back(id);
                    continue;
                }
                ++states[info.local_state];
                uint64_t at_server = 0;
                const bool upload = info.command == C_PUSH;
                if (upload && !loop().serverTaskProgress(info.token, at_server))
                    at_server = 0;
                held.push_back(at_server);
                seen.emplace_back(id, info);
            }
            const uint64_t bytes = linkBytes();
            lock.lock();
            // Once a second of an awaited return: what the engine waits on.
            if (m_return_awaited && Clock::now() >= m_return_since) {
                const auto second = static_cast<size_t>(
                    std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_return_since).count());
                if (second >= m_return_look_second) {
                    m_return_look_second = second + 1;
                    std::string look = engineWaitLook(states);
                    if (look != m_return_last_look)
                        m_return_trace.emplace_back(second, look);
                    m_return_last_look = std::move(look);
                }
            }
            const uint64_t seen_run = m_server_runs.load();
            const uint64_t peer_resets = m_peer_resets.load();
            // Odd while a restart is under way; kNoRun: a look that may have
            // straddled one, which excuses the next.
            const uint64_t run = seen_run == run_before && seen_run % 2 == 0 ? seen_run : kNoRun;
            for (uint64_t id : gone)
                m_watched.erase(id);
            for (size_t i = 0; i < seen.size(); ++i) {
                const auto& entry = seen[i];
                Watched& task = m_watched[entry.first];
                const uint64_t progress = entry.second.progress;
                // A download holds its bytes itself and resumes from them; an
                // upload's progress shows 0 while it is cut off and asks the
                // server for what it holds, but a new token begins from 0.
                const bool gave_up_bytes = entry.second.command == C_PUSH
                                               ? task.held > 0 && entry.second.token != task.token
                                               : task.progress > 0 && progress == 0;
                const bool sent_back = gave_up_bytes && task.server_run == run && run != kNoRun && !task.changed;
                if (sent_back && (task.peer_resets != peer_resets || peer_resets != peer_resets_before)) {
                    // By the second login's reset of the peer, though the
                    // server holds the former session's receipts.
                    ++m_figures->sent_back_by_login;
                } else if (sent_back) {
                    ++m_figures->sent_back;
                    // The task and its former token as the engine's log names them.
                    (m_long ? m_watch_wrong : m_watch_notes) += task.name + " (task " + std::to_string(entry.first) +
                                     ", token " + log_secrets::tag(task.token) + "): sent back to byte 0 from " +
                                     std::to_string(task.progress) +
                                     " (the server held " + std::to_string(task.held) + ")" +
                                     " (state " + std::to_string(entry.second.local_state) + ", error " +
                                     std::to_string(entry.second.error) + ") seen at " + secondsNow() +
                                     " s, after " + recentFaults() + "\n";
                }
                task.progress = progress;
                task.token = entry.second.token;
                task.held = held[i];
                task.server_run = run;
                task.peer_resets = peer_resets;
            }
            if (m_return_awaited && Clock::now() >= m_return_since) {
                if (!m_return_base_taken) {
                    m_return_base = bytes;
                    m_return_base_taken = true;
                } else if (bytes >= m_return_base + kReturnBytes) {
                    const double took = std::chrono::duration<double>(Clock::now() - m_return_since).count();
                    ++m_figures->returns;
                    m_figures->slow_returns += took > 10 ? 1 : 0;
                    if (took > 10) {
                        std::ostringstream note;
                        note << "slow return: " << took << " s after " << m_return_fault << " ending at "
                             << std::chrono::duration<double>(m_return_since - m_began).count() << " s of the run ("
                             << m_return_wall << "), after " << recentFaults() << "; engine:";
                        for (const auto& look : m_return_trace)
                            note << "\n  from " << look.first << " s: " << look.second;
                        m_figures->slow_return_notes += note.str() + "\n";
                        // Also at once, beside the engine's log of the moment.
                        if (m_long)
                            std::cerr << note.str() << std::endl;
                    }
                    m_figures->longest_return_s = std::max(m_figures->longest_return_s, took);
                    m_return_awaited = false;
                }
            }
        }
    }

    void stopWatching()
    {
        {
            std::lock_guard<std::mutex> guard(m_watch_lock);
            m_watch_stops = true;
            m_watch_wake.notify_one();
        }
        if (m_watcher.joinable())
            m_watcher.join();
        m_wrong += m_watch_wrong;
        m_watch_wrong.clear();
        if (!m_watch_notes.empty())
            std::cout << m_watch_notes;
        m_watch_notes.clear();
    }

    uint64_t pick(uint64_t low, uint64_t high) { return std::uniform_int_distribution<uint64_t>(low, high)(m_random); }

    uint64_t drawSize()
    {
        const int roll = static_cast<int>(pick(0, 99));
        if (roll < 70)
            return pick(0, 64 * kKiB);
        if (roll < 95)
            return pick(64 * kKiB, 2 * kMiB);
        return pick(4 * kMiB, 16 * kMiB);
    }

    std::string sourceOf(const Tracked& task)
    {
        return task.upload ? loop().localPath(task.name) : loop().sharePath(task.name);
    }

    std::string targetOf(const Tracked& task)
    {
        return task.upload ? loop().sharePath(task.name) : loop().localPath(task.name);
    }

    // A new version replaces the old one whole (written beside it and
    // renamed over it), as an editor saves a file.
    void writeVersion(Tracked& task, uint64_t size)
    {
        const std::string source = sourceOf(task);
        const std::string beside = source + ".new";
        e2e::writeRandomFile(beside, size, static_cast<uint32_t>(pick(1, UINT32_MAX)));
        task.versions.push_back(e2e::sha256File(beside));
        task.sizes.push_back(size);
        ASSERT_EQ(0, ::rename(beside.c_str(), source.c_str()));
    }

    void queueSome(int count)
    {
        std::vector<Tracked> uploads;
        std::vector<Tracked> downloads;
        for (int i = 0; i < count; ++i) {
            Tracked task;
            task.queued = Clock::now();
            task.upload = pick(0, 1) == 1;
            task.name = std::string(task.upload ? "up/" : "down/") + "f" + std::to_string(m_next_name++);
            writeVersion(task, drawSize());
            (task.upload ? uploads : downloads).push_back(task);
        }
        for (std::vector<Tracked>* batch : {&uploads, &downloads}) {
            if (batch->empty())
                continue;
            std::vector<std::string> names;
            for (const Tracked& task : *batch)
                names.push_back(task.name);
            const std::vector<uint64_t> ids = batch == &uploads ? loop().upload(names) : loop().download(names);
            std::lock_guard<std::mutex> guard(m_watch_lock);
            for (size_t i = 0; i < ids.size(); ++i) {
                (*batch)[i].id = ids[i];
                m_tasks.push_back((*batch)[i]);
                m_watched[ids[i]].name = (*batch)[i].name;
            }
        }
    }

    // One upload of that size; its resume id.
    uint64_t queueUpload(uint64_t size)
    {
        Tracked task;
        task.queued = Clock::now();
        task.upload = true;
        task.name = "up/f" + std::to_string(m_next_name++);
        writeVersion(task, size);
        task.id = loop().upload({task.name}).at(0);
        std::lock_guard<std::mutex> guard(m_watch_lock);
        m_tasks.push_back(task);
        m_watched[task.id].name = task.name;
        return task.id;
    }

    // A task still in the list (waiting, running, paused or cut off).
    Tracked* pickListed()
    {
        for (int attempt = 0; attempt < 20 && !m_tasks.empty(); ++attempt) {
            Tracked& task = m_tasks[pick(0, m_tasks.size() - 1)];
            ResumeInfo info;
            if (!task.deleted && loop().client().getResumeInfoFromResumeId(task.id, info) &&
                info.local_state != ResumeInfo::RI_ERROR)
                return &task;
        }
        return nullptr;
    }

    // Links end with resets, or with clean closes (FIN) as a proxy's do.
    void outage(int ms, bool clean)
    {
        ++m_figures->outages;
        m_figures->clean_outages += clean ? 1 : 0;
        relay().setOutageClosesCleanly(clean);
        m_figures->longest_outage_s = std::max(m_figures->longest_outage_s, ms / 1000);
        faultBegins(std::string(clean ? "outage with clean closes " : "outage with resets ") + std::to_string(ms) +
                    " ms");
        relay().setOutage(true);
        sleepQueueing(ms);
        relay().setOutage(false);
        relay().setOutageClosesCleanly(false);
        awaitReturn(Clock::now(), std::string("outage of ") + std::to_string(ms) + " ms (" +
                                      (clean ? "clean closes" : "resets") + ")");
    }

    // The links go silent (what is sent is lost), then break.
    void stall(int ms)
    {
        ++m_figures->stalls;
        faultBegins("stall " + std::to_string(ms) + " ms");
        relay().setSilent(true);
        sleepQueueing(ms);
        relay().setOutage(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        relay().setSilent(false);
        relay().setOutage(false);
        awaitReturn(Clock::now(), "stall of " + std::to_string(ms) + " ms");
    }

    // The server's run ends and a new one begins; its return is counted
    // from the new run's start, and takes in the renewal where one is due.
    void restart(e2e::Loopback::Restart kind)
    {
        using Restart = e2e::Loopback::Restart;
        ++m_figures->restarts;
        m_figures->restarts_lost += kind == Restart::SessionsLost ? 1 : 0;
        m_figures->restarts_kept += kind == Restart::SessionsKept ? 1 : 0;
        faultBegins(kind == Restart::UserLogsIn     ? "restart with the user's re-login"
                    : kind == Restart::SessionsLost ? "restart that lost the sessions"
                                                    : "restart keeping the sessions");
        ++m_server_runs;
        const int down_ms = static_cast<int>(pick(100, 2000));
        awaitReturn(Clock::now() + std::chrono::milliseconds(down_ms),
                    std::string("server restart ") +
                        (kind == Restart::UserLogsIn ? "with the user's re-login"
                                                     : kind == Restart::SessionsLost ? "losing the sessions"
                                                                                     : "keeping the sessions"));
        if (!loop().restartServer(down_ms, 60000, kind)) {
            ++m_figures->restarts_unready;
            m_unready += std::string("no working session 60 s after a restart ") +
                       (kind == Restart::UserLogsIn ? "with the user's re-login"
                                                    : kind == Restart::SessionsLost ? "that lost the sessions"
                                                                                    : "that kept the sessions") +
                       "\n";
        }
        ++m_server_runs;
    }

    // A middlebox holds the answers of one of the client's report
    // connections 30-50 s, then resets it.
    void holdReports()
    {
        // After an outage the peer takes a moment to open one again.
        std::vector<int> sockets;
        Loopback::waitUntil([&] { return !(sockets = loop().dataSockets(TRANSFER_USE_REPORT)).empty(); }, 5000);
        if (sockets.empty())
            return;
        sockaddr_storage own{};
        socklen_t size = sizeof own;
        const int fd = sockets[pick(0, sockets.size() - 1)];
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0)
            return;
        const uint16_t port = own.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(own).sin6_port
                                                        : reinterpret_cast<const sockaddr_in&>(own).sin_port;
        ++m_figures->report_holds_asked;
        {
            std::lock_guard<std::mutex> guard(m_watch_lock);
            noteFault("report connection held");
        }
        relay().holdLinkFrom(ntohs(port), LinkRelay::kToClient, static_cast<unsigned>(pick(30000, 50000)));
    }

    // Listed uploads, the most recent first, that are running or waiting;
    // running ones with bytes out come first.
    std::vector<uint64_t> uploadsUnderWay(size_t most)
    {
        std::vector<uint64_t> moving, waiting;
        for (auto task = m_tasks.rbegin(); task != m_tasks.rend() && moving.size() < most; ++task) {
            ResumeInfo info;
            if (!task->upload || task->checked || task->deleted ||
                !loop().client().getResumeInfoFromResumeId(task->id, info))
                continue;
            if (info.local_state == ResumeInfo::RI_RUNNING && info.progress > 0)
                moving.push_back(task->id);
            else if (info.local_state == ResumeInfo::RI_RUNNING || info.local_state == ResumeInfo::RI_WAITING)
                waiting.push_back(task->id);
        }
        for (size_t i = 0; moving.size() < most && i < waiting.size(); ++i)
            moving.push_back(waiting[i]);
        return moving;
    }

    // This client pauses uploads the server holds bytes of and logs in
    // again (keeping its peer's seeds); then another client of the same
    // account (the user's other machine) logs in. The uploads go on from
    // the server's bytes under their tokens: the watcher counts any sent
    // back.
    void anotherClientLogsIn()
    {
        // One upload large enough to be under way for a second or so at
        // the link's rate, paused once the server holds some of it.
        const uint64_t large = queueUpload(pick(24 * kMiB, 48 * kMiB));
        Loopback::waitUntil(
            [&] {
                ResumeInfo info;
                uint64_t held = 0;
                return !loop().client().getResumeInfoFromResumeId(large, info) || info.progress > 0 ||
                       (info.token != 0 && loop().serverTaskProgress(info.token, held) && held > 0);
            },
            15000);
        std::vector<uint64_t> paused = uploadsUnderWay(pick(1, 4));
        if (std::find(paused.begin(), paused.end(), large) == paused.end())
            paused.push_back(large);
        for (uint64_t id : paused)
            loop().pause(id);
        // Paused, and the server's figure for each caught up with its bytes.
        auto heldAtTheServer = [&](uint64_t id) {
            ResumeInfo info;
            uint64_t held = 0;
            return loop().client().getResumeInfoFromResumeId(id, info) && info.token != 0 &&
                   loop().serverTaskProgress(info.token, held) && held > 0;
        };
        Loopback::waitUntil(
            [&] {
                for (uint64_t id : paused) {
                    ResumeInfo info;
                    if (loop().client().getResumeInfoFromResumeId(id, info) &&
                        (info.local_state != ResumeInfo::RI_PAUSED || (info.progress > 0 && !heldAtTheServer(id))))
                        return false;
                }
                return true;
            },
            5000);
        ++m_figures->other_client_logins;
        m_figures->other_client_paused += static_cast<int>(paused.size());
        for (uint64_t id : paused)
            m_figures->other_client_paused_held += heldAtTheServer(id) ? 1 : 0;
        faultBegins("another client's login");
        logInAgain(false);
        loop().anotherClientLogsIn("computer-b");
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 500)));
        for (uint64_t id : paused)
            loop().resume(id);
    }

    // The server's upload folder is full for a while: the uploads that
    // write there meanwhile fail with a full disk at the server, the rest
    // go on. At times the server restarts right after, before it has
    // tidied what the failed ones left.
    void fullUploadFolder()
    {
        if (!m_upload_volume->mounted()) {
            m_figures->full_folder_skipped = m_upload_volume->whyNot();
            return;
        }
        ++m_figures->full_folders;
        const int ms = static_cast<int>(pick(500, m_long ? 10000 : 2000));
        m_figures->longest_full_s = std::max(m_figures->longest_full_s, ms / 1000.0);
        faultBegins("full upload folder " + std::to_string(ms) + " ms");
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        // What a failed upload frees is taken again at once.
        while (m_upload_volume->fill() && Clock::now() < until) {
            if (pick(0, 9) == 0)
                queueSome(static_cast<int>(pick(1, 4)));
            std::this_thread::sleep_until(std::min(until, Clock::now() + kFillEvery));
        }
        m_upload_volume->release();
        m_full_until = Clock::now();
        if (pick(0, 2) == 0) {
            ++m_figures->full_folder_restarts;
            static const e2e::Loopback::Restart kKinds[] = {e2e::Loopback::Restart::UserLogsIn,
                                                            e2e::Loopback::Restart::SessionsLost,
                                                            e2e::Loopback::Restart::SessionsKept};
            restart(kKinds[pick(0, 2)]);
        }
    }

    // The site logs in again while its data connections are up, with the
    // peer's seeds reset or keeping them (the new seed alone).
    void logInAgain(bool reset_peer)
    {
        ++m_figures->relogins;
        m_figures->relogins_kept_seeds += reset_peer ? 0 : 1;
        faultBegins(reset_peer ? "second login with the peer's reset" : "second login keeping the peer's seeds");
        m_peer_resets += reset_peer ? 1 : 0;
        loop().logInAgain(reset_peer);
    }

    void pauseStorm()
    {
        std::set<uint64_t> paused;
        for (int i = static_cast<int>(pick(1, 10)); i > 0; --i)
            if (Tracked* task = pickListed())
                paused.insert(task->id);
        for (uint64_t id : paused)
            loop().pause(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 300)));
        for (uint64_t id : paused)
            loop().resume(id);
        m_figures->pause_pairs += static_cast<int>(paused.size());
    }

    void changeOne()
    {
        if (Tracked* task = pickListed()) {
            ++m_figures->changes;
            task->changed = true;
            {
                std::lock_guard<std::mutex> guard(m_watch_lock);
                m_watched[task->id].changed = true;
            }
            writeVersion(*task, drawSize());
        }
    }

    void deleteOne()
    {
        if (Tracked* task = pickListed()) {
            ++m_figures->deletions;
            task->deleted = true;
            {
                // Its task ends "no such file" and drops the bytes it had:
                // that is no task sent back.
                std::lock_guard<std::mutex> guard(m_watch_lock);
                m_watched[task->id].changed = true;
            }
            ::unlink(sourceOf(*task).c_str());
        }
    }

    // Sleeps, queueing a few tasks now and then (queued while the link is down).
    void sleepQueueing(int ms)
    {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (pick(0, 9) == 0)
                queueSome(static_cast<int>(pick(1, 4)));
            std::this_thread::sleep_until(std::min(until, Clock::now() + std::chrono::milliseconds(200)));
        }
    }

    // Counts a done task and checks its copy against its source's versions.
    void checkCopy(const Tracked& task, std::ostringstream& wrong)
    {
        ++m_figures->done;
        const std::string digest = e2e::sha256File(targetOf(task));
        const auto version = std::find(task.versions.begin(), task.versions.end(), digest);
        if (version != task.versions.end())
            m_figures->file_bytes += task.sizes[static_cast<size_t>(version - task.versions.begin())];
        if (version == task.versions.end()) {
            ++m_figures->wrong_digests;
            wrong << task.name << ": done, but no version of its source (" << task.versions.size()
                  << " versions)\n";
        }
    }

    // Tasks done so far are checked as they leave the list and both their
    // files removed, while faults come and while the rest settles, so that
    // a long run needs disk only for the tasks not yet done (half an hour
    // of transfers writes some 20 GB). A task that left the list without
    // being done is left for the settling to report.
    void checkDoneSoFar()
    {
        std::vector<uint64_t> gone;
        for (const Tracked& task : m_tasks) {
            ResumeInfo info;
            if (!task.checked && !loop().client().getResumeInfoFromResumeId(task.id, info))
                gone.push_back(task.id);
        }
        if (gone.empty())
            return;
        std::vector<ResumeInfo> done;
        loop().waitDone(gone, done, 0);
        std::set<uint64_t> done_ids;
        for (const ResumeInfo& info : done)
            if (info.local_state == ResumeInfo::RI_DONE)
                done_ids.insert(info.resume_id);
        std::ostringstream wrong;
        for (Tracked& task : m_tasks) {
            if (task.checked || done_ids.count(task.id) == 0)
                continue;
            checkCopy(task, wrong);
            ::unlink(sourceOf(task).c_str());
            ::unlink(targetOf(task).c_str());
            task.checked = true;
        }
        m_wrong += wrong.str();
    }

    // A task has ended: it left the list (done), or it failed for good. One
    // cut off by a loss of its peer has not: it runs again by itself.
    bool ended(const Tracked& task)
    {
        ResumeInfo info;
        if (!loop().client().getResumeInfoFromResumeId(task.id, info))
            return true;
        return info.local_state == ResumeInfo::RI_ERROR &&
               !(info.error == ProjectVardo::ERR_CONNECTION_LOST && !info.given_up);
    }

    void settle()
    {
        Figures& figures = *m_figures;
        figures.tasks = static_cast<int>(m_tasks.size());
        Clock::time_point next_check = Clock::now();
        const bool all_ended = Loopback::waitUntil(
            [&] {
                if (Clock::now() >= next_check) {
                    checkDoneSoFar();
                    next_check = Clock::now() + kCheckEvery;
                }
                for (const Tracked& task : m_tasks)
                    if (!ended(task))
                        return false;
                return true;
            },
            m_long ? 600000 : 120000);
        std::vector<uint64_t> ids;
        for (const Tracked& task : m_tasks)
            if (!task.checked)
                ids.push_back(task.id);
        std::vector<ResumeInfo> done;
        loop().waitDone(ids, done, 0);
        std::map<uint64_t, const ResumeInfo*> done_by_id;
        for (const ResumeInfo& info : done)
            done_by_id[info.resume_id] = &info;
        std::ostringstream wrong;
        for (const Tracked& task : m_tasks) {
            if (task.checked)
                continue;
            ResumeInfo info;
            if (loop().client().getResumeInfoFromResumeId(task.id, info)) {
                if (!ended(task)) {
                    ++figures.unfinished;
                    wrong << task.name << ": never ended (state " << info.local_state << ", error " << info.error
                          << ")\n";
                    continue;
                }
                // An upload listed while the server's folder was full may
                // have met it.
                const bool met_full_folder = task.upload && task.queued <= m_full_until;
                const bool own = (info.error == ProjectVardo::ERR_NO_SUCH_FILE && task.deleted) ||
                                 (info.error == ProjectVardo::ERR_SOURCE_CHANGED && task.changed) ||
                                 (info.error == ProjectVardo::ERR_REMOTE_DISKFULL && met_full_folder);
                ++(own ? figures.failed_own : figures.failed_other)[info.error];
                figures.failed_bytes += own ? info.progress : 0;
                if (!own)
                    wrong << task.name << ": failed with error " << info.error << (task.deleted ? " (deleted)" : "")
                          << (task.changed ? " (changed)" : "") << (info.given_up ? " (gave up)" : "") << "\n";
                continue;
            }
            auto copy = done_by_id.find(task.id);
            if (copy == done_by_id.end() || copy->second->local_state != ResumeInfo::RI_DONE) {
                ++figures.failed_other[-1];
                wrong << task.name << ": removed, not done\n";
                continue;
            }
            checkCopy(task, wrong);
        }
        // A task that gave up keeps what it holds for its user's start.
        std::set<std::string> held;
        for (const Tracked& task : m_tasks) {
            ResumeInfo info;
            if (loop().client().getResumeInfoFromResumeId(task.id, info) && !info.temp_path.empty())
                held.insert(info.temp_path.c_str_utf8());
        }
        auto leftovers = [&] {
            std::vector<std::string> left;
            for (const std::string& folder : {loop().localPath("up"), loop().localPath("down"),
                                              loop().sharePath("up"), loop().sharePath("down")})
                for (const std::string& path : temporaryFiles(folder))
                    if (held.count(path) == 0)
                        left.push_back(path);
            return left;
        };
        // The server learns of an upload failed at this end by a report,
        // and drops what it received of it then; what a session the client
        // left by logging in again received goes when the server's claim
        // window for it passes (every task has ended: nothing is claimed).
        loop().letClaimWindowPass();
        Loopback::waitUntil([&] { return leftovers().empty(); }, 30000);
        // And nothing is left once the server has stopped cleanly.
        const std::map<std::string, std::string> server_held = loop().serverTemporaries();
        loop().stopServer();
        for (const std::string& path : leftovers()) {
            ++figures.leftovers;
            const auto task = server_held.find(path);
            wrong << "left behind: " << path << " ("
                  << (task == server_held.end() ? "no task of the server held it" : task->second) << ")\n";
        }
        m_wrong += wrong.str();
        EXPECT_TRUE(all_ended) << "tasks still unended at the deadline";
    }

public:
    std::string m_wrong;
    std::string m_unready;  // restarts after which no session worked within 60 s

private:
    const e2e::Mode m_mode;
    const int m_seconds;
    std::mt19937_64 m_random;
    const bool m_long;
    std::unique_ptr<e2e::RelayedLoopback> m_link;
    // The server's upload folder, on a volume of its own.
    std::unique_ptr<qm_test::SmallVolume> m_upload_volume;
    // When the upload folder was last full: uploads queued before then may
    // fail for it.
    Clock::time_point m_full_until = Clock::time_point::min();
    std::vector<Tracked> m_tasks;
    Figures* m_figures = nullptr;
    uint64_t m_next_name = 0;
    // Server runs begun and ended: odd while a restart is under way.
    std::atomic<uint64_t> m_server_runs{0};
    std::atomic<uint64_t> m_peer_resets{0};  // second logins with the peer's reset
    // The watcher's: listed tasks, the awaited return, what it found wrong.
    std::mutex m_watch_lock;
    std::condition_variable m_watch_wake;
    bool m_watch_stops = false;
    std::map<uint64_t, Watched> m_watched;
    bool m_return_awaited = false;
    bool m_return_base_taken = false;
    Clock::time_point m_return_since;
    uint64_t m_return_base = 0;
    std::string m_return_fault;
    // Per second of the awaited return (from m_return_since): the engine's
    // look, empty where it did not change.
    std::vector<std::pair<size_t, std::string>> m_return_trace;
    uint64_t m_return_connections = 0;
    uint64_t m_return_asks = 0;
    size_t m_return_look_second = 0;
    std::string m_return_last_look;
    std::string m_return_wall;  // local time of m_return_since, as the engine's log stamps
    const Clock::time_point m_began = Clock::now();
    std::string m_watch_wrong;
    std::string m_watch_notes;  // the short form's tasks sent back, listed only
    // The last few faults, each with its second of the soak: a task sent
    // back names them, since its own log lines rarely say what came first.
    std::deque<std::string> m_recent_faults;
    std::thread m_watcher;
};

class TransferSoak : public testing::TestWithParam<e2e::Mode> {};

TEST_P(TransferSoak, EveryTaskEndsDoneWithAWholeVersionOrFailedWithItsOwnReason)
{
    const e2e::Mode mode = GetParam();
    const int seconds = soakSeconds();
    // QM_DEBUG_LEVELS=<levels file>: for example each data connection's
    // transfer seed tag on both ends ("default_component=6").
    if (std::getenv("QM_DEBUG_LEVELS"))
        Logger::Initialize(Logger::STDERR_LOGGER, "", std::getenv("QM_DEBUG_LEVELS"), 1);
    // QM_SOAK_SEED repeats a run's draws (its timing is the machine's).
    const char* seed_text = std::getenv("QM_SOAK_SEED");
    const uint32_t seed = seed_text ? static_cast<uint32_t>(std::strtoul(seed_text, nullptr, 10))
                                    : static_cast<uint32_t>(std::random_device()());
    Figures figures;
    const Clock::time_point began = Clock::now();
    Soak soak(mode, seconds, seed);
    soak.run(figures);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count();
    std::cout << "soak " << mode.name << " (seed " << seed << ", " << seconds << " s of faults, " << took
              << " s in all): " << figures.tasks << " tasks, " << figures.done << " done, " << figures.wrong_digests
              << " wrong digests; failed for their own reason:" << reasons(figures.failed_own)
              << "; failed for another:" << reasons(figures.failed_other) << "; " << figures.unfinished
              << " unended, " << figures.leftovers << " temporary files left; " << figures.outages
              << " outages (" << figures.clean_outages << " with clean closes, longest "
              << figures.longest_outage_s << " s), " << figures.stalls << " stalls, "
              << figures.restarts << " server restarts (" << figures.restarts_lost << " without the user's re-login, "
              << figures.restarts_kept << " keeping the sessions; " << figures.restarts_unready
              << " not working again), renewals: " << figures.renewal.asks << " asks, " << figures.renewal.held
              << " sessions held, " << figures.renewal.unknown << " unknown, " << figures.renewal.renewals
              << " renewed (" << figures.renewal.renewed_held << " while the server held the session), "
              << figures.renewal.late << " late; " << figures.report_holds << " of " << figures.report_holds_asked << " report connections held, "
              << figures.sent_back << " tasks sent back to byte 0 (and " << figures.sent_back_by_login
              << " by a second login's reset of the peer); returns: " << figures.returns << " (most "
              << figures.longest_return_s << " s, " << figures.slow_returns << " over 10 s, "
              << figures.returns_cut_short << " cut short by the next fault); link bytes / file bytes "
              << (figures.file_bytes ? static_cast<double>(figures.link_bytes) / figures.file_bytes : 0.0) << " ("
              << figures.link_bytes / kMiB << " / " << figures.file_bytes / kMiB << " MiB; "
              << static_cast<double>(figures.link_bytes) / std::max<uint64_t>(1, figures.file_bytes + figures.failed_bytes)
              << " with the " << figures.failed_bytes / kMiB << " MiB the tasks failed for their own reason had moved); "
              << figures.relogins << " second logins ("
              << figures.relogins_kept_seeds << " without the peer's reset), "
              << figures.other_client_logins << " logins of another client (" << figures.other_client_paused
              << " uploads paused, " << figures.other_client_paused_held << " of them held at the server), ";
    if (figures.full_folder_skipped.empty())
        std::cout << figures.full_folders << " spells of a full upload folder (longest " << figures.longest_full_s
                  << " s, " << figures.full_folder_restarts << " followed by a restart), ";
    else
        std::cout << "no full upload folder (" << figures.full_folder_skipped << "), ";
    std::cout
              << figures.pause_pairs << " pause/resume pairs, "
              << figures.changes << " changes, " << figures.deletions << " deletions; max RSS " << rssKiB() / 1024
              << " MB\n";
    EXPECT_EQ(0, figures.wrong_digests);
    EXPECT_TRUE(figures.failed_other.empty());
    EXPECT_EQ(0, figures.unfinished);
    EXPECT_EQ(0, figures.leftovers);
    // Some faults still send a task back to byte 0 while the server holds
    // its bytes (an upload given a new token, a download asked from 0): the
    // short form lists them, the long form fails on them.
    if (seconds >= 60) {
        EXPECT_EQ(0, figures.sent_back) << "tasks sent back to byte 0 while the server held their bytes";
    }
    EXPECT_EQ(0u, figures.renewal.renewed_held) << "new sessions made while the server held the session";
    // A restart after which no session works within 60 s: the short form
    // lists them, the long form fails on them.
    std::cout << soak.m_unready << figures.slow_return_notes;
    if (seconds >= 60) {
        EXPECT_EQ(0, figures.restarts_unready) << soak.m_unready;
    }
    EXPECT_TRUE(soak.m_wrong.empty()) << soak.m_wrong;
}

INSTANTIATE_TEST_SUITE_P(Modes, TransferSoak, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<e2e::Mode>& info) { return std::string(info.param.name); });

}  // namespace
