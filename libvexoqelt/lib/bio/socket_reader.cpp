#include "bio/socket_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qelt {

namespace {

// The thread takes the socket's bytes only into room of at least this much
// (or the whole ring if smaller): a recv per few kilobytes freed would cost
// more system calls than the owner saves.
const size_t kMinRoom = 64 * 1024;

// Every wait of the thread ends after this, to look at the stop flag again
// even if a wake-up was lost; a stop is seen at once through m_stop_fd.
const int kWaitMs = 500;

std::atomic<uint64_t> g_threads_started{0};

void drain(int fd)
{
    uint64_t count = 0;
    while (::read(fd, &count, sizeof(count)) > 0) {
    }
}

void signal(int fd)
{
    const uint64_t one = 1;
    // A full counter already wakes the reader of fd: nothing is lost.
    ssize_t r = ::write(fd, &one, sizeof(one));
    (void)r;
}

} // namespace

SocketReader::SocketReader(int fd, size_t capacity) : m_fd(fd), m_ring(std::max<size_t>(capacity, 1))
{
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stop_fd < 0 && m_wake_fd >= 0) {
        ::close(m_wake_fd);
        m_wake_fd = -1;
    }
}

SocketReader::~SocketReader()
{
    stop();
    if (m_wake_fd >= 0)
        ::close(m_wake_fd);
    if (m_stop_fd >= 0)
        ::close(m_stop_fd);
}

uint64_t SocketReader::threadsStarted()
{
    return g_threads_started.load();
}

bool SocketReader::start(const std::function<void(pthread_t)>& name_thread)
{
    if (!valid() || m_thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An end or failure not yet told stays the last thing the socket
        // said: nothing may be read past it.
        if (m_end || m_errno != 0)
            return false;
        m_active = true;
        // The owner found the socket empty before: it waits for the first
        // bytes the thread brings.
        m_owner_waits = true;
    }
    m_stop = false;
    drain(m_stop_fd);
    try {
        // The thread is named before it reads: it waits on the lock the
        // start holds.
        std::unique_lock<std::mutex> hold(m_lock);
        m_thread = std::thread([this] { run(); });
        if (name_thread)
            name_thread(m_thread.native_handle());
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_active = false;
        return false;
    }
    ++g_threads_started;
    return true;
}

void SocketReader::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    signal(m_stop_fd);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_room.notify_all();
    }
    m_thread.join();
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = false;
    m_owner_waits = false;
}

bool SocketReader::holdsInput() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_held > 0 || m_end || m_errno != 0;
}

bool SocketReader::reading() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

bool SocketReader::owns() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active || m_held > 0 || m_end || m_errno != 0;
}

bool SocketReader::awaitInput()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_held > 0 || m_end || m_errno != 0)
        return true;
    m_owner_waits = true;
    return false;
}

void SocketReader::clearWake()
{
    if (m_wake_fd >= 0)
        drain(m_wake_fd);
}

size_t SocketReader::take(std::unique_lock<std::mutex>& lock, char* data, size_t len)
{
    // Only the owner takes bytes, and the thread writes only outside the
    // held part: the copy runs without the lock, which the thread's next
    // recv would otherwise wait for.
    const size_t head = m_head;
    const size_t got = std::min(len, m_held);
    lock.unlock();
    const size_t first = std::min(got, m_ring.size() - head);
    std::memcpy(data, m_ring.data() + head, first);
    std::memcpy(data + first, m_ring.data(), got - first);
    lock.lock();
    m_held -= got;
    m_head = (head + got) % m_ring.size();
    return got;
}

void SocketReader::wakeOwnerLocked()
{
    m_owner_waits = false;
    signal(m_wake_fd);
}

long SocketReader::read(char* data, size_t len)
{
    if (len == 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_held == 0 && !m_active && !m_end && m_errno == 0) {
        lock.unlock();
        return static_cast<long>(::recv(m_fd, data, len, 0));
    }
    if (m_held > 0) {
        const size_t got = take(lock, data, len);
        // Short: the thread is to say when it has more.
        if (m_held == 0 && m_active)
            m_owner_waits = true;
        if (m_thread_waits && m_ring.size() - m_held >= std::min(kMinRoom, m_ring.size()))
            m_room.notify_one();
        return static_cast<long>(got);
    }
    if (m_end) {
        m_end = false;
        return 0;
    }
    if (m_errno != 0) {
        const int e = m_errno;
        m_errno = 0;
        errno = e;
        return -1;
    }
    m_owner_waits = true;
    errno = EAGAIN;
    return -1;
}

void SocketReader::waitReadable()
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop_fd, POLLIN, 0}};
    ::poll(fds, 2, kWaitMs);
}

void SocketReader::run()
{
    const size_t min_room = std::min(kMinRoom, m_ring.size());
    for (;;) {
        size_t at = 0;
        size_t room = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_stop && m_ring.size() - m_held < min_room) {
                m_thread_waits = true;
                m_room.wait_for(lock, std::chrono::milliseconds(kWaitMs));
            }
            m_thread_waits = false;
            if (m_stop)
                break;
            at = (m_head + m_held) % m_ring.size();
            room = std::min(m_ring.size() - m_held, m_ring.size() - at);
        }
        // Only the thread writes the free part of the ring, and the owner
        // reads only the held part: the copy needs no lock.
        const ssize_t r = ::recv(m_fd, m_ring.data() + at, room, 0);
        const int e = errno;
        if (r < 0 && e == EINTR)
            continue;
        if (r < 0 && (e == EAGAIN || e == EWOULDBLOCK)) {
            waitReadable();
            continue;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (r > 0) {
            m_held += static_cast<size_t>(r);
            if (m_owner_waits)
                wakeOwnerLocked();
            continue;
        }
        // The end or the failure is the last thing the socket says: kept
        // behind the bytes, and the thread ends.
        if (r == 0)
            m_end = true;
        else
            m_errno = e;
        m_active = false;
        wakeOwnerLocked();
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_active = false;
}

} // namespace qelt
