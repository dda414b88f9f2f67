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

// Which tasks a page holds: [offset, offset + limit) of the matching tasks
// in list order; tasks the user cleared match nothing.
struct TaskPage {
    int offset = 0;
    int limit = -1;                  // -1: no limit; 0: count only
    std::vector<uint64_t> peer_ids;  // the peers whose tasks match; empty: every peer
};

// The page's counts, over every matching task.
struct TaskTotals {
    int total = 0;
    uint64_t download_speed = 0;  // bytes per second
    uint64_t upload_speed = 0;
};

// What the windows and the application core may ask of the transfer
// engine: tasks go in as NewTasks and come out as TaskViews, the user's
// actions go in by resume id, and the peers' calls are whole steps. The
// engine's seeds and tokens, and any write of a stored task, stay behind
// it. Handed out by ClientCoreManager; may be called from any thread but
// the engine's own.
class EngineFront {
public:
    EngineFront(VardoCoreManager* store, TransferService* service);
    EngineFront(const EngineFront&) = delete;
    EngineFront& operator=(const EngineFront&) = delete;

    // Tasks.
    // Queues the tasks at the back of the list (the engine learns of them
    // from notifyNew).
    void add(const std::vector<NewTask>& tasks);
    // Replaces tasks with the page; the totals count every match.
    TaskTotals page(const TaskPage& page, std::vector<TaskView>& tasks);
    // The tasks of these peers (every peer when empty), without a copy of one.
    int count(const std::vector<uint64_t>& peer_ids = {});
    // The user asks for a start, a pause or a clear of the task, and the
    // engine is told; false when the task is no longer listed.
    bool ask(uint64_t resume_id, TaskView::Asked action);
    // Moves the tasks one step, or to the end, up or down the list.
    bool movePriority(const std::vector<uint64_t>& resume_ids, bool up, bool most);
    // Hands over the tasks that ended since the last call (tasks is replaced).
    void takeDone(std::vector<TaskView>& tasks);

    // Peers (the application core).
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
    // The engine looks for new waiting tasks of the peer.
    int notifyNew(uint64_t peer_id);
    // The peers whose connections the engine lost (peer_ids is replaced).
    void disconnectedPeers(std::vector<uint64_t>& peer_ids);
    // The peer is back: its interrupted tasks wait again, and the engine is told.
    void resumeTasksOfPeer(uint64_t peer_id);
    // Who asks the server whether it still holds a peer's session when the
    // engine finds every data connection closed before an answer, and makes
    // a new one only when the server lost it; called on the engine's
    // thread, it must not block.
    void setSessionRenewer(std::function<void(uint64_t peer_id)> renewer);
    // The server's word on the session of `seed`: held, or lost.
    void noteSessionHeld(uint64_t peer_id, uint64_t seed, bool held);
    // The login made a new session for the peer: its seed replaces the lost
    // one of `former`, its cut-off tasks wait again and the engine is told.
    // False when the engine no longer holds the peer, the peer's session is
    // no longer `former` (a login came first) or the seed is not new.
    bool renewSession(uint64_t peer_id, uint64_t former, uint64_t seed);

    // The engine's thread, on the client side: started once, stopped at the end.
    int start();
    int stop();

    // The diagnostic window's dumps of the task store and of the service
    // (out is replaced; the service's is awaited).
    void debugStore(PObject& out);
    void debugService(PObject& out);

private:
    VardoCoreManager* m_store;
    TransferService* m_service;
};
