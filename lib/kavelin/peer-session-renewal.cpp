// The peer's side of its session: the data connections of a former session
// closed after a new login, and the question to the application whether the
// server still holds the session once it refused every seed of this one
// (SessionRenewal says when), with the back-off set aside when a new session
// began. Apart from the connect rounds: a refused seed is the session's
// matter, not the link's.
#include <unordered_set>

#include "kavelin/peer-connection.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

std::unordered_set<const TcpTransfer*> PeerConnection::retireFormerSessions()
{
    std::unordered_set<const TcpTransfer*> retired;
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (m_side != TRANSFER_SIDE_CLIENT || !manager)
        return retired;
    // A login with a new seed while connections of the old one are up (or a
    // reset of the peer's seeds): their seeds and token windows are no
    // longer the peer's, so they could take no task and would never break
    // for the pool to replace them. They go, and the pool opens connections
    // that present the new session's seeds.
    for (TcpTransfer* transfer : m_tcp_transfers) {
        const uint64_t seed = transfer->getTransferSeed();
        if (transfer->isAborted() || seed == 0 || manager->isTransferSeedOfSession(seed, m_peer_id))
            continue;
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: a data connection of a former session is closed\n",
               static_cast<unsigned long long>(m_peer_id));
        if (transfer->getHelper())
            transfer->abortTransfer();
        else
            transfer->abort();
        retired.insert(transfer);
    }
    return retired;
}

void PeerConnection::considerSessionRenewal()
{
    VardoCoreManager* manager = m_controller ? m_controller->getManager() : nullptr;
    if (m_side != TRANSFER_SIDE_CLIENT || !manager)
        return;
    PeerSession session;
    if (!manager->getPeerSession(m_peer_id, session))
        session = PeerSession();
    const uint32_t now = seconds();
    const bool due = m_renewal.due(session, now);
    m_session_lost = session.lost_said;
    if (m_renewal.takeNewSession()) {
        // Fresh seeds the other end holds: the back-off the old ones'
        // refusals built up is no reason to wait.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] peer-connection(%d): peer %llu: a new session began: data connections are opened at once\n",
               static_cast<unsigned long long>(m_peer_id));
        m_backoff_seconds = 0;
        m_next_connect_time = 0;
        m_failed_rounds = 0;
        m_link_changed = false;
    }
    if (!due || !m_controller->askSessionRenewal(m_peer_id))
        return;
    m_renewal.asked(now);
    QM_LOG(Logger::L_WARNING, kComponent,
           L"[WARNING] peer-connection(%d): peer %llu: %llu transfer seeds in a row closed before any answer: the "
           L"server is asked over the control channel whether it still holds the session (%u asked since the "
           L"last answer)\n",
           static_cast<unsigned long long>(m_peer_id), static_cast<unsigned long long>(session.refused_since_answer),
           m_renewal.asksUnanswered());
}
