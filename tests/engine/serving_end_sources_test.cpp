// The serving end reads a downloaded file through the one look its request
// made inside the share: a file or folder swapped for a link between the
// request and the send is not followed out of the share, and the files it
// holds open for sends stay few.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../server/data_server.h"
#include "engine/tcp_transfer_test_support.h"
#include "kavelin/held-sources.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace {

using namespace tcp_transfer_test;

const uint64_t kPeer = 5;
const uint64_t kPeerSeed = 0x1234567;

// The same time on both files: the send's version check alone cannot tell
// them apart.
void setMtime(const std::string& path)
{
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

struct SwapCase {
    const char* name;
    const char* wire;  // the file asked for
    // Done between the request and the send: what lies on the way to the
    // file becomes a link to the same names outside.
    void (*swap)(const std::string& share, const std::string& outside);
};

class ServingEndSources : public testing::TestWithParam<SwapCase> {};

TEST_P(ServingEndSources, AFileSwappedForALinkAfterItsRequestIsNotFollowedOut)
{
    const SwapCase& c = GetParam();
    qm_test::TempDir dir("serving-sources");
    const std::string share = dir.file("share");
    const std::string outside = dir.file("outside");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(outside.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((share + "/sub").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((outside + "/sub").c_str(), 0755));
    const std::string inside_bytes(4096, 'i');
    const std::string secret_bytes(4096, 'S');
    for (const char* name : {"/sub/a.txt", "/b.txt"}) {
        ASSERT_TRUE(qm_test::writeFile(share + name, inside_bytes));
        ASSERT_TRUE(qm_test::writeFile(outside + name, secret_bytes));
        setMtime(share + name);
        setMtime(outside + name);
    }

    test_server::DataServer server({{"s", share, "ro"}});
    struct MapperReset {
        ~MapperReset() { TcpHelper::setServerPathMapper(TcpHelper::PathMapper()); }
    } mapper_reset;
    TcpHelper::setServerPathMapper([&server](const std::string& wire, bool writing, ustring& local, int* opened) {
        std::string mapped;
        if (!server.MapPath(wire, writing, mapped, opened))
            return false;
        local = mapped;
        return true;
    });

    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    store.setPeerSeed(kPeer, kPeerSeed);
    uint64_t seed = 0;
    ASSERT_TRUE(store.takeTransferSeed(kPeer, seed));

    // The request, on a receiving connection of the serving end.
    VardoCoreManager requester(new VardoCoreManagerImplLock, EngineClock());
    ResumeInfo download;
    download.peer_id = kPeer;
    download.command = C_PULL;
    download.path_from = c.wire;
    download.path_to = "/far/file";
    const uint64_t requester_seed = storeTask(requester, download, kPeerSeed);
    const ResumeInfo asked = nextRunning(requester, requester_seed);
    PObject request;
    request["token"] = static_cast<uint64_t>(asked.token);
    request["command"] = static_cast<uint64_t>(C_PULL);
    request["offset"] = static_cast<uint64_t>(0);
    request["path"] = asked.path_to.c_str_utf8();
    request["from_path"] = asked.path_from.c_str_utf8();

    Listener requests_listener;
    const int requests_peer = connectTo(requests_listener.port);
    std::unique_ptr<TcpTransfer> receiving(new TcpTransfer(&controller));
    receiving->setTransferSide(TRANSFER_SIDE_SERVER);
    receiving->setPeerId(kPeer);
    receiving->setExpectedUse(TRANSFER_USE_PASSIVE);
    ASSERT_EQ(0, receiving->accept(requests_listener.fd));
    receiving->changeHelper(TRANSFER_USE_PASSIVE);
    ASSERT_TRUE(writeObject(requests_peer, request));
    ResumeInfo filed;
    ASSERT_TRUE(controller.pumpUntil([&] { return store.getResumeInfoFromToken(asked.token, filed); }))
        << "waited for the request to be filed";
    ASSERT_TRUE(controller.reports.empty()) << "the request was refused";

    c.swap(share, outside);

    // The send, on a sending connection of the serving end.
    Listener files_listener;
    const int files_peer = connectTo(files_listener.port);
    std::unique_ptr<TcpTransfer> sending(new TcpTransfer(&controller));
    sending->setTransferSide(TRANSFER_SIDE_SERVER);
    sending->setPeerId(kPeer);
    sending->setTransferSeed(seed);
    sending->setConcurrent(1);
    sending->setActivated(true);
    sending->setExpectedUse(TRANSFER_USE_ACTIVE);
    ASSERT_EQ(0, sending->accept(files_listener.fd));
    sending->changeHelper(TRANSFER_USE_ACTIVE);
    std::mutex lock;
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(files_peer, buffer, sizeof(buffer), 0)) > 0) {
            std::lock_guard<std::mutex> guard(lock);
            received.append(buffer, static_cast<size_t>(n));
        }
    });
    auto sent = [&](const std::string& bytes) {
        std::lock_guard<std::mutex> guard(lock);
        return received.find(bytes) != std::string::npos;
    };
    // Either the file as it was inside, or nothing of it: never the bytes
    // outside.
    const bool any = controller.pumpUntil([&] { return sent(inside_bytes) || sent(secret_bytes) || sending->isAborted(); });
    ::shutdown(files_peer, SHUT_RDWR);
    reader.join();
    EXPECT_FALSE(sent(secret_bytes)) << "a file outside the share was sent";
    EXPECT_TRUE(any && sent(inside_bytes)) << "waited for the file to be sent as it was asked for";
    EXPECT_EQ(0u, controller.heldSources().size()) << "a file stayed open after its send";
    ::close(files_peer);
    ::close(requests_peer);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ServingEndSources,
    testing::Values(
        SwapCase{"folder", "/s/sub/a.txt",
                 [](const std::string& share, const std::string& outside) {
                     ASSERT_EQ(0, ::rename((share + "/sub").c_str(), (share + "/old").c_str()));
                     ASSERT_EQ(0, ::symlink((outside + "/sub").c_str(), (share + "/sub").c_str()));
                 }},
        SwapCase{"file", "/s/b.txt",
                 [](const std::string& share, const std::string& outside) {
                     ASSERT_EQ(0, ::unlink((share + "/b.txt").c_str()));
                     ASSERT_EQ(0, ::symlink((outside + "/b.txt").c_str(), (share + "/b.txt").c_str()));
                 }}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// Descriptors open in this process.
size_t openDescriptors()
{
    size_t count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            count += entry->d_name[0] != '.';
        ::closedir(fds);
    }
    return count;
}

// What is held stays within its bound (the oldest goes first), goes with its
// send or its peer, and a token asked for again keeps only its latest file.
TEST(HeldSources, StaysBoundedAndGoesWithItsSendOrItsPeer)
{
    qm_test::TempDir dir("held-sources");
    ASSERT_TRUE(qm_test::writeFile(dir.file("f"), "x"));
    auto openOne = [&] { return ::open(dir.file("f").c_str(), O_RDONLY | O_CLOEXEC); };
    struct stat st {};
    const size_t base = openDescriptors();
    {
        HeldSources held;
        for (token_t token = 100; token < 100 + HeldSources::kMaxHeld + 2; ++token)
            held.hold(1, token, openOne(), st);
        EXPECT_EQ(HeldSources::kMaxHeld, held.size());
        EXPECT_EQ(base + HeldSources::kMaxHeld, openDescriptors());
        EXPECT_EQ(-1, held.take(1, 100, st)) << "the oldest stayed";
        EXPECT_EQ(-1, held.take(1, 101, st)) << "the oldest stayed";
        EXPECT_EQ(-1, held.take(2, 105, st)) << "another peer's token";
        const int taken = held.take(1, 105, st);
        ASSERT_GE(taken, 0);
        EXPECT_EQ(-1, held.take(1, 105, st)) << "taken twice";
        ::close(taken);
        EXPECT_EQ(base + HeldSources::kMaxHeld - 1, openDescriptors());

        held.hold(1, 106, openOne(), st);
        EXPECT_EQ(base + HeldSources::kMaxHeld - 1, openDescriptors()) << "a token asked for again holds two files";
        held.hold(2, 106, openOne(), st);
        held.dropPeer(1);
        EXPECT_EQ(1u, held.size());
        EXPECT_EQ(base + 1, openDescriptors());
    }
    EXPECT_EQ(base, openDescriptors()) << "a file stayed open after its holder went";
}

}  // namespace
