#pragma once

#include <cstdint>

#include "utils/clock.h"

namespace qelt {

// A pace: a rate, and the moment until which the bytes charged at it have
// taken their time (paced until). Charging bytes moves that moment on by
// their time at the rate; how far it then lies ahead of now is the wait.
// The engine's per-peer directions and a channel's stream both pace so;
// they differ only in where the moment starts from (see charge, restart).
class Pace {
public:
    using duration = Clock::duration;
    using time_point = Clock::time_point;

    // rate in units per second (0: none); unit_ns is the time one byte takes
    // at one unit per second, in nanoseconds (10^9 for bytes per second).
    explicit Pace(uint64_t rate = 0, uint64_t unit_ns = 1000000000) : m_rate(rate), m_unit_ns(unit_ns) {}

    void setRate(uint64_t rate) { m_rate = rate; }
    uint64_t rate() const { return m_rate; }
    bool limits() const { return m_rate != 0; }
    // The time bytes take at the rate (the rate must not be 0); in
    // nanoseconds, so that small chunks at a high rate do not each round
    // down to nothing.
    duration cost(uint64_t bytes) const { return duration(static_cast<int64_t>(bytes * m_unit_ns / m_rate)); }

    // Forgets what was charged: the pace starts at now.
    void restart(time_point now) { m_paced_until = now; }
    // Charges bytes moved by now; the pace is first let fall behind now by
    // no more than slack (what a pause leaves unused is credit up to slack).
    // Returns how far the pace then lies ahead of now: the wait (none when
    // not positive).
    duration charge(time_point now, uint64_t bytes, duration slack = duration::max())
    {
        if (slack != duration::max() && m_paced_until < now - slack)
            m_paced_until = now - slack;
        m_paced_until += cost(bytes);
        return m_paced_until - now;
    }
    // How far the pace lies ahead of now.
    duration ahead(time_point now) const { return m_paced_until - now; }

private:
    uint64_t m_rate;
    uint64_t m_unit_ns;
    time_point m_paced_until{};
};

}  // namespace qelt
