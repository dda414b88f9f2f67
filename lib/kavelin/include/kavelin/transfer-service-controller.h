#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "file-op-ex.h"
#include "kavelin/bandwidth-calculator.h"
#include "kavelin/engine-clock.h"
#include "kavelin/held-sources.h"
#include "kavelin/resume-info.h"
#include "kavelin/transfer-types.h"

struct event_base;
class FileFinisher;
class PObject;
class TransferServiceImpl;
class VardoCoreManager;

// What a data connection may ask of the service core. Data connections never
// hold the core itself; everything runs on the service thread.
class TransferController {
public:
    virtual ~TransferController();
    virtual VardoCoreManager* getManager() = 0;
    virtual event_base* getEventBase() = 0;
    // Queues a report for the peer's report connection; report is left null.
    virtual void pushReport(uint64_t peer_id, PObject& report) = 0;
    // Takes the oldest queued report of the peer; false when there is none.
    virtual bool popReport(uint64_t peer_id, PObject& report) = 0;
    // Puts back a report that a lost report connection had written whole;
    // first_written is when it was first written on any connection, so that
    // its time to count as delivered runs from then and no report is sent
    // again and again while connections keep breaking.
    virtual void requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point first_written);
    // popReport, and when the report was first written if it is one put
    // back (none for a report never written).
    virtual bool takeReport(uint64_t peer_id, PObject& report,
                            std::optional<EngineClock::time_point>& first_written);
    // Binds an accepted (wild) data connection to its peer (server side);
    // false when the connection or the peer is not known here.
    virtual bool setSocketPeerId(cross::socket_t socket, uint64_t peer_id) = 0;
    // Turns write events on or off for every data connection of the peer in that use.
    virtual void controlPeerWrite(uint64_t peer_id, bool on, TransferUse use) = 0;
    virtual void adjustBandwidth(uint64_t peer_id, void* transfer, BandwidthType type,
                                 BandwidthAction action) = 0;
    // Microseconds the data connection must wait after moving bytes.
    virtual uint64_t getUsTimeWait(uint64_t peer_id, void* transfer, BandwidthType type,
                                   uint64_t bytes) = 0;
    // Microseconds until the peer's direction may move bytes again (other
    // connections of the peer may have moved some since this one's own
    // wait); 0 when it may now.
    virtual uint64_t getUsUntilFree(uint64_t peer_id, BandwidthType type);
    // Microseconds a receiving connection's recent chunks took per read
    // batch (kReadBatchBytes): the link's pace, which bounds its wait for
    // the next batch; 0 while not known.
    virtual uint64_t getUsPerReadBatch(uint64_t peer_id, void* transfer);
    // The peer's input limit in KiB/s (0: none).
    virtual uint64_t getInputLimitKBps(uint64_t peer_id);
    // The peer's output limit in KiB/s (0: none).
    virtual uint64_t getOutputLimitKBps(uint64_t peer_id);
    virtual bool taskIsStillRunning(uint64_t peer_id, token_t token) = 0;
    // Whether a sending connection of the peer is writing that task's header
    // or contents right now.
    virtual bool taskIsBeingSent(uint64_t peer_id, token_t token);
    // Whether a receiving connection of the peer is reading that task's
    // file, or the file is received whole and not yet announced.
    virtual bool taskIsBeingReceived(uint64_t peer_id, token_t token);
    // Ends the receipt of that task under way on a data connection of the
    // peer, which closes; what it received stays held. False when none was
    // under way (a file received whole and being put in place is not ended).
    virtual bool endReceipt(uint64_t peer_id, token_t token);
    // Serving end: a push of the task crossed its receipt under way on
    // another connection of the peer (the sender left that connection and
    // asks where to go on). The answer waits for that receipt to end, so
    // that it counts the bytes still on their way there: true when the peer
    // holds it and answers (TcpPassiveHelper::answerHeld) once the receipt
    // ended, or ends it after a bounded wait; false: answer now.
    virtual bool answerWhenReceiptEnds(uint64_t peer_id, token_t token, uint64_t mtime, uint64_t total);
    // The receipt of the task ended with a word on what is held: an answer
    // held for it is no longer owed. Its version (mtime, total) when one was.
    virtual bool takeHeldAnswer(uint64_t peer_id, token_t token, uint64_t& mtime, uint64_t& total);
    // Where received files are synced and renamed; null: on this thread,
    // as each read wake-up ends.
    virtual FileFinisher* getFileFinisher();
    // The stalled-task watchdog's limit: the other end, whose limit is
    // taken to be the same, asks again for a word it waited for this long.
    virtual std::chrono::seconds stallLimit();
    // Every received file handed over so far is finished and announced
    // when this returns.
    void settleFinishedFiles();
    // The serving end's files opened by a request's path check, for its send.
    HeldSources& heldSources() { return m_held_sources; }

private:
    HeldSources m_held_sources;
};

// The controller of the service core: forwards every call to the core.
class TransferServiceController : public TransferController {
public:
    explicit TransferServiceController(TransferServiceImpl* service_impl);
    ~TransferServiceController() override;

    VardoCoreManager* getManager() override;
    event_base* getEventBase() override;
    void pushReport(uint64_t peer_id, PObject& report) override;
    bool popReport(uint64_t peer_id, PObject& report) override;
    void requeueReport(uint64_t peer_id, PObject& report, EngineClock::time_point first_written) override;
    bool takeReport(uint64_t peer_id, PObject& report,
                    std::optional<EngineClock::time_point>& first_written) override;
    bool setSocketPeerId(cross::socket_t socket, uint64_t peer_id) override;
    void controlPeerWrite(uint64_t peer_id, bool on, TransferUse use) override;
    void adjustBandwidth(uint64_t peer_id, void* transfer, BandwidthType type,
                         BandwidthAction action) override;
    uint64_t getUsTimeWait(uint64_t peer_id, void* transfer, BandwidthType type,
                           uint64_t bytes) override;
    uint64_t getUsPerReadBatch(uint64_t peer_id, void* transfer) override;
    uint64_t getInputLimitKBps(uint64_t peer_id) override;
    uint64_t getOutputLimitKBps(uint64_t peer_id) override;
    uint64_t getUsUntilFree(uint64_t peer_id, BandwidthType type) override;
    bool taskIsStillRunning(uint64_t peer_id, token_t token) override;
    bool taskIsBeingSent(uint64_t peer_id, token_t token) override;
    bool taskIsBeingReceived(uint64_t peer_id, token_t token) override;
    bool endReceipt(uint64_t peer_id, token_t token) override;
    bool answerWhenReceiptEnds(uint64_t peer_id, token_t token, uint64_t mtime, uint64_t total) override;
    bool takeHeldAnswer(uint64_t peer_id, token_t token, uint64_t& mtime, uint64_t& total) override;
    FileFinisher* getFileFinisher() override;
    std::chrono::seconds stallLimit() override;
    // The peer asks for a new session (TransferServiceImpl::askSessionRenewal).
    bool askSessionRenewal(uint64_t peer_id);

private:
    TransferServiceImpl* m_service_impl;
};
