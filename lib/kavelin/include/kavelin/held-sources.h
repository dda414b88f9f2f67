#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>

#include "kavelin/resume-info.h"

// Files the serving end opened while it checked a download request's path,
// kept for the send of that request so the file is looked up once, not twice
// (the request's check and the send's open each walked the whole path).
// A file opened inside the share is as safe to send as one moved away during
// its send; one that was never opened is opened by its path as before.
//
// Bounded: at most kMaxHeld descriptors in all. The send follows its request
// within a few requests (the serving end files at most a wake-up's share of
// requests before it sends), so a descriptor past the bound belongs to a task
// sent by another way, refused or given up: the oldest is closed. A peer's
// descriptors are closed once none of its tasks waits, and when it goes.
// Everything runs on the service thread.
class HeldSources {
public:
    static constexpr size_t kMaxHeld = 32;

    HeldSources() = default;
    ~HeldSources();
    HeldSources(const HeldSources&) = delete;
    HeldSources& operator=(const HeldSources&) = delete;

    // Takes the descriptor over (closed when it cannot be kept).
    void hold(uint64_t peer_id, token_t token, int fd, const struct stat& opened);
    // The task's descriptor and its status when it was opened, handed over;
    // -1 when none is held for it.
    int take(uint64_t peer_id, token_t token, struct stat& opened);
    // Closes every descriptor the peer holds.
    void dropPeer(uint64_t peer_id);
    size_t size() const { return m_held.size(); }

private:
    struct Held {
        uint64_t peer_id;
        token_t token;
        int fd;
        struct stat opened;
    };
    std::deque<Held> m_held;  // oldest first
};
