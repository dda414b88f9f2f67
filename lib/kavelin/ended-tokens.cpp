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
    if (!m_done)
        m_done.reset(new Done[kDoneSlots]());
    m_done[slotOf(done.token, kDoneSlotBits)] = done;
}

bool EndedTokens::has(uint64_t token) const
{
    return token != 0 && m_slots && m_slots[slotOf(token, kSlotBits)] == token;
}

const EndedTokens::Done* EndedTokens::done(uint64_t token) const
{
    if (token == 0 || !m_done)
        return nullptr;
    const Done& kept = m_done[slotOf(token, kDoneSlotBits)];
    return kept.token == token ? &kept : nullptr;
}
