// The main window when a login goes wrong, through the real windows and the
// test file server over TLS: a password changed on the server while a site
// was logged in, the Log window's rows of refusals, losses and logins again,
// and logins to an address where nothing answers or something else does.
// Runs in English and German at 100 % and 150 % (see mainwindow.cmake).
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>

#include <filesystem>
#include <vector>

#include "base-log-widget.h"
#include "connection-setting-widget.h"
#include "core-timing.h"
#include "db-util.h"
#include "event-generator.h"
#include "global-setting-page.h"
#include "log-page.h"
#include "mainwindow_session_fixture.h"
#include "support/session_seed_probe.h"
#include "support/site_folders.h"
#include "support/site_passwords_probe.h"
#include "misc-log-widget.h"
#include "protocol/proto-ui.h"
#include "rich-text-delegate.h"
#include "site-widget.h"
#include "tab-button.h"
#include "vexo_icon_button.h"
#include "vexo_input_sheet.h"
#include "vexo_line_edit.h"
#include "vexo_message_sheet.h"
#include "vexo_table_widget.h"

namespace mwtest {
namespace {

QString Shot(const char* name)
{
    return QStringLiteral("login_trouble_%1_%2").arg(QLatin1String(name), SessionRunName());
}

// A lost site is looked for often and given up on quickly; the pane's
// countdown to its automatic login takes a fraction of a second.
class LoginTrouble : public QuickLossSession {
protected:
    LoginTrouble()
    {
        std::filesystem::create_directories(m_dir.file("carol"));
        StartPaired([this](test_server::ServerConfig& config) {
            config.accounts.push_back({"carol", "pw3", ""});
            config.shares = {{"docs", Docs(), "rw"}, {"ro", m_dir.file("ro"), "ro"},
                             {"denied", m_dir.file("denied"), "denied"}};
        });
        SiteWidget::setReconnectTickForTest(20);
        // Questions and input sheets stay up for the test to answer.
        m_responder.answer = [this](const SheetRequest& request) {
            if (request.input || request.type == VexoMessageSheet::Confirming)
                return 0;
            if (request.type == VexoMessageSheet::Warning && m_keep_warnings) {
                m_warning = request.sheet;
                return 0;
            }
            return int(QMessageBox::Ok);
        };
    }
    ~LoginTrouble() override { SiteWidget::setReconnectTickForTest(0); }

    // The background of a tab beside its text, as drawn.
    static QColor TabBackground(TabButton* tab)
    {
        const QImage image = tab->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(4 * ratio), image.height() / 2));
    }

    // The Log window's event rows as shown (the sentences' plain text).
    static QStringList LogRows(LogPage* page)
    {
        QStringList rows;
        QTableWidget* table = page->miscLogWidget()->table()->getTable();
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* event = table->item(row, 1);
            if (!event)
                continue;
            QTextDocument doc;
            doc.setHtml(event->data(RichTextDelegate::kRichTextRole).toString());
            rows << table->item(row, 0)->text() + QStringLiteral(" | ") + doc.toPlainText();
        }
        return rows;
    }

    // Types the address, user and password into a new login window and
    // clicks "Connect"; the window stays for the test to look at.
    QPointer<LoginWidget> StartLogin(const QString& address, const QString& user, const QString& password)
    {
        m_windows->showLoginWindow();
        QPointer<LoginWidget> login = m_windows->loginHost().loginWindow();
        login->form()->addressBox()->setEditText(address);
        login->form()->usernameEdit()->setText(user);
        login->form()->passwordEdit()->setText(password);
        QTest::mouseClick(login->connectButton(), Qt::LeftButton);
        return login;
    }

    bool m_keep_warnings = false;
    QPointer<VexoSheet> m_warning;
};

bool HasRow(const std::vector<MiscLog>& rows, const std::string& user, const std::string& ip)
{
    for (const MiscLog& row : rows)
        if (row.username == user && row.ip == ip)
            return true;
    return false;
}

// The server's password changed while the site was logged in: the login
// again is refused once, the refused tab says so while another is in view,
// and the pane asks for the password, naming the user and the server,
// instead of sending the old one again. The new password logs the site in
// and only then replaces the remembered one.
TEST_F(LoginTrouble, ChangedPasswordAsksForTheNewOneAndTheSiteWorksAgain)
{
    const uint64_t alice = LoginAs("alice", "secret");
    ASSERT_NE(alice, 0u);
    ASSERT_NE(LoginAs("carol", "pw3"), 0u);
    ASSERT_EQ(Tabs(), 2);
    const TabPage tab = Central()->tabPages().at(0);
    const TabPage other = Central()->tabPages().at(1);
    ASSERT_EQ(tab.peer_id, alice);
    ASSERT_TRUE(other.btn->isSelected());
    const QColor plain = TabBackground(tab.btn);

    Server().SetPassword("alice", "changed");
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    // Alice's logins alone: under the quick-loss timings a busy machine may
    // take carol's site for lost as well, and its login again is not this
    // test's concern.
    const auto alice_logins = [&] {
        std::vector<SiteInfo> hers;
        for (const QList<QVariant>& login : logins)
            if (login.at(0).value<SiteInfo>().peer_id == alice)
                hers.push_back(login.at(0).value<SiteInfo>());
        return hers;
    };
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(alice, true);
    ASSERT_TRUE(WaitUntil([&] { return tab.page->passwordSheet() != nullptr; }))
        << "state " << tab.page->reconnectingState();
    // Refused once: the remembered password went with one login and no more,
    // however many countdown ticks pass.
    QTest::qWait(300);
    ASSERT_EQ(alice_logins().size(), 1u);
    EXPECT_EQ(passwordOf(alice_logins().at(0)), "secret");
    EXPECT_EQ(tab.page->reconnectingState(), SiteWidget::RS_WAIT_USER_ACTION);

    // Out of view, the refused tab is drawn in the warning colour.
    EXPECT_TRUE(tab.btn->needsAttention());
    EXPECT_FALSE(other.btn->needsAttention());
    const QColor marked = TabBackground(tab.btn);
    EXPECT_GT(marked.red() - marked.blue(), 10) << marked.name().toStdString();
    EXPECT_NE(marked, plain);
    vexotest::saveScreenshot(Window(), Shot("refused_tab"));

    // Opened, it shows the prompt: the user and the server as typed.
    QTest::mouseClick(tab.btn, Qt::LeftButton);
    EXPECT_FALSE(tab.btn->needsAttention());
    VexoInputSheet* prompt = tab.page->passwordSheet();
    ASSERT_TRUE(WaitUntil([&] { return prompt->isVisible(); }));
    EXPECT_EQ(prompt->text(), T(StrTable::password_refused).arg("alice", Address()).toHtmlEscaped());
    EXPECT_EQ(prompt->getLineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt->button(QMessageBox::Ok)->text(), T(StrTable::button_connect));
    EXPECT_EQ(prompt->button(QMessageBox::Discard)->text(), T(StrTable::button_cancel));
    vexotest::saveScreenshot(Window(), Shot("password_prompt"));

    // A wrong password is refused and asked for again; nothing is saved.
    QPointer<VexoInputSheet> first = prompt;
    QTest::keyClicks(prompt->getLineEdit(), "wrong");
    QTest::mouseClick(prompt->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return first.isNull() && tab.page->passwordSheet() && tab.page->passwordSheet()->isVisible();
    }));
    ASSERT_EQ(alice_logins().size(), 2u);
    EXPECT_EQ(passwordOf(alice_logins().at(1)), "wrong");
    for (const ConnectionInfo& row : SavedRows()) {
        if (row.username == "alice") {
            EXPECT_EQ(row.password, "secret");
        }
    }

    // The right one logs in: the pane lists its folder again, and the new
    // password is the remembered one.
    QSignalSpy listed(GlobalConnecter::getInstance(), &GlobalConnecter::sigUpdatePath);
    prompt = tab.page->passwordSheet();
    QTest::keyClicks(prompt->getLineEdit(), "changed");
    QTest::mouseClick(prompt->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return !tab.btn->isDisconnected() && tab.page->reconnectingState() == SiteWidget::RS_NONE &&
               !(tab.page->connectingSheet() && tab.page->connectingSheet()->isVisible());
    }));
    ASSERT_TRUE(WaitUntil([&] {
        for (const QList<QVariant>& args : listed)
            if (args.at(0).value<uint64_t>() == alice)
                return true;
        return false;
    }));
    EXPECT_FALSE(prompt->isVisible());
    bool saved = false;
    for (const ConnectionInfo& row : SavedRows()) {
        if (row.username == "alice") {
            EXPECT_EQ(row.password, "changed");
            saved = true;
        }
    }
    EXPECT_TRUE(saved);
    vexotest::saveScreenshot(Window(), Shot("password_accepted"));

    // The refusals and the login again are in the log, with the server.
    const std::string server = Address().toStdString();
    EXPECT_TRUE(HasRow(Rows(LOG_LOGIN_REFUSED), "alice", server));
    EXPECT_TRUE(HasRow(Rows(LOG_RELOGIN), "alice", server));
}

// The user changed the password in the settings while the site was logged
// in; the server took the new one and lost the session. The site's workers,
// made before the change, make the new session with the new password: no
// refusal, no prompt, and the download asked meanwhile arrives.
TEST_F(LoginTrouble, PasswordChangedInTheSettingsLogsInTheSiteWorkersMadeBefore)
{
    const uint64_t alice = LoginAs("alice", "secret");
    ASSERT_NE(alice, 0u);
    const TabPage tab = Central()->tabPages().at(0);

    Central()->settingButton()->click();
    QPointer<GlobalSettingPage> settings = Central()->settingPage();
    ASSERT_TRUE(settings);
    ConnectionSettingWidget* form = settings->form();
    ASSERT_EQ(form->getConnectionId(), Site(alice).connection_id);
    QLineEdit* password = form->passwordEdit()->getLineEdit();
    password->selectAll();
    QTest::keyClick(password, Qt::Key_Backspace);
    QTest::keyClicks(password, "changed");
    vexotest::saveScreenshot(settings, Shot("password_changed_in_settings"));
    ASSERT_TRUE(form->applyButton()->isEnabled());
    form->applyButton()->click();
    ASSERT_FALSE(form->applyButton()->isEnabled()) << "Apply was refused";
    settings->close();

    Server().SetPassword("alice", "changed");
    // Both sides of the server let the session go.
    const uint64_t seed = seedOf(alice);
    Server().EndSeed(seed);
    m_data->EndSession(seed);
    std::filesystem::create_directories(Local());
    ASSERT_TRUE(qm_test::writeFile(Docs("/after-change.txt"), "asked after the password changed"));
    Event download;
    ASSERT_EQ(EventGenerator().createCopyEvent(download, alice,
                                               qm_test::locationAt(QStringLiteral("%1:/docs/after-change.txt").arg(alice)),
                                               qm_test::locationAt(QString::fromStdString("0:" + Local()))),
              0);
    EXPECT_EQ(Run(download), 0);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::readFile(Local("/after-change.txt")) == "asked after the password changed"; },
                          qm_test::scaledMs(60000)))
        << "the download did not arrive";
    EXPECT_FALSE(Rows(LOG_SESSION_RENEWED).empty()) << "the session was not renewed";
    EXPECT_EQ(Server().LastSessionStart().request["password"].asString(), "changed");
    EXPECT_TRUE(Rows(LOG_SESSION_REFUSED).empty()) << "the former password went to the server";
    EXPECT_TRUE(Rows(LOG_LOGIN_REFUSED).empty());
    EXPECT_EQ(tab.page->passwordSheet(), nullptr) << "the user was asked for the password";
    EXPECT_FALSE(tab.btn->isDisconnected());
}

// The user typed the new password at the prompt while the server was away:
// "Failed to connect", and the site logs in with it once the server is back.
// The password that logged the site in is the saved one.
TEST_F(LoginTrouble, PasswordTypedWhileTheServerIsAwayIsSavedOnceItLogsIn)
{
    const uint64_t alice = LoginAs("alice", "secret");
    ASSERT_NE(alice, 0u);
    const TabPage tab = Central()->tabPages().at(0);
    Server().SetPassword("alice", "changed");
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(alice, true);
    ASSERT_TRUE(WaitUntil([&] { return tab.page->passwordSheet() && tab.page->passwordSheet()->isVisible(); }));
    QPointer<VexoInputSheet> prompt = tab.page->passwordSheet();

    KillServer();
    m_keep_warnings = true;
    QTest::keyClicks(prompt->getLineEdit(), "changed");
    QTest::mouseClick(prompt->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !m_warning.isNull() && m_warning->isVisible(); }, qm_test::scaledMs(60000)));
    auto* failed = qobject_cast<VexoMessageSheet*>(m_warning.data());
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->text().contains(T(StrTable::error_login_address).arg(Address())))
        << failed->text().toStdString();
    vexotest::saveScreenshot(Window(), Shot("typed_password_server_away"));
    QTest::mouseClick(failed->button(QMessageBox::Ok), Qt::LeftButton);
    m_keep_warnings = false;
    ASSERT_TRUE(WaitUntil([&] { return tab.page->disconnectedSheet() && tab.page->disconnectedSheet()->isVisible(); }));
    for (const ConnectionInfo& row : SavedRows())
        if (row.username == "alice") {
            EXPECT_EQ(row.password, "secret") << "saved before the server took it";
        }

    RestartServer();
    QTest::mouseClick(tab.page->disconnectedSheet()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return !tab.btn->isDisconnected() && tab.page->reconnectingState() == SiteWidget::RS_NONE &&
               !(tab.page->connectingSheet() && tab.page->connectingSheet()->isVisible());
    }, qm_test::scaledMs(60000)));
    EXPECT_TRUE(prompt.isNull() || !prompt->isVisible());
    EXPECT_EQ(tab.page->passwordSheet(), prompt.data()) << "asked for the password again";
    bool saved = false;
    for (const ConnectionInfo& row : SavedRows()) {
        if (row.username == "alice") {
            EXPECT_EQ(row.password, "changed");
            saved = true;
        }
    }
    EXPECT_TRUE(saved);
    vexotest::saveScreenshot(Window(), Shot("typed_password_saved"));
}

// Two tabs on one account both refused after the server's password changed:
// the password typed in one logs the other in too, without asking again.
TEST_F(LoginTrouble, PasswordAcceptedInOneTabLogsInTheOtherTabOfTheAccount)
{
    const uint64_t first = LoginAs("alice", "secret");
    const uint64_t second = LoginAs("alice", "secret");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_EQ(Tabs(), 2);
    const TabPage one = Central()->tabPages().at(0);
    const TabPage two = Central()->tabPages().at(1);
    ASSERT_EQ(one.peer_id, first);
    ASSERT_EQ(two.peer_id, second);

    Server().SetPassword("alice", "changed");
    QSignalSpy logins(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(first, true);
    emit GlobalConnecter::getInstance()->sigSiteDisconnected(second, true);
    const auto refused = [](const TabPage& tab) {
        return tab.page->passwordSheet() != nullptr && tab.page->reconnectingState() == SiteWidget::RS_WAIT_USER_ACTION;
    };
    ASSERT_TRUE(WaitUntil([&] { return refused(one) && refused(two); }));

    QTest::mouseClick(one.btn, Qt::LeftButton);
    VexoInputSheet* prompt = one.page->passwordSheet();
    ASSERT_TRUE(WaitUntil([&] { return prompt->isVisible(); }));
    QTest::keyClicks(prompt->getLineEdit(), "changed");
    QTest::mouseClick(prompt->button(QMessageBox::Ok), Qt::LeftButton);
    const auto loggedIn = [](const TabPage& tab) {
        return !tab.btn->isDisconnected() && tab.page->reconnectingState() == SiteWidget::RS_NONE &&
               !(tab.page->connectingSheet() && tab.page->connectingSheet()->isVisible());
    };
    ASSERT_TRUE(WaitUntil([&] { return loggedIn(one) && loggedIn(two); }, qm_test::scaledMs(60000)))
        << "second tab: state " << two.page->reconnectingState();
    EXPECT_FALSE(two.btn->needsAttention());
    QTest::mouseClick(two.btn, Qt::LeftButton);
    EXPECT_FALSE(two.page->passwordSheet()->isVisible()) << "the second tab still asks";
    // The second tab's last login went with the password the first had accepted.
    QString last_of_second;
    for (const QList<QVariant>& login : logins)
        if (login.at(0).value<SiteInfo>().peer_id == second)
            last_of_second = passwordOf(login.at(0).value<SiteInfo>());
    EXPECT_EQ(last_of_second, "changed");
    vexotest::saveScreenshot(Window(), Shot("account_password_shared"));
}

// A lost connection, the automatic login again and a refused login each
// write a row of the Log window with the server, its port and the reason,
// in the language of the window. The server restarted: the login again
// found the session lost, and says so as a renewal of a lost session does.
TEST_F(LoginTrouble, LogWindowSaysWhenAndWhyASiteWasLostAndLoggedInAgain)
{
    const uint64_t alice = LoginAs("alice", "secret");
    ASSERT_NE(alice, 0u);
    const TabPage tab = Central()->tabPages().at(0);
    const std::string server = Address().toStdString();

    KillServer();
    ASSERT_TRUE(WaitUntil([&] { return HasRow(Rows(LOG_DISCONNECTED), "alice", server); }));
    ASSERT_TRUE(WaitUntil([&] { return tab.btn->isDisconnected(); }));
    // The countdown tries again and again while the server is away.
    QSignalSpy tries(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    ASSERT_TRUE(WaitUntil([&] { return tries.count() >= 3; }, 60000));
    RestartServer();
    // The countdown logs in again by itself.
    ASSERT_TRUE(WaitUntil([&] { return !tab.btn->isDisconnected(); }, 60000));
    ASSERT_TRUE(WaitUntil([&] { return HasRow(Rows(LOG_SESSION_RENEWED), "alice", server); }));
    // One row for the loss and one for the return, not one per try between.
    EXPECT_EQ(Rows(LOG_DISCONNECTED).size(), 1u);
    EXPECT_EQ(Rows(LOG_SESSION_RENEWED).size(), 1u);
    EXPECT_TRUE(Rows(LOG_RELOGIN).empty());
    EXPECT_TRUE(Rows(LOG_LOGIN_REFUSED).empty()) << Rows(LOG_LOGIN_REFUSED).size() << " refused rows";

    // Refused through the login window: a row with its reason.
    QPointer<LoginWidget> login = StartLogin(Address(), "alice", "nope");
    ASSERT_TRUE(WaitUntil([&] {
        for (const MiscLog& row : Rows(LOG_LOGIN_REFUSED))
            if (row.p_arg.size() > 2 && row.p_arg[2] == std::to_string(ProtoUI::ERROR_USER_PASSWORD))
                return true;
        return false;
    }));
    ASSERT_TRUE(WaitUntil([&] { return login && !login->isRequestPending(); }));
    if (login)
        login->close();

    Central()->logButton()->click();
    QPointer<LogPage> page = Central()->logPage();
    ASSERT_TRUE(page);
    const QString lost = T(StrTable::log_event_disconnected).arg("alice", Address(), QString());
    const QString again = T(StrTable::log_event_session_renewed).arg("alice", Address());
    const QString refused =
        T(StrTable::log_event_login_refused).arg("alice", Address(), T(StrTable::error_login_user));
    QStringList rows;
    ASSERT_TRUE(WaitUntil([&] {
        rows = LogRows(page);
        bool has_lost = false, has_again = false, has_refused = false;
        for (const QString& row : rows) {
            has_lost = has_lost || row.contains(lost);
            has_again = has_again || row.contains(again);
            has_refused = has_refused || row.contains(refused);
        }
        return has_lost && has_again && has_refused;
    })) << rows.join('\n').toStdString();
    // Every connection row names the server with its port in its first column.
    for (const QString& row : rows) {
        if (row.contains(QStringLiteral("alice"))) {
            EXPECT_TRUE(row.startsWith(Address() + " | ")) << row.toStdString();
        }
    }
    // The loss says why: no connection could log in again.
    bool lost_with_reason = false;
    for (const QString& row : rows)
        lost_with_reason = lost_with_reason || row.contains(lost + T(StrTable::error_login_io));
    EXPECT_TRUE(lost_with_reason) << rows.join('\n').toStdString();
    vexotest::saveScreenshot(page, Shot("log_window"));
    page->close();
}

// A request that finds the account disabled while the site is logged in
// loses the site, and the Log window's row of the loss says why: the
// server's refusal, not a bare "lost".
TEST_F(LoginTrouble, AccountDisabledMidSessionIsTheReasonInTheLogWindow)
{
    const uint64_t alice = LoginAs("alice", "secret");
    ASSERT_NE(alice, 0u);
    const TabPage tab = Central()->tabPages().at(0);
    const std::string server = Address().toStdString();
    // 4097: the server's code for a disabled account.
    Server().SetFault("list", test_server::Fault{test_server::Fault::ERROR, 4097, "account disabled", PObject()});
    Event list;
    ASSERT_EQ(EventGenerator().createEventFromList(list, alice, qm_test::folderAt(QString::number(alice) + ":/docs")),
              0);
    uint32_t id = 0;
    Run(list, &id);
    EXPECT_EQ(m_done_errors.value(id), int(ProtoUI::ERROR_USER_DISABLED));
    ASSERT_TRUE(WaitUntil([&] { return HasRow(Rows(LOG_DISCONNECTED), "alice", server); }));
    ASSERT_TRUE(WaitUntil([&] { return tab.btn->isDisconnected(); }));
    Server().ClearFaults();

    Central()->logButton()->click();
    QPointer<LogPage> page = Central()->logPage();
    ASSERT_TRUE(page);
    const QString lost = T(StrTable::log_event_disconnected).arg("alice", Address(), T(StrTable::error_login_user));
    QStringList rows;
    EXPECT_TRUE(WaitUntil([&] {
        rows = LogRows(page);
        for (const QString& row : rows)
            if (row.contains(lost))
                return true;
        return false;
    })) << rows.join('\n').toStdString();
    // One row for the one loss.
    EXPECT_EQ(Rows(LOG_DISCONNECTED).size(), 1u);
    vexotest::saveScreenshot(page, Shot("log_window_account_disabled"));
    page->close();
}

// A server that accepts the connection and never answers is not a wrong
// port: the login says that nothing answered, and where, whether it kept
// silent from the start or after the TLS handshake; something that answers
// in another protocol is the wrong port, with the address.
TEST_F(LoginTrouble, LoginWhereNothingOrSomethingElseAnswersSaysSoWithTheAddress)
{
    QTcpServer held;
    std::vector<QTcpSocket*> kept;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost));
    QObject::connect(&held, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = held.nextPendingConnection())
            kept.push_back(socket);  // accepted, never answered
    });
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    QObject::connect(&other, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = other.nextPendingConnection())
            socket->write("SSH-2.0-OpenSSH_9.2\r\n");
    });

    struct Case {
        const char* name;
        quint16 port;
        std::function<QString(const QString&)> text;
        // The test server takes the connection and the TLS upgrade, then
        // never answers the login.
        bool silent_after_tls = false;
    };
    const auto no_answer = [](const QString& address) { return T(StrTable::error_no_answer).arg(address, "10"); };
    const std::vector<Case> cases = {
        {"no_answer", held.serverPort(), no_answer},
        {"no_answer_after_tls", quint16(m_control_port), no_answer, true},
        {"wrong_port", other.serverPort(),
         [](const QString& address) { return T(StrTable::wrong_port_at).arg(address); }},
    };
    m_keep_warnings = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server().ClearFaults();
        if (c.silent_after_tls)
            Server().SetFault("auth", test_server::Fault{test_server::Fault::DROP, 0, "", PObject()});
        const int encrypted_before = Server().RequestCount("encrypt_channel");
        const QString address = QStringLiteral("localhost:%1").arg(c.port);
        m_warning.clear();
        QPointer<LoginWidget> login = StartLogin(address, "alice", "secret");
        // The login's own time-out is 10 s; a whole minute before giving up.
        ASSERT_TRUE(WaitUntil([&] { return !m_warning.isNull(); }, 60000));
        auto* sheet = qobject_cast<VexoMessageSheet*>(m_warning.data());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), c.text(address));
        EXPECT_EQ(sheet->messageType(), VexoMessageSheet::Warning);
        if (c.silent_after_tls) {
            EXPECT_GT(Server().RequestCount("encrypt_channel"), encrypted_before);
            EXPECT_GT(Server().RequestCount("auth"), 0);
        }
        vexotest::saveScreenshot(login, Shot(c.name));
        QTest::mouseClick(sheet->button(QMessageBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return login && !login->isRequestPending(); }));
        bool logged = false;
        for (const MiscLog& row : Rows(LOG_LOGIN_REFUSED))
            logged = logged || row.ip == address.toStdString();
        EXPECT_TRUE(logged);
        login->close();
    }
    Server().ClearFaults();
    EXPECT_EQ(Tabs(), 0);
}

}  // namespace
}  // namespace mwtest

int main(int argc, char** argv)
{
    return mwtest::runSessionTests(argc, argv, "qm-mainwindow-login-trouble");
}
