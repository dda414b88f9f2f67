/*
 * Builds the Log window's connection rows. Each public function picks a row type and a Reason,
 * then writeRow turns them into a MiscLog holding the server authority, the user name and four
 * numeric arguments, and inserts it through LogDB. failureOf copies the site record's errors, and
 * logSiteLost chooses a reason by the loss cause.
 */
#include "connection-log-rows.h"

#include "db-util.h"
#include "log-db.h"
#include "misc-log.h"

namespace {

// The four numbers a row stores. The defaults (unknown kind, zero codes, zero detail) are what
// successful logins and session renewals write.
struct Reason {
    ConnectionLogReason kind = REASON_UNKNOWN;
    int site_error = 0;
    int protocol_error = 0;
    uint64_t detail = 0;
};

Reason failureOf(const SiteInfo& site)
{
    Reason reason;
    reason.kind = REASON_LOGIN_FAILED;
    reason.site_error = site.site_error;
    reason.protocol_error = site.protocol_error;
    // The detail carries the transfer port only for a data-channel error; any other error stores
    // 0.
    reason.detail = site.site_error == SITE_ERROR_DATA_CHANNEL ? site.transfer_port : 0;
    return reason;
}

void writeRow(const SiteInfo& site, int type, const Reason& reason)
{
    MiscLog row;
    row.type = static_cast<uint32_t>(type);
    row.ip = siteServerAuthority(site);
    row.username = site.user_name.toStdString();
    // Numbers, not words: the p columns are not searched, and the window
    // words them in its own language. Negative codes keep their bits.
    row.pushArg(static_cast<uint64_t>(reason.kind), false);
    // Casting through uint32_t first keeps a negative code at 32 bits: -2 is stored as 0xFFFFFFFE,
    // not sign-extended to 64 bits.
    row.pushArg(static_cast<uint64_t>(static_cast<uint32_t>(reason.site_error)), false);
    row.pushArg(static_cast<uint64_t>(static_cast<uint32_t>(reason.protocol_error)), false);
    row.pushArg(reason.detail, false);
    LogDB::insertLog(row);
}

}  // namespace

std::string siteServerAuthority(const SiteInfo& site)
{
    const std::string host = site.domain_name.toStdString();
    const std::string port = std::to_string(site.control_port);
    // A colon in the host is taken as an IPv6 address. Host "fe80::1" with port 21 gives
    // "[fe80::1]:21", and "files.local" gives "files.local:21".
    if (host.find(':') != std::string::npos)
        return "[" + host + "]:" + port;
    return host + ":" + port;
}

void logSiteLogin(const SiteInfo& site, bool again)
{
    writeRow(site, again ? LOG_RELOGIN : LOG_LOGIN, Reason());
}

void logSiteLoginRefused(const SiteInfo& site)
{
    writeRow(site, LOG_LOGIN_REFUSED, failureOf(site));
}

void logSiteLost(const SiteInfo& site, const SiteLossCause& cause)
{
    Reason reason;
    switch (cause.kind) {
    case SiteLossCause::LOGIN_FAILED:
        reason = failureOf(site);
        // A nonzero protocol error in the cause overrides the record's errors and is logged as a
        // protocol error.
        if (cause.protocol_error != 0) {
            reason.site_error = SITE_ERROR_PROTOCOL;
            reason.protocol_error = cause.protocol_error;
        }
        break;
    case SiteLossCause::NO_CONNECTION:
        reason.kind = REASON_NO_CONNECTION;
        // Negative seconds are stored as 0.
        reason.detail = static_cast<uint64_t>(cause.seconds > 0 ? cause.seconds : 0);
        break;
    case SiteLossCause::TRANSFERS_LOST:
        reason.kind = REASON_TRANSFERS_LOST;
        break;
    case SiteLossCause::UNKNOWN:
        break;
    }
    writeRow(site, LOG_DISCONNECTED, reason);
}

void logSessionRenewed(const SiteInfo& site)
{
    writeRow(site, LOG_SESSION_RENEWED, Reason());
}

void logSessionRefused(const SiteInfo& site, int protocol_error)
{
    Reason reason;
    reason.kind = REASON_LOGIN_FAILED;
    reason.site_error = SITE_ERROR_PROTOCOL;
    reason.protocol_error = protocol_error;
    writeRow(site, LOG_SESSION_REFUSED, reason);
}
