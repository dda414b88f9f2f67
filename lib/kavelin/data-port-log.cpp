// The data port's lines for unclaimed connections, each kind at most once a
// second with its count.
#include "kavelin/data-port-log.h"

namespace {

// The same component as the control port's lines, so both ports log under one name.
const char* const kComponent = "transfer_service_impl_debug";

// In the order of DataPortEvent.
constexpr ThrottledLine kLines[] = {
    {Logger::L_ERR,
     L"[ERROR] transfer-service-impl-data(%d): %llu data connection(s) ended before a whole handshake request (the "
     L"last after %llu bytes)\n",
     false},
    {Logger::L_ERR,
     L"[ERROR] transfer-service-impl-data(%d): %llu data connection(s) refused: no handshake request of this engine "
     L"(the last: error %llu)\n",
     false},
    {Logger::L_ERR, L"[ERROR] transfer-service-impl-data(%d): %llu data connection(s) refused: unknown transfer seed\n",
     false},
    {Logger::L_ERR,
     L"[ERROR] transfer-service-impl-data(%d): %llu data connection(s) not through their handshake in %llu ms, "
     L"closed\n",
     false},
    {Logger::L_ERR,
     L"[ERROR] transfer-service-impl-data(%d): Cannot accept data connection (%llu time(s)): error %llu\n", false},
    {Logger::L_WARNING,
     L"[WARNING] transfer-service-impl-data(%d): %llu unclaimed data connection(s) closed to make room (%llu "
     L"held)\n",
     false},
};
// Only the count is checked: the entries carry no kind, so their order against DataPortEvent is
// kept by hand, and two swapped entries still compile.
static_assert(sizeof(kLines) / sizeof(kLines[0]) == static_cast<size_t>(DataPortEvent::kCount),
              "one line for every kind");

} // namespace

// kLines has static storage, so the pointer m_lines keeps stays valid for every instance.
DataPortLog::DataPortLog(EngineClock clock)
    : m_lines(std::move(clock), kComponent, kLines, static_cast<size_t>(DataPortEvent::kCount))
{
}

void DataPortLog::note(DataPortEvent event, uint64_t detail)
{
    // The kind's number indexes kLines directly, so only kinds below kCount have a line.
    m_lines.note(static_cast<size_t>(event), detail);
}
