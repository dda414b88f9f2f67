/*
 * Generates a corpus of three compressible files in one folder (seeded prose, log lines and an
 * SQLite orders table), each about a third of a requested total, and returns their paths with the
 * folder's last component as prefix. It also drives a bash script that runs rsync over a shaped
 * link. RsyncSession forks that script with pipes on its stdin and stdout, writes one request per
 * round and parses one result line back. start must succeed before round; a failed round, or stop,
 * closes both pipes and reaps the child, and round then returns false until start runs again.
 */
#include "transfer_bench_corpus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#ifndef QM_SOURCE_DIR
// Without a definition, the script path is resolved against the current working directory.
#define QM_SOURCE_DIR "."
#endif

namespace {

// A small vocabulary drawn uniformly makes the generated data highly compressible. Every entry is
// lowercase ASCII, which the capitalisation in writeText relies on.
const char* const kWords[] = {
    "the",      "transfer", "of",     "a",        "file",    "between",   "two",     "ends",   "is",
    "resumed",  "from",     "where",  "it",       "stopped", "and",       "every",   "byte",   "checked",
    "server",   "client",   "folder", "share",    "name",    "with",      "when",    "which",  "report",
    "progress", "before",   "after",  "received", "sent",    "temporary", "renamed", "synced", "link"};

std::string word(std::mt19937_64& random)
{
    // Takes one generator draw per word, modulo the 36 entries.
    return kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
}

// Same seed, same bytes. Writes whole sentences until at least size bytes are out, so the file can
// exceed size by up to one sentence.
void writeText(const std::string& path, uint64_t size, uint32_t seed)
{
    std::mt19937_64 random(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint64_t written = 0;
    std::string sentence;
    while (written < size) {
        sentence.clear();
        // Gives 6 to 19 words per sentence.
        const int words = 6 + static_cast<int>(random() % 14);
        for (int i = 0; i < words; ++i) {
            std::string w = word(random);
            // Subtracting 'a' and adding 'A' uppercases only because every word starts with a
            // lowercase letter.
            if (i == 0)
                w[0] = static_cast<char>(w[0] - 'a' + 'A');
            sentence += (i ? " " : "") + w;
        }
        // About one sentence in seven closes a paragraph, which adds a blank line.
        sentence += random() % 7 == 0 ? ".\n\n" : ". ";
        out << sentence;
        written += sentence.size();
    }
}

void writeLog(const std::string& path, uint64_t size, uint32_t seed)
{
    static const char* const levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    std::mt19937_64 random(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint64_t written = 0;
    // The clock only moves forward, so timestamps in the log never decrease.
    uint64_t ms = 1765526400000ull;
    char line[256];
    while (written < size) {
        // Each line is 0 to 39 ms after the previous one. The day field, 12 plus elapsed days mod
        // 18, stays between 12 and 29.
        ms += random() % 40;
        const int n = std::snprintf(
            line, sizeof(line), "Dec %02u %02u:%02u:%02u.%03u [%s] tcp-transfer(%u): token %llu %s %s %s (%llu bytes)\n",
            static_cast<unsigned>(12 + ms / 86400000 % 18), static_cast<unsigned>(ms / 3600000 % 24),
            static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
            static_cast<unsigned>(ms % 1000), levels[random() % 4], static_cast<unsigned>(100 + random() % 600),
            static_cast<unsigned long long>(random() % 100000), word(random).c_str(), word(random).c_str(),
            word(random).c_str(), static_cast<unsigned long long>(random() % 10000000));
        // Writes exactly the formatted length returned by snprintf, so no terminating NUL reaches
        // the file.
        out.write(line, n);
        written += static_cast<uint64_t>(n);
    }
}

// A table of customers and orders, as an application keeps them.
bool writeDatabase(const std::string& path, uint64_t size, uint32_t seed)
{
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // With the journal and syncing off, SQLite does less disk work per commit while the file
    // grows.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT, email TEXT, item TEXT,"
                 " quantity INTEGER, price REAL, created INTEGER, note TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO orders VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    std::mt19937_64 random(seed);
    int64_t id = 0;
    // A failed prepare leaves insert null, which skips the loop and makes the result false.
    bool ok = insert != nullptr;
    // Inserts batches of 20000 rows, then measures the file in 4096-byte pages. For size 10 MB it
    // stops at the first commit that leaves the file at 10 MB or more. If stat fails, pages
    // becomes 0 and another batch follows.
    for (uint64_t pages = 0; ok && pages * 4096 < size;) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 20000; ++i) {
            const std::string customer = word(random) + " " + word(random);
            const std::string email = word(random) + "." + word(random) + "@example.org";
            const std::string note = word(random) + " " + word(random) + " " + word(random);
            sqlite3_bind_int64(insert, 1, ++id);
            // SQLITE_TRANSIENT makes SQLite copy the text. Column 4 needs this because
            // word(random) is a temporary that dies after the bind.
            sqlite3_bind_text(insert, 2, customer.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, email.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, word(random).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 5, static_cast<int64_t>(1 + random() % 20));
            sqlite3_bind_double(insert, 6, static_cast<double>(random() % 100000) / 100.0);
            sqlite3_bind_int64(insert, 7, static_cast<int64_t>(1700000000 + random() % 50000000));
            sqlite3_bind_text(insert, 8, note.c_str(), -1, SQLITE_TRANSIENT);
            // After one failed step, ok stays false and the remaining steps in the batch are
            // skipped. The outer loop then ends after this commit.
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        struct stat st;
        pages = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) / 4096 : 0;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

std::string baseName(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    // "a/b/c" gives "c", a path without '/' is returned whole, and a trailing '/' gives an empty
    // name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

std::vector<std::string> writeCompressibleCorpus(const std::string& folder, uint64_t total)
{
    ::mkdir(folder.c_str(), 0755);
    // The remainder is dropped: a total of 100 gives 33 bytes to each file.
    const uint64_t each = total / 3;
    writeText(folder + "/prose.txt", each, 7);
    writeLog(folder + "/server.log", each, 8);
    writeDatabase(folder + "/orders.sqlite", each, 9);
    const std::string base = baseName(folder);
    // Paths are relative to the folder's parent, e.g. folder "/tmp/x" yields "x/prose.txt".
    return {base + "/prose.txt", base + "/server.log", base + "/orders.sqlite"};
}

namespace {

// Reads the script's line of one run; false when there is none.
bool readRsyncLine(FILE* from, RsyncRun& run)
{
    char line[512];
    double up_client = 0, down_daemon = 0;
    // Skips lines until one matches at least 10 of the 12 fields, so the last two are optional.
    // up_client and down_daemon are parsed only to keep the field order and are then discarded.
    // Returns false on a null stream or at end of input.
    while (from && std::fgets(line, sizeof(line), from))
        if (std::sscanf(line,
                        "seconds down %lf up %lf cpu down %lf up %lf client down %lf up %lf daemon down %lf up %lf "
                        "setup down %lf up %lf setup receiver cpu down %lf up %lf",
                        &run.down_seconds, &run.up_seconds, &run.down_cpu, &run.up_cpu, &run.down_receiver_cpu,
                        &up_client, &down_daemon, &run.up_receiver_cpu, &run.down_setup_seconds,
                        &run.up_setup_seconds, &run.down_setup_receiver_cpu, &run.up_setup_receiver_cpu) >= 10)
            return true;
    return false;
}

}  // namespace

bool runRsyncDaemon(const std::string& build_dir, const std::string& folder, double rtt_ms, double rate_mbps,
                    RsyncRun& run)
{
    RsyncSession session;
    // The session's destructor stops the script when this call returns.
    return session.start(build_dir, folder, rtt_ms, rate_mbps) && session.round(run);
}

RsyncSession::~RsyncSession()
{
    stop();
}

bool RsyncSession::start(const std::string& build_dir, const std::string& folder, double rtt_ms, double rate_mbps)
{
    // Stops any earlier script first, so one session never owns two children.
    stop();
    if (build_dir.empty() || ::access("/usr/bin/rsync", X_OK) != 0)
        return false;
    // A script that has ended must fail the next round, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string script = std::string(QM_SOURCE_DIR) + "/bench/rsync_over_link.sh";
    char rtt[32];
    std::snprintf(rtt, sizeof(rtt), "%g", rtt_ms);  // a LAN's 0.2 ms stays 0.2
    std::vector<std::string> args = {"bash", script, build_dir, rtt, "--tree", folder, "--serve"};
    if (rate_mbps > 0) {
        args.push_back("--rate-mbps");
        args.push_back(std::to_string(rate_mbps));
    }
    int out[2], in[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd script. Only the stdio copies made by dup2
    // survive, because those lose the flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {out[0], out[1], in[0], in[1]})
            ::close(fd);
        return false;
    }
    if (child == 0) {
        // Ends with this process, however it ends: the script then stops its
        // daemon and relay and removes its folder.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The child keeps only the pipe ends as stdout and stdin, and sends the script's stderr to
        // /dev/null.
        const int null = ::open("/dev/null", O_WRONLY);
        if (::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(in[0], STDIN_FILENO) < 0 || null < 0 ||
            ::dup2(null, STDERR_FILENO) < 0)
            ::_exit(126);
        // The pointers refer to the child's copy of args, which stays alive until execvp replaces
        // the process.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        ::execvp("bash", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // Closing the parent's unused ends above lets each side see end of input when the other
    // closes.
    m_pid = child;
    m_from = ::fdopen(out[0], "r");
    m_to = ::fdopen(in[1], "w");
    // stop closes only the FILE objects, so a descriptor that fdopen failed to wrap is closed
    // here.
    if (!m_from)
        ::close(out[0]);
    if (!m_to)
        ::close(in[1]);
    if (!m_from || !m_to) {
        stop();
        return false;
    }
    return true;
}

bool RsyncSession::round(RsyncRun& run)
{
    // Fails at once on a session that was never started or has already stopped.
    if (!m_to || !m_from)
        return false;
    // One line asks for one round; the script answers with one line. A
    // failed rsync run ends the script (and the session): no more rounds.
    if (std::fputs("round\n", m_to) < 0 || std::fflush(m_to) != 0 || !readRsyncLine(m_from, run)) {
        stop();
        return false;
    }
    return true;
}

void RsyncSession::stop()
{
    // End of input ends the script, which stops its daemon and relay.
    if (m_to)
        std::fclose(m_to);
    // The input stream is closed before waiting. Waiting first would block forever, because the
    // script only ends once it sees end of input.
    m_to = nullptr;
    if (m_from)
        std::fclose(m_from);
    m_from = nullptr;
    if (m_pid > 0) {
        int status = 0;
        pid_t waited;
        // waitpid blocks until the script exits and is retried when a signal interrupts it.
        do
            waited = ::waitpid(m_pid, &status, 0);
        while (waited < 0 && errno == EINTR);
    }
    m_pid = -1;
}
