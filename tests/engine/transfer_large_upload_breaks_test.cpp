// A large upload on a link that resets each connection after a few
// megabytes while small files of the same peer keep moving, and a server
// restart that forgets the upload's record, so that it starts afresh under a
// new token: on its way back up to what the server held before, each break
// finds the upload further than at its previous one. Every break is the
// link's, and the upload goes on from the server's bytes until whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "kavelin/fragment-manager.h"
#include "kavelin/resume-info.h"
#include "log.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using e2e::Mode;
using qm_test::LinkRelay;

namespace {

const uint64_t kKiB = 1024;
const uint64_t kMiB = 1024 * kKiB;
const uint64_t kResetMax = 4 * kMiB;

struct Row {
    const char* name;
    Mode mode;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"plain", {"plain", false, false}},
    {"lz4", {"lz4", false, true}},
};

class LargeUploadOnResettingLink : public testing::TestWithParam<Row> {};

TEST_P(LargeUploadOnResettingLink, GoesOnFromTheServersBytesUntilWhole)
{
    if (std::getenv("QM_DEBUG_LEVELS"))
        Logger::Initialize(Logger::STDERR_LOGGER, "", std::getenv("QM_DEBUG_LEVELS"), 1);
    const Row row = GetParam();
    LinkRelay::Options options;
    options.bytes_per_s = 10 * kMiB;
    options.reset_min = 1 * kMiB;
    options.reset_max = kResetMax;
    options.seed = 3;
    e2e::RelayedLoopback relayed(row.mode, options, 4);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    loop.renewSessions();

    // Random bytes: LZ4 carries them as they are.
    const uint64_t large_bytes = 39143949;
    e2e::writeRandomFile(loop.localPath("large.bin"), large_bytes, 1);
    const uint64_t large = loop.upload({"large.bin"}).front();

    // Small files both ways, a wave at a time, while the large one goes:
    // the peer's link carries others between the large one's breaks.
    uint64_t small_bytes = 0;
    bool restarted = false;
    ResumeInfo info;
    for (int wave = 0; loop.client().getResumeInfoFromResumeId(large, info); ++wave) {
        ASSERT_NE(ResumeInfo::RI_ERROR, info.local_state)
            << "error " << info.error << ", given up " << info.given_up << ", " << info.progress << " of " << info.total
            << " after " << relay.resets() << " resets";
        ASSERT_LT(wave, 400) << "the upload is still at " << info.progress;
        std::vector<std::string> ups, downs;
        for (int i = 0; i < 4; ++i) {
            const std::string name = "s" + std::to_string(wave) + "_" + std::to_string(i);
            const uint64_t size = 64 * kKiB + static_cast<uint64_t>((wave * 7 + i) * 40503) % (2 * kMiB);
            e2e::writeRandomFile(loop.localPath(name + ".up"), size, 100 + wave * 8 + i);
            e2e::writeRandomFile(loop.sharePath(name + ".down"), size, 200 + wave * 8 + i);
            ups.push_back(name + ".up");
            downs.push_back(name + ".down");
            small_bytes += 2 * size;
        }
        std::vector<uint64_t> ids = loop.upload(ups);
        const std::vector<uint64_t> more = loop.download(downs);
        ids.insert(ids.end(), more.begin(), more.end());
        // The server restarts once it holds more than half of the large one.
        const auto wave_began = std::chrono::steady_clock::now();
        std::vector<ResumeInfo> done;
        while (!loop.waitDone(ids, done, 50)) {
            ASSERT_LT(std::chrono::steady_clock::now() - wave_began, std::chrono::seconds(60)) << "wave " << wave;
            ResumeInfo now;
            if (!restarted && loop.client().getResumeInfoFromResumeId(large, now) &&
                std::max(now.progress, FragmentManager(now.total, now.fragments).getProgress()) > large_bytes / 2) {
                restarted = true;
                ASSERT_TRUE(loop.restartServer(300, 30000, Loopback::Restart::SessionsKept));
            }
        }
    }
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({large}, done, 1000));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done.front().local_state);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(e2e::sha256File(loop.localPath("large.bin")), e2e::sha256File(loop.sharePath("large.bin")));
    // Each resume goes on from the server's bytes: beside the files, the
    // link carries what the resets cut and the one copy the restart made
    // the server forget, not the upload again from its start at each break.
    const uint64_t link = relay.forwarded(LinkRelay::kToServer) + relay.forwarded(LinkRelay::kToClient);
    const uint64_t files = large_bytes + small_bytes;
    EXPECT_LE(link, files + large_bytes + relay.resets() * kResetMax) << relay.resets() << " resets";
    std::cout << row.name << ": " << relay.resets() << " resets; link " << link << " bytes for " << files
              << " bytes of files (" << static_cast<double>(link) / static_cast<double>(files) << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Links, LargeUploadOnResettingLink, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
