/*
 * Works out the user's data, log and settings folders from environment variables and the password
 * database. It also judges whether a folder may hold the user's files. To do so it walks the path
 * one component at a time with lstat and resolves links itself, so every link's owner and every
 * folder on the way is checked. The walk keeps a queue of components still to visit and the
 * resolved prefix so far, and a link's target goes to the front of the queue.
 */
#include "user-folders.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace userfolders {

namespace {

// A chain of links longer than this is refused, as the kernel refuses it.
const int kMaxLinks = 40;

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// $variable when it is an absolute path, else home + "/" + home_relative,
// else "".
std::string baseFolder(const char* variable, const char* home_relative)
{
    // An empty or relative value falls back to the home: XDG_DATA_HOME=data gives home +
    // "/.local/share".
    const char* value = std::getenv(variable);
    if (isAbsolute(value))
        return value;
    const std::string own = home();
    return own.empty() ? std::string() : own + "/" + home_relative;
}

std::string folderOf(const char* override_variable, const char* xdg_variable, const char* home_relative,
                     const char* below)
{
    const char* value = std::getenv(override_variable);
    // Unlike the XDG variable, any non-empty value is taken here, relative or not.
    if (value && *value)
        return value;
    const std::string base = baseFolder(xdg_variable, home_relative);
    return base.empty() ? std::string() : base + below;
}

bool passwordEntry(uid_t uid, passwd* entry, std::vector<char>& buffer)
{
    // sysconf answers -1 when no limit is known, hence the 16384-byte fallback; on ERANGE the
    // buffer doubles until it reaches 1 MiB.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd* found = nullptr;
    while (getpwuid_r(uid, entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr;
}

void pushComponents(const std::string& path, std::deque<std::string>& into)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces from repeated or trailing slashes are dropped: "/a//b/" gives a, b.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // Inserted at the front in their own order, so a link's target is walked before whatever
    // followed the link.
    into.insert(into.begin(), parts.begin(), parts.end());
}

// True when folder lies above path: path is folder + "/" + more.
bool isAbove(const std::string& folder, const std::string& path)
{
    // At least one character must follow the slash: "/home" is above "/home/u" but not above
    // "/home/".
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string refusal(const std::string& path, const char* why, const struct stat& st)
{
    char mode[8];
    // Only the permission and special bits, as four octal digits, such as 1777 for a sticky folder
    // that everyone may write.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "the folder " + path + " " + why + " (owner " + describeUser(st.st_uid) + ", mode " + mode + ")";
}

} // namespace

std::string passwordDatabaseHome()
{
    passwd entry;
    std::vector<char> buffer;
    if (!passwordEntry(geteuid(), &entry, buffer) || !isAbsolute(entry.pw_dir))
        return std::string();
    return entry.pw_dir;
}

std::string home()
{
    const char* value = std::getenv("HOME");
    return isAbsolute(value) ? std::string(value) : passwordDatabaseHome();
}

std::string dataFolder()
{
    return folderOf("QUILLMAR_DATA_DIR", "XDG_DATA_HOME", ".local/share", "/quillmar-file-manager");
}

std::string logFolder()
{
    return folderOf("QUILLMAR_LOG_DIR", "XDG_STATE_HOME", ".local/state", "/quillmar-file-manager/log");
}

std::string settingsFolder()
{
    return folderOf("QM_REGISTRY_DIR", "XDG_CONFIG_HOME", ".config", "/quillmar/registry");
}

std::string describeUser(uid_t uid)
{
    passwd entry;
    std::vector<char> buffer;
    const std::string number = "uid " + std::to_string(static_cast<unsigned long>(uid));
    if (passwordEntry(uid, &entry, buffer) && entry.pw_name && *entry.pw_name)
        return std::string(entry.pw_name) + " (" + number + ")";
    return number;
}

std::string whyNotOwnFolder(const std::string& folder)
{
    if (!isAbsolute(folder.c_str()))
        return "the folder \"" + folder + "\" is not an absolute path";
    const uid_t me = geteuid();
    const std::string system_home = passwordDatabaseHome();
    std::deque<std::string> rest;
    pushComponents(folder, rest);
    std::string at; // the way so far, links resolved; "" is the root
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // Goes up on the resolved path rather than the text, so ".." after a link leaves the
            // link's target; at the root it stays at the root.
            at.erase(at.empty() ? 0 : at.rfind('/'));
            continue;
        }
        const std::string next = at + "/" + name;
        // A link as the last component is not followed but refused below, because the folder
        // itself must not be a link.
        const bool last = rest.empty();
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return std::string(); // made from here on, by the user alone
            return "the folder " + next + " cannot be checked: " + std::strerror(errno);
        }
        if (S_ISLNK(st.st_mode) && !last) {
            // Whoever owns a link chooses where it leads, now and later.
            if (st.st_uid != me && st.st_uid != 0)
                return refusal(next, "is a link of another user's", st);
            if (++links > kMaxLinks)
                return "the folder " + next + " is reached through too many links";
            std::vector<char> target(PATH_MAX + 1);
            const ssize_t n = ::readlink(next.c_str(), target.data(), PATH_MAX);
            if (n <= 0)
                return "the folder " + next + " cannot be checked: " + std::strerror(n < 0 ? errno : ENOENT);
            const std::string to(target.data(), static_cast<size_t>(n));
            // An absolute target restarts from the root; a relative one continues from the folder
            // that holds the link.
            if (to[0] == '/')
                at.clear();
            pushComponents(to, rest);
            continue;
        }
        if (S_ISLNK(st.st_mode))
            return refusal(next, "is not a folder (a link or a file)", st);
        // A file where a folder should be: nothing can be made there, and
        // the step that makes the folder says so.
        if (!S_ISDIR(st.st_mode))
            return std::string();
        // Folders strictly above the password database's home pass without owner or mode checks;
        // the home and everything below it are judged.
        if (isAbove(next, system_home)) {
            at = next;
            continue;
        }
        // /tmp (root, 1777) passes on the way to a folder, but as the last component it is
        // refused, since it is not the user's.
        const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (last ? st.st_uid != me : st.st_uid != me && st.st_uid != 0)
            return refusal(next, "belongs to another user", st);
        // A sticky folder of the system's (as /tmp) lets no one touch what
        // the user makes in it; the user's files themselves never lie there.
        if (others_write && (last || st.st_uid != 0 || !(st.st_mode & S_ISVTX)))
            return refusal(next, "may be written by other users", st);
        at = next;
    }
    return std::string();
}

} // namespace userfolders
