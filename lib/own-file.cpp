#include "own-file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "log.h"

const char* const kDatabaseCompanionSuffixes[3] = {"-journal", "-wal", "-shm"};
const char* const kNotOwnSuffix = ".not-own";

namespace {

const mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

}  // namespace

std::string whyNotOwnFile(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (!S_ISREG(st.st_mode))
        return "a device or socket";
    if (st.st_uid != ::geteuid())
        return "another user's file (uid " + std::to_string(st.st_uid) + ")";
    // A second name may lie in a folder someone else can read or change.
    if (st.st_nlink != 1)
        return "a file with " + std::to_string(st.st_nlink) + " names (hard links)";
    return std::string();
}

std::string whyNotOwnFileAt(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : "not to be examined (" + std::string(std::strerror(errno)) + ")";
    return whyNotOwnFile(st);
}

bool setAsideIfNotOwn(const std::string& path, std::string& message)
{
    message.clear();
    const std::string why = whyNotOwnFileAt(path);
    if (why.empty())
        return true;
    // rename(2) moves the name itself: a link is not followed, a FIFO not
    // opened, a folder moved whole.
    const std::string aside = path + kNotOwnSuffix;
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        message = path + " is " + why + " and cannot be set aside as " + aside + ": " + std::strerror(errno);
        return false;
    }
    message = path + " is " + why + "; set aside as " + aside;
    return true;
}

int createOwnFile(const std::string& path, int access_flags)
{
    const int fd = ::open(path.c_str(), access_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
    // An umask may have taken even the owner's bits.
    if (fd >= 0)
        ::fchmod(fd, kOwnerOnly);
    return fd;
}

void tightenOwnFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(path.c_str(), st.st_mode & S_IRWXU);
}

std::string prepareOwnDatabase(const std::string& db_path, bool create_missing, const char* component)
{
    // A stranger's journal beside the user's database would be rolled back
    // into it (or written through) at the first open.
    for (const char* suffix : kDatabaseCompanionSuffixes) {
        std::string message;
        const bool clear = setAsideIfNotOwn(db_path + suffix, message);
        if (!message.empty())
            QM_LOG(Logger::L_WARNING, component, L"[WARNING] own-file(%d): %s\n", message);
        if (!clear)
            return message;
    }
    const std::string why = whyNotOwnFileAt(db_path);
    if (!why.empty())
        return db_path + " is " + why;
    if (create_missing) {
        const int fd = createOwnFile(db_path, O_WRONLY);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST)
            return db_path + " cannot be made: " + std::strerror(errno);
    }
    tightenOwnFile(db_path);
    return std::string();
}
