// The site pane's connection states end to end, one test per row group of
// the state table: the countdown and automatic login with the server away
// and back, one countdown in real time, a one-time-code account handed to
// the login error handler, and a site whose password is not remembered.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <set>

#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "pending-logins.h"
#include "protocol/proto-ui.h"
#include "site-info-manager.h"
#include "site-data.h"
#include "site-widget.h"
#include "sitepane_fixture.h"
#include "str_table.h"
#include "vexo_input_sheet.h"
#include "vexo_message_sheet.h"
#include "vexoqelt_test_support.h"
#include "support/session_seed_probe.h"
#include "support/site_passwords_probe.h"

namespace {

QString T(int id)
{
    return StrTable::LoadStr(id);
}

// The disconnected sheet: what happened, to which server, and the countdown.
QString Disconnected(const QString& server, int seconds = -1)
{
    QString text = T(StrTable::error_disconnected) + "<br>" + T(StrTable::ssl_prompt_server).arg(server) + "<br>";
    if (seconds >= 0)
        text += T(StrTable::reconnect_countdown).arg(seconds);
    return text;
}

class SitePaneReconnectTest : public SitePaneTest {
protected:
    SitePaneReconnectTest()
    {
        // The pane's own sheets stay up for the test to read and click.
        m_sheets->answer = [this](const SheetRequest& request) {
            if (request.input) {
                m_open_input = request.sheet;
                return 0;
            }
            return request.type == VexoMessageSheet::Confirming ? 0 : int(QMessageBox::Ok);
        };
    }
    ~SitePaneReconnectTest() override { SiteWidget::setReconnectTickForTest(0); }

    static bool Shown(VexoMessageSheet* sheet) { return sheet && sheet->isVisible(); }
    void Disconnect(SiteWidget* pane, bool reconnect)
    {
        emit GlobalConnecter::getInstance()->sigSiteDisconnected(pane->peerId(), reconnect);
    }

    // A server that ended is noticed by the client itself (its control
    // connections close): waits for that notice to show the pane's sheet.
    bool AwaitLoss(SiteWidget* pane)
    {
        return WaitUntil([&] {
            return pane->reconnectingState() == SiteWidget::RS_AUTO_RETRY && Shown(pane->disconnectedSheet());
        });
    }

    static std::string SiteErrorOf(SiteWidget* pane)
    {
        SiteInfo site;
        if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(pane->peerId(), site))
            return "no site record";
        return "site error " + std::to_string(site.site_error) + ", protocol error " +
               std::to_string(site.protocol_error);
    }

    // The login error handler's own sheet (any but the pane's confirming ones).
    // The server goes; once the pane counts down, the user clicks its
    // login button. False when the loss was not noticed.
    bool LoseServerThenClickLogin(SiteWidget* pane)
    {
        KillServer();
        if (!AwaitLoss(pane))
            return false;
        QTest::mouseClick(pane->disconnectedSheet()->button(QMessageBox::Ok), Qt::LeftButton);
        return true;
    }

    bool AwaitHandlersSheet()
    {
        return WaitUntil([&] {
            for (const auto& sheet : m_sheets->seen)
                if (sheet.type != VexoMessageSheet::Confirming)
                    return true;
            return false;
        });
    }

    QPointer<VexoSheet> m_open_input;
};

TEST_F(SitePaneReconnectTest, CountdownLogsInAgainUntilTheServerIsBack)
{
    SaveConnection(true, "");
    std::filesystem::create_directories(Share("rw", "/sub"));
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    SiteWidget::setReconnectTickForTest(100);
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    QSignalSpy resumes(GlobalConnecter::getInstance(), &GlobalConnecter::sigResumeDisconnectedJobs);

    // The sheets as the login request leaves: a refused login may come back
    // within the same turn of the loop that a wait looks at.
    // Only the first login counts: under load the next countdown may already
    // have sent another one by the time this queued call runs.
    // The answers the pane has handled: the host hears each before this spy.
    QSignalSpy answers(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSiteDone);
    bool connecting_at_login = false, disconnected_at_login = true, first_login_seen = false;
    int answers_at_login = 0;
    QObject::connect(
        GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite, pane,
        [&] {
            if (!first_login_seen) {
                first_login_seen = true;
                connecting_at_login = Shown(pane->connectingSheet());
                disconnected_at_login = Shown(pane->disconnectedSheet());
                answers_at_login = answers.count();
                vexotest::saveScreenshot(m_host.get(), "sitepane_connecting_sheet");
            }
        },
        Qt::QueuedConnection);
    KillServer();
    Disconnect(pane, true);
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_AUTO_RETRY);
    // The site's tasks wait for the automatic login, not for the user.
    EXPECT_TRUE(PendingLogins::isPending(pane->peerId()));
    ASSERT_TRUE(Shown(pane->disconnectedSheet()));
    EXPECT_EQ(pane->disconnectedSheet()->text(), Disconnected(Address(), 10));
    vexotest::saveScreenshot(m_host.get(), "sitepane_disconnected_sheet");
    std::set<int> seen;
    ASSERT_TRUE(WaitUntil([&] {
        if (Shown(pane->disconnectedSheet()))
            seen.insert(pane->reconnectCountdown());
        return logins.count() >= 1;
    }));
    // The sheet counts down from 10 one step at a time; a loaded machine may
    // sample past a step, but never shows a value outside the countdown.
    EXPECT_TRUE(seen.count(10)) << ::testing::PrintToString(seen);
    EXPECT_GE(seen.size(), 5u) << ::testing::PrintToString(seen);
    EXPECT_GE(*seen.begin(), 1);
    EXPECT_LE(*seen.rbegin(), 10);
    const SiteInfo request = logins.at(0).at(0).value<SiteInfo>();
    EXPECT_TRUE(request.is_reconnect);
    EXPECT_TRUE(codeOf(request).isEmpty());
    EXPECT_EQ(request.peer_id, pane->peerId());
    EXPECT_EQ(passwordOf(request), "secret");
    ASSERT_TRUE(WaitUntil([&] { return first_login_seen; }));
    // Never both sheets. While the login is out the connecting one covers
    // the pane; when the refusal from the stopped server was handled first
    // (a loaded machine), the disconnected one is back, or, between the
    // refusal and the loss of the site that the core tells next, neither:
    // the wait below sees the loss bring the disconnected one back.
    EXPECT_FALSE(connecting_at_login && disconnected_at_login);
    if (!connecting_at_login && !disconnected_at_login) {
        EXPECT_GE(answers_at_login, 1) << "no sheet covered the pane while the login was out";
    }

    // Still down: the failed login is a disconnect, and the countdown starts again.
    ASSERT_TRUE(WaitUntil([&] { return Shown(pane->disconnectedSheet()); }));
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_AUTO_RETRY);
    EXPECT_TRUE(PendingLogins::isPending(pane->peerId()));
    EXPECT_FALSE(Shown(pane->connectingSheet()));
    EXPECT_EQ(resumes.count(), 0);

    RestartServer();
    AddedEvents added;
    ASSERT_TRUE(WaitUntil([&] { return resumes.count() == 1; }, qm_test::scaledMs(60000)));
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_NONE);
    EXPECT_EQ(resumes.at(0).at(0).value<uint64_t>(), pane->peerId());
    ASSERT_GE(added.count(EV_LIST), 1);
    EXPECT_EQ(EventGenerator::listedFolder(added.of(EV_LIST).first()).toIdPath(), Id(pane, "/rw"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(pane->connectingSheet()); }));
    EXPECT_FALSE(Shown(pane->disconnectedSheet()));
    EXPECT_FALSE(PendingLogins::isPending(pane->peerId()));
    // The site works again.
    ASSERT_TRUE(Open(pane, Id(pane, "/rw/sub")));
}

TEST_F(SitePaneReconnectTest, CountdownInRealTime)
{
    SaveConnection(true, "");
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    QSignalSpy resumed(GlobalConnecter::getInstance(), &GlobalConnecter::sigResumeDisconnectedJobsDone);
    QElapsedTimer clock;
    clock.start();
    Disconnect(pane, true);
    ASSERT_TRUE(WaitUntil([&] { return logins.count() == 1; }, 20000));
    EXPECT_GE(clock.elapsed(), 9500);
    ASSERT_TRUE(WaitUntil([&] { return resumed.count() == 1 && !Shown(pane->connectingSheet()); }));
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_NONE);
}

TEST_F(SitePaneReconnectTest, OneTimeCodeLoginHandsTheScreenToTheLoginErrorHandler)
{
    SaveConnection(true, "", "bob");
    SiteWidget* pane = Login("bob", "pw", "123456");
    ASSERT_NE(pane, nullptr);
    SiteWidget::setReconnectTickForTest(20);
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    Disconnect(pane, true);
    ASSERT_TRUE(WaitUntil([&] { return pane->reconnectingState() == SiteWidget::RS_WAIT_USER_ACTION; }));
    // The automatic login gave up: the user must act.
    EXPECT_FALSE(PendingLogins::isPending(pane->peerId()));
    ASSERT_TRUE(WaitUntil([&] { return !m_open_input.isNull() && m_open_input->isVisible(); }));
    EXPECT_EQ(logins.count(), 1);
    // The first login used its code: the automatic one had none to send.
    EXPECT_TRUE(codeOf(logins.at(0).at(0).value<SiteInfo>()).isEmpty());
    EXPECT_FALSE(Shown(pane->connectingSheet()));

    // The handler owns the screen: a disconnect changes nothing.
    const bool sheet_before = Shown(pane->disconnectedSheet());
    Disconnect(pane, true);
    Disconnect(pane, false);
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_WAIT_USER_ACTION);
    EXPECT_EQ(Shown(pane->disconnectedSheet()), sheet_before);
    EXPECT_EQ(pane->reconnectCountdown(), 10);

    // The code typed in logs in again with it.
    auto* input = qobject_cast<VexoInputSheet*>(m_open_input.data());
    ASSERT_NE(input, nullptr);
    input->getLineEdit()->setText("123456");
    QTest::mouseClick(input->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return logins.count() == 2; }));
    // bob's account demands the code at every password login: the login
    // below succeeds only if the code typed reached the server.
    ASSERT_TRUE(WaitUntil([&] { return pane->reconnectingState() == SiteWidget::RS_NONE; }))
        << "the login with the code did not end the wait for the user: state " << pane->reconnectingState()
        << ", logins " << logins.count() << ", " << SiteErrorOf(pane);
    ASSERT_TRUE(WaitUntil([&] { return !Shown(pane->connectingSheet()); }));
}

// A login the user asks for during the countdown logs in at once; refused
// while not counting down, it goes to the handler, whose answer brings the
// sheet back without a countdown. The core's two words on a failed login
// (its answer, and the loss of the site) may come in either order: a loss
// heard while that login is out is the former session's, and the answer
// decides, not a countdown.
class SitePaneLoginDuringCountdown : public SitePaneReconnectTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SitePaneLoginDuringCountdown, ItsFailureGoesToTheHandler)
{
    const bool loss_before_the_answer = GetParam();
    SaveConnection(true, "");
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    ASSERT_TRUE(LoseServerThenClickLogin(pane)) << "the ended server was not noticed";
    ASSERT_EQ(logins.count(), 1);
    if (loss_before_the_answer) {
        // Before the login's answer can come (it crosses the core's thread).
        Disconnect(pane, true);
    } else {
        EXPECT_EQ(pane->reconnectCountdown(), 10);
    }
    ASSERT_TRUE(AwaitHandlersSheet()) << "the failed login was not handed to the handler; state "
                                      << pane->reconnectingState();
    ASSERT_TRUE(WaitUntil([&] {
        return pane->reconnectingState() == SiteWidget::RS_NONE && Shown(pane->disconnectedSheet());
    }));
    EXPECT_EQ(pane->disconnectedSheet()->text(), Disconnected(Address()));
    if (!loss_before_the_answer) {
        EXPECT_FALSE(Shown(pane->connectingSheet()));
    }
    EXPECT_EQ(logins.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, SitePaneLoginDuringCountdown, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ALossHeardWhileTheLoginIsOut" : "TheAnswerFirst");
                         });

// A server that restarted has forgotten the session: the next login is a
// fresh one with the password, not the old seed refused once more.
TEST_F(SitePaneReconnectTest, ForgottenSessionLogsInAfreshAtOnce)
{
    SaveConnection(true, "");
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    SiteInfo before;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(pane->peerId(), before));
    const uint64_t seed_before = seedOf(pane->peerId());
    ASSERT_NE(seed_before, 0u);
    RestartServer();
    ASSERT_TRUE(AwaitLoss(pane)) << "the restarted server was not noticed";
    SiteTableProbe::update(pane->peerId(), [](SiteInfo& info) {
        info.site_error = SITE_ERROR_PROTOCOL;
        info.protocol_error = ProtoUI::ERROR_USER_INVALID_SEED;
    });
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    QTest::mouseClick(pane->disconnectedSheet()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_EQ(logins.count(), 1);
    const SiteInfo request = logins.at(0).at(0).value<SiteInfo>();
    EXPECT_EQ(request.protocol_error, ProtoUI::ERROR_USER_INVALID_SEED);
    EXPECT_EQ(request.peer_id, pane->peerId());
    EXPECT_EQ(passwordOf(request), "secret");
    ASSERT_TRUE(WaitUntil([&] { return pane->reconnectingState() == SiteWidget::RS_NONE && !Shown(pane->connectingSheet()) &&
                                       !Shown(pane->disconnectedSheet()); }, qm_test::scaledMs(10000)));
    EXPECT_EQ(logins.count(), 1) << "one login, no refused seed before it";
    SiteInfo after;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(pane->peerId(), after));
    EXPECT_NE(seedOf(pane->peerId()), 0u);
    EXPECT_NE(seedOf(pane->peerId()), seed_before);
    EXPECT_EQ(after.site_error, SITE_ERROR_OK);
}

TEST_F(SitePaneReconnectTest, PasswordNotRememberedAsksAndCancelLeavesTheSheet)
{
    SaveConnection(false, "");
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    Disconnect(pane, true);
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_NONE);
    ASSERT_TRUE(Shown(pane->disconnectedSheet()));
    EXPECT_EQ(pane->disconnectedSheet()->text(), Disconnected(Address()));
    EXPECT_EQ(pane->disconnectedSheet()->button(QMessageBox::Ok)->text(), "Login");
    EXPECT_EQ(pane->disconnectedSheet()->button(QMessageBox::Discard)->text(), "Close");

    // "Login" asks for the password; cancelling leaves the sheet as it was.
    m_sheets->answer = [](const SheetRequest& request) {
        if (request.input)
            return int(QMessageBox::Discard);
        return 0;
    };
    QTest::mouseClick(pane->disconnectedSheet()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Shown(pane->disconnectedSheet()); }));
    EXPECT_EQ(logins.count(), 0);
    EXPECT_EQ(pane->reconnectingState(), SiteWidget::RS_NONE);
    EXPECT_EQ(pane->disconnectedSheet()->text(), Disconnected(Address()));
    bool asked = false;
    for (const auto& sheet : m_sheets->seen)
        asked = asked || sheet.text == T(StrTable::enter_password_for).arg("alice", Address());
    EXPECT_TRUE(asked);

    // Typed in, the password goes with the login.
    m_sheets->input_text = "secret";
    m_sheets->answer = [](const SheetRequest& request) { return request.input ? int(QMessageBox::Ok) : 0; };
    QTest::mouseClick(pane->disconnectedSheet()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return logins.count() == 1; }));
    EXPECT_EQ(passwordOf(logins.at(0).at(0).value<SiteInfo>()), "secret");
    ASSERT_TRUE(WaitUntil([&] { return !Shown(pane->connectingSheet()); }));

    // "Close" asks the tab area to close the pane.
    const uint64_t peer = pane->peerId();
    Disconnect(pane, false);
    ASSERT_TRUE(Shown(pane->disconnectedSheet()));
    QSignalSpy closes(GlobalConnecter::getInstance(), &GlobalConnecter::sigCloseSite);
    QTest::mouseClick(pane->disconnectedSheet()->button(QMessageBox::Discard), Qt::LeftButton);
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.at(0).at(0).value<uint64_t>(), peer);
    EXPECT_EQ(m_host->pane(peer), nullptr);
}

}  // namespace
