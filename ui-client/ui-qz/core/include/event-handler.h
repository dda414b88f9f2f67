#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "event.h"
#include "new-task.h"
#include "site-file-info.h"
#include "site-path.h"

class ConnectionWatch;
class LocalSiteHelper;
class RemoteSiteHelper;
class SiteHelper;
struct UploadSource;

// A worker's state as its control channel keeps it.
enum EventHandlerState {
    HANDLER_STATE_CONNECTING = 0,
    HANDLER_STATE_IDLE = 1,
    HANDLER_STATE_BUSY = 2,
    HANDLER_STATE_QUIT = 3,
    HANDLER_STATE_ERROR = 4,
    HANDLER_STATE_MAX = 5,
};

// The worker of one site: runs events from the event table on its own thread
// with its own server connection, reports its state after each job and feeds
// the transfer engine with upload and download tasks.
class EventHandler : public QObject {
    Q_OBJECT
public:
    // Deepest folder level a transfer walk enters; a server that lists a
    // folder inside itself would otherwise be walked without end.
    static const int kMaxWalkDepth = 64;

    EventHandler(uint64_t peer_id, int* abort_flag, QObject* parent);
    ~EventHandler() override;

    // Logs in (called once, from the channel's thread); reports IDLE or QUIT.
    void auth();
    // This computer's helper for 0, the remote one for this site's peer,
    // null for any other peer.
    SiteHelper* getHelper(uint64_t peer_id);

    int handleList(const Event& event);
    int handleMkdir(const Event& event);
    int handleRename(const Event& event);
    int handleRemove(const Event& event);
    int handleCopy(const Event& event);
    int handleSetUdp(const Event& event);
    // Each item of the event (a drop or paste carries many) is walked in
    // turn. 0 when every source was walked whole; else the failure of the
    // first item whose top could not be listed or read, a sub-folder could
    // not be listed, or an entry was refused (a name leaving its folder, a
    // walk too deep), whose name the event's status keeps.
    int handleUpload(const Event& event);
    int handleDownload(const Event& event);
    // After handleUpload or handleDownload: hands over the tasks left and
    // returns the transfer's result, ERROR_CHANNEL_IO (naming the item where
    // it stopped) for a walk the abort flag cut short or whose last tasks it
    // kept from the engine.
    int endTransferWalk(const Event& event, int result);
    // Hands the collected tasks to the task store and wakes the engine, at
    // most once per second unless forced; nothing once the abort flag is up.
    void notifyNew(bool force);
    void emitStateChangeWithTranslatedState(const int& result);
    // The last event this worker came to (0: none), run or found removed.
    // Its channel reads it only once the worker's thread has ended.
    uint32_t startedEvent() const { return m_started_event; }

signals:
    void sigEventHandlerStateChanged(int state);
    void sigUpdatePath(const uint64_t& peer_id, const SiteFolder& folder, const SiteFileList& file_infos);
    void sigHandleEventDone(unsigned int id);
    void sigSendClosePeerDone();
    // The idle control connection turned readable: the server has most
    // likely ended it. The channel decides what to check.
    void sigConnectionNeedsCheck();
    // A session check ended; answered false: it got no word from the
    // server (its login failed or was cut before the answer). Emitted
    // before the worker's state.
    void sigSessionCheckDone(bool answered);

public slots:
    void slotHandleEvent(unsigned int id);
    void slotHeartBeat();
    // Whether the server still holds the session, and a new one if it lost
    // it (see RemoteSiteHelper::confirmOrRenewSession).
    void slotAskServerForSession();
    void slotSendClosePeer();
    // Watches the idle connection for the server's end (worker thread).
    void slotWatchConnection();
    // Ends the watch before the worker's thread ends (on that thread).
    void slotStopWatching();

private:
    // Runs `walk` on a one-item copy of the event for each of its items,
    // until the abort flag is raised.
    int walkEachItem(const Event& event, const std::function<int(const Event&)>& walk);
    int walkDownload(const Event& event, int depth);
    int walkUpload(const Event& event, int depth);
    // Queues the upload of one item that is not a folder: a task for a file
    // (a link's target read in its place), a failed task with its reason for
    // anything else. 0, or a failure code for a failed item.
    int queueUploadFile(uint64_t peer_id, const UploadSource& source, const std::string& from, const std::string& to);
    // The steps of walkUpload: the one item that is not a folder (its source
    // looked up), the server's folders down to the walk's, and one entry of
    // a folder's listing, a sub-folder walked in turn.
    int queueUploadItem(uint64_t peer_id, const UploadSource& source, const std::string& source_base,
                        const std::string& dest_base);
    void makeUploadFolders(SiteHelper& destination, const std::string& dest_base);
    int walkUploadEntry(const Event& event, const SiteFileInfo& entry, const std::string& source_base,
                        const std::string& dest_base, int depth);
    bool aborted() const;
    // The name a failed copy or move of `event` was aimed at, when an item of
    // that name is already in the destination folder; empty otherwise.
    std::string existingTargetName(const Event& event, int result);
    // Emits the state; an idle worker watches its connection meanwhile.
    void reportState(int state);

    uint64_t m_peer_id;
    uint32_t m_started_event = 0;  // written on the worker's thread only
    RemoteSiteHelper* m_remote_helper;
    LocalSiteHelper* m_local_helper;
    ConnectionWatch* m_watch;  // a child: lives on the worker's thread
    uint32_t m_last_notify_time;  // monotonic second of the last hand-over; 0 none
    std::vector<NewTask> m_new_tasks;
    int* m_abort_flag;
    // The server folders of the running upload walk, outermost first, and
    // those already made, so an empty folder listed before its parent's
    // files still lands inside an existing parent.
    std::vector<std::string> m_upload_chain;
    // The names the last copy failed for, in order.
    std::vector<std::string> m_failed_copies;
    std::set<std::string> m_made_remote;
    // The first item of the running transfer that failed; "" none.
    std::string m_failed_item;
    // The abort flag stopped the running transfer walk, inside m_cut_item
    // or before it ("" when it stopped at no item).
    bool m_walk_cut = false;
    std::string m_cut_item;
    // The real local folders the upload walk is inside, outermost first: a
    // link leading back to one of them is not followed.
    std::vector<std::string> m_upload_real_chain;
};

// A listing entry's name that stays inside its folder when joined to it.
bool isSafeEntryName(const std::string& name);

// A local name a server can store as one item: a safe name without "\",
// which a server reads as a separator (it would make a folder of the part
// before it). On the computer "\" is an ordinary character.
bool isServerEntryName(const std::string& name);
