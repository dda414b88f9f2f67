#include "site-drop-rules.h"

#include <QDir>
#include <QFileInfo>

#include "event-generator.h"
#include "event-manager.h"
#include "log.h"
#include "site-path.h"
#include "user-action-cache.h"

namespace {

const char kMarkerFolder[] = "qzdragfolderQZDF";
const char kComponent[] = "site_pane_debug";

SiteSelectedInfo oneItem(const SiteSelectedInfo& dragged, const NodeInfo& node)
{
    SiteSelectedInfo one;
    one.view_mode = dragged.view_mode;
    one.parent = dragged.parent;
    one.children = {node};
    return one;
}

}  // namespace

bool dropFolder(const SiteLocation& current, const QString& name, SiteLocation& folder)
{
    if (!current.path.isEmpty()) {
        if (isHostileEntryName(name))
            return false;
        folder = current.child(name);
        return true;
    }
    // A site's top level: its entries are their own paths ("share", or on
    // the computer "/" and the home folder).
    if (current.peer_id == 0) {
        const bool absolute = name.startsWith(QLatin1Char('/')) && QDir::cleanPath(name) == name;
        if (!absolute || name.contains(QChar(0)))
            return false;
    } else if (isHostileEntryName(name)) {
        return false;
    }
    folder = SiteLocation{current.peer_id, name};
    return true;
}

DragVerdict decideViewDragMove(bool inner, const SiteFolder& shown, const DragTarget& target)
{
    const SiteLocation& current = shown.location();
    const bool listed = !shown.isTop();
    SiteLocation unused;
    const bool folder = listed && target.has_item && target.record.isDir() &&
                        dropFolder(current, target.record.getName(), unused);
    if (inner) {
        if (!folder || target.selected)
            return DragVerdict::Refuse;
        return DragVerdict::Highlight;
    }
    if (!listed)
        return DragVerdict::Refuse;
    if (!target.has_item)
        return current.path.isEmpty() ? DragVerdict::Refuse : DragVerdict::Accept;
    return folder ? DragVerdict::Highlight : DragVerdict::Accept;
}

bool treeItemLocation(const SiteItemInfo& record, SiteLocation& location)
{
    // A record without a site's folder (a row of the other views) names none.
    if (record.getPath().isTop())
        return false;
    location = record.getPath().location();
    return true;
}

DragVerdict decideTreeDragMove(const DragTarget& target)
{
    if (!target.has_item || target.record.isRoot())
        return DragVerdict::Refuse;
    // A tree move needs a target on a site.
    SiteLocation location;
    if (!treeItemLocation(target.record, location))
        return DragVerdict::Refuse;
    return target.selected ? DragVerdict::Accept : DragVerdict::Highlight;
}

QString droppedLocalPath(const QUrl& url)
{
    // Only a file URL of this computer names a local item; its path must be
    // absolute (a relative one would be taken against the client's working
    // folder) and free of NUL (the file system would stop at it and find
    // another item).
    const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    const QString path = local ? url.path(QUrl::FullyDecoded) : QString();
    if (path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)))
        return path;
    QM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] site-drop-rules(%d): dropped URL %s ignored: not an absolute local file path\n",
           std::string(url.toEncoded().constData()));
    return QString();
}

bool isHostileEntryName(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
           name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
}

SiteDropHandler::SiteDropHandler(QObject* parent) : QObject(parent) {}

int SiteDropHandler::dropUrls(uint64_t trigger_peer, const SiteLocation& target, const QList<QUrl>& urls)
{
    QList<Event> made;
    QString name;
    bool is_dir = false;
    for (const QUrl& url : urls) {
        // A web link has no local path: copying the computer's top would copy all of it.
        const QString dropped = droppedLocalPath(url);
        if (dropped.isEmpty())
            continue;
        const QString local = resolveSmbPath(dropped);
        if (local.isEmpty() || local.endsWith(QLatin1String(kMarkerFolder)))
            continue;
        Event event;
        if (EventGenerator().createCopyEvent(event, trigger_peer, SiteLocation{0, local}, target) < 0)
            continue;
        // A "\\" is part of a local name: the upload itself refuses what a
        // server cannot take, and says so.
        if (event.names.empty() || isHostileEntryName(QString::fromStdString(event.names.front()).remove('\\')))
            continue;
        event.source_is_dir = QFileInfo(local).isDir();
        name = QString::fromStdString(event.names.front());
        is_dir = event.source_is_dir;
        made << event;
    }
    // The files of one folder go as one transfer of many items.
    const QList<Event> events = batchTransfers(made);
    for (const Event& event : events)
        emit sigEventAdded(EventManager::getInstance()->pushEvent(event));
    if (!made.isEmpty())
        emit sigTransferTaskAdded(name, is_dir, urls.size() > 1);
    return events.size();
}

int SiteDropHandler::dropInnerOnFolder(uint64_t pane_peer, const SiteLocation& folder)
{
    uint64_t peer = 0;
    SiteSelectedInfo dragged;
    if (UserActionCache::getInstance()->getDragInfo(peer, dragged) < 0 || dragged.parent.isTop())
        return 0;
    const SiteLocation& source = dragged.parent.location();
    // A move runs on one site: the dragged items, the target and the pane's.
    if (peer != pane_peer || source.peer_id != peer || folder.peer_id != source.peer_id)
        return 0;
    int made = 0;
    for (const NodeInfo& node : dragged.children) {
        // A made-up ".." or "a/b" would move the wrong thing, or out of the folder.
        if (isHostileEntryName(node.name) || source.child(node.name).path == folder.path)
            continue;
        Event event;
        if (EventGenerator().createEventFromRename(event, peer, oneItem(dragged, node), folder.child(node.name)) < 0)
            continue;
        emit sigEventAdded(EventManager::getInstance()->pushEvent(event));
        ++made;
    }
    return made;
}

int SiteDropHandler::dropInnerOnTree(const SiteLocation& target)
{
    uint64_t peer = 0;
    SiteSelectedInfo dragged;
    if (UserActionCache::getInstance()->getDragInfo(peer, dragged) < 0 || dragged.parent.isTop())
        return 0;
    const SiteLocation& source = dragged.parent.location();
    const bool transfer = (target.peer_id == 0) != (source.peer_id == 0);
    // A move stays on its site: the rename runs there with both paths.
    if (!transfer && target.peer_id != source.peer_id)
        return 0;
    QList<Event> made;
    for (const NodeInfo& node : dragged.children) {
        if (isHostileEntryName(node.name))
            continue;
        Event event;
        int rc;
        if (transfer)
            rc = EventGenerator().createCopyEvent(event, peer, source.child(node.name), target);
        else
            rc = EventGenerator().createEventFromRename(event, peer, oneItem(dragged, node), target.child(node.name));
        if (rc < 0)
            continue;
        made << event;
    }
    const QList<Event> events = batchTransfers(made);
    for (const Event& event : events)
        emit sigEventAdded(EventManager::getInstance()->pushEvent(event));
    if (transfer && !made.isEmpty()) {
        const NodeInfo& first = dragged.children.front();
        emit sigTransferTaskAdded(first.name, first.type == FT_DIR, dragged.children.size() > 1);
    }
    return events.size();
}
