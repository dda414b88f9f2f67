#pragma once

#include <cstdint>
#include <memory>

#include "file-op-ex.h"
#include "kavelin/read-wait.h"
#include "kavelin/tls-receive-thread.h"

typedef struct ssl_st SSL;
struct event_base;

// How a receiving data connection's socket is read: its receive buffer,
// fitted to the peer's input limit; the low-water mark its read batches
// wait for; and the receive thread that reads a TLS socket into a ring in
// the middle of a large file. One per connection (TcpTransfer), on the
// engine's thread; the connection hands in its socket and TLS session as
// they are at each call.
class ReceiveSteering {
public:
    static constexpr int kReceiveBufferReadEvery = 64;
    static constexpr uint64_t kOwnPaceBytes = 1024 * 1024;

    // The connection whose socket the receive thread reads.
    struct Link {
        cross::socket_t socket;
        SSL* ssl;
        // Through TLS, past its handshake.
        bool tls;
        event_base* base;
        // Runs on the loop when the thread has something for a read that
        // found its ring short.
        void (*on_wake)(void* arg);
        void* arg;
        // The bytes the read stream has received so far.
        uint64_t received;
    };

    ReceiveSteering() = default;
    ReceiveSteering(const ReceiveSteering&) = delete;
    ReceiveSteering& operator=(const ReceiveSteering&) = delete;

    // The socket's receive buffer, read once per file and every
    // kReceiveBufferReadEvery wake-ups within it.
    uint64_t receiveBuffer(cross::socket_t socket);
    // The socket counts as readable once it holds this many bytes.
    void setReceiveLowWater(cross::socket_t socket, int bytes);
    // A receiving role's socket buffer as the peer's input limit (KiB/s)
    // wants it (receive-buffer.h), fitted again whenever the limit changes:
    // fixed while a limit holds; the kernel's own growth where none ever
    // did; the system's most once a limit is lifted (the kernel no longer
    // grows a buffer that was set).
    void fitReceiveBuffer(cross::socket_t socket, uint64_t limit_kBps);
    // Engages or disengages the receive thread after a wake-up; true while
    // it reads the socket (the loop then waits for its wake event).
    bool steerReceiveThread(const ReadWaitFacts& facts, bool rate_wait, const Link& link);
    // Joins the thread and points the TLS reads back at the socket.
    void stopReceiveThread(SSL* ssl);
    // The thread, while there is one.
    TlsReceiveThread* receiveThread() const { return m_receive_thread.get(); }

private:
    // After a limit: the buffer is the kernel's to grow again.
    void releaseReceiveBuffer(cross::socket_t socket);
    // The time a read batch took lately by this connection's own count
    // (0: not known yet), for an end without the peer's rate calculator.
    uint64_t ownUsPerBatch(bool mid_file, uint64_t received);
    // The TLS layer reads ahead of the record it needs: from the socket
    // only, not from the receive thread's ring.
    void readAheadFromSocket(SSL* ssl, bool on);

    // The socket's low-water mark as set, its receive buffer as read (0: not
    // yet for this file), and whether the kernel refused a mark (then every
    // wake-up takes what has come).
    int m_receive_low_water = 1;
    uint64_t m_receive_buffer = 0;
    int m_receive_buffer_age = 0;
    bool m_low_water_refused = false;
    // The limit (KiB/s) the receive buffer was last fitted to, whether it
    // was, and the buffer asked of the kernel then (0: its own growth).
    uint64_t m_receive_fit_limit_kBps = 0;
    bool m_receive_fitted = false;
    uint64_t m_receive_fixed_bytes = 0;
    // Where ownUsPerBatch's count began (steady us, bytes received), and
    // what it found last.
    uint64_t m_pace_since_us = 0;
    uint64_t m_pace_since_bytes = 0;
    uint64_t m_own_us_per_batch = 0;
    // Reads the socket beside the loop in the middle of a large TLS file;
    // since when (steady us) its pace has been slower than it keeps for
    // (0: it is not).
    std::unique_ptr<TlsReceiveThread> m_receive_thread;
    uint64_t m_receive_slow_since_us = 0;
    // The TLS layer's read-ahead is off while the thread reads
    // (readAheadFromSocket).
    bool m_ring_reads_exact = false;
};
