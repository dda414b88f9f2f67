#include "share_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace test_server {

namespace {

// The path with every link resolved; empty when it cannot be resolved.
// The kernel names an open file by that path: three calls, where realpath(3)
// asks after each component of the path in turn.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char link[32];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, buffer, sizeof(buffer) - 1);
    ::close(fd);
    if (n > 0 && buffer[0] == '/')
        return std::string(buffer, static_cast<size_t>(n));
    // No /proc: the library walks the path.
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool IsInside(const std::string& path, const std::string& root)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (path[root.size()] == '/' || root == "/"));
}

}  // namespace

long ShareRoot::SystemOpenat2(int dir_fd, const char* path, open_how* how, size_t size)
{
    return ::syscall(SYS_openat2, dir_fd, path, how, size);
}

ShareRoot::ShareRoot(const std::string& folder, Openat2 openat2) : m_folder(folder), m_openat2(openat2)
{
    m_root = RealPath(folder);
    if (!m_root.empty())
        m_fd = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

ShareRoot::~ShareRoot()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ShareRoot::Path() const
{
    // A share made after the server started is looked up each time.
    return m_fd >= 0 ? m_root : RealPath(m_folder);
}

bool ShareRoot::AppendPath(std::string& out) const
{
    if (m_fd >= 0) {
        out += m_root;
        return true;
    }
    const std::string path = RealPath(m_folder);
    out += path;
    return !path.empty();
}

ShareRoot::Where ShareRoot::LookByName(const std::string& root, const std::string& relative) const
{
    const std::string path = root + "/" + relative;
    std::string real = RealPath(path);
    if (!real.empty())
        return IsInside(real, root) ? Where::inside : Where::outside;
    // Nothing resolved there. An entry that is there all the same may be a
    // link that leads nowhere: what would be made through it could land
    // anywhere. Or it was made a moment ago (another file's receipt makes
    // folders): not a link, it lies in its folder, which the caller looks
    // at next, as for an entry still missing.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return Where::missing;
    // A link whose target was made since is followed like any other.
    real = RealPath(path);
    if (real.empty())
        return Where::outside;
    return IsInside(real, root) ? Where::inside : Where::outside;
}

ShareRoot::Where ShareRoot::Look(const std::string& relative) const
{
    if (relative.empty())
        return Where::inside;
    if (m_fd < 0 || m_no_openat2.load(std::memory_order_relaxed))
        return LookByName(m_fd >= 0 ? m_root : RealPath(m_folder), relative);
    // An entry of the share's own folder that is not a link lies inside: one
    // stat of it answers without the descriptor the confined walk opens and
    // closes (most of an upload's check, every file into a top folder asking
    // again). A link there, or a deeper path, takes the walk.
    if (relative.find('/') == std::string::npos) {
        struct stat st;
        if (::fstatat(m_fd, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISLNK(st.st_mode))
                return Where::inside;
        } else if (errno == ENOENT) {
            return Where::missing;
        }
    }
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = m_openat2(m_fd, relative.c_str(), &how, sizeof(how));
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return Where::inside;
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR: {
        struct stat st;
        return ::fstatat(m_fd, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? LookByName(m_root, relative)
                                                                                 : Where::missing;
    }
    case ENOSYS:
    case EPERM:
    case EINVAL:
    case E2BIG:
        // No openat2 here (an old kernel, or a filter that forbids it).
        m_no_openat2.store(true, std::memory_order_relaxed);
        return LookByName(m_root, relative);
    default:
        // A link out of the share, an absolute one that may stay inside, or
        // anything else: the whole path decides.
        return LookByName(m_root, relative);
    }
}

int ShareRoot::OpenInside(const std::string& relative) const
{
    if (relative.empty() || m_fd < 0 || m_no_openat2.load(std::memory_order_relaxed))
        return -1;
    open_how how{};
    // A device or a pipe is opened without waiting and without becoming
    // this process's terminal; the caller sends regular files only.
    how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // Sending a file is not a use of it: its access time stays, which also
    // spares the inode's update on the first read of each file. Only the
    // file's owner may ask for that; once the share holds a file of another
    // owner, files are opened the ordinary way.
    const bool keep_atime = !m_atime_refused.load(std::memory_order_relaxed);
    if (keep_atime)
        how.flags |= O_NOATIME;
    long fd = m_openat2(m_fd, relative.c_str(), &how, sizeof(how));
    if (fd < 0 && keep_atime && errno == EPERM) {
        how.flags &= ~static_cast<uint64_t>(O_NOATIME);
        fd = m_openat2(m_fd, relative.c_str(), &how, sizeof(how));
        // The flag was refused, not openat2: it opened without it.
        if (fd >= 0)
            m_atime_refused.store(true, std::memory_order_relaxed);
    }
    return fd >= 0 ? static_cast<int>(fd) : -1;
}

bool ShareRoot::Holds(const std::string& relative, bool item, int* opened) const
{
    if (opened) {
        *opened = -1;
        if (item) {
            // Found inside by the kernel's confined walk: the one look the
            // file's read needs, so its send need not walk the path again.
            *opened = OpenInside(relative);
            if (*opened >= 0)
                return true;
        }
    }
    std::string probe = relative;
    if (!item) {
        const size_t cut = probe.find_last_of('/');
        probe.resize(cut == std::string::npos ? 0 : cut);
    }
    for (;;) {
        const Where where = Look(probe);
        if (where != Where::missing)
            return where == Where::inside;
        if (probe.empty())
            return false;
        const size_t cut = probe.find_last_of('/');
        probe.resize(cut == std::string::npos ? 0 : cut);
    }
}

}  // namespace test_server
