// Client engine against the test server's data side on loopback: MB/s of one
// large file up and down in each link mode, files per second for many small
// files, and the same bytes over a bare loopback socket as the baseline.
// Both ends run in this process, so the read/write system calls per MiB
// (from /proc/self/io) count the client and the server together. The kernel
// counts read(2)/write(2)-family calls there, not send/recv on sockets: run
// under strace -f -c for the socket and poll calls.
// The lz4 library alone on incompressible data is the yardstick of the
// compressed modes.
// Usage: transfer_bench [--quick] [--size MiB] [--files N] [--mode NAME] [--direction up|down] [--rounds N]
//                       [--corpus random|compressible] [--large-files N]
//                       [--log LEVEL] [--syscalls] [--large-only] [--rtt-ms N [--rate-mbps M]]
//                       [--tmp DIR] [--sender-cpus LIST --receiver-cpus LIST [--relay-cpus LIST]]
//   Large transfers run over two corpora of --size bytes: random bytes, and
//   prose, a log and an SQLite database (compressible); each line gives its
//   ratio to the raw socket, to plain on the same corpus and direction, and
//   to rsync's daemon on loopback (bench/rsync_over_link.sh) where rsync is
//   installed; so do the small files.
//   --quick: 64 MiB and 1,000 files; --mode runs the link modes it names
//   (comma-separated: "plain,tls"; "none": the small files only; "control":
//   plain again, measured against plain as any mode is, only when named);
//   --direction: uploads or downloads only;
//   --rounds N: the large transfers of each corpus and direction in N
//   interleaved rounds (transfer_bench_rounds.h) after a plain transfer that
//   is not counted, each round giving every mode's ratio to its plain, and
//   a line with their median and spread; on loopback and through the relay;
//   --log: the engine's log at that level (7: debug) on standard error;
//   --large-files N: the random corpus as N files of --size / N bytes,
//   moving at once on max(3, N) connections (the many-connection rows: what
//   one engine loop does for every connection shows here);
//   --syscalls: all system calls per MiB of plain and TLS transfers, each run
//   again under strace -f -c (default 256 MiB); --large-only: the large
//   transfers alone, without baselines or small files (what --syscalls traces);
//   --no-rsync: no rsync daemon run beside them (bench/busy_cores_table.sh).
// Files live in a folder of their own under /dev/shm (tmpfs, as the
// comparisons with rsync's daemon are made; else under $TMPDIR or /tmp), or
// under --tmp DIR: its file system decides what an fsync costs, and the bench
// names it. The folder is removed however the run ends, Ctrl-C included.
// Each figure is also printed as a line "row<TAB>key<TAB>value", which
// bench/data_path_table.sh collects over repeated runs.
// Receiving end: the CPU of the receiving engine's threads alone (chosen by
// name: "-srv" uploading, "-cli" downloading; each line says which), against
// rsync's receiving process (its client downloading, its daemon's worker
// uploading); --rtt-ms 0 --rate-mbps 400 is a link paced at 50 MB/s.
// Latency mode: --rtt-ms N [--rate-mbps M] runs the data connections through
// a relay that delays each chunk N/2 ms (N may be a fraction: 0.2 for a LAN)
// each way and paces each direction to
// M Mbit/s (0 or absent: not paced), then prints for plain small files (up
// and down; --files, default 2,000) and one large file per mode (--size,
// default 64 MiB): files/s or MB/s, the CPU of the two engines together and
// of the relay, and the link's turns (a request answered counts two) per file;
// --direction and --mode pick among these as above; --corpus compressible
// moves the compressible corpus in every mode instead, each against plain;
// --large-only leaves out the small files; --limit-mbps M has the engines
// (and rsync, by --bwlimit) keep to M Mbit/s themselves, the client's limits
// on the peer both ways, instead of (or beside) the link's pace.
// Two machines on one: --sender-cpus LIST --receiver-cpus LIST (as taskset
// takes them: "4-5", "4,6") pin every thread of the sending end (uploading:
// the client's "qm-*-cli"; downloading: the test server's "qm-*-srv") and
// the block coders ("lz4-block") to the first, the receiving end's to the
// second; --relay-cpus LIST the relay and every other thread (the bench's
// own). A thread started by a pinned one inherits its cores; the others
// are pinned by name within 5 ms of their start (transfer_bench_pinning.h).
// The block coders are started on the sender's cores, so their number
// follows them as it would on a machine of that many cores. Each large run
// then also prints each end's CPU per MiB, the coders counted with the
// sender, and which threads ran where.
// rsync's daemon moves the same files (the random file or the compressible
// corpus) over the same link where rsync is installed: its rate and the CPU
// of its two ends against the engines'. QM_BENCH_LINKS=1 also
// prints what each connection carried.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <lz4frame.h>

#include "../tests/engine/transfer_e2e_support.h"
#include "support/link_relay.h"
#include "support/thread_cpu.h"
#include "log.h"
#include "lz4-block-pool.h"
#include "transfer_bench_corpus.h"
#include "transfer_bench_pinning.h"
#include "transfer_bench_rounds.h"
#include "transfer_bench_scratch.h"
#include "transfer_bench_syscalls.h"
#include "transfer_bench_threads.h"
#include "transfer_bench_wire.h"

namespace {

// Waits until count tasks have left the task list, collecting them into
// done as they leave, without looking each task up (thousands of lookups
// would hold the store the engine uses). Only the store's consumeDoneTasks
// and Loopback::waitUntil: this driver also builds against earlier
// commits (bench/build_against.sh).
bool collectDone(e2e::Loopback& loop, size_t count, std::vector<ResumeInfo>& done, int timeout_ms)
{
    return e2e::Loopback::waitUntil(
        [&] {
            std::vector<ResumeInfo> batch;
            loop.client().consumeDoneTasks(batch);
            done.insert(done.end(), batch.begin(), batch.end());
            return done.size() >= count;
        },
        timeout_ms);
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Figures as bench/data_path_table.sh collects them, one line each: "row",
// a key of words, the value, tab-separated. Held until the line of text that
// gives them ends (flushRows), so that they never split it.
std::vector<std::string> g_rows;

void row(const std::string& key, double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    g_rows.push_back("row\t" + key + "\t" + text + "\n");
}

// A run that is not counted (a warm-up) prints its lines but none of its rows.
bool g_rows_discarded = false;

void flushRows()
{
    for (const std::string& line : g_rows)
        if (!g_rows_discarded)
            std::fputs(line.c_str(), stdout);
    g_rows.clear();
    std::fflush(stdout);
}

// The end that receives: the test server's uploading, the client's downloading.
const char* receivingEnd(bool upload)
{
    return upload ? "srv" : "cli";
}

// Gives the ends their own cores, with --sender-cpus and --receiver-cpus.
EndPinner* g_pinner = nullptr;

// CPU seconds of each end between two snapshots: the sender's with the
// block coders, which only a compressing end uses.
struct EndsCpu {
    double sending = 0;
    double receiving = 0;
    double coders = 0;
    // Each thread's CPU, waits for a core, wake-ups and preemptions.
    std::vector<ThreadWaits> threads;
};

EndsCpu endsCpu(const ThreadSnapshot& before, const ThreadSnapshot& after, bool upload)
{
    EndsCpu cpu;
    std::string counted;
    cpu.coders = namedCpuSeconds(before, after, "lz4-block");
    cpu.sending = endCpuSeconds(before, after, receivingEnd(!upload), counted) + cpu.coders;
    cpu.receiving = endCpuSeconds(before, after, receivingEnd(upload), counted);
    cpu.threads = threadWaits(before, after);
    return cpu;
}

void printEndsCpu(const std::string& key, const EndsCpu& cpu, double mib)
{
    std::printf("  ends' CPU per MiB: sending %.2f ms (block coders %.2f of it), receiving %.2f ms\n",
                cpu.sending * 1e3 / mib, cpu.coders * 1e3 / mib, cpu.receiving * 1e3 / mib);
    row(key + " sender CPU ms/MiB", cpu.sending * 1e3 / mib);
    row(key + " receiver CPU ms/MiB", cpu.receiving * 1e3 / mib);
    // Where the threads lose to other work on the cores: the time each
    // was ready and waited for one, its wake-ups (hand-overs that ended a
    // wait) and its preemptions, per MiB moved.
    double waited = 0, wakeups = 0;
    std::printf("  per MiB, each thread's CPU / wait for a core (ms), wake-ups, preemptions:");
    for (const ThreadWaits& t : cpu.threads) {
        if (t.cpu <= 0 && t.wakeups == 0)
            continue;
        std::printf(" %s %.2f / %.2f, %.1f, %.1f;", t.name.c_str(), t.cpu * 1e3 / mib, t.core_wait * 1e3 / mib,
                    t.wakeups / mib, t.preemptions / mib);
        if (t.name != "qm-relay") {
            waited += t.core_wait;
            wakeups += static_cast<double>(t.wakeups);
        }
    }
    std::printf("\n");
    row(key + " engine wait for a core ms/MiB", waited * 1e3 / mib);
    row(key + " engine wake-ups per MiB", wakeups / mib);
    if (g_pinner)
        std::printf("  pinned (%s): %s\n", g_pinner->describe().c_str(), g_pinner->pinnedSummary().c_str());
}

// What a compressing mode put on the wire for `bytes` of files in `seconds`:
// the bytes, the compression ratio, the line's use (wire MB/s over the
// line's rate; only where a line paces it) and each end's CPU per GiB
// moved, beside its ratio to plain, so a change that trades CPU for ratio
// shows its price.
void printWire(const std::string& key, uint64_t wire_bytes, uint64_t bytes, double seconds, double line_bytes_per_s,
               const EndsCpu& cpu)
{
    const double gib = bytes / 1073741824.0;
    const double ratio = wire_bytes > 0 ? static_cast<double>(bytes) / static_cast<double>(wire_bytes) : 0.0;
    std::printf("  wire: %.1f MB for %.1f MB, %.3f : 1", wire_bytes / 1e6, bytes / 1e6, ratio);
    row(key + " wire MB", wire_bytes / 1e6);
    row(key + " ratio", ratio);
    if (line_bytes_per_s > 0 && seconds > 0) {
        const double use = wire_bytes / seconds / line_bytes_per_s;
        std::printf(", %.1f MB/s of wire: %.3f of the line", wire_bytes / 1e6 / seconds, use);
        row(key + " line use", use);
    }
    std::printf("; CPU per GiB: sending %.2f s, receiving %.2f s\n", cpu.sending / gib, cpu.receiving / gib);
    // Named apart from the paced rows' "receiver CPU s/s": the table keys
    // a row by its words before the unit.
    row(key + " sending end CPU s/GiB", cpu.sending / gib);
    row(key + " receiving end CPU s/GiB", cpu.receiving / gib);
}

// Read-like plus write-like system calls of the whole process so far.
uint64_t ioSyscalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0, total = 0;
    while (io >> key >> value)
        if (key == "syscr:" || key == "syscw:")
            total += value;
    return total;
}

// The same bytes over a bare loopback socket; with into_file the receiver
// also writes them to a file, as the engine must.
double rawSocketMBps(uint64_t bytes, const std::string& into_file = std::string())
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::listen(listener, 1);
    socklen_t len = sizeof(addr);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        std::vector<char> block(1 << 20, 'q');
        uint64_t left = bytes;
        while (left > 0) {
            ssize_t n = ::send(fd, block.data(), std::min<uint64_t>(left, block.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            left -= static_cast<uint64_t>(n);
        }
        ::close(fd);
    });
    int fd = ::accept(listener, nullptr, nullptr);
    int out = into_file.empty() ? -1 : ::open(into_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    ssize_t got = 0;
    while ((got = ::recv(fd, block.data(), block.size(), 0)) > 0) {
        if (out >= 0 && ::write(out, block.data(), static_cast<size_t>(got)) != got)
            break;
    }
    sender.join();
    const double s = seconds(start);
    if (out >= 0) {
        ::close(out);
        ::unlink(into_file.c_str());
    }
    ::close(fd);
    ::close(listener);
    return bytes / 1048576.0 / s;
}

// The lz4 library alone, one thread: random (incompressible) bytes through
// the frame API in 64 KiB blocks with the engine's preferences (auto-flush,
// content checksum), MB/s of input.
double lz4LibraryMBps(uint64_t bytes)
{
    LZ4F_preferences_t prefs{};
    prefs.autoFlush = 1;
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    const size_t block = 65536;
    std::vector<char> input(1 << 20);
    uint64_t x = 88172645463325252ull;
    for (char& c : input) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    std::vector<char> output(LZ4F_compressBound(block, &prefs) + LZ4F_HEADER_SIZE_MAX);
    LZ4F_cctx* ctx = nullptr;
    if (LZ4F_isError(LZ4F_createCompressionContext(&ctx, LZ4F_VERSION)))
        return 0;
    const auto start = std::chrono::steady_clock::now();
    size_t sink = LZ4F_compressBegin(ctx, output.data(), output.size(), &prefs);
    for (uint64_t done = 0; done < bytes; done += block) {
        const size_t at = static_cast<size_t>(done % input.size());
        const size_t n = LZ4F_compressUpdate(ctx, output.data(), output.size(), input.data() + at, block, nullptr);
        if (LZ4F_isError(n))
            break;
        sink += n;
    }
    const double s = seconds(start);
    LZ4F_freeCompressionContext(ctx);
    return sink > 0 ? bytes / 1048576.0 / s : 0;
}

// What the receiving end does to the file system for each small file,
// replayed alone: make the temporary file, write it, fsync it, rename it
// over the destination, sync the folder (the engine does that once per
// folder and wake-up; here once per 16 files), set its time. Microseconds
// per file for each step.
struct FileSteps {
    double temp = 0, write = 0, fsync = 0, rename = 0, folder_sync = 0, mtime = 0;
};

FileSteps replayReceiverSteps(int count)
{
    e2e::TempDir dir;
    const std::string folder = dir.path() + "/small";
    mkdir(folder.c_str(), 0755);
    std::vector<char> block(4096, 'r');
    FileSteps steps;
    auto lap = [](std::chrono::steady_clock::time_point& mark, double& into) {
        const auto now = std::chrono::steady_clock::now();
        into += std::chrono::duration<double, std::micro>(now - mark).count();
        mark = now;
    };
    for (int i = 0; i < count; ++i) {
        const std::string final_name = folder + "/f" + std::to_string(i);
        const std::string temp_name = final_name + "-tmp";
        auto mark = std::chrono::steady_clock::now();
        int fd = ::open(temp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        lap(mark, steps.temp);
        if (fd < 0 || ::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()))
            break;
        ::close(fd);
        lap(mark, steps.write);
        fd = ::open(temp_name.c_str(), O_RDONLY | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
        lap(mark, steps.fsync);
        ::rename(temp_name.c_str(), final_name.c_str());
        lap(mark, steps.rename);
        if (i % 16 == 15 || i == count - 1) {
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(fd);
            ::close(fd);
        }
        lap(mark, steps.folder_sync);
        const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
        ::utimes(final_name.c_str(), times);
        lap(mark, steps.mtime);
    }
    for (double* step : {&steps.temp, &steps.write, &steps.fsync, &steps.rename, &steps.folder_sync, &steps.mtime})
        *step /= count > 0 ? count : 1;
    return steps;
}

// User and system CPU seconds of the whole process so far.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The files of one corpus, made once and linked into each run's folders.
struct Corpus {
    std::string name;
    std::string folder;              // where the files were made
    std::vector<std::string> names;  // relative to the folder's parent
    uint64_t bytes = 0;
    // Each file's SHA-256, taken once: every copy is checked against it.
    std::vector<std::string> digests;
};

// Takes the digests of the corpus's files (once, before its first run).
void digestCorpus(Corpus& corpus)
{
    const std::string parent = corpus.folder.substr(0, corpus.folder.find_last_of('/'));
    corpus.digests.clear();
    for (const std::string& name : corpus.names)
        corpus.digests.push_back(quarterDigests(parent + "/" + name));
}

bool linkOrCopy(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

bool runLarge(const e2e::Mode& mode, bool upload, const Corpus& corpus, double& mbps, double& cpu_seconds,
              double& receiver_cpu_seconds, double loop_cpu_seconds[2], EndsCpu& ends, uint64_t* wire_bytes = nullptr)
{
    // Every file of the corpus on a connection of its own, at least the
    // engine's usual three.
    e2e::Loopback loop(mode, std::max<int>(3, static_cast<int>(corpus.names.size())));
    if (!loop.connected())
        return false;
    if (g_pinner)
        g_pinner->setDirection(upload);
    const std::string parent = corpus.folder.substr(0, corpus.folder.find_last_of('/'));
    for (const std::string& name : corpus.names) {
        const std::string source = upload ? loop.localPath(name) : loop.sharePath(name);
        ::mkdir(source.substr(0, source.find_last_of('/')).c_str(), 0755);
        if (!linkOrCopy(parent + "/" + name, source))
            return false;
    }
    const SocketBytes sockets_before = wire_bytes ? takeSocketBytes() : SocketBytes();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = processCpuSeconds();
    const ThreadSnapshot threads_before = takeThreadSnapshot();
    ThreadWatch watch;
    std::vector<ResumeInfo> done;
    const bool ok =
        loop.waitDone(upload ? loop.upload(corpus.names) : loop.download(corpus.names), done, 3600000);
    mbps = corpus.bytes / 1048576.0 / seconds(start);
    if (wire_bytes)
        *wire_bytes = socketBytesBetween(sockets_before, takeSocketBytes());
    const ThreadSnapshot threads_after = watch.stop();
    cpu_seconds = processCpuSeconds() - cpu_start - watch.ownCpuSeconds();
    std::string counted;
    receiver_cpu_seconds = endCpuSeconds(threads_before, threads_after, receivingEnd(upload), counted);
    loop_cpu_seconds[0] = roleCpuSeconds(threads_before, threads_after, receivingEnd(upload), "svc");
    loop_cpu_seconds[1] = roleCpuSeconds(threads_before, threads_after, receivingEnd(!upload), "svc");
    ends = endsCpu(threads_before, threads_after, upload);
    bool same = ok && done.size() == corpus.names.size();
    for (const ResumeInfo& info : done)
        same = same && info.local_state == ResumeInfo::RI_DONE;
    for (size_t i = 0; i < corpus.names.size(); ++i)
        same = same && i < corpus.digests.size() &&
               !corpus.digests[i].empty() &&
               quarterDigests(upload ? loop.sharePath(corpus.names[i]) : loop.localPath(corpus.names[i])) ==
                   corpus.digests[i];
    return same;
}

// Whether a mode is among those --mode names (comma-separated; all without it).
bool modeWanted(const char* only_modes, const char* name)
{
    if (!only_modes)
        return true;
    const std::string list = std::string(",") + only_modes + ",";
    return list.find(std::string(",") + name + ",") != std::string::npos;
}

// Everything one large transfer on loopback measured.
struct LargeRun {
    bool ok = false;
    double mbps = 0;
    // Each end's CPU per MiB moved (its engine's threads, the block coders
    // with the sender).
    double sending_ms_per_mib = 0;
    double receiving_ms_per_mib = 0;
};

// What each loopback line is measured against besides plain.
struct LoopbackYardsticks {
    double raw = 0, raw_file = 0, lz4_library = 0;
    bool have_rsync = false;
    RsyncRun rsync;
};

// Runs one large transfer and prints its line and rows; its ratio to plain
// where plain_mbps is known (> 0).
LargeRun runLargeAndReport(const e2e::Mode& mode, bool upload, const Corpus& corpus, const LoopbackYardsticks& y,
                           double plain_mbps)
{
    LargeRun run;
    const uint64_t calls_before = ioSyscalls();
    double cpu_seconds = 0, receiver_cpu_seconds = 0;
    double loop_cpu_seconds[2] = {0, 0};
    EndsCpu ends;
    uint64_t wire_bytes = 0;
    run.ok = runLarge(mode, upload, corpus, run.mbps, cpu_seconds, receiver_cpu_seconds, loop_cpu_seconds, ends,
                      &wire_bytes);
    const double mbps = run.mbps;
    const std::string key = std::string("loopback ") + mode.name + (upload ? " up " : " down ") + corpus.name;
    row(key + " MB/s", run.ok ? mbps : 0.0);
    const double mib = corpus.bytes / 1048576.0;
    const double calls_per_mib = (ioSyscalls() - calls_before) / mib;
    const double cpu_ms_per_mib = cpu_seconds * 1e3 / mib;
    std::printf("%-8s %-8s %-12s %.0f MiB: %s%.1f MB/s, %.2f x raw socket, %.2f x raw into a file, ", mode.name,
                upload ? "upload" : "download", corpus.name.c_str(), mib, run.ok ? "" : "FAILED ", mbps,
                y.raw > 0 ? mbps / y.raw : 0.0, y.raw_file > 0 ? mbps / y.raw_file : 0.0);
    if (plain_mbps > 0) {
        std::printf("%.2f x plain, ", mbps / plain_mbps);
        row(key + " x plain", mbps / plain_mbps);
    }
    if (y.have_rsync) {
        const RsyncRun& rsync = y.rsync;
        const double ratio = mbps / (mib / (upload ? rsync.up_seconds : rsync.down_seconds));
        // rsync's whole run, as a user times it, counts its connection,
        // greeting and file lists (about 0.1 s here), which the engine's
        // open connections do not pay again.
        const double seconds = upload ? rsync.up_seconds : rsync.down_seconds;
        const double setup = upload ? rsync.up_setup_seconds : rsync.down_setup_seconds;
        const double moving = seconds - setup > 0 ? seconds - setup : seconds;
        std::printf("%.2f x rsync daemon (%.2f x without its %.0f ms of set-up), ", ratio, mbps / (mib / moving),
                    setup * 1e3);
        row(key + " x rsync", ratio);
        row(key + " without rsync's set-up x rsync", mbps / (mib / moving));
    }
    if (mode.compressed)
        std::printf("%.2f x lz4 library, ", y.lz4_library > 0 ? mbps / y.lz4_library : 0.0);
    std::printf("%.0f read/write calls per MiB (socket send/recv not counted), CPU %.2f ms per MiB "
                "(both ends), %.2f the receiving end's; loop threads %.2f / %.2f ms per MiB "
                "(receiving / sending)\n",
                calls_per_mib, cpu_ms_per_mib, receiver_cpu_seconds * 1e3 / mib, loop_cpu_seconds[0] * 1e3 / mib,
                loop_cpu_seconds[1] * 1e3 / mib);
    printEndsCpu(key, ends, mib);
    if (mode.compressed)
        printWire(key, wire_bytes, corpus.bytes, mbps > 0 ? mib / mbps : 0.0, 0, ends);
    run.sending_ms_per_mib = ends.sending * 1e3 / mib;
    run.receiving_ms_per_mib = ends.receiving * 1e3 / mib;
    // The share of a core each end's engine loop kept busy: near 1 it, not
    // the cores, sets the pace (it runs the cipher of every connection of
    // its end).
    if (run.ok && mbps > 0) {
        row(key + " sending loop busy", loop_cpu_seconds[1] * mbps / mib);
        row(key + " receiving loop busy", loop_cpu_seconds[0] * mbps / mib);
    }
    flushRows();
    return run;
}

// The large transfers' modes. "control" is plain again, measured against
// plain as any mode is: its ratio shows how far two runs of the same thing
// differ here, the floor below which no other ratio means anything. It runs
// only when --mode names it.
const e2e::Mode kLargeModes[] = {{"plain", false, false},
                                 {"control", false, false},
                                 {"tls", true, false},
                                 {"lz4", false, true},
                                 {"tls+lz4", true, true}};

bool largeModeWanted(const char* only_modes, const char* name)
{
    if (std::strcmp(name, "control") == 0)
        return only_modes && modeWanted(only_modes, name);
    return modeWanted(only_modes, name);
}

// The modes of each round: plain first (every ratio's reference, run
// whether named or not), then those --mode names, in the usual order.
std::vector<e2e::Mode> modesInRounds(const char* only_modes, bool with_compressed = true)
{
    std::vector<e2e::Mode> modes = {kLargeModes[0]};
    for (size_t i = 1; i < sizeof(kLargeModes) / sizeof(kLargeModes[0]); ++i)
        if (largeModeWanted(only_modes, kLargeModes[i].name) && (with_compressed || !kLargeModes[i].compressed))
            modes.push_back(kLargeModes[i]);
    return modes;
}

// The median and spread of each mode's rates and ratios to plain over
// the rounds of one corpus and direction.
// Each end's CPU per MiB of a mode less plain's in the same round: what a
// mode costs beyond plain, which the rate alone hides where both share the
// cores and one end waits for the other.
struct EndsCpuRounds {
    std::vector<std::vector<double>> sending, receiving;  // per mode, per round
};

// "+0.012 (interquartile -0.030 to +0.051, -0.110 to +0.130 in 12 rounds)".
std::string describeDifference(const Spread& spread)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%+.3f (interquartile %+.3f to %+.3f, %+.3f to %+.3f in %zu rounds)",
                  spread.median, spread.q1, spread.q3, spread.min, spread.max, spread.count);
    return text;
}

void roundsSummary(const std::vector<e2e::Mode>& modes, const std::vector<std::vector<double>>& rates,
                   const std::string& where, bool upload, const std::string& corpus_name,
                   const EndsCpuRounds* cpu = nullptr)
{
    const Spread plain = spreadOf(rates[0]);
    std::printf("%s %s %s, plain: %.1f MB/s median, %.1f-%.1f in %zu rounds\n", where.c_str(),
                upload ? "upload" : "download", corpus_name.c_str(), plain.median, plain.min, plain.max, plain.count);
    for (size_t i = 1; i < modes.size(); ++i) {
        std::vector<double> ratios;
        for (size_t r = 0; r < rates[i].size() && r < rates[0].size(); ++r)
            ratios.push_back(rates[0][r] > 0 ? rates[i][r] / rates[0][r] : 0.0);
        std::printf("%s %s %s, %s x plain: %s\n", where.c_str(), upload ? "upload" : "download",
                    corpus_name.c_str(), modes[i].name, describeSpread(spreadOf(ratios)).c_str());
        if (!cpu)
            continue;
        std::vector<double> more[2];
        for (int end = 0; end < 2; ++end) {
            const std::vector<std::vector<double>>& per_mode = end == 0 ? cpu->sending : cpu->receiving;
            for (size_t r = 0; r < per_mode[i].size() && r < per_mode[0].size(); ++r)
                more[end].push_back(per_mode[i][r] - per_mode[0][r]);
        }
        std::printf("%s %s %s, %s less plain, ends' CPU ms per MiB: sending %s; receiving %s\n", where.c_str(),
                    upload ? "upload" : "download", corpus_name.c_str(), modes[i].name,
                    describeDifference(spreadOf(more[0])).c_str(), describeDifference(spreadOf(more[1])).c_str());
    }
}

// rsync's daemon moving a corpus on loopback: its line and rows.
void reportRsyncLarge(const Corpus& corpus, const RsyncRun& rsync)
{
    std::printf("rsync daemon, loopback, %s corpus (%.0f MiB): download %.1f MB/s, upload %.1f MB/s, CPU "
                "%.2f / %.2f ms per MiB (both ends); set-up (a run with nothing to move) %.0f / %.0f ms; "
                "rsync -a to and from its daemon on 127.0.0.1, no ssh (bench/rsync_over_link.sh)\n",
                corpus.name.c_str(), corpus.bytes / 1048576.0, corpus.bytes / 1048576.0 / rsync.down_seconds,
                corpus.bytes / 1048576.0 / rsync.up_seconds, rsync.down_cpu * 1e3 / (corpus.bytes / 1048576.0),
                rsync.up_cpu * 1e3 / (corpus.bytes / 1048576.0), rsync.down_setup_seconds * 1e3,
                rsync.up_setup_seconds * 1e3);
    row(std::string("loopback rsync down ") + corpus.name + " MB/s", corpus.bytes / 1048576.0 / rsync.down_seconds);
    row(std::string("loopback rsync up ") + corpus.name + " MB/s", corpus.bytes / 1048576.0 / rsync.up_seconds);
    flushRows();
}

// One plain transfer each way wanted and one rsync run, not counted: the
// first transfer of a process pays for what the next ones find ready (the
// engine's first connections, the kernel's socket and file memory), and
// rsync's first run here was as much as half as fast as its next ones.
void warmUpLarge(const e2e::Mode& plain, const char* direction, const Corpus& corpus, RsyncSession* rsync)
{
    for (bool upload : {true, false})
        if (!direction || std::strcmp(direction, upload ? "up" : "down") == 0) {
            double mbps = 0, cpu = 0, receiver_cpu = 0, loop_cpu[2] = {0, 0};
            EndsCpu ends;
            const bool ok = runLarge(plain, upload, corpus, mbps, cpu, receiver_cpu, loop_cpu, ends);
            std::printf("warm-up, not counted: plain %s %s %s%.1f MB/s\n", upload ? "upload" : "download",
                        corpus.name.c_str(), ok ? "" : "FAILED ", mbps);
        }
    if (rsync) {
        RsyncRun warm;
        if (rsync->round(warm))
            std::printf("warm-up, not counted: rsync daemon %s download %.1f MB/s, upload %.1f MB/s\n",
                        corpus.name.c_str(), corpus.bytes / 1048576.0 / warm.down_seconds,
                        corpus.bytes / 1048576.0 / warm.up_seconds);
    }
}

// A round's line and rows for one direction: each mode's rate against
// plain's, and against rsync's daemon where it ran this round (rsync, else
// null); plain's ratio to rsync is kept in plain_x_rsync.
void reportLargeRound(const std::vector<e2e::Mode>& modes, const std::vector<std::vector<double>>& r, bool upload,
                      const Corpus& corpus, const RsyncRun* rsync, std::vector<double>& plain_x_rsync)
{
    const double mib = corpus.bytes / 1048576.0;
    for (size_t i = 0; i < modes.size(); ++i) {
        const std::string key = std::string("loopback ") + modes[i].name + (upload ? " up " : " down ") + corpus.name;
        if (i > 0) {
            const double ratio = r[0].back() > 0 ? r[i].back() / r[0].back() : 0.0;
            std::printf(" %s %.2f x plain", modes[i].name, ratio);
            row(key + " x plain", ratio);
        }
        const double seconds = !rsync ? 0 : upload ? rsync->up_seconds : rsync->down_seconds;
        if (seconds > 0) {
            // rsync's whole run, as a user times it, counts its connection,
            // greeting and file lists (about 0.1 s here), which the
            // engine's open connections do not pay again.
            const double setup = upload ? rsync->up_setup_seconds : rsync->down_setup_seconds;
            const double moving = seconds - setup > 0 ? seconds - setup : seconds;
            const double ratio = r[i].back() / (mib / seconds);
            std::printf(" %s %.2f x rsync daemon (%.2f without its set-up)", modes[i].name, ratio,
                        r[i].back() / (mib / moving));
            row(key + " x rsync", ratio);
            row(key + " without rsync's set-up x rsync", r[i].back() / (mib / moving));
            if (i == 0)
                plain_x_rsync.push_back(ratio);
        }
    }
    std::printf("\n");
}

// Runs rounds of every mode over one corpus (see transfer_bench_rounds.h),
// up and down, and of rsync's daemon moving it (kept running, where
// build_dir is given and rsync installed; in every other round), after the
// warm-up above. Each round gives each mode's ratio to that round's plain,
// and to that round's rsync, as rows; the lines after the rounds give their
// median and spread.
void runLargeRounds(const std::vector<e2e::Mode>& modes, const char* direction, const Corpus& corpus,
                    const LoopbackYardsticks& yardsticks, int rounds, const std::string& build_dir)
{
    auto wanted = [&](bool upload) { return !direction || std::strcmp(direction, upload ? "up" : "down") == 0; };
    RsyncSession rsync;
    const bool have_rsync = !build_dir.empty() && rsync.start(build_dir, corpus.folder, 0, 0);
    warmUpLarge(modes[0], direction, corpus, have_rsync ? &rsync : nullptr);
    // Steps of a round: rsync (both ways) where it runs, then every mode up,
    // then every mode down; the order reversed every other round.
    struct Step {
        bool rsync;
        bool upload;
        size_t mode;
    };
    std::vector<Step> steps;
    if (have_rsync)
        steps.push_back({true, false, 0});
    for (bool upload : {true, false})
        if (wanted(upload))
            for (size_t i = 0; i < modes.size(); ++i)
                steps.push_back({false, upload, i});
    std::vector<std::vector<double>> rates[2] = {std::vector<std::vector<double>>(modes.size()),
                                                 std::vector<std::vector<double>>(modes.size())};
    std::vector<double> plain_x_rsync[2];
    EndsCpuRounds ends[2];
    for (EndsCpuRounds& e : ends)
        e.sending = e.receiving = std::vector<std::vector<double>>(modes.size());
    for (int round = 0; round < rounds; ++round) {
        RsyncRun rsync_run;
        bool rsync_ok = false;
        for (size_t k : roundOrder(steps.size(), round)) {
            const Step& step = steps[k];
            if (step.rsync) {
                // Every other round (rsync's turn, moving the corpus both
                // ways with its set-up runs, costs as much as four of the
                // engine's runs): rounds 0, 3, 4, 7, ..., where it runs
                // first and last in turn.
                if ((round + round / 2) % 2 == 0)
                    rsync_ok = rsync.round(rsync_run);
                continue;
            }
            const LargeRun run = runLargeAndReport(modes[step.mode], step.upload, corpus, yardsticks, 0);
            rates[step.upload][step.mode].push_back(run.ok ? run.mbps : 0.0);
            ends[step.upload].sending[step.mode].push_back(run.sending_ms_per_mib);
            ends[step.upload].receiving[step.mode].push_back(run.receiving_ms_per_mib);
        }
        if (rsync_ok)
            reportRsyncLarge(corpus, rsync_run);
        for (bool upload : {true, false}) {
            if (!wanted(upload))
                continue;
            std::printf("round %d of %d, %s:", round + 1, rounds, upload ? "upload" : "download");
            reportLargeRound(modes, rates[upload], upload, corpus, rsync_ok ? &rsync_run : nullptr,
                             plain_x_rsync[upload]);
        }
        flushRows();
    }
    for (bool upload : {true, false})
        if (wanted(upload)) {
            roundsSummary(modes, rates[upload], "loopback", upload, corpus.name, &ends[upload]);
            if (!plain_x_rsync[upload].empty())
                std::printf("loopback %s %s, plain x rsync daemon: %s\n", upload ? "upload" : "download",
                            corpus.name.c_str(), describeSpread(spreadOf(plain_x_rsync[upload])).c_str());
        }
}

// The small file i: 4 KiB of random bytes, the same in every run.
void writeSmallFile(const std::string& path, int i)
{
    e2e::writeRandomFile(path, 4096, static_cast<uint32_t>(i));
}

// count files of 4 KiB of random bytes in "small" on the sending side;
// their names as the loop's transfers take them. With a tree of the same
// files (writeSmallFile), each is a hard link to its file there: writing
// 100,000 files took 5-6 s per run, three times the transfer, and a round
// runs the engine twice.
std::vector<std::string> writeSmallFiles(e2e::Loopback& loop, bool upload, int count,
                                         const std::string& tree = std::string())
{
    std::vector<std::string> names;
    const std::string folder = upload ? loop.localPath("small") : loop.sharePath("small");
    ::mkdir(folder.c_str(), 0755);
    bool linking = !tree.empty();
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        names.push_back("small/" + name);
        const std::string path = folder + "/" + name;
        linking = linking && ::link((tree + "/" + name).c_str(), path.c_str()) == 0;
        if (!linking)
            writeSmallFile(path, i);
    }
    return names;
}

// One run of count small files one way on loopback.
struct SmallRun {
    bool ok = false;
    double files_per_second = 0;
    double cpu_us_per_file = 0;       // both ends
    double receiver_us_per_file = 0;  // the receiving end's threads
};

SmallRun runSmall(bool upload, int count, const std::string& tree = std::string())
{
    SmallRun run;
    e2e::Loopback loop({"plain", false, false}, 3);
    if (!loop.connected())
        return run;
    const std::vector<std::string> names = writeSmallFiles(loop, upload, count, tree);
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = processCpuSeconds();
    const ThreadSnapshot threads_before = takeThreadSnapshot();
    const std::vector<uint64_t> ids = upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    const bool ok = collectDone(loop, ids.size(), done, 3600000);
    run.files_per_second = count / seconds(start);
    run.cpu_us_per_file = (processCpuSeconds() - cpu_start) * 1e6 / count;
    std::string counted;
    run.receiver_us_per_file =
        endCpuSeconds(threads_before, takeThreadSnapshot(), receivingEnd(upload), counted) * 1e6 / count;
    run.ok = ok && done.size() == ids.size();
    for (const ResumeInfo& info : done)
        run.ok = run.ok && info.local_state == ResumeInfo::RI_DONE;
    return run;
}

void reportRsyncSmall(int count, const RsyncRun& rsync)
{
    std::printf("rsync daemon, loopback, %d x 4 KiB: download %.1f files/s, upload %.1f files/s, CPU %.1f / "
                "%.1f us per file (both ends), %.1f / %.1f the receiving end's\n",
                count, count / rsync.down_seconds, count / rsync.up_seconds, rsync.down_cpu * 1e6 / count,
                rsync.up_cpu * 1e6 / count, rsync.down_receiver_cpu * 1e6 / count,
                rsync.up_receiver_cpu * 1e6 / count);
    const std::string rsync_key = "loopback rsync " + std::to_string(count) + " small ";
    row(rsync_key + "down files/s", count / rsync.down_seconds);
    row(rsync_key + "up files/s", count / rsync.up_seconds);
    row(rsync_key + "down receiver CPU us/file", rsync.down_receiver_cpu * 1e6 / count);
    row(rsync_key + "up receiver CPU us/file", rsync.up_receiver_cpu * 1e6 / count);
    flushRows();
}

// The line and rows of one small-file run, against rsync's run when given.
void reportSmall(bool upload, int count, const SmallRun& run, const RsyncRun* rsync)
{
    const double rate = run.files_per_second;
    const std::string key = "loopback " + std::to_string(count) + " small " + (upload ? "up" : "down");
    row(key + " files/s", run.ok ? rate : 0.0);
    std::printf("plain    %-8s %d x 4 KiB: %s%.1f files/s, %.1f us per file, ", upload ? "upload" : "download", count,
                run.ok ? "" : "FAILED ", rate, rate > 0 ? 1e6 / rate : 0.0);
    if (rsync) {
        const double seconds = upload ? rsync->up_seconds : rsync->down_seconds;
        const double ratio = rate / (count / seconds);
        // The engine is timed from its first request, its connections
        // made: rsync's whole run also counts its connection, greeting
        // and file lists, a large part of a short run.
        const double setup = upload ? rsync->up_setup_seconds : rsync->down_setup_seconds;
        const double moving = seconds - setup > 0 ? seconds - setup : seconds;
        std::printf("%.2f x rsync daemon (%.2f x without its %.0f ms of set-up), ", ratio, rate / (count / moving),
                    setup * 1e3);
        row(key + " x rsync", ratio);
        row(key + " without rsync's set-up x rsync", rate / (count / moving));
    }
    std::printf("CPU %.1f us per file (both ends), %.1f the receiving end's", run.cpu_us_per_file,
                run.receiver_us_per_file);
    row(key + " receiver CPU us/file", run.receiver_us_per_file);
    if (rsync) {
        const double rsync_us = (upload ? rsync->up_receiver_cpu : rsync->down_receiver_cpu) * 1e6 / count;
        std::printf(" (%.2f x rsync's)", rsync_us > 0 ? run.receiver_us_per_file / rsync_us : 0.0);
        if (rsync_us > 0)
            row(key + " receiver CPU x rsync", run.receiver_us_per_file / rsync_us);
    }
    std::printf("\n");
    flushRows();
}

// The small files in rounds against rsync's daemon, kept running: each
// round runs rsync (down and up), the engine up and the engine down, the
// order reversed every other round, after one engine run each way that is
// not counted; each round's engine is measured against that round's rsync.
void runSmallRounds(const std::string& build_dir, const std::string& tree, int count, const char* direction,
                    int rounds)
{
    RsyncSession rsync;
    const bool have_rsync = !tree.empty() && rsync.start(build_dir, tree, 0, 0);
    auto wanted = [&](bool upload) { return !direction || std::strcmp(direction, upload ? "up" : "down") == 0; };
    for (bool upload : {true, false})
        if (wanted(upload)) {
            const SmallRun warm = runSmall(upload, count, tree);
            std::printf("warm-up, not counted: plain %s %d x 4 KiB %s%.1f files/s\n", upload ? "upload" : "download",
                        count, warm.ok ? "" : "FAILED ", warm.files_per_second);
        }
    std::vector<double> ratios[2];
    for (int round = 0; round < rounds; ++round) {
        RsyncRun rsync_run;
        bool rsync_ok = false;
        SmallRun runs[2];
        // Steps: 0 rsync, 1 the engine up, 2 the engine down.
        for (size_t step : roundOrder(3, round)) {
            if (step == 0)
                rsync_ok = have_rsync && rsync.round(rsync_run);
            else if (wanted(step == 1))
                runs[step == 1] = runSmall(step == 1, count, tree);
        }
        if (rsync_ok)
            reportRsyncSmall(count, rsync_run);
        for (bool upload : {true, false})
            if (wanted(upload)) {
                reportSmall(upload, count, runs[upload], rsync_ok ? &rsync_run : nullptr);
                const double rsync_seconds = upload ? rsync_run.up_seconds : rsync_run.down_seconds;
                if (rsync_ok && rsync_seconds > 0)
                    ratios[upload].push_back(runs[upload].files_per_second / (count / rsync_seconds));
            }
    }
    for (bool upload : {true, false})
        if (wanted(upload) && !ratios[upload].empty())
            std::printf("loopback %s %d x 4 KiB, x rsync daemon: %s\n", upload ? "upload" : "download", count,
                        describeSpread(spreadOf(ratios[upload])).c_str());
}

// What one run through the relay cost.
struct LinkRun {
    bool ok = false;
    double seconds = 0;
    double engines_cpu = 0;  // every thread but the relay's
    double busiest_cpu = 0;  // the busiest of those: the one that sets the pace when near the wall time
    double relay_cpu = 0;
    double receiver_cpu = 0;   // the receiving end's threads alone
    std::string receiver_threads;  // which threads those were
    uint64_t receiver_wakeups = 0;     // of the receiving end's threads
    uint64_t receiver_svc_wakeups = 0;  // of its engine loop's thread alone
    uint64_t turns = 0;
    uint64_t connections = 0;
    // Bytes the relay carried in the direction of the files.
    uint64_t wire_bytes = 0;
    // The paced line's time without bytes to send in the files' direction.
    uint64_t line_idle_us = 0;
    EndsCpu ends;
};

// Runs the transfer of names (made by fill) through a pacing relay.
// The client's own limits on the peer, KB/s each way (0: none), for
// --limit-mbps: the engine paces itself instead of the link pacing it.
uint64_t g_engine_limit_kBps = 0;

// digests, when given, are the digests of the files fill makes, in order.
LinkRun runThroughRelay(const e2e::Mode& mode, bool upload, const qm_test::LinkRelay::Options& options,
                        const std::function<std::vector<std::string>(e2e::Loopback&, bool)>& fill,
                        const std::vector<std::string>* digests = nullptr)
{
    LinkRun run;
    std::unique_ptr<qm_test::LinkRelay> relay;
    auto route = [&](unsigned server_port) {
        relay.reset(new qm_test::LinkRelay(server_port, options));
        return relay->port();
    };
    e2e::Loopback loop(mode, 3, g_engine_limit_kBps, g_engine_limit_kBps, std::string(), e2e::SeedSource::Direct,
                       route);
    if (!loop.connected() || !relay)
        return run;
    if (g_pinner)
        g_pinner->setDirection(upload);
    const std::vector<std::string> names = fill(loop, upload);
    const uint64_t turns_before = relay->turns();
    const auto data_way = upload ? qm_test::LinkRelay::kToServer : qm_test::LinkRelay::kToClient;
    const uint64_t wire_before = relay->forwarded(data_way);
    const ThreadSnapshot threads_before = takeThreadSnapshot();
    const auto& cpu_before = threads_before.cpu;
    ThreadWatch watch;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint64_t> ids = upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    const bool ok = collectDone(loop, ids.size(), done, 3600000);
    run.seconds = seconds(start);
    const ThreadSnapshot threads_after = watch.stop();
    const auto& cpu_after = threads_after.cpu;
    run.receiver_cpu = endCpuSeconds(threads_before, threads_after, receivingEnd(upload), run.receiver_threads);
    run.receiver_wakeups = endWakeups(threads_before, threads_after, receivingEnd(upload));
    run.receiver_svc_wakeups = endWakeups(threads_before, threads_after, receivingEnd(upload), "svc");
    run.ends = endsCpu(threads_before, threads_after, upload);
    for (const auto& thread : cpu_after) {
        const auto earlier = cpu_before.find(thread.first);
        const double used = thread.second - (earlier == cpu_before.end() ? 0 : earlier->second);
        (thread.first == relay->threadId() ? run.relay_cpu : run.engines_cpu) += used;
        if (thread.first != relay->threadId())
            run.busiest_cpu = std::max(run.busiest_cpu, used);
    }
    run.turns = relay->turns() - turns_before;
    run.wire_bytes = relay->forwarded(data_way) - wire_before;
    run.line_idle_us = relay->lineIdleUs(data_way);
    if (std::getenv("QM_BENCH_LINKS")) {
        // Where the paced line stood waiting for the sender, since its first byte.
        std::printf("  line idle %.1f ms of %.1f ms:", run.line_idle_us / 1e3, run.seconds * 1e3);
        for (const qm_test::LinkRelay::IdleGap& gap : relay->idleGaps(data_way))
            std::printf(" %.1f+%.2f", gap.at_us / 1e3, gap.length_us / 1e3);
        std::printf("\n");
    }
    if (std::getenv("QM_BENCH_LINKS"))
        for (const qm_test::LinkRelay::LinkStats& link : relay->links())
            std::printf("  link %llu: %llu bytes up in %llu chunks, %llu down in %llu chunks, %llu turns\n",
                        static_cast<unsigned long long>(link.id), static_cast<unsigned long long>(link.bytes[0]),
                        static_cast<unsigned long long>(link.chunks[0]), static_cast<unsigned long long>(link.bytes[1]),
                        static_cast<unsigned long long>(link.chunks[1]), static_cast<unsigned long long>(link.turns));
    run.connections = relay->connections();
    run.ok = ok && done.size() == ids.size();
    for (const ResumeInfo& info : done)
        run.ok = run.ok && info.local_state == ResumeInfo::RI_DONE;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string source = upload ? loop.localPath(names[i]) : loop.sharePath(names[i]);
        const std::string target = upload ? loop.sharePath(names[i]) : loop.localPath(names[i]);
        const std::string expected = digests && i < digests->size() ? (*digests)[i] : quarterDigests(source);
        run.ok = run.ok && !expected.empty() && quarterDigests(target) == expected;
    }
    return run;
}

// rsync's receiving end per second over the transfer alone: its run less a
// run with nothing to move (process start, greeting, file lists), in CPU
// and in seconds, as the engine's is measured on connections already open.
// The whole run's figure divides the set-up's CPU and mostly idle seconds
// in as well (about 0.1-0.2 s of a 1.4 s run at 50 MB/s). 0 when the set-up
// is not known or not smaller than the run.
double rsyncTransferCpuPerSecond(const RsyncRun& rsync, bool upload)
{
    const double cpu = upload ? rsync.up_receiver_cpu : rsync.down_receiver_cpu;
    const double seconds = upload ? rsync.up_seconds : rsync.down_seconds;
    const double setup_cpu = upload ? rsync.up_setup_receiver_cpu : rsync.down_setup_receiver_cpu;
    const double setup_seconds = upload ? rsync.up_setup_seconds : rsync.down_setup_seconds;
    if (setup_seconds <= 0 || setup_seconds >= seconds || setup_cpu >= cpu)
        return 0;
    return (cpu - setup_cpu) / (seconds - setup_seconds);
}

// The CPU of the receiving end against rsync's receiving end moving the
// same bytes over the same link: per second where the link or a limit sets
// one pace for both (paced), else per byte moved.
void printReceiverCpu(const std::string& key, const LinkRun& run, uint64_t bytes, bool paced, bool upload,
                      bool have_rsync, const RsyncRun& rsync, uint64_t rsync_bytes)
{
    const double rsync_cpu = upload ? rsync.up_receiver_cpu : rsync.down_receiver_cpu;
    const double rsync_seconds = upload ? rsync.up_seconds : rsync.down_seconds;
    if (paced) {
        const double per_s = run.receiver_cpu / run.seconds;
        std::printf("  receiving end %.3f s per s (%s)", per_s,
                    run.receiver_threads.empty() ? "no named thread" : run.receiver_threads.c_str());
        row(key + " receiver CPU s/s", per_s);
        if (have_rsync && rsync_cpu > 0) {
            const double whole = rsync_cpu / rsync_seconds;
            const double transfer = rsyncTransferCpuPerSecond(rsync, upload);
            const double like = transfer > 0 ? transfer : whole;
            std::printf("; rsync's %s %.3f s per s over its transfer (%.3f over its whole run): %.2f x rsync's "
                        "(%.2f x its whole run)",
                        upload ? "daemon (worker)" : "client", like, whole, per_s / like, per_s / whole);
            row(key + " receiver CPU x rsync", per_s / like);
            row(key + " receiver CPU against rsync's whole run x rsync", per_s / whole);
        }
        // Wake-ups: what a paced link costs beyond the bytes themselves.
        const double mib = bytes / 1048576.0;
        std::printf("; wake-ups per MiB %.0f (engine loop %.0f)", run.receiver_wakeups / mib,
                    run.receiver_svc_wakeups / mib);
        row(key + " receiver wake-ups per MiB", run.receiver_wakeups / mib);
    } else {
        const double per_mb = run.receiver_cpu * 1e3 / (bytes / 1e6);
        std::printf("  receiving end %.3f ms per MB (%s)", per_mb,
                    run.receiver_threads.empty() ? "no named thread" : run.receiver_threads.c_str());
        row(key + " receiver CPU ms/MB", per_mb);
        if (have_rsync && rsync_cpu > 0) {
            const double rsync_per_mb = rsync_cpu * 1e3 / (rsync_bytes / 1e6);
            std::printf("; rsync's %s %.3f ms per MB: %.2f x rsync's", upload ? "daemon (worker)" : "client",
                        rsync_per_mb, per_mb / rsync_per_mb);
            row(key + " receiver CPU x rsync", per_mb / rsync_per_mb);
        }
    }
    std::printf("\n");
}

// Prints the link and names it for the rows' keys; under a limit of the
// engines' own, rsync keeps to the same.
std::string describeLink(double rtt_ms, double rate_mbps, const qm_test::LinkRelay::Options& options)
{
    if (rate_mbps > 0)
        std::printf("link: RTT %g ms (%g ms each way), paced to %.1f MB/s (%.0f Mbit/s) each way\n", rtt_ms,
                    options.one_way_delay_us / 1e3, rate_mbps / 8, rate_mbps);
    else
        std::printf("link: RTT %g ms (%g ms each way), not paced\n", rtt_ms, options.one_way_delay_us / 1e3);
    char link_key[64];
    if (g_engine_limit_kBps > 0) {
        // rsync keeps to the same limit, in the same units (KiB/s).
        ::setenv("RSYNC_OPTIONS", ("--bwlimit=" + std::to_string(g_engine_limit_kBps)).c_str(), 1);
        std::printf("limited by both ends' own rate control to %llu KiB/s each way\n",
                    static_cast<unsigned long long>(g_engine_limit_kBps));
        std::snprintf(link_key, sizeof(link_key), "limited %.0f MB/s rtt %g", g_engine_limit_kBps * 1024 / 1e6,
                      rtt_ms);
    } else if (rate_mbps > 0)
        std::snprintf(link_key, sizeof(link_key), "paced %.0f MB/s rtt %g", rate_mbps / 8, rtt_ms);
    else
        std::snprintf(link_key, sizeof(link_key), "rtt %g", rtt_ms);
    return link_key;
}

// Small files over the link, plain, each way wanted, against rsync's
// daemon over the same relay moving the same files. False when a run failed.
bool runLatencySmall(const std::string& link_key, const qm_test::LinkRelay::Options& options, double rtt_ms,
                     double rate_mbps, int files, const char* direction, const std::string& build_dir)
{
    const e2e::Mode plain = {"plain", false, false};
    bool all_ok = true;
    e2e::TempDir small_dir;
    const std::string tree = small_dir.path() + "/small";
    ::mkdir(tree.c_str(), 0755);
    for (int i = 0; i < files; ++i)
        writeSmallFile(tree + "/f" + std::to_string(i), i);
    RsyncRun rsync_small;
    const bool have_rsync_small = runRsyncDaemon(build_dir, tree, rtt_ms, rate_mbps, rsync_small);
    if (have_rsync_small)
        std::printf("rsync daemon %d x 4 KiB: download %.1f files/s, upload %.1f files/s\n", files,
                    files / rsync_small.down_seconds, files / rsync_small.up_seconds);
    for (bool upload : {true, false}) {
        if (direction && std::strcmp(direction, upload ? "up" : "down") != 0)
            continue;
        const LinkRun run = runThroughRelay(plain, upload, options, [&](e2e::Loopback& loop, bool up) {
            return writeSmallFiles(loop, up, files, tree);
        });
        all_ok = all_ok && run.ok;
        std::printf("plain    %-8s %d x 4 KiB: %s%.1f files/s, %.2f MB/s, CPU engines %.2f s (busiest thread "
                    "%.2f s of %.2f s), relay %.2f s, %.2f turns per file, %llu connections",
                    upload ? "upload" : "download", files, run.ok ? "" : "FAILED ", files / run.seconds,
                    files * 4096.0 / 1e6 / run.seconds, run.engines_cpu, run.busiest_cpu, run.seconds,
                    run.relay_cpu, static_cast<double>(run.turns) / files,
                    static_cast<unsigned long long>(run.connections));
        const std::string key = link_key + " small " + (upload ? "up" : "down");
        row(key + " files/s", files / run.seconds);
        if (have_rsync_small) {
            const double ratio = (upload ? rsync_small.up_seconds : rsync_small.down_seconds) / run.seconds;
            std::printf(", %.2f x rsync daemon", ratio);
            row(key + " x rsync", ratio);
        }
        std::printf("\n");
        flushRows();
    }
    return all_ok;
}

// The large files moved over the link, what they are measured against, and
// whether every run went well.
struct LatencyLarge {
    qm_test::LinkRelay::Options options;
    std::string link_key;
    double rate_mbps = 0;
    e2e::TempDir dir;
    std::vector<std::string> names;
    uint64_t bytes = 0;
    bool compressible = false;
    std::string corpus_name;
    // Each file's digest, taken once: every copy is checked against it.
    std::vector<std::string> digests;
    bool have_rsync = false;
    RsyncRun rsync;  // the latest of rsync's runs
    bool all_ok = true;
};

// Random bytes, or the compressible corpus (--corpus compressible), where a
// link slower than the compressor shows what LZ4 gains.
void makeLatencyCorpus(LatencyLarge& large, const char* only_corpus, uint64_t size)
{
    large.compressible = only_corpus && std::strcmp(only_corpus, "compressible") == 0;
    large.names = {"large"};
    large.bytes = size;
    if (large.compressible) {
        large.names = writeCompressibleCorpus(large.dir.path() + "/corpus", size);
        large.bytes = 0;
        for (const std::string& name : large.names) {
            struct stat st;
            if (::stat((large.dir.path() + "/" + name).c_str(), &st) == 0)
                large.bytes += static_cast<uint64_t>(st.st_size);
        }
    } else {
        e2e::writeRandomFile(large.dir.path() + "/large", size, 1);
    }
    large.corpus_name = large.compressible ? "compressible" : "random";
}

void reportLatencyRsync(const LatencyLarge& large)
{
    const RsyncRun& rsync = large.rsync;
    const uint64_t bytes = large.bytes;
    std::printf("rsync daemon %llu MiB%s: download %.1f MB/s (CPU %.3f s per s both ends, %.3f the client's), "
                "upload %.1f MB/s (CPU %.3f s per s both ends, %.3f the daemon's worker's)\n",
                static_cast<unsigned long long>(bytes >> 20), large.compressible ? " compressible" : "",
                bytes / 1e6 / rsync.down_seconds, rsync.down_cpu / rsync.down_seconds,
                rsync.down_receiver_cpu / rsync.down_seconds, bytes / 1e6 / rsync.up_seconds,
                rsync.up_cpu / rsync.up_seconds, rsync.up_receiver_cpu / rsync.up_seconds);
    for (bool upload : {true, false}) {
        const std::string key =
            large.link_key + " rsync " + (upload ? "up" : "down") + (large.compressible ? " compressible" : "");
        row(key + " MB/s", bytes / 1e6 / (upload ? rsync.up_seconds : rsync.down_seconds));
        if (large.rate_mbps > 0 || g_engine_limit_kBps > 0) {
            const double whole =
                upload ? rsync.up_receiver_cpu / rsync.up_seconds : rsync.down_receiver_cpu / rsync.down_seconds;
            const double transfer = rsyncTransferCpuPerSecond(rsync, upload);
            row(key + " receiver CPU s/s", transfer > 0 ? transfer : whole);
            row(key + " receiver CPU whole run s/s", whole);
            row(key + " receiver set-up CPU s", upload ? rsync.up_setup_receiver_cpu : rsync.down_setup_receiver_cpu);
        } else
            row(key + " receiver CPU ms/MB", (upload ? rsync.up_receiver_cpu : rsync.down_receiver_cpu) * 1e3 / (bytes / 1e6));
    }
    flushRows();
}

// One large transfer through the relay, its line and rows; its ratio to
// plain where plain's time is known (> 0). Its seconds, 0 when it failed.
double runLatencyLarge(LatencyLarge& large, const e2e::Mode& mode, bool upload, double plain_seconds)
{
    const uint64_t bytes = large.bytes;
    const LinkRun run = runThroughRelay(
        mode, upload, large.options,
        [&](e2e::Loopback& loop, bool up) {
            for (const std::string& name : large.names) {
                const std::string target = up ? loop.localPath(name) : loop.sharePath(name);
                ::mkdir(target.substr(0, target.find_last_of('/')).c_str(), 0755);
                linkOrCopy(large.dir.path() + "/" + name, target);
            }
            return large.names;
        },
        &large.digests);
    large.all_ok = large.all_ok && run.ok;
    const std::string key = large.link_key + " " + mode.name + " " + (upload ? "up" : "down") + " " + large.corpus_name;
    std::printf("%-8s %-8s %s %llu MiB: %s%.1f MB/s, CPU engines %.2f s (%.3f s per s), relay %.2f s", mode.name,
                upload ? "upload" : "download", large.corpus_name.c_str(), static_cast<unsigned long long>(bytes >> 20),
                run.ok ? "" : "FAILED ", bytes / 1e6 / run.seconds, run.engines_cpu, run.engines_cpu / run.seconds,
                run.relay_cpu);
    row(key + " MB/s", bytes / 1e6 / run.seconds);
    if (plain_seconds > 0) {
        std::printf(", %.2f x plain", plain_seconds / run.seconds);
        row(key + " x plain", plain_seconds / run.seconds);
    }
    const RsyncRun& rsync = large.rsync;
    if (large.have_rsync) {
        const double rsync_seconds = upload ? rsync.up_seconds : rsync.down_seconds;
        const double setup = upload ? rsync.up_setup_seconds : rsync.down_setup_seconds;
        std::printf(", %.2f x rsync daemon's rate (%.2f x without its %.0f ms of set-up), %.2f x its CPU per "
                    "s (both ends)",
                    rsync_seconds / run.seconds, (rsync_seconds - setup) / run.seconds, setup * 1e3,
                    (run.engines_cpu / run.seconds) / ((upload ? rsync.up_cpu : rsync.down_cpu) / rsync_seconds));
        row(key + " x rsync", rsync_seconds / run.seconds);
        row(key + " without rsync's set-up x rsync", (rsync_seconds - setup) / run.seconds);
    }
    std::printf("\n");
    const bool paced = large.rate_mbps > 0 || g_engine_limit_kBps > 0;
    printReceiverCpu(key, run, bytes, paced, upload, large.have_rsync, rsync, bytes);
    printEndsCpu(key, run.ends, bytes / 1048576.0);
    if (mode.compressed)
        printWire(key, run.wire_bytes, bytes, run.seconds, static_cast<double>(large.options.bytes_per_s), run.ends);
    flushRows();
    return run.ok ? run.seconds : 0.0;
}

// Rounds of every mode one way after one plain run not counted, with
// rsync's turn (where its daemon runs) in every other round.
void runLatencyRounds(LatencyLarge& large, const std::vector<e2e::Mode>& modes, bool upload, int rounds,
                      RsyncSession& rsync_session)
{
    std::printf("warm-up, not counted: ");
    g_rows_discarded = true;
    runLatencyLarge(large, modes[0], upload, 0);
    g_rows_discarded = false;
    std::vector<std::vector<double>> rates(modes.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> seconds(modes.size(), 0.0);
        // The last step is rsync's turn, in every other round (0, 3, 4,
        // 7, ...: first and last in turn).
        for (size_t i : roundOrder(modes.size() + (large.have_rsync ? 1 : 0), round)) {
            if (i == modes.size()) {
                RsyncRun next;
                if ((round + round / 2) % 2 == 0 && rsync_session.round(next)) {
                    large.rsync = next;
                    reportLatencyRsync(large);
                }
                continue;
            }
            seconds[i] = runLatencyLarge(large, modes[i], upload, 0);
            rates[i].push_back(seconds[i] > 0 ? large.bytes / 1e6 / seconds[i] : 0.0);
        }
        std::printf("round %d of %d:", round + 1, rounds);
        for (size_t i = 1; i < modes.size(); ++i) {
            const double ratio = seconds[i] > 0 ? seconds[0] / seconds[i] : 0.0;
            std::printf(" %s %.2f x plain", modes[i].name, ratio);
            row(large.link_key + " " + modes[i].name + " " + (upload ? "up" : "down") + " " + large.corpus_name +
                    " x plain",
                ratio);
        }
        std::printf("\n");
        flushRows();
    }
    roundsSummary(modes, rates, large.link_key, upload, large.corpus_name);
}

int runLatencyMode(double rtt_ms, double rate_mbps, int files, uint64_t large_bytes, const char* direction,
                   const char* only_mode, const char* only_corpus, bool large_only, const std::string& build_dir,
                   int rounds)
{
    LatencyLarge large;
    // Half the round trip each way, to the microsecond (a LAN's is 0.2 ms).
    large.options.one_way_delay_us = static_cast<unsigned>(rtt_ms * 1000 / 2 + 0.5);
    large.options.bytes_per_s = static_cast<uint64_t>(rate_mbps * 1e6 / 8);
    large.link_key = describeLink(rtt_ms, rate_mbps, large.options);
    large.rate_mbps = rate_mbps;
    if (!large_only)
        large.all_ok = runLatencySmall(large.link_key, large.options, rtt_ms, rate_mbps, files, direction, build_dir);
    // Random bytes in plain and TLS (any mode with --mode); the compressible
    // corpus in every mode.
    makeLatencyCorpus(large, only_corpus, large_bytes);
    // rsync's daemon over the same relay moving the same files (uncompressed,
    // as it is run without -z): its rate, and the CPU of its two ends against
    // the engines' two ends.
    // With --rounds its daemon stays up: one run not counted (a process's
    // first rsync run here was as much as half as fast as its next ones),
    // then one before the rounds and one in every other round, each engine
    // run measured against the latest.
    RsyncSession rsync_session;
    if (rounds > 0) {
        if (rsync_session.start(build_dir, large.dir.path(), rtt_ms, rate_mbps)) {
            RsyncRun warm;
            if (rsync_session.round(warm))
                std::printf("warm-up, not counted: rsync daemon download %.1f MB/s, upload %.1f MB/s\n",
                            large.bytes / 1e6 / warm.down_seconds, large.bytes / 1e6 / warm.up_seconds);
            large.have_rsync = rsync_session.round(large.rsync);
        }
    } else {
        large.have_rsync = runRsyncDaemon(build_dir, large.dir.path(), rtt_ms, rate_mbps, large.rsync);
    }
    if (large.have_rsync)
        reportLatencyRsync(large);
    for (const std::string& name : large.names)
        large.digests.push_back(quarterDigests(large.dir.path() + "/" + name));
    // Without --mode: plain and TLS, and the compressed modes on the
    // compressible corpus.
    const std::vector<e2e::Mode> modes = modesInRounds(only_mode, only_mode || large.compressible);
    for (bool upload : {true, false}) {
        if (direction && std::strcmp(direction, upload ? "up" : "down") != 0)
            continue;
        if (rounds > 0) {
            runLatencyRounds(large, modes, upload, rounds, rsync_session);
            continue;
        }
        double plain_seconds = 0;
        for (const e2e::Mode& mode : modes) {
            if (std::strcmp(mode.name, "plain") == 0 && only_mode && !modeWanted(only_mode, "plain"))
                continue;
            const double seconds = runLatencyLarge(large, mode, upload, plain_seconds);
            if (std::strcmp(mode.name, "plain") == 0)
                plain_seconds = seconds;
        }
    }
    return large.all_ok ? 0 : 1;
}

// The build folder of this program (it lives in <build>/bench).
std::string buildDirOf(const std::string& fallback)
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    const std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : fallback;
    const size_t cut = self.rfind("/bench/");
    return cut == std::string::npos ? std::string(".") : self.substr(0, cut);
}

}  // namespace

const char kUsage[] =
    "Usage: transfer_bench [--quick] [--size MiB] [--files N] [--mode plain,control,tls,lz4,tls+lz4|none]\n"
    "                      [--direction up|down] [--corpus random|compressible] [--large-only] [--large-files N]\n"
    "                      [--rounds N] [--no-rsync]\n"
    "                      [--rtt-ms N [--rate-mbps M]] [--limit-mbps M] [--syscalls] [--log LEVEL] [--tmp DIR]\n"
    "                      [--sender-cpus LIST --receiver-cpus LIST [--relay-cpus LIST]]\n"
    "  --sender-cpus, --receiver-cpus: each end on its own cores, as on two machines: every thread of the\n"
    "    sending end (uploading the client, downloading the server) and the LZ4 block coders on the first\n"
    "    list, the receiving end's on the second, pinned per thread by name; the block coders are started\n"
    "    on the sender's cores and sized from them. --relay-cpus: the link relay and the bench's own threads.\n"
    "    Each large run then prints each end's CPU per MiB and which threads ran on which cores.\n"
    "  The head of bench/transfer_bench.cpp says what every figure means.\n";

namespace {

// The command line.
struct Args {
    bool quick = false;
    long size_mib = 0;
    int files = 0;
    const char* only_mode = nullptr;
    const char* log_level = nullptr;
    const char* direction = nullptr;
    const char* only_corpus = nullptr;
    bool syscalls = false;
    bool large_only = false;
    bool no_rsync = false;
    int rounds = 0;
    int large_files = 1;
    double rtt_ms = -1;
    double rate_mbps = 0;
    std::string tmp_base;
    CoreSet end_cores[3];  // sender, receiver, relay
    bool cores_given[3] = {false, false, false};
};

// Reads the command line into args; false when the program ends here with
// *status (the usage shown, or an argument refused).
bool parseArgs(int argc, char** argv, Args& args, int* status)
{
    *status = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            args.quick = true;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            args.size_mib = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            args.files = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
            args.only_mode = argv[++i];
        else if (std::strcmp(argv[i], "--direction") == 0 && i + 1 < argc)
            args.direction = argv[++i];
        else if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc)
            args.only_corpus = argv[++i];
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            args.log_level = argv[++i];
        else if (std::strcmp(argv[i], "--syscalls") == 0)
            args.syscalls = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            args.rounds = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--large-only") == 0)
            args.large_only = true;
        else if (std::strcmp(argv[i], "--no-rsync") == 0)
            args.no_rsync = true;
        else if (std::strcmp(argv[i], "--large-files") == 0 && i + 1 < argc)
            args.large_files = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rtt-ms") == 0 && i + 1 < argc)
            args.rtt_ms = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rate-mbps") == 0 && i + 1 < argc)
            args.rate_mbps = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--limit-mbps") == 0 && i + 1 < argc)
            g_engine_limit_kBps = static_cast<uint64_t>(std::atof(argv[++i]) * 1e6 / 8 / 1024);
        else if (std::strcmp(argv[i], "--tmp") == 0 && i + 1 < argc)
            args.tmp_base = argv[++i];
        else if ((std::strcmp(argv[i], "--sender-cpus") == 0 || std::strcmp(argv[i], "--receiver-cpus") == 0 ||
                  std::strcmp(argv[i], "--relay-cpus") == 0) &&
                 i + 1 < argc) {
            const int which = argv[i][2] == 's' ? 0 : argv[i][4] == 'c' ? 1 : 2;
            if (!parseCoreList(argv[i + 1], args.end_cores[which])) {
                std::fprintf(stderr, "transfer_bench: not a list of cores for %s: %s\n", argv[i], argv[i + 1]);
                return false;
            }
            args.cores_given[which] = true;
            ++i;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s", kUsage);
            *status = 0;
            return false;
        } else {
            std::fprintf(stderr, "transfer_bench: unknown argument %s (see the head of transfer_bench.cpp)\n", argv[i]);
            return false;
        }
    }
    const bool* given = args.cores_given;
    if (given[0] != given[1] || (given[2] && !given[0])) {
        std::fprintf(stderr, "transfer_bench: --sender-cpus and --receiver-cpus go together (--relay-cpus with them)\n");
        return false;
    }
    return true;
}

// The engines' log at the given level, into the folder's "levels" file.
void startLogging(const char* log_level, const e2e::TempDir& log_dir)
{
    const std::string levels = log_dir.path() + "/levels";
    std::string text;
    for (const char* component :
         {"default_component", "transfer_service_impl_debug", "bandwidth_debug", "stream", "socket_stream_debug"})
        text += std::string(component) + "=" + log_level + "\n";
    e2e::writeFile(levels, text);
    Logger::Initialize(Logger::STDERR_LOGGER, "", levels, 1);
}

// The raw loopback socket, into memory and into a file, and the LZ4
// library alone: what the large rows are measured against.
LoopbackYardsticks measureYardsticks(uint64_t large)
{
    LoopbackYardsticks yardsticks;
    yardsticks.raw = rawSocketMBps(large);
    e2e::TempDir raw_dir;
    yardsticks.raw_file = rawSocketMBps(large, raw_dir.path() + "/raw");
    std::printf("raw loopback socket: %.1f MB/s (%llu MiB)\n", yardsticks.raw,
                static_cast<unsigned long long>(large >> 20));
    std::printf("raw loopback socket into a file: %.1f MB/s\n", yardsticks.raw_file);
    yardsticks.lz4_library = lz4LibraryMBps(large);
    std::printf("lz4 library, one thread, incompressible data: %.1f MB/s\n", yardsticks.lz4_library);
    return yardsticks;
}

// Random bytes (nothing to compress) and the compressible corpus, as asked,
// made under dir with their digests.
std::vector<Corpus> makeCorpora(const Args& args, const std::string& dir, uint64_t large)
{
    std::vector<Corpus> corpora;
    if (!args.only_corpus || std::strcmp(args.only_corpus, "random") == 0) {
        Corpus random{"random", dir + "/random", {"random/large"}, large, {}};
        ::mkdir(random.folder.c_str(), 0755);
        if (args.large_files == 1) {
            e2e::writeRandomFile(random.folder + "/large", large, 1);
        } else {
            random.name = "random " + std::to_string(args.large_files) + " files";
            random.names.clear();
            random.bytes = 0;
            const uint64_t each = large / static_cast<uint64_t>(args.large_files);
            for (int i = 0; i < args.large_files; ++i) {
                const std::string name = "large-" + std::to_string(i);
                e2e::writeRandomFile(random.folder + "/" + name, each, static_cast<uint32_t>(i + 1));
                random.names.push_back("random/" + name);
                random.bytes += each;
            }
        }
        digestCorpus(random);
        corpora.push_back(random);
    }
    if (!args.only_corpus || std::strcmp(args.only_corpus, "compressible") == 0) {
        Corpus text{"compressible", dir + "/corpus", {}, 0, {}};
        text.names = writeCompressibleCorpus(text.folder, large);
        for (const std::string& name : text.names) {
            struct stat st;
            if (::stat((dir + "/" + name).c_str(), &st) == 0)
                text.bytes += static_cast<uint64_t>(st.st_size);
        }
        digestCorpus(text);
        corpora.push_back(text);
    }
    return corpora;
}

// Each corpus in every mode wanted, measured against the yardsticks, plain,
// and rsync's daemon on loopback where rsync is installed.
void runLargeCorpora(const Args& args, const std::vector<Corpus>& corpora, const LoopbackYardsticks& measured,
                     const std::string& build_dir)
{
    for (const Corpus& corpus : corpora) {
        LoopbackYardsticks yardsticks;
        yardsticks.raw = measured.raw;
        yardsticks.raw_file = measured.raw_file;
        yardsticks.lz4_library = measured.lz4_library;
        if (args.rounds > 0) {
            runLargeRounds(modesInRounds(args.only_mode), args.direction, corpus, yardsticks, args.rounds,
                           args.large_only ? std::string() : build_dir);
            continue;
        }
        yardsticks.have_rsync = !args.large_only && runRsyncDaemon(build_dir, corpus.folder, 0, 0, yardsticks.rsync);
        if (yardsticks.have_rsync)
            reportRsyncLarge(corpus, yardsticks.rsync);
        double plain_mbps[2] = {0, 0};
        for (const e2e::Mode& mode : kLargeModes) {
            if (!largeModeWanted(args.only_mode, mode.name))
                continue;
            for (bool upload : {true, false}) {
                if (args.direction && std::strcmp(args.direction, upload ? "up" : "down") != 0)
                    continue;
                const LargeRun run = runLargeAndReport(mode, upload, corpus, yardsticks, plain_mbps[upload]);
                if (std::strcmp(mode.name, "plain") == 0)
                    plain_mbps[upload] = run.mbps;
            }
        }
    }
}

// The small files each way (and rsync's daemon moving them where it is
// installed), then the receiver's file steps alone.
void runSmallFiles(const Args& args, const std::string& dir, int small_count, const std::string& build_dir)
{
    std::string tree;
    if (modeWanted(args.only_mode, "none") || modeWanted(args.only_mode, "plain")) {
        tree = dir + "/small";
        ::mkdir(tree.c_str(), 0755);
        for (int i = 0; i < small_count; ++i)
            writeSmallFile(tree + "/f" + std::to_string(i), i);
    }
    if (args.rounds > 0) {
        runSmallRounds(build_dir, tree, small_count, args.direction, args.rounds);
    } else {
        RsyncRun rsync_small;
        const bool have_rsync_small = !tree.empty() && runRsyncDaemon(build_dir, tree, 0, 0, rsync_small);
        if (have_rsync_small)
            reportRsyncSmall(small_count, rsync_small);
        for (bool upload : {true, false}) {
            if (args.direction && std::strcmp(args.direction, upload ? "up" : "down") != 0)
                continue;
            const SmallRun run = runSmall(upload, small_count, tree);
            reportSmall(upload, small_count, run, have_rsync_small ? &rsync_small : nullptr);
        }
    }
    const FileSteps steps = replayReceiverSteps(small_count);
    std::printf("receiver's file steps alone, us per file: temp file %.1f, write %.1f, fsync %.1f, rename %.1f, "
                "folder sync %.1f, mtime %.1f; the rest of a file's time is the protocol, the task store and "
                "the report\n",
                steps.temp, steps.write, steps.fsync, steps.rename, steps.folder_sync, steps.mtime);
}

}  // namespace

int main(int argc, char** argv)
{
    Args args;
    int status = 0;
    if (!parseArgs(argc, argv, args, &status))
        return status;
    // Everything the run writes (the engines' folders, the corpora, rsync's
    // folders) lives under one folder, removed however the run ends.
    const std::string root = makeScratchRoot(args.tmp_base);
    if (root.empty())
        return 1;
    ::setenv("TMPDIR", root.c_str(), 1);
    if (!args.large_only || args.rtt_ms >= 0)
        std::printf("files under %s (%s)\n", root.c_str(), fileSystemName(root));
    removeRootWhenDone(root);
    // Threads started before the fork above would not exist in the process
    // that runs the transfers.
    std::unique_ptr<EndPinner> pinner;
    if (args.cores_given[0]) {
        pinner.reset(new EndPinner(args.end_cores[0], args.end_cores[1], args.end_cores[2]));
        g_pinner = pinner.get();
        g_pinner->onSenderCores([] { LZ4BlockPool::instance(); });
        std::printf("ends on their own cores: %s; %zu block coders\n", g_pinner->describe().c_str(),
                    LZ4BlockPool::instance().threadCount());
    }
    // Without the build folder no rsync daemon is started.
    const std::string build_dir = args.no_rsync ? std::string() : buildDirOf(argv[0]);
    if (args.rtt_ms >= 0)
        return runLatencyMode(args.rtt_ms, args.rate_mbps, args.files > 0 ? args.files : 2000,
                              args.size_mib > 0 ? static_cast<uint64_t>(args.size_mib) << 20 : 64ull << 20,
                              args.direction, args.only_mode, args.only_corpus, args.large_only, build_dir,
                              args.rounds);
    if (args.syscalls)
        return printSyscallsPerMiB(argv[0], args.size_mib) ? 0 : 1;
    e2e::TempDir log_dir;
    if (args.log_level)
        startLogging(args.log_level, log_dir);
    const uint64_t large =
        args.size_mib > 0 ? static_cast<uint64_t>(args.size_mib) << 20 : args.quick ? 64ull << 20 : 1ull << 30;
    const int small_count = args.files > 0 ? args.files : args.quick ? 1000 : 10000;

    // "none" names no large transfer: nothing large is moved, not even the
    // baselines of the large rows.
    const bool small_only = args.only_mode && std::strcmp(args.only_mode, "none") == 0 && !args.large_only;
    LoopbackYardsticks yardsticks;
    if (!args.large_only && !small_only)
        yardsticks = measureYardsticks(large);
    e2e::TempDir corpus_dir;
    std::vector<Corpus> corpora;
    if (!small_only)
        corpora = makeCorpora(args, corpus_dir.path(), large);
    runLargeCorpora(args, corpora, yardsticks, build_dir);
    if (args.large_only)
        return 0;
    std::printf("small files under %s (%s)\n", root.c_str(), fileSystemName(root));
    runSmallFiles(args, corpus_dir.path(), small_count, build_dir);
    return 0;
}
