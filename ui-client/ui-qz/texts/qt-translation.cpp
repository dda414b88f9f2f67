/*
 * Maps the program's three-letter language codes to Qt locale names through one fixed table. That
 * name is then used to load Qt's own catalogue into a translator or to set the default QLocale. An
 * unknown code leaves both untouched and returns false.
 */
#include "qt-translation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

struct QtLocaleName {
    const char* code;
    const char* locale;
};

const QtLocaleName kQtLocaleNames[] = {
    {"chs", "zh_CN"}, {"cht", "zh_TW"}, {"csy", "cs"}, {"dan", "da"}, {"deu", "de"},
    {"enu", "en"},    {"esn", "es"},    {"fra", "fr"}, {"hun", "hu"}, {"ita", "it"},
    {"jpn", "ja"},    {"krn", "ko"},    {"nld", "nl"}, {"nor", "nb"}, {"plk", "pl"},
    {"ptb", "pt_BR"}, {"ptg", "pt_PT"}, {"rus", "ru"}, {"sve", "sv"}, {"trk", "tr"},
};

}  // namespace

QString qtLocaleNameForLanguage(const QString& code)
{
    for (const QtLocaleName& entry : kQtLocaleNames)
        if (code == QLatin1String(entry.code))
            return QLatin1String(entry.locale);
    return QString();
}

bool loadQtTranslation(QTranslator& translator, const QString& code, const QString& folder)
{
    const QString name = qtLocaleNameForLanguage(code);
    // English is Qt's own language: nothing to load.
    if (name.isEmpty() || name == QLatin1String("en"))
        return false;
    // An empty folder falls back to the translations path that Qt itself reports.
    const QString from = folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder;
    // "qt_<locale>" gathers Qt's modules; "pt_PT" falls back to "pt" when
    // only that is shipped.
    return translator.load(QLocale(name), QStringLiteral("qt"), QStringLiteral("_"), from) && !translator.isEmpty();
}

bool applyLanguageLocale(const QString& code)
{
    const QString name = qtLocaleNameForLanguage(code);
    if (name.isEmpty())
        return false;
    // Only QLocale objects built later with the default constructor follow this; QLocale objects
    // that already exist keep their locale.
    QLocale::setDefault(QLocale(name));
    return true;
}
