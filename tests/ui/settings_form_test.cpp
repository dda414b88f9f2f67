// The connection settings form on a real system database in a temporary
// folder: Apply pushes a saved connection to the two sites logged in from it
// (site table, engine, tab names, set-udp events), the rate and concurrency
// field rules, a changed address adds a row, ports out of range, Connect with
// an empty password, and a database that refuses writes.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <sqlite3.h>

#include "connection-setting-widget.h"
#include "dpi_info.h"
#include "global-connecter.h"
#include "login_settings_support.h"
#include "site-info-manager.h"
#include "str_table.h"
#include "support/site_passwords_probe.h"
#include "support/site_table_probe.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "system-db.h"
#include "vexo_button.h"
#include "vexo_check_box.h"
#include "vexo_line_edit.h"
#include "vexoqelt_test_support.h"

namespace {

// One recorded call to the fixture's set-peer hook, with the values in the order the hook receives
// them. The two flags and the string argument are dropped, since no test checks them.
struct SetPeerCall {
    uint64_t peer;
    int concurrent;
    uint64_t max_upload, max_download, min_upload, min_download;
};

// Each test gets a fresh temporary folder, a system database inside it, and a recording hook in
// place of the widget's push to peers. Every Apply can then be checked by counting calls and
// comparing values, with no live peer.
class SettingsFormTest : public ::testing::Test {
protected:
    // m_dir is declared first among the fields, so it is built before the constructor body asks it
    // for the database path.
    SettingsFormTest() : m_dir("qm-settings-form")
    {
        lstest::initWidgets();
        registerHubMetaTypes();
        // SystemDB::initialize returns 0 on success. A nonzero value only fails the expectation,
        // and the test goes on against whatever state the database is in.
        EXPECT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
        // The lambda captures this and records every push into m_set_peer, always answering 0. The
        // destructor clears it before the fixture goes away.
        ConnectionSettingWidget::setSetPeerForTest([this](uint64_t peer, int concurrent, uint64_t max_up,
                                                          uint64_t max_down, uint64_t min_up, uint64_t min_down,
                                                          bool, bool, const std::string&) {
            m_set_peer.push_back({peer, concurrent, max_up, max_down, min_up, min_down});
            return 0;
        });
    }
    // The hook is cleared before the database is destroyed. The test fails if
    // vexotest::missingNames is not empty, and the names are printed joined by commas.
    ~SettingsFormTest() override
    {
        ConnectionSettingWidget::setSetPeerForTest({});
        SystemDB::destroy();
        EXPECT_TRUE(vexotest::missingNames().isEmpty()) << vexotest::missingNames().join(',').toStdString();
    }

    // Inserts one row with upload control off and download control on, then returns it. Its 800
    // and 80 download limits reappear in the pushed values, while its upload limits are pushed as
    // 0 because control is off.
    ConnectionInfo SavedRow(const std::string& host = "files.example")
    {
        ConnectionInfo row;
        row.hostname = "Office";
        row.domain_name = host;
        row.username = "alice";
        row.password = "secret";
        row.remember_password = true;
        row.enable_upload_control = false;
        row.max_upload = 300;
        row.min_upload = 30;
        row.enable_download_control = true;
        row.max_download = 800;
        row.min_download = 80;
        EXPECT_EQ(SystemDB::insertNewConnection(row), 0);
        return row;
    }

    // Each call reads the table again, so front() and size() reflect the latest write. A negative
    // return from listConnection fails the test.
    std::list<ConnectionInfo> Rows()
    {
        std::list<ConnectionInfo> rows;
        EXPECT_GE(SystemDB::listConnection(rows), 0);
        return rows;
    }

    // Replaces the field's text through real key events: select all, one backspace, then one click
    // per character. The widget's edit tracking and validators see user input, which a direct
    // setText would skip. Empty text just leaves the field cleared.
    static void Type(VexoLineEdit* edit, const QString& text)
    {
        edit->getLineEdit()->selectAll();
        QTest::keyClick(edit->getLineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(edit->getLineEdit(), text);
    }

    qm_test::TempDir m_dir;
    // Calls are stored in the order the form pushes them, so index 0 is the first site pushed.
    std::vector<SetPeerCall> m_set_peer;
};

}  // namespace

TEST_F(SettingsFormTest, ApplyPushesToEverySiteOfTheConnection)
{
    const ConnectionInfo row = SavedRow();
    for (uint64_t peer : {41u, 42u}) {
        SiteInfo site;
        site.peer_id = peer;
        site.connection_id = row.id;
        site.server_name = peer == 41 ? "Office" : "Old name";
        site.session = "kept";
        SiteTableProbe::put(site);
        SitePasswordsProbe::keep(peer, "before");
    }
    SiteInfo other;
    other.peer_id = 43;
    // Site 43 belongs to another connection id. The count of exactly two pushes below shows only
    // the edited connection's sites are pushed.
    other.connection_id = row.id + 1;
    SiteTableProbe::put(other);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    QSignalSpy renames(hub, &GlobalConnecter::sigChangeServerName);
    QSignalSpy events(hub, &GlobalConnecter::sigEventAdded);
    ConnectionSettingWidget form;
    form.show();
    form.setConnectionInfo(row);
    EXPECT_FALSE(form.applyButton()->isEnabled()) << "loading never leaves Apply on";
    // The password field shows eight spaces as a placeholder instead of the stored password.
    EXPECT_EQ(form.passwordEdit()->getEditText(), QString(8, ' '));
    EXPECT_EQ(form.addressEdit()->getEditText(), "files.example");
    EXPECT_FALSE(form.uploadEdit()->isEnabled());
    EXPECT_TRUE(form.downloadEdit()->isEnabled());

    Type(form.hostNameEdit(), "");  // the tab falls back to user@address
    Type(form.concurrentEdit(), "5");
    EXPECT_TRUE(form.applyButton()->isEnabled());
    vexotest::saveScreenshot(&form, "settings_form_edited");
    form.applyButton()->click();
    EXPECT_FALSE(form.applyButton()->isEnabled());

    // The sites are pushed in peer order: 41 first, then 42.
    ASSERT_EQ(m_set_peer.size(), 2u);
    EXPECT_EQ(m_set_peer[0].peer, 41u);
    EXPECT_EQ(m_set_peer[1].peer, 42u);
    EXPECT_EQ(m_set_peer[0].concurrent, 5);
    EXPECT_EQ(m_set_peer[0].max_upload, 0u);  // upload limit off: 0 and 0
    EXPECT_EQ(m_set_peer[0].min_upload, 0u);
    EXPECT_EQ(m_set_peer[0].max_download, 800u);
    EXPECT_EQ(m_set_peer[0].min_download, 80u);
    ASSERT_EQ(renames.count(), 2);
    EXPECT_EQ(renames.at(0).at(1).toString(), "alice@files.example");
    EXPECT_EQ(events.count(), 2);
    SiteInfo site;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(42, site));
    EXPECT_EQ(site.concurrent, 5);
    // The untouched placeholder keeps the saved password, which the sites take.
    EXPECT_EQ(SitePasswordsProbe::ofSite(42), "secret");
    EXPECT_EQ(site.transfer_port, 3363);
    EXPECT_EQ(site.session, "kept");
    // The address is unchanged, so Apply updates the one existing row instead of inserting
    // another.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows().front().concurrent, 5);
    EXPECT_EQ(Rows().front().password, "secret");
}

// Apply sets the settings' fields of the connection's sites while their
// workers renew the session beside it: no renewal is undone by a record the
// form read before it, and the site ends with the last seed the login got.
TEST_F(SettingsFormTest, ApplyBesideSessionRenewalsKeepsEveryRenewedSeed)
{
    const ConnectionInfo row = SavedRow();
    SiteInfo site;
    site.peer_id = 61;
    site.connection_id = row.id;
    SiteTableProbe::put(site);
    // The session starts at seed 1, the same seed the renewal thread begins from.
    ASSERT_TRUE(SiteTableProbe::startSession(61, 1));
    ConnectionSettingWidget form;
    form.show();
    form.setConnectionInfo(row);

    // The thread must complete 200000 renewals while the form applies 40 times.
    const uint64_t kRenewals = 200000;
    const int kApplies = 40;
    std::atomic<bool> applying{true};
    std::atomic<uint64_t> renewed{0};
    std::atomic<uint64_t> undone{0};
    std::thread renewals([&] {
        // As the login renews a lost session: from the seed it read, to the next.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qm_test::scaledMs(60000));
        uint64_t seed = 1;
        // The loop keeps going while Apply runs or until kRenewals succeed. A deadline of 60 s,
        // scaled by qm_test::scaledMs, stops it so a stall cannot hang the test.
        while ((applying || renewed < kRenewals) && std::chrono::steady_clock::now() < deadline) {
            if (SiteTableProbe::renewSession(61, seed, seed + 1)) {
                ++seed;
                ++renewed;
            } else {
                ++undone;
                seed = SiteTableProbe::seed(61);
            }
        }
    });
    for (int i = 0; i < kApplies; ++i) {
        // Alternates between 2 and 3: i=0 types 2, i=1 types 3. Each value differs from the last
        // one applied, so Apply is enabled each time. The last pass, i=39, leaves 3.
        Type(form.concurrentEdit(), QString::number(2 + i % 2));
        form.applyButton()->click();
        // Apply still enabled after a click means the click was refused, so the loop stops there.
        if (form.applyButton()->isEnabled()) {
            ADD_FAILURE() << "Apply " << i << " was refused";
            break;
        }
    }
    applying = false;
    renewals.join();
    EXPECT_GE(renewed.load(), kRenewals) << "the renewals ran out of time";
    EXPECT_EQ(undone.load(), 0u) << "renewals undone by Apply";
    // The seed starts at 1 and each success adds one. With nothing undone, 200000 renewals leave
    // the stored seed at 200001.
    EXPECT_EQ(SiteTableProbe::seed(61), renewed.load() + 1);
    SiteInfo read;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(61, read));
    // 2 + (40 - 1) % 2 = 3, the value typed in the last pass.
    EXPECT_EQ(read.concurrent, 2 + (kApplies - 1) % 2);
    EXPECT_EQ(std::count_if(m_set_peer.begin(), m_set_peer.end(), [](const SetPeerCall& call) { return call.peer == 61; }),
              kApplies);
}

TEST_F(SettingsFormTest, RateAndConcurrencyFieldRules)
{
    ConnectionSettingWidget form;
    form.show();
    form.setConnectionInfo(SavedRow());
    // Checking the upload box enables its rate field, which loading left disabled.
    form.uploadBox()->setChecked(true);
    EXPECT_TRUE(form.uploadEdit()->isEnabled());
    // Both a single zero and repeated zeros clear the field.
    for (const char* zero : {"0", "00"}) {
        Type(form.uploadEdit(), zero);
        EXPECT_EQ(form.uploadEdit()->getEditText(), "") << zero;  // shows "No limit"
    }
    // Seven digits are typed and the field keeps only the first six.
    Type(form.uploadEdit(), "1234567");
    EXPECT_EQ(form.uploadEdit()->getEditText(), "123456");  // six digits at most
    Type(form.uploadEdit(), "");
    // The upload box is checked but its field is empty. Apply unchecks the box and saves upload
    // control as off.
    form.applyButton()->click();
    EXPECT_FALSE(form.uploadBox()->isChecked()) << "an empty limit is switched off";
    EXPECT_FALSE(Rows().front().enable_upload_control);

    // An empty concurrency becomes "0", is marked, and blocks Apply.
    Type(form.concurrentEdit(), "");
    // The edit is focused, editingFinished is raised by name, and Return is pressed, so the
    // empty-field rule runs on both completion paths.
    form.concurrentEdit()->getLineEdit()->setFocus();
    QMetaObject::invokeMethod(form.concurrentEdit()->getLineEdit(), "editingFinished");
    QTest::keyClick(form.concurrentEdit()->getLineEdit(), Qt::Key_Return);
    EXPECT_EQ(form.concurrentEdit()->getEditText(), "0");
    EXPECT_TRUE(form.concurrentEdit()->hasError());
    EXPECT_EQ(form.concurrentEdit()->getLineEdit()->toolTip(), StrTable::LoadStr(StrTable::setting_tip_concurrent));
    vexotest::saveScreenshot(&form, "settings_form_concurrency_error");
    // The click is refused: Apply stays enabled and the row keeps its stored concurrency of 3.
    form.applyButton()->click();
    EXPECT_TRUE(form.applyButton()->isEnabled());
    EXPECT_EQ(Rows().front().concurrent, 3);
    Type(form.concurrentEdit(), "10");
    EXPECT_FALSE(form.concurrentEdit()->hasError());
    form.applyButton()->click();
    EXPECT_EQ(Rows().front().concurrent, 10);

    // Validators as a table.
    EXPECT_TRUE(not_empty_validator(" "));
    EXPECT_FALSE(not_empty_validator(""));
    EXPECT_FALSE(concurrent_validator("0"));
    EXPECT_TRUE(concurrent_validator("1"));
    EXPECT_FALSE(concurrent_validator("11"));
    EXPECT_TRUE(speed_validator(""));
    EXPECT_TRUE(speed_validator("0123"));
    EXPECT_FALSE(speed_validator("12a"));
    EXPECT_FALSE(speed_validator("-1"));
}

// A number typed past the range is taken as the nearest allowed one, in
// every language and scale: "30" was turned into a refused "0".
TEST_F(SettingsFormTest, ANumberPastTheRangeBecomesTheNearestAllowed)
{
    const ConnectionInfo row = SavedRow();
    // Two translations times two scales gives four runs of the same cases.
    for (const char* language : {"enu", "deu"}) {
        QTranslator translator;
        // Each translation is loaded from the resource root, for example :/deu.qm.
        ASSERT_TRUE(translator.load(QStringLiteral(":/") + language + QStringLiteral(".qm"))) << language;
        QCoreApplication::installTranslator(&translator);
        for (double scale : {1.0, 1.5}) {
            DPIinfo::getInstance()->setScaleForTest(scale, 1.0);
            // A run label such as deu_150, built from qRound(1.5 * 100). It tags the trace and the
            // screenshot name.
            const std::string run = std::string(language) + "_" + std::to_string(qRound(scale * 100));
            SCOPED_TRACE(run);
            ConnectionSettingWidget form;
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.setConnectionInfo(row);
            const struct {
                const char* typed;
                const char* shown;
            } cases[] = {{"30", "10"}, {"11", "10"}, {"99", "10"}, {"7", "7"}};
            for (const auto& c : cases) {
                Type(form.concurrentEdit(), c.typed);
                QTest::keyClick(form.concurrentEdit()->getLineEdit(), Qt::Key_Return);
                EXPECT_EQ(form.concurrentEdit()->getEditText(), c.shown) << c.typed;
                EXPECT_FALSE(form.concurrentEdit()->hasError()) << c.typed;
            }
            Type(form.concurrentEdit(), "30");
            QTest::keyClick(form.concurrentEdit()->getLineEdit(), Qt::Key_Return);
            vexotest::saveScreenshot(&form, QString::fromStdString("settings_concurrency_30_" + run));
            form.applyButton()->click();
            // Typing 30 and then applying saves the clamped 10.
            EXPECT_EQ(Rows().front().concurrent, 10);
        }
        // The translator is removed before it goes out of scope at the end of the loop body.
        QCoreApplication::removeTranslator(&translator);
    }
    // The scale is restored so later tests run at 1.0.
    DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
}

TEST_F(SettingsFormTest, ChangedAddressAddsARowAndPortsOutOfRangeAreRefused)
{
    ConnectionSettingWidget form;
    QSignalSpy items(&form, &ConnectionSettingWidget::sigUpdateCurrentConnectionItem);
    form.show();
    form.setConnectionInfo(SavedRow());
    // Ports 0 and 65535 are both refused. The address field is marked and Apply stays enabled.
    for (const char* address : {"files.example:0", "files.example:65535"}) {
        Type(form.addressEdit(), address);
        form.applyButton()->click();
        EXPECT_TRUE(form.addressEdit()->hasError()) << address;
        EXPECT_TRUE(form.applyButton()->isEnabled());
    }
    // No refused address inserted a row or emitted the item signal.
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(items.count(), 0);
    // A different address and port makes Apply insert a second row rather than edit the first. The
    // original row keeps files.example.
    Type(form.addressEdit(), "other.example:4000");
    form.applyButton()->click();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.back().domain_name, "other.example");
    EXPECT_EQ(rows.back().port, 4000);
    EXPECT_EQ(rows.front().domain_name, "files.example");
    ASSERT_EQ(items.count(), 1);
    // The form now edits the new row, with the id of the last listed row.
    EXPECT_EQ(form.getConnectionId(), rows.back().id);
}

TEST_F(SettingsFormTest, ConnectWithAnEmptyPasswordAsks)
{
    ConnectionInfo row = SavedRow();
    // The saved row holds no password and is not remembered.
    row.remember_password = false;
    row.password.clear();
    ASSERT_EQ(SystemDB::updateExistedConnection(row), 0);
    ConnectionSettingWidget form;
    QSignalSpy logins(&form, &ConnectionSettingWidget::sigConnectNewConnection);
    form.show();
    form.setConnectionInfo(row);
    {
        // This responder answers Discard to the password prompt. It is scoped so that it is gone
        // before the second responder is made.
        lstest::ScriptedResponder responder;
        responder.answer = [](const SheetRequest&) { return int(QMessageBox::Discard); };
        form.connectButton()->click();
        // The prompt was shown once with the enter_password text, and no login was sent.
        EXPECT_EQ(logins.count(), 0);
        ASSERT_EQ(responder.seen.size(), 1);
        EXPECT_EQ(responder.seen.at(0).text, StrTable::LoadStr(StrTable::enter_password));
    }
    // The second prompt returns the text typed, which goes into the login.
    lstest::ScriptedResponder responder;
    responder.input_text = "typed";
    form.connectButton()->click();
    ASSERT_EQ(logins.count(), 1);
    const ConnectionInfo login = logins.at(0).at(0).value<ConnectionInfo>();
    // Argument 1 of sigConnectNewConnection is true here, after the password prompt. It is false
    // in the cases below.
    EXPECT_TRUE(logins.at(0).at(1).toBool());
    EXPECT_EQ(login.password, "typed");
    EXPECT_FALSE(login.remember_password);
    EXPECT_EQ(login.id, row.id);
    // A password typed only at the prompt is not saved to the row.
    EXPECT_EQ(Rows().front().password, "");
}

// Connect with a password asks whether to remember it only while there are
// unapplied changes; the answer goes to the login and the saved row, and a
// password not remembered is never written to disk.
TEST_F(SettingsFormTest, RememberQuestionOnlyWithUnappliedChanges)
{
    // One row per scenario: what is typed, the answer given, and whether the question is expected.
    // It also lists the password sent with the login and the password written to the row.
    struct Case {
        const char* name;
        const char* concurrency;  // typed into the field, or null
        const char* password;     // typed into the field, or null (placeholder kept)
        int answer;
        bool asked;
        bool remember;
        std::string login_password;
        std::string saved_password;
    };
    // The scripted answers stand for the question's two buttons: Ok for yes and Cancel for no.
    const int yes = QMessageBox::Ok, no = QMessageBox::Cancel;
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, yes, false, true, "secret", "secret"},
        {"changed, remembered", "5", nullptr, yes, true, true, "secret", "secret"},
        {"changed, not remembered", "5", nullptr, no, true, false, "secret", ""},
        {"new password, remembered", nullptr, "fresh", yes, true, true, "fresh", "fresh"},
        {"new password, not remembered", nullptr, "fresh", no, true, false, "fresh", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database file is destroyed and removed, then made again, so every case starts from a
        // single fresh row.
        SystemDB::destroy();
        std::filesystem::remove(m_dir.file("sys-db.sqlite"));
        ASSERT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
        const ConnectionInfo row = SavedRow();
        lstest::ScriptedResponder responder;
        responder.answer = [&](const SheetRequest&) { return c.answer; };
        ConnectionSettingWidget form;
        QSignalSpy logins(&form, &ConnectionSettingWidget::sigConnectNewConnection);
        form.show();
        form.setConnectionInfo(row);
        if (c.concurrency)
            Type(form.concurrentEdit(), c.concurrency);
        if (c.password)
            Type(form.passwordEdit(), c.password);
        form.connectButton()->click();
        // The remember question is expected only in the cases with typed edits. The "unchanged"
        // case must connect without asking.
        ASSERT_EQ(responder.seen.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(responder.seen.at(0).text, StrTable::LoadStr(StrTable::need_remember_password));
        }
        ASSERT_EQ(logins.count(), 1);
        const ConnectionInfo login = logins.at(0).at(0).value<ConnectionInfo>();
        EXPECT_FALSE(logins.at(0).at(1).toBool());
        EXPECT_EQ(login.password, c.login_password);
        EXPECT_EQ(login.remember_password, c.remember);
        EXPECT_EQ(login.id, row.id);
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().remember_password, c.remember);
        // When the answer is no, the row's password is empty even though the login carries it.
        EXPECT_EQ(rows.front().password, c.saved_password);
        EXPECT_EQ(rows.front().concurrent, c.concurrency ? 5 : row.concurrent);
        // Connect saves the pending edits itself, so Apply is left off afterwards.
        EXPECT_FALSE(form.applyButton()->isEnabled());
    }
}

TEST_F(SettingsFormTest, RefusedWriteKeepsApplyAndPushesNothing)
{
    const ConnectionInfo row = SavedRow();
    SiteInfo site;
    site.peer_id = 51;
    site.connection_id = row.id;
    SiteTableProbe::put(site);
    // The same database file is opened directly, and triggers are added that abort every UPDATE
    // and INSERT on connection_table. The handle is closed before the form is built.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dir.file("sys-db.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_update BEFORE UPDATE ON connection_table "
                           "BEGIN SELECT RAISE(ABORT, 'read only'); END;"
                           "CREATE TRIGGER refuse_insert BEFORE INSERT ON connection_table "
                           "BEGIN SELECT RAISE(ABORT, 'read only'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    QSignalSpy events(hub, &GlobalConnecter::sigEventAdded);
    ConnectionSettingWidget form;
    QSignalSpy items(&form, &ConnectionSettingWidget::sigUpdateCurrentConnectionItem);
    form.show();
    form.setConnectionInfo(row);
    Type(form.concurrentEdit(), "7");
    form.applyButton()->click();
    // After the refused update, Apply stays on, no site is pushed, and no event or item signal is
    // emitted.
    EXPECT_TRUE(form.applyButton()->isEnabled());
    EXPECT_TRUE(m_set_peer.empty());
    EXPECT_EQ(events.count(), 0);
    EXPECT_EQ(items.count(), 0);
    Type(form.addressEdit(), "new.example");  // an insert is refused alike
    form.applyButton()->click();
    EXPECT_TRUE(form.applyButton()->isEnabled());
    // The refused insert leaves the form on its original row id.
    EXPECT_EQ(form.getConnectionId(), row.id);
    EXPECT_EQ(items.count(), 0);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(SettingsFormTest, BrowsePicksAFolderAndCancelChangesNothing)
{
    ConnectionSettingWidget form;
    form.show();
    form.setConnectionInfo(SavedRow());
    const QString before = form.downloadLocationEdit()->text();
    // The folder name contains < & > so the tooltip's HTML escaping can be checked.
    const QString chosen = QString::fromStdString(m_dir.file("downloads <&>"));
    QDir().mkpath(chosen);
    for (bool accept : {false, true}) {
        // The zero-delay timer runs once the file dialog's modal loop is running. It finds the
        // dialog as the active modal widget, rejects it on the first pass, and selects the chosen
        // folder and accepts on the second.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(chosen);
            dialog->selectFile(chosen);
            // accept is invoked by name with a direct connection, so it runs inside this callback.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        form.browseButton()->click();
        if (!accept) {
            // After Cancel the location text is unchanged and Apply stays off.
            EXPECT_EQ(form.downloadLocationEdit()->text(), before);
            EXPECT_FALSE(form.applyButton()->isEnabled());
        }
    }
    EXPECT_EQ(form.downloadLocationEdit()->text(), chosen);
    // The tooltip shows <&> escaped as &lt;&amp;&gt;.
    EXPECT_EQ(form.downloadLocationEdit()->toolTip().contains("&lt;&amp;&gt;"), true);
    EXPECT_TRUE(form.applyButton()->isEnabled());
    form.applyButton()->click();
    EXPECT_EQ(Rows().front().download_location, chosen.toStdString());
}

// QApplication is created before InitGoogleTest, so every test can build and show widgets. It also
// outlives RUN_ALL_TESTS.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
