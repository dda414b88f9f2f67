#include "lz4-hard-block-policy.h"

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

// The fast coder's CPU per input byte before one is measured (500 MB/s).
const double kFirstFastCpuPerByte = 0.002;

// Credit is kept for at most this many hard blocks of 64 KiB: a link that
// turns slow after a long fast stretch does not code a long run hard at once.
const double kCreditBlocks = 4;
const double kBlockBytes = 65536;

// Each new measure moves an average by this share.
const double kNewShare = 0.125;

double averaged(double average, double measure)
{
    return average > 0 ? average + (measure - average) * kNewShare : measure;
}

}  // namespace

LZ4HardBlockPolicy::LZ4HardBlockPolicy(Clock now) : LZ4HardBlockPolicy(std::move(now), Limits()) {}

LZ4HardBlockPolicy::LZ4HardBlockPolicy(Clock now, const Limits& limits)
    : m_now(now ? std::move(now) : Clock(steadyMicroseconds)), m_limits(limits)
{
}

bool LZ4HardBlockPolicy::codeHard(size_t bytes, const Ahead& ahead)
{
    if (m_pause_left > 0) {
        --m_pause_left;
        return false;
    }
    if (ahead.backlog == 0 || !ahead.idle_coder || ahead.hard_in_flight || m_rate <= 0 || m_credit_us < 0 ||
        bytes == 0)
        return false;
    // The line sends what is ahead while the hard coder codes this block.
    const double line_us = static_cast<double>(ahead.backlog + ahead.coded) * 1e6 / m_rate;
    return line_us >= kMargin * static_cast<double>(bytes) * hardUsPerByte();
}

void LZ4HardBlockPolicy::sent(size_t bytes)
{
    const uint64_t now = m_now();
    if (!m_window_open) {
        // The bytes of the call that opens a window left at its start.
        m_window_open = true;
        m_window_start = now;
        m_window_bytes = 0;
        return;
    }
    m_window_bytes += bytes;
    const uint64_t elapsed = now > m_window_start ? now - m_window_start : 0;
    if (elapsed < kRateWindowUs)
        return;
    if (elapsed <= 4 * kRateWindowUs) {
        // A rate above the last counts at once (the line can do at least
        // that), a lower one slowly: a window that found the socket short of
        // bytes tells what the sender gave, not what the line takes.
        const double rate = static_cast<double>(m_window_bytes) * 1e6 / static_cast<double>(elapsed);
        m_rate = rate > m_rate ? rate : averaged(m_rate, rate);
    }
    m_window_start = now;
    m_window_bytes = 0;
}

void LZ4HardBlockPolicy::coded(bool hard, size_t input, uint64_t cpu_us, uint64_t wall_us)
{
    if (input == 0 || cpu_us == 0)
        return;  // coded by the sender itself, not measured
    if (wall_us > 0)
        m_core_share = averaged(m_core_share, std::min(1.0, static_cast<double>(cpu_us) / static_cast<double>(wall_us)));
    const double bytes = static_cast<double>(input);
    const double fast_per_byte = m_fast_cpu_per_byte > 0 ? m_fast_cpu_per_byte : kFirstFastCpuPerByte;
    if (!hard) {
        m_fast_cpu_per_byte = averaged(m_fast_cpu_per_byte, static_cast<double>(cpu_us) / bytes);
        const double most = kCreditBlocks * kBlockBytes *
                            std::max(0.0, (m_hard_cpu_per_byte > 0 ? m_hard_cpu_per_byte : kFirstHardUsPerByte) -
                                              fast_per_byte);
        m_credit_us = std::min(m_credit_us + m_limits.cpu_share * static_cast<double>(cpu_us), std::max(most, 0.0));
        return;
    }
    m_hard_cpu_per_byte = averaged(m_hard_cpu_per_byte, static_cast<double>(cpu_us) / bytes);
    m_hard_us_per_byte = averaged(m_hard_us_per_byte, static_cast<double>(wall_us) / bytes);
    m_credit_us -= std::max(0.0, static_cast<double>(cpu_us) - bytes * fast_per_byte);
    if (static_cast<double>(cpu_us) < m_limits.busy_core_share * static_cast<double>(wall_us)) {
        // Its core ran other work meanwhile: this CPU was not idle.
        fault();
        return;
    }
    if (++m_calm >= kCalm) {
        m_calm = 0;
        m_pause = std::max(kFirstPause, m_pause / 2);
    }
}

void LZ4HardBlockPolicy::waitedForHard()
{
    fault();
}

void LZ4HardBlockPolicy::fault()
{
    m_pause_left = m_pause;
    m_pause = std::min(2 * m_pause, kLongestPause);
    m_calm = 0;
}
