#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/proto-ui.h"
#include "site-helper.h"
#include "site-info.h"

// The file operations of one logged-in server over one control connection of
// its own, plus the login, heartbeat, close and data-connection options. It
// reads a fresh copy of the site record for each operation and writes only
// the login's outcome back. Every change made on the server and every first
// login writes one general-log row. Used by one thread at a time.
class RemoteSiteHelper : public SiteHelper {
    Q_OBJECT
public:
    // password: reads the site's password, which the core keeps (the record
    // holds none); read afresh for every login, so a password changed while
    // the site is logged in is the one its next login sends.
    // otp: the one-time code of this login, if any (empty: none).
    // abort_flag: the worker's; setting it cuts short a blocking request.
    RemoteSiteHelper(uint64_t peer_id, std::function<std::string()> password, const std::string& otp,
                     int* abort_flag, QObject* parent);
    ~RemoteSiteHelper() override;

    // Logs the connection in: with the password on the first login of the
    // site, with its seed afterwards. 0 or -1; details in the site record.
    int auth();
    int heartBeat();
    // The engine found every data connection closed before an answer,
    // which a proxy that lost the server does too: a login with the seed,
    // on a connection of its own, asks the server whether it still holds
    // the session (the engine is told). Only a refusal of the seed there
    // makes a login with the password for a new session, whose seed the
    // engine and the site record take, and whose connection becomes this
    // worker's. The worker's own connection is not touched otherwise: a
    // check answered with another error, or not at all, costs it nothing.
    // 0, or the client's error: ERROR_CHANNEL_IO when this worker's
    // connection is gone or belongs to a session the server lost,
    // ERROR_USER_DISABLED when the server says the account is disabled.
    // unanswered: the login with the seed failed or was cut before the
    // server's word, which says nothing of the session either way.
    int confirmOrRenewSession(bool& unanswered);
    // The logged-in connection's socket; -1 when there is none to watch.
    int connectionHandle() const;
    int closePeer();
    // Sends the record's encrypted and compressed flags.
    int setUdp();

    // The empty path lists the shares. Entries whose names could escape
    // their folder are dropped.
    int listNode(const std::string& path, bool& is_dir, SiteFileList& file_infos) override;
    int mkdir(const std::string& path) override;
    // A folder already there is no failure and logs no error.
    int ensureFolder(const std::string& path) override;
    // Stops at the first failure. Names that are empty, "." or ".." or hold
    // "/" refuse the whole request (ERROR_INVALID_ARGUMENT) before anything is sent.
    int remove(const std::string& parent, const std::list<std::string>& names) override;
    int rename(const std::string& from, const std::string& to) override;
    int copy(const std::string& from, const std::string& to) override;

    // The reason the server gave for the first request that failed since
    // the last clearFailureReason(); empty when none gave one.
    const std::string& failureReason() const { return m_failure_reason; }
    void clearFailureReason() { m_failure_reason.clear(); }

private:
    RemoteSiteHelper(const RemoteSiteHelper&) = delete;
    RemoteSiteHelper& operator=(const RemoteSiteHelper&) = delete;

    // Login settings of the client from the record and the site's password.
    void configure(const SiteInfo& info);
    void configure(ProtoUI& client, const SiteInfo& info) const;
    bool readSiteInfo(SiteInfo& info);
    int firstLogin(const SiteInfo& info);
    int seedLogin(const SiteInfo& info, uint64_t session_seed);
    // confirmOrRenewSession's second step, once the server refused the seed
    // former: a login with the password for a new session, which the engine
    // and the site record take unless a login or a drop of the site came
    // first. 0, or ERROR_CHANNEL_IO.
    int renewLostSession(const SiteInfo& info, uint64_t former);
    // Changes the site's record; a peer the table no longer holds is logged.
    bool storeSiteInfo(const std::function<void(SiteInfo&)>& change);
    // Records a failed login in the site record; -1.
    int failLogin(int line, SiteError site_error, ProtoUI::Error protocol_error, const std::string& message);
    // Logs the client's message under format; the client's error.
    int failRequest(int line, const wchar_t* format);
    // The same for an outcome taken from the client earlier.
    int failRequest(int line, const wchar_t* format, ProtoUI::Error error, const std::string& message);
    // True when the server lists `path` as a folder.
    bool isFolder(const std::string& path);

    uint64_t m_peer_id;
    int* m_abort_flag;
    const std::function<std::string()> m_password;
    const std::string m_otp;
    ProtoUI* m_connection;
    std::string m_failure_reason;
};

// One server folder entry; folders get size 0.
SiteFileInfo convertFromProtocol(const ProtoUI::Node& node);
// Append the shares (as shared folders) or the entries of a listing of `path`,
// in the server's order, leaving out (and logging) any whose name is not one
// item's name (isPlainEntryName). Both return how many were left out that
// way; a transfer's partial file (isTransferPartialName) is left out too,
// as no entry of the folder, and not counted.
int appendShareEntries(const std::vector<ProtoUI::Share>& shares, SiteFileList& file_infos);
int appendNodeEntries(const std::vector<ProtoUI::Node>& nodes, const std::string& path, SiteFileList& file_infos);
