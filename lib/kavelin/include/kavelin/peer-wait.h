#pragma once

#include <cstdint>

// Why a peer's waiting tasks wait, as its data connections tell: shown on
// their rows, so a user sees a link that holds them rather than a plain
// "waiting". Published by the peer into the task store at each tick.
enum class PeerWait : uint8_t {
    NONE = 0,         // a sending connection works: a task waits its turn
    CONNECTING = 1,   // data connections are being made; a handshake is unanswered
    UNREACHABLE = 2,  // data connections failed before working; the next attempt backs off
    NEW_SESSION = 3,  // the server no longer holds the session; a new one is asked for
    LINK_BREAKS = 4,  // the link breaks each connection past its handshake; the next round backs off
};
