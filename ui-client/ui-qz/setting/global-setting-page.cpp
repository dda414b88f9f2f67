/*
 * Builds the settings window and keeps its list of saved connections and its form in step. Rows
 * come from SystemDB through reloadConnections, and a change of current row goes through
 * slotSelectionChanged. That slot asks checkLeave before the form is refilled and, when refused,
 * restores the old row through slotGoBack. A login from the form is sent through GlobalConnecter,
 * and m_pending with m_pending_request are held until a matching sigAddSiteDone arrives. A failure
 * goes to the error mask, whose retry comes back through slotMaskDone; m_last_select_item is the
 * row to return to and is cleared whenever its item may be deleted.
 */
#include "global-setting-page.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "connection-list-widget.h"
#include "connection-setting-widget.h"
#include "dpi_info.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "language-setting-page.h"
#include "login-error-mask.h"
#include "login-utils.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "str_table.h"
#include "style_manager.h"
#include "system-db.h"
#include "vexo_icon_button.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

namespace {
int px(int pixels)
{
    // Scales a size by the display's DPI factor and truncates: 42 at a factor of 1.5 gives 63, and
    // at 1.25 gives 52 (52.5 cut down).
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}
}  // namespace

GlobalSettingPage::GlobalSettingPage(QWidget* parent) : QWidget(parent)
{
    m_error_mask = new LoginErrorMask(this);
    // The mask reports the end of its handling here, and a retry goes out again through
    // slotMaskDone.
    connect(m_error_mask, &LoginErrorMask::sigMaskDone, this, &GlobalSettingPage::slotMaskDone);
    setWindowTitle(StrTable::LoadStr(StrTable::window_title_setting));
    setWindowIcon(QIcon(getGlobalImage("app_img", ImageManager::IT_NORMAL)));
    initialize();
    reloadConnections();
    // Selecting row 0 fires currentItemChanged with no previous item, so no question is asked and
    // the form is filled from that row. With no saved connection, a blank row is added and made
    // current instead.
    if (m_xr_list_widget->count() == 0)
        addEmptyConnection();
    else
        m_xr_list_widget->setCurrentRow(0);
}

GlobalSettingPage::~GlobalSettingPage()
{
    // The language page is created without a parent, so no Qt parent frees it; deleting a null
    // pointer does nothing when it was never opened.
    delete m_language_page;
}

void GlobalSettingPage::setXRButtonStyle(VexoIconButton* button)
{
    button->setStyleSheet(getStyleSheet("xr_button", false));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The buttons share the width under the list and keep one fixed height.
    button->setFixedHeight(px(42));
}

void GlobalSettingPage::initialize()
{
    setFixedSize(px(680), px(478));
    QPalette pal = palette();
    pal.setBrush(backgroundRole(), QBrush(QColor(QStringLiteral("white"))));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Application modal: while this window is open, the rest of the application takes no input.
    setWindowModality(Qt::ApplicationModal);

    m_xr_list_widget = new ConnectionListWidget;
    m_xr_list_widget->setFocusPolicy(Qt::NoFocus);
    m_xr_list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_xr_list_widget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_xr_list_widget->setStyleSheet(getStyleSheet("setting_xr_list_widget", false) +
                                    getStyleSheet("component.scrollbar", false));
    m_shadow = new QLabel;
    m_shadow->setStyleSheet(getStyleSheet("side_shadow", false));
    m_shadow->setFixedWidth(px(4));
    m_add_btn = new VexoIconButton("bt_st_add");
    m_del_btn = new VexoIconButton("bt_st_remove");
    m_setting_btn = new VexoIconButton("bt_st_settings");
    for (VexoIconButton* button : {m_add_btn, m_del_btn, m_setting_btn})
        setXRButtonStyle(button);
    // Pictures alone do not say what they do: each says it when hovered.
    m_add_btn->setToolTip(StrTable::LoadStr(StrTable::wizard_login_title));
    m_del_btn->setToolTip(StrTable::LoadStr(StrTable::action_remove));
    m_setting_btn->setToolTip(StrTable::LoadStr(StrTable::setting_language_title));
    // Created without a parent; adding it to m_main_h_layout below makes this window its parent.
    m_connection_setting_widget = new ConnectionSettingWidget(nullptr);

    m_top_border_v_layout = new QVBoxLayout(this);
    m_top_border_v_layout->setContentsMargins(0, 0, 0, 0);
    m_top_border_v_layout->setSpacing(0);
    // The top frame goes first in the outer column, above the list and the form.
    addWindowsTopFrame(m_top_border_v_layout);
    m_main_h_layout = new QHBoxLayout;
    m_main_h_layout->setContentsMargins(0, 0, 0, 0);
    m_main_h_layout->setSpacing(0);
    m_top_border_v_layout->addLayout(m_main_h_layout);
    m_xr_v_layout = new QVBoxLayout;
    m_xr_v_layout->setContentsMargins(0, 0, 0, 0);
    m_xr_v_layout->setSpacing(0);
    m_list_h_layout = new QHBoxLayout;
    m_list_h_layout->setContentsMargins(0, 0, 0, 0);
    m_list_h_layout->setSpacing(0);
    // The list takes the spare width, and the 4 px shadow sits on its right edge.
    m_list_h_layout->addWidget(m_xr_list_widget, 1);
    m_list_h_layout->addWidget(m_shadow);
    m_btn_h_layout = new QHBoxLayout;
    m_btn_h_layout->setContentsMargins(0, 0, 0, 0);
    m_btn_h_layout->setSpacing(0);
    m_btn_h_layout->addWidget(m_add_btn);
    m_btn_h_layout->addWidget(m_del_btn);
    m_btn_h_layout->addWidget(m_setting_btn);
    // Stretch 1 lets the list take whatever height the buttons leave.
    m_xr_v_layout->addLayout(m_list_h_layout, 1);
    m_xr_v_layout->addLayout(m_btn_h_layout);
    m_main_h_layout->addLayout(m_xr_v_layout);
    m_main_h_layout->addWidget(m_connection_setting_widget);

    connect(m_xr_list_widget, &QListWidget::currentItemChanged, this, &GlobalSettingPage::slotSelectionChanged);
    connect(m_add_btn, &QAbstractButton::clicked, this, &GlobalSettingPage::slotAddClicked);
    connect(m_del_btn, &QAbstractButton::clicked, this, &GlobalSettingPage::slotDeleteClicked);
    connect(m_setting_btn, &QAbstractButton::clicked, this, &GlobalSettingPage::slotSettingClicked);
    connect(m_connection_setting_widget, &ConnectionSettingWidget::sigUpdateCurrentConnectionItem, this,
            &GlobalSettingPage::slotUpdateCurrentConnectionItem);
    connect(m_connection_setting_widget, &ConnectionSettingWidget::sigConnectNewConnection, this,
            &GlobalSettingPage::slotConnectNewConnection);
    connect(m_connection_setting_widget, &ConnectionSettingWidget::sigCloseSettingWindow, this,
            &GlobalSettingPage::slotCloseSettingWindow);
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // Signal to signal: each sigConnectSite this window emits is re-emitted by the hub.
    connect(this, &GlobalSettingPage::sigConnectSite, hub, &GlobalConnecter::sigConnectSite);
    // The hub's sigAddSiteDone reaches this window for any site, and slotAddSiteDone picks out
    // this window's own request.
    connect(hub, &GlobalConnecter::sigAddSiteDone, this, &GlobalSettingPage::slotAddSiteDone);
}

ConnectionItemWidget* GlobalSettingPage::rowWidget(int row) const
{
    QListWidgetItem* item = m_xr_list_widget->item(row);
    // Null for a row out of range. The cast relies on each row widget being a
    // ConnectionItemWidget, as addConnectionItem sets them.
    return item ? static_cast<ConnectionItemWidget*>(m_xr_list_widget->itemWidget(item)) : nullptr;
}

void GlobalSettingPage::reloadConnections()
{
    // Every row goes: the remembered one must not outlive its item.
    m_last_select_item = nullptr;
    // Items are taken from the front until none remain.
    while (m_xr_list_widget->count() > 0)
        delete m_xr_list_widget->takeItem(0);
    m_last_select_item = nullptr;
    std::list<ConnectionInfo> infos;
    // A failed database read leaves the list empty.
    if (SystemDB::listConnection(infos) < 0)
        return;
    for (const ConnectionInfo& info : infos)
        addConnectionItem(info);
}

void GlobalSettingPage::setCurrentConnection(int row)
{
    // A row outside 0..count-1 is ignored and the current row stays as it was.
    if (row >= 0 && row < m_xr_list_widget->count())
        m_xr_list_widget->setCurrentRow(row);
}

QListWidgetItem* GlobalSettingPage::addConnectionItem(const ConnectionInfo& info)
{
    // The widget has no parent until setItemWidget places it in the list.
    auto* widget = new ConnectionItemWidget(info, nullptr);
    auto* item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The row's height comes from the widget's size at creation.
    item->setSizeHint(widget->size());
    // The item is added first, because setItemWidget works on an item already in the list.
    m_xr_list_widget->addItem(item);
    m_xr_list_widget->setItemWidget(item, widget);
    return item;
}

void GlobalSettingPage::addEmptyConnection()
{
    ConnectionInfo info;
    // A blank record with password remembering off; its other fields keep ConnectionInfo's
    // defaults. Making it current loads it into the form through slotSelectionChanged.
    info.remember_password = false;
    m_xr_list_widget->setCurrentItem(addConnectionItem(info));
}

bool GlobalSettingPage::checkLeave()
{
    if (!m_connection_setting_widget->isDirty())
        return true;
    VexoMessageSheet sheet(VexoMessageSheet::Confirming, StrTable::LoadStr(StrTable::setting_changes_not_saved),
                           this);
    // The dim mask covers the whole window while the sheet is up, and exec blocks until the user
    // answers.
    VexoMask::createMask(&sheet, window(), QColor(0, 0, 0, 20));
    // Only Ok drops the changes; any other answer keeps the user where they are.
    return sheet.exec() == QMessageBox::Ok;
}

void GlobalSettingPage::slotSelectionChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (previous) {
        // The list has already moved. Undoing that is deferred to the event loop, so the change
        // now under way finishes first. The early return leaves both rows' selected looks and the
        // form as they were.
        if (!checkLeave()) {
            QTimer::singleShot(0, this, &GlobalSettingPage::slotGoBack);
            return;
        }
        if (auto* widget = static_cast<ConnectionItemWidget*>(m_xr_list_widget->itemWidget(previous)))
            widget->setSelected(false);
    }
    if (current) {
        if (auto* widget = static_cast<ConnectionItemWidget*>(m_xr_list_widget->itemWidget(current))) {
            widget->setSelected(true);
            // The form is refilled from the row's held record, which drops whatever it showed.
            m_connection_setting_widget->setConnectionInfo(widget->getConnectionInfo());
        }
        // This is remembered only after a leave was allowed, so slotGoBack returns to the last row
        // actually shown.
        m_last_select_item = current;
    }
}

void GlobalSettingPage::slotGoBack()
{
    // Only a row still in the list can be returned to.
    if (!m_last_select_item || m_xr_list_widget->row(m_last_select_item) < 0)
        return;
    // Signals are off while going back, so slotSelectionChanged does not run and ask again.
    // blockSignals returns the earlier state, which is then restored.
    const bool blocked = m_xr_list_widget->blockSignals(true);
    m_xr_list_widget->setCurrentItem(m_last_select_item);
    m_xr_list_widget->blockSignals(blocked);
}

void GlobalSettingPage::slotAddClicked()
{
    // A record with id 0 was never saved, so no second blank row is added while one is shown.
    if (m_connection_setting_widget->getConnectionId() == 0)
        return;
    if (!checkLeave())
        return;
    // The form is put back to its record before the new row becomes current, so the dropped
    // changes are not raised again.
    m_connection_setting_widget->resetInfo();
    addEmptyConnection();
}

void GlobalSettingPage::slotDeleteClicked()
{
    if (!checkLeave())
        return;
    // An id of 0 means the row was never saved; it is only taken from the list, and nothing is
    // deleted in the database.
    const uint64_t id = m_connection_setting_widget->getConnectionId();
    if (id != 0) {
        // A refused delete keeps the row; sites on a deleted row lose its
        // id, so that a later row taking the id is not pushed into them.
        if (SystemDB::deleteConnection(id) != 0)
            return;
        SiteInfoManager::getInstance()->forgetConnectionId(id);
    }
    // The form is put back before the row goes, because removing the current row moves the
    // selection and runs slotSelectionChanged.
    m_connection_setting_widget->resetInfo();
    // takeItem moves the current row to a neighbour, so currentItem below is the row now shown.
    QListWidgetItem* item = m_xr_list_widget->takeItem(m_xr_list_widget->currentRow());
    if (item == m_last_select_item)
        m_last_select_item = m_xr_list_widget->currentItem();
    delete item;
    // Removing the last row leaves a blank one in its place.
    if (m_xr_list_widget->count() == 0) {
        m_last_select_item = nullptr;
        addEmptyConnection();
    }
}

void GlobalSettingPage::slotSettingClicked()
{
    // Each click replaces the page with a new one, so it opens with the stored language selected.
    delete m_language_page;
    m_language_page = new LanguageSettingPage(nullptr);
    m_language_page->show();
}

void GlobalSettingPage::slotUpdateCurrentConnectionItem(ConnectionInfo info)
{
    // The list is rebuilt from the database, so every row shows what was saved.
    reloadConnections();
    // The saved row by its id: the database matched the address without
    // regard to letter case, so the text may differ from the row's.
    for (int row = 0; row < m_xr_list_widget->count(); ++row) {
        ConnectionItemWidget* widget = rowWidget(row);
        // There is no break: if two rows share the id, the later one becomes current.
        if (widget && widget->getConnectionInfo().id == info.id)
            m_xr_list_widget->setCurrentRow(row);
    }
}

void GlobalSettingPage::sendRequest(const SiteInfo& request, bool wait)
{
    // The processing sheet is made once and reused by later requests.
    if (!m_connecting_msgbox) {
        m_connecting_msgbox =
            new VexoMessageSheet(VexoMessageSheet::Processing, StrTable::LoadStr(StrTable::wizard_connecting), this);
        VexoMask::createMask(m_connecting_msgbox, window(), QColor(0, 0, 0, 20));
    }
    // Held until slotAddSiteDone sees the matching site.
    m_pending = true;
    m_pending_request = request;
    emit sigConnectSite(request);
    // When wait is set, this blocks in exec until slotAddSiteDone quits the sheet. Otherwise the
    // sheet shows and this returns at once, as after the error mask's retry.
    if (wait)
        m_connecting_msgbox->exec();
    else
        m_connecting_msgbox->showSheet();
}

void GlobalSettingPage::slotConnectNewConnection(ConnectionInfo info, bool)
{
    // A click while a login is under way is dropped, so only one request is matched at a time.
    if (m_pending)
        return;
    SiteInfo request = siteInfoFromConnection(info);
    SitePasswords::handWith(request, QString::fromStdString(info.password));
    sendRequest(request, true);
}

void GlobalSettingPage::slotAddSiteDone(uint64_t id)
{
    // Only the end of this window's own login concerns it.
    if (isHidden() || !m_pending)
        return;
    SiteInfo site;
    // A peer id with no known site is ignored, and the wait goes on.
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(id, site))
        return;
    // A site counts as this window's when its domain, user name and control port all equal the
    // request's. The same host on another port, for example, is ignored.
    if (site.domain_name != m_pending_request.domain_name || site.user_name != m_pending_request.user_name ||
        site.control_port != m_pending_request.control_port)
        return;
    // The wait ends on success and on failure alike; a retry sets it again in sendRequest.
    m_pending = false;
    if (m_connecting_msgbox)
        m_connecting_msgbox->quit();
    if (site.site_error != SITE_ERROR_OK) {
        // On failure the window stays open and the mask takes over; its retry choice comes back
        // through slotMaskDone.
        m_error_mask->handleLoginError(site);
        return;
    }
    // On success the top-level window closes, which still goes through closeEvent and checkLeave.
    window()->close();
}

void GlobalSettingPage::slotMaskDone(bool should_reconnect)
{
    if (!should_reconnect)
        return;
    // The retry uses the details corrected on the mask and does not block.
    sendRequest(m_error_mask->getNewInfo(), false);
}

void GlobalSettingPage::slotCloseSettingWindow()
{
    close();
}

void GlobalSettingPage::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, which asks about unsaved changes in closeEvent; the key is still
    // passed on to QWidget.
    if (event->key() == Qt::Key_Escape)
        close();
    QWidget::keyPressEvent(event);
}

void GlobalSettingPage::closeEvent(QCloseEvent* event)
{
    // A refused question leaves the window open with its edits.
    if (checkLeave())
        QWidget::closeEvent(event);
    else
        event->ignore();
}
