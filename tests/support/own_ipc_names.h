#pragma once
// Named shared memory and mutexes of this test process's own: the names get
// the suffix "-<tag>-<pid>" (QM_IPC_SUFFIX), so parallel tests share nothing,
// and the objects the drag-and-drop bridge and the shell extension create
// under them leave /dev/shm when the process exits. Header-only: the test
// links the platform stand-ins (vexo-compat) through what it tests.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "compat/sync.h"

namespace qm_test {

inline void removeOwnIpcObjects()
{
    compat::unlinkNamedObject(u"VexoDndShellExtMapping");
    compat::unlinkNamedObject(u"VexoDndShellExtMutex");
    compat::unlinkNamedObject(u"VexoDndShellExtLogMutex");
}

// Call before anything opens a named object; a second call only renames.
inline void useOwnIpcNames(const std::string& tag)
{
    setenv("QM_IPC_SUFFIX", ("-" + tag + "-" + std::to_string(getpid())).c_str(), 1);
    static const bool registered = std::atexit(removeOwnIpcObjects) == 0;
    (void)registered;
}

}  // namespace qm_test
