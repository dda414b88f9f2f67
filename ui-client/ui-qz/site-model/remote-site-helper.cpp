// The remote site helper's file operations, heartbeat, close and options.
// The login lives in remote-login.cpp.
#include "remote-site-helper.h"

#include <utility>
#include <vector>

#include "db-util.h"
#include "log.h"
#include "login-failure-text.h"
#include "site-entry-name.h"
#include "site-info-manager.h"
#include "site-log-row.h"
#include "site-time.h"

namespace {

// Tag under which every log message in this file is written and checked.
const char kComponent[] = "site_debug";

// Log rows show server paths rooted at "/". Callers pass paths both with and
// without the leading "/"; adding a second one made rows read "//docs/a".
std::string rootedLogPath(const std::string& path)
{
    // Example: "docs/a" becomes "/docs/a", "/docs/a" is returned unchanged, and an empty path
    // becomes "/".
    if (!path.empty() && path[0] == '/')
        return path;
    return "/" + path;
}

// A rename that keeps the last name moves the item to another folder; it is
// logged as a move, so the Log window can offer moves as a type of their own.
int renameLogType(const std::string& from, const std::string& to)
{
    // A path without "/" is its own last name.
    const auto lastName = [](const std::string& path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    // Example: "/a/x.txt" to "/b/x.txt" keeps "x.txt" and is LOG_MOVE, while "/a/x.txt" to
    // "/a/y.txt" is LOG_RENAME; a move that also changes the name is logged as a rename.
    return lastName(from) == lastName(to) ? LOG_MOVE : LOG_RENAME;
}

}  // namespace

// The name is read as UTF-8 from its stored length, so it does not stop at a NUL byte.
SiteFileInfo convertFromProtocol(const ProtoUI::Node& node)
{
    SiteFileInfo info;
    info.name = QString::fromUtf8(node.name.data(), static_cast<int>(node.name.size()));
    info.is_dir = node.is_dir;
    // A folder's size is 0 whatever the server sends, so size sorting and size filters treat every
    // folder alike.
    info.size = node.is_dir ? 0 : node.size;
    // node.mtime is in seconds; it is cast to qint64 before the multiplication, so the
    // milliseconds are computed in 64 bits.
    info.mtime = localDateTimeFromMSecs(static_cast<qint64>(node.mtime) * 1000);
    return info;
}

// Appends rather than clears, and returns how many shares were dropped for their names; kept
// shares are folders with size and time left at SiteFileInfo's defaults.
int appendShareEntries(const std::vector<ProtoUI::Share>& shares, SiteFileList& file_infos)
{
    int dropped = 0;
    for (const ProtoUI::Share& share : shares) {
        if (!isPlainEntryName(share.name)) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] remote-site-helper(%d): share with the unusable name '%s' dropped\n", share.name);
            ++dropped;
            continue;
        }
        SiteFileInfo info;
        info.is_shared_folder = true;
        info.name = QString::fromUtf8(share.name.data(), static_cast<int>(share.name.size()));
        info.is_dir = true;
        file_infos.append(info);
    }
    return dropped;
}

// path only appears in the log message; the returned count covers names rejected by
// isPlainEntryName, not hidden partial files.
int appendNodeEntries(const std::vector<ProtoUI::Node>& nodes, const std::string& path, SiteFileList& file_infos)
{
    int dropped = 0;
    // Room is reserved for every node, including ones that are later dropped.
    file_infos.reserve(file_infos.size() + static_cast<int>(nodes.size()));
    for (const ProtoUI::Node& node : nodes) {
        // Names are joined to local folders by downloads: one that means the
        // folder itself, a parent or a deeper path must not get that far.
        if (!isPlainEntryName(node.name)) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] remote-site-helper(%d): entry with the unusable name '%s' in %s dropped\n", node.name,
                   path);
            ++dropped;
            continue;
        }
        // Files named as unfinished transfers are hidden silently and not counted; a folder with
        // such a name is still listed.
        if (!node.is_dir && isTransferPartialName(node.name))
            continue;
        file_infos.append(convertFromProtocol(node));
    }
    return dropped;
}

// The password is a callable, so it is read at each configure. The helper owns the new connection.
// When the peer is not in SiteInfoManager, the connection stays unconfigured and only an error is
// logged.
RemoteSiteHelper::RemoteSiteHelper(uint64_t peer_id, std::function<std::string()> password, const std::string& otp,
                                   int* abort_flag, QObject* parent)
    : SiteHelper(parent), m_peer_id(peer_id), m_abort_flag(abort_flag), m_password(std::move(password)), m_otp(otp),
      m_connection(new ProtoUI())
{
    m_connection->SetAbortFlag(m_abort_flag);
    SiteInfo info;
    if (!SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, info)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] remote-site-helper(%d): Cannot find peer_id %llu in SiteInfoManager\n",
               static_cast<unsigned long long>(m_peer_id));
        return;
    }
    configure(info);
}

RemoteSiteHelper::~RemoteSiteHelper()
{
    // Frees the connection created in the constructor.
    delete m_connection;
}

void RemoteSiteHelper::configure(const SiteInfo& info)
{
    configure(*m_connection, info);
}

// This const overload fills any client, so other ProtoUI instances can be set up from the same
// site record. Without a password callable, the password is an empty string.
void RemoteSiteHelper::configure(ProtoUI& client, const SiteInfo& info) const
{
    // Every login reads the site's password afresh: one changed in the
    // settings reaches the workers made before it.
    client.SetUser(info.user_name.toStdString(), m_password ? m_password() : std::string(), m_otp);
    client.SetServer(info.ip.toStdString(), static_cast<unsigned>(info.control_port));
    // SSL is always on; the second argument is the negation of ssl_allow_untrust.
    client.SetSSL(true, !info.ssl_allow_untrust, info.domain_name.toStdString(), info.ssl_signature.toStdString());
    client.SetTimeout(kLoginAnswerSeconds);
}

// Re-reads the record by peer id on each call; callers turn false into -1 before sending any
// request.
bool RemoteSiteHelper::readSiteInfo(SiteInfo& info)
{
    if (SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_peer_id, info))
        return true;
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] remote-site-helper(%d): Cannot find SiteInfo of peer %llu\n",
           static_cast<unsigned long long>(m_peer_id));
    return false;
}

// Reads the connection's last error, so it must follow the failing call before another request
// replaces that error.
int RemoteSiteHelper::failRequest(int line, const wchar_t* format)
{
    return failRequest(line, format, m_connection->GetLastError(), m_connection->GetLastErrorMessage());
}

// Logs with the caller's line, keeps a server refusal reason, and returns the error code as an
// int.
int RemoteSiteHelper::failRequest(int line, const wchar_t* format, ProtoUI::Error error, const std::string& message)
{
    if (Logger::IsNeedToLog(Logger::L_ERR, kComponent))
        Logger::tLogMsg(Logger::L_ERR, kComponent, format, line, message);
    // The client words a server's refusal as "protocol error, reason = '<reason>'".
    static const std::string kPrefix = "protocol error, reason = '";
    // Only the first reason is kept while m_failure_reason is empty. Example: "protocol error,
    // reason = 'quota'" stores "quota"; "protocol error, reason = ''" is too short and leaves it
    // empty.
    if (m_failure_reason.empty() && message.size() > kPrefix.size() + 1 &&
        message.compare(0, kPrefix.size(), kPrefix) == 0 && message.back() == '\'')
        m_failure_reason = message.substr(kPrefix.size(), message.size() - kPrefix.size() - 1);
    return static_cast<int>(error);
}

// The listing is thrown away; a failed listing counts as not a folder, and m_failure_reason is
// left untouched.
bool RemoteSiteHelper::isFolder(const std::string& path)
{
    bool is_dir = false;
    std::vector<ProtoUI::Node> nodes;
    return m_connection->ListNode(path, is_dir, nodes) >= 0 && is_dir;
}

int RemoteSiteHelper::heartBeat()
{
    // Returns 0 on success or the error code from failRequest; closePeer and setUdp follow the
    // same pattern.
    if (m_connection->HeartBeat() < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): HeartBeat failed (%s)\n");
    return 0;
}

int RemoteSiteHelper::connectionHandle() const
{
    return m_connection->GetConnectionHandle();
}

int RemoteSiteHelper::closePeer()
{
    if (m_connection->ClosePeer() < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): ClosePeer failed (%s)\n");
    return 0;
}

int RemoteSiteHelper::setUdp()
{
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    // The encrypted and compressed flags come from a fresh read of the record, so settings changed
    // since construction apply.
    if (m_connection->SetUdp(info.encrypted, info.compressed) < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): SetUdp failed (%s)\n");
    return 0;
}

int RemoteSiteHelper::listNode(const std::string& path, bool& is_dir, SiteFileList& file_infos)
{
    // An empty path means the top, which lists shares; is_dir is then left as the caller passed
    // it.
    if (path.empty()) {
        std::vector<ProtoUI::Share> shares;
        if (m_connection->ListShare(shares) < 0)
            return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): ListShare failed (%s)\n");
        // The dropped count is ignored; the call still returns 0 when entries were left out.
        appendShareEntries(shares, file_infos);
        return 0;
    }

    std::vector<ProtoUI::Node> nodes;
    if (m_connection->ListNode(path, is_dir, nodes) < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): ListNode failed (%s)\n");
    appendNodeEntries(nodes, path, file_infos);
    return 0;
}

int RemoteSiteHelper::mkdir(const std::string& path)
{
    // The record first: a closed site gets no change made.
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    if (m_connection->CreateDir(path) < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): CreateDirectory failed (%s)\n");
    // The row is written only after the server made the folder, with the path rooted at "/".
    writeSiteLogRow(info, LOG_MKDIR, {rootedLogPath(path)});
    return 0;
}

int RemoteSiteHelper::ensureFolder(const std::string& path)
{
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    // A folder that already exists counts as success; a log row is written only when a folder was
    // made.
    if (m_connection->CreateDir(path) >= 0) {
        writeSiteLogRow(info, LOG_MKDIR, {rootedLogPath(path)});
        return 0;
    }
    // The server refuses a folder that is there already as it refuses any
    // mkdir it cannot do; a look at the path tells the two apart (a listing
    // asked for only where the folder could not be made).
    const ProtoUI::Error error = m_connection->GetLastError();
    const std::string message = m_connection->GetLastErrorMessage();
    // Only ERROR_MKDIR leads to the check; when the path is a file or the listing fails, the mkdir
    // failure is reported.
    if (error == ProtoUI::ERROR_MKDIR && isFolder(path)) {
        QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] remote-site-helper(%d): folder %s is there already\n", path);
        return 0;
    }
    // The saved values are passed, so the report names the mkdir's error and not the listing's.
    return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): CreateDirectory failed (%s)\n", error, message);
}

int RemoteSiteHelper::rename(const std::string& from, const std::string& to)
{
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    if (m_connection->Rename(from, to) < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): Rename failed (%s)\n");
    // One row holds both rooted paths, with its type chosen by renameLogType.
    writeSiteLogRow(info, renameLogType(from, to), {rootedLogPath(from), rootedLogPath(to)});
    return 0;
}

int RemoteSiteHelper::copy(const std::string& from, const std::string& to)
{
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    if (m_connection->Copy(from, to) < 0)
        return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): Copy failed (%s)\n");
    writeSiteLogRow(info, LOG_COPY, {rootedLogPath(from), rootedLogPath(to)});
    return 0;
}

// All names are checked before any request, so one bad name leaves nothing removed. Removal stops
// at the first failing item; items removed before it stay removed and logged.
int RemoteSiteHelper::remove(const std::string& parent, const std::list<std::string>& names)
{
    SiteInfo info;
    if (!readSiteInfo(info))
        return -1;
    const std::list<std::string> items = names;
    for (const std::string& name : items) {
        if (!isPlainEntryName(name)) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] remote-site-helper(%d): Remove in %s refused: '%s' is not an item name\n", parent,
                   name);
            // Returned directly, without failRequest, so m_failure_reason is unchanged.
            return ProtoUI::ERROR_INVALID_ARGUMENT;
        }
    }
    for (const std::string& name : items) {
        // Example: parent "docs" and name "a" give "docs/a", logged as "/docs/a"; an empty parent
        // gives "/a".
        const std::string path = parent + "/" + name;
        if (m_connection->Remove(path) < 0)
            return failRequest(__LINE__, L"[ERROR] remote-site-helper(%d): Remove failed (%s)\n");
        writeSiteLogRow(info, LOG_REMOVE, {rootedLogPath(path)});
    }
    return 0;
}
