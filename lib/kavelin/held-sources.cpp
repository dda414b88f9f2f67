#include "kavelin/held-sources.h"

#include <unistd.h>

HeldSources::~HeldSources()
{
    for (const Held& held : m_held)
        ::close(held.fd);
}

void HeldSources::hold(uint64_t peer_id, token_t token, int fd, const struct stat& opened)
{
    if (fd < 0)
        return;
    // A token asked for again replaces what its first request opened.
    struct stat ignored;
    const int earlier = take(peer_id, token, ignored);
    if (earlier >= 0)
        ::close(earlier);
    if (m_held.size() >= kMaxHeld) {
        ::close(m_held.front().fd);
        m_held.pop_front();
    }
    m_held.push_back({peer_id, token, fd, opened});
}

int HeldSources::take(uint64_t peer_id, token_t token, struct stat& opened)
{
    // Sends come in the order asked: the task is nearly always near the front.
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->token != token || it->peer_id != peer_id)
            continue;
        const int fd = it->fd;
        opened = it->opened;
        m_held.erase(it);
        return fd;
    }
    return -1;
}

void HeldSources::dropPeer(uint64_t peer_id)
{
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->peer_id == peer_id) {
            ::close(it->fd);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}
