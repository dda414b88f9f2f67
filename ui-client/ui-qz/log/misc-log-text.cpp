#include "misc-log-text.h"

#include <QRegularExpression>

#include "db-util.h"
#include "login-failure-text.h"
#include "misc-log.h"
#include "site-display.h"
#include "str_table.h"

namespace {

const char kNameColour[] = "2A588C";

QString textArg(const MiscLog& log, size_t index)
{
    // Rows read from the database carry five; a record built by hand may not.
    // The arguments are names and paths: shown as they are, never obeyed.
    return index < log.s_arg.size() ? displayName(QString::fromStdString(log.s_arg[index])) : QString();
}

QString coloured(const QString& text)
{
    return getColoredString(text, QLatin1String(kNameColour));
}

// A number column of the row (p1..p5); 0 when absent or not a number.
uint64_t numberArg(const MiscLog& log, size_t index)
{
    return index < log.p_arg.size() ? QString::fromStdString(log.p_arg[index]).toULongLong() : 0;
}

// Why a connection row happened, in the language of the moment: the
// numbers its writer kept (see ConnectionLogReason).
QString connectionReason(const MiscLog& log, const QString& server)
{
    const auto code = [&](size_t index) { return static_cast<int>(static_cast<uint32_t>(numberArg(log, index))); };
    switch (connectionLogReason(log.p_arg.empty() ? std::string() : log.p_arg[0])) {
    case REASON_LOGIN_FAILED:
        return loginFailureReason(code(1), code(2), numberArg(log, 3), server);
    case REASON_NO_CONNECTION:
        return StrTable::LoadStr(StrTable::reason_no_connection).arg(numberArg(log, 3));
    case REASON_TRANSFERS_LOST:
        return StrTable::LoadStr(StrTable::reason_transfers_lost);
    case REASON_UNKNOWN:
        break;
    }
    // A row without its numbers (written by hand, or cut), or whose p1 is
    // no reason the writer keeps, says no more than that.
    return StrTable::LoadStr(StrTable::error_disconnected);
}

// The text's own words: every placeholder ("%1".."%9") cut out, so that a
// keyword matches only words the text itself holds.
QString ownWords(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    QString words = text;
    return words.replace(placeholder, QStringLiteral("\n"));
}

bool holds(const QString& text, const QString& keyword)
{
    return ownWords(text).contains(keyword, Qt::CaseInsensitive);
}

// Whether any reason a refused login can give holds the keyword (the
// server named in it is cut out, as a placeholder is).
bool loginReasonHolds(const QString& keyword)
{
    for (const QString& reason : everyLoginFailureReason(QStringLiteral("\n"))) {
        if (holds(reason, keyword))
            return true;
    }
    return false;
}

// The StrTable ids of the sentences a row of the type may show.
std::vector<int> sentenceIds(int type)
{
    switch (type) {
    case LOG_LOGIN:
        return {StrTable::log_event_login};
    case LOG_RELOGIN:
        return {StrTable::log_event_relogin};
    case LOG_SESSION_RENEWED:
        return {StrTable::log_event_session_renewed};
    case LOG_LOGIN_REFUSED:
        return {StrTable::log_event_login_refused};
    case LOG_DISCONNECTED:
        return {StrTable::log_event_disconnected};
    case LOG_SESSION_REFUSED:
        return {StrTable::log_event_session_refused};
    case LOG_MOVE:
        return {StrTable::log_event_move};
    case LOG_RENAME:
        // A rename within its folder reads as a rename, any other as a move.
        return {StrTable::log_event_rename, StrTable::log_event_move};
    case LOG_COPY:
        return {StrTable::log_event_copy};
    case LOG_REMOVE:
        return {StrTable::log_event_remove};
    case LOG_MKDIR:
        return {StrTable::log_event_mkdir};
    case LOG_UPLOAD:
        return {StrTable::log_event_upload};
    case LOG_DOWNLOAD:
        return {StrTable::log_event_download};
    default:
        return {};
    }
}

}  // namespace

std::vector<SentenceRows> sentenceRowsHolding(const QString& keyword, const std::vector<int>& types)
{
    std::vector<SentenceRows> kinds;
    const QString& word = keyword;  // as typed: the LIKEs take it so too
    if (word.isEmpty())
        return kinds;
    for (int type : types) {
        bool whole = false;
        for (int id : sentenceIds(type))
            whole = whole || holds(StrTable::LoadStr(id), word);
        if (whole) {
            kinds.push_back({type, {}, false});
            continue;
        }
        if (type != LOG_LOGIN_REFUSED && type != LOG_DISCONNECTED && type != LOG_SESSION_REFUSED)
            continue;
        // The reason a connection row gives, by what p1 holds (connectionLogReason):
        // a row whose p1 is none of these texts reads as disconnected.
        const std::string login = connectionLogReasonText(REASON_LOGIN_FAILED);
        const std::string no_connection = connectionLogReasonText(REASON_NO_CONNECTION);
        const std::string transfers_lost = connectionLogReasonText(REASON_TRANSFERS_LOST);
        std::vector<std::string> reasons;
        if (loginReasonHolds(word))
            reasons.push_back(login);
        if (holds(StrTable::LoadStr(StrTable::reason_no_connection), word))
            reasons.push_back(no_connection);
        if (holds(StrTable::LoadStr(StrTable::reason_transfers_lost), word))
            reasons.push_back(transfers_lost);
        if (!reasons.empty())
            kinds.push_back({type, reasons, false});
        if (holds(StrTable::LoadStr(StrTable::error_disconnected), word))
            kinds.push_back({type, {login, no_connection, transfers_lost}, true});
    }
    return kinds;
}

QString getColoredString(const QString& text, const QString& colour)
{
    return QStringLiteral("<a style=\"color:#") + colour + QStringLiteral("\">") + text.toHtmlEscaped() +
           QStringLiteral("</a>");
}

QString getBaseName(const QString& path)
{
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    const int last = path.lastIndexOf(separator);
    return last < 0 ? path : path.mid(last + 1);
}

std::vector<int> logTypesWithSentence()
{
    return {LOG_LOGIN,  LOG_RENAME,         LOG_COPY,         LOG_REMOVE,          LOG_MKDIR,          LOG_UPLOAD,
            LOG_DOWNLOAD, LOG_MOVE,         LOG_LOGIN_REFUSED, LOG_DISCONNECTED,   LOG_RELOGIN,        LOG_SESSION_RENEWED,
            LOG_SESSION_REFUSED};
}

std::vector<int> connectionLogTypes()
{
    return {LOG_LOGIN, LOG_LOGIN_REFUSED, LOG_DISCONNECTED, LOG_RELOGIN, LOG_SESSION_RENEWED, LOG_SESSION_REFUSED};
}

void getLogString(const MiscLog& log, QString& text, QString& tooltip)
{
    // Every placeholder is filled in one pass (the several-argument arg), so
    // a name from the server holding "%1".."%9" stays text and never takes
    // the place of a later argument. The user name and the address are
    // escaped like the names: all of them come from outside.
    const QString user = QString::fromStdString(log.username).toHtmlEscaped();
    const QString s0 = textArg(log, 0);
    const QString s1 = textArg(log, 1);
    const QString arrow = s0 + QStringLiteral(" -> ") + s1;

    switch (log.type) {
    case LOG_LOGIN:
    case LOG_RELOGIN:
    case LOG_SESSION_RENEWED: {
        const int id = log.type == LOG_LOGIN     ? StrTable::log_event_login
                       : log.type == LOG_RELOGIN ? StrTable::log_event_relogin
                                                 : StrTable::log_event_session_renewed;
        text = StrTable::LoadStr(id).arg(user, QString::fromStdString(log.ip).toHtmlEscaped());
        tooltip = QString();
        return;
    }
    case LOG_LOGIN_REFUSED:
    case LOG_DISCONNECTED:
    case LOG_SESSION_REFUSED: {
        const int id = log.type == LOG_LOGIN_REFUSED  ? StrTable::log_event_login_refused
                       : log.type == LOG_DISCONNECTED ? StrTable::log_event_disconnected
                                                      : StrTable::log_event_session_refused;
        const QString server = QString::fromStdString(log.ip);
        const QString reason = connectionReason(log, server);
        text = StrTable::LoadStr(id).arg(user, server.toHtmlEscaped(), reason.toHtmlEscaped());
        // The reason may be long for the column: the whole sentence in the tip.
        tooltip = StrTable::LoadStr(id).arg(QString::fromStdString(log.username), server, reason);
        return;
    }
    case LOG_MOVE:
    case LOG_RENAME: {
        const QString old_name = getBaseName(s0);
        const QString new_name = getBaseName(s1);
        if (log.type == LOG_MOVE || old_name == new_name) {
            // Same last component: the item moved to another folder (older
            // logs hold moves as renames).
            text = StrTable::LoadStr(StrTable::log_event_move).arg(user, coloured(old_name), coloured(s1));
        } else {
            text = StrTable::LoadStr(StrTable::log_event_rename).arg(user, coloured(old_name), coloured(new_name));
        }
        tooltip = arrow;
        return;
    }
    case LOG_COPY:
        text = StrTable::LoadStr(StrTable::log_event_copy).arg(user, coloured(getBaseName(s0)), coloured(s1));
        tooltip = arrow;
        return;
    case LOG_REMOVE:
        text = StrTable::LoadStr(StrTable::log_event_remove).arg(user, coloured(getBaseName(s0)));
        tooltip = s0;
        return;
    case LOG_MKDIR:
        text = StrTable::LoadStr(StrTable::log_event_mkdir).arg(user, coloured(getBaseName(s0)));
        tooltip = s0;
        return;
    case LOG_UPLOAD:
        text = StrTable::LoadStr(StrTable::log_event_upload).arg(user, coloured(getBaseName(s0)));
        tooltip = arrow;
        return;
    case LOG_DOWNLOAD:
        text = StrTable::LoadStr(StrTable::log_event_download).arg(user, coloured(getBaseName(s0)));
        tooltip = arrow;
        return;
    default:
        return;
    }
}
