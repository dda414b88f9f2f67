#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

#include "kavelin/engine-clock.h"
#include "utils/pace.h"

// Direction of a rate-controlled data stream.
enum BandwidthType : int32_t {
    BT_WRITE = 0,  // output
    BT_READ = 1,   // input
    BT_MAX = 2,
};

// What a data connection tells the calculator of a direction.
enum BandwidthAction : int32_t {
    BA_REG = 0,
    BA_UNREG = 1,
    BA_RESET = 2,  // re-arm: the pause before this event is not counted as transfer time
};

// A bounded window of (time, bytes) samples, oldest first, with a running sum.
class BandwidthRecord {
public:
    struct Record {
        EngineClock::time_point time;
        uint64_t bytes;
    };

    explicit BandwidthRecord(size_t max_size);

    // Appends a sample, dropping the oldest one beyond the maximum size.
    void pushBack(const Record& record);
    void popFront();
    const Record& front() const { return m_records.front(); }
    const Record& back() const { return m_records.back(); }
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void clear();
    uint64_t getBytesSum() const { return m_bytes_sum; }
    // Drops every sample older than two seconds before now.
    void checkFresh(EngineClock::time_point now);
    // Logs every sample (diagnostics).
    void dump() const;

private:
    std::deque<Record> m_records;
    uint64_t m_bytes_sum;
    size_t m_max_size;
};

// The limiter of one direction of one peer: tells each registered data
// connection how long to wait after a chunk so that together they keep to
// the limit, and measures the direction's current speed.
//
// Every chunk of every connection is charged to the direction's pace, one
// clock for all its connections, and a connection waits until that clock
// has caught up with what was moved. A split of the limit by the
// connections' own recent chunks would charge a connection that joins for
// one small file and leaves at its end as if each file were the first,
// with no credit for the time the files in between took: many small files
// would run far under the limit.
class BandwidthCalculator {
public:
    static constexpr size_t kTotalRecordSize = 81;
    static constexpr size_t kSingleRecordSize = 21;
    // How far the direction's pace may fall behind the clock while it
    // moves less than the limit allows: a burst after a pause moves at most
    // this much time's worth ahead of the pace.
    static constexpr std::chrono::milliseconds kPaceSlack{100};
    // The least wait handed out: the pace may run this far ahead of the
    // clock before a connection waits. The loop's timers count in whole
    // milliseconds, so a shorter wait would cost a millisecond a chunk.
    static constexpr std::chrono::milliseconds kLeastWait{2};

    explicit BandwidthCalculator(uint64_t max_kBps);

    // A new limit: what the direction moved and has not yet taken its time
    // at the former one takes it at the new one when that is shorter (a
    // raised limit); a lifted limit forgets it, so that a later limit
    // starts from now.
    void setMaxKBps(uint64_t max_kBps);
    uint64_t getMaxKBps() const { return m_pace.rate(); }
    void adjustBandwidth(void* transfer, BandwidthAction action);
    // Records a chunk of the transfer and returns the microseconds to wait.
    uint64_t getUsTimeWait(void* transfer, uint64_t bytes);
    // Microseconds until the direction's pace has caught up with what its
    // connections moved (0 under kLeastWait, or without a limit): a
    // connection whose own wait is over waits this long before its next
    // chunk, so that connections ending their waits together do not each
    // move a chunk beyond the limit.
    uint64_t getUsUntilFree() const;
    // Microseconds the transfer's recent chunks took per `bytes`, at their
    // pace from the first to the last; 0 while a few chunks do not tell a
    // pace yet, or the transfer is not registered.
    uint64_t getUsPerBytes(void* transfer, uint64_t bytes) const;
    // Bytes per second over the recent samples of every data connection.
    uint64_t getCurrentSpeed();
    size_t countRegistered() const { return m_transfer_records.size(); }
    void setClock(EngineClock clock) { m_clock = std::move(clock); }

private:
    struct SingleRecord {
        SingleRecord() : records(kSingleRecordSize), last_check() {}
        BandwidthRecord records;
        EngineClock::time_point last_check;
    };

    // Microseconds of a wait the pace asks for, or 0 while it is under
    // kLeastWait.
    static uint64_t waitUs(qelt::Pace::duration ahead);

    typedef std::map<void*, SingleRecord> TransferRecords;
    TransferRecords m_transfer_records;
    // The record of a connection that unregistered, emptied, for the next
    // one that registers: a connection registers and unregisters for every
    // small file, and a record costs three allocations (its node, and its
    // samples' deque).
    TransferRecords::node_type m_spare_record;
    BandwidthRecord m_records;
    // The limit (KB/s) and when the bytes charged so far have taken their
    // time at it.
    qelt::Pace m_pace;
    EngineClock m_clock;
};
