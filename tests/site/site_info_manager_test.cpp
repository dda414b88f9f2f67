/*
 * Exercises the process-wide site table reached through SiteInfoManager::getInstance(). Records
 * are written, edited, removed and given session seeds through SiteTableProbe, then read back
 * through the manager's getters. The fixture empties the table before each test, because the table
 * outlives every test. The checks cover order by peer id, replacement under a repeated peer id,
 * the filters by connection id and by domain and user, and the bounded names of closed sites. They
 * also cover which fields an update or setConnectionSettings may touch, the seed that only the
 * session calls change, and records that stay whole under concurrent writers.
 */
#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "site-file-info.h"
#include "site-info-manager.h"
#include "support/session_seed_probe.h"

namespace {

// Only the four identifying fields are set; everything else keeps the SiteInfo defaults checked in
// DefaultRecordIsAllZeroFalseOrEmpty. The default connection id of 1 is the one the connection
// filter in TableEdgeCases selects.
SiteInfo makeSite(uint64_t peer_id, const QString& domain = "nas", const QString& user = "alice",
                  uint64_t connection_id = 1)
{
    SiteInfo info;
    info.peer_id = peer_id;
    info.domain_name = domain;
    info.user_name = user;
    info.connection_id = connection_id;
    return info;
}

// The table is process-wide: each test empties it first.
class SiteInfoManagerTest : public ::testing::Test {
protected:
    // Reads every stored record and removes each by peer id, so records left by an earlier test,
    // including the concurrent one, cannot inflate counts or satisfy lookups. Removal also passes
    // each site into the closed-site memory that siteNames reads.
    void SetUp() override
    {
        QVector<SiteInfo> all;
        table()->getSiteInfos(all);
        for (const SiteInfo& info : all)
            SiteTableProbe::remove(info.peer_id);
    }
    static SiteInfoManager* table() { return SiteInfoManager::getInstance(); }
    // Keeps the ids in the order the getter returned them, so a comparison with a vector checks
    // order as well as membership.
    static std::vector<uint64_t> peers(const QVector<SiteInfo>& infos)
    {
        std::vector<uint64_t> ids;
        for (const SiteInfo& info : infos)
            ids.push_back(info.peer_id);
        return ids;
    }
};

TEST(SiteInfoTest, DefaultRecordIsAllZeroFalseOrEmpty)
{
    SiteInfo info;
    EXPECT_EQ(info.site_error, SITE_ERROR_OK);
    EXPECT_EQ(info.protocol_error, ProtoUI::ERROR_OK);
    // The three ids are unsigned, so one sum of zero shows that all three are zero. The seed is
    // read through SessionSeedProbe::value rather than compared directly.
    EXPECT_EQ(info.peer_id + SessionSeedProbe::value(info.peer_seed) + info.connection_id, 0u);
    EXPECT_EQ(info.control_port, 0);
    EXPECT_EQ(info.transfer_port, 0);
    EXPECT_EQ(info.control_mtu, 0);
    EXPECT_EQ(info.concurrent, 0);
    EXPECT_EQ(info.max_upload + info.min_upload + info.max_download + info.min_download, 0u);
    EXPECT_FALSE(info.is_reconnect || info.encrypted || info.compressed || info.ssl_allow_untrust ||
                 info.ssl_verified || info.support_minimum_bandwidth);
    EXPECT_TRUE(info.domain_name.isEmpty() && info.ip.isEmpty() && info.ssl_signature.isEmpty());
    EXPECT_TRUE(info.certificate_chain.empty());
    // Ports are signed 32-bit.
    info.control_port = -1;
    // Storing -1 and reading back a negative value shows that the port field is signed.
    EXPECT_LT(info.control_port, 0);
}

TEST(SiteInfoTest, MetaTypesAreRegisteredUnderTheirNames)
{
    // The names are looked up only after registerSiteMetaTypes has run. The QVariant round trip
    // then checks that the certificate chain, a container field, survives being carried.
    registerSiteMetaTypes();
    EXPECT_NE(QMetaType::type("SiteFileList"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("SiteInfo"), QMetaType::UnknownType);
    SiteInfo info = makeSite(7);
    info.certificate_chain = {"pem-a", "pem-b"};
    QVariant carried = QVariant::fromValue(info);
    EXPECT_EQ(carried.value<SiteInfo>().certificate_chain, info.certificate_chain);
}

TEST_F(SiteInfoManagerTest, TableEdgeCases)
{
    SiteInfo untouched = makeSite(99, "keep");
    QVector<SiteInfo> all;

    // An empty table.
    table()->getSiteInfos(all);
    EXPECT_TRUE(all.isEmpty());
    // A failed lookup returns false and leaves the out-parameter as it was, which 89 and 90
    // confirm.
    EXPECT_FALSE(table()->getSiteInfoByPeerId(5, untouched));
    EXPECT_EQ(untouched.peer_id, 99u);
    EXPECT_EQ(untouched.domain_name, "keep");

    // Records come back ascending by peer id, whatever the order of insertion.
    for (uint64_t id : {30u, 10u, 20u}) {
        // Peer 20 alone gets connection 2, so the query by connection 1 at 117 returns peers 10
        // and 30.
        SiteInfo info = makeSite(id, "nas", "alice", id == 20 ? 2 : 1);
        SiteTableProbe::put(info);
    }
    table()->getSiteInfos(all);
    EXPECT_EQ(peers(all), (std::vector<uint64_t>{10, 20, 30}));

    // A second set under one peer id leaves one record, equal to the second.
    SiteInfo second = makeSite(10, "other", "bob");
    SiteTableProbe::put(second);
    table()->getSiteInfos(all);
    EXPECT_EQ(all.size(), 3);
    SiteInfo read;
    ASSERT_TRUE(table()->getSiteInfoByPeerId(10, read));
    EXPECT_EQ(read.domain_name, "other");
    EXPECT_EQ(read.user_name, "bob");

    // Removing an unknown peer changes nothing.
    SiteTableProbe::remove(12345);
    table()->getSiteInfos(all);
    EXPECT_EQ(all.size(), 3);

    // By connection id: emptied first.
    QVector<SiteInfo> by_connection{makeSite(1000)};
    table()->getSiteInfosByConnectionId(1, by_connection);
    EXPECT_EQ(peers(by_connection), (std::vector<uint64_t>{10, 30}));

    // By domain and user: case-sensitive, appended after existing elements.
    QVector<SiteInfo> by_user{makeSite(1000)};
    table()->getSiteInfosByDomainUsername("NAS", "alice", by_user);
    EXPECT_EQ(peers(by_user), (std::vector<uint64_t>{1000}));
    table()->getSiteInfosByDomainUsername("nas", "alice", by_user);
    EXPECT_EQ(peers(by_user), (std::vector<uint64_t>{1000, 20, 30}));
}

// A closed site's last transfers may end after it: their log rows still
// name its user and server, for the latest closed sites only.
TEST_F(SiteInfoManagerTest, ClosedSitesKeepTheirNamesForTheirLastTransfers)
{
    QString user = "none", domain = "none";
    // A peer the table has never held gives false, and both out-strings stay "none".
    EXPECT_FALSE(table()->siteNames(4000, user, domain));
    EXPECT_EQ(user, "none");
    EXPECT_EQ(domain, "none");
    SiteTableProbe::put(makeSite(4000, "nas", "alice"));
    ASSERT_TRUE(table()->siteNames(4000, user, domain));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(domain, "nas");
    // After removal the record is gone from lookups, yet siteNames still answers from the memory
    // of closed sites.
    SiteTableProbe::remove(4000);
    SiteInfo gone;
    EXPECT_FALSE(table()->getSiteInfoByPeerId(4000, gone));
    user = domain = "";
    ASSERT_TRUE(table()->siteNames(4000, user, domain)) << "a closed site lost its names";
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(domain, "nas");

    // As many closed since as are kept: the first gives way, the rest stay.
    const uint64_t first = 5000;
    // Closing kFormerSitesKept more sites pushes out the oldest closed one, 4000. The first and
    // the last of the new ones both remain answerable.
    const size_t kept = SiteInfoManager::kFormerSitesKept;
    for (uint64_t peer = first; peer < first + kept; ++peer) {
        const QString n = QString::number(peer);
        SiteTableProbe::put(makeSite(peer, "host" + n, "user" + n));
        SiteTableProbe::remove(peer);
    }
    EXPECT_FALSE(table()->siteNames(4000, user, domain)) << "no bound on the closed sites kept";
    ASSERT_TRUE(table()->siteNames(first, user, domain));
    EXPECT_EQ(user, "user5000");
    ASSERT_TRUE(table()->siteNames(first + kept - 1, user, domain));
    EXPECT_EQ(domain, "host" + QString::number(first + kept - 1));
}

TEST_F(SiteInfoManagerTest, UpdateChangesOnlyWhatItTouchesAndNeverRevives)
{
    SiteInfo info = makeSite(4);
    info.max_upload = 500;
    SiteTableProbe::put(info);
    // update returns true for an existing record and lets the callback edit the stored copy. The
    // peer_id change is not kept: the record stays under 4 with peer_id 4, and nothing appears
    // under 9.
    EXPECT_TRUE(SiteTableProbe::update(4, [](SiteInfo& stored) {
        stored.min_upload = 50;
        stored.peer_id = 9;  // the key cannot be moved by a change
    }));
    SiteInfo read;
    ASSERT_TRUE(table()->getSiteInfoByPeerId(4, read));
    EXPECT_EQ(read.min_upload, 50u);
    EXPECT_EQ(read.max_upload, 500u);
    EXPECT_EQ(read.peer_id, 4u);
    EXPECT_FALSE(table()->getSiteInfoByPeerId(9, read));

    SiteTableProbe::remove(4);
    bool called = false;
    // For a missing peer, update returns false without running the callback, so an edit arriving
    // after removal cannot recreate the site.
    EXPECT_FALSE(SiteTableProbe::update(4, [&](SiteInfo&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(table()->getSiteInfoByPeerId(4, read));
}

// The seed is the table's: no copy of a record carries one, so no record
// stored or edited whole (a login request for the same peer, a stale copy
// put back) changes it; only the session verbs do, a renewal only from the
// seed it replaces.
TEST_F(SiteInfoManagerTest, TheSeedStaysInTheTableWhateverRecordIsStored)
{
    SiteTableProbe::put(makeSite(4));
    // startSession sets the table's seed to 77. The copy handed out carries seed 0, while seedOf
    // reads the table's own value.
    ASSERT_TRUE(SiteTableProbe::startSession(4, 77));
    SiteInfo copy;
    ASSERT_TRUE(table()->getSiteInfoByPeerId(4, copy));
    EXPECT_EQ(SessionSeedProbe::value(copy.peer_seed), 0u);
    EXPECT_EQ(seedOf(4), 77u);

    copy.domain_name = "moved";
    copy.is_reconnect = true;
    // A whole-record put and an update that assigns the whole copy both change the other fields,
    // yet the seed stays 77.
    SiteTableProbe::put(copy);
    SiteTableProbe::update(4, [&](SiteInfo& stored) { stored = copy; });
    SiteInfo read;
    ASSERT_TRUE(table()->getSiteInfoByPeerId(4, read));
    EXPECT_EQ(read.domain_name, "moved");
    EXPECT_TRUE(read.is_reconnect);
    EXPECT_EQ(seedOf(4), 77u);

    // renewSession replaces the seed only when the old value matches. 76 fails and leaves 77; 77
    // moves it to 78.
    EXPECT_FALSE(SiteTableProbe::renewSession(4, 76, 78)) << "renewed from a seed the site no longer holds";
    EXPECT_EQ(seedOf(4), 77u);
    EXPECT_TRUE(SiteTableProbe::renewSession(4, 77, 78));
    EXPECT_EQ(seedOf(4), 78u);
    SiteTableProbe::forgetSession(4);
    EXPECT_EQ(seedOf(4), 0u);

    // A closed site takes its seed along; a new record has none.
    ASSERT_TRUE(SiteTableProbe::startSession(4, 79));
    // Removal takes the seed away. Both session calls then fail on the absent peer, and a fresh
    // put starts at seed 0 rather than 79.
    SiteTableProbe::remove(4);
    EXPECT_FALSE(SiteTableProbe::startSession(4, 80));
    EXPECT_FALSE(SiteTableProbe::renewSession(4, 79, 80));
    SiteTableProbe::put(makeSite(4));
    EXPECT_EQ(seedOf(4), 0u);
}

// What the windows may write: each its own fields of the stored record.
TEST_F(SiteInfoManagerTest, WindowsEditOnlyTheirOwnFields)
{
    // Peers 5 and 6 share connection 3 and peer 7 has connection 4. Peer 5 also carries login
    // results and a seed, so spill-over from the settings or connection calls would show.
    SiteInfo site = makeSite(5, "nas", "alice", 3);
    site.ip = "10.0.0.5";
    site.ssl_signature = "sig";
    site.protocol_error = ProtoUI::ERROR_USER_PASSWORD;
    site.is_reconnect = true;
    SiteTableProbe::put(site);
    SiteTableProbe::put(makeSite(6, "nas", "bob", 3));
    SiteTableProbe::put(makeSite(7, "nas", "carol", 4));
    ASSERT_TRUE(SiteTableProbe::startSession(5, 55));

    SiteConnectionSettings settings;
    settings.server_name = "Office";
    settings.domain_name = "files.example";
    settings.user_name = "alicia";
    settings.control_port = 6000;
    settings.transfer_port = 6001;
    settings.concurrent = 4;
    settings.max_upload = 100;
    settings.min_upload = 10;
    settings.max_download = 200;
    settings.min_download = 20;
    settings.encrypted = true;
    settings.compressed = true;
    EXPECT_TRUE(table()->setConnectionSettings(5, settings));
    EXPECT_FALSE(table()->setConnectionSettings(8, settings));
    SiteInfo read;
    ASSERT_TRUE(table()->getSiteInfoByPeerId(5, read));
    EXPECT_EQ(read.server_name, "Office");
    EXPECT_EQ(read.domain_name, "files.example");
    EXPECT_EQ(read.user_name, "alicia");
    EXPECT_EQ(std::make_tuple(read.control_port, read.transfer_port, read.concurrent), std::make_tuple(6000, 6001, 4));
    EXPECT_EQ(std::make_tuple(read.max_upload, read.min_upload, read.max_download, read.min_download),
              std::make_tuple(uint64_t(100), uint64_t(10), uint64_t(200), uint64_t(20)));
    EXPECT_TRUE(read.encrypted && read.compressed);
    // The login's outcome is not the settings'.
    EXPECT_EQ(read.ip, "10.0.0.5");
    EXPECT_EQ(read.ssl_signature, "sig");
    EXPECT_EQ(read.protocol_error, ProtoUI::ERROR_USER_PASSWORD);
    EXPECT_TRUE(read.is_reconnect);
    EXPECT_EQ(read.connection_id, 3u);
    EXPECT_EQ(seedOf(5), 55u);

    // A deleted connection leaves its sites without its id, and no other.
    table()->forgetConnectionId(3);
    QVector<SiteInfo> of_connection;
    table()->getSiteInfosByConnectionId(3, of_connection);
    EXPECT_TRUE(of_connection.isEmpty());
    table()->getSiteInfosByConnectionId(4, of_connection);
    EXPECT_EQ(peers(of_connection), (std::vector<uint64_t>{7}));
    EXPECT_TRUE(table()->setConnectionId(6, 9));
    EXPECT_FALSE(table()->setConnectionId(8, 9));
    table()->getSiteInfosByConnectionId(9, of_connection);
    EXPECT_EQ(peers(of_connection), (std::vector<uint64_t>{6}));
    EXPECT_EQ(seedOf(5), 55u);
}

// Each thread writes a record with max_upload and min_upload equal to its own number t and domain
// "d<t>". The update then copies max_upload into min_upload. Peer ids cycle through 0 to 7, so the
// threads collide. Every fifth round removes the peer, so updates and reads also meet missing
// records.
TEST_F(SiteInfoManagerTest, ConcurrentSetGetUpdateAndRemove)
{
    const int kThreads = 6;
    const int kRounds = 400;
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                uint64_t peer = static_cast<uint64_t>(i % 8);
                SiteInfo info = makeSite(peer, QString("d%1").arg(t));
                info.max_upload = static_cast<uint64_t>(t);
                info.min_upload = static_cast<uint64_t>(t);
                SiteTableProbe::put(info);
                SiteTableProbe::update(peer, [](SiteInfo& stored) { stored.min_upload = stored.max_upload; });
                SiteInfo read;
                // A lookup may fail because another thread just removed the peer; only found
                // records are checked. A record counts as torn if its two upload fields differ or
                // its domain names a different thread than its max_upload.
                if (table()->getSiteInfoByPeerId(peer, read) &&
                    (read.max_upload != read.min_upload || read.domain_name != QString("d%1").arg(read.max_upload)))
                    ++torn;
                QVector<SiteInfo> all;
                table()->getSiteInfos(all);
                if (i % 5 == 0)
                    SiteTableProbe::remove(peer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
