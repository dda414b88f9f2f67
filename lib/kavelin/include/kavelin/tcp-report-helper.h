#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "kavelin/engine-clock.h"
#include "kavelin/kept-report.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-watchdog.h"
#include "kavelin/tcp-helper.h"

// The role of a peer's report connection: sends the peer's queued task
// reports in batches and applies the reports of the other end to the local
// task store.
class TcpReportHelper : public TcpHelper {
public:
    static constexpr size_t kMaxBatch = 100;
    // Restarts from zero that an "invalid token" or "token collision" report
    // may cause one task before it fails for good.
    static constexpr int kMaxTokenResets = TaskLifecycle::kMaxTokenResets;
    // A peer's fragment list is kept to this many ranges; the rest only
    // means bytes are sent again, never that bytes are skipped.
    static constexpr size_t kMaxReportedFragments = 4096;
    // A report written whole is taken as delivered once its connection has
    // stayed up this long after it: the other end says nothing when a report
    // arrives, and a connection lost sooner (a middlebox that took the bytes
    // and never passed them on) may have lost it. By then the end waiting
    // for it has asked again on its own (the stalled-task watchdog). The
    // service's stall limit, when set, takes its place.
    static constexpr std::chrono::seconds kDeliveredAfter{TaskWatchdog::kDefaultLimitSeconds};

    // The ranges of a peer's "fragments" that lie inside a file of total
    // bytes, at most kMaxReportedFragments of them, as a fragment array.
    static PObject validFragments(const PObject& reported, uint64_t total);

    explicit TcpReportHelper(TcpTransfer* transfer);
    ~TcpReportHelper() override;

    int handleWrite() override;
    // Puts back into the peer's queue the reports of a batch still being
    // written and those written whole that are not yet taken as delivered
    // (kDeliveredAfter), so that another report connection sends them at
    // once; always 0.
    int preAbort() override;
    int verifyToken() override;
    int processHeader() override;

private:
    // The batch just written whole waits out kDeliveredAfter, counted from
    // when each report was first written.
    void keepWrittenBatch();
    // Drops the reports kept since kDeliveredAfter, from the front.
    void forgetDelivered();
    // Whether a report has a kind the receiver acts on; one without only
    // tries the connection it is written on.
    static bool saysAnything(const PObject& report);
    // Whether a report put back for another connection still tells the
    // other end something: not one on the course of a task that has gone
    // on here since (see the definition).
    bool stillSaysSomething(const PObject& report);
    void applyError(const PObject& report, ResumeInfo& info);
    // The task a report speaks of, when it is known and of this peer; a
    // report on an unknown token is logged (an abort of one is kept).
    bool findReportedTask(const PObject& report, ResumeInfo& info);
    // The other end's word on what it holds of a task.
    void applyHeldFragments(const PObject& report, const ResumeInfo& info);
    // Whether a word that the other end holds `reported` bytes of an upload
    // is older than bytes this end pushed since the word it last took.
    static bool heldFigureOlderThanPush(const ResumeInfo& info, uint64_t reported);
    // The other end knows no task under the token: the client starts its
    // task afresh (a few times at most); the serving end's record ends.
    void resetTask(ResumeInfo& info, uint64_t code);
    // Client side: the sender found the task's file changed while it was
    // being sent.
    void sourceChanged(const ResumeInfo& info);

    // Reports written whole, not yet taken as delivered, in the order of
    // their first write (a report sent again keeps its place in time).
    std::deque<KeptReport> m_written;
    // When each report of the batch being written was first written, for
    // those a lost connection had written before; in the batch's order.
    std::vector<std::optional<EngineClock::time_point>> m_batch_first_written;
};
