#pragma once

#include <string>

typedef struct sqlite3 sqlite3;

// Why an open database file is damaged, "" when SQLite's quick check passes.
// *code (when given) is the SQLite result of the check.
std::string quickCheckDefect(sqlite3* db, int* code = nullptr);
// The first column the program reads that connection_table or system_table
// lacks ("connection_table has no column min_upload"), "" when none.
std::string missingSystemDBColumn(sqlite3* db);
// Why a row cannot be written to connection_table or system_table (the rows
// written are rolled back), "" when both take one. *code (when given) is
// the SQLite result of the write.
std::string trialWriteDefect(sqlite3* db, int* code = nullptr);
