#pragma once

#include <cstdint>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"

// Moves a stored task to state through the lifecycle's step that leads
// there: asked (waiting), started (running: its receipt began), finished,
// paused, failed with error, or given up with it. False when the table
// refused the step.
inline bool moveTask(VardoCoreManager& store, uint64_t resume_id, ResumeInfo::State state,
                     int32_t error = ProjectVardo::ERR_IO, bool given_up = false)
{
    TaskLifecycle lifecycle(&store);
    const char* const why = "moved by the test";
    const ProjectVardo::ErrorCode reason = static_cast<ProjectVardo::ErrorCode>(error);
    switch (state) {
    case ResumeInfo::RI_WAITING:
        return lifecycle.asked(resume_id, why);
    case ResumeInfo::RI_RUNNING: {
        ResumeInfo copy;
        return store.getResumeInfoFromResumeId(resume_id, copy) &&
               lifecycle.replacedRecord(copy, TaskLifecycle::STARTED, why);
    }
    case ResumeInfo::RI_DONE:
        return lifecycle.finished(resume_id, why);
    case ResumeInfo::RI_PAUSED:
        return lifecycle.paused(resume_id, why);
    case ResumeInfo::RI_ERROR:
        return given_up ? lifecycle.gaveUp(resume_id, reason, why) : lifecycle.failed(resume_id, reason, why);
    default:
        return false;
    }
}

// Adds task through the lifecycle's steps, as the engine's roles add and
// move one: a new record asked for (waiting), started (running) or
// finished; a paused or failed one is asked for, then paused, or failed
// with its error. The new resume id is written into task and returned (0
// when a step was refused).
inline uint64_t addTask(VardoCoreManager& store, ResumeInfo& task)
{
    const ResumeInfo::State wanted = task.local_state;
    TaskLifecycle lifecycle(&store);
    const TaskLifecycle::Step first = wanted == ResumeInfo::RI_RUNNING ? TaskLifecycle::STARTED
                                      : wanted == ResumeInfo::RI_DONE  ? TaskLifecycle::FINISHED
                                                                       : TaskLifecycle::ASKED;
    task.resume_id = 0;
    if (!lifecycle.replacedRecord(task, first, "added by the test"))
        return 0;
    const bool moved = (wanted != ResumeInfo::RI_PAUSED && wanted != ResumeInfo::RI_ERROR) ||
                       moveTask(store, task.resume_id, wanted, task.error);
    task.local_state = wanted;
    return moved ? task.resume_id : 0;
}

// A task of peer_id with a 1000-byte file added in state (see addTask):
// its resume id.
inline uint64_t addPeerTask(VardoCoreManager& store, uint64_t peer_id, Command command = C_PUSH,
                            ResumeInfo::State state = ResumeInfo::RI_WAITING)
{
    ResumeInfo task;
    task.peer_id = peer_id;
    task.command = command;
    task.local_state = state;
    task.total = 1000;
    task.path_from = "/tmp/from";
    task.path_to = "/to";
    return addTask(store, task);
}

// The stored task (a default one when the store has none by that id).
inline ResumeInfo storedTask(VardoCoreManager& store, uint64_t resume_id)
{
    ResumeInfo found;
    store.getResumeInfoFromResumeId(resume_id, found);
    return found;
}

// The tokens whose abort the store still remembers, oldest first.
inline std::vector<uint64_t> abortedTokens(VardoCoreManager& store)
{
    PObject dump;
    store.debugVCM(dump);
    std::vector<uint64_t> tokens;
    for (const PObject& mark : dump["m_aborted_token"].asArray())
        tokens.push_back(mark["token"].asUInt64());
    return tokens;
}
