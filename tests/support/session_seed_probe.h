#pragma once

// The tests' look at a site's session seed, which no window's code reads.

#include <cstdint>

#include "site-info.h"

struct SessionSeedProbe {
    static uint64_t value(const SessionSeed& seed) { return seed.value(); }
    static SessionSeed of(uint64_t value) { return SessionSeed(value); }
};

// The record's session seed; 0 when none.
inline uint64_t seedOf(const SiteInfo& site)
{
    return SessionSeedProbe::value(site.peer_seed);
}
