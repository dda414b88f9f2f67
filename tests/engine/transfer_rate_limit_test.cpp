// A peer's limits hold for many small files as they do for one large file:
// the files finished within any ten seconds of a run add up to no more than
// the limit allows for that time (5 % over at most), whichever way they go,
// however the files fall across the peer's connections.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transfer_e2e_support.h"

using e2e::Loopback;

namespace {

const e2e::Mode kPlain{"plain", false, false};

class SmallFilesUnderALimit : public testing::TestWithParam<bool> {};

TEST_P(SmallFilesUnderALimit, KeepToItOverEveryTenSeconds)
{
    const bool upload = GetParam();
    const uint64_t limit_kBps = 128;
    // 400 files of 4 KiB: 12.5 s at the limit, so that a ten-second window
    // lies within the run.
    const int count = 400;
    const uint64_t size = 4096;
    Loopback loop(kPlain, 3, upload ? limit_kBps : 0, upload ? 0 : limit_kBps);
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> names;
    const std::string folder = upload ? loop.localPath("small") : loop.sharePath("small");
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        names.push_back("small/f" + std::to_string(i));
        e2e::writeRandomFile(folder + "/f" + std::to_string(i), size, static_cast<uint32_t>(i));
    }
    const std::vector<uint64_t> ids = upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 120000)) << "the files did not all arrive within 120 s";
    ASSERT_EQ(ids.size(), done.size());

    // A task is done once the receiver holds its file: its finish time is
    // when those bytes had arrived.
    std::vector<uint64_t> finished;
    for (const ResumeInfo& info : done) {
        ASSERT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_to.c_str_utf8();
        finished.push_back(info.finish_time);
    }
    std::sort(finished.begin(), finished.end());
    const uint64_t window_ms = 10000;
    const double allowed = 1.05 * limit_kBps * 1024 * window_ms / 1000;
    for (size_t first = 0; first < finished.size(); ++first) {
        const size_t end = std::lower_bound(finished.begin(), finished.end(), finished[first] + window_ms) -
                           finished.begin();
        const double bytes = static_cast<double>((end - first) * size);
        ASSERT_LE(bytes, allowed) << "from file " << first << ": " << bytes / 1024 << " KiB in 10 s at a limit of "
                                  << limit_kBps << " KB/s";
    }
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Directions, SmallFilesUnderALimit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "upload" : "download");
                         });

}  // namespace
