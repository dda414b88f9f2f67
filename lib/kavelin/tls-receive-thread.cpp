/*
 * Decides when a TLS connection in the middle of a file should hand socket reads to a separate
 * thread, and runs that thread. The reader is attached to the BIO once and started on engage. It
 * signals the event loop through a wake descriptor, whose event clears the wake and calls the
 * owner's callback. engaged() also disengages a thread that has stopped reading.
 */
#include "kavelin/tls-receive-thread.h"

#include <atomic>

#include <event2/event.h>

#include "bio/ssl_bio.h"
#include "kavelin/thread-name.h"

namespace {

// Atomic so setReceiveThreadOnAnyPace may set it from any thread; when true, only the payload
// still to come decides.
std::atomic<bool> g_any_pace{false};

} // namespace

void setReceiveThreadOnAnyPace(bool on)
{
    g_any_pace = on;
}

bool wantsReceiveThread(const ReceiveThreadFacts& facts)
{
    // Never for plain connections, between files or while waiting on a rate limit.
    if (!facts.tls || !facts.mid_file || facts.rate_wait)
        return false;
    if (g_any_pace)
        return facts.payload_to_come >= (facts.engaged ? kReceiveThreadKeepToCome : kReceiveThreadMinToCome);
    if (facts.us_per_batch == 0)
        return false;
    // A running thread keeps going while batches stay fast enough or the slow spell is still
    // short.
    if (facts.engaged)
        return facts.payload_to_come >= kReceiveThreadKeepToCome &&
               (facts.us_per_batch <= kReceiveThreadKeepUsPerBatch || facts.slow_for_us < kReceiveThreadSlowSpellUs);
    return facts.payload_to_come >= kReceiveThreadMinToCome && facts.us_per_batch <= kReceiveThreadMaxUsPerBatch;
}

TlsReceiveThread::TlsReceiveThread(event_base* base, int socket, void (*on_wake)(void* arg), void* arg)
    : m_reader(socket, kRingBytes), m_on_wake(on_wake), m_arg(arg)
{
    if (m_reader.valid())
        m_wake_event = event_new(base, m_reader.wakeFd(), EV_READ | EV_PERSIST, event_handle_wake, this);
}

TlsReceiveThread::~TlsReceiveThread()
{
    m_reader.stop();
    if (m_wake_event)
        event_free(m_wake_event);
}

bool TlsReceiveThread::engage(BIO* rbio)
{
    if (!m_wake_event || !rbio)
        return false;
    if (!m_attached) {
        if (!qelt::attachSocketReader(rbio, &m_reader))
            return false;
        m_attached = true;
    }
    if (!m_reader.start([](pthread_t thread) { kavelin::nameEngineThread(thread, "rcv"); }))
        return false;
    // The wake event is added only once the thread runs, and disengage removes it again.
    event_add(m_wake_event, nullptr);
    return true;
}

void TlsReceiveThread::disengage()
{
    m_reader.stop();
    if (m_wake_event)
        event_del(m_wake_event);
    m_reader.clearWake();
}

bool TlsReceiveThread::engaged()
{
    if (!m_reader.started())
        return false;
    if (m_reader.reading())
        return true;
    // A started reader that stopped reading is disengaged here, so the wake event no longer fires
    // for it.
    disengage();
    return false;
}

bool TlsReceiveThread::holdsInput() const
{
    return m_reader.holdsInput();
}

bool TlsReceiveThread::awaitInput()
{
    return m_reader.awaitInput();
}

void TlsReceiveThread::detach(BIO* rbio)
{
    m_reader.stop();
    if (m_attached && rbio)
        qelt::attachSocketReader(rbio, nullptr);
    m_attached = false;
}

void TlsReceiveThread::event_handle_wake(int, short events, void* arg)
{
    TlsReceiveThread* self = static_cast<TlsReceiveThread*>(arg);
    if (!(events & EV_READ))
        return;
    self->m_reader.clearWake();
    self->m_on_wake(self->m_arg);
}
