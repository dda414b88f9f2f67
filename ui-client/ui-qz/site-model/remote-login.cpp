// RemoteSiteHelper::auth: the first login of a site with its password over
// the resolved addresses, and the seed logins of later workers and reconnects.
// Only the login's outcome goes back into the site record, field by field, so
// settings stored meanwhile survive and a site closed meanwhile stays closed.
#include <algorithm>
#include <memory>
#include <vector>

#include "client-core-manager.h"
#include "connection-log-rows.h"
#include "db-util.h"
#include "domain-resolver.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "remote-site-helper.h"
#include "site-info-manager.h"
#include "utils/abort_flag.h"

namespace {

const char kComponent[] = "site_debug";
const unsigned kSessionTimeout = 60;
// Servers after this build take minimum-rate settings.
const int kLastBuildWithoutMinimumBandwidth = 156;

// A refusal the login window turns into a question (a certificate to trust,
// a one-time code to give), after which the login is made again.
bool asksTheUser(ProtoUI::Error protocol_error)
{
    return protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY ||
           protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE || protocol_error == ProtoUI::ERROR_USER_OTP_REQUIRED;
}

}  // namespace

bool RemoteSiteHelper::storeSiteInfo(const std::function<void(SiteInfo&)>& change)
{
    if (SiteInfoManager::getInstance()->updateSiteInfo(m_peer_id, change))
        return true;
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] remote-login(%d): Cannot find peer_id %llu in SiteInfoManager\n",
           static_cast<unsigned long long>(m_peer_id));
    return false;
}

int RemoteSiteHelper::auth()
{
    SiteInfo info;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, info)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-login(%d): Cannot find peer_id %llu in SiteInfoManager\n",
               static_cast<unsigned long long>(m_peer_id));
        return -1;
    }
    const uint64_t seed = SiteInfoManager::getInstance()->sessionSeed(m_peer_id);
    return seed != 0 ? seedLogin(info, seed) : firstLogin(info);
}

int RemoteSiteHelper::failLogin(int line, SiteError site_error, ProtoUI::Error protocol_error,
                                const std::string& message)
{
    if (site_error == SITE_ERROR_SYSTEM) {
        if (Logger::IsNeedToLog(Logger::L_ERR, kComponent))
            Logger::tLogMsg(Logger::L_ERR, kComponent, L"[ERROR] remote-login(%d): Cannot set seeds of peer %llu\n",
                            line, static_cast<unsigned long long>(m_peer_id));
    } else if (asksTheUser(protocol_error)) {
        // A step of an ordinary login: the user answers and it goes on. A
        // changed certificate is worth a warning all the same.
        const Logger::Level level =
            protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE ? Logger::L_WARNING : Logger::L_INFO;
        if (Logger::IsNeedToLog(level, kComponent))
            Logger::tLogMsg(level, kComponent,
                            level == Logger::L_INFO ? L"[INFO] remote-login(%d): AuthSession refused (%s)\n"
                                                    : L"[WARNING] remote-login(%d): AuthSession refused (%s)\n",
                            line, message);
    } else if (Logger::IsNeedToLog(Logger::L_ERR, kComponent)) {
        Logger::tLogMsg(Logger::L_ERR, kComponent, L"[ERROR] remote-login(%d): AuthSession failed (%s)\n", line,
                        message);
    }
    // A certificate the user is asked to trust (or to trust anew) is shown
    // to them: the record keeps the chain the server presented.
    const bool certificate_refused =
        protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY || protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE;
    std::vector<std::string> refused_chain;
    if (site_error == SITE_ERROR_PROTOCOL && certificate_refused)
        refused_chain = m_connection->GetRefusedSSLCertificateChain();
    SiteInfoManager::getInstance()->updateSiteInfo(m_peer_id, [&](SiteInfo& stored) {
        stored.site_error = site_error;
        if (site_error == SITE_ERROR_PROTOCOL)
            stored.protocol_error = protocol_error;
        if (site_error == SITE_ERROR_PROTOCOL && certificate_refused)
            stored.certificate_chain = refused_chain;
    });
    return -1;
}

int RemoteSiteHelper::seedLogin(const SiteInfo& info, uint64_t session_seed)
{
    // A fresh client each time: a connection that broke earlier is never reused.
    m_connection->Clear();
    m_connection->SetAbortFlag(m_abort_flag);
    configure(info);
    m_connection->SetSeed(session_seed);
    uint64_t seed = 0;
    if (m_connection->Auth(seed, info.is_reconnect) < 0)
        return failLogin(__LINE__, SITE_ERROR_PROTOCOL, m_connection->GetLastError(),
                         m_connection->GetLastErrorMessage());

    // The site kept its session: if the site was lost meanwhile (its peer
    // dropped), the peer is the engine's again, and the server's word on
    // this session is heard again. A login with a new seed tells the
    // engine through setPeerSeed instead.
    if (!ClientCoreManager::getCoreManager()->takeBackPeer(m_peer_id, session_seed))
        QM_LOG(Logger::L_WARNING, kComponent,
               L"[WARNING] remote-login(%d): peer %llu logged in with a session the engine does not hold\n",
               static_cast<unsigned long long>(m_peer_id));
    const bool was_reconnect = info.is_reconnect;
    const bool verified = was_reconnect && m_connection->GetSSLVerified();
    m_connection->SetTimeout(kSessionTimeout);
    const bool stored = storeSiteInfo([&](SiteInfo& record) {
        if (was_reconnect)
            record.ssl_verified = verified;
        record.is_reconnect = false;
    });
    if (!stored)
        return -1;
    // Later workers log in with the seed too; only the site's own login again is a row.
    if (was_reconnect)
        logSiteLogin(info, true);
    return 0;
}

int RemoteSiteHelper::firstLogin(const SiteInfo& info)
{
    const std::string domain = info.domain_name.toStdString();
    std::vector<std::string> addresses;
    resolveSiteDomainName(domain, addresses);
    // The resolver names an address once per socket type, one after the other.
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());

    uint64_t seed = 0;
    std::string answered;
    bool tried = false;
    for (size_t i = 0; i < addresses.size(); ++i) {
        // The client never reconnects a failed connection by itself: each
        // address gets a client configured anew, abort flag included.
        m_connection->Clear();
        m_connection->SetAbortFlag(m_abort_flag);
        configure(info);
        m_connection->SetServer(addresses[i], static_cast<unsigned>(info.control_port));
        tried = true;
        seed = 0;
        if (m_connection->Auth(seed, false) == 0) {
            answered = addresses[i];
            break;
        }
        // Only a connection that could not be made or broke moves on; a
        // refusal, a certificate problem or another service ends the login.
        if (m_connection->GetLastError() != ProtoUI::ERROR_CHANNEL_IO ||
            qelt::AbortFlag(static_cast<const int*>(m_abort_flag)).isSet())
            break;
    }
    if (!tried)
        return failLogin(__LINE__, SITE_ERROR_PROTOCOL, ProtoUI::ERROR_CHANNEL_IO,
                         "no address found for " + domain);
    if (answered.empty())
        return failLogin(__LINE__, SITE_ERROR_PROTOCOL, m_connection->GetLastError(),
                         m_connection->GetLastErrorMessage());
    // Seed 0 means "not logged in" to the site and the engine alike.
    if (seed == 0)
        return failLogin(__LINE__, SITE_ERROR_PROTOCOL, ProtoUI::ERROR_PROTOCOL_MISMATCH,
                         "the server handed out the session seed 0");

    if (!ClientCoreManager::getCoreManager()->setPeerSeed(m_peer_id, seed))
        return failLogin(__LINE__, SITE_ERROR_SYSTEM, ProtoUI::ERROR_OK, std::string());

    m_connection->SetTimeout(kSessionTimeout);
    const QString signature = QString::fromStdString(m_connection->GetCurrentSSLSignature());
    const int mtu = m_connection->getChannelMtu();
    const std::vector<std::string> chain = m_connection->GetSSLCertificateChain();
    const bool verified = m_connection->GetSSLVerified();
    const bool minimum_bandwidth = m_connection->GetServerBuildVersion() > kLastBuildWithoutMinimumBandwidth;
    const QString ip = QString::fromStdString(answered);
    const bool stored = storeSiteInfo([&](SiteInfo& record) {
        record.ip = ip;
        record.ssl_signature = signature;
        record.control_mtu = mtu;
        record.certificate_chain = chain;
        record.ssl_verified = verified;
        record.support_minimum_bandwidth = minimum_bandwidth;
        record.is_reconnect = false;
    });
    if (!stored || !SiteInfoManager::getInstance()->startSession(m_peer_id, seed))
        return -1;
    // A login again whose session the server had forgotten (the peer monitor
    // made it a fresh one, no longer a reconnect) is worded as the engine's
    // renewal of a lost session is: one cause, one row.
    if (info.is_relogin && !info.is_reconnect)
        logSessionRenewed(info);
    else
        logSiteLogin(info, info.is_relogin);
    return 0;
}

int RemoteSiteHelper::confirmOrRenewSession(bool& unanswered)
{
    unanswered = false;
    SiteInfo info;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, info)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-login(%d): Cannot find peer_id %llu in SiteInfoManager\n",
               static_cast<unsigned long long>(m_peer_id));
        return ProtoUI::ERROR_CHANNEL_IO;
    }
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    const uint64_t former = SiteInfoManager::getInstance()->sessionSeed(m_peer_id);
    // Data connections closed before any answer say nothing of the session:
    // a proxy that cannot reach the server closes them the same way. The
    // server's own word does: a login with the session's seed, on a
    // connection of its own, so that whatever the server answers there (or
    // if it says nothing) this worker keeps the connection it works on.
    ProtoUI asked;
    asked.SetAbortFlag(m_abort_flag);
    configure(asked, info);
    asked.SetSeed(former);
    uint64_t unused = 0;
    if (former != 0 && asked.Auth(unused, false) == 0) {
        store->notePeerSessionHeld(m_peer_id, former, true);
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] remote-login(%d): peer %llu: the server still holds the session: its data connections "
               L"were closed on the way\n",
               static_cast<unsigned long long>(m_peer_id));
        return ProtoUI::ERROR_OK;
    }
    if (former != 0 && asked.GetLastError() != ProtoUI::ERROR_USER_INVALID_SEED) {
        const int error = asked.GetLastError();
        unanswered = error == ProtoUI::ERROR_CHANNEL_IO || error == ProtoUI::ERROR_CHANNEL_NO_ANSWER;
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-login(%d): whether the server holds the session of peer %llu is not known: %s\n",
               static_cast<unsigned long long>(m_peer_id), asked.GetLastErrorMessage());
        // A disabled account ends the site, as any request that meets it.
        if (error == ProtoUI::ERROR_USER_DISABLED)
            return error;
        // Another refusal (the server busy, too many tries, a version it
        // will not take) is an answer all the same: the session is asked
        // about again later, and this worker's connection goes on.
        if (!unanswered)
            return ProtoUI::ERROR_OK;
        // No word: the server may be gone, or only slow to log in. This
        // worker's own connection tells which: answered, the worker stays.
        return heartBeat();
    }
    store->notePeerSessionHeld(m_peer_id, former, false);
    return renewLostSession(info, former);
}

int RemoteSiteHelper::renewLostSession(const SiteInfo& info, uint64_t former)
{
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    // Without the seed: the server is to begin a new session, not to go on
    // with the one it no longer holds. On the address the site's login found.
    std::unique_ptr<ProtoUI> renewed(new ProtoUI());
    renewed->SetAbortFlag(m_abort_flag);
    configure(*renewed, info);
    uint64_t seed = 0;
    if (renewed->Auth(seed, false) < 0) {
        // Named in the log; the engine asks again after a while, and the
        // site is lost as before if its data connections never work again.
        // This worker's connection belongs to the session the server lost.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-login(%d): a new session for peer %llu could not be made: %s\n",
               static_cast<unsigned long long>(m_peer_id), renewed->GetLastErrorMessage());
        logSessionRefused(info, renewed->GetLastError());
        return ProtoUI::ERROR_CHANNEL_IO;
    }
    if (seed == 0 || seed == former) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-login(%d): a new session for peer %llu could not be made: the server handed back "
               L"%s\n",
               static_cast<unsigned long long>(m_peer_id), seed == 0 ? "the seed 0" : "the session it had lost");
        logSessionRefused(info, ProtoUI::ERROR_PROTOCOL_MISMATCH);
        return ProtoUI::ERROR_CHANNEL_IO;
    }
    // The new seed replaces the lost one of former, the peer's cut-off tasks
    // wait again, and the engine is told.
    if (!store->renewPeerSession(m_peer_id, former, seed)) {
        // A login or a drop of the site came first: the session made here is
        // nobody's, and the server is told to let it go.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] remote-login(%d): the new session for peer %llu came late (the site logged in again or "
               L"went) and is closed\n",
               static_cast<unsigned long long>(m_peer_id));
        renewed->ClosePeer();
        return ProtoUI::ERROR_CHANNEL_IO;
    }
    ClientCoreManager::getTransferService()->notifyNew(m_peer_id);
    renewed->SetTimeout(kSessionTimeout);
    // The worker goes on over the new session's connection.
    delete m_connection;
    m_connection = renewed.release();
    // Later workers of the site log in with the new seed, unless the site's
    // seed changed meanwhile (the engine would have refused the renewal).
    SiteInfoManager::getInstance()->renewSession(m_peer_id, former, seed);
    QM_LOG(Logger::L_INFO, kComponent,
           L"[INFO] remote-login(%d): peer %llu has a new session: the server had lost the former one\n",
           static_cast<unsigned long long>(m_peer_id));
    logSessionRenewed(info);
    return ProtoUI::ERROR_OK;
}
