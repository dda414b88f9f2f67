#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "kavelin/resume-info.h"

class VardoCoreManager;

// A source file that changed while it was sent: what the receiver got of it
// mixes two versions. The client, which drives every task, starts such a
// file again from the beginning once; a further change ends the task failed
// with ERR_SOURCE_CHANGED; the task's lifecycle owner keeps the count.
class SourceChange {
public:
    // Client side, for a task whose source changed: starts it again from
    // the beginning (true) or gives it up with ERR_SOURCE_CHANGED (false).
    // A download forgets what it holds; an upload takes its source's present
    // size and time. A task given up already stays as it is (false).
    static bool restartOrFail(VardoCoreManager* manager, uint64_t resume_id);

    // Whether a receiver holds anything of the task (a temporary file or
    // received ranges).
    static bool holdsData(const ResumeInfo& info);
    // A receiver's holdings of another version of the file are worthless:
    // removes the temporary file and forgets the ranges and the progress.
    static void dropHeld(ResumeInfo& info);

    // A file's modification time as tasks keep it (microseconds; 0 before 1970).
    static uint64_t mtimeOf(const struct stat& st);
    // Whether the status is of the version the task names (size and time).
    static bool isVersion(const struct stat& st, const ResumeInfo& info);
};
