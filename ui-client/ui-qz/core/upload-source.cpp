/*
 * Classifies a local path before it is uploaded, and keeps folder walks from looping.
 * lookUpUploadSource looks at the path itself with lstat and follows it with stat only when it is
 * a link. It fills an UploadSource with the path's kind, resolved path, the path to read, size and
 * modification time. leadsBackToChain tells whether a folder about to be walked is one already on
 * the walk, or holds one.
 */
#include "upload-source.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Seconds and nanoseconds become microseconds: 2 s and 500000 ns give 2000500. A time before 1970
// gives 0.
uint64_t mtimeMicros(const struct stat& st)
{
    if (st.st_mtim.tv_sec < 0)
        return 0;
    return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000 + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 1000;
}

bool resolve(const std::string& path, std::string& out)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    out = resolved;
    return true;
}

}  // namespace

int lookUpUploadSource(const std::string& path, UploadSource& source)
{
    // Reset first, so no field from an earlier lookup survives an early return. A missing path is
    // not an error and returns 0; any other failure returns -1.
    source = UploadSource();
    struct stat own;
    if (::lstat(path.c_str(), &own) != 0) {
        const int error = errno;
        source.kind = error == ENOENT || error == ENOTDIR ? UploadSource::US_MISSING : UploadSource::US_ERROR;
        return source.kind == UploadSource::US_ERROR ? -1 : 0;
    }
    source.is_link = S_ISLNK(own.st_mode);
    struct stat target = own;
    if (source.is_link && ::stat(path.c_str(), &target) != 0) {
        const int error = errno;
        // ELOOP: links that lead to each other end nowhere either.
        source.kind = error == ENOENT || error == ENOTDIR || error == ELOOP ? UploadSource::US_DANGLING
                                                                           : UploadSource::US_ERROR;
        return source.kind == UploadSource::US_ERROR ? -1 : 0;
    }
    if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        source.kind = UploadSource::US_SPECIAL;
        return 0;
    }
    if (!resolve(path, source.real_path)) {
        source.kind = UploadSource::US_ERROR;
        return -1;
    }
    source.kind = S_ISDIR(target.st_mode) ? UploadSource::US_FOLDER : UploadSource::US_FILE;
    // A link is read through its resolved target, the same file whose size and time are taken
    // below.
    source.read_path = source.is_link ? source.real_path : path;
    source.size = source.kind == UploadSource::US_FILE ? static_cast<uint64_t>(target.st_size) : 0;
    source.mtime_us = mtimeMicros(target);
    return 0;
}

// Only strings are compared and nothing is resolved here, so folder and chain must be spelled
// alike. With folder "/a", walked "/a/b" matches but "/ab" does not.
bool leadsBackToChain(const std::string& folder, const std::vector<std::string>& chain)
{
    for (const std::string& walked : chain) {
        if (walked == folder)
            return true;
        // folder holds a folder being walked: it would be walked again inside it.
        const std::string prefix = folder == "/" ? folder : folder + "/";
        if (walked.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}
