/*
 * Reads on/off flags from a handshake header and checks whether an answer confirms the flag asked
 * for. Only the integers 0 and 1 count as a boolean.
 */
#include "kavelin/handshake-layers.h"

#include "protocol/pobject.h"

namespace handshake_layers {

Flag read(const PObject& header, const char* key)
{
    if (!header.hasMember(key))
        return Flag::ABSENT;
    const PObject& value = header[key];
    if (!value.isInteger())
        return Flag::NOT_A_BOOLEAN;
    switch (value.asInteger()) {
    case 0:
        return Flag::OFF;
    case 1:
        return Flag::ON;
    default:
        return Flag::NOT_A_BOOLEAN;
    }
}

bool confirms(Flag answered, bool asked)
{
    // A layer that was asked for needs ON. One not asked for passes as OFF or ABSENT.
    return asked ? answered == Flag::ON : answered == Flag::OFF || answered == Flag::ABSENT;
}

const char* text(Flag flag)
{
    switch (flag) {
    case Flag::ABSENT:
        return "none";
    case Flag::OFF:
        return "off";
    case Flag::ON:
        return "on";
    default:
        return "not a boolean";
    }
}

}  // namespace handshake_layers
