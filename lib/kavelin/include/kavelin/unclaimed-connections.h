#pragma once

#include <cstddef>
#include <list>
#include <map>

#include "file-op-ex.h"

class TcpTransfer;

// The serving engine's accepted data connections that no transfer seed has
// claimed yet, in the order they came. Anyone who reaches the data port can
// open them and hold them silent, so their number is bounded: room for a
// newcomer beyond kMax, or for one the descriptors ran out for, is made by
// closing the oldest that has sent nothing, or else the oldest. Owns them;
// used on the service thread, outside their own callbacks.
class UnclaimedConnections {
public:
    // A client opens three at once and each is claimed within a round trip;
    // a burst of many clients' fits in the listener's queue twice over.
    static const size_t kMax;

    UnclaimedConnections() = default;
    ~UnclaimedConnections();
    UnclaimedConnections(const UnclaimedConnections&) = delete;
    UnclaimedConnections& operator=(const UnclaimedConnections&) = delete;

    // Under its socket; a former one there (aborted, its descriptor reused)
    // goes.
    void add(TcpTransfer* transfer);
    bool holds(cross::socket_t socket) const { return m_by_socket.count(socket) != 0; }
    // Hands the one under socket over to its peer; null when there is none.
    TcpTransfer* claim(cross::socket_t socket);
    // Destroys every one (before the loop's base goes).
    void clear();
    // Destroys those that were aborted.
    void sweepAborted();
    // With kMax held: the aborted go, and if none was, one open is closed.
    // True when an open one was closed.
    bool makeRoom();
    // Closes the oldest open one that has sent nothing, or else the oldest
    // open one; false when none is open.
    bool closeOne();
    // Held, aborted ones included.
    size_t size() const { return m_by_socket.size(); }
    // Each held one (aborted ones too) with its socket, in socket order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto& entry : m_by_socket)
            visit(entry.first, static_cast<const TcpTransfer&>(**entry.second));
    }

private:
    typedef std::list<TcpTransfer*> Arrivals;
    void destroy(std::map<cross::socket_t, Arrivals::iterator>::iterator entry);

    // Oldest first.
    Arrivals m_arrivals;
    std::map<cross::socket_t, Arrivals::iterator> m_by_socket;
};
