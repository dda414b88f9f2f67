#pragma once

#include <cstdint>
#include <string>

// The file system calls that make a received file durable under its name,
// in the order FinishedFileBatch makes them: the file's data synced, then
// the rename, then its folder synced. A test puts in its own to see that
// order; everyone else uses system().
class FileSync {
public:
    virtual ~FileSync() = default;
    // Creates a new temporary file of location holding bytes (a received
    // file kept in memory until now): a descriptor and its name in temp, or
    // -1 with errno set and nothing left under any name.
    virtual int createWith(const std::string& location, const std::string& bytes, std::string& temp);
    // Starts the writeback of the file's data without waiting for it.
    virtual void startWriteback(int fd);
    // Opens path to sync it: a descriptor, or -1 with errno set.
    virtual int openForSync(const std::string& path);
    // Syncs the file's data and closes fd either way: 0, or the errno.
    virtual int syncAndClose(int fd);
    // 0, or the errno.
    virtual int rename(const std::string& from, const std::string& to);
    // Makes the renames in folder durable.
    virtual void syncFolder(const std::string& folder);
    // Sets the modification time (microseconds since 1970) through fd,
    // before its sync, so that it reaches the disk with the data: 0, or -1.
    virtual int setTime(int fd, uint64_t mtime);
    // The same by name, for a file whose descriptor refused it: 0, or -1.
    virtual int setTimeOf(const std::string& path, uint64_t mtime);

    // The real calls; shared, stateless.
    static FileSync& system();
};
