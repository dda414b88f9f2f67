/*
 * Gives a data connection's handshake its own one-shot libevent deadline. Arming first releases
 * any earlier timer. When the deadline fires, it aborts only a transfer that is still in
 * client-init or server-init use and not yet aborted. unclaimedFailure turns the helper's error
 * into a DataPortEvent plus a detail number for the data port's log.
 */
#include "kavelin/tcp-transfer.h"

#include <event2/event.h>

#include "kavelin/data-port-log.h"
#include "kavelin/seed-tag.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer.h"
#include "log.h"

// A data connection's handshake has a deadline of its own, and a stranger's
// connection that never got through it is named for the data port's log.

namespace {

const char* const kComponent = "default_component";

} // namespace

void TcpTransfer::armHandshakeDeadline()
{
    // Freeing the previous timer first means a re-arm never leaves two deadlines pending.
    releaseHandshakeDeadline();
    // An fd of -1 and no flags make this a pure timer that fires once after event_add.
    m_handshake_deadline_event =
        event_new(m_controller->getEventBase(), -1, 0, event_handle_handshake_deadline, this);
    // If allocation fails, this handshake simply runs without a deadline.
    if (!m_handshake_deadline_event)
        return;
    timeval tv;
    // For example, 2500 ms gives tv_sec 2 and tv_usec 500000.
    tv.tv_sec = m_handshake_timeout_ms / 1000;
    tv.tv_usec = (m_handshake_timeout_ms % 1000) * 1000;
    event_add(m_handshake_deadline_event, &tv);
}

void TcpTransfer::releaseHandshakeDeadline()
{
    if (m_handshake_deadline_event) {
        event_free(m_handshake_deadline_event);
        m_handshake_deadline_event = nullptr;
    }
}

void TcpTransfer::event_handle_handshake_deadline(int, short, void* arg)
{
    TcpTransfer* transfer = static_cast<TcpTransfer*>(arg);
    const TransferUse use = transfer->getTransferUse();
    // A transfer whose use has moved past the init roles has finished its handshake, so a late
    // timer does nothing.
    if (transfer->isAborted() || (use != TRANSFER_USE_CLIENT_INIT && use != TRANSFER_USE_SERVER_INIT))
        return;
    if (use == TRANSFER_USE_CLIENT_INIT)
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-transfer(%d): connect and handshake to %s:%d not done after %u ms, abort "
               L"(transfer seed %s)\n",
               transfer->m_ip, transfer->m_port, transfer->m_handshake_timeout_ms,
               kavelin::seedTag(transfer->m_transfer_seed));
    else if (DataPortLog* log = transfer->unclaimedLog())
        log->note(DataPortEvent::Silent, transfer->m_handshake_timeout_ms);
    else
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-transfer(%d): accepted connection not through its handshake after %u ms, abort "
               L"(transfer seed %s)\n",
               transfer->m_handshake_timeout_ms, kavelin::seedTag(transfer->m_transfer_seed));
    transfer->abort();
}

DataPortEvent TcpTransfer::unclaimedFailure(uint64_t& detail) const
{
    // With no helper, the error counts as ERR_SYS and so falls through to Malformed.
    const ProjectVardo::ErrorCode error = m_helper ? m_helper->getError() : ProjectVardo::ERR_SYS;
    if (error == ProjectVardo::ERR_INVALID_SEED) {
        detail = 0;
        return DataPortEvent::UnknownSeed;
    }
    if (error == ProjectVardo::ERR_IO) {
        // For an early close, the detail is the number of bytes received before the close.
        detail = m_read_context.stream.GetTotalReceivedBytes();
        return DataPortEvent::ClosedEarly;
    }
    detail = static_cast<uint64_t>(error);
    return DataPortEvent::Malformed;
}
