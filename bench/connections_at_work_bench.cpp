// How soon a transfer of several large files has every file's connection at
// work: the time from queueing them to the moment each of them has a data
// connection of its own carrying its bytes, over a paced line with a round
// trip, up and down. The line is shared, so every file also shows how long
// the last one waited for its connection.
// Usage: connections_at_work_bench [--files N] [--size MiB] [--rate MiB/s] [--rtt-ms MS] [--runs N] [--name NAME]
//   defaults: 3 files of 64 MiB, 3 connections allowed, a line of 100 MiB/s
//   with a 2 ms round trip, 3 runs each way.
// One row per run: "row <name> <direction> <ms to the first carrying> <ms to
// all carrying> <connections carrying when the first file was done>".
// Uses only the engine's stable interface (the task store, notifyNew, the
// test file server), so the same source builds against an earlier commit's
// libraries (bench/build_against.sh).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../tests/engine/relayed_loopback.h"
#include "../tests/engine/transfer_e2e_support.h"

namespace {

using Clock = std::chrono::steady_clock;
const uint64_t kMiB = 1024 * 1024;
// A connection carrying this much of a file is at work, past its handshake.
const uint64_t kCarrying = 256 * 1024;

struct Options {
    int files = 3;
    uint64_t size_mib = 64;
    uint64_t rate_mib = 100;
    unsigned rtt_ms = 2;
    int runs = 3;
    std::string name = "this";
};

struct Result {
    bool ok = false;
    double first_ms = -1;
    double all_ms = -1;
    size_t carrying_at_first_done = 0;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Result runOnce(const Options& options, bool upload)
{
    Result result;
    qm_test::LinkRelay::Options line;
    line.one_way_delay_ms = options.rtt_ms / 2;
    line.bytes_per_s = options.rate_mib * kMiB;
    e2e::RelayedLoopback paced({"plain", false, false}, line, options.files);
    e2e::Loopback& loop = *paced.loop;
    if (!paced.relay || !loop.connected())
        return result;
    std::vector<std::string> names;
    for (int i = 0; i < options.files; ++i) {
        names.push_back("large" + std::to_string(i));
        e2e::writeRandomFile(upload ? loop.localPath(names.back()) : loop.sharePath(names.back()),
                             options.size_mib * kMiB, static_cast<uint32_t>(i + 1));
    }
    const unsigned data_way = upload ? qm_test::LinkRelay::kToServer : qm_test::LinkRelay::kToClient;
    const auto carrying = [&] {
        size_t count = 0;
        for (const qm_test::LinkRelay::LinkStats& link : paced.relay->links())
            count += link.bytes[data_way] >= kCarrying ? 1 : 0;
        return count;
    };
    const size_t before = carrying();
    const Clock::time_point start = Clock::now();
    const std::vector<uint64_t> ids = upload ? loop.upload(names) : loop.download(names);
    bool first_done = false;
    const Clock::time_point deadline = start + std::chrono::minutes(5);
    size_t finished = 0;
    while (finished < ids.size() && Clock::now() < deadline) {
        const size_t now_carrying = carrying() - before;
        if (now_carrying >= 1 && result.first_ms < 0)
            result.first_ms = msSince(start);
        if (now_carrying >= static_cast<size_t>(options.files) && result.all_ms < 0)
            result.all_ms = msSince(start);
        finished = 0;
        for (uint64_t id : ids) {
            ResumeInfo info;
            finished += loop.client().getResumeInfoFromResumeId(id, info) ? 0 : 1;
        }
        if (finished > 0 && !first_done) {
            first_done = true;
            result.carrying_at_first_done = now_carrying;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<ResumeInfo> done;
    result.ok = loop.waitDone(ids, done, 60000) && done.size() == ids.size();
    for (const ResumeInfo& info : done)
        result.ok = result.ok && info.local_state == ResumeInfo::RI_DONE;
    for (const std::string& name : names)
        result.ok = result.ok && e2e::sha256File(loop.localPath(name)) == e2e::sha256File(loop.sharePath(name));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--files")
            options.files = std::atoi(value);
        else if (key == "--size")
            options.size_mib = std::strtoull(value, nullptr, 10);
        else if (key == "--rate")
            options.rate_mib = std::strtoull(value, nullptr, 10);
        else if (key == "--rtt-ms")
            options.rtt_ms = static_cast<unsigned>(std::atoi(value));
        else if (key == "--runs")
            options.runs = std::atoi(value);
        else if (key == "--name")
            options.name = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (options.files < 1 || options.size_mib == 0 || options.runs < 1) {
        std::fprintf(stderr, "--files, --size and --runs must be positive\n");
        return 2;
    }
    std::printf("# %d files of %llu MiB, %d connections allowed, line %llu MiB/s, rtt %u ms\n", options.files,
                static_cast<unsigned long long>(options.size_mib), options.files,
                static_cast<unsigned long long>(options.rate_mib), options.rtt_ms);
    std::printf("# row name direction ms_first_carrying ms_all_carrying carrying_at_first_done\n");
    int failed = 0;
    for (int run = 0; run < options.runs; ++run) {
        for (const bool upload : {true, false}) {
            const Result result = runOnce(options, upload);
            if (!result.ok)
                ++failed;
            std::printf("row %s %s %.0f %.0f %zu%s\n", options.name.c_str(), upload ? "up" : "down", result.first_ms,
                        result.all_ms, result.carrying_at_first_done, result.ok ? "" : " FAILED");
            std::fflush(stdout);
        }
    }
    return failed == 0 ? 0 : 1;
}
