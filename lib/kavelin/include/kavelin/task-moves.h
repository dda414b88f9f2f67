#pragma once

#include <cstdint>

#include "kavelin/resume-info.h"

// The table of a task's allowed moves: which named step a task may take from
// which state, and the state the step leads to. A task's birth, each later
// step and its removal from the list are rows of the table, so every value a
// task's local_state takes is checked here and logged once as "old => new".
// The table knows no store: the record of a queued task, the store and the
// task's one writer (TaskLifecycle) all take their moves from it.
class TaskMoves {
public:
    enum Step {
        ASKED,            // to be sent or asked for (again): waiting
        RESUMED,          // the user started a paused or failed task: waiting
        STARTED,          // a connection took it (scheduled, or a receipt began): running
        FINISHED,         // the receiver holds the whole file: done
        FAILED,           // ended with a reason: error
        LOST_CONNECTION,  // its connection broke or went silent: waiting, or error once the retries are spent
        PAUSED,           // the user paused it: paused
        RESET,            // starts afresh (new token or new version of the file): waiting
        BORN,             // added to the list: waiting to be sent or asked for
        BORN_FAILED,      // added failed: its source could not be looked at, its paths are beyond any file system's
        REMOVED,          // left the list unfinished: its copy in the done list is failed
        STEP_COUNT
    };
    // The "state" of a task not yet born (checkMove's from).
    static constexpr int32_t kNew = -1;

    // Whether the step may be taken by a task in that state (RI_WAITING to
    // RI_FAILED; a task not yet stored is "new", see allowsNew).
    static bool allows(Step step, ResumeInfo::State from);
    // Only a birth, the start of a receipt or an ask makes a new record.
    static bool allowsNew(Step step);
    // The state the step leads to (LOST_CONNECTION: waiting; a task that
    // spent its retries is FAILED instead).
    static ResumeInfo::State target(Step step);
    static const char* stepName(Step step);
    // "new" for kNew.
    static const char* stateName(int32_t state);

    // Checks a move from the state from (kNew, or a record whose resume id
    // is still 0, for a task not yet stored) and logs it; false, and the
    // refusal logged, when the table does not allow it.
    static bool checkMove(uint64_t resume_id, int32_t from, Step step, const char* why);
    // The store's own moves of a record it holds (scheduling, a lost peer, a
    // removed task's copy): checks, logs and sets local_state; false, and
    // nothing changes, when the table does not allow it.
    static bool enter(ResumeInfo& info, Step step, const char* why);
    // The state a task added to the store is born in, checked and logged as
    // its first move: waiting, or failed on the way in.
    static ResumeInfo::State born(uint64_t resume_id, bool failed_on_the_way_in, const char* why);
    // The removed task's copy in the done list: failed at both ends.
    static bool markRemoved(ResumeInfo& copy, const char* why);
};
