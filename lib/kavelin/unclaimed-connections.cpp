/*
 * Holds accepted TcpTransfer connections that no user has claimed yet, owning and deleting each
 * one until claim hands it out. Arrivals keep their order in one sequence, and a map from socket
 * to the entry's place in it gives lookup by socket; every change updates both together. makeRoom
 * keeps the count under kMax, first by sweeping aborted connections and then by closing one live
 * one.
 */
#include "kavelin/unclaimed-connections.h"

#include "kavelin/tcp-transfer.h"

const size_t UnclaimedConnections::kMax = 256;

UnclaimedConnections::~UnclaimedConnections()
{
    clear();
}

void UnclaimedConnections::clear()
{
    for (TcpTransfer* transfer : m_arrivals)
        delete transfer;
    m_arrivals.clear();
    m_by_socket.clear();
}

void UnclaimedConnections::add(TcpTransfer* transfer)
{
    const cross::socket_t socket = transfer->getSocket();
    // A socket number reused after a close replaces the stale entry, which is deleted, so no
    // socket ever has two entries.
    auto former = m_by_socket.find(socket);
    if (former != m_by_socket.end())
        destroy(former);
    m_arrivals.push_back(transfer);
    m_by_socket.emplace(socket, std::prev(m_arrivals.end()));
}

TcpTransfer* UnclaimedConnections::claim(cross::socket_t socket)
{
    auto entry = m_by_socket.find(socket);
    if (entry == m_by_socket.end())
        return nullptr;
    TcpTransfer* transfer = *entry->second;
    m_arrivals.erase(entry->second);
    m_by_socket.erase(entry);
    return transfer;
}

void UnclaimedConnections::destroy(std::map<cross::socket_t, Arrivals::iterator>::iterator entry)
{
    delete *entry->second;
    m_arrivals.erase(entry->second);
    m_by_socket.erase(entry);
}

void UnclaimedConnections::sweepAborted()
{
    // The post-increment moves past the entry before destroy erases it, so the loop iterator stays
    // valid.
    for (auto it = m_by_socket.begin(); it != m_by_socket.end();) {
        if ((*it->second)->isAborted())
            destroy(it++);
        else
            ++it;
    }
}

// Returns true only when a live connection was closed. It returns false when under kMax, or when
// the sweep alone freed room: 256 held with one aborted leaves 255.
bool UnclaimedConnections::makeRoom()
{
    if (m_by_socket.size() < kMax)
        return false;
    sweepAborted();
    return m_by_socket.size() >= kMax && closeOne();
}

bool UnclaimedConnections::closeOne()
{
    TcpTransfer* oldest = nullptr;
    TcpTransfer* oldest_silent = nullptr;
    // Arrivals run oldest first. The first live one is the fallback, and the first live one that
    // has received no bytes is preferred and ends the search.
    for (TcpTransfer* transfer : m_arrivals) {
        if (transfer->isAborted())
            continue;
        if (!oldest)
            oldest = transfer;
        if (transfer->receivedBytes() == 0) {
            oldest_silent = transfer;
            break;
        }
    }
    TcpTransfer* chosen = oldest_silent ? oldest_silent : oldest;
    if (!chosen)
        return false;
    const auto entry = m_by_socket.find(chosen->getSocket());
    if (entry == m_by_socket.end())
        return false;
    destroy(entry);
    return true;
}
