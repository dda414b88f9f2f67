#pragma once

#include <cstdint>
#include <vector>

#include <string>

#include "engine/engine_clock_test_support.h"
#include "engine/task_steps_test_support.h"
#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/vardo-core-manager-impl-default.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "protocol/pobject.h"

// A store on a hand-driven clock: moving now is time passing; moving
// wall_shift is the user setting the machine's time, which the monotonic
// clock does not see. The test reads and changes the store itself; a task's
// state moves through the lifecycle's steps over the store's own front,
// which hands the test's clock to the store.
class StoreWithClock {
public:
    uint64_t add(uint64_t peer_id, Command command = C_PUSH, ResumeInfo::State state = ResumeInfo::RI_WAITING)
    {
        ResumeInfo task;
        task.peer_id = peer_id;
        task.command = command;
        task.local_state = state;
        task.total = 1000;
        store.updateInfo(task);
        return task.resume_id;
    }

    ResumeInfo task(uint64_t resume_id)
    {
        ResumeInfo found;
        store.getResumeInfoFromResumeId(resume_id, found);
        return found;
    }

    // Resume ids of the listed tasks in list order (aborted ones included).
    std::vector<uint64_t> order()
    {
        PObject dump;
        store.debugVCM(dump);
        std::vector<uint64_t> ids;
        for (const PObject& form : dump["m_resume_priority_queue"].asArray())
            ids.push_back(form["resume_id"].asUInt64());
        return ids;
    }

    // Spare transfer seeds of a peer, oldest first.
    std::vector<uint64_t> transferSeedWindow(uint64_t peer_id)
    {
        return dumpedList("m_peer_seed_infos", "peer_id", peer_id, "transfer_seeds");
    }

    // Spare tokens of a transfer seed, oldest first.
    std::vector<uint64_t> tokenWindow(uint64_t transfer_seed)
    {
        return dumpedList("m_transfer_seed_infos", "transfer_seed", transfer_seed, "tokens");
    }

    size_t tableSize(const char* table)
    {
        PObject dump;
        store.debugVCM(dump);
        return dump[table].asArray().size();
    }

    // A partial update of one field, as the engine's steps write it (the
    // value in its map form): "total", "progress", "error", "remote_state",
    // "temp_path", "fragments" (an array of {"begin", "end"}), "handed_over";
    // "user_action" is the user's own door.
    bool update(uint64_t resume_id, const std::string& key, const PObject& value)
    {
        if (key == "user_action")
            return store.setUserAction(resume_id, static_cast<ResumeInfo::UserAction>(value.asInt32()));
        TaskUpdate partial(resume_id);
        if (key == "total")
            partial.setTotal(value.asUInt64());
        else if (key == "progress")
            partial.setProgress(value.asUInt64());
        else if (key == "error")
            partial.setError(value.asInt32());
        else if (key == "remote_state")
            partial.setRemoteState(static_cast<ResumeInfo::State>(value.asInt32()));
        else if (key == "temp_path")
            partial.setTempPath(value.asString());
        else if (key == "handed_over")
            partial.setHandedOver(value.asUInt64() != 0);
        else if (key == "fragments")
            partial.setFragments(fragmentsOf(value));
        else
            return false;
        return store.updatePartialInfo(partial);
    }

    // A task's state moves through the lifecycle's step that leads there.
    bool move(uint64_t resume_id, ResumeInfo::State state) { return moveTask(manager, resume_id, state); }

    static std::vector<FileFragment> fragmentsOf(const PObject& list)
    {
        std::vector<FileFragment> fragments;
        for (const PObject& element : list.asArray())
            fragments.push_back({element["begin"].asUInt64(), element["end"].asUInt64()});
        return fragments;
    }

    uint64_t now = 1700000000000ull;
    int64_t wall_shift = 0;
    // Owned by the front, which the lifecycle's steps go through.
    VardoCoreManagerImplDefault& store = *new VardoCoreManagerImplDefault();
    VardoCoreManager manager{new VardoCoreManagerImplLock(&store),
                             EngineClock([this] { return EngineClock::time_point(std::chrono::milliseconds(now)); },
                                         [this] {
                                             return EngineClock::time_point(
                                                 std::chrono::milliseconds(static_cast<int64_t>(now) + wall_shift));
                                         })};

private:
    std::vector<uint64_t> dumpedList(const char* table, const char* key, uint64_t id, const char* list)
    {
        PObject dump;
        store.debugVCM(dump);
        std::vector<uint64_t> values;
        for (const PObject& entry : dump[table].asArray()) {
            if (entry[key].asUInt64() != id)
                continue;
            for (const PObject& value : entry[list].asArray())
                values.push_back(value.asUInt64());
        }
        return values;
    }
};
