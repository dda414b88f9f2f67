#include "kavelin/bandwidth-calculator.h"

#include <algorithm>

#include "log.h"

namespace {

const char* const kComponent = "bandwidth_debug";
// Samples older than this no longer describe the current speed.
const std::chrono::seconds kFreshness(2);
// bytes * 976 / limit is the time in microseconds the bytes take at the limit
// in KB/s (1 000 000 / 1024, truncated); both ends of a connection pace alike.
const uint64_t kNsPerByteAtOneKBps = 976 * 1000;

int64_t toMicroseconds(EngineClock::duration d)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() / 1000;
}

} // namespace

BandwidthRecord::BandwidthRecord(size_t max_size) : m_bytes_sum(0), m_max_size(max_size) {}

void BandwidthRecord::pushBack(const Record& record)
{
    m_records.push_back(record);
    m_bytes_sum += record.bytes;
    if (m_records.size() > m_max_size)
        popFront();
}

void BandwidthRecord::popFront()
{
    if (m_records.empty())
        return;
    m_bytes_sum -= m_records.front().bytes;
    m_records.pop_front();
}

void BandwidthRecord::clear()
{
    m_records.clear();
    m_bytes_sum = 0;
}

void BandwidthRecord::checkFresh(EngineClock::time_point now)
{
    while (!m_records.empty() && m_records.front().time + kFreshness < now)
        popFront();
}

void BandwidthRecord::dump() const
{
    for (const Record& record : m_records) {
        unsigned long long time = static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(record.time.time_since_epoch()).count());
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] bandwidth-calculator(%d): <%llu, %llu>\n", time,
               static_cast<unsigned long long>(record.bytes));
    }
}

BandwidthCalculator::BandwidthCalculator(uint64_t max_kBps)
    : m_records(kTotalRecordSize), m_pace(max_kBps, kNsPerByteAtOneKBps)
{
}

void BandwidthCalculator::setMaxKBps(uint64_t max_kBps)
{
    const uint64_t former = m_pace.rate();
    if (max_kBps == former)
        return;
    const EngineClock::time_point now = m_clock.now();
    const qelt::Pace::duration ahead = former != 0 ? m_pace.ahead(now) : qelt::Pace::duration::zero();
    m_pace.setRate(max_kBps);
    if (max_kBps == 0) {
        m_pace.restart(now);
        return;
    }
    // Bytes moved at a crawl the user has since raised would otherwise hold
    // the direction for their time at the crawl.
    if (ahead > qelt::Pace::duration::zero() && max_kBps > former) {
        const double owed_ns = static_cast<double>(ahead.count()) * static_cast<double>(former) /
                               static_cast<double>(max_kBps);
        m_pace.restart(now + qelt::Pace::duration(static_cast<qelt::Pace::duration::rep>(owed_ns)));
    }
}

void BandwidthCalculator::adjustBandwidth(void* transfer, BandwidthAction action)
{
    switch (action) {
    case BA_REG:
    case BA_RESET: {
        auto it = m_transfer_records.find(transfer);
        if (it == m_transfer_records.end() && m_spare_record) {
            m_spare_record.key() = transfer;
            it = m_transfer_records.insert(std::move(m_spare_record)).position;
        } else if (it == m_transfer_records.end()) {
            it = m_transfer_records.emplace(transfer, SingleRecord()).first;
        }
        // Registration and re-arming start the transfer's timing afresh, so a
        // pause between events is not taken as time spent moving bytes.
        it->second.last_check = m_clock.now();
        break;
    }
    case BA_UNREG: {
        const auto it = m_transfer_records.find(transfer);
        if (it == m_transfer_records.end())
            break;
        if (m_spare_record) {
            m_transfer_records.erase(it);
            break;
        }
        m_spare_record = m_transfer_records.extract(it);
        // The next connection's samples are its own.
        m_spare_record.mapped().records.clear();
        break;
    }
    default:
        break;
    }
}

uint64_t BandwidthCalculator::getUsTimeWait(void* transfer, uint64_t bytes)
{
    EngineClock::time_point now = m_clock.now();
    auto it = m_transfer_records.find(transfer);
    if (it == m_transfer_records.end())
        return 0;
    SingleRecord& single = it->second;

    m_records.pushBack({now, bytes});
    m_records.checkFresh(now);
    single.records.pushBack({now, bytes});
    single.records.checkFresh(now);

    if (bytes == 0 || !m_pace.limits())
        return 0;
    single.last_check = now;
    // One pace for the whole direction: every byte of every connection is
    // charged to it, and a connection waits only while the direction is
    // ahead of it. A connection that joins for one small file and leaves at
    // its end pays exactly its bytes, and a wait that ended late (the
    // loop's timers are coarse) is made up by the next bytes instead of lost.
    return waitUs(m_pace.charge(now, bytes, kPaceSlack));
}

uint64_t BandwidthCalculator::waitUs(qelt::Pace::duration ahead)
{
    const int64_t us = toMicroseconds(ahead);
    if (us < static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(kLeastWait).count()))
        return 0;
    return static_cast<uint64_t>(us);
}

uint64_t BandwidthCalculator::getUsUntilFree() const
{
    if (!m_pace.limits())
        return 0;
    return waitUs(m_pace.ahead(m_clock.now()));
}

uint64_t BandwidthCalculator::getUsPerBytes(void* transfer, uint64_t per) const
{
    const auto it = m_transfer_records.find(transfer);
    if (it == m_transfer_records.end())
        return 0;
    const BandwidthRecord& records = it->second.records;
    // A few chunks in a row tell a pace; fewer may be the start of a burst.
    if (records.size() < 4)
        return 0;
    const int64_t span_us = toMicroseconds(records.back().time - records.front().time);
    const uint64_t bytes = records.getBytesSum() - records.front().bytes;
    if (span_us <= 0 || bytes == 0)
        return 0;
    return static_cast<uint64_t>(static_cast<double>(per) * static_cast<double>(span_us) / static_cast<double>(bytes));
}

uint64_t BandwidthCalculator::getCurrentSpeed()
{
    if (m_records.size() <= 1)
        return 0;
    const BandwidthRecord::Record& oldest = m_records.front();
    const BandwidthRecord::Record& newest = m_records.back();
    int64_t span_ms =
        std::chrono::duration_cast<std::chrono::nanoseconds>(newest.time - oldest.time).count() / 1000000;
    if (span_ms == 0) {
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] bandwidth-calculator(%d): timediff is smaller than 1ms\n");
        return 0;
    }
    if (m_clock.now() > newest.time + kFreshness) {
        m_records.clear();
        QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] bandwidth-calculator(%d): clear struct\n");
        return 0;
    }
    uint64_t bytes = m_records.getBytesSum() - oldest.bytes;
    uint64_t rate = bytes * 1000 / static_cast<uint64_t>(span_ms);
    QM_LOG(Logger::L_DEBUG, kComponent,
           L"[DEBUG] bandwidth-calculator(%d): total: %llu, timediff %llu(%zd), rate = %llu\n",
           static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(span_ms),
           static_cast<ssize_t>(m_records.size()), static_cast<unsigned long long>(rate));
    return rate;
}
