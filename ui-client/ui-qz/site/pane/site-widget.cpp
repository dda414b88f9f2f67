/*
 * Builds one site's pane, with path bars, filter and sort controls, a folder tree and a detail
 * view, and wires it both to the global hub and to a connecter owned by the pane. Folder requests
 * become list events: they are pushed to the event manager and announced on the hub. Listings that
 * come back through the hub fill the folder cache in SiteData, and the views are then told to
 * redraw from it. Finished events also arrive by id through the hub; those this pane triggered are
 * dispatched by type to the handlers and then removed from the manager. The constructor creates
 * the data, the connecter and the children in order, and the destructor tears them down in a fixed
 * order.
 */
#include "site-widget.h"

#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

#include "dpi_info.h"
#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "login-error-mask.h"
#include "pending-logins.h"
#include "image_manager.h"
#include "protocol/proto-ui.h"
#include "site-button-path-widget.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-filter-menu.h"
#include "site-pane-entries.h"
#include "site-sort-menu.h"
#include "site-stack-path-widget.h"
#include "site-tree-widget.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo_filter_bar.h"
#include "vexo_icon_button.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

namespace {
// Multiplies by the screen's DPI factor and truncates toward zero; for example, 212 at a factor of
// 1.5 gives 318.
int scaled(int pixels)
{
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}
}  // namespace

SiteWidget::SiteWidget(uint64_t peer_id, uint64_t connection_id, const QString& site_name, QWidget* parent)
    : QWidget(parent), m_reconnect_timer(nullptr)
{
    // Registering these types lets signals that carry them travel over queued connections.
    registerHubMetaTypes();
    qRegisterMetaType<SiteSelectedInfo>("SiteSelectedInfo");
    qRegisterMetaType<SiteItemInfo>("SiteItemInfo");

    // Every pane is connected to the same hub, so each slot below must pick out its own peer id or
    // its own selection before acting.
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(hub, &GlobalConnecter::sigUpdatePath, this, &SiteWidget::slotUpdatePath);
    connect(hub, &GlobalConnecter::sigHandleEventDoneUpdateUI, this, &SiteWidget::slotHandleEventDoneUpdateUI);
    connect(hub, &GlobalConnecter::sigRefreshPeerPage, this, &SiteWidget::slotRefreshPeerPage);
    connect(hub, &GlobalConnecter::sigActionClicked, this, &SiteWidget::slotActionClicked);
    connect(this, &SiteWidget::sigConnectSite, hub, &GlobalConnecter::sigConnectSite);
    connect(this, &SiteWidget::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    connect(this, &SiteWidget::sigTransferTaskAdded, hub, &GlobalConnecter::sigTransferTaskAdded);

    // The data and the connecter must exist before initialize, because every path widget and view
    // takes pointers to both.
    m_data = new SiteData;
    m_data->m_peer_id = peer_id;
    m_data->m_connection_id = connection_id;
    m_data->m_site_name = site_name;

    m_connecter = new SiteConnecter;
    SiteConnecter* own = m_connecter;
    connect(this, &SiteWidget::sigUpdateCutStatus, own, &SiteConnecter::sigUpdateCutStatus);
    connect(this, &SiteWidget::sigQueryPathDone, own, &SiteConnecter::sigQueryPathDone);
    connect(this, &SiteWidget::sigUpdateCurrentPath, own, &SiteConnecter::sigUpdateCurrentPath);
    connect(this, &SiteWidget::sigAssignEventId, own, &SiteConnecter::sigAssignEventId);
    connect(this, &SiteWidget::sigClearItemEventId, own, &SiteConnecter::sigClearItemEventId);
    connect(this, &SiteWidget::sigRemoveItemWithEventId, own, &SiteConnecter::sigRemoveItemWithEventId);
    connect(this, &SiteWidget::sigStartMkdir, own, &SiteConnecter::sigStartMkdir);
    connect(this, &SiteWidget::sigStartRename, own, &SiteConnecter::sigStartRename);
    connect(this, &SiteWidget::sigUpdateSubTreePaths, own, &SiteConnecter::sigUpdateSubTreePaths);
    connect(this, &SiteWidget::sigFocusTableItem, own, &SiteConnecter::sigFocusTableItem);
    connect(this, &SiteWidget::sigFocusListItem, own, &SiteConnecter::sigFocusListItem);
    connect(this, &SiteWidget::sigUpdateItem, own, &SiteConnecter::sigUpdateItem);
    connect(this, &SiteWidget::sigChangeSiteName, own, &SiteConnecter::sigChangeSiteName);
    connect(this, &SiteWidget::sigCloseSite, hub, &GlobalConnecter::sigCloseSite);
    connect(this, &SiteWidget::sigResumeDisconnectedJobs, hub, &GlobalConnecter::sigResumeDisconnectedJobs);
    connect(this, &SiteWidget::sigQueryPath, own, &SiteConnecter::sigQueryPath);

    // Together with the forward connection above, the pane's own sigQueryPath loops back here as a
    // listing; the bool it carries is dropped.
    connect(own, &SiteConnecter::sigQueryPath, this, [this](SiteFolder folder, bool) { slotQueryPath(folder); });
    connect(own, &SiteConnecter::sigCurrentPathChanged, this, &SiteWidget::slotCurrentPathChanged);
    connect(own, &SiteConnecter::sigSelectionChanged, this, &SiteWidget::slotSelectionChanged);
    connect(own, &SiteConnecter::sigMkdirDone, this, &SiteWidget::slotMkdirDone);
    connect(own, &SiteConnecter::sigRenameDone, this, &SiteWidget::slotRenameDone);
    connect(own, &SiteConnecter::sigSortChosen, this, [this](int column, bool ascending) {
        m_data->m_filter.sort_column = column;
        m_data->m_filter.sort_asc = ascending;
        slotSortInfoChanged();
    });
    // Keeps the rows the detail view chose for a folder, replacing any rows stored for that folder
    // before.
    connect(own, &SiteConnecter::sigPageRowsChosen, this,
            [this](SiteFolder folder, SiteFileList rows) { m_data->m_filtered_files[folder] = std::move(rows); });

    // Each tick of this timer drives one step of the reconnect countdown in slotAutoRetry.
    connect(&m_reconnect_timer, &QTimer::timeout, this, &SiteWidget::slotAutoRetry);

    initialize();

    m_waiting_refresh = false;
    m_reconnecting_state = RS_NONE;
    m_reconnect_countdown = 10;
    m_error_msgbox = nullptr;
    m_connecting_msgbox = nullptr;

    // When the user leaves the error mask, slotMaskDone either logs in with the mask's new site
    // info or shows the disconnected sheet again.
    m_error_mask = new LoginErrorMask(this);
    connect(m_error_mask, &LoginErrorMask::sigMaskDone, this, &SiteWidget::slotMaskDone);
}

SiteWidget::~SiteWidget()
{
    // The timer stops first, so no countdown tick reaches a pane that is half torn down, and this
    // peer loses its pending-login mark.
    m_reconnect_timer.stop();
    PendingLogins::set(m_data->m_peer_id, false);
    // The views hold the hub, the state and the menus: they go first, while
    // everything they point at still stands (an open editor or a selection
    // may still report to the hub as it closes).
    delete m_tree;
    m_tree = nullptr;
    delete m_detail;
    m_detail = nullptr;
    delete m_stack_path;
    m_stack_path = nullptr;
    delete m_button_path;
    m_button_path = nullptr;
    delete m_filter_bar;  // and with it the filter menu it took
    m_filter_bar = nullptr;
    m_filter_menu = nullptr;
    delete m_sort_button;
    m_sort_button = nullptr;
    delete m_sort_menu;
    m_sort_menu = nullptr;
    delete m_error_mask;
    m_error_mask = nullptr;
    delete m_context_menu;
    m_context_menu = nullptr;
    // The connecter and the data go last, because every view deleted above held pointers to them.
    delete m_connecter;
    m_connecter = nullptr;
    delete m_data;
    m_data = nullptr;
}

void SiteWidget::initialize()
{
    // These widgets start without a parent; adding them to the layouts below makes them children
    // of the pane.
    m_stack_path = new SiteStackPathWidget(m_connecter, m_data, nullptr);
    bindHistoryKeys();
    m_button_path = new SiteButtonPathWidget(m_connecter, m_data, nullptr);

    m_filter_bar = new VexoFilterBar(nullptr);
    m_filter_bar->setFixedWidth(scaled(212));
    m_filter_menu = new SiteFilterMenu(&m_data->m_filter, nullptr);
    m_filter_bar->setMenu(m_filter_menu);
    connect(m_filter_bar, &VexoFilterBar::sigKeywordChanged, this, &SiteWidget::slotKeywordChanged);
    connect(m_filter_menu, &SiteFilterMenu::sigFileFilterChanged, this, &SiteWidget::slotFileFilterChanged);

    // The pane starts in list view; slotViewButtonClicked flips this flag and tells the views
    // through sigChangeView.
    m_is_table_view = false;
    m_view_button = new VexoIconButton(QStringLiteral("bt_listview"));
    m_view_button->setStyleSheet(getStyleSheet("border_icon_button", false));
    m_view_button->setToolTip(StrTable::LoadStr(StrTable::tooltip_display) + QChar(0x00A0));
    m_view_button->setFixedSize(scaled(32), scaled(28));
    connect(m_view_button, &VexoIconButton::clicked, this, &SiteWidget::slotViewButtonClicked);
    connect(this, &SiteWidget::sigChangeView, m_connecter, &SiteConnecter::sigChangeView);

    m_sort_button = new VexoIconButton(QStringLiteral("bt_sort"));
    m_sort_button->setStyleSheet(getStyleSheet("border_icon_button", false));
    m_sort_button->setToolTip(StrTable::LoadStr(StrTable::tooltip_sort) + QChar(0x00A0));
    m_sort_button->setFixedSize(scaled(32), scaled(28));
    m_sort_menu = new SiteSortMenu(&m_data->m_filter, nullptr);
    connect(m_sort_menu, &SiteSortMenu::sigSortInfoChanged, this, &SiteWidget::slotSortInfoChanged);
    m_sort_button->setMenu(m_sort_menu);

    m_context_menu = new SiteContextMenu();
    // The tree and the detail view share one context menu.
    m_tree = new SiteTreeWidget(m_connecter, m_data, m_context_menu, nullptr);
    m_detail = new SiteDetailWidget(m_connecter, m_data, m_context_menu, nullptr);

    m_path_h_layout = new QHBoxLayout;
    m_path_h_layout->setSpacing(scaled(8));
    m_path_h_layout->setContentsMargins(0, 0, 0, 0);
    m_path_h_layout->addWidget(m_stack_path);
    m_path_h_layout->addWidget(m_button_path);
    m_path_h_layout->addWidget(m_filter_bar);
    m_path_h_layout->addWidget(m_view_button);
    m_path_h_layout->addWidget(m_sort_button);

    m_shadow = new QLabel;
    m_shadow->setStyleSheet(getStyleSheet("side_shadow", false));
    m_shadow->setFixedWidth(scaled(4));

    m_file_h_layout = new QHBoxLayout;
    m_file_h_layout->setSpacing(0);
    m_file_h_layout->setContentsMargins(0, 0, 0, 0);
    m_tree->setFixedWidth(scaled(236));
    m_file_h_layout->addWidget(m_tree);
    m_file_h_layout->addWidget(m_shadow);
    m_file_h_layout->addWidget(m_detail);

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(scaled(8));
    m_main_v_layout->setContentsMargins(scaled(12), 0, scaled(12), 0);
    m_main_v_layout->addLayout(m_path_h_layout);
    m_main_v_layout->addLayout(m_file_h_layout);

    // The first listing is of a default-constructed folder, pushed as soon as the views exist.
    listNode(SiteFolder());
}

void SiteWidget::bindHistoryKeys()
{
    // As in every file manager: Backspace and Alt+Left go back, Alt+Right
    // forward, from anywhere in the pane but a text field, which keeps
    // its keys (a line edit takes Backspace before any shortcut does).
    const auto bind = [this](const QKeySequence& key, bool forward) {
        // The shortcut belongs to this pane and its children, so each open pane keeps its own
        // history keys without clashing with the others.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, forward] {
            // Focus is checked when the key fires, not when it is bound, so moving into a text
            // field later still hands it the key.
            QWidget* focus = QApplication::focusWidget();
            if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                qobject_cast<QPlainTextEdit*>(focus))
                return;
            if (forward)
                m_stack_path->slotNextButtonClicked();
            else
                m_stack_path->slotPrevButtonClicked();
        });
    };
    bind(QKeySequence(Qt::Key_Backspace), false);
    // The back and forward sequences come from the stack path widget, which also owns the history
    // they move through.
    bind(SiteStackPathWidget::backKey(), false);
    bind(SiteStackPathWidget::forwardKey(), true);
}

uint64_t SiteWidget::peerId() const
{
    return m_data->m_peer_id;
}

void SiteWidget::updateSiteName(const QString& name)
{
    m_data->m_site_name = name;
    emit sigChangeSiteName();
}

QPoint SiteWidget::getCentralPoint() const
{
    // Gives the centre of the detail view in the pane's own coordinates.
    return m_detail->mapTo(this, m_detail->rect().center());
}

void SiteWidget::setNewPeerId(uint64_t peer_id)
{
    // A pending login's mark moves with the pane.
    PendingLogins::set(m_data->m_peer_id, false);
    m_data->m_peer_id = peer_id;
    // The new id is marked pending only while an automatic retry is counting down.
    PendingLogins::set(peer_id, m_reconnecting_state == RS_AUTO_RETRY);
}

uint SiteWidget::pushEvent(const Event& event)
{
    // The id the manager returns is what callers announce with sigEventAdded and, for edits,
    // sigAssignEventId.
    return EventManager::getInstance()->pushEvent(event);
}

void SiteWidget::listNode(const SiteFolder& folder)
{
    Event event;
    EventGenerator().createEventFromList(event, m_data->m_peer_id, folder);
    emit sigEventAdded(pushEvent(event));
}

void SiteWidget::slotQueryPath(SiteFolder folder)
{
    listNode(folder);
}

void SiteWidget::slotUpdatePath(uint64_t peer_id, SiteFolder folder, SiteFileList file_infos)
{
    // Listings for other sites also come through the hub; only this pane's peer is taken.
    if (peer_id != m_data->m_peer_id)
        return;
    // The server is not trusted: its names become paths here and on the computer.
    dropUnusableEntries(file_infos, folder);
    // The folder's whole cached list is replaced, not merged, and then the views are told to
    // redraw it.
    m_data->m_file_cache[folder] = std::move(file_infos);
    emit sigQueryPathDone(folder);
}

void SiteWidget::slotCurrentPathChanged(SiteFolder folder)
{
    // Choosing the folder already shown keeps the current filter; a new folder clears the keyword,
    // the filter conditions and the filter bar.
    if (folder == m_data->m_current_path)
        return;
    m_data->m_current_path = folder;
    m_data->m_filter.resetFilter();
    m_filter_bar->setText(QString());
    m_filter_bar->setMenuActive(false);
    emit sigUpdateCurrentPath(folder);
}

void SiteWidget::slotSelectionChanged(SiteSelectedInfo info)
{
    UserActionCache::getInstance()->updateSelectedInfo(m_data->m_peer_id, info);
}

void SiteWidget::slotKeywordChanged(QString keyword)
{
    m_data->m_filter.keyword = keyword;
    // Each change to the keyword, filter or sort sends the detail view back to its first page.
    m_detail->resetPage();
}

void SiteWidget::slotFileFilterChanged()
{
    m_filter_bar->setText(m_data->m_filter.keyword);
    m_filter_bar->setMenuActive(m_data->m_filter.hasConditions());
    m_detail->resetPage();
}

void SiteWidget::slotSortInfoChanged()
{
    m_detail->resetPage();
}

void SiteWidget::slotRefreshPeerPage(uint64_t peer_id)
{
    // Refreshes are coalesced: the first request from a visible pane schedules one listing a
    // second later, and further requests during that second are dropped. For example, three copies
    // that finish within the second give a single listing.
    if (!isVisible() || peer_id != m_data->m_peer_id || m_waiting_refresh)
        return;
    m_waiting_refresh = true;
    QTimer::singleShot(1000, this, &SiteWidget::slotDoRefresh);
}

void SiteWidget::slotDoRefresh()
{
    // The flag is cleared before the listing, so the next request can schedule again.
    m_waiting_refresh = false;
    listNode(m_data->m_current_path);
}

void SiteWidget::slotHandleEventDoneUpdateUI(uint id)
{
    Event event;
    // Only events this pane triggered are handled here; events from other panes are left in the
    // manager for them.
    if (EventManager::getInstance()->getEvent(id, event) < 0 || event.trigger_peer != m_data->m_peer_id)
        return;
    switch (event.type) {
    case EV_LIST:
        handleListEventDone(event);
        break;
    case EV_MKDIR:
        handleMkdirEventDone(event);
        break;
    case EV_RENAME:
        handleRenameEventDone(event);
        break;
    case EV_REMOVE:
        handleRemoveEventDone(event);
        break;
    case EV_COPY:
        handleCopyEventDone(event);
        break;
    case EV_UPLOAD:
        handleUploadEventDone(event);
        break;
    default:
        break;
    }
    // Removal comes after the handler, because every handler still reads the event's status from
    // the manager.
    EventManager::getInstance()->removeEvent(id);
}

void SiteWidget::handleListEventDone(const Event& event)
{
    // A failed listing of a folder that is not shown raises no warning.
    if (EventGenerator::listedFolder(event) != m_data->m_current_path)
        return;
    const int error = EventManager::getInstance()->getStatus(event.id).error;
    // On success there is nothing to do here, because the rows themselves arrive through
    // slotUpdatePath.
    if (error == 0)
        return;
    // A permission error gets its own text; any other non-zero error gets the general one.
    const QString text = StrTable::LoadStr(error == ProtoUI::ERROR_LIST_NODE_NO_PERM
                                               ? StrTable::error_list_node_permission
                                               : StrTable::error_list_node_general);
    showWarning(text);
}

void SiteWidget::showWarning(const QString& text)
{
    // The warning waits in a loop of its own, shown from the event loop: the
    // call that asked for it (an event's dispatcher, a key) has ended by then.
    QTimer::singleShot(0, this, [this, text] {
        // Held by a guard: closing the tab deletes the sheet with the pane.
        QPointer<VexoMessageSheet> sheet = new VexoMessageSheet(VexoMessageSheet::Warning, text, this);
        // The mask covers the whole window, not just this pane.
        VexoMask::createMask(sheet, window(), QColor(0, 0, 0, 20));
        sheet->exec();
        // If the pane closed during exec, the guard is null and deleting it does nothing.
        delete sheet.data();
    });
}

void SiteWidget::slotViewButtonClicked()
{
    // In table view the button shows the grid icon; in list view it shows the list icon.
    m_is_table_view = !m_is_table_view;
    m_view_button->setDefaultIcon(
        getGlobalImage(m_is_table_view ? "bt_gridview" : "bt_listview", ImageManager::IT_NORMAL));
    emit sigChangeView();
}

void SiteWidget::slotCloseClicked()
{
    // Resetting the state also clears the peer's pending-login mark before the hub is asked to
    // close the site.
    setReconnectingState(RS_NONE);
    emit sigCloseSite(m_data->m_peer_id);
}
