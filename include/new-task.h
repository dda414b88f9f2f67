#pragma once

#include <cstdint>
#include <string>

// A transfer the application asks the engine for: the one form in which a
// task enters the engine's store from outside it. It is born waiting, or
// failed with its reason (an item that cannot be sent is shown among the
// transfers rather than skipped); nothing else of a task is settable here.
// Shared by the core that makes it and the engine that stores it.
class NewTask {
public:
    // Why an item failed before it was queued.
    enum Failure {
        NT_SOURCE_GONE = 0,        // missing, a link to nothing, neither file nor folder
        NT_SOURCE_UNREADABLE = 1,  // could not be looked at
    };

    // A download (from a server path to a local one) or an upload (the
    // other way); paths are UTF-8, server paths as the site gives them.
    // expected_size: the listed size, bytes; mtime_us: the source's
    // modification time, microseconds since 1970 (0 unknown).
    static NewTask download(uint64_t peer_id, const std::string& from, const std::string& to,
                            uint64_t expected_size)
    {
        NewTask task = of(peer_id, from, to);
        task.m_download = true;
        task.m_expected_size = expected_size;
        return task;
    }
    static NewTask upload(uint64_t peer_id, const std::string& from, const std::string& to, uint64_t expected_size,
                          uint64_t mtime_us)
    {
        NewTask task = of(peer_id, from, to);
        task.m_expected_size = expected_size;
        task.m_mtime_us = mtime_us;
        return task;
    }
    static NewTask failedUpload(uint64_t peer_id, const std::string& from, const std::string& to, Failure failure)
    {
        NewTask task = of(peer_id, from, to);
        task.m_failed = true;
        task.m_failure = failure;
        return task;
    }

    uint64_t peerId() const { return m_peer_id; }
    bool isDownload() const { return m_download; }
    const std::string& pathFrom() const { return m_from; }
    const std::string& pathTo() const { return m_to; }
    uint64_t expectedSize() const { return m_expected_size; }
    uint64_t mtimeUs() const { return m_mtime_us; }
    bool isFailed() const { return m_failed; }
    Failure failure() const { return m_failure; }

private:
    NewTask() = default;
    static NewTask of(uint64_t peer_id, const std::string& from, const std::string& to)
    {
        NewTask task;
        task.m_peer_id = peer_id;
        task.m_from = from;
        task.m_to = to;
        return task;
    }

    uint64_t m_peer_id = 0;
    bool m_download = false;
    std::string m_from;
    std::string m_to;
    uint64_t m_expected_size = 0;
    uint64_t m_mtime_us = 0;
    bool m_failed = false;
    Failure m_failure = NT_SOURCE_GONE;
};
