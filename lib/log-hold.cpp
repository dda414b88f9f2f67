#include "log-hold.h"

namespace {

// The hold of the step this thread is in, if any.
thread_local LogLineHold* t_hold = nullptr;

} // namespace

LogLineHold::LogLineHold() : m_outer(t_hold)
{
    t_hold = this;
    Logger::setThreadLineTaker(&LogLineHold::take);
}

LogLineHold::~LogLineHold()
{
    t_hold = m_outer;
    if (!m_outer)
        Logger::setThreadLineTaker(nullptr);
    // Written again as they were, into the outer hold or the sink: escaping
    // and the level check hold for escaped text too.
    for (const Held& held : m_lines)
        Logger::LogMsg(held.level, held.component, L"%s", held.message.c_str());
    if (m_not_kept > 0)
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] log(%d): %llu more line(s) of one step not kept\n",
               static_cast<unsigned long long>(m_not_kept));
}

void LogLineHold::drop()
{
    m_lines.clear();
    m_not_kept = 0;
}

bool LogLineHold::take(Logger::Level level, const char* component, const std::wstring& message)
{
    LogLineHold* hold = t_hold;
    if (!hold)
        return false;
    if (hold->m_lines.size() < kMaxHeldLines)
        hold->m_lines.push_back(Held{level, component, message});
    else
        ++hold->m_not_kept;
    return true;
}
