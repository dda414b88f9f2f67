/*
 * Builds and runs a scrolling settings page for one stored connection, above a footer with
 * Connect, Apply and Cancel. The page holds host fields, the number of concurrent transfers,
 * optional upload and download limits, encryption, compression and a download folder.
 * setConnectionInfo fills the fields and turns Apply off; any edit turns it back on. Apply and
 * Connect validate the fields, read them back into m_connection_info, store the record in SystemDB
 * and push the new settings to each open site of that connection. Connect also asks for a password
 * when none is stored, then emits sigConnectNewConnection. Fields are checked on leaving them and
 * all together on submit.
 */
#include "connection-setting-widget.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "login-error-mask.h"
#include "login-utils.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "str_table.h"
#include "style_manager.h"
#include "system-db.h"
#include "tool_tip.h"
#include "dpi_info.h"
#include "vexo_button.h"
#include "vexo_check_box.h"
#include "vexo_footbar.h"
#include "vexo_line_edit.h"

namespace {

// Scales a design size by the DPI factor and truncates: 28 at 1.25 gives 35.
int px(int pixels)
{
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

ConnectionSettingWidget::SetPeerFunction& setPeerSeam()
{
    // Empty until setSetPeerForTest fills it; a function-local static, so it exists on first use.
    static ConnectionSettingWidget::SetPeerFunction function;
    return function;
}

// Queued to the core's peer monitor: the window does not wait for the engine.
void setPeer(uint64_t peer_id, int concurrent, uint64_t max_upload, uint64_t max_download, uint64_t min_upload,
             uint64_t min_download, bool encrypted, bool compressed, const std::string& signature)
{
    // A test hook, when set, takes the call in place of the hub signal.
    if (setPeerSeam()) {
        setPeerSeam()(peer_id, concurrent, max_upload, max_download, min_upload, min_download, encrypted, compressed,
                      signature);
        return;
    }
    emit GlobalConnecter::getInstance()->sigSetPeer(peer_id, concurrent, max_upload, max_download, min_upload,
                                                    min_download, encrypted, compressed,
                                                    QString::fromStdString(signature));
}

QString numberOrEmpty(uint64_t value)
{
    // Zero shows as an empty field, so the placeholder ("no limit" on the rate fields) appears
    // instead of 0.
    return value == 0 ? QString() : QString::number(value);
}

QLabel* newLabel(const QString& text, const char* sheet, int height)
{
    auto* label = new QLabel(text);
    // Plain text, so a label's text is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(getStyleSheet(sheet, false));
    label->setFixedHeight(px(height));
    return label;
}

}  // namespace

bool not_empty_validator(const QString& text)
{
    // Used on the address and the user name; any character counts, even a single space.
    return !text.isEmpty();
}

bool concurrent_validator(const QString& text)
{
    // toInt gives 0 for a text that is no number, so such a text passes only if 0 is in the range.
    const int value = text.toInt();
    return value >= kMinConcurrent && value <= kMaxConcurrent;
}

bool speed_validator(const QString& text)
{
    // Digits only, and zero digits match too: an empty rate field passes and means no limit.
    static const QRegularExpression digits(QStringLiteral("^([0-9]*)$"));
    return digits.match(text).hasMatch();
}

void ConcurrentValidator::fixup(QString& input) const
{
    // A number past the range is taken as the nearest allowed ("30" gives
    // "10"), rather than replaced by a 0 the field's own check then refuses.
    // A text that is no number at all stays refused, and the field's tip
    // then names the range.
    bool is_number = false;
    // Surrounding spaces are dropped first, so " 7 " becomes "7"; QLineEdit calls fixup when its
    // validator does not accept the text as it stands.
    const int value = input.trimmed().toInt(&is_number);
    input = is_number ? QString::number(qBound(kMinConcurrent, value, kMaxConcurrent)) : QStringLiteral("0");
}

void ConnectionSettingWidget::setSetPeerForTest(SetPeerFunction function)
{
    // One hook is shared by all instances in the process; an empty function brings the hub signal
    // back.
    setPeerSeam() = std::move(function);
}

ConnectionSettingWidget::ConnectionSettingWidget(QWidget* parent) : QWidget(parent)
{
    // Registering the type lets a ConnectionInfo travel through queued signal connections.
    qRegisterMetaType<ConnectionInfo>("ConnectionInfo");
    setFixedWidth(px(472));
    initialize();
}

void ConnectionSettingWidget::initHostLineEdit(VexoLineEdit* edit, const QString& label)
{
    edit->getPreLabel()->setText(label);
    // Host rows share a 196-pixel label and a 200-pixel field, both scaled, so their fields line
    // up in one column.
    edit->getPreLabel()->setFixedSize(px(196), px(28));
    edit->getLineEdit()->setFixedSize(px(200), px(28));
    edit->setMargins(8, 0, 0, 0);
    edit->setSpacing(8);
}

void ConnectionSettingWidget::initTransmissionLineEdit(VexoLineEdit* edit, const QString& pre, const QString& post)
{
    edit->getPreLabel()->setText(pre);
    // The same 196 as the host labels, but as a minimum, so the short fields line up with the host
    // fields while a longer text can widen the label.
    edit->getPreLabel()->setMinimumWidth(px(196));
    edit->getPostLabel()->setText(post);
    edit->getLineEdit()->setFixedSize(px(40), px(28));
    edit->setMargins(8, 0, 0, 0);
    edit->setSpacing(8);
}

void ConnectionSettingWidget::initTransferSettingGroup()
{
    // Builds two identical rate fields; index 0 becomes the download limit and index 1 the upload
    // limit.
    for (int i = 0; i < 2; ++i) {
        auto* edit = new VexoLineEdit;
        edit->getPreLabel()->setText(StrTable::LoadStr(StrTable::setting_max));
        edit->getPreLabel()->setFixedSize(px(40), px(28));
        edit->getPostLabel()->setText(QStringLiteral("KB/s"));
        edit->getLineEdit()->setFixedSize(px(160), px(28));
        edit->setMargins(37, 0, 0, 0);
        edit->setSpacing(8);
        // Two checks: speed_validator is what VexoLineEdit::validate tests, while the
        // QIntValidator keeps typing within 0 to 999999.
        edit->setValidator(speed_validator);
        edit->getLineEdit()->setValidator(new QIntValidator(0, 999999, this));
        edit->getLineEdit()->setAlignment(Qt::AlignRight);
        edit->getLineEdit()->setPlaceholderText(StrTable::LoadStr(StrTable::setting_no_limit));
        // A rate field starts off and then follows its checkbox, in slotCheckBoxChanged and in
        // setConnectionInfo.
        edit->setEnabled(false);
        m_rate_editors.push_back(edit);
    }
    m_download_group.m_max_edit = m_rate_editors[0];
    m_download_group.m_checkbox = new VexoCheckBox(StrTable::LoadStr(StrTable::setting_download_rate));
    m_upload_group.m_max_edit = m_rate_editors[1];
    m_upload_group.m_checkbox = new VexoCheckBox(StrTable::LoadStr(StrTable::setting_upload_rate));
}

QHBoxLayout* ConnectionSettingWidget::getIndentCheckBox(VexoCheckBox* box, int indent)
{
    // The new layout goes to the caller, whose addLayout takes ownership of it.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(px(indent), 0, 0, 0);
    layout->setSpacing(0);
    box->setFixedHeight(px(28));
    layout->addWidget(box);
    return layout;
}

void ConnectionSettingWidget::initialize()
{
    // The fields must exist before they are laid out and connected, so the order of these calls is
    // fixed.
    createFields();
    createFooter();
    QWidget* inner = layoutFields();
    layoutPage(inner);
    connectFields();
    // setConnectionInfo turns this off, and slotSpeedEdited then leaves the rate fields' tips and
    // marks alone.
    m_support_minimum_bandwidth = true;
}

void ConnectionSettingWidget::createFields()
{
    m_host_info_title = newLabel(StrTable::LoadStr(StrTable::setting_host_info), "setting_title", 28);
    m_host_info_dash = newLabel(QString(), "setting_dashed_line", 1);
    m_transmission_title = newLabel(StrTable::LoadStr(StrTable::setting_transmission_title), "setting_title", 28);
    m_transmission_dash = newLabel(QString(), "setting_dashed_line", 1);
    m_download_title = newLabel(StrTable::LoadStr(StrTable::setting_download_title), "setting_title", 28);
    m_download_dash = newLabel(QString(), "setting_dashed_line", 1);

    m_host_name_edit = new VexoLineEdit;
    initHostLineEdit(m_host_name_edit, StrTable::LoadStr(StrTable::setting_host_name));
    // The name is optional and has no validator; the password below is masked and has none either.
    m_host_name_edit->getLineEdit()->setPlaceholderText(StrTable::LoadStr(StrTable::setting_optional));
    m_host_address_edit = new VexoLineEdit;
    initHostLineEdit(m_host_address_edit, StrTable::LoadStr(StrTable::address));
    m_host_address_edit->setValidator(not_empty_validator);
    m_username_edit = new VexoLineEdit;
    initHostLineEdit(m_username_edit, StrTable::LoadStr(StrTable::username));
    m_username_edit->setValidator(not_empty_validator);
    m_password_edit = new VexoLineEdit;
    initHostLineEdit(m_password_edit, StrTable::LoadStr(StrTable::password));
    m_password_edit->getLineEdit()->setEchoMode(QLineEdit::Password);

    m_concurrent_edit = new VexoLineEdit;
    initTransmissionLineEdit(m_concurrent_edit, StrTable::LoadStr(StrTable::setting_concurrent_transmission),
                             StrTable::LoadStr(StrTable::setting_files));
    m_concurrent_edit->setValidator(concurrent_validator);
    // The line edit's validator keeps typing within 0 and kMaxConcurrent and, through its fixup,
    // moves an out-of-range number to the nearest allowed value; concurrent_validator decides on
    // submit.
    m_concurrent_edit->getLineEdit()->setValidator(new ConcurrentValidator(0, kMaxConcurrent, this));
    m_concurrent_edit->getLineEdit()->setAlignment(Qt::AlignRight);

    initTransferSettingGroup();
    m_encrypted = new VexoCheckBox(StrTable::LoadStr(StrTable::setting_encrypt_transmission));
    m_compressed = new VexoCheckBox(StrTable::LoadStr(StrTable::setting_compression_transmission));

    m_download_location_label = new QLabel(StrTable::LoadStr(StrTable::setting_download_location));
    m_download_location_label->setFixedSize(px(196), px(28));
    m_download_location_label->setContentsMargins(8, 0, 0, 0);
    m_download_location_edit = new QLineEdit;
    // The button keeps its whole word in every language ("Durchsuchen"):
    // the path field gives way, as it scrolls its text anyway.
    m_download_location_edit->setFixedHeight(px(28));
    m_download_location_edit->setMinimumWidth(px(200));
    // Read-only: the folder changes only through the browse dialog.
    m_download_location_edit->setReadOnly(true);
    m_download_location_edit->setStyleSheet(getStyleSheet("component.lineedit", false));
    m_download_location_btn = new VexoButton(StrTable::LoadStr(StrTable::setting_browse_btn), 1);
    m_download_location_btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConnectionSettingWidget::createFooter()
{
    m_shadow = newLabel(QString(), "footer_shadow", 4);
    m_connect_btn = new VexoButton(StrTable::LoadStr(StrTable::button_connect), 1);
    m_apply_btn = new VexoButton(StrTable::LoadStr(StrTable::button_apply), 0);
    m_cancel_btn = new VexoButton(StrTable::LoadStr(StrTable::button_cancel), 1);
    // Apply stays off until an edit turns it on.
    m_apply_btn->setEnabled(false);
    m_footbar = new VexoFootbar;
    m_footbar->pushLeftWidget(m_connect_btn);
    m_footbar->pushRightWidget(m_apply_btn);
    m_footbar->pushRightWidget(m_cancel_btn);
    m_footbar->init();
    m_footbar->setMargins(10, 8, 10, 8);
}

QWidget* ConnectionSettingWidget::layoutFields()
{
    auto* inner = new QWidget;
    m_scroll_v_layout = new QVBoxLayout(inner);
    m_scroll_v_layout->setSpacing(0);
    m_scroll_v_layout->setContentsMargins(0, 0, 0, 0);
    // Each gap passes through px, so the spacing scales with the DPI like the fields.
    auto space = [this](int n) { m_scroll_v_layout->addSpacing(px(n)); };
    space(12);
    m_scroll_v_layout->addWidget(m_host_info_title);
    m_scroll_v_layout->addWidget(m_host_info_dash);
    space(12);
    m_scroll_v_layout->addWidget(m_host_name_edit);
    space(4);
    m_scroll_v_layout->addWidget(m_host_address_edit);
    space(4);
    m_scroll_v_layout->addWidget(m_username_edit);
    space(4);
    m_scroll_v_layout->addWidget(m_password_edit);
    space(20);
    m_scroll_v_layout->addWidget(m_transmission_title);
    m_scroll_v_layout->addWidget(m_transmission_dash);
    space(12);
    m_scroll_v_layout->addWidget(m_concurrent_edit);
    space(4);
    // Upload rows come before download rows here, although m_rate_editors holds the download field
    // first.
    m_scroll_v_layout->addLayout(getIndentCheckBox(m_upload_group.m_checkbox, 6));
    space(4);
    m_scroll_v_layout->addWidget(m_upload_group.m_max_edit);
    space(4);
    m_scroll_v_layout->addLayout(getIndentCheckBox(m_download_group.m_checkbox, 6));
    space(4);
    m_scroll_v_layout->addWidget(m_download_group.m_max_edit);
    space(4);
    m_scroll_v_layout->addLayout(getIndentCheckBox(m_encrypted, 6));
    space(4);
    m_scroll_v_layout->addLayout(getIndentCheckBox(m_compressed, 6));
    space(20);
    m_scroll_v_layout->addWidget(m_download_title);
    m_scroll_v_layout->addWidget(m_download_dash);
    space(12);
    m_scroll_v_layout->addWidget(m_download_location_label);
    m_download_location_layout = new QHBoxLayout;
    m_download_location_layout->setContentsMargins(0, 0, 0, 0);
    m_download_location_layout->setSpacing(0);
    m_download_location_layout->addWidget(m_download_location_edit);
    m_download_location_layout->addWidget(m_download_location_btn);
    m_scroll_v_layout->addLayout(m_download_location_layout);
    space(28);
    return inner;
}

void ConnectionSettingWidget::layoutPage(QWidget* inner)
{
    m_scroll_area = new QScrollArea;
    m_scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll_area->setWidgetResizable(true);
    m_scroll_area->setMinimumHeight(425);
    m_scroll_area->setStyleSheet(
        QStringLiteral("QAbstractScrollArea{ background-color:transparent; border: false;} QScrollArea> QWidget > "
                       "QWidget { background-color: transparent;}") +
        getStyleSheet("component.scrollbar", false));
    m_scroll_area->setWidget(inner);

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->setContentsMargins(16, 0, 0, 0);
    m_main_v_layout->addWidget(m_scroll_area);
    // The stretch keeps the shadow and the footer at the bottom when the page is taller than the
    // scroll area.
    m_main_v_layout->addStretch(1);
    m_main_v_layout->addWidget(m_shadow);
    m_main_v_layout->addWidget(m_footbar);
}

void ConnectionSettingWidget::connectFields()
{
    // This list drives validateInput, which stops at the first failing field in this order, and
    // slotLineEditChanged, which clears a field's error mark on its next edit.
    m_check_editors = {m_host_name_edit, m_host_address_edit, m_username_edit, m_password_edit,
                       m_concurrent_edit, m_upload_group.m_max_edit, m_download_group.m_max_edit};
    for (VexoLineEdit* edit : m_check_editors)
        connect(edit->getLineEdit(), &QLineEdit::textChanged, this, &ConnectionSettingWidget::slotLineEditChanged);
    for (VexoCheckBox* box : {m_upload_group.m_checkbox, m_download_group.m_checkbox, m_encrypted, m_compressed})
        connect(box, &QCheckBox::stateChanged, this, &ConnectionSettingWidget::slotCheckBoxChanged);
    connect(m_download_location_btn, &QAbstractButton::clicked, this,
            &ConnectionSettingWidget::slotDownloadLocationClicked);
    // Only these three fields are checked on leaving them; the rest wait for submit.
    for (VexoLineEdit* edit : {m_host_address_edit, m_username_edit, m_concurrent_edit})
        connect(edit->getLineEdit(), &QLineEdit::editingFinished, this,
                &ConnectionSettingWidget::slotValidateFieldEdited);
    connect(m_connect_btn, &QAbstractButton::clicked, this, &ConnectionSettingWidget::slotConnectClicked);
    connect(m_apply_btn, &QAbstractButton::clicked, this, &ConnectionSettingWidget::slotApplyClicked);
    connect(m_cancel_btn, &QAbstractButton::clicked, this, &ConnectionSettingWidget::slotCancelClicked);
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &ConnectionSettingWidget::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    connect(this, &ConnectionSettingWidget::sigChangeServerName, hub, &GlobalConnecter::sigChangeServerName);
}

void ConnectionSettingWidget::setConnectionInfo(const ConnectionInfo& info)
{
    // The stored copy keeps the fields the form doesn't show, such as id, the minimum rates and
    // the certificate signature, for getConnectionInfoFromView to carry over.
    m_connection_info = info;
    // From here on, slotSpeedEdited does nothing for this widget.
    m_support_minimum_bandwidth = false;
    m_host_name_edit->getLineEdit()->setText(QString::fromStdString(info.hostname));
    m_host_address_edit->getLineEdit()->setText(getAuthorityString(info, AS_ADDRESS_ONLY));
    m_username_edit->getLineEdit()->setText(QString::fromStdString(info.username));
    if (info.remember_password) {
        // A remembered password shows as a row of spaces while the real one waits in
        // m_origin_password; the flag is set after setText, because that text change runs
        // slotLineEditChanged, which clears the flag.
        m_password_edit->getLineEdit()->setText(QStringLiteral("        "));
        m_origin_password = QString::fromStdString(info.password);
        m_use_origin_password = true;
    } else {
        m_password_edit->getLineEdit()->clear();
        m_origin_password.clear();
        m_use_origin_password = false;
    }
    // A negative count reads as 0 and shows as an empty field.
    m_concurrent_edit->getLineEdit()->setText(numberOrEmpty(static_cast<uint64_t>(info.concurrent < 0 ? 0 : info.concurrent)));
    m_upload_group.m_checkbox->setChecked(info.enable_upload_control);
    m_upload_group.m_max_edit->getLineEdit()->setText(numberOrEmpty(info.max_upload));
    m_download_group.m_checkbox->setChecked(info.enable_download_control);
    m_download_group.m_max_edit->getLineEdit()->setText(numberOrEmpty(info.max_download));
    // A box set to the state it had emits nothing: the fields follow here too.
    m_upload_group.m_max_edit->setEnabled(info.enable_upload_control);
    m_download_group.m_max_edit->setEnabled(info.enable_download_control);
    m_encrypted->setChecked(info.encrypted);
    m_compressed->setChecked(info.compressed);
    const QString location = QString::fromStdString(info.download_location);
    m_download_location_edit->setText(location);
    m_download_location_edit->setToolTip(getHtmlEscapedStringForToolTip(location));
    // Every setText and every changed checkbox above ran a slot that turned Apply on, so it is
    // turned off last.
    m_apply_btn->setEnabled(false);
}

int ConnectionSettingWidget::getConnectionInfoFromView(ConnectionInfo& out)
{
    out = m_connection_info;
    std::string domain;
    int port = 0;
    getDomainAndPortFromString(m_host_address_edit->getEditText(), domain, port);
    out.domain_name = domain;
    out.port = port;
    out.hostname = m_host_name_edit->getEditText().toStdString();
    out.username = m_username_edit->getEditText().toStdString();
    // Until the password field is edited, the stored password is used, not the spaces shown.
    out.password = (m_use_origin_password ? m_origin_password : m_password_edit->getEditText()).toStdString();
    out.concurrent = m_concurrent_edit->getEditText().toInt();
    out.enable_upload_control = m_upload_group.m_checkbox->isChecked();
    // toInt gives 0 for an empty field, so an empty rate is stored as 0.
    out.max_upload = static_cast<uint64_t>(m_upload_group.m_max_edit->getEditText().toInt());
    out.enable_download_control = m_download_group.m_checkbox->isChecked();
    out.max_download = static_cast<uint64_t>(m_download_group.m_max_edit->getEditText().toInt());
    out.encrypted = m_encrypted->isChecked();
    out.compressed = m_compressed->isChecked();
    out.download_location = m_download_location_edit->text().toStdString();
    // The port must leave room for the transfer port above it: 65534 is accepted, while 65535 and
    // 0 give -1, and out is filled either way.
    return port >= 1 && port <= 65534 ? 0 : -1;
}

bool ConnectionSettingWidget::isDirty()
{
    ConnectionInfo view;
    getConnectionInfoFromView(view);
    // A difference in any field, the carried-over ones included, counts as a change.
    return !(view == m_connection_info);
}

bool ConnectionSettingWidget::validateInput()
{
    // The first failing field ends the check, in m_check_editors order.
    for (VexoLineEdit* edit : m_check_editors)
        if (!edit->validate())
            return false;
    // The control port and the next one (the transfer port) must exist.
    ConnectionInfo view;
    if (getConnectionInfoFromView(view) < 0) {
        // The port comes from the address text, so the address field takes the tip and the error
        // mark.
        m_host_address_edit->getLineEdit()->setToolTip(StrTable::LoadStr(StrTable::setting_tip_address));
        m_host_address_edit->setError(true);
        return false;
    }
    // A rate field still marked as in error blocks the submit.
    for (VexoLineEdit* edit : m_rate_editors)
        if (edit->getLineEdit()->property("error").toBool())
            return false;
    // A limit switched on with an empty field is switched off, so it is stored as no limit;
    // unchecking also runs slotCheckBoxChanged, which disables that field.
    for (TransferSettingGroup* group : {&m_download_group, &m_upload_group})
        if (group->m_checkbox->isChecked() && group->m_max_edit->getEditText().isEmpty())
            group->m_checkbox->setChecked(false);
    return true;
}

int ConnectionSettingWidget::applyConnectionInfoFromView()
{
    // A copy, so clearing the password for the disk leaves it in m_connection_info and so with the
    // sites.
    ConnectionInfo record = m_connection_info;
    // A password the user chose not to remember is used for this login and
    // pushed to the sites, but never written to disk.
    if (!record.remember_password)
        record.password.clear();
    ConnectionInfo found;
    // Looks up by domain, user name and port: negative is an error, 0 means no such record, and
    // anything else means one was found, whose id is reused.
    const int lookup =
        SystemDB::getConnectionByAuthority(record.domain_name, record.username, record.port, found);
    if (lookup < 0)
        return -1;
    // The record takes its id only when the write succeeded: a refused
    // write leaves Apply on and the sites untouched.
    if (lookup == 0) {
        if (SystemDB::insertNewConnection(record) != 0)
            return -1;
    } else {
        record.id = found.id;
        if (SystemDB::updateExistedConnection(record) != 0)
            return -1;
    }
    // Only the id is copied back; apart from the password, m_connection_info already matches the
    // stored record.
    m_connection_info.id = record.id;
    m_apply_btn->setEnabled(false);
    emit sigUpdateCurrentConnectionItem(m_connection_info);

    const ConnectionInfo& info = m_connection_info;
    QVector<SiteInfo> sites;
    // Each open site of this connection, found by its id, gets the new settings.
    SiteInfoManager::getInstance()->getSiteInfosByConnectionId(info.id, sites);
    SiteConnectionSettings settings;
    settings.domain_name = QString::fromStdString(info.domain_name);
    settings.server_name = QString::fromStdString(info.hostname);
    settings.user_name = QString::fromStdString(info.username);
    settings.control_port = info.port;
    // The transfer port is the control port plus one: 21 gives 22.
    settings.transfer_port = info.port + 1;
    settings.concurrent = info.concurrent;
    // A limit that is switched off goes out as 0, whatever value is stored.
    settings.max_upload = info.enable_upload_control ? info.max_upload : 0;
    settings.min_upload = info.enable_upload_control ? info.min_upload : 0;
    settings.max_download = info.enable_download_control ? info.max_download : 0;
    settings.min_download = info.enable_download_control ? info.min_download : 0;
    settings.encrypted = info.encrypted;
    settings.compressed = info.compressed;
    for (const SiteInfo& site : sites) {
        // Only the settings' own fields: what the login and the session
        // rules stored in the record meanwhile stays.
        if (!SiteInfoManager::getInstance()->setConnectionSettings(site.peer_id, settings))
            continue;  // closed meanwhile
        // The sites get the full password, even one that is not written to disk.
        SitePasswords::replaceOfSite(site.peer_id, QString::fromStdString(info.password));
        setPeer(site.peer_id, info.concurrent, settings.max_upload, settings.max_download, settings.min_upload,
                settings.min_download, info.encrypted, info.compressed, info.ssl_signature);
        if (site.server_name != settings.server_name) {
            // An empty server name falls back to the address-and-user authority text as the name
            // sent.
            const QString name = settings.server_name.isEmpty()
                                     ? getAuthorityString(settings.domain_name, settings.user_name,
                                                          settings.control_port, AS_ADDRESS_AND_USER)
                                     : settings.server_name;
            emit sigChangeServerName(site.peer_id, name);
        }
        Event event;
        // A set-udp event for each site, pushed and announced, the same event MainWindow pushes
        // when a site finishes connecting.
        EventGenerator().createEventFromSetUdp(event, site.peer_id);
        const uint id = EventManager::getInstance()->pushEvent(event);
        emit sigEventAdded(id);
    }
    // Also returns 0 when no site of the connection is open.
    return 0;
}

void ConnectionSettingWidget::slotLineEditChanged()
{
    // Any text change, including the ones setConnectionInfo makes, turns Apply on.
    m_apply_btn->setEnabled(true);
    QObject* source = sender();
    if (source == m_password_edit->getLineEdit()) {
        // From the first edit of the password field the typed text is used, even if it is then
        // emptied.
        m_use_origin_password = false;
        return;
    }
    for (VexoLineEdit* edit : m_rate_editors) {
        bool ok = false;
        const qulonglong value = edit->getLineEdit()->text().toULongLong(&ok);
        // A rate that parses as zero, such as "0" or "000", is cleared so the no-limit placeholder
        // shows; the setText runs this slot again with empty text, which changes nothing here.
        if (value == 0 && !edit->getLineEdit()->text().isEmpty() && ok)
            edit->getLineEdit()->setText(QString());
    }
    // Editing a field clears its own error mark and tip until the next check.
    for (VexoLineEdit* edit : m_check_editors) {
        if (edit->getLineEdit() == source) {
            edit->getLineEdit()->setToolTip(QString());
            edit->setError(false);
            break;
        }
    }
}

void ConnectionSettingWidget::slotCheckBoxChanged()
{
    m_apply_btn->setEnabled(true);
    QObject* source = sender();
    for (TransferSettingGroup* group : {&m_upload_group, &m_download_group}) {
        if (source == group->m_checkbox) {
            // A checkbox switches its own rate field on or off, then the rate fields' marks are
            // cleared.
            group->m_max_edit->setEnabled(group->m_checkbox->isChecked());
            slotSpeedEdited();
        }
    }
}

void ConnectionSettingWidget::slotSpeedEdited()
{
    // Acts only while minimum bandwidth counts as supported; setConnectionInfo turns that off.
    if (!m_support_minimum_bandwidth)
        return;
    for (VexoLineEdit* edit : {m_download_group.m_max_edit, m_upload_group.m_max_edit}) {
        edit->getLineEdit()->setToolTip(QString());
        edit->setError(false);
    }
}

void ConnectionSettingWidget::slotValidateFieldEdited()
{
    QObject* source = sender();
    // Pairs each checked field with the tip shown when it fails; only the three fields connected
    // to editingFinished appear here.
    const struct {
        VexoLineEdit* edit;
        int tip;
    } checks[] = {{m_username_edit, StrTable::setting_tip_username},
                  {m_concurrent_edit, StrTable::setting_tip_concurrent},
                  {m_host_address_edit, StrTable::setting_tip_address}};
    for (const auto& check : checks) {
        if (check.edit->getLineEdit() != source)
            continue;
        // A field that passes keeps whatever mark it had; marks are cleared on text change
        // instead.
        if (!check.edit->validate()) {
            check.edit->getLineEdit()->setToolTip(StrTable::LoadStr(check.tip));
            check.edit->setError(true);
        }
        return;
    }
}

void ConnectionSettingWidget::slotDownloadLocationClicked()
{
    // The dialog opens at the current folder; an empty result means it was cancelled, and then
    // nothing changes.
    const QString folder = QFileDialog::getExistingDirectory(window(), QString(), m_download_location_edit->text(),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    m_apply_btn->setEnabled(true);
    m_download_location_edit->setText(folder);
    m_download_location_edit->setToolTip(getHtmlEscapedStringForToolTip(folder));
}

void ConnectionSettingWidget::slotApplyClicked()
{
    if (!validateInput())
        return;
    ConnectionInfo view;
    getConnectionInfoFromView(view);
    m_connection_info = view;
    // On Apply, a non-empty password is always remembered; an empty one leaves remember_password
    // off and nothing to store.
    m_connection_info.remember_password = !m_connection_info.password.empty();
    // When the store fails, Apply stays on, because applyConnectionInfoFromView turns it off only
    // after a successful write.
    applyConnectionInfoFromView();
}

void ConnectionSettingWidget::slotConnectClicked()
{
    if (!validateInput())
        return;
    ConnectionInfo view;
    getConnectionInfoFromView(view);
    m_connection_info = view;
    ConnectionInfo login = m_connection_info;
    bool pop_password = false;
    // With no password on the form the user is asked, and cancelling ends here before anything is
    // stored.
    if (m_connection_info.password.empty()) {
        QString typed;
        if (!getUserInputPassword(typed, this))
            return;
        // A typed password serves this login only: it isn't remembered, the stored record keeps
        // none, and pop_password is set for the receiver.
        login.password = typed.toStdString();
        login.remember_password = false;
        pop_password = true;
    } else if (m_apply_btn->isEnabled()) {
        const bool remember = needRememberPassword(this);
        m_connection_info.remember_password = remember;
        login.remember_password = remember;
    }
    // The login copy was taken before storing, so it takes the record's id afterwards.
    applyConnectionInfoFromView();
    login.id = m_connection_info.id;
    emit sigConnectNewConnection(login, pop_password);
}

void ConnectionSettingWidget::slotCancelClicked()
{
    // Cancel only emits the close request; nothing is stored here.
    emit sigCloseSettingWindow();
}
