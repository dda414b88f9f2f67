#include "stream_temp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "file-op.h"
#include "psocket_stream_log.h"
#include "tmp_name_gen.h"

namespace {
// Collisions of random names are rare; a name that keeps being taken means
// someone is guessing ahead of us, and giving up is the safe answer.
const int kNameAttempts = 16;

std::atomic<TemporaryFileWitness> g_witness{nullptr};

// The folder of a location: its text before the last separator, "/" when it
// has none or only a leading one.
ustring folderOf(const ustring& location)
{
    size_t cut = location.find_last_of("\\/");
    if (cut == ustring::npos || cut == 0)
        return ustring("/");
    return location.substr(0, cut);
}
}  // namespace

cross::file_type openNewFile(const ustring& path)
{
    const int fd = ::open(path.c_str_utf8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only written: a read-ahead hint would be a system call for nothing.
    return fd < 0 ? cross::INVALID_FILE_VALUE : fd;
}

void setTemporaryFileWitness(TemporaryFileWitness witness)
{
    g_witness.store(witness);
}

cross::file_type openNewTemporaryFile(const ustring& location, ustring& path)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path = TmpNameGen::getInstance().getTmpPath(location);
        if (path.empty()) {
            errno = EINVAL;
            return cross::INVALID_FILE_VALUE;
        }
        const cross::file_type fd = openNewFile(path);
        if (fd != cross::INVALID_FILE_VALUE) {
            if (const TemporaryFileWitness witness = g_witness.load())
                witness(path.c_str_utf8(), fd);
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
    return cross::INVALID_FILE_VALUE;
}

cross::file_type openNewTemporaryFileMakingFolder(const ustring& location, ustring& path)
{
    // The folder is made only when the file cannot be, not looked up before
    // every file.
    cross::file_type fd = openNewTemporaryFile(location, path);
    if (fd != cross::INVALID_FILE_VALUE || errno != ENOENT)
        return fd;
    const ustring folder = folderOf(location);
    if (FSMKDir(folder, true) < 0) {
        // Said here, as the caller sees only that the file has no folder.
        const int why = errno;
        PSS_ERROR(L"Cannot create folder %s: %s (%d)", folder.c_str_utf8(), std::strerror(why), why);
        errno = ENOENT;
        return cross::INVALID_FILE_VALUE;
    }
    return openNewTemporaryFile(location, path);
}

cross::file_type writeNewTemporaryFile(const ustring& location, const char* bytes, size_t length, ustring& path)
{
    const cross::file_type fd = openNewTemporaryFileMakingFolder(location, path);
    if (fd == cross::INVALID_FILE_VALUE) {
        // The name tried last is not ours.
        path.clear();
        return fd;
    }
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::pwrite(fd, bytes + written, length - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves nothing without an error is a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(path.c_str_utf8());
            path.clear();
            errno = error;
            return cross::INVALID_FILE_VALUE;
        }
        written += static_cast<size_t>(n);
    }
    return fd;
}
