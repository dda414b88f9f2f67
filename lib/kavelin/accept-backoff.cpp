/*
 * Pauses a listener after a failed accept. Errors that pass need no pause; otherwise rest takes
 * the listener off the loop and arms a one-shot timer whose callback adds it back, each wait
 * doubling up to kLongestWaitMs.
 */
#include "kavelin/accept-backoff.h"

#include <event2/event.h>

#include <algorithm>
#include <cerrno>

bool AcceptBackoff::passes(int error)
{
    return error == EINTR || error == EAGAIN || error == ECONNABORTED;
}

int AcceptBackoff::failed()
{
    const int wait = m_next_ms;
    // The wait returned is the current one; the next doubles, e.g. 50 ms now, 100 ms next.
    m_next_ms = std::min(m_next_ms * 2, kLongestWaitMs);
    return wait;
}

AcceptPause::~AcceptPause()
{
    release();
}

void AcceptPause::release()
{
    if (m_wake) {
        event_free(m_wake);
        m_wake = nullptr;
    }
    m_listener = nullptr;
}

int AcceptPause::rest(event_base* base, event* listener)
{
    // The timer is remade for a new listener.
    if (!m_wake || m_listener != listener) {
        release();
        m_wake = event_new(base, -1, 0, &event_handle_wake, this);
        if (!m_wake)
            return -1;
        m_listener = listener;
    }
    const int ms = m_backoff.failed();
    const timeval wait = {ms / 1000, (ms % 1000) * 1000};
    if (event_add(m_wake, &wait) != 0)
        return -1;
    // The listener is dropped only once the timer is armed, so a failure leaves it listening.
    event_del(listener);
    return 0;
}

void AcceptPause::event_handle_wake(int, short, void* arg)
{
    AcceptPause* pause = static_cast<AcceptPause*>(arg);
    if (pause->m_listener)
        event_add(pause->m_listener, nullptr);
}
