// The command port's lines, each kind at most once a second with its count.
#include "kavelin/control-port-log.h"

#include "log.h"

namespace {
const char* const kComponent = "transfer_service_impl_debug";
} // namespace

void ControlPortLog::note(ControlPortEvent event, uint64_t detail)
{
    const int kind = static_cast<int>(event);
    if (event == ControlPortEvent::Served || kind >= static_cast<int>(ControlPortEvent::kCount))
        return;
    m_details[kind] = detail;
    write(event, m_throttles[kind].count(m_clock.now()));
}

void ControlPortLog::writeDue()
{
    const EngineClock::time_point now = m_clock.now();
    for (int kind = 0; kind < static_cast<int>(ControlPortEvent::kCount); ++kind)
        write(static_cast<ControlPortEvent>(kind), m_throttles[kind].due(now));
}

void ControlPortLog::write(ControlPortEvent event, uint64_t count)
{
    if (count == 0)
        return;
    const unsigned long long n = count;
    const unsigned long long detail = m_details[static_cast<int>(event)];
    switch (event) {
    case ControlPortEvent::Served:
    case ControlPortEvent::kCount:
        break;
    case ControlPortEvent::Silent:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu control channel(s) silent for %llu s, closed.\n", n,
               detail);
        break;
    case ControlPortEvent::Late:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu control channel(s) not done in %llu s, closed.\n", n,
               detail);
        break;
    case ControlPortEvent::ReadFailed:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): "
               L"error %llu\n",
               n, detail);
        break;
    case ControlPortEvent::ClosedEarly:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): closed "
               L"before a whole command (the last after %llu bytes)\n",
               n, detail);
        break;
    case ControlPortEvent::TooLarge:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu command(s) larger than %llu bytes refused.\n", n,
               detail);
        break;
    case ControlPortEvent::FileValue:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu command(s) with a file value refused.\n", n);
        break;
    case ControlPortEvent::Malformed:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu malformed command(s) refused (the last at byte "
               L"%llu).\n",
               n, detail);
        break;
    case ControlPortEvent::Undecodable:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): Cannot recv from control channel (%llu time(s)): "
               L"decoding failed %llu\n",
               n, detail);
        break;
    case ControlPortEvent::AnswerFailed:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): Cannot send response (%llu time(s)): error %llu\n", n,
               detail);
        break;
    case ControlPortEvent::Refused:
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] transfer-service-impl-control(%d): refused %llu command(s) without the engine's key\n", n);
        break;
    case ControlPortEvent::CrowdedOut:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): %llu command connections open, closing the oldest "
               L"not read yet (%llu closed so).\n",
               detail, n);
        break;
    case ControlPortEvent::AcceptFailed:
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] transfer-service-impl-control(%d): Cannot accept control channel (%llu time(s)): error "
               L"%llu\n",
               n, detail);
        break;
    }
}
