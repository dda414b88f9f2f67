/*
 * Small socket steps that the tests' relays share: a steady microsecond clock, non-blocking mode,
 * buffer sizes, and two ways to close, one that sends a reset and one that sends an orderly end.
 */
#include "support/relay_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace qm_test {

uint64_t steadyNowUs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void setSocketBuffers(int fd, int bytes)
{
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

void closeWithReset(int fd)
{
    if (fd < 0)
        return;
    // Linger on with a zero timeout makes close drop unsent data and send RST.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    close(fd);
}

void closeCleanly(int fd)
{
    if (fd < 0)
        return;
    char unread[16 * 1024];
    // Drains what is queued without blocking; the loop stops at end of stream, an error, or an
    // empty queue.
    while (recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0) {
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}

bool wouldBlock(int error)
{
    // EINTR is counted in as well, because an interrupted call can be tried again just like one
    // that would block.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace qm_test
