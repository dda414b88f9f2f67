#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/proto-ui.h"

// The kind of a site's last connection failure.
enum SiteError : int32_t {
    SITE_ERROR_OK = 0,
    SITE_ERROR_SYSTEM = -1,
    SITE_ERROR_PROTOCOL = -2,
    SITE_ERROR_DATA_CHANNEL = -3,
};

// A site's session seed: what its first login got from the server, and what
// later logins of the site present. It travels with the site's record, but
// only the login (RemoteSiteHelper) and the core's session rules
// (PeerMonitor) read or change it: a window copies the record, never its
// seed.
class SessionSeed {
public:
    SessionSeed(const SessionSeed&) = default;
    SessionSeed& operator=(const SessionSeed&) = default;

private:
    friend struct SiteInfo;
    friend class RemoteSiteHelper;
    friend class PeerMonitor;
    friend struct SessionSeedProbe;  // the tests' look at it

    SessionSeed() = default;  // none yet
    explicit SessionSeed(uint64_t value) : m_value(value) {}
    uint64_t value() const { return m_value; }

    uint64_t m_value = 0;
};

// The number of a password a window handed to the core's keeper
// (SitePasswords) for the login a record asks for: the record carries the
// number, never the password, and only the keeper makes or reads one. The
// core spends it as the login starts; a record without one logs in with the
// password the core keeps for its site.
class PasswordTicket {
public:
    PasswordTicket(const PasswordTicket&) = default;
    PasswordTicket& operator=(const PasswordTicket&) = default;

private:
    friend struct SiteInfo;
    friend class SitePasswords;

    PasswordTicket() = default;  // none
    explicit PasswordTicket(uint64_t number) : m_number(number) {}
    uint64_t number() const { return m_number; }

    uint64_t m_number = 0;
};

// One logged-in server (or a login request), copied by value. A default
// record is all zero, false or empty: every producer sets what it uses.
struct SiteInfo {
    SiteError site_error = SITE_ERROR_OK;
    ProtoUI::Error protocol_error = ProtoUI::ERROR_OK;
    uint64_t peer_id = 0;
    SessionSeed peer_seed;  // none until a first login succeeded
    uint64_t connection_id = 0;
    QString server_name;
    QString domain_name;     // as the user typed it
    QString ip;              // the resolved address that answered the login
    QString user_name;
    QString session;
    // None unless a window handed a password or a one-time code.
    PasswordTicket password_ticket;
    int32_t control_port = 0;
    int32_t transfer_port = 0;
    int32_t control_mtu = 0;
    bool is_reconnect = false;
    // A login of a site that had been logged in and was lost: its Log
    // window row says "again". Set by the site's pane; kept in the record.
    bool is_relogin = false;
    int32_t concurrent = 0;
    uint64_t max_upload = 0;
    uint64_t min_upload = 0;
    uint64_t max_download = 0;
    uint64_t min_download = 0;
    bool encrypted = false;
    bool compressed = false;
    bool ssl_allow_untrust = false;
    QString ssl_signature;
    std::vector<std::string> certificate_chain;
    bool ssl_verified = false;
    bool support_minimum_bandwidth = false;
};

Q_DECLARE_METATYPE(SiteInfo)
