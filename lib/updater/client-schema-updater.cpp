#include "client-schema-updater.h"

#include <sqlite3.h>

#include <vector>

#include "client-updater-util.h"
#include "file-op.h"
#include "log.h"
#include "own-file.h"
#include "system-db.h"

namespace {
const char* const kComponent = "client_updater_core";
// The copy was just made as a regular file: a link in its place is refused.
const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
}

// Each step logs under its own source name ("client-updater-v20", ...), so the
// prefix is put together at run time; the temporary lives through the call.
#define STEP_LOG(level, tag, fmt, ...) \
    QM_LOG(level, kComponent, (std::wstring(tag) + m_log_source + L"(%d): " fmt L"\n").c_str(), ##__VA_ARGS__)
#define STEP_ERROR(fmt, ...) STEP_LOG(Logger::L_ERR, L"[ERROR] ", fmt, ##__VA_ARGS__)
#define STEP_WARNING(fmt, ...) STEP_LOG(Logger::L_WARNING, L"[WARNING] ", fmt, ##__VA_ARGS__)
#define STEP_INFO(fmt, ...) STEP_LOG(Logger::L_INFO, L"[INFO] ", fmt, ##__VA_ARGS__)

ClientSchemaUpdater::ClientSchemaUpdater(const std::string& data_path, int source_version, std::string schema_script)
    : m_data_path(data_path),
      m_sys_db_path(data_path + "/sys-db.sqlite"),
      m_bak_sys_db_path(data_path + "/sys-db.sqlite.bak"),
      m_source_version(source_version),
      m_log_source(L"client-updater-v" + std::to_wstring(source_version)),
      m_schema_script(std::move(schema_script)),
      m_version_sql(SystemDB::releaseVersionSql(source_version + 1, true))
{
}

void ClientSchemaUpdater::notePassingFailure(int sqlite_result, const std::string& why)
{
    if (SystemDB::isPassingFailure(sqlite_result))
        m_cannot_write = why;
}

ClientSingleUpdater::Status ClientSchemaUpdater::getClientStatus()
{
    m_cannot_write.clear();
    int result = SQLITE_OK;
    const int version = GetSystemDBVersion(m_sys_db_path, &result);
    // A file that cannot be read now (locked, unreadable) is not judged by
    // its version.
    notePassingFailure(result, sqlite3_errstr(result));
    if (version == m_source_version)
        return STATUS_NEED_UPDATE;
    if (version < m_source_version)
        return STATUS_ERROR;
    return STATUS_NO_NEED_UPDATE;
}

bool ClientSchemaUpdater::update()
{
    STEP_INFO("===== start Updater V%d =====", m_source_version);
    m_cannot_write.clear();
    if (!clearCopyNames())
        return false;
    // Made new for the owner alone: the copy becomes the live file, which
    // holds remembered passwords.
    const int copied = FSCopyToNewFile(ustring(m_sys_db_path), ustring(m_bak_sys_db_path));
    if (copied != 0) {
        STEP_ERROR("backup from %s to %s failed.", m_sys_db_path.c_str(), m_bak_sys_db_path.c_str());
        // -2: the disk took no more (its space or the user's quota).
        if (copied == -2)
            notePassingFailure(SQLITE_FULL, sqlite3_errstr(SQLITE_FULL));
        return false;
    }
    if (!updateDBSchema() || !updateDBVersion())
        return false;
    // rename(2) replaces the live file in one step: a crash before it leaves
    // the old database, after it the upgraded one.
    if (FSRename(ustring(m_bak_sys_db_path), ustring(m_sys_db_path), false) != 0) {
        STEP_ERROR("rename from %s to %s failed.", m_bak_sys_db_path.c_str(), m_sys_db_path.c_str());
        return false;
    }
    STEP_INFO("===== finish Updater V%d =====", m_source_version);
    return true;
}

bool ClientSchemaUpdater::clearCopyNames() const
{
    // What an earlier run left at the copy's names goes: a rollback journal
    // of a run that died while changing the copy would be taken by SQLite
    // for a hot journal of the fresh copy, and pages of the old copy "rolled
    // back" into it. What is not the user's own is set aside instead, never
    // opened, truncated or followed.
    std::vector<std::string> names{m_bak_sys_db_path};
    for (const char* suffix : kDatabaseCompanionSuffixes)
        names.push_back(m_bak_sys_db_path + suffix);
    for (const std::string& name : names) {
        std::string message;
        if (!setAsideIfNotOwn(name, message)) {
            STEP_ERROR("%s", message);
            return false;
        }
        if (!message.empty()) {
            STEP_WARNING("%s", message);
        } else if (FSRemove(ustring(name)) != 0) {
            STEP_ERROR("cannot remove %s left by an earlier run", name);
            return false;
        }
    }
    return true;
}

bool ClientSchemaUpdater::execOnCopy(const char* sql)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(m_bak_sys_db_path.c_str(), &db, kOpenFlags, nullptr);
    if (opened != SQLITE_OK) {
        STEP_ERROR("sqlite open Failed (%s)", sqlite3_errmsg(db));
        notePassingFailure(opened, sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string why = message ? message : sqlite3_errmsg(db);
        STEP_ERROR("sqlite exec Failed (%s)", why);
        notePassingFailure(rc, why);
    }
    sqlite3_free(message);
    // Closing discards a transaction the script left open, so the copy keeps
    // its old content after a failure.
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

bool ClientSchemaUpdater::updateDBSchema()
{
    return execOnCopy(m_schema_script.c_str());
}

bool ClientSchemaUpdater::updateDBVersion()
{
    return execOnCopy(m_version_sql.c_str());
}
