#include "log-query.h"

#include "log-db-log.h"

namespace {

// SQLite's machine steps between two looks at the cancel flag: well under a
// millisecond of work.
const int kProgressSteps = 4000;

}  // namespace

LogQuery::LogQuery(sqlite3* db, std::function<bool()> cancelled) : m_db(db), m_cancelled(std::move(cancelled)) {}

LogQuery::CancelWatch::CancelWatch(LogQuery& query) : m_query(query)
{
    if (m_query.m_cancelled)
        sqlite3_progress_handler(m_query.m_db, kProgressSteps, &LogQuery::onProgress, &m_query);
}

LogQuery::CancelWatch::~CancelWatch()
{
    if (m_query.m_cancelled)
        sqlite3_progress_handler(m_query.m_db, 0, nullptr, nullptr);
}

int LogQuery::onProgress(void* self)
{
    return static_cast<LogQuery*>(self)->m_cancelled() ? 1 : 0;
}

LogQuery::PageWindow LogQuery::planPage(uint64_t count, size_t limit, size_t offset)
{
    PageWindow page{false, false, limit, offset};
    if (offset >= count) {
        page.empty = true;
        return page;
    }
    // Rows left after skipping `offset` newest ones. When fewer remain than are
    // skipped, reading them from the oldest end walks fewer rows.
    const uint64_t remaining = count - offset;
    if (remaining >= offset)
        return page;
    page.from_oldest = true;
    page.limit = (limit == 0 || limit > remaining) ? static_cast<size_t>(remaining) : limit;
    page.offset = static_cast<size_t>(remaining - page.limit);
    return page;
}

int LogQuery::count(const std::string& sql, uint64_t& count)
{
    sqlite3_stmt* stmt = nullptr;
    if (prepare(sql.c_str(), &stmt) != 0)
        return -1;
    const int rc = sqlite3_step(stmt);
    int result = 0;
    if (rc == SQLITE_ROW) {
        count = static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
    } else if (rc == SQLITE_DONE) {
        count = 0;
    } else {
        // Without a true count the page cannot be placed: fail the search
        // rather than report a stale total.
        logStepFailure(rc);
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}

int LogQuery::prepare(const char* sql, sqlite3_stmt** stmt)
{
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, stmt, nullptr);
    if (rc != SQLITE_OK) {
        LOGDB_ERROR("sqlite3_prepare_v2 failed (%d, %s): %s", rc, sqlite3_errmsg(m_db), sql);
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return -1;
    }
    return 0;
}

void LogQuery::logStepFailure(int rc)
{
    // A search stopped for a newer one is no fault.
    if (rc == SQLITE_INTERRUPT && m_cancelled)
        return;
    LOGDB_ERROR("sqlite3_step failed (%d, %s)", rc, sqlite3_errmsg(m_db));
}

LogQuery::ReadSnapshot::ReadSnapshot(sqlite3* db)
    : m_db(db), m_active(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK)
{
}

LogQuery::ReadSnapshot::~ReadSnapshot()
{
    if (!m_active || sqlite3_get_autocommit(m_db))
        return;
    // A snapshot left open would pin every later search on this connection
    // to this moment.
    if (sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}
