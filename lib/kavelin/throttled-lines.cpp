/*
 * Writes throttled log lines from a table indexed by kind: note stores the kind's latest detail
 * and asks that kind's throttle for a count, writeDue asks every throttle what is due now, and
 * write logs only a nonzero count.
 */
#include "kavelin/throttled-lines.h"

ThrottledLines::ThrottledLines(EngineClock clock, const char* component, const ThrottledLine* lines, size_t kinds)
    : m_clock(std::move(clock)), m_component(component), m_lines(lines), m_throttles(kinds), m_details(kinds, 0)
{
}

void ThrottledLines::note(size_t kind, uint64_t detail)
{
    // Kinds past the table and entries without a format are ignored, so nothing is stored or
    // counted for them.
    if (kind >= m_throttles.size() || !m_lines[kind].format)
        return;
    m_details[kind] = detail;
    write(kind, m_throttles[kind].count(m_clock.now()));
}

void ThrottledLines::writeDue()
{
    const EngineClock::time_point now = m_clock.now();
    for (size_t kind = 0; kind < m_throttles.size(); ++kind)
        write(kind, m_throttles[kind].due(now));
}

void ThrottledLines::write(size_t kind, uint64_t count)
{
    const ThrottledLine& line = m_lines[kind];
    if (count == 0 || !line.format)
        return;
    const unsigned long long n = count;
    const unsigned long long detail = m_details[kind];
    // detail_first picks which of the detail and the count fills the format's first value.
    QM_LOG(line.level, m_component, line.format, line.detail_first ? detail : n, line.detail_first ? n : detail);
}
