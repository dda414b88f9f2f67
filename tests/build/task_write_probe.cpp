// Code a data-connection role could write. Built as it stands (PLANT 0,
// what a role may do) with the program; each other PLANT is a write past
// TaskLifecycle's steps that must not compile (task_write_surface.cmake).
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager.h"

#ifndef PLANT
#define PLANT 0
#endif

void roleReportsWhatItHolds(VardoCoreManager& store, ResumeInfo& copy)
{
    TaskUpdate update;
    update.setProgress(copy.progress).setFragments(copy.fragments).setRemoteState(ResumeInfo::RI_WAITING);
    TaskLifecycle(&store).asked(copy.resume_id, "the other end said what it holds", update);
    // A role's own copy of the task is its own to change.
    copy.local_state = ResumeInfo::RI_DONE;
#if PLANT == 1
    update.setLocalState(TaskStepKey(), ResumeInfo::RI_DONE);
#elif PLANT == 2
    update.setLocalState({}, ResumeInfo::RI_DONE);
#elif PLANT == 3
    update.setGivenUp({}, false);
#elif PLANT == 4
    store.updatePartialInfo({}, update);
#elif PLANT == 5
    store.updateInfo(copy);
#elif PLANT == 6
    store.answerUserAction({}, copy.resume_id, ResumeInfo::UA_START);
#endif
}
