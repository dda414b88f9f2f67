#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qelt {

// A thread that sends ciphertext for the loop thread: the loop fills one of
// a few buffers while the thread sends the others, so that encrypting and
// the socket's system calls run side by side. Only bytes cross over; the
// TLS state stays with the loop thread.
//
// The loop thread takes a buffer (fillRoom), writes into it and hands it
// over (submit). With every buffer held, the loop asks to be woken
// (wakeLoopWhenFreed) and waits for wakeFd to become readable instead of the
// socket's write event, which would fire at once on a writable socket. A
// send error is kept; whatever the thread holds is then dropped.
class SocketSender {
public:
    // fd is not owned and must outlive the sender. name is given to the
    // thread (at most 15 characters are kept).
    SocketSender(int fd, size_t buffers, size_t buffer_bytes, const std::string& name);
    ~SocketSender();  // abandons what is held (stop)

    SocketSender(const SocketSender&) = delete;
    SocketSender& operator=(const SocketSender&) = delete;

    // False when the thread or its wake descriptor could not be made.
    bool isRunning() const { return m_running; }
    // Becomes readable as wakeLoopWhenFreed asked, or on a send error;
    // drainWake empties it.
    int wakeFd() const { return m_wake_fd; }
    void drainWake();

    // The buffer being filled: room left in it, at least one byte, or
    // nullptr when every buffer is held by the thread.
    char* fillRoom(size_t* room);
    // len bytes were written at fillRoom's pointer.
    void filled(size_t len);
    // Hands the buffer being filled to the thread, if it holds any bytes.
    void submit();

    // Bytes being filled, not yet handed over.
    size_t filling() const { return m_fill_len; }
    // Bytes handed over and not yet sent.
    size_t held() const;
    // The errno of the first failed send, 0 while none failed.
    int error() const;

    // Asks the thread to write wakeFd once half the buffers are free, or
    // all it held has left, or a send failed; false when it holds nothing,
    // so that nothing will come.
    bool wakeLoopWhenFreed();

    // Waits until every byte handed over was sent, at most timeout_ms; true
    // when all went.
    bool finish(unsigned int timeout_ms);
    // Ends the thread at once; bytes not yet sent are dropped.
    void stop();

private:
    void run();
    // Sends the queued buffers; false on a send error or when stopped.
    bool sendQueued(std::unique_lock<std::mutex>& lock);
    // Waits until the socket takes bytes or the sender is stopped, in
    // bounded steps.
    bool waitWritable();
    void wakeLoop();

    struct Buffer {
        std::vector<char> bytes;
        size_t len = 0;
    };

    const int m_fd;
    const size_t m_buffer_bytes;
    int m_wake_fd = -1;  // the thread to the loop
    int m_stop_fd = -1;  // the loop to the thread, ends a poll at once
    bool m_running = false;

    std::vector<Buffer> m_buffers;
    Buffer* m_fill = nullptr;  // loop thread only
    size_t m_fill_len = 0;     // loop thread only

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Buffer*> m_free;
    std::deque<Buffer*> m_queue;  // in order; the front is being sent
    size_t m_front_sent = 0;      // bytes of the front already sent
    size_t m_held = 0;
    int m_error = 0;
    bool m_stopping = false;
    bool m_loop_waits = false;
    std::thread m_thread;
};

} // namespace qelt
