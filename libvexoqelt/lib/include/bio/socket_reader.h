#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt {

// A thread that receives a socket's bytes into a bounded ring while the
// owner's thread is busy with what it read before (decrypting TLS records),
// so that the socket's system calls and the owner's work run side by side.
// The owner reads the ring through read(), which answers as recv(2) on the
// non-blocking socket would: the bytes in order, then the end of input (0)
// or the failure (-1 with its errno) at the place the thread met it, and
// "would block" (-1, EAGAIN) while the ring is empty and the thread is still
// at work. wakeFd() becomes readable when a read that found the ring short
// can be answered again (bytes, end or failure came): the owner waits on it
// instead of the socket while the thread runs.
//
// Every call but the thread's own is made by one owner thread. The socket is
// only read, never closed; it must stay open until stop() returned.
class SocketReader {
public:
    SocketReader(int fd, size_t capacity);
    // Stops the thread (what the ring holds is dropped with it).
    ~SocketReader();
    SocketReader(const SocketReader&) = delete;
    SocketReader& operator=(const SocketReader&) = delete;

    // False when the wake descriptor could not be made: the reader cannot be
    // started then.
    bool valid() const { return m_wake_fd >= 0; }
    int wakeFd() const { return m_wake_fd; }

    // Starts the thread; name_thread names it (it runs before the thread
    // reads). False when it runs already, ended at the end of input or a
    // failure, or could not be started.
    bool start(const std::function<void(pthread_t)>& name_thread = std::function<void(pthread_t)>());
    // Asks the thread to stop and joins it, within one recv at most. What
    // the ring holds stays there and is read before the socket.
    void stop();
    // The thread was started and not joined yet (it may have ended at the
    // end of input or a failure since: stop() joins it).
    bool started() const { return m_thread.joinable(); }
    // The thread reads the socket (started, and not ended by itself).
    bool reading() const;

    // As recv(2) on the socket, through the ring (see above).
    long read(char* data, size_t len);
    // read() would answer something else than "would block" or a recv of
    // the socket itself: the ring holds bytes, or the end or failure the
    // thread met waits to be told.
    bool holdsInput() const;
    // The owner must read through read() rather than the socket: the thread
    // runs or the ring holds input.
    bool owns() const;
    // True when holdsInput(); else the wake descriptor is signalled as soon
    // as input comes (whatever the owner's last read found).
    bool awaitInput();
    // Empties the wake descriptor's count after it woke the owner.
    void clearWake();

    // Threads started by every reader of the process, for tests.
    static uint64_t threadsStarted();

private:
    void run();
    // Moves up to len held bytes out of the ring; lock holds m_lock on
    // entry and on return.
    size_t take(std::unique_lock<std::mutex>& lock, char* data, size_t len);
    void wakeOwnerLocked();
    // Waits (bounded) for the socket to become readable or the stop.
    void waitReadable();

    const int m_fd;
    int m_wake_fd = -1;
    int m_stop_fd = -1;
    std::vector<char> m_ring;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_room;
    // Bytes held start at m_head; the thread appends at (m_head + m_held).
    size_t m_head = 0;
    size_t m_held = 0;
    // The thread met the end of input (m_end) or a failure (m_errno != 0)
    // after the bytes held; told once, then reads go to the socket again.
    bool m_end = false;
    int m_errno = 0;
    bool m_active = false;       // the thread reads the socket
    bool m_owner_waits = false;  // a read found the ring short
    bool m_thread_waits = false; // the thread waits for room
    std::atomic<bool> m_stop{false};
};

} // namespace qelt
