#pragma once

// The tests' look into the core's password keeper, which no window reads.

#include <QString>

#include <cstdint>
#include <string>

#include "site-passwords.h"

struct SitePasswordsProbe {
    static QString ofRequest(const SiteInfo& request)
    {
        return QString::fromStdString(SitePasswords::ofRequest(request));
    }
    static QString codeOfRequest(const SiteInfo& request)
    {
        return QString::fromStdString(SitePasswords::codeOfRequest(request));
    }
    static QString ofSite(uint64_t peer_id) { return QString::fromStdString(SitePasswords::ofSite(peer_id)); }
    static void take(SiteInfo& request) { SitePasswords::take(request); }
    static QString takeCode(uint64_t peer_id) { return QString::fromStdString(SitePasswords::takeCode(peer_id)); }
    static void forgetSite(uint64_t peer_id) { SitePasswords::forgetSite(peer_id); }
    static void forgetAll() { SitePasswords::forgetAll(); }
    // The site's password as the core keeps it after a login with it.
    static void keep(uint64_t peer_id, const QString& password)
    {
        SiteInfo site;
        site.peer_id = peer_id;
        SitePasswords::handWith(site, password);
        SitePasswords::take(site);
    }
};

// The password a login request (as the hub carried it) logs in with.
inline QString passwordOf(const SiteInfo& request)
{
    return SitePasswordsProbe::ofRequest(request);
}

// The one-time code a login request would log in with, while no login has
// used it.
inline QString codeOf(const SiteInfo& request)
{
    return SitePasswordsProbe::codeOfRequest(request);
}
