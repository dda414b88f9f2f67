#include "kavelin/task-lifecycle.h"

#include <algorithm>
#include <vector>

#include "kavelin/fragment-manager.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "default_component";

void logGivenUpStays(uint64_t resume_id, TaskLifecycle::Step step, const char* why)
{
    QM_LOG(Logger::L_WARNING, kComponent,
           L"[WARNING] task-lifecycle(%d): task %llu: %s refused: it gave up and waits for the user (%s)\n",
           static_cast<unsigned long long>(resume_id), TaskLifecycle::stepName(step), why ? why : "");
}

} // namespace

TaskLifecycle::TaskLifecycle(VardoCoreManager* store) : m_store(store)
{
}

bool TaskLifecycle::write(uint64_t resume_id, Step step, int32_t error, TaskUpdate& extra, const char* why)
{
    if (!m_store || resume_id == 0)
        return false;
    extra.setResumeId(resume_id);
    // The table is checked against the stored state, and the step written,
    // without a copy of the record.
    struct Move {
        Step step;
        int32_t error;
        const char* why;
    } move{step, error, why};
    return m_store->updatePartialInfoIf(TaskStepKey(), extra, [&move](const ResumeInfo& stored, TaskUpdate& update) {
        if (revives(move.step) && isGivenUp(stored)) {
            logGivenUpStays(stored.resume_id, move.step, move.why);
            return false;
        }
        if (!checkMove(stored.resume_id, stored.local_state, move.step, move.why))
            return false;
        update.setLocalState(TaskStepKey(), target(move.step));
        if (move.error >= 0)
            update.setError(move.error);
        // Only the user's start ends a give-up.
        if (move.step == RESUMED && stored.given_up)
            update.setGivenUp(TaskStepKey(), false);
        return true;
    });
}

bool TaskLifecycle::asked(uint64_t resume_id, const char* why, TaskUpdate extra)
{
    return write(resume_id, ASKED, -1, extra, why);
}

bool TaskLifecycle::resumed(uint64_t resume_id, const char* why)
{
    TaskUpdate update;
    update.setRemoteState(ResumeInfo::RI_WAITING);
    return write(resume_id, RESUMED, static_cast<int32_t>(ProjectVardo::ERR_OK), update, why);
}

bool TaskLifecycle::finished(uint64_t resume_id, const char* why, TaskUpdate extra)
{
    const bool done = write(resume_id, FINISHED, -1, extra, why);
    if (done)
        forgetCounts(resume_id);
    return done;
}

bool TaskLifecycle::failed(uint64_t resume_id, ProjectVardo::ErrorCode reason, const char* why, TaskUpdate extra)
{
    return write(resume_id, FAILED, static_cast<int32_t>(reason), extra, why);
}

bool TaskLifecycle::gaveUp(uint64_t resume_id, ProjectVardo::ErrorCode reason, const char* why, TaskUpdate extra)
{
    extra.setGivenUp(TaskStepKey(), true);
    return write(resume_id, FAILED, static_cast<int32_t>(reason), extra, why);
}

bool TaskLifecycle::startedWithoutPeer(uint64_t resume_id, const char* why)
{
    TaskUpdate update;
    update.setGivenUp(TaskStepKey(), false);
    return write(resume_id, FAILED, static_cast<int32_t>(ProjectVardo::ERR_CONNECTION_LOST), update, why);
}

uint64_t TaskLifecycle::shownProgress(const ResumeInfo& info)
{
    if (!pushAwaitsReceiversWord(info) || info.fragments.empty())
        return info.progress;
    return std::min(FragmentManager(info.total, info.fragments).getProgress(), info.total);
}

bool TaskLifecycle::isGivenUp(uint64_t resume_id) const
{
    ResumeInfo stored;
    return m_store && resume_id != 0 && m_store->getResumeInfoFromResumeId(resume_id, stored) && isGivenUp(stored);
}

bool TaskLifecycle::paused(uint64_t resume_id, const char* why)
{
    TaskUpdate update;
    return write(resume_id, PAUSED, -1, update, why);
}

bool TaskLifecycle::answered(uint64_t resume_id, ResumeInfo::UserAction action)
{
    if (!m_store || resume_id == 0 || action == ResumeInfo::UA_NONE)
        return false;
    return m_store->answerUserAction(TaskStepKey(), resume_id, action);
}

bool TaskLifecycle::pausedByOtherEnd(uint64_t resume_id)
{
    if (!m_store || resume_id == 0)
        return false;
    TaskUpdate update(resume_id);
    update.setRemoteState(ResumeInfo::RI_PAUSED);
    return m_store->updatePartialInfo(TaskStepKey(), update);
}

bool TaskLifecycle::progressed(uint64_t resume_id, uint64_t progress, TaskUpdate extra)
{
    // Written through without reading the task first: it is the step of
    // every file and every second of a transfer, and it moves no state.
    if (!m_store || resume_id == 0)
        return false;
    extra.setResumeId(resume_id);
    extra.setProgress(progress);
    return m_store->updatePartialInfo(TaskStepKey(), extra);
}

void TaskLifecycle::handedOver(const std::vector<uint64_t>& resume_ids)
{
    if (!m_store || resume_ids.empty())
        return;
    TaskUpdate update;
    update.setHandedOver(true);
    m_store->updatePartialInfoOfEach(TaskStepKey(), resume_ids, std::move(update));
}

void TaskLifecycle::beingFinished(uint64_t resume_id)
{
    if (!m_store || resume_id == 0)
        return;
    TaskUpdate update(resume_id);
    update.setBeingFinished(true);
    m_store->updatePartialInfo(TaskStepKey(), update);
}

bool TaskLifecycle::lostConnection(const ResumeInfo& info, ProjectVardo::ErrorCode reason,
                                   ProjectVardo::ErrorCode giveup, const char* why, bool ask_again, bool silent)
{
    ResumeInfo stored;
    if (!m_store || info.resume_id == 0 || !m_store->getResumeInfoFromResumeId(info.resume_id, stored) ||
        !allows(LOST_CONNECTION, stored.local_state))
        return false;
    // Only the receiver's holdings count as progress between two breaks.
    const uint64_t held = FragmentManager(stored.total, stored.fragments).getProgress();
    const BreakVerdict verdict = judgeBreak(stored.resume_id, stored.peer_id, held, stored.total, !ask_again || silent);
    if (verdict == BreakVerdict::LINKS)
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] task-lifecycle(%d): task %llu: %s at %llu of %llu bytes held while no connection of its "
               L"peer carried a file: the link's break, not counted\n",
               static_cast<unsigned long long>(stored.resume_id), why ? why : "its connection broke",
               static_cast<unsigned long long>(held), static_cast<unsigned long long>(stored.total));
    if (verdict == BreakVerdict::SPENT) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] task-lifecycle(%d): task %llu gave up: %s %d times in a row, each time before the file "
               L"got a step further while its link carried others (%llu of %llu bytes held)\n",
               static_cast<unsigned long long>(stored.resume_id), why ? why : "its connection broke",
               kMaxStalledFailures, static_cast<unsigned long long>(held),
               static_cast<unsigned long long>(stored.total));
        TaskUpdate extra;
        // A failed task shows what the receiver holds.
        extra.setProgress(std::min(held, stored.total));
        extra.setGivenUp(TaskStepKey(), true);
        write(stored.resume_id, FAILED, static_cast<int32_t>(giveup), extra, why);
        return true;
    }
    if (!ask_again)
        return false;
    // An upload's progress keeps what its connection saw taken, so that a
    // word of the receiver showing less is known as written before those
    // bytes arrived (or as their loss): the next push asks first and goes on
    // from the answer. Its row shows the receiver's last word meanwhile
    // (shownProgress).
    TaskUpdate extra;
    write(stored.resume_id, LOST_CONNECTION, static_cast<int32_t>(reason), extra, why);
    return false;
}

bool TaskLifecycle::replacedRecord(ResumeInfo& info, Step step, const char* why)
{
    if (!m_store)
        return false;
    if (info.resume_id != 0) {
        // One read-modify-write under the store's lock: the table is checked
        // against what the store holds, and of the caller's copy only the
        // transfer's own fields are written. The user's action, which the
        // user's side sets at any time, stays as stored: a copy taken before
        // a click does not undo it.
        TaskUpdate update(info.resume_id);
        update.setToken(TaskStepKey(), info.token)
            .setMtime(TaskStepKey(), info.mtime)
            .setTotal(info.total)
            .setProgress(info.progress)
            .setFragments(info.fragments)
            .setTempPath(info.temp_path.c_str_utf8())
            .setRemoteState(info.remote_state)
            .setError(info.error);
        bool stored_found = false;
        const bool written =
            m_store->updatePartialInfoIf(TaskStepKey(), update, [&](const ResumeInfo& stored, TaskUpdate& change) {
                stored_found = true;
                info.local_state = stored.local_state;
                info.user_action = stored.user_action;
                if (revives(step) && isGivenUp(stored)) {
                    logGivenUpStays(info.resume_id, step, why);
                    return false;
                }
                // A caller's copy taken before the give-up does not end it;
                // only the user's start does.
                info.given_up = step == RESUMED ? false : stored.given_up;
                if (!enter(info, step, why))
                    return false;
                change.setLocalState(TaskStepKey(), info.local_state).setGivenUp(TaskStepKey(), info.given_up);
                return true;
            });
        if (stored_found)
            return written;
    }
    const uint64_t id = info.resume_id;
    info.resume_id = 0;
    const bool ok = enter(info, step, why);
    info.resume_id = id;
    return ok && m_store->updateInfo(TaskStepKey(), info);
}

void TaskLifecycle::askRunningPullsAgain(TransferController* controller, uint64_t peer_id,
                                         uint64_t except_resume_id)
{
    VardoCoreManager* manager = controller ? controller->getManager() : nullptr;
    if (!manager)
        return;
    // A file received whole but not yet announced is no orphan.
    controller->settleFinishedFiles();
    // Only running tasks can be orphans: a few, however long the queue.
    std::vector<ResumeInfo> infos;
    if (!manager->getRunningInfos(peer_id, infos))
        return;
    TaskLifecycle lifecycle(manager);
    for (const ResumeInfo& info : infos) {
        if (info.command != C_PULL || info.local_state != ResumeInfo::RI_RUNNING ||
            info.resume_id == except_resume_id || info.token == 0 || controller->taskIsStillRunning(peer_id, info.token))
            continue;
        lifecycle.asked(info.resume_id, "no connection receives it: asked for again");
    }
    controller->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
}
