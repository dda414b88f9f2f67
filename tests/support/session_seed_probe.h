#pragma once

// The tests' look at a site's session seed, which no window's code reads.

#include <cstdint>

#include "site-info.h"
#include "support/site_table_probe.h"

struct SessionSeedProbe {
    static uint64_t value(const SessionSeed& seed) { return seed.value(); }
};

// The seed the site table holds for the site; 0 when none.
inline uint64_t seedOf(uint64_t peer_id)
{
    return SiteTableProbe::seed(peer_id);
}
