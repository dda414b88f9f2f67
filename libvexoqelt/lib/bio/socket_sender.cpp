#include "bio/socket_sender.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace qelt {

namespace {

// How long one wait of the thread lasts at most before it looks at its stop
// flag again; a stop also ends a wait at once through the stop descriptor.
const int kPollStepMs = 200;
const auto kIdleStep = std::chrono::seconds(1);

// Buffers sent in one sendmsg at most.
const size_t kMaxIov = 8;

} // namespace

SocketSender::SocketSender(int fd, size_t buffers, size_t buffer_bytes, const std::string& name)
    : m_fd(fd), m_buffer_bytes(buffer_bytes > 0 ? buffer_bytes : 1), m_buffers(buffers > 0 ? buffers : 1)
{
    for (Buffer& b : m_buffers) {
        b.bytes.resize(m_buffer_bytes);
        m_free.push_back(&b);
    }
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake_fd < 0 || m_stop_fd < 0)
        return;
    try {
        m_thread = std::thread(&SocketSender::run, this);
    } catch (const std::system_error&) {
        return;
    }
    // Named so that whoever measures counts it with its end's threads.
    pthread_setname_np(m_thread.native_handle(), name.substr(0, 15).c_str());
    m_running = true;
}

SocketSender::~SocketSender()
{
    stop();
    if (m_wake_fd >= 0)
        ::close(m_wake_fd);
    if (m_stop_fd >= 0)
        ::close(m_stop_fd);
}

void SocketSender::drainWake()
{
    uint64_t count = 0;
    while (::read(m_wake_fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count))) {
    }
}

char* SocketSender::fillRoom(size_t* room)
{
    if (m_fill && m_fill_len == m_buffer_bytes)
        submit();
    if (!m_fill) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_free.empty())
            return nullptr;
        m_fill = m_free.back();
        m_free.pop_back();
        m_fill_len = 0;
    }
    *room = m_buffer_bytes - m_fill_len;
    return m_fill->bytes.data() + m_fill_len;
}

void SocketSender::filled(size_t len)
{
    m_fill_len += len;
}

void SocketSender::submit()
{
    if (!m_fill || m_fill_len == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fill->len = m_fill_len;
        m_queue.push_back(m_fill);
        m_held += m_fill_len;
    }
    m_fill = nullptr;
    m_fill_len = 0;
    m_changed.notify_all();
}

size_t SocketSender::held() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_held;
}

int SocketSender::error() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

bool SocketSender::wakeLoopWhenFreed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_error != 0 || m_queue.empty() || !m_running)
        return false;
    m_loop_waits = true;
    return true;
}

bool SocketSender::finish(unsigned int timeout_ms)
{
    submit();
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_running)
        return m_queue.empty();
    const bool done = m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                         [this] { return m_queue.empty() || m_error != 0 || m_stopping; });
    return done && m_queue.empty() && m_error == 0;
}

void SocketSender::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_stop_fd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_stop_fd, &one, sizeof(one));
    }
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void SocketSender::wakeLoop()
{
    const uint64_t one = 1;
    (void)!::write(m_wake_fd, &one, sizeof(one));
}

bool SocketSender::waitWritable()
{
    pollfd fds[2];
    fds[0].fd = m_fd;
    fds[0].events = POLLOUT;
    fds[1].fd = m_stop_fd;
    fds[1].events = POLLIN;
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int r = ::poll(fds, 2, kPollStepMs);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return false;
        }
        if (r < 0 && errno != EINTR)
            return true;  // the next send tells what is wrong
        // Writable, or the peer is gone (POLLERR/POLLHUP): the send says.
        if (r > 0 && fds[0].revents != 0)
            return true;
    }
}

bool SocketSender::sendQueued(std::unique_lock<std::mutex>& lock)
{
    iovec parts[kMaxIov];
    size_t count = 0;
    size_t offset = m_front_sent;
    for (Buffer* b : m_queue) {
        if (count == kMaxIov)
            break;
        parts[count].iov_base = b->bytes.data() + offset;
        parts[count].iov_len = b->len - offset;
        offset = 0;
        ++count;
    }
    lock.unlock();
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    const ssize_t r = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    const int e = errno;
    if (r < 0 && (e == EAGAIN || e == EWOULDBLOCK || e == EINTR)) {
        const bool go_on = e == EINTR || waitWritable();
        lock.lock();
        return go_on;
    }
    lock.lock();
    bool freed = false;
    if (r < 0) {
        // Kept for the loop's next write; what is held can never follow.
        m_error = e != 0 ? e : EIO;
        for (Buffer* b : m_queue)
            m_free.push_back(b);
        m_queue.clear();
        m_front_sent = 0;
        // m_held stays: those bytes never left, and whoever asks what waits
        // must not take the connection for flushed.
        m_loop_waits = false;
        wakeLoop();
        m_changed.notify_all();
        return false;
    }
    size_t left = static_cast<size_t>(r);
    m_held -= left;
    while (left > 0 && !m_queue.empty()) {
        Buffer* front = m_queue.front();
        const size_t rest = front->len - m_front_sent;
        if (left < rest) {
            m_front_sent += left;
            break;
        }
        left -= rest;
        m_front_sent = 0;
        m_queue.pop_front();
        m_free.push_back(front);
        freed = true;
    }
    if (freed) {
        // A waiting loop is woken once half the buffers are free (or all
        // its bytes have left): one wake-up per freed buffer would cost it
        // more than the sends it no longer makes.
        if (m_loop_waits && (m_free.size() * 2 >= m_buffers.size() || m_queue.empty())) {
            m_loop_waits = false;
            wakeLoop();
        }
        m_changed.notify_all();
    }
    return true;
}

void SocketSender::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        if (m_queue.empty() || m_error != 0) {
            m_changed.wait_for(lock, kIdleStep);
            continue;
        }
        if (!sendQueued(lock) && m_error != 0)
            continue;
    }
}

} // namespace qelt
