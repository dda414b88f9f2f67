/*
 * Turns a failed login described by a SiteInfo into a prompt and ends it with sigMaskDone.
 * handleLoginError keeps a copy of the info and picks a path by protocol error. A refused
 * reconnect with an invalid seed reports a retry at once, an OTP or certificate failure opens a
 * question through showQuestion, and anything else opens an error sheet through showError. Both
 * kinds of sheet finish in slotMaskFinished, which uses m_wait_user_action to tell an answer from
 * an acknowledged error, amends m_site_info and emits the result, or falls back to the error
 * sheet. The two free functions ask modally for a password, or whether to remember it.
 */
#include "login-error-mask.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSslCertificate>

#include "certificate-chain-dialog.h"
#include "certificate-viewer.h"
#include "login-failure-text.h"
#include "login-utils.h"
#include "site-passwords.h"

#include "str_table.h"
#include "vexo_input_sheet.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

namespace {

// The mask laid over the parent behind each sheet uses this colour; its alpha of 20 only lightly
// dims the parent.
const QColor kDimColor(0, 0, 0, 20);

// The server as typed, with its port even when it is the default one.
QString serverAddress(const SiteInfo& info)
{
    return getAuthorityString(info, AutorityStringType(AS_ADDRESS_ONLY | AS_SHOW_DEFAULT_PORT));
}

}  // namespace

LoginErrorMask::LoginErrorMask(QWidget* parent) : QObject(parent), m_parent(parent) {}

LoginErrorMask::~LoginErrorMask()
{
    // Whichever sheet is still around goes with this object; either pointer may be null, which
    // delete ignores.
    delete m_confirm_sheet;
    delete m_error_sheet;
}

QString LoginErrorMask::errorText(const SiteInfo& info)
{
    // Every failure names the server as typed, so that with several sites
    // the user knows which one: a connection that went nowhere as the
    // address tried (a server that moved, or a typo, shows at once).
    const QString server = serverAddress(info);
    bool named = false;
    // named comes back true when the sentence already holds the server, and only otherwise is a
    // line naming it added.
    QString text = loginFailureSentence(info.site_error, info.protocol_error, info.transfer_port, server, &named);
    if (!named) {
        // For example, ERROR_CHANNEL_IO under SITE_ERROR_PROTOCOL adds the error_login_address
        // line, while any other unnamed failure adds the ssl_prompt_server line.
        const bool unreached = info.site_error == SITE_ERROR_PROTOCOL &&
                               (info.protocol_error == ProtoUI::ERROR_CHANNEL_IO ||
                                info.protocol_error == ProtoUI::ERROR_CHANNEL_IP_NOT_ALLOWED);
        text += QLatin1Char('\n') +
                StrTable::LoadStr(unreached ? StrTable::error_login_address : StrTable::ssl_prompt_server).arg(server);
    }
    return text;
}

QString LoginErrorMask::certificateQuestion(const SiteInfo& info)
{
    // Any error other than a changed certificate gets the failed-verification question.
    const int question =
        info.protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE ? StrTable::msg_ssl_change : StrTable::msg_ssl_error;
    // Each piece is escaped before the pieces are joined with breaks, since the result is rich
    // text and the address comes from the site settings.
    QString text = StrTable::LoadStr(question).toHtmlEscaped() + QStringLiteral("<br><br>") +
                   StrTable::LoadStr(StrTable::ssl_prompt_server).arg(serverAddress(info)).toHtmlEscaped();
    if (!info.certificate_chain.empty()) {
        const std::string& pem = info.certificate_chain.front();
        // Only the first PEM of the chain is read; if it does not parse or has no subject, no
        // subject line is added.
        const QList<QSslCertificate> own =
            QSslCertificate::fromData(QByteArray(pem.data(), static_cast<int>(pem.size())), QSsl::Pem);
        const QString subject = own.isEmpty() ? QString() : CertificateChainDialog::distinguishedName(own.front(), false);
        if (!subject.isEmpty())
            text += QStringLiteral("<br>") + StrTable::LoadStr(StrTable::ssl_prompt_subject).arg(subject).toHtmlEscaped();
    }
    return text;
}

void LoginErrorMask::handleLoginError(const SiteInfo& info)
{
    // An unanswered question of an earlier failure is dropped unevaluated.
    delete m_confirm_sheet;
    m_confirm_sheet = nullptr;
    m_wait_user_action = false;
    // Kept so that slotMaskFinished can read the error and amend the request after the sheet
    // closes; getNewInfo returns this copy.
    m_site_info = info;

    switch (m_site_info.protocol_error) {
    case ProtoUI::ERROR_USER_INVALID_SEED:
        if (m_site_info.is_reconnect) {
            // The server forgot the session: log in again without asking
            // (the core makes it a fresh login on this refusal).
            QEventLoop loop;
            loop.processEvents(QEventLoop::AllEvents, 1);
            emit sigMaskDone(true);
        } else {
            showError(info);
        }
        return;
    case ProtoUI::ERROR_USER_OTP_REQUIRED: {
        auto* sheet = new VexoInputSheet(StrTable::LoadStr(StrTable::wizard_enter_otp), m_parent);
        // The one-time code is shown as typed, not masked as a password is.
        sheet->getLineEdit()->setEchoMode(QLineEdit::Normal);
        showQuestion(sheet);
        return;
    }
    case ProtoUI::ERROR_CHANNEL_SSL_CHANGE:
    case ProtoUI::ERROR_CHANNEL_SSL_VERIFY: {
        auto* sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, certificateQuestion(m_site_info), m_parent);
        if (QPushButton* ok = sheet->button(QMessageBox::Ok))
            ok->setText(StrTable::LoadStr(StrTable::btn_ssl_continue));
        // In the user's language, as the answer beside it.
        if (QPushButton* cancel = sheet->button(QMessageBox::Discard))
            cancel->setText(StrTable::LoadStr(StrTable::button_cancel));
        if (!m_site_info.certificate_chain.empty()) {
            // Looked at before the answer: the question stays open.
            QPushButton* view = sheet->addSideButton(StrTable::LoadStr(StrTable::btn_view_certificate));
            const std::vector<std::string> chain = m_site_info.certificate_chain;
            // The chain is copied into the lambda, and the sheet is its context, so the connection
            // ends when the sheet is deleted.
            connect(view, &QPushButton::clicked, sheet, [sheet, chain] { showCertificateChain(chain, sheet); });
        }
        showQuestion(sheet);
        return;
    }
    default:
        showError(info);
        return;
    }
}

void LoginErrorMask::showQuestion(VexoSheet* sheet)
{
    m_confirm_sheet = sheet;
    // Marks the open sheet as a question, so that its finished signal is evaluated as an answer.
    m_wait_user_action = true;
    VexoMask::createMask(sheet, m_parent, kDimColor);
    connect(sheet, &VexoSheet::finished, this, &LoginErrorMask::slotMaskFinished);
    sheet->showSheet();
}

void LoginErrorMask::showError(const SiteInfo& info)
{
    const QString text = errorText(info);
    // A previous error sheet is replaced; closing this one reaches slotMaskFinished, which with no
    // question waiting emits sigMaskDone(false).
    delete m_error_sheet;
    m_error_sheet = new VexoMessageSheet(VexoMessageSheet::Warning, text, m_parent);
    VexoMask::createMask(m_error_sheet, m_parent, kDimColor);
    connect(m_error_sheet, &VexoSheet::finished, this, &LoginErrorMask::slotMaskFinished);
    m_error_sheet->showSheet();
}

void LoginErrorMask::slotMaskFinished(int ret)
{
    // An error sheet being closed ends the login with no retry.
    if (!m_wait_user_action) {
        emit sigMaskDone(false);
        return;
    }
    m_wait_user_action = false;
    // Only the OK button counts as yes; Discard, closing or any other code is a no.
    const bool accepted = ret == QMessageBox::Ok;
    switch (m_site_info.protocol_error) {
    case ProtoUI::ERROR_USER_OTP_REQUIRED: {
        auto* input = qobject_cast<VexoInputSheet*>(m_confirm_sheet);
        const QString code = input ? input->getContent() : QString();
        // An accepted but empty code is treated as a refusal and falls through to the error sheet.
        if (accepted && !code.isEmpty()) {
            SitePasswords::handCode(m_site_info, code);
            emit sigMaskDone(true);
            return;
        }
        break;
    }
    // A declined certificate question ends the login there: the user said
    // no, and a second sheet saying the certificate is untrusted told them
    // nothing new.
    case ProtoUI::ERROR_CHANNEL_SSL_CHANGE:
        // The amended info is what getNewInfo hands back for the retry.
        if (accepted)
            m_site_info.ssl_signature.clear();
        emit sigMaskDone(accepted);
        return;
    case ProtoUI::ERROR_CHANNEL_SSL_VERIFY:
        if (accepted)
            m_site_info.ssl_allow_untrust = true;
        emit sigMaskDone(accepted);
        return;
    default:
        break;
    }
    // A refused or empty OTP, and any other error, end in the error sheet for the same failure.
    showError(m_site_info);
}

bool getUserInputPassword(QString& password, QWidget* parent)
{
    VexoInputSheet sheet(StrTable::LoadStr(StrTable::enter_password), parent);
    // The mask covers the whole window that parent lies in, and exec blocks until the sheet is
    // answered.
    VexoMask::createMask(&sheet, parent ? parent->window() : nullptr, kDimColor);
    sheet.getLineEdit()->setEchoMode(QLineEdit::Password);
    if (QPushButton* ok = sheet.button(QMessageBox::Ok))
        ok->setText(StrTable::LoadStr(StrTable::button_connect));
    if (sheet.exec() != QMessageBox::Ok)
        return false;
    // The content is read only after OK, so a cancel leaves password unchanged.
    password = sheet.getContent();
    return true;
}

bool needRememberPassword(QWidget* parent)
{
    VexoMessageSheet sheet(VexoMessageSheet::Confirming, StrTable::LoadStr(StrTable::need_remember_password), parent);
    VexoMask::createMask(&sheet, parent ? parent->window() : nullptr, kDimColor);
    return sheet.exec() == QMessageBox::Ok;
}
