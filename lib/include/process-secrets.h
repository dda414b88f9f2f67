#pragma once

#include <string>

// Keeps the bytes of a password out of a core dump of this process. A client
// holds the password of a saved site for its automatic logins, and copies
// of it pass through text widgets, strings and protocol objects on the way,
// too many buffers to mark one by one (MADV_DONTDUMP): the process is made
// not dumpable instead (PR_SET_DUMPABLE 0, which also keeps other processes
// of the user from reading its memory through ptrace or /proc). Called
// before the first password can be held; a crash then leaves no core. False
// where the platform refuses.
bool keepSecretsOutOfCoreDumps();

// Overwrites a spent password (the whole room of the string, where an
// earlier, longer value may linger) and empties it: freed memory keeps no
// copy for whatever reads the process's heap later.
void wipeSecret(std::string& secret);
