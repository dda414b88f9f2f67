/*
 * Opens blocking TCP sockets on the IPv4 loopback address for tests: a listener on a port the
 * kernel picks, a client connected to a given port, and a loop that writes a whole string.
 * Listener and TcpPair wrap these in objects whose destructors close the descriptors they hold.
 * TcpPair connects, accepts the connection and then closes its listener, so only the two ends stay
 * open. PortHold binds sockets without listening, which keeps ports taken until release or
 * destruction.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace qm_test {

namespace {

void setBufferSizes(int fd, int size)
{
    if (size <= 0)
        return;
    // Set before bind and connect so the handshake already uses these sizes; a refused setsockopt
    // is ignored and the kernel default stays.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

} // namespace

int listenLoopback(int& port, int backlog, int socket_buffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setBufferSizes(fd, socket_buffer);
    // Port 0 lets the kernel choose a free port; getsockname below reads the chosen one back into
    // addr.
    sockaddr_in addr = loopbackAddress(0);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // close may overwrite errno, so the error of the failing bind, listen or getsockname is
        // kept for the caller.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

int connectLoopback(int port, int socket_buffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setBufferSizes(fd, socket_buffer);
    const sockaddr_in addr = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 makes no progress and would loop forever, so it counts as failure, as does
        // any error other than EINTR.
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

Listener::Listener(int backlog)
{
    m_fd = listenLoopback(m_port, backlog);
    if (m_fd < 0)
        throw std::runtime_error("listen on loopback failed");
}

Listener::~Listener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Listener::accept()
{
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

TcpPair::TcpPair(int socket_buffer)
{
    int port = 0;
    const int listener = listenLoopback(port, 1, socket_buffer);
    if (listener < 0)
        throw std::runtime_error("listen on loopback failed");
    client = connectLoopback(port, socket_buffer);
    // Accept runs only after a successful connect, when the connection already waits in the
    // listener's one-slot queue.
    if (client >= 0)
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    // The listener is closed before either throw, and a failed accept also closes the client, so
    // no descriptor stays open.
    if (client < 0)
        throw std::runtime_error("loopback connect failed");
    if (server < 0) {
        ::close(client);
        throw std::runtime_error("loopback accept failed");
    }
}

TcpPair::~TcpPair()
{
    if (client >= 0)
        ::close(client);
    if (server >= 0)
        ::close(server);
}

PortHold::~PortHold()
{
    release();
}

bool PortHold::hold(unsigned port)
{
    if (port == 0 || port > 65535)
        return false;
    // With IPV6_V6ONLY off, an IPv6 socket on the wildcard address takes the port for IPv4 and
    // IPv6 alike.
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The server's closed connections may linger in TIME_WAIT on the port.
    int on = 1;
    int off = 0;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    addr.sin6_port = htons(static_cast<uint16_t>(port));
    // bind still fails when another live socket has the port, and hold then returns false.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    // Bound: no longer shared with another socket that asks to reuse it
    // (another test's server on a port it counts from its own).
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
    // The socket stays open and never listens, until release closes it.
    m_fds.push_back(fd);
    return true;
}

void PortHold::release()
{
    for (int fd : m_fds)
        ::close(fd);
    // Cleared so that a second release, or the destructor after one, does not close the same
    // numbers again.
    m_fds.clear();
}

} // namespace qm_test
