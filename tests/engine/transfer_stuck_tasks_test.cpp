// Tasks that could hang or leave files behind: a file changed while its
// upload crosses a slow link, a server that goes silent after the handshake,
// an upload whose file went away while it waited, a receipt cut by an
// earlier run of the server. Each ends done or failed with a reason within a
// bounded time, and leaves no temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "log.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "support/temp_dir.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;

namespace {

const uint64_t kMiB = 1024 * 1024;
const e2e::Mode kPlain = {"plain", false, false};

std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : e2e::listFolder(folder))
        if (name.find(".vexofm") != std::string::npos)
            found.push_back(name);
    return found;
}

std::string describe(Loopback& loop, uint64_t id)
{
    ResumeInfo info;
    if (!loop.client().getResumeInfoFromResumeId(id, info))
        return "task gone";
    return "state " + std::to_string(info.local_state) + " error " + std::to_string(info.error) + " progress " +
           std::to_string(info.progress) + "/" + std::to_string(info.total);
}

// Overwrites the file's bytes where they are, without truncating it first.
void rewriteInPlace(const std::string& path, uint64_t size, uint32_t seed)
{
    std::mt19937_64 random(seed);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint64_t> block(8192);
    for (uint64_t at = 0; at < size;) {
        for (uint64_t& word : block)
            word = random();
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - at, block.size() * sizeof(uint64_t)));
        ASSERT_EQ(static_cast<ssize_t>(n), ::pwrite(fd, block.data(), n, static_cast<off_t>(at)));
        at += n;
    }
    ::close(fd);
}

enum class Change { RewriteInPlace, Grow, Shrink };

struct ChangeRow {
    const char* name;
    Change change;
};

void PrintTo(const ChangeRow& row, std::ostream* os)
{
    *os << row.name;
}

class ChangedUploadOnSlowLink : public testing::TestWithParam<ChangeRow> {};

// The change lands while megabytes of the first push are still on the link:
// the restarted push crosses the receipt of the first at the server, which
// sets it aside. The server answers the push it set aside, so the client
// sends the file again: it arrives whole, or the task fails saying why.
TEST_P(ChangedUploadOnSlowLink, EndsDoneOrFailedAndLeavesNoTemporaryFile)
{
    const ChangeRow row = GetParam();
    qm_test::LinkRelay::Options link;
    link.bytes_per_s = 3 * kMiB;
    link.one_way_delay_ms = 40;
    e2e::RelayedLoopback paced(kPlain, link);
    Loopback& loop = *paced.loop;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 40 * kMiB;
    const std::string source = loop.localPath("f.bin");
    e2e::writeRandomFile(source, size, 21);
    const uint64_t id = loop.upload({"f.bin"}).front();

    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.progress >= 6 * kMiB; }, 30000))
        << describe(loop, id);
    switch (row.change) {
    case Change::RewriteInPlace:
        rewriteInPlace(source, size, 22);
        break;
    case Change::Grow: {
        const int fd = ::open(source.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string tail(kMiB, 'g');
        ASSERT_EQ(static_cast<ssize_t>(tail.size()), ::write(fd, tail.data(), tail.size()));
        ::close(fd);
        break;
    }
    case Change::Shrink:
        ASSERT_EQ(0, ::truncate(source.c_str(), size / 2));
        break;
    }
    const std::string changed = e2e::sha256File(source);

    ResumeInfo last;
    const bool ended = Loopback::waitUntil(
        [&] {
            if (!loop.client().getResumeInfoFromResumeId(id, last))
                return true;
            return last.local_state == ResumeInfo::RI_ERROR;
        },
        90000);
    ASSERT_TRUE(ended) << "the upload hangs: " << describe(loop, id);
    if (loop.client().getResumeInfoFromResumeId(id, last)) {
        EXPECT_EQ(ProjectVardo::ERR_SOURCE_CHANGED, last.error);
    } else {
        std::vector<ResumeInfo> done;
        ASSERT_TRUE(loop.waitDone({id}, done, 1000));
        ASSERT_EQ(1u, done.size());
        EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
        EXPECT_EQ(changed, e2e::sha256File(loop.sharePath("f.bin")));
    }
    EXPECT_TRUE(Loopback::waitUntil([&] { return temporaryFiles(loop.sharePath("")).empty(); }, 10000))
        << "temporary file left: " << temporaryFiles(loop.sharePath("")).front();
}

const ChangeRow kChangeRows[] = {
    {"rewritten_in_place", Change::RewriteInPlace},
    {"grown", Change::Grow},
    {"shrunk", Change::Shrink},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangedUploadOnSlowLink, testing::ValuesIn(kChangeRows),
                         [](const testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

// The server answered the handshake, then says nothing and takes whatever
// it is sent. Each task is asked again a bounded number of times, then fails
// with a reason; once an upload went back to what the server confirmed (its
// first push cut, the next one asking first), it never shows more. Between
// the cut and that ask its row keeps what its connection saw taken, as the
// server never gave a figure of its own.
class SilentServer : public testing::TestWithParam<bool> {};

TEST_P(SilentServer, TaskFailsAfterBoundedAsks)
{
    const bool upload = GetParam();
    e2e::RelayedLoopback relayed(kPlain, qm_test::LinkRelay::Options());
    Loopback& loop = *relayed.loop;
    qm_test::LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    const uint32_t stall_seconds = 2;
    loop.clientService().setStallSeconds(stall_seconds);
    const uint64_t size = 3000000;
    e2e::writeRandomFile(upload ? loop.localPath("quiet.bin") : loop.sharePath("quiet.bin"), size, 31);
    relay.setSilent(true);
    const auto started = std::chrono::steady_clock::now();
    const uint64_t id = (upload ? loop.upload({"quiet.bin"}) : loop.download({"quiet.bin"})).front();

    bool lost_once = false;
    bool back_to_confirmed = false;
    uint64_t shown_after_loss = 0;
    ResumeInfo last;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            if (!loop.client().getResumeInfoFromResumeId(id, last))
                return true;
            lost_once = lost_once || last.error == ProjectVardo::ERR_IO;
            back_to_confirmed = back_to_confirmed || (lost_once && TaskLifecycle::shownProgress(last) == 0);
            if (back_to_confirmed && last.local_state != ResumeInfo::RI_ERROR)
                shown_after_loss = std::max(shown_after_loss, TaskLifecycle::shownProgress(last));
            return last.local_state == ResumeInfo::RI_ERROR;
        },
        90000))
        << "still " << describe(loop, id);
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, last));
    EXPECT_EQ(ResumeInfo::RI_ERROR, last.local_state);
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, last.error);
    EXPECT_EQ(0u, last.progress) << "the server confirmed nothing";
    EXPECT_EQ(0u, shown_after_loss) << "progress above what the server confirmed";
    // Each ask waited the stall limit: the retries are the budget's, not
    // one every few seconds for ever.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::seconds(stall_seconds * 3));

    // Failed for good: nothing asks again.
    const uint64_t sent = relay.forwarded(qm_test::LinkRelay::kToServer);
    EXPECT_FALSE(loop.waitTask(
        id, [](const ResumeInfo& i) { return i.local_state != ResumeInfo::RI_ERROR; }, 3 * stall_seconds * 1000));
    EXPECT_LE(relay.forwarded(qm_test::LinkRelay::kToServer), sent + 16 * 1024);
    EXPECT_TRUE(temporaryFiles(upload ? loop.sharePath("") : loop.localPath("")).empty());
}

INSTANTIATE_TEST_SUITE_P(Directions, SilentServer, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "upload" : "download");
                         });

// Two uploads share one sending connection; the file of the second goes
// away while it waits. It fails as "no such file", and the first, still on
// the link, is neither cut nor sent again.
TEST(UploadOfAGoneFile, FailsAsNoSuchFileAndLeavesTheOtherUploadAlone)
{
    qm_test::LinkRelay::Options link;
    link.bytes_per_s = 4 * kMiB;
    link.one_way_delay_ms = 20;
    e2e::RelayedLoopback paced(kPlain, link, 1);
    Loopback& loop = *paced.loop;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 8 * kMiB;
    e2e::writeRandomFile(loop.localPath("ahead.bin"), size, 41);
    e2e::writeRandomFile(loop.localPath("gone.bin"), 54321, 42);
    const std::vector<uint64_t> ids = loop.upload({"ahead.bin", "gone.bin"});
    ASSERT_EQ(0, ::unlink(loop.localPath("gone.bin").c_str()));

    ResumeInfo gone;
    ASSERT_TRUE(loop.waitTask(ids[1], [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; },
                              60000))
        << describe(loop, ids[1]);
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(ids[1], gone));
    EXPECT_EQ(ProjectVardo::ERR_NO_SUCH_FILE, gone.error);

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({ids[0]}, done, 60000)) << describe(loop, ids[0]);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.localPath("ahead.bin")), e2e::sha256File(loop.sharePath("ahead.bin")));
    EXPECT_FALSE(e2e::fileExists(loop.sharePath("gone.bin")));
    // Nothing of the first file crossed the link twice.
    EXPECT_LT(paced.relay->forwarded(qm_test::LinkRelay::kToServer), size + 256 * 1024);
    EXPECT_TRUE(temporaryFiles(loop.sharePath("")).empty());
}

// Small downloads are asked for ahead of a slow pace, so the last of them
// wait at the server far longer than the stall limit while files arrive
// all the time: none is taken for stalled and asked again, and each
// arrives whole.
TEST(SmallDownloadsAskedAhead, WaitTheirTurnPastTheStallLimit)
{
    const uint64_t kPaceKiBps = 32;
    const uint32_t kStallSeconds = 2;
    qm_test::TempDir logs;
    ASSERT_TRUE(qm_test::writeFile(logs.file("levels"), "transfer_service_impl_debug=4\n"));
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("engine.log"), logs.file("levels"), 50));
    struct Case {
        const char* name;
        bool slow_link;  // else the user's download limit
    };
    for (const Case& c : {Case{"a slow link", true}, Case{"the user's download limit", false}}) {
        SCOPED_TRACE(c.name);
        qm_test::LinkRelay::Options link;
        link.bytes_per_s = c.slow_link ? kPaceKiBps * 1024 : 0;
        link.chunk = 4096;
        std::unique_ptr<e2e::RelayedLoopback> slow;
        std::unique_ptr<Loopback> limited;
        if (c.slow_link)
            slow.reset(new e2e::RelayedLoopback(kPlain, link));
        else
            limited.reset(new Loopback(kPlain, 3, 0, kPaceKiBps));
        Loopback& loop = c.slow_link ? *slow->loop : *limited;
        ASSERT_TRUE(loop.connected());
        loop.clientService().setStallSeconds(kStallSeconds);
        // About three stall limits' worth at the pace.
        std::vector<std::string> names;
        for (int i = 0; i < 24; ++i) {
            names.push_back("small" + std::to_string(i) + ".bin");
            e2e::writeRandomFile(loop.sharePath(names.back()), 8 * 1024, 60 + i);
        }
        const std::vector<uint64_t> ids = loop.download(names);
        std::vector<ResumeInfo> done;
        ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << describe(loop, ids.back());
        ASSERT_EQ(ids.size(), done.size());
        for (const ResumeInfo& task : done)
            EXPECT_EQ(ResumeInfo::RI_DONE, task.local_state) << task.path_to << " error " << task.error;
        for (const std::string& name : names)
            EXPECT_EQ(e2e::sha256File(loop.sharePath(name)), e2e::sha256File(loop.localPath(name))) << name;
    }
    const std::string logged = qm_test::readFile(logs.file("engine.log"));
    EXPECT_EQ(std::string::npos, logged.find("moved no byte")) << logged.substr(0, 2000);
    Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50);
}

// A download read slowly on its connection (a slow link's share): its
// bytes keep coming, slower than whole blocks within the stall limit, so it
// is never taken for stalled and asked again, and arrives whole.
TEST(SlowlyReceivedDownload, IsNotTakenForStalled)
{
    const uint32_t kStallSeconds = 2;
    qm_test::TempDir logs;
    ASSERT_TRUE(qm_test::writeFile(logs.file("levels"), "transfer_service_impl_debug=4\n"));
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("engine.log"), logs.file("levels"), 50));
    qm_test::LinkRelay::Options link;
    link.bytes_per_s = 16 * 1024;
    link.chunk = 1024;
    e2e::RelayedLoopback slow(kPlain, link);
    Loopback& loop = *slow.loop;
    ASSERT_TRUE(loop.connected());
    loop.clientService().setStallSeconds(kStallSeconds);
    // About four stall limits' worth at the pace.
    e2e::writeRandomFile(loop.sharePath("slow.bin"), 128 * 1024, 77);
    const std::vector<uint64_t> ids = loop.download({"slow.bin"});
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << describe(loop, ids.back());
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.sharePath("slow.bin")), e2e::sha256File(loop.localPath("slow.bin")));
    const std::string logged = qm_test::readFile(logs.file("engine.log"));
    EXPECT_EQ(std::string::npos, logged.find("moved no byte")) << logged.substr(0, 2000);
    Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50);
}

// A server run that ended in the middle of a receipt left its temporary
// file; the next run knows nothing of it. A fresh upload to the same
// destination removes it, and keeps a temporary file a task still holds.
TEST(ReceiptLeftByAnEarlierRun, FreshUploadRemovesIt)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    const std::string leftover = loop.sharePath("big.bin-Qw3rTy12.vexofm");
    e2e::writeRandomFile(leftover, 3 * kMiB, 51);
    // Another destination's leftover is not this receipt's to remove.
    const std::string other = loop.sharePath("other.bin-Qw3rTy12.vexofm");
    e2e::writeRandomFile(other, 1000, 52);
    e2e::writeRandomFile(loop.localPath("big.bin"), 5 * kMiB, 53);

    const std::vector<uint64_t> ids = loop.upload({"big.bin"});
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << describe(loop, ids[0]);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.localPath("big.bin")), e2e::sha256File(loop.sharePath("big.bin")));
    EXPECT_FALSE(e2e::fileExists(leftover));
    EXPECT_TRUE(e2e::fileExists(other));
}

} // namespace
