#include "kavelin/link-breaks.h"

#include <algorithm>

void LinkBreaks::noteTick(uint64_t steps, uint64_t broke, uint32_t now)
{
    if (steps != m_steps) {
        // A step reached a receiver: the link carries files, and breaks
        // from now on are judged afresh.
        m_steps = steps;
        m_rounds = 0;
        m_wait = 0;
        m_until = 0;
        return;
    }
    if (broke == 0 || waitLeft(now) > 0)
        return;
    m_wait = m_wait == 0 ? kFirstWaitSeconds : std::min(kMostWaitSeconds, 2 * m_wait);
    m_until = now + m_wait;
    if (m_rounds < UINT32_MAX)
        ++m_rounds;
}
