// The settings window on a real system database, logins against the test
// server over TLS: rows and their texts, the unsaved-changes guard, add and
// remove, reselection after a save, a login from the window, and Apply over
// two sites logged in from one row.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "connection-list-widget.h"
#include "connection-setting-widget.h"
#include "global-setting-page.h"
#include "language-setting-page.h"
#include "language-setting.h"
#include "support/temp_dir.h"
#include "ui_path_manager.h"
#include "login-error-mask.h"
#include "login_settings_server.h"
#include "login_settings_support.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "str_table.h"
#include "system-db.h"
#include "vexo_button.h"
#include "vexo_icon_button.h"
#include "vexo_line_edit.h"
#include "vexoqelt_test_support.h"
#include "support/site_table_probe.h"

namespace {

// Shorthand for loading a string table entry by id, so widget texts can be compared with the
// current strings.
QString T(int id) { return StrTable::LoadStr(id); }

// These are the answers the responder gives to sheets. In the guard tests, kNo keeps the edits and
// stays on the row, while kOk drops the edits and lets the action go ahead.
const int kOk = QMessageBox::Ok;
const int kNo = QMessageBox::Discard;

class SettingsWindowTest : public PairedServerTest {
protected:
    SettingsWindowTest() { StartSetUdpPerLogin(); }
    // Inserts a connection row directly into the system database. remember_password is set only
    // when a non-empty password is given. The returned row's id is what later checks compare the
    // form and sites against.
    ConnectionInfo Save(const std::string& name, const std::string& host, int port, const std::string& user,
                        const std::string& password = "secret")
    {
        ConnectionInfo row;
        row.hostname = name;
        row.domain_name = host;
        row.port = port;
        row.username = user;
        row.password = password;
        row.remember_password = !password.empty();
        EXPECT_EQ(SystemDB::insertNewConnection(row), 0);
        return row;
    }
    // Replaces the whole text using real key events (select all, Backspace, then the new text).
    // The form therefore sees a user edit, which is what marks it as having unsaved changes.
    static void Type(VexoLineEdit* edit, const QString& text)
    {
        edit->getLineEdit()->selectAll();
        QTest::keyClick(edit->getLineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(edit->getLineEdit(), text);
    }
    // Counts only the unsaved-changes sheets among those seen, so login errors or other sheets do
    // not change the counts the tests check.
    static int Questions(const lstest::ScriptedResponder& responder)
    {
        int count = 0;
        for (const auto& sheet : responder.seen)
            count += sheet.text == T(StrTable::setting_changes_not_saved);
        return count;
    }
};

}  // namespace

TEST_F(SettingsWindowTest, EmptyDatabaseShowsOneNewSiteRow)
{
    GlobalSettingPage page;
    page.show();
    // With no saved rows, the list still holds one placeholder row with id 0 and a hidden username
    // label. Add does nothing while that unsaved row is present.
    ASSERT_EQ(page.list()->count(), 1);
    EXPECT_EQ(page.rowWidget(0)->nameText(), T(StrTable::setting_new_site));
    EXPECT_FALSE(page.rowWidget(0)->usernameLabel()->isVisibleTo(page.rowWidget(0)));
    EXPECT_EQ(page.form()->getConnectionId(), 0u);
    page.addButton()->click();
    EXPECT_EQ(page.list()->count(), 1) << "add does nothing on an unsaved row";
    EXPECT_EQ(QApplication::activeModalWidget(), &page);
    vexotest::saveScreenshot(&page, "settings_window_empty");
}

TEST_F(SettingsWindowTest, RowTextsAreListOrderAndPlainText)
{
    // Rows two and three have empty names, so their row text falls back to host:port. Row two's
    // user looks like HTML and must be shown as plain text, and row three has no user, so its
    // label is hidden. The rows appear in insertion order.
    Save("Office", "a.example", 3362, "ann");
    Save("", "b.example", 4000, "<img src=x>");
    Save("", "c.example", 3362, "");
    GlobalSettingPage page;
    page.show();
    ASSERT_EQ(page.list()->count(), 3);
    EXPECT_EQ(page.rowWidget(0)->nameText(), "Office");
    EXPECT_EQ(page.rowWidget(1)->nameText(), "b.example:4000");
    EXPECT_EQ(page.rowWidget(1)->usernameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.rowWidget(1)->usernameLabel()->text(), "<img src=x>");
    EXPECT_FALSE(page.rowWidget(2)->usernameLabel()->isVisibleTo(page.rowWidget(2)));
    EXPECT_EQ(page.list()->currentRow(), 0);
    EXPECT_TRUE(page.rowWidget(0)->isSelected());
    // Index 7 is beyond the three rows and is ignored. Index 2 loads the third row into the form.
    page.setCurrentConnection(7);  // out of range: nothing
    EXPECT_EQ(page.list()->currentRow(), 0);
    page.setCurrentConnection(2);
    EXPECT_EQ(page.form()->addressEdit()->getEditText(), "c.example");
    vexotest::saveScreenshot(&page, "settings_window_rows");
}

TEST_F(SettingsWindowTest, UnsavedChangesGuard)
{
    Save("One", "a.example", 3362, "ann");
    Save("Two", "b.example", 3362, "bo");
    lstest::ScriptedResponder responder;
    // Every sheet is answered kNo, so each guarded action below is declined.
    responder.answer = [](const SheetRequest&) { return kNo; };
    GlobalSettingPage page;
    page.show();
    Type(page.form()->hostNameEdit(), "Edited");

    // Select: declining returns to the row without a second question.
    page.list()->setCurrentRow(1);
    // QTRY_COMPARE waits because the return to row 0 is not immediate. processEvents then runs any
    // queued work so that a second question, if one were asked, would be counted.
    QTRY_COMPARE(page.list()->currentRow(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Questions(responder), 1);
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Edited");
    // Add, remove, close, Escape, Cancel: each asks once and stays.
    page.addButton()->click();
    EXPECT_EQ(page.list()->count(), 2);
    page.removeButton()->click();
    EXPECT_EQ(page.list()->count(), 2);
    EXPECT_EQ(SavedRows().size(), 2u);
    page.close();
    EXPECT_TRUE(page.isVisible());
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_TRUE(page.isVisible());
    page.form()->cancelButton()->click();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(Questions(responder), 6);

    // Accepting drops the edits.
    responder.answer = [](const SheetRequest&) { return kOk; };
    // With kOk the move completes at once, and the form loads "Two" with the edits gone, making 7
    // questions in all.
    page.list()->setCurrentRow(1);
    EXPECT_EQ(page.list()->currentRow(), 1);
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Two");
    EXPECT_EQ(Questions(responder), 7);
    page.close();  // clean form: no question
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(Questions(responder), 7);
}

// Rows are picked with the mouse: a click makes the row current and loads
// it; moving over another row with the button held changes nothing; with
// unsaved changes a declined click returns to the row.
TEST_F(SettingsWindowTest, MousePicksRows)
{
    Save("One", "a.example", 3362, "ann");
    Save("Two", "b.example", 3362, "bo");
    Save("Three", "c.example", 3362, "cy");
    lstest::ScriptedResponder responder;
    GlobalSettingPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QListWidget* list = page.list();
    QWidget* viewport = list->viewport();
    // Gives the midpoint of a row's rectangle in viewport coordinates, which is where the mouse
    // events are sent.
    auto centre = [&](int row) { return list->visualItemRect(list->item(row)).center(); };

    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(page.rowWidget(2)->isSelected());
    EXPECT_FALSE(page.rowWidget(0)->isSelected());
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Three");
    vexotest::saveScreenshot(&page, "settings_window_mouse_pick");

    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(list->currentRow(), 0);
    // A move event whose button is NoButton but whose buttons include LeftButton is a drag with
    // the left button held. Together with the release over row 1, it must leave row 0 current.
    QMouseEvent drag(QEvent::MouseMove, centre(1), viewport->mapToGlobal(centre(1)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "One");

    Type(page.form()->hostNameEdit(), "Edited");
    responder.answer = [](const SheetRequest&) { return kNo; };
    // The declined click is undone after the fact, so the test waits for row 0 to come back before
    // counting the questions.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->currentRow() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Questions(responder), 1);
    EXPECT_TRUE(page.rowWidget(0)->isSelected());
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Edited");
    responder.answer = [](const SheetRequest&) { return kOk; };
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Two");
}

TEST_F(SettingsWindowTest, RemoveRowsClearsTheirSitesAndLeavesANewSiteRow)
{
    // A site pointing at the saved row's id is stored so the test can check that removing the row
    // clears that link.
    const ConnectionInfo one = Save("One", "a.example", 3362, "ann");
    SiteInfo site;
    site.peer_id = 91;
    site.connection_id = one.id;
    SiteTableProbe::put(site);
    GlobalSettingPage page;
    page.show();
    // Add appends an unsaved row and makes it current. Removing that row changes only the list and
    // leaves the single database row in place.
    page.addButton()->click();
    ASSERT_EQ(page.list()->count(), 2);
    EXPECT_EQ(page.list()->currentRow(), 1);
    page.removeButton()->click();  // the unsaved row: no database
    ASSERT_EQ(page.list()->count(), 1);
    EXPECT_EQ(SavedRows().size(), 1u);
    page.list()->setCurrentRow(0);
    // Removing the last saved row deletes it from the database and leaves the placeholder row
    // current. The site is kept, but its connection_id drops to 0.
    page.removeButton()->click();
    EXPECT_TRUE(SavedRows().empty());
    ASSERT_EQ(page.list()->count(), 1);
    EXPECT_EQ(page.rowWidget(0)->nameText(), T(StrTable::setting_new_site));
    EXPECT_EQ(page.list()->currentRow(), 0);
    SiteInfo after;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(91, after));
    EXPECT_EQ(after.connection_id, 0u) << "a site must not keep a deleted row's id";
    // slotGoBack changes nothing here. After reloadConnections, the next slotGoBack leaves the
    // list empty.
    page.slotGoBack();  // nothing to return to: harmless
    page.reloadConnections();
    page.slotGoBack();
    EXPECT_EQ(page.list()->count(), 0);
}

TEST_F(SettingsWindowTest, SaveWithAnotherLetterCaseReselectsTheRowById)
{
    Save("Zero", "z.example", 3362, "zed");
    const ConnectionInfo row = Save("Files", "files.example", 3362, "alice");
    Save("Last", "last.example", 3362, "lu");
    GlobalSettingPage page;
    page.show();
    page.list()->setCurrentRow(1);
    // The address changes only in letter case, together with a rename. After Apply, the same row
    // stays current with the same id, and no row is added or lost.
    Type(page.form()->addressEdit(), "Files.Example");
    Type(page.form()->hostNameEdit(), "Renamed");
    page.form()->applyButton()->click();
    ASSERT_EQ(page.list()->count(), 3);
    EXPECT_EQ(page.list()->currentRow(), 1);
    EXPECT_EQ(page.form()->getConnectionId(), row.id);
    EXPECT_EQ(page.form()->hostNameEdit()->getEditText(), "Renamed");
    EXPECT_EQ(SavedRows().size(), 3u);
}

TEST_F(SettingsWindowTest, LoginFromTheWindowClosesItOrShowsThePrompt)
{
    lstest::ScriptedResponder responder;
    // The wrong password makes the first login fail. The error mask signals once, the window
    // stays, and the last sheet is the user error joined by a newline to the server prompt for
    // Address().
    Save("Test", "localhost", int(m_control_port), "alice", "wrong");
    {
        GlobalSettingPage page;
        page.show();
        QSignalSpy done(page.errorMask(), &LoginErrorMask::sigMaskDone);
        page.form()->connectButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
        EXPECT_TRUE(page.isVisible());
        EXPECT_EQ(responder.seen.last().text,
                  T(StrTable::error_login_user) + "\n" + T(StrTable::ssl_prompt_server).arg(Address()));
    }
    GlobalSettingPage page;
    page.show();
    // A second window saves the correct password with Apply before connecting. The successful
    // login then closes the window, and the fixture's connected spy reads 2.
    Type(page.form()->passwordEdit(), "secret");
    page.form()->applyButton()->click();
    page.form()->connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !page.isVisible(); }));
    EXPECT_EQ(m_connected_spy->count(), 2);
}

TEST_F(SettingsWindowTest, ApplyOverTwoSitesLoggedInFromOneRow)
{
    const ConnectionInfo row = Save("Test", "localhost", int(m_control_port), "alice");
    // Earlier scenarios of this process left sites on the same row id.
    QVector<SiteInfo> stale;
    // Sites left on this row id by earlier tests are removed, so only the two logins below point
    // at it.
    SiteInfoManager::getInstance()->getSiteInfosByConnectionId(row.id, stale);
    for (const SiteInfo& site : stale)
        SiteTableProbe::remove(site.peer_id);
    std::vector<uint64_t> peers;
    for (int i = 0; i < 2; ++i) {
        // Each login makes a site tied to the row's id, carrying the password, the next port as
        // transfer port, and the name "Test".
        const uint64_t peer = Connect(Request([&](SiteInfo& site) {
            site.connection_id = row.id;
            SitePasswords::handWith(site, "secret");
            site.transfer_port = int(m_control_port) + 1;
            site.server_name = "Test";
        }));
        ASSERT_NE(peer, 0u);
        ASSERT_EQ(Site(peer).site_error, SITE_ERROR_OK);
        peers.push_back(peer);
    }
    // One set-udp per login, from the main window's part of the relay.
    ASSERT_TRUE(WaitSetUdpDone());
    ASSERT_EQ(Server().RequestCount("set_udp"), 2);
    std::vector<uint64_t> pushed;
    // The per-site push is replaced by a recorder returning 0, so Apply's pushes are collected in
    // order. It is reset right after Apply so the later code and tests use the normal path.
    ConnectionSettingWidget::setSetPeerForTest(
        [&](uint64_t peer, int, uint64_t, uint64_t, uint64_t, uint64_t, bool, bool, const std::string&) {
            pushed.push_back(peer);
            return 0;
        });
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    QSignalSpy renames(hub, &GlobalConnecter::sigChangeServerName);
    QSignalSpy events(hub, &GlobalConnecter::sigEventAdded);
    GlobalSettingPage page;
    page.show();
    Type(page.form()->hostNameEdit(), "Renamed");
    Type(page.form()->concurrentEdit(), "4");
    page.form()->applyButton()->click();
    ConnectionSettingWidget::setSetPeerForTest({});
    // Apply pushed to both peers in login order and emitted one rename per site, with the new name
    // as the second argument. It also added two events, and the concurrency of 4 reached the
    // second site.
    EXPECT_EQ(pushed, peers);
    ASSERT_EQ(renames.count(), 2);
    EXPECT_EQ(renames.at(0).at(1).toString(), "Renamed");
    EXPECT_EQ(events.count(), 2);
    EXPECT_EQ(Site(peers[1]).concurrent, 4);
    // Both sites' set-udp requests reach the server, and they stay logged in.
    ASSERT_TRUE(WaitSetUdpDone());
    // The count goes from 2 to 4, one more set_udp per site after Apply, and both logins still
    // report no error.
    EXPECT_EQ(Server().RequestCount("set_udp"), 4);
    EXPECT_EQ(Site(peers[0]).site_error, SITE_ERROR_OK);
    EXPECT_EQ(Site(peers[1]).site_error, SITE_ERROR_OK);
}

TEST_F(SettingsWindowTest, SettingsButtonKeepsOnlyTheLastLanguagePage)
{
    GlobalSettingPage page;
    page.show();
    page.settingButton()->click();
    // QPointer becomes null once the page it tracks is destroyed. So the second click must have
    // destroyed the first page while showing a new one.
    QPointer<LanguageSettingPage> first = page.languagePage();
    page.settingButton()->click();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(page.languagePage(), nullptr);
    EXPECT_TRUE(page.languagePage()->isVisible());
    page.languagePage()->close();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The language setting reads its own database once, before any other
    // is opened (as start-up does); here a folder of its own.
    qm_test::TempDir language_dir("qm-settings-language");
    UIPathManager::getInstance()->setPath("user_data_path", QString::fromStdString(language_dir.path()));
    // Created before InitGoogleTest so no test's database can be opened before the language
    // setting reads its own.
    LanguageSetting::getInstance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
