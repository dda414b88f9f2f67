/*
 * Turns pane selections and locations into Event records for the site worker, and folds transfer
 * events together. Paths are first brought to one form by normalizePath: a computer path (peer 0)
 * splits only on '/', a server path on '/' or '\\', and the pieces rejoin with '/'. Each
 * createEvent... method fills the passed Event and returns 0. It returns -1 when the selected
 * folder is the pane's top level or belongs to another peer, when nothing is selected, or when a
 * copy would run between two servers. batchTransfers then merges uploads or downloads that share
 * every routing field into one event.
 */
#include "event-generator.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "log.h"
#include "site-path.h"

namespace {

const char kComponent[] = "core_debug";

// Copies the bytes by explicit length, so a name holding a NUL byte keeps it rather than being cut
// short.
std::string utf8(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The folder of a selection as (peer, path in its site's form); false at
// the pane's top level or when the peer is neither 0 nor the acting site.
bool selectionFolder(const SiteFolder& folder, uint64_t acting_peer, uint64_t& peer_id, std::string& path)
{
    peer_id = folder.peerId();
    if (folder.isTop() || (peer_id != 0 && peer_id != acting_peer))
        return false;
    path = EventGenerator::normalizePath(folder.path(), peer_id == 0);
    return true;
}

}  // namespace

namespace {

// normalizePath's result before it leaves as UTF-8.
QString normalizedPath(const QString& path, bool local_form)
{
    // Static so the pattern is compiled once; it matches a forward slash or a backslash.
    static const QRegularExpression server_separators("[/\\\\]");
    // Empty pieces are dropped, collapsing doubled and trailing separators: local '/a//b/' gives
    // '/a/b', server 'a\\b/' gives 'a/b'.
    QStringList parts = local_form ? path.split('/', Qt::SkipEmptyParts)
                                   : path.split(server_separators, Qt::SkipEmptyParts);
    QString joined = parts.join('/');
    // Only a leading '/' is restored, so a server path starting with '\\' comes back relative, and
    // '/' alone stays '/'.
    if (path.startsWith('/'))
        joined.prepend('/');
    return joined;
}

}  // namespace

std::string EventGenerator::normalizePath(const QString& path, bool local_form)
{
    return utf8(normalizedPath(path, local_form));
}

QString EventGenerator::getName(const QString& path, bool local_form)
{
    // The cut is the last separator of the form: 'a/b\\c' gives 'c' in server form but 'b\\c'
    // locally, and a trailing separator gives an empty name.
    int cut = local_form ? path.lastIndexOf('/') : qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

int EventGenerator::createEventFromSetUdp(Event& event, uint64_t peer)
{
    event.type = EV_SETUDP;
    event.trigger_peer = peer;
    return 0;
}

int EventGenerator::createEventFromList(Event& event, uint64_t peer, const SiteFolder& folder)
{
    event.type = EV_LIST;
    event.trigger_peer = peer;
    event.top_level = folder.isTop();
    event.peer_id = folder.peerId();
    // The folder's path is stored as given, not normalized, so listedFolder can rebuild the same
    // SiteFolder from it.
    event.parent = utf8(folder.path());
    return 0;
}

SiteFolder EventGenerator::listedFolder(const Event& event)
{
    if (event.top_level)
        return SiteFolder();
    return SiteFolder(event.peer_id, QString::fromUtf8(event.parent.data(), static_cast<int>(event.parent.size())));
}

int EventGenerator::createEventFromMkdir(Event& event, uint64_t peer, const SiteSelectedInfo& selection,
                                         const QString& name)
{
    uint64_t peer_id = 0;
    std::string path;
    if (!selectionFolder(selection.parent, peer, peer_id, path))
        return -1;
    QString folder = QString::fromStdString(path);
    event.type = EV_MKDIR;
    event.trigger_peer = peer;
    event.peer_id = peer_id;
    event.parent = path;
    event.names = {utf8(name)};
    event.paths = {utf8(combinePath(folder, name))};
    return 0;
}

int EventGenerator::createEventFromRename(Event& event, uint64_t peer, const SiteSelectedInfo& selection,
                                          const SiteLocation& new_location)
{
    if (selection.children.isEmpty())
        return -1;
    uint64_t peer_id = 0;
    std::string path;
    if (!selectionFolder(selection.parent, peer, peer_id, path))
        return -1;
    // A rename never leaves its site: the new location must be on the same peer.
    if (new_location.peer_id != peer_id)
        return -1;
    const QString& new_path = new_location.path;
    // Only the first selected child is renamed; any others are ignored.
    const QString& item = selection.children.front().name;
    event.type = EV_RENAME;
    event.trigger_peer = peer;
    event.peer_id = peer_id;
    event.parent = path;
    event.names = {utf8(item)};
    event.paths = {utf8(combinePath(QString::fromStdString(path), item))};
    event.opt_peer_id = peer_id;
    // The new name and path take the form of the site the rename stays on.
    event.opt_name = utf8(getName(new_path, peer_id == 0));
    event.opt_path = normalizePath(new_path, peer_id == 0);
    return 0;
}

int EventGenerator::createEventFromRemove(Event& event, uint64_t peer, const SiteSelectedInfo& selection)
{
    if (selection.children.isEmpty())
        return -1;
    uint64_t peer_id = 0;
    std::string path;
    if (!selectionFolder(selection.parent, peer, peer_id, path))
        return -1;
    QString folder = QString::fromStdString(path);
    std::list<std::string> names, paths;
    // Each child adds a name and its full path in selection order, so names and paths stay the
    // same length.
    for (const NodeInfo& child : selection.children) {
        names.push_back(utf8(child.name));
        paths.push_back(utf8(combinePath(folder, child.name)));
    }
    event.type = EV_REMOVE;
    event.trigger_peer = peer;
    event.peer_id = peer_id;
    event.parent = path;
    event.names = names;
    event.paths = paths;
    return 0;
}

int EventGenerator::createCopyEvent(Event& event, uint64_t peer, const SiteLocation& from, const SiteLocation& to)
{
    const uint64_t from_id = from.peer_id;
    const uint64_t to_id = to.peer_id;
    EventType type;
    // Same peer, including two computer locations, copies in place; from the computer uploads; to
    // the computer downloads; two different servers are refused.
    if (from_id == to_id) {
        type = EV_COPY;
    } else if (from_id == 0) {
        type = EV_UPLOAD;
    } else if (to_id == 0) {
        type = EV_DOWNLOAD;
    } else {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] event-generator(%d): No support to cross xr transmission\n");
        return -1;
    }
    const QString source = normalizedPath(from.path, from_id == 0);
    const QString destination = normalizedPath(to.path, to_id == 0);
    // The source's parent is everything before its last separator: '/a/b/c' gives parent '/a/b'
    // and name 'c'; with no separator the parent is the whole source.
    int cut = from_id == 0 ? source.lastIndexOf('/') : qMax(source.lastIndexOf('/'), source.lastIndexOf('\\'));
    event.type = type;
    event.trigger_peer = peer;
    event.peer_id = from_id;
    event.parent = utf8(cut < 0 ? source : source.left(cut));
    event.names = {utf8(getName(source, from_id == 0))};
    event.paths = {utf8(source)};
    event.opt_peer_id = to_id;
    event.opt_name = utf8(getName(destination, to_id == 0));
    event.opt_path = utf8(destination);
    return 0;
}

// Merges upload and download events whose type, peers, source parent and destination all match
// into the first such event, appending their paths and names in order. Every other event passes
// through unchanged, keeping the list's order. Example: uploads of '/a/x' and '/a/y' to the same
// destination become one event with paths ['/a/x', '/a/y'].
QList<Event> batchTransfers(const QList<Event>& events)
{
    QList<Event> batched;
    auto sameBatch = [](const Event& a, const Event& b) {
        return a.type == b.type && a.trigger_peer == b.trigger_peer && a.peer_id == b.peer_id &&
               a.opt_peer_id == b.opt_peer_id && a.parent == b.parent && a.opt_path == b.opt_path;
    };
    for (const Event& event : events) {
        const bool transfer = event.type == EV_UPLOAD || event.type == EV_DOWNLOAD;
        auto batch = batched.end();
        // Only events with one name per path take part, on both sides, so a merged event keeps its
        // lists paired.
        if (transfer && event.paths.size() == event.names.size())
            batch = std::find_if(batched.begin(), batched.end(), [&](const Event& kept) {
                return kept.paths.size() == kept.names.size() && sameBatch(kept, event);
            });
        if (batch == batched.end()) {
            batched << event;
            continue;
        }
        batch->paths.insert(batch->paths.end(), event.paths.begin(), event.paths.end());
        batch->names.insert(batch->names.end(), event.names.begin(), event.names.end());
    }
    return batched;
}
