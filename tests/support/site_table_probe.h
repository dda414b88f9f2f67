#pragma once

// The tests' hand on the site table: the fixtures store and drop whole
// records and set session seeds, which in the program only the core and the
// login do.

#include <cstdint>
#include <functional>

#include "site-info-manager.h"

struct SiteTableProbe {
    static void put(const SiteInfo& info) { SiteInfoManager::getInstance()->setSiteInfo(info); }
    static bool update(uint64_t peer_id, const std::function<void(SiteInfo&)>& change)
    {
        return SiteInfoManager::getInstance()->updateSiteInfo(peer_id, change);
    }
    static void remove(uint64_t peer_id) { SiteInfoManager::getInstance()->removeSiteInfo(peer_id); }
    static uint64_t seed(uint64_t peer_id) { return SiteInfoManager::getInstance()->sessionSeed(peer_id); }
    static bool startSession(uint64_t peer_id, uint64_t seed)
    {
        return SiteInfoManager::getInstance()->startSession(peer_id, seed);
    }
    static bool renewSession(uint64_t peer_id, uint64_t former, uint64_t seed)
    {
        return SiteInfoManager::getInstance()->renewSession(peer_id, former, seed);
    }
    static void forgetSession(uint64_t peer_id) { SiteInfoManager::getInstance()->forgetSession(peer_id); }
};
