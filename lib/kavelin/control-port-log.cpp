// The command port's lines, each kind at most once a second with its count.
#include "kavelin/control-port-log.h"

#include "log.h"

namespace {

// Every line of this table is logged under this component, the same one the data port's lines use.
const char* const kComponent = "transfer_service_impl_debug";

// One kind's line (ThrottledLine), with the kind it is for.
struct LineOf {
    // Checked against its index at compile time, so a table or enum put out of step fails the
    // build.
    ControlPortEvent event;
    ThrottledLine line;
};

// In the order of ControlPortEvent; Served writes no line.
constexpr LineOf kLines[] = {
    {ControlPortEvent::Served, {Logger::L_DEBUG, nullptr, false}},
    {ControlPortEvent::Silent,
     {Logger::L_ERR, L"[ERROR] transfer-service-impl-control(%d): %llu control channel(s) silent for %llu s, closed.\n",
      false}},
    {ControlPortEvent::Late,
     {Logger::L_ERR, L"[ERROR] transfer-service-impl-control(%d): %llu control channel(s) not done in %llu s, closed.\n",
      false}},
    {ControlPortEvent::ReadFailed,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): error %llu\n",
      false}},
    {ControlPortEvent::ClosedEarly,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): closed before a "
      L"whole command (the last after %llu bytes)\n",
      false}},
    {ControlPortEvent::TooLarge,
     {Logger::L_ERR, L"[ERROR] transfer-service-impl-control(%d): %llu command(s) larger than %llu bytes refused.\n",
      false}},
    {ControlPortEvent::FileValue,
     {Logger::L_ERR, L"[ERROR] transfer-service-impl-control(%d): %llu command(s) with a file value refused.\n",
      false}},
    {ControlPortEvent::Malformed,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): %llu malformed command(s) refused (the last at byte %llu).\n",
      false}},
    {ControlPortEvent::Undecodable,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): decoding failed "
      L"%llu\n",
      false}},
    {ControlPortEvent::AnswerFailed,
     {Logger::L_ERR, L"[ERROR] transfer-service-impl-control(%d): Cannot send response (%llu time(s)): error %llu\n",
      false}},
    {ControlPortEvent::Refused,
     {Logger::L_WARNING,
      L"[WARNING] transfer-service-impl-control(%d): refused %llu command(s) without the engine's key\n", false}},
    {ControlPortEvent::CrowdedOut,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): %llu command connections open, closing the oldest not read yet "
      L"(%llu closed so).\n",
      true}},
    {ControlPortEvent::AcceptFailed,
     {Logger::L_ERR,
      L"[ERROR] transfer-service-impl-control(%d): Cannot accept control channel (%llu time(s)): error %llu\n",
      false}},
};
// Each entry's kind must equal its index, Silent at 1 and AcceptFailed at 12, and the table must
// have exactly kCount entries.
constexpr bool inEventOrder()
{
    for (size_t i = 0; i < sizeof(kLines) / sizeof(kLines[0]); ++i)
        if (static_cast<size_t>(kLines[i].event) != i)
            return false;
    // The count check catches a kind added at the end of the enum without a line, which the loop
    // alone never reaches.
    return sizeof(kLines) / sizeof(kLines[0]) == static_cast<size_t>(ControlPortEvent::kCount);
}
static_assert(inEventOrder(), "one line for every kind, in the order of the kinds");

// The table's lines alone, in the kinds' order, as ThrottledLines reads them.
struct Lines {
    // Indexed by the kind's number, so slot i holds the line for kind i.
    ThrottledLine of[static_cast<int>(ControlPortEvent::kCount)];
};
// Copies each entry's line into the slot of its index; with the assert above, that is the slot of
// its kind.
constexpr Lines linesOf()
{
    Lines lines{};
    for (size_t i = 0; i < sizeof(kLines) / sizeof(kLines[0]); ++i)
        lines.of[i] = kLines[i].line;
    return lines;
}
// Built at compile time and kept for the whole program, so the array pointer given to every
// ControlPortLog stays valid.
constexpr Lines kInOrder = linesOf();

} // namespace

// m_lines gets the clock, the component and the kCount lines of kInOrder, in the kinds' order.
ControlPortLog::ControlPortLog(EngineClock clock)
    : m_lines(std::move(clock), kComponent, kInOrder.of, static_cast<size_t>(ControlPortEvent::kCount))
{
}

void ControlPortLog::note(ControlPortEvent event, uint64_t detail)
{
    // The kind's number is the table index, so only kinds below kCount have a line; detail is
    // passed on unchanged.
    m_lines.note(static_cast<size_t>(event), detail);
}
