// A middlebox takes in what the server says on the report connection for
// longer than the engine's stall limit, and longer than the server keeps a
// written word for sending again, then resets the connection. Meanwhile
// many small uploads go out whole: their "done" words are what is held.
// Every upload ends done and whole, none is sent again and the server
// refuses none of them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "data_server.h"
#include "kavelin/transfer-service.h"
#include "log.h"
#include "log_capture_test_support.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/wait_until.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace {

struct Row {
    const char* name;
    e2e::Mode mode;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    {"plain", {"plain", false, false}},
    {"tls_lz4", {"tls_lz4", true, true}},
};

class HeldReportConnection : public testing::TestWithParam<Row> {};

TEST_P(HeldReportConnection, UploadsWhoseBytesAreOutWaitForTheirWord)
{
    const Row row = GetParam();
    // The user's figures (a 60-s stall limit, a 70-s hold) at a tenth: the
    // hold outlasts both the client's limit and the time the server keeps
    // a written word for sending again.
    const uint32_t kStallSeconds = 6;
    const unsigned kHoldMs = 7000;
    const int kFiles = 300;
    const uint64_t kFileBytes = 8 * 1024;
    qm_test::LogCapture log;
    e2e::RelayedLoopback relayed(row.mode, LinkRelay::Options());
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    loop.clientService().setStallSeconds(kStallSeconds);
    loop.server().Service().setStallSeconds(kStallSeconds);
    ASSERT_GT(relayed.holdReportConnections(10000, kHoldMs), 0u) << "no report connection came up";

    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("small" + std::to_string(i));
        e2e::writeRandomFile(loop.localPath(names.back()), kFileBytes, 9700 + i);
    }
    const std::vector<uint64_t> ids = loop.upload(names);

    // Each task's tokens as seen: a second one means it was sent again
    // from byte 0 under a new token.
    std::map<uint64_t, std::vector<token_t>> tokens;
    auto look = [&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (!loop.client().getResumeInfoFromResumeId(id, info) || info.token == 0)
                continue;
            std::vector<token_t>& seen = tokens[id];
            if (seen.empty() || seen.back() != info.token)
                seen.push_back(info.token);
        }
    };
    std::vector<ResumeInfo> done;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qm_test::scaledMs(120000));
    while (done.size() < ids.size() && std::chrono::steady_clock::now() < deadline) {
        look();
        loop.collectDone(ids.size(), done, 50);
    }
    ASSERT_EQ(ids.size(), done.size()) << "uploads still under way after 120 s";
    size_t failed = 0;
    for (const ResumeInfo& task : done)
        failed += task.local_state == ResumeInfo::RI_DONE ? 0 : 1;
    EXPECT_EQ(0u, failed);
    size_t sent_again = 0;
    for (const auto& entry : tokens)
        sent_again += entry.second.size() - 1;
    const std::string text = log.text();
    std::vector<std::string> refusals = qm_test::linesWith(text, "Cannot find token");
    for (std::string& line : qm_test::linesWith(text, "refuse token"))
        refusals.push_back(std::move(line));
    const size_t refused = refusals.size();
    for (size_t i = 0; i < refusals.size() && i < 5; ++i)
        std::cout << refusals[i] << "\n";
    std::cout << row.name << ": uploads sent again " << sent_again << ", refused " << refused << "\n";
    EXPECT_EQ(0u, sent_again);
    EXPECT_EQ(0u, refused);
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldReportConnection, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
