// Many small files under a peer's limit arrive whole, whichever way they go;
// what a limited download lets the receiving kernel take in ahead of the
// engine's reads stays within a round trip's worth of the limit.
#include <linux/socket.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data_server.h"
#include "kavelin/transfer-types.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;

namespace {

const e2e::Mode kPlain{"plain", false, false};

class SmallFilesUnderALimit : public testing::TestWithParam<bool> {};

// Many small files under a peer's limit, whichever way they go, each on a
// connection that joins the limit's pace for its file and leaves: they all
// arrive whole. What the pace lets through in any ten seconds is asserted
// on a hand-moved clock (rate_control_test); the rates achieved on a link
// are bench/rate_limit_bench's to measure, not a test's wall clock.
TEST_P(SmallFilesUnderALimit, ArriveWhole)
{
    const bool upload = GetParam();
    const uint64_t limit_kBps = 128;
    // Some 3 s at the limit.
    const int count = 100;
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
    for (const ResumeInfo& info : done)
        ASSERT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_to.c_str_utf8();
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Directions, SmallFilesUnderALimit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "upload" : "download");
                         });

// A limited download through a link with Ethernet's segments: at any moment,
// what the client's kernel has taken of the file is what the limit allows
// for the time so far, plus the pace's allowance after a pause (100 ms of
// the limit) and what the receive buffer holds ahead of the reads. Left to
// its own growth, the kernel's buffer came to hold a few hundred KiB,
// which crossed the link however long the engine then waited.
struct KernelTakeCase {
    const char* name;
    int connections;
    int files;
    uint64_t file_bytes;
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const KernelTakeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitedDownloadKernelTake : public testing::TestWithParam<KernelTakeCase> {};

TEST_P(LimitedDownloadKernelTake, StaysWithinTheLimitsTimeAndAFewSegments)
{
    const KernelTakeCase& c = GetParam();
    const uint64_t limit_kBps = 256;
    const double limit_bytes_per_s = limit_kBps * 1024.0;
    qm_test::LinkRelay::Options options;
    options.one_way_delay_us = 500;
    options.segment_bytes = 1448;
    options.count_received = true;
    std::unique_ptr<qm_test::LinkRelay> relay;
    Loopback loop(kPlain, c.connections, 0, limit_kBps, std::string(), e2e::SeedSource::Direct,
                  [&](unsigned server_port) {
                      relay.reset(new qm_test::LinkRelay(server_port, options));
                      return relay->port();
                  });
    ASSERT_TRUE(loop.connected());
    ASSERT_TRUE(relay);
    ::mkdir(loop.sharePath("big").c_str(), 0755);
    std::vector<std::string> names;
    for (int i = 0; i < c.files; ++i) {
        names.push_back("big/f" + std::to_string(i));
        e2e::writeRandomFile(loop.sharePath(names.back()), c.file_bytes, static_cast<uint32_t>(i + 7));
    }
    const uint64_t before = relay->received(qm_test::LinkRelay::kToClient);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint64_t> ids = loop.download(names);
    // The most the kernel took beyond the limit's time, sampled until the
    // files are in: the time is read after the count, so a late sample can
    // only make the allowance larger.
    double most_ahead = 0;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        while (watching) {
            const double taken = static_cast<double>(relay->received(qm_test::LinkRelay::kToClient) - before);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            most_ahead = std::max(most_ahead, taken - limit_bytes_per_s * seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<ResumeInfo> done;
    const bool arrived = loop.waitDone(ids, done, 120000);
    watching = false;
    watcher.join();
    ASSERT_TRUE(arrived) << "the files did not all arrive within 120 s";
    for (const ResumeInfo& info : done)
        ASSERT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_to.c_str_utf8();
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    // The pace's allowance, the requests and headers around the files, and
    // what a limited buffer holds (some 12 KiB a connection at this limit;
    // 30-55 KiB over all here), with room to spare; a buffer the kernel
    // grew held 370-700 KiB more.
    const double allowed = 0.1 * limit_bytes_per_s + 128 * 1024.0;
    EXPECT_LE(most_ahead, allowed) << "the client's kernel took " << most_ahead / 1024
                                   << " KiB more than the limit allowed for the time";
}

INSTANTIATE_TEST_SUITE_P(Connections, LimitedDownloadKernelTake,
                         testing::Values(KernelTakeCase{"OneFileOneConnection", 1, 1, 1536 * 1024},
                                         KernelTakeCase{"ThreeFilesThreeConnections", 3, 3, 512 * 1024}),
                         [](const testing::TestParamInfo<KernelTakeCase>& info) {
                             return std::string(info.param.name);
                         });

// An upload under a limit at which a whole file window takes longer than
// both ends' stall limit (512 KiB at 128 KB/s: 4 s against 3 s, as 64 s
// against the user's 60 s at 8 KB/s): its steps keep the link busy at the
// limit, so it is never taken for stalled, its connection never replaced,
// and it arrives whole with no byte carried twice.
TEST(LimitedUploadSteps, LeaveTheLinkSilentNoLongerThanTheStallLimit)
{
    const uint64_t limit_kBps = 128;
    const uint32_t stall_seconds = 3;
    std::unique_ptr<qm_test::LinkRelay> relay;
    Loopback loop(kPlain, 1, limit_kBps, 0, std::string(), e2e::SeedSource::Direct, [&](unsigned server_port) {
        relay.reset(new qm_test::LinkRelay(server_port, qm_test::LinkRelay::Options()));
        return relay->port();
    });
    ASSERT_TRUE(loop.connected());
    ASSERT_TRUE(relay);
    loop.clientService().setStallSeconds(stall_seconds);
    loop.server().Service().setStallSeconds(stall_seconds);
    const uint64_t size = 1024 * 1024;
    e2e::writeRandomFile(loop.localPath("up.bin"), size, 17);
    const uint64_t connections = relay->connections();
    const uint64_t id = loop.upload({"up.bin"}).front();
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({id}, done, 60000)) << "the upload did not end within 60 s";
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state) << "error " << done[0].error;
    EXPECT_EQ(e2e::sha256File(loop.localPath("up.bin")), e2e::sha256File(loop.sharePath("up.bin")));
    EXPECT_EQ(connections, relay->connections()) << "the upload was taken for stalled and its connection replaced";
    EXPECT_LT(relay->forwarded(qm_test::LinkRelay::kToServer), size + 64 * 1024);
}

int receiveBuffer(int fd)
{
    int bytes = 0;
    socklen_t length = sizeof(bytes);
    return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 ? bytes : -1;
}

// Whether the kernel is kept from growing a socket's receive buffer; -1
// where the kernel cannot say (before Linux 5.14).
int receiveBufferLocked(int fd)
{
#ifdef SO_BUF_LOCK
    int locks = 0;
    socklen_t length = sizeof(locks);
    if (getsockopt(fd, SOL_SOCKET, SO_BUF_LOCK, &locks, &length) == 0)
        return (locks & SOCK_RCVBUF_LOCK) != 0 ? 1 : 0;
#else
    (void)fd;
#endif
    return -1;
}

// The smallest receive buffer among the client's receiving connections; -1
// while there is none.
int smallestReceiveBuffer(Loopback& loop)
{
    int smallest = -1;
    for (int fd : loop.dataSockets(TRANSFER_USE_PASSIVE)) {
        const int bytes = receiveBuffer(fd);
        if (bytes > 0 && (smallest < 0 || bytes < smallest))
            smallest = bytes;
    }
    return smallest;
}

// The buffer is fixed small under a limit, so the kernel cannot grow it;
// once the limit is lifted the connection must not stay held by it: it gets
// the largest buffer the system gives and the kernel's own growth, and the rest of the file comes at
// the link's speed (at the limit it would take 96 s more).
TEST(LimitedDownloadReceiveBuffer, IsFixedUnderTheLimitAndWidenedWhenItIsLifted)
{
    const uint64_t limit_kBps = 64;
    qm_test::LinkRelay::Options options;
    options.one_way_delay_us = 500;
    options.segment_bytes = 1448;
    std::unique_ptr<qm_test::LinkRelay> relay;
    Loopback loop(kPlain, 1, 0, limit_kBps, std::string(), e2e::SeedSource::Direct, [&](unsigned server_port) {
        relay.reset(new qm_test::LinkRelay(server_port, options));
        return relay->port();
    });
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("big"), 6 * 1024 * 1024, 3);
    const std::vector<uint64_t> ids = loop.download({"big"});
    // A fresh socket's buffer is 128 KiB or more, and only grows.
    int fixed = -1;
    ASSERT_TRUE(Loopback::waitUntil(
        [&] {
            fixed = smallestReceiveBuffer(loop);
            return fixed > 0 && fixed <= 64 * 1024;
        },
        20000))
        << "no receiving connection fixed its buffer under the limit (smallest " << fixed << ")";
    ASSERT_TRUE(loop.waitTask(ids.front(), [](const ResumeInfo& info) { return info.progress > 0; }, 20000))
        << "the file's first bytes did not arrive";

    ASSERT_EQ(0, loop.clientService().setPeer(loop.peerId(), 1, 0, 0, 0, 0, false, false,
                                              loop.signature().c_str()));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 60000)) << "the file did not arrive within 60 s of the limit's lift";
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.sharePath("big")), e2e::sha256File(loop.localPath("big")));
    const int widened = smallestReceiveBuffer(loop);
    EXPECT_GT(widened, 4 * fixed) << "the receiving connection kept the limit's buffer after the limit was lifted";
    // Widened only to rmem_max (208 KiB on a stock system), a long fast link
    // would stay slow: the kernel must be free to grow it again.
    for (int fd : loop.dataSockets(TRANSFER_USE_PASSIVE))
        EXPECT_NE(1, receiveBufferLocked(fd)) << "the receive buffer stays locked after the limit was lifted";
}

}  // namespace
