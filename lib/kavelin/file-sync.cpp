/*
 * Wraps the file system calls that the commit of finished files makes: creating a temporary file
 * from bytes, starting writeback, syncing, renaming, syncing a folder and setting a modification
 * time. Most calls return a descriptor, an errno or the helper's result rather than throwing, and
 * system() hands out one shared instance.
 */
#include "kavelin/file-sync.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "file-op.h"
#include "stream_temp_file.h"
#include "ustring/ustring.h"

int FileSync::createWith(const std::string& location, const std::string& bytes, std::string& temp)
{
    ustring path;
    const int fd = writeNewTemporaryFile(ustring(location), bytes.data(), bytes.size(), path);
    // The caller reads the failure's errno after the name is copied, which
    // may allocate: keep the one the create or write left.
    const int error = errno;
    temp = path.c_str_utf8();
    errno = error;
    return fd;
}

// An offset and length of zero cover the whole file; this only starts the writeback and its result
// is ignored.
void FileSync::startWriteback(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileSync::openForSync(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int FileSync::syncAndClose(int fd)
{
    // The fsync error comes first; a close error counts only when the sync succeeded, and an EINTR
    // from close is not reported.
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

int FileSync::rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void FileSync::syncFolder(const std::string& folder)
{
    // The folder is opened read-only so that fsync persists its entries, the renames among them;
    // any failure here is ignored.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int FileSync::setTime(int fd, uint64_t mtime)
{
    return FSUTimeFd(fd, mtime);
}

int FileSync::setTimeOf(const std::string& path, uint64_t mtime)
{
    return FSUTime(ustring(path), mtime, mtime);
}

FileSync& FileSync::system()
{
    // A function-local static, built on the first call and shared by every caller.
    static FileSync calls;
    return calls;
}
