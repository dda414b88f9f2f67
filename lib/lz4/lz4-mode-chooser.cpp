#include "lz4-mode-chooser.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

uint64_t steadyMicroseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

LZ4ModeChooser::LZ4ModeChooser(Clock now) : m_now(now ? std::move(now) : Clock(steadyMicroseconds)) {}

void LZ4ModeChooser::took(size_t bytes)
{
    const uint64_t now = m_now();
    if (!m_started) {
        m_started = true;
        m_period_start = now;
        m_period_bytes = 0;
    }
    m_period_bytes += bytes;
    ++m_blocks;
    if (m_storing && now >= m_next_look)
        m_next_look = now + kLookUs;
    if (judgingStart()) {
        if (m_backlog_told && !m_start_backlog_seen) {
            m_start_backlog_seen = true;
            m_start_backlog_at = now;
        }
        if (m_start_backlog_seen) {
            ++m_start_blocks;
            m_start_backlogs += m_backlog_told ? 1 : 0;
        }
    }
    m_backlog_told = false;
    const uint64_t elapsed = now > m_period_start ? now - m_period_start : 0;
    if (judgingStart()) {
        if (startsSlow(now, elapsed)) {
            compressFrom(now);
            return;
        }
        // A backlog seen lately is watched for its full time first.
        if (m_start_backlog_seen && now < m_start_backlog_at + kStartBacklogUs)
            return;
    }
    if (m_period_bytes < kPeriodMinBytes)
        return;
    const double rate = elapsed > 0 ? static_cast<double>(m_period_bytes) * 1e6 / static_cast<double>(elapsed) : 0;
    if (elapsed < (m_first_period ? kFirstPeriodUs : kPeriodUs) && !tryLost(elapsed, rate))
        return;
    m_period_start = now;
    m_period_bytes = 0;
    const bool first = m_first_period;
    m_first_period = false;
    periodEnded(rate, first);
}

bool LZ4ModeChooser::startsSlow(uint64_t now, uint64_t elapsed) const
{
    if (m_start_backlog_seen && now >= m_start_backlog_at + kStartBacklogUs &&
        kStartBacklogShare * m_start_blocks <= m_start_backlogs * 4)
        return true;
    return elapsed >= kFirstPeriodUs &&
           static_cast<double>(m_period_bytes) * 1e6 < kSlowStartRate * static_cast<double>(elapsed);
}

bool LZ4ModeChooser::tryLost(uint64_t elapsed, double rate) const
{
    // The other mode's rate as the try began: a try behind it by the margin
    // so far has lost. Its first blocks, if anything, came faster than the
    // rest (slots to fill, a socket buffer with room), so it only falls
    // further behind.
    const double left = m_rate[m_storing ? 0 : 1];
    return m_trying && elapsed >= kTryVerdictUs && left > 0 && rate * kMargin < left;
}

void LZ4ModeChooser::linkSlow()
{
    if (!m_storing)
        return;
    m_trying = false;
    compressFrom(m_now());
    m_periods_to_try = kLongestWait;
    m_wait = kLongestWait;
}

void LZ4ModeChooser::compressFrom(uint64_t now)
{
    m_storing = false;
    m_first_period = false;
    m_period_start = now;
    m_period_bytes = 0;
    m_link_waits = 0;
    m_backlogs = 0;
    m_blocks = 0;
    m_periods_to_try = kFirstWait;
    m_wait = kWait;
}

void LZ4ModeChooser::periodEnded(double rate, bool first)
{
    const int mode = m_storing ? 1 : 0;
    const bool backlogged = m_backlogs * kWaitedShare >= m_blocks;
    const bool link_waited = m_link_waits * kWaitedShare >= m_blocks && !backlogged;
    m_link_waits = 0;
    m_backlogs = 0;
    m_blocks = 0;
    if (first && m_storing) {
        // A start that stored throughout found the link fast: what backlog
        // it saw came from a receiver still starting, which a try of
        // compressing would only pay for. Settled, as after a try.
        m_rate[mode] = rate;
        m_periods_to_try = m_wait;
        return;
    }
    if (m_trying) {
        // The try's own rate against the mode it left.
        m_trying = false;
        m_rate[mode] = rate;
        const int left = 1 - mode;
        if (m_rate[mode] > kMargin * m_rate[left]) {
            m_wait = kWait;
        } else {
            m_storing = left == 1;
            m_wait = std::min(2 * m_wait, kLongestWait);
        }
        m_periods_to_try = m_wait;
        return;
    }
    // Smoothed over the periods in the mode: one busy moment of the machine
    // does not decide alone.
    m_rate[mode] = m_rate[mode] > 0 ? (m_rate[mode] + rate) / 2 : rate;
    if (m_periods_to_try > 1) {
        --m_periods_to_try;
        return;
    }
    // Due: storing only once the link was seen waiting for a good share of
    // the period's blocks, and with hardly a backlog, compressing only once
    // the socket held a backlog for a good share of the stored blocks; else
    // looked at again after the next period.
    if (m_storing ? !backlogged : !link_waited)
        return;
    // Stored blocks cannot outpace the line that is the limit: where it
    // drains no faster than the margin over what compressing takes, a try
    // cannot win and would cost the wire its ratio.
    if (!m_storing && m_line_rate > 0 && m_line_rate <= kMargin * m_rate[0])
        return;
    m_periods_to_try = 0;
    m_trying = true;
    m_storing = !m_storing;
}
