#include "kavelin/ended-tokens.h"

size_t EndedTokens::slotOf(uint64_t token)
{
    // Tokens are drawn at random, but the high bits of a multiplied value
    // spread any run of them over the table.
    return static_cast<size_t>((token * 0x9e3779b97f4a7c15ull) >> (64 - kSlotBits));
}

void EndedTokens::note(uint64_t token, uint64_t done_for)
{
    // 0 is no task's token (and marks a free slot).
    if (token == 0)
        return;
    if (!m_slots)
        m_slots.reset(new Slot[kSlots]());
    m_slots[slotOf(token)] = Slot{token, done_for};
}

bool EndedTokens::has(uint64_t token) const
{
    return token != 0 && m_slots && m_slots[slotOf(token)].token == token;
}

uint64_t EndedTokens::doneFor(uint64_t token) const
{
    return has(token) ? m_slots[slotOf(token)].done_for : 0;
}
