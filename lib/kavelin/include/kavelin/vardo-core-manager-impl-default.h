#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kavelin/ended-tokens.h"
#include "kavelin/engine-clock.h"
#include "kavelin/peer-wait.h"
#include "kavelin/resume-info.h"
#include "kavelin/session-renewal.h"
#include "kavelin/task-index.h"
#include "kavelin/task-list.h"
#include "kavelin/task-update.h"
#include "kavelin/token-info.h"
#include "kavelin/vardo-core-manager-impl.h"
#include "protocol/pobject.h"

typedef std::mt19937_64 random_generator_t;

// A transfer seed the connecting end handed to a connection whose
// handshake the other end has not answered.
struct SeedAttempt {
    // Its use request went out whole: the other end may have read it and
    // spent the seed, so it is no longer certain to be accepted again.
    bool sent = false;
    uint64_t sent_at_ms = 0;  // when it went out whole (the engine clock)
    // A fresh seed past what the other end surely drew.
    bool fresh_probe = false;
    // This try ended by the other end closing the connection unanswered
    // (a refusal), not by a reset or a loss on the way.
    bool refused = false;
    // When it was taken the other end had surely drawn it: it lay within
    // what the other end surely drew, or fewer than a window's worth of
    // this end's unresolved seeds lay below it (the other end holds the
    // lowest window's worth of the seeds it has not read, and every seed it
    // has not read is among this end's unresolved ones). Refused then, and
    // sent before, it was read: spent.
    bool within_window = false;
    uint32_t resends = 0;            // times taken again from the unsure seeds
    bool failed_since_answer = false;  // its last try ended after the peer's last answer
    uint64_t answered_at_take = 0;   // the peer's answered count then
    uint64_t answered_at_failure = 0;  // and when its last try ended unanswered
    bool set_aside = false;  // taken from the seeds set aside as likely spent
    // A try of it went out whole and ended neither answered nor refused (a
    // reset, or an answer held past the wait): the other end may have read
    // and spent it with no refusal ever seen here.
    bool lost_after_send = false;
    uint64_t taken_at = 0;  // the peer's count of takes when this try was taken
};

// A peer's seed and its window of spare transfer seeds.
struct PeerSeedInfo {
    typedef std::list<std::pair<uint64_t, SeedAttempt>> SeedList;

    token_t peer_seed = 0;
    random_generator_t transfer_seed_generator;
    std::list<uint64_t> transfer_seeds;  // oldest first
    // Connecting end only. The other end draws a new transfer seed for each
    // one it reads, so it has surely drawn every seed up to `surely_held`
    // (counted in draws, from 1), and a seed it never read stays in its
    // window. A seed whose request never went out whole is sent again before
    // a fresh one; a fresh one is taken while it lies within what the other
    // end surely drew; only beyond that are seeds sent but never answered
    // (which the other end may have spent) tried again, the lowest window's
    // worth of them first, turn about with fresh ones.
    uint64_t drawn = 0;        // transfer seeds drawn for the peer
    uint64_t surely_held = 0;  // seeds the other end has surely drawn
    std::map<uint64_t, SeedAttempt> unanswered;            // in flight
    SeedList returned;  // never sent whole: to send again, oldest first
    SeedList unsure;    // sent whole, never answered
    bool fresh_turn = false;      // every unsure seed failed since the last answer: whose turn
    bool fresh_answered = false;  // the last fresh seed past surely_held was answered
    uint64_t takes = 0;           // seeds taken, to tell which were taken since a moment
    uint64_t sweep_began = 0;     // takes when the sweep of refused unsure seeds began

    uint64_t answered = 0;  // seeds the other end answered
    // Seeds the other end likely read with their answers lost, found by
    // its refusal, kept: a proxy on the way closes connections as the other
    // end's refusal does. Not counted among the seeds it surely drew: a
    // proxy's closes would count seeds it never read, and fresh seeds past
    // its window would be taken for held. Oldest first; tried while nothing
    // is answered.
    SeedList set_aside;
    uint64_t takes_while_stuck = 0;      // takes since a round's worth failed unanswered
    uint64_t failures_since_answer = 0;  // sent seeds that ended unanswered since the last answer
    uint64_t answered_reach = 0;         // one past the furthest seed answered
    // Sent seeds the other end closed on before answering, since its last
    // answer: when it closes on every one it no longer holds the session
    // (see SessionRenewal).
    uint64_t refused_since_answer = 0;
    // Which of the store's sessions this is: each new peer seed begins one.
    uint64_t session = 0;
    // The owner asked the other end over its control channel: times it
    // said it holds this session, and whether it said it lost it.
    uint64_t held_said = 0;
    bool lost_said = false;
    uint64_t answered_at_held = 0;  // seeds answered when it last said it holds the session
    // The owner dropped the peer (its site was lost): a word on the session
    // that comes after is late. The owner's next login clears it: a new
    // seed, or the same session taken back (takeBackPeer).
    bool dropped = false;
};

// A transfer seed's window of spare tokens.
struct TransferSeedInfo {
    random_generator_t token_generator;
    // Oldest first; taken at the front and made at the back, one per file.
    std::deque<uint64_t> tokens;
    uint64_t peer_id = 0;
    // The peer seed it was drawn from: a later login's seed makes it one of
    // a former session.
    token_t peer_seed = 0;
    bool is_collision = false;
    // Its place in its peer's sequence of draws, from 1.
    uint64_t position = 0;
    // Accepting end: a connection presented it and was placed. A seed
    // places one connection only: two sharing its tokens would lose them
    // when the first of them ends.
    bool placed = false;
    // The token the latest scheduling took from the window for its task, 0
    // when it took none; it may come back unsent (see returnUnsentToken).
    uint64_t last_taken = 0;
    // Tokens put back at the window's front: the window holds that many
    // more than the other end's, and as many takes draw no replacement.
    size_t returned = 0;
};

void addPeerSeedInfoIntoPObject(const PeerSeedInfo& info, PObject& object);
void addTransferSeedInfoIntoPObject(const TransferSeedInfo& info, PObject& object);

// The engine's in-memory task store: peers and their seeds, transfer seeds and
// tokens, the task list in priority order and the done list. Not thread-safe:
// every call arrives through VardoCoreManagerImplLock, one at a time, and no
// call re-enters the store.
class NewTask;

class VardoCoreManagerImplDefault : public VardoCoreManagerImpl {
public:
    typedef TaskList::iterator ResumeInfoIterator;

    // Most fragments a task keeps from a partial update; far more than the
    // resumes of one transfer leave behind.
    static constexpr size_t kMaxFragmentsPerTask = 4096;

    VardoCoreManagerImplDefault();
    // Deletes the temporary files of the tasks still listed.
    ~VardoCoreManagerImplDefault() override;

    // handle() with a debug trace of request and response.
    void request(const PObject& request, PObject& response) override;
    // Dispatches one request map to the store operation its "action" names.
    void handle(const PObject& request, PObject& response);

    // Takes the engine's clock, handed on by the front before anything is
    // stored: its wall reading is the milliseconds since 1970 the tasks keep
    // (and the second that seeds the peer seeds), its monotonic reading
    // times how long an aborted token is remembered (the user may set the
    // wall clock back or forward: a lifetime read on it would end every
    // mark at once). Tests move time, and set the wall clock apart.
    void setClock(EngineClock clock);

    // Peers, seeds and tokens.
    bool getNextPeerId(uint64_t& peer_id);
    bool checkPeer(uint64_t peer_id) const;
    bool generatePeerSeed(uint64_t peer_id, uint64_t& seed);
    // A seed other than the one the peer holds begins a new session: the
    // peer is reset (reset: as resetPeer's) and its tasks that waited or
    // ran wait again.
    bool setPeerSeed(uint64_t peer_id, uint64_t seed, std::vector<uint64_t>* reset = nullptr);
    // The peer's seeds of a new session of seed (none held before).
    void beginSession(uint64_t peer_id, uint64_t seed);
    bool findPeerIdByPeerSeed(uint64_t peer_seed, uint64_t& peer_id) const;
    // Hands out a seed the other end is sure to hold, if any: one whose
    // request never went out whole, else a fresh one within what the other
    // end surely drew (see PeerSeedInfo).
    bool takeTransferSeed(uint64_t peer_id, uint64_t& transfer_seed);
    // False for a seed that already placed a connection.
    bool findPeerIdByTransferSeed(uint64_t transfer_seed, uint64_t& peer_id);
    // The use request carrying the seed went out whole.
    bool markTransferSeedSent(uint64_t transfer_seed);
    // The other end closed the connection in order before answering its
    // use request: it read the seed and did not hold it.
    bool markTransferSeedRefused(uint64_t transfer_seed);
    // The other end answered the handshake of a seed this end took.
    bool confirmTransferSeed(uint64_t transfer_seed);
    // The connection that used the seed is over. An unanswered seed whose
    // request never went out whole is kept to be sent again; one sent whole
    // is kept aside as unsure; any other seed is removed.
    bool releaseTransferSeed(uint64_t transfer_seed);
    bool removeTransfer(uint64_t transfer_seed);
    bool reserveTokensForTransfer(uint64_t transfer_seed, int number);
    bool takeToken(uint64_t transfer_seed, token_t& token);
    // A token aborted by the other end within the last 10 s comes back with
    // is_aborted set, once.
    bool getTokenInfoFromToken(token_t token, TokenInfo& info);
    bool abortUnknownToken(token_t token);
    // Whether the token was drawn for a transfer seed this end still holds:
    // the data connection that took or placed it has not ended.
    bool isTokenOfLiveTransfer(token_t token) const;
    // A task of this end held the token and ended lately (see EndedTokens).
    bool tokenEndedHere(token_t token) const { return m_ended_tokens.has(token); }
    // Serving end: the token's task ended done here (that version of its
    // file whole and in place) under `peer` or a session `peer` replaced.
    bool tokenEndedDoneFor(token_t token, uint64_t peer, uint64_t mtime, uint64_t total) const;
    // The transfer seed is the peer's, drawn from its current peer seed:
    // false once the peer was reset or logged in with another seed.
    bool isTransferSeedOfSession(uint64_t transfer_seed, uint64_t peer_id) const;
    // The receiving end refused the transfer a token named before any task
    // held it (no such file, a read-only share): the token is spent here as
    // the other end spent it, so the two windows stay in step. False when a
    // task holds it or it is no spare token.
    bool spendRefusedToken(token_t token);
    // The task the latest scheduling on transfer_seed gave a token from its
    // window failed before anything of it was sent (its source is gone):
    // the other end never saw the token, so it goes back to the front of
    // the window, and the task holds none (a later start takes a fresh
    // one). Only that token, only once, and only while the task is not
    // running (started again and sent elsewhere): false, and nothing
    // changes, otherwise.
    bool returnUnsentToken(uint64_t transfer_seed, uint64_t resume_id, token_t token);
    void removePeerTokens(uint64_t peer_id);
    // Drops the peer's seeds and tokens and fails all its tasks into the done list.
    bool removePeer(uint64_t peer_id);
    // Drops the peer's seeds and tokens and clears its tasks for a fresh
    // start; reset (if given) gets the ids of the tasks cleared, cut those
    // of them that waited or ran (now cut off). An upload the receiver
    // may hold bytes of keeps its token and holdings: the receiver's word on
    // that token (what it holds, or a refusal) decides where it goes on.
    // After the other end refused the session, nothing is held there.
    bool resetPeer(uint64_t peer_id, std::vector<uint64_t>* reset = nullptr, std::vector<uint64_t>* cut = nullptr,
                   FormerSession former = FormerSession::MAYBE_HELD);
    bool updateDisconnectedInfo(uint64_t peer_id);
    // The peer's session as far as its seeds tell; false when it has none.
    bool getPeerSession(uint64_t peer_id, PeerSession& session) const;
    // A new session with the other end replaces the peer's current one
    // (whose seeds it no longer holds), in one step: the peer is reset, takes
    // the new seed, and its tasks cut off wait again. False, and nothing
    // changes, for seed 0, a peer without seeds or dropped, or when the
    // peer's seed is no longer `former` (a login or another renewal came
    // first). reset: as resetPeer's.
    bool renewPeerSession(uint64_t peer_id, uint64_t former, uint64_t seed, std::vector<uint64_t>* reset = nullptr);
    // Serving end: the same user's later session `peer` replaced the
    // session of `former`; a task of `former` (or of a session `former`
    // replaced) goes on in `peer` when `peer` asks for it. A `former` that
    // was replaced before keeps its chain: `peer` joins it at its end.
    void notePeerReplaced(uint64_t former, uint64_t peer);
    // Serving end: the task of the token moves to `peer` when its own
    // session is one `peer` replaced; true when the task is `peer`'s now.
    // The caller first ends a receipt of it still under way on a connection
    // of the former session: two receipts of one file would race for its
    // temporary file.
    bool carryOverTask(token_t token, uint64_t peer_id);
    // Serving end: whether the same user's session `later` replaced
    // `former` (or one that replaced it); true for `former` itself.
    bool sessionLeadsTo(uint64_t former, uint64_t later) const;
    // Serving end: the latest session of those that replaced `peer`'s,
    // `peer` itself when none did.
    uint64_t latestSessionOf(uint64_t peer) const;
    // The other end said, over the control channel, whether it still holds
    // the session of `seed`; false, and nothing noted, when that is no
    // longer the peer's session or the peer was dropped.
    bool notePeerSessionHeld(uint64_t peer_id, uint64_t seed, bool held);
    // The owner logged the dropped peer in again keeping the session of
    // `seed`: the peer is the owner's again, and a word on that session is
    // heard. Its seeds stay as they are (the other end drew none anew).
    // False, and nothing changes, when the peer's session is another one
    // or it has none (a login with a new seed goes through setPeerSeed).
    bool takeBackPeer(uint64_t peer_id, uint64_t seed);
    // Why the peer's waiting tasks wait (the peer's own word, see PeerWait);
    // NONE for a peer that said nothing.
    void setPeerWait(uint64_t peer_id, PeerWait wait);
    PeerWait getPeerWait(uint64_t peer_id) const;

    // The task list.
    // Resume id 0 adds the task (the new id is written back); otherwise
    // replaces the stored task of that id, but for its state, its give-up
    // mark and its user action, which only their owners' steps change.
    bool updateInfo(ResumeInfo& info);
    // Queues a task the application asked for at the back of the list; its
    // resume id is returned.
    uint64_t addNewTask(const NewTask& task);
    // Fragments outside the task's size, and those beyond
    // kMaxFragmentsPerTask, are left out. Handed over says this end's part
    // of a running task is on the link: an upload's bytes all sent, or a
    // download's request; the task then stops counting against its peer's
    // cap (a download only while it fits the peer's budget of requests out).
    bool updatePartialInfo(const TaskUpdate& update);
    // The user's start, pause or removal of a stored task, and its answer:
    // the action is cleared once the engine acted on it, unless the user
    // asked for another one meanwhile. False when nothing changed.
    bool setUserAction(uint64_t resume_id, ResumeInfo::UserAction action);
    bool answerUserAction(uint64_t resume_id, ResumeInfo::UserAction action);
    // The partial update's map form ("resume_id", "user_action"): the
    // user's action alone.
    bool updateUserActionFromPObject(const PObject& object);
    // The stored task, to be read under the store's lock only (its whole
    // record: a queued task is made whole); null when none has that id.
    const ResumeInfo* peekTask(uint64_t resume_id);
    bool getResumeInfoFromResumeId(uint64_t resume_id, ResumeInfo& info) const;
    bool getResumeInfoFromToken(token_t token, ResumeInfo& info) const;
    // The stored task of the token, or null; valid until the store changes.
    const ResumeInfo* findTaskOfToken(token_t token) const;
    // The peer's first waiting task in list order, marked running, unless the
    // peer already runs `concurrent` unfinished tasks (no cap when <= 0).
    bool getNextWaitingInfo(uint64_t transfer_seed, int concurrent, ResumeInfo& info);
    bool hasPendingInfo(uint64_t transfer_seed) const;
    // slots: the peer's cap, or without one the most it may run at once;
    // when given (not 0), the long tasks that hold a slot and those first
    // in line for the slots left are counted as well.
    void getPeerLoad(uint64_t peer_id, PeerLoad& load, size_t slots = 0) const;
    void getRunningInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos) const;
    // Every task of the peer, in list order (appended).
    void getPeerInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos) const;
    // Resume ids of the peer's uploads and downloads that wait or run, in
    // list order (appended), found through its index of those alone.
    void getPeerWaitingOrRunning(uint64_t peer_id, std::vector<uint64_t>& resume_ids) const;
    // Whether a listed task names path as its temporary file.
    bool holdsTempPath(const std::string& path) const;
    // Appends the filter's page; total and speeds cover every passing task.
    bool getInfos(const ResumeFilter& filter, std::vector<ResumeInfo>& infos, int& total,
                  uint64_t& total_download_speed, uint64_t& total_upload_speed) const;
    bool adjustPriority(const std::vector<uint64_t>& resume_ids, bool is_increase, bool most);
    bool removeInfo(uint64_t resume_id);
    ResumeInfoIterator removeInfo(ResumeInfoIterator position, bool record);
    // Takes the task out of every index (and removes its temporary file);
    // the list entry itself stays for the caller to erase.
    void unlistTask(ResumeInfoIterator position);
    void processDoneTask(ResumeInfoIterator position);
    // The same at now_ms, the time of the update that made the task done.
    void processDoneTask(ResumeInfoIterator position, uint64_t now_ms);
    bool consumeDoneTasks(std::vector<ResumeInfo>& infos);
    void consumeDoneTasks(std::deque<ResumeInfo>& infos);
    // The peer's tasks cut off with it wait again; a given-up task carries
    // the same error but waits for the user, peer back or not.
    bool resumeAllInfoByPeerId(uint64_t peer_id);
    bool debugVCM(PObject& out) const;
    // The peers the service last reported as cut off.
    void setDisconnectedPeers(const std::vector<uint64_t>& peer_ids);
    const std::vector<uint64_t>& disconnectedPeers() const { return m_disconnected_peers; }

private:
    // The dispatcher's groups (peers and seeds, tokens, reads of tasks, the
    // task list's changes): each answers the actions it knows and returns
    // false, the response untouched, for any other.
    bool handlePeerRequest(const std::string& action, const PObject& request, PObject& response);
    bool handleTokenRequest(const std::string& action, const PObject& request, PObject& response);
    bool handleTaskLookup(const std::string& action, const PObject& request, PObject& response);
    bool handleTaskRequest(const std::string& action, const PObject& request, PObject& response);
    void answerInfos(const PObject& request, PObject& response);
    // The wall clock's milliseconds.
    uint64_t now() const;
    void seedPeerSeeds();
    bool writeUserAction(uint64_t resume_id, ResumeInfo::UserAction action, const ResumeInfo::UserAction* only_if);
    uint64_t generateNewTransferSeedForPeer(uint64_t peer_id);
    // A transfer seed's place in its peer's draws; UINT64_MAX when unknown.
    uint64_t positionOf(uint64_t transfer_seed) const;
    void dropOldestSetAside(PeerSeedInfo& info);
    // releaseTransferSeed's steps: a seed whose try got no answer is kept
    // to send again, as unsure or set aside by what its try says; a seed
    // already kept so stays.
    void keepUnansweredSeed(PeerSeedInfo& info, uint64_t transfer_seed, const SeedAttempt& tried);
    static bool isSeedKept(const PeerSeedInfo& info, uint64_t transfer_seed);
    // The steps of takeTransferSeed, in the order it tries them: a seed
    // never sent whole, one set aside as likely spent, an unsure one tried
    // again; each false when it has none to hand out.
    bool takeReturnedSeed(PeerSeedInfo& info, uint64_t& transfer_seed);
    bool takeSetAsideSeed(PeerSeedInfo& info, uint64_t& transfer_seed);
    bool takeUnsureSeedAgain(uint64_t peer_id, PeerSeedInfo& info, uint64_t& transfer_seed);
    // The unsure seed to try again rather than a fresh one, or end(); keeps
    // the turn between the two when every candidate failed.
    PeerSeedInfo::SeedList::iterator chooseUnsureSeed(PeerSeedInfo& info) const;
    // With every unsure seed refused since the last answer: the next of
    // those that may hold the other end's window, in a sweep upwards.
    PeerSeedInfo::SeedList::iterator nextOfLowestUnsureInSweep(PeerSeedInfo& info) const;
    // The try of a seed this end took and the other end has not answered
    // yet; null when there is none.
    SeedAttempt* findUnansweredAttempt(uint64_t transfer_seed);
    // How many of the peer's seeds below position are unresolved: in
    // flight, never sent whole, or sent and never answered (those the other
    // end refused since its last answer left out when so asked).
    size_t unresolvedBelow(const PeerSeedInfo& info, uint64_t position, bool without_refused) const;
    // Whether the other end surely drew the seed (see SeedAttempt).
    bool withinOtherEndsWindow(const PeerSeedInfo& info, uint64_t transfer_seed) const;
    uint64_t generateNewTokenForTransfer(uint64_t transfer_seed);
    // Takes every occurrence of token out of the transfer seed's spare window
    // and draws a replacement: the token is in use now.
    void consumeSpareToken(uint64_t transfer_seed, token_t token);
    // A token left the window: a replacement is drawn, unless a returned
    // token had made the window one longer than the other end's.
    void replaceTakenToken(TransferSeedInfo& transfer, uint64_t transfer_seed);
    ResumeInfoIterator findTask(uint64_t resume_id);
    // Runs change on the task and files it again in the indexes.
    template <typename Change> void modifyTask(ResumeInfoIterator position, Change change);
    void moveTask(ResumeInfoIterator task, ResumeInfoIterator before);
    void markHandedOver(ResumeInfoIterator position);
    void indexToken(token_t token, ResumeInfoIterator position);
    // Drops the token's index entry, and its token-table entry with drop_token,
    // only while the index names this task: a token that has moved on to
    // another task stays that task's.
    void unindexToken(token_t token, ResumeInfoIterator position, bool drop_token);
    void addTask(ResumeInfo& info);
    bool replaceTask(ResumeInfo& info);
    static void addElapsed(ResumeInfo& task, bool was_running, uint64_t now_ms);
    // A waiting or running task of a peer that went: failed as disconnected.
    static void cutOff(ResumeInfo& task, const char* why);
    // Replaces the task's fragments with the well-formed ranges of the list
    // (within the task's size, at most kMaxFragmentsPerTask); returns how
    // many were left out.
    static size_t readFragments(const std::vector<FileFragment>& list, ResumeInfo& task);

    uint64_t m_next_resume_id;
    uint64_t m_next_peer_id;
    random_generator_t m_peer_seed_generator;
    std::map<uint64_t, PeerSeedInfo> m_peer_seed_infos;
    std::map<uint64_t, TransferSeedInfo> m_transfer_seed_infos;
    // Random keys looked up a few times per file: hashed, not ordered.
    std::unordered_map<uint64_t, TokenInfo> m_token_table;
    // Tokens that left their task, for the words that come late for them.
    EndedTokens m_ended_tokens;
    struct AbortMark {
        token_t token;
        uint64_t add_time;   // wall milliseconds, shown
        uint64_t added_at;   // monotonic milliseconds, for the lifetime
    };
    std::list<AbortMark> m_aborted_token;  // oldest first
    std::map<uint64_t, std::list<AbortMark>::iterator> m_aborted_token_index;
    TaskList m_resume_priority_queue;
    std::unordered_map<uint64_t, ResumeInfoIterator> m_resume_token_index;
    std::unordered_map<uint64_t, ResumeInfoIterator> m_resume_id_index;
    FinishedTaskList m_done_tasks;
    std::vector<uint64_t> m_disconnected_peers;
    uint64_t m_sessions_begun = 0;
    std::map<uint64_t, PeerWait> m_peer_waits;  // NONE is not kept
    std::map<uint64_t, uint64_t> m_replaced_peers;  // former session's peer -> the peer that replaced it

    TaskIndex m_task_index;
    // The system's until the front hands the engine's on.
    EngineClock m_clock;
};

template <typename Change>
void VardoCoreManagerImplDefault::modifyTask(ResumeInfoIterator position, Change change)
{
    ResumeInfo& task = position->task();
    const ResumeInfo::State state = task.local_state;
    const token_t token = task.token;
    change(task);
    // A task handed over is waiting for the other end's word on that
    // hand-over only: any new state or token starts afresh.
    if (task.local_state != state || task.token != token)
        position->handed_over = false;
    if (task.local_state != state)
        position->being_finished = false;
    // A done task leaves the list in the same step (processDoneTask), and
    // its index entries with it: filing it anew first would be undone at once.
    if (task.local_state == ResumeInfo::RI_DONE)
        return;
    position->settle();
    m_task_index.refile(&*position);
}
