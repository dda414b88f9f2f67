/*
 * Holds a task that has not started in a smaller form than ResumeInfo: a few numbers, plus both
 * paths in one heap buffer with the from bytes followed at once by the to bytes, their lengths
 * kept as 32-bit counts. fits() tells whether a ResumeInfo is such a task: every field that
 * expand() does not carry back must hold the value fits() demands, and the first constructor then
 * packs it. The second constructor builds the same form straight from a NewTask and gives it its
 * first state through TaskMoves::born. expand() rebuilds a ResumeInfo from the numbers and splits
 * the buffer at the from length.
 */
#include "kavelin/queued-task.h"

#include <cstring>
#include <limits>

#include "kavelin/error-code.h"
#include "kavelin/task-moves.h"
#include "new-task.h"

namespace {

// A path the block can give back byte for byte: its size fits the count (a
// path holds no 0 byte, so its bytes read back up to the count).
bool keepsWhole(const path_t& path)
{
    return path.size() <= std::numeric_limits<uint32_t>::max();
}

}  // namespace

bool QueuedTask::fits(const ResumeInfo& info)
{
    // Only a task waiting or failed on this side qualifies; any other local state carries more
    // than this form keeps.
    const bool waiting_or_failed =
        info.local_state == ResumeInfo::RI_WAITING || info.local_state == ResumeInfo::RI_ERROR;
    return waiting_or_failed && info.token == 0 && !info.is_udp && info.temp_path.empty() && info.progress == 0 &&
           info.update_time == 0 && info.last_progress == 0 && info.last_update_time == 0 &&
           info.remote_state == ResumeInfo::RI_WAITING && info.user_action == ResumeInfo::UA_NONE &&
           info.start_time == 0 && info.finish_time == 0 && info.elapsed_time == 0 && info.fragments.empty() &&
           !info.given_up && !info.started_again && keepsWhole(info.path_from) && keepsWhole(info.path_to);
}

QueuedTask::QueuedTask(const ResumeInfo& info)
    : m_resume_id(info.resume_id), m_peer_id(info.peer_id), m_total(info.total), m_mtime(info.mtime),
      m_from_size(static_cast<uint32_t>(info.path_from.size())),
      m_to_size(static_cast<uint32_t>(info.path_to.size())), m_command(info.command),
      m_local_state(info.local_state), m_error(info.error)
{
    // Summed in size_t, because two counts near the 32-bit limit would wrap if they were added as
    // uint32_t.
    const size_t bytes = size_t(m_from_size) + m_to_size;
    // With no path bytes, m_paths stays empty and expand() leaves both paths empty.
    if (bytes == 0)
        return;
    m_paths.reset(new char[bytes]);
    std::memcpy(m_paths.get(), info.path_from.c_str_utf8(), m_from_size);
    std::memcpy(m_paths.get() + m_from_size, info.path_to.c_str_utf8(), m_to_size);
}

QueuedTask::QueuedTask(uint64_t resume_id, const NewTask& task)
    : m_resume_id(resume_id), m_peer_id(task.peerId()), m_total(task.expectedSize()), m_mtime(task.mtimeUs()),
      m_command(task.isDownload() ? C_PULL : C_PUSH)
{
    if (task.isFailed()) {
        m_error = task.failure() == NewTask::NT_SOURCE_GONE ? ProjectVardo::ERR_NO_SUCH_FILE : ProjectVardo::ERR_SYS;
    }
    // A path ends at a 0 byte, as a path_t made of its text would.
    const size_t from = strnlen(task.pathFrom().data(), task.pathFrom().size());
    const size_t to = strnlen(task.pathTo().data(), task.pathTo().size());
    // For example, a pathFrom buffer holding "a/b", then a 0 byte, then other bytes gives from =
    // 3. Both lengths are checked here before they are narrowed to 32 bits.
    if (from > std::numeric_limits<uint32_t>::max() || to > std::numeric_limits<uint32_t>::max()) {
        // Beyond any file system's paths: failed on the way in, as an item
        // that cannot be looked at is.
        m_local_state = TaskMoves::born(m_resume_id, true, "its paths are beyond any file system's");
        m_error = ProjectVardo::ERR_SYS;
        return;
    }
    m_local_state = TaskMoves::born(m_resume_id, task.isFailed(),
                                    task.isFailed() ? "its source could not be looked at" : "added");
    m_from_size = static_cast<uint32_t>(from);
    m_to_size = static_cast<uint32_t>(to);
    if (from + to == 0)
        return;
    // The layout is the same as in the other constructor: the from bytes at offset 0, the to bytes
    // at offset from, and no 0 byte between them.
    m_paths.reset(new char[from + to]);
    std::memcpy(m_paths.get(), task.pathFrom().data(), from);
    std::memcpy(m_paths.get() + from, task.pathTo().data(), to);
}

ResumeInfo QueuedTask::expand() const
{
    ResumeInfo info;
    info.resume_id = m_resume_id;
    info.peer_id = m_peer_id;
    info.command = m_command;
    info.total = m_total;
    info.mtime = m_mtime;
    info.local_state = m_local_state;
    info.error = m_error;
    if (m_paths) {
        // With from "a/b" and to "c", the buffer holds "a/bc": the first 3 bytes become path_from
        // and the next 1 becomes path_to.
        info.path_from.assign(m_paths.get(), m_from_size);
        info.path_to.assign(m_paths.get() + m_from_size, m_to_size);
    }
    return info;
}
