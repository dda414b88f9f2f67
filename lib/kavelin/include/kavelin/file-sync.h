#pragma once

#include <string>

// The file system calls that make a received file durable under its name,
// in the order FinishedFileBatch makes them: the file's data synced, then
// the rename, then its folder synced. A test puts in its own to see that
// order; everyone else uses system().
class FileSync {
public:
    virtual ~FileSync() = default;
    // Opens path to sync it: a descriptor, or -1 with errno set.
    virtual int openForSync(const std::string& path);
    // Syncs the file's data and closes fd either way: 0, or the errno.
    virtual int syncAndClose(int fd);
    // 0, or the errno.
    virtual int rename(const std::string& from, const std::string& to);
    // Makes the renames in folder durable.
    virtual void syncFolder(const std::string& folder);

    // The real calls; shared, stateless.
    static FileSync& system();
};
