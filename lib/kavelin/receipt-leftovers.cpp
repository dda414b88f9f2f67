#include "kavelin/receipt-leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "tmp_name_gen.h"

namespace {

const char* const kComponent = "default_component";
// Where a destination's temporary files live, and the prefix of their names.
void splitDestination(const ustring& destination, std::string& folder, std::string& prefix)
{
    const std::string fitted = TmpNameGen::fitName(destination.c_str_utf8());
    const size_t slash = fitted.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fitted.substr(0, slash);
    prefix = slash == std::string::npos ? fitted : fitted.substr(slash + 1);
}

// Names of a folder that match a temporary-name pattern for some prefix.
std::vector<std::string> listTemporaryLooking(const std::string& folder)
{
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (TmpNameGen::isTmpName(name))
            found.push_back(name);
    }
    ::closedir(dir);
    return found;
}

// The folder part of a destination (which a fitted name keeps as it is).
std::string_view folderOf(std::string_view destination)
{
    const size_t slash = destination.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view(".")
           : slash == 0                    ? std::string_view("/")
                                           : destination.substr(0, slash);
}

// Several engines (a client and a test server) may run in one process; the
// event-loop threads of each use it. Looked up by a view of the folder: a
// receipt into a folder listed before costs no copy of its names.
std::mutex g_listed_lock;
std::map<const void*, std::map<std::string, std::vector<std::string>, std::less<>>> g_listed;

// Removes the files of names (in folder) that no task of the store holds.
void removeUnheld(VardoCoreManager* manager, const std::string& folder, const std::vector<std::string>& names)
{
    const std::string base = folder == "/" ? "/" : folder + "/";
    for (const std::string& name : names) {
        const std::string path = base + name;
        if (manager->holdsTempPath(path))
            continue;
        if (::unlink(path.c_str()) == 0)
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] receipt-leftovers(%d): removed %s, left by an earlier run\n",
                   path);
    }
}

} // namespace

void ReceiptLeftovers::dropFailedReceipt(VardoCoreManager* manager, uint64_t resume_id)
{
    ResumeInfo info;
    if (resume_id == 0 || !manager->getResumeInfoFromResumeId(resume_id, info) || info.command != C_PULL ||
        info.local_state != ResumeInfo::RI_ERROR)
        return;
    if (info.temp_path.empty() && info.fragments.empty())
        return;
    if (!info.temp_path.empty() && ::unlink(info.temp_path.c_str_utf8()) != 0 && errno != ENOENT)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] receipt-leftovers(%d): cannot remove temp file %s, errno %d\n",
               info.temp_path, errno);
    TaskUpdate nothing_held;
    nothing_held.setTempPath(std::string()).setFragments({});
    TaskLifecycle(manager).progressed(resume_id, 0, nothing_held);
}

void ReceiptLeftovers::sweepForFreshReceipt(VardoCoreManager* manager, const ustring& destination)
{
    const std::string_view folder_view = folderOf(destination.c_str_utf8());
    std::string folder;
    std::string prefix;
    std::vector<std::string> mine;
    {
        std::lock_guard<std::mutex> guard(g_listed_lock);
        auto& folders = g_listed[manager];
        auto listed = folders.find(folder_view);
        if (listed == folders.end()) {
            const std::string first(folder_view);
            listed = folders.emplace(first, listTemporaryLooking(first)).first;
        }
        std::vector<std::string>& names = listed->second;
        // Every leftover of the folder has been seen to: the common case.
        if (names.empty())
            return;
        splitDestination(destination, folder, prefix);
        for (auto it = names.begin(); it != names.end();) {
            if (TmpNameGen::isTmpNameOf(*it, prefix)) {
                mine.push_back(*it);
                it = names.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!mine.empty())
        removeUnheld(manager, folder, mine);
}

void ReceiptLeftovers::forgetStore(const void* store)
{
    std::lock_guard<std::mutex> guard(g_listed_lock);
    g_listed.erase(store);
}

void ReceiptLeftovers::removeOrphans(VardoCoreManager* manager, const ustring& destination)
{
    std::string folder;
    std::string prefix;
    splitDestination(destination, folder, prefix);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (TmpNameGen::isTmpNameOf(entry->d_name, prefix))
            found.push_back(entry->d_name);
    ::closedir(dir);
    // A receipt under way for the same destination keeps its file.
    if (!found.empty())
        removeUnheld(manager, folder, found);
}
