/*
 * Picks the name a site view shows for an entry, rejects names that are blank, "." or "..", or
 * that hold a slash, backslash or NUL, and keeps a replaceable millisecond clock that sliceNow
 * reads.
 */
#include "site-view-names.h"

#include "file-op-ex.h"
#include "site-display.h"
#include "str_table.h"

namespace siteviews {

QString shownName(const QString& listed, bool is_root, const QString& site_name)
{
    if (!is_root)
        return displayName(listed);
    if (listed == QLatin1String("0"))
        return StrTable::LoadStr(StrTable::my_computer);
    return site_name;
}

bool isAcceptableNewName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

namespace {
uint64_t systemClock() { return cross::getMillisecondTimestamp(); }
SliceClock s_clock = &systemClock;
}  // namespace

// Passing a null clock restores the system one, so s_clock is never null when sliceNow calls it.
void setSliceClock(SliceClock clock) { s_clock = clock ? clock : &systemClock; }
uint64_t sliceNow() { return s_clock(); }

}  // namespace siteviews
