/*
 * Handles a task whose source file changed while it was being sent. restartOrFail loads the record
 * by resume id: a given-up download only loses its held data, and otherwise
 * TaskLifecycle::sourceChanged decides whether another restart is allowed. When it is refused, the
 * task is given up with ERR_SOURCE_CHANGED. When it is allowed, the record is reset and replaced.
 * mtimeOf and isVersion compare a stat result with the size and microsecond mtime kept in the
 * record.
 */
#include "kavelin/source-change.h"

#include <sys/stat.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "kavelin/error-code.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/pobject.h"

namespace {

const char* const kComponent = "default_component";

} // namespace

bool SourceChange::holdsData(const ResumeInfo& info)
{
    return !info.temp_path.empty() || !info.fragments.empty();
}

void SourceChange::dropHeld(ResumeInfo& info)
{
    // A temp file that is already gone (ENOENT) is not an error; any other failure is logged, and
    // the record still forgets the path below.
    if (!info.temp_path.empty() && ::unlink(info.temp_path.c_str_utf8()) != 0 && errno != ENOENT)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] source-change(%d): cannot remove temp file %s, errno %d\n",
               info.temp_path, errno);
    info.temp_path = ustring();
    info.fragments.clear();
    // Progress falls back to 0 along with the data, since the bytes it counted are gone.
    info.progress = 0;
    info.last_progress = 0;
}

bool SourceChange::restartOrFail(VardoCoreManager* manager, uint64_t resume_id)
{
    ResumeInfo info;
    if (resume_id == 0 || !manager->getResumeInfoFromResumeId(resume_id, info))
        return false;
    if (TaskLifecycle::isGivenUp(info)) {
        // It waits for the user and is not started again; what a download
        // holds is of two versions all the same, and goes.
        if (info.command == C_PULL && holdsData(info)) {
            dropHeld(info);
            TaskUpdate nothing_held;
            nothing_held.setTempPath(std::string()).setFragments({});
            TaskLifecycle(manager).progressed(resume_id, 0, nothing_held);
        }
        return false;
    }
    if (!TaskLifecycle(manager).sourceChanged(resume_id)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] source-change(%d): task %llu failed: the file changed while it was being sent, again\n",
               static_cast<unsigned long long>(resume_id));
        TaskUpdate update;
        // What the receiver holds: nothing of a download (it is of two
        // versions, and dropped), what it said of an upload.
        if (info.command == C_PUSH) {
            // Progress is what the fragments cover, capped at total, so fragments reaching past
            // the end never report more than the file holds.
            update.setProgress(std::min(FragmentManager(info.total, info.fragments).getProgress(), info.total));
        } else {
            dropHeld(info);
            update.setProgress(0).setTempPath(std::string()).setFragments({});
        }
        TaskLifecycle(manager).gaveUp(resume_id, ProjectVardo::ERR_SOURCE_CHANGED, "its file changed again", update);
        return false;
    }
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] source-change(%d): task %llu: the file changed while it was being sent, starting it again\n",
           static_cast<unsigned long long>(resume_id));
    if (info.command == C_PUSH) {
        // The receiver is sent the present version, whole.
        struct stat st;
        // If stat fails, the recorded size and mtime stay as they were; the upload still starts
        // again from zero.
        if (::stat(info.path_from.c_str_utf8(), &st) == 0) {
            info.total = static_cast<uint64_t>(st.st_size);
            info.mtime = mtimeOf(st);
        }
        info.fragments.clear();
        info.progress = 0;
        info.last_progress = 0;
    } else {
        dropHeld(info);
    }
    info.error = ProjectVardo::ERR_OK;
    info.remote_state = ResumeInfo::RI_WAITING;
    return TaskLifecycle(manager).replacedRecord(info, TaskLifecycle::RESET, "its file changed while it was sent");
}

uint64_t SourceChange::mtimeOf(const struct stat& st)
{
    // Microseconds since the epoch: for example, 5 s and 2500 ns give 5000000 + 2 = 5000002. A
    // time before the epoch reads as 0.
    return st.st_mtim.tv_sec < 0 ? 0
                                 : static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000 +
                                       static_cast<uint64_t>(st.st_mtim.tv_nsec) / 1000;
}

bool SourceChange::isVersion(const struct stat& st, const ResumeInfo& info)
{
    // A file counts as the recorded version only when both its size and its mtime match the
    // record.
    return static_cast<uint64_t>(st.st_size) == info.total && mtimeOf(st) == info.mtime;
}
