#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One page search over a log database connection: the page of rows newest
// first and the number of rows matching the filter, both read from one
// snapshot of the file. The caller owns the connection and keeps it to one
// thread at a time (LogDB under its lock, LogReader on its own thread).
class LogQuery {
public:
    // `cancelled`, when given, is asked every few thousand steps of SQLite's
    // machine; a true answer stops the search, which then fails quietly.
    explicit LogQuery(sqlite3* db, std::function<bool()> cancelled = {});
    LogQuery(const LogQuery&) = delete;
    LogQuery& operator=(const LogQuery&) = delete;

    // -1 when either query fails or was cancelled; `total` is then left unchanged.
    template <typename Filter, typename Record>
    int search(const Filter& filter, std::vector<Record>& rows, unsigned int& total);

private:
    // Where a page is read from. Pages past the middle are read from the
    // oldest end so that the last pages cost no more than the first ones.
    struct PageWindow {
        bool empty;
        bool from_oldest;
        size_t limit;
        size_t offset;
    };

    // Keeps count and page consistent against writers on other connections.
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(sqlite3* db);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    private:
        sqlite3* m_db;
        bool m_active;
    };

    // Asks `cancelled` while it lives; ends before the snapshot commits, so
    // that the commit itself is never stopped.
    class CancelWatch {
    public:
        explicit CancelWatch(LogQuery& query);
        ~CancelWatch();
        CancelWatch(const CancelWatch&) = delete;
        CancelWatch& operator=(const CancelWatch&) = delete;

    private:
        LogQuery& m_query;
    };

    static PageWindow planPage(uint64_t count, size_t limit, size_t offset);
    static int onProgress(void* self);
    int count(const std::string& sql, uint64_t& count);
    int prepare(const char* sql, sqlite3_stmt** stmt);
    void logStepFailure(int rc);

    template <typename Record>
    int listLog(const char* sql, std::vector<Record>& rows);
    template <typename Record>
    int stepRow(sqlite3_stmt* stmt, Record& record);

    sqlite3* m_db;
    std::function<bool()> m_cancelled;
};

template <typename Filter, typename Record>
int LogQuery::search(const Filter& filter, std::vector<Record>& rows, unsigned int& total)
{
    ReadSnapshot snapshot(m_db);
    CancelWatch watch(*this);

    uint64_t matches = 0;
    if (filter.offset == 0 && filter.limit != 0) {
        // The first page goes first: when it comes back short it holds every
        // match, and the count, a second pass over the table for a keyword
        // search, is not needed.
        std::vector<Record> first_page;
        if (listLog(filter.toSearchSQL().c_str(), first_page) != 0) {
            rows.insert(rows.end(), first_page.begin(), first_page.end());
            return -1;
        }
        if (first_page.size() < filter.limit) {
            matches = first_page.size();
        } else if (count(filter.toCountSQL(), matches) != 0) {
            return -1;
        }
        total = static_cast<unsigned int>(matches);
        rows.insert(rows.end(), first_page.begin(), first_page.end());
        return 0;
    }

    if (count(filter.toCountSQL(), matches) != 0)
        return -1;

    // The total is told only with its page: a page read that fails (or is
    // cancelled for a newer search) leaves the caller's total as it was.
    const PageWindow page = planPage(matches, filter.limit, filter.offset);
    int result = 0;
    if (page.empty) {
        result = 0;
    } else if (!page.from_oldest) {
        result = listLog(filter.toSearchSQL().c_str(), rows);
    } else {
        std::vector<Record> oldest_first;
        result = listLog(filter.toOldestFirstSQL(page.limit, page.offset).c_str(), oldest_first);
        rows.insert(rows.end(), oldest_first.rbegin(), oldest_first.rend());
    }
    if (result == 0)
        total = static_cast<unsigned int>(matches);
    return result;
}

template <typename Record>
int LogQuery::listLog(const char* sql, std::vector<Record>& rows)
{
    sqlite3_stmt* stmt = nullptr;
    if (prepare(sql, &stmt) != 0)
        return -1;
    Record record;
    int result;
    while ((result = stepRow(stmt, record)) == 1)
        rows.push_back(record);
    sqlite3_finalize(stmt);
    return result == 0 ? 0 : -1;
}

template <typename Record>
int LogQuery::stepRow(sqlite3_stmt* stmt, Record& record)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        record.fillFromStmt(stmt);
        return 1;
    }
    if (rc == SQLITE_DONE)
        return 0;
    logStepFailure(rc);
    return -1;
}
