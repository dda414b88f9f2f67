// The TLS sending direction's sender thread: in the middle of a large file
// on a fast link, the records the loop encrypts are sent by a thread of the
// connection while the loop encrypts the next ones.
#include <event2/event.h>
#include <openssl/ssl.h>

#include "bio/ssl_bio.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/thread-name.h"
#include "kavelin/transfer-service-controller.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

const char* const kComponent = "default_component";

} // namespace

bool TcpTransfer::wantsSocketSender()
{
    if (!m_ssl || !m_helper || m_helper->getTransferUse() != TRANSFER_USE_ACTIVE ||
        m_write_context.state != TRANSFER_FILE)
        return false;
    // A rate to keep leaves the socket idle between steps: nothing to gain.
    if (m_write_context.max_speed != 0 || m_write_paced_until_us != 0)
        return false;
    if (m_sender_engaged)
        return true;
    // Only a link that took a large part of a wake-up's budget, and only
    // with enough of the file left to pay for the thread's hand-overs.
    if (m_last_write_wake_bytes < kSenderFastWakeBytes)
        return false;
    const uint64_t total = m_helper->getCachedResumeInfo().total;
    const uint64_t position = m_write_context.stream.GetTransferredBytes();
    return total > position && total - position >= kSenderMinFileLeft;
}

void TcpTransfer::steerSocketSender()
{
    const bool want = wantsSocketSender();
    if (want == m_sender_engaged)
        return;
    BIO* wbio = SSL_get_wbio(m_ssl);
    if (!want) {
        qelt::engageSocketBioSender(wbio, false, std::string());
        m_sender_engaged = false;
        return;
    }
    // On the loop thread, whose end ("cli"/"srv") the name takes.
    static const std::string kRole = "tlssnd";
    if (!qelt::engageSocketBioSender(wbio, true, kavelin::engineThreadName(kRole)))
        return;
    if (!m_sender_wake_event) {
        const int fd = qelt::socketBioSenderWakeFd(wbio);
        m_sender_wake_event = fd >= 0 ? event_new(m_controller->getEventBase(), fd, EV_READ | EV_PERSIST,
                                                  event_handle_sender_wake, this)
                                      : nullptr;
        if (!m_sender_wake_event || event_add(m_sender_wake_event, nullptr) != 0) {
            // Without its wake-up the loop could not wait for the thread.
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer-sender(%d): no wake event for the sender\n");
            endSocketSender(0);
            return;
        }
    }
    m_sender_engaged = true;
}

bool TcpTransfer::waitsForSocketSender()
{
    // Only after a step that moved nothing: the thread holds every buffer,
    // or the last of the stream's bytes, and says when it has sent one.
    return m_ssl && m_sender_wake_event && m_write_context.stream.GetLastTransferredBytes() == 0 &&
           qelt::waitForSocketBioSender(SSL_get_wbio(m_ssl));
}

void TcpTransfer::endSocketSender(unsigned int finish_ms)
{
    if (m_sender_wake_event) {
        event_free(m_sender_wake_event);
        m_sender_wake_event = nullptr;
    }
    m_sender_engaged = false;
    if (m_ssl && !qelt::endSocketBioSender(SSL_get_wbio(m_ssl), finish_ms))
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-transfer-sender(%d): sender ended with bytes unsent\n");
}

void TcpTransfer::event_handle_sender_wake(int, short, void* arg)
{
    TcpTransfer* transfer = static_cast<TcpTransfer*>(arg);
    if (transfer->m_ssl)
        qelt::drainSocketBioSenderWake(SSL_get_wbio(transfer->m_ssl));
    if (transfer->isAborted())
        return;
    if (transfer->handleWrite() < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer-sender(%d): abort %s directly\n",
               log_secrets::tag(transfer->m_transfer_seed));
        transfer->abort();
    }
}
