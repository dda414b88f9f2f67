/*
 * Holds helpers for the updater: one reads a system database's release_version through SQLite, and
 * one empties a session folder of every entry whose name is not kept. Both report failure through
 * their return value and log it.
 */
#include "client-updater-util.h"

#include <sqlite3.h>

#include "file-op.h"
#include "log.h"

namespace {
const char* const kComponent = "client_updater_util";
}

#define UTIL_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] client-updater-util(%d): " fmt L"\n", ##__VA_ARGS__)
#define UTIL_INFO(fmt, ...) \
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] client-updater-util(%d): " fmt L"\n", ##__VA_ARGS__)

int GetSystemDBVersion(const std::string& path, int* result)
{
    // Preset so that a read with no failing step, including one that finds no row and returns -1,
    // reports SQLITE_OK.
    if (result)
        *result = SQLITE_OK;
    sqlite3* db = nullptr;
    // A link at the name is refused, not followed.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        UTIL_ERROR("GetSystemDBVersion: Open database: %s (%d)", sqlite3_errmsg(db), rc);
        if (result)
            *result = rc;
        // sqlite3_open_v2 may hand back a handle even when it fails, so it is closed here too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    rc = sqlite3_prepare_v2(db, "SELECT value FROM system_table WHERE key = 'release_version';", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        UTIL_ERROR("GetSystemDBVersion: sqlite3_prepare_v2: %s (%d)", sqlite3_errmsg(db), rc);
        if (result)
            *result = rc;
    } else {
        rc = sqlite3_step(stmt);
        // No row (SQLITE_DONE) leaves version at -1 with SQLITE_OK, which getClientStatus treats
        // as below any source version, giving STATUS_ERROR.
        if (rc == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        else if (rc != SQLITE_DONE) {
            UTIL_ERROR("GetSystemDBVersion: sqlite3_step: %s (%d)", sqlite3_errmsg(db), rc);
            if (result)
                *result = rc;
        }
    }
    // sqlite3_finalize accepts a null statement, so this runs whether or not the prepare
    // succeeded.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

bool RemoveTrashedSessionEnv(const std::string& folder, const std::set<std::string>& keep)
{
    if (!IsFileExist(ustring(folder), true))
        return true;
    DIR_HANDLE dir;
    if (FSOpenDir(ustring(folder), 0, dir) != 0)
        return false;
    DIR_ENTRY entry;
    int read;
    while ((read = FSReadDir(dir, entry)) == 1) {
        const std::string name = entry.name.c_str_utf8();
        // Kept names survive: with keep {"a"} and entries a and b, only b is removed.
        if (name == "." || name == ".." || keep.count(name) != 0)
            continue;
        const std::string path = folder + "/" + name;
        // The first removal that fails stops the scan; entries removed before it stay removed.
        if (FSRemove(ustring(path)) != 0) {
            UTIL_ERROR("Cannot remove path = %s", path.c_str());
            FSCloseDir(dir);
            return false;
        }
        UTIL_INFO("Remove trashed session folder (path: %s)", path.c_str());
    }
    FSCloseDir(dir);
    // The folder is opened by the first read: a folder that cannot be opened
    // or read has not been cleaned.
    if (read < 0) {
        UTIL_ERROR("Cannot read folder %s", folder.c_str());
        return false;
    }
    return true;
}
