// A link that breaks each data connection a little past its handshake, for
// a while, then works: the breaks are the link's, not the tasks', however
// many each task meets. No task gives up; the rounds of connections back off
// while they break, and the waiting rows say it is the link; once the link is
// good every one runs by itself within a back-off and arrives whole.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/link-breaks.h"
#include "kavelin/peer-wait.h"
#include "kavelin/resume-info.h"
#include "log.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/wait_until.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using e2e::Mode;
using qm_test::LinkRelay;

namespace {

const Mode kPlain = {"plain", false, false};
const Mode kTlsLz4 = {"tls_lz4", true, true};

struct Row {
    const char* name;
    Mode mode;
    bool upload;
    uint64_t past_handshake;  // bytes a connection carries past its handshake answer
    bool cleanly;              // ended with a FIN, else a reset
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// Under TLS the bytes past the answer hold its handshake too (some 3.5 KiB
// with the test's certificate): 600 would break the set-up itself, which is
// tested on its own (HandshakeClosedByTheLink).
const Row kRows[] = {
    {"plain_download_600", kPlain, false, 600, false},
    {"plain_upload_600", kPlain, true, 600, true},
    {"plain_download_4000", kPlain, false, 4000, true},
    {"plain_upload_4000", kPlain, true, 4000, false},
    {"tls_lz4_download_4000", kTlsLz4, false, 4000, true},
    {"tls_lz4_upload_4000", kTlsLz4, true, 4000, false},
    {"tls_lz4_download_12000", kTlsLz4, false, 12000, false},
    {"tls_lz4_upload_12000", kTlsLz4, true, 12000, true},
};

class ShortLinks : public testing::TestWithParam<Row> {};

TEST_P(ShortLinks, NoTaskGivesUpAndEveryOneArrivesOnceTheLinkIsGood)
{
    const Row row = GetParam();
    LinkRelay::Options options;
    options.reset_min = options.reset_max = row.past_handshake;
    options.threshold_past_answer = true;
    options.threshold_closes_cleanly = row.cleanly;
    e2e::RelayedLoopback relayed(row.mode, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(relayed.relay && relay.port() != 0);
    ASSERT_TRUE(loop.connected());
    const auto sourceOf = [&](const std::string& name) {
        return row.upload ? loop.localPath(name) : loop.sharePath(name);
    };
    const auto targetOf = [&](const std::string& name) {
        return row.upload ? loop.sharePath(name) : loop.localPath(name);
    };
    ::mkdir(sourceOf("many").c_str(), 0755);
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        names.push_back("many/f" + std::to_string(i));
        e2e::writeRandomFile(sourceOf(names.back()), 100 * 1024, 500 + i);
    }
    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);

    // QM_SHORT_LINK_S: how long the link breaks the connections (20 s by
    // default, past the breaks a task's retries would last; 60 as a user
    // met it).
    const char* seconds_text = std::getenv("QM_SHORT_LINK_S");
    const int break_s = seconds_text && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : 20;
    std::map<uint64_t, std::string> given_up;
    const auto noteGivenUp = [&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (given_up.count(id) || !loop.client().getResumeInfoFromResumeId(id, info) || !info.given_up)
                continue;
            given_up[id] = std::string(info.path_from.c_str_utf8()) + " error " + std::to_string(info.error) +
                           " at " + std::to_string(info.progress) + " bytes";
        }
    };
    // The second half of the breaks: the back-off has grown to its cap.
    const auto breaks_begin = std::chrono::steady_clock::now();
    const auto second_half = breaks_begin + std::chrono::milliseconds(break_s * 500);
    const auto breaks_end = breaks_begin + std::chrono::seconds(break_s);
    uint64_t connections_at_half = 0;
    int samples = 0, said_link = 0;
    while (std::chrono::steady_clock::now() < breaks_end) {
        noteGivenUp();
        if (std::chrono::steady_clock::now() >= second_half) {
            if (connections_at_half == 0)
                connections_at_half = relay.connections();
            ++samples;
            said_link += loop.client().getPeerWait(loop.peerId()) == PeerWait::LINK_BREAKS ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const uint64_t breaks = relay.resets();
    const uint64_t late_connections = relay.connections() - connections_at_half;
    relay.setThresholds(false);
    const auto good = std::chrono::steady_clock::now();

    // Every task leaves the list, or those left are given up for good.
    const auto settled = [&] {
        noteGivenUp();
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (loop.client().getResumeInfoFromResumeId(id, info) && !info.given_up)
                return false;
        }
        return true;
    };
    Loopback::waitUntil(settled, 90000);
    const double settled_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - good).count();
    std::vector<ResumeInfo> done;
    loop.waitDone(ids, done, 0);
    int whole = 0;
    for (const ResumeInfo& info : done)
        whole += info.local_state == ResumeInfo::RI_DONE ? 1 : 0;
    std::ostringstream hurt;
    for (const auto& entry : given_up)
        hurt << entry.second << "\n";
    std::cout << row.name << ": " << breaks << " connections broken in " << break_s << " s, "
              << late_connections << " opened in its second half; the peer said the link " << said_link << " of "
              << samples << " times; " << given_up.size() << " task(s) given up; " << whole << "/" << ids.size()
              << " done " << settled_s << " s after the link was good\n";

    EXPECT_GT(breaks, 8u) << "the link broke too few connections to test anything";
    // Once the waits reach their cap, a round every kMostWaitSeconds: a
    // connection of each use and a few more for the waiting files.
    const double half_s = break_s / 2.0;
    const uint64_t most_rounds = static_cast<uint64_t>(half_s / LinkBreaks::kMostWaitSeconds) + 2;
    EXPECT_LE(late_connections, most_rounds * 6) << "the rounds did not back off while every one broke";
    EXPECT_GE(said_link * 4, samples * 3) << "the waiting rows did not say it is the link";
    // The next round after the link became good carries.
    EXPECT_LT(settled_s, LinkBreaks::kMostWaitSeconds + qm_test::scaledMs(10000) / 1000.0);
    EXPECT_TRUE(given_up.empty()) << given_up.size() << " task(s) given up for the link's breaks:\n" << hurt.str();
    ASSERT_EQ(static_cast<int>(ids.size()), whole);
    for (const std::string& name : names)
        ASSERT_EQ(e2e::sha256File(sourceOf(name)), e2e::sha256File(targetOf(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Links, ShortLinks, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
