#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>

#include "site-item-info.h"
#include "site-path.h"

// What a view does with a drag at one position.
enum class DragVerdict { Refuse, Accept, Highlight };

// The entry under the pointer during a drag.
struct DragTarget {
    bool has_item = false;
    SiteItemInfo record;    // an entry without a record counts as empty
    bool selected = false;  // among the view's selected entries
};

// The entry named name in the folder current: false when the join would
// not name one entry of it: for a name that is empty, "." or ".." or holds
// a separator, and at the computer's top level for anything but a clean
// absolute path (its entries are "/" and the home folder). A server's top
// level names its shares without a separator.
bool dropFolder(const SiteLocation& current, const QString& name, SiteLocation& folder);

// Icon and details views, over the pane's folder (the top level before the
// first listing): inner drags only onto folders that are not dragged;
// outer drags never at the root listing, only onto an entry at a site's top
// level, and anywhere deeper. Only a folder that dropFolder can name is a
// target.
DragVerdict decideViewDragMove(bool inner, const SiteFolder& shown, const DragTarget& target);
// The site location a folder tree item names: false for an item that is
// no site's (the top-level items) or whose peer is no number.
bool treeItemLocation(const SiteItemInfo& record, SiteLocation& location);
// Folder tree: never onto a top-level item; a selected item accepts without
// a highlight.
DragVerdict decideTreeDragMove(const DragTarget& target);

// The local path a dropped URL names: "" (logged) unless it is a file URL
// of this computer holding an absolute path without NUL.
QString droppedLocalPath(const QUrl& url);

// True for a name that must never become an operation's target or source:
// "", ".", ".." or one holding a separator.
bool isHostileEntryName(const QString& name);

// Turns drops into events: stores each with EventManager::pushEvent and
// announces it. Used by the three views' drop handlers.
class SiteDropHandler : public QObject {
    Q_OBJECT
public:
    explicit SiteDropHandler(QObject* parent = nullptr);

    // Files from the file manager copied into the target folder, those of
    // one folder in one event. URLs that are the marker folder or no
    // absolute local file path are passed over. Returns the number of
    // events made.
    int dropUrls(uint64_t trigger_peer, const SiteLocation& target, const QList<QUrl>& urls);
    // An inner drop on the icon or details view of site pane_peer: moves the
    // dragged items into the folder. Nothing when the drag came from another
    // site.
    int dropInnerOnFolder(uint64_t pane_peer, const SiteLocation& folder);
    // An inner drop on the folder tree: a transfer when exactly one side is
    // the computer (one event of many items), else a move into target.
    int dropInnerOnTree(const SiteLocation& target);

signals:
    void sigEventAdded(unsigned int id);
    void sigTransferTaskAdded(QString name, bool is_dir, bool multi);
};
