// The wait of a receiving connection between two parts of a large file: a
// socket low-water mark of one batch, and a deadline for a sender that stops
// short of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "kavelin/bandwidth-calculator.h"
#include "kavelin/read-wait.h"

namespace {

const uint64_t kMiB = 1024 * 1024;
const uint64_t kFirstBuffer = 131072;  // a fresh TCP socket's receive buffer

ReadWaitFacts midFile(uint64_t to_come, uint64_t us_per_batch)
{
    ReadWaitFacts facts;
    facts.mid_file = true;
    facts.took_bytes = true;
    facts.payload_to_come = to_come;
    facts.receive_buffer = kFirstBuffer;
    facts.us_per_batch = us_per_batch;
    return facts;
}

TEST(ReadWaitTest, BatchOnlyInTheMiddleOfALargeFileAndDeadlineByThePace)
{
    struct Case {
        const char* name;
        ReadWaitFacts facts;
        int low_water;
        uint64_t deadline_us;
    };
    std::vector<Case> cases;
    // 50 MB/s brings 64 KiB in 1311 us: the kernel wakes at the batch (a
    // quarter of a fresh buffer here), the deadline only bounds a stop.
    cases.push_back({"paced link", midFile(100 * kMiB, 1311), 32768, 2622});
    cases.push_back({"5 MB/s", midFile(100 * kMiB, 6553), 32768, 13106});
    cases.push_back({"slow link: capped", midFile(100 * kMiB, 327680), 32768, kReadBatchMaxDeadlineUs});
    cases.push_back({"pace not known yet", midFile(100 * kMiB, 0), 32768, kReadBatchMinDeadlineUs});
    cases.push_back({"a file's last bytes", midFile(kReadBatchMinToCome - 1, 655), 1, 0});
    cases.push_back({"length not known yet", midFile(0, 655), 1, 0});
    ReadWaitFacts header = midFile(100 * kMiB, 655);
    header.mid_file = false;
    cases.push_back({"between files", header, 1, 0});
    ReadWaitFacts stalled = midFile(100 * kMiB, 655);
    stalled.took_bytes = false;
    cases.push_back({"sender stopped: the next byte wakes", stalled, 1, 0});
    ReadWaitFacts compressed = midFile(4 * kMiB, 655);
    compressed.compressed = true;
    cases.push_back({"compressed, wire bytes may be few", compressed, 1, 0});
    compressed.payload_to_come = kReadBatchMinToCome * kReadBatchCompressedFactor;
    cases.push_back({"compressed, much to come", compressed, 32768, kReadBatchMinDeadlineUs});
    ReadWaitFacts small_buffer = midFile(100 * kMiB, 655);
    small_buffer.receive_buffer = 65536;
    cases.push_back({"small buffer: a quarter", small_buffer, 16384, kReadBatchMinDeadlineUs});
    // A grown buffer takes a larger batch, and the deadline grows with it:
    // twice the batch's own time, not the pace unit's.
    ReadWaitFacts grown_buffer = midFile(100 * kMiB, 1311);
    grown_buffer.receive_buffer = 4 * kMiB;
    cases.push_back({"grown buffer, 50 MB/s: the largest batch", grown_buffer, static_cast<int>(kReadBatchMaxBytes),
                     2 * 1311 * (kReadBatchMaxBytes / kReadBatchBytes)});
    grown_buffer.receive_buffer = 512 * 1024;
    cases.push_back({"buffer of 512 KiB: a quarter", grown_buffer, 131072, 2 * 1311 * 2});
    grown_buffer.receive_buffer = 4 * kMiB;
    grown_buffer.us_per_batch = 5000;
    cases.push_back({"grown buffer, slower link: capped", grown_buffer, static_cast<int>(kReadBatchMaxBytes),
                     kReadBatchMaxDeadlineUs});
    grown_buffer.us_per_batch = ~uint64_t(0);
    cases.push_back({"pace beyond any count: capped, no overflow", grown_buffer, static_cast<int>(kReadBatchMaxBytes),
                     kReadBatchMaxDeadlineUs});
    // A fast link, or one whose pace is not known yet, keeps the smaller
    // batch: a large mark there holds the sender back.
    grown_buffer.us_per_batch = 60;
    cases.push_back({"grown buffer, 1 GB/s: the pace unit", grown_buffer, static_cast<int>(kReadBatchBytes),
                     kReadBatchMinDeadlineUs});
    grown_buffer.us_per_batch = kReadBatchLargeMinUs - 1;
    cases.push_back({"grown buffer, just faster than the large batch's pace", grown_buffer,
                     static_cast<int>(kReadBatchBytes), kReadBatchMinDeadlineUs});
    grown_buffer.us_per_batch = 0;
    cases.push_back({"grown buffer, pace not known", grown_buffer, static_cast<int>(kReadBatchBytes),
                     kReadBatchMinDeadlineUs});
    small_buffer.receive_buffer = 0;
    cases.push_back({"buffer not known", small_buffer, 1, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadWait wait = planReadWait(c.facts);
        EXPECT_EQ(c.low_water, wait.low_water);
        EXPECT_EQ(c.deadline_us, wait.deadline_us);
    }
}

// A receiving connection against a model of its socket: the link brings
// bytes at its rate while the socket has room (a full socket holds the
// sender back, the loss a wait must never cause); the kernel wakes the
// connection once the socket holds the mark, or nearly fills, or the
// deadline passes; each wake-up empties the socket, tells the pace to the
// read calculator, as the connection does, and plans the next wait. Every
// link must keep its own pace, and a paced one must cost about one wake-up
// per batch.
TEST(ReadWaitTest, NoLinkIsHeldByTheWaitAndAPacedOneWakesPerBatch)
{
    struct Phase {
        double bytes_per_us;
        int64_t until_us;
    };
    struct Case {
        const char* name;
        std::vector<Phase> phases;
        uint64_t socket_room;
        double min_bytes_per_wakeup;  // on average
    } const cases[] = {
        {"link faster than a batch's deadline", {{1000.0, 200000}}, 6 * kMiB, 32768},
        {"paced link, 50 MB/s", {{50.0, 400000}}, kFirstBuffer, 0.9 * 32768},
        {"paced link, 50 MB/s, grown buffer", {{50.0, 400000}}, 4 * kMiB, 0.9 * kReadBatchMaxBytes},
        {"link that stops short of a batch", {{50.0, 100000}, {0.0, 200000}}, 4 * kMiB, 0},
        {"link that speeds up after a slow start", {{2.0, 100000}, {600.0, 300000}}, kFirstBuffer, 16384},
        {"socket that fills within a batch's time", {{600.0, 200000}}, 40000, 0.9 * 40000 / 4},
    };
    const int64_t kStepUs = 5;
    const int64_t kReadUs = 20;  // one wake-up's own time
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineClock::time_point now(std::chrono::seconds(1000));
        BandwidthCalculator calc(0);
        calc.setClock(EngineClock([&now] { return now; }));
        int connection = 0;
        calc.adjustBandwidth(&connection, BA_REG);
        ReadWait wait;
        int64_t t = 0, last_wakeup = 0, held_us = 0;
        double queued = 0, offered = 0, taken = 0;
        uint64_t wakeups = 0;
        const uint64_t mss = 1448;
        for (const Phase& phase : c.phases) {
            for (; t < phase.until_us; t += kStepUs) {
                const double arriving = phase.bytes_per_us * kStepUs;
                offered += arriving;
                const double room = static_cast<double>(c.socket_room) - queued;
                if (arriving > room)
                    held_us += kStepUs;
                queued += std::min(arriving, room);
                const bool readable = queued >= std::max<double>(1, wait.low_water) || queued + mss >= c.socket_room;
                const bool deadline = wait.deadline_us > 0 && t - last_wakeup >= static_cast<int64_t>(wait.deadline_us);
                if (!readable && !deadline)
                    continue;
                now = EngineClock::time_point(std::chrono::seconds(1000)) + std::chrono::microseconds(t);
                calc.adjustBandwidth(&connection, BA_RESET);
                const uint64_t got = static_cast<uint64_t>(queued);
                if (got > 0)
                    calc.getUsTimeWait(&connection, got);
                taken += got;
                queued -= got;
                ++wakeups;
                ReadWaitFacts facts;
                facts.mid_file = true;
                facts.took_bytes = got > 0;
                facts.payload_to_come = 1024 * kMiB;
                facts.receive_buffer = c.socket_room;
                facts.us_per_batch = calc.getUsPerBytes(&connection, kReadBatchBytes);
                wait = planReadWait(facts);
                // The wake-up's own time: bytes keep coming meanwhile.
                t += kReadUs - kStepUs;
                last_wakeup = t;
            }
        }
        EXPECT_GE(taken + queued, 0.98 * offered);
        EXPECT_LE(held_us, t / 100);
        EXPECT_GE(taken / wakeups, c.min_bytes_per_wakeup);
        // A sender that went silent left nothing waiting in the socket for
        // a batch that will not come.
        if (c.phases.back().bytes_per_us == 0) {
            EXPECT_EQ(0, queued);
        }
    }
}

}  // namespace
