// A server's restart under a client with tasks in flight, the engine alone
// with the application's session renewer (the user does nothing): a run
// that keeps the sessions goes on with the seeds the client presents, and
// one that lost them gives a working session soon after it is up, also
// when a proxy's long outage just before made the asks wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/session-renewal.h"
#include "kavelin/transfer-types.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace {

typedef std::chrono::steady_clock Clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Tasks {
    std::vector<std::string> names;
    std::vector<uint64_t> ids;
    std::vector<bool> up;
};

// Uploads and downloads of a few KiB to a few hundred, every other one up.
Tasks queueTasks(Loopback& loop, int count)
{
    Tasks tasks;
    std::vector<std::string> ups, downs;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        const uint64_t size = 1 + static_cast<uint64_t>(i * 7919) % (256 * 1024);
        const bool up = i % 2 == 0;
        e2e::writeRandomFile(up ? loop.localPath(name) : loop.sharePath(name), size, 300 + i);
        (up ? ups : downs).push_back(name);
    }
    for (uint64_t id : loop.upload(ups))
        tasks.ids.push_back(id);
    for (uint64_t id : loop.download(downs))
        tasks.ids.push_back(id);
    tasks.names = ups;
    tasks.names.insert(tasks.names.end(), downs.begin(), downs.end());
    tasks.up.assign(ups.size(), true);
    tasks.up.resize(tasks.names.size(), false);
    return tasks;
}

size_t countLeft(Loopback& loop, const std::vector<uint64_t>& ids)
{
    size_t left = 0;
    for (uint64_t id : ids) {
        ResumeInfo info;
        left += loop.client().getResumeInfoFromResumeId(id, info) ? 1 : 0;
    }
    return left;
}

// Whether 20 of the tasks were done within a minute: the transfers are
// under way before a fault comes.
bool someAreDone(Loopback& loop, const Tasks& tasks)
{
    return Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000);
}

void expectAllDoneWhole(Loopback& loop, const Tasks& tasks, int timeout_ms, const char* after)
{
    std::vector<ResumeInfo> done;
    const Clock::time_point start = Clock::now();
    const bool all_done = loop.waitDone(tasks.ids, done, timeout_ms);
    std::string pending;
    for (uint64_t id : tasks.ids) {
        ResumeInfo info;
        if (loop.client().getResumeInfoFromResumeId(id, info))
            pending += std::string(info.path_from.c_str_utf8()) + " state " + std::to_string(info.local_state) +
                       " error " + std::to_string(info.error) + "\n";
    }
    ASSERT_TRUE(all_done) << "not done " << timeout_ms << " ms " << after << ":\n" << pending;
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (size_t i = 0; i < tasks.names.size(); ++i) {
        const std::string& name = tasks.names[i];
        EXPECT_EQ(e2e::sha256File(tasks.up[i] ? loop.localPath(name) : loop.sharePath(name)),
                  e2e::sha256File(tasks.up[i] ? loop.sharePath(name) : loop.localPath(name)))
            << name;
    }
    std::cout << "every task done " << msSince(start) << " ms " << after << "\n";
}

LinkRelay::Options slowLink()
{
    LinkRelay::Options options;
    // Slow enough that tasks are in flight when the server goes.
    options.bytes_per_s = 2 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    return options;
}

// Short outages that reset every data connection: each round of new ones
// takes the session's next transfer seeds, so the client stands well past
// the first of them, as after a while of use.
void spendSeeds(e2e::RelayedLoopback& relayed, int outages)
{
    for (int i = 0; i < outages; ++i) {
        relayed.relay->setOutage(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        relayed.relay->setOutage(false);
        ASSERT_TRUE(relayed.loop->waitReady(15000)) << "no working connections after outage " << i;
    }
}

struct Row {
    e2e::Mode mode;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.mode.name;
}

class ServerRestart : public testing::TestWithParam<Row> {};

// The new run goes on in the session's transfer seeds where the old one
// stood: the client's next seeds are placed at once, with no new session.
TEST(ServerRestartKeepingSessions, EveryTaskGoesOnWithTheSameSession)
{
    e2e::RelayedLoopback relayed(e2e::Mode{"tls_lz4", true, true}, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    spendSeeds(relayed, 8);
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(someAreDone(loop, tasks)) << "too little moved before the restart";
    const uint64_t seed = loop.seed();

    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(loop.restartServer(500, 10000, Loopback::Restart::SessionsKept))
        << "no working session within 10 s of the server's new run";
    std::cout << "working session " << msSince(restarted) << " ms after the restart began\n";
    expectAllDoneWhole(loop, tasks, 60000, "after the restart");
    EXPECT_EQ(seed, loop.seed()) << "a new session for a session the server kept";
    EXPECT_EQ(0u, loop.renewalCounts().renewals);
}

// A restart that lost the sessions, with the user doing nothing: the
// engine finds every seed refused, the renewer hears the session is gone
// and makes a new one, and the tasks go on in it.
TEST_P(ServerRestart, LosingTheSessionsAWorkingSessionComesBackWithinTenSeconds)
{
    e2e::RelayedLoopback relayed(GetParam().mode, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(someAreDone(loop, tasks)) << "too little moved before the restart";
    const uint64_t seed = loop.seed();

    const int down_ms = 500;
    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(loop.restartServer(down_ms, 10000 + down_ms, Loopback::Restart::SessionsLost))
        << "no working session within 10 s of the server's new run";
    std::cout << "working session " << msSince(restarted) << " ms after the restart began\n";
    EXPECT_NE(seed, loop.seed());
    expectAllDoneWhole(loop, tasks, 60000, "after the restart");
}

// As above, a while after a proxy's long outage whose closes the server
// said were the link's (the asks' wait grew with it): the wait it left
// does not hold the question back once the link has worked again.
TEST(ServerRestartAfterAnOutage, LosingTheSessionsASessionComesBackWithinTenSeconds)
{
    e2e::RelayedLoopback relayed(e2e::Mode{"tls_lz4", true, true}, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    relayed.relay->setOutageClosesCleanly(true);
    relayed.relay->setOutage(true);
    // Asks at about 0, 10 and 30 s into it, each answered "held": the
    // next would wait 40 s.
    std::this_thread::sleep_for(std::chrono::seconds(35));
    relayed.relay->setOutage(false);
    ASSERT_TRUE(loop.waitReady(20000)) << "no working connections after the outage";
    ASSERT_GE(loop.renewalCounts().held, 3u) << "the outage was not asked about as expected";
    EXPECT_EQ(0u, loop.renewalCounts().renewals) << "a renewal for a proxy's closes";
    // The link works a while (a little over the renewal's quiet stretch).
    static_assert(SessionRenewal::kQuietSeconds < 12, "the link works longer than the quiet stretch");
    std::this_thread::sleep_for(std::chrono::seconds(12));
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(someAreDone(loop, tasks)) << "too little moved before the restart";
    const uint64_t seed = loop.seed();

    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(loop.restartServer(500, 10000, Loopback::Restart::SessionsLost))
        << "no working session within 10 s of the server's new run";
    std::cout << "working session " << msSince(restarted) << " ms after the restart began\n";
    EXPECT_NE(seed, loop.seed());
    expectAllDoneWhole(loop, tasks, 60000, "after the restart");
}

// As above, but the server goes right as the outage ends, before the link
// has worked a moment: the closes of its new run go on from the outage's,
// and the data side cannot tell them apart, so the engine's asks keep the
// back-off the outage's "held" words left. The application learns of the
// restart itself, its control connections ending with the server's run,
// and checks the session once the server is back: the wait the outage left
// in the engine must not hold back the new session's connections.
TEST(ServerRestartRightAfterAnOutage, LosingTheSessionsASessionComesBackWithinTenSeconds)
{
    e2e::RelayedLoopback relayed(e2e::Mode{"tls_lz4", true, true}, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    loop.renewerSeesRestarts();
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(someAreDone(loop, tasks)) << "too little moved before the outage";
    relayed.relay->setOutageClosesCleanly(true);
    relayed.relay->setOutage(true);
    // Asks at about 0, 10 and 30 s into it, each answered "held": the
    // next would wait 40 s.
    std::this_thread::sleep_for(std::chrono::seconds(35));
    ASSERT_GE(loop.renewalCounts().held, 3u) << "the outage was not asked about as expected";
    relayed.relay->setOutage(false);
    const uint64_t seed = loop.seed();

    const Clock::time_point restarted = Clock::now();
    ASSERT_TRUE(loop.restartServer(500, 10500, Loopback::Restart::SessionsLost))
        << "no working session within 10 s of the server's new run";
    std::cout << "working session " << msSince(restarted) << " ms after the restart began\n";
    EXPECT_NE(seed, loop.seed());
    expectAllDoneWhole(loop, tasks, 60000, "after the restart");
}

// Large transfers half way when the server restarts keeping its sessions:
// the new run knows the session but none of the tasks the former run
// served. A download's bytes are on the client's disk, so it goes on from
// them under a task the new run makes afresh; its bytes move again within
// 10 s of the new run and the link carries each byte about once. An
// upload's receipt went with the former run's records, so it begins again
// (only its return and its digest are asked of it). The server's refusal
// of a former run's token travels on a report connection: where a
// middlebox held the client's report connection, its end included, across
// the restart (40 s, then reset), the transfers must not wait for it.
struct KeptRow {
    const char* name;
    e2e::Mode mode;
    bool upload;
    bool report_held = false;
};

void PrintTo(const KeptRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServerRestartKeepingSessionsHalfWay : public testing::TestWithParam<KeptRow> {};

TEST_P(ServerRestartKeepingSessionsHalfWay, BytesMoveAgainWithinTenSecondsFromWhatIsHeld)
{
    const KeptRow row = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 4 * 1024 * 1024;
    options.one_way_delay_ms = 2;
    // A slot beside the large transfers for the small uploads below.
    e2e::RelayedLoopback relayed(row.mode, options, 4);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    const uint64_t size = 16 * 1024 * 1024;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back("big" + std::to_string(i));
        // Random bytes: a compressed link carries about the file's size too.
        e2e::writeRandomFile(row.upload ? loop.localPath(names.back()) : loop.sharePath(names.back()), size,
                             8700 + i);
    }
    auto link_bytes = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    const uint64_t before = link_bytes();
    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);
    auto progress_of = [&](uint64_t id) {
        ResumeInfo info;
        return loop.client().getResumeInfoFromResumeId(id, info) ? info.progress : size;
    };
    // Every transfer under way, none near its end.
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            uint64_t least = size;
            for (uint64_t id : ids)
                least = std::min(least, progress_of(id));
            return least >= 512 * 1024;
        },
        60000))
        << "the transfers were not all under way";
    const uint64_t seed = loop.seed();
    std::vector<uint64_t> small_ids;
    size_t held_links = 0;
    if (row.report_held) {
        // A middlebox takes in what the server says on the report
        // connection from now on, its end included: the connection stays
        // open at the client through the restart.
        held_links = relayed.holdReportConnections(10000, 40000);
        ASSERT_GT(held_links, 0u) << "no report connection";
        // Small uploads the server puts in place: their done words are
        // the held bytes the end of the link waits behind.
        std::vector<std::string> small;
        for (int i = 0; i < 3; ++i) {
            small.push_back("small" + std::to_string(i));
            e2e::writeRandomFile(loop.localPath(small.back()), 64 * 1024, 8800 + i);
            names.push_back(small.back());
        }
        small_ids = loop.upload(small);
        ASSERT_TRUE(Loopback::waitUntil(
            [&] {
                for (const std::string& name : small)
                    if (!e2e::fileExists(loop.sharePath(name)))
                        return false;
                return true;
            },
            30000))
            << "the server did not put the small uploads in place";
    }

    // The return is counted from the moment the new run listens with the
    // sessions kept.
    const int down_ms = 500;
    bool ready = false;
    const uint64_t runs = loop.serverRuns();
    const Clock::time_point restart_began = Clock::now();
    std::thread restart(
        [&] { ready = loop.restartServer(down_ms, 30000, Loopback::Restart::SessionsKept); });
    const bool new_run_up = Loopback::waitUntil([&] { return loop.serverRuns() > runs; }, 30000);
    const Clock::time_point new_run = Clock::now();
    // Each transfer's own bytes move again: its progress grows from the
    // least it showed since the former run's connections closed (their
    // last bytes may still drain into the client; an upload begun again
    // shows 0 first).
    uint64_t last_old_link = 0;
    for (const LinkRelay::LinkStats& link : relayed.relay->links())
        last_old_link = std::max(last_old_link, link.id);
    const bool old_links_closed = Loopback::waitUntil(
        [&] {
            size_t open = 0;
            for (const LinkRelay::LinkStats& link : relayed.relay->links())
                open += link.id <= last_old_link && link.closed_us == 0 ? 1 : 0;
            // A held link stays open until its hold ends.
            return open <= held_links;
        },
        10000);
    const uint64_t kMoving = 256 * 1024;
    std::vector<uint64_t> least(ids.size(), size);
    std::string stuck;
    const bool moving = Loopback::waitUntil(
        [&] {
            stuck.clear();
            for (size_t i = 0; i < ids.size(); ++i) {
                const uint64_t progress = progress_of(ids[i]);
                least[i] = std::min(least[i], progress);
                if (progress < size && progress < least[i] + kMoving)
                    stuck += " " + names[i] + " at " + std::to_string(progress);
            }
            return stuck.empty();
        },
        static_cast<int>(std::max<long long>(
            0, 10000 - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - new_run).count())));
    const long long returned_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - new_run).count();
    restart.join();
    ASSERT_TRUE(new_run_up) << "the server's new run did not start within 30 s";
    ASSERT_TRUE(old_links_closed) << "the former run's connections did not close within 10 s";
    ASSERT_TRUE(ready) << "no working session within 30 s of the restart";
    std::cout << row.name << ": " << kMoving / 1024 << " KiB of each transfer moved " << returned_ms
              << " ms after the new run listened (" << std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           new_run - restart_began).count()
              << " ms after the restart began)\n";
    EXPECT_TRUE(moving) << "not moving again within 10 s of the server's new run:" << stuck;

    std::vector<uint64_t> every_id = ids;
    every_id.insert(every_id.end(), small_ids.begin(), small_ids.end());
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(every_id, done, 90000)) << "the transfers did not end after the restart";
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names) {
        const bool up = row.upload || name.compare(0, 5, "small") == 0;
        EXPECT_EQ(e2e::sha256File(up ? loop.localPath(name) : loop.sharePath(name)),
                  e2e::sha256File(up ? loop.sharePath(name) : loop.localPath(name)))
            << name;
    }
    EXPECT_EQ(seed, loop.seed()) << "a new session for a session the server kept";
    const double ratio = static_cast<double>(link_bytes() - before) / static_cast<double>(size * ids.size());
    std::cout << row.name << ": bytes on the link / file bytes " << ratio << "\n";
    // Asked from byte 0 again, the downloads would cost 1.3 or more.
    if (!row.upload) {
        EXPECT_LE(ratio, 1.10) << "a download began again from an earlier byte than the client held";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerRestartKeepingSessionsHalfWay,
                         testing::Values(KeptRow{"plain_downloads", {"plain", false, false}, false},
                                         KeptRow{"tls_lz4_downloads", {"tls_lz4", true, true}, false},
                                         KeptRow{"plain_uploads", {"plain", false, false}, true},
                                         KeptRow{"plain_downloads_report_held", {"plain", false, false}, false, true},
                                         KeptRow{"plain_uploads_report_held", {"plain", false, false}, true, true}),
                         [](const testing::TestParamInfo<KeptRow>& info) { return std::string(info.param.name); });


// The server forgets the session and goes down before the engine's ask
// reaches it: the ask gets no word (the control channel finds no server).
// The server comes back without the session. The question nobody answered
// is asked again as soon as the server is there, not after the wait the
// unanswered ask set (10 s); while the server stays away no more asks come.
TEST(ServerRestartWhileAsked, LosingTheSessionsASessionComesBackSoonAfterTheServer)
{
    e2e::RelayedLoopback relayed(e2e::Mode{"lz4", false, true}, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(someAreDone(loop, tasks)) << "too little moved before the restart";
    const uint64_t seed = loop.seed();

    // The seeds closed on: the engine asks; the ask waits for the control
    // channel while the server goes.
    loop.holdRenewals(true);
    loop.logOut();
    ASSERT_TRUE(Loopback::waitUntil([&] { return loop.renewalCounts().asks >= 1; }, 30000))
        << "the engine never asked about the forgotten session";
    // Down until the ask got no word and a while after (no more asks then).
    const Clock::time_point down = Clock::now();
    Clock::time_point unanswered_at{}, up_at{};
    const auto unanswered_a_while = [&] {
        loop.holdRenewals(false);
        if (loop.renewalCounts().unknown == 0)
            return false;
        if (unanswered_at == Clock::time_point{})
            unanswered_at = Clock::now();
        if (msSince(unanswered_at) < 2000)
            return false;
        up_at = Clock::now();
        return true;
    };
    // Well under the 10 s the unanswered ask set: a tick of the control
    // channel's logins and a round of data connections.
    const int back_within_ms = 5000;
    const bool back = loop.restartServer(0, back_within_ms, Loopback::Restart::SessionsLost, unanswered_a_while);
    const Loopback::RenewalCounts counts = loop.renewalCounts();
    ASSERT_TRUE(back) << "no working session within " << back_within_ms << " ms of the server's new run ("
                      << counts.asks << " asks, " << counts.unknown << " unanswered, " << counts.renewals
                      << " renewals)";
    std::cout << "down " << std::chrono::duration_cast<std::chrono::milliseconds>(up_at - down).count() << " ms, "
              << counts.asks << " asks, " << counts.unknown << " unanswered; working session " << msSince(up_at)
              << " ms after the new run began\n";
    EXPECT_EQ(1u, counts.unknown) << "asked again while the server was down";
    EXPECT_NE(seed, loop.seed());
    EXPECT_EQ(1u, counts.renewals);
    EXPECT_EQ(0u, counts.renewed_held);
    expectAllDoneWhole(loop, tasks, 60000, "after the restart");
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerRestart,
                         testing::Values(Row{{"plain", false, false}}, Row{{"tls_lz4", true, true}}),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.mode.name); });

}  // namespace
