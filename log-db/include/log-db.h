#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "db-util.h"
#include "log-query.h"
#include "misc-log.h"
#include "transfer-log.h"

// One row of report_table (kept for the file format; nothing reads it).
struct ReportLog {
    ReportLog() : id(0), generate_time(0) {}

    uint64_t id;
    std::string name;
    uint32_t generate_time;
    std::string interval;
    std::string uri_suffix;
};

// The log database "log-db.sqlite": the general log, the transfer log and the
// trimming settings. Static members only; one connection serves the process and
// m_mutex serialises every operation on it except initialize and destroy, which
// run at start-up and shut-down while no other thread uses the database.
class LogDB {
public:
    // Opens (or makes) the file for its owner alone; a link, a folder, a
    // FIFO or another user's file at its name or its journals' is set aside
    // (logged by name) and a new log begun.
    static int initialize(const std::string& path);
    static void destroy();

    // Appends a general-log row stamped with the current time, then trims.
    static int insertLog(const MiscLog& record);
    // Appends a transfer row and its general-log row in one transaction, then trims.
    static int insertTransferLog(const TransferLog& record);
    // The same for many transfers in one transaction: all are stored or none.
    static int insertTransferLogs(const std::vector<TransferLog>& records);

    // One page of rows, newest first, and the number of rows matching the
    // filter. Both are read from one snapshot of the file. -1 when either query
    // fails; `total` is then left unchanged.
    template <typename Filter, typename Record>
    static int searchLog(const Filter& filter, std::vector<Record>& rows, unsigned int& total);

    // The file open now and the number of its opening (each initialize
    // counts one): false while the database is closed. Lets a reader on
    // another connection follow a close and a new opening.
    static bool openFile(std::string& path, uint64_t& opening);

    static int insertReportLog(const ReportLog& record);
    static int deleteLog();
    static int getLogDelCount(bool& enabled, int& count);
    static int setLogDelCount(bool enabled, int count);
    static int getLogDelSpan(bool& enabled, int& seconds);
    static int setLogDelSpan(bool enabled, int seconds);

private:
    // Readies the file for opening (see initialize); false (logged with the
    // file and why) when something not the user's own stays at its names or
    // the file cannot be made.
    static bool prepareFile(const std::string& path);
    static bool isOpenInternal();
    static int beginWriteInternal();
    static int commitInternal();
    static void rollbackInternal();
    static int execInternal(const char* sql);
    static int prepareCachedStatements();
    static void finalizeCachedStatements();
    static int readConfigInternal(const char* enabled_key, const char* value_key, bool& enabled, int& value);
    // One setting pair (its on/off key and its value) read or written under the lock.
    static int readConfigPair(const char* enabled_key, const char* value_key, bool& enabled, int& value);
    static int writeConfigPair(const char* enabled_key, bool enabled, const char* value_key, int value);

    static int insertLogInternal(const MiscLog& record);
    static int insertTransferLogInternal(const TransferLog& record, uint64_t& rowid);
    static int insertTransferPairInternal(const TransferLog& record);
    static int insertReportLogInternal(const ReportLog& record);
    static int rotateLogInternal();

    static std::string m_db_path;
    static uint64_t m_opening;
    static std::mutex m_mutex;
    static sqlite3* m_db;

    // Prepared once per opening; the inserts and the trim run on every append.
    static sqlite3_stmt* m_insert_log_stmt;
    static sqlite3_stmt* m_insert_transfer_stmt;
    static sqlite3_stmt* m_read_config_stmt;
    static sqlite3_stmt* m_trim_stmt;
};

template <typename Filter, typename Record>
int LogDB::searchLog(const Filter& filter, std::vector<Record>& rows, unsigned int& total)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isOpenInternal())
        return -1;
    return LogQuery(m_db).search(filter, rows, total);
}
