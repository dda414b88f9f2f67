// The task list of the task store: adding, updating, scheduling, listing,
// reordering and removing tasks.
#include "kavelin/vardo-core-manager-impl-default.h"

#include <algorithm>
#include <iterator>

#include "file-op.h"
#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "log.h"
#include "new-task.h"

namespace {

// A listed task handed out as a copy; false when there is none.
bool copyOut(const ResumeInfo* task, ResumeInfo& info)
{
    if (!task)
        return false;
    info = *task;
    return true;
}

}  // namespace

VardoCoreManagerImplDefault::ResumeInfoIterator VardoCoreManagerImplDefault::findTask(uint64_t resume_id)
{
    auto found = m_resume_id_index.find(resume_id);
    return found == m_resume_id_index.end() ? m_resume_priority_queue.end() : found->second;
}

void VardoCoreManagerImplDefault::indexToken(token_t token, ResumeInfoIterator position)
{
    m_resume_token_index[token] = position;
}

void VardoCoreManagerImplDefault::unindexToken(token_t token, ResumeInfoIterator position, bool drop_token)
{
    auto indexed = m_resume_token_index.find(token);
    if (indexed == m_resume_token_index.end() || indexed->second != position)
        return;
    m_resume_token_index.erase(indexed);
    m_ended_tokens.note(token);
    if (drop_token)
        m_token_table.erase(token);
}

void VardoCoreManagerImplDefault::addElapsed(ResumeInfo& task, bool was_running, uint64_t now_ms)
{
    if (!was_running)
        return;
    // Wall times: a clock set back since adds nothing rather than wrapping.
    const auto since = [now_ms](uint64_t then) { return now_ms > then ? now_ms - then : 0; };
    if (task.last_update_time == 0)
        task.elapsed_time = since(task.start_time);
    else
        task.elapsed_time += since(task.last_update_time);
}

bool VardoCoreManagerImplDefault::updateInfo(ResumeInfo& info)
{
    if (info.resume_id == 0) {
        addTask(info);
        return true;
    }
    return replaceTask(info);
}

uint64_t VardoCoreManagerImplDefault::addNewTask(const NewTask& task)
{
    const uint64_t resume_id = m_next_resume_id++;
    ResumeInfoIterator position = m_resume_priority_queue.pushBack(QueuedTask(resume_id, task));
    m_resume_id_index[resume_id] = position;
    m_task_index.link(&*position);
    return resume_id;
}

void VardoCoreManagerImplDefault::addTask(ResumeInfo& info)
{
    info.resume_id = m_next_resume_id++;
    ResumeInfoIterator position = m_resume_priority_queue.pushBack(info);
    m_resume_id_index[info.resume_id] = position;
    if (info.token != 0) {
        // A task registered with the token the other end sent: consume the
        // same token from this end's window so both windows stay in step.
        indexToken(info.token, position);
        position->task().start_time = now();
        const uint64_t transfer_seed = m_token_table[info.token].transfer_seed;
        consumeSpareToken(transfer_seed, info.token);
    }
    m_task_index.link(&*position);
    processDoneTask(position);
}

bool VardoCoreManagerImplDefault::replaceTask(ResumeInfo& info)
{
    ResumeInfoIterator position = findTask(info.resume_id);
    if (position == m_resume_priority_queue.end())
        return false;
    const ResumeInfo& stored = position->task();
    if (info.token != stored.token) {
        // The old token is spent: a task restarted with a fresh token (or
        // none) must not leave it behind in the token table.
        if (stored.token != 0)
            unindexToken(stored.token, position, true);
        if (info.token != 0)
            indexToken(info.token, position);
    }
    // What only the task's owners write stays as stored: its state moves
    // through the lifecycle's steps, checked against their table, and its
    // user action is the user's.
    info.local_state = stored.local_state;
    info.given_up = stored.given_up;
    info.started_again = stored.started_again;
    info.user_action = stored.user_action;
    const uint64_t now_ms = now();
    const bool was_running = stored.local_state == ResumeInfo::RI_RUNNING;
    info.elapsed_time = stored.elapsed_time;
    info.last_progress = stored.progress;
    info.last_update_time = stored.update_time;
    info.update_time = now_ms;
    info.start_time = stored.start_time;
    // The speed's stretch is the store's own, whatever copy the record came from.
    info.speed_base_progress = stored.speed_base_progress;
    info.speed_base_time = stored.speed_base_time;
    info.speed_next_progress = stored.speed_next_progress;
    info.speed_next_time = stored.speed_next_time;
    info.moved_time = stored.moved_time;
    noteResumeInfoProgress(info, stored.progress, stored.update_time, now_ms);
    addElapsed(info, was_running, now_ms);
    modifyTask(position, [&info](ResumeInfo& task) { task = info; });
    processDoneTask(position, now_ms);
    return true;
}

size_t VardoCoreManagerImplDefault::readFragments(const std::vector<FileFragment>& list, ResumeInfo& task)
{
    // A list of fragments may be the other end's report of what it holds.
    // A range that is reversed or reaches past the file's size names no
    // bytes of this file, and a list longer than any transfer makes would be
    // copied by every listing; such ranges are left out. Leaving a range out
    // only means its bytes are sent again, never that missing bytes pass for
    // transferred ones.
    task.fragments.clear();
    task.fragments.reserve(std::min(list.size(), kMaxFragmentsPerTask));
    for (const FileFragment& fragment : list) {
        if (fragment.begin <= fragment.end && fragment.end <= task.total &&
            task.fragments.size() < kMaxFragmentsPerTask)
            task.fragments.push_back(fragment);
    }
    return list.size() - task.fragments.size();
}

bool VardoCoreManagerImplDefault::updateUserActionFromPObject(const PObject& object)
{
    if (!object.hasMember("resume_id")) {
        QM_LOG(Logger::L_ERR, "vcm_impl_default_debug",
               L"[ERROR] vardo-core-manager-impl-default-tasks(%d): updatePartialInfo has no resume_id\n");
        return false;
    }
    const uint64_t resume_id = object["resume_id"].asUInt64();
    if (!object.hasMember("user_action"))
        return m_resume_id_index.count(resume_id) != 0;
    return setUserAction(resume_id, static_cast<ResumeInfo::UserAction>(object["user_action"].asInt32()));
}

bool VardoCoreManagerImplDefault::setUserAction(uint64_t resume_id, ResumeInfo::UserAction action)
{
    return writeUserAction(resume_id, action, nullptr);
}

bool VardoCoreManagerImplDefault::answerUserAction(uint64_t resume_id, ResumeInfo::UserAction action)
{
    return writeUserAction(resume_id, ResumeInfo::UA_NONE, &action);
}

bool VardoCoreManagerImplDefault::writeUserAction(uint64_t resume_id, ResumeInfo::UserAction action,
                                                  const ResumeInfo::UserAction* only_if)
{
    ResumeInfoIterator position = findTask(resume_id);
    if (position == m_resume_priority_queue.end() || (only_if && position->userAction() != *only_if))
        return false;
    // As any partial update of the task: its times move on.
    const uint64_t now_ms = now();
    modifyTask(position, [action, now_ms](ResumeInfo& task) {
        const bool was_running = task.local_state == ResumeInfo::RI_RUNNING;
        task.last_progress = task.progress;
        task.last_update_time = task.update_time;
        task.update_time = now_ms;
        addElapsed(task, was_running, now_ms);
        task.user_action = action;
    });
    return true;
}

void VardoCoreManagerImplDefault::setDisconnectedPeers(const std::vector<uint64_t>& peer_ids)
{
    m_disconnected_peers = peer_ids;
}

bool VardoCoreManagerImplDefault::updatePartialInfo(const TaskUpdate& update)
{
    if (!update.hasResumeId()) {
        QM_LOG(Logger::L_ERR, "vcm_impl_default_debug",
               L"[ERROR] vardo-core-manager-impl-default-tasks(%d): updatePartialInfo has no resume_id\n");
        return false;
    }
    ResumeInfoIterator position = findTask(update.resumeId());
    if (position == m_resume_priority_queue.end())
        return false;
    // A token the task kept from a session its peer left (see resetPeer)
    // is no longer in the table.
    const bool new_token = update.hasToken() && update.token() != position->token();
    const bool former_sessions_token = new_token && position->token() != 0 && m_token_table.count(position->token()) == 0;
    if (new_token) {
        // As a replaced record's: the old token is spent, the new one is
        // this task's.
        if (position->token() != 0)
            unindexToken(position->token(), position, true);
        if (update.token() != 0)
            indexToken(update.token(), position);
    }
    const uint64_t now_ms = now();
    size_t dropped = 0;
    modifyTask(position, [&update, now_ms, &dropped, former_sessions_token](ResumeInfo& task) {
        const bool held = task.progress > 0 || !task.fragments.empty();
        if (update.hasToken())
            task.token = update.token();
        const bool was_running = task.local_state == ResumeInfo::RI_RUNNING;
        task.last_progress = task.progress;
        task.last_update_time = task.update_time;
        task.update_time = now_ms;
        addElapsed(task, was_running, now_ms);
        update.applyFields(task);
        if (update.hasFragments())
            dropped = readFragments(update.fragments(), task);
        noteResumeInfoProgress(task, task.last_progress, task.last_update_time, now_ms);
        // An upload that went on under its former session's token until the
        // other end refused it begins again from byte 0: what was sent of
        // it is gone there, as with a reset peer's.
        if (former_sessions_token && task.command == C_PUSH && held && task.progress == 0 && task.fragments.empty())
            task.started_again = true;
    });
    if (dropped != 0) {
        QM_LOG(Logger::L_WARNING, "vcm_impl_default_debug",
               L"[WARNING] vardo-core-manager-impl-default-tasks(%d): resume_id %llu: %llu fragments left out "
               L"(reversed, past its %llu bytes, or beyond %llu)\n",
               static_cast<unsigned long long>(position->resumeId()), static_cast<unsigned long long>(dropped),
               static_cast<unsigned long long>(position->total()),
               static_cast<unsigned long long>(kMaxFragmentsPerTask));
    }
    if (update.handedOver())
        markHandedOver(position);
    if (update.beingFinished() && position->localState() == ResumeInfo::RI_RUNNING)
        position->being_finished = true;
    processDoneTask(position, now_ms);
    return true;
}

const ResumeInfo* VardoCoreManagerImplDefault::peekTask(uint64_t resume_id)
{
    auto found = m_resume_id_index.find(resume_id);
    return found == m_resume_id_index.end() ? nullptr : &found->second->task();
}

void VardoCoreManagerImplDefault::markHandedOver(ResumeInfoIterator position)
{
    if (position->handed_over || position->localState() != ResumeInfo::RI_RUNNING)
        return;
    // An upload's bytes in flight are bounded by the socket; a download's
    // request by the budget of small files asked ahead.
    if (position->command() == C_PULL && !m_task_index.mayRide(position->peerId(), position->total()))
        return;
    position->handed_over = true;
    m_task_index.refile(&*position);
}

void VardoCoreManagerImplDefault::processDoneTask(ResumeInfoIterator position)
{
    if (position->localState() == ResumeInfo::RI_DONE)
        processDoneTask(position, now());
}

void VardoCoreManagerImplDefault::processDoneTask(ResumeInfoIterator position, uint64_t now_ms)
{
    if (position->localState() != ResumeInfo::RI_DONE)
        return;
    unlistTask(position);
    // The record moves to the done list: the list entry goes right after.
    ResumeInfo& done = m_done_tasks.add(position->take());
    // Its receiver holds that version of the file whole: a later push of it
    // under the token learns so.
    if (done.peer_id != 0)
        m_ended_tokens.noteDone({done.token, done.peer_id, done.mtime, done.total});
    // Done is the receiver's word that it holds the whole file: a failure
    // met on the way there is over, and all of it is held.
    done.error = ProjectVardo::ERR_OK;
    done.progress = done.total;
    done.finish_time = now_ms;
    if (done.start_time == 0)
        done.start_time = now_ms;
    m_resume_priority_queue.erase(position);
}

bool VardoCoreManagerImplDefault::removeInfo(uint64_t resume_id)
{
    ResumeInfoIterator position = findTask(resume_id);
    if (position != m_resume_priority_queue.end())
        removeInfo(position, true);
    return true;
}

void VardoCoreManagerImplDefault::unlistTask(ResumeInfoIterator position)
{
    // A queued task names no temporary file.
    const ResumeInfo* whole = position->whole();
    if (whole && !whole->temp_path.empty())
        FSRemove(whole->temp_path);
    if (position->token() != 0)
        unindexToken(position->token(), position, true);
    if (position->resumeId() != 0)
        m_resume_id_index.erase(position->resumeId());
    m_task_index.unlink(&*position);
}

VardoCoreManagerImplDefault::ResumeInfoIterator
VardoCoreManagerImplDefault::removeInfo(ResumeInfoIterator position, bool record)
{
    if (position == m_resume_priority_queue.end())
        return position;
    unlistTask(position);
    if (record) {
        ResumeInfo& failed = m_done_tasks.add(position->take());
        TaskMoves::markRemoved(failed, "removed from the list");
        failed.finish_time = now();
    }
    return m_resume_priority_queue.erase(position);
}

bool VardoCoreManagerImplDefault::getResumeInfoFromResumeId(uint64_t resume_id, ResumeInfo& info) const
{
    auto found = m_resume_id_index.find(resume_id);
    if (found == m_resume_id_index.end())
        return false;
    info = found->second->copy();
    return true;
}

bool VardoCoreManagerImplDefault::getResumeInfoFromToken(token_t token, ResumeInfo& info) const
{
    return copyOut(findTaskOfToken(token), info);
}

const ResumeInfo* VardoCoreManagerImplDefault::findTaskOfToken(token_t token) const
{
    // A task holding a token has its whole record (a queued one holds none).
    auto found = m_resume_token_index.find(token);
    return found == m_resume_token_index.end() ? nullptr : found->second->whole();
}

bool VardoCoreManagerImplDefault::getNextWaitingInfo(uint64_t transfer_seed, int concurrent, ResumeInfo& info)
{
    // A connection whose seed is gone (its peer was reset or logged in
    // anew) takes no task: looking its seed up must not make an empty
    // record that would hold it to no peer.
    auto found = m_transfer_seed_infos.find(transfer_seed);
    if (found == m_transfer_seed_infos.end())
        return false;
    TransferSeedInfo& transfer = found->second;
    const uint64_t peer_id = transfer.peer_id;
    if (m_resume_priority_queue.empty())
        return false;
    if (concurrent > 0 && m_task_index.runningIncomplete(peer_id) >= static_cast<size_t>(concurrent))
        return false;
    TaskNode* next = m_task_index.firstEligible(peer_id);
    if (!next)
        return false;
    ResumeInfoIterator position = m_resume_id_index.at(next->resumeId());
    const uint64_t now_ms = now();
    transfer.last_taken = 0;
    token_t new_token = 0;
    if (position->token() == 0) {
        // A window made empty by a lookup has no token to give: the task
        // stays waiting rather than run without one.
        if (transfer.tokens.empty())
            return false;
        new_token = transfer.tokens.front();
        transfer.tokens.pop_front();
        replaceTakenToken(transfer, transfer_seed);
        transfer.last_taken = new_token;
        indexToken(new_token, position);
    }
    // The token and the start are one change of the task, filed once.
    modifyTask(position, [new_token, now_ms](ResumeInfo& task) {
        if (new_token != 0) {
            task.token = new_token;
            task.start_time = now_ms;
        }
        task.finish_time = 0;
        task.last_update_time = task.update_time;
        task.update_time = now_ms;
        TaskLifecycle::enter(task, TaskLifecycle::STARTED, "scheduled");
    });
    info = position->copy();
    return true;
}

bool VardoCoreManagerImplDefault::returnUnsentToken(uint64_t transfer_seed, uint64_t resume_id, token_t token)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    ResumeInfoIterator position = findTask(resume_id);
    if (token == 0 || transfer == m_transfer_seed_infos.end() || transfer->second.last_taken != token ||
        position == m_resume_priority_queue.end() || position->token() != token ||
        position->localState() == ResumeInfo::RI_RUNNING)
        return false;
    TransferSeedInfo& window = transfer->second;
    window.last_taken = 0;
    // The token stays known, as a spare one is.
    unindexToken(token, position, false);
    modifyTask(position, [](ResumeInfo& task) { task.token = 0; });
    window.tokens.push_front(token);
    ++window.returned;
    return true;
}

bool VardoCoreManagerImplDefault::hasPendingInfo(uint64_t transfer_seed) const
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return false;
    return m_task_index.hasWaiting(transfer->second.peer_id);
}

void VardoCoreManagerImplDefault::getPeerLoad(uint64_t peer_id, PeerLoad& load, size_t slots) const
{
    load.waiting = m_task_index.eligibleCount(peer_id);
    load.running_incomplete = m_task_index.runningIncomplete(peer_id);
    load.running_pulls = m_task_index.runningPulls(peer_id);
    if (slots > 0)
        m_task_index.countLongTasks(
            peer_id, slots > load.running_incomplete ? slots - static_cast<size_t>(load.running_incomplete) : 0, load);
}

void VardoCoreManagerImplDefault::getRunningInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos) const
{
    for (const TaskNode* node : m_task_index.peerRunning(peer_id))
        infos.push_back(node->copy());
}

void VardoCoreManagerImplDefault::getPeerInfos(uint64_t peer_id, std::vector<ResumeInfo>& infos) const
{
    const std::vector<TaskNode*> nodes = m_task_index.peerTasks(peer_id);
    infos.reserve(infos.size() + nodes.size());
    for (const TaskNode* node : nodes)
        infos.push_back(node->copy());
}

void VardoCoreManagerImplDefault::getPeerWaitingOrRunning(uint64_t peer_id, std::vector<uint64_t>& resume_ids) const
{
    for (const TaskNode* node : m_task_index.peerWaitingOrRunning(peer_id))
        if (node->command() == C_PUSH || node->command() == C_PULL)
            resume_ids.push_back(node->resumeId());
}

bool VardoCoreManagerImplDefault::holdsTempPath(const std::string& path) const
{
    return m_task_index.holdsTempPath(path);
}

bool VardoCoreManagerImplDefault::getInfos(const ResumeFilter& filter, std::vector<ResumeInfo>& infos, int& total,
                                           uint64_t& total_download_speed, uint64_t& total_upload_speed) const
{
    const uint64_t now_ms = now();
    const int64_t passing = static_cast<int64_t>(m_task_index.countPassing(filter));
    // Positions i with offset <= i < offset + limit (no upper bound for -1),
    // worked out in 64 bits so that no offset and limit can overflow.
    const int64_t first = std::max<int64_t>(filter.offset, 0);
    int64_t last = passing;
    if (filter.limit != -1)
        last = std::min<int64_t>(last, static_cast<int64_t>(filter.offset) + filter.limit);
    if (last > first) {
        for (const TaskNode* node : m_task_index.pagePassing(filter, first, last)) {
            infos.push_back(node->copy());
            infos.back().speed = getResumeInfoEstimatedSpeed(infos.back(), now_ms);
        }
    }
    total = static_cast<int>(passing);
    uint64_t download = 0;
    uint64_t upload = 0;
    m_task_index.sumSpeeds(filter, now_ms, download, upload);
    total_download_speed = download;
    total_upload_speed = upload;
    return true;
}

void VardoCoreManagerImplDefault::moveTask(ResumeInfoIterator task, ResumeInfoIterator before)
{
    m_task_index.unlink(&*task);
    m_resume_priority_queue.moveBefore(task, before);
    m_task_index.link(&*task);
}

bool VardoCoreManagerImplDefault::adjustPriority(const std::vector<uint64_t>& resume_ids, bool is_increase, bool most)
{
    if (m_resume_priority_queue.empty())
        return true;
    const ResumeInfoIterator end = m_resume_priority_queue.end();
    if (is_increase) {
        // Tasks before the marker form the block already at the top.
        ResumeInfoIterator marker = m_resume_priority_queue.begin();
        for (uint64_t resume_id : resume_ids) {
            ResumeInfoIterator task = findTask(resume_id);
            if (task == end)
                continue;
            if (task == marker) {
                if (++marker == end)
                    return true;
            } else if (most) {
                moveTask(task, marker);
            } else if (task != m_resume_priority_queue.begin()) {
                moveTask(task, std::prev(task));
            }
        }
        return true;
    }
    // Tasks after the marker form the block already at the bottom.
    ResumeInfoIterator marker = std::prev(end);
    for (auto id = resume_ids.rbegin(); id != resume_ids.rend(); ++id) {
        ResumeInfoIterator task = findTask(*id);
        if (task == end)
            continue;
        if (task == marker) {
            if (marker == m_resume_priority_queue.begin())
                return true;
            --marker;
        } else if (most) {
            moveTask(task, std::next(marker));
        } else if (std::next(task) != end) {
            moveTask(task, std::next(std::next(task)));
        }
    }
    return true;
}

bool VardoCoreManagerImplDefault::consumeDoneTasks(std::vector<ResumeInfo>& infos)
{
    m_done_tasks.takeAll(infos);
    return true;
}

void VardoCoreManagerImplDefault::consumeDoneTasks(std::deque<ResumeInfo>& infos)
{
    m_done_tasks.takeAll(infos);
}

bool VardoCoreManagerImplDefault::resumeAllInfoByPeerId(uint64_t peer_id)
{
    for (TaskNode* node : m_task_index.peerTasks(peer_id)) {
        // Cut off with its peer: lost, or its handshakes changed on the way.
        const bool cut_off =
            node->error() == ProjectVardo::ERR_CONNECTION_LOST || node->error() == ProjectVardo::ERR_HANDSHAKE_CHANGED;
        const bool given_up = node->whole() && node->whole()->given_up;
        if (!cut_off || node->localState() == ResumeInfo::RI_PAUSED || given_up)
            continue;
        modifyTask(m_resume_id_index.at(node->resumeId()),
                   [](ResumeInfo& changed) { TaskLifecycle::enter(changed, TaskLifecycle::ASKED, "its peer is back"); });
    }
    return true;
}
