/*
 * Connects transfer connections to the service that owns them. TransferController gives the
 * answers of an owner without a service: reports pass through pushReport and popReport with no
 * first-written time, limits and waits are zero, task queries are false, there is no file finisher
 * and the stall limit is the watchdog's default. TransferServiceController answers the same calls
 * by forwarding to its TransferServiceImpl, which creates and deletes it. Most forwarded calls
 * look the peer up by id and answer zero, false or nothing for an unknown one.
 */
#include "kavelin/transfer-service-controller.h"

#include "kavelin/file-finisher.h"
#include "kavelin/peer-connection.h"
#include "kavelin/transfer-service-impl.h"

TransferController::~TransferController() = default;

// The first-written time is dropped: a requeued report goes back as if it were new.
void TransferController::requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point /*first_written*/)
{
    pushReport(peer_id, report);
}

bool TransferController::takeReport(uint64_t peer_id, PObject& report,
                                    std::optional<EngineClock::time_point>& first_written)
{
    // Reset first, so a caller never keeps a time from an earlier report; this base has none to
    // give.
    first_written.reset();
    return popReport(peer_id, report);
}

TransferServiceController::TransferServiceController(TransferServiceImpl* service_impl)
    : m_service_impl(service_impl)
{
}

TransferServiceController::~TransferServiceController() = default;

VardoCoreManager* TransferServiceController::getManager() { return m_service_impl->getManager(); }

event_base* TransferServiceController::getEventBase() { return m_service_impl->getEventBase(); }

void TransferServiceController::pushReport(uint64_t peer_id, PObject& report)
{
    m_service_impl->pushReport(peer_id, report);
}

bool TransferServiceController::popReport(uint64_t peer_id, PObject& report)
{
    return m_service_impl->popReport(peer_id, report);
}

// Unlike the base, the first-written time goes back with the report and survives the requeue.
void TransferServiceController::requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point first_written)
{
    m_service_impl->pushReport(peer_id, report, first_written);
}

bool TransferServiceController::takeReport(uint64_t peer_id, PObject& report,
                                           std::optional<EngineClock::time_point>& first_written)
{
    // Unlike the base, first_written is not reset here; for an unknown peer the impl returns false
    // and leaves it as passed.
    return m_service_impl->popReport(peer_id, report, &first_written);
}

bool TransferServiceController::setSocketPeerId(cross::socket_t socket, uint64_t peer_id)
{
    // False when the socket is not an unclaimed connection or the peer is not added yet; on
    // success the connection moves to that peer.
    return m_service_impl->setSocketPeerId(socket, peer_id);
}

void TransferServiceController::controlPeerWrite(uint64_t peer_id, bool on, TransferUse use)
{
    // An unknown peer gets an error line in the log and nothing else.
    m_service_impl->controlPeerWrite(peer_id, on, use);
}

void TransferServiceController::adjustBandwidth(uint64_t peer_id, void* transfer, BandwidthType type,
                                                BandwidthAction action)
{
    m_service_impl->adjustBandwidth(peer_id, transfer, type, action);
}

// With no service there are no pacing figures: every limit and wait below is zero.
uint64_t TransferController::getUsPerReadBatch(uint64_t /*peer_id*/, void* /*transfer*/)
{
    return 0;
}

uint64_t TransferController::getInputLimitKBps(uint64_t /*peer_id*/)
{
    return 0;
}

uint64_t TransferController::getOutputLimitKBps(uint64_t /*peer_id*/)
{
    return 0;
}

uint64_t TransferController::getUsUntilFree(uint64_t /*peer_id*/, BandwidthType /*type*/)
{
    return 0;
}

uint64_t TransferServiceController::getUsUntilFree(uint64_t peer_id, BandwidthType type)
{
    return m_service_impl->getUsUntilFree(peer_id, type);
}

uint64_t TransferServiceController::getUsPerReadBatch(uint64_t peer_id, void* transfer)
{
    return m_service_impl->getUsPerReadBatch(peer_id, transfer);
}

uint64_t TransferServiceController::getInputLimitKBps(uint64_t peer_id)
{
    return m_service_impl->getInputLimitKBps(peer_id);
}

uint64_t TransferServiceController::getOutputLimitKBps(uint64_t peer_id)
{
    return m_service_impl->getOutputLimitKBps(peer_id);
}

uint64_t TransferServiceController::getUsTimeWait(uint64_t peer_id, void* transfer, BandwidthType type,
                                                  uint64_t bytes)
{
    // Zero for an unknown peer, after an error line in the log.
    return m_service_impl->getUsTimeWait(peer_id, transfer, type, bytes);
}

bool TransferServiceController::taskIsStillRunning(uint64_t peer_id, token_t token)
{
    return m_service_impl->taskIsStillRunning(peer_id, token);
}

// With no service no task is ever seen in flight, and no receipt can be ended or answered later.
bool TransferController::taskIsBeingSent(uint64_t, token_t)
{
    return false;
}

bool TransferController::taskIsBeingReceived(uint64_t, token_t)
{
    return false;
}

bool TransferController::endReceipt(uint64_t, token_t)
{
    return false;
}

bool TransferController::answerWhenReceiptEnds(uint64_t, token_t, uint64_t, uint64_t)
{
    return false;
}

bool TransferController::takeHeldAnswer(uint64_t, token_t, uint64_t&, uint64_t&)
{
    return false;
}

// Null makes settleFinishedFiles do nothing.
FileFinisher* TransferController::getFileFinisher()
{
    return nullptr;
}

std::chrono::seconds TransferController::stallLimit()
{
    return std::chrono::seconds(TaskWatchdog::kDefaultLimitSeconds);
}

// Settles whatever finisher getFileFinisher gives, if any.
void TransferController::settleFinishedFiles()
{
    if (FileFinisher* finisher = getFileFinisher())
        finisher->settle();
}

FileFinisher* TransferServiceController::getFileFinisher()
{
    return m_service_impl->getFileFinisher();
}

// The service's stall seconds take the place of the watchdog default.
std::chrono::seconds TransferServiceController::stallLimit()
{
    return std::chrono::seconds(m_service_impl->stallSeconds());
}

// False when no renewer was set; the renewer is copied under its lock and called after the lock is
// released.
bool TransferServiceController::askSessionRenewal(uint64_t peer_id)
{
    return m_service_impl->askSessionRenewal(peer_id);
}

bool TransferServiceController::taskIsBeingReceived(uint64_t peer_id, token_t token)
{
    // Also true while the file finisher is still finishing the task.
    return m_service_impl->taskIsBeingReceived(peer_id, token);
}

bool TransferServiceController::endReceipt(uint64_t peer_id, token_t token)
{
    // Ends the receipt by aborting the task, only when the task is being received; false
    // otherwise.
    return m_service_impl->endReceipt(peer_id, token);
}

bool TransferServiceController::answerWhenReceiptEnds(uint64_t peer_id, token_t token, uint64_t mtime,
                                                      uint64_t total)
{
    // Held answers live on the peer itself; an unknown peer answers false without a log line.
    PeerConnection* peer = m_service_impl->getPeerConnection(peer_id);
    return peer && peer->answerWhenReceiptEnds(token, mtime, total);
}

bool TransferServiceController::takeHeldAnswer(uint64_t peer_id, token_t token, uint64_t& mtime, uint64_t& total)
{
    PeerConnection* peer = m_service_impl->getPeerConnection(peer_id);
    return peer && peer->takeHeldAnswer(token, mtime, total);
}

bool TransferServiceController::taskIsBeingSent(uint64_t peer_id, token_t token)
{
    return m_service_impl->taskIsBeingSent(peer_id, token);
}
