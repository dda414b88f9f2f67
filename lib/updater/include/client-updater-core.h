#pragma once

#include <string>

// Brings "sys-db.sqlite" in the data folder to the current schema (version 23)
// before the system database is opened. Runs once at start-up.
class ClientUpdaterCore {
public:
    explicit ClientUpdaterCore(const std::string& user_data_path);

    // 0 when the file is missing or every step passed or was not needed; -1
    // when a step failed (the live file is then the last complete version).
    int Update();

    // Why the last Update failed when it was for a file at the database's
    // names that is not the user's own ("<path> is a symbolic link"); else "".
    const std::string& problem() const { return m_problem; }
    // Why the last Update failed when the file could not be written or read
    // then (a full disk, a lock held), which says nothing against the file:
    // SQLite's reason ("database or disk is full"); else "".
    const std::string& cannotWrite() const { return m_cannot_write; }

private:
    std::string m_user_data_path;
    std::string m_problem;
    std::string m_cannot_write;
};
