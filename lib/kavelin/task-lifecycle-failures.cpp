// The failure policy of the data connections, part of TaskLifecycle: which
// step a task takes when the role working on it failed.
#include "kavelin/task-lifecycle.h"

#include "kavelin/receipt-leftovers.h"
#include "kavelin/source-change.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/pobject.h"

namespace {

const char* const kComponent = "default_component";

void tellOtherEnd(TransferController* controller, uint64_t peer_id, ProjectVardo::ErrorCode error, token_t token)
{
    PObject report;
    report["error_code"] = static_cast<uint32_t>(error);
    report["token"] = static_cast<uint64_t>(token);
    controller->pushReport(peer_id, report);
}

} // namespace

int TaskLifecycle::connectionFailed(TransferController* controller, const ConnectionFailure& failure)
{
    ResumeInfo info = failure.info;
    if (!controller || info.token == 0)
        return 0;
    const bool server = failure.side == TRANSFER_SIDE_SERVER;
    switch (failure.error) {
    case ProjectVardo::ERR_SYS:
    case ProjectVardo::ERR_LOCAL_DISKFULL:
    case ProjectVardo::ERR_LOCAL_FBIG:
    case ProjectVardo::ERR_TOKEN_COLLISION:
    case ProjectVardo::ERR_NO_SUCH_FILE:
    case ProjectVardo::ERR_TEMP_LOST:
    case ProjectVardo::ERR_NO_PERM:
    case ProjectVardo::ERR_SHARE_QUOTA:
    case ProjectVardo::ERR_USER_QUOTA:
        if (info.resume_id != 0) {
            failed(info.resume_id, failure.error, "its connection failed on it");
            ReceiptLeftovers::dropFailedReceipt(m_store, info.resume_id);
        }
        tellOtherEnd(controller, failure.peer_id, failure.error, info.token);
        return 0;
    case ProjectVardo::ERR_INVALID_TOKEN:
    case ProjectVardo::ERR_JOB_PAUSED:
        tellOtherEnd(controller, failure.peer_id, failure.error, info.token);
        return 0;
    case ProjectVardo::ERR_IO: {
        if (info.resume_id == 0 || !m_store->getResumeInfoFromResumeId(info.resume_id, info))
            return 0;
        if (server) {
            // The client resumes the task from what the receiving end holds;
            // until it does, this end does not schedule it.
            if (info.local_state == ResumeInfo::RI_RUNNING && failure.in_flight)
                failed(info.resume_id, ProjectVardo::ERR_IO, "its connection broke; the client resumes it");
            return 0;
        }
        // Only the end that receives knows what is held: its own record for
        // a download, the last report of the other end for an upload.
        const bool ours = (failure.use == TRANSFER_USE_ACTIVE && info.command == C_PUSH) ||
                          (failure.use == TRANSFER_USE_PASSIVE && info.command == C_PULL);
        if (failure.in_flight && ours) {
            if (lostConnection(info, ProjectVardo::ERR_IO, ProjectVardo::ERR_IO, "its connection broke"))
                ReceiptLeftovers::dropFailedReceipt(m_store, info.resume_id);
            return 0;
        }
        // An upload the other end was receiving is its to resume.
        if (info.local_state == ResumeInfo::RI_RUNNING &&
            !(failure.use == TRANSFER_USE_PASSIVE && info.command == C_PUSH)) {
            TaskUpdate extra;
            extra.setError(ProjectVardo::ERR_IO);
            asked(info.resume_id, "its connection broke", extra);
        }
        return 0;
    }
    case ProjectVardo::ERR_SOURCE_CHANGED:
        // The other end learns that what it got of the file is worthless.
        tellOtherEnd(controller, failure.peer_id, ProjectVardo::ERR_SOURCE_CHANGED, info.token);
        if (info.resume_id == 0)
            return 0;
        if (server)
            // The client decides: it asks again for the file, or gives it up.
            failed(info.resume_id, ProjectVardo::ERR_SOURCE_CHANGED, "its file changed");
        else if (SourceChange::restartOrFail(m_store, info.resume_id))
            controller->controlPeerWrite(failure.peer_id, true, TRANSFER_USE_ACTIVE);
        return 0;
    case ProjectVardo::ERR_REMOTE_DISKFULL:
    case ProjectVardo::ERR_REMOTE_FBIG:
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] task-lifecycle(%d): Cannot handle remote error %d\n",
               static_cast<int>(failure.error));
        return -1;
    default:
        return 0;
    }
}
