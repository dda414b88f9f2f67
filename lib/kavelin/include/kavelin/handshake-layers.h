#pragma once
// The layers a data connection's handshake names ("encrypted" and
// "compressed"): booleans, which travel as the integers 0 and 1. Request
// and answer travel before any TLS, so anyone on the way can change them.

class PObject;

namespace handshake_layers {

enum class Flag { ABSENT, OFF, ON, NOT_A_BOOLEAN };

// The member key of header as a flag. Only 0 and 1 are booleans: a text
// such as "false", or any other number, is not read as on or off.
Flag read(const PObject& header, const char* key);

// Whether an answer's flag confirms what the connecting end asked for: a
// layer asked for is named on; one not asked for is named off or not at
// all (a server that echoes only "encrypted" names no other).
bool confirms(Flag answered, bool asked);

// "on", "off", "none" or "not a boolean", for the log.
const char* text(Flag flag);

}  // namespace handshake_layers
