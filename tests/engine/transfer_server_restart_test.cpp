// A server's restart under a client with tasks in flight, the engine alone
// with the application's session renewer (the user does nothing): a run
// that keeps the sessions goes on with the seeds the client presents, and
// one that lost them gives a working session soon after it is up, also
// when a proxy's long outage just before made the asks wait.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/session-renewal.h"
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
    ASSERT_TRUE(Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000))
        << "too little moved before the restart";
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
    ASSERT_TRUE(Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000))
        << "too little moved before the restart";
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
    ASSERT_TRUE(Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000))
        << "too little moved before the restart";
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
// and the wait the outage's asks left must not hold the question back.
TEST(ServerRestartRightAfterAnOutage, LosingTheSessionsASessionComesBackWithinTenSeconds)
{
    e2e::RelayedLoopback relayed(e2e::Mode{"tls_lz4", true, true}, slowLink());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();
    const Tasks tasks = queueTasks(loop, 120);
    ASSERT_TRUE(Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000))
        << "too little moved before the outage";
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
    ASSERT_TRUE(Loopback::waitUntil([&] { return countLeft(loop, tasks.ids) <= tasks.ids.size() - 20; }, 60000))
        << "too little moved before the restart";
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
