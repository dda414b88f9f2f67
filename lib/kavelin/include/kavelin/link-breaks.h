#pragma once

#include <cstdint>

// A link that lets every data connection of a peer through its handshake and
// then breaks it, before a step of file bytes (TaskLifecycle::
// kMinRetryProgress) reaches a receiver: a middlebox that cuts each
// connection a little way in. Such breaks are the link's, not the tasks'
// (they count against no task); what they cost is the peer's reconnecting,
// so each round of them makes the next wait, growing, and a step of file
// bytes on any connection of the peer starts the waits over. Times are the
// peer's whole seconds.
class LinkBreaks {
public:
    // The first wait, doubled after each further round up to the cap. The
    // cap keeps a link that became good carrying again within some 10 s, as
    // the connect back-off does after an outage; a peer without a working
    // data connection for 60 s counts as lost, so it stays far below that.
    static constexpr uint32_t kFirstWaitSeconds = 1;
    static constexpr uint32_t kMostWaitSeconds = 8;

    // One tick of the peer. steps: the retry steps of file bytes its data
    // connections have carried so far; broke: its sending or receiving
    // connections that had worked, ended since the last tick by the link or
    // the far end, while it had tasks to move. Connections that break while
    // the wait of their own round runs are of that round.
    void noteTick(uint64_t steps, uint64_t broke, uint32_t now);
    // Seconds new data connections still wait; 0 when they may be opened.
    uint32_t waitLeft(uint32_t now) const { return m_until > now ? m_until - now : 0; }
    // Rounds in a row that broke without a step; 0 once a step moved.
    uint32_t rounds() const { return m_rounds; }

private:
    uint64_t m_steps = 0;
    uint32_t m_rounds = 0;
    uint32_t m_wait = 0;
    uint32_t m_until = 0;
};
