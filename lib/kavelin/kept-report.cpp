#include "kavelin/kept-report.h"

namespace {

const char kToken[] = "token";
const char kStatus[] = "status";
const char kDone[] = "done";
const char kPause[] = "pause";
const char kAbort[] = "abort";
const char kErrorCode[] = "error_code";

} // namespace

KeptReport::KeptReport(EngineClock::time_point at, PObject& report) : m_at(at), m_form(formOf(report))
{
    if (m_form == Form::WHOLE) {
        m_whole = std::make_unique<PObject>();
        m_whole->swap(report);
        return;
    }
    m_token = report[kToken].asInteger();
    if (m_form != Form::DONE) {
        const char* key = m_form == Form::PAUSE ? kPause : m_form == Form::ABORT ? kAbort : kErrorCode;
        m_value = report[key].asInteger();
    }
    report.clear();
}

KeptReport::Form KeptReport::formOf(const PObject& report)
{
    if (!report.isMap() || report.asMap().size() != 2 || !report[kToken].isInteger())
        return Form::WHOLE;
    if (report[kStatus].isString())
        return report[kStatus].asStringRef() == kDone ? Form::DONE : Form::WHOLE;
    if (report[kPause].isInteger())
        return Form::PAUSE;
    if (report[kAbort].isInteger())
        return Form::ABORT;
    if (report[kErrorCode].isInteger())
        return Form::ERROR_CODE;
    return Form::WHOLE;
}

PObject KeptReport::take()
{
    if (m_form == Form::WHOLE)
        return std::move(*m_whole);
    PObject report;
    report[kToken] = m_token;
    switch (m_form) {
    case Form::DONE:
        report[kStatus] = kDone;
        break;
    case Form::PAUSE:
        report[kPause] = m_value;
        break;
    case Form::ABORT:
        report[kAbort] = m_value;
        break;
    case Form::ERROR_CODE:
        report[kErrorCode] = m_value;
        break;
    case Form::WHOLE:
        break;
    }
    return report;
}
