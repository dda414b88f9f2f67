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
// later logins of the site present. Only the site table's own record holds
// one, and only the table reads or changes it (for the login and the core's
// session rules): it is never copied, so a copy of a record (a window's, a
// login request's) carries none and cannot put an older one back.
class SessionSeed {
public:
    SessionSeed(const SessionSeed&) = delete;
    SessionSeed& operator=(const SessionSeed&) = delete;

private:
    friend struct SiteInfo;
    friend class SiteInfoManager;
    friend struct SessionSeedProbe;  // the tests' look at it

    SessionSeed() = default;  // none yet
    explicit SessionSeed(uint64_t value) : m_value(value) {}
    SessionSeed(SessionSeed&&) noexcept = default;
    SessionSeed& operator=(SessionSeed&&) noexcept = default;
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
    friend struct SiteFields;
    friend class SitePasswords;

    PasswordTicket() = default;  // none
    explicit PasswordTicket(uint64_t number) : m_number(number) {}
    uint64_t number() const { return m_number; }

    uint64_t m_number = 0;
};

// What a copy of a site record carries: every field but the session seed.
// A default record is all zero, false or empty: every producer sets what it
// uses.
struct SiteFields {
    SiteError site_error = SITE_ERROR_OK;
    ProtoUI::Error protocol_error = ProtoUI::ERROR_OK;
    uint64_t peer_id = 0;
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

// One logged-in server (or a login request), copied by value without its
// seed: a copy has none, and an assignment leaves the target's as it was.
struct SiteInfo : SiteFields {
    SiteInfo() = default;
    SiteInfo(const SiteInfo& other) : SiteFields(other) {}
    SiteInfo& operator=(const SiteInfo& other)
    {
        SiteFields::operator=(other);
        return *this;
    }

    // None until a first login succeeded; set in the site table's record alone.
    SessionSeed peer_seed;
};

Q_DECLARE_METATYPE(SiteInfo)
