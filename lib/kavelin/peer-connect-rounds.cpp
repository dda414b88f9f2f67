// The peer's connect rounds: what the data connections that ended since the
// last tick say of the link (it works, it refused them, it dropped them
// unheard, it changed their handshakes on the way, it broke them past their
// handshake before a step of file bytes), the back-offs between
// failed rounds, the peer's waiting tasks cut off after too many and waiting
// again once a connection works, and what those tasks are told they wait
// for. Apart from the pool's steering, which decides what to open: the
// link's verdict is written here alone.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/peer-connection.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

PeerConnection::ConnectRound PeerConnection::sweepEndedTransfers(
    const std::unordered_set<const TcpTransfer*>& retired)
{
    ConnectRound round;
    for (auto it = m_tcp_transfers.begin(); it != m_tcp_transfers.end();) {
        TcpTransfer* transfer = *it;
        if (!transfer->isAborted()) {
            if (!transfer->getHelper()) {
                transfer->abort();
            } else if (m_side == TRANSFER_SIDE_CLIENT && (transfer->isEncrypted() != m_encrypted ||
                                                          transfer->isCompressed() != m_compressed)) {
                transfer->abortTransfer();
            }
        }
        if (!transfer->isAborted()) {
            round.proven = round.proven || transfer->hasProvenLink();
            round.answered = round.answered || transfer->isSetUp();
            ++it;
            continue;
        }
        if (transfer->getLastError() == ProjectVardo::ERR_SSL_CHANGED) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] peer-connection(%d): Detect ssl changed\n");
            m_ssl_changed = true;
        }
        // Connections of old settings or of a former session were ended by
        // this end, not the link.
        const bool current = transfer->isEncrypted() == m_encrypted && transfer->isCompressed() == m_compressed &&
                             retired.count(transfer) == 0;
        if (transfer->hasProvenLink()) {
            round.proven = true;
            if (current && transfer->getExpectedUse() != TRANSFER_USE_REPORT)
                ++round.working_ended;
        } else if (m_side == TRANSFER_SIDE_CLIENT && current) {
            ++round.failed_attempts;
            if (transfer->endedUnheardAfterSetUp())
                ++round.dropped_after_set_up;
        }
        round.changed_on_the_way =
            round.changed_on_the_way || transfer->getLastError() == ProjectVardo::ERR_HANDSHAKE_CHANGED;
        it = m_tcp_transfers.erase(it);
        m_activity.erase(transfer);
        delete transfer;
    }
    return round;
}

void PeerConnection::noteConnectRound(const ConnectRound& round)
{
    // Unlike a peer out of reach, a handshake changed on the way is someone
    // on the link: the waiting tasks spend their retry budget on it (first,
    // so that a task gives up on it rather than shows a peer cut off).
    if (round.changed_on_the_way)
        spendRetriesOfWaitingTasks("the data connection's handshake was changed on the way",
                                   ProjectVardo::ERR_HANDSHAKE_CHANGED);
    // A round whose every failed connection the server answered, agreed to
    // and then dropped unheard meets no peer out of reach: its layers were
    // changed on the way where only the server could see it, and a
    // connection of the round that merely stayed up proves nothing of that.
    // A server that stops right after a handshake drops one round so too,
    // and refuses the next: only such rounds in a row say the layers were
    // changed. Otherwise a connection that worked proves the link: the
    // others of its round failed on their seeds (one the other end no longer
    // held), and their use is tried again at once rather than after a
    // back-off.
    const bool dropped_round = round.failed_attempts > 0 && round.dropped_after_set_up == round.failed_attempts;
    // A turn in which nothing ended says nothing either way.
    if (round.failed_attempts > 0)
        m_dropped_rounds = dropped_round ? std::min(m_dropped_rounds + 1, kDroppedRoundsForAChangedLayer) : 0;
    else if (round.proven)
        m_dropped_rounds = 0;
    const bool dropped_again = m_dropped_rounds >= kDroppedRoundsForAChangedLayer;
    if (dropped_again && !round.changed_on_the_way)
        // This end read nothing wrong: the other end met bytes in a layer
        // it did not agree to, and only the layers this end agreed to are
        // known here.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] peer-connection(%d): peer %llu: %d data connection(s) dropped unheard right after a "
               L"handshake that agreed to TLS %s and LZ4 %s, round after round: the TLS or LZ4 layer was changed "
               L"on the way\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(round.failed_attempts),
               m_encrypted ? "on" : "off", m_compressed ? "on" : "off");
    else if (dropped_round && !round.changed_on_the_way)
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: %d data connection(s) dropped unheard right after their "
               L"handshake: the other end may have stopped\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(round.failed_attempts));
    const bool changed_round = round.changed_on_the_way || dropped_again;
    if (round.failed_attempts > 0 && changed_round) {
        // Only bytes read in the wrong layer: a drop unheard after the set-up
        // may be this end's own (a connection it ended). A change that
        // already cut tasks off stands.
        m_link_changed = m_link_changed || round.changed_on_the_way;
        noteConnectFailure(round.failed_attempts, true);
    } else if (dropped_round) {
        m_link_changed = false;
        noteConnectFailure(round.failed_attempts, false);
    } else if (round.proven) {
        m_link_changed = false;
        noteConnectSuccess();
    } else if (round.failed_attempts > 0 && round.answered) {
        // The other end answered a connection that has not moved data yet:
        // it is reached, and the others failed on their seeds. They are
        // tried again at once, and the round counts towards no cut-off; the
        // answered one proves the link or ends in a round of its own.
        m_link_changed = false;
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): %d data connection(s) to %s:%d failed beside one answered: tried "
               L"again at once\n",
               static_cast<int>(round.failed_attempts), m_ip, m_port);
    } else if (round.failed_attempts > 0) {
        m_link_changed = false;
        noteConnectFailure(round.failed_attempts, false);
    }
}

uint32_t PeerConnection::connectBackoffLeft() const
{
    const uint32_t now = seconds();
    const uint32_t failed_left = m_next_connect_time > now ? m_next_connect_time - now : 0;
    return std::max(failed_left, m_link_breaks.waitLeft(now));
}

void PeerConnection::noteLinkBreaks(const ConnectRound& round)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return;
    // A connection that breaks while the peer has nothing to move (a
    // middlebox ending an idle connection) says nothing of carrying files.
    size_t broke = round.working_ended;
    std::vector<uint64_t> moving;
    if (broke > 0 && (!manager->getPeerWaitingOrRunning(m_peer_id, moving) || moving.empty()))
        broke = 0;
    const uint32_t rounds_before = m_link_breaks.rounds();
    const uint32_t now = seconds();
    m_link_breaks.noteTick(TaskLifecycle(manager).linkSteps(m_peer_id), broke, now);
    if (m_link_breaks.rounds() > rounds_before)
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] peer-connection(%d): peer %llu: %d data connection(s) to %s:%d broke after their "
               L"handshake before a step of file bytes, %u round(s) in a row: the link's breaks; next round in %u s\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<int>(broke), m_ip, m_port,
               m_link_breaks.rounds(), m_link_breaks.waitLeft(now));
    else if (rounds_before > 0 && m_link_breaks.rounds() == 0)
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: a step of file bytes went through after %u round(s) the "
               L"link broke: rounds go at once again\n",
               static_cast<unsigned long long>(m_peer_id), rounds_before);
}

void PeerConnection::noteConnectFailure(size_t failed, bool changed_on_the_way)
{
    // The attempts of one round (a connection of each use) are one failure.
    m_backoff_seconds =
        m_backoff_seconds == 0 ? kFirstBackoffSeconds : std::min(kMaxBackoffSeconds, 2 * m_backoff_seconds);
    m_next_connect_time = seconds() + m_backoff_seconds;
    QM_LOG(Logger::L_ERR, kComponent,
           L"[ERROR] peer-connection(%d): %d data connection(s) to %s:%d failed before working, next attempt in %u s\n",
           static_cast<int>(failed), m_ip, m_port, m_backoff_seconds);
    if (m_failed_rounds < UINT32_MAX)
        ++m_failed_rounds;
    if (m_failed_rounds >= kFailedRoundsBeforeCutOff) {
        // A link whose handshakes are changed on the way is no absent one:
        // the tasks it cuts off say so. Once it cut tasks off, it is tried
        // again only for a task, however the change showed (the other end
        // may have read it and dropped the connections unheard).
        const size_t cut_off = cutOffWaitingTasks(changed_on_the_way ? ProjectVardo::ERR_HANDSHAKE_CHANGED
                                                                     : ProjectVardo::ERR_CONNECTION_LOST);
        if (changed_on_the_way && cut_off > 0)
            m_link_changed = true;
    }
}

void PeerConnection::noteConnectSuccess()
{
    m_backoff_seconds = 0;
    m_next_connect_time = 0;
    m_failed_rounds = 0;
    // Kept apart from the rounds, which a new session starts over: tasks cut
    // off in the rounds before it still wait for this.
    const bool cut_off = m_tasks_cut_off;
    m_tasks_cut_off = false;
    m_some_task_cut_off = false;
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!cut_off || !manager)
        return;
    // The same return as a site's re-login: the tasks cut off go back to
    // wait; those that failed for a reason of their own, gave up or were
    // paused stay as they are.
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] peer-connection(%d): peer %llu reachable again: its cut-off tasks wait again\n",
           static_cast<unsigned long long>(m_peer_id));
    manager->resumeAllInfoByPeerId(m_peer_id);
    controlWrite(true, TRANSFER_USE_ACTIVE);
}

void PeerConnection::publishWait(const PeerStatus& status)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return;
    // Every task, upload or download, starts on a sending connection: while
    // one works, a waiting task waits for its turn, not for the link. Tasks
    // cut off by failed rounds go back to wait only once a round proves the
    // link: till then a sending connection that is up proves nothing, and
    // they wait for the connecting (else their rows read as a lost login).
    // While the link breaks each round's connections, a sending connection
    // that is up will break too: the tasks wait for the link all the while.
    const bool no_sender = status.idle_active.empty() && status.using_active.empty();
    // Only the server's word makes the wait a new session's; once the asks
    // stopped, the user's login is what brings the link back.
    const bool new_session = m_session_lost && m_renewal.asksUnanswered() < SessionRenewal::kMostAsksUnanswered;
    PeerWait wait = PeerWait::NONE;
    if (no_sender && new_session)
        wait = PeerWait::NEW_SESSION;
    else if (m_link_breaks.rounds() > 0)
        wait = PeerWait::LINK_BREAKS;
    else if (m_some_task_cut_off && !no_sender)
        wait = PeerWait::CONNECTING;
    else if (no_sender && (m_failed_rounds > 0 || connectBackoffLeft() > 0))
        wait = PeerWait::UNREACHABLE;
    else if (no_sender)
        wait = PeerWait::CONNECTING;
    if (wait == m_published_wait)
        return;
    m_published_wait = wait;
    manager->setPeerWait(m_peer_id, wait);
}

size_t PeerConnection::cutOffWaitingTasks(ProjectVardo::ErrorCode reason)
{
    m_tasks_cut_off = true;
    const size_t cut_off = forEachWaitingTask([reason](TaskLifecycle& lifecycle, uint64_t resume_id) {
        lifecycle.failed(resume_id, reason, "no data connection worked");
    });
    m_some_task_cut_off = m_some_task_cut_off || cut_off > 0;
    return cut_off;
}

void PeerConnection::spendRetriesOfWaitingTasks(const char* why, ProjectVardo::ErrorCode giveup)
{
    forEachWaitingTask([why, giveup](TaskLifecycle& lifecycle, uint64_t resume_id) {
        // The step reads the task as stored; its id is all it is given.
        ResumeInfo task;
        task.resume_id = resume_id;
        lifecycle.lostConnection(task, ProjectVardo::ERR_CONNECTION_LOST, giveup, why, false);
    });
}

size_t PeerConnection::forEachWaitingTask(const std::function<void(TaskLifecycle&, uint64_t)>& step)
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (!manager)
        return 0;
    // Only this end's own tasks that wait for a connection to move them: a
    // failed round during a long outage looks at no others, however many
    // the peer holds. Each step checks the task's state as stored again.
    std::vector<uint64_t> resume_ids;
    if (!manager->getPeerWaitingOrRunning(m_peer_id, resume_ids))
        return 0;
    TaskLifecycle lifecycle(manager);
    for (uint64_t resume_id : resume_ids)
        step(lifecycle, resume_id);
    return resume_ids.size();
}
