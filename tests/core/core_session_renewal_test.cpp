// A site's session on a real link: the engine in-process, the test server's
// control and data sides, and a relay on the data path. When every data
// connection is closed before an answer the engine asks the application,
// which asks the server over the control channel; only the server's word
// that it lost the session makes a new one.
#include "core_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "client-core-manager.h"
#include "db-util.h"
#include "event-generator.h"
#include "kavelin/vardo-core-manager.h"
#include "peer-monitor.h"
#include "support/digest.h"
#include "support/link_relay.h"
#include "support/site_folders.h"
#include "support/temp_dir.h"
#include "support/session_seed_probe.h"

namespace fs = std::filesystem;

namespace {

const uint64_t kMiB = 1024 * 1024;

void WriteRandom(const std::string& path, uint64_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random());
    ASSERT_TRUE(qm_test::writeFile(path, data));
}

}  // namespace

class CoreSessionRenewalTest : public CoreTest {
protected:
    // A folder copied between the site and the computer as one event.
    Event Copy(uint64_t p, const QString& from, const QString& to)
    {
        Event copy;
        EXPECT_EQ(EventGenerator().createCopyEvent(copy, p, qm_test::locationAt(from), qm_test::locationAt(to)), 0);
        copy.source_is_dir = true;
        return copy;
    }

    uint64_t Held(uint64_t p)
    {
        uint64_t held = 0;
        for (const ResumeInfo& task : TasksOf(p))
            held += task.progress;
        return held;
    }
};

// Outages of a proxy that lost its server: each this long, this many times,
// a few seconds of link between them; the first once the link has carried
// this share of the files' bytes.
struct FinPlan {
    const char* name;
    int outage_ms;
    int outages;
    double begins_at = 0.25;
};

// QM_FIN_PLAN_MIB (each file's size; 12 by default) and QM_FIN_PLAN_KBPS
// (the link's rate; 3,072 by default) run the plans as a user met them:
// QM_FIN_PLAN_MIB=100 QM_FIN_PLAN_KBPS=3000, and 30 for the 30-s outage.
uint64_t envOr(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    const unsigned long long value = text ? std::strtoull(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

void PrintTo(const FinPlan& plan, std::ostream* os)
{
    *os << plan.name;
}

class CleanCloses : public CoreSessionRenewalTest, public testing::WithParamInterface<FinPlan> {};

// A proxy on the data path loses its server for a while and closes every
// connection in order before any answer, while the server holds the session
// and every byte it received. Two downloads and two uploads go on from what
// is held once the link is back: no new session, and the link carries the
// files' bytes about once.
TEST_P(CleanCloses, KeepTheSessionAndTheBytesHeld)
{
    const FinPlan plan = GetParam();
    qm_test::LinkRelay::Options options;
    options.bytes_per_s = envOr("QM_FIN_PLAN_KBPS", 3 * 1024) * 1024;
    options.outage_closes_cleanly = true;
    qm_test::LinkRelay relay(m_data_port, options);
    ASSERT_NE(relay.port(), 0u);

    const uint64_t size = envOr("QM_FIN_PLAN_MIB", 12) * kMiB;
    fs::create_directories(Docs("/dl"));
    fs::create_directories(Local("/ul"));
    fs::create_directories(Local("/got"));
    for (int i = 0; i < 2; ++i) {
        WriteRandom(Docs("/dl/d" + std::to_string(i)), size, 10 + i);
        WriteRandom(Local("/ul/u" + std::to_string(i)), size, 20 + i);
    }
    const uint64_t p = ConnectOk([&](SiteInfo& site) { site.transfer_port = static_cast<int32_t>(relay.port()); });
    ASSERT_NE(p, 0u);
    const uint64_t seed = seedOf(p);
    const std::string site = std::to_string(p);
    EXPECT_EQ(Run(Copy(p, QString::fromStdString(site + ":/docs/dl"),
                       QString::fromStdString("0:" + Local("/got")))),
              0);
    EXPECT_EQ(Run(Copy(p, QString::fromStdString("0:" + Local("/ul")), QString::fromStdString(site + ":/docs"))), 0);
    const uint64_t begins_at = static_cast<uint64_t>(plan.begins_at * 4 * size);
    // At the slowest (a tenth of the rate, on a busy machine).
    const int filling_ms = static_cast<int>(std::max<uint64_t>(60000, begins_at * 10 / options.bytes_per_s * 1000));
    ASSERT_TRUE(WaitUntil([&] { return Held(p) >= begins_at; }, filling_ms)) << Held(p) << " bytes held";

    const auto done = [&] {
        for (const ResumeInfo& task : TasksOf(p))
            if (task.local_state != ResumeInfo::RI_DONE)
                return false;
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            if (qm_test::sha256OfFile(Local("/got/dl/d" + n)) != qm_test::sha256OfFile(Docs("/dl/d" + n)) ||
                qm_test::sha256OfFile(Docs("/ul/u" + n)) != qm_test::sha256OfFile(Local("/ul/u" + n)))
                return false;
        }
        return true;
    };
    const auto listed_done = [&] {
        for (const ResumeInfo& task : TasksOf(p))
            if (task.local_state != ResumeInfo::RI_DONE)
                return false;
        return true;
    };
    const auto carried = [&] {
        return relay.forwarded(qm_test::LinkRelay::kToServer) + relay.forwarded(qm_test::LinkRelay::kToClient);
    };

    // Long enough for the engine to ask about the session several times.
    for (int i = 0; i < plan.outages; ++i) {
        if (i > 0)
            WaitUntil([] { return false; }, 3000);
        relay.setOutage(true);
        WaitUntil([] { return false; }, plan.outage_ms);
        const uint64_t before = carried();
        relay.setOutage(false);
        // The return users expect once the link is good: the bound is the
        // engine's recovery (a back-off at its longest and a round or two of
        // seeds), not a speed.
        const auto good = std::chrono::steady_clock::now();
        // More than the handshakes of a round: a file's bytes (or the last
        // of them, once every task is done).
        EXPECT_TRUE(WaitUntil([&] { return carried() > before + 256 * 1024 || listed_done(); }, 10000))
            << "no byte moved within 10 s after outage " << i + 1 << " ended";
        std::cout << plan.name << ": bytes again "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - good).count()
                  << " s after outage " << i + 1 << " ended\n";
    }

    const int finishing_ms =
        static_cast<int>(std::max<uint64_t>(120000, 4 * size * 3 / options.bytes_per_s * 1000));
    ASSERT_TRUE(WaitUntil(done, finishing_ms)) << TasksOf(p).size() << " tasks listed";
    EXPECT_EQ(seedOf(p), seed) << "a new session was made while the server held the one it had";
    const double ratio = double(carried()) / double(4 * size);
    std::cout << plan.name << ": bytes on the link / the files' bytes: " << ratio << " (" << relay.outageResets()
              << " connections closed in the outage)\n";
    EXPECT_LE(ratio, 1.10);
    EXPECT_GT(relay.outageResets(), 3u) << "the outage closed too few connections to test anything";
}

INSTANTIATE_TEST_SUITE_P(FinPlans, CleanCloses,
                         testing::Values(FinPlan{"one_15_s", 15000, 1}, FinPlan{"two_8_s", 8000, 2},
                                         // Past the engine's cut-off, in the middle of the files.
                                         FinPlan{"one_30_s_midway", 30000, 1, 0.5}),
                         [](const testing::TestParamInfo<FinPlan>& info) { return std::string(info.param.name); });

// A session the client lets go (the site is removed) releases what the
// server held for it: its data side ends the session, and the partial
// upload's temporary file goes with it.
TEST_F(CoreSessionRenewalTest, AClosedSessionLeavesNoPartialFileAtTheServer)
{
    qm_test::LinkRelay::Options options;
    options.bytes_per_s = 1 * kMiB;
    qm_test::LinkRelay relay(m_data_port, options);
    ASSERT_NE(relay.port(), 0u);
    fs::create_directories(Local("/ul"));
    WriteRandom(Local("/ul/big"), 16 * kMiB, 30);
    const uint64_t p = ConnectOk([&](SiteInfo& site) { site.transfer_port = static_cast<int32_t>(relay.port()); });
    ASSERT_NE(p, 0u);
    const uint64_t seed = seedOf(p);
    EXPECT_EQ(Run(Copy(p, QString::fromStdString("0:" + Local("/ul")),
                       QString::fromStdString(std::to_string(p) + ":/docs"))),
              0);
    const auto files_at_server = [&] {
        size_t files = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Docs("/ul"), error))
            files += entry.is_regular_file() ? 1 : 0;
        return files;
    };
    ASSERT_TRUE(WaitUntil([&] { return Held(p) >= 2 * kMiB && files_at_server() > 0; }, 60000));

    QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSiteDone);
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return removed.count() == 1; }));
    uint64_t server_peer = 0;
    EXPECT_TRUE(WaitUntil([&] { return !m_data->FindSession(seed, server_peer); }, 10000))
        << "the server still holds the session the client closed";
    EXPECT_TRUE(WaitUntil([&] { return files_at_server() == 0; }, 10000))
        << files_at_server() << " partial file(s) left at the server";
}

// A site lost and logged in again keeping its session (as its pane does by
// itself) is the engine's peer again. Through a proxy's outage afterwards
// the server's word that it still holds the session is heard; when the
// server then lets the session go, the new session the check makes is
// taken, not closed as late; when it restarts and loses the session, a new
// session is made too. Each time bytes move again within 10 s, and the
// link carries the files' bytes about once.
TEST_F(CoreSessionRenewalTest, ASiteLoggedInAgainHearsTheSessionCheck)
{
    qm_test::LinkRelay::Options options;
    options.bytes_per_s = 3 * kMiB;
    options.outage_closes_cleanly = true;
    qm_test::LinkRelay relay(m_data_port, options);
    ASSERT_NE(relay.port(), 0u);
    // Enough to outlast every step below at the link's rate.
    const uint64_t size = 32 * kMiB;
    fs::create_directories(Docs("/dl"));
    fs::create_directories(Local("/got"));
    for (int i = 0; i < 2; ++i)
        WriteRandom(Docs("/dl/d" + std::to_string(i)), size, 40 + i);
    const uint64_t p = ConnectOk([&](SiteInfo& site) { site.transfer_port = static_cast<int32_t>(relay.port()); });
    ASSERT_NE(p, 0u);
    const uint64_t seed = seedOf(p);
    EXPECT_EQ(Run(Copy(p, QString::fromStdString(std::to_string(p) + ":/docs/dl"),
                       QString::fromStdString("0:" + Local("/got")))),
              0);
    ASSERT_TRUE(WaitUntil([&] { return Held(p) >= size / 4; }, 60000)) << Held(p) << " bytes held";
    const auto carried = [&] {
        return relay.forwarded(qm_test::LinkRelay::kToServer) + relay.forwarded(qm_test::LinkRelay::kToClient);
    };
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    const auto held_said = [&] {
        PeerSession session;
        return store->getPeerSession(p, session) ? session.held_said : 0;
    };

    // The site is lost, and its pane logs it in again with its session.
    const int lost_before = m_disconnected_spy->count();
    OnMonitor([](PeerMonitor& monitor) { monitor.slotDisconnectAllPeers(); });
    ASSERT_TRUE(WaitUntil([&] {
        bool gone = false;
        OnMonitor([&](PeerMonitor& monitor) { gone = monitor.channel(p) == nullptr; });
        return gone;
    }));
    SiteInfo again = Site(p);
    again.is_reconnect = true;
    ASSERT_EQ(Connect(again), p);
    ASSERT_EQ(Site(p).site_error, SITE_ERROR_OK) << Site(p).protocol_error;
    ASSERT_EQ(seedOf(p), seed) << "the login again did not keep the session";
    QSignalSpy resumed(GlobalConnecter::getInstance(), &GlobalConnecter::sigResumeDisconnectedJobsDone);
    emit m_views.sigResumeDisconnectedJobs(p);
    ASSERT_TRUE(WaitUntil([&] { return resumed.count() == 1; }));
    const int lost_after_login = m_disconnected_spy->count();
    EXPECT_EQ(lost_after_login, lost_before + 1);

    // A proxy's outage: the checks it brings are answered "held", and heard.
    relay.setOutage(true);
    WaitUntil([] { return false; }, 15000);
    relay.setOutage(false);
    EXPECT_GT(held_said(), 0u) << "the server's word that it holds the session was not heard";
    {
        const uint64_t before = carried();
        EXPECT_TRUE(WaitUntil([&] { return carried() > before + 256 * 1024; }, 10000))
            << "no byte moved within 10 s after the outage";
    }

    // The server lets the session go while its control side stays (as a
    // data side restarted alone would): the check's new session is taken,
    // where it was closed as late before.
    size_t renewed_before = Rows(LOG_SESSION_RENEWED).size();
    Server().EndSeed(seed);
    {
        // Bytes on their way before the end still arrive: those that count
        // come under the new session.
        const auto lost = std::chrono::steady_clock::now();
        const bool taken =
            WaitUntil([&] { return Rows(LOG_SESSION_RENEWED).size() > renewed_before; }, 10000);
        EXPECT_TRUE(taken) << "the check's new session was not taken";
        const uint64_t before = carried();
        const int left_ms = 10000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - lost)
                                                         .count());
        EXPECT_TRUE(taken && WaitUntil([&] { return carried() > before + 256 * 1024; }, std::max(left_ms, 0)))
            << "no byte moved within 10 s after the server lost the session";
        std::cout << "bytes again " << std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count()
                  << " s after the server lost the session\n";
    }
    EXPECT_EQ(m_disconnected_spy->count(), lost_after_login) << "the site was lost again";
    const uint64_t renewed_seed = seedOf(p);
    EXPECT_NE(renewed_seed, seed);

    renewed_before = Rows(LOG_SESSION_RENEWED).size();
    // The server restarts and loses the session. The engine's check may
    // make the new session, or the restart may cost the site, which its
    // pane then logs in again (with the seed, then afresh once the server
    // says it lost the session): either way bytes move within 10 s.
    KillServer();
    RestartServer();
    const auto back = std::chrono::steady_clock::now();
    const uint64_t at_return = carried();
    const auto moved = [&] { return carried() > at_return + 256 * 1024; };
    if (!WaitUntil([&] { return moved() || m_disconnected_spy->count() > lost_after_login; }, 10000)) {
        ADD_FAILURE() << "no byte moved within 10 s after the server was back";
    } else if (!moved()) {
        ASSERT_TRUE(WaitUntil([&] {
            bool gone = false;
            OnMonitor([&](PeerMonitor& monitor) { gone = monitor.channel(p) == nullptr; });
            return gone;
        }));
        SiteInfo relogin = Site(p);
        relogin.is_reconnect = true;
        ASSERT_EQ(Connect(relogin), p);
        if (Site(p).protocol_error == ProtoUI::ERROR_USER_INVALID_SEED) {
            ASSERT_EQ(Connect(Site(p)), p);
        }
        ASSERT_EQ(Site(p).site_error, SITE_ERROR_OK) << Site(p).protocol_error;
        emit m_views.sigResumeDisconnectedJobs(p);
        const int remaining_ms = 10000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::steady_clock::now() - back)
                                                              .count());
        EXPECT_TRUE(WaitUntil(moved, std::max(remaining_ms, 0))) << "no byte moved within 10 s after the server was back";
    }
    std::cout << "bytes again " << std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count()
              << " s after the server was back (" << m_disconnected_spy->count() - lost_after_login
              << " site loss(es), " << Rows(LOG_SESSION_RENEWED).size() - renewed_before << " renewal(s))\n";
    EXPECT_NE(seedOf(p), renewed_seed);

    const auto done = [&] {
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            if (qm_test::sha256OfFile(Local("/got/dl/d" + n)) != qm_test::sha256OfFile(Docs("/dl/d" + n)))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(done, 120000)) << Held(p) << " bytes held";
    const double ratio = double(carried()) / double(2 * size);
    std::cout << "bytes on the link / the files' bytes: " << ratio << "\n";
    EXPECT_LE(ratio, 1.10);
}

// A site lost while a download runs (its peer removed from the engine) and
// logged in again: the download goes on from what reached its file, not
// from the progress it last published (up to a second before), so the link
// carries the file's bytes about once however often the site is lost.
TEST_F(CoreSessionRenewalTest, ADownloadCutByASiteLossGoesOnFromWhatReachedItsFile)
{
    qm_test::LinkRelay::Options options;
    options.bytes_per_s = 3 * kMiB;
    qm_test::LinkRelay relay(m_data_port, options);
    ASSERT_NE(relay.port(), 0u);
    const uint64_t size = 24 * kMiB;
    fs::create_directories(Docs("/dl"));
    fs::create_directories(Local("/got"));
    WriteRandom(Docs("/dl/d"), size, 50);
    const uint64_t p = ConnectOk([&](SiteInfo& site) { site.transfer_port = static_cast<int32_t>(relay.port()); });
    ASSERT_NE(p, 0u);
    EXPECT_EQ(Run(Copy(p, QString::fromStdString(std::to_string(p) + ":/docs/dl"),
                       QString::fromStdString("0:" + Local("/got")))),
              0);
    const int losses = 4;
    for (int i = 1; i <= losses; ++i) {
        // Between two of the download's once-a-second records of progress.
        ASSERT_TRUE(WaitUntil([&] { return Held(p) >= i * size / (losses + 2); }, 60000)) << Held(p);
        WaitUntil([] { return false; }, 700);
        OnMonitor([](PeerMonitor& monitor) { monitor.slotDisconnectAllPeers(); });
        ASSERT_TRUE(WaitUntil([&] {
            bool gone = false;
            OnMonitor([&](PeerMonitor& monitor) { gone = monitor.channel(p) == nullptr; });
            return gone;
        }));
        SiteInfo again = Site(p);
        again.is_reconnect = true;
        ASSERT_EQ(Connect(again), p);
        ASSERT_EQ(Site(p).site_error, SITE_ERROR_OK) << Site(p).protocol_error;
        QSignalSpy resumed(GlobalConnecter::getInstance(), &GlobalConnecter::sigResumeDisconnectedJobsDone);
        emit m_views.sigResumeDisconnectedJobs(p);
        ASSERT_TRUE(WaitUntil([&] { return resumed.count() == 1; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return qm_test::sha256OfFile(Local("/got/dl/d")) == qm_test::sha256OfFile(Docs("/dl/d")); },
                          120000))
        << Held(p) << " bytes held";
    const double ratio =
        double(relay.forwarded(qm_test::LinkRelay::kToServer) + relay.forwarded(qm_test::LinkRelay::kToClient)) /
        double(size);
    std::cout << "bytes on the link / the file's bytes after " << losses << " site losses: " << ratio << "\n";
    EXPECT_LE(ratio, 1.05);
}
