#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "new-task.h"
#include "task-view.h"

class PObject;
class TaskNotices;
class TransferService;
class VardoCoreManager;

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

// What the windows may ask of the transfer engine: tasks go in as NewTasks
// and come out as TaskViews, and the user's actions go in by resume id. The
// engine's peers, sessions, seeds and its start and stop are the core's
// (EngineControl, not on a window's include path), and any write of a
// stored task stays behind the engine. Handed out by ClientCoreManager; may
// be called from any thread but the engine's own.
class TaskFront {
public:
    TaskFront(VardoCoreManager* store, TransferService* service);
    // With tell in place of the service's notice of an ask (tests).
    TaskFront(VardoCoreManager* store, TransferService* service, std::function<int(uint64_t resume_id)> tell);
    ~TaskFront();
    TaskFront(const TaskFront&) = delete;
    TaskFront& operator=(const TaskFront&) = delete;

    // Queues the tasks at the back of the list (the engine learns of them
    // from the core's notifyNew).
    void add(const std::vector<NewTask>& tasks);
    // Replaces tasks with the page; the totals count every match.
    TaskTotals page(const TaskPage& page, std::vector<TaskView>& tasks);
    // The tasks of these peers (every peer when empty), without a copy of one.
    int count(const std::vector<uint64_t>& peer_ids = {});
    // The user asks for a start, a pause or a clear of the task; false when
    // the task is no longer listed. The store holds the ask when this
    // returns; the engine is told from a thread of the front's own, so the
    // caller never waits on the engine's command port.
    bool ask(uint64_t resume_id, TaskView::Asked action);
    // Moves the tasks one step, or to the end, up or down the list.
    bool movePriority(const std::vector<uint64_t>& resume_ids, bool up, bool most);
    // Hands over the tasks that ended since the last call (tasks is replaced).
    void takeDone(std::vector<TaskView>& tasks);

    // The diagnostic window's dumps of the task store and of the service
    // (out is replaced; the service's is awaited).
    void debugStore(PObject& out);
    void debugService(PObject& out);

private:
    VardoCoreManager* m_store;
    TransferService* m_service;
    std::unique_ptr<TaskNotices> m_notices;
};
