#pragma once

#include <QObject>

#include <array>
#include <future>
#include <cstdint>
#include <vector>

#include "connection-log-rows.h"
#include "event-handler.h"

class QThread;

// The control side of one logged-in site, on the peer-monitor thread: a pool
// of worker threads, each with one EventHandler and its own server
// connection. Hands this site's events to idle workers (queueing the rest),
// keeps one spare, trims surplus idle workers, sends the heartbeat, reports a
// lost site and closes the peer on the server.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    enum ControlChannelState {
        CONTROL_CHANNEL_CONNECTING = 0,
        CONTROL_CHANNEL_AUTH_SUCCESS = 1,
        CONTROL_CHANNEL_AUTH_FAILED = 2,
        CONTROL_CHANNEL_CLOSING = 3,
    };

    struct ControlChannelThread {
        QThread* thread = nullptr;
        EventHandler* handler = nullptr;
        EventHandlerState state = HANDLER_STATE_CONNECTING;
        // The last event handed to the worker (0: none yet); it may still
        // wait in the worker's queue when the worker is stopped.
        uint32_t handed_event = 0;
        // Ready once the worker thread has finished its last event: a join
        // that thread checkers can see (Qt's own wait is invisible to them).
        std::shared_future<void> finished;
    };

    ControlChannel(uint64_t peer_id, QObject* parent);
    // Logs the first worker in before it returns; a refusal is reported
    // from inside, so listeners connect before this.
    void start();
    // Raises the abort flag, stops and joins every worker, and completes with
    // ERROR_CHANNEL_IO the events still queued and those handed to a worker
    // that never started on them.
    ~ControlChannel() override;

    // Every tick: reaps, adds and trims workers; reports a lost site.
    void adjustChannel();
    // Every heartbeat period: the heartbeat through the single idle worker.
    void checkDisconnected();
    // Asks the server now whether it is still there, through an idle worker
    // (a lost server then ends in sigSiteDisconnected at once); busy workers
    // learn it from their own requests.
    void checkServerNow();
    // The engine found every data connection closed before an answer: an
    // idle worker asks the server whether it still holds the site's session
    // and has a new one made only if it does not (RemoteSiteHelper::
    // confirmOrRenewSession), now or as soon as a worker is idle. The check
    // logs in on a connection of its own: its worker stays whatever the
    // answer. A check that got no word is made again after a pause that
    // doubles from CoreTiming's session_check_retry_ms, kMostCheckRetries
    // times at most; after that the engine's next ask makes it.
    void queueSessionCheck();
    static constexpr int kMostCheckRetries = 7;
    // Asks the server to close the peer; ends in sigClosePeerDone.
    void closePeer();

    uint64_t peerId() const { return m_peer_id; }
    ControlChannelState state() const { return m_state; }
    // Workers per state and queued events, for tests and debugging.
    int countWorkers(EventHandlerState state) const;
    int queuedEventCount() const { return static_cast<int>(m_queued_events.size()); }
    // For tests: the thread of the first worker in that state (null when none).
    QThread* workerThread(EventHandlerState state) const;

signals:
    void sigConnectControlChannelSuccess(uint64_t peer_id);
    void sigConnectSiteDone(uint64_t peer_id);
    void sigSiteDisconnected(uint64_t peer_id, bool should_reconnect);
    void sigHandleEvent(uint id);
    void sigHeartBeat();
    void sigAskServerForSession();
    void sigSendClosePeer();
    void sigClosePeerDone(uint64_t peer_id);

public slots:
    // An event of this site, from the peer monitor: to an idle worker, or queued.
    void slotEventAdded(uint id);
    void slotCheckQueuedEvent();
    void slotEventHandlerStateChanged(int handler_state);
    void slotSendClosePeerDone();
    // A worker's idle connection turned readable (the server ended it).
    void slotConnectionNeedsCheck();
    // A worker's session check ended, with the server's word or without.
    void slotSessionCheckDone(bool answered);

private:
    void connectOne();
    // A worker's new state, from its signal or from its login.
    void handlerStateChanged(QObject* from, int handler_state);
    void abortThread(EventHandlerState state, int count);
    bool processEvent(uint id);
    void summarizeChannel();
    void stopWorker(const ControlChannelThread& entry);
    void armQueueRetry();
    // The heartbeat through one idle worker, marked busy meanwhile.
    void heartBeatThrough(ControlChannelThread& entry);
    // Hands a queued session check to an idle worker, marked busy meanwhile.
    void startQueuedSessionCheck();
    // The Log window's rows: the site's login refused, the site lost.
    void logLoginRefused() const;
    void logLost(const SiteLossCause& cause) const;

    uint64_t m_peer_id;
    std::vector<ControlChannelThread> m_handlers;  // oldest first
    std::vector<uint32_t> m_queued_events;         // oldest first
    ControlChannelState m_state;
    std::array<std::vector<ControlChannelThread>, HANDLER_STATE_MAX> m_cct;
    int64_t m_last_connected_ms;  // monotonic; 0 = never had a live worker
    int m_abort_flag;             // see abort-flag.h
    bool m_session_check_queued = false;  // the next idle worker is to check the session
    int m_checks_unanswered = 0;          // in a row, since the server's last word on a check
    int64_t m_next_check_ms = 0;          // monotonic; no check before it (0: none waits)
};
