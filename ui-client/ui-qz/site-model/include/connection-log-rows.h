#pragma once

#include <cstdint>
#include <string>

#include "site-info.h"

// The Log window's rows of a site's connection: each names the user, the
// server as typed with its port, and why. The reasons are stored as
// numbers and put into words when the window shows them, in the language
// of that moment. A row that cannot be written does not undo what it
// records. Any thread.

// Why a logged-in site was lost.
struct SiteLossCause {
    enum Kind {
        LOGIN_FAILED,    // no connection could log in again: the site record's errors say why
        NO_CONNECTION,   // no working connection for `seconds`
        TRANSFERS_LOST,  // its data connections broke
        UNKNOWN,
    };
    Kind kind = UNKNOWN;
    int seconds = 0;
    // LOGIN_FAILED: the refusal, when it was not a login's (the record's
    // errors say a login's).
    int protocol_error = 0;
};

// "host:port" (an IPv6 address in brackets), as the user typed the host.
std::string siteServerAuthority(const SiteInfo& site);

// A login that succeeded; `again` after the site had been lost.
void logSiteLogin(const SiteInfo& site, bool again);
// A login refused or failed, for the site record's site and protocol errors.
void logSiteLoginRefused(const SiteInfo& site);
void logSiteLost(const SiteInfo& site, const SiteLossCause& cause);
// A new session made because the server had lost the former one, or the
// failure to make one (`protocol_error`: the login's error).
void logSessionRenewed(const SiteInfo& site);
void logSessionRefused(const SiteInfo& site, int protocol_error);
