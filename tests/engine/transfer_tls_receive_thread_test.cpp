// Large TLS files received with the socket read by a thread beside the
// decrypting loop: every byte arrives (digests), through a relay that
// delays and resets the links too, a reset connection resumes from what the
// receiver holds (the failure reason that keeps a receipt), and a silent
// peer mid-file costs no CPU.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bio/socket_reader.h"
#include "kavelin/error-code.h"
#include "kavelin/tls-receive-thread.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/thread_cpu.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using e2e::Mode;
using qm_test::LinkRelay;

namespace {

const uint64_t kMiB = 1024 * 1024;

const Mode kTls = {"tls", true, false};
const Mode kTlsLz4 = {"tls_lz4", true, true};

struct Row {
    const char* name;
    Mode mode;
    bool upload;
    unsigned delay_ms;   // one way
    uint64_t rate;       // bytes per second; 0: full speed
    uint64_t reset_min;  // 0: no resets
    uint64_t reset_max;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"tls_download", kTls, false, 0, 0, 0, 0},
    {"tls_upload", kTls, true, 0, 0, 0, 0},
    {"tls_lz4_download", kTlsLz4, false, 0, 0, 0, 0},
    {"tls_lz4_upload", kTlsLz4, true, 0, 0, 0, 0},
    {"tls_download_paced_delayed", kTls, false, 2, 40 * kMiB, 0, 0},
    {"tls_upload_paced_delayed", kTls, true, 2, 40 * kMiB, 0, 0},
    {"tls_download_reset", kTls, false, 0, 0, 14 * kMiB, 30 * kMiB},
    {"tls_upload_reset", kTls, true, 0, 0, 14 * kMiB, 30 * kMiB},
    {"tls_lz4_download_paced_reset", kTlsLz4, false, 1, 60 * kMiB, 14 * kMiB, 30 * kMiB},
};

// The thread engages on links of any pace: a paced link, or one a loaded
// machine slows, would otherwise keep the loop's own reads.
struct AnyPace {
    AnyPace() { setReceiveThreadOnAnyPace(true); }
    ~AnyPace() { setReceiveThreadOnAnyPace(false); }
};

class TlsReceiveThreadFiles : public testing::TestWithParam<Row> {};

// Two large files and a few small ones behind them on the same links.
TEST_P(TlsReceiveThreadFiles, EveryFileArrivesWholeWithTheThreadEngaged)
{
    const Row row = GetParam();
    AnyPace any_pace;
    LinkRelay::Options options;
    options.one_way_delay_ms = row.delay_ms;
    options.bytes_per_s = row.rate;
    options.chunk = 256 * 1024;
    options.reset_min = row.reset_min;
    options.reset_max = row.reset_max;
    options.reset_counted = row.upload ? LinkRelay::kToServer : LinkRelay::kToClient;
    options.seed = 5;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
    ASSERT_TRUE(loop.connected());

    auto sourceOf = [&](const std::string& name) { return row.upload ? loop.localPath(name) : loop.sharePath(name); };
    auto targetOf = [&](const std::string& name) { return row.upload ? loop.sharePath(name) : loop.localPath(name); };
    const std::vector<std::pair<std::string, uint64_t>> files = {
        {"a.bin", 48 * kMiB + 4099}, {"b.bin", 40 * kMiB + 1}, {"c.bin", 70000}, {"d.bin", 0}, {"e.bin", 3 * kMiB}};
    std::vector<std::string> names;
    uint64_t data = 0;
    uint32_t seed = 40;
    for (const auto& file : files) {
        e2e::writeRandomFile(sourceOf(file.first), file.second, seed++);
        names.push_back(file.first);
        data += file.second;
    }

    const uint64_t threads_before = qelt::SocketReader::threadsStarted();
    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 150000)) << "resets so far: " << relayed.relay->resets();
    ASSERT_EQ(ids.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(sourceOf(name)), e2e::sha256File(targetOf(name))) << name;

    const uint64_t threads = qelt::SocketReader::threadsStarted() - threads_before;
    EXPECT_GE(threads, 1u) << "the receive thread never engaged";
    const uint64_t sent = relayed.relay->forwarded(row.upload ? LinkRelay::kToServer : LinkRelay::kToClient);
    if (row.reset_min > 0) {
        // Each reset connection resumed from what the receiver held: its
        // failure kept the receipt, as a broken link's does.
        EXPECT_GE(relayed.relay->resets(), 2u);
        EXPECT_LE(sent, data + data / 2) << "resets " << relayed.relay->resets();
    }
    std::cout << row.name << ": " << threads << " receive threads, " << relayed.relay->resets() << " resets, "
              << sent << " bytes sent for " << data << "\n";
}

INSTANTIATE_TEST_SUITE_P(Links, TlsReceiveThreadFiles, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// CPU seconds the client engine's threads ("qm-...-cli") used between two
// readings, all together.
double clientCpu(const std::map<pid_t, double>& before, const std::map<pid_t, double>& after)
{
    const std::map<pid_t, std::string> names = qm_test::threadNames();
    double used = 0;
    for (const auto& thread : after) {
        const auto name = names.find(thread.first);
        if (name == names.end() || name->second.size() < 4 ||
            name->second.compare(name->second.size() - 4, 4, "-cli") != 0)
            continue;
        const auto earlier = before.find(thread.first);
        used += thread.second - (earlier == before.end() ? 0 : earlier->second);
    }
    return used;
}

// Mid-file, with the thread engaged, the server goes silent (the relay
// throws its bytes away): the client's threads, the receive thread among
// them, do not spin while nothing comes. Then the link is cut; the download
// resumes from what the client holds once the link is back, and arrives
// whole.
TEST(TlsReceiveThreadSilence, SilentPeerCostsNoCpuAndACutLinkResumes)
{
    AnyPace any_pace;
    LinkRelay::Options options;
    options.chunk = 256 * 1024;
    e2e::RelayedLoopback relayed(kTls, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 512 * kMiB;
    e2e::writeRandomFile(loop.sharePath("long.bin"), size, 77);

    const uint64_t threads_before = qelt::SocketReader::threadsStarted();
    const uint64_t id = loop.download({"long.bin"}).front();
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            return relay.forwarded(LinkRelay::kToClient) >= 64 * kMiB &&
                   qelt::SocketReader::threadsStarted() > threads_before;
        },
        60000))
        << "the receive thread never engaged";
    relay.setSilent(true);

    // Nothing can arrive while the link is silent: the wait ends by its time.
    const auto cpu_before = qm_test::threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    loop.waitTask(id, [](const ResumeInfo& now) { return now.local_state != ResumeInfo::RI_RUNNING; }, 1500);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = clientCpu(cpu_before, qm_test::threadCpuSeconds());
    ResumeInfo info;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, info));
    std::cout << "silent for " << wall << " s: the client's threads used " << used << " s of CPU, "
              << info.progress << " bytes held\n";
    EXPECT_LT(used, 0.1 * wall);
    ASSERT_EQ(ResumeInfo::RI_RUNNING, info.local_state) << "the file ended before the link went silent";

    // The silence threw bytes away: only a cut and a resume can go on.
    const uint64_t resets_before = relay.resets();
    relay.setOutage(true);
    ASSERT_TRUE(Loopback::waitUntil([&] { return relay.resets() > resets_before; }, 20000));
    const uint64_t forwarded_at_cut = relay.forwarded(LinkRelay::kToClient);
    relay.setSilent(false);
    relay.setOutage(false);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({id}, done, 150000));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.sharePath("long.bin")), e2e::sha256File(loop.localPath("long.bin")));
    // Resumed from what the client held (its failure kept the receipt), not
    // sent again from the start.
    EXPECT_LE(relay.forwarded(LinkRelay::kToClient) - forwarded_at_cut, size - 16 * kMiB);
}

// When the thread reads the socket: a fast link in the middle of a large
// TLS file, never a paced link, a file's end, a rate's wait or plain bytes;
// once engaged, a pause shorter than a few round trips does not stop it.
TEST(TlsReceiveThreadDecision, OnlyAFastLinkInTheMiddleOfALargeTlsFile)
{
    struct Case {
        const char* name;
        ReceiveThreadFacts facts;
        bool wanted;
    };
    auto facts = [](bool tls, bool mid_file, uint64_t to_come, uint64_t us, bool rate_wait, bool engaged,
                    uint64_t slow_for_us = 0) {
        ReceiveThreadFacts f;
        f.tls = tls;
        f.mid_file = mid_file;
        f.payload_to_come = to_come;
        f.us_per_batch = us;
        f.rate_wait = rate_wait;
        f.engaged = engaged;
        f.slow_for_us = slow_for_us;
        return f;
    };
    const Case cases[] = {
        {"fast, large file", facts(true, true, 100 * kMiB, 50, false, false), true},
        {"plain", facts(false, true, 100 * kMiB, 50, false, false), false},
        {"header or report", facts(true, false, 100 * kMiB, 50, false, false), false},
        {"small file", facts(true, true, 4 * kMiB, 50, false, false), false},
        {"pace not known yet", facts(true, true, 100 * kMiB, 0, false, false), false},
        {"paced 50 MB/s", facts(true, true, 100 * kMiB, 1300, false, false), false},
        {"rate limit waits", facts(true, true, 100 * kMiB, 50, true, false), false},
        {"near the line, not engaged", facts(true, true, 100 * kMiB, 300, false, false), false},
        {"near the line, engaged", facts(true, true, 100 * kMiB, 300, false, true), true},
        {"slowed to 50 MB/s for a while, engaged", facts(true, true, 100 * kMiB, 1300, false, true, 150000), false},
        {"slowed just now, engaged", facts(true, true, 100 * kMiB, 1300, false, true, 0), true},
        {"a round trip's pause, engaged", facts(true, true, 100 * kMiB, 700, false, true, 45000), true},
        {"slow for the whole spell, engaged", facts(true, true, 100 * kMiB, 700, false, true, 100000), false},
        {"a pause, but a rate waits", facts(true, true, 100 * kMiB, 700, true, true, 1000), false},
        {"a pause near the file's end", facts(true, true, 1 * kMiB, 700, false, true, 1000), false},
        {"a pause, not engaged", facts(true, true, 100 * kMiB, 700, false, false, 1000), false},
        {"file's end near, engaged", facts(true, true, 4 * kMiB, 50, false, true), true},
        {"file's end, engaged", facts(true, true, 1 * kMiB, 50, false, true), false},
        {"file over, engaged", facts(true, false, 0, 50, false, true), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wanted, wantsReceiveThread(c.facts)) << c.name;
}

}  // namespace
