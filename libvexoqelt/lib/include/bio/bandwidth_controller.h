#pragma once

#include <cstdint>

#include "bio/buffered_io_base.h"
#include "utils/clock.h"
#include "utils/pace.h"

namespace qelt {

// The rates a BandwidthController keeps to; 0 = no limit. Supplied by the
// controller's user, who may change the rates at any time.
class BandwidthConfig {
public:
    virtual ~BandwidthConfig();
    virtual uint64_t getReadBytesPerSecond() = 0;
    virtual uint64_t getWriteBytesPerSecond() = 0;
    // Called after each paced chunk (e.g. to refresh a displayed speed).
    virtual void returnReadSpeed() {}
    virtual void returnWriteSpeed() {}
};

// Caps each chunk at one second's worth of bytes and, after each chunk,
// sleeps until the chunk's share of time at the configured rate has passed
// since the last chunk was done: its pace starts afresh at each chunk.
class BandwidthController : public BufferedIOController {
public:
    static constexpr uint64_t NO_LIMIT = 0;

    BandwidthController();
    ~BandwidthController() override;

    // Not owned; nullptr = no limit. Restarts the pacing clock.
    void setBandwidthConfig(BandwidthConfig* config);
    // Where it reads the time and sleeps (the system's unless a test's own).
    // Restarts the pacing clock.
    void setClock(Clock clock);

    bool abort() override { return false; }
    size_t controlWriteSize(size_t n) override;
    size_t controlReadSize(size_t n) override;
    void handleAfterWrite(size_t n) override;
    void handleAfterRead(size_t n) override;

private:
    void pace(size_t n, uint64_t rate);
    void restartTimer();

    BandwidthConfig* _config = nullptr;
    Clock _clock;
    Pace _pace;  // in bytes per second, from the end of the last chunk
};

} // namespace qelt
