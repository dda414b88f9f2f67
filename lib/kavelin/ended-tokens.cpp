#include "kavelin/ended-tokens.h"

size_t EndedTokens::slotOf(uint64_t token, int bits)
{
    // Tokens are drawn at random, but the high bits of a multiplied value
    // spread any run of them over the table.
    return static_cast<size_t>((token * 0x9e3779b97f4a7c15ull) >> (64 - bits));
}

void EndedTokens::note(uint64_t token)
{
    // 0 is no task's token (and marks a free slot).
    if (token == 0)
        return;
    if (!m_slots)
        m_slots.reset(new uint64_t[kSlots]());
    m_slots[slotOf(token, kSlotBits)] = token;
}

void EndedTokens::noteDone(const Done& done)
{
    if (done.token == 0)
        return;
    note(done.token);
    auto kept = m_done.emplace(done.token, done);
    if (!kept.second) {
        // Tokens are not drawn twice; a repeat keeps its first place.
        kept.first->second = done;
        return;
    }
    m_done_order.push_back(done.token);
    if (m_done_order.size() > kDoneKept) {
        m_done.erase(m_done_order.front());
        m_done_order.pop_front();
    }
}

bool EndedTokens::has(uint64_t token) const
{
    return token != 0 && ((m_slots && m_slots[slotOf(token, kSlotBits)] == token) || m_done.count(token) != 0);
}

const EndedTokens::Done* EndedTokens::done(uint64_t token) const
{
    if (token == 0)
        return nullptr;
    const auto kept = m_done.find(token);
    return kept == m_done.end() ? nullptr : &kept->second;
}
