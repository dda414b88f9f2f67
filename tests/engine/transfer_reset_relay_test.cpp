// Transfers through a relay that resets the connections every few megabytes:
// every file must arrive whole, each resumed from what the receiver holds,
// and a file that breaks its connection at the same place every time, while
// the link carries the others, must end with an error.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/peer-wait.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-types.h"
#include "log.h"
#include "transfer_e2e_support.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace e2e {

// A mode by its name in the test's name and messages.
static void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

}  // namespace e2e

using e2e::Loopback;
using e2e::Mode;
using qm_test::LinkRelay;

namespace {

const uint64_t kMiB = 1024 * 1024;

const Mode kPlain = {"plain", false, false};
const Mode kTls = {"tls", true, false};
const Mode kTlsLz4 = {"tls_lz4", true, true};
const Mode kLz4 = {"lz4", false, true};

struct Row {
    const char* name;
    Mode mode;
    bool upload;
    uint64_t reset_min;
    uint64_t reset_max;
    uint64_t rate;  // bytes per second; 0: full speed
    bool text = false;  // the large file compressible text, not random bytes
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"plain_upload_full", kPlain, true, 1 * kMiB, 4 * kMiB, 0},
    {"plain_download_full", kPlain, false, 1 * kMiB, 4 * kMiB, 0},
    {"tls_lz4_upload_full", kTlsLz4, true, 1 * kMiB, 4 * kMiB, 0},
    {"tls_lz4_download_full", kTlsLz4, false, 1 * kMiB, 4 * kMiB, 0},
    // Long enough between resets for the TLS sender thread to engage.
    {"tls_upload_full", kTls, true, 3 * kMiB, 8 * kMiB, 0},
    {"tls_download_full", kTls, false, 3 * kMiB, 8 * kMiB, 0},
    {"plain_upload_slowed", kPlain, true, 1 * kMiB, 3 * kMiB, 6 * kMiB},
    {"plain_download_slowed", kPlain, false, 1 * kMiB, 3 * kMiB, 6 * kMiB},
    {"tls_lz4_upload_slowed", kTlsLz4, true, 1 * kMiB, 3 * kMiB, 6 * kMiB},
    {"tls_lz4_download_slowed", kTlsLz4, false, 1 * kMiB, 3 * kMiB, 6 * kMiB},
    // Text: the link breaks inside compressed blocks, not only stored ones.
    {"lz4_text_upload_full", kLz4, true, 1 * kMiB, 4 * kMiB, 0, true},
    {"lz4_text_download_full", kLz4, false, 1 * kMiB, 4 * kMiB, 0, true},
    {"tls_lz4_text_download_full", kTlsLz4, false, 1 * kMiB, 4 * kMiB, 0, true},
    // Text over a slow link: the socket backs up, and blocks go to the hard
    // coder as well as the fast one, and as they are at the start.
    {"lz4_text_upload_slowed", kLz4, true, 1 * kMiB, 3 * kMiB, 6 * kMiB, true},
    {"tls_lz4_text_download_slowed", kTlsLz4, false, 1 * kMiB, 3 * kMiB, 6 * kMiB, true},
};

// One file of some tens of megabytes and a folder of a few hundred small
// files, empty ones and ones around a step of 64 KiB among them.
std::map<std::string, uint64_t> fileSet()
{
    std::map<std::string, uint64_t> files = {{"big.bin", 24 * kMiB + 12345}};
    for (int i = 0; i < 300; ++i)
        files["many/f" + std::to_string(i)] = static_cast<uint64_t>(i * 7919) % 70000;
    return files;
}

// What the tasks that did not finish were doing, for a failure message.
std::string pendingTasks(Loopback& loop, const std::vector<uint64_t>& ids)
{
    std::string text;
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (!loop.client().getResumeInfoFromResumeId(id, info))
            continue;
        text += std::string(info.path_from.c_str_utf8()) + " state " + std::to_string(info.local_state) + "/" +
                std::to_string(info.remote_state) + " error " + std::to_string(info.error) + " progress " +
                std::to_string(info.progress) + "/" + std::to_string(info.total) + " fragments";
        for (const FileFragment& fragment : info.fragments)
            text += " [" + std::to_string(fragment.begin) + "," + std::to_string(fragment.end) + ")";
        text += "\n";
    }
    return text;
}

// Both engines' log of a run (they share the process's logger), down to
// each task's moves and why it made them, in files read back only when the
// test fails: what ended a task is then said beside its state.
class RunLog {
public:
    RunLog()
    {
        std::ofstream(m_dir.file("levels")) << "default_component=" << Logger::L_INFO << "\n";
        Logger::Initialize(Logger::FILE_LOGGER, m_dir.file("run.log"), m_dir.file("levels"), kFiles);
    }
    ~RunLog() { Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The lines, oldest first, that hold any of `needles`; at most `most`
    // of them, the last ones.
    std::string linesWith(const std::vector<std::string>& needles, size_t most = 200) const
    {
        std::vector<std::string> found;
        // The logger's rotated files: run.log_0 is the newest of them.
        for (int i = kFiles - 2; i >= -1; --i) {
            std::istringstream in(qm_test::readFile(m_dir.file("run.log") + (i >= 0 ? "_" + std::to_string(i) : "")));
            for (std::string line; std::getline(in, line);) {
                for (const std::string& needle : needles) {
                    if (line.find(needle) != std::string::npos) {
                        found.push_back(line);
                        break;
                    }
                }
            }
        }
        std::string text;
        if (found.size() > most)
            text = "(" + std::to_string(found.size() - most) + " earlier lines left out)\n";
        for (size_t i = found.size() > most ? found.size() - most : 0; i < found.size(); ++i)
            text += found[i] + "\n";
        return text;
    }

private:
    static constexpr int kFiles = 50;
    qm_test::TempDir m_dir{"qm-relay-log"};
};

// The relay's connections that an end closed or broke itself (the relay's
// own resets are the test's; these are not), with what each carried.
std::string linksEndedByAnEnd(const LinkRelay& relay)
{
    std::string text;
    for (const LinkRelay::LinkStats& link : relay.links()) {
        if (link.first_end < 0)
            continue;
        text += "link " + std::to_string(link.id) + " ended first by the " +
                (link.first_end == LinkRelay::kToServer ? "client" : "server") + " after " +
                std::to_string(link.bytes[LinkRelay::kToServer]) + " bytes up, " +
                std::to_string(link.bytes[LinkRelay::kToClient]) + " down, " +
                std::to_string((link.closed_us - link.opened_us) / 1000) + " ms\n";
    }
    return text;
}

// What a failed run leaves to read: the unfinished tasks' moves, the
// failures of the frames and of the streams that carry them, and the links
// an end gave up.
std::string failureReport(const RunLog& log, const LinkRelay& relay, Loopback& loop, const std::vector<uint64_t>& ids)
{
    // A stream's failure other than its socket's (-2) or a would-block (-3)
    // (a coder's, a decoder's, or an object that made no sense), a
    // connection that ended with a system error (1; 10 to 19 come along, not
    // 2, a broken link), and the tasks that failed on one.
    std::vector<std::string> needles = {"lz4", "compressor", "(-1)", "(-5)", "andle error 1",
                                        "its connection failed on it"};
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (loop.client().getResumeInfoFromResumeId(id, info))
            needles.push_back("task " + std::to_string(id) + ":");
    }
    return "the engines' log:\n" + log.linesWith(needles) + "links an end closed:\n" + linksEndedByAnEnd(relay);
}

class ResetRelayTable : public testing::TestWithParam<Row> {};

TEST_P(ResetRelayTable, EveryFileArrivesWholeAndResumesFromTheReceiver)
{
    const Row row = GetParam();
    LinkRelay::Options options;
    options.reset_min = row.reset_min;
    options.reset_max = row.reset_max;
    options.reset_counted = row.upload ? LinkRelay::kToServer : LinkRelay::kToClient;
    options.bytes_per_s = row.rate;
    options.seed = 7;
    RunLog log;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    const std::unique_ptr<LinkRelay>& relay = relayed.relay;
    ASSERT_TRUE(relay && relay->port() != 0);
    ASSERT_TRUE(loop.connected());

    auto sourceOf = [&](const std::string& name) {
        return row.upload ? loop.localPath(name) : loop.sharePath(name);
    };
    auto targetOf = [&](const std::string& name) {
        return row.upload ? loop.sharePath(name) : loop.localPath(name);
    };
    mkdir(sourceOf("many").c_str(), 0755);
    const auto files = fileSet();
    std::vector<std::string> names;
    uint64_t data = 0;
    uint32_t seed = 100;
    for (const auto& file : files) {
        // Text compresses to about a third: three times the bytes see as
        // many resets.
        const bool text = row.text && file.second > kMiB;
        const uint64_t size = text ? 3 * file.second : file.second;
        if (text)
            e2e::writeTextFile(sourceOf(file.first), size, seed++);
        else
            e2e::writeRandomFile(sourceOf(file.first), size, seed++);
        names.push_back(file.first);
        data += size;
    }

    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    // Whatever fails below, the log says what the tasks and their links did.
    struct ReportOnFailure {
        ~ReportOnFailure()
        {
            if (testing::Test::HasFailure())
                std::cout << failureReport(log, relay, loop, ids);
        }
        const RunLog& log;
        const LinkRelay& relay;
        Loopback& loop;
        const std::vector<uint64_t>& ids;
    } report{log, *relay, loop, ids};
    ASSERT_TRUE(loop.waitDone(ids, done, 150000))
        << "resets so far: " << relay->resets() << "\n" << pendingTasks(loop, ids);
    ASSERT_EQ(ids.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names)
        ASSERT_EQ(e2e::sha256File(sourceOf(name)), e2e::sha256File(targetOf(name))) << name;
    for (const std::string& folder : {targetOf(""), targetOf("many")})
        for (const std::string& entry : e2e::listFolder(folder))
            EXPECT_EQ(std::string::npos, entry.find(".vexofm")) << "temporary file left: " << entry;

    // The relay did reset the links, and no file was carried again from its
    // start: the bytes the sender put on the link stay within twice the data.
    EXPECT_GE(relay->resets(), 3u);
    const uint64_t sent = relay->forwarded(row.upload ? LinkRelay::kToServer : LinkRelay::kToClient);
    EXPECT_LE(sent, 2 * data) << "data " << data << ", resets " << relay->resets();
    std::cout << row.name << ": " << relay->resets() << " resets, " << sent << " bytes sent for " << data
              << " bytes of data\n";
}

INSTANTIATE_TEST_SUITE_P(Links, ResetRelayTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A file that breaks its connection at the same place every time while the
// link carries another: a middlebox that kills any connection with certain
// bytes in it. The upload is retried a bounded number of times, then ends
// failed with a connection error instead of running for ever, while a
// download beside it keeps arriving. (A link that breaks every connection
// is no task's fault: transfer_short_links_test.)
TEST(FileThatBreaksItsLink, FailsWithAConnectionErrorWhileTheLinkCarriesAnother)
{
    if (std::getenv("QM_DEBUG_LEVELS"))
        Logger::Initialize(Logger::STDERR_LOGGER, "", std::getenv("QM_DEBUG_LEVELS"), 1);
    const std::string marker = "\x7f" "cut-here" "\x7f";
    LinkRelay::Options options;
    options.cut_at_bytes = marker;
    // Paced, so that the download is still on the link while the upload
    // breaks again and again.
    options.bytes_per_s = 2 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    const std::unique_ptr<LinkRelay>& relay = relayed.relay;
    ASSERT_TRUE(loop.connected());
    // Random bytes with the marker over and over from 1 MiB on, so that any
    // chunk of the link that carries that part holds it whole; long enough
    // that a push is still writing when its link is cut.
    const std::string stuck = loop.localPath("stuck.bin");
    e2e::writeRandomFile(stuck, 32 * kMiB, 9);
    {
        std::string region;
        while (region.size() < 64 * 1024)
            region += marker;
        std::fstream file(stuck, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(kMiB));
        file.write(region.data(), static_cast<std::streamsize>(region.size()));
        ASSERT_TRUE(file.good());
    }
    e2e::writeRandomFile(loop.sharePath("long.bin"), 128 * kMiB, 10);
    const uint64_t beside = loop.download({"long.bin"}).front();
    ASSERT_TRUE(loop.waitTask(beside, [](const ResumeInfo& i) { return i.progress > 0; }, 30000));
    const uint64_t id = loop.upload({"stuck.bin"}).front();

    ASSERT_TRUE(loop.waitTask(
        id, [](const ResumeInfo& info) { return info.local_state == ResumeInfo::RI_ERROR; }, 60000))
        << "resets so far: " << relay->resets() << "\n" << pendingTasks(loop, {id, beside});
    ResumeInfo info;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, info));
    EXPECT_EQ(ProjectVardo::ERR_IO, info.error);
    EXPECT_TRUE(info.given_up);
    EXPECT_EQ(kMiB, info.progress) << "what the server holds";
    EXPECT_GE(relay->resets(), static_cast<uint64_t>(TaskLifecycle::kMaxStalledFailures));
    ResumeInfo download;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(beside, download));
    EXPECT_NE(ResumeInfo::RI_ERROR, download.local_state) << "error " << download.error;
    // It stays failed: nothing schedules it again.
    const uint64_t resets = relay->resets();
    EXPECT_FALSE(loop.waitTask(
        id, [](const ResumeInfo& i) { return i.local_state != ResumeInfo::RI_ERROR; }, 3000));
    EXPECT_LE(relay->resets(), resets + 1);
    // Nor does its peer's cut-off and return (a site's reconnect), which
    // brings back the tasks that were merely cut off.
    loop.client().updateDisconnectedInfo(loop.peerId());
    loop.client().resumeAllInfoByPeerId(loop.peerId());
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, info));
    EXPECT_EQ(ResumeInfo::RI_ERROR, info.local_state) << "error " << info.error;
}

// An outage well past the half minute after which the queue shows it: the
// running transfers lose their connections, every task shows the lost
// connection within a bounded time without giving up, a download queued
// meanwhile too, and once the link is back all of them run again by
// themselves and arrive whole.
TEST(OutageRelay, TasksCutOffByALongOutageRunAgainByThemselves)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("down.bin"), 12 * kMiB, 71);
    e2e::writeRandomFile(loop.localPath("up.bin"), 8 * kMiB + 99, 72);
    e2e::writeRandomFile(loop.sharePath("late.bin"), 300 * 1024, 73);
    const uint64_t down = loop.download({"down.bin"}).front();
    const uint64_t up = loop.upload({"up.bin"}).front();
    ASSERT_TRUE(loop.waitTask(down, [](const ResumeInfo& i) { return i.progress >= kMiB; }, 30000))
        << pendingTasks(loop, {down, up});

    const auto outage_began = std::chrono::steady_clock::now();
    relay.setOutage(true);
    const uint64_t late = loop.download({"late.bin"}).front();
    const std::vector<uint64_t> ids = {down, up, late};
    for (uint64_t id : ids) {
        ASSERT_TRUE(loop.waitTask(
            id, [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; }, 45000))
            << "the outage is not shown:\n" << pendingTasks(loop, ids);
        ResumeInfo shown;
        ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, shown));
        EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, shown.error);
        EXPECT_FALSE(shown.given_up) << shown.path_from.c_str_utf8();
    }
    // The outage lasts well past the half minute that used to spend every
    // task's budget.
    std::this_thread::sleep_until(outage_began + std::chrono::seconds(45));
    relay.setOutage(false);

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << pendingTasks(loop, ids);
    ASSERT_EQ(3u, done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    EXPECT_EQ(e2e::sha256File(loop.sharePath("down.bin")), e2e::sha256File(loop.localPath("down.bin")));
    EXPECT_EQ(e2e::sha256File(loop.localPath("up.bin")), e2e::sha256File(loop.sharePath("up.bin")));
    EXPECT_EQ(e2e::sha256File(loop.sharePath("late.bin")), e2e::sha256File(loop.localPath("late.bin")));
}

// Tasks cut off by an outage wait for a round of connections that proves
// the link once it is good: until then their rows must say what they wait
// for. A cut-off task whose peer names no wait reads "Disconnected from the
// server. Please login again.", which asks the user for what the engine does
// by itself. Sampled every few milliseconds through the return: no such
// moment, and the tasks then arrive.
TEST(OutageRelay, ACutOffTaskNamesItsWaitThroughTheReturn)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("cut" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.sharePath(names.back()), 256 * 1024, 90 + i);
    }
    relay.setOutage(true);
    const std::vector<uint64_t> ids = loop.download(names);
    const auto readsAsLost = [&] {
        size_t lost = 0;
        const bool named = loop.client().getPeerWait(loop.peerId()) != PeerWait::NONE;
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (loop.client().getResumeInfoFromResumeId(id, info) && info.local_state == ResumeInfo::RI_ERROR &&
                info.error == ProjectVardo::ERR_CONNECTION_LOST && !info.given_up && !named)
                ++lost;
        }
        return lost;
    };
    for (uint64_t id : ids)
        ASSERT_TRUE(loop.waitTask(
            id, [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; }, 45000))
            << "the outage cut no task off:\n" << pendingTasks(loop, ids);
    relay.setOutage(false);
    const auto good = std::chrono::steady_clock::now();
    int spells = 0;
    double longest_ms = 0;
    std::chrono::steady_clock::time_point spell_began;
    bool in_spell = false;
    std::vector<ResumeInfo> done;
    while (std::chrono::steady_clock::now() - good < std::chrono::seconds(20) && !loop.waitDone(ids, done, 0)) {
        const bool lost = readsAsLost() > 0;
        const auto now = std::chrono::steady_clock::now();
        if (lost && !in_spell) {
            ++spells;
            spell_began = now;
        }
        if (in_spell)
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(now - spell_began).count());
        in_spell = lost;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(0, spells) << "cut-off tasks named no wait " << spells << " time(s) through the return, the longest "
                         << longest_ms << " ms";
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << pendingTasks(loop, ids);
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
}

// An upload cut off by a reset outage that lasts past the rounds after which
// its peer's waiting tasks are cut off, resumed once before it (so that the
// server has said what it holds) and cut just after a middlebox took bytes of
// it and lost them. From the break until the upload goes on, its row shows
// what the server last said it holds: never more than the server holds, and
// never less than that word. Once the link is good the upload goes on from
// the server's bytes, not from byte 0.
class OutageUpload : public testing::TestWithParam<Mode> {};

TEST_P(OutageUpload, ItsRowShowsWhatTheServerLastConfirmedAndItGoesOnFromThere)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    // The connection that carries the upload breaks once, some way in.
    options.reset_min = options.reset_max = 6 * kMiB;
    options.reset_counted = LinkRelay::kToServer;
    e2e::RelayedLoopback relayed(GetParam(), options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 32 * kMiB + 777;
    e2e::writeRandomFile(loop.localPath("up.bin"), size, 81);
    const uint64_t up = loop.upload({"up.bin"}).front();
    ASSERT_TRUE(Loopback::waitUntil([&] { return relay.forwarded(LinkRelay::kToServer) >= kMiB; }, 60000))
        << pendingTasks(loop, {up});
    // Only the connections open now break at the threshold.
    relay.setThresholds(false);

    const auto word = [](const ResumeInfo& info) {
        return std::min(FragmentManager(info.total, info.fragments).getProgress(), info.total);
    };
    ResumeInfo resumed;
    ASSERT_TRUE(loop.waitTask(
        up,
        [&](const ResumeInfo& i) {
            return i.local_state == ResumeInfo::RI_RUNNING && word(i) > 0 && i.progress > word(i) + 4 * kMiB;
        },
        60000))
        << "the upload did not go on from the server's word after its first break:\n"
        << pendingTasks(loop, {up});
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(up, resumed));
    const uint64_t confirmed = word(resumed);

    // A middlebox takes the upload's next bytes in, then the outage resets
    // every link: what it took never reaches the server.
    relay.holdEveryLink(LinkRelay::kToServer, static_cast<unsigned>(qm_test::scaledMs(3000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto outage_began = std::chrono::steady_clock::now();
    relay.setOutage(true);
    ASSERT_TRUE(loop.waitTask(
        up, [](const ResumeInfo& i) { return TaskLifecycle::pushAwaitsReceiversWord(i); }, 10000))
        << "the client did not see the push break:\n"
        << pendingTasks(loop, {up});

    uint64_t samples = 0;
    uint64_t last_shown = confirmed;
    uint64_t most_above = 0;  // the row above what the server holds, at most
    uint64_t most_back = 0;   // the row below what it showed before, at most
    bool cut_off = false;
    const auto sample = [&] {
        ResumeInfo now;
        uint64_t server_holds = 0;
        if (!loop.client().getResumeInfoFromResumeId(up, now) || !loop.serverTaskProgress(now.token, server_holds))
            return;
        if (!TaskLifecycle::pushAwaitsReceiversWord(now))
            return;  // the server's answer came: the upload goes on
        cut_off =
            cut_off || (now.local_state == ResumeInfo::RI_ERROR && now.error == ProjectVardo::ERR_CONNECTION_LOST);
        const uint64_t shown = TaskLifecycle::shownProgress(now);
        ++samples;
        if (shown > server_holds)
            most_above = std::max(most_above, shown - server_holds);
        if (shown < last_shown)
            most_back = std::max(most_back, last_shown - shown);
        last_shown = shown;
    };
    // At least 30 s, and past the cut-off of the peer's tasks.
    while (std::chrono::steady_clock::now() < outage_began + std::chrono::seconds(cut_off ? 30 : 60)) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(cut_off) << "the outage did not cut the upload off:\n" << pendingTasks(loop, {up});
    const uint64_t before = relay.forwarded(LinkRelay::kToServer);
    relay.setOutage(false);
    const auto good = std::chrono::steady_clock::now();
    // Until the server's answer lets the upload go on.
    ResumeInfo now;
    while (std::chrono::steady_clock::now() < good + std::chrono::seconds(30) &&
           loop.client().getResumeInfoFromResumeId(up, now) && TaskLifecycle::pushAwaitsReceiversWord(now)) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(samples, 100u) << "the row was hardly read through the outage";
    EXPECT_EQ(0u, most_above) << "the row showed up to " << most_above << " bytes more than the server held";
    EXPECT_EQ(0u, most_back) << "the row went back by up to " << most_back << " bytes (the server's word was "
                             << confirmed << ")";
    Loopback::waitUntil([&] { return relay.forwarded(LinkRelay::kToServer) > before + 256 * 1024; }, 60000);
    const double return_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - good).count();

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({up}, done, 90000)) << pendingTasks(loop, {up});
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.localPath("up.bin")), e2e::sha256File(loop.sharePath("up.bin")));
    const double carried = static_cast<double>(relay.forwarded(LinkRelay::kToServer)) / static_cast<double>(size);
    EXPECT_LE(carried, 1.10) << "the link carried " << carried << " x the file: sent again from byte 0";
    std::cout << "upload cut off by a 30-s reset outage, the server's word " << confirmed
              << " bytes before it; the link carried " << carried << " x the file; bytes again " << return_s
              << " s after the link was good\n";
}

INSTANTIATE_TEST_SUITE_P(OutageRelay, OutageUpload, testing::Values(kPlain, kTlsLz4),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

// The same outage through a proxy that closes each connection in order once
// it has the handshake request (it cannot reach its server), broken by
// moments of link that carry one connection each: the client cannot tell
// those closes from the server's refusals, so it keeps every seed the server
// may hold, and once the link is good every queued task runs by itself and
// arrives whole, with both ends agreeing on the seeds.
TEST(OutageRelay, ClosedInOrderByAProxyEveryTaskRunsOnceTheLinkIsGood)
{
    LinkRelay::Options options;
    options.bytes_per_s = 8 * kMiB;
    options.outage_closes_cleanly = true;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> downs, ups;
    for (int i = 0; i < 100; ++i) {
        const uint64_t size = 1 + static_cast<uint64_t>(i * 7919) % (64 * 1024);
        downs.push_back("d" + std::to_string(i));
        ups.push_back("u" + std::to_string(i));
        e2e::writeRandomFile(loop.sharePath(downs.back()), size, 300 + i);
        e2e::writeRandomFile(loop.localPath(ups.back()), size, 500 + i);
    }
    std::vector<uint64_t> ids = loop.download(downs);
    const std::vector<uint64_t> up_ids = loop.upload(ups);
    ids.insert(ids.end(), up_ids.begin(), up_ids.end());

    // The link goes down at once for a minute, with a moment of link every
    // 3 s that carries the next connection for half a second.
    relay.setOutage(true);
    const auto outage_ends = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < outage_ends) {
        relay.passInOutage(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        relay.passInOutage(0);
        relay.setOutage(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    const uint64_t closed = relay.outageResets();
    relay.setOutage(false);
    const auto good = std::chrono::steady_clock::now();

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000))
        << closed << " connections closed in the outage\n" << pendingTasks(loop, ids);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - good);
    ASSERT_EQ(ids.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : downs)
        EXPECT_EQ(e2e::sha256File(loop.sharePath(name)), e2e::sha256File(loop.localPath(name))) << name;
    for (const std::string& name : ups)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    EXPECT_GT(closed, 10u) << "the outage closed too few connections to test anything";
    EXPECT_EQ(0u, loop.seedsTheClientLost()) << "seeds the server holds that the client dropped";
    std::cout << "closed by a proxy: " << closed << " connections closed in the outage; every task done "
              << took.count() << " ms after the link was good\n";
}

// A download that holds part of its file gives up (the test takes the step
// its spent retry budget would) while no data connection to its peer works;
// the client's run ends with its peer cut off, and a later run over the same
// task store reconnects the peer and resumes what was cut off. The download
// that gave up stays failed with its temporary file untouched, while one
// that was only cut off arrives whole; the user's start then finishes the
// first from what it holds.
TEST(GiveUpAcrossARestart, AGivenUpDownloadStaysFailedAndOneCutOffComesBack)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 12 * kMiB;
    e2e::writeRandomFile(loop.sharePath("held.bin"), size, 61);
    e2e::writeRandomFile(loop.sharePath("cut.bin"), kMiB + 4321, 62);
    const uint64_t held = loop.download({"held.bin"}).front();
    ASSERT_TRUE(loop.waitTask(
        held, [](const ResumeInfo& i) { return i.progress >= kMiB && !i.temp_path.empty(); }, 30000))
        << pendingTasks(loop, {held});
    relay.setOutage(true);
    ASSERT_TRUE(loop.waitTask(
        held, [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; }, 90000))
        << pendingTasks(loop, {held});
    ASSERT_TRUE(TaskLifecycle(&loop.client())
                    .gaveUp(held, ProjectVardo::ERR_CONNECTION_LOST, "its connections kept breaking"));
    // Queued while no connection works: its budget untouched.
    const uint64_t cut = loop.download({"cut.bin"}).front();
    const std::vector<uint64_t> ids = {held, cut};

    // The run ends, and its site's disconnect leaves the peer's tasks cut off.
    loop.stopClient();
    loop.client().updateDisconnectedInfo(loop.peerId());
    ResumeInfo given_up;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(held, given_up));
    ASSERT_TRUE(given_up.given_up) << pendingTasks(loop, ids);
    const std::string temp = given_up.temp_path.c_str_utf8();
    const std::string temp_digest = e2e::sha256File(temp);
    ASSERT_NE("missing", temp_digest);

    relay.setOutage(false);
    ASSERT_TRUE(loop.startClient(30000));
    // The site's reconnect.
    loop.client().resumeAllInfoByPeerId(loop.peerId());
    loop.clientService().notifyNew(loop.peerId());
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({cut}, done, 60000)) << pendingTasks(loop, ids);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.sharePath("cut.bin")), e2e::sha256File(loop.localPath("cut.bin")));

    // Ahead of it in the list, the given-up download would have gone first.
    ResumeInfo after;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(held, after));
    EXPECT_EQ(ResumeInfo::RI_ERROR, after.local_state) << pendingTasks(loop, ids);
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, after.error);
    EXPECT_EQ(given_up.fragments, after.fragments);
    EXPECT_EQ(temp, after.temp_path.c_str_utf8());
    EXPECT_EQ(temp_digest, e2e::sha256File(temp));
    EXPECT_FALSE(e2e::fileExists(loop.localPath("held.bin")));

    const uint64_t sent_before = relay.forwarded(LinkRelay::kToClient);
    loop.resume(held);
    ASSERT_TRUE(loop.waitDone({held}, done, 60000)) << pendingTasks(loop, ids);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.sharePath("held.bin")), e2e::sha256File(loop.localPath("held.bin")));
    EXPECT_LT(relay.forwarded(LinkRelay::kToClient) - sent_before, size - kMiB / 2) << "not resumed from its holdings";
}

// The client learns of a broken download first and asks for the file again
// while the server's end of the link still looks alive: the server takes the
// pull for a new push on that same dead link, its push breaks before a byte
// reaches the client, and it waits for the client to ask again, which waits
// for the file. The client asks again once its receiving connections have
// sat quiet a while, and the file arrives whole.
TEST(ResetRelayLateServer, DownloadAskedAgainDuringTheBrokenPushArrivesWhole)
{
    LinkRelay::Options options;
    options.reset_min = options.reset_max = 3 * kMiB / 2;
    options.reset_counted = LinkRelay::kToClient;
    options.target_reset_delay_ms = 1500;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    const std::unique_ptr<LinkRelay>& relay = relayed.relay;
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("late.bin"), 4 * kMiB, 12);
    const std::vector<uint64_t> ids = loop.download({"late.bin"});
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << "resets so far: " << relay->resets() << "\n"
                                                  << pendingTasks(loop, ids);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_GE(relay->resets(), 2u);
    EXPECT_EQ(e2e::sha256File(loop.sharePath("late.bin")), e2e::sha256File(loop.localPath("late.bin")));
}

// The server's "done" reports for a burst of small uploads go into a report
// connection that a middlebox takes in and holds, then resets: the reports
// it held are sent again at once on the next report connection, so every
// upload is done long before the stalled-task watchdog would ask, and none
// is sent again or spends a refusal on it.
TEST(ReportRelay, DoneReportsLostWithTheirConnectionAreSentAgainAtOnce)
{
    for (const Mode& mode : {kPlain, kLz4}) {
        SCOPED_TRACE(mode.name);
        LinkRelay::Options options;
        options.hold_if = e2e::asksForReports;
        options.hold_direction = LinkRelay::kToClient;
        // Past the handshake's answer: the reports.
        options.hold_after = 100;
        options.hold_ms = 3000;
        options.hold_then_reset = true;
        e2e::RelayedLoopback relayed(mode, options, 3);
        Loopback& loop = *relayed.loop;
        ASSERT_TRUE(loop.connected());
        ::mkdir(loop.localPath("burst").c_str(), 0755);
        std::vector<std::string> names;
        for (int i = 0; i < 120; ++i) {
            names.push_back("burst/f" + std::to_string(i));
            e2e::writeRandomFile(loop.localPath(names.back()), 2048 + 37 * static_cast<uint64_t>(i),
                                 static_cast<uint32_t>(i + 11));
        }
        const auto queued = std::chrono::steady_clock::now();
        const std::vector<uint64_t> ids = loop.upload(names);
        std::vector<ResumeInfo> done;
        // Well short of the watchdog's minute.
        const bool all_done = loop.waitDone(ids, done, 25000);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - queued).count();
        EXPECT_GE(relayed.relay->resets(), 1u) << "the held report connection was never reset: the test shows nothing";
        ASSERT_TRUE(all_done) << "not every upload was done within 25 s";
        for (const ResumeInfo& info : done) {
            EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8();
            EXPECT_EQ(ProjectVardo::ERR_OK, info.error) << info.path_from.c_str_utf8();
        }
        // No file went twice (a task asked again, refused and sent anew).
        uint64_t file_bytes = 0;
        for (int i = 0; i < 120; ++i)
            file_bytes += 2048 + 37 * static_cast<uint64_t>(i);
        for (const std::string& name : names)
            EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
        EXPECT_LT(relayed.relay->forwarded(LinkRelay::kToServer), file_bytes + file_bytes / 4 + 256 * 1024)
            << "the uploads were sent more than once";
        std::cout << "[ report relay ] " << mode.name << ": 120 uploads done in " << took << " s, "
                  << relayed.relay->connections() << " connections\n";
    }
}


// A user's link that goes bad in a mix of ways, each step followed by a
// second of good link: R, every link reset and new ones reset once their
// request is in; H<n>, every answer a middlebox takes in for n seconds and
// then loses with the link (past the handshake's time-out for H41, within
// it for H20). 300 small tasks both ways run through it: every one is done
// whole, bytes move within 10 s of the link being good at the end, and
// while tasks wait with no byte moving, the peer says why they wait (once
// the handshake's time-out could tell it).
// QM_MIX_SCALE scales the plan's times and the handshake time-out with
// them (0.2 by default, to keep the test short; 1 is the mix as a user met it).
TEST(OutageMix, ResetsAndHeldAnswersEndWithEveryTaskDoneAndAQuickReturn)
{
    const char* scale_text = std::getenv("QM_MIX_SCALE");
    const double scale = scale_text && std::atof(scale_text) > 0 ? std::atof(scale_text) : 0.2;
    const auto scaled = [scale](double seconds) { return static_cast<int>(seconds * 1000 * scale); };
    LinkRelay::Options options;
    options.bytes_per_s = 2 * kMiB;
    options.one_way_delay_ms = 5;
    e2e::RelayedLoopback relayed(kPlain, options, 3, static_cast<unsigned>(scaled(30)));
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    // The application's part: a session the engine finds refused is checked
    // with the server, and made anew only where it was lost.
    loop.renewSessions();
    ::mkdir(loop.localPath("mix").c_str(), 0755);
    ::mkdir(loop.sharePath("mix").c_str(), 0755);
    std::vector<std::string> up_names;
    std::vector<std::string> down_names;
    uint64_t files_bytes = 0;
    for (int i = 0; i < 150; ++i) {
        const uint64_t size = 32 * 1024 + 4099 * static_cast<uint64_t>(i % 16);
        files_bytes += 2 * size;
        up_names.push_back("mix/u" + std::to_string(i));
        down_names.push_back("mix/d" + std::to_string(i));
        e2e::writeRandomFile(loop.localPath(up_names.back()), size, static_cast<uint32_t>(100 + i));
        e2e::writeRandomFile(loop.sharePath(down_names.back()), size, static_cast<uint32_t>(400 + i));
    }
    std::vector<uint64_t> ids = loop.upload(up_names);
    const std::vector<uint64_t> down_ids = loop.download(down_names);
    ids.insert(ids.end(), down_ids.begin(), down_ids.end());
    ASSERT_EQ(300u, ids.size());

    const auto carried = [&] { return relay.forwarded(LinkRelay::kToServer) + relay.forwarded(LinkRelay::kToClient); };
    const auto waiting = [&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (loop.client().getResumeInfoFromResumeId(id, info) && info.local_state == ResumeInfo::RI_WAITING)
                return true;
        }
        return false;
    };
    // Looked at while the plan runs: the longest time tasks waited with
    // no byte moving (less than a small file in a second) and the peer
    // naming no wait.
    double longest_unexplained_s = 0;
    std::chrono::steady_clock::time_point unexplained_since{};
    uint64_t last_bytes = carried();
    auto last_look = std::chrono::steady_clock::now();
    const auto look = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_look < std::chrono::seconds(1))
            return;
        const uint64_t bytes = carried();
        const bool quiet = bytes < last_bytes + 32 * 1024;
        last_bytes = bytes;
        last_look = now;
        if (quiet && waiting() && loop.client().getPeerWait(loop.peerId()) == PeerWait::NONE) {
            if (unexplained_since == std::chrono::steady_clock::time_point{})
                unexplained_since = now;
            longest_unexplained_s = std::max(
                longest_unexplained_s, std::chrono::duration<double>(now - unexplained_since).count());
        } else {
            unexplained_since = {};
        }
    };
    const auto during = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };

    const std::string plan = "R,H41,R,H20,R,R,H41,R,R,R";
    std::istringstream steps(plan);
    for (std::string step; std::getline(steps, step, ',');) {
        if (step == "R") {
            relay.setOutage(true);
            during(scaled(3));
            relay.setOutage(false);
        } else {
            const int ms = scaled(std::atof(step.c_str() + 1));
            relay.holdEveryLink(LinkRelay::kToClient, static_cast<unsigned>(ms));
            during(ms);
        }
        during(1000);
    }
    // The link is good from here on.
    const auto good = std::chrono::steady_clock::now();
    const uint64_t before = carried();
    std::vector<ResumeInfo> done;
    const auto all_left = [&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (loop.client().getResumeInfoFromResumeId(id, info))
                return false;
        }
        return true;
    };
    const bool returned = Loopback::waitUntil([&] { return carried() > before + 256 * 1024 || all_left(); }, 10000);
    const double return_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - good).count();
    EXPECT_TRUE(returned) << "no byte moved within 10 s after the mix ended";
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << pendingTasks(loop, ids);
    int whole = 0;
    for (const ResumeInfo& info : done)
        whole += info.local_state == ResumeInfo::RI_DONE ? 1 : 0;
    EXPECT_EQ(300, whole);
    for (size_t i = 0; i < up_names.size(); ++i) {
        EXPECT_EQ(e2e::sha256File(loop.localPath(up_names[i])), e2e::sha256File(loop.sharePath(up_names[i])));
        EXPECT_EQ(e2e::sha256File(loop.sharePath(down_names[i])), e2e::sha256File(loop.localPath(down_names[i])));
    }
    EXPECT_GE(relay.linksHeld(), 3u) << "the holds held no link: the test shows nothing";
    EXPECT_EQ(0u, loop.renewalCounts().renewed_held) << "a new session replaced one the server held";
    // A connection whose answers are held looks like a slow one until the
    // handshake's time-out; the peer publishes its wait once a second, the
    // looks are a second apart, and a busy machine adds one.
    EXPECT_LE(longest_unexplained_s, scaled(30) / 1000.0 + 3)
        << "tasks waited with no byte moving and no reason given";
    std::cout << "[ outage mix ] " << plan << " at " << scale << " of its times: " << whole
              << "/300 done; bytes again " << return_s << " s after the link was good; " << relay.linksHeld()
              << " links held; tasks waited without a reason at most " << longest_unexplained_s
              << " s; bytes on the link / the files' bytes: " << double(carried()) / double(files_bytes) << "\n";
}

}  // namespace
