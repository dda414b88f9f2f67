#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kavelin/engine-clock.h"
#include "kavelin/peer-wait.h"
#include "kavelin/resume-info.h"
#include "kavelin/session-renewal.h"
#include "kavelin/task-update.h"
#include "kavelin/token-info.h"

class NewTask;
class PObject;
class VardoCoreManagerImplLock;

// The one door to the engine's task store: each operation is one call of
// the store under its lock, with typed values; results are copies. Out
// arguments stay untouched when an operation returns false. May be called
// from any thread.
//
// Each field of a stored task has one writer: a task is added waiting or
// failed on the way in (addInfos), or whole by TaskLifecycle's steps for a
// receipt; its state, progress,
// remote state, error, holdings and give-up mark change only through
// TaskLifecycle's steps, whose key (TaskStepKey) the writes below ask for;
// its user action only through setUserAction (the user's side) and
// answerUserAction (the lifecycle, once the engine acted on it).
class VardoCoreManager {
public:
    // Takes ownership of impl. clock is the engine's one clock, made by the
    // engine's owner (no default: whoever builds the engine says which): the
    // store stamps its tasks and times its aborted-token marks by it, and the
    // transfer service hands it to every part that waits or paces.
    VardoCoreManager(VardoCoreManagerImplLock* impl, EngineClock clock);
    const EngineClock& clock() const { return m_clock; }
    // A test's own clock in place of the engine's, for the store's stamps
    // and speeds; set before any other thread calls.
    void setClockForTest(EngineClock clock);
    ~VardoCoreManager();
    VardoCoreManager(const VardoCoreManager&) = delete;
    VardoCoreManager& operator=(const VardoCoreManager&) = delete;

    // Sees each operation before the store does: its action name (as the
    // store's request form names it) and the resume id or peer id it is
    // about (0 for others). Runs on the caller's thread, outside the
    // store's lock; set before any other thread calls. For a test that
    // counts or holds the engine's calls.
    typedef std::function<void(const char* operation, uint64_t key)> Observer;
    void observe(Observer observer);

    bool getNextPeerId(uint64_t& peer_id);
    bool checkPeer(uint64_t peer_id);
    bool generatePeerSeed(uint64_t peer_id, uint64_t& seed);
    bool setPeerSeed(uint64_t peer_id, uint64_t seed);
    bool findPeerIdByPeerSeed(uint64_t peer_seed, uint64_t& peer_id);
    bool removePeer(uint64_t peer_id);
    bool updateDisconnectedInfo(uint64_t peer_id);
    bool resetPeer(uint64_t peer_id, FormerSession former = FormerSession::MAYBE_HELD);
    // The peer's session as its seeds tell it (see the store); false when
    // it has no seeds.
    bool getPeerSession(uint64_t peer_id, PeerSession& session);
    // A new session's seed replaces the session of `former`, which the other
    // end no longer holds; false when the peer's session is no longer that
    // one or the peer was dropped (see the store).
    bool renewPeerSession(uint64_t peer_id, uint64_t former, uint64_t seed);
    // Serving end: a later session of the same user replaced a former one;
    // the former's tasks go on in it when asked for there (see the store).
    void notePeerReplaced(uint64_t former, uint64_t peer_id);
    bool carryOverTask(const token_t& token, uint64_t peer_id);
    bool sessionLeadsTo(uint64_t former, uint64_t later);
    uint64_t latestSessionOf(uint64_t peer_id);
    // The other end's word over the control channel on the session of
    // `seed`: held, or lost (see the store).
    bool notePeerSessionHeld(uint64_t peer_id, uint64_t seed, bool held);
    // The owner logged the dropped peer in again keeping the session of
    // `seed`: a word on it is heard again (see the store).
    bool takeBackPeer(uint64_t peer_id, uint64_t seed);
    // Why the peer's waiting tasks wait: the peer's data connections say
    // it, the task views read it.
    void setPeerWait(uint64_t peer_id, PeerWait wait);
    PeerWait getPeerWait(uint64_t peer_id);
    bool takeTransferSeed(uint64_t peer_id, uint64_t& transfer_seed);
    bool findPeerIdByTransferSeed(uint64_t transfer_seed, uint64_t& peer_id);
    // The use request carrying the seed went out whole.
    bool markTransferSeedSent(uint64_t transfer_seed);
    // The other end closed the connection before answering (see the store).
    bool markTransferSeedRefused(uint64_t transfer_seed);
    // The other end answered the handshake of a seed this end took.
    bool confirmTransferSeed(uint64_t transfer_seed);
    // The connection that used the seed is over (see the store).
    bool releaseTransferSeed(uint64_t transfer_seed);
    bool removeTransfer(uint64_t transfer_seed);
    bool reserveTokensForTransfer(uint64_t transfer_seed, int number);
    bool takeToken(uint64_t transfer_seed, token_t& token);
    bool getTokenInfoFromToken(const token_t& token, TokenInfo& info);
    // The token's data connection (the transfer seed it was drawn for) has
    // not ended at this end (see the store).
    bool isTokenOfLiveTransfer(const token_t& token);
    // A task of this end held the token and ended lately (see the store).
    bool tokenEndedHere(const token_t& token);
    // Serving end: the token's task ended done here for the peer's session
    // or one it replaced (see the store).
    bool tokenEndedDoneFor(const token_t& token, uint64_t peer_id, uint64_t mtime, uint64_t total);
    // The connection's seed is of the peer's current session (see the store).
    bool isTransferSeedOfSession(uint64_t transfer_seed, uint64_t peer_id);
    bool abortUnknownToken(const token_t& token);
    // A transfer refused before a task held its token spends the token (see
    // the store).
    bool spendRefusedToken(const token_t& token);
    // A task failed before anything of it was sent gives back the token its
    // scheduling took (see the store).
    bool returnUnsentToken(uint64_t transfer_seed, uint64_t resume_id, const token_t& token);
    bool hasPendingInfo(uint64_t transfer_seed);
    bool getNextWaitingInfo(uint64_t transfer_seed, int concurrent, ResumeInfo& info);
    // The peer's task counts, without copying its tasks; with slots (its
    // cap, or the most connections it may have), its long tasks as well
    // (see PeerLoad).
    bool getPeerLoad(uint64_t peer_id, PeerLoad& load, size_t slots = 0);
    // Copies of the peer's running tasks only, in list order (infos is replaced).
    bool getRunningInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos);
    // Copies of every task of the peer, in list order (infos is replaced),
    // found through the peer's own index rather than a walk of the list.
    bool getPeerInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos);
    // Resume ids of the peer's uploads and downloads that wait or run, in
    // list order (resume_ids is replaced): no task is copied, and the
    // peer's other tasks are not looked at.
    bool getPeerWaitingOrRunning(uint64_t peer_id, std::vector<uint64_t>& resume_ids);
    // Whether a listed task names path as its temporary file.
    bool holdsTempPath(const std::string& path);
    bool getResumeInfoFromResumeId(uint64_t resume_id, ResumeInfo& info);
    bool getResumeInfoFromToken(const token_t& token, ResumeInfo& info);
    // Lets look see the token's task where it is stored, without a copy of
    // its paths and fragments. look must not call the store.
    // False when no task holds the token.
    bool lookAtTaskOfToken(const token_t& token, const std::function<void(const ResumeInfo&)>& look);
    // TaskLifecycle's: adds info (resume id 0; the new id is copied back) or
    // replaces the stored task of its id, but for its state, give-up mark
    // and user action.
    bool updateInfo(const TaskStepKey&, ResumeInfo& info);
    // The user's side in the design's map form: "resume_id" and
    // "user_action" (see setUserAction); no other key is read. The client's
    // windows do not use it: their asks go through setUserAction.
    bool updatePartialInfo(const PObject& info);
    // TaskLifecycle's: writes the set fields of update.
    bool updatePartialInfo(const TaskStepKey&, const TaskUpdate& update);
    // TaskLifecycle's: writes the set fields of update into each of the
    // tasks in turn, under one take of the lock (update's own resume id is
    // not used).
    void updatePartialInfoOfEach(const TaskStepKey&, const std::vector<uint64_t>& resume_ids, TaskUpdate update);
    // TaskLifecycle's: a partial update that depends on the task as stored:
    // decide sees the stored task (it must not call the store), may add to
    // update, and says whether to write it; both under one lock. False when
    // the task is not stored or decide said no.
    typedef std::function<bool(const ResumeInfo& stored, TaskUpdate& update)> UpdateDecision;
    bool updatePartialInfoIf(const TaskStepKey&, TaskUpdate& update, const UpdateDecision& decide);
    // The user's side asks for a start, a pause or a removal of the task
    // (the engine acts on it when told, see update_task_status): the one
    // step that sets a task's user action. False when the task is not stored.
    bool setUserAction(uint64_t resume_id, ResumeInfo::UserAction action);
    // TaskLifecycle's: the engine has acted on action; it is cleared unless
    // the user asked for another one meanwhile. False when nothing changed.
    bool answerUserAction(const TaskStepKey&, uint64_t resume_id, ResumeInfo::UserAction action);
    bool removeInfo(uint64_t resume_id);
    bool consumeDoneTasks(std::vector<ResumeInfo>& infos);
    bool adjustPriority(const std::vector<uint64_t>& resume_ids, bool is_increase, bool most);
    // infos ends up holding exactly the filter's page.
    bool getInfos(const ResumeFilter& filter, std::vector<ResumeInfo>& infos, int& total,
                  uint64_t& total_download_speed, uint64_t& total_upload_speed);
    // Queues each task at the back of the list, waiting or failed with its
    // reason: a task added from outside the engine carries no other state.
    bool addInfos(const std::vector<NewTask>& tasks);
    bool setDisconnectedPeers(const std::vector<uint64_t>& peer_ids);
    bool getDisconnectedPeers(std::vector<uint64_t>& peer_ids);
    bool resumeAllInfoByPeerId(const uint64_t& peer_id);
    // Replaces out with the store's debug dump.
    bool debugVCM(PObject& out);

private:
    // Retry counts of tasks a reset sent back to byte 0 start over.
    void startCountsOver(const std::vector<uint64_t>& reset);
    void note(const char* operation, uint64_t key) const;

    VardoCoreManagerImplLock* m_impl;
    EngineClock m_clock;
    Observer m_observer;
};
