#pragma once
// Bytes on the wire of transfers whose two ends both run in this process:
// every TCP socket the process holds counts what its kernel received
// (TCP_INFO), so a snapshot before and after a transfer on open connections
// gives what crossed loopback, each byte once.
#include <cstdint>
#include <map>

struct SocketBytes {
    // Bytes received so far, by socket inode (a descriptor number may be
    // reused for another socket).
    std::map<unsigned long, uint64_t> received;
};

SocketBytes takeSocketBytes();
// What the sockets open at both snapshots received between them.
uint64_t socketBytesBetween(const SocketBytes& before, const SocketBytes& after);
