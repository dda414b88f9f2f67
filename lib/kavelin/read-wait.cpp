#include "kavelin/read-wait.h"

#include <algorithm>

ReadWait planReadWait(const ReadWaitFacts& facts)
{
    ReadWait wait;
    const uint64_t min_to_come =
        facts.compressed ? kReadBatchMinToCome * kReadBatchCompressedFactor : kReadBatchMinToCome;
    if (!facts.mid_file || !facts.took_bytes || facts.payload_to_come < min_to_come)
        return wait;
    // The kernel widens the buffer (and clamps the window to the mark) for
    // a mark above half of it: a quarter keeps the window as it is.
    const uint64_t largest = facts.us_per_batch >= kReadBatchLargeMinUs ? kReadBatchMaxBytes : kReadBatchBytes;
    const uint64_t batch = std::min(largest, facts.receive_buffer / 4);
    if (batch <= 1)
        return wait;
    wait.low_water = static_cast<int>(batch);
    // Twice the time of kReadBatchBytes (the unit the pace is told in), or
    // of the batch where it is larger. A pace slower than the cap is cut
    // first, so that the product cannot overflow.
    const uint64_t us_per_unit = std::min(facts.us_per_batch, kReadBatchMaxDeadlineUs);
    const uint64_t units = std::max(batch, kReadBatchBytes);
    const uint64_t deadline = us_per_unit > 0 ? 2 * us_per_unit * units / kReadBatchBytes : kReadBatchMinDeadlineUs;
    wait.deadline_us = std::min(std::max(deadline, kReadBatchMinDeadlineUs), kReadBatchMaxDeadlineUs);
    return wait;
}
