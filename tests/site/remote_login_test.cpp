/*
 * Tests a remote site helper's login against the fixture's in-process control server: what a first
 * password login stores on the site record, in the engine and in the login log table, and what
 * refusals, certificate trust and changes, seed logins, reconnects and the address loop leave
 * behind. Each test builds sites and helpers through RemoteSiteTest and reads back the stored
 * record (Site), the seed (seedOf) and the log rows (Rows). The server side is observed through
 * the last decoded request of each action and the number of connections, and steered by scripted
 * answers that close, replace or hold a reply. A held reply together with ReleaseHeldAnswers lets
 * a test change the site record while a login is still waiting on the server.
 */
#include <atomic>
#include <thread>

#include "client-core-manager.h"
#include "db-util.h"
#include "kavelin/vardo-core-manager.h"
#include "remote_site_fixture.h"
#include "site-info-manager.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/session_seed_probe.h"

namespace {

using test_server::Fault;

// Waits until the server has decoded a request of that action.
::testing::AssertionResult WaitForRequest(test_server::ControlServer& server, const std::string& action,
                                          const std::string& user = "")
{
    // LastRequest keeps whatever an earlier login sent, so with several logins in one test the
    // username filter is what tells the newest request from an older one; an empty user accepts
    // any.
    return qm_test::waitFor("the server to read a \"" + action + "\" request", [&] {
        const PObject request = server.LastRequest(action);
        return !request.isNull() && (user.empty() || request["username"].asString() == user);
    });
}

TEST_F(RemoteSiteTest, FirstLoginRecordsTheOutcome)
{
    const uint64_t peer = AddSite();
    std::unique_ptr<RemoteSiteHelper> helper = Helper(peer);
    ASSERT_EQ(helper->auth(), 0);

    SiteInfo site = Site(peer);
    // A password login must end with a nonzero seed for later seed logins to use.
    EXPECT_NE(seedOf(peer), 0u);
    EXPECT_EQ(site.ip, "127.0.0.1");
    EXPECT_FALSE(site.ssl_signature.isEmpty());
    EXPECT_FALSE(site.certificate_chain.empty());
    EXPECT_TRUE(site.ssl_verified);
    EXPECT_GT(site.control_mtu, 0);
    EXPECT_TRUE(site.support_minimum_bandwidth);  // build 3000
    EXPECT_FALSE(site.is_reconnect);
    EXPECT_EQ(site.site_error, SITE_ERROR_OK);
    // The connection id and concurrency are taken from the server's answer and stored on the
    // record.
    EXPECT_EQ(site.connection_id, 42u);
    EXPECT_EQ(site.concurrent, 3);

    // The engine knows the seed as this peer's.
    uint64_t owner = 0;
    EXPECT_TRUE(ClientCoreManager::getCoreManager()->findPeerIdByPeerSeed(seedOf(peer), owner));
    EXPECT_EQ(owner, peer);

    const PObject request = Server().LastRequest("auth");
    EXPECT_EQ(request["password"].asString(), "pw");
    // A first login has no seed yet, so it sends the password only.
    EXPECT_FALSE(request.hasMember("seed"));

    std::vector<MiscLog> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, static_cast<uint32_t>(LOG_LOGIN));
    // The server as typed, with its port.
    EXPECT_EQ(rows[0].ip, "localhost:" + std::to_string(Server().Port()));
    EXPECT_EQ(rows[0].username, "alice");
    // A login row carries no string arguments: every one is empty.
    for (const std::string& arg : rows[0].s_arg)
        EXPECT_EQ(arg, "");

    // The helper's later requests go over the same connection.
    SiteFileList list;
    bool is_dir = false;
    EXPECT_EQ(helper->listNode("/docs", is_dir, list), 0);
    // One connection in all: the listing used the connection the login opened.
    EXPECT_EQ(Server().ConnectionCount(), 1);
}

TEST_F(RemoteSiteTest, ServerBuildDecidesMinimumBandwidthSupport)
{
    // 157 is the lowest build taken as supporting minimum bandwidth, so the pair tests the
    // boundary. StartServer runs for each build, so each login sees its own server.
    for (uint32_t build : {156u, 157u}) {
        StartServer([&](test_server::ServerConfig& config) { config.build = build; });
        const uint64_t peer = LoggedInSite();
        EXPECT_EQ(Site(peer).support_minimum_bandwidth, build == 157) << build;
    }
}

struct FailureCase {
    const char* name;
    const char* user;
    const char* password;
    const char* otp;
    // Cases with ERROR_OK are logins that must succeed.
    ProtoUI::Error error;  // ERROR_OK: the login succeeds
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

class RemoteLoginRefusalTest : public RemoteSiteTest, public ::testing::WithParamInterface<FailureCase> {};

// A refused login must leave no seed and no log row of any type, only the protocol error on the
// record.
TEST_P(RemoteLoginRefusalTest, RecordsTheProtocolError)
{
    const FailureCase& c = GetParam();
    const uint64_t peer = AddSite([&](SiteInfo& info) { info.user_name = c.user; }, c.password);
    SetCode(peer, c.otp);
    const int result = Helper(peer)->auth();
    SiteInfo site = Site(peer);
    if (c.error == ProtoUI::ERROR_OK) {
        EXPECT_EQ(result, 0);
        EXPECT_NE(seedOf(peer), 0u);
        EXPECT_EQ(Rows(LOG_LOGIN).size(), 1u);
        return;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(site.site_error, SITE_ERROR_PROTOCOL);
    EXPECT_EQ(site.protocol_error, c.error);
    EXPECT_EQ(seedOf(peer), 0u);
    EXPECT_TRUE(Rows().empty());
}

// Each case's name becomes the test name suffix. An unknown user gets the same error as a wrong
// password; for the user "bob" a code is required and only "123456" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Logins, RemoteLoginRefusalTest,
    ::testing::Values(FailureCase{"wrong_password", "alice", "bad", "", ProtoUI::ERROR_USER_PASSWORD},
                      FailureCase{"unknown_user", "mallory", "pw", "", ProtoUI::ERROR_USER_PASSWORD},
                      FailureCase{"otp_missing", "bob", "pw", "", ProtoUI::ERROR_USER_OTP_REQUIRED},
                      FailureCase{"otp_wrong", "bob", "pw", "000000", ProtoUI::ERROR_USER_OTP_INVALID},
                      FailureCase{"otp_right", "bob", "pw", "123456", ProtoUI::ERROR_OK}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteSiteTest, SelfSignedCertificateIsRefusedUnlessUntrustedIsAllowed)
{
    StartServer([&](test_server::ServerConfig& config) {
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    const uint64_t peer = AddSite();
    // The server's certificate is self-signed, so verification fails and the login is refused.
    EXPECT_EQ(Helper(peer)->auth(), -1);
    EXPECT_EQ(Site(peer).site_error, SITE_ERROR_PROTOCOL);
    EXPECT_EQ(Site(peer).protocol_error, ProtoUI::ERROR_CHANNEL_SSL_VERIFY);
    // The certificate refused is kept for the question to the user.
    ASSERT_EQ(Site(peer).certificate_chain.size(), 1u);
    EXPECT_EQ(Site(peer).certificate_chain.front(), qm_test::readFile(m_self_cert_file));

    SiteTableProbe::update(peer, [](SiteInfo& info) { info.ssl_allow_untrust = true; });
    // With untrusted certificates allowed the login succeeds, but the record says the certificate
    // was not verified.
    ASSERT_EQ(Helper(peer)->auth(), 0);
    SiteInfo site = Site(peer);
    EXPECT_FALSE(site.ssl_verified);
    EXPECT_NE(seedOf(peer), 0u);
    EXPECT_FALSE(site.ssl_signature.isEmpty());
}

TEST_F(RemoteSiteTest, ServerRestartedWithAnotherCertificateIsRefused)
{
    // The first login stores the signature of the normal certificate.
    const uint64_t peer = LoggedInSite([](SiteInfo& info) { info.ssl_allow_untrust = true; });
    const unsigned port = Server().Port();
    StartServer([&](test_server::ServerConfig& config) {
        config.port = port;  // the same address, another certificate
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    ASSERT_EQ(Server().Port(), port);
    EXPECT_EQ(Helper(peer)->auth(), -1);
    // The new certificate differs from the stored signature, so the refusal is a change, not a
    // failed verification, even though untrusted certificates are allowed.
    EXPECT_EQ(Site(peer).protocol_error, ProtoUI::ERROR_CHANNEL_SSL_CHANGE);
    EXPECT_EQ(Site(peer).site_error, SITE_ERROR_PROTOCOL);
    // The new certificate, which the user is asked about, replaced the old.
    ASSERT_EQ(Site(peer).certificate_chain.size(), 1u);
    EXPECT_EQ(Site(peer).certificate_chain.front(), qm_test::readFile(m_self_cert_file));
}

// A second login of a logged-in site uses the stored seed in place of the password.
TEST_F(RemoteSiteTest, SeedLoginWritesNoRowAndChangesNothingElse)
{
    const uint64_t peer = LoggedInSite();
    const SiteInfo before = Site(peer);
    const uint64_t seed_before = seedOf(peer);
    std::unique_ptr<RemoteSiteHelper> second = Helper(peer);
    ASSERT_EQ(second->auth(), 0);
    const PObject request = Server().LastRequest("auth");
    EXPECT_EQ(request["seed"].asUInt64(), seed_before);
    EXPECT_FALSE(request.hasMember("password"));

    SiteInfo after = Site(peer);
    EXPECT_EQ(seedOf(peer), seed_before);
    EXPECT_EQ(after.ip, before.ip);
    EXPECT_EQ(after.ssl_signature, before.ssl_signature);
    EXPECT_EQ(after.control_mtu, before.control_mtu);
    EXPECT_EQ(after.certificate_chain, before.certificate_chain);
    // The single row is the first login's; seed logins add none.
    EXPECT_EQ(Rows(LOG_LOGIN).size(), 1u);
}

TEST_F(RemoteSiteTest, ReconnectRefreshesSslVerifiedAndClearsTheFlag)
{
    const uint64_t peer = LoggedInSite();
    // A plain seed login leaves the verified flag alone...
    SiteTableProbe::update(peer, [](SiteInfo& info) { info.ssl_verified = false; });
    // A plain seed login does not look at the certificate again, so the false set above stays.
    ASSERT_EQ(Helper(peer)->auth(), 0);
    EXPECT_FALSE(Site(peer).ssl_verified);

    // ...a reconnect reads it from its new connection.
    SiteTableProbe::update(peer, [](SiteInfo& info) { info.is_reconnect = true; });
    ASSERT_EQ(Helper(peer)->auth(), 0);
    EXPECT_TRUE(Site(peer).ssl_verified);
    EXPECT_FALSE(Site(peer).is_reconnect);
    const PObject request = Server().LastRequest("auth");
    // A reconnect sends the password again, marked as a reconnect, and still writes no new row.
    EXPECT_TRUE(request["is_reconnect"].asBool());
    EXPECT_EQ(request["password"].asString(), "pw");
    EXPECT_EQ(Rows(LOG_LOGIN).size(), 1u);
}

TEST_F(RemoteSiteTest, FailedReconnectKeepsTheReconnectFlag)
{
    const uint64_t peer = LoggedInSite();
    SiteTableProbe::update(peer, [](SiteInfo& info) { info.is_reconnect = true; });
    SetPassword(peer, "changed");
    // The changed password no longer matches the server's, so the reconnect is refused.
    EXPECT_EQ(Helper(peer)->auth(), -1);
    SiteInfo site = Site(peer);
    // The flag survives the failure, so the next attempt is made as a reconnect again.
    EXPECT_TRUE(site.is_reconnect);
    EXPECT_EQ(site.site_error, SITE_ERROR_PROTOCOL);
    EXPECT_EQ(site.protocol_error, ProtoUI::ERROR_USER_PASSWORD);
}

// The user changed the site's password while its workers were logged in:
// a login of a worker made before sends the password as it is now.
TEST_F(RemoteSiteTest, LoginOfAHelperMadeBeforeThePasswordChangedSendsTheNewOne)
{
    const uint64_t peer = LoggedInSite();
    std::unique_ptr<RemoteSiteHelper> worker = Helper(peer);
    Server().SetPassword("alice", "changed");
    SetPassword(peer, "changed");
    SiteTableProbe::update(peer, [](SiteInfo& info) { info.is_reconnect = true; });
    // The helper was made before the change, so the password must be read at login time, not when
    // the helper was built.
    ASSERT_EQ(worker->auth(), 0) << "protocol error " << Site(peer).protocol_error;
    EXPECT_EQ(Server().LastRequest("auth")["password"].asString(), "changed");
}

TEST_F(RemoteSiteTest, MissingRecordFailsAndChangesNothing)
{
    uint64_t unknown = 0;
    // A fresh peer id has no site record behind it.
    ASSERT_TRUE(ClientCoreManager::getCoreManager()->getNextPeerId(unknown));
    EXPECT_EQ(Helper(unknown)->auth(), -1);
    SiteInfo info;
    EXPECT_FALSE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(unknown, info));
    // The login fails before any connection is made, and no record is created for the id.
    EXPECT_EQ(Server().ConnectionCount(), 0);
}

TEST_F(RemoteSiteTest, SecondAddressWinsWhenTheFirstRefusesConnections)
{
    SetAddresses("localhost", {"127.0.0.2", "127.0.0.1"});
    const uint64_t peer = AddSite();
    ASSERT_EQ(Helper(peer)->auth(), 0);
    // The record stores the address that worked, not the first one in the list.
    EXPECT_EQ(Site(peer).ip, "127.0.0.1");
    EXPECT_EQ(Server().ConnectionCount(), 1);
}

TEST_F(RemoteSiteTest, RepeatedAddressIsTriedOnce)
{
    SetAddresses("localhost", {"127.0.0.1", "127.0.0.1", "127.0.0.1"});
    // Every attempt breaks its connection, so each distinct address is tried.
    Server().SetFault("auth", Fault{Fault::CLOSE, 0, "", PObject()});
    const uint64_t peer = AddSite();
    EXPECT_EQ(Helper(peer)->auth(), -1);
    EXPECT_EQ(Site(peer).protocol_error, ProtoUI::ERROR_CHANNEL_IO);
    // Three entries but one connection: duplicates are tried once.
    EXPECT_EQ(Server().ConnectionCount(), 1);
}

TEST_F(RemoteSiteTest, RefusedPasswordEndsTheAddressLoop)
{
    // The address that follows would be reachable, yet it is not tried after the password was
    // refused.
    SetAddresses("localhost", {"127.0.0.1", "127.0.0.2", "127.0.0.1"});
    const uint64_t peer = AddSite({}, "bad");
    EXPECT_EQ(Helper(peer)->auth(), -1);
    EXPECT_EQ(Server().ConnectionCount(), 1);
    EXPECT_EQ(Site(peer).protocol_error, ProtoUI::ERROR_USER_PASSWORD);
}

TEST_F(RemoteSiteTest, NameWithoutAddressesRecordsAChannelError)
{
    SetAddresses("localhost", {});
    const uint64_t peer = AddSite();
    EXPECT_EQ(Helper(peer)->auth(), -1);
    EXPECT_EQ(Site(peer).site_error, SITE_ERROR_PROTOCOL);
    EXPECT_EQ(Site(peer).protocol_error, ProtoUI::ERROR_CHANNEL_IO);

    // The .invalid top-level name is reserved and never resolves, so the failure comes from
    // resolution rather than from connecting.
    const uint64_t unresolvable = AddSite([](SiteInfo& info) { info.domain_name = "nowhere.invalid"; });
    EXPECT_EQ(Helper(unresolvable)->auth(), -1);
    EXPECT_EQ(Site(unresolvable).protocol_error, ProtoUI::ERROR_CHANNEL_IO);
}

TEST_F(RemoteSiteTest, SeedZeroFromTheServerFailsTheLogin)
{
    PObject answer;
    answer["type"] = "auth";
    answer["seed"] = uint64_t(0);
    answer["server"]["package_version"]["build"] = uint64_t(3000);
    // The reply is replaced with a well-formed auth answer whose seed is zero.
    Server().SetFault("auth", Fault{Fault::REPLACE, 0, "", answer});
    const uint64_t peer = AddSite();
    EXPECT_EQ(Helper(peer)->auth(), -1);
    SiteInfo site = Site(peer);
    EXPECT_EQ(seedOf(peer), 0u);
    EXPECT_EQ(site.site_error, SITE_ERROR_PROTOCOL);
    // The control client refuses the answer as malformed; the login would
    // refuse the seed as a mismatch. Either way: a protocol error, no seed.
    EXPECT_EQ(site.protocol_error & ~0xfff, ProtoUI::ERROR_PROTOCOL);
    EXPECT_NE(site.protocol_error, ProtoUI::ERROR_PROTOCOL_WRONG_PORT);
    EXPECT_TRUE(Rows().empty());
    uint64_t owner = 0;
    // Zero is never registered as any peer's seed.
    EXPECT_FALSE(ClientCoreManager::getCoreManager()->findPeerIdByPeerSeed(0, owner));
}

TEST_F(RemoteSiteTest, LoginKeepsSettingsStoredMeanwhileAndDoesNotReviveAClosedSite)
{
    Server().SetFault("auth", Fault{Fault::HOLD, 0, "", PObject()});
    const uint64_t peer = AddSite();
    // Starting at 1, neither success (0) nor failure (-1), shows that the thread has stored its
    // result.
    std::atomic<int> result{1};
    std::thread login([&] { result = Helper(peer)->auth(); });
    ASSERT_TRUE(WaitForRequest(Server(), "auth"));
    // The settings page and the peer monitor store changes while the server thinks.
    SiteTableProbe::update(peer, [](SiteInfo& info) {
        info.max_upload = 1234;
        info.connection_id = 77;
    });
    Server().ReleaseHeldAnswers();
    login.join();
    ASSERT_EQ(result.load(), 0);
    SiteInfo site = Site(peer);
    EXPECT_EQ(site.max_upload, 1234u);
    EXPECT_EQ(site.connection_id, 77u);
    EXPECT_NE(seedOf(peer), 0u);

    // A site closed during its login stays closed, and no login row is written.
    const uint64_t closing = AddSite([](SiteInfo& info) { info.user_name = "bob"; });
    SetCode(closing, "123456");
    std::thread second([&] { result = Helper(closing)->auth(); });
    // Waits for this user's request, since the first site's auth request is still the last one
    // recorded.
    ASSERT_TRUE(WaitForRequest(Server(), "auth", "bob"));
    // The record is removed while the reply is held, as closing the site would.
    SiteTableProbe::remove(closing);
    Server().ReleaseHeldAnswers();
    second.join();
    EXPECT_EQ(result.load(), -1);
    SiteInfo gone;
    EXPECT_FALSE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(closing, gone));
    // The one row is the first site's; the closed site's login left none.
    EXPECT_EQ(Rows(LOG_LOGIN).size(), 1u);
}

TEST_F(RemoteSiteTest, HelpersOfOneSiteLogInAndListAtOnce)
{
    const uint64_t peer = LoggedInSite();
    const int kWorkers = 4;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        // Each worker has its own helper, so each logs in with the seed over a connection of its
        // own.
        workers.emplace_back([&] {
            std::unique_ptr<RemoteSiteHelper> helper = Helper(peer);
            if (helper->auth() != 0) {
                ++failures;
                return;
            }
            for (int round = 0; round < 5; ++round) {
                SiteFileList list;
                bool is_dir = false;
                // The server's /docs folder holds at least two entries, so a shorter or non-folder
                // answer counts as a failure.
                if (helper->listNode("/docs", is_dir, list) != 0 || !is_dir || list.size() < 2)
                    ++failures;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
    // The LoggedInSite connection plus one for each worker.
    EXPECT_EQ(Server().ConnectionCount(), 1 + kWorkers);
    EXPECT_EQ(Rows(LOG_LOGIN).size(), 1u);
}

}  // namespace
