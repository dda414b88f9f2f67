#pragma once
// Key names as menus and tips show them, in the language in use: Qt's own
// catalogue for that language (loaded at start-up beside ours) names the
// keys, so German reads "Entf" and "Strg+X" where English reads "Del" and
// "Ctrl+X". A language without a catalogue of Qt keeps the English names.
#include <QKeySequence>
#include <QString>

// The key or combination as the language in use writes it.
QString keyName(const QKeySequence& keys);

// "<text> (<key name>)": an entry or tip that names its key.
QString withKeyName(const QString& text, const QKeySequence& keys);
