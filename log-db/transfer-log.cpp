/*
 * Maps rows of transfer_table to TransferLog records and builds the filter conditions for them.
 * fillFromStmt reads columns by position, so its indexes must follow the order in columns(). The
 * date bounds apply to end_time.
 */
#include "transfer-log.h"

#include <sqlite3.h>

#include "db-util.h"
#include "sqlite-column.h"

TransferLog::TransferLog() : type(0), start_time(0), end_time(0), elapsed_time(0), rtt(0), avg_speed(0), file_size(0) {}

void TransferLog::fillFromStmt(sqlite3_stmt* stmt)
{
    type = static_cast<uint32_t>(sqlite3_column_int(stmt, 0));
    username = columnText(stmt, 1);
    device_name = columnText(stmt, 2);
    client_type = columnText(stmt, 3);
    ip = columnText(stmt, 4);
    geolocation = columnText(stmt, 5);
    file_name = columnText(stmt, 6);
    path_from = columnText(stmt, 7);
    path_to = columnText(stmt, 8);
    // The times, speed and size are read as 64-bit integers; rtt alone is read as an int.
    start_time = static_cast<uint64_t>(sqlite3_column_int64(stmt, 9));
    end_time = static_cast<uint64_t>(sqlite3_column_int64(stmt, 10));
    elapsed_time = static_cast<uint64_t>(sqlite3_column_int64(stmt, 11));
    rtt = static_cast<uint32_t>(sqlite3_column_int(stmt, 12));
    avg_speed = static_cast<uint64_t>(sqlite3_column_int64(stmt, 13));
    file_size = static_cast<uint64_t>(sqlite3_column_int64(stmt, 14));
}

// Canceled, kicked and failed downloads count as downloads too, while isSuccess accepts only the
// plain upload and download types.
bool TransferLog::isDownload() const
{
    return type == LOG_DOWNLOAD || type == LOG_DOWNLOAD_CANCELED || type == LOG_DOWNLOAD_KICKED ||
           type == LOG_DOWNLOAD_FAILED;
}

bool TransferLog::isSuccess() const
{
    return type == LOG_UPLOAD || type == LOG_DOWNLOAD;
}

void TransferLogFilter::appendConditions(std::stringstream& out, bool indexed_dates) const
{
    // file_name and client_type are deliberately not searched.
    appendKeyword(out, {"username", "device_name", "ip", "geolocation", "path_from", "path_to"});
    // A transfer falls in the date range by when it ended, not when it started.
    appendDateBounds(out, "end_time", indexed_dates);
    appendTypes(out);
}

const char* TransferLogFilter::tableName() const
{
    return "transfer_table";
}

const char* TransferLogFilter::columns() const
{
    return "type, username, device_name, client_type, ip, geolocation, file_name, path_from, path_to, "
           " start_time, end_time, elapsed_time, rtt, avg_speed, file_size";
}
