// The language page on a real system database: the stored choice preselected,
// Deutsch stored as "deu" with the restart notice naming the application
// twice, a re-chosen stored language shows nothing, a refused store shows no
// notice, Escape and Cancel store nothing.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "language-setting-page.h"
#include "language-setting.h"
#include "login_settings_support.h"
#include "str_table.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "system-db.h"
#include "ui_path_manager.h"
#include "vexo_button.h"
#include "vexo_combo_box.h"
#include "vexoqelt_test_support.h"

namespace {

// Reads the "language" row straight from the system database rather than through LanguageSetting.
// This lets the tests check the stored value and the in-memory value separately. A failed read is
// flagged by the EXPECT, but whatever is in value is still returned.
std::string StoredLanguage()
{
    ustring value("none");
    EXPECT_EQ(SystemDB::getConfig(ustring("language"), value), 0);
    return value.c_str_utf8();
}

class LanguagePageTest : public ::testing::Test {
protected:
    // Each test gets a fresh system database in its own temporary folder, and the language is
    // reset to "def". That is why the first page shows the default entry preselected, and why
    // "def" is what the cancel and refused-store tests expect to find afterwards.
    LanguagePageTest() : m_dir("qm-language-page")
    {
        lstest::initWidgets();
        EXPECT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
        EXPECT_EQ(LanguageSetting::getInstance().setLanguage("def"), 0);
    }
    // The database is closed in the destructor body, which runs before m_dir is destroyed and its
    // folder removed. Every test also fails if vexotest reported missing names; they are joined
    // with commas in the message.
    ~LanguagePageTest() override
    {
        SystemDB::destroy();
        EXPECT_TRUE(vexotest::missingNames().isEmpty()) << vexotest::missingNames().join(',').toStdString();
    }
    qm_test::TempDir m_dir;
};

}  // namespace

TEST_F(LanguagePageTest, DeutschIsStoredAndTheNoticeNamesTheAppTwice)
{
    // The responder collects each message sheet the page shows in seen; the notice checks below
    // count and read that list.
    lstest::ScriptedResponder responder;
    LanguageSettingPage page;
    page.show();
    EXPECT_EQ(page.comboBox()->currentText(), StrTable::LoadStr(StrTable::setting_language_default));
    EXPECT_FALSE(page.applyButton()->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), &page);
    // Picking an entry other than the stored one is what enables Apply.
    page.comboBox()->setCurrentIndex(page.comboBox()->findText("Deutsch"));
    EXPECT_TRUE(page.applyButton()->isEnabled());
    vexotest::saveScreenshot(&page, "settings_language_page");
    // One click stores "deu" in both the database and the LanguageSetting singleton, shows exactly
    // one sheet, and closes the page.
    page.applyButton()->click();
    EXPECT_EQ(StoredLanguage(), "deu");
    EXPECT_EQ(LanguageSetting::getInstance().getLanguage(), "deu");
    ASSERT_EQ(responder.seen.size(), 1);
    const QString app = StrTable::LoadStr(StrTable::app_name);
    // The expected text is the restart string with its placeholder filled by the application name.
    EXPECT_EQ(responder.seen.at(0).text, StrTable::LoadStr(StrTable::setting_language_restart_app).arg(app));
    EXPECT_TRUE(responder.seen.at(0).text.contains(app));
    EXPECT_FALSE(page.isVisible());

    // Opened again: Deutsch preselected; choosing away and back shows nothing.
    LanguageSettingPage again;
    again.show();
    EXPECT_EQ(again.comboBox()->currentText(), "Deutsch");
    // Moving to index 0 and back lands on the stored value again, yet Apply is enabled. Clicking
    // it stores nothing new: no second sheet, the page stays open and Apply turns disabled.
    again.comboBox()->setCurrentIndex(0);
    again.comboBox()->setCurrentIndex(again.comboBox()->findText("Deutsch"));
    EXPECT_TRUE(again.applyButton()->isEnabled());
    again.applyButton()->click();
    EXPECT_FALSE(again.applyButton()->isEnabled());
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(responder.seen.size(), 1);
}

TEST_F(LanguagePageTest, EscapeAndCancelStoreNothing)
{
    lstest::ScriptedResponder responder;
    // Pass 0 leaves with Escape and pass 1 with Cancel, each after picking Deutsch without
    // applying.
    for (int way = 0; way < 2; ++way) {
        LanguageSettingPage page;
        page.show();
        page.comboBox()->setCurrentIndex(page.comboBox()->findText("Deutsch"));
        if (way == 0)
            QTest::keyClick(&page, Qt::Key_Escape);
        else
            page.cancelButton()->click();
        EXPECT_FALSE(page.isVisible());
    }
    // Checked once after both passes: the fixture's "def" is still stored and no sheet was shown.
    EXPECT_EQ(StoredLanguage(), "def");
    EXPECT_TRUE(responder.seen.isEmpty());
}

TEST_F(LanguagePageTest, RefusedStoreShowsNoNotice)
{
    // The same database file is opened through the raw sqlite3 API to add a trigger that aborts
    // every insert into system_table. This makes the page's attempt to store the language fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dir.file("sys-db.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON system_table "
                           "BEGIN SELECT RAISE(ABORT, 'read only'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    lstest::ScriptedResponder responder;
    LanguageSettingPage page;
    page.show();
    page.comboBox()->setCurrentIndex(page.comboBox()->findText("Deutsch"));
    page.applyButton()->click();
    // With the store refused, no sheet appears and the page stays open. Neither the database nor
    // the singleton leaves "def".
    EXPECT_TRUE(responder.seen.isEmpty());
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(StoredLanguage(), "def");
    EXPECT_EQ(LanguageSetting::getInstance().getLanguage(), "def");
}

#ifdef QM_STARTUP_CHILD
// A program starting on the same data folder runs in the stored language.
TEST_F(LanguagePageTest, NextStartOnTheFolderSpeaksGerman)
{
    // The fixture's database is closed and a second one is made in a separate data folder, which
    // the child receives through QUILLMAR_DATA_DIR.
    SystemDB::destroy();
    const std::string data = m_dir.file("data");
    QDir().mkpath(QString::fromStdString(data));
    ASSERT_EQ(SystemDB::initialize(ustring(data + "/sys-db.sqlite")), 0);
    {
        lstest::ScriptedResponder responder;
        LanguageSettingPage page;
        page.show();
        page.comboBox()->setCurrentIndex(page.comboBox()->findText("Deutsch"));
        page.applyButton()->click();
        ASSERT_EQ(responder.seen.size(), 1);
    }
    SystemDB::destroy();

    // Home, runtime, data and log folders all point into the temporary folder, and the offscreen
    // platform lets the child run without a display.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(m_dir.path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_dir.path()));
    env.insert("QUILLMAR_DATA_DIR", QString::fromStdString(data));
    env.insert("QUILLMAR_LOG_DIR", QString::fromStdString(m_dir.file("log")));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(QM_STARTUP_CHILD), {QStringLiteral("startup")});
    ASSERT_TRUE(child.waitForFinished(qm_test::scaledMs(60000))) << "the start-up child never ended";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The line checks that the child, started on the folder holding "deu", printed a German month
    // name. Stderr is appended to the failure message.
    EXPECT_TRUE(out.contains("MONTH_JAN=Januar")) << out.toStdString() << child.readAllStandardError().toStdString();
    // Reopened for the fixture's own clean-up.
    ASSERT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
}
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qm_test::TempDir language_dir("qm-language-first");
    // The language setting gets its own folder through user_data_path and is created before any
    // test opens a system database.
    UIPathManager::getInstance()->setPath("user_data_path", QString::fromStdString(language_dir.path()));
    LanguageSetting::getInstance();  // before any database is opened, as at start-up
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
