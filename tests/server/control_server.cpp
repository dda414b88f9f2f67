/*
 * The control side of a test file server: Start binds a TCP listener and a wake pipe, and
 * AcceptLoop, on its own thread, accepts connections and runs each one as a ControlSession on a
 * thread tracked in m_sessions. Sessions reach the shared state through the private methods, and
 * m_mutex guards the fault rules, login seeds, recorded requests and registered sockets. Stop sets
 * m_stopping, shuts every registered socket and writes a byte to the wake pipe, then joins every
 * thread and closes the descriptors. Hold and Pause wait on m_stop_cv, which both Stop and
 * ReleaseHeldAnswers notify.
 */
#include "control_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "control_session.h"
#include "log.h"

namespace test_server {

// Faults from the configuration become the starting rules; a later entry for the same action
// overwrites an earlier one.
ControlServer::ControlServer(ServerConfig config) : m_config(std::move(config)), m_shares(m_config.shares), m_bind_port(m_config.port)
{
    for (const ActionFault& fault : m_config.faults)
        m_faults[fault.action] = fault.fault;
}

ControlServer::~ControlServer()
{
    Stop();
}

int ControlServer::Start(std::string& error)
{
    bool v6 = m_config.listen_ip.find(':') != std::string::npos;
    sockaddr_storage address{};
    socklen_t length;
    if (v6) {
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(m_bind_port));
        if (inet_pton(AF_INET6, m_config.listen_ip.c_str(), &in6->sin6_addr) != 1) {
            error = "bad listen address " + m_config.listen_ip;
            return -1;
        }
        length = sizeof(sockaddr_in6);
    } else {
        sockaddr_in* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<uint16_t>(m_bind_port));
        if (inet_pton(AF_INET, m_config.listen_ip.c_str(), &in4->sin_addr) != 1) {
            error = "bad listen address " + m_config.listen_ip;
            return -1;
        }
        length = sizeof(sockaddr_in);
    }
    m_listen_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    // The chain stops at the first failing call; Stop then closes whatever was already opened.
    // getsockname reads back the bound port, which the kernel picks when the configured port is 0.
    if (m_listen_fd < 0 || ::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listen_fd, 64) != 0 || ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake_pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot listen: ") + std::strerror(errno);
        Stop();
        return -1;
    }
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    // Keeping the port that was actually bound makes Restart listen on the same port again, even
    // when the configured port was 0.
    m_bind_port = m_port;
    // The accept thread starts only after the listener and the wake pipe both exist, since it
    // polls both.
    m_accept_thread = std::thread(&ControlServer::AcceptLoop, this);
    return 0;
}

int ControlServer::Restart(std::string& error)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stop leaves m_stopping true; without resetting it, RegisterSocket would refuse every new
        // connection.
        m_stopping = false;
        m_open_sockets.clear();
        // A restarted server has forgotten every session.
        m_seeds.clear();
    }
    return Start(error);
}

// Stop can run twice, e.g. once from a test and once from the destructor: joinable is checked,
// m_sessions is emptied and each descriptor is reset to -1.
void ControlServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Wakes sessions blocked in a read; each closes its own descriptor.
        for (int fd : m_open_sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stop_cv.notify_all();
    // The byte makes the wake pipe readable, which ends the accept thread's poll and any
    // WaitBeforeAccepting back-off.
    if (m_wake_pipe[1] >= 0) {
        char byte = 0;
        ssize_t ignored = ::write(m_wake_pipe[1], &byte, 1);
        (void)ignored;
    }
    if (m_accept_thread.joinable())
        m_accept_thread.join();
    // Sessions have already been woken, either by the shutdown above or by m_stop_cv when they are
    // in Hold or Pause, so these joins return.
    for (auto& session : m_sessions)
        session->thread.join();
    m_sessions.clear();
    // Descriptors are closed only after the threads that poll them have been joined.
    for (int* fd : {&m_listen_fd, &m_wake_pipe[0], &m_wake_pipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ControlServer::AcceptLoop()
{
    // Out of descriptors or memory, accept fails at once again and again:
    // the loop waits, longer each time, instead of spinning.
    const int kFirstWaitMs = 10;
    const int kLongestWaitMs = 1000;
    int wait_ms = kFirstWaitMs;
    for (;;) {
        pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before accept, so a stop wins even when a connection is also
        // waiting.
        if (fds[1].revents)
            return;
        int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == ECONNABORTED)
                continue;
            ReapFinishedSessions();
            // A warning is logged only when the throttle returns a nonzero count of failures.
            if (const uint64_t count = m_accept_log.count(EngineClock().now()))
                QM_LOG(Logger::L_WARNING, "test_server",
                       L"[WARNING] control-server(%d): cannot accept a control connection (%llu time(s)): %s\n",
                       static_cast<unsigned long long>(count), std::strerror(error));
            if (!WaitBeforeAccepting(wait_ms))
                return;
            // Back-off after repeated failures: 10, 20, 40 and so on up to 640, then 1000 ms each
            // time; one successful accept resets it to 10.
            wait_ms = std::min(wait_ms * 2, kLongestWaitMs);
            continue;
        }
        wait_ms = kFirstWaitMs;
        ReapFinishedSessions();
        MakeRoomForOneMore();
        // RegisterSocket refuses once stopping has begun, so the new connection is closed and the
        // loop ends.
        if (!RegisterSocket(fd)) {
            ::close(fd);
            return;
        }
        ++m_connections;
        // The lambda keeps a raw pointer to its SessionThread; this holds because only the accept
        // thread and Stop erase entries, and they do so only after a join.
        m_sessions.emplace_back(new SessionThread);
        SessionThread* session = m_sessions.back().get();
        session->fd = fd;
        session->thread = std::thread([this, fd, session] {
            ControlSession(*this, fd, session->activity).Run();
            // done is set only after the temporary ControlSession has been destroyed, so its
            // socket is already unregistered when ReapFinishedSessions sees it.
            session->done = true;
        });
    }
}

void ControlServer::MakeRoomForOneMore()
{
    SessionThread* first = nullptr;
    size_t waiting = 0;
    for (auto& session : m_sessions) {
        // Only live sessions that are not logged in and not already chosen count toward
        // kMaxNotLoggedIn.
        if (session->done || session->closed_for_room || session->activity.logged_in)
            continue;
        ++waiting;
        // The list is in the order of acceptance: the first silent one, or
        // else the first one.
        if (!first || (first->activity.spoke && !session->activity.spoke))
            first = session.get();
    }
    // The new connection is not in the list yet: with 64 waiting, one is closed so that 64 remain
    // after it is added; with 63 waiting, nothing happens.
    if (waiting < kMaxNotLoggedIn || !first)
        return;
    {
        // Under the lock: the session forgets its descriptor before closing
        // it, so a reused one is never shut.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The descriptor is shut only if the session has not yet unregistered it.
        if (m_open_sockets.count(first->fd))
            ::shutdown(first->fd, SHUT_RDWR);
    }
    // Marking the session keeps it from being counted or picked again before its thread ends.
    first->closed_for_room = true;
    if (const uint64_t count = m_crowded_log.count(EngineClock().now()))
        QM_LOG(Logger::L_WARNING, "test_server",
               L"[WARNING] control-server(%d): %llu control connection(s) closed unauthenticated to make room (%zu "
               L"open)\n",
               static_cast<unsigned long long>(count), waiting);
}

bool ControlServer::WaitBeforeAccepting(int ms)
{
    pollfd wake = {m_wake_pipe[0], POLLIN, 0};
    // A timeout (0) means keep going; a readable wake pipe or a poll error returns false.
    return ::poll(&wake, 1, ms) == 0;
}

size_t ControlServer::OpenSessions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open_sockets.size();
}

size_t ControlServer::RecordedActions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_request_counts.size();
}

void ControlServer::ReapFinishedSessions()
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void ControlServer::ReleaseHeldAnswers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_release_generation;
    }
    m_stop_cv.notify_all();
}

uint64_t ControlServer::ReleaseGeneration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_release_generation;
}

bool ControlServer::Hold(uint64_t since)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate returns at once if ReleaseHeldAnswers ran after the session read `since`,
    // which Run does before recording the request.
    m_stop_cv.wait(lock, [&] { return m_stopping || m_release_generation != since; });
    return !m_stopping;
}

uint32_t ControlServer::TakeHoldTurn(const std::string& action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts start at 1 and restart after SetFault or ClearFaults erases the entry, so a HOLD with
    // count 3 holds only the third request.
    return ++m_hold_turns[action];
}

bool ControlServer::RegisterSocket(int fd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return false;
    m_open_sockets.insert(fd);
    return true;
}

void ControlServer::UnregisterSocket(int fd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open_sockets.erase(fd);
}

void ControlServer::SetFault(const std::string& action, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[action] = fault;
    // Dropping the path filter makes the fault apply to every request of the action.
    m_fault_paths.erase(action);
    m_hold_turns.erase(action);
}

void ControlServer::SetFault(const std::string& action, const Fault& fault, const std::string& only_path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[action] = fault;
    m_fault_paths[action] = only_path;
    m_hold_turns.erase(action);
}

void ControlServer::SetPassword(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed_passwords[user] = password;
}

std::string ControlServer::PasswordOf(const Account& account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto changed = m_changed_passwords.find(account.name);
    return changed == m_changed_passwords.end() ? account.password : changed->second;
}

void ControlServer::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_fault_paths.clear();
    m_hold_turns.clear();
}

Fault ControlServer::FaultFor(const std::string& action, const PObject& request) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_faults.find(action);
    if (it == m_faults.end())
        return Fault();
    auto path = m_fault_paths.find(action);
    // With a path filter, a request whose "path" is missing, not a string or different gets no
    // fault.
    if (path != m_fault_paths.end() &&
        !(request.isMap() && request.hasMember("path") && request["path"].isString() &&
          request["path"].asString() == path->second))
        return Fault();
    return it->second;
}

Fault ControlServer::FaultFor(const std::string& action) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_faults.find(action);
    return it == m_faults.end() ? Fault() : it->second;
}

void ControlServer::RecordRequest(const std::string& action, const PObject& request)
{
    if (!m_config.record_requests)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once 256 action names are recorded, new names are ignored, while names already recorded keep
    // updating.
    if (m_request_counts.size() >= kMaxRecordedActions && !m_request_counts.count(action))
        return;
    m_last_requests[action] = request;
    ++m_request_counts[action];
}

void ControlServer::NoteUnreadable(int rc)
{
    uint64_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The throttle is read under the mutex because many session threads call this at once; the
        // log line is written after the lock is released.
        count = m_unreadable_log.count(EngineClock().now());
    }
    if (count != 0)
        QM_LOG(Logger::L_WARNING, "test_server",
               L"[WARNING] control-server(%d): %llu control connection(s) ended on a message the server could not "
               L"read (the last: error %d)\n",
               static_cast<unsigned long long>(count), rc);
}

PObject ControlServer::LastRequest(const std::string& action) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_last_requests.find(action);
    return it == m_last_requests.end() ? PObject() : it->second;
}

int ControlServer::RequestCount(const std::string& action) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_request_counts.find(action);
    return it == m_request_counts.end() ? 0 : it->second;
}

ControlServer::SessionStart ControlServer::LastSessionStart() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last_session_start;
}

uint64_t ControlServer::IssueSeed(const std::string& user, const PObject& request)
{
    // Each thread has its own generator, seeded once from random_device.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    uint64_t seed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        do {
            seed = generator();
        } while (seed == 0 || m_seeds.count(seed));
        m_seeds[seed] = user;
        if (m_config.record_requests)
            m_last_session_start = {seed, request};
    }
    // The callbacks run outside the lock; when both are set, on_user_session_seed is chosen.
    if (m_config.on_user_session_seed)
        m_config.on_user_session_seed(seed, user, request["agent"]["hostname"].asString());
    else if (m_config.on_session_seed)
        m_config.on_session_seed(seed);
    return seed;
}

void ControlServer::EndSeed(uint64_t seed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unknown or already ended seed returns early, so on_session_end fires at most once per
        // issued seed.
        if (m_seeds.erase(seed) == 0)
            return;
    }
    if (m_config.on_session_end)
        m_config.on_session_end(seed);
}

bool ControlServer::SeedBelongsTo(uint64_t seed, const std::string& user) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seeds.find(seed);
    return it != m_seeds.end() && it->second == user;
}

bool ControlServer::Pause(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, true when stopping, so Pause returns false then;
    // after a full wait with no stop it returns true.
    return !m_stop_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

}  // namespace test_server
