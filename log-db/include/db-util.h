#pragma once

#include <cstdint>
#include <string>

// Event numbers stored in the `type` column of log_table and transfer_table.
// The values are persisted, so they must never be renumbered.
enum {
    LOG_LOGIN = 1,
    LOG_RENAME = 2,
    LOG_COPY = 3,
    LOG_REMOVE = 4,
    LOG_MKDIR = 5,
    LOG_UPLOAD = 6,
    LOG_DOWNLOAD = 7,
    LOG_UPLOAD_CANCELED = 8,
    LOG_DOWNLOAD_CANCELED = 9,
    LOG_UPLOAD_KICKED = 10,
    LOG_DOWNLOAD_KICKED = 11,
    LOG_UPLOAD_FAILED = 12,
    LOG_DOWNLOAD_FAILED = 13,
    LOG_LOGOUT = 14,
    LOG_KICKED = 15,
    LOG_TIMEOUT = 16,
    LOG_MOVE = 17,
    // A site's connection: a login refused or failed, a logged-in site
    // lost, logged in again, and a new session made for a lost one. Their
    // rows name the server with its port in `ip` and keep the reason as
    // numbers in p1..p4 (see ConnectionLogReason), so that the Log window
    // says it in the language of the moment.
    LOG_LOGIN_REFUSED = 18,
    LOG_DISCONNECTED = 19,
    LOG_RELOGIN = 20,
    LOG_SESSION_RENEWED = 21,
    LOG_SESSION_REFUSED = 22,
    LOG_MAX = 23
};

// p1 of a connection row: what the reason is; p2 and p3 then hold the
// site error and the protocol error of a failed login, p4 the seconds of
// REASON_NO_CONNECTION or the transfer port of a data-connection failure.
// Persisted: never renumbered.
enum ConnectionLogReason {
    REASON_LOGIN_FAILED = 0,
    REASON_NO_CONNECTION = 1,
    REASON_TRANSFERS_LOST = 2,
    REASON_UNKNOWN = 3,
};

// p1 as the writer keeps a reason: its number in decimal.
inline std::string connectionLogReasonText(ConnectionLogReason reason)
{
    return std::to_string(static_cast<int>(reason));
}

// The reason a connection row's p1 stands for. Only the text the writer
// keeps counts: anything else (missing, empty, cut, not a number, a number
// written otherwise) is REASON_UNKNOWN. The row's sentence and the search
// by its words both go by this, so that a row is found by what it shows.
inline ConnectionLogReason connectionLogReason(const std::string& p1)
{
    for (ConnectionLogReason reason : {REASON_LOGIN_FAILED, REASON_NO_CONNECTION, REASON_TRANSFERS_LOST}) {
        if (p1 == connectionLogReasonText(reason))
            return reason;
    }
    return REASON_UNKNOWN;
}

// Types 6 to 13 are transfers: their general-log row points at a transfer row.
inline bool isTransferLogType(uint32_t type)
{
    return type >= LOG_UPLOAD && type <= LOG_DOWNLOAD_FAILED;
}
