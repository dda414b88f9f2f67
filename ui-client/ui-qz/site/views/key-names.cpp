/*
 * Turns key sequences into native key text and appends it to menu labels.
 */
#include "key-names.h"

QString keyName(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString withKeyName(const QString& text, const QKeySequence& keys)
{
    return text + QStringLiteral(" (") + keyName(keys) + QLatin1Char(')');
}
