// Transfer feeding: upload and download events become engine tasks.
#include "event-handler.h"

#include "abort-flag.h"
#include "client-core-manager.h"
#include "core-timing.h"
#include "file-op.h"
#include "engine-control.h"
#include "local-site-helper.h"
#include "log.h"
#include "protocol/proto-ui.h"
#include "remote-site-helper.h"
#include "server-path.h"
#include "upload-source.h"

namespace {

const char kComponent[] = "core_debug";
// An entry refused by the walk: a name leaving its folder, or too deep.
const int kRefusedEntry = -1;

std::string utf8(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The sub-event that walks folder `name` of `event`'s source.
Event subEvent(const Event& event, EventType type, const std::string& source_base, const std::string& dest_base,
               const std::string& name)
{
    Event sub;
    sub.type = type;
    sub.trigger_peer = event.trigger_peer;
    sub.peer_id = event.peer_id;
    sub.opt_peer_id = event.opt_peer_id;
    sub.parent = source_base;
    sub.names = {name};
    sub.paths = {source_base + "/" + name};
    sub.source_is_dir = true;
    sub.opt_name = name;
    sub.opt_path = dest_base;
    return sub;
}


}  // namespace

bool isSafeEntryName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool isServerEntryName(const std::string& name)
{
    return isSafeEntryName(name) && name.find('\\') == std::string::npos;
}

int EventHandler::walkEachItem(const Event& event, const std::function<int(const Event&)>& walk)
{
    m_failed_item.clear();
    m_cut_item.clear();
    m_walk_cut = false;
    if (event.paths.empty() || event.paths.size() != event.names.size())
        return kRefusedEntry;
    // Each item goes as an event of its own, made from the event less its
    // items: a whole copy per item made a drop of thousands of files cost
    // the square of their number before the first was queued.
    Event one = event;
    one.paths.clear();
    one.names.clear();
    int result = 0;
    auto name = event.names.begin();
    for (auto path = event.paths.begin(); path != event.paths.end(); ++path, ++name) {
        if (aborted())
            m_walk_cut = true;
        if (m_walk_cut) {
            m_cut_item = *name;
            break;
        }
        Event item = one;
        item.paths = {*path};
        item.names = {*name};
        const int item_result = walk(item);
        // The first failure is the one reported, naming its item; the
        // other items still go.
        if (item_result != 0 && result == 0) {
            result = item_result;
            m_failed_item = *name;
        }
        if (m_walk_cut) {
            m_cut_item = *name;
            break;
        }
    }
    return result;
}

int EventHandler::endTransferWalk(const Event& event, int result)
{
    if (!aborted())
        notifyNew(true);
    // The site went (lost or closed) while the walk ran: the items past the
    // cut, and tasks found but not yet handed over, are never queued. The
    // transfer failed where it stopped; what went to the engine before stays.
    const bool kept_back = !m_new_tasks.empty();
    m_new_tasks.clear();
    if (result != 0 || (!m_walk_cut && !kept_back))
        return result;
    m_failed_item = !m_cut_item.empty() ? m_cut_item : event.names.empty() ? std::string() : event.names.back();
    return ProtoUI::ERROR_CHANNEL_IO;
}

int EventHandler::handleDownload(const Event& event)
{
    return walkEachItem(event, [this](const Event& item) { return walkDownload(item, 0); });
}

int EventHandler::handleUpload(const Event& event)
{
    m_made_remote.clear();
    const int result = walkEachItem(event, [this](const Event& item) {
        m_upload_chain.clear();
        m_upload_real_chain.clear();
        return walkUpload(item, 0);
    });
    m_upload_chain.clear();
    m_made_remote.clear();
    m_upload_real_chain.clear();
    return result;
}

int EventHandler::walkDownload(const Event& event, int depth)
{
    if (event.paths.empty() || event.names.empty())
        return kRefusedEntry;
    const std::string source_base = event.paths.front();
    const std::string dest_base = event.opt_path + "/" + event.names.front();
    if (depth > kMaxWalkDepth) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): handleDownload: '%s' lies too deep, skipped\n",
               source_base);
        return kRefusedEntry;
    }
    // The item's own name places it in the destination folder: it must name
    // one item there.
    if (!isSafeEntryName(event.names.front())) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] event-handler(%d): handleDownload: '%s' is not an item name, '%s' skipped\n",
               event.names.front(), source_base);
        return kRefusedEntry;
    }
    bool is_dir = false;
    SiteFileList listing;
    if (m_remote_helper->listNode(source_base, is_dir, listing) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): handleDownload: Failed to list node '%s'\n",
               source_base);
        return -1;
    }
    if (!is_dir) {
        // A file: whatever the server listed for it, it is one task; the
        // size of a single file entry is kept as the task's expected size.
        SiteFileInfo file;
        if (listing.size() == 1 && !listing.front().is_dir)
            file.size = listing.front().size;
        listing.clear();
        listing.append(file);
    } else {
        m_local_helper->mkdir(dest_base);
    }

    int result = 0;
    for (const SiteFileInfo& entry : listing) {
        if (aborted()) {
            m_walk_cut = true;
            break;
        }
        const std::string name = utf8(entry.name);
        if (is_dir && !isSafeEntryName(name)) {
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] event-handler(%d): handleDownload: entry '%s' of '%s' would leave its folder, skipped\n",
                   name, source_base);
            result = kRefusedEntry;
            continue;
        }
        if (!entry.is_dir) {
            std::string from = name.empty() ? source_base : source_base + "/" + name;
            std::string to = name.empty() ? dest_base : dest_base + "/" + name;
            // A download reads from the server. The listed size lets the
            // engine ask for small files ahead of the running ones; the
            // file's own header still decides.
            m_new_tasks.push_back(NewTask::download(event.peer_id, absoluteServerPath(from), to, entry.size));
            if (!aborted())
                notifyNew(false);
        } else {
            int sub = walkDownload(subEvent(event, EV_DOWNLOAD, source_base, dest_base, name), depth + 1);
            if (sub != 0)
                result = sub;
        }
    }
    return result;
}

int EventHandler::walkUpload(const Event& event, int depth)
{
    if (event.paths.empty() || event.names.empty())
        return kRefusedEntry;
    const std::string source_base = event.paths.front();
    const std::string dest_base = event.opt_path + "/" + event.names.front();
    if (depth > kMaxWalkDepth) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): handleUpload: '%s' lies too deep, skipped\n",
               source_base);
        return kRefusedEntry;
    }
    // Links are followed, as a copy follows them: a link to a folder is
    // listed as that folder.
    UploadSource source;
    lookUpUploadSource(source_base, source);
    const bool is_folder = source.kind == UploadSource::US_FOLDER;
    bool is_dir = false;
    SiteFileList listing;
    if (m_local_helper->listNode(is_folder ? source.real_path : source_base, is_dir, listing) != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): handleUpload: Failed to list node '%s'\n",
               source_base);
        return -1;
    }
    SiteHelper* destination = getHelper(event.opt_peer_id);
    if (!destination || event.opt_peer_id == 0)
        return kRefusedEntry;
    if (!isServerEntryName(event.names.front())) {
        // Refused before anything is made on the server in its place.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] event-handler(%d): handleUpload: '%s' has a name the server cannot take, refused\n",
               source_base);
        return ProtoUI::ERROR_INVALID_ARGUMENT;
    }
    if (!is_dir)
        return queueUploadItem(event.opt_peer_id, source, source_base, dest_base);
    if (leadsBackToChain(source.real_path, m_upload_real_chain)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] event-handler(%d): handleUpload: '%s' leads back to '%s', a folder it lies in; "
               L"skipped so the walk does not loop\n",
               source_base, source.real_path);
        return kRefusedEntry;
    }
    makeUploadFolders(*destination, dest_base);

    m_upload_real_chain.push_back(source.real_path);
    int result = 0;
    for (const SiteFileInfo& entry : listing) {
        if (aborted()) {
            m_walk_cut = true;
            break;
        }
        const int sub = walkUploadEntry(event, entry, source_base, dest_base, depth);
        if (sub != 0)
            result = sub;
    }
    m_upload_real_chain.pop_back();
    return result;
}

int EventHandler::queueUploadItem(uint64_t peer_id, const UploadSource& source, const std::string& source_base,
                                  const std::string& dest_base)
{
    if (source.kind == UploadSource::US_ERROR) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): try to push '%s' but cannot stat it\n",
               source_base);
        return -1;
    }
    if (source.kind == UploadSource::US_MISSING) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): try to push an unexist file '%s'\n",
               source_base);
        return -1;
    }
    return queueUploadFile(peer_id, source, source_base, dest_base);
}

void EventHandler::makeUploadFolders(SiteHelper& destination, const std::string& dest_base)
{
    // Every folder is made as the walk reaches it, not left to its first
    // file's arrival: the folder shows in the server's listing at once,
    // however long its files take. The server makes no missing parents:
    // the chain goes first (a folder already there stays as it is, and is
    // no error).
    m_upload_chain.push_back(dest_base);
    for (const std::string& folder : m_upload_chain)
        if (m_made_remote.insert(folder).second)
            destination.ensureFolder(folder);
    m_upload_chain.pop_back();
}

int EventHandler::walkUploadEntry(const Event& event, const SiteFileInfo& entry, const std::string& source_base,
                                  const std::string& dest_base, int depth)
{
    const std::string name = utf8(entry.name);
    if (!isSafeEntryName(name)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] event-handler(%d): handleUpload: entry '%s' of '%s' would leave its folder, skipped\n",
               name, source_base);
        return kRefusedEntry;
    }
    if (!isServerEntryName(name)) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] event-handler(%d): handleUpload: entry '%s' of '%s' has a name the server cannot "
               L"take, skipped\n",
               name, source_base);
        return ProtoUI::ERROR_INVALID_ARGUMENT;
    }
    const std::string from = source_base + "/" + name;
    // The listing shows a link as what it is, not where it leads.
    UploadSource item;
    if (!entry.is_dir)
        lookUpUploadSource(from, item);
    if (!entry.is_dir && item.kind != UploadSource::US_FOLDER)
        return queueUploadFile(event.opt_peer_id, item, from, dest_base + "/" + name);
    m_upload_chain.push_back(dest_base);
    const int sub = walkUpload(subEvent(event, EV_UPLOAD, source_base, dest_base, name), depth + 1);
    m_upload_chain.pop_back();
    return sub;
}

int EventHandler::queueUploadFile(uint64_t peer_id, const UploadSource& source, const std::string& from,
                                  const std::string& to)
{
    if (source.kind == UploadSource::US_FILE) {
        // An upload writes to the server. Milliseconds: the precision the
        // listing gives a folder's files.
        m_new_tasks.push_back(NewTask::upload(peer_id, source.read_path, absoluteServerPath(to), source.size,
                                              source.mtime_us / 1000 * 1000));
        if (!aborted())
            notifyNew(false);
        return 0;
    }
    // Anything else is an item that failed, shown with its reason among the
    // transfers: never an empty file sent in its place.
    const char* reason = "cannot be read";
    NewTask::Failure failure = NewTask::NT_SOURCE_UNREADABLE;
    switch (source.kind) {
    case UploadSource::US_DANGLING:
        reason = "is a link to nothing that exists";
        failure = NewTask::NT_SOURCE_GONE;
        break;
    case UploadSource::US_MISSING:
        reason = "has gone";
        failure = NewTask::NT_SOURCE_GONE;
        break;
    case UploadSource::US_SPECIAL:
        reason = "is neither a file nor a folder";
        failure = NewTask::NT_SOURCE_GONE;
        break;
    default:
        break;
    }
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-handler(%d): handleUpload: '%s' %s, not uploaded\n", from,
           reason);
    m_new_tasks.push_back(NewTask::failedUpload(peer_id, from, absoluteServerPath(to), failure));
    if (!aborted())
        notifyNew(false);
    return kRefusedEntry;
}

void EventHandler::notifyNew(bool force)
{
    if (aborted())
        return;
    uint32_t now = static_cast<uint32_t>(CoreTiming::nowMs() / 1000);
    if (!force && now <= m_last_notify_time)
        return;
    EngineControl::getInstance()->add(m_peer_id, m_new_tasks);
    m_new_tasks.clear();
    m_last_notify_time = now;
}
