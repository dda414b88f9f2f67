#pragma once

#include <cstdint>

#include "ustring/ustring.h"

class VardoCoreManager;

// Temporary files of the receiving end that no task will finish: they are
// never left to the user beside the files they were for.
class ReceiptLeftovers {
public:
    // A receipt (a C_PULL task: a download on the client, an upload on the
    // server) that ended failed keeps nothing. Its temporary file is removed
    // and its ranges and progress are forgotten, so that a later start
    // fetches the file whole.
    static void dropFailedReceipt(VardoCoreManager* manager, uint64_t resume_id);
    // Temporary files of destination that an earlier run of the receiving
    // end left (their task is gone with it) and that no task of the store
    // holds now are removed. Called where a receipt finds no temporary file
    // to resume into.
    static void removeOrphans(VardoCoreManager* manager, const ustring& destination);
    // The same for a fresh receipt (one that starts a new temporary file):
    // each folder is listed once per store, and later receipts into it look
    // only at the leftovers found then, so that a folder of many small files
    // is not listed once per file. Leftovers come from earlier runs only:
    // within a run a task that goes removes its temporary file.
    static void sweepForFreshReceipt(VardoCoreManager* manager, const ustring& destination);
    // The store is gone: what was listed for it is forgotten.
    static void forgetStore(const void* store);
};
