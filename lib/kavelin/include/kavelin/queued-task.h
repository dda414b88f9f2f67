#pragma once

#include <cstdint>
#include <memory>

#include "kavelin/resume-info.h"

class NewTask;

// A task as it waits for its first start: what it was added with (peer,
// direction, two paths, size, the source's time, waiting or failed on the
// way in) and nothing more. A long queue is mostly such tasks, so they are
// kept in about a fifth of a whole record: both paths share one block, and
// every other field of the record is its default until the task changes.
class QueuedTask {
public:
    // A placeholder that holds no task (TaskNode's while it holds the whole
    // record): never expanded.
    QueuedTask() = default;
    // info must fit (see fits); its resume id is kept as well.
    explicit QueuedTask(const ResumeInfo& info);
    // A task as the application added it, under the resume id the store gave it.
    QueuedTask(uint64_t resume_id, const NewTask& task);
    QueuedTask(QueuedTask&&) noexcept = default;
    QueuedTask& operator=(QueuedTask&&) noexcept = default;

    // Whether info holds nothing beyond what a queued task keeps: no token,
    // progress, times, temporary file, fragments, user action or word of
    // the other end, and a state of waiting or failed.
    static bool fits(const ResumeInfo& info);

    // The whole record the queued task stands for.
    ResumeInfo expand() const;
    // Gives the paths' block back once the task holds a whole record.
    void clear() { m_paths.reset(); }

    uint64_t resumeId() const { return m_resume_id; }
    uint64_t peerId() const { return m_peer_id; }
    uint64_t total() const { return m_total; }
    Command command() const { return m_command; }
    ResumeInfo::State localState() const { return m_local_state; }
    int32_t error() const { return m_error; }

private:
    uint64_t m_resume_id = 0;
    uint64_t m_peer_id = 0;
    uint64_t m_total = 0;
    uint64_t m_mtime = 0;
    // path_from's bytes, then path_to's.
    std::unique_ptr<char[]> m_paths;
    uint32_t m_from_size = 0;
    uint32_t m_to_size = 0;
    Command m_command = static_cast<Command>(0);
    // From the stored record, or as TaskMoves::born gives it: never a state
    // of its own (a placeholder's is only zeroed).
    ResumeInfo::State m_local_state{};
    int32_t m_error = 0;
};
