#pragma once

struct event;
struct event_base;

// How long a listener rests after an accept failed for want of descriptors
// or memory. Such an accept fails at once again and again while the
// connection stays in the queue and the listener stays readable: trying
// again at once would spin. The wait starts at kFirstWaitMs and doubles with
// each failure in a row up to kLongestWaitMs; a connection taken starts it
// over. Used on one thread.
class AcceptBackoff {
public:
    static constexpr int kFirstWaitMs = 10;
    static constexpr int kLongestWaitMs = 1000;

    // Failures of accept that concern one connection only (it went away
    // before it was taken, a signal came): the next accept may work at once.
    static bool passes(int error);

    // After a failure: the wait before the next try.
    int failed();
    // After a connection was taken.
    void taken() { m_next_ms = kFirstWaitMs; }

private:
    int m_next_ms = kFirstWaitMs;
};

// A listener's persistent read event taken off its loop for an
// AcceptBackoff wait after a failed accept, and put back when the wait is
// over. Used on the loop's thread.
class AcceptPause {
public:
    AcceptPause() = default;
    ~AcceptPause();
    AcceptPause(const AcceptPause&) = delete;
    AcceptPause& operator=(const AcceptPause&) = delete;

    // After a failed accept: the listener rests (0, or -1 when it cannot:
    // then it stays on the loop).
    int rest(event_base* base, event* listener);
    void taken() { m_backoff.taken(); }
    // Before the listener's event or the base go.
    void release();

private:
    static void event_handle_wake(int fd, short events, void* arg);

    AcceptBackoff m_backoff;
    event* m_wake = nullptr;
    event* m_listener = nullptr;
};
