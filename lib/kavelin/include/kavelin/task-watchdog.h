#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "kavelin/resume-info.h"

// Notices the tasks of one peer that run without moving a byte. A task that
// is running and whose progress and holdings have not changed for the limit
// is stalled: its connection broke without a word, or the other end went
// silent. The limit is well above any wait the rate limits impose. Time is
// the peer's clock, in seconds; nothing here reads another clock.
class TaskWatchdog {
public:
    static constexpr uint32_t kDefaultLimitSeconds = 60;

    void setLimit(uint32_t seconds) { m_limit = seconds > 0 ? seconds : 1; }
    uint32_t limit() const { return m_limit; }
    // Looks at the peer's tasks now; returns the running ones stalled for
    // the limit. A stalled task's wait starts again, so it is returned once
    // per limit at most, and so does the wait of a task for which
    // waits_its_turn holds (the other end is busy with others of the peer's
    // tasks). Tasks no longer listed are forgotten.
    std::vector<ResumeInfo> stalled(const std::vector<ResumeInfo>& tasks, uint32_t now,
                                    const std::function<bool(const ResumeInfo&)>& waits_its_turn = nullptr);

private:
    struct Mark {
        uint64_t progress = 0;
        uint64_t held = 0;
        uint32_t since = 0;
    };

    uint32_t m_limit = kDefaultLimitSeconds;
    std::unordered_map<uint64_t, Mark> m_marks;  // by resume id
};
