// The client's watch over the peer's running tasks: one that moved no byte
// for the watchdog's limit has lost its connection (a download the server
// has not begun to send waits its turn while other files arrive). Apart
// from the pool, which only replaces the connection this ends.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/peer-connection.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

void PeerConnection::watchTasks()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    std::vector<ResumeInfo> running;
    if (!manager || !manager->getRunningInfos(m_peer_id, running))
        return;
    // A download the other end has not begun to send waits its turn while
    // the receiving connections bring other files: the other end is not
    // silent, however long the queue of small downloads asked ahead is at
    // a slow pace. One a connection is reading is watched by that
    // connection's own bytes: on a slow link its share may not fill a whole
    // block (what its progress counts) within the limit, yet it is not
    // silent; a connection that stopped reading is, whatever the others carry.
    const uint32_t now = seconds();
    const uint32_t just_now = now > 0 ? now - 1 : 0;
    const bool receiving = m_file_bytes_in_at != 0 && m_file_bytes_in_at >= just_now;
    const auto waitsItsTurn = [this, receiving, just_now](const ResumeInfo& task) {
        if (task.command != C_PULL)
            return false;
        if (task.token != 0 && taskIsBeingReceived(task.token))
            return taskReceivedBytesSince(task.token, just_now);
        return receiving;
    };
    const std::vector<ResumeInfo> stalled = m_watchdog.stalled(running, now, waitsItsTurn);
    if (stalled.empty())
        return;
    TaskLifecycle lifecycle(manager);
    char why[64];
    snprintf(why, sizeof why, "no byte moved for %u s", m_watchdog.limit());
    for (const ResumeInfo& task : stalled) {
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] peer-connection(%d): peer %llu task %llu moved no byte for %u s (%llu of %llu)\n",
               static_cast<unsigned long long>(m_peer_id), static_cast<unsigned long long>(task.resume_id),
               m_watchdog.limit(), static_cast<unsigned long long>(task.progress),
               static_cast<unsigned long long>(task.total));
        // A connection still on the task is stuck with it: it goes, and
        // the pool opens a fresh one.
        if (task.token != 0 && (taskIsBeingSent(task.token) || taskIsBeingReceived(task.token)))
            abortTask(task.token);
        lifecycle.lostConnection(task, ProjectVardo::ERR_IO, ProjectVardo::ERR_CONNECTION_LOST, why, true, true);
    }
    controlWrite(true, TRANSFER_USE_ACTIVE);
}
