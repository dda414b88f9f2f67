/*
 * Fills one general-log row from the site's domain and user name, adds each path as an argument,
 * and hands the row to the log database.
 */
#include "site-log-row.h"

#include "log-db.h"
#include "misc-log.h"

void writeSiteLogRow(const SiteInfo& info, int type, std::initializer_list<std::string> paths)
{
    MiscLog row;
    row.type = static_cast<uint32_t>(type);
    row.ip = info.domain_name.toStdString();
    row.username = info.user_name.toStdString();
    for (const std::string& path : paths)
        row.pushArg(path, true);
    LogDB::insertLog(row);
}
