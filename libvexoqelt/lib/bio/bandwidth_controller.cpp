#include "bio/bandwidth_controller.h"

#include <algorithm>

namespace qelt {

namespace {
constexpr std::chrono::microseconds kMaxSleep(1000000);
} // namespace

BandwidthConfig::~BandwidthConfig() = default;

BandwidthController::BandwidthController()
{
    restartTimer();
}

BandwidthController::~BandwidthController() = default;

void BandwidthController::setBandwidthConfig(BandwidthConfig* config)
{
    _config = config;
    restartTimer();
}

void BandwidthController::setClock(Clock clock)
{
    _clock = std::move(clock);
    restartTimer();
}

size_t BandwidthController::controlWriteSize(size_t n)
{
    uint64_t rate = _config ? _config->getWriteBytesPerSecond() : NO_LIMIT;
    return rate != NO_LIMIT && rate < n ? static_cast<size_t>(rate) : n;
}

size_t BandwidthController::controlReadSize(size_t n)
{
    uint64_t rate = _config ? _config->getReadBytesPerSecond() : NO_LIMIT;
    return rate != NO_LIMIT && rate < n ? static_cast<size_t>(rate) : n;
}

void BandwidthController::handleAfterWrite(size_t n)
{
    if (!_config)
        return;
    uint64_t rate = _config->getWriteBytesPerSecond();
    if (rate == NO_LIMIT)
        return;
    pace(n, rate);
    _config->returnWriteSpeed();
    restartTimer();
}

void BandwidthController::handleAfterRead(size_t n)
{
    if (!_config)
        return;
    uint64_t rate = _config->getReadBytesPerSecond();
    if (rate == NO_LIMIT)
        return;
    pace(n, rate);
    _config->returnReadSpeed();
    restartTimer();
}

// A chunk of n bytes at `rate` is owed n/rate seconds since the last chunk;
// sleep off what has not passed yet. Chunks are capped at one second's worth,
// so the one-second ceiling on a sleep only guards against a rate change.
void BandwidthController::pace(size_t n, uint64_t rate)
{
    _pace.setRate(rate);
    const Pace::duration owed = _pace.cost(n);
    const Pace::duration wait = _pace.charge(_clock.now(), n);
    // Longer than the chunk is owed: the clock went back since the last chunk.
    if (wait > owed)
        return;
    const auto pause = std::min(std::chrono::duration_cast<std::chrono::microseconds>(wait), kMaxSleep);
    if (pause.count() > 0)
        _clock.sleepFor(pause);
}

void BandwidthController::restartTimer()
{
    _pace.restart(_clock.now());
}

} // namespace qelt
