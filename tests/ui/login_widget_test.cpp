// The login window against the test file server over TLS: a typed login
// saves one row, the same login from the row inserts nothing, a wrong
// password keeps the form and the remembered password, a one-time code, a
// self-signed certificate, a closed port and a missing data side; then the
// form's own rules (list order, picking, ports, Connect state, F12 pair).
// The server's data side listens on the control port + 1, as the client
// expects; a relay stands for the central widget and answers each finished
// login with sigAddSiteDone.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "connection-widget.h"
#include "log.h"
#include "login_settings_server.h"
#include "support/temp_dir.h"
#include "login-error-mask.h"
#include "login-widget.h"
#include "login_settings_support.h"
#include "site-info-manager.h"
#include "str_table.h"
#include "system-db.h"
#include "vexo_button.h"
#include "vexo_check_box.h"
#include "vexo_message_sheet.h"
#include "vexoqelt_test_support.h"
#include "support/site_table_probe.h"

namespace {

QString T(int id) { return StrTable::LoadStr(id); }

class LoginWidgetTest : public PairedServerTest {
protected:
    // Called in the fixture's constructor, so it runs before each test body and precedes every
    // login that body starts; WaitSetUdpDone and the "set_udp" request counts below are read after
    // it.
    LoginWidgetTest() { StartSetUdpPerLogin(); }
    // Sets the four fields through the form's accessors; setEditText writes into the address box's
    // edit field without picking a saved item, so an empty string clears it and the Connect
    // button's state follows.
    void Fill(LoginWidget& login, const QString& address, const QString& user, const QString& password,
              bool remember)
    {
        login.form()->addressBox()->setEditText(address);
        login.form()->usernameEdit()->setText(user);
        login.form()->passwordEdit()->setText(password);
        login.form()->rememberBox()->setChecked(remember);
    }
};

// Waits for the window's request to end: closed, or a prompt answered.
bool WaitIdle(LoginWidget& login)
{
    // qWaitFor keeps processing events until the window no longer reports a pending request, or
    // gives up after 30000 and returns false, so callers wrap it in ASSERT_TRUE.
    return QTest::qWaitFor([&] { return !login.isRequestPending(); }, 30000);
}

}  // namespace

TEST_F(LoginWidgetTest, TypedLoginSavesOneRowAndTheRowLogsInAgainWithoutInsert)
{
    // Made before either window, so the one spy counts both logins: 1 after the typed login and 2
    // after the login from the saved row.
    QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
    {
        // The inner scope destroys the first window before the saved rows are read and before the
        // second window loads them.
        LoginWidget login;
        login.show();
        EXPECT_FALSE(login.connectButton()->isEnabled());  // no saved connection: empty form
        EXPECT_TRUE(login.form()->rememberBox()->isChecked());
        Fill(login, Address(), "alice", "secret", false);
        EXPECT_TRUE(login.connectButton()->isEnabled());
        vexotest::saveScreenshot(&login, "login_form_typed");
        // Return submits the form as the Connect button does; the second press while the request
        // is pending must send nothing, which the single connected signal and the single set-udp
        // request below confirm.
        QTest::keyClick(&login, Qt::Key_Return);
        EXPECT_TRUE(login.isRequestPending());
        QTest::keyClick(&login, Qt::Key_Return);  // nothing more is sent while connecting
        vexotest::saveScreenshot(&login, "login_connecting");
        ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 1; }));
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(m_connected_spy->count(), 1);
    }
    // Waited for first, because the set-udp request can follow the main window's appearance.
    ASSERT_TRUE(WaitSetUdpDone());
    EXPECT_EQ(Server().RequestCount("set_udp"), 1) << "one set-udp per login";
    auto rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().domain_name, "localhost");
    EXPECT_EQ(rows.front().port, int(m_control_port));
    EXPECT_EQ(rows.front().password, "");  // not remembered
    // The first argument of the first connected emission is the peer id; Site() looks that peer
    // up, so its connection_id and transfer_port show what the login linked and derived.
    const uint64_t first_peer = m_connected_spy->at(0).at(0).value<uint64_t>();
    EXPECT_EQ(Site(first_peer).connection_id, rows.front().id);
    EXPECT_EQ(Site(first_peer).transfer_port, int(m_control_port) + 1);

    // The next window starts from that row with an empty password field.
    LoginWidget login;
    login.show();
    EXPECT_EQ(login.form()->addressBox()->currentText(), Address());
    EXPECT_EQ(login.form()->usernameEdit()->text(), "alice");
    EXPECT_EQ(login.form()->passwordEdit()->text(), "");
    // Unchecked because the row was saved with remember off (Fill passed false).
    EXPECT_FALSE(login.form()->rememberBox()->isChecked());
    login.form()->passwordEdit()->setText("secret");
    login.form()->rememberBox()->setChecked(true);
    login.connectButton()->click();
    // Success alone stores the password and the remember flag; the row is updated in place, so the
    // count stays at one.
    ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 2; }));
    ASSERT_TRUE(WaitSetUdpDone());
    EXPECT_EQ(Server().RequestCount("set_udp"), 2);
    rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);  // no insert
    EXPECT_EQ(rows.front().password, "secret");  // remembered after the success
    EXPECT_TRUE(rows.front().remember_password);
}

TEST_F(LoginWidgetTest, WrongPasswordKeepsTheFormAndTheRememberedPassword)
{
    ConnectionInfo row;
    row.domain_name = "localhost";
    row.port = int(m_control_port);
    row.username = "alice";
    row.password = "secret";
    row.remember_password = true;
    // The row is written straight into the database, so the window opens on it; 0 is the success
    // result asserted.
    ASSERT_EQ(SystemDB::insertNewConnection(row), 0);

    lstest::ScriptedResponder responder;
    LoginWidget login;
    login.show();
    // A remembered password is shown as eight blanks, not as the password itself.
    EXPECT_EQ(login.form()->passwordEdit()->text(), QString(8, ' '));
    login.form()->passwordEdit()->setText("typo");
    QSignalSpy done(login.errorMask(), &LoginErrorMask::sigMaskDone);
    login.connectButton()->click();
    // sigMaskDone's first argument is false when the login failed, as checked on the next line.
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    ASSERT_EQ(responder.seen.size(), 1);
    // One sheet: the error text, a newline, then the server line filled with the address.
    EXPECT_EQ(responder.seen.at(0).text,
              T(StrTable::error_login_user) + "\n" + T(StrTable::ssl_prompt_server).arg(Address()));
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.form()->passwordEdit()->text(), "typo");
    EXPECT_EQ(SavedRows().front().password, "secret") << "a failed login must not replace the saved password";

    // The untouched placeholder sends the saved password.
    QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
    // Activating row 0 reloads the saved row, putting the eight-blank placeholder back over
    // "typo", so getPassword yields the saved password again.
    login.form()->slotActivated(0);
    login.connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 1; }));
    // The successful login from the existing row updates it and inserts nothing.
    EXPECT_EQ(SavedRows().size(), 1u);
}

// Each case is refused once for the missing code and retried at once with
// the same peer: the retry can overtake the refusal's lost-site notice.
TEST_F(LoginWidgetTest, OneTimeCodeRightWrongAndEmpty)
{
    struct Case {
        QString code;
        bool logged_in;
        QString error;
    };
    // The server's accepted code is the one marked logged_in; the other two must show their own
    // error after the code prompt.
    const Case cases[] = {
        {"000000", false, T(StrTable::err_otp_invalid)},
        {"", false, T(StrTable::err_otp_required)},
        {"123456", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // A fresh responder per case, so seen starts empty and input_text is what it types into
        // this case's code prompt.
        lstest::ScriptedResponder responder;
        responder.input_text = c.code;
        QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
        LoginWidget login;
        login.show();
        Fill(login, Address(), "bob", "pw", true);
        QSignalSpy done(login.errorMask(), &LoginErrorMask::sigMaskDone);
        login.connectButton()->click();
        if (c.logged_in) {
            ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 1; }));
            EXPECT_EQ(responder.seen.size(), 1);
        } else {
            // Waits for a finished request that failed, not just any sigMaskDone emission.
            ASSERT_TRUE(WaitUntil([&] { return !done.isEmpty() && !done.last().at(0).toBool(); }));
            // The error, then the server it concerns.
            EXPECT_EQ(responder.seen.last().text, c.error + "\n" + T(StrTable::ssl_prompt_server).arg(Address()));
            EXPECT_EQ(main_window.count(), 0);
        }
        // In every case the first sheet asks for the code; a successful case shows only that one.
        EXPECT_EQ(responder.seen.at(0).text, T(StrTable::wizard_enter_otp));
    }
}

TEST_F(LoginWidgetTest, SelfSignedCertificateProceedOrDecline)
{
    // Restarts the paired server with the self-signed certificate and key, so the client meets an
    // untrusted certificate.
    StartPaired([this](test_server::ServerConfig& config) {
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    {
        lstest::ScriptedResponder responder;
        // Declined where there is a choice; anything after it has only OK.
        responder.answer = [](const SheetRequest& request) {
            for (const auto& button : request.buttons)
                if (button.first == QMessageBox::Discard)
                    return int(QMessageBox::Discard);
            return int(QMessageBox::Ok);
        };
        LoginWidget login;
        login.show();
        Fill(login, Address(), "alice", "secret", true);
        QSignalSpy done(login.errorMask(), &LoginErrorMask::sigMaskDone);
        login.connectButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
        EXPECT_FALSE(done.at(0).at(0).toBool());
        // The question was the answer: no sheet after it repeats that the
        // certificate is untrusted.
        ASSERT_EQ(responder.seen.size(), 1);
        // The sheet's text is HTML, so the table string is compared in its escaped form.
        EXPECT_TRUE(responder.seen.at(0).text.startsWith(T(StrTable::msg_ssl_error).toHtmlEscaped()));
        // A declined certificate ends the login before anything is saved.
        EXPECT_TRUE(SavedRows().empty());
    }
    // With the responder's default answer, the same question, whose OK reads the continue text,
    // lets the login through and the saved row allows the untrusted certificate.
    lstest::ScriptedResponder responder;
    QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
    LoginWidget login;
    login.show();
    Fill(login, Address(), "alice", "secret", true);
    login.connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 1; }));
    ASSERT_EQ(responder.seen.size(), 1);
    EXPECT_EQ(responder.seen.at(0).ok_text, T(StrTable::btn_ssl_continue));
    const auto rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front().ssl_allow_untrust);
}

TEST_F(LoginWidgetTest, PinnedRowMeetsAnotherCertificateAndAcceptingClearsThePin)
{
    StartPaired([this](test_server::ServerConfig& config) {
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    ConnectionInfo row;
    row.domain_name = "localhost";
    row.port = int(m_control_port);
    row.username = "alice";
    row.password = "secret";
    row.remember_password = true;
    row.ssl_allow_untrust = true;
    // A pinned signature that the certificate the server now serves does not match, so the login
    // meets the change prompt instead of the untrusted one.
    row.ssl_signature = "00:11:22:33";
    ASSERT_EQ(SystemDB::insertNewConnection(row), 0);
    lstest::ScriptedResponder responder;
    QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
    LoginWidget login;
    login.show();
    // No Fill: the window starts from the saved row with its remembered password.
    login.connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return main_window.count() == 1; }));
    ASSERT_EQ(responder.seen.size(), 1);
    EXPECT_TRUE(responder.seen.at(0).text.startsWith(T(StrTable::msg_ssl_change).toHtmlEscaped()));
    const auto rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);
    // Accepting the changed certificate clears the pin but keeps the row's permission for
    // untrusted certificates.
    EXPECT_EQ(rows.front().ssl_signature, "");
    EXPECT_TRUE(rows.front().ssl_allow_untrust);
}

TEST_F(LoginWidgetTest, AnotherWindowsLoginLeavesThisWindowAlone)
{
    LoginWidget login;
    login.show();
    Fill(login, "", "", "", true);  // even an empty form is never saved
    SiteInfo other;
    other.peer_id = 777;
    other.domain_name = "elsewhere.example";
    other.user_name = "zoe";
    other.control_port = 3362;
    other.connection_id = 9;
    // Puts a site into the site table directly, as if another window's login had added it; this
    // window never requested peer 777.
    SiteTableProbe::put(other);
    QSignalSpy main_window(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowMainWindow);
    // A finished login for a peer this window never asked for must not close it, open the main
    // window, save the form or relink the site's connection_id.
    emit GlobalConnecter::getInstance()->sigAddSiteDone(777);
    // Delivers any queued slot calls before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(main_window.count(), 0);
    EXPECT_TRUE(SavedRows().empty());
    EXPECT_EQ(Site(777).connection_id, 9u);
}

TEST_F(LoginWidgetTest, ClosedPortAndMissingDataSide)
{
    lstest::ScriptedResponder responder;
    LoginWidget login;
    login.show();
    // The spy exists before the server restarts, so done counts 1 after the first failure and 2
    // after the second.
    QSignalSpy done(login.errorMask(), &LoginErrorMask::sigMaskDone);
    // The second argument false starts the control side only, so the login fails when it reaches
    // the data port.
    StartPaired({}, false);  // no data side on control + 1
    Fill(login, Address(), "alice", "secret", true);
    login.connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
    // The data-channel error names control port + 1, the port the client derived.
    EXPECT_EQ(responder.seen.last().text, T(StrTable::error_data_channel).arg(m_control_port + 1) + "\n" +
                                              T(StrTable::ssl_prompt_server).arg(Address()));
    vexotest::saveScreenshot(&login, "login_error_data_channel");

    // Kept while the server still listens; after StopServer the same address points at a closed
    // port.
    const QString closed = Address();
    StopServer();
    login.form()->addressBox()->setEditText(closed);
    login.connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 2; }));
    // The text says where the connection went: a server that moved shows.
    EXPECT_EQ(responder.seen.last().text, T(StrTable::error_login_io) + "\n" + T(StrTable::error_login_address).arg(closed));
    EXPECT_TRUE(SavedRows().empty());
}

TEST_F(LoginWidgetTest, PortsOutsideTheRangeAreRefusedAndNothingIsSent)
{
    QSignalSpy requests(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    LoginWidget login;
    login.show();
    // Both ports are refused, 0 at the bottom of the range and 65535 at the top, before any
    // request starts.
    for (const char* address : {"localhost:0", "localhost:65535"}) {
        Fill(login, address, "alice", "secret", true);
        login.connectButton()->click();
        EXPECT_FALSE(login.isRequestPending()) << address;
        // The refusal is shown by the address box's "error" property, not by a sheet.
        EXPECT_TRUE(login.form()->addressBox()->property("error").toBool()) << address;
    }
    vexotest::saveScreenshot(&login, "login_address_error");
    // Lets any queued sigConnectSite reach the spy before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count(), 0);
    EXPECT_TRUE(SavedRows().empty());
    login.form()->addressBox()->setEditText("localhost:4000");
    // Editing the address clears the error mark again.
    EXPECT_FALSE(login.form()->addressBox()->property("error").toBool());
}

TEST_F(LoginWidgetTest, FormTables)
{
    // Rows by last use, newest first; equal times keep the table's order.
    const struct {
        const char* host;
        int port;
        const char* user;
        bool remember;
        bool upload_limit;
    } rows[] = {{"a.example", 3362, "ann", true, false},
                {"b.example", 4000, "bo", false, true},
                {"c.example", 3362, "cy", true, false}};
    for (const auto& r : rows) {
        ConnectionInfo row;
        row.domain_name = r.host;
        row.port = r.port;
        row.username = r.user;
        row.password = "saved";
        row.remember_password = r.remember;
        row.enable_upload_control = r.upload_limit;
        // Only b.example has its upload limit switched on, so only a login that matches that row
        // sends 500.
        row.max_upload = 500;
        row.min_upload = 100;
        row.enable_download_control = false;
        row.max_download = 700;
        ASSERT_EQ(SystemDB::insertNewConnection(row), 0);
    }
    // Last use: b newest, a and c equal; written through a second connection.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dir.file("sys-db.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE connection_table SET last_used_time = 50;"
                               "UPDATE connection_table SET last_used_time = 100 WHERE username = 'bo';",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    LoginWidget login;
    QComboBox* box = login.form()->addressBox();
    ASSERT_EQ(box->count(), 3);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // b first with last_used_time 100; a and c share 50 and keep their table order; the port is
    // shown for 4000 and left out for 3362.
    EXPECT_EQ(items, QStringList({"bo@b.example:4000", "ann@a.example", "cy@c.example"}));

    QSignalSpy requests(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSite);
    login.show();
    // Without a remembered password: empty field, unchecked, host and port.
    box->setCurrentIndex(items.indexOf("bo@b.example:4000"));
    login.form()->slotActivated(items.indexOf("bo@b.example:4000"));
    EXPECT_EQ(box->currentText(), "b.example:4000");
    EXPECT_EQ(login.form()->passwordEdit()->text(), "");
    EXPECT_FALSE(login.form()->rememberBox()->isChecked());
    // With one: eight blanks; deleting one makes the field the password.
    login.form()->slotActivated(items.indexOf("ann@a.example"));
    EXPECT_EQ(box->currentText(), "a.example");
    EXPECT_EQ(login.form()->passwordEdit()->text(), QString(8, ' '));
    // getPassword returns the saved password while the field still holds the eight blanks; once
    // they are edited, the field's text is returned as is.
    EXPECT_EQ(login.form()->getPassword(), "saved");
    login.form()->passwordEdit()->backspace();
    EXPECT_EQ(login.form()->getPassword(), QString(7, ' '));

    // Ports from the address; another letter case uses the row.
    struct AddressCase {
        QString address;
        QString user;
        QString domain;
        int port;
        uint64_t max_upload;
    };
    // No port gives 3362; a bracketed IPv6 address loses its brackets; "B.EXAMPLE:4000" with "BO"
    // matches row b despite the letter case, so that row's domain and upload limit are sent.
    const AddressCase cases[] = {
        {"files.example", "zed", "files.example", 3362, 0},
        {"files.example:4000", "zed", "files.example", 4000, 0},
        {"[::1]:4100", "zed", "::1", 4100, 0},
        {"B.EXAMPLE:4000", "BO", "b.example", 4000, 500},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Fill(login, c.address, c.user, "pw", false);
        const int before = requests.count();
        login.connectButton()->click();
        // Waits for a new emission past the count taken before the click.
        ASSERT_TRUE(WaitUntil([&] { return requests.count() > before; }));
        const SiteInfo sent = requests.last().at(0).value<SiteInfo>();
        EXPECT_EQ(sent.domain_name, c.domain);
        EXPECT_EQ(sent.control_port, c.port);
        EXPECT_EQ(sent.transfer_port, c.port + 1);
        EXPECT_EQ(sent.max_upload, c.max_upload);
        EXPECT_EQ(sent.max_download, 0u);  // the download limit is switched off
        // Let the login end (it fails: nothing listens) before the next one.
        lstest::ScriptedResponder responder;
        ASSERT_TRUE(WaitIdle(login));
        ASSERT_TRUE(WaitUntil([&] { return !responder.seen.isEmpty(); }));
    }
    // None of these failed logins saved a row, the case-insensitive match to b included.
    EXPECT_EQ(SavedRows().size(), 3u);

    // Connect's state: empty address or user disables it, the password does not.
    Fill(login, "", "u", "", true);
    EXPECT_FALSE(login.connectButton()->isEnabled());
    Fill(login, "h", "", "p", true);
    EXPECT_FALSE(login.connectButton()->isEnabled());
    Fill(login, "h", "u", "", true);
    EXPECT_TRUE(login.connectButton()->isEnabled());
}

// Picking a saved connection with the mouse in the address list's pop-up.
TEST_F(LoginWidgetTest, MousePicksASavedConnection)
{
    for (bool remember : {true, false}) {
        ConnectionInfo row;
        row.domain_name = remember ? "a.example" : "b.example";
        row.port = remember ? 3362 : 4000;
        row.username = remember ? "ann" : "bo";
        row.password = "saved";
        row.remember_password = remember;
        ASSERT_EQ(SystemDB::insertNewConnection(row), 0);
    }
    LoginWidget login;
    login.show();
    // The pop-up can only be hit with the pointer once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    QComboBox* box = login.form()->addressBox();
    // Opens the pop-up, then moves to and clicks the centre of the item's row, as a real pick
    // does; the lambda returns early through the ASSERT macros if the item or pop-up is missing.
    auto pick = [&](const QString& item) {
        const int row = box->findText(item);
        ASSERT_GE(row, 0) << item.toStdString();
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // The form is checked only after the pop-up has closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
    };
    pick("bo@b.example:4000");
    EXPECT_EQ(box->currentText(), "b.example:4000");
    EXPECT_EQ(login.form()->usernameEdit()->text(), "bo");
    EXPECT_EQ(login.form()->passwordEdit()->text(), "");
    EXPECT_FALSE(login.form()->rememberBox()->isChecked());
    vexotest::saveScreenshot(&login, "login_picked_unremembered");
    pick("ann@a.example");
    EXPECT_EQ(box->currentText(), "a.example");
    EXPECT_EQ(login.form()->usernameEdit()->text(), "ann");
    EXPECT_EQ(login.form()->passwordEdit()->text(), QString(8, ' '));
    EXPECT_EQ(login.form()->getPassword(), "saved");
    EXPECT_TRUE(login.form()->rememberBox()->isChecked());
}

TEST_F(LoginWidgetTest, F12PairThroughTheClockSeam)
{
    uint64_t now = 1000000;
    // Each keypress reads now, so gaps are set exactly: 499 units apart is a pair, 500 is not.
    LoginWidget::setClockForTest([&] { return now; });
    QSignalSpy egg(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowEggWindow);
    LoginWidget login;
    login.show();
    // Trace: presses at 0 and 499 pair (egg 1); the third at 509 starts over; the fourth at 1009
    // is 500 after it, no pair; the fifth at 1508 is 499 after the fourth (egg 2).
    QTest::keyClick(&login, Qt::Key_F12);
    now += 499;
    QTest::keyClick(&login, Qt::Key_F12);
    EXPECT_EQ(egg.count(), 1);
    now += 10;
    QTest::keyClick(&login, Qt::Key_F12);  // a third press starts over
    now += 500;
    QTest::keyClick(&login, Qt::Key_F12);
    EXPECT_EQ(egg.count(), 1);
    now += 499;
    QTest::keyClick(&login, Qt::Key_F12);
    EXPECT_EQ(egg.count(), 2);
    // Gives the real clock back, so later windows don't read this test's captured variable.
    LoginWidget::setClockForTest({});
    // Escape hides the window.
    QTest::keyClick(&login, Qt::Key_Escape);
    EXPECT_FALSE(login.isVisible());
}

int main(int argc, char** argv)
{
    // Widgets need the application object before any test builds a window.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The windows' and the core's components at debug level into "ui.log":
    // no password or one-time code of these logins may reach it. (The
    // channel's own byte dumps, "channel_debug" and "stream", are left at
    // their default level: at debug they write every byte on the wire.)
    qm_test::TempDir log_dir("qm-login-log");
    const char* components[] = {"default_component", "socket_stream_debug", "system_db_debug",
                                "control_channel_debug", "proto_ui_debug", "cert_debug",
                                "core_debug", "site_debug", "site_pane_debug"};
    std::string levels;
    for (const char* component : components)
        levels += std::string(component) + "=7\n";
    qm_test::writeFile(log_dir.file("levels.debug"), levels);
    // The file logger writes ui.log under the levels file just written.
    Logger::Initialize(Logger::FILE_LOGGER, log_dir.file("ui.log"), log_dir.file("levels.debug"), 50);
    int result = RUN_ALL_TESTS();
    // Torn down before the log is read back.
    Logger::Destroy();
    // QM_KEEP_UI_LOG names a path that receives a copy of the log.
    if (const char* keep = std::getenv("QM_KEEP_UI_LOG")) qm_test::writeFile(keep, qm_test::readFile(log_dir.file("ui.log")));
    const std::string log = qm_test::readFile(log_dir.file("ui.log"));
    // An empty log fails the run, since the secret scan below would then pass on nothing.
    if (log.empty()) {
        std::fprintf(stderr, "ui.log is empty\n");
        result = 1;
    }
    // The passwords and codes typed in the tests above; each one found fails the run and prints
    // the log line that holds it.
    for (const char* secret : {"secret", "123456", "000000", "typo"}) {
        if (log.find(secret) != std::string::npos) {
            const size_t at = log.find(secret);
            // Start of the line holding the match: just after the previous newline, or 0 on the
            // first line.
            const size_t from = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
            // On the last line find returns npos, and substr then keeps the rest of the log.
            std::fprintf(stderr, "ui.log holds \"%s\": %s\n", secret, log.substr(from, log.find('\n', at) - from).c_str());
            result = 1;
        }
    }
    return result;
}
