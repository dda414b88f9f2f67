#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// How long a file's owner waits for its file thread to begin the work due
// before it does that work itself, where it can without waiting for a disk
// (see FileBlockReader::next, FileBlockWriter::submit): about what a wake-up
// takes on an idle core, a small part of what a block takes to move. A
// thread that has not begun by then waits for a core that other work holds.
constexpr std::chrono::microseconds kLagBeforeTakingOver{50};

// What the thread of a FileBlockReader or FileBlockWriter shares with its
// owner. Shared, so that a thread left to finish alone still has its queue,
// buffers and descriptor after the owner is gone.
struct FileIoThreadState {
    virtual ~FileIoThreadState();  // closes fd
    // The thread's work; it returns once stop is set and nothing is left.
    virtual void run() = 0;

    // Guards the derived state's queues and the flags below.
    std::mutex lock;
    // Signalled on every change the other side may wait for.
    std::condition_variable changed;
    bool stop = false;
    bool ended = false;  // set by the thread as it returns
    int fd = -1;         // the thread's own duplicate of the file's descriptor
    std::chrono::milliseconds wait_limit{0};
};

// Runs a state's work on a thread. Destroying it asks the thread to stop and
// waits at most the state's wait limit for it; a thread still busy with the
// file system then is left to finish alone.
class FileIoThread {
public:
    FileIoThread() = default;
    ~FileIoThread();
    FileIoThread(const FileIoThread&) = delete;
    FileIoThread& operator=(const FileIoThread&) = delete;

    // 0, or -1 with errno (also when the state has no descriptor). The
    // thread is named "qm-<role>" and the engine end ("-cli", "-srv") of
    // the thread that starts it, so that per-thread CPU readings count it
    // with its end.
    int start(std::shared_ptr<FileIoThreadState> state, const char* role);

private:
    std::shared_ptr<FileIoThreadState> m_state;
    std::thread m_thread;
};
