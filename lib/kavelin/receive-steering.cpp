#include "kavelin/receive-steering.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include <openssl/ssl.h>

#include "kavelin/engine-clock.h"
#include "kavelin/receive-buffer.h"
#include "log.h"

namespace {

const char* const kComponent = "default_component";

// The most a socket's receive buffer may be set to (0: not known).
uint64_t systemReceiveBufferMost()
{
    static const uint64_t most = [] {
        uint64_t bytes = 0;
        std::ifstream in("/proc/sys/net/core/rmem_max");
        in >> bytes;
        return in ? bytes : 0;
    }();
    return most;
}

// What a buffer lifted from a limit is given where the system does not say
// its most (the kernel cuts it to that).
const uint64_t kLiftedReceiveBuffer = 32 * 1024 * 1024;

// Which of a socket's buffer sizes the kernel leaves alone (Linux 5.14 on).
#ifdef SO_BUF_LOCK
constexpr int kSocketBufferLock = SO_BUF_LOCK;
#else
constexpr int kSocketBufferLock = 72;
#endif

}  // namespace

uint64_t ReceiveSteering::receiveBuffer(cross::socket_t socket)
{
    // The kernel grows it as the link asks (a larger buffer allows a larger
    // batch): read afresh for each file and now and then within one.
    if (m_receive_buffer == 0 || ++m_receive_buffer_age >= kReceiveBufferReadEvery) {
        m_receive_buffer_age = 0;
        int bytes = 0;
        socklen_t length = sizeof(bytes);
        if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 && bytes > 0)
            m_receive_buffer = static_cast<uint64_t>(bytes);
    }
    return m_receive_buffer;
}

void ReceiveSteering::fitReceiveBuffer(cross::socket_t socket, uint64_t limit_kBps)
{
    if (m_receive_fitted && limit_kBps == m_receive_fit_limit_kBps)
        return;
    m_receive_fitted = true;
    m_receive_fit_limit_kBps = limit_kBps;
    ReceiveBufferFacts facts;
    facts.limit_bytes_per_s = limit_kBps * 1024;
    facts.system_most = systemReceiveBufferMost();
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
        facts.rtt_us = std::max(info.tcpi_rtt, info.tcpi_rcv_rtt);
        facts.segment_bytes = std::max(info.tcpi_snd_mss, info.tcpi_rcv_mss);
    }
    uint64_t bytes = limitedReceiveBuffer(facts);
    const bool limited = bytes != 0;
    if (!limited) {
        if (m_receive_fixed_bytes == 0)
            return;
        bytes = facts.system_most != 0 ? facts.system_most : kLiftedReceiveBuffer;
    }
    if (bytes == m_receive_fixed_bytes)
        return;
    const int asked = static_cast<int>(std::min<uint64_t>(bytes, 0x3FFFFFFF));
    // The window may need to open wider than the kernel let it so far (a
    // high limit, a lifted one); the buffer bounds it anyway. The kernel
    // keeps twice what is asked, for its own bookkeeping.
    const int clamp = 2 * asked;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked)) != 0 ||
        ::setsockopt(socket, IPPROTO_TCP, TCP_WINDOW_CLAMP, &clamp, sizeof(clamp)) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): cannot set the receive buffer, errno %d\n",
               errno);
        return;
    }
    if (limited)
        m_receive_fixed_bytes = bytes;
    else
        releaseReceiveBuffer(socket);
    // The read batches follow the buffer (planReadWait).
    m_receive_buffer = 0;
    QM_LOG(Logger::L_DEBUG, kComponent,
           L"[DEBUG] tcp-transfer(%d): receive buffer %llu for a limit of %llu KiB/s (round trip %llu us, "
           L"segment %llu)\n",
           static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(limit_kBps),
           static_cast<unsigned long long>(facts.rtt_us), static_cast<unsigned long long>(facts.segment_bytes));
}

void ReceiveSteering::releaseReceiveBuffer(cross::socket_t socket)
{
    m_receive_fixed_bytes = 0;
    // Setting SO_RCVBUF stops the kernel growing the buffer for good, so a
    // buffer lifted only to rmem_max (208 KiB on a stock system) would hold
    // a fast link with a long round trip far under its speed for the rest of
    // the connection's life. Unlocking it hands the buffer back to the
    // kernel's own growth, which reaches tcp_rmem's most. Kernels before 5.14
    // do not know the option: there the buffer stays at rmem_max.
    const int unlocked = 0;
    if (::setsockopt(socket, SOL_SOCKET, kSocketBufferLock, &unlocked, sizeof(unlocked)) != 0)
        QM_LOG(Logger::L_DEBUG, kComponent,
               L"[DEBUG] tcp-transfer(%d): the receive buffer stays at the system's most, errno %d\n", errno);
}

void ReceiveSteering::setReceiveLowWater(cross::socket_t socket, int bytes)
{
    if (bytes == 1)
        m_receive_buffer = 0;
    if (bytes == m_receive_low_water || m_low_water_refused)
        return;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof(bytes)) == 0) {
        m_receive_low_water = bytes;
        return;
    }
    // Without the mark every wake-up takes what has come; the deadline
    // then only ends a wait the socket's readiness would have ended.
    m_low_water_refused = true;
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-transfer(%d): cannot set the receive low-water mark, errno %d\n",
           errno);
}

bool ReceiveSteering::steerReceiveThread(const ReadWaitFacts& facts, bool rate_wait, const Link& link)
{
    ReceiveThreadFacts want;
    want.tls = link.tls;
    want.mid_file = facts.mid_file;
    want.payload_to_come = facts.payload_to_come;
    want.us_per_batch = facts.us_per_batch > 0 ? facts.us_per_batch : ownUsPerBatch(facts.mid_file, link.received);
    want.rate_wait = rate_wait;
    want.engaged = m_receive_thread && m_receive_thread->engaged();
    if (want.engaged && want.us_per_batch > kReceiveThreadKeepUsPerBatch) {
        const uint64_t now = kavelin::ioTimeUs();
        if (m_receive_slow_since_us == 0 || now < m_receive_slow_since_us)
            m_receive_slow_since_us = now;
        want.slow_for_us = now - m_receive_slow_since_us;
    } else {
        m_receive_slow_since_us = 0;
    }
    if (!wantsReceiveThread(want)) {
        if (want.engaged)
            m_receive_thread->disengage();
        m_receive_slow_since_us = 0;
        readAheadFromSocket(link.ssl, true);
        return false;
    }
    if (want.engaged)
        return true;
    if (!m_receive_thread)
        m_receive_thread.reset(new TlsReceiveThread(link.base, link.socket, link.on_wake, link.arg));
    const bool engaged = m_receive_thread->engage(SSL_get_rbio(link.ssl));
    readAheadFromSocket(link.ssl, !engaged);
    return engaged;
}

void ReceiveSteering::readAheadFromSocket(SSL* ssl, bool on)
{
    // Reading ahead saves recv calls on the socket, but the TLS layer then
    // moves what it read beyond each record to the front of its buffer
    // before the next one, as much again as the record's own bytes. From
    // the receive thread's ring a read costs no system call: the layer
    // takes each record's header and body as they are.
    // Only ever turned off here, with the thread engaged mid-file: before
    // the stream layers are attached (the handshake) it stays as it is.
    if (on == !m_ring_reads_exact)
        return;
    if (ssl)
        SSL_set_read_ahead(ssl, on ? 1 : 0);
    m_ring_reads_exact = !on;
}

uint64_t ReceiveSteering::ownUsPerBatch(bool mid_file, uint64_t received)
{
    // Without the peer's rate calculator (an accepting end may have none)
    // the pace is the connection's own: over each MiB of the file or more.
    const uint64_t now = kavelin::ioTimeUs();
    if (!mid_file || m_pace_since_us == 0 || received < m_pace_since_bytes) {
        m_pace_since_us = now;
        m_pace_since_bytes = received;
        if (!mid_file)
            m_own_us_per_batch = 0;
        return m_own_us_per_batch;
    }
    const uint64_t bytes = received - m_pace_since_bytes;
    if (bytes < kOwnPaceBytes)
        return m_own_us_per_batch;
    m_own_us_per_batch = std::max<uint64_t>((now - m_pace_since_us) * kReadBatchBytes / bytes, 1);
    m_pace_since_us = now;
    m_pace_since_bytes = received;
    return m_own_us_per_batch;
}

void ReceiveSteering::stopReceiveThread(SSL* ssl)
{
    if (!m_receive_thread)
        return;
    m_receive_thread->detach(ssl ? SSL_get_rbio(ssl) : nullptr);
    m_receive_thread.reset();
    readAheadFromSocket(ssl, true);
}
