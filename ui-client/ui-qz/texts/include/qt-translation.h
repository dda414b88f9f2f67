#pragma once

#include <QString>

class QTranslator;

// Qt's own texts (key names in menus such as "Entf" for Delete, the buttons
// and labels of Qt's standard dialogs) in the interface language, from the
// catalogues the system ships with Qt.

// The locale name Qt's catalogues use for one of the 20 language codes
// ("deu" -> "de", "chs" -> "zh_CN"); "" for an unknown code.
QString qtLocaleNameForLanguage(const QString& code);

// Loads Qt's catalogue for `code` from `folder` (Qt's translations folder when
// empty) into `translator`. False when the system has none for that
// language: Qt's texts then stay English.
bool loadQtTranslation(QTranslator& translator, const QString& code, const QString& folder = QString());

// Numbers are written as the language's people write them (decimal comma,
// grouping): the default locale becomes that of `code`. An unknown code
// leaves the default (the system's) alone; false then.
bool applyLanguageLocale(const QString& code);
