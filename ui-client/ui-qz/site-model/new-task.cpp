/*
 * NewTask's named constructors each set only the fields their kind of task uses and leave the rest
 * as a default NewTask has them.
 */
#include "new-task.h"

NewTask NewTask::download(uint64_t peer_id, const std::string& from, const std::string& to, uint64_t expected_size)
{
    NewTask task;
    task.m_peer_id = peer_id;
    task.m_download = true;
    task.m_from = from;
    task.m_to = to;
    task.m_expected_size = expected_size;
    return task;
}

// An upload never sets m_download, and it takes the local file's mtime.
NewTask NewTask::upload(uint64_t peer_id, const std::string& from, const std::string& to, uint64_t expected_size,
                        uint64_t mtime_us)
{
    NewTask task;
    task.m_peer_id = peer_id;
    task.m_from = from;
    task.m_to = to;
    task.m_expected_size = expected_size;
    task.m_mtime_us = mtime_us;
    return task;
}

// A failed upload carries its failure in place of a size or mtime.
NewTask NewTask::failedUpload(uint64_t peer_id, const std::string& from, const std::string& to, Failure failure)
{
    NewTask task;
    task.m_peer_id = peer_id;
    task.m_from = from;
    task.m_to = to;
    task.m_failed = true;
    task.m_failure = failure;
    return task;
}
