#pragma once

#include <cstdint>

#include "kavelin/engine-clock.h"
#include "protocol/pobject.h"

// A report written whole into a report connection, kept until it counts as
// delivered in case the connection is lost and it must be sent again. A
// report of one of the forms every task ends with (a file's "done", a
// pause, an abort, an error code that fits 32 bits) is kept as its first
// write, its token and that word alone, 24 bytes: a connection holds one
// for every file of the last minute. Any other report (a list of held
// fragments) is kept whole.
class KeptReport {
public:
    // Takes the report (left empty), first written at `at`.
    KeptReport(EngineClock::time_point at, PObject& report);
    ~KeptReport();
    KeptReport(KeptReport&& other) noexcept;
    KeptReport& operator=(KeptReport&& other) noexcept;
    KeptReport(const KeptReport&) = delete;
    KeptReport& operator=(const KeptReport&) = delete;

    EngineClock::time_point firstWritten() const { return m_at; }
    // The report as it was written; a report kept whole moves out.
    PObject take();

private:
    enum class Form : uint8_t { DONE, PAUSE, ABORT, ERROR_CODE, WHOLE };
    // The form of a map of exactly a token and one word whose value fits
    // m_value; WHOLE for any other.
    static Form formOf(const PObject& report);
    void release();

    EngineClock::time_point m_at;
    // The token, or for a report kept whole the report (owned).
    union {
        uint64_t m_token;
        PObject* m_whole;
    };
    // The word's value (a pause's or an abort's flag, the error code).
    uint32_t m_value = 0;
    Form m_form = Form::WHOLE;
};
