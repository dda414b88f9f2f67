// When a peer whose seeds the other end no longer holds asks for a new session.
#include "kavelin/session-renewal.h"

#include <algorithm>

#include "log.h"

namespace {

const char kComponent[] = "transfer_service_impl_debug";

} // namespace

bool SessionRenewal::due(const PeerSession& session, uint32_t now)
{
    if (session.session != m_session) {
        // A renewal, or the user's login; not the first look.
        m_new_session = m_session != 0 && session.session != 0;
        m_session = session.session;
        m_answered = 0;
        m_held_said = 0;
        // The asks and their back-off were about the former session: the
        // new one's wait starts at the first length from the last ask, so a
        // restart that lost it too is not asked about only after the wait
        // the former's outage built up (nor at once after that ask).
        m_asks = 0;
        m_wait = 0;
        if (m_last_ask != 0)
            m_next_ask = std::min(m_next_ask, m_last_ask + kFirstWaitSeconds);
        m_quiet = false;
        m_gave_up_logged = false;
        m_word_awaits_link = false;
        m_cut_taken = false;
    }
    if (session.session == 0)
        return false;
    if (session.held_said > m_held_said && !m_cut_taken)
        m_word_awaits_link = true;
    if (m_word_awaits_link && session.answered_since_held > 0) {
        // The data side worked after the word: closes from now on are not
        // the outage's the word answered, and a restart of the data side
        // that lost the session may follow at once.
        m_word_awaits_link = false;
        m_cut_taken = true;
        m_next_ask = std::min(m_next_ask, now + kWaitAfterHeldSeconds);
    }
    if (session.answered != m_answered || session.held_said != m_held_said) {
        // The other end holds this session: the count of asks starts over.
        m_answered = session.answered;
        m_held_said = session.held_said;
        m_asks = 0;
        m_gave_up_logged = false;
    }
    if (session.refused_since_answer == 0) {
        if (!m_quiet)
            m_quiet_since = now;
        m_quiet = true;
    } else if (m_quiet) {
        // Closes again: after a long enough working stretch they begin a
        // new matter, asked about without the old one's wait.
        m_quiet = false;
        if (now >= m_quiet_since + kQuietSeconds) {
            m_wait = 0;
            m_next_ask = 0;
            m_cut_taken = false;
        }
    }
    // A renewal that failed (the control channel broke too, the password
    // changed) is asked again after the wait, in the same session.
    if (session.refused_since_answer < kRefusalsBeforeAsking || now < m_next_ask)
        return false;
    if (m_asks >= kMostAsksUnanswered) {
        if (!m_gave_up_logged)
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] session-renewal(%d): the session was asked after %u times in a row and never answered: "
                   L"no more asks until a data connection works or the user logs in again\n",
                   m_asks);
        m_gave_up_logged = true;
        return false;
    }
    return true;
}

void SessionRenewal::asked(uint32_t now)
{
    ++m_asks;
    m_wait = m_wait == 0 ? kFirstWaitSeconds : std::min(kMaxWaitSeconds, 2 * m_wait);
    m_next_ask = now + m_wait;
    m_last_ask = now;
}
