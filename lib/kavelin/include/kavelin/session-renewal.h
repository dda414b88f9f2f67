#pragma once

#include <cstdint>

// What the task store knows of a peer's current session with the other end.
struct PeerSession {
    // Which session of the store's it is; 0: the peer has no seeds.
    uint64_t session = 0;
    // Transfer seeds of the session the other end answered.
    uint64_t answered = 0;
    // Sent seeds it closed on before answering, since its last answer.
    uint64_t refused_since_answer = 0;
    // Asked over the control channel: times the other end said it holds
    // this session, and whether it said it lost it.
    uint64_t held_said = 0;
    bool lost_said = false;
    // Seeds answered after its latest word that it holds the session: the
    // data side worked again since.
    uint64_t answered_since_held = 0;
};

// What a reset of a peer knows of the other end's former session.
enum class FormerSession {
    // It may still hold the session's uploads under their tokens: a session
    // it kept, or carried over to a new one of the same user.
    MAYBE_HELD,
    // It refused the session's seed: it holds nothing of that session, and
    // the uploads begin again from byte 0.
    REFUSED,
};

// When a peer asks whether the other end still holds its session. Two ends
// share a session seed from which both draw the same transfer seeds; when
// the other end lost the session, no data connection can work again until
// both draw from a new seed, which only a login over the control channel
// gives. A close before any answer is no proof of that: a proxy that cannot
// reach the server closes the same way. So when every seed is closed on,
// the peer asks its owner to look over the control channel: the owner says
// the session is held (the closes were the link's) or, only when the other
// end refuses its seed there, makes a new one. Asks are bounded: a back-off
// between them, and none after kMostAsksUnanswered in a row that neither a
// data connection nor the control channel answered, until one does.
class SessionRenewal {
public:
    // A round of a connection of each use. A proxy that closes while its
    // server is away looks the same; the waits bound what it costs.
    static constexpr uint64_t kRefusalsBeforeAsking = 3;
    // Between asks: doubled after each up to the cap. A seed's answer does
    // not shorten them (a proxy's outage with moments of link answers some
    // seeds between its closes); a stretch this long with no seed closed
    // on does: the link worked, and closes after it are a new matter (a
    // server that restarted and lost the session), not the old outage's.
    // The server's word that it holds the session answers the closes before
    // it and leaves the wait as it grew: through an outage whose every ask
    // is answered so, the asks keep their back-off (see
    // kWaitAfterHeldSeconds for what ends it early).
    static constexpr uint32_t kFirstWaitSeconds = 10;
    static constexpr uint32_t kMaxWaitSeconds = 120;
    static constexpr uint32_t kQuietSeconds = 10;
    // After the server's word that it holds the session, a data connection
    // answered shows that the outage the word answered is over: closes
    // from then on (the data side restarted alone, losing the session) are
    // asked about within this of that answer. Once until the link has a
    // quiet stretch or a new session begins: in a flapping outage that ask
    // is answered "held" as well, and the back-off goes on from there. A
    // whole restart is learnt by the owner itself, its control connections
    // ending with the server's run.
    static constexpr uint32_t kWaitAfterHeldSeconds = 5;
    static constexpr uint32_t kMostAsksUnanswered = 4;

    // Looks at the peer's session at now (seconds of the peer's clock).
    // True when a new session is to be asked for now; the caller asks and
    // then calls asked().
    bool due(const PeerSession& session, uint32_t now);
    void asked(uint32_t now);
    // A session other than the one last seen began since the last look
    // (a renewal or a login): true once per new session.
    bool takeNewSession()
    {
        const bool began = m_new_session;
        m_new_session = false;
        return began;
    }
    // Asks made since the other end last answered.
    uint32_t asksUnanswered() const { return m_asks; }

private:
    uint64_t m_session = 0;         // the session last seen
    uint64_t m_answered = 0;        // its answered seeds at the last look
    uint64_t m_held_said = 0;       // the owner's word that it is held, at the last look
    // A word heard whose answered connection would end the wait early, and
    // whether that cut was taken since the last quiet stretch or session.
    bool m_word_awaits_link = false;
    bool m_cut_taken = false;
    bool m_new_session = false;
    uint32_t m_asks = 0;
    uint32_t m_wait = 0;            // seconds from the last ask to the next
    uint32_t m_next_ask = 0;
    uint32_t m_last_ask = 0;
    // No seed closed on before its answer since m_quiet_since.
    bool m_quiet = false;
    uint32_t m_quiet_since = 0;
    bool m_gave_up_logged = false;
};
