#pragma once

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "new-task.h"
#include "task-view.h"

class FrontWorker;
class PObject;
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

// A page read for a window off its thread (TaskFront::askPage).
struct TaskPageAnswer {
    uint64_t asker = 0;   // the asker's key, as it asked
    uint64_t ticket = 0;  // the ask's number; a later ask has a higher one
    TaskPage page;        // what was asked
    TaskTotals totals;
    std::vector<TaskView> tasks;
};
Q_DECLARE_METATYPE(TaskPageAnswer)

// What the windows may ask of the transfer engine: tasks come out as
// TaskViews, and the user's actions go in by resume id. New tasks, the
// finished ones taken for the transfer log, the engine's peers, sessions,
// seeds and its start and stop are the core's (EngineControl, not on a
// window's include path), and any write of a stored task stays behind the
// engine. Handed out by ClientCoreManager; may be called from any thread but
// the engine's own. A window thread uses the verbs that return at once (ask,
// movePriority, askPage, dumpLater): reads and dumps run on the front's own
// threads, one that reads the store and one that talks to the engine, and
// their results come back as signals, queued to the asker's thread.
class TaskFront : public QObject {
    Q_OBJECT
public:
    TaskFront(VardoCoreManager* store, TransferService* service);
    // With tell in place of the service's notice of an ask (tests).
    TaskFront(VardoCoreManager* store, TransferService* service, std::function<int(uint64_t resume_id)> tell);
    ~TaskFront();
    TaskFront(const TaskFront&) = delete;
    TaskFront& operator=(const TaskFront&) = delete;

    // Reads the page on the front's store thread and returns its ticket at
    // once; sigPageRead brings the answer. asker is the caller's key (the
    // view's address): an ask of it not yet read is replaced by this one,
    // so only its latest ask is answered.
    uint64_t askPage(uint64_t asker, const TaskPage& page);
    // The tasks of these peers (every peer when empty), without a copy of one.
    // Waits on the store's lock for a count only.
    int count(const std::vector<uint64_t>& peer_ids = {});
    // The user asks for a start, a pause or a clear of the task; false when
    // the task is no longer listed. The store holds the ask when this
    // returns; the engine is told from a thread of the front's own, so the
    // caller never waits on the engine's command port.
    bool ask(uint64_t resume_id, TaskView::Asked action);
    // Moves the tasks one step, or to the end, up or down the list.
    bool movePriority(const std::vector<uint64_t>& resume_ids, bool up, bool most);

    // The diagnostic dumps, taken on the front's engine thread: store is
    // handed the task store's dump, then service the service's (awaited
    // there), each on that thread; sigDumped follows. A dump asked while
    // another waits to start replaces it.
    void dumpLater(std::function<void(const PObject& dump)> store, std::function<void(const PObject& dump)> service);

    // A test's seam: runs on the front's thread at the start of each read
    // ("page") and dump ("dump"), as a busy store or engine would hold it.
    void beforeEachJobForTest(std::function<void(const char* job)> hook);

signals:
    void sigPageRead(const TaskPageAnswer& answer);
    void sigDumped();

private:
    // Replaces tasks with the page; the totals count every match. Waits on
    // the store's lock, so it runs on the front's store thread (askPage).
    TaskTotals page(const TaskPage& page, std::vector<TaskView>& tasks);
    void jobStarts(const char* job);

    VardoCoreManager* m_store;
    TransferService* m_service;
    const std::function<int(uint64_t resume_id)> m_tell;  // the engine's notice of an ask
    std::atomic<uint64_t> m_last_ticket{0};
    std::mutex m_hook_mutex;
    std::function<void(const char*)> m_hook;  // guarded by m_hook_mutex
    // Declared last: destroyed first, so no job runs on a half-gone front.
    std::unique_ptr<FrontWorker> m_engine_thread;  // the engine's notices and the dumps
    std::unique_ptr<FrontWorker> m_store_thread;   // the windows' page reads
};
