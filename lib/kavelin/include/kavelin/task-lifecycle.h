#pragma once

#include <cstdint>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/task-moves.h"
#include "kavelin/task-update.h"
#include "kavelin/transfer-types.h"

class TransferController;
class VardoCoreManager;

// What a data connection knows of a failure that ended its work on a task.
struct ConnectionFailure {
    ProjectVardo::ErrorCode error = ProjectVardo::ERR_OK;
    ResumeInfo info;  // the role's copy of the task
    TransferUse use = TRANSFER_USE_UNKNOWN;  // sending or receiving
    TransferSide side = TRANSFER_SIDE_UNKNOWN;
    // The failure cut the task's header or contents short.
    bool in_flight = false;
    uint64_t peer_id = 0;
};

// The one writer of a task's state. Every change of a task's `local_state`
// (with the error, progress and holdings that go with it) is one named step,
// checked against the table of allowed moves, written to the task store in
// one place and logged once as "old => new". A step the table does not allow
// from the task's present state changes nothing: a late word from the other
// end cannot start a paused task again or revive a failed one.
//
// The instance steps read the task by resume id and write one partial
// update; the store itself moves the records it holds under its lock with
// enter(). Both run the same table (TaskMoves).
class TaskLifecycle : public TaskMoves {
public:
    // Lost connections in a row without progress after which a task is
    // given up, and the growth of the receiver's holdings that counts as
    // progress (one transfer step) unless they reached the whole file.
    // Only breaks that are the task's own count (see lostConnection).
    static constexpr int kMaxStalledFailures = 6;
    static constexpr uint64_t kMinRetryProgress = 64 * 1024;
    // Restarts from the beginning after the task's source changed while it
    // was sent; a further change fails it with ERR_SOURCE_CHANGED.
    static constexpr int kMaxSourceRestarts = 1;
    // Restarts from zero that an "invalid token" or "token collision" word
    // of the other end may cause one task before it fails for good.
    static constexpr int kMaxTokenResets = 3;

    explicit TaskLifecycle(VardoCoreManager* store);

    // The partial-update steps: extra carries what the caller knows that
    // changes with the state (progress, fragments, remote state, temporary
    // file); the state, and the error where the step names one, are set
    // here. False when the task is gone or the step is not allowed from its
    // state.
    bool asked(uint64_t resume_id, const char* why, TaskUpdate extra = TaskUpdate());
    // The user's start: the other end's word on the task and its error are
    // cleared with it.
    bool resumed(uint64_t resume_id, const char* why);
    bool finished(uint64_t resume_id, const char* why, TaskUpdate extra = TaskUpdate());
    bool failed(uint64_t resume_id, ProjectVardo::ErrorCode reason, const char* why, TaskUpdate extra = TaskUpdate());
    // Failed once a retry budget is spent: the task is marked given up in
    // its record and waits for the user (see isGivenUp).
    bool gaveUp(uint64_t resume_id, ProjectVardo::ErrorCode reason, const char* why, TaskUpdate extra = TaskUpdate());
    // The user started a task whose peer has no connection: failed with a
    // lost connection, so that the peer's return brings it back, given up
    // before or not.
    bool startedWithoutPeer(uint64_t resume_id, const char* why);
    bool paused(uint64_t resume_id, const char* why);
    // The engine has acted on the user's action: it is cleared, unless the
    // user asked for another one meanwhile (which is then still to do).
    // The engine's steps never write a task's user action otherwise.
    bool answered(uint64_t resume_id, ResumeInfo::UserAction action);
    // The other end paused its part of the task (remote_state); this end's
    // state stays.
    bool pausedByOtherEnd(uint64_t resume_id);
    // Progress (and the holdings in extra) only; the state stays. Every
    // write of a task's progress, temporary file or held ranges outside a
    // move of state is this step.
    bool progressed(uint64_t resume_id, uint64_t progress, TaskUpdate extra = TaskUpdate());
    // This end's part of each running task is on the link (see the store's
    // partial update); the states stay. Requests that left together are one
    // write of the store.
    void handedOver(const std::vector<uint64_t>& resume_ids);
    // The running task's file came whole and goes to be put in place (see
    // the store's TaskNode::being_finished); the state stays.
    void beingFinished(uint64_t resume_id);
    // A broken or silent connection: the task is asked again with reason
    // kept as its error, or, once its retry budget is spent, given up with
    // giveup. The break counts against the budget (held: bytes the receiver
    // holds) only where the link shows it works meanwhile: the peer's data
    // connections carried a step of file bytes since the task's previous
    // break. Otherwise the link broke while the task had it, and
    // nothing is counted: a link that cuts every connection a little past
    // its handshake gives no task up. A task's first break has no "since"
    // and is not counted either. Without ask_again a task that keeps budget
    // is left as it is (it waits for a connection that never worked), and
    // the break always counts (the link's own doing is judged by the
    // caller), as does a connection that went silent (silent: no byte for
    // the watchdog's limit, which a far end that stopped answering causes).
    // True when it was given up.
    bool lostConnection(const ResumeInfo& info, ProjectVardo::ErrorCode reason, ProjectVardo::ErrorCode giveup,
                        const char* why, bool ask_again = true, bool silent = false);
    // The peer's data connections carried `steps` times kMinRetryProgress of
    // file bytes that reached their receiver: the peer's link works.
    void linkCarriedSteps(uint64_t peer_id, uint64_t steps = 1);
    // The steps the peer's link has carried so far (see linkCarriedSteps).
    uint64_t linkSteps(uint64_t peer_id) const;

    // Whole-record steps, for a caller that replaced its copy of the record
    // (a receipt that registers or resumes its task, a restart after the
    // source changed, a task refused by token). info.local_state is set here. A
    // stored task is changed in one step under the store's lock, and only
    // in the transfer's fields (token, mtime, total, progress, fragments,
    // temp_path, remote_state, error) besides its state: its user action
    // and its names stay as stored.
    bool replacedRecord(ResumeInfo& info, Step step, const char* why);

    // The failure policy of the data connections: what a failed step of a
    // sending or receiving role means for its task (error x role x side),
    // and what the other end is told. -1 for a failure this end cannot
    // handle (the other end's disk is full), else 0.
    int connectionFailed(TransferController* controller, const ConnectionFailure& failure);

    // Client side: every download of the peer that is running while no
    // receiving connection has it (but except_resume_id) goes back to wait,
    // so that the sending connection asks for it again. connectionFailed
    // sends back the running task of a broken connection the same way.
    static void askRunningPullsAgain(TransferController* controller, uint64_t peer_id, uint64_t except_resume_id);

    // The counts a task's retries are judged by, kept per task store and
    // resume id for the whole process (a client and a test server may run
    // in one) and dropped when the task finishes or leaves the store.
    // A change of the task's source: true while it may start again, false
    // (and the count dropped) once it is to fail (gaveUp).
    bool sourceChanged(uint64_t resume_id);
    // The other end refused the task's token: true while the task may start
    // afresh, false (and the count dropped) once it is to fail (gaveUp).
    bool tokenRefused(uint64_t resume_id);
    // The task finished or left the store.
    void forgetCounts(uint64_t resume_id);
    // An upload whose last push ended before the receiver said what it
    // holds: the push broke, or the task was then cut off with its peer
    // (whose reason took the break's place). The receiver may hold more
    // than the record's ranges: the next push asks it first.
    static bool pushAwaitsReceiversWord(const ResumeInfo& info)
    {
        return info.command == C_PUSH &&
               (info.error == ProjectVardo::ERR_IO || info.error == ProjectVardo::ERR_CONNECTION_LOST ||
                info.error == ProjectVardo::ERR_HANDSHAKE_CHANGED);
    }
    // What a task's row shows of its progress. An upload whose push broke
    // shows the receiver's last word on what it holds (its fragments: only
    // the receiver's reports write them), not what its connection saw
    // taken: a middlebox that took bytes may have lost them, and the next
    // push goes on from the receiver's word. An upload the receiver never
    // said it holds any of keeps showing what its connection saw taken:
    // nothing better is known, and a row gone back to 0 reads as lost
    // bytes. Every other task, a running upload included, shows its
    // progress.
    static uint64_t shownProgress(const ResumeInfo& info);
    // The task spent a retry budget (lost connections, source changes or
    // refused tokens) and is failed: it stays so, whoever asks for it
    // again, starts its receipt or restarts it, and when its peer comes
    // back, until the user starts it (resumed). Read from the record, so it
    // holds in a later run of the process as well.
    static bool isGivenUp(const ResumeInfo& info)
    {
        return info.given_up && info.local_state == ResumeInfo::RI_ERROR;
    }
    bool isGivenUp(uint64_t resume_id) const;
    // Every count of a store that goes.
    static void forgetStore(const VardoCoreManager* store);

private:
    // What a lost connection of the task means, with the bytes the receiver
    // holds now: the link's break (nothing counted), a break counted against
    // the task, or its budget spent (and the count dropped).
    enum class BreakVerdict { LINKS, COUNTED, SPENT };
    BreakVerdict judgeBreak(uint64_t resume_id, uint64_t peer_id, uint64_t held, uint64_t total, bool always_counts);
    // A step that would take a given-up task out of its failure without
    // the user: asked for again, its receipt begun, or started afresh on a
    // word of the other end.
    static bool revives(Step step) { return step == ASKED || step == STARTED || step == RESET; }
    bool write(uint64_t resume_id, Step step, int32_t error, TaskUpdate& extra, const char* why);

    VardoCoreManager* m_store;
};
