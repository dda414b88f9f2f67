// Closing sites: one, a silent server, all of two, none at all, one lost
// while its close is out, one whose login was refused and a login asked for
// while all close; the core forgets the password of each site it closes.
#include "core_fixture.h"

#include "client-core-manager.h"
#include "control-channel.h"
#include "kavelin/transfer-service.h"
#include "peer-monitor.h"
#include "support/site_passwords_probe.h"

class CoreCloseTest : public CoreTest {
protected:
    CoreCloseTest()
    {
        GlobalConnecter* hub = GlobalConnecter::getInstance();
        m_removed.reset(new QSignalSpy(hub, &GlobalConnecter::sigRemoveSiteDone));
        m_all_closed.reset(new QSignalSpy(hub, &GlobalConnecter::sigCloseAllPeersDone));
    }
    bool ChannelOf(uint64_t peer)
    {
        bool has = false;
        OnMonitor([&](PeerMonitor& monitor) { has = monitor.channel(peer) != nullptr; });
        return has;
    }
    std::unique_ptr<QSignalSpy> m_removed, m_all_closed;
};

TEST_F(CoreCloseTest, OneSiteIsClosedOnTheServerAndForgotten)
{
    uint64_t p = ConnectOk();
    EXPECT_EQ(SitePasswordsProbe::ofSite(p), "pw");
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return m_removed->count() == 1; }));
    EXPECT_TRUE(Server().LastRequest("close_peer").isMap());
    EXPECT_FALSE(HasSite(p));
    EXPECT_EQ(SitePasswordsProbe::ofSite(p), "");
    EXPECT_FALSE(ChannelOf(p));
    EXPECT_EQ(TaskCount(p), 0);
    EXPECT_NE(ClientCoreManager::getTransferService()->checkConnection(p), 0);
    EXPECT_EQ(m_all_closed->count(), 0);
}

TEST_F(CoreCloseTest, SilentServerIsClosedByTheGuard)
{
    uint64_t p = ConnectOk();
    test_server::Fault silent;
    silent.kind = test_server::Fault::DROP;
    Server().SetFault("close_peer", silent);
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return m_removed->count() == 1; }));
    EXPECT_TRUE(Server().LastRequest("close_peer").isMap());
    EXPECT_FALSE(HasSite(p));
    EXPECT_FALSE(ChannelOf(p));
}

TEST_F(CoreCloseTest, AllOfTwoSites)
{
    uint64_t first = ConnectOk();
    uint64_t second = ConnectOk();
    ASSERT_NE(first, second);
    // A login a window asked for and the core never saw.
    SiteInfo unsent = Request();
    // One close answer is held back: "all closed" must wait for it.
    test_server::Fault hold_one;
    hold_one.kind = test_server::Fault::HOLD;
    hold_one.count = 1;
    Server().SetFault("close_peer", hold_one);
    emit m_views.sigCloseAllPeers();
    ASSERT_TRUE(WaitUntil([&] { return m_removed->count() == 1 && Server().RequestCount("close_peer") == 2; }));
    EXPECT_FALSE(WaitUntil([&] { return m_all_closed->count() > 0; }, 300)) << "done before the second site";
    EXPECT_TRUE(HasSite(first) != HasSite(second));
    // The closed site's password is gone, the other one's is kept.
    EXPECT_EQ(SitePasswordsProbe::ofSite(first).isEmpty(), !HasSite(first));
    EXPECT_EQ(SitePasswordsProbe::ofSite(second).isEmpty(), !HasSite(second));
    EXPECT_EQ(SitePasswordsProbe::ofRequest(unsent), "pw");
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitUntil([&] { return m_all_closed->count() == 1; }));
    EXPECT_EQ(m_removed->count(), 2);
    EXPECT_FALSE(HasSite(first));
    EXPECT_FALSE(HasSite(second));
    EXPECT_EQ(SitePasswordsProbe::ofSite(first), "");
    EXPECT_EQ(SitePasswordsProbe::ofSite(second), "");
    EXPECT_EQ(SitePasswordsProbe::ofRequest(unsent), "");
    // Nothing more comes.
    EXPECT_FALSE(WaitUntil([&] { return m_all_closed->count() > 1 || m_removed->count() > 2; }, 500));
}

TEST_F(CoreCloseTest, AllWithNoSiteCompletesAtOnce)
{
    emit m_views.sigCloseAllPeers();
    EXPECT_TRUE(WaitUntil([&] { return m_all_closed->count() == 1; }, 5000));
    EXPECT_EQ(m_removed->count(), 0);
}

TEST_F(CoreCloseTest, RemovingASiteWithoutChannelCompletesAtOnce)
{
    uint64_t p = Connect(Request([](SiteInfo& s) { SitePasswords::handWith(s, "wrong"); }));
    ASSERT_TRUE(WaitUntil([&] { return !ChannelOf(p); }));
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return m_removed->count() == 1; }));
    EXPECT_FALSE(HasSite(p));
    EXPECT_FALSE(Server().LastRequest("close_peer").isMap());
}

// A site lost while its close is out: the loss takes the channel that would
// have carried the answer, so it ends the close itself.
TEST_F(CoreCloseTest, ASiteLostWhileItsCloseIsOutIsClosed)
{
    const uint64_t p = ConnectOk();
    test_server::Fault hold;
    hold.kind = test_server::Fault::HOLD;
    Server().SetFault("close_peer", hold);
    emit m_views.sigCloseAllPeers();
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") == 1; }));
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(p, true);
    ASSERT_TRUE(WaitUntil([&] { return m_all_closed->count() == 1; })) << "the close never ended";
    EXPECT_EQ(m_removed->count(), 1);
    EXPECT_FALSE(HasSite(p));
    EXPECT_FALSE(ChannelOf(p));
    EXPECT_EQ(SitePasswordsProbe::ofSite(p), "");
    Server().ReleaseHeldAnswers();
    EXPECT_FALSE(WaitUntil([&] { return m_all_closed->count() > 1 || m_removed->count() > 1; }, 500));
}

// Closing while a refused login's notice is still on its way: that server
// holds nothing of the site, so nothing is sent and the close ends at once.
TEST_F(CoreCloseTest, ASiteWhoseLoginWasRefusedIsClosedWithoutTheServer)
{
    const uint64_t p = 4242;
    emit m_views.sigConnectSite(Request([p](SiteInfo& s) {
        s.peer_id = p;
        SitePasswords::handWith(s, "wrong");
    }));
    // The refusal's notice goes through this thread's loop, which does not
    // run here: the channel stays, refused, until it is closed.
    ASSERT_TRUE(OnMonitorOnceChannelIs(p, ControlChannel::CONTROL_CHANNEL_AUTH_FAILED,
                                       [](PeerMonitor& monitor) { monitor.slotCloseAllPeers(); }))
        << "the login was never refused";
    ASSERT_TRUE(WaitUntil([&] { return m_all_closed->count() == 1; })) << "the close never ended";
    EXPECT_EQ(Server().RequestCount("close_peer"), 0);
    EXPECT_FALSE(ChannelOf(p));
    EXPECT_FALSE(HasSite(p));
}

// A lost site's tab counts down to its next login on its own, also while
// the program's quit closes every site: that login must not bring a site
// back that nobody closes, or the quit waits for ever.
TEST_F(CoreCloseTest, ALoginAskedForWhileAllCloseIsRefused)
{
    const uint64_t open = ConnectOk();
    const uint64_t lost = ConnectOk();
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(lost, true);
    ASSERT_TRUE(WaitUntil([&] { return !ChannelOf(lost); })) << "the lost site kept its channel";
    test_server::Fault hold;
    hold.kind = test_server::Fault::HOLD;
    Server().SetFault("close_peer", hold);
    emit m_views.sigCloseAllPeers();
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") == 1; }));
    SiteInfo again = Site(lost);
    again.is_reconnect = true;
    again.is_relogin = true;
    ASSERT_EQ(Connect(again), lost) << "the login was never answered";
    EXPECT_NE(Site(lost).site_error, SITE_ERROR_OK);
    EXPECT_FALSE(ChannelOf(lost));
    Server().ReleaseHeldAnswers();
    ASSERT_TRUE(WaitUntil([&] { return m_all_closed->count() == 1; })) << "the close of all never ended";
    EXPECT_FALSE(HasSite(open));
    EXPECT_EQ(Server().RequestCount("close_peer"), 1);
    EXPECT_EQ(SitePasswordsProbe::ofSite(lost), "");
}
