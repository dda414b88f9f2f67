#include "kavelin/task-watchdog.h"

#include "kavelin/fragment-manager.h"

std::vector<ResumeInfo> TaskWatchdog::stalled(const std::vector<ResumeInfo>& tasks, uint32_t now,
                                              const std::function<bool(const ResumeInfo&)>& waits_its_turn)
{
    std::vector<ResumeInfo> found;
    std::unordered_map<uint64_t, Mark> marks;
    for (const ResumeInfo& task : tasks) {
        // Only running tasks are watched: a waiting one waits its turn (a
        // download asked for again is taken by the sending connection within
        // the moment, well inside a tick).
        if (task.local_state != ResumeInfo::RI_RUNNING)
            continue;
        const uint64_t held = FragmentManager(task.total, task.fragments).getProgress();
        auto previous = m_marks.find(task.resume_id);
        Mark mark;
        // A clock set back starts the wait again.
        if (previous != m_marks.end() && previous->second.progress == task.progress &&
            previous->second.held == held && previous->second.since <= now &&
            !(waits_its_turn && waits_its_turn(task))) {
            mark = previous->second;
        } else {
            mark.progress = task.progress;
            mark.held = held;
            mark.since = now;
        }
        if (now - mark.since >= m_limit) {
            found.push_back(task);
            mark.since = now;
        }
        marks.emplace(task.resume_id, mark);
    }
    m_marks.swap(marks);
    return found;
}
