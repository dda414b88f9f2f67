/*
 * Fronts the locked store. Each public call first reports its name and a key to an optional
 * observer through note, then runs one store call inside the lock wrapper's withStore and mostly
 * returns that call's result. The constructor and setClockForTest push the manager's clock into
 * the store, so both read time from the same clock. setPeerSeed, resetPeer and renewPeerSession
 * collect the ids of tasks sent back to the start, then clear those tasks' lifecycle counts once
 * the store call has returned. The destructor deletes the wrapper and clears this manager's
 * entries in ReceiptLeftovers and TaskLifecycle.
 */
#include "kavelin/vardo-core-manager.h"

#include <deque>

#include "kavelin/receipt-leftovers.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "new-task.h"

#include "protocol/pobject.h"

typedef VardoCoreManagerImplDefault Store;

VardoCoreManager::VardoCoreManager(VardoCoreManagerImplLock* impl, EngineClock clock)
    : m_impl(impl), m_clock(std::move(clock))
{
    // m_clock is set before the body runs, and setClock takes its clock by value, so the store
    // keeps its own copy and reseeds its peer seeds from it.
    m_impl->withStore([this](Store& store) {
        store.setClock(m_clock);
        return true;
    });
}

// Replaces the clock both here and in the store, the same way the constructor does.
void VardoCoreManager::setClockForTest(EngineClock clock)
{
    m_clock = std::move(clock);
    m_impl->withStore([this](Store& store) {
        store.setClock(m_clock);
        return true;
    });
}

void VardoCoreManager::observe(Observer observer)
{
    m_observer = std::move(observer);
}

// The observer is optional. Calls keyed by a seed or a token report 0 as the key, so for those
// calls the key says nothing.
void VardoCoreManager::note(const char* operation, uint64_t key) const
{
    if (m_observer)
        m_observer(operation, key);
}

VardoCoreManager::~VardoCoreManager()
{
    // The manager owns the lock wrapper, whose destructor deletes the store and its mutex.
    delete m_impl;
    // A later store at the same address starts with nothing listed.
    ReceiptLeftovers::forgetStore(this);
    // Nor with another store's give-ups and retry counts.
    TaskLifecycle::forgetStore(this);
}

bool VardoCoreManager::getNextPeerId(uint64_t& peer_id)
{
    note("get_next_peer_id", 0);
    return m_impl->withStore([&](Store& store) { return store.getNextPeerId(peer_id); });
}

bool VardoCoreManager::checkPeer(uint64_t peer_id)
{
    note("check_peer", peer_id);
    return m_impl->withStore([&](Store& store) { return store.checkPeer(peer_id); });
}

bool VardoCoreManager::generatePeerSeed(uint64_t peer_id, uint64_t& seed)
{
    note("generate_peer_seed", peer_id);
    return m_impl->withStore([&](Store& store) { return store.generatePeerSeed(peer_id, seed); });
}

bool VardoCoreManager::setPeerSeed(uint64_t peer_id, uint64_t seed)
{
    note("set_peer_seed", peer_id);
    std::vector<uint64_t> reset;
    // The store lists in reset the tasks that the new seed sends back to the start. Their counts
    // are cleared only after withStore returns, outside the store call.
    const bool set = m_impl->withStore([&](Store& store) { return store.setPeerSeed(peer_id, seed, &reset); });
    startCountsOver(reset);
    return set;
}

void VardoCoreManager::startCountsOver(const std::vector<uint64_t>& reset)
{
    // Tasks sent back to byte 0: what the receiver held before, and the
    // failures that moved nothing of it, say nothing of the new start.
    TaskLifecycle lifecycle(this);
    // An empty list builds the lifecycle for this store and clears nothing.
    for (uint64_t resume_id : reset)
        lifecycle.forgetCounts(resume_id);
}

bool VardoCoreManager::findPeerIdByPeerSeed(uint64_t peer_seed, uint64_t& peer_id)
{
    note("find_peer_id_by_peer_seed", 0);
    return m_impl->withStore([&](Store& store) { return store.findPeerIdByPeerSeed(peer_seed, peer_id); });
}

bool VardoCoreManager::removePeer(uint64_t peer_id)
{
    note("remove_peer", peer_id);
    return m_impl->withStore([&](Store& store) { return store.removePeer(peer_id); });
}

bool VardoCoreManager::updateDisconnectedInfo(uint64_t peer_id)
{
    note("update_disconnected_info", peer_id);
    return m_impl->withStore([&](Store& store) { return store.updateDisconnectedInfo(peer_id); });
}

bool VardoCoreManager::resetPeer(uint64_t peer_id, FormerSession former)
{
    note("reset_peer", peer_id);
    std::vector<uint64_t> reset;
    // Only the reset list is collected here; the third argument is passed as null.
    const bool done =
        m_impl->withStore([&](Store& store) { return store.resetPeer(peer_id, &reset, nullptr, former); });
    startCountsOver(reset);
    return done;
}

bool VardoCoreManager::getPeerSession(uint64_t peer_id, PeerSession& session)
{
    note("get_peer_session", peer_id);
    return m_impl->withStore([&](Store& store) { return store.getPeerSession(peer_id, session); });
}

bool VardoCoreManager::renewPeerSession(uint64_t peer_id, uint64_t former, uint64_t seed)
{
    note("renew_peer_session", peer_id);
    std::vector<uint64_t> reset;
    const bool renewed =
        m_impl->withStore([&](Store& store) { return store.renewPeerSession(peer_id, former, seed, &reset); });
    startCountsOver(reset);
    return renewed;
}

bool VardoCoreManager::notePeerSessionHeld(uint64_t peer_id, uint64_t seed, bool held)
{
    note("note_peer_session_held", peer_id);
    return m_impl->withStore([&](Store& store) { return store.notePeerSessionHeld(peer_id, seed, held); });
}

bool VardoCoreManager::takeBackPeer(uint64_t peer_id, uint64_t seed)
{
    note("take_back_peer", peer_id);
    return m_impl->withStore([&](Store& store) { return store.takeBackPeer(peer_id, seed); });
}

void VardoCoreManager::setPeerWait(uint64_t peer_id, PeerWait wait)
{
    note("set_peer_wait", peer_id);
    m_impl->withStore([&](Store& store) {
        store.setPeerWait(peer_id, wait);
        return true;
    });
}

PeerWait VardoCoreManager::getPeerWait(uint64_t peer_id)
{
    note("get_peer_wait", peer_id);
    // NONE is only the starting value, and the store call overwrites it.
    PeerWait wait = PeerWait::NONE;
    m_impl->withStore([&](Store& store) {
        wait = store.getPeerWait(peer_id);
        return true;
    });
    return wait;
}

bool VardoCoreManager::takeTransferSeed(uint64_t peer_id, uint64_t& transfer_seed)
{
    note("take_transfer_seed", peer_id);
    return m_impl->withStore([&](Store& store) { return store.takeTransferSeed(peer_id, transfer_seed); });
}

bool VardoCoreManager::findPeerIdByTransferSeed(uint64_t transfer_seed, uint64_t& peer_id)
{
    note("find_peer_id_by_transfer_seed", 0);
    return m_impl->withStore([&](Store& store) { return store.findPeerIdByTransferSeed(transfer_seed, peer_id); });
}

bool VardoCoreManager::markTransferSeedSent(uint64_t transfer_seed)
{
    note("mark_transfer_seed_sent", 0);
    return m_impl->withStore([&](Store& store) { return store.markTransferSeedSent(transfer_seed); });
}

bool VardoCoreManager::markTransferSeedRefused(uint64_t transfer_seed)
{
    note("mark_transfer_seed_refused", 0);
    return m_impl->withStore([&](Store& store) { return store.markTransferSeedRefused(transfer_seed); });
}

bool VardoCoreManager::confirmTransferSeed(uint64_t transfer_seed)
{
    note("confirm_transfer_seed", 0);
    return m_impl->withStore([&](Store& store) { return store.confirmTransferSeed(transfer_seed); });
}

bool VardoCoreManager::releaseTransferSeed(uint64_t transfer_seed)
{
    note("release_transfer_seed", 0);
    return m_impl->withStore([&](Store& store) { return store.releaseTransferSeed(transfer_seed); });
}

bool VardoCoreManager::removeTransfer(uint64_t transfer_seed)
{
    note("remove_transfer", 0);
    return m_impl->withStore([&](Store& store) { return store.removeTransfer(transfer_seed); });
}

bool VardoCoreManager::reserveTokensForTransfer(uint64_t transfer_seed, int number)
{
    note("reserve_tokens_for_transfer", 0);
    // The store's answer is dropped, so callers always get true, whether or not any tokens were
    // reserved.
    m_impl->withStore([&](Store& store) { return store.reserveTokensForTransfer(transfer_seed, number); });
    return true;
}

bool VardoCoreManager::takeToken(uint64_t transfer_seed, token_t& token)
{
    note("take_token", 0);
    return m_impl->withStore([&](Store& store) { return store.takeToken(transfer_seed, token); });
}

bool VardoCoreManager::isTokenOfLiveTransfer(const token_t& token)
{
    note("is_token_of_live_transfer", 0);
    return m_impl->withStore([&](Store& store) { return store.isTokenOfLiveTransfer(token); });
}

bool VardoCoreManager::tokenEndedHere(const token_t& token)
{
    note("token_ended_here", 0);
    return m_impl->withStore([&](Store& store) { return store.tokenEndedHere(token); });
}

void VardoCoreManager::notePeerReplaced(uint64_t former, uint64_t peer_id)
{
    note("note_peer_replaced", peer_id);
    m_impl->withStore([&](Store& store) {
        store.notePeerReplaced(former, peer_id);
        return true;
    });
}

bool VardoCoreManager::carryOverTask(const token_t& token, uint64_t peer_id)
{
    note("carry_over_task", peer_id);
    return m_impl->withStore([&](Store& store) { return store.carryOverTask(token, peer_id); });
}

bool VardoCoreManager::sessionLeadsTo(uint64_t former, uint64_t later)
{
    note("session_leads_to", later);
    return m_impl->withStore([&](Store& store) { return store.sessionLeadsTo(former, later); });
}

uint64_t VardoCoreManager::latestSessionOf(uint64_t peer_id)
{
    note("latest_session_of", peer_id);
    return m_impl->withStore([&](Store& store) { return store.latestSessionOf(peer_id); });
}

bool VardoCoreManager::tokenEndedDoneFor(const token_t& token, uint64_t peer_id, uint64_t mtime, uint64_t total)
{
    note("token_ended_done_for", peer_id);
    return m_impl->withStore([&](Store& store) { return store.tokenEndedDoneFor(token, peer_id, mtime, total); });
}

bool VardoCoreManager::isTransferSeedOfSession(uint64_t transfer_seed, uint64_t peer_id)
{
    note("is_transfer_seed_of_session", peer_id);
    return m_impl->withStore([&](Store& store) { return store.isTransferSeedOfSession(transfer_seed, peer_id); });
}

bool VardoCoreManager::getTokenInfoFromToken(const token_t& token, TokenInfo& info)
{
    note("get_token_info_from_token", 0);
    return m_impl->withStore([&](Store& store) { return store.getTokenInfoFromToken(token, info); });
}

bool VardoCoreManager::abortUnknownToken(const token_t& token)
{
    note("abort_unknown_token", 0);
    return m_impl->withStore([&](Store& store) { return store.abortUnknownToken(token); });
}

bool VardoCoreManager::spendRefusedToken(const token_t& token)
{
    note("spend_refused_token", 0);
    return m_impl->withStore([&](Store& store) { return store.spendRefusedToken(token); });
}

bool VardoCoreManager::returnUnsentToken(uint64_t transfer_seed, uint64_t resume_id, const token_t& token)
{
    note("return_unsent_token", resume_id);
    return m_impl->withStore([&](Store& store) { return store.returnUnsentToken(transfer_seed, resume_id, token); });
}

bool VardoCoreManager::hasPendingInfo(uint64_t transfer_seed)
{
    note("has_pending_info", 0);
    return m_impl->withStore([&](Store& store) { return store.hasPendingInfo(transfer_seed); });
}

bool VardoCoreManager::getNextWaitingInfo(uint64_t transfer_seed, int concurrent, ResumeInfo& info)
{
    note("get_next_waiting_info", 0);
    // Copied into the caller's record, in the room its paths have; it is
    // written only when a task is taken.
    return m_impl->withStore(
        [&](Store& store) { return store.getNextWaitingInfo(transfer_seed, concurrent, info); });
}

bool VardoCoreManager::getPeerLoad(uint64_t peer_id, PeerLoad& load, size_t slots)
{
    note("get_peer_load", peer_id);
    return m_impl->withStore([&](Store& store) {
        store.getPeerLoad(peer_id, load, slots);
        return true;
    });
}

bool VardoCoreManager::getResumeInfoFromResumeId(uint64_t resume_id, ResumeInfo& info)
{
    note("get_resume_info_from_resume_id", resume_id);
    return m_impl->withStore([&](Store& store) { return store.getResumeInfoFromResumeId(resume_id, info); });
}

bool VardoCoreManager::getResumeInfoFromToken(const token_t& token, ResumeInfo& info)
{
    note("get_resume_info_from_token", 0);
    return m_impl->withStore([&](Store& store) { return store.getResumeInfoFromToken(token, info); });
}

bool VardoCoreManager::lookAtTaskOfToken(const token_t& token, const std::function<void(const ResumeInfo&)>& look)
{
    // No note is made for this call. look is handed the stored record itself, not a copy, and only
    // while the store call lasts, so it must not keep the reference. The result says whether a
    // task was found.
    return m_impl->withStore([&](Store& store) {
        const ResumeInfo* task = store.findTaskOfToken(token);
        if (task)
            look(*task);
        return task != nullptr;
    });
}

bool VardoCoreManager::updateInfo(const TaskStepKey&, ResumeInfo& info)
{
    // The TaskStepKey argument is unnamed and unread here.
    note("update_info", info.resume_id);
    // The store stamps its times on the record it is given; the caller gets
    // back only the resume id.
    const uint64_t times[] = {info.update_time, info.last_progress, info.last_update_time,
                              info.start_time,  info.finish_time,   info.elapsed_time};
    m_impl->withStore([&](Store& store) { return store.updateInfo(info); });
    // Example: a caller's start_time of 0 that the store stamps reads 0 again after this call.
    // resume_id, and any field outside these six, stays as the store left it.
    info.update_time = times[0];
    info.last_progress = times[1];
    info.last_update_time = times[2];
    info.start_time = times[3];
    info.finish_time = times[4];
    info.elapsed_time = times[5];
    // The store's answer is dropped, and the result is always true.
    return true;
}

bool VardoCoreManager::updatePartialInfo(const PObject& info)
{
    // Only a form that carries both "resume_id" and "user_action" changes anything. The action
    // number is cast straight to the enum, and the result is true either way.
    if (info.hasMember("resume_id") && info.hasMember("user_action"))
        setUserAction(info["resume_id"].asUInt64(), static_cast<ResumeInfo::UserAction>(info["user_action"].asInt32()));
    return true;
}

bool VardoCoreManager::updatePartialInfo(const TaskStepKey&, const TaskUpdate& update)
{
    note("update_partial_info", update.resumeId());
    // The store's answer is dropped, and the result is always true.
    m_impl->withStore([&update](Store& store) { return store.updatePartialInfo(update); });
    return true;
}

void VardoCoreManager::updatePartialInfoOfEach(const TaskStepKey&, const std::vector<uint64_t>& resume_ids,
                                               TaskUpdate update)
{
    // Every id is noted before the store is touched, and then all of them are updated within one
    // store call.
    for (uint64_t resume_id : resume_ids)
        note("update_partial_info", resume_id);
    m_impl->withStore([&resume_ids, &update](Store& store) {
        for (uint64_t resume_id : resume_ids) {
            // update is this function's own copy, so rewriting its resume id for each task leaves
            // the caller's update unchanged. Every other field is the same for each task.
            update.setResumeId(resume_id);
            store.updatePartialInfo(update);
        }
        return true;
    });
}

bool VardoCoreManager::updatePartialInfoIf(const TaskStepKey&, TaskUpdate& update, const UpdateDecision& decide)
{
    note("update_partial_info", update.resumeId());
    // The call is noted even when update carries no resume id; in that case it fails at once
    // without touching the store.
    if (!update.hasResumeId())
        return false;
    return m_impl->withStore([&update, &decide](Store& store) {
        // The check and the update run in one store call on the stored record itself. False means
        // there is no such task or decide declined, and in either case nothing is written.
        const ResumeInfo* stored = store.peekTask(update.resumeId());
        if (!stored || !decide(*stored, update))
            return false;
        store.updatePartialInfo(update);
        return true;
    });
}

bool VardoCoreManager::setUserAction(uint64_t resume_id, ResumeInfo::UserAction action)
{
    note("set_user_action", resume_id);
    return m_impl->withStore([&](Store& store) { return store.setUserAction(resume_id, action); });
}

bool VardoCoreManager::answerUserAction(const TaskStepKey&, uint64_t resume_id, ResumeInfo::UserAction action)
{
    note("answer_user_action", resume_id);
    return m_impl->withStore([&](Store& store) { return store.answerUserAction(resume_id, action); });
}

bool VardoCoreManager::removeInfo(uint64_t resume_id)
{
    note("remove_info", resume_id);
    m_impl->withStore([&](Store& store) { return store.removeInfo(resume_id); });
    return true;
}

bool VardoCoreManager::consumeDoneTasks(std::vector<ResumeInfo>& infos)
{
    note("consume_done_tasks", 0);
    // Only the list trades places under the lock: a poll of a few hundred
    // done tasks would otherwise hold the engine threads' store while each
    // record moves and the caller's vector grows. The list handed in is the
    // one this thread emptied last time, so the store's next list starts
    // with the room the last one grew to instead of growing again.
    thread_local std::deque<ResumeInfo> taken;
    m_impl->withStore([&](Store& store) { store.consumeDoneTasks(taken); });
    // The caller's vector is emptied first, so it ends up holding only this poll's tasks, in the
    // deque's order.
    infos.clear();
    infos.reserve(taken.size());
    for (ResumeInfo& task : taken)
        infos.push_back(std::move(task));
    // Clearing removes the moved-from records, so the deque is empty when this thread next hands
    // it to the store.
    taken.clear();
    return true;
}

bool VardoCoreManager::adjustPriority(const std::vector<uint64_t>& resume_ids, bool is_increase, bool most)
{
    note("adjust_priority", 0);
    return m_impl->withStore([&](Store& store) { return store.adjustPriority(resume_ids, is_increase, most); });
}

bool VardoCoreManager::getInfos(const ResumeFilter& filter, std::vector<ResumeInfo>& infos, int& total,
                                uint64_t& total_download_speed, uint64_t& total_upload_speed)
{
    note("get_infos", 0);
    // The results are reset before the store call, so it starts from an empty list and zero
    // totals. The store's answer is dropped.
    infos.clear();
    total = 0;
    total_download_speed = 0;
    total_upload_speed = 0;
    m_impl->withStore(
        [&](Store& store) { return store.getInfos(filter, infos, total, total_download_speed, total_upload_speed); });
    return true;
}

bool VardoCoreManager::getRunningInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos)
{
    note("get_running_infos", peer_id);
    // The list is emptied before the store fills it, and the answer is always true; the next two
    // lookups do the same.
    infos.clear();
    return m_impl->withStore([&](Store& store) {
        store.getRunningInfos(peer_id, infos);
        return true;
    });
}

bool VardoCoreManager::getPeerInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos)
{
    note("get_peer_infos", peer_id);
    infos.clear();
    return m_impl->withStore([&](Store& store) {
        store.getPeerInfos(peer_id, infos);
        return true;
    });
}

bool VardoCoreManager::getPeerWaitingOrRunning(uint64_t peer_id, std::vector<uint64_t>& resume_ids)
{
    note("get_peer_waiting_or_running", peer_id);
    resume_ids.clear();
    return m_impl->withStore([&](Store& store) {
        store.getPeerWaitingOrRunning(peer_id, resume_ids);
        return true;
    });
}

bool VardoCoreManager::holdsTempPath(const std::string& path)
{
    note("holds_temp_path", 0);
    return m_impl->withStore([&](Store& store) { return store.holdsTempPath(path); });
}

bool VardoCoreManager::addInfos(const std::vector<NewTask>& tasks)
{
    note("add_infos", 0);
    // All new tasks are added in one store call, in the given order, and the answer is always
    // true.
    m_impl->withStore([&](Store& store) {
        for (const NewTask& task : tasks)
            store.addNewTask(task);
        return true;
    });
    return true;
}

bool VardoCoreManager::setDisconnectedPeers(const std::vector<uint64_t>& peer_ids)
{
    note("set_disconnected_peers", 0);
    m_impl->withStore([&](Store& store) {
        store.setDisconnectedPeers(peer_ids);
        return true;
    });
    return true;
}

bool VardoCoreManager::getDisconnectedPeers(std::vector<uint64_t>& peer_ids)
{
    note("get_disconnected_peers", 0);
    return m_impl->withStore([&](Store& store) {
        // The store's list is copied into the caller's vector and replaces what it held.
        peer_ids = store.disconnectedPeers();
        return true;
    });
}

bool VardoCoreManager::resumeAllInfoByPeerId(const uint64_t& peer_id)
{
    note("resume_all_info_by_peer_id", peer_id);
    // The store's answer is dropped, and the result is always true.
    m_impl->withStore([&](Store& store) { return store.resumeAllInfoByPeerId(peer_id); });
    return true;
}

bool VardoCoreManager::debugVCM(PObject& out)
{
    note("debug_vcm", 0);
    // The dump is built in a local object and swapped in only afterwards. out loses all its old
    // contents and is not written during the store call.
    PObject dump;
    m_impl->withStore([&](Store& store) { return store.debugVCM(dump); });
    out.swap(dump);
    return true;
}
