#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Tokens whose task ended at this end lately (done, removed, started again
// under another token, or its peer reset), so that a word that comes for one
// afterwards is told from a token this end never knew. Such words are
// normal on a link with faults: a report the other end kept and sent again
// after a lost connection, a request it asked again. A fixed table of
// kSlots: a token stays until a later one takes its slot, so the memory is
// the same however many files go by; one pushed out early only makes a late
// word count as unknown. A task that ended done keeps its peer beside its
// token: its receiver holds the whole file, and a later ask for it under a
// session that replaced that peer's is answered so rather than refused.
class EndedTokens {
public:
    static constexpr int kSlotBits = 14;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;

    // done_for: the peer of a task that ended done, 0 for any other end.
    void note(uint64_t token, uint64_t done_for = 0);
    bool has(uint64_t token) const;
    // The peer whose task of the token ended done; 0 when it ended
    // otherwise or is not kept.
    uint64_t doneFor(uint64_t token) const;

private:
    static size_t slotOf(uint64_t token);

    struct Slot {
        uint64_t token;
        uint64_t done_for;
    };
    // Made at the first note: a store that ends no task costs nothing.
    std::unique_ptr<Slot[]> m_slots;
};
