// How close the engine's own rate limit comes to the limit it is given: the
// client with a limit on its peer (both ways) against the test server, over
// a relay with a 1 ms round trip and Ethernet's segments, for a grid of file sizes, limits and
// numbers of connections, both ways.
// Usage: rate_limit_bench [--seconds S] [--limits LIST] [--sizes LIST] [--connections LIST]
//                         [--direction up|down|both] [--rtt-ms N] [--segment B] [--max-files N] [--trace]
//   --limits in MiB/s (default 0.5,4,40,100), --sizes in KiB (default
//   1,4,64,1024,1048576), --connections the peer's concurrent transfers
//   (default 1,3,10). Each cell moves about S seconds' worth (default 12) of
//   its files at the limit: at most --max-files files (default 20,000) and
//   at most 1 GiB, so the cells of small files at a high limit, and of
//   the largest files at a high one, are shorter; a file larger than S
//   seconds at the limit is made that large only (the column says so).
//   The limit counts the files' own bytes (not their headers or reports).
//   Each row prints, for the direction the limit paces:
//     wire   bytes the receiving end took from the link that way over the
//            run (what the relay's queue and socket still held is not
//            counted), per second, divided by the limit (headers, reports
//            and handshakes too);
//     files  the files' own bytes per second, divided by the limit;
//     peak   the most the receiving end took that way in any window of 10 s
//            (of the whole run where it is shorter), divided by the limit;
//     fpeak  that window's files' bytes, as peak times files / wire;
//     files/s, and where the limit is far above what the engine moves
//            (files under 0.9), the same files' rate with no limit at all:
//            a limit the link cannot reach must not slow them.
//   --segment is the largest segment the relay's legs carry (default 1448,
//   an Ethernet path's; 0: loopback's own 64 KiB, which no real link has).
//   --trace prints, before each row, what the receiving end took in each
//   half second of the run.
//   Files live in a folder under /dev/shm where it exists, else $TMPDIR or
//   /tmp, removed however the run ends.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/transfer_e2e_support.h"
#include "transfer_bench_scratch.h"
#include "support/link_relay.h"

namespace {

const double kMiB = 1024.0 * 1024.0;
const uint64_t kMostBytes = 1ull << 30;

struct Options {
    double seconds = 12;
    std::vector<double> limits_mibps = {0.5, 4, 40, 100};
    std::vector<uint64_t> sizes_kib = {1, 4, 64, 1024, 1048576};
    std::vector<int> connections = {1, 3, 10};
    std::vector<bool> uploads = {true, false};
    double rtt_ms = 1;
    unsigned segment_bytes = 1448;
    uint64_t max_files = 20000;
    bool trace = false;
};

struct Sample {
    double at;       // seconds since the start
    uint64_t bytes;  // carried so far in the paced direction
};

struct Run {
    bool ok = false;
    double seconds = 0;
    uint64_t wire = 0;
    double peak_per_second = 0;  // the most in any window, per second
};

// Moves count files of size bytes one way through a relay, the client
// limited to limit_kBps both ways (0: none).
Run runCell(bool upload, uint64_t limit_kBps, uint64_t size, uint64_t count, int connections,
            const Options& options, bool trace)
{
    Run run;
    qm_test::LinkRelay::Options relay_options;
    relay_options.one_way_delay_us = static_cast<unsigned>(options.rtt_ms * 500);
    relay_options.segment_bytes = options.segment_bytes;
    relay_options.count_received = true;
    std::unique_ptr<qm_test::LinkRelay> relay;
    e2e::Loopback loop({"plain", false, false}, connections, limit_kBps, limit_kBps, std::string(),
                       e2e::SeedSource::Direct, [&](unsigned server_port) {
                           relay.reset(new qm_test::LinkRelay(server_port, relay_options));
                           return relay->port();
                       });
    if (!loop.connected() || !relay)
        return run;
    const std::string folder = upload ? loop.localPath("set") : loop.sharePath("set");
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::string> names;
    for (uint64_t i = 0; i < count; ++i) {
        names.push_back("set/f" + std::to_string(i));
        e2e::writeRandomFile(folder + "/f" + std::to_string(i), size, static_cast<uint32_t>(i + 1));
    }
    const qm_test::LinkRelay::Direction direction =
        upload ? qm_test::LinkRelay::kToServer : qm_test::LinkRelay::kToClient;

    std::vector<Sample> samples;
    std::atomic<bool> sampling{true};
    const uint64_t wire_before = relay->received(direction);
    const auto start = std::chrono::steady_clock::now();
    std::thread sampler([&] {
        while (sampling) {
            samples.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                               relay->received(direction) - wire_before});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::vector<uint64_t> ids = upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    const bool finished = loop.collectDone(ids.size(), done, 3600000);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sampling = false;
    sampler.join();
    // What the relay still holds reaches the receiving end at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.wire = relay->received(direction) - wire_before;
    samples.push_back({run.seconds, run.wire});
    run.ok = finished && done.size() == ids.size();
    for (const ResumeInfo& info : done)
        run.ok = run.ok && info.local_state == ResumeInfo::RI_DONE;

    if (trace) {
        double next = 0.5;
        uint64_t last = 0;
        for (const Sample& sample : samples)
            if (sample.at >= next) {
                std::printf("  %4.1f s: %6llu KiB\n", sample.at,
                             static_cast<unsigned long long>((sample.bytes - last) / 1024));
                last = sample.bytes;
                next += 0.5;
            }
    }
    // The most carried in any window of 10 s, or of the whole run.
    const double window = std::min(10.0, run.seconds);
    size_t first = 0;
    for (size_t last = 0; last < samples.size(); ++last) {
        while (first + 1 < last && samples[last].at - samples[first + 1].at >= window)
            ++first;
        const double span = samples[last].at - samples[first].at;
        if (span >= window * 0.999)
            run.peak_per_second =
                std::max(run.peak_per_second, (samples[last].bytes - samples[first].bytes) / span);
    }
    if (run.peak_per_second == 0 && run.seconds > 0)
        run.peak_per_second = run.wire / run.seconds;
    return run;
}

template <class T> std::vector<T> parseList(const char* text)
{
    std::vector<T> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(static_cast<T>(std::atof(item.c_str())));
    return items;
}

std::string sizeName(uint64_t kib)
{
    if (kib >= 1024 * 1024)
        return std::to_string(kib / (1024 * 1024)) + " GiB";
    if (kib >= 1024)
        return std::to_string(kib / 1024) + " MiB";
    return std::to_string(kib) + " KiB";
}

// Reads the command line into options; false, with the usage on stderr,
// for anything it does not know.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && value)
            options.seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--limits") == 0 && value)
            options.limits_mibps = parseList<double>(argv[++i]);
        else if (std::strcmp(argv[i], "--sizes") == 0 && value)
            options.sizes_kib = parseList<uint64_t>(argv[++i]);
        else if (std::strcmp(argv[i], "--connections") == 0 && value)
            options.connections = parseList<int>(argv[++i]);
        else if (std::strcmp(argv[i], "--rtt-ms") == 0 && value)
            options.rtt_ms = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--segment") == 0 && value)
            options.segment_bytes = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--trace") == 0)
            options.trace = true;
        else if (std::strcmp(argv[i], "--max-files") == 0 && value)
            options.max_files = static_cast<uint64_t>(std::atoll(argv[++i]));
        else if (std::strcmp(argv[i], "--direction") == 0 && value) {
            const std::string which = argv[++i];
            options.uploads = which == "up" ? std::vector<bool>{true}
                              : which == "down" ? std::vector<bool>{false}
                                                : std::vector<bool>{true, false};
        } else {
            std::fprintf(stderr, "Usage: rate_limit_bench [--seconds S] [--limits LIST] [--sizes LIST] "
                                 "[--connections LIST] [--direction up|down|both] [--rtt-ms N] [--segment B] [--max-files N] [--trace]\n");
            return false;
        }
    }
    return true;
}

// One row of the table: count files of size_kib one way at the limit, and
// the same without a limit when the limited run fell short of it.
void runRow(bool upload, double limit_mibps, uint64_t size_kib, uint64_t count, int connections,
            const Options& options)
{
    const uint64_t limit_kBps = static_cast<uint64_t>(limit_mibps * 1024);
    const double limit_bps = limit_kBps * 1024.0;
    const uint64_t size = size_kib * 1024;
    const Run run = runCell(upload, limit_kBps, size, count, connections, options, options.trace);
    if (!run.ok) {
        std::printf("%-4s %5.1f MiB/s %9s %5d %7llu: failed\n", upload ? "up" : "down", limit_mibps,
                    sizeName(size_kib).c_str(), connections, static_cast<unsigned long long>(count));
        return;
    }
    const double wire = run.wire / run.seconds / limit_bps;
    const double payload = count * size / run.seconds / limit_bps;
    const double peak = run.peak_per_second / limit_bps;
    std::string unlimited = "-";
    if (payload < 0.9) {
        const Run free = runCell(upload, 0, size, count, connections, options, false);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", free.ok ? count / free.seconds : 0.0);
        unlimited = text;
    }
    std::printf("%-4s %5.1f MiB/s %9s %5d %7llu %6.3f %6.3f %6.3f %6.3f %10.0f %12s\n", upload ? "up" : "down",
                limit_mibps, sizeName(size_kib).c_str(), connections, static_cast<unsigned long long>(count), wire,
                payload, peak, wire > 0 ? peak * payload / wire : 0.0, count / run.seconds, unlimited.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    // Everything the run writes lives under one folder, removed however the
    // run ends.
    const std::string root = makeScratchRoot(std::string());
    if (root.empty())
        return 1;
    ::setenv("TMPDIR", root.c_str(), 1);
    removeRootWhenDone(root);
    std::printf("%-4s %9s %9s %5s %7s %6s %6s %6s %6s %10s %12s\n", "way", "limit", "files of", "conns", "files",
                "wire", "files", "peak", "fpeak", "files/s", "unlimited/s");
    for (const bool upload : options.uploads) {
        for (const double limit_mibps : options.limits_mibps) {
            const uint64_t limit_kBps = static_cast<uint64_t>(limit_mibps * 1024);
            const double limit_bps = limit_kBps * 1024.0;
            for (const uint64_t asked_kib : options.sizes_kib) {
                // A file larger than the run's bytes at the limit is made
                // that large only.
                const uint64_t size_kib = std::min<uint64_t>(
                    asked_kib, std::max<uint64_t>(64, static_cast<uint64_t>(limit_kBps * options.seconds)));
                const uint64_t size = size_kib * 1024;
                const uint64_t wanted = static_cast<uint64_t>(limit_bps * options.seconds / size);
                const uint64_t count =
                    std::max<uint64_t>(1, std::min({wanted, options.max_files, kMostBytes / size}));
                for (const int connections : options.connections)
                    runRow(upload, limit_mibps, size_kib, count, connections, options);
            }
        }
    }
    return 0;
}
