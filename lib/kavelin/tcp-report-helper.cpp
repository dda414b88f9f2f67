#include "kavelin/tcp-report-helper.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "kavelin/fragment-manager.h"
#include "kavelin/receipt-leftovers.h"
#include "kavelin/source-change.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-role-view.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

const char* const kComponent = "default_component";

} // namespace

TcpReportHelper::TcpReportHelper(TcpTransfer* transfer) : TcpHelper(transfer)
{
    m_type = TRANSFER_USE_REPORT;
}

TcpReportHelper::~TcpReportHelper()
{
}

int TcpReportHelper::verifyToken()
{
    return 0;
}

int TcpReportHelper::handleWrite()
{
    if (m_write_context.state == TRANSFER_DONE) {
        TransferController* controller = m_transfer->getController();
        const uint64_t peer_id = m_transfer->getPeerId();
        // Nothing is allocated for a wake-up that finds no report (each
        // batch ends with one). The items are not reserved for a full batch
        // either: a block that large makes the allocator consolidate its
        // freed small chunks on every call.
        PObject report;
        std::optional<EngineClock::time_point> first_written;
        if (!controller->takeReport(peer_id, report, first_written)) {
            m_transfer->controlWrite(false, 0);
            return 0;
        }
        PObject batch;
        PObject::array_type& items = batch["array"].asArray();
        m_batch_first_written.clear();
        do {
            m_batch_first_written.push_back(first_written);
            PObject item;
            item["command"] = static_cast<uint32_t>(C_REPORT);
            item["report"].swap(report);
            items.push_back(std::move(item));
            report.clear();
        } while (items.size() < kMaxBatch && controller->takeReport(peer_id, report, first_written));
        // The stream keeps the batch as it is while it is written: the
        // reports are taken back from there if the batch is cut short, and
        // moved (not copied) aside once it left whole.
        m_write_context.stream.SetBatchSend(std::move(batch));
        m_write_context.state = TRANSFER_HEADER;
    }
    if (m_write_context.state != TRANSFER_HEADER)
        return 0;
    const int r = writeHeader();
    if (r >= 0 && m_write_context.state == TRANSFER_DONE)
        keepWrittenBatch();
    return r;
}

void TcpReportHelper::keepWrittenBatch()
{
    forgetDelivered();
    const EngineClock::time_point now = m_transfer->clock().now();
    PObject& batch = m_write_context.stream.GetCurrentObject();
    if (!batch.isMap() || !batch.hasMember("array"))
        return;
    PObject::array_type& items = batch["array"].asArray();
    for (size_t i = 0; i < items.size(); ++i) {
        PObject& item = items[i];
        if (!item.isMap() || !item.hasMember("report"))
            continue;
        const std::optional<EngineClock::time_point> first =
            i < m_batch_first_written.size() ? m_batch_first_written[i] : std::nullopt;
        // The stream is done with the batch: its reports move out of it.
        // One sent again goes where its first write puts it, mostly near
        // the back; a fresh one at the back.
        const EngineClock::time_point at = first.value_or(now);
        auto place = m_written.end();
        while (place != m_written.begin() && std::prev(place)->firstWritten() > at)
            --place;
        m_written.emplace(place, at, item["report"]);
    }
}

void TcpReportHelper::forgetDelivered()
{
    const EngineClock::time_point now = m_transfer->clock().now();
    // The service's stall limit (kDeliveredAfter unless set otherwise).
    const std::chrono::seconds delivered_after = m_transfer->getController()->stallLimit();
    while (!m_written.empty() && now - m_written.front().firstWritten() >= delivered_after)
        m_written.pop_front();
}

int TcpReportHelper::preAbort()
{
    TransferController* controller = m_transfer->getController();
    const uint64_t peer_id = m_transfer->getPeerId();
    // Whether the other end read what went into the socket is unknown;
    // sending a report twice is harmless (the far end ignores a report for
    // a finished task), losing one leaves a task waiting for the watchdog
    // and then spends one of its refusals.
    forgetDelivered();
    size_t requeued = 0;
    size_t moved_on = 0;
    for (KeptReport& written : m_written) {
        PObject report = written.take();
        if (!stillSaysSomething(report)) {
            ++moved_on;
            continue;
        }
        controller->requeueReport(peer_id, report, written.firstWritten());
        ++requeued;
    }
    m_written.clear();
    if (m_write_context.state == TRANSFER_HEADER) {
        PObject& batch = m_write_context.stream.GetCurrentObject();
        if (batch.isMap() && batch.hasMember("array")) {
            PObject::array_type& items = batch["array"].asArray();
            for (size_t i = 0; i < items.size(); ++i) {
                PObject& item = items[i];
                if (!item.isMap() || !item.hasMember("report"))
                    continue;
                if (!stillSaysSomething(item["report"])) {
                    ++moved_on;
                    continue;
                }
                // A report cut short keeps the time of its first whole write.
                if (i < m_batch_first_written.size() && m_batch_first_written[i])
                    controller->requeueReport(peer_id, item["report"], *m_batch_first_written[i]);
                else
                    controller->pushReport(peer_id, item["report"]);
                ++requeued;
            }
        }
        // Nothing of the batch is sent after this: the stream lets go of it.
        m_write_context.stream.ClearState();
    }
    if (requeued > 0 || moved_on > 0)
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] tcp-report-helper(%d): requeued %d reports (%d of tasks gone on since left out)\n",
               static_cast<int>(requeued), static_cast<int>(moved_on));
    m_write_context.state = TRANSFER_DONE;
    return 0;
}

bool TcpReportHelper::saysAnything(const PObject& report)
{
    if (!report.isMap())
        return false;
    for (const char* kind : {"status", "fragments", "pause", "abort", "error_code"})
        if (report.hasMember(kind))
            return true;
    return false;
}

bool TcpReportHelper::stillSaysSomething(const PObject& report)
{
    // A word that tried a connection that was lost has done its part.
    if (report.isMap() && !saysAnything(report))
        return false;
    // The first kind key decides, as at the other end. A "done", an abort
    // or an error ends the task there and goes again in case it was lost.
    if (!report.isMap() || report.hasMember("status") ||
        (!report.hasMember("fragments") && !report.hasMember("pause")))
        return true;
    // What is held of a file and a pause speak of a task under way here:
    // once it ended, was started again under another token or resumed,
    // they would tell the other end of a course the task no longer has
    // (an old pause would stop a task running again under its token).
    VardoCoreManager* manager = m_transfer->getManager();
    if (!manager)
        return true;
    const bool pause = !report.hasMember("fragments");
    bool current = false;
    manager->lookAtTaskOfToken(report["token"].asUInt64(), [&](const ResumeInfo& task) {
        current = !pause || task.local_state == ResumeInfo::RI_PAUSED;
    });
    return current;
}

int TcpReportHelper::processHeader()
{
    if (!m_read_header.hasMember("report")) {
        m_error_code = ProjectVardo::ERR_SYS;
        return -1;
    }
    // Read where it was decoded: the next report is decoded into it.
    const PObject& header = m_read_header;
    const PObject& report = header["report"];
    // A word of no kind says nothing (the other end tries its connection
    // with it): not even its token is looked up.
    if (!saysAnything(report))
        return 0;
    VardoCoreManager* manager = m_transfer->getManager();
    const uint64_t peer_id = m_transfer->getPeerId();
    ResumeInfo info;
    if (!findReportedTask(report, info))
        return 0;

    TaskLifecycle lifecycle(manager);
    if (report.hasMember("status")) {
        lifecycle.finished(info.resume_id, "the other end has the whole file");
        // Also when the task had left the table's reach (done already).
        lifecycle.forgetCounts(info.resume_id);
        // A slot under the peer's concurrency is free again.
        m_transfer->getController()->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
    } else if (report.hasMember("fragments")) {
        applyHeldFragments(report, info);
    } else if (report.hasMember("pause")) {
        lifecycle.pausedByOtherEnd(info.resume_id);
    } else if (report.hasMember("abort")) {
        manager->removeInfo(info.resume_id);
        lifecycle.forgetCounts(info.resume_id);
    } else if (report.hasMember("error_code")) {
        applyError(report, info);
    }
    return 0;
}

bool TcpReportHelper::findReportedTask(const PObject& report, ResumeInfo& info)
{
    const token_t token = report["token"].asUInt64();
    VardoCoreManager* manager = m_transfer->getManager();
    const uint64_t peer_id = m_transfer->getPeerId();
    // A file's "done", the word on every file, needs only whose task it is:
    // its paths and fragments are not copied for it.
    const bool done = report.hasMember("status");
    const bool known = done ? manager->lookAtTaskOfToken(token,
                                                         [&info](const ResumeInfo& stored) {
                                                             info.resume_id = stored.resume_id;
                                                             info.peer_id = stored.peer_id;
                                                         })
                            : manager->getResumeInfoFromToken(token, info);
    if (!known) {
        if (report.hasMember("abort") && token != 0) {
            manager->abortUnknownToken(token);
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-report-helper(%d): Add token %s to abort set\n",
                   log_secrets::tag(token));
        } else if (manager->tokenEndedHere(token)) {
            // The other end kept the report and sent it again after a lost
            // connection, not knowing whether the first one arrived.
            QM_LOG(Logger::L_INFO, kComponent,
                   L"[INFO] tcp-report-helper(%d): a report sent again for a task ended here is dropped\n");
        } else {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-report-helper(%d): Drop report %s for an unexist token %s\n",
                   report.toLogString(), log_secrets::tag(token));
        }
        return false;
    }
    if (info.peer_id != peer_id) {
        // Tokens are found by value alone: a peer's word about a task of
        // another peer (an error would drop what that task received) is
        // not taken.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-report-helper(%d): Drop report from peer %llu for a task of peer %llu\n",
               static_cast<unsigned long long>(peer_id), static_cast<unsigned long long>(info.peer_id));
        return false;
    }
    return true;
}

void TcpReportHelper::applyHeldFragments(const PObject& report, const ResumeInfo& info)
{
    const token_t token = report["token"].asUInt64();
    const uint64_t peer_id = m_transfer->getPeerId();
    if (m_transfer->getController()->taskIsBeingSent(peer_id, token)) {
        // A word on an earlier push that broke: the push under way ends
        // with a word of its own.
        QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] tcp-report-helper(%d): token %s is being sent, "
               L"fragments report left aside\n", log_secrets::tag(token));
        return;
    }
    // The peer's word on what it holds decides what is not sent again:
    // a range outside the file, reversed, or beyond the count we keep is
    // not trusted (sending a byte twice is harmless, skipping one is not).
    // It also answers the question of a push that broke (the error).
    PObject held = validFragments(report["fragments"], info.total);
    std::vector<FileFragment> ranges;
    for (const PObject& range : held.asArray())
        ranges.push_back({range["begin"].asUInt64(), range["end"].asUInt64()});
    const uint64_t progress = FragmentManager(info.total, ranges).getProgress();
    const bool failed = info.local_state == ResumeInfo::RI_ERROR;
    if (heldFigureOlderThanPush(info, progress) && info.local_state != ResumeInfo::RI_PAUSED && !failed) {
        // Bytes went out since the word this end last took, and this word
        // does not show them: it was written before they arrived (a kept
        // report sent again, one that crossed the push) or they were lost.
        // Its holes are not sent again on its say: the next push asks, and
        // the answer, written after it, is taken.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] tcp-report-helper(%d): token %s: the other end holds %llu by a word older than the push "
               L"since (%llu): asked again\n",
               log_secrets::tag(token), static_cast<unsigned long long>(progress),
               static_cast<unsigned long long>(info.progress));
        TaskUpdate ask;
        ask.setError(ProjectVardo::ERR_IO);
        TaskLifecycle(m_transfer->getManager()).asked(info.resume_id, "a word older than its push", ask);
        m_transfer->getController()->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
        return;
    }
    TaskUpdate update;
    update.setFragments(std::move(ranges));
    update.setProgress(std::min(progress, info.total));
    // A paused task keeps its state, and so does one that failed: a late
    // word from the peer does not start it again.
    if ((info.error == ProjectVardo::ERR_IO || TaskLifecycle::pushAwaitsReceiversWord(info)) && !failed)
        update.setError(ProjectVardo::ERR_OK);
    TaskLifecycle lifecycle(m_transfer->getManager());
    if (info.local_state != ResumeInfo::RI_PAUSED && !failed)
        lifecycle.asked(info.resume_id, "the other end said what it holds", update);
    else
        lifecycle.progressed(info.resume_id, std::min(progress, info.total), update);
    m_transfer->getController()->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
}

bool TcpReportHelper::heldFigureOlderThanPush(const ResumeInfo& info, uint64_t reported)
{
    // An upload's progress runs past the receiver's last word only while a
    // push of this end has put bytes on the link since (an ask brings it
    // back to that word).
    if (info.command != C_PUSH)
        return false;
    const uint64_t word = FragmentManager(info.total, info.fragments).getProgress();
    return info.progress > word && reported < info.progress;
}

PObject TcpReportHelper::validFragments(const PObject& reported, uint64_t total)
{
    PObject valid;
    PObject::array_type& kept = valid.asArray();
    if (!reported.isArray())
        return valid;
    for (const PObject& range : reported.asArray()) {
        if (kept.size() == kMaxReportedFragments)
            break;
        if (!range.isMap())
            continue;
        const uint64_t begin = range["begin"].asUInt64();
        const uint64_t end = range["end"].asUInt64();
        if (begin > end || end > total)
            continue;
        PObject fragment;
        fragment["begin"] = begin;
        fragment["end"] = end;
        kept.push_back(std::move(fragment));
    }
    return valid;
}

void TcpReportHelper::applyError(const PObject& report, ResumeInfo& info)
{
    const uint64_t code = report["error_code"].asUInt64();
    int32_t error = ProjectVardo::ERR_SYS;
    ResumeInfo::State remote_state = ResumeInfo::RI_ERROR;
    bool keep_error = false;
    switch (code) {
    case ProjectVardo::ERR_LOCAL_DISKFULL:
        error = ProjectVardo::ERR_REMOTE_DISKFULL;
        break;
    case ProjectVardo::ERR_LOCAL_FBIG:
        error = ProjectVardo::ERR_REMOTE_FBIG;
        break;
    case ProjectVardo::ERR_NO_SUCH_FILE:
    case ProjectVardo::ERR_TEMP_LOST:
    case ProjectVardo::ERR_NO_PERM:
    case ProjectVardo::ERR_SHARE_QUOTA:
    case ProjectVardo::ERR_USER_QUOTA:
        error = static_cast<int32_t>(code);
        break;
    case ProjectVardo::ERR_JOB_PAUSED:
        remote_state = ResumeInfo::RI_PAUSED;
        keep_error = true;
        break;
    case ProjectVardo::ERR_INVALID_TOKEN:
    case ProjectVardo::ERR_TOKEN_COLLISION:
        resetTask(info, code);
        return;
    case ProjectVardo::ERR_SOURCE_CHANGED:
        if (m_transfer->getTransferSide() != TRANSFER_SIDE_SERVER) {
            sourceChanged(info);
            return;
        }
        error = ProjectVardo::ERR_SOURCE_CHANGED;
        break;
    default:
        break;
    }
    TaskUpdate extra;
    extra.setRemoteState(remote_state);
    // A failed upload shows what the receiver said it holds (a pause is no
    // failure: its word on the holdings follows).
    if (info.command == C_PUSH && code != ProjectVardo::ERR_JOB_PAUSED)
        extra.setProgress(std::min(FragmentManager(info.total, info.fragments).getProgress(), info.total));
    m_transfer->lifecycle().failed(info.resume_id,
                                   static_cast<ProjectVardo::ErrorCode>(keep_error ? info.error : error),
                                   "the other end reported an error", extra);
    if (code == ProjectVardo::ERR_JOB_PAUSED)
        return;
    // An upload the client failed (its file gone, changed or unreadable)
    // is not sent on: what this end received of it goes, as a failed
    // download's does at the client. A push of it under way (the client
    // started it again meanwhile) keeps its file.
    if (m_transfer->getTransferSide() != TRANSFER_SIDE_SERVER ||
        !m_transfer->getController()->taskIsBeingReceived(m_transfer->getPeerId(), info.token))
        ReceiptLeftovers::dropFailedReceipt(m_transfer->getManager(), info.resume_id);
}

void TcpReportHelper::sourceChanged(const ResumeInfo& info)
{
    VardoCoreManager* manager = m_transfer->getManager();
    const uint64_t peer_id = m_transfer->getPeerId();
    if (m_transfer->getController()->taskIsBeingReceived(peer_id, info.token)) {
        // The push that carries the file now checks the version it gets
        // against what is held; the change still counts.
        TaskLifecycle lifecycle(manager);
        if (!lifecycle.sourceChanged(info.resume_id))
            lifecycle.gaveUp(info.resume_id, ProjectVardo::ERR_SOURCE_CHANGED,
                             "its file changed while it was sent, again");
        return;
    }
    if (SourceChange::restartOrFail(manager, info.resume_id))
        m_transfer->getController()->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE);
}

void TcpReportHelper::resetTask(ResumeInfo& info, uint64_t code)
{
    VardoCoreManager* manager = m_transfer->getManager();
    if (m_transfer->getTransferSide() == TRANSFER_SIDE_SERVER) {
        // The client drives every task, and holds none under this token
        // (its task ended, or went on under another): the record this end
        // keeps of it ends, as an abort ends it. Started again here, it
        // would go under a token of this end's choosing that the client
        // never asked with, and be refused again.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] tcp-report-helper(%d): task %llu: the other end holds no task of its token (%llu), ended\n",
               static_cast<unsigned long long>(info.resume_id), static_cast<unsigned long long>(code));
        manager->removeInfo(info.resume_id);
        TaskLifecycle(manager).forgetCounts(info.resume_id);
        return;
    }
    // A task that gave up waits for the user: a later refusal neither
    // counts nor restarts it.
    if (TaskLifecycle::isGivenUp(info))
        return;
    // A push that broke on its way, or a request whose connection ended
    // before the other end read it, leaves the other end without the token
    // (the connection's unused tokens go with it): the question that
    // follows is refused, and the task starts afresh. That is no refusal of
    // the task, so it does not count; only a token of a connection that is
    // still up is the other end's word on the task.
    const bool lost_on_the_way =
        TaskLifecycle::pushAwaitsReceiversWord(info) || !manager->isTokenOfLiveTransfer(info.token);
    if (!lost_on_the_way && !TaskLifecycle(manager).tokenRefused(info.resume_id)) {
        // The other end keeps refusing the task: stop restarting it.
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-report-helper(%d): task %llu refused %d times, give up\n",
               static_cast<unsigned long long>(info.resume_id), kMaxTokenResets + 1);
        TaskUpdate extra;
        extra.setRemoteState(ResumeInfo::RI_ERROR);
        TaskLifecycle(manager).gaveUp(info.resume_id, static_cast<ProjectVardo::ErrorCode>(code),
                                      "the other end keeps refusing it", extra);
        return;
    }
    info.token = 0;
    // A download keeps what it received, on this end's own disk: its next
    // request asks from its first missing byte, and the push that answers
    // names the version it carries. What an upload's receiver held was the
    // refused token's.
    if (info.command != C_PULL) {
        info.progress = 0;
        info.fragments.clear();
    }
    info.last_progress = info.progress;
    info.error = ProjectVardo::ERR_OK;
    info.remote_state = ResumeInfo::RI_WAITING;
    TaskLifecycle(manager).replacedRecord(info, TaskLifecycle::RESET, "the other end refused its token");
    m_transfer->getController()->controlPeerWrite(m_transfer->getPeerId(), true, TRANSFER_USE_ACTIVE);
}
