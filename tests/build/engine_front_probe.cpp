// Code the application core or a window could write. Built as it stands
// (PLANT 0, what they may ask of the engine) with the program; each other
// PLANT reaches past EngineFront into the engine's task store and must not
// compile with the core's or a window's include path
// (engine_front_surface.cmake).
#include <vector>

#include "client-core-manager.h"
#include "engine-front.h"

#if PLANT == 1 || PLANT == 4
#include "kavelin/vardo-core-manager.h"
#endif

#ifndef PLANT
#define PLANT 0
#endif

void queueWhatTheWalkFound(uint64_t peer_id)
{
    EngineFront* engine = ClientCoreManager::getEngineFront();
    engine->add({NewTask::download(peer_id, "/share/a.txt", "/tmp/a.txt", 10),
                 NewTask::failedUpload(peer_id, "/tmp/gone", "/share/gone", NewTask::NT_SOURCE_GONE)});
    engine->notifyNew(peer_id);
    std::vector<TaskView> page;
    engine->page(TaskPage(), page);
#if PLANT == 2
    // A finished task the engine never sent, added whole.
    ResumeInfo done;
    done.local_state = ResumeInfo::RI_DONE;
    ClientCoreManager::getCoreManager()->addInfos({done});
#elif PLANT == 3
    // A new task has no state to set: it is born waiting or failed.
    NewTask done;
    (void)done;
#elif PLANT == 5
    // The store's own operations, reached through the engine's owner.
    ClientCoreManager::getCoreManager()->removeInfo(page.front().resumeId());
#endif
}
