#pragma once

#include <cstdint>
#include <memory>

#include "bio/socket_reader.h"

struct event;
struct event_base;
typedef struct bio_st BIO;

// What decides whether a receiving TLS connection's socket is read by a
// thread of its own (TlsReceiveThread), judged after each wake-up.
struct ReceiveThreadFacts {
    // The stream is through TLS, past its handshake.
    bool tls = false;
    // Receiving a file's payload.
    bool mid_file = false;
    // Payload bytes of the file still to arrive (0: not known).
    uint64_t payload_to_come = 0;
    // Microseconds the link took lately to bring a read batch (0: not known).
    uint64_t us_per_batch = 0;
    // A rate limit made the connection wait.
    bool rate_wait = false;
    // The thread reads the socket now.
    bool engaged = false;
    // Engaged: how long the pace has been slower than the keeping limit
    // without a break (0: it is not).
    uint64_t slow_for_us = 0;
};

// The thread pays only where the loop's own recv calls hold the cipher
// back: a fast link, in the middle of a large file. A paced link, a file's
// end, headers, reports and small files keep the loop's own reads, which
// wake it no more than the socket's low-water mark allows. Engaging needs
// more than staying engaged, so that a pace near the line does not start
// and stop the thread on every wake-up.
constexpr uint64_t kReceiveThreadMinToCome = 8 * 1024 * 1024;
constexpr uint64_t kReceiveThreadKeepToCome = 2 * 1024 * 1024;
// A read batch (64 KiB) in this time: about 330 MB/s to engage, and about
// 160 MB/s to stay engaged.
constexpr uint64_t kReceiveThreadMaxUsPerBatch = 200;
constexpr uint64_t kReceiveThreadKeepUsPerBatch = 400;
// Over a long round trip the pace comes in bursts: a window's worth, then a
// pause while acknowledgements travel. One slow batch is such a pause; a
// link that stays slow for a few round trips has really slowed down (a rate, a
// congested path). Stopping and starting the thread at every pause costs a
// join, a thread and the loop's own reads meanwhile.
constexpr uint64_t kReceiveThreadSlowSpellUs = 100000;

bool wantsReceiveThread(const ReceiveThreadFacts& facts);
// For tests that need the thread on a link of any pace (paced, delayed, or
// slowed by a loaded machine): the pace no longer decides, the rest does.
void setReceiveThreadOnAnyPace(bool on);

// A receiving TLS connection's socket reader thread and the loop's event on
// its wake descriptor. Engaged, the thread receives the ciphertext into its
// ring and the TLS BIO reads the ring first; the loop waits for the wake
// event instead of the socket's. Disengaged, what the ring still holds is
// read before the socket. Lives and is driven on the loop thread; the
// thread only moves bytes, never touches the TLS state.
class TlsReceiveThread {
public:
    // on_wake runs on the loop when the thread has something for a read
    // that found its ring short; arg is passed to it.
    TlsReceiveThread(event_base* base, int socket, void (*on_wake)(void* arg), void* arg);
    // Stops the thread; the BIO must have been detached (detach).
    ~TlsReceiveThread();
    TlsReceiveThread(const TlsReceiveThread&) = delete;
    TlsReceiveThread& operator=(const TlsReceiveThread&) = delete;

    // Starts the thread and points rbio's reads at its ring. False when it
    // cannot (no wake descriptor, no thread, an end of input not yet told).
    bool engage(BIO* rbio);
    // Stops the thread; the ring's bytes are still read first.
    void disengage();
    // The thread reads the socket. One that ended by itself (end of input,
    // failure) is joined here and counts as disengaged.
    bool engaged();
    // The ring holds bytes, or the end or failure behind them.
    bool holdsInput() const;
    // As holdsInput; when false, the wake event runs once input comes.
    bool awaitInput();
    // Points rbio's reads back at the socket; call before the BIO or this
    // object goes.
    void detach(BIO* rbio);

    // The ring: what the thread may read ahead of the loop.
    static constexpr size_t kRingBytes = 2 * 1024 * 1024;

private:
    static void event_handle_wake(int fd, short events, void* arg);

    qelt::SocketReader m_reader;
    event* m_wake_event = nullptr;
    void (*m_on_wake)(void* arg);
    void* m_arg;
    bool m_attached = false;
};
