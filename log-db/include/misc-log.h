#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "log-filter.h"

typedef struct sqlite3_stmt sqlite3_stmt;

// One row of log_table: a login, a file operation on a server or a transfer.
// The table has five columns of each argument kind (s1..s5, p1..p5).
class MiscLog {
public:
    static const size_t kMaxArgs = 5;

    MiscLog();

    void clear();  // type, time, username and both argument lists; not ip
    // Appends to s_arg when `text` is true, else to p_arg; call order gives
    // the column number.
    void pushArg(std::string value, bool text);
    void pushArg(uint64_t value, bool text);
    // Reads a row of MiscLogFilter::toSearchSQL; always yields five arguments
    // of each kind, empty where the column is NULL.
    void fillFromStmt(sqlite3_stmt* stmt);

    uint32_t type;
    std::string ip;
    std::string username;
    uint64_t time;  // ms since 1970; stamped by the database when stored
    std::vector<std::string> s_arg;
    std::vector<std::string> p_arg;
};

// Rows whose shown words hold the keyword though none of their columns do:
// the words of a row's sentence are the view's, in the user's language, and
// never stored. Rows of the type, with p1 among p1_in (any p1 when empty),
// or, with p1_not_in, with p1 missing or none of them.
struct SentenceRows {
    int type = 0;
    std::vector<std::string> p1_in;
    bool p1_not_in = false;
};

// A page query over log_table.
class MiscLogFilter : public LogQueryFilter {
public:
    // With a keyword, also these rows (see SentenceRows).
    std::vector<SentenceRows> sentence_rows;

protected:
    const char* tableName() const override;
    const char* columns() const override;
    void appendConditions(std::stringstream& out, bool indexed_dates) const override;
};
