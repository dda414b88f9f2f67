/*
 * Passes the core's requests on to the transfer engine. Peer ids, task records, finished tasks and
 * lost peers go to the VardoCoreManager store. Peers' connections and settings, and the service's
 * start and stop, go to the TransferService. Adding tasks and resuming a peer touch both, store
 * first and service after, so the engine finds the tasks when it is told to look.
 */
#include "engine-control.h"

#include <QString>

#include "client-core-manager.h"
#include "kavelin/resume-info.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "site-info.h"

namespace {

// The engine's port for its own listener matters on the server side only;
// the client opens the loopback command port alone.
const int kClientSidePort = 3363;

// Case does not matter: "TCP" gives CM_TCP, and an empty or unknown text gives CM_AUTO.
ConnectMethod connectMethodFromText(const std::string& text)
{
    const QString method = QString::fromStdString(text);
    if (method.compare("tcp", Qt::CaseInsensitive) == 0)
        return CM_TCP;
    if (method.compare("udp", Qt::CaseInsensitive) == 0)
        return CM_UDP;
    return CM_AUTO;
}

}  // namespace

EngineControl* EngineControl::getInstance()
{
    // Built on the first call from ClientCoreManager's store and service. C++ makes that
    // construction happen once, even when threads race to it.
    static EngineControl control(ClientCoreManager::getCoreManager(), ClientCoreManager::getTransferService());
    return &control;
}

EngineControl::EngineControl(VardoCoreManager* store, TransferService* service) : m_store(store), m_service(service)
{
}

bool EngineControl::nextPeerId(uint64_t& peer_id)
{
    return m_store->getNextPeerId(peer_id);
}

void EngineControl::resetPeer(uint64_t peer_id)
{
    m_store->resetPeer(peer_id);
}

void EngineControl::addSite(const SiteInfo& site, const std::string& connect_method)
{
    // The peer is added before its limits and MTU are set under the same id. The QByteArray
    // temporaries live until each call returns, so the char pointers stay valid through it.
    m_service->addPeer(site.peer_id, TRANSFER_SIDE_CLIENT, connectMethodFromText(connect_method),
                       site.ip.toUtf8().constData(), site.transfer_port);
    m_service->setPeer(site.peer_id, site.concurrent, site.max_upload, site.max_download, site.min_upload,
                       site.min_download, site.encrypted, site.compressed, site.ssl_signature.toUtf8().constData());
    m_service->setPeerMtu(site.peer_id, site.control_mtu);
}

int EngineControl::setPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download,
                         uint64_t min_upload, uint64_t min_download, bool encrypted, bool compressed,
                         const std::string& signature)
{
    return m_service->setPeer(peer_id, concurrent, max_upload, max_download, min_upload, min_download, encrypted,
                              compressed, signature.c_str());
}

int EngineControl::checkConnection(uint64_t peer_id)
{
    return m_service->checkConnection(peer_id);
}

int EngineControl::countDataConnections(uint64_t peer_id)
{
    return m_service->countDataConnections(peer_id);
}

int EngineControl::removePeer(uint64_t peer_id, bool remove_tasks)
{
    return m_service->removePeer(peer_id, remove_tasks);
}

int EngineControl::add(uint64_t peer_id, const std::vector<NewTask>& tasks)
{
    if (!tasks.empty())
        m_store->addInfos(tasks);
    return m_service->notifyNew(peer_id);
}

void EngineControl::takeDone(std::vector<TaskView>& tasks)
{
    // The store hands over the done tasks. tasks is cleared so earlier contents never mix in, and
    // each ResumeInfo becomes one TaskView, in the same order.
    std::vector<ResumeInfo> done;
    m_store->consumeDoneTasks(done);
    tasks.clear();
    tasks.reserve(done.size());
    for (const ResumeInfo& info : done)
        tasks.push_back(TaskView::of(info));
}

void EngineControl::disconnectedPeers(std::vector<uint64_t>& peer_ids)
{
    m_store->getDisconnectedPeers(peer_ids);
}

void EngineControl::resumeTasksOfPeer(uint64_t peer_id)
{
    m_store->resumeAllInfoByPeerId(peer_id);
    m_service->notifyNew(peer_id);
}

int EngineControl::start()
{
    // The engine is set up as the client side, on its fixed port, before its thread starts. Only
    // startService's result is returned.
    m_service->init(TRANSFER_SIDE_CLIENT, kClientSidePort);
    return m_service->startService();
}

int EngineControl::stop()
{
    return m_service->stopService();
}

void EngineControl::setSessionRenewer(std::function<void(uint64_t peer_id)> renewer)
{
    m_service->setSessionRenewer(std::move(renewer));
}
