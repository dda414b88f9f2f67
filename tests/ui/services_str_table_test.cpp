/*
 * Checks the string table: every id in range except 30 has English text and a key that is unique
 * regardless of case, ids without an entry give empty strings, and keys map back to ids ignoring
 * case. Installing a translator in the application changes what LoadStr returns, including its
 * escape handling. The translation tests load the compiled .qm files from the program's resources
 * by language code. They check that the texts, including the paste refusals, are present, differ
 * from English and keep the %1 place holder.
 */
#include "str_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTranslator>

#include <climits>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A translator installed for one test and removed again.
class InstalledTranslator {
public:
    explicit InstalledTranslator(const QString& file)
    {
        // ok is true only when the file loads and installation succeeds. The && skips installation
        // when loading fails.
        m_ok = m_translator.load(file) && QCoreApplication::installTranslator(&m_translator);
    }
    // Removing the translator on destruction keeps the translation from reaching later tests,
    // which expect English.
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&m_translator); }
    bool ok() const { return m_ok; }

private:
    QTranslator m_translator;
    bool m_ok = false;
};

TEST(StrTableTest, EveryIdButThirtyHasATextAndAUniqueKey)
{
    StrTable::InitStrTable();
    QSet<QString> keys;
    for (int id = StrTable::kFirstStrID; id <= StrTable::kLastStrID; ++id) {
        // Id 30 has no entry, as the next test checks.
        if (id == 30) {
            continue;
        }
        EXPECT_FALSE(StrTable::LoadStr(id).isEmpty()) << id;
        const QString key = StrTable::LoadKey(id);
        ASSERT_FALSE(key.isEmpty()) << id;
        // Keys are compared lowercased because LookupStrID ignores case, so two keys differing
        // only in case could not both be found.
        EXPECT_FALSE(keys.contains(key.toLower())) << key.toStdString();
        keys.insert(key.toLower());
    }
    // The range holds kLastStrID - kFirstStrID + 1 ids and one is skipped, so this equals
    // kLastStrID only when kFirstStrID is 0. LookupStrID("button_login") returning 0 below agrees
    // with that.
    EXPECT_EQ(keys.size(), StrTable::kLastStrID);  // every id but 30
}

TEST(StrTableTest, IdsWithoutAnEntryGiveEmptyText)
{
    // Covers the gap at 30, one past each end of the range, and both extremes of int.
    for (int id : {30, -1, StrTable::kLastStrID + 1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(StrTable::LoadStr(id), "") << id;
        EXPECT_EQ(StrTable::LoadKey(id), "") << id;
    }
}

TEST(StrTableTest, EnglishTexts)
{
    struct Case {
        int id;
        const char* text;
    };
    // The expected texts keep the table's exact characters: no-break spaces (U+00A0), the ellipsis
    // U+2026 and trailing spaces.
    const Case cases[] = {
        {StrTable::setting_tip_concurrent, "Please enter a valid number between 1 and 10."},
        {StrTable::button_ok, "OK"},
        {StrTable::tooltip_display, "Display mode\u00A0"},
        {StrTable::tooltip_helpabout, "Help\u00A0/ About\u00A0"},
        {StrTable::tooltip_sort, "Sort by\u00A0"},
        {StrTable::action_download_to, "Download to \u2026"},
        {StrTable::wrong_port,
         "The connection cannot be established with wrong port number. Please check the port number and try again. "},
        {StrTable::koralt_attempt,
         "Failed to connect to this Koralt File Server due to compatibility issues. Please go to Download Center to "
         "download Koralt desktop client and connect it to this Koralt File Server.  "},
        {StrTable::month_jan, "January"},
        {StrTable::log_filter_login, "Sign In"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrTable::LoadStr(c.id).toStdString(), c.text) << c.id;
    }
    // about_msg carries a place holder for a caller to fill with arg().
    EXPECT_TRUE(StrTable::LoadStr(StrTable::about_msg).contains("%1"));
}

TEST(StrTableTest, LookupIgnoresCaseAndRoundTripsEveryKey)
{
    // Case is ignored, e.g. BUTTON_OK finds id 56.
    EXPECT_EQ(StrTable::LookupStrID("BUTTON_OK"), 56);
    EXPECT_EQ(StrTable::LookupStrID("button_login"), 0);
    EXPECT_EQ(StrTable::LookupStrID("Log_Filter_Login"), 200);
    // A trailing space, a prefix of a key, the empty string and a non-ASCII key all give -1.
    for (const char* key : {"no_such_key", "", "button_ok ", "button_o", "\xc3\xa4"}) {
        EXPECT_EQ(StrTable::LookupStrID(QString::fromUtf8(key)), -1) << key;
    }
    for (int id = StrTable::kFirstStrID; id <= StrTable::kLastStrID; ++id) {
        if (id != 30) {
            EXPECT_EQ(StrTable::LookupStrID(StrTable::LoadKey(id)), id) << id;
        }
    }
}

TEST(StrTableTest, TranslatedLineBreakAndTabEscapesBecomeCharacters)
{
    // The translator is read from a test .qm file named by a build macro, and it stays installed
    // only for this test.
    InstalledTranslator t(QStringLiteral(QM_ESCAPES_QM));
    ASSERT_TRUE(t.ok());
    // The escapes \n and \t in the translated text become a real line break and a real tab.
    EXPECT_EQ(StrTable::LoadStr(StrTable::error_list_node_general), "Erste Zeile\nzweite\tZeile");
    // Only the lowercase escapes are replaced; uppercase \N and \T stay as a backslash and a
    // letter.
    EXPECT_EQ(StrTable::LoadStr(StrTable::error_login_system), "Nur \\N und \\T bleiben");  // case-sensitive
}

TEST(TranslationsTest, EveryLanguageHasItsFileInTheProgram)
{
    const char* const codes[] = {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita",
                                 "jpn", "krn", "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "trk"};
    for (const char* code : codes) {
        const QString file = QStringLiteral(":/%1.qm").arg(code);
        EXPECT_TRUE(QFile::exists(file)) << code;
        // enu is only checked to exist; as the source language it is not loaded.
        if (QString(code) == "enu") {
            continue;  // the source language: nothing to translate
        }
        QTranslator translator;
        EXPECT_TRUE(translator.load(file)) << code;
        EXPECT_FALSE(translator.isEmpty()) << code;
        // Lookups use the context global with the English source text as key, and January must
        // come back translated.
        EXPECT_FALSE(translator.translate("global", "January").isEmpty()) << code;
    }
}

// The paste refusals reach the user in every language, with the item's
// place holder kept so the sheet still says which name.
TEST(TranslationsTest, PasteRefusalsAreTranslatedWithTheirName)
{
    const char* const codes[] = {"chs", "cht", "csy", "dan", "deu", "esn", "fra", "hun", "ita", "jpn",
                                 "krn", "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "trk"};
    const StrTable::StringID ids[] = {StrTable::error_paste_exists, StrTable::error_paste_into_itself,
                                      StrTable::error_paste_other_server};
    for (const char* code : codes) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/%1.qm").arg(code))) << code;
        for (StrTable::StringID id : ids) {
            const QString english = StrTable::LoadStr(id);
            // The table's English text is itself the lookup key, so a change to the English breaks
            // the match with every translation.
            const QString text = translator.translate("global", english.toUtf8().constData());
            EXPECT_FALSE(text.isEmpty()) << code << ": " << english.toStdString();
            // A translation equal to the English would mean the string was left untranslated.
            EXPECT_NE(text, english) << code;
            // The place holder must be in the translation exactly when the English has one.
            EXPECT_EQ(text.contains(QLatin1String("%1")), english.contains(QLatin1String("%1")))
                << code << ": " << text.toStdString();
        }
    }
}

}  // namespace
