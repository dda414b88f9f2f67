#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

// Tokens whose task ended at this end lately (done, removed, started again
// under another token, or its peer reset), so that a word that comes for one
// afterwards is told from a token this end never knew. Such words are
// normal on a link with faults: a report the other end kept and sent again
// after a lost connection, a request it asked again. A fixed table of
// kSlots: a token stays until a later one takes its slot, so the memory is
// the same however many files go by; one pushed out early only makes a late
// word count as unknown.
//
// A receipt that ended done is kept beside, exactly, with its peer and the
// version of the file: its receiver holds that file whole, and a later push
// of it under the peer's session or one that replaced it is answered so
// rather than refused (refused, it would be sent again from byte 0). Its
// sender asks so when the done word was lost, a stall limit after the file
// went out, however many files ended meanwhile: the latest kDoneKept done
// receipts are all kept, whatever their tokens, and only older ones go.
class EndedTokens {
public:
    static constexpr int kSlotBits = 14;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    static constexpr size_t kDoneKept = size_t(1) << 16;

    struct Done {
        uint64_t token = 0;
        uint64_t peer_id = 0;
        uint64_t mtime = 0;
        uint64_t total = 0;
    };

    void note(uint64_t token);
    // A task done: noted as ended, and its peer and file's version kept
    // (the oldest kept goes once kDoneKept are).
    void noteDone(const Done& done);
    bool has(uint64_t token) const;
    // The done receipt of the token, null when none is kept.
    const Done* done(uint64_t token) const;

private:
    static size_t slotOf(uint64_t token, int bits);

    // Made at the first note: a store that ends no task costs nothing.
    std::unique_ptr<uint64_t[]> m_slots;
    std::unordered_map<uint64_t, Done> m_done;
    std::deque<uint64_t> m_done_order;  // the tokens of m_done, oldest first
};
