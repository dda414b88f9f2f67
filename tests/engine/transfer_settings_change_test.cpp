// A peer's settings the user changes in the middle of a file: a limit,
// while the transfer waits for its time at the former one; the data
// connections' layers, which replace the connections under way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/peer-connection.h"
#include "kavelin/resume-info.h"
#include "kavelin/transfer-types.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using e2e::Mode;
using qm_test::LinkRelay;

namespace {

const uint64_t kMiB = 1024 * 1024;
const Mode kPlain = {"plain", false, false};

std::string taskText(Loopback& loop, uint64_t id)
{
    ResumeInfo info;
    if (!loop.client().getResumeInfoFromResumeId(id, info))
        return "task " + std::to_string(id) + " is no longer listed";
    return std::string(info.path_from.c_str_utf8()) + " state " + std::to_string(info.local_state) + "/" +
           std::to_string(info.remote_state) + " error " + std::to_string(info.error) + " progress " +
           std::to_string(info.progress) + "/" + std::to_string(info.total);
}

// A limit the user lowers to a crawl for a moment and then lifts: the file
// must come at the lifted rate, not wait out what the crawl would have
// taken for the bytes moved under it.
struct LimitCase {
    const char* name;
    bool upload;
    uint64_t new_kBps;  // 0: lifted
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitChangedMidFile : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitChangedMidFile, BytesMoveAtTheNewLimitAtOnce)
{
    const bool upload = GetParam().upload;
    const uint64_t start_kBps = 1024;
    Loopback loop(kPlain, 1, upload ? start_kBps : 0, upload ? 0 : start_kBps);
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 8 * kMiB;
    const std::string name = "big.bin";
    e2e::writeRandomFile(upload ? loop.localPath(name) : loop.sharePath(name), size, 5);
    const uint64_t id = upload ? loop.upload({name}).front() : loop.download({name}).front();
    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.progress > 256 * 1024; }, 30000))
        << "the file's first bytes did not move: " << taskText(loop, id);
    const auto set = [&](uint64_t kBps) {
        ASSERT_EQ(0, loop.clientService().setPeer(loop.peerId(), 1, upload ? kBps : 0, upload ? 0 : kBps, 0, 0,
                                                  false, false, loop.signature().c_str()));
    };
    set(1);
    // Long enough for a step of the file to be paced at the crawl.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ResumeInfo at_change;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, at_change));
    set(GetParam().new_kBps);
    // A MiB more at the new limit takes milliseconds; the crawl's wait for
    // the step it paced held it from 13 s to over a minute.
    EXPECT_TRUE(Loopback::waitUntil(
        [&] {
            ResumeInfo now;
            return !loop.client().getResumeInfoFromResumeId(id, now) || now.progress >= at_change.progress + kMiB;
        },
        5000))
        << "no MiB moved within 5 s of the limit's change: " << taskText(loop, id);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({id}, done, 60000)) << "the file did not end within 60 s of the limit's change: "
                                                  << taskText(loop, id);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name)));
}

INSTANTIATE_TEST_SUITE_P(Directions, LimitChangedMidFile,
                         testing::Values(LimitCase{"upload_lifted", true, 0}, LimitCase{"download_lifted", false, 0},
                                         LimitCase{"upload_raised", true, 1000000},
                                         LimitCase{"download_raised", false, 1000000}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });


// The user turns encryption and compression on (or off) while two uploads
// run over a link that holds megabytes in flight: their connections are
// replaced, and each upload goes on from what the server holds. The bytes
// the old connections still held in their sockets must not go on to the
// server behind the pushes sent again, nor must the new pushes be sent from
// where the server stood before those bytes reached it: the link carries
// the files once, and the bytes of a step or two per upload beside them.
struct LayersCase {
    const char* name;
    Mode from;
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const LayersCase& c, std::ostream* os)
{
    *os << c.name;
}

class LayersChangedMidUpload : public testing::TestWithParam<LayersCase> {};

TEST_P(LayersChangedMidUpload, UploadsGoOnWithoutCarryingTheirBytesTwice)
{
    const Mode mode = GetParam().from;
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(mode, options);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 24 * kMiB;
    const std::vector<std::string> names = {"a.bin", "b.bin"};
    for (const std::string& name : names)
        e2e::writeRandomFile(loop.localPath(name), size, static_cast<uint32_t>(name[0]));
    const std::vector<uint64_t> ids = loop.upload(names);
    ASSERT_TRUE(loop.waitTask(ids[0], [](const ResumeInfo& i) { return i.progress > 6 * kMiB; }, 60000))
        << taskText(loop, ids[0]);
    ASSERT_EQ(0, loop.clientService().setPeer(loop.peerId(), 3, 0, 0, 0, 0, !mode.encrypted, !mode.compressed,
                                              loop.signature().c_str()));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(ids, done, 90000)) << taskText(loop, ids[0]) << "\n" << taskText(loop, ids[1]);
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : names)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    // The handshakes and headers are a few KiB; random bytes do not
    // compress, and TLS adds a few bytes a record. Delivered in order, what
    // the old plain connections held came to some 37 MiB more; the TLS
    // ones' bytes pushed again once the server had them, some 18 MiB.
    const uint64_t carried = relay.forwarded(LinkRelay::kToServer);
    const double ratio = static_cast<double>(carried) / static_cast<double>(names.size() * size);
    EXPECT_LE(ratio, 1.10) << "the link carried " << ratio << " x the files";
}

INSTANTIATE_TEST_SUITE_P(Layers, LayersChangedMidUpload,
                         testing::Values(LayersCase{"plain_to_tls_lz4", kPlain},
                                         LayersCase{"tls_lz4_to_plain", Mode{"tls_lz4", true, true}}),
                         [](const testing::TestParamInfo<LayersCase>& info) { return std::string(info.param.name); });

// The link of an upload's push stops passing its bytes on: it takes them
// in and passes none (a middlebox that stalled and keeps the connection),
// or passes a few now and then (a relay that trickles). The client gives
// the push up and asks on a new connection, while the server's receipt on
// the old one stays open. The answer waits for that receipt a bounded time
// only, whether it takes no byte or keeps taking a few: the upload goes on
// from what the server holds, and the link carries the file about once.
struct CrossedReceiptCase {
    const char* name;
    unsigned trickle_bytes_per_s;  // 0: the old link passes nothing on
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const CrossedReceiptCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReceiptCrossed : public testing::TestWithParam<CrossedReceiptCase> {};

TEST_P(ReceiptCrossed, UploadGoesOnOnceTheServerEndsTheOldReceipt)
{
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options, 1);
    Loopback& loop = *relayed.loop;
    LinkRelay& relay = *relayed.relay;
    ASSERT_TRUE(loop.connected());
    // Each question held that long counts a strike against the upload;
    // the strikes it may take outlast the server's bound by some seconds.
    loop.clientService().setStallSeconds(3);
    const uint64_t size = 16 * kMiB;
    e2e::writeRandomFile(loop.localPath("held.bin"), size, 9);
    const uint64_t id = loop.upload({"held.bin"}).front();
    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.progress > 2 * kMiB; }, 60000))
        << taskText(loop, id);
    // Held (or trickled) far longer than the test waits for the upload to end.
    const unsigned kHoldMs = 120000;
    const unsigned trickle = GetParam().trickle_bytes_per_s;
    size_t held = 0;
    for (int fd : loop.dataSockets(TRANSFER_USE_ACTIVE)) {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ASSERT_EQ(0, ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length));
        if (trickle != 0)
            relay.trickleLinkFrom(ntohs(own.sin_port), LinkRelay::kToServer, trickle);
        else
            relay.holdLinkFrom(ntohs(own.sin_port), LinkRelay::kToServer, kHoldMs);
        ++held;
    }
    ASSERT_EQ(1u, held) << "the upload's sending connection was not found";
    // The server ends a trickling receipt some 10 s after the question came
    // (PeerConnection::kHeldAnswerMostMs), a silent one after 2 s.
    static_assert(PeerConnection::kHeldAnswerMostMs <= 10000, "the deadline below counts on the bound");
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({id}, done, 45000))
        << "the upload did not go on while its former receipt stayed open: " << taskText(loop, id);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.localPath("held.bin")), e2e::sha256File(loop.sharePath("held.bin")));
    // What the old link held back never reached the server: pushed again
    // from where the server stood, the file crosses the link about once.
    const double ratio = static_cast<double>(relay.forwarded(LinkRelay::kToServer)) / static_cast<double>(size);
    EXPECT_LE(ratio, 1.10) << "the link carried " << ratio << " x the file";
}

INSTANTIATE_TEST_SUITE_P(OldLink, ReceiptCrossed,
                         testing::Values(CrossedReceiptCase{"silent", 0}, CrossedReceiptCase{"trickling", 2048}),
                         [](const testing::TestParamInfo<CrossedReceiptCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
