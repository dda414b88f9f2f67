#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kavelin/bandwidth-calculator.h"
#include "kavelin/engine-clock.h"
#include "kavelin/error-code.h"
#include "kavelin/link-breaks.h"
#include "kavelin/rate-controller.h"
#include "kavelin/read-wait.h"
#include "kavelin/peer-wait.h"
#include "kavelin/resume-info.h"
#include "kavelin/session-renewal.h"
#include "kavelin/task-watchdog.h"
#include "kavelin/transfer-types.h"
#include "protocol/pobject.h"

class TaskLifecycle;
class TcpTransfer;
class TransferServiceController;

// The service's record of one peer: its address, the data connections to it
// (owned), the settings every data connection inherits, its two bandwidth
// calculators and the queue of reports for its report connection.
// Everything runs on the service thread.
class PeerConnection : public RateControlledPeer {
public:
    // The data connections of one peer sorted for one decision (not owned).
    struct PeerStatus {
        std::vector<TcpTransfer*> init_active;
        std::vector<TcpTransfer*> init_passive;
        std::vector<TcpTransfer*> init_report;
        std::vector<TcpTransfer*> using_passive;
        std::vector<TcpTransfer*> idle_passive;
        std::vector<TcpTransfer*> using_active;
        std::vector<TcpTransfer*> idle_active;
        std::vector<TcpTransfer*> report;
    };

    // A peer with neither an idle data connection nor traffic for longer
    // than this counts as disconnected.
    static constexpr uint32_t kDisconnectSeconds = 60;
    // The most data connections one peer may have.
    static constexpr size_t kMaxTcpTransfers = 15;
    // After a data connection failed short of a working link, new ones wait
    // this long, doubled after each further failure up to the cap. The cap
    // keeps the return after an outage within 10 s, a round presenting a
    // seed the other end no longer holds included.
    static constexpr uint32_t kFirstBackoffSeconds = 1;
    static constexpr uint32_t kMaxBackoffSeconds = 4;
    // Failed rounds in a row after which the peer's waiting tasks show that
    // it cannot be reached (some 15 s of back-off); they run again by
    // themselves once a data connection works.
    static constexpr uint32_t kFailedRoundsBeforeCutOff = 6;
    // Rounds in a row whose every failed connection was dropped unheard
    // right after an agreed handshake before they are taken for layers
    // changed on the way: a server that stops (killed, restarted) drops one
    // round so, and refuses the next.
    static constexpr uint32_t kDroppedRoundsForAChangedLayer = 2;
    // An idle sending or receiving connection the pool can spare is closed
    // only after it has sat idle this long: demand comes in bursts, and each
    // new connection costs a TCP (and TLS) handshake.
    static constexpr uint32_t kSpareIdleSeconds = 10;
    // Downloads out while every receiving connection has sat idle this long,
    // counted from when the downloads were first seen out, are asked for
    // again: the server has lost their pulls.
    static constexpr uint32_t kQuietPullSeconds = 5;
    // A handshake unanswered this long no longer keeps the pool from opening
    // another connection of its use: a middlebox may hold one answer for
    // long while the link carries others at once.
    static constexpr uint32_t kSlowHandshakeSeconds = 3;

    PeerConnection(TransferServiceController* controller, uint64_t peer_id, TransferSide side,
                   ConnectMethod method, const std::string& ip, int port);
    ~PeerConnection() override;
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    uint64_t getPeerId() const { return m_peer_id; }
    TransferSide getSide() const { return m_side; }
    ConnectMethod getConnectMethod() const { return m_method; }
    const std::string& getIp() const { return m_ip; }
    int getPort() const { return m_port; }
    int getMtu() const { return m_mtu; }
    void setMtu(int mtu) { m_mtu = mtu; }
    // Data connections that no longer match are aborted by the next
    // checkTransfers or, on the client side, adjustTransfers.
    void setEncrypted(bool encrypted) { m_encrypted = encrypted; }
    void setCompressed(bool compressed) { m_compressed = compressed; }
    void setSSLSignature(const std::string& signature) { m_ssl_signature = signature; }
    bool isEncrypted() const { return m_encrypted; }
    bool isCompressed() const { return m_compressed; }
    // Also handed to every existing data connection at once.
    void setMaxTransfer(int n);
    void setLocalSpeedLimit(uint64_t output, uint64_t input);
    void setSharedSpeedLimit(uint64_t output, uint64_t input) override;
    uint64_t getOutputLimit() const;
    uint64_t getInputLimit() const;
    uint64_t getCurrentOutputSpeedKBps() override;
    uint64_t getCurrentInputSpeedKBps() override;

    // Takes ownership of an accepted data connection and puts it to use.
    void addTcpTransfer(TcpTransfer* transfer);
    // Per-tick maintenance: drops dead connections, keeps the client's pool
    // (a sending, a receiving and a report connection, and a spare sending or
    // receiving one only while the busy ones leave work waiting) and
    // activates connections that finished their handshake.
    void adjustTransfers();
    // Aborts connections whose encryption or compression differs, then adjustTransfers.
    void checkTransfers();
    // Ready: an idle sending, an idle receiving and a report connection.
    bool checkConnection();
    // Connections past their set-up (sending, receiving, reporting): none
    // left where there were some means the server dropped them all.
    size_t countWorkingConnections();
    bool isDisconnected() const;
    void controlWrite(bool on, TransferUse use);
    // Tasks of the peer were queued: on the client side the connections
    // their long files want are opened now rather than at the next tick,
    // then the sending connections are woken to take them.
    void takeQueuedWork();
    int abortTask(const token_t& token);
    bool taskIsStillRunning(token_t token);
    // A sending connection is writing the task's header or contents.
    bool taskIsBeingSent(token_t token);
    // A receiving connection is reading the task's file.
    bool taskIsBeingReceived(token_t token);
    // A connection reading the task read file bytes at or after `since`.
    bool taskReceivedBytesSince(token_t token, uint32_t since);
    // Serving end: answers to questions that crossed a receipt of their
    // task under way on another connection (see
    // TransferController::answerWhenReceiptEnds). False when no such
    // receipt runs: the caller answers now.
    bool answerWhenReceiptEnds(token_t token, uint64_t mtime, uint64_t total);
    bool takeHeldAnswer(token_t token, uint64_t& mtime, uint64_t& total);
    // The longest a held answer waits for the receipt it crossed, and how
    // long that receipt may take no byte before it is ended (the sender
    // left its connection; a link that lost the close leaves it open).
    static constexpr uint64_t kHeldAnswerMostMs = 10000;
    static constexpr uint32_t kCrossedReceiptSilentSeconds = 2;
    // A report connection of the peer is up.
    bool hasReportConnection();
    void adjustBandwidth(void* transfer, BandwidthType type, BandwidthAction action);
    uint64_t getUsTimeWait(void* transfer, BandwidthType type, uint64_t bytes);
    // BandwidthCalculator::getUsUntilFree of the direction.
    uint64_t getUsUntilFree(BandwidthType type) const
    {
        return type == BT_WRITE || type == BT_READ ? m_bandwidths[type].getUsUntilFree() : 0;
    }
    // The time a receiving connection's recent chunks took per read batch
    // (BandwidthCalculator::getUsPerBytes).
    uint64_t getUsPerReadBatch(void* transfer) const
    {
        return m_bandwidths[BT_READ].getUsPerBytes(transfer, kReadBatchBytes);
    }
    // The input limit in force (KiB/s; 0: none).
    uint64_t getInputLimitKBps() const { return m_bandwidths[BT_READ].getMaxKBps(); }
    // The output limit in force (KiB/s; 0: none).
    uint64_t getOutputLimitKBps() const { return m_bandwidths[BT_WRITE].getMaxKBps(); }

    // Queues the report (the argument is left null) and wakes the report
    // connection; first_written: when a report put back was first written.
    void pushReport(PObject& report, std::optional<EngineClock::time_point> first_written = std::nullopt);
    // Takes the oldest report (and when it was first written, if it was);
    // false when the queue is empty.
    bool popReport(PObject& report, std::optional<EngineClock::time_point>* first_written = nullptr);
    void reportAbort(token_t token, bool pause);
    void debugPeerConnection(PObject& out);

    size_t countTcpTransfers() const { return m_tcp_transfers.size(); }
    const std::list<TcpTransfer*>& getTcpTransfers() const { return m_tcp_transfers; }
    BandwidthCalculator& getBandwidth(BandwidthType type) { return m_bandwidths[type]; }
    // Takes the engine's clock (the service hands every peer its own; a
    // test moves time). The peer hands it to its data connections and its
    // rate calculators: a retry decision, a timeout, a pace and the
    // watchdog never disagree about what "now" is.
    void setClock(EngineClock clock);
    // Seconds new data connections still wait after failed attempts or
    // after a round the link broke (see LinkBreaks); 0 when they may be
    // opened now.
    uint32_t connectBackoffLeft() const;
    // Applies to the data connections opened from now on.
    void setHandshakeTimeout(unsigned int ms) { m_handshake_timeout_ms = ms; }
    // Seconds a running task may go without moving a byte before it is
    // handled as a lost connection (client side).
    void setStallSeconds(uint32_t seconds) { m_watchdog.setLimit(seconds); }

private:
    void setSpeedLimit();
    // Sets the activated flag and wakes the connection's writing, unless a
    // changed certificate stopped this peer.
    void activate(TcpTransfer* transfer);
    // What the peer's tasks ask of its connections now.
    struct TaskDemand {
        // Waiting tasks the concurrency cap lets start at once.
        size_t startable = 0;
        // Downloads asked for and not finished: the server may be sending
        // any of them on any receiving connection.
        size_t pulls_out = 0;
        // Long uploads and downloads running or next to start, within the
        // cap (see PeerLoad): each wants a connection of its own.
        size_t long_pushes = 0;
        size_t long_pulls = 0;
    };

    void countTransfers(PeerStatus& status);
    // Client side: aborts the connections whose seed is not of the peer's
    // current session; returns them.
    std::unordered_set<const TcpTransfer*> retireFormerSessions();
    // What the connections that ended since the last tick say of the link.
    struct ConnectRound {
        size_t failed_attempts = 0;       // current connections that failed before proving the link
        size_t dropped_after_set_up = 0;  // of those, dropped unheard after their set-up
        bool changed_on_the_way = false;  // a handshake was changed on the way
        bool proven = false;              // a connection, live or ended, proved the link
        bool answered = false;            // a live connection was set up, not yet proven
        // Sending or receiving connections of the current settings that had
        // worked and ended (the link or the far end ended them).
        size_t working_ended = 0;
    };
    // Client side: whether the round's working connections that ended are
    // a round the link broke while the peer had tasks for it (LinkBreaks).
    void noteLinkBreaks(const ConnectRound& round);
    // Aborts the connections without a role or of old settings and deletes
    // the aborted ones, counting the round they make.
    ConnectRound sweepEndedTransfers(const std::unordered_set<const TcpTransfer*>& retired);
    // The round's verdict on the link: retries spent, back-off or success.
    void noteConnectRound(const ConnectRound& round);
    // Client side: the pool of each use (see adjustTransfers).
    void keepClientPool(const PeerStatus& status);
    // A task of the peer waits, runs, or was cut off with its peer lost and
    // runs again once a connection works.
    bool hasWorkForTheLink();
    // Another sending connection would get work: every sending connection has
    // been writing one task since an earlier tick and tasks that may start wait.
    bool needsAnotherSender(const PeerStatus& status, const std::function<const TaskDemand&()>& demand) const;
    // Another receiving connection would get a file: every busy receiving
    // connection has been reading one file since an earlier tick and more
    // downloads are out than they read.
    bool needsAnotherReceiver(const PeerStatus& status, const std::function<const TaskDemand&()>& demand) const;
    // The connection was on the same task at an earlier tick and still is:
    // a long file or a slow link, not a short one caught in passing.
    bool isHeldByOneTask(const TcpTransfer* transfer) const;
    bool readTaskDemand(TaskDemand& demand);
    // Opens one connection that will take the use after its handshake,
    // unless connects back off or the peer has its most connections.
    void openTcpTransfer(TransferUse use);
    // Long files running or next in line (long_files, within the cap) get
    // a connection of the use each, at once: opened one a tick, the third
    // of three would start seconds after the first. The connections of the
    // use that work, sit idle or are on their way count as theirs; short
    // files go out on those there are. Returns how many it opened.
    size_t openForLongFiles(const std::vector<TcpTransfer*>& working, const std::vector<TcpTransfer*>& idle,
                            const std::vector<TcpTransfer*>& starting, size_t long_files, TransferUse use);
    // Connections of the list in their handshake for less than
    // kSlowHandshakeSeconds.
    size_t countUnderWay(const std::vector<TcpTransfer*>& starting) const;
    // Closes the connections of idle after the first keep; with linger, only
    // those idle for kSpareIdleSeconds.
    void closeSpareTcpTransfers(const std::vector<TcpTransfer*>& idle, size_t keep, bool linger);
    // Idle for kSpareIdleSeconds since it joined or was last busy.
    bool hasSatIdle(const TcpTransfer* transfer) const;
    // countUnderWay is not 0.
    bool handshakeUnderWay(const std::vector<TcpTransfer*>& starting) const;
    // Client side: downloads seen out for kQuietPullSeconds while the
    // receiving connections sat idle all that while are asked for again.
    void askQuietPullsAgain(const PeerStatus& status, const std::function<const TaskDemand&()>& demand);
    // Client side: writes a word that says nothing (a token of 0 alone) on
    // the report connection, so that one whose far end is gone shows it by
    // a reset.
    void tryReportConnection();
    // Remembers when each connection was last busy (or joined) and since
    // when it works on its current task.
    void noteBusy(const PeerStatus& status);
    void removeTcpTransfer(TcpTransfer* transfer);
    // Attempts to connect that ended short of a working link: the next
    // attempt backs off, and after kFailedRoundsBeforeCutOff rounds the
    // peer's tasks that wait for data connections fail as cut off. An
    // unreachable peer is no fault of the tasks: it spends no task's retry
    // budget.
    // changed_on_the_way: the round's handshakes were changed on the way,
    // and the tasks cut off say so rather than that the peer was lost.
    void noteConnectFailure(size_t failed, bool changed_on_the_way);
    size_t cutOffWaitingTasks(ProjectVardo::ErrorCode reason);
    // A round whose handshake answer was changed on the way is someone on
    // the link, not its absence: the waiting tasks spend their retry budget
    // (why tells the log) and those that spent it fail with giveup.
    void spendRetriesOfWaitingTasks(const char* why, ProjectVardo::ErrorCode giveup);
    size_t forEachWaitingTask(const std::function<void(TaskLifecycle&, uint64_t resume_id)>& step);
    // A working link: attempts go at once again, and the tasks the failed
    // rounds cut off wait for a connection again.
    void noteConnectSuccess();
    // Client side: asks whether the other end still holds the session when
    // it closes on every seed of this one (see SessionRenewal), and opens
    // connections at once when a new one began.
    void considerSessionRenewal();
    // Client side: tells the task store why the peer's waiting tasks wait
    // (see PeerWait), when that changed.
    void publishWait(const PeerStatus& status);
    void touch() { m_last_read_time = seconds(); }
    // The clock in whole seconds, the unit of every wait of the peer.
    uint32_t seconds() const { return static_cast<uint32_t>(m_clock.nowMs() / 1000); }
    // Client side: running tasks that moved no byte for the watchdog's
    // limit lose their connection (see TaskLifecycle::lostConnection).
    void watchTasks();
    // Serving end: held answers whose receipt ended are given; a receipt
    // that kept one waiting too long, or went silent, is ended first.
    void answerHeldQuestions();

    // Since when the ticks have seen downloads out with every receiving
    // connection between files, or when they were last asked for again; 0:
    // not seen so at the last tick.
    uint32_t m_pulls_out_since = 0;
    // When a receiving connection last took file bytes in; 0: never.
    uint32_t m_file_bytes_in_at = 0;
    uint64_t m_peer_id;
    TransferSide m_side;
    ConnectMethod m_method;
    std::string m_ip;
    int m_port;
    int m_mtu;
    uint32_t m_max_transfers;
    uint64_t m_local_max_output;
    uint64_t m_local_max_input;
    uint64_t m_shared_max_output;
    uint64_t m_shared_max_input;
    bool m_encrypted;
    bool m_compressed;
    bool m_ssl_changed;
    std::string m_ssl_signature;
    uint32_t m_last_read_time;
    TransferServiceController* m_controller;
    std::list<TcpTransfer*> m_tcp_transfers;
    // What the ticks saw a connection do, in seconds().
    struct Activity {
        uint32_t last_busy = 0;   // last seen busy or in its handshake, moved file bytes, or joined
        uint32_t task_since = 0;  // first seen on its current task; 0: idle
        uint32_t opened = 0;      // when this end opened it
        uint64_t task = 0;        // that task's token
        uint32_t file_bytes_in_at = 0;  // last read file bytes
    };
    // Kept for the connections of m_tcp_transfers only.
    std::unordered_map<const TcpTransfer*, Activity> m_activity;
    struct QueuedReport {
        PObject report;
        std::optional<EngineClock::time_point> first_written;
    };
    std::deque<QueuedReport> m_report_queue;
    // Answers held for the receipts they crossed, by token.
    struct HeldAnswer {
        uint64_t mtime = 0;
        uint64_t total = 0;
        uint64_t since_ms = 0;  // m_clock.nowMs() when first held
    };
    std::unordered_map<token_t, HeldAnswer> m_held_answers;
    BandwidthCalculator m_bandwidths[BT_MAX];
    EngineClock m_clock;
    TaskWatchdog m_watchdog;
    unsigned int m_handshake_timeout_ms = 0;  // 0: the connection's default
    uint32_t m_backoff_seconds = 0;
    uint32_t m_next_connect_time = 0;
    // Rounds of attempts in a row that failed short of a working link.
    uint32_t m_failed_rounds = 0;
    // Of those, the last ones in a row dropped unheard after their set-up.
    uint32_t m_dropped_rounds = 0;
    // The last failed round read bytes in a layer it did not agree to, and
    // none worked since: the pool opens connections only to carry work.
    bool m_link_changed = false;
    SessionRenewal m_renewal;
    // Rounds whose connections the link broke past their handshake before a
    // step of file bytes, and the wait they put on the next round.
    LinkBreaks m_link_breaks;
    // The server said over the control channel that it lost the session,
    // and no new one came since.
    bool m_session_lost = false;
    // Failed rounds cut the waiting tasks off, and no connection worked
    // since; and whether any task was there to cut off.
    bool m_tasks_cut_off = false;
    bool m_some_task_cut_off = false;
    PeerWait m_published_wait = PeerWait::NONE;
};
