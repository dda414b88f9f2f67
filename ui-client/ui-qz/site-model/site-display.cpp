#include "site-display.h"

#include "str_table.h"

#include <QDateTime>
#include <QLocale>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>


QString getHumanReadableSize(double size)
{
    // Powers of two: multiplying by their inverse is exact. The number is
    // written as the chosen language writes it ("4,77 MB" in German); the
    // units are the same in every language.
    const QLocale locale;
    const double kib = 1024.0;
    const double mib = kib * kib;
    const double gib = mib * kib;
    const double tib = gib * kib;
    if (size >= 1000.0 * gib)
        return QStringLiteral("%1 TB").arg(locale.toString(size * (1.0 / tib), 'g', 3));
    if (size >= 1000.0 * mib)
        return QStringLiteral("%1 GB").arg(locale.toString(size * (1.0 / gib), 'g', 3));
    if (size >= 1000.0 * kib)
        return QStringLiteral("%1 MB").arg(locale.toString(size * (1.0 / mib), 'g', 3));
    if (size >= 1000.0)
        return QStringLiteral("%1 KB").arg(locale.toString(size * (1.0 / kib), 'g', 3));
    return QStringLiteral("%1 B").arg(locale.toString(size, 'g', 6));
}

QString getHumanReadableCount(qint64 count)
{
    return QLocale().toString(count);
}

QString getItemCountText(qint64 count)
{
    return getHumanReadableCount(count) + QLatin1Char(' ') + StrTable::LoadStr(StrTable::paging_items);
}

uint64_t translateHumanReadableSize(const QString& input)
{
    QString text = input.toLower();
    double factor = 1.0;
    if (text.endsWith(QLatin1Char('k')))
        factor = 1024.0;
    else if (text.endsWith(QLatin1Char('m')))
        factor = 1024.0 * 1024.0;
    else if (text.endsWith(QLatin1Char('g')))
        factor = 1024.0 * 1024.0 * 1024.0;
    if (factor != 1.0)
        text.chop(1);
    const double bytes = text.toDouble() * factor;
    // Converting a value outside the unsigned 64-bit range is undefined.
    if (std::isnan(bytes) || bytes <= 0.0)
        return 0;
    if (bytes >= 18446744073709551616.0)  // 2^64, infinity included
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(bytes);
}

QString getHumanReadableTime(unsigned int time)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {

// Characters that reorder or break the text around them, and the controls
// (tab, line feed, ...) that are no part of a shown name.
bool isMisleadingCharacter(uint c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // C0 controls, delete, C1 controls
           c == 0x061C ||                           // Arabic letter mark
           c == 0x200E || c == 0x200F ||            // left-to-right and right-to-left marks
           (c >= 0x202A && c <= 0x202E) ||          // embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||          // isolates
           c == 0x2028 || c == 0x2029;              // line and paragraph separators
}

// A C0 control and delete as their control pictures ("\n" as U+240A), one
// character that still says what the name holds; the others by code point.
QString visibleMark(uint c)
{
    if (c < 0x20)
        return QString(QChar(static_cast<ushort>(0x2400 + c)));
    if (c == 0x7F)
        return QString(QChar(0x2421));
    return QStringLiteral("<U+%1>").arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

}  // namespace

QString displayName(const QString& name)
{
    const QVector<uint> characters = name.toUcs4();
    if (std::none_of(characters.begin(), characters.end(), isMisleadingCharacter))
        return name;
    QString shown;
    shown.reserve(name.size() + 16);
    for (uint c : characters) {
        if (isMisleadingCharacter(c))
            shown += visibleMark(c);
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}
