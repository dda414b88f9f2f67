/*
 * Keeps a connection's report in as little room as it needs: a map of just a token and one done
 * status, pause, abort or error code that fits 32 bits is kept as that token and word, and any
 * other report is moved whole into a heap object. take rebuilds the map from what was kept, and
 * the moves pass the heap object on.
 */
#include "kavelin/kept-report.h"

#include <cstdint>
#include <utility>

namespace {

const char kToken[] = "token";
const char kStatus[] = "status";
const char kDone[] = "done";
const char kPause[] = "pause";
const char kAbort[] = "abort";
const char kErrorCode[] = "error_code";

// Whether a word's value comes back the same from 32 bits.
bool fitsTheWord(const PObject& value)
{
    return value.isInteger() && value.asInteger() <= UINT32_MAX;
}

} // namespace

// A connection keeps one for every file of the last minute.
static_assert(sizeof(KeptReport) <= 24, "a kept report is its first write, its token and its word");

// Either way, report ends empty: a whole report is swapped into the new heap object, and a short
// one is cleared once its token and word are read.
KeptReport::KeptReport(EngineClock::time_point at, PObject& report) : m_at(at), m_token(0), m_form(formOf(report))
{
    if (m_form == Form::WHOLE) {
        m_whole = new PObject();
        m_whole->swap(report);
        return;
    }
    m_token = report[kToken].asInteger();
    if (m_form != Form::DONE) {
        const char* key = m_form == Form::PAUSE ? kPause : m_form == Form::ABORT ? kAbort : kErrorCode;
        m_value = static_cast<uint32_t>(report[key].asInteger());
    }
    report.clear();
}

KeptReport::~KeptReport()
{
    release();
}

// Marking other DONE keeps other's release from deleting the heap object this one now points to.
KeptReport::KeptReport(KeptReport&& other) noexcept
    : m_at(other.m_at), m_token(other.m_token), m_value(other.m_value), m_form(other.m_form)
{
    // The whole, if any, is this one's now.
    other.m_form = Form::DONE;
}

KeptReport& KeptReport::operator=(KeptReport&& other) noexcept
{
    if (this != &other) {
        release();
        m_at = other.m_at;
        m_token = other.m_token;
        m_value = other.m_value;
        m_form = other.m_form;
        other.m_form = Form::DONE;
    }
    return *this;
}

void KeptReport::release()
{
    if (m_form == Form::WHOLE)
        delete m_whole;
    m_form = Form::DONE;
}

// A report is short only if it has exactly two keys and an integer token. For example, {"token":
// 7, "pause": 3} is PAUSE, while {"token": 7, "status": "paused"} stays WHOLE.
KeptReport::Form KeptReport::formOf(const PObject& report)
{
    if (!report.isMap() || report.asMap().size() != 2 || !report[kToken].isInteger())
        return Form::WHOLE;
    if (report[kStatus].isString())
        return report[kStatus].asStringRef() == kDone ? Form::DONE : Form::WHOLE;
    if (fitsTheWord(report[kPause]))
        return Form::PAUSE;
    if (fitsTheWord(report[kAbort]))
        return Form::ABORT;
    if (fitsTheWord(report[kErrorCode]))
        return Form::ERROR_CODE;
    return Form::WHOLE;
}

// A short form is rebuilt with the same keys formOf matched, with the word widened back to 64
// bits.
PObject KeptReport::take()
{
    if (m_form == Form::WHOLE)
        return std::move(*m_whole);
    PObject report;
    report[kToken] = m_token;
    const uint64_t value = m_value;
    switch (m_form) {
    case Form::DONE:
        report[kStatus] = kDone;
        break;
    case Form::PAUSE:
        report[kPause] = value;
        break;
    case Form::ABORT:
        report[kAbort] = value;
        break;
    case Form::ERROR_CODE:
        report[kErrorCode] = value;
        break;
    case Form::WHOLE:
        break;
    }
    return report;
}
