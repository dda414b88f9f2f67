#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log-query.h"

// A read-only connection of its own to the file LogDB has open, for a thread
// that searches the log while others write it: the file is in WAL mode, so a
// long search neither waits for the writers nor holds them up, and LogDB's
// lock is not taken while it runs. One thread at a time uses a reader. It
// follows LogDB: closed there, every search fails; opened again (perhaps
// another file), the next search opens the new file.
class LogReader {
public:
    LogReader() = default;
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // As LogDB::searchLog. `cancelled` is asked while the search runs; when
    // it answers true the search stops at once and fails.
    template <typename Filter, typename Record>
    int searchLog(const Filter& filter, std::vector<Record>& rows, unsigned int& total,
                  const std::function<bool()>& cancelled = {});

private:
    // Opens LogDB's current file when it is not the one held; false when
    // LogDB is closed or the file cannot be opened.
    bool follow();
    void close();

    sqlite3* m_db = nullptr;
    uint64_t m_opening = 0;
};

template <typename Filter, typename Record>
int LogReader::searchLog(const Filter& filter, std::vector<Record>& rows, unsigned int& total,
                         const std::function<bool()>& cancelled)
{
    if (!follow())
        return -1;
    return LogQuery(m_db, cancelled).search(filter, rows, total);
}
