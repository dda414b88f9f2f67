#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "event.h"
#include "site-file-info.h"
#include "site-info.h"
#include "site-item-info.h"
#include "site-path.h"
#include "user-action-cache.h"

class LoginErrorMask;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SiteButtonPathWidget;
class SiteConnecter;
class SiteContextMenu;
class SiteDetailWidget;
class SiteFilterMenu;
class SiteSortMenu;
class SiteStackPathWidget;
class SiteTreeWidget;
class VexoFilterBar;
class VexoIconButton;
class VexoInputSheet;
class VexoMessageSheet;
struct SiteData;

// The pane of one site (a server, or the computer as peer 0): path bars,
// filter and sort, folder tree and detail view over one folder cache. It
// turns listings and file actions into events, brings its views up to date
// when they finish and shows the site's connection state. GUI thread only.
class SiteWidget : public QWidget {
    Q_OBJECT
public:
    enum MaskState {
        MASK_NONE = 0,
        MASK_DISCONNECTED = 1,
        MASK_CONNECTING = 2,
    };
    enum ReconnectingState {
        RS_NONE = 0,
        RS_AUTO_RETRY = 1,       // counting down to an automatic login
        RS_WAIT_USER_ACTION = 2  // the login error handler owns the screen
    };

    SiteWidget(uint64_t peer_id, uint64_t connection_id, const QString& site_name, QWidget* parent = nullptr);
    ~SiteWidget() override;

    void updateSiteName(const QString& name);
    // The centre of the detail view in the pane's coordinates.
    QPoint getCentralPoint() const;
    // The pane answers to this peer's events and listings from now on.
    void setNewPeerId(uint64_t peer_id);

    // The site was reported lost; `reconnect` allows the automatic retry.
    void handleDisconnected(bool reconnect);
    // A login of this peer ended; true when the site is connected again.
    bool handleReconnectDone(SiteInfo info);
    void handleResumeDisconnectedJobsDone();
    // A password the user typed in the tab of `peer_id` logged that site in.
    // When it is this site's account too, the core has it for this site as
    // well: a prompt for a password the server refused goes, and the site
    // logs in with the accepted one.
    void handleAccountPasswordAccepted(uint64_t peer_id);
    // Logs in again with the stored site record and the saved connection.
    void reconnectSite();

    uint64_t peerId() const;
    SiteData* data() const { return m_data; }
    SiteConnecter* connecter() const { return m_connecter; }
    SiteTreeWidget* tree() const { return m_tree; }
    SiteStackPathWidget* stackPath() const { return m_stack_path; }
    SiteDetailWidget* detail() const { return m_detail; }
    SiteContextMenu* contextMenu() const { return m_context_menu; }
    VexoFilterBar* filterBar() const { return m_filter_bar; }
    SiteFilterMenu* filterMenu() const { return m_filter_menu; }
    SiteSortMenu* sortMenu() const { return m_sort_menu; }
    VexoIconButton* viewButton() const { return m_view_button; }
    bool isIconView() const { return m_is_table_view; }
    ReconnectingState reconnectingState() const { return m_reconnecting_state; }
    int reconnectCountdown() const { return m_reconnect_countdown; }
    VexoMessageSheet* disconnectedSheet() const { return m_error_msgbox; }
    VexoMessageSheet* connectingSheet() const { return m_connecting_msgbox; }
    // The password prompt of the last login that needed one (may be closed).
    VexoInputSheet* passwordSheet() const { return m_password_sheet; }

    // Tests shorten the countdown's second; 0 or less restores 1000 ms.
    static void setReconnectTickForTest(int ms);

signals:
    void sigEventAdded(uint id);
    void sigTransferTaskAdded(QString name, bool is_dir, bool multi);
    void sigConnectSite(SiteInfo info);
    void sigResumeDisconnectedJobs(uint64_t peer_id);
    // A password the user typed logged this site in; the other tabs of its
    // account are told (handleAccountPasswordAccepted).
    void sigPasswordAccepted(uint64_t peer_id);
    void sigCloseSite(uint64_t peer_id);
    void sigUpdateCutStatus();
    void sigQueryPath(SiteFolder folder, bool use_cache);
    void sigQueryPathDone(SiteFolder folder);
    void sigUpdateCurrentPath(SiteFolder folder);
    void sigAssignEventId(uint id);
    void sigClearItemEventId(uint id);
    void sigRemoveItemWithEventId(uint id);
    void sigStartMkdir();
    void sigStartRename();
    void sigUpdateSubTreePaths(SiteFolder old_folder, QString new_name, SiteFolder new_folder);
    void sigFocusTableItem(QString name);
    void sigFocusListItem(QString name);
    void sigUpdateItem(SiteFolder parent, QString old_name, QString new_name);
    void sigChangeSiteName();
    void sigChangeView();

private slots:
    void slotUpdatePath(uint64_t peer_id, SiteFolder folder, SiteFileList file_infos);
    void slotActionClicked(int action);
    void slotHandleEventDoneUpdateUI(uint id);
    void slotAutoRetry();
    void slotQueryPath(SiteFolder folder);
    void slotCurrentPathChanged(SiteFolder folder);
    void slotSelectionChanged(SiteSelectedInfo info);
    void slotMkdirDone(QString new_name);
    void slotRenameDone(QString new_name);
    void slotViewButtonClicked();
    void slotKeywordChanged(QString keyword);
    void slotFileFilterChanged();
    void slotSortInfoChanged();
    void slotRefreshPeerPage(uint64_t peer_id);
    void slotDoRefresh();
    void slotConnectClicked();
    void slotCloseClicked();
    void slotMaskDone(bool should_reconnect);
    void slotPasswordAnswered(int ret);

private:
    bool applyReconnectDone(const SiteInfo& info);
    // The site's tasks wait for the automatic login while one is counted
    // down to or out (RS_AUTO_RETRY); in any other state the user acts.
    void setReconnectingState(ReconnectingState state);
    void bindHistoryKeys();
    void initialize();
    void listNode(const SiteFolder& folder);
    void handleListEventDone(const Event& event);
    // Redraws `parent` from the cache in the views' sort order; when it is
    // the folder shown, the row named `name` becomes current and in sight.
    void showCachedEntry(const SiteFolder& parent, const QString& name);
    void handleMkdirEventDone(const Event& event);
    void handleRenameEventDone(const Event& event);
    void handleRemoveEventDone(const Event& event);
    void handleCopyEventDone(const Event& event);
    // The upload's folders are on the server once its walk is done, long
    // before their files: the folder shown lists them.
    void handleUploadEventDone(const Event& event);
    void showMask(MaskState state);
    void updateDisconnectedMessage();
    void startCountdown();
    // Asks for the site's password, naming the user and the server; after a
    // refusal (`refused`) it says so. The answer logs in with it.
    void askForPassword(const SiteInfo& site, bool refused);
    // Replaces the remembered password once the server accepted the new one.
    void saveAcceptedPassword(const SiteInfo& site, const QString& password);
    // The accepted password becomes that of the account's other sites.
    void shareAcceptedPassword(const SiteInfo& site, const QString& password);

    // File actions, one per kind.
    void removeSelection(const SiteSelectedInfo& info);
    void downloadSelection(const SiteSelectedInfo& info, bool choose_folder);
    void pasteKept();
    // The last selection, when it belongs to this pane's site; false otherwise.
    bool ownSelection(SiteSelectedInfo& info) const;
    // Queues the event `make` builds from this pane's selection for a name
    // typed in a view's editor (`what` names the edit in the log).
    void queueEditedName(const char* what, const QString& name,
                         const std::function<int(Event&, const SiteSelectedInfo&)>& make);
    uint pushEvent(const Event& event);
    // A warning sheet over the pane, shown from the event loop; `text` is rich text.
    void showWarning(const QString& text);

    QVBoxLayout* m_main_v_layout = nullptr;
    QHBoxLayout* m_path_h_layout = nullptr;
    QHBoxLayout* m_file_h_layout = nullptr;
    SiteStackPathWidget* m_stack_path = nullptr;
    SiteButtonPathWidget* m_button_path = nullptr;
    VexoFilterBar* m_filter_bar = nullptr;
    SiteFilterMenu* m_filter_menu = nullptr;  // deleted by the filter bar, which takes it
    VexoIconButton* m_view_button = nullptr;
    VexoIconButton* m_sort_button = nullptr;
    SiteSortMenu* m_sort_menu = nullptr;  // owned
    SiteTreeWidget* m_tree = nullptr;
    SiteDetailWidget* m_detail = nullptr;
    SiteContextMenu* m_context_menu = nullptr;  // owned; the views borrow it
    QLabel* m_shadow = nullptr;
    SiteConnecter* m_connecter = nullptr;  // owned
    SiteData* m_data = nullptr;            // owned
    bool m_is_table_view = false;          // true while the icon list is shown
    bool m_waiting_refresh = false;
    // Written through setReconnectingState, which keeps the site's pending
    // login mark with it.
    ReconnectingState m_reconnecting_state = RS_NONE;
    QTimer m_reconnect_timer;
    int m_reconnect_countdown = 10;
    VexoMessageSheet* m_error_msgbox = nullptr;
    VexoMessageSheet* m_connecting_msgbox = nullptr;
    LoginErrorMask* m_error_mask = nullptr;
    VexoInputSheet* m_password_sheet = nullptr;
    // The password typed into the prompt: every login goes with it until
    // the server takes it (then it is saved) or refuses it. A failure that
    // says nothing of it (the server away, a forgotten session) keeps it.
    std::optional<QString> m_typed_password;
    // Another tab of the account logged in with a password the user typed,
    // which the core now keeps for this site too: the refusal the record
    // still shows was of the former password, and is not asked about.
    bool m_account_password_renewed = false;
    // A login this pane asked for and has no answer on yet. A loss reported
    // meanwhile (of the session before it; the core's two words on one
    // failed login can come in either order) waits for that answer, which
    // decides what the pane shows, and is applied after it.
    bool m_login_out = false;
    std::optional<bool> m_loss_during_login;  // its `reconnect`
};
