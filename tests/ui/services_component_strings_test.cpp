/*
 * Checks the component string table and the path store. The English defaults cover all 26 keys,
 * installed texts override them unless empty, and UIPathManager returns the last path stored under
 * a key. Both are singletons, so what one test installs or stores stays for later tests in the
 * same program.
 */
#include "component_strings.h"
#include "ui_path_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(ComponentStringsTest, TheTwentySixKeysHaveEnglishTexts)
{
    const QStringList keys = ComponentStrings::keys();
    ASSERT_EQ(keys.size(), 26);
    EXPECT_EQ(ComponentStrings::englishString("month_jan"), "January");
    EXPECT_EQ(ComponentStrings::englishString("sunday"), "Sunday");
    EXPECT_EQ(ComponentStrings::englishString("ok"), "OK");
    EXPECT_EQ(ComponentStrings::englishString("prev_5_pages"), "Previous 5 pages");
    EXPECT_EQ(ComponentStrings::englishString("next_5_pages"), "Next 5 pages");
    for (const QString& key : keys) {
        EXPECT_FALSE(ComponentStrings::englishString(key).isEmpty()) << key.toStdString();
    }
}

TEST(ComponentStringsTest, InstalledTextsWinAndMissingOnesAreEnglish)
{
    ComponentStrings* strings = ComponentStrings::getInstance();
    // One translated text, one empty text and a key outside the table, so each case of the lookup
    // is reached by a single install.
    strings->installStrings({{"month_jan", "Januar"}, {"ok", ""}, {"not_a_key", "x"}});
    EXPECT_EQ(strings->getString("month_jan"), "Januar");
    EXPECT_EQ(strings->getString("ok"), "OK");        // an empty text counts as missing
    EXPECT_EQ(strings->getString("today"), "Today");  // not installed
    // A key the table does not know gives an empty string even though a text was installed for it.
    EXPECT_EQ(strings->getString("not_a_key"), "");
    // An empty install replaces the earlier one instead of adding to it, so the singleton gives
    // English again for later tests.
    strings->installStrings({});
    EXPECT_EQ(strings->getString("month_jan"), "January");
}

TEST(UIPathManagerTest, GetPathReturnsWhatWasStored)
{
    UIPathManager* paths = UIPathManager::getInstance();
    paths->setPath("log_path", "/a/log");
    EXPECT_EQ(paths->getPath("log_path"), "/a/log");
    // A second set under the same key overwrites the first one.
    paths->setPath("log_path", "/b/log");
    EXPECT_EQ(paths->getPath("log_path"), "/b/log");
    EXPECT_EQ(paths->getPath("never_set"), "");
}

}  // namespace
