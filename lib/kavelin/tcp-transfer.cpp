#include "kavelin/tcp-transfer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <event2/event.h>
#include <openssl/ssl.h>

#include "kavelin/seed-tag.h"
#include "kavelin/tcp-active-helper.h"
#include "kavelin/tcp-client-init-helper.h"
#include "kavelin/tcp-passive-helper.h"
#include "kavelin/tcp-report-helper.h"
#include "kavelin/tcp-server-init-helper.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/log-secrets.h"
#include "lz4-compressor.h"
#include "lz4-decompressor.h"

namespace {

const char* const kComponent = "default_component";

// Failures that concern one task only: the connection stays open for the
// next header.
bool isTaskLevelError(int error)
{
    switch (error) {
    case ProjectVardo::ERR_INVALID_TOKEN:
    case ProjectVardo::ERR_TOKEN_COLLISION:
    case ProjectVardo::ERR_TOKEN_ABORTED:
    case ProjectVardo::ERR_NO_SUCH_FILE:
    case ProjectVardo::ERR_JOB_PAUSED:
    case ProjectVardo::ERR_NO_PERM:
        return true;
    default:
        return false;
    }
}

unsigned int clampWait(uint64_t us)
{
    return us > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(us);
}

} // namespace

TcpTransfer::TcpTransfer(TransferController* controller)
    : Transfer(controller),
      m_ssl_ctx(nullptr),
      m_ssl(nullptr),
      m_compressor(nullptr),
      m_decompressor(nullptr),
      m_helper(nullptr),
      m_expected_use(TRANSFER_USE_UNKNOWN),
      m_bandwidth_registered{false, false},
      m_handshake_timeout_ms(kDefaultHandshakeTimeoutMs),
      m_handshake_deadline_event(nullptr)
{
}

void TcpTransfer::setClock(EngineClock clock)
{
    m_clock = std::move(clock);
    if (m_role_started_ms != 0)
        m_role_started_ms = std::max<uint64_t>(m_clock.nowMs(), 1);
}

TcpTransfer::~TcpTransfer()
{
    // Before the TLS session and the socket go: the thread reads the one
    // and the session's BIO reads its ring.
    m_receive.stopReceiveThread(m_ssl);
    // The sender thread's bytes leave before the stream's end mark, which
    // then goes from this thread.
    endSocketSender(m_abort ? 0 : kSenderFinishMs);
    if (!m_abort)
        endCompressedStream();
    releaseHandshakeDeadline();
    adjustBandwidth(BT_WRITE, BA_UNREG);
    adjustBandwidth(BT_READ, BA_UNREG);
    delete m_helper;
    m_helper = nullptr;
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_ssl_ctx) {
        SSL_CTX_free(m_ssl_ctx);
        m_ssl_ctx = nullptr;
    }
    delete m_compressor;
    delete m_decompressor;
    m_compressor = nullptr;
    m_decompressor = nullptr;
}

int TcpTransfer::connect(const std::string& ip, int port)
{
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-transfer(%d): Connect to %s:%d\n", ip, port);
    m_ip = ip;
    m_port = port;
    int family = 0;
    cross::socket_t socket = cross::connect(cross::ConnectTcp, ip, port, family, false);
    if (socket == cross::INVALID_SOCKET_VALUE) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): connect fail errno %d\n",
               cross::getSocketError());
        return -1;
    }
    m_socket = socket;
    changeHelper(TRANSFER_USE_CLIENT_INIT);
    m_helper->setSocket(m_socket);
    initEvent();
    controlWrite(true, 0);
    armHandshakeDeadline();
    return 0;
}

int TcpTransfer::accept(cross::socket_t listen_socket)
{
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-transfer(%d): Accepting from sock (%d)\n",
           listen_socket);
    sockaddr_storage address;
    socklen_t length = sizeof(address);
    cross::socket_t socket = ::accept(listen_socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (socket < 0) {
        const int error = errno;
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): accept fail\n");
        errno = error;  // the caller tells its failures apart by it
        return -1;
    }
    m_socket = socket;
    cross::setBlocking(m_socket, false);
    // Headers and reports are small writes that must not wait for the ACK
    // of the previous segment.
    int one = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    changeHelper(TRANSFER_USE_SERVER_INIT);
    m_helper->setSocket(m_socket);
    initEvent();
    armHandshakeDeadline();
    return 0;
}

int TcpTransfer::handleRead()
{
    if (!m_helper)
        return -1;
    // Files finished in this wake-up go together to be made durable on
    // every way out of it: the passes read on only while the socket holds
    // bytes the sender has already sent, and the files then share their
    // syncs while the next ones arrive.
    struct WakeupEnd {
        TcpTransfer* transfer;
        ~WakeupEnd()
        {
            if (transfer->m_helper)
                transfer->m_helper->handOverFinished();
        }
    } wakeup_end{this};
    adjustBandwidth(BT_READ, BA_RESET);
    if (m_helper->getTransferUse() == TRANSFER_USE_PASSIVE)
        fitReceiveBuffer();
    if (holdForThePeersPace(BT_READ))
        return 0;
    uint64_t wait = 0;
    bool took_bytes = false;
    const int r = readPasses(wait, took_bytes);
    if (r < 0)
        return r;
    if (r == kTurnHandedOn)
        return 0;
    armNextRead(readWaitFacts(took_bytes), wait);
    return 0;
}

int TcpTransfer::readPasses(uint64_t& wait, bool& took_bytes)
{
    m_wakeup_role = m_helper;
    m_requests_at_wakeup = m_helper->requestsTaken();
    for (int pass = 1;; ++pass) {
        const uint64_t received_before = m_read_context.stream.GetTotalReceivedBytes();
        const bool in_file = m_read_context.state == TRANSFER_FILE;
        const TcpHelper* pass_role = m_helper;
        const uint64_t headers_before = m_helper->headerBytesRead();
        const int r = readPass();
        if (r < 0)
            return r;
        if (!m_helper)
            return -1;
        const bool pass_took_bytes = m_read_context.stream.GetTotalReceivedBytes() > received_before;
        took_bytes = took_bytes || pass_took_bytes;
        if (in_file && pass_took_bytes) {
            m_moved_payload = true;
            noteFileBytes(m_read_context.stream.GetTotalReceivedBytes() - received_before);
        }
        // A role that took over in the pass counts from its own start.
        wait = payReadPass(m_read_context.stream.GetTotalReceivedBytes() - received_before,
                           m_helper->headerBytesRead() - (m_helper == pass_role ? headers_before : 0));
        if (wait > 0)
            return 0;
        if (requestTurnSpent()) {
            // The sends the requests asked for go first; the rest of the
            // requests is read in the loop's next turn.
            readNextTurn();
            return kTurnHandedOn;
        }
        if (!mayReadOn(pass_took_bytes) || pass == kMaxPassesPerWakeup)
            return 0;
    }
}

void TcpTransfer::armNextRead(const ReadWaitFacts& facts, uint64_t wait)
{
    const ReceiveSteering::Link link{m_socket,
                                     m_ssl,
                                     m_ssl && m_encrypted,
                                     m_controller ? m_controller->getEventBase() : nullptr,
                                     event_handle_read_wake,
                                     this,
                                     m_read_context.stream.GetTotalReceivedBytes()};
    if (m_receive.steerReceiveThread(facts, wait > 0, link)) {
        // The thread reads the socket: its wake event, not the socket's,
        // says when there is more. What its ring or the TLS layer holds
        // already is taken in the loop's next turn.
        m_receive.setReceiveLowWater(m_socket, 1);
        controlRead(false, 0);
        if (m_receive.receiveThread()->awaitInput() || sslHasPending())
            wakeRead();
        return;
    }
    // In the middle of a large file the socket wakes the loop only once it
    // holds a batch, or at the batch's deadline.
    const ReadWait batch = planReadWait(facts);
    m_receive.setReceiveLowWater(m_socket, batch.low_water);
    // Records the TLS layer has read ahead, and what the receive thread's
    // ring still holds, do not make the socket readable: unless a wait for
    // the rate comes back anyway, the loop's next turn takes them.
    if (wait == 0 && (sslHasPending() || (m_receive.receiveThread() && m_receive.receiveThread()->holdsInput()))) {
        controlRead(true, 0);
        wakeRead();
    } else if (wait == 0 && batch.deadline_us > 0) {
        armReadWithDeadline(clampWait(batch.deadline_us));
    } else {
        controlRead(true, clampWait(wait));
    }
}

bool TcpTransfer::holdForThePeersPace(BandwidthType type)
{
    // Only in the middle of a file: this connection's own wait is over, but
    // the peer's other connections may have moved bytes meanwhile. Each
    // would otherwise move a chunk beyond the limit whenever their waits
    // end together.
    if (!m_controller || !m_bandwidth_registered[type])
        return false;
    const uint64_t hold = m_controller->getUsUntilFree(m_peer_id, type);
    if (hold == 0)
        return false;
    if (type == BT_WRITE) {
        m_write_paced_until_us = kavelin::ioTimeUs() + hold;
        controlWrite(true, clampWait(hold));
    } else {
        controlRead(true, clampWait(hold));
    }
    return true;
}

void TcpTransfer::rateLimitChanged(BandwidthType type)
{
    if (isAborted() || !m_helper)
        return;
    if (type == BT_WRITE) {
        if (m_write_paced_until_us == 0 || m_helper->getTransferUse() != TRANSFER_USE_ACTIVE)
            return;
        m_write_paced_until_us = 0;
        kickWrite();
    } else if (m_helper->getTransferUse() == TRANSFER_USE_PASSIVE) {
        endReadTimerWait();
    }
}

uint64_t TcpTransfer::payReadPass(uint64_t bytes, uint64_t header_bytes)
{
    // Every file byte a receiving role takes from the link counts against
    // the peer's input limit, whole small files included, as the pass takes
    // it; their headers do not, so a limit moves as many file bytes with
    // small files as with large ones. A header is known once it is whole,
    // perhaps a pass after its first bytes were paid for: those are taken
    // off the next bytes. A file that began and ended within the pass has
    // left the rate's share already: the connection joins it again to pay
    // for the pass, and leaves once it is between files.
    m_unpaid_header_bytes += header_bytes;
    const uint64_t credit = std::min(bytes, m_unpaid_header_bytes);
    m_unpaid_header_bytes -= credit;
    bytes -= credit;
    if (bytes == 0 || !m_controller || !m_helper || m_helper->getTransferUse() != TRANSFER_USE_PASSIVE)
        return 0;
    adjustBandwidth(BT_READ, BA_REG);
    const uint64_t wait = m_controller->getUsTimeWait(m_peer_id, this, BT_READ, bytes);
    if (m_read_context.state != TRANSFER_FILE)
        adjustBandwidth(BT_READ, BA_UNREG);
    return wait;
}

int TcpTransfer::readPass()
{
    int r = 0;
    for (;;) {
        const ReadMark before = readMark();
        r = m_helper->handleRead();
        if (r < 0) {
            // What finished before the failure is announced first: the
            // error handling must find those tasks done.
            m_helper->announceFinished();
            if (m_helper->refusedAnEndedTask())
                QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-transfer(%d): handle error %d\n",
                       static_cast<int>(m_helper->getError()));
            else
                QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): handle error %d\n",
                       static_cast<int>(m_helper->getError()));
            // A receipt refused inside its payload (the file could not be
            // made or written here) leaves the rest of that payload on the
            // wire: read on, it would be taken for the next header, and its
            // garbage would fail the task again with a lesser reason.
            const bool in_payload =
                m_helper->getTransferUse() == TRANSFER_USE_PASSIVE && m_read_context.state == TRANSFER_FILE;
            handleError();
            if (in_payload || !isTaskLevelError(m_helper->getError())) {
                m_failed = true;
                return r;
            }
            r = 0;  // nothing moved for the refused task
        }
        if (m_helper->isIdle() && m_expected_use != m_helper->getTransferUse()) {
            changeHelper(m_expected_use);
            if (!m_helper)
                return -1;
            if (hasMoreToRead())
                continue;
            break;
        }
        // Bytes the role cannot take yet (a TLS handshake waiting for its
        // peer behind a stray byte, say) must not hold the loop: a step
        // that neither took bytes in nor consumed any ends the pass.
        if (!hasMoreToRead() || readMark() == before || requestTurnSpent())
            break;
    }
    return r;
}

bool TcpTransfer::requestTurnSpent() const
{
    return m_helper && m_helper == m_wakeup_role &&
           m_helper->requestsTaken() - m_requests_at_wakeup >= kMaxRequestsPerWakeup;
}

TcpTransfer::ReadMark TcpTransfer::readMark()
{
    ReadMark mark;
    mark.received = m_read_context.stream.GetTotalReceivedBytes();
    mark.buffered = m_read_context.stream.GetBufferedBytes();
    mark.state = m_read_context.state;
    mark.helper = m_helper;
    return mark;
}

bool TcpTransfer::mayReadOn(bool pass_took_bytes)
{
    // Only a receiving role reads in several passes: the last pass took
    // bytes, so the socket (or the TLS layer) may hold more of the file, or
    // the next header and file behind a finished one.
    // A pass that took nothing met "would block", from the socket or from a
    // TLS record still missing bytes: the read event brings the rest.
    // A socket that gave less than asked had no more (through TLS, with no
    // whole record left in the TLS layer): the read event says when it has,
    // with the low-water mark or without, where asking again would meet
    // "would block". Records read ahead that no event announces are taken
    // after the loop (sslHasPending).
    if (m_helper->getTransferUse() != TRANSFER_USE_PASSIVE)
        return false;
    return pass_took_bytes && !m_read_context.stream.SocketDrained();
}

ReadWaitFacts TcpTransfer::readWaitFacts(bool took_bytes)
{
    ReadWaitFacts facts;
    // Only between two parts of a file: a header or a report is answered at
    // once.
    facts.mid_file = m_bandwidth_registered[BT_READ] && m_helper &&
                     m_helper->getTransferUse() == TRANSFER_USE_PASSIVE && m_read_context.state == TRANSFER_FILE;
    if (!facts.mid_file)
        return facts;
    facts.took_bytes = took_bytes;
    // The file's end against what is in it or waits here to go in; the
    // window's progress is 0 until its payload's length has arrived.
    const uint64_t end = m_helper->getCachedResumeInfo().total;
    const uint64_t have = m_read_context.stream.GetTransferredBytes() + m_read_context.stream.GetBufferedBytes();
    facts.payload_to_come = m_read_context.stream.GetTransferredBytes() > 0 && end > have ? end - have : 0;
    // A sender that stores its blocks (a fast link) sends as many bytes as
    // plain does: the file's last MiBs are batched as plain's are.
    facts.compressed = m_decompressor != nullptr && !m_decompressor->LatestBlockStored();
    facts.receive_buffer = m_receive.receiveBuffer(m_socket);
    facts.us_per_batch = m_controller->getUsPerReadBatch(m_peer_id, this);
    return facts;
}

void TcpTransfer::fitReceiveBuffer()
{
    if (!m_controller || m_socket == cross::INVALID_SOCKET_VALUE)
        return;
    m_receive.fitReceiveBuffer(m_socket, m_controller->getInputLimitKBps(m_peer_id));
}

void TcpTransfer::beforeSocketClose()
{
    // The threads read and send on the descriptor about to close (and be
    // reused).
    m_receive.stopReceiveThread(m_ssl);
    endSocketSender(0);
}

void TcpTransfer::event_handle_read_wake(void* arg)
{
    TcpTransfer* transfer = static_cast<TcpTransfer*>(arg);
    if (transfer->isAborted())
        return;
    if (transfer->handleRead() < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): abort %s directly\n",
               log_secrets::tag(transfer->m_transfer_seed));
        transfer->abort();
    }
}

bool TcpTransfer::sslHasPending() const
{
    // SSL_has_pending also counts a partial record, which only the socket
    // can complete (waking for it would spin until its rest arrives): when
    // the last read stopped for want of the socket's bytes, what is held
    // is such a part. Bytes the BIO staged for TLS are handed out before
    // the socket is asked again, so TLS has not met "would block" behind
    // them: the next pass takes them.
    if (!m_ssl)
        return false;
    return (SSL_has_pending(m_ssl) == 1 && !SSL_want_read(m_ssl)) || BIO_pending(SSL_get_rbio(m_ssl)) > 0;
}

int TcpTransfer::handleWrite()
{
    if (!m_helper)
        return -1;
    const TransferUse use = m_helper->getTransferUse();
    const bool sends_units = use == TRANSFER_USE_ACTIVE || use == TRANSFER_USE_REPORT;
    if (m_write_paced_until_us != 0) {
        // Woken before the rate's wait is over (a task was added or one
        // finished): the rest of the wait still holds.
        const uint64_t now = kavelin::ioTimeUs();
        if (use == TRANSFER_USE_ACTIVE && now < m_write_paced_until_us) {
            controlWrite(true, clampWait(m_write_paced_until_us - now));
            return 0;
        }
        m_write_paced_until_us = 0;
    }
    adjustBandwidth(BT_WRITE, BA_RESET);
    if (use == TRANSFER_USE_ACTIVE && holdForThePeersPace(BT_WRITE))
        return 0;
    uint64_t wait = 0;
    uint64_t wake_bytes = 0;
    const bool corked = use == TRANSFER_USE_ACTIVE && m_write_context.state != TRANSFER_FILE && setCork(true);
    const int r = writePasses(use, wait, wake_bytes);
    if (corked)
        setCork(false);
    if (r < 0) {
        handleError();
        m_failed = true;
        return r;
    }
    m_last_write_wake_bytes = wake_bytes;
    if (r == 0) {
        controlWrite(true, 1000000);
    } else if (sends_units) {
        if (wait > 0 && use == TRANSFER_USE_ACTIVE)
            m_write_paced_until_us = kavelin::ioTimeUs() + wait;
        // Waiting for the sender thread: its wake event stands in for the
        // socket's, which would fire at once on a writable socket.
        if (wait == 0 && waitsForSocketSender())
            controlWrite(false, 0);
        else
            controlWrite(true, clampWait(wait));
    } else {
        // A TLS handshake waiting for the peer resumes from the read event.
        controlWrite(!m_helper->handshakeWaitsForRead(), 0);
    }
    if (m_helper->isIdle() && m_helper->getTransferUse() != m_expected_use) {
        changeHelper(m_expected_use);
        if (!m_helper)
            return -1;
    }
    return 0;
}

int TcpTransfer::writePasses(TransferUse use, uint64_t& wait, uint64_t& wake_bytes)
{
    const bool sends_units = use == TRANSFER_USE_ACTIVE || use == TRANSFER_USE_REPORT;
    for (int pass = 1;; ++pass) {
        const bool in_file = use == TRANSFER_USE_ACTIVE && m_write_context.state == TRANSFER_FILE;
        steerSocketSender();
        const uint64_t file_bytes_before = m_helper->fileBytesMoved();
        const int r = m_helper->handleWrite();
        if (r < 0)
            return r;
        if (in_file && m_write_context.stream.GetLastTransferredBytes() > 0) {
            m_moved_payload = true;
            wake_bytes += m_write_context.stream.GetLastTransferredBytes();
        }
        if (r == 0 || !sends_units)
            return r;
        if (use == TRANSFER_USE_ACTIVE && m_bandwidth_registered[BT_WRITE]) {
            // The file bytes of the step: a small upload's header, which
            // leaves with its file, is not counted.
            wait = m_controller->getUsTimeWait(m_peer_id, this, BT_WRITE,
                                               m_helper->fileBytesMoved() - file_bytes_before);
            // The step that ended a file is paid for like the others (a
            // small file's whole unit may leave in it); only then does the
            // connection leave the rate's share.
            if (m_write_context.state == TRANSFER_DONE)
                adjustBandwidth(BT_WRITE, BA_UNREG);
        }
        // More while the socket takes every step and no limit asks to wait:
        // the rest of a file, or after a finished unit (a file, a pull
        // header, a batch of reports) the next one, or the finding that
        // there is none, which disarms the event without another wake-up.
        if (wait > 0 || pass == kMaxPassesPerWakeup)
            return r;
        if (m_write_context.state == TRANSFER_HEADER ||
            (m_write_context.state == TRANSFER_FILE && m_write_context.stream.GetLastTransferredBytes() == 0))
            return r;
    }
}

bool TcpTransfer::setCork(bool on)
{
    // Through TLS the records of a step already leave together, and LZ4
    // frames hold their own blocks.
    if (m_ssl || m_compressor)
        return false;
    const int value = on ? 1 : 0;
    // Taking the cork off sends what it held at once.
    return setsockopt(m_socket, IPPROTO_TCP, TCP_CORK, &value, sizeof(value)) == 0;
}

int TcpTransfer::handleError()
{
    if (!m_helper)
        return 0;
    const ProjectVardo::ErrorCode e = m_helper->getError();
    ResumeInfo& info = m_helper->getCachedResumeInfo();
    const TransferUse use = m_helper->getTransferUse();
    if (use != TRANSFER_USE_ACTIVE && use != TRANSFER_USE_PASSIVE)
        return 0;

    if (m_helper->refusedAnEndedTask())
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-transfer(%d): Handle error %d, use %d\n", static_cast<int>(e),
               static_cast<int>(use));
    else
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): Handle error %d token %s, use %d\n",
               static_cast<int>(e), log_secrets::tag(info.token), static_cast<int>(use));
    // Whether the failure cut the task's header or contents short.
    const bool in_flight = use == TRANSFER_USE_ACTIVE ? m_write_context.state != TRANSFER_DONE
                                                      : m_read_context.state == TRANSFER_FILE;
    if (use == TRANSFER_USE_ACTIVE)
        m_helper->preAbort();
    else if (!isTaskLevelError(e))
        // Only a broken connection leaves a receipt to resume: after any
        // other failure the other end hears of the error, not of holdings.
        static_cast<TcpPassiveHelper*>(m_helper)->endShort(e == ProjectVardo::ERR_IO);
    if (use == TRANSFER_USE_PASSIVE && e == ProjectVardo::ERR_IO && m_transfer_side != TRANSFER_SIDE_SERVER)
        TaskLifecycle::askRunningPullsAgain(m_controller, m_peer_id, info.resume_id);
    ConnectionFailure failure;
    failure.error = e;
    failure.info = info;
    failure.use = use;
    failure.side = m_transfer_side;
    failure.in_flight = in_flight;
    failure.peer_id = m_peer_id;
    return TaskLifecycle(m_manager).connectionFailed(m_controller, failure);
}

void TcpTransfer::abort()
{
    // A report role hands back the reports of a batch that may not have
    // left, so that a broken report connection loses none of them.
    if (m_helper && m_helper->getTransferUse() == TRANSFER_USE_REPORT && !m_abort)
        m_helper->preAbort();
    if (!m_abort)
        endCompressedStream();
    releaseHandshakeDeadline();
    Transfer::abort();
}

void TcpTransfer::keepWhatArrived()
{
    if (m_helper && m_helper->getTransferUse() == TRANSFER_USE_PASSIVE)
        static_cast<TcpPassiveHelper*>(m_helper)->endShort(false);
}

int TcpTransfer::abortTransfer()
{
    // The client's sending connection ends with a reset, not an orderly
    // close: an orderly one would still deliver what its socket holds (up to
    // megabytes of a push) while the task, asked again, pushes the same
    // bytes on another connection from what the receiver said it held.
    if (m_helper && m_transfer_side == TRANSFER_SIDE_CLIENT && m_helper->getTransferUse() == TRANSFER_USE_ACTIVE &&
        m_socket != cross::INVALID_SOCKET_VALUE) {
        const linger abortive = {1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    if (!m_helper || m_helper->preAbort() == 0)
        Transfer::abort();
    return 0;
}

int TcpTransfer::abortTask(uint64_t token)
{
    if (!m_helper)
        return 0;
    const TransferUse use = m_helper->getTransferUse();
    if ((use == TRANSFER_USE_ACTIVE || use == TRANSFER_USE_PASSIVE) &&
        m_helper->getCachedResumeInfo().token == token) {
        const uint64_t resume_id = m_helper->getCachedResumeInfo().resume_id;
        // A receiving role first records what of the file it holds.
        if (use == TRANSFER_USE_PASSIVE)
            m_helper->preAbort();
        m_read_context.stream.ClearState();
        m_write_context.stream.ClearState();
        abortTransfer();
        // The server may have sent the next files asked for behind this one
        // on this connection already; closed here, they are lost on the way
        // and the server waits to be asked again.
        if (use == TRANSFER_USE_PASSIVE && m_transfer_side != TRANSFER_SIDE_SERVER)
            TaskLifecycle::askRunningPullsAgain(m_controller, m_peer_id, resume_id);
    }
    return 0;
}

void TcpTransfer::changeHelper(TransferUse use)
{
    if (m_helper)
        m_helper->announceFinished();
    delete m_helper;
    m_helper = nullptr;
    if (use != TRANSFER_USE_CLIENT_INIT && use != TRANSFER_USE_SERVER_INIT) {
        releaseHandshakeDeadline();
        if (m_role_started_ms == 0) {
            m_role_started_ms = std::max<uint64_t>(m_clock.nowMs(), 1);
            m_received_at_role_start = m_read_context.stream.GetTotalReceivedBytes();
        }
    }
    switch (use) {
    case TRANSFER_USE_CLIENT_INIT:
        m_helper = new TcpClientInitHelper(this);
        break;
    case TRANSFER_USE_SERVER_INIT:
        m_helper = new TcpServerInitHelper(this);
        break;
    case TRANSFER_USE_ACTIVE:
        m_helper = new TcpActiveHelper(this);
        controlWrite(true, 0);
        break;
    case TRANSFER_USE_PASSIVE:
        m_helper = new TcpPassiveHelper(this);
        // Before the first request goes out: the file's first bytes find
        // the buffer the limit wants.
        fitReceiveBuffer();
        break;
    case TRANSFER_USE_REPORT:
        m_helper = new TcpReportHelper(this);
        controlWrite(true, 0);
        break;
    default:
        // A connection without a role can do nothing: end it at once.
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): Unkown use\n");
        Transfer::abort();
        break;
    }
}

void TcpTransfer::adjustBandwidth(BandwidthType type, BandwidthAction action)
{
    if (type != BT_WRITE && type != BT_READ)
        return;
    bool& registered = m_bandwidth_registered[type];
    switch (action) {
    case BA_REG:
        if (registered)
            return;
        registered = true;
        break;
    case BA_UNREG:
        if (!registered)
            return;
        registered = false;
        break;
    case BA_RESET:
        if (!registered)
            return;
        break;
    }
    if (m_controller)
        m_controller->adjustBandwidth(m_peer_id, this, type, action);
}

TransferUse TcpTransfer::getTransferUse() const
{
    return m_helper ? m_helper->getTransferUse() : TRANSFER_USE_UNKNOWN;
}

void TcpTransfer::noteFileBytes(uint64_t bytes)
{
    // Only bytes that reached this end: what a sender hands its socket (or
    // its coder) may be lost with the link, however many it is.
    const uint64_t steps_before = m_file_bytes_carried / TaskLifecycle::kMinRetryProgress;
    m_file_bytes_carried += bytes;
    const uint64_t steps = m_file_bytes_carried / TaskLifecycle::kMinRetryProgress - steps_before;
    if (steps > 0 && m_manager)
        TaskLifecycle(m_manager).linkCarriedSteps(m_peer_id, steps);
}

bool TcpTransfer::hasProvenLink() const
{
    // Bytes in layers the two ends do not share prove nothing: such a
    // connection is a failed attempt, and the next waits out the back-off.
    if (getLastError() == ProjectVardo::ERR_HANDSHAKE_CHANGED)
        return false;
    if (m_moved_payload)
        return true;
    if (m_role_started_ms == 0)
        return false;
    return m_read_context.stream.GetTotalReceivedBytes() > m_received_at_role_start ||
           m_clock.nowMs() >= m_role_started_ms + kProvenAfterMs;
}

bool TcpTransfer::isIdle()
{
    return m_helper ? m_helper->isIdle() : false;
}

uint64_t TcpTransfer::getProcessingToken()
{
    return m_helper ? m_helper->getCachedResumeInfo().token : 0;
}

bool TcpTransfer::isSendingTask(uint64_t token)
{
    return m_helper && m_helper->getTransferUse() == TRANSFER_USE_ACTIVE && m_write_context.state != TRANSFER_DONE &&
           m_helper->getCachedResumeInfo().token == token;
}

bool TcpTransfer::isReceivingTask(uint64_t token)
{
    return m_helper && m_helper->getTransferUse() == TRANSFER_USE_PASSIVE && m_read_context.state == TRANSFER_FILE &&
           m_helper->getCachedResumeInfo().token == token;
}

ProjectVardo::ErrorCode TcpTransfer::getLastError() const
{
    return m_helper ? m_helper->getError() : ProjectVardo::ERR_SYS;
}

bool TcpTransfer::hasMoreToRead()
{
    if (m_read_context.stream.HasMoreObjectToRead())
        return true;
    return m_decompressor && !m_decompressor->IsBufferEmpty();
}

void TcpTransfer::setMaxReadWrite(uint64_t max_read, uint64_t max_write)
{
    m_read_context.max_speed = max_read;
    m_write_context.max_speed = max_write;
}

void TcpTransfer::debugTransfer(PObject& out)
{
    // Neither the connection's seed (a credential) nor its address (which
    // would help an attack on the process) leaves the engine.
    out["02. m_socket"] = static_cast<uint32_t>(m_socket);
    out["03. m_expected_use"] = static_cast<int32_t>(m_expected_use);
    out["04. m_activated"] = m_activated;
    out["05. m_abort"] = m_abort;
}
