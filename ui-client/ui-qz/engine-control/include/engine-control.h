#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "new-task.h"
#include "task-view.h"

class PObject;
class TransferService;
class VardoCoreManager;
struct SiteInfo;

// What the application core asks of the transfer engine: its peers, their
// links and sessions, and the engine's start and stop. Only the core links
// this library, so no window's compile line reaches these steps; the
// windows' verbs are TaskFront's. Tasks' seeds and tokens stay behind the
// engine. May be called from any thread but the engine's own.
class EngineControl {
public:
    // The process's one, over ClientCoreManager's store and service.
    static EngineControl* getInstance();

    EngineControl(VardoCoreManager* store, TransferService* service);
    EngineControl(const EngineControl&) = delete;
    EngineControl& operator=(const EngineControl&) = delete;

    bool nextPeerId(uint64_t& peer_id);
    // The peer's session with the server is new: its old seeds are void.
    void resetPeer(uint64_t peer_id);
    // Adds the logged-in site to the engine with its limits, encryption,
    // compression, certificate signature and MTU; connect_method is the
    // setting's text ("tcp", "udp", else automatic).
    void addSite(const SiteInfo& site, const std::string& connect_method);
    // New limits and link settings of a connected peer; 0 or -1.
    int setPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download, uint64_t min_upload,
                uint64_t min_download, bool encrypted, bool compressed, const std::string& signature);
    // 0 when the peer's data connections are ready.
    int checkConnection(uint64_t peer_id);
    // The peer's data connections past their set-up; -1 when the engine did not answer.
    int countDataConnections(uint64_t peer_id);
    // Ends the peer's connections; with remove_tasks its tasks go too.
    int removePeer(uint64_t peer_id, bool remove_tasks);
    // Queues the tasks at the back of the list, then has the engine look
    // for the peer's waiting tasks (with no tasks, it only looks): a task
    // the engine is not told of cannot be queued.
    int add(uint64_t peer_id, const std::vector<NewTask>& tasks);
    // Hands over the tasks that ended since the last call (tasks is
    // replaced); each is handed over once, for the transfer log.
    void takeDone(std::vector<TaskView>& tasks);
    // The peers whose connections the engine lost (peer_ids is replaced).
    void disconnectedPeers(std::vector<uint64_t>& peer_ids);
    // The peer is back: its interrupted tasks wait again, and the engine is told.
    void resumeTasksOfPeer(uint64_t peer_id);
    // Who logs a site in anew when the engine finds that the server lost
    // its session; called on the engine's thread, it must not block.
    void setSessionRenewer(std::function<void(uint64_t peer_id)> renewer);

    // The engine's thread, on the client side: started once, stopped at the end.
    int start();
    int stop();

private:
    VardoCoreManager* m_store;
    TransferService* m_service;
};
