// The language setting: read once from the system database before the
// upgrade, the list of 20 languages, and how "def" is resolved.
#include <QString>

#include <gtest/gtest.h>

#include "language-setting.h"
#include "startup-sequence.h"
#include "support/temp_dir.h"
#include "system-db.h"
#include "ui_path_manager.h"

namespace {

// Each test gets a fresh folder as user_data_path, so the system database file the setting reads
// ("sys-db.sqlite") lies in that folder.
class LanguageSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIPathManager::getInstance()->setPath("user_data_path", QString::fromStdString(m_dir.path()));
    }
    // Leaves the database closed again, so getLanguage in the test body has to open the file
    // itself, and test 44 can check that it closes it afterwards.
    void storeLanguage(const char* code)
    {
        // On failure this ASSERT returns only from the helper; the calling test goes on.
        ASSERT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
        SystemDB::setConfig(ustring("language"), ustring(code));
        SystemDB::destroy();
    }

    qm_test::TempDir m_dir{"qm-language"};
};

TEST_F(LanguageSettingTest, FreshFolderFollowsTheSystemAndListsTwentyLanguages)
{
    LanguageSetting& setting = LanguageSetting::getInstance();
    // Both calls give the same object: the setting is a single instance.
    EXPECT_EQ(&setting, &LanguageSetting::getInstance());
    // With no stored key the setting reports the code "def" itself, not a language resolved from
    // the system.
    EXPECT_EQ(setting.getLanguage(), "def");
    const auto& list = setting.getLanguageList();
    // ASSERT rather than EXPECT, so list[4] and back() are never reached on a shorter list.
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.front().first, "chs");
    EXPECT_EQ(list[4], LanguageSetting::pair_t("deu", "Deutsch"));
    // The display name is built with fromUtf8 because it holds non-ASCII letters.
    EXPECT_EQ(list.back(), LanguageSetting::pair_t("trk", QString::fromUtf8("Türkçe")));
}

TEST_F(LanguageSettingTest, StoredCodeIsReadAndTheDatabaseClosedAgain)
{
    storeLanguage("deu");
    EXPECT_EQ(LanguageSetting::getInstance().getLanguage(), "deu");
    // Closed again: a getConfig now has no database to read.
    ustring value;
    EXPECT_LT(SystemDB::getConfig(ustring("language"), value), 0);
}

TEST_F(LanguageSettingTest, UnknownCodeIsKept)
{
    storeLanguage("xyz");
    EXPECT_EQ(LanguageSetting::getInstance().getLanguage(), "xyz");
    // resolveLanguage gives back a code it does not know unchanged.
    EXPECT_EQ(LanguageSetting::resolveLanguage("xyz"), "xyz");
}

TEST_F(LanguageSettingTest, SetLanguageStoresInTheOpenDatabase)
{
    LanguageSetting& setting = LanguageSetting::getInstance();
    ASSERT_EQ(SystemDB::initialize(ustring(m_dir.file("sys-db.sqlite"))), 0);
    setting.setLanguage("fra");
    ustring value;
    EXPECT_EQ(SystemDB::getConfig(ustring("language"), value), 0);
    EXPECT_STREQ(value.c_str_utf8(), "fra");
    SystemDB::destroy();
    // The database is closed by now, yet "fra" is still reported: the setting keeps the value it
    // was given.
    EXPECT_EQ(setting.getLanguage(), "fra");
}

TEST(LanguageResolve, DefFollowsLangAndOtherCodesStay)
{
    // LC_ALL and LC_MESSAGES take precedence over LANG in POSIX locale lookup, so they are unset
    // to let LANG decide: de_DE resolves to "deu" and fr_FR to "fra".
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(LanguageSetting::resolveLanguage("def"), "deu");
    EXPECT_EQ(LanguageSetting::resolveLanguage("Def"), "Def") << "compared case-sensitively";
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(LanguageSetting::resolveLanguage("def"), "fra");
    EXPECT_EQ(LanguageSetting::resolveLanguage("jpn"), "jpn");
}

TEST(LanguageComponentStrings, EnglishTablePagingTextsCarryFive)
{
    // Built without any database; 28 entries in the English table.
    const QMap<QString, QString> strings = StartupSequence::buildComponentStrings();
    EXPECT_EQ(strings.size(), 28);
    EXPECT_EQ(strings.value("prev_5_pages"), "Previous 5 pages");
    // The tips of the library's picture buttons.
    EXPECT_EQ(strings.value("refresh"), "Refresh");
    EXPECT_EQ(strings.value("filter"), "Filter");
    EXPECT_EQ(strings.value("next_5_pages"), "Next 5 pages");
    EXPECT_EQ(strings.value("wednesday"), "Wednesday");
    EXPECT_EQ(strings.value("ok"), "OK");
}

}  // namespace
