#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "log-filter.h"

typedef struct sqlite3_stmt sqlite3_stmt;

// One row of transfer_table: a finished (or failed) transfer with its timing.
class TransferLog {
public:
    TransferLog();

    // Reads the current row of a statement with the columns of
    // TransferLogFilter::toSearchSQL, in that order.
    void fillFromStmt(sqlite3_stmt* stmt);
    bool isDownload() const;  // 7, 9, 11, 13
    bool isSuccess() const;   // 6, 7

    uint32_t type;
    std::string username;
    std::string device_name;
    std::string client_type;
    std::string ip;
    std::string geolocation;
    std::string file_name;
    std::string path_from;
    std::string path_to;
    uint64_t start_time;    // ms since 1970
    uint64_t end_time;      // ms since 1970; the filters' dates apply to it
    uint64_t elapsed_time;  // ms
    uint32_t rtt;
    uint64_t avg_speed;  // bytes per second
    uint64_t file_size;  // bytes
};

// A page query over transfer_table.
class TransferLogFilter : public LogQueryFilter {
protected:
    const char* tableName() const override;
    const char* columns() const override;
    void appendConditions(std::stringstream& out, bool indexed_dates) const override;
};
