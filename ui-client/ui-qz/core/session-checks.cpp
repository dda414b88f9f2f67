#include "session-checks.h"

SessionChecks* SessionChecks::instance()
{
    // Process-wide, as the engine that asks: an ask in flight while the
    // peer monitor goes finds it still there, and Qt drops the queued call
    // with its receiver.
    static SessionChecks checks;
    return &checks;
}
