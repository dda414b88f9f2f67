/*
 * Turns a failed login's site and protocol error codes into the sentence the user reads, taken
 * from the string table. protocolErrorTextId folds many protocol codes into a few text ids.
 * loginFailureSentence fills in the server name, the answer wait or the transfer port for the
 * texts that take them. loginFailureReason and everyLoginFailureReason build on that sentence.
 */
#include "login-failure-text.h"

#include "protocol/proto-ui.h"
#include "site-info.h"
#include "str_table.h"

namespace {

// Codes that share a text read alike: an I/O failure and a refused address give one text, and so
// do three of the user refusals. Any code not listed, ERROR_OK and ERROR_USER_INVALID_SEED
// included, reads as the system's failure.
int protocolErrorTextId(int protocol_error)
{
    switch (protocol_error) {
    case ProtoUI::ERROR_CHANNEL_IO:
    case ProtoUI::ERROR_CHANNEL_IP_NOT_ALLOWED:
        return StrTable::error_login_io;
    case ProtoUI::ERROR_CHANNEL_NO_ANSWER:
        return StrTable::error_no_answer;
    case ProtoUI::ERROR_CHANNEL_SSL_VERIFY:
        return StrTable::err_ssl_verify_fail;
    case ProtoUI::ERROR_CHANNEL_SSL_CHANGE:
        return StrTable::err_ssl_change;
    case ProtoUI::ERROR_PROTOCOL:
    case ProtoUI::ERROR_PROTOCOL_MISMATCH:
        return StrTable::error_version_short;
    case ProtoUI::ERROR_PROTOCOL_VERSION_TOO_LOW:
        return StrTable::error_version_client;
    case ProtoUI::ERROR_PROTOCOL_VERSION_TOO_HIGH:
        return StrTable::error_version_server;
    case ProtoUI::ERROR_PROTOCOL_WRONG_PORT:
        return StrTable::wrong_port_at;
    case ProtoUI::ERROR_USER:
    case ProtoUI::ERROR_USER_DISABLED:
    case ProtoUI::ERROR_USER_PASSWORD:
        return StrTable::error_login_user;
    case ProtoUI::ERROR_USER_MAX_TRIES:
        return StrTable::error_login_max_tries;
    case ProtoUI::ERROR_USER_OTP_REQUIRED:
        return StrTable::err_otp_required;
    case ProtoUI::ERROR_USER_OTP_INVALID:
        return StrTable::err_otp_invalid;
    case ProtoUI::ERROR_USER_OTP_ENFORCED:
        return StrTable::err_otp_enforced;
    default:
        return StrTable::error_login_system;
    }
}

}  // namespace

// When names_server is not null, it is set true only for the no-answer and wrong-port texts, which
// carry the server's name.
QString loginFailureSentence(int site_error, int protocol_error, uint64_t transfer_port, const QString& server,
                             bool* names_server)
{
    bool named = false;
    QString text;
    if (site_error == SITE_ERROR_PROTOCOL) {
        const int id = protocolErrorTextId(protocol_error);
        if (id == StrTable::error_no_answer) {
            // The no-answer text takes two arguments: the server, then the wait in seconds.
            text = StrTable::LoadStr(id).arg(server, QString::number(kLoginAnswerSeconds));
            named = true;
        } else if (id == StrTable::wrong_port_at) {
            text = StrTable::LoadStr(id).arg(server);
            named = true;
        } else {
            text = StrTable::LoadStr(id);
        }
    } else if (site_error == SITE_ERROR_DATA_CHANNEL) {
        text = StrTable::LoadStr(StrTable::error_data_channel).arg(static_cast<qulonglong>(transfer_port));
    } else {
        // Any site error other than a protocol or data-channel one reads as the system's failure.
        text = StrTable::LoadStr(StrTable::error_login_system);
    }
    if (names_server)
        *names_server = named;
    return text;
}

QString loginFailureReason(int site_error, int protocol_error, uint64_t transfer_port, const QString& server)
{
    // The invalid seed is tested here because protocolErrorTextId would give it the system's
    // failure text.
    if (site_error == SITE_ERROR_PROTOCOL && protocol_error == ProtoUI::ERROR_USER_INVALID_SEED)
        return StrTable::LoadStr(StrTable::reason_session_forgotten);
    return loginFailureSentence(site_error, protocol_error, transfer_port, server);
}

QStringList everyLoginFailureReason(const QString& server)
{
    // One code of each kind protocolErrorTextId tells apart; any other code
    // reads as the system's failure.
    static const int kProtocolErrors[] = {
        ProtoUI::ERROR_OK,
        ProtoUI::ERROR_CHANNEL_IO,
        ProtoUI::ERROR_CHANNEL_SSL_VERIFY,
        ProtoUI::ERROR_CHANNEL_SSL_CHANGE,
        ProtoUI::ERROR_CHANNEL_NO_ANSWER,
        ProtoUI::ERROR_PROTOCOL,
        ProtoUI::ERROR_PROTOCOL_VERSION_TOO_LOW,
        ProtoUI::ERROR_PROTOCOL_VERSION_TOO_HIGH,
        ProtoUI::ERROR_PROTOCOL_WRONG_PORT,
        ProtoUI::ERROR_USER,
        ProtoUI::ERROR_USER_MAX_TRIES,
        ProtoUI::ERROR_USER_OTP_REQUIRED,
        ProtoUI::ERROR_USER_OTP_INVALID,
        ProtoUI::ERROR_USER_OTP_ENFORCED,
        ProtoUI::ERROR_USER_INVALID_SEED,
    };
    QStringList reasons;
    reasons << loginFailureReason(SITE_ERROR_SYSTEM, ProtoUI::ERROR_OK, 0, server)
            << StrTable::LoadStr(StrTable::error_data_channel);
    for (int error : kProtocolErrors)
        reasons << loginFailureReason(SITE_ERROR_PROTOCOL, error, 0, server);
    return reasons;
}

bool isPasswordRefusal(int protocol_error)
{
    // ERROR_USER_DISABLED shares their text but does not count as a password refusal.
    return protocol_error == ProtoUI::ERROR_USER_PASSWORD || protocol_error == ProtoUI::ERROR_USER;
}
