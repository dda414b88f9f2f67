#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kavelin/bandwidth-calculator.h"
#include "kavelin/engine-clock.h"
#include "kavelin/error-code.h"
#include "kavelin/read-wait.h"
#include "kavelin/receive-steering.h"
#include "kavelin/resume-info.h"
#include "kavelin/tcp-role-view.h"
#include "kavelin/transfer.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
class LZ4Compressor;
class LZ4Decompressor;
class TcpHelper;

// The TCP data connection: one PSocketStream per direction, optionally over
// one TLS session and an LZ4 pair, and exactly one role at a time that gives
// the bytes their meaning.
class TcpTransfer : public Transfer {
public:
    // A connection whose connect (connecting end) and handshake have not
    // completed by then is given up, so a stalled peer cannot hold the slot
    // or the accepting end's resources for ever.
    static constexpr unsigned int kDefaultHandshakeTimeoutMs = 30000;
    // A wake-up moves at most this many steps of a file (1 MiB in 64 KiB
    // steps) before other connections on the loop get their turn.
    static constexpr int kMaxPassesPerWakeup = 16;
    // A wake-up files at most this many download requests before the loop
    // turns: the files already asked for are sent in between, instead of
    // the other end waiting while hundreds of requests are filed (a burst
    // comes whenever its finisher's commits free its window). Half a batch
    // of the client's requests kept the receiving end busiest: 8 to 64 were
    // tried (queue_scale_bench, 100,000 small downloads).
    static constexpr uint64_t kMaxRequestsPerWakeup = 16;

    explicit TcpTransfer(TransferController* controller);
    ~TcpTransfer() override;

    int accept(cross::socket_t listen_socket) override;
    int connect(const std::string& ip, int port) override;
    int handleRead() override;
    int handleWrite() override;
    int abortTask(uint64_t token) override;
    // Hands the report role's unsent reports back to the peer first.
    void abort() override;
    void debugTransfer(PObject& out) override;

    int handleError();
    int abortTransfer();
    // The peer's limit of a direction changed: a wait for the rate handed
    // out under the former limit ends now, and the connection asks the
    // peer's pace again, so that a lifted limit does not keep it waiting
    // out what its last bytes took at the former one.
    void rateLimitChanged(BandwidthType type);
    // The connection is closed by its owner (its peer removed, the engine
    // stopping): a file being received records what of it reached its
    // temporary file, so that it resumes from there, not from the progress
    // last published.
    void keepWhatArrived();
    void changeHelper(TransferUse use);
    void adjustBandwidth(BandwidthType type, BandwidthAction action);
    void setExpectedUse(int use) { m_expected_use = static_cast<TransferUse>(use); }
    TransferUse getExpectedUse() const { return m_expected_use; }
    TransferUse getTransferUse() const;
    bool isIdle();
    uint64_t getProcessingToken();
    // The sending role is writing this task's header or contents.
    bool isSendingTask(uint64_t token);
    // The receiving role is reading this task's file.
    bool isReceivingTask(uint64_t token);
    ProjectVardo::ErrorCode getLastError() const;
    bool hasMoreToRead();
    void setMaxReadWrite(uint64_t max_read, uint64_t max_write);
    // Bytes the other end sent so far, through every layer.
    uint64_t receivedBytes() const { return m_read_context.stream.GetTotalReceivedBytes(); }
    // Applies to the next connect or accept.
    void setHandshakeTimeout(unsigned int ms) { m_handshake_timeout_ms = ms; }
    TcpHelper* getHelper() { return m_helper; }
    // What the roles (and tests standing in for them) reach of the connection.
    TcpRoleView* roleView() { return &m_role_view; }
    // The link works: past its set-up, the connection moved a file's bytes,
    // received anything from the other end, or stayed up in its role for
    // kProvenAfterMs. A break after that is a broken connection, however
    // soon it comes (one read may take a header, data and the break
    // together). A connection that ends short of it counts as a failed
    // attempt to connect, so a peer that completes the set-up and drops
    // every connection unheard still meets the backoff.
    bool hasProvenLink() const;
    static constexpr unsigned int kProvenAfterMs = 2000;
    // The other end answered the handshake and agreed to its layers, and
    // the connection then ended short of proving the link: what a server
    // does with bytes in layers it did not agree to (a handshake echo
    // forged on the way), not what a peer out of reach does. Counted from
    // the layers' set-up, not from the working role: a server that drops
    // the connection on the activation's first bytes (an LZ4 frame's
    // header leaves before the rest) may do so before the role starts.
    bool endedUnheardAfterSetUp() const { return m_layers_set_up && !hasProvenLink(); }
    // The other end answered the handshake and agreed to its layers.
    bool isSetUp() const { return m_layers_set_up; }
    // The peer's clock, once it owns the connection. A role already working
    // counts its time from now on.
    void setClock(EngineClock clock);
    // A sending connection hands its TLS records to a sender thread once the
    // link took this much in one wake-up and this much of the file is left.
    static constexpr uint64_t kSenderFastWakeBytes = 512 * 1024;
    static constexpr uint64_t kSenderMinFileLeft = 4 * 1024 * 1024;
    // A clean close waits this long at most for the thread's bytes to leave.
    static constexpr unsigned int kSenderFinishMs = 2000;

protected:
    void beforeSocketClose() override;
    DataPortEvent unclaimedFailure(uint64_t& detail) const override;

private:
    friend class TcpRoleView;

    // What a read step can move: a step that changes none of it made no
    // progress.
    struct ReadMark {
        uint64_t received = 0;
        size_t buffered = 0;
        int state = 0;
        const TcpHelper* helper = nullptr;
        bool operator==(const ReadMark& o) const
        {
            return received == o.received && buffered == o.buffered && state == o.state && helper == o.helper;
        }
    };
    ReadMark readMark();
    // One read pass: the role reads until its stream has nothing parsed left
    // or a step makes no progress; negative after a failure that ends the
    // connection.
    int readPass();
    // The wake-up has taken its share of requests: the rest waits a turn.
    bool requestTurnSpent() const;
    // The read passes of one wake-up, until a wait for the rate (wait), an
    // idle socket or the pass bound: negative after a failure; kTurnHandedOn
    // when the requests read asked for sends first (the rest is read in the
    // loop's next turn); else 0. took_bytes: whether any pass took bytes in.
    static constexpr int kTurnHandedOn = 1;
    int readPasses(uint64_t& wait, bool& took_bytes);
    // Arms the next read after the passes: the receive thread steered, or
    // the socket's batch, a time-out for the rate, or a wake for bytes
    // already held.
    void armNextRead(const ReadWaitFacts& facts, uint64_t wait);
    // The write steps of one wake-up, until a unit waits, the rate asks to
    // wait (wait) or the pass bound: the last step's result (negative after
    // a failure, 0 when the role has nothing to write). wake_bytes adds the
    // file bytes moved.
    int writePasses(TransferUse use, uint64_t& wait, uint64_t& wake_bytes);
    // Charges a receiving role's pass of bytes taken from the link, less the
    // headers read whole in it (header_bytes), to the peer's input limit: the
    // microseconds to wait before reading on.
    uint64_t payReadPass(uint64_t bytes, uint64_t header_bytes);
    // Waits (and returns true) while the peer's pace of that direction is
    // ahead, when this connection is in the middle of a file.
    bool holdForThePeersPace(BandwidthType type);
    // The receiving role reads on after a pass that took bytes in: more of
    // the file, or the next task behind a finished one.
    bool mayReadOn(bool pass_took_bytes);
    // What decides the wait for the next bytes (planReadWait), after a
    // wake-up that took bytes in (took_bytes) or found none.
    ReadWaitFacts readWaitFacts(bool took_bytes);
    // The receiving role's socket buffer fitted to the peer's input limit
    // (ReceiveSteering::fitReceiveBuffer).
    void fitReceiveBuffer();
    bool sslHasPending() const;
    static void event_handle_read_wake(void* arg);
    // A timer of its own: the write event is re-armed without a time-out by
    // whoever wakes the connection, which would cancel a deadline kept there.
    void armHandshakeDeadline();
    void releaseHandshakeDeadline();
    static void event_handle_handshake_deadline(int fd, short events, void* arg);
    // Units sent between two files of a wake-up (small files, the next
    // file's header) share segments: the plain socket keeps partial
    // segments until the wake-up's sends are done, so a run of small files
    // reaches the other end in a few deliveries, each waking its loop once,
    // instead of one per file. False when not put on (TLS, LZ4, or the
    // socket refused).
    bool setCork(bool on);
    // At a clean end (nothing failed, nothing half-sent) ends the LZ4 frame
    // of the sending direction, so the peer and any capture see a complete
    // stream. Best effort: the socket is about to close.
    void endCompressedStream();
    // The sending direction's sender thread (tcp-transfer-sender.cpp): engaged
    // in the middle of a large file on a fast link, with a wake event of its
    // own that stands in for the socket's write event while the loop waits for
    // the thread; ended (after sending what it holds for at most finish_ms)
    // before the socket closes.
    bool wantsSocketSender();
    void steerSocketSender();
    bool waitsForSocketSender();
    void endSocketSender(unsigned int finish_ms);
    static void event_handle_sender_wake(int fd, short events, void* arg);

    // Reached by the roles through TcpRoleView only; the handshake roles set
    // up TLS and compression on them.
    SocketStreamContext m_write_context;
    SocketStreamContext m_read_context;
    SSL_CTX* m_ssl_ctx;
    SSL* m_ssl;
    LZ4Compressor* m_compressor;
    LZ4Decompressor* m_decompressor;
    TcpRoleView m_role_view{*this};

    TcpHelper* m_helper;
    TransferUse m_expected_use;
    bool m_bandwidth_registered[BT_MAX];
    unsigned int m_handshake_timeout_ms;
    event* m_handshake_deadline_event;
    // A read or write pass failed: the streams are not to be ended cleanly.
    bool m_failed = false;
    EngineClock m_clock;
    // m_clock's milliseconds when the working role began; 0 before.
    uint64_t m_role_started_ms = 0;
    // The connecting end read an answer that confirmed its layers and put
    // them on its streams (set through TcpRoleView::layersSetUp).
    bool m_layers_set_up = false;
    // A file's bytes went through in the working role.
    bool m_moved_payload = false;
    // File bytes the connection received (as its stream counts them): each
    // retry step of them shows that the peer's link works
    // (TaskLifecycle::linkCarriedSteps). An upload's steps are known by the
    // receiver's words (TcpReportHelper).
    uint64_t m_file_bytes_carried = 0;
    void noteFileBytes(uint64_t bytes);
    // The role when the wake-up began, and its requestsTaken then.
    const TcpHelper* m_wakeup_role = nullptr;
    uint64_t m_requests_at_wakeup = 0;
    // The bytes received when the working role began.
    uint64_t m_received_at_role_start = 0;
    // Until when (steady clock, us) the rate keeps the sending role waiting:
    // a wake-up for new or finished tasks does not cut the wait short.
    uint64_t m_write_paced_until_us = 0;
    // Header bytes read but not yet taken off what a read pass pays for.
    uint64_t m_unpaid_header_bytes = 0;
    // The receive buffer, the low-water mark and the receive thread.
    ReceiveSteering m_receive;
    // The sender thread is engaged; its wake event; what the last write
    // wake-up moved of a file.
    bool m_sender_engaged = false;
    event* m_sender_wake_event = nullptr;
    uint64_t m_last_write_wake_bytes = 0;
};
