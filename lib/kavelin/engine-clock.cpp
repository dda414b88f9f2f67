#include "kavelin/engine-clock.h"

namespace {

template <typename Clock>
EngineClock::time_point sinceStart()
{
    return EngineClock::time_point(std::chrono::duration_cast<EngineClock::duration>(Clock::now().time_since_epoch()));
}

}  // namespace

EngineClock EngineClock::wall()
{
    return EngineClock(&sinceStart<std::chrono::system_clock>);
}

EngineClock::time_point EngineClock::now() const
{
    return m_source ? m_source() : sinceStart<std::chrono::steady_clock>();
}

uint64_t EngineClock::nowMs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
}

uint64_t EngineClock::nowUs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count());
}
