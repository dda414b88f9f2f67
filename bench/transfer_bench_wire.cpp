/*
 * Snapshots how many bytes each TCP socket of this process has received, by walking /proc/self/fd
 * and asking TCP_INFO, keyed by socket inode; socketBytesBetween adds up each socket's growth
 * between two snapshots.
 */
#include "transfer_bench_wire.h"

#include <dirent.h>
#include <stddef.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

SocketBytes takeSocketBytes()
{
    SocketBytes snapshot;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return snapshot;
    while (dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not whole numbers, such as "." and "..", and the descriptor the
        // directory stream itself holds.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        struct stat st;
        if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        tcp_info info{};
        socklen_t len = sizeof(info);
        // A shorter len means the kernel's tcp_info ends before tcpi_bytes_received, so such
        // sockets are skipped.
        if (::getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
            len < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
            continue;
        snapshot.received[static_cast<unsigned long>(st.st_ino)] = info.tcpi_bytes_received;
    }
    ::closedir(fds);
    return snapshot;
}

uint64_t socketBytesBetween(const SocketBytes& before, const SocketBytes& after)
{
    uint64_t total = 0;
    for (const auto& socket : after.received) {
        const auto earlier = before.received.find(socket.first);
        // Sockets missing from the first snapshot, or whose count went down, add nothing.
        if (earlier != before.received.end() && socket.second >= earlier->second)
            total += socket.second - earlier->second;
    }
    return total;
}
