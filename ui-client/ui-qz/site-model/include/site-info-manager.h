#pragma once

#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "site-info.h"

// What the settings' Apply sets in the records of a saved connection's
// sites: how to reach the server and the transfer settings. The login's
// outcome, the seed and the certificate state are not among them.
struct SiteConnectionSettings {
    QString server_name;
    QString domain_name;
    QString user_name;
    int32_t control_port = 0;
    int32_t transfer_port = 0;
    int32_t concurrent = 0;
    uint64_t max_upload = 0;
    uint64_t min_upload = 0;
    uint64_t max_download = 0;
    uint64_t min_download = 0;
    bool encrypted = false;
    bool compressed = false;
};

// The process-wide table of logged-in sites, keyed by peer id. Every call
// takes the table's lock for its whole run and works on copies; none calls
// out of the table while holding it (updateSiteInfo's change excepted, which
// must only edit the record).
//
// Several threads write a record: the login its outcome, the session rules
// the seed, the windows the fields they own. So every writer changes its own
// fields in the stored record under the lock; a window has no way to put a
// whole record back (a copy it read earlier would undo what others stored
// since). Storing and dropping whole records, and the session seed, are the
// core's and the login's alone.
class SiteInfoManager {
public:
    static SiteInfoManager* getInstance();

    // Every record, ascending by peer id; `infos` is emptied first.
    void getSiteInfos(QVector<SiteInfo>& infos);
    // Records of one saved connection, ascending by peer id; `infos` is emptied first.
    void getSiteInfosByConnectionId(uint64_t connection_id, QVector<SiteInfo>& infos);
    // Appends (without emptying) the records of that exact domain and user.
    void getSiteInfosByDomainUsername(const QString& domain, const QString& username, QVector<SiteInfo>& infos);
    // false and `info` untouched when the peer is unknown. The copy has no seed.
    bool getSiteInfoByPeerId(uint64_t peer_id, SiteInfo& info);
    // The user and server a site's log rows name: its record's, or, for one
    // of the latest kFormerSitesKept sites closed in this run, what its
    // record held when it went (its transfers may end after it). false and
    // both untouched when unknown.
    bool siteNames(uint64_t peer_id, QString& user_name, QString& domain_name);
    // Far more sites than a run closes between two passes of the task monitor.
    static constexpr size_t kFormerSitesKept = 256;

    // The settings' Apply: the site's connection settings; false when the
    // record is missing.
    bool setConnectionSettings(uint64_t peer_id, const SiteConnectionSettings& settings);
    // The site was opened from (or saved as) the connection `connection_id`;
    // false when the record is missing.
    bool setConnectionId(uint64_t peer_id, uint64_t connection_id);
    // The saved connection was deleted: its sites keep no id of it, so that
    // a later connection given the same id is not taken for theirs.
    void forgetConnectionId(uint64_t connection_id);

private:
    friend class PeerMonitor;       // stores a login request, drops a closed site, forgets a lost session
    friend class RemoteSiteHelper;  // the login's outcome and the session's seed
    friend struct SiteTableProbe;   // the tests' fixtures

    SiteInfoManager() = default;
    SiteInfoManager(const SiteInfoManager&) = delete;
    SiteInfoManager& operator=(const SiteInfoManager&) = delete;

    // Inserts or replaces the record of info.peer_id; a stored seed stays.
    void setSiteInfo(const SiteInfo& info);
    // Applies `change` to the stored record under the lock, so that fields
    // other threads stored meanwhile survive; false when the record is missing.
    bool updateSiteInfo(uint64_t peer_id, const std::function<void(SiteInfo&)>& change);
    void removeSiteInfo(uint64_t peer_id);

    // The site's session seed; 0 when it has none or is unknown.
    uint64_t sessionSeed(uint64_t peer_id);
    // A first login's seed becomes the site's; false when the record is missing.
    bool startSession(uint64_t peer_id, uint64_t seed);
    // `seed` replaces `former` only while the site still holds `former`:
    // a login or a drop of the session meanwhile wins.
    bool renewSession(uint64_t peer_id, uint64_t former, uint64_t seed);
    // The server forgot the session: the next login of the site is a first one.
    void forgetSession(uint64_t peer_id);

    std::map<uint64_t, SiteInfo> m_site_infos;
    // The user and server of the latest sites closed in this run.
    struct FormerSite {
        uint64_t peer_id;
        QString user_name;
        QString domain_name;
    };
    std::deque<FormerSite> m_former_sites;
    std::mutex m_mutex;  // guards m_site_infos and m_former_sites
};
