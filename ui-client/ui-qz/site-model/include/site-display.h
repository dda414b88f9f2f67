#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

// Display texts of sizes, durations and times, shared by every view.

// "%1 B" below 1000 bytes, else KB, MB, GB or TB in steps of 1024, the unit
// switching at 1000 of the smaller one; the number in the default locale's
// notation (the chosen language's, see applyLanguageLocale).
QString getHumanReadableSize(double size);
// A count in the default locale's notation ("100,001", "100.001").
QString getHumanReadableCount(qint64 count);
// "<count> item(s)" (translated), as the footers of the views show it.
QString getItemCountText(qint64 count);
// A size as typed ("1.5k", "2M", "100") in bytes. Not a number: 0; negative
// or NaN: 0; beyond the 64-bit range: UINT64_MAX.
uint64_t translateHumanReadableSize(const QString& input);
// "[<days> day(s) ]hh:mm:ss"; empty for a negative value.
QString getHumanReadableDuration(int sec);
// Local time as "yyyy-MM-dd hh:mm:ss".
QString getHumanReadableTime(unsigned int time);

// A file or folder name as every view shows it: a character that would steer
// the text's direction or break its line (bidirectional controls, line and
// paragraph breaks, other control characters) is shown rather than obeyed:
// a C0 control as its control picture (a line feed as U+240A), any other as
// "<U+XXXX>". So "rtl<U+202E>txt.exe" cannot pass for "rtlexe.txt" and a name
// takes one row. Everything else is left as it is.
QString displayName(const QString& name);
