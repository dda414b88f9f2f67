/*
 * Damages an SQLite test file in one of several ways, either by raw byte edits through file
 * streams or by SQL run through the sqlite3 C API. damageSqliteFile first requires at least two
 * 4096-byte pages, then picks a case. Truncation and garbage use resize_file or overwrite. Schema
 * damage goes through editSchema, which wraps an UPDATE of sqlite_master in writable_schema. The
 * index case looks up the root page with the database open, closes it, then patches one byte
 * through a stream.
 */
#include "support/damaged_sqlite.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qm_test {

namespace {

// Opens read-write without creating, runs every statement in sql, and throws with the error text;
// the handle is closed on every path, even when opening failed.
void execOn(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // Copied before close, since the errmsg text belongs to the handle; exec's own message wins
    // when there is one.
    const std::string text = message ? message : (db ? sqlite3_errmsg(db) : "");
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(sql + ": " + text);
}

void overwrite(const std::string& path, std::uintmax_t from, std::uintmax_t length)
{
    // Fixed seed: the same garbage bytes every run, so a failure reproduces.
    std::mt19937 random(7);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(from));
    for (std::uintmax_t i = 0; i < length; ++i)
        file.put(static_cast<char>(random() & 0xff));
    // Checked once after all puts: a stream that failed earlier (unopened file, bad seek) stays
    // failed, so any error shows here.
    if (!file)
        throw std::runtime_error("overwriting " + path);
}

// Replaces the schema text of `table` by the SQL expression `sql` over its
// current text (the column "sql" of sqlite_master).
void editSchema(const std::string& path, const std::string& table, const std::string& sql)
{
    // sql is spliced in as an expression, not a literal, so callers pass either quoted text or an
    // expression over the column sql.
    execOn(path, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = " + sql + " WHERE name = '" + table +
                     "'; PRAGMA writable_schema = OFF;");
}

// The number of the first page of an index of `table`, and the file's page size.
void indexRootPage(const std::string& path, const std::string& table, std::uintmax_t& page, std::uintmax_t& page_size)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // With several indexes the lowest root page wins; with none the subquery is NULL and
    // column_int64 reads it as 0.
    const std::string sql = "SELECT (SELECT min(rootpage) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                            table + "'), (SELECT page_size FROM pragma_page_size)";
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        page = static_cast<std::uintmax_t>(sqlite3_column_int64(stmt, 0));
        page_size = static_cast<std::uintmax_t>(sqlite3_column_int64(stmt, 1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Page 1 holds the header and sqlite_master, so a root below 2 means nothing was found
    // (callers pass 0).
    if (page < 2 || page_size == 0)
        throw std::runtime_error(path + ": no index of " + table);
}

} // namespace

std::vector<SqliteDamageCase> allSqliteDamages()
{
    return {{"truncated", SqliteDamage::Truncated},
            {"garbage pages", SqliteDamage::GarbagePages},
            {"garbage header", SqliteDamage::GarbageHeader},
            {"unreadable schema", SqliteDamage::UnreadableSchema},
            {"renamed column", SqliteDamage::RenamedColumn},
            {"damaged sqlite_sequence schema", SqliteDamage::SequenceSchema},
            {"damaged index page", SqliteDamage::IndexPage}};
}

void damageSqliteFile(const std::string& path, SqliteDamage damage, const std::string& table,
                      const std::string& column)
{
    const std::uintmax_t size = std::filesystem::file_size(path);
    const std::uintmax_t page = 4096;
    if (size < 2 * page)
        throw std::runtime_error(path + " has fewer than two pages");
    switch (damage) {
    case SqliteDamage::Truncated:
        // An 8192-byte file becomes 4196 bytes: the first page and part of the second remain.
        std::filesystem::resize_file(path, size / 2 + 100);
        break;
    case SqliteDamage::GarbagePages:
        overwrite(path, page, size - page);
        break;
    case SqliteDamage::GarbageHeader:
        overwrite(path, 0, 100);
        break;
    case SqliteDamage::UnreadableSchema:
        editSchema(path, table, "'CREATE TABLE " + table + " ((('");
        break;
    case SqliteDamage::RenamedColumn:
        // Every occurrence of the column's text gains "_x", e.g. "id" becomes "id_x".
        editSchema(path, table, "replace(sql, '" + column + "', '" + column + "_x')");
        break;
    case SqliteDamage::SequenceSchema: {
        // "CREATE TABLE sqlite_sequence(name\xACseq)": the comma became a
        // byte that is no character, so the two columns read as one.
        const std::string damaged = "CREATE TABLE sqlite_sequence(name\xAC" "seq)";
        // A hex blob literal carries the non-character byte into SQL unchanged; each byte becomes
        // two digits, high nibble first, and CAST AS TEXT stores the raw bytes.
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : damaged) {
            hex += kHex[c >> 4];
            hex += kHex[c & 15];
        }
        editSchema(path, "sqlite_sequence", "CAST(X'" + hex + "' AS TEXT)");
        break;
    }
    case SqliteDamage::IndexPage: {
        // Byte 7 of a b-tree page's header counts its fragmented free bytes.
        std::uintmax_t index = 0, page_size = 0;
        indexRootPage(path, table, index, page_size);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Pages count from 1, so root page 3 of 4096-byte pages has this byte at 8199.
        const std::streamoff at = static_cast<std::streamoff>((index - 1) * page_size + 7);
        file.seekg(at);
        const int fragments = file.get();
        file.seekp(at);
        file.put(static_cast<char>(fragments + 3));
        // get returns -1 on failure, and only counts 0 to 60 are accepted, so the stored value is
        // at most 63.
        if (!file || fragments < 0 || fragments > 60)
            throw std::runtime_error("damaging the index page of " + table + " in " + path);
        break;
    }
    }
}

} // namespace qm_test
