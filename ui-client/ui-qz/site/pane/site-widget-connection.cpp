// The pane's connection states: the disconnected and connecting sheets, the
// countdown to an automatic login, and logging in again.
#include "site-widget.h"

#include <QLineEdit>
#include <QPushButton>

#include <atomic>

#include "connection-info.h"
#include "dpi_info.h"
#include "log.h"
#include "login-error-mask.h"
#include "login-failure-text.h"
#include "login-utils.h"
#include "pending-logins.h"
#include "protocol/proto-ui.h"
#include "site-data.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "str_table.h"
#include "style_manager.h"
#include "system-db.h"
#include "vexo_input_sheet.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

namespace {
const char kComponent[] = "site_pane_debug";
std::atomic<int> g_tick_ms{1000};

// The saved connection of a site; true only when a row was found.
bool savedConnectionOf(const SiteInfo& site, ConnectionInfo& connection)
{
    return SystemDB::getConnectionByAuthority(site.domain_name.toUtf8().toStdString(),
                                              site.user_name.toUtf8().toStdString(), site.control_port,
                                              connection) > 0;
}

// The server as the user typed it, with its port.
QString serverOf(const SiteInfo& site)
{
    return getAuthorityString(site, AutorityStringType(AS_ADDRESS_ONLY | AS_SHOW_DEFAULT_PORT));
}

// The site record's last login was refused for its password.
bool passwordWasRefused(const SiteInfo& site)
{
    return site.site_error == SITE_ERROR_PROTOCOL && isPasswordRefusal(site.protocol_error);
}

// One account: the same user on the same server and port.
bool sameAccount(const SiteInfo& a, const SiteInfo& b)
{
    return a.domain_name == b.domain_name && a.user_name == b.user_name && a.control_port == b.control_port;
}
}  // namespace

void SiteWidget::setReconnectTickForTest(int ms)
{
    g_tick_ms = ms > 0 ? ms : 1000;
}

void SiteWidget::setReconnectingState(ReconnectingState state)
{
    m_reconnecting_state = state;
    PendingLogins::set(m_data->m_peer_id, state == RS_AUTO_RETRY);
}

void SiteWidget::showMask(MaskState state)
{
    switch (state) {
    case MASK_DISCONNECTED:
        if (!m_error_msgbox) {
            m_error_msgbox = new VexoMessageSheet(VexoMessageSheet::Confirming,
                                                  StrTable::LoadStr(StrTable::error_disconnected) + "<br>", this);
            VexoMask::createMask(m_error_msgbox, this, QColor(255, 255, 255, 60));
            m_error_msgbox->setIcon(QPixmap());
            m_error_msgbox->setBlockWindowButton(false);
            QPushButton* login = m_error_msgbox->button(QMessageBox::Ok);
            login->setText(StrTable::LoadStr(StrTable::button_login));
            login->setStyleSheet(getStyleSheet("component.cancel_button", false));
            QPushButton* close = m_error_msgbox->button(QMessageBox::Discard);
            close->setText(StrTable::LoadStr(StrTable::button_close));
            m_error_msgbox->setFixedWidth(static_cast<int>(382 * DPIinfo::getInstance()->getDPI()));
            connect(login, &QPushButton::clicked, this, &SiteWidget::slotConnectClicked);
            connect(close, &QPushButton::clicked, this, &SiteWidget::slotCloseClicked);
        }
        updateDisconnectedMessage();
        m_error_msgbox->showSheet();
        break;
    case MASK_CONNECTING:
        if (!m_connecting_msgbox) {
            m_connecting_msgbox = new VexoMessageSheet(VexoMessageSheet::Processing,
                                                       StrTable::LoadStr(StrTable::wizard_connecting), this);
            VexoMask::createMask(m_connecting_msgbox, this, QColor(0, 0, 0, 20));
            m_connecting_msgbox->setBlockWindowButton(false);
        }
        if (m_error_msgbox)
            m_error_msgbox->quit();
        m_connecting_msgbox->showSheet();
        break;
    case MASK_NONE:
        if (m_connecting_msgbox)
            m_connecting_msgbox->quit();
        break;
    }
}

void SiteWidget::updateDisconnectedMessage()
{
    QString text = StrTable::LoadStr(StrTable::error_disconnected) + "<br>";
    SiteInfo site;
    if (SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_data->m_peer_id, site))
        text += StrTable::LoadStr(StrTable::ssl_prompt_server).arg(serverOf(site)).toHtmlEscaped() + "<br>";
    if (m_reconnecting_state == RS_AUTO_RETRY)
        text += StrTable::LoadStr(StrTable::reconnect_countdown).arg(m_reconnect_countdown);
    m_error_msgbox->setText(text);
}

void SiteWidget::startCountdown()
{
    m_reconnect_countdown = 10;
    m_reconnect_timer.start(g_tick_ms.load());
}

void SiteWidget::handleDisconnected(bool reconnect)
{
    if (m_login_out) {
        m_loss_during_login = m_loss_during_login.value_or(false) || reconnect;
        return;
    }
    if (m_reconnecting_state == RS_WAIT_USER_ACTION)
        return;
    if (reconnect && m_reconnecting_state == RS_NONE) {
        SiteInfo site;
        ConnectionInfo connection;
        if (SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_data->m_peer_id, site) &&
            savedConnectionOf(site, connection) && connection.remember_password) {
            setReconnectingState(RS_AUTO_RETRY);
            startCountdown();
            showMask(MASK_DISCONNECTED);
            return;
        }
    }
    if (m_reconnecting_state == RS_AUTO_RETRY)
        startCountdown();
    showMask(MASK_DISCONNECTED);
}

void SiteWidget::slotAutoRetry()
{
    if (m_reconnecting_state != RS_AUTO_RETRY)
        return;
    if (m_reconnect_countdown > 1) {
        --m_reconnect_countdown;
        if (m_error_msgbox)
            updateDisconnectedMessage();
        return;
    }
    m_reconnect_timer.stop();
    m_reconnect_countdown = 10;
    reconnectSite();
}

void SiteWidget::slotConnectClicked()
{
    m_reconnect_timer.stop();
    setReconnectingState(RS_NONE);
    reconnectSite();
}

void SiteWidget::reconnectSite()
{
    SiteInfo site;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_data->m_peer_id, site)) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] ../ui-qz/site/site-widget(%d): Get site info of peer %llu failed\n",
               static_cast<unsigned long long>(m_data->m_peer_id));
        handleDisconnected(true);
        return;
    }
    ConnectionInfo connection;
    if (!savedConnectionOf(site, connection)) {
        handleDisconnected(true);
        return;
    }
    if (m_typed_password) {
        SitePasswords::handWith(site, *m_typed_password);
    } else if (!connection.remember_password || (passwordWasRefused(site) && !m_account_password_renewed)) {
        // A password the server refused is not sent again: that would only
        // be refused once more, sheet after sheet.
        askForPassword(site, passwordWasRefused(site));
        return;
    }
    // With the last refusal kept: a forgotten session is the core's to
    // handle (it logs in afresh).
    site.is_reconnect = true;
    site.is_relogin = true;
    m_login_out = true;
    emit sigConnectSite(site);
    showMask(MASK_CONNECTING);
}

bool SiteWidget::handleReconnectDone(SiteInfo info)
{
    m_login_out = false;
    const std::optional<bool> loss = m_loss_during_login;
    m_loss_during_login.reset();
    const bool connected = applyReconnectDone(info);
    // A loss of the former session says nothing once the site is back.
    if (!connected && loss)
        handleDisconnected(*loss);
    return connected;
}

bool SiteWidget::applyReconnectDone(const SiteInfo& info)
{
    // A typed password waits for the server's word on it: taken, it is
    // saved; refused, it is asked for again. Any other failure (the server
    // away or silent, a forgotten session, a certificate question) says
    // nothing of it, and the next login goes with it again: the password
    // that logs the site in is the one saved.
    const std::optional<QString> typed = m_typed_password;
    if (info.site_error == SITE_ERROR_OK || passwordWasRefused(info)) {
        m_typed_password.reset();
        m_account_password_renewed = false;
    }
    if (info.site_error == SITE_ERROR_OK) {
        if (typed) {
            saveAcceptedPassword(info, *typed);
            shareAcceptedPassword(info, *typed);
        }
        // The tasks go on waiting for this login until they are resumed
        // (handleResumeDisconnectedJobsDone), not failed in between.
        m_reconnecting_state = RS_NONE;
        emit sigQueryPath(m_data->m_current_path, false);
        emit sigResumeDisconnectedJobs(m_data->m_peer_id);
        return true;
    }
    showMask(MASK_NONE);
    // A server that is away or busy is tried again by the countdown.
    if (m_reconnecting_state == RS_AUTO_RETRY && (info.protocol_error == ProtoUI::ERROR_CHANNEL_IO ||
                                                  info.protocol_error == ProtoUI::ERROR_CHANNEL_NO_ANSWER))
        return false;
    m_reconnect_timer.stop();
    setReconnectingState(RS_WAIT_USER_ACTION);
    if (info.site_error == SITE_ERROR_PROTOCOL && isPasswordRefusal(info.protocol_error)) {
        askForPassword(info, true);
        return false;
    }
    m_error_mask->handleLoginError(info);
    return false;
}

void SiteWidget::askForPassword(const SiteInfo& site, bool refused)
{
    setReconnectingState(RS_WAIT_USER_ACTION);
    showMask(MASK_NONE);
    if (m_error_msgbox)
        m_error_msgbox->quit();
    const QString user = site.user_name;
    const QString server = serverOf(site);
    const QString text = refused ? StrTable::LoadStr(StrTable::password_refused).arg(user, server)
                                 : StrTable::LoadStr(StrTable::enter_password_for).arg(user, server);
    delete m_password_sheet;
    // Plain text in a rich-text sheet: the user and server names come from outside.
    m_password_sheet = new VexoInputSheet(text.toHtmlEscaped(), this);
    VexoMask::createMask(m_password_sheet, this, QColor(0, 0, 0, 20));
    m_password_sheet->getLineEdit()->setEchoMode(QLineEdit::Password);
    if (QPushButton* ok = m_password_sheet->button(QMessageBox::Ok))
        ok->setText(StrTable::LoadStr(StrTable::button_connect));
    // In the user's language, as the answer beside it.
    if (QPushButton* cancel = m_password_sheet->button(QMessageBox::Discard))
        cancel->setText(StrTable::LoadStr(StrTable::button_cancel));
    connect(m_password_sheet, &VexoSheet::finished, this, &SiteWidget::slotPasswordAnswered);
    m_password_sheet->showSheet();
}

void SiteWidget::slotPasswordAnswered(int ret)
{
    auto* sheet = qobject_cast<VexoInputSheet*>(sender());
    if (!sheet || sheet != m_password_sheet)
        return;
    if (ret != QMessageBox::Ok) {
        setReconnectingState(RS_NONE);
        showMask(MASK_DISCONNECTED);
        return;
    }
    m_typed_password = sheet->getContent();
    setReconnectingState(RS_NONE);
    reconnectSite();
}

void SiteWidget::saveAcceptedPassword(const SiteInfo& site, const QString& password)
{
    // Only a password the server took replaces the remembered one, and only
    // where the user chose to have it remembered.
    ConnectionInfo connection;
    if (!savedConnectionOf(site, connection) || !connection.remember_password)
        return;
    connection.password = password.toUtf8().toStdString();
    if (SystemDB::updateExistedConnection(connection) < 0)
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] ../ui-qz/site/site-widget(%d): the new password of connection %llu could not be saved\n",
               static_cast<unsigned long long>(connection.id));
}

void SiteWidget::shareAcceptedPassword(const SiteInfo& site, const QString& password)
{
    // The other sites of the account log in with it from now (a login of
    // theirs with the former one would only be refused), and their tabs
    // stop asking for it.
    QVector<SiteInfo> others;
    SiteInfoManager::getInstance()->getSiteInfosByDomainUsername(site.domain_name, site.user_name, others);
    for (const SiteInfo& other : others)
        if (other.peer_id != site.peer_id && sameAccount(other, site))
            SitePasswords::replaceOfSite(other.peer_id, password);
    emit sigPasswordAccepted(site.peer_id);
}

void SiteWidget::handleAccountPasswordAccepted(uint64_t peer_id)
{
    SiteInfo mine;
    SiteInfo theirs;
    if (peer_id == m_data->m_peer_id || !SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_data->m_peer_id, mine) ||
        !SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, theirs) || !sameAccount(mine, theirs))
        return;
    m_account_password_renewed = true;
    if (m_reconnecting_state != RS_WAIT_USER_ACTION || !passwordWasRefused(mine))
        return;  // not waiting at the prompt: its next login takes the accepted password
    // The prompt goes without an answer of its own.
    if (m_password_sheet) {
        disconnect(m_password_sheet, &VexoSheet::finished, this, &SiteWidget::slotPasswordAnswered);
        m_password_sheet->quit();
    }
    setReconnectingState(RS_NONE);
    reconnectSite();
}

void SiteWidget::slotMaskDone(bool should_reconnect)
{
    if (should_reconnect) {
        emit sigConnectSite(m_error_mask->getNewInfo());
        showMask(MASK_CONNECTING);
        return;
    }
    setReconnectingState(RS_NONE);
    showMask(MASK_DISCONNECTED);
}

void SiteWidget::handleResumeDisconnectedJobsDone()
{
    if (m_reconnecting_state == RS_NONE)
        PendingLogins::set(m_data->m_peer_id, false);
    showMask(MASK_NONE);
}
