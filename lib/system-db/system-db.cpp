/*
 * Keeps the program's saved connections and its settings in one SQLite file behind the static
 * SystemDB. initialize must succeed before anything else: it makes the file the user's own with
 * prepareOwnDatabase, opens it, runs SQLite's quick check, the create script, the column check and
 * a trial write, and only then sets m_db, which every later method tests under m_mutex. Values are
 * formatted into SQL text with sqlite3_mprintf and run either through execLocked or under a
 * ScopedLock in the method itself. Reads step a prepared statement and turn each row into a
 * ConnectionInfo with stmtToConnectionInfo. peekConfig stands apart: it opens its own read-only
 * handle on a given file.
 */
#include "system-db.h"

#include <sqlite3.h>

#include <ctime>
#include <memory>

#include "log.h"
#include "own-file.h"
#include "system-db-check.h"

namespace {

// The log component of every message here, also handed to prepareOwnDatabase so its messages land
// in the same log.
const char* const kComponent = "system_db_debug";
// A link at the database's name is refused, never followed.
const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;

#define SYSDB_ERROR(fmt, ...) QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] system-db(%d): " fmt L"\n", ##__VA_ARGS__)
#define SYSDB_INFO(fmt, ...) QM_LOG(Logger::L_INFO, kComponent, L"[INFO] system-db(%d): " fmt L"\n", ##__VA_ARGS__)

// The UNIQUE clause with ON CONFLICT REPLACE is what lets insertNewConnection replace a row with
// the same key: SQLite deletes the old row and stores the new one, new id included. The uniqueness
// uses the columns' default BINARY collation, so keys differing only in ASCII case can both be
// stored. last_used_time is never named by the insert, so a new row takes the current time from
// its default.
const char* const kConnectionTableSql =
    "CREATE TABLE IF NOT EXISTS connection_table ( \n"
    "   id                      INTEGER PRIMARY KEY AUTOINCREMENT, \n"
    "   hostname                VARCHAR, \n"
    "   domain_name             VARCHAR, \n"
    "   port                    INTEGER, \n"
    "   username                VARCHAR, \n"
    "   password                VARCHAR, \n"
    "   remember_password       INTEGER, \n"
    "   concurrent              INTEGER, \n"
    "   max_upload              INTEGER, \n"
    "   max_download            INTEGER, \n"
    "   encrypted               INTEGER, \n"
    "   compressed              INTEGER, \n"
    "   ssl_allow_untrust       INTEGER, \n"
    "   ssl_signature           TEXT,    \n"
    "   last_used_time          DATETIME DEFAULT (strftime('%s','now')), \n"
    "   download_location       TEXT,    \n"
    "   enable_upload_control   INTEGER, \n"
    "   enable_download_control INTEGER, \n"
    "   min_upload              INTEGER, \n"
    "   min_download            INTEGER, \n"
    "   UNIQUE (domain_name, username, port) ON CONFLICT REPLACE \n"
    "); \n";

// ON CONFLICT IGNORE makes a plain INSERT of an existing key a no-op, which keeps the file's
// release_version and language. setConfig's INSERT OR REPLACE overrides that clause and replaces
// the value.
const char* const kSystemTableSql =
    "CREATE TABLE IF NOT EXISTS system_table ( \n"
    "   key    VARCHAR PRIMARY KEY ON CONFLICT IGNORE, \n"
    "   value  VARCHAR NOT NULL \n"
    "); \n";
// COMMIT closes the BEGIN IMMEDIATE that createScript puts first, so the tables, the release
// version and the language are written in one transaction.
const char* const kDefaultSettingsSql = " INSERT OR IGNORE INTO system_table VALUES ('language', 'def'); COMMIT; ";

// Run whole on every open, with the release version and the default
// settings after the tables. Every statement is conditional, so an existing
// file keeps its rows, its release_version and its language; an older
// connection_table stays as it is until the upgrade chain rebuilds it.
std::string createScript()
{
    // BEGIN IMMEDIATE takes the write lock before the first statement, so the whole script runs as
    // one write or not at all. The busy timeout set in initialize governs how long it waits for
    // that lock.
    return std::string("BEGIN IMMEDIATE;") + kConnectionTableSql + kSystemTableSql +
           SystemDB::releaseVersionSql(SystemDB::kReleaseVersion, false) + kDefaultSettingsSql;
}

// The 19 placeholders must stay in step with insertNewConnection's arguments. %Q quotes a string
// and doubles any single quote inside it, so "it's" becomes 'it''s'. %llu takes the unsigned long
// long casts.
const char* const kInsertConnectionSql =
    "INSERT into connection_table \t(id, hostname, domain_name, port, username, password, remember_password, \tconcurrent, enable_upload_control, max_upload, min_upload, enable_download_control, max_download, min_download,   encrypted, compressed, ssl_allow_untrust, ssl_signature, download_location) \tVALUES (%llu, %Q, %Q, %d, %Q, %Q, %d, %d, %d, %llu, %llu ,%d, %llu, %llu, %d, %d, %d, %Q, %Q); ";

// The key columns are never in SET, so an update never moves a row to another key and never meets
// the UNIQUE replace. The final %llu is the id.
const char* const kUpdateConnectionSql =
    "UPDATE connection_table SET         hostname = %Q,                   password = %Q,                   remember_password = %d,          concurrent = %d,                 enable_upload_control = %d,      max_upload = %llu,               min_upload = %llu,               enable_download_control = %d,    max_download = %llu,             min_download = %llu,             encrypted = %d,                  compressed = %d,                 ssl_allow_untrust = %d,          ssl_signature = %Q,              last_used_time = %u,             download_location = %Q         WHERE id = %llu;                ";

// The column order here is the index order stmtToConnectionInfo reads, id at 0 through
// download_location at 19. Adding a column means changing both.
const char* const kSelectColumns =
    "SELECT id, hostname, domain_name, port, username, password, remember_password, concurrent, "
    "enable_upload_control, max_upload, min_upload, enable_download_control, max_download, min_download, "
    "encrypted, compressed, ssl_allow_untrust, ssl_signature, last_used_time, download_location FROM connection_table ";

// The key columns are compared with NOCASE rather than LIKE: the same ASCII
// case folding, but "%" and "_" in an address or user name match only
// themselves, so a look-up can never load another connection's password.
const char* const kSelectByAuthorityCondition =
    "WHERE domain_name = %Q COLLATE NOCASE AND username = %Q COLLATE NOCASE AND port = %d; ";

// Frees the sqlite3_mprintf text with sqlite3_free on every return path. A null result, mprintf
// out of memory, tests false.
typedef std::unique_ptr<char, decltype(&sqlite3_free)> SqlText;

SqlText makeSql(char* text)
{
    return SqlText(text, &sqlite3_free);
}

// sqlite3_column_text is called before sqlite3_column_bytes, the order in which the byte count
// matches the UTF-8 text. Taking the length from it keeps embedded zero bytes. A NULL column gives
// the empty string.
std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Holds SystemDB's mutex for one scope.
class ScopedLock {
public:
    // Takes function pointers so SystemDB members can pass their private lock and unlock. Copying
    // is deleted so each lock is released exactly once.
    ScopedLock(void (*lock)(), void (*unlock)()) : m_unlock(unlock) { lock(); }
    ~ScopedLock() { m_unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    void (*m_unlock)();
};

}  // namespace

std::string SystemDB::m_default_download_path;
std::string SystemDB::m_db_path;
std::mutex SystemDB::m_mutex;
// Null until initialize has passed every check, and again after destroy. Every method but destroy
// checks it under the lock.
sqlite3* SystemDB::m_db = nullptr;

void SystemDB::lock()
{
    m_mutex.lock();
}

void SystemDB::unlock()
{
    m_mutex.unlock();
}

const char* SystemDB::connectionTableSql() { return kConnectionTableSql; }

// releaseVersionSql(23, false) gives INSERT or IGNORE INTO system_table VALUES ('release_version',
// '23'); so the version is stored as text.
std::string SystemDB::releaseVersionSql(int version, bool replace)
{
    return std::string(replace ? "INSERT or REPLACE" : "INSERT or IGNORE") +
           " INTO system_table VALUES ('release_version', '" + std::to_string(version) + "');";
}

int SystemDB::initialize(const ustring& path, std::string* cannot_write)
{
    // Cleared first, so every return path that is not a passing failure leaves it empty.
    if (cannot_write)
        cannot_write->clear();
    // A failure that says nothing against the file is told apart: start-up
    // must not offer to set aside a sound file because the disk is full.
    const auto passing = [cannot_write](int code, const std::string& why) {
        if (cannot_write && isPassingFailure(code))
            *cannot_write = why;
    };
    // A second call returns 0 without opening anything, even for another path.
    if (m_db) {
        SYSDB_INFO("SystemDB has been initialized (no-op)");
        return 0;
    }
    const std::string utf8_path = path.c_str_utf8();
    // Remembered passwords are kept in plain text: the file (and the journals
    // SQLite gives its mode) is for its owner only, made so before SQLite
    // sees it. Another user's file, or a link, is never opened: its saved
    // connections would become the user's.
    const std::string problem = prepareOwnDatabase(utf8_path, true, kComponent);
    // A refusal here returns -1 before SQLite runs and never sets cannot_write.
    if (!problem.empty()) {
        SYSDB_ERROR("SystemDB: Failed to open database at '%s'. %s", utf8_path.c_str(), problem);
        return -1;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(utf8_path.c_str(), &db, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 hands back a handle even when it fails, so sqlite3_errmsg and
        // sqlite3_close have something to work on. Closing a null handle does nothing.
        SYSDB_ERROR("SystemDB: Failed to open database at '%s'. [%d] %s", utf8_path.c_str(), rc, sqlite3_errmsg(db));
        passing(rc, sqlite3_errmsg(db));
        sqlite3_close(db);
        return -1;
    }
    // The timeout is in milliseconds: up to five minutes of waiting on another holder's lock
    // before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 300000);
    // A damaged file is refused before anything is written to it; after the
    // script, a file whose tables lack a column the program reads (an old
    // schema under a newer version, a damaged schema text) is refused too,
    // so that start-up can offer to set it aside instead of failing every
    // list and save.
    int check = SQLITE_OK;
    std::string defect = quickCheckDefect(db, &check);
    if (defect.empty()) {
        // On failure the open transaction ends when the connection closes, so a half-written
        // script is never kept.
        rc = sqlite3_exec(db, createScript().c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            SYSDB_ERROR("SystemDB: Failed to initialize database at '%s'. [%d] %s", utf8_path.c_str(), rc,
                        sqlite3_errmsg(db));
            passing(rc, sqlite3_errmsg(db));
            sqlite3_close(db);
            return -1;
        }
        defect = missingSystemDBColumn(db);
        // check is overwritten only when the trial write runs. If a column is missing, check still
        // holds SQLITE_ROW from the quick check, which isPassingFailure rejects, so a missing
        // column is never reported as a passing failure.
        if (defect.empty())
            defect = trialWriteDefect(db, &check);
    }
    if (!defect.empty()) {
        SYSDB_ERROR("SystemDB: database at '%s' cannot be used: %s", utf8_path.c_str(), defect);
        passing(check, defect);
        sqlite3_close(db);
        return -1;
    }
    // The handle becomes visible to the other methods only after every check has passed.
    m_db = db;
    m_db_path = utf8_path;
    SYSDB_INFO("SystemDB has been initialized with location '%s'", utf8_path.c_str());
    return 0;
}

int SystemDB::peekConfig(const ustring& path, const ustring& key, ustring& value)
{
    // Cleared first, so every -1 leaves the value empty.
    value = ustring();
    const std::string utf8_path = path.c_str_utf8();
    sqlite3* db = nullptr;
    // Read-only and without creating: the file stays exactly as it is until
    // the upgrade chain has seen it (and sets aside what is not the user's).
    // Until then nothing there that is not the user's own is read.
    for (const char* suffix : kDatabaseCompanionSuffixes) {
        // Each companion name is built by adding a suffix to the path, and each is checked before
        // the database itself.
        const std::string why = whyNotOwnFileAt(utf8_path + suffix);
        if (!why.empty()) {
            SYSDB_ERROR("peekConfig: %s%s is %s: not read", utf8_path.c_str(), suffix, why);
            return -1;
        }
    }
    const std::string why = whyNotOwnFileAt(utf8_path);
    if (!why.empty()) {
        SYSDB_ERROR("peekConfig: %s is %s: not read", utf8_path.c_str(), why);
        return -1;
    }
    // The flags have no SQLITE_OPEN_CREATE, so a missing file fails here instead of being made.
    int rc = sqlite3_open_v2(utf8_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Each step runs only while the one before returned SQLITE_OK. The first failure's code is the
    // one logged.
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT value FROM system_table WHERE key = ?;", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(stmt, 1, key.c_str_utf8(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    // The key must match exactly, case included, because this query names no NOCASE collation.
    const bool found = rc == SQLITE_ROW;
    if (found)
        value = ustring(columnText(stmt, 0));
    else
        SYSDB_INFO("peekConfig: no '%s' in '%s' (%d)", key, utf8_path.c_str(), rc);
    // Finalizing a null statement and closing a null handle do nothing, so this cleanup serves
    // every path.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return found ? 0 : -1;
}

// Takes no lock, so no other call may be running. The file stays as it is, and initialize may open
// it again afterwards.
void SystemDB::destroy()
{
    if (!m_db) {
        SYSDB_INFO("SystemDB has been deinitialzed (no-op)");
        return;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
    m_db_path.clear();
    SYSDB_INFO("SystemDB has been deinitialzed");
}

std::string SystemDB::getDefaultDownloadPath()
{
    return m_default_download_path;
}

// sqlite3_exec runs each statement of the text in turn and stops at the first failure. The error
// message is allocated only on failure and freed here.
int SystemDB::execLocked(const char* sql, const char* operation)
{
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("%s: database is not open", operation);
        return -1;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("%s: exec fail rc = %d, %s", operation, rc, message ? message : "");
        sqlite3_free(message);
        return -1;
    }
    return 0;
}

int SystemDB::initializeDefaultDownloadLocation(const std::string& path)
{
    // Stored before the update, so it is kept even when the database is not open or the update
    // fails.
    m_default_download_path = path;
    // Only rows whose location is the empty text change. A NULL location does not compare equal to
    // '', so those rows stay as they are.
    SqlText sql = makeSql(
        sqlite3_mprintf("UPDATE connection_table SET download_location = %Q WHERE download_location = '';", path.c_str()));
    if (!sql) {
        SYSDB_ERROR("initializeDefaultDownloadLocation: sqlite3_mprintf failed.");
        return -1;
    }
    return execLocked(sql.get(), "initializeDefaultDownloadLocation");
}

// The caller must hold the lock. With ids 3 and 7 stored this gives 7, and the new row gets 8.
// Because the next id is max plus one rather than the AUTOINCREMENT counter, deleting the highest
// row lets its id be used again.
int SystemDB::getMaxConnectionId(uint64_t& id)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT max(id) from connection_table;", -1, &stmt, nullptr) != SQLITE_OK) {
        SYSDB_ERROR("getMaxConnectionId: prepare failed");
        sqlite3_finalize(stmt);
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    int result = 0;
    if (rc == SQLITE_ROW) {
        // max() of an empty table is NULL, which reads as 0.
        id = static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
    } else {
        SYSDB_ERROR("getMaxConnectionId: step failed, rc = %d", rc);
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}

int SystemDB::insertNewConnection(ConnectionInfo& info)
{
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("insertNewConnection: database is not open");
        return -1;
    }
    // The id is chosen and written under one lock, so two callers never pick
    // the same one.
    uint64_t max_id = 0;
    if (getMaxConnectionId(max_id) != 0) {
        SYSDB_ERROR("insertNewConnection: getMaxConnectionId failed");
        return -1;
    }
    // Written before the insert runs, so after a failure info.id holds an id that was not stored.
    info.id = max_id + 1;
    // A password that is not remembered is stored as the empty text. The password in info itself
    // is left unchanged.
    const std::string password = info.remember_password ? info.password : std::string();
    SqlText sql = makeSql(sqlite3_mprintf(
        kInsertConnectionSql, static_cast<unsigned long long>(info.id), info.hostname.c_str(), info.domain_name.c_str(),
        info.port, info.username.c_str(), password.c_str(), info.remember_password ? 1 : 0, info.concurrent,
        info.enable_upload_control ? 1 : 0, static_cast<unsigned long long>(info.max_upload),
        static_cast<unsigned long long>(info.min_upload), info.enable_download_control ? 1 : 0,
        static_cast<unsigned long long>(info.max_download), static_cast<unsigned long long>(info.min_download),
        info.encrypted ? 1 : 0, info.compressed ? 1 : 0, info.ssl_allow_untrust ? 1 : 0, info.ssl_signature.c_str(),
        info.download_location.c_str()));
    if (!sql) {
        SYSDB_ERROR("insertNewConnection: sqlite3_mprintf failed.");
        return -1;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.get(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("insertNewConnection: exec fail rc = %d, %s", rc, message ? message : "");
        sqlite3_free(message);
        return -1;
    }
    return 0;
}

int SystemDB::updateExistedConnection(ConnectionInfo& info)
{
    // Seconds since 1970, cut to 32 bits to match ConnectionInfo::last_used_time.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    const std::string password = info.remember_password ? info.password : std::string();
    SqlText sql = makeSql(sqlite3_mprintf(
        kUpdateConnectionSql, info.hostname.c_str(), password.c_str(), info.remember_password ? 1 : 0,
        info.concurrent, info.enable_upload_control ? 1 : 0, static_cast<unsigned long long>(info.max_upload),
        static_cast<unsigned long long>(info.min_upload), info.enable_download_control ? 1 : 0,
        static_cast<unsigned long long>(info.max_download), static_cast<unsigned long long>(info.min_download),
        info.encrypted ? 1 : 0, info.compressed ? 1 : 0, info.ssl_allow_untrust ? 1 : 0, info.ssl_signature.c_str(),
        now, info.download_location.c_str(), static_cast<unsigned long long>(info.id)));
    if (!sql) {
        SYSDB_ERROR("updateExistedConnection: sqlite3_mprintf failed.");
        return -1;
    }
    // An id with no row changes nothing and still gives 0.
    return execLocked(sql.get(), "updateExistedConnection");
}

int SystemDB::deleteConnection(uint64_t id)
{
    SqlText sql =
        makeSql(sqlite3_mprintf("DELETE FROM connection_table WHERE id = %llu", static_cast<unsigned long long>(id)));
    if (!sql) {
        SYSDB_ERROR("deleteConnection: sqlite3_mprintf failed.");
        return -1;
    }
    // As with update, deleting an id that is not stored gives 0.
    return execLocked(sql.get(), "deleteConnection");
}

int SystemDB::getConnectionByAuthority(const std::string& domain_name, const std::string& username, int port,
                                       ConnectionInfo& info)
{
    const std::string format = std::string(kSelectColumns) + kSelectByAuthorityCondition;
    // The text is built before the lock is taken, so formatting never holds the mutex.
    SqlText sql = makeSql(sqlite3_mprintf(format.c_str(), domain_name.c_str(), username.c_str(), port));
    if (!sql) {
        SYSDB_ERROR("getConnectionByDomainUsername: mprintf failed");
        return -1;
    }
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("getConnectionByDomainUsername: database is not open");
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.get(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("getConnectionByDomainUsername: sqlite3_prepare_v2: %s (%d)", sqlite3_errmsg(m_db), rc);
        sqlite3_finalize(stmt);
        return -1;
    }
    int result;
    rc = sqlite3_step(stmt);
    // Only the first matching row is read. When stored keys differ only by ASCII case, SQLite's
    // step order decides which row that is.
    if (rc == SQLITE_ROW) {
        stmtToConnectionInfo(stmt, info);
        result = 1;
    } else if (rc == SQLITE_DONE) {
        result = 0;
    } else {
        SYSDB_ERROR("getConnectionByDomainUsername: sqlite3_step: %s (%d)", sqlite3_errmsg(m_db), rc);
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}

int SystemDB::listConnection(std::list<ConnectionInfo>& infos)
{
    // Cleared before anything else. Rows read before a failing step stay in infos even though the
    // result is -1.
    infos.clear();
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("listConnection: database is not open");
        return -1;
    }
    const std::string sql = std::string(kSelectColumns) + ";";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("listConnection: sqlite3_prepare_v2: %s (%d)", sqlite3_errmsg(m_db), rc);
        sqlite3_finalize(stmt);
        return -1;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ConnectionInfo info;
        stmtToConnectionInfo(stmt, info);
        infos.push_back(info);
    }
    int result = 0;
    if (rc != SQLITE_DONE) {
        SYSDB_ERROR("sqlite3_step: [%d] %s", rc, sqlite3_errmsg(m_db));
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}

// Runs under the caller's lock. Each index follows kSelectColumns.
void SystemDB::stmtToConnectionInfo(sqlite3_stmt* stmt, ConnectionInfo& info)
{
    // remember_password counts any non-zero value as set; the other flags
    // only exactly 1, as older clients wrote them.
    info.id = static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
    info.hostname = columnText(stmt, 1);
    info.domain_name = columnText(stmt, 2);
    info.port = sqlite3_column_int(stmt, 3);
    info.username = columnText(stmt, 4);
    info.password = columnText(stmt, 5);
    info.remember_password = sqlite3_column_int(stmt, 6) != 0;
    info.concurrent = sqlite3_column_int(stmt, 7);
    info.enable_upload_control = sqlite3_column_int(stmt, 8) == 1;
    info.max_upload = static_cast<uint64_t>(sqlite3_column_int64(stmt, 9));
    info.min_upload = static_cast<uint64_t>(sqlite3_column_int64(stmt, 10));
    info.enable_download_control = sqlite3_column_int(stmt, 11) == 1;
    info.max_download = static_cast<uint64_t>(sqlite3_column_int64(stmt, 12));
    info.min_download = static_cast<uint64_t>(sqlite3_column_int64(stmt, 13));
    info.encrypted = sqlite3_column_int(stmt, 14) == 1;
    info.compressed = sqlite3_column_int(stmt, 15) == 1;
    info.ssl_allow_untrust = sqlite3_column_int(stmt, 16) == 1;
    info.ssl_signature = columnText(stmt, 17);
    // The column's default writes strftime's seconds as text. sqlite3_column_int64 reads that text
    // as a number, and the cast keeps the low 32 bits.
    info.last_used_time = static_cast<uint32_t>(sqlite3_column_int64(stmt, 18));
    info.download_location = columnText(stmt, 19);
}

int SystemDB::setConfig(const ustring& key, const ustring& value)
{
    // %q doubles single quotes inside the quotes written in the format, so it's becomes 'it''s'.
    // The key is stored exactly as given, so a key differing only in case makes a new row.
    SqlText sql = makeSql(sqlite3_mprintf("INSERT OR REPLACE INTO system_table VALUES ('%q', '%q');", key.c_str_utf8(),
                                          value.c_str_utf8()));
    if (!sql) {
        SYSDB_ERROR("insert sqlite3_mprintf failed.");
        return -1;
    }
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("setConfig: database is not open");
        return -1;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.get(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("setConfig fail ret = %d %s", rc, message ? message : "");
        sqlite3_free(message);
        return -1;
    }
    return 0;
}

int SystemDB::getConfig(const ustring& key, ustring& value)
{
    value = "";
    // NOCASE keeps keys case-insensitive without LIKE's wildcards.
    SqlText sql =
        makeSql(sqlite3_mprintf("SELECT value FROM system_table WHERE key = '%q' COLLATE NOCASE;", key.c_str_utf8()));
    ScopedLock guard(lock, unlock);
    if (!m_db) {
        SYSDB_ERROR("getConfig: database is not open");
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    // An mprintf failure is fed into the prepare-failure path as SQLITE_NOMEM, giving -1.
    int rc = sql ? sqlite3_prepare_v2(m_db, sql.get(), -1, &stmt, nullptr) : SQLITE_NOMEM;
    if (rc != SQLITE_OK) {
        SYSDB_ERROR("getConfig: sqlite3_prepare_v2: %s (%d)", sqlite3_errmsg(m_db), rc);
        sqlite3_finalize(stmt);
        return -1;
    }
    int result = 0;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        value = columnText(stmt, 0);
    } else if (rc == SQLITE_DONE) {
        // A missing key is logged but the result stays 0, with the value left empty.
        SYSDB_ERROR("getConfig: no key '%s' in system_table", key.c_str_utf8());
    } else {
        SYSDB_ERROR("getConfig failed: %d", rc);
        result = -1;
    }
    sqlite3_finalize(stmt);
    return result;
}
