#pragma once
// What another user could have left at a name in a folder that was open to
// them, for tests that the client neither opens, follows nor writes it.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qm_test {

struct PlantedKind {
    const char* name;
    // A word of what the client says it is.
    const char* said;
    // Needs root, to give a file to another user.
    bool needs_root;
    // Puts the thing at `at`; `victim` is a file of the user's elsewhere.
    bool (*plant)(const std::string& at, const std::string& victim);
};

inline uid_t otherUserUid()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

inline const std::vector<PlantedKind>& plantedKinds()
{
    static const std::vector<PlantedKind> kinds = {
        {"symbolic link", "a symbolic link", false,
         [](const std::string& at, const std::string& victim) { return ::symlink(victim.c_str(), at.c_str()) == 0; }},
        {"hard link", "2 names", false,
         [](const std::string& at, const std::string& victim) { return ::link(victim.c_str(), at.c_str()) == 0; }},
        {"FIFO", "a FIFO", false,
         [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0666) == 0; }},
        {"folder", "a folder", false,
         [](const std::string& at, const std::string&) {
             return ::mkdir(at.c_str(), 0777) == 0 && writeFile(at + "/inside", "x");
         }},
        {"another user's file", "another user's file", true,
         [](const std::string& at, const std::string& victim) {
             return writeFile(at, readFile(victim)) && ::chown(at.c_str(), otherUserUid(), otherUserUid()) == 0 &&
                    ::chmod(at.c_str(), 0666) == 0;
         }},
    };
    return kinds;
}

// The type bits of what stands at path (0 when nothing is there).
inline mode_t typeAt(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline mode_t permissionsOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace qm_test
