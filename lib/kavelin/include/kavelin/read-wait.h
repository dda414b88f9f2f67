#pragma once

#include <cstdint>

// How a receiving connection that has just emptied its socket in the middle
// of a large file waits for the next bytes: the kernel wakes it only once
// the socket holds a batch (the socket's low-water mark), so that a link
// slower than the reads costs one wake-up per batch instead of one per
// segment, and a fast link still wakes it as soon as the batch is there. The
// kernel counts what arrives, not our reads: no wait can hold a link at a
// pace of our own making. A deadline ends the wait when the sender stops
// short of a batch (its own pause, the end of what it had to send).
struct ReadWaitFacts {
    // Receiving a file's payload.
    bool mid_file = false;
    // The last wake-up took bytes in; one that found none (a deadline over a
    // stalled sender) waits for the next byte instead of a batch.
    bool took_bytes = false;
    // Payload bytes of the file still to arrive (0: not known).
    uint64_t payload_to_come = 0;
    // The stream is compressed: its wire bytes may be far fewer than the
    // payload's.
    bool compressed = false;
    // The socket's receive buffer (SO_RCVBUF; 0: not known).
    uint64_t receive_buffer = 0;
    // Microseconds the link took lately to bring kReadBatchBytes (0: not known).
    uint64_t us_per_batch = 0;
};

struct ReadWait {
    // Bytes the socket must hold before it counts as readable (1: any).
    int low_water = 1;
    // Read anyway after this many microseconds (0: no deadline, with
    // low_water 1 the socket's readiness alone).
    uint64_t deadline_us = 0;
};

// The unit the link's pace is told in (us_per_batch).
constexpr uint64_t kReadBatchBytes = 64 * 1024;
// The batch a paced link brings between two wake-ups, where the receive
// buffer is four times that: each wake-up costs its own switch of threads
// and system calls, whatever it brings. Only where kReadBatchBytes took
// kReadBatchLargeMinUs or more (a link of 130 MB/s or slower): on a faster
// one a mark that large held the sender back (loopback uploads fell from
// 1,100 to 700 MB/s), and its wake-ups cost little per byte anyway.
constexpr uint64_t kReadBatchMaxBytes = 256 * 1024;
constexpr uint64_t kReadBatchLargeMinUs = 500;
// A batch is waited for only while this much of the file is still to come
// (plain and TLS; a compressed stream needs its payload to be that many
// times more, as its bytes may shrink that much on the wire), so that a
// file's end and small files never wait for bytes that will not come.
constexpr uint64_t kReadBatchMinToCome = 1024 * 1024;
constexpr uint64_t kReadBatchCompressedFactor = 16;
// The deadline: twice the time of a batch (kReadBatchBytes at least) at the
// link's recent pace, within these bounds; the lower one where the pace is
// not known yet.
constexpr uint64_t kReadBatchMinDeadlineUs = 2000;
constexpr uint64_t kReadBatchMaxDeadlineUs = 20000;

ReadWait planReadWait(const ReadWaitFacts& facts);
