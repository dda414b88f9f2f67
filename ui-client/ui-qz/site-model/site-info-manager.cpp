/*
 * Keeps one process-wide table of site records keyed by peer id, behind a single mutex that every
 * method holds for its whole body. Readers get copies, so callers never hold a reference into the
 * table. Writers either replace a whole record with setSiteInfo or change fields of an existing
 * one through updateSiteInfo, which refuses unknown ids. Removing a record files its user and
 * domain name in a bounded list of former sites, so siteNames can still name a peer after it is
 * gone. Session seeds are set, compared-and-replaced and cleared per record.
 */
#include "site-info-manager.h"

SiteInfoManager* SiteInfoManager::getInstance()
{
    // A function-local static is built once on the first call, with thread-safe initialisation,
    // and lives until the program exits.
    static SiteInfoManager instance;
    return &instance;
}

void SiteInfoManager::getSiteInfos(QVector<SiteInfo>& infos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    infos.clear();
    for (const auto& entry : m_site_infos)
        infos.append(entry.second);
}

void SiteInfoManager::getSiteInfosByConnectionId(uint64_t connection_id, QVector<SiteInfo>& infos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    infos.clear();
    for (const auto& entry : m_site_infos)
        if (entry.second.connection_id == connection_id)
            infos.append(entry.second);
}

void SiteInfoManager::getSiteInfosByDomainUsername(const QString& domain, const QString& username,
                                                   QVector<SiteInfo>& infos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_site_infos)
        if (entry.second.domain_name == domain && entry.second.user_name == username)
            infos.append(entry.second);
}

bool SiteInfoManager::getSiteInfoByPeerId(uint64_t peer_id, SiteInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses find rather than operator[], so a lookup never inserts an empty record.
    auto it = m_site_infos.find(peer_id);
    if (it == m_site_infos.end())
        return false;
    info = it->second;
    return true;
}

bool SiteInfoManager::setConnectionSettings(uint64_t peer_id, const SiteConnectionSettings& settings)
{
    // The lambda runs under m_mutex inside updateSiteInfo. It leaves connection_id, peer_id and
    // the session seed as they are stored.
    return updateSiteInfo(peer_id, [&settings](SiteInfo& stored) {
        stored.server_name = settings.server_name;
        stored.domain_name = settings.domain_name;
        stored.user_name = settings.user_name;
        stored.control_port = settings.control_port;
        stored.transfer_port = settings.transfer_port;
        stored.concurrent = settings.concurrent;
        stored.max_upload = settings.max_upload;
        stored.min_upload = settings.min_upload;
        stored.max_download = settings.max_download;
        stored.min_download = settings.min_download;
        stored.encrypted = settings.encrypted;
        stored.compressed = settings.compressed;
    });
}

bool SiteInfoManager::setConnectionId(uint64_t peer_id, uint64_t connection_id)
{
    return updateSiteInfo(peer_id, [connection_id](SiteInfo& stored) { stored.connection_id = connection_id; });
}

void SiteInfoManager::forgetConnectionId(uint64_t connection_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every record on that connection is cleared, not only the first. Records on other connections
    // keep their ids.
    for (auto& entry : m_site_infos)
        if (entry.second.connection_id == connection_id)
            entry.second.connection_id = 0;
}

void SiteInfoManager::setSiteInfo(const SiteInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The assignment leaves a stored record's seed as it is; a new one has none.
    m_site_infos[info.peer_id] = info;
}

bool SiteInfoManager::updateSiteInfo(uint64_t peer_id, const std::function<void(SiteInfo&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    if (it == m_site_infos.end())
        return false;
    // change runs with m_mutex held, and std::mutex is not recursive, so change must not call back
    // into this manager.
    change(it->second);
    // The key stays the key, whatever the change did to the copy's field.
    it->second.peer_id = peer_id;
    return true;
}

void SiteInfoManager::removeSiteInfo(uint64_t peer_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    if (it == m_site_infos.end())
        return;
    m_former_sites.push_back({peer_id, it->second.user_name, it->second.domain_name});
    // Once the list passes kFormerSitesKept entries, the oldest former site is dropped first.
    if (m_former_sites.size() > kFormerSitesKept)
        m_former_sites.pop_front();
    m_site_infos.erase(it);
}

bool SiteInfoManager::siteNames(uint64_t peer_id, QString& user_name, QString& domain_name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    if (it != m_site_infos.end()) {
        user_name = it->second.user_name;
        domain_name = it->second.domain_name;
        return true;
    }
    // Peer ids are not used twice in a run: the latest entry is the site's.
    for (auto former = m_former_sites.rbegin(); former != m_former_sites.rend(); ++former) {
        if (former->peer_id == peer_id) {
            user_name = former->user_name;
            domain_name = former->domain_name;
            return true;
        }
    }
    return false;
}

uint64_t SiteInfoManager::sessionSeed(uint64_t peer_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    // An unknown peer gives 0.
    return it == m_site_infos.end() ? 0 : it->second.peer_seed.value();
}

bool SiteInfoManager::startSession(uint64_t peer_id, uint64_t seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    if (it == m_site_infos.end())
        return false;
    it->second.peer_seed = SessionSeed(seed);
    return true;
}

bool SiteInfoManager::renewSession(uint64_t peer_id, uint64_t former, uint64_t seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    // This is a compare-and-replace: the seed changes only while the stored one still equals
    // former. For example, with 5 stored, renewSession(p, 5, 9) sets 9, and a second
    // renewSession(p, 5, 11) then fails.
    if (it == m_site_infos.end() || it->second.peer_seed.value() != former)
        return false;
    it->second.peer_seed = SessionSeed(seed);
    return true;
}

void SiteInfoManager::forgetSession(uint64_t peer_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_site_infos.find(peer_id);
    if (it != m_site_infos.end())
        it->second.peer_seed = SessionSeed();
}
