#pragma once

#include <chrono>

#include "kavelin/engine-clock.h"

// An engine clock that reads the test's own count of units, which the test
// moves by hand: clockReading<std::chrono::seconds>(now).
template <typename Unit, typename Count>
EngineClock clockReading(const Count& count)
{
    return EngineClock([&count] { return EngineClock::time_point(Unit(count)); });
}
