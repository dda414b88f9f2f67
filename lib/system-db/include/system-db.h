#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "connection-info.h"
#include "ustring/ustring.h"

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

// The system database "sys-db.sqlite": saved connections and settings by key.
// Static members only: one connection, one mutex held around every statement
// (initialize and destroy excepted: start-up and shut-down only). Results are
// 0 for success and -1 for failure unless stated.
class SystemDB {
public:
    // Opens (creating when missing) and adds any missing table or setting.
    // -1 as well for a file that fails SQLite's quick check or whose tables
    // lack a column the program reads. When it failed because the file
    // cannot be written now (a full disk, a read-only file or folder, an
    // input/output error, a lock held), which says nothing against the
    // file, *cannot_write (when given) says why; else it is left empty.
    static int initialize(const ustring& path, std::string* cannot_write = nullptr);
    // Whether an SQLite result says the file cannot be written or read now
    // (space, permissions, input/output, locks, memory) rather than that it
    // is damaged. The upgrade chain judges its failures by it too.
    static bool isPassingFailure(int sqlite_result);
    // One setting of the file at path, read without opening the database for
    // use and without creating or changing anything: 0 with the value, -1
    // (value empty) when the file, its system_table or the key is missing.
    static int peekConfig(const ustring& path, const ustring& key, ustring& value);
    static void destroy();

    // The "release_version" of the files this build writes: a new file is
    // created with it, and the upgrade chain's last step ends at it.
    static constexpr int kReleaseVersion = 23;
    // The statement that stamps a file with a "release_version", kept as text
    // like every value of system_table: over the file's own (an upgrade), or
    // only where it has none (replace false).
    static std::string releaseVersionSql(int version, bool replace);
    // The statement that makes connection_table as files of kReleaseVersion
    // hold it (SQLite keeps its text in the file): a new file runs it, and
    // the upgrade step that ends at kReleaseVersion rebuilds the table with it.
    static const char* connectionTableSql();

    // Remembers the folder for new records and fills it into saved
    // connections whose download_location is the empty text.
    static int initializeDefaultDownloadLocation(const std::string& path);
    static std::string getDefaultDownloadPath();

    // Stores a new row with the next free id, written back into info.id.
    // A row with the same key is replaced.
    static int insertNewConnection(ConnectionInfo& info);
    // Rewrites the row info.id (never its key) and stamps last_used_time.
    static int updateExistedConnection(ConnectionInfo& info);
    static int deleteConnection(uint64_t id);
    // 1 found (info filled), 0 none, -1 failure. Address and user name match
    // ignoring the case of ASCII letters; every other character, "%" and "_"
    // included, matches only itself.
    static int getConnectionByAuthority(const std::string& domain_name, const std::string& username, int port,
                                        ConnectionInfo& info);
    // Every saved connection in table order; callers sort.
    static int listConnection(std::list<ConnectionInfo>& infos);

    static int setConfig(const ustring& key, const ustring& value);
    // A missing key gives 0 and an empty value. Keys match ignoring ASCII case.
    static int getConfig(const ustring& key, ustring& value);

private:
    static void lock();
    static void unlock();
    static int getMaxConnectionId(uint64_t& id);
    static void stmtToConnectionInfo(sqlite3_stmt* stmt, ConnectionInfo& info);
    // Runs one built statement under the lock; logs with the operation's name.
    static int execLocked(const char* sql, const char* operation);

    static std::string m_default_download_path;
    static std::string m_db_path;
    static std::mutex m_mutex;
    static sqlite3* m_db;
};
