/*
 * Keeps one read-only SQLite connection on the current log database file, reopening it only when
 * LogDB::openFile reports a different opening number. close releases it and clears that number.
 */
#include "log-reader.h"

#include "log-db-log.h"
#include "log-db.h"

namespace {

// A reader waits this long for a writer's checkpoint before it fails.
const int kBusyTimeoutMs = 5000;

}  // namespace

LogReader::~LogReader()
{
    close();
}

void LogReader::close()
{
    sqlite3_close(m_db);
    m_db = nullptr;
    m_opening = 0;
}

bool LogReader::follow()
{
    std::string path;
    uint64_t opening = 0;
    if (!LogDB::openFile(path, opening)) {
        close();
        return false;
    }
    if (m_db && opening == m_opening)
        return true;
    close();
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOFOLLOW makes the open fail when the path is a symbolic link.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        LOGDB_ERROR("reader: sqlite3_open_v2 '%s': (%d) %s", path.c_str(), rc, db ? sqlite3_errmsg(db) : "");
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_db = db;
    m_opening = opening;
    return true;
}
