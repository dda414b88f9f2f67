/*
 * Builds the login window and runs one login at a time from its form. Connect turns the form into
 * a connection record, merges it with any saved row for the same domain, user and port, and emits
 * a site request through the GlobalConnecter hub. Every finished login comes back as
 * sigAddSiteDone; only the one matching the pending request's authority is taken. A failure hands
 * the site to the error mask, whose answer may be sent again, and a success opens the main window,
 * closes this one and then writes the connection row. F12 pressed twice within half a second asks
 * for the egg window, timed by a clock that tests can replace.
 */
#include "login-widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "connection-widget.h"
#include "file-op-ex.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "login-error-mask.h"
#include "login-utils.h"
#include "scaled.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "str_table.h"
#include "style_manager.h"
#include "system-db.h"
#include "vexo_button.h"
#include "vexo_footbar.h"
#include "vexo_icon_button.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"
#include "wizard-title-widget.h"

namespace {

// A function-local static, so the seam exists on first use whatever the order of static
// initialization; it stays empty until setClockForTest fills it.
std::function<uint64_t()>& clockSeam()
{
    static std::function<uint64_t()> clock;
    return clock;
}

uint64_t nowMs()
{
    // An empty seam falls back to the wall clock; a test's function drives the F12 timing instead.
    return clockSeam() ? clockSeam()() : cross::getMillisecondTimestamp();
}

}  // namespace

bool isUsableControlPort(int port)
{
    // The bound leaves room for the transfer port: 65534 gives 65535, while 65535 would need
    // 65536. Zero and negatives are refused as well.
    return port >= 1 && port <= 65534;
}

void LoginWidget::setClockForTest(std::function<uint64_t()> clock)
{
    clockSeam() = std::move(clock);
}

LoginWidget::LoginWidget(QWidget* parent) : QWidget(parent)
{
    // Made first so that the mask exists when its sigMaskDone is connected at the end of the
    // constructor.
    m_error_mask = new LoginErrorMask(this);
    setWindowTitle(StrTable::LoadStr(StrTable::app_name));
    setWindowIcon(QIcon(getGlobalImage("app_img", ImageManager::IT_NORMAL)));

    m_background = getGlobalImage("wizard_bkg_h", ImageManager::IT_NORMAL);

    // Builds every child that paintEvent and the slots use, so it must run before any of them can
    // be reached.
    initialize();

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &LoginWidget::sigConnectSite, hub, &GlobalConnecter::sigConnectSite);
    // The hub reports every finished login here, including other windows' logins; slotAddSiteDone
    // filters them.
    connect(hub, &GlobalConnecter::sigAddSiteDone, this, &LoginWidget::slotAddSiteDone);
    connect(this, &LoginWidget::sigShowMainWindow, hub, &GlobalConnecter::sigShowMainWindow);
    connect(m_error_mask, &LoginErrorMask::sigMaskDone, this, &LoginWidget::slotMaskDone);

    // A dialog frame with only title, system menu and close button; application modality blocks
    // the other windows while it is open.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
}

LoginWidget::~LoginWidget() = default;

void LoginWidget::paintEvent(QPaintEvent*)
{
    // The picture (wizard_bkg_h.svg) is a blue band over its top 112 of
    // 480 rows on white. It is drawn over the window's whole width and so
    // tall that its band ends where the header does, at any scale, width
    // or header height: the header's texts stay on the band, with no seam.
    const int kPictureRows = 480;
    const int kBandRows = 112;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_background.isNull() || !m_title)
        return;
    // bottom() is inclusive, so +1 gives the header's height. Example: a header 112 rows high
    // gives a picture 112 * 480 / 112 = 480 rows tall; at 168 rows it is 720 rows tall, and its
    // band still ends at row 168.
    const int band = m_title->geometry().bottom() + 1;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, width(), band * kPictureRows / kBandRows), m_background);
}

void LoginWidget::initialize()
{
    m_title = new WizardTitleWidget(StrTable::LoadStr(StrTable::wizard_login_title),
                                    StrTable::LoadStr(StrTable::wizard_login_subtitle), this);
    m_title->setFixedHeight(scaled(112));
    m_connection = new ConnectionWidget(this);

    m_shadow = new QLabel(this);
    m_shadow->setStyleSheet(getStyleSheet("footer_shadow", false));
    m_shadow->setFixedHeight(scaled(4));

    m_help_btn = new VexoIconButton("bt_help", this);
    m_help_btn->setToolTip(StrTable::LoadStr(StrTable::tooltip_helpabout));
    m_help_btn->setFixedSize(scaled(24), scaled(28));
    auto* menu = new QMenu(m_help_btn);
    menu->setStyleSheet(getStyleSheet("component.menu", false));
    menu->setMinimumWidth(scaled(100));
    menu->addAction(StrTable::LoadStr(StrTable::action_help), this, &LoginWidget::sigShowHelpWindow);
    menu->addAction(StrTable::LoadStr(StrTable::action_about), this, &LoginWidget::sigShowAboutWindow);
    m_help_btn->setMenu(menu);

    m_connect_btn = new VexoButton(StrTable::LoadStr(StrTable::button_connect), 0, this);
    m_cancel_btn = new VexoButton(StrTable::LoadStr(StrTable::button_cancel), 1, this);

    m_footbar = new VexoFootbar(this);
    m_footbar->setMargins(16, 8, 20, 8);
    m_footbar->pushLeftWidget(m_help_btn);
    m_footbar->pushRightWidget(m_connect_btn);
    m_footbar->pushRightWidget(m_cancel_btn);
    m_footbar->init();

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setContentsMargins(0, 0, 0, 0);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->addWidget(m_title);
    m_main_v_layout->addWidget(m_connection);
    // The stretch keeps the form under the header and the footer at the bottom when the window is
    // taller than its contents.
    m_main_v_layout->addStretch(1);
    m_main_v_layout->addWidget(m_shadow);
    m_main_v_layout->addWidget(m_footbar);

    connect(m_connection, &ConnectionWidget::sigChangeConnectButtonState, this,
            &LoginWidget::slotChangeConnectButtonState);
    connect(m_connect_btn, &QAbstractButton::clicked, this, &LoginWidget::slotConnectClicked);
    connect(m_cancel_btn, &QAbstractButton::clicked, this, &LoginWidget::slotCancelClicked);
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &LoginWidget::sigShowAboutWindow, hub, &GlobalConnecter::sigShowAboutWindow);
    connect(this, &LoginWidget::sigShowHelpWindow, hub, &GlobalConnecter::sigShowHelpWindow);
    connect(this, &LoginWidget::sigShowEggWindow, hub, &GlobalConnecter::sigShowEggWindow);

    // Runs after the form's signal is connected to the button, so any state it reports reaches the
    // connect button.
    m_connection->checkInput();
}

int LoginWidget::getInputConnectionInfo(ConnectionInfo& info)
{
    std::string domain;
    // Starts at the default and is checked after the parse: a port of 0 or 70000 returns -1 and
    // leaves info untouched.
    int port = kDefaultControlPort;
    getDomainAndPortFromString(m_connection->getAddress(), domain, port);
    if (!isUsableControlPort(port))
        return -1;
    info.domain_name = domain;
    info.port = port;
    info.username = m_connection->getUsername().toStdString();
    info.password = m_connection->getPassword().toStdString();
    info.remember_password = m_connection->needRemeberPassword();
    return 0;
}

void LoginWidget::slotChangeConnectButtonState(bool enabled)
{
    m_connect_btn->setEnabled(enabled);
}

void LoginWidget::slotConnectClicked()
{
    // A request already on its way is not sent twice.
    if (m_pending)
        return;
    ConnectionInfo input;
    if (getInputConnectionInfo(input) < 0) {
        m_connection->setAddressError(true);
        return;
    }
    ConnectionInfo saved;
    // A negative result sends nothing and shows nothing; 1 means a saved row matched, and any
    // other result goes with the typed input alone.
    const int found = SystemDB::getConnectionByAuthority(input.domain_name, input.username, input.port, saved);
    if (found < 0)
        return;
    ConnectionInfo conn = input;
    if (found == 1) {
        // The saved row's settings at once; its password and remember flag
        // are written only after the login succeeded.
        conn = saved;
        conn.password = input.password;
        conn.remember_password = input.remember_password;
    }
    // Kept for saveConnection, which runs only after this request succeeds.
    m_pending_conn = conn;
    SiteInfo request = siteInfoFromConnection(conn);
    SitePasswords::handWith(request, QString::fromStdString(conn.password));
    // Matched on domain and port only, so an earlier certificate answer also applies when a
    // different user name is typed for the same server.
    if (m_certificate_answer && m_certificate_answer->domain == request.domain_name &&
        m_certificate_answer->port == request.control_port) {
        request.ssl_allow_untrust = m_certificate_answer->allow_untrust;
        request.ssl_signature = m_certificate_answer->signature;
    }
    sendRequest(request);
}

void LoginWidget::sendRequest(const SiteInfo& request)
{
    // The sheet and its mask are made once and shown again for every later try, including resends
    // from the error mask.
    if (!m_connecting_msgbox) {
        m_connecting_msgbox =
            new VexoMessageSheet(VexoMessageSheet::Processing, StrTable::LoadStr(StrTable::wizard_connecting), this);
        VexoMask::createMask(m_connecting_msgbox, window(), QColor(0, 0, 0, 20));
    }
    // Set before the emit so that an answer delivered during it is still recognized as this
    // window's.
    m_pending = true;
    m_pending_request = request;
    emit sigConnectSite(request);
    m_connecting_msgbox->showSheet();
}

void LoginWidget::slotCancelClicked()
{
    close();
}

bool LoginWidget::isOurSite(const SiteInfo& site) const
{
    // Matched by authority, not by peer: the finished login is looked up from its peer id and
    // compared with what was sent.
    return site.domain_name == m_pending_request.domain_name && site.user_name == m_pending_request.user_name &&
           site.control_port == m_pending_request.control_port;
}

void LoginWidget::slotAddSiteDone(uint64_t peer_id)
{
    // Only the end of this window's own request concerns it: another
    // window's login or a reconnect of a closed tab passes by.
    if (isHidden() || !m_pending)
        return;
    SiteInfo site;
    // An unknown peer or another authority is ignored, and the request stays pending.
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, site) || !isOurSite(site))
        return;
    m_pending = false;
    if (m_connecting_msgbox)
        m_connecting_msgbox->quit();
    if (site.site_error != SITE_ERROR_OK) {
        // The mask asks the user; a resend, if any, comes back through slotMaskDone.
        m_error_mask->handleLoginError(site);
        return;
    }
    emit sigShowMainWindow();
    window()->close();
    saveConnection(site);
}

void LoginWidget::saveConnection(const SiteInfo& site)
{
    // Holds the typed password and remember flag; the trust fields come from the last request
    // sent, which may carry the mask's answer rather than the form's.
    ConnectionInfo conn = m_pending_conn;
    // What the user agreed to at the trust prompts belongs to the row.
    conn.ssl_allow_untrust = m_pending_request.ssl_allow_untrust;
    conn.ssl_signature = m_pending_request.ssl_signature.toStdString();
    // A row that was found at connect time is updated in place.
    if (conn.id != 0) {
        SystemDB::updateExistedConnection(conn);
        return;
    }
    ConnectionInfo existing;
    // Looked up again before inserting: a row that now exists, or a failed lookup, means nothing
    // is written.
    if (SystemDB::getConnectionByAuthority(conn.domain_name, conn.username, conn.port, existing) != 0)
        return;
    ConnectionInfo row = conn;
    if (SystemDB::insertNewConnection(row) != 0)
        return;  // not saved: the site keeps no connection id
    // Ties the live site to the new row so later changes can find it.
    SiteInfoManager::getInstance()->setConnectionId(site.peer_id, row.id);
}

void LoginWidget::slotMaskDone(bool should_reconnect)
{
    // The user gave up: the window stays as it is with the form and nothing pending.
    if (!should_reconnect)
        return;
    const SiteInfo answered = m_error_mask->getNewInfo();
    // Only the certificate questions are remembered for later tries; other answers are resent once
    // without being kept.
    if (answered.protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE ||
        answered.protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY)
        m_certificate_answer = CertificateAnswer{answered.domain_name, static_cast<int>(answered.control_port),
                                                 answered.ssl_allow_untrust, answered.ssl_signature};
    // The answered site becomes the new pending request and shows the connecting sheet again.
    sendRequest(answered);
}

void LoginWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes through the button, so Enter does nothing while Connect is disabled.
        m_connect_btn->click();
        break;
    case Qt::Key_F12: {
        const uint64_t now = nowMs();
        // Example: a press at 10,000 ms stores the time; a second at 10,400 gives 400 <= 499,
        // shows the egg and clears the time, while a second at 10,600 only stores the new time.
        if (m_egg_time != 0 && now - m_egg_time <= 499) {
            m_egg_time = 0;
            emit sigShowEggWindow();
        } else {
            m_egg_time = now;
        }
        break;
    }
    default:
        break;
    }
}
