// A second login while the first session's data connections are up, as the
// application logs a site in again (its peer reset, a new seed, the peer
// added and set again, its tasks resumed) with no removal of the peer first:
// the connections of the former session go, new ones present the new
// session's seeds, and every queued task runs and arrives whole.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "data_server.h"
#include "kavelin/transfer-types.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace {

struct Row {
    const char* name;
    e2e::Mode mode;
    bool upload;
    // The login resets the peer first, as the application's does after the
    // server refused the seed; without, the new seed is written straight
    // into the store, as a login on any other road does.
    bool reset = true;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"plain_download", {"plain", false, false}, false}, {"plain_upload", {"plain", false, false}, true},
    {"tls_download", {"tls", true, false}, false},       {"tls_upload", {"tls", true, false}, true},
    {"lz4_download", {"lz4", false, true}, false},       {"lz4_upload", {"lz4", false, true}, true},
    {"tls_lz4_upload", {"tls_lz4", true, true}, true},
    {"plain_download_no_reset", {"plain", false, false}, false, false},
    {"tls_upload_no_reset", {"tls", true, false}, true, false},
};

class SecondLogin : public testing::TestWithParam<Row> {};

TEST_P(SecondLogin, OnALivePeerEveryQueuedTaskStillRuns)
{
    const Row row = GetParam();
    LinkRelay::Options options;
    // Slow enough that the first session's connections are busy when the
    // second login comes.
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> names;
    uint64_t files_bytes = 0;
    for (int i = 0; i < 300; ++i) {
        names.push_back("f" + std::to_string(i));
        const uint64_t size = 1 + static_cast<uint64_t>(i * 7919) % (48 * 1024);
        files_bytes += size;
        e2e::writeRandomFile(row.upload ? loop.localPath(names.back()) : loop.sharePath(names.back()), size, 900 + i);
    }
    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);
    const uint64_t first_peer = loop.serverPeerId();
    // Some tasks are done and the connections busy with the next ones.
    size_t done_before = 0;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            done_before = 0;
            for (uint64_t id : ids) {
                ResumeInfo info;
                done_before += loop.client().getResumeInfoFromResumeId(id, info) ? 0 : 1;
            }
            return done_before >= 30;
        },
        60000))
        << "the first session moved too little";

    loop.logInAgain(row.reset);
    ASSERT_NE(first_peer, loop.serverPeerId()) << "the second login kept the first session";
    const auto logged_in = std::chrono::steady_clock::now();
    std::vector<ResumeInfo> done;
    // Well before the engine's watchdog (60 s) asks again for a task whose
    // done word went to the former session and was lost there.
    const bool all_done = loop.waitDone(ids, done, 40000);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - logged_in);
    std::string pending;
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (loop.client().getResumeInfoFromResumeId(id, info))
            pending += std::string(info.path_from.c_str_utf8()) + " state " + std::to_string(info.local_state) +
                       " error " + std::to_string(info.error) + "\n";
    }
    ASSERT_TRUE(all_done) << "after the second login, not done:\n" << pending;
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(row.upload ? loop.localPath(name) : loop.sharePath(name)),
                  e2e::sha256File(row.upload ? loop.sharePath(name) : loop.localPath(name)))
            << name;
    EXPECT_EQ(0u, loop.seedsTheClientLost()) << "seeds of the new session the client cannot present";
    // Nothing the former session's connections were carrying stays behind
    // once the server's claim window for that session passes.
    loop.letClaimWindowPass();
    auto leftovers = [&] {
        std::vector<std::string> left;
        for (const std::string& folder : {loop.localPath(""), loop.sharePath("")})
            for (const std::string& entry : e2e::listFolder(folder))
                if (entry.find(".vexofm") != std::string::npos)
                    left.push_back(folder + entry);
        return left;
    };
    Loopback::waitUntil([&] { return leftovers().empty(); }, 30000);
    for (const std::string& path : leftovers())
        ADD_FAILURE() << "temporary file left: " << path;
    const double ratio = double(relayed.relay->forwarded(LinkRelay::kToServer) +
                                relayed.relay->forwarded(LinkRelay::kToClient)) /
                         double(files_bytes);
    std::cout << row.name << ": " << done_before << " done before the second login, the other "
              << ids.size() - done_before << " " << took.count() << " ms after it; bytes on the link / the files' "
              << "bytes: " << ratio
              << " (to the server " << double(relayed.relay->forwarded(LinkRelay::kToServer)) / double(files_bytes)
              << ", to the client " << double(relayed.relay->forwarded(LinkRelay::kToClient)) / double(files_bytes)
              << ")\n";
    // The server keeps the former session's receipts: an upload goes on
    // from them (a receipt still under way there ends so that it can), and
    // one whose file is whole there is not sent again. Sent again from byte
    // 0 after the login, the files would cost some 1.8 times their bytes.
    if (row.upload) {
        EXPECT_LE(ratio, 1.10) << "uploads were sent again though the server held their bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SecondLogin, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A new session half way through one large file, by any road (a second
// login with the peer reset first or with the new seed alone, or the
// engine's renewal after the server lost the session), with the former
// session's connections broken. A download's received part is on the
// client's own disk: under a new token it goes on from its first missing
// byte. An upload's received part is the server's, kept under the former
// session's token: the upload asks for it under that token and goes on from
// what the server holds rather than from byte 0.
enum class Road { LoginWithReset, LoginWithSeedAlone, Renewal, LiveLoginWithReset, LiveLoginWithSeedAlone };

struct HalfWayRow {
    const char* name;
    e2e::Mode mode;
    Road road;
    bool upload = false;
    // The server restarted keeping its sessions before the transfer began:
    // the login must still replace the kept session of the same user.
    bool kept_restart_first = false;
};

void PrintTo(const HalfWayRow& row, std::ostream* os)
{
    *os << row.name;
}

const HalfWayRow kHalfWayRows[] = {
    {"plain_reset", {"plain", false, false}, Road::LoginWithReset},
    {"plain_no_reset", {"plain", false, false}, Road::LoginWithSeedAlone},
    {"tls_lz4_reset", {"tls_lz4", true, true}, Road::LoginWithReset},
    {"plain_renewal", {"plain", false, false}, Road::Renewal},
    // A renewal comes only where the server lost the session, and its
    // receipts with it: an upload then begins again from byte 0, rightly.
    {"plain_upload_reset", {"plain", false, false}, Road::LoginWithReset, true},
    {"plain_upload_no_reset", {"plain", false, false}, Road::LoginWithSeedAlone, true},
    {"tls_lz4_upload_reset", {"tls_lz4", true, true}, Road::LoginWithReset, true},
    // The login comes while the upload runs: the server may still be
    // receiving it on the former session's connection when the new session
    // asks for it, and ends that receipt so that the task goes on.
    {"plain_upload_live_reset", {"plain", false, false}, Road::LiveLoginWithReset, true},
    {"tls_upload_live_no_reset", {"tls", true, false}, Road::LiveLoginWithSeedAlone, true},
    {"plain_upload_no_reset_after_kept_restart", {"plain", false, false}, Road::LoginWithSeedAlone, true, true},
    {"plain_upload_reset_after_kept_restart", {"plain", false, false}, Road::LoginWithReset, true, true},
};

class NewSessionHalfWay : public testing::TestWithParam<HalfWayRow> {};

TEST_P(NewSessionHalfWay, ATransferGoesOnFromTheBytesHeld)
{
    const HalfWayRow row = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    if (row.kept_restart_first) {
        ASSERT_TRUE(loop.restartServer(200, 60000, Loopback::Restart::SessionsKept))
            << "no working session after the restart that kept the sessions";
    }
    const uint64_t size = 12 * 1024 * 1024;
    // Random bytes: compressed links carry about the file's size too.
    const std::string source = row.upload ? loop.localPath("big") : loop.sharePath("big");
    const std::string destination = row.upload ? loop.sharePath("big") : loop.localPath("big");
    e2e::writeRandomFile(source, size, 8611);
    auto link_bytes = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    const uint64_t before = link_bytes();
    const std::vector<uint64_t> ids = row.upload ? loop.upload({"big"}) : loop.download({"big"});
    ASSERT_TRUE(loop.waitTask(ids[0], [&](const ResumeInfo& info) { return info.progress >= size / 3; }, 60000))
        << "the transfer did not get a third of the way";

    if (row.road == Road::Renewal) {
        // The server's new run knows no session: the engine finds its seeds
        // refused, and the application's renewal makes a new one.
        loop.renewSessions();
        ASSERT_TRUE(loop.restartServer(200, 60000, Loopback::Restart::SessionsLost))
            << "no working session after the restart";
        ASSERT_EQ(1u, loop.renewalCounts().renewals);
    } else if (row.road == Road::LiveLoginWithReset || row.road == Road::LiveLoginWithSeedAlone) {
        loop.logInAgain(row.road == Road::LiveLoginWithReset);
    } else {
        // The link breaks first, and the login comes while the download is
        // cut off (a connection still receiving would write its part back).
        relayed.relay->setOutage(true);
        ASSERT_TRUE(loop.waitTask(
            ids[0], [](const ResumeInfo& info) { return info.local_state != ResumeInfo::RI_RUNNING; }, 30000))
            << "the transfer was not cut off by the outage";
        loop.logInAgain(row.road == Road::LoginWithReset);
        relayed.relay->setOutage(false);
    }
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << "the transfer did not end in the new session";
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(source), e2e::sha256File(destination));
    const double ratio = static_cast<double>(link_bytes() - before) / static_cast<double>(size);
    std::cout << row.name << ": bytes on the link / file bytes " << ratio << "\n";
    // Sent again from byte 0, it would be 1.3 or more.
    EXPECT_LE(ratio, 1.10) << "the file was sent again from an earlier byte than its receiver held";
}

INSTANTIATE_TEST_SUITE_P(Modes, NewSessionHalfWay, testing::ValuesIn(kHalfWayRows),
                         [](const testing::TestParamInfo<HalfWayRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The server put an upload's file in place under the former session, but
// its done word went out on that session's report connection, which a
// middlebox held and the second login left: the new session learns that the
// file is whole and the task ends done, without a byte of it sent again.
struct HeldWordRow {
    const char* name;
    e2e::Mode mode;
    bool reset;
};

void PrintTo(const HeldWordRow& row, std::ostream* os)
{
    *os << row.name;
}

const HeldWordRow kHeldWordRows[] = {
    {"plain_reset", {"plain", false, false}, true},
    {"plain_no_reset", {"plain", false, false}, false},
    {"tls_lz4_reset", {"tls_lz4", true, true}, true},
};

class DoneWordOfTheFormerSession : public testing::TestWithParam<HeldWordRow> {};

TEST_P(DoneWordOfTheFormerSession, AWholeFileIsNotSentAgain)
{
    const HeldWordRow row = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    // Every report connection of the session: the done word takes none.
    ASSERT_GT(relayed.holdReportConnections(30000, 120000), 0u) << "no report connection came up";
    const uint64_t size = 3 * 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("big"), size, 8612);
    const std::string digest = e2e::sha256File(loop.localPath("big"));
    auto link_bytes = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    const uint64_t before = link_bytes();
    const std::vector<uint64_t> ids = loop.upload({"big"});
    ASSERT_TRUE(Loopback::waitUntil(
        [&] { return e2e::fileExists(loop.sharePath("big")) && e2e::sha256File(loop.sharePath("big")) == digest; },
        60000))
        << "the server did not put the file in place";
    ResumeInfo waiting;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(ids[0], waiting)) << "the done word was not held";

    loop.logInAgain(row.reset);
    std::vector<ResumeInfo> done;
    // Well before the engine's watchdog (60 s) would ask again.
    ASSERT_TRUE(loop.waitDone(ids, done, 40000)) << "the task did not end in the new session";
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(digest, e2e::sha256File(loop.sharePath("big")));
    const double ratio = static_cast<double>(link_bytes() - before) / static_cast<double>(size);
    std::cout << row.name << ": bytes on the link / file bytes " << ratio << "\n";
    EXPECT_LE(ratio, 1.10) << "the whole file was sent again";
}

INSTANTIATE_TEST_SUITE_P(Modes, DoneWordOfTheFormerSession, testing::ValuesIn(kHeldWordRows),
                         [](const testing::TestParamInfo<HeldWordRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What a replaced session received is the server's to release once no
// client will claim it: an upload half way whose client never asks again
// (paused before the second login) leaves no temporary file at the server
// once the claim window passes, the session that replaced it ends or the
// server stops. A file completed before is not touched.
enum class Release { WindowPasses, ReplacingSessionEnds, ServerStops };

struct ReleaseRow {
    const char* name;
    Release road;
};

void PrintTo(const ReleaseRow& row, std::ostream* os)
{
    *os << row.name;
}

const ReleaseRow kReleaseRows[] = {
    {"window_passes", Release::WindowPasses},
    {"replacing_session_ends", Release::ReplacingSessionEnds},
    {"server_stops", Release::ServerStops},
};

std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& entry : e2e::listFolder(folder))
        if (entry.find(".vexofm") != std::string::npos)
            found.push_back(folder + "/" + entry);
    return found;
}

class ReplacedSession : public testing::TestWithParam<ReleaseRow> {};

TEST_P(ReplacedSession, ReleasesWhatNoClientClaimed)
{
    const ReleaseRow row = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed({"plain", false, false}, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.localPath("whole"), 64 * 1024, 31);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(loop.upload({"whole"}), done, 60000)) << "the small upload did not end";
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    const std::string whole_digest = e2e::sha256File(loop.localPath("whole"));

    // Large beside what the link and the sockets hold: paused a quarter of
    // the way, most of it has not left the client.
    const uint64_t size = 32 * 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("big"), size, 8612);
    const std::vector<uint64_t> ids = loop.upload({"big"});
    ASSERT_TRUE(loop.waitTask(ids[0], [&](const ResumeInfo& info) { return info.progress >= size / 4; }, 60000))
        << "the upload did not get a quarter of the way";
    loop.pause(ids[0]);
    ASSERT_TRUE(loop.waitTask(ids[0], [](const ResumeInfo& info) { return info.local_state == ResumeInfo::RI_PAUSED; },
                              30000))
        << "the upload was not paused";
    ASSERT_FALSE(temporaryFiles(loop.sharePath("")).empty()) << "the server holds no part of the upload";

    const uint64_t former = loop.serverPeerId();
    loop.logInAgain(true);
    ASSERT_TRUE(loop.waitReady(30000)) << "the new session's data connections did not become ready";
    // The client closed the former session's connections: it left it.
    ASSERT_TRUE(Loopback::waitUntil([&] { return loop.server().Service().countDataConnections(former) == 0; }, 30000))
        << "the server still carries connections of the former session";
    // Within the window the part stays for the new session to claim.
    EXPECT_FALSE(temporaryFiles(loop.sharePath("")).empty()) << "the part went before any window passed";

    const std::vector<std::string> held = temporaryFiles(loop.sharePath(""));
    // The window's road: the replacing session holds a receipt of its own,
    // cut off by an outage (not under way), which is not the former's to
    // release.
    const uint64_t second_size = 16 * 1024 * 1024;
    std::vector<uint64_t> second;
    ResumeInfo second_task;
    if (row.road == Release::WindowPasses) {
        e2e::writeRandomFile(loop.localPath("second"), second_size, 33);
        second = loop.upload({"second"});
        ASSERT_TRUE(loop.waitTask(second[0], [&](const ResumeInfo& info) { return info.progress >= second_size / 4; },
                                  60000))
            << "the new session's upload did not get a quarter of the way";
        ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(second[0], second_task));
        relayed.relay->setOutage(true);
        ASSERT_TRUE(Loopback::waitUntil(
            [&] {
                int state = ResumeInfo::RI_RUNNING;
                loop.server().Store().lookAtTaskOfToken(second_task.token,
                                                        [&](const ResumeInfo& info) { state = info.local_state; });
                return state != ResumeInfo::RI_RUNNING;
            },
            30000))
            << "the new session's receipt still runs in the outage";
    }

    switch (row.road) {
    case Release::WindowPasses:
        loop.letClaimWindowPass();
        break;
    case Release::ReplacingSessionEnds:
        loop.logOut();
        break;
    case Release::ServerStops:
        loop.server().Stop();
        break;
    }
    auto left = [&] {
        std::vector<std::string> found;
        for (const std::string& path : held)
            if (e2e::fileExists(path))
                found.push_back(path);
        return found;
    };
    Loopback::waitUntil([&] { return left().empty(); }, 30000);
    for (const std::string& path : left())
        ADD_FAILURE() << "temporary file of the former session left at the server: " << path;
    EXPECT_EQ(whole_digest, e2e::sha256File(loop.sharePath("whole"))) << "a completed file was touched";
    if (row.road == Release::WindowPasses) {
        // The session that replaced it goes on from what it holds.
        EXPECT_TRUE(loop.server().Store().lookAtTaskOfToken(second_task.token, [](const ResumeInfo&) {}))
            << "the replacing session's receipt was released too";
        relayed.relay->setOutage(false);
        ASSERT_TRUE(loop.waitDone(second, done, 90000)) << "the new session's upload did not end";
        EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
        EXPECT_EQ(e2e::sha256File(loop.localPath("second")), e2e::sha256File(loop.sharePath("second")));
    } else {
        for (const std::string& path : temporaryFiles(loop.sharePath("")))
            ADD_FAILURE() << "temporary file left at the server: " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, ReplacedSession, testing::ValuesIn(kReleaseRows),
                         [](const testing::TestParamInfo<ReleaseRow>& info) { return std::string(info.param.name); });

// An upload the new session claimed (it asked under its token after the
// second login) is the new session's: the release of the session it came
// from does not touch it, and it completes from the bytes held.
TEST(ReplacedSessionClaimed, ReleaseOfTheFormerSessionLeavesTheClaimedUpload)
{
    LinkRelay::Options options;
    options.bytes_per_s = 2 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed({"plain", false, false}, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 16 * 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("big"), size, 8613);
    auto link_bytes = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    const uint64_t before = link_bytes();
    const std::vector<uint64_t> ids = loop.upload({"big"});
    ASSERT_TRUE(loop.waitTask(ids[0], [&](const ResumeInfo& info) { return info.progress >= size / 4; }, 60000))
        << "the upload did not get a quarter of the way";
    relayed.relay->setOutage(true);
    ASSERT_TRUE(loop.waitTask(
        ids[0], [](const ResumeInfo& info) { return info.local_state != ResumeInfo::RI_RUNNING; }, 30000))
        << "the upload was not cut off by the outage";
    const uint64_t former_seed = loop.seed();
    loop.logInAgain(true);
    relayed.relay->setOutage(false);
    ResumeInfo task;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(ids[0], task));
    ASSERT_NE(0u, task.token) << "the upload kept no token to ask under";
    // The new session claims the part as the upload asks under its token.
    uint64_t owner = 0;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            owner = 0;
            loop.server().Store().lookAtTaskOfToken(task.token, [&](const ResumeInfo& info) { owner = info.peer_id; });
            return owner == loop.serverPeerId();
        },
        30000))
        << "the new session did not claim the upload (its server task is peer " << owner << "'s)";
    loop.letClaimWindowPass();
    EXPECT_TRUE(Loopback::waitUntil([&] { return !loop.server().KeptForClaim(former_seed); }, 30000))
        << "what the former session received was not released";
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << "the upload did not end";
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.localPath("big")), e2e::sha256File(loop.sharePath("big")));
    const double ratio = static_cast<double>(link_bytes() - before) / static_cast<double>(size);
    EXPECT_LE(ratio, 1.10) << "the upload was sent again from an earlier byte than the server held";
    EXPECT_TRUE(temporaryFiles(loop.sharePath("")).empty());
}


// A login of the same account whose session the client did not take (a
// renewal that came late and was closed at once) replaced the session in
// use only on paper: its end, while an outage leaves the session in use
// without connections, does not release what that session received, nor
// does the claim window's end while the session carries connections. An
// upload the user paused half way there goes on from the bytes held.
TEST(ReplacedSessionInUse, KeepsWhatItReceived)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed({"plain", false, false}, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 32 * 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("big"), size, 8614);
    auto link_bytes = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    const uint64_t before = link_bytes();
    const std::vector<uint64_t> ids = loop.upload({"big"});
    ASSERT_TRUE(loop.waitTask(ids[0], [&](const ResumeInfo& info) { return info.progress >= size / 4; }, 60000))
        << "the upload did not get a quarter of the way";
    loop.pause(ids[0]);
    ASSERT_TRUE(loop.waitTask(ids[0], [](const ResumeInfo& info) { return info.local_state == ResumeInfo::RI_PAUSED; },
                              30000))
        << "the upload was not paused";

    relayed.relay->setOutage(true);
    const uint64_t in_use = loop.serverPeerId();
    ASSERT_TRUE(
        Loopback::waitUntil([&] { return loop.server().Service().countDataConnections(in_use) == 0; }, 30000))
        << "the outage left the server connections of the session";
    // Another login of the account, closed at once.
    const uint64_t untaken = loop.seed() ^ 0x5a5a5a5a5a5a5a5aULL;
    loop.server().AddSession(untaken, "alice");
    loop.server().EndSession(untaken);
    relayed.relay->setOutage(false);
    ASSERT_TRUE(loop.waitReady(30000)) << "the session in use carries no connections again";
    ASSERT_TRUE(Loopback::waitUntil([&] { return loop.server().Service().countDataConnections(in_use) > 0; }, 30000))
        << "the server carries no connections of the session in use again";
    // Its window passes while it carries connections: looked at, and kept.
    const uint64_t looks = loop.server().ReleaseLooks();
    loop.letClaimWindowPass();
    ASSERT_TRUE(Loopback::waitUntil([&] { return loop.server().ReleaseLooks() > looks; }, 30000))
        << "the server did not look at the session at its window's end";
    loop.resume(ids[0]);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << "the upload did not end";
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.localPath("big")), e2e::sha256File(loop.sharePath("big")));
    const double ratio = static_cast<double>(link_bytes() - before) / static_cast<double>(size);
    EXPECT_LE(ratio, 1.10) << "the upload was sent again from an earlier byte than the server held";
}

}  // namespace

namespace {

// Client A pauses an upload half way and logs in again; client B, another
// computer, logs in to the same account; A resumes. B's login is not A's:
// A's sessions stay as A left them, and the upload goes on in A's second
// session from the bytes the server holds, token and all.
class TwoClientsOfOneAccount : public testing::TestWithParam<bool> {};

TEST_P(TwoClientsOfOneAccount, APausedUploadGoesOnFromTheServersBytes)
{
    const bool reset = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    e2e::RelayedLoopback relayed({"plain", false, false}, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 24 * 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("big"), size, 8613);
    const std::vector<uint64_t> ids = loop.upload({"big"});
    ASSERT_TRUE(loop.waitTask(ids[0], [&](const ResumeInfo& info) { return info.progress >= size / 3; }, 60000))
        << "the upload did not get a third of the way";
    loop.pause(ids[0]);
    ResumeInfo paused;
    ASSERT_TRUE(loop.waitTask(ids[0], [](const ResumeInfo& info) { return info.local_state == ResumeInfo::RI_PAUSED; },
                              30000))
        << "the upload was not paused";
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(ids[0], paused));
    uint64_t held = 0;
    ASSERT_TRUE(Loopback::waitUntil([&] { return loop.serverTaskProgress(paused.token, held) && held > 0; }, 30000))
        << "the server holds nothing of the upload";

    const uint64_t first_seed = loop.seed();
    loop.logInAgain(reset);
    ASSERT_TRUE(loop.waitReady(30000)) << "A's second session's data connections did not become ready";
    const uint64_t b_seed = loop.seed() ^ 0x0f0f0f0f0f0f0f0fULL;
    loop.server().AddSession(b_seed, "alice", "computer-b");
    EXPECT_TRUE(loop.server().KeptForClaim(first_seed)) << "A's second login did not replace its first session";
    EXPECT_FALSE(loop.server().KeptForClaim(loop.seed())) << "B's login replaced A's session";
    EXPECT_FALSE(loop.server().KeptForClaim(b_seed));

    const uint64_t sent_before = relayed.relay->forwarded(LinkRelay::kToServer);
    loop.resume(ids[0]);
    bool token_kept = true;
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            ResumeInfo now;
            if (!loop.client().getResumeInfoFromResumeId(ids[0], now))
                return true;
            if (now.token != 0 && now.token != paused.token)
                token_kept = false;
            return false;
        },
        120000))
        << "the upload did not end";
    ASSERT_TRUE(loop.waitDone(ids, done, 10000));
    ASSERT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.localPath("big")), e2e::sha256File(loop.sharePath("big")));
    EXPECT_TRUE(token_kept) << "the upload was started again under a new token";
    const uint64_t sent_after = relayed.relay->forwarded(LinkRelay::kToServer) - sent_before;
    std::cout << (reset ? "reset" : "no_reset") << ": held " << held << ", sent after the resume " << sent_after
              << " of " << size << "\n";
    EXPECT_LE(sent_after, size - held + 1024 * 1024) << "bytes the server held were sent again";
}

INSTANTIATE_TEST_SUITE_P(Logins, TwoClientsOfOneAccount, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "reset" : "no_reset");
                         });

}  // namespace
