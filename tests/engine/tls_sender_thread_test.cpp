// TLS data connections whose records leave from a sender thread in the
// middle of a large file: large files and the files queued behind them on
// the same connection arrive whole both ways, and a connection cut while
// the thread sends resumes as any other and delivers the file intact.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/transfer-types.h"
#include "support/thread_cpu.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using e2e::Mode;

namespace {

const uint64_t kMiB = 1024 * 1024;

bool senderThreadRuns()
{
    for (const auto& thread : qm_test::threadNames())
        if (thread.second.compare(0, 9, "qm-tlssnd") == 0)
            return true;
    return false;
}

struct Case {
    const char* name;
    Mode mode;
    bool upload;
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"tls_upload", {"tls", true, false}, true},
    {"tls_download", {"tls", true, false}, false},
    {"tls_lz4_upload", {"tls_lz4", true, true}, true},
    {"tls_lz4_download", {"tls_lz4", true, true}, false},
};

class TlsSenderThread : public testing::TestWithParam<Case> {};

// One connection (concurrency 1) carries large files with small and empty
// ones between them: each large one engages the thread, and each object
// behind it starts only once the thread has sent the last one.
TEST_P(TlsSenderThread, LargeFilesAndTheFilesBehindThemArriveWhole)
{
    const Case c = GetParam();
    Loopback loop(c.mode, 1);
    ASSERT_TRUE(loop.connected());
    const std::vector<std::pair<std::string, uint64_t>> files = {
        {"a.bin", 24 * kMiB + 4321}, {"b.bin", 100 * 1024}, {"c.bin", 0},
        {"d.bin", 9 * kMiB + 7},     {"e.bin", 70000},      {"f.bin", 6 * kMiB}};
    std::vector<std::string> names;
    uint32_t seed = 21;
    for (const auto& file : files) {
        e2e::writeRandomFile(c.upload ? loop.localPath(file.first) : loop.sharePath(file.first), file.second, seed++);
        names.push_back(file.first);
    }
    const std::vector<uint64_t> ids = c.upload ? loop.upload(names) : loop.download(names);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 120000));
    ASSERT_EQ(ids.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    // The thread lives with its connection, which outlasts the tasks.
    EXPECT_TRUE(senderThreadRuns()) << "the sender thread never engaged";
}

INSTANTIATE_TEST_SUITE_P(Modes, TlsSenderThread, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class TlsSenderThreadCut : public testing::TestWithParam<bool> {};

// The link is cut under a connection whose thread is sending: the task
// resumes from what the receiver holds and the file arrives intact, with
// no error left behind.
TEST_P(TlsSenderThreadCut, TaskResumesAndTheFileIsIntact)
{
    const bool upload = GetParam();
    Loopback loop({"tls", true, false}, 3);
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 96 * kMiB;
    const std::string source = upload ? loop.localPath("big") : loop.sharePath("big");
    const std::string target = upload ? loop.sharePath("big") : loop.localPath("big");
    e2e::writeRandomFile(source, size, 12);
    const uint64_t id = (upload ? loop.upload({"big"}) : loop.download({"big"})).front();

    ASSERT_TRUE(Loopback::waitUntil(senderThreadRuns, 30000)) << "the sender thread never engaged";
    const int use = upload ? TRANSFER_USE_ACTIVE : TRANSFER_USE_PASSIVE;
    std::vector<int> sockets = loop.dataSockets(use);
    ASSERT_FALSE(sockets.empty());
    for (int fd : sockets)
        shutdown(fd, SHUT_RDWR);

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({id}, done, 120000));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(ProjectVardo::ERR_OK, done[0].error);
    EXPECT_EQ(e2e::sha256File(source), e2e::sha256File(target));
}

INSTANTIATE_TEST_SUITE_P(Directions, TlsSenderThreadCut, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "upload" : "download");
                         });

} // namespace
