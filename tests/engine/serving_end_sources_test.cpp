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
#include <functional>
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

// A serving end with one share ("/s/"), a receiving connection for the
// requests of kPeer and a sending connection for its files, each to a raw
// socket of the test.
class ServingEnd {
public:
    explicit ServingEnd(const std::string& share) : m_server({{"s", share, "ro"}})
    {
        TcpHelper::setServerPathMapper([this](const std::string& wire, bool writing, ustring& local, int* opened) {
            std::string mapped;
            if (!m_server.MapPath(wire, writing, mapped, opened))
                return false;
            local = mapped;
            return true;
        });
        store().setPeerSeed(kPeer, kPeerSeed);
        EXPECT_TRUE(store().takeTransferSeed(kPeer, m_seed));
        m_requests_peer = connectTo(m_requests_listener.port);
        m_receiving.reset(new TcpTransfer(&m_controller));
        m_receiving->setTransferSide(TRANSFER_SIDE_SERVER);
        m_receiving->setPeerId(kPeer);
        m_receiving->setExpectedUse(TRANSFER_USE_PASSIVE);
        EXPECT_EQ(0, m_receiving->accept(m_requests_listener.fd));
        m_receiving->changeHelper(TRANSFER_USE_PASSIVE);
    }
    ~ServingEnd()
    {
        if (m_reader.joinable()) {
            ::shutdown(m_files_peer, SHUT_RDWR);
            m_reader.join();
        }
        ::close(m_files_peer);
        ::close(m_requests_peer);
        TcpHelper::setServerPathMapper(TcpHelper::PathMapper());
    }

    VardoCoreManager& store() { return *m_controller.getManager(); }
    TestController& controller() { return m_controller; }
    TcpTransfer& receiving() { return *m_receiving; }

    // The requesting end's pull of the file at `wire`, with its token.
    PObject requestOf(const std::string& wire)
    {
        ResumeInfo download;
        download.peer_id = kPeer;
        download.command = C_PULL;
        download.path_from = wire;
        download.path_to = "/far/file";
        const uint64_t requester_seed = storeTask(m_requester, download, kPeerSeed);
        return pullRequestOf(nextRunning(m_requester, requester_seed));
    }

    // Sends the request and turns the loop until `filed` holds.
    bool ask(const PObject& request, const std::function<bool()>& filed)
    {
        return writeObject(m_requests_peer, request) && m_controller.pumpUntil(filed);
    }

    // Starts the sending connection, and a reader of what it sends.
    void startSending()
    {
        m_files_peer = connectTo(m_files_listener.port);
        m_sending.reset(new TcpTransfer(&m_controller));
        m_sending->setTransferSide(TRANSFER_SIDE_SERVER);
        m_sending->setPeerId(kPeer);
        m_sending->setTransferSeed(m_seed);
        m_sending->setConcurrent(1);
        m_sending->setActivated(true);
        m_sending->setExpectedUse(TRANSFER_USE_ACTIVE);
        ASSERT_EQ(0, m_sending->accept(m_files_listener.fd));
        m_sending->changeHelper(TRANSFER_USE_ACTIVE);
        m_reader = std::thread([this] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(m_files_peer, buffer, sizeof(buffer), 0)) > 0) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.append(buffer, static_cast<size_t>(n));
            }
        });
    }

    bool sent(const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received.find(bytes) != std::string::npos;
    }
    bool sendingAborted() const { return m_sending && m_sending->isAborted(); }

private:
    test_server::DataServer m_server;
    TestController m_controller;
    VardoCoreManager m_requester{new VardoCoreManagerImplLock, EngineClock()};
    uint64_t m_seed = 0;
    Listener m_requests_listener;
    Listener m_files_listener;
    int m_requests_peer = -1;
    int m_files_peer = -1;
    std::unique_ptr<TcpTransfer> m_receiving;
    std::unique_ptr<TcpTransfer> m_sending;
    std::thread m_reader;
    std::mutex m_lock;
    std::string m_received;
};

struct SwapCase {
    const char* name;
    const char* wire;  // the file asked for
    // Done between the request and the send: what lies on the way to the
    // file becomes a link to the same names outside.
    void (*swap)(const std::string& share, const std::string& outside);
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.name;
}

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

    ServingEnd end(share);
    const PObject request = end.requestOf(c.wire);
    ResumeInfo filed;
    ASSERT_TRUE(end.ask(request, [&] { return end.store().getResumeInfoFromToken(request["token"].asUInt64(), filed); }))
        << "waited for the request to be filed";
    ASSERT_TRUE(end.controller().reports.empty()) << "the request was refused";

    c.swap(share, outside);

    end.startSending();
    // Either the file as it was inside, or nothing of it: never the bytes
    // outside.
    const bool any = end.controller().pumpUntil(
        [&] { return end.sent(inside_bytes) || end.sent(secret_bytes) || end.sendingAborted(); });
    EXPECT_FALSE(end.sent(secret_bytes)) << "a file outside the share was sent";
    EXPECT_TRUE(any && end.sent(inside_bytes)) << "waited for the file to be sent as it was asked for";
    EXPECT_EQ(0u, end.controller().heldSources().size()) << "a file stayed open after its send";
}

// A token names a task of one peer. The same request on a connection of
// another peer (a former session's token presented in a new session) finds
// no task there: it is refused, and the task stays its own peer's.
TEST(ServingEndTokens, AnotherPeersTokenIsRefused)
{
    qm_test::TempDir dir("serving-tokens");
    const std::string share = dir.file("share");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    ASSERT_TRUE(qm_test::writeFile(share + "/f.bin", std::string(4096, 'f')));
    ServingEnd end(share);
    const PObject request = end.requestOf("/s/f.bin");
    const uint64_t token = request["token"].asUInt64();
    ResumeInfo filed;
    ASSERT_TRUE(end.ask(request, [&] { return end.store().getResumeInfoFromToken(token, filed); }));
    ASSERT_TRUE(end.controller().reports.empty()) << "the request was refused";
    const ResumeInfo before = filed;

    end.receiving().setPeerId(kPeer + 1);
    EXPECT_TRUE(end.ask(request, [&] { return !end.controller().reports.empty(); }))
        << "another peer's request under the token was taken";
    ResumeInfo after;
    ASSERT_TRUE(end.store().getResumeInfoFromToken(token, after));
    EXPECT_EQ(after.peer_id, kPeer);
    EXPECT_EQ(after.local_state, before.local_state);
}

// A later session of the same user replaces the first (the serving end was
// told so at its login): a request under the first session's token on the
// later session's connection goes on with the task, which is the later
// session's from then on; from a session that replaced none, or replaced
// another, it is refused as before.
TEST(ServingEndTokens, ATokenGoesOnOnlyInTheSessionThatReplacedItsOwn)
{
    struct Case {
        const char* name;
        uint64_t asking;
        std::vector<std::pair<uint64_t, uint64_t>> replaced;  // former -> later
        bool taken;
    };
    const Case cases[] = {
        {"the later session", kPeer + 1, {{kPeer, kPeer + 1}}, true},
        {"a session after the later one", kPeer + 2, {{kPeer, kPeer + 1}, {kPeer + 1, kPeer + 2}}, true},
        {"a session that replaced none", kPeer + 2, {{kPeer, kPeer + 1}}, false},
        {"a session that replaced another", kPeer + 1, {{kPeer + 3, kPeer + 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qm_test::TempDir dir("serving-tokens");
        const std::string share = dir.file("share");
        ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
        ASSERT_TRUE(qm_test::writeFile(share + "/f.bin", std::string(4096, 'f')));
        ServingEnd end(share);
        const PObject request = end.requestOf("/s/f.bin");
        const uint64_t token = request["token"].asUInt64();
        ResumeInfo filed;
        ASSERT_TRUE(end.ask(request, [&] { return end.store().getResumeInfoFromToken(token, filed); }));
        ASSERT_TRUE(end.controller().reports.empty()) << "the request was refused";

        for (const auto& step : c.replaced)
            end.store().notePeerReplaced(step.first, step.second);
        end.receiving().setPeerId(c.asking);
        ResumeInfo after;
        EXPECT_TRUE(end.ask(request, [&] {
            return !end.controller().reports.empty() ||
                   (end.store().getResumeInfoFromToken(token, after) && after.peer_id == c.asking);
        }));
        ASSERT_TRUE(end.store().getResumeInfoFromToken(token, after));
        EXPECT_EQ(after.peer_id, c.taken ? c.asking : kPeer);
        EXPECT_EQ(end.controller().reports.empty(), c.taken);
    }
}

// A file replaced by a new version and asked for again under the same token
// before its send (the requesting end lost the connection, or its request
// went quiet): the version the second request looked at is sent, not the
// one the first request opened.
TEST(ServingEndSourcesAskedAgain, TheVersionOfTheLastRequestIsSent)
{
    qm_test::TempDir dir("serving-again");
    const std::string share = dir.file("share");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    const std::string first(4096, '1');
    const std::string second(5000, '2');
    ASSERT_TRUE(qm_test::writeFile(share + "/f", first));

    ServingEnd end(share);
    const PObject request = end.requestOf("/s/f");
    HeldSources& held = end.controller().heldSources();
    ASSERT_TRUE(end.ask(request, [&] { return held.size() == 1; })) << "waited for the file to be held";

    ASSERT_TRUE(qm_test::writeFile(share + "/f.new", second));
    ASSERT_EQ(0, ::rename((share + "/f.new").c_str(), (share + "/f").c_str()));
    EXPECT_TRUE(end.ask(request, [&] { return held.size() == 0; }))
        << "waited for the first request's file to be let go";

    end.startSending();
    ASSERT_TRUE(end.controller().pumpUntil([&] { return end.sent(second) || end.sendingAborted(); }))
        << "waited for the second version to be sent";
    EXPECT_FALSE(end.sendingAborted());
    EXPECT_TRUE(end.controller().reports.empty()) << "the file was refused";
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
