// Qt's own texts in the interface language: the catalogue Debian ships for
// it (qttranslations5-l10n) is found for each of the 20 codes that has one,
// key names in menus then read as the language writes them, and a language
// without one keeps Qt's English.
#include <QCoreApplication>
#include <QKeySequence>
#include <QTranslator>

#include <gtest/gtest.h>

#include "qt-translation.h"

namespace {

// The Delete key as a menu shows it beside "Delete".
QString deleteKeyName()
{
    return QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
}

TEST(QtTranslation, KeyNamesFollowTheLanguageWhereQtHasACatalogue)
{
    const struct {
        const char* code;
        const char* delete_key;  // nullptr: no catalogue, the English name stays
    } rows[] = {
        {"deu", "Entf"},
        {"fra", "Suppr"},
        {"rus", "Del"},  // Russian keeps the Latin key cap
        {"enu", nullptr},
        {"nor", nullptr},  // Debian ships no Norwegian Bokmål catalogue of Qt
        {"xyz", nullptr},
    };
    ASSERT_EQ(deleteKeyName(), QStringLiteral("Del"));
    for (const auto& row : rows) {
        QTranslator translator;
        const bool loaded = loadQtTranslation(translator, QLatin1String(row.code));
        if (!row.delete_key) {
            EXPECT_FALSE(loaded) << row.code;
            continue;
        }
        if (!loaded) {
            ADD_FAILURE() << row.code << ": no catalogue of Qt (Debian package qttranslations5-l10n) was found";
            continue;
        }
        QCoreApplication::installTranslator(&translator);
        EXPECT_EQ(deleteKeyName().toStdString(), row.delete_key) << row.code;
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(deleteKeyName(), QStringLiteral("Del"));
    }
}

TEST(QtTranslation, EveryLanguageCodeHasAQtLocaleName)
{
    for (const char* code : {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn", "krn",
                             "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "trk"})
        EXPECT_FALSE(qtLocaleNameForLanguage(QLatin1String(code)).isEmpty()) << code;
    EXPECT_EQ(qtLocaleNameForLanguage(QStringLiteral("chs")), QStringLiteral("zh_CN"));
    EXPECT_TRUE(qtLocaleNameForLanguage(QStringLiteral("de")).isEmpty());
}

}  // namespace
