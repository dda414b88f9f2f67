/*
 * Keeps a lazily filled folder tree in step with the pane's listings. Expanding an item asks for
 * its path; when the listing arrives, the item found by walking that path is merged: vanished
 * folders are destroyed with their records, and new ones are added with an arrow until their own
 * listing comes. m_item_infos maps each item to its record (name, path, event id), and every item
 * removal goes through destroyItem, which drops the records and the edit and mkdir pointers.
 * Renames and new folders are edited in place with signals blocked until the delegate closes the
 * editor, then reported; event ids tag items so that a later event can clear or remove them.
 */
#include "site-tree-widget.h"

#include <QHash>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

#include "event-manager.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-display.h"
#include "site-entry-name.h"
#include "site-path.h"
#include "site-tree-dnd.h"
#include "site-view-names.h"
#include "str_table.h"
#include "style_manager.h"

namespace {
// Where a path part may split: the computer's names may hold "\\" on Linux.
QRegularExpression separatorsFor(uint64_t peer_id)
{
    static const QRegularExpression kSlash(QStringLiteral("/"));
    static const QRegularExpression kBoth(QStringLiteral("[/\\\\]"));
    // Built once. Peer 0 splits only on "/", so "a\\b" is one part there; any other peer also
    // splits on a backslash, giving "a" and "b".
    return peer_id == 0 ? kSlash : kBoth;
}

// The folder above, for a tree move; a first-level name stays itself.
SiteFolder parentPart(const SiteFolder& folder)
{
    const int slash = folder.path().lastIndexOf(QLatin1Char('/'));
    // For "a/b/c" this gives "a/b" on the same peer; "a" has no slash and comes back unchanged.
    return slash < 0 ? folder : SiteFolder(folder.peerId(), folder.path().left(slash));
}

QString lastPart(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "home/docs" gives "docs"; a path without a slash is returned whole.
    return slash < 0 ? path : path.mid(slash + 1);
}
}  // namespace

SiteTreeWidget::SiteTreeWidget(SiteConnecter* connecter, const SiteData* data, SiteContextMenu* menu, QWidget* parent)
    : VexoTreeWidget(parent), m_connecter(connecter), m_data(data), m_menu(menu)
{
    setAutoScroll(false);
    setHeaderHidden(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(getStyleSheet("site_tree_widget", false) + getStyleSheet("component.scrollbar", false));
    setBackgroundColor(QColor(QStringLiteral("#2A588C")), QColor(QStringLiteral("#EDF5FF")));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Its closeEditor signal is what ends both rename and mkdir edits (connected below).
    m_delegate = new ItemDelegate(this);
    setItemDelegate(m_delegate);
    setAcceptDrops(true);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // Both signals run the same slot, so a single click may report the selection twice.
    connect(this, &QTreeWidget::currentItemChanged, this, &SiteTreeWidget::slotSelectionChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &SiteTreeWidget::slotSelectionChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &SiteTreeWidget::slotItemExpanded);
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, &SiteTreeWidget::slotItemEndEdit);
    connect(this, &SiteTreeWidget::sigCurrentPathChanged, connecter, &SiteConnecter::sigCurrentPathChanged);
    connect(this, &SiteTreeWidget::sigQueryPath, connecter, &SiteConnecter::sigQueryPath);
    connect(this, &SiteTreeWidget::sigSelectionChanged, connecter, &SiteConnecter::sigSelectionChanged);
    connect(this, &SiteTreeWidget::sigBlockKeyPress, hub, &GlobalConnecter::sigBlockKeyPress);
    connect(this, &SiteTreeWidget::sigRenameDone, connecter, &SiteConnecter::sigRenameDone);
    connect(this, &SiteTreeWidget::sigMkdirDone, connecter, &SiteConnecter::sigMkdirDone);
    connect(connecter, &SiteConnecter::sigQueryPathDone, this, &SiteTreeWidget::slotQueryPathDone);
    connect(connecter, &SiteConnecter::sigUpdateCurrentPath, this, &SiteTreeWidget::slotUpdateCurrentPath);
    connect(connecter, &SiteConnecter::sigAssignEventId, this, &SiteTreeWidget::slotAssignEventId);
    connect(connecter, &SiteConnecter::sigClearItemEventId, this, &SiteTreeWidget::slotClearItemEventId);
    connect(connecter, &SiteConnecter::sigRemoveItemWithEventId, this, &SiteTreeWidget::slotRemoveItemWithEventId);
    connect(connecter, &SiteConnecter::sigChangeSiteName, this, &SiteTreeWidget::slotChangeSiteName);
    connect(connecter, &SiteConnecter::sigStartRename, this, &SiteTreeWidget::slotStartRename);
    connect(connecter, &SiteConnecter::sigStartMkdir, this, &SiteTreeWidget::slotStartMkdir);
    connect(connecter, &SiteConnecter::sigUpdateSubTreePaths, this, &SiteTreeWidget::slotUpdateSubTreePaths);
    connect(this, &SiteTreeWidget::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    connect(this, &SiteTreeWidget::sigTransferTaskAdded, hub, &GlobalConnecter::sigTransferTaskAdded);
    connect(this, &QWidget::customContextMenuRequested, this, &SiteTreeWidget::slotCustomContextMenuRequested);
    // Created last, once the view and model exist: its base constructor connects to this view's
    // model and filters the viewport. It is parented to the view, so it goes with it.
    m_dnd = new SiteTreeDnd(this, data);
}

SiteTreeWidget::~SiteTreeWidget()
{
    // The items go with the base class; nothing may report while they do.
    blockSignals(true);
}

// ---- finding ---------------------------------------------------------------------

QTreeWidgetItem* SiteTreeWidget::findTopLevelItemByName(const QString& name) const
{
    // Compares stored record names, not shown text; the first match wins.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (m_item_infos.value(topLevelItem(i)).getName() == name)
            return topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* SiteTreeWidget::findChildItemByName(QTreeWidgetItem* parent, const QString& name) const
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (m_item_infos.value(parent->child(i)).getName() == name)
            return parent->child(i);
    return nullptr;
}

// Starts at the top-level item named by the peer id in decimal, matches the first level by its
// longest leading name, then descends one name per separated part. With check, the found item's
// stored path must also equal folder, so a match reached through differently split parts gives
// null. The top folder has no item.
QTreeWidgetItem* SiteTreeWidget::findItemByPath(const SiteFolder& folder, bool check) const
{
    if (folder.isTop())
        return nullptr;
    QTreeWidgetItem* item = findTopLevelItemByName(QString::number(folder.peerId()));
    if (!item)
        return nullptr;
    const QRegularExpression separators = separatorsFor(folder.peerId());
    QString rest = folder.path();
    if (!rest.isEmpty()) {
        // The first level may hold names with separators of their own (the
        // computer's "/" and its home folder by absolute path): take the
        // child whose name is the longest leading part on a boundary.
        QTreeWidgetItem* best = nullptr;
        int best_len = -1;
        for (int i = 0; i < item->childCount(); ++i) {
            const QString name = m_item_infos.value(item->child(i)).getName();
            // Only strictly longer names can replace the best, so among equal lengths the first
            // child wins.
            if (name.isEmpty() || name.size() <= best_len || !rest.startsWith(name))
                continue;
            // With rest "/home/user/docs" and children "/" and "/home/user": "/" ends in a
            // separator (length 1); "/home/user" is followed by "/" (length 10) and wins. A child
            // "/home/us" fails, since "e" follows it and it ends in "s". The rest becomes "/docs";
            // its empty leading part is skipped below.
            const bool boundary = rest.size() == name.size() || separators.match(rest.mid(name.size(), 1)).hasMatch() ||
                                  separators.match(name.right(1)).hasMatch();
            if (boundary) {
                best = item->child(i);
                best_len = name.size();
            }
        }
        if (!best)
            return nullptr;
        item = best;
        rest = rest.mid(best_len);
        for (const QString& part : rest.split(separators)) {
            if (part.isEmpty())
                continue;
            item = findChildItemByName(item, part);
            if (!item)
                return nullptr;
        }
    }
    // Only with check: the prefix walk can land on an item whose recorded path is spelled
    // differently.
    if (check && m_item_infos.value(item).getPath() != folder)
        return nullptr;
    return item;
}

// ---- merging ---------------------------------------------------------------------

void SiteTreeWidget::slotItemExpanded(QTreeWidgetItem* item)
{
    // Asked again on each expansion, so a listed folder is refreshed too.
    emit sigQueryPath(m_item_infos.value(item).getPath(), false);
}

void SiteTreeWidget::slotQueryPathDone(SiteFolder folder)
{
    const SiteFileList list = m_data->m_file_cache.value(folder);
    // A top listing rebuilds the sites; any other goes to the item found without the path check.
    if (folder.isTop())
        insertTreeTopLevelItems(list);
    else if (QTreeWidgetItem* item = findItemByPath(folder, false))
        insertSubItems(item, list);
}

void SiteTreeWidget::insertTreeTopLevelItems(SiteFileList list)
{
    // Stale sites go first; the name check below keeps a listed site from being added twice.
    removeUnexistTopLevelItem(list);
    for (const SiteFileInfo& entry : list) {
        if (!entry.is_dir || entry.name.isEmpty() || findTopLevelItemByName(entry.name))
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, siteviews::shownName(entry.name, entry.is_root, m_data->m_site_name));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        addTopLevelItem(item);
        SiteItemInfo record(entry.name);
        // Marked root so that its children skip the plain-name check in insertSubItems and the
        // drag handler refuses to drag it.
        record.setPath(SiteFolder().child(entry.name));
        record.setIsDir(true);
        record.setIsRoot(true);
        m_item_infos.insert(item, record);
    }
}

void SiteTreeWidget::insertSubItems(QTreeWidgetItem* parent, SiteFileList list)
{
    if (!parent)
        return;
    // Removal first, so the names gathered next are only of children that stay.
    removeUnexistChildren(parent, list);
    const SiteItemInfo parent_record = m_item_infos.value(parent);
    // One pass over the children, one over the listing, one batch insert.
    QSet<QString> present;
    present.reserve(parent->childCount());
    for (int i = 0; i < parent->childCount(); ++i)
        present.insert(m_item_infos.value(parent->child(i)).getName());
    QList<QTreeWidgetItem*> added;
    for (const SiteFileInfo& entry : list) {
        if (!entry.is_dir || entry.name.isEmpty() || present.contains(entry.name))
            continue;
        // Below a site's first level a name must be one item of its folder.
        if (!parent_record.isRoot() && !isPlainEntryName(entry.name.toStdString()))
            continue;
        // Added to the set as well, so a name listed twice yields one item.
        present.insert(entry.name);
        auto* item = new QTreeWidgetItem;
        item->setText(0, displayName(entry.name));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        SiteItemInfo record(entry.name);
        record.setPath(parent_record.getPath().child(entry.name));
        record.setIsDir(true);
        m_item_infos.insert(item, record);
        added << item;
    }
    if (!added.isEmpty())
        parent->addChildren(added);
    // Listed now: the arrow shows only while there are sub-folders to open.
    parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The header is hidden, so widening the column is what lets the horizontal scroll bar reach
    // long names.
    resizeColumnToContents(0);
}

void SiteTreeWidget::removeUnexistChildren(QTreeWidgetItem* parent, const SiteFileList& list)
{
    // Every listed entry counts, files too, so a folder item stays while any entry bears its name.
    QSet<QString> names;
    names.reserve(list.size());
    for (const SiteFileInfo& entry : list)
        names.insert(entry.name);
    // The index advances only on a kept child: destroying one shifts the later children down into
    // its row.
    int i = 0;
    while (i < parent->childCount()) {
        QTreeWidgetItem* child = parent->child(i);
        if (names.contains(m_item_infos.value(child).getName())) {
            ++i;
            continue;
        }
        // The current item is moved out of the doomed subtree first, so it never refers to a
        // deleted item.
        if (currentItem() && isInSubtree(currentItem(), child))
            setCurrentItem(parent);
        destroyItem(child);
    }
}

void SiteTreeWidget::removeUnexistTopLevelItem(const SiteFileList& list)
{
    QSet<QString> names;
    for (const SiteFileInfo& entry : list)
        names.insert(entry.name);
    int i = 0;
    // The same keep-or-destroy walk as for children, over the sites.
    while (i < topLevelItemCount()) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (names.contains(m_item_infos.value(item).getName())) {
            ++i;
            continue;
        }
        destroyItem(item);
    }
}

bool SiteTreeWidget::isInSubtree(QTreeWidgetItem* item, QTreeWidgetItem* root) const
{
    // Walks up the parents from item; item itself counts, so a node is in its own subtree.
    for (QTreeWidgetItem* it = item; it; it = it->parent())
        if (it == root)
            return true;
    return false;
}

void SiteTreeWidget::forgetSubtree(QTreeWidgetItem* item)
{
    // Post-order, reaching every descendant before deletion; clearing the edit and mkdir pointers
    // keeps the end-edit and event-id slots from touching a freed item.
    for (int i = 0; i < item->childCount(); ++i)
        forgetSubtree(item->child(i));
    m_item_infos.remove(item);
    if (item == m_edit_item)
        m_edit_item = nullptr;
    if (item == m_pending_mkdir_item)
        m_pending_mkdir_item = nullptr;
}

void SiteTreeWidget::destroyItem(QTreeWidgetItem* item)
{
    // Records go first, while the children are still reachable; deleting the detached item then
    // frees its children.
    forgetSubtree(item);
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    delete item;
}

// ---- current path and selection ----------------------------------------------------

void SiteTreeWidget::focusTreeItem(const SiteFolder& folder, QAbstractItemView::ScrollHint hint)
{
    QTreeWidgetItem* item = findItemByPath(folder, false);
    if (!item)
        return;
    // Blocked so that setting the current item does not run slotSelectionChanged and send the path
    // back to the pane, and expanding does not query the folder again.
    blockSignals(true);
    setCurrentItem(item);
    item->setExpanded(true);
    // scrollToItem may also scroll sideways; the horizontal position is put back afterwards.
    const int h = horizontalScrollBar()->value();
    scrollToItem(item, hint);
    horizontalScrollBar()->setValue(h);
    updateScrollArea(item);
    blockSignals(false);
}

void SiteTreeWidget::slotUpdateCurrentPath(SiteFolder folder)
{
    focusTreeItem(folder, QAbstractItemView::EnsureVisible);
}

void SiteTreeWidget::moveItems(QTreeWidgetItem* item, const SiteFolder& new_folder)
{
    // A site has no parent and is never moved.
    if (!item || !item->parent())
        return;
    QTreeWidgetItem* destination = findItemByPath(parentPart(new_folder), false);
    // Refused when the new parent is missing or lies inside the moved item, which would make a
    // cycle.
    if (!destination || isInSubtree(destination, item))
        return;
    item->parent()->removeChild(item);
    // Inserted at row 0; the records were already repathed by updateSubTreePaths.
    destination->insertChild(0, item);
    destination->setExpanded(true);
}

void SiteTreeWidget::updateSelection()
{
    QTreeWidgetItem* item = currentItem();
    // Only a selected current item with a record reports; otherwise the pane keeps what it had.
    if (!item || !item->isSelected() || !m_item_infos.contains(item))
        return;
    const SiteItemInfo record = m_item_infos.value(item);
    emit sigCurrentPathChanged(record.getPath());
    SiteSelectedInfo info;
    info.view_mode = VM_TREE;
    // A top item (a site) lies in the pane's top level.
    info.parent = item->parent() ? m_item_infos.value(item->parent()).getPath() : SiteFolder();
    // The tree always reports exactly one entry, the current item.
    info.children.push_back(NodeInfo{record.getName(), record.isDir() ? FT_DIR : FT_FILE});
    emit sigSelectionChanged(info);
}

void SiteTreeWidget::slotSelectionChanged()
{
    updateSelection();
    if (QTreeWidgetItem* item = currentItem()) {
        scrollToItem(item, QAbstractItemView::EnsureVisible);
        updateScrollArea(item);
    }
}

void SiteTreeWidget::focusInEvent(QFocusEvent* event)
{
    // Re-reporting on focus lets the pane act on the tree's item again after another view held the
    // selection.
    updateSelection();
    VexoTreeWidget::focusInEvent(event);
}

void SiteTreeWidget::slotCustomContextMenuRequested(QPoint p)
{
    uint64_t peer = 0;
    SiteSelectedInfo info;
    UserActionCache::getInstance()->getSelectedInfo(peer, info);
    // A selection cached from another view mode is replaced by the tree's own before the menu is
    // chosen.
    if (info.view_mode != VM_TREE) {
        updateSelection();
        UserActionCache::getInstance()->getSelectedInfo(peer, info);
    }
    const SiteFolder& parent = info.parent;
    // A site's parent is the top folder, so right-clicking a site shows no menu.
    if (parent.isTop())
        return;
    // Items directly in a site's top folder get the background menu, deeper ones the
    // single-selection menu.
    const SiteMenuType type = parent.isSiteTop() ? MENU_BACKGROUND : MENU_SINGLE_SELECTION;
    if (m_menu) {
        m_menu->changeMenuType(type);
        m_menu->popup(mapToGlobal(p));
    }
}

void SiteTreeWidget::slotChangeSiteName()
{
    // Only the first site's text changes; its record name stays the same.
    if (topLevelItemCount() > 0)
        topLevelItem(0)->setText(0, m_data->m_site_name);
}

void SiteTreeWidget::slotCleanDragStyle() { m_dnd->slotCleanDragStyle(); }

// ---- pending operations and path updates ----------------------------------------------

void SiteTreeWidget::slotAssignEventId(unsigned int id)
{
    Event event;
    // A negative result means the event is unknown, and nothing is tagged.
    if (EventManager::getInstance()->getEvent(id, event) < 0)
        return;
    if (event.type == EV_MKDIR) {
        // Only the new item: a folder that already bears the name stays.
        if (m_pending_mkdir_item && m_item_infos.contains(m_pending_mkdir_item))
            m_item_infos[m_pending_mkdir_item].setEventId(id);
        // Cleared in every case, so each mkdir tags at most one item.
        m_pending_mkdir_item = nullptr;
        return;
    }
    for (const std::string& raw : event.paths) {
        // Each event path is decoded as UTF-8 under the event's peer; every record with an equal
        // path gets the id.
        const SiteFolder path(event.peer_id, QString::fromUtf8(raw.c_str()));
        for (auto it = m_item_infos.begin(); it != m_item_infos.end(); ++it)
            if (it.value().getPath() == path)
                it.value().setEventId(id);
    }
}

void SiteTreeWidget::slotClearItemEventId(unsigned int id)
{
    for (auto it = m_item_infos.begin(); it != m_item_infos.end(); ++it)
        if (it.value().getEventId() == id)
            it.value().setEventId(0);
}

void SiteTreeWidget::slotRemoveItemWithEventId(unsigned int id)
{
    // Zero marks an untagged item (see slotClearItemEventId), so it must never select items for
    // removal.
    if (id == 0)
        return;
    // Collected first: destroyItem erases records, which would break iteration over the map.
    QList<QTreeWidgetItem*> marked;
    for (auto it = m_item_infos.begin(); it != m_item_infos.end(); ++it)
        if (it.value().getEventId() == id)
            marked << it.key();
    for (QTreeWidgetItem* item : marked) {
        // An item destroyed with an earlier one has lost its record.
        if (m_item_infos.contains(item))
            destroyItem(item);
    }
}

void SiteTreeWidget::updateSubTreePaths(QTreeWidgetItem* item, const QString& new_name, const SiteFolder& new_folder)
{
    auto found = m_item_infos.find(item);
    if (found == m_item_infos.end())
        return;
    // Renamed only when the shown text differs from the new last part: renaming "a/b" to "a/c"
    // changes "b" to "c". Children get their own names, so their text is normally kept.
    if (item->text(0) != displayName(lastPart(new_folder.path()))) {
        item->setText(0, displayName(new_name));
        found.value().setName(new_name);
    }
    found.value().setPath(new_folder);
    for (int i = 0; i < item->childCount(); ++i) {
        const QString child_name = m_item_infos.value(item->child(i)).getName();
        // Each child's path is rebuilt below the new path with its unchanged name.
        updateSubTreePaths(item->child(i), child_name,
                           SiteFolder(new_folder.peerId(), combinePath(new_folder.path(), child_name)));
    }
}

void SiteTreeWidget::slotUpdateSubTreePaths(SiteFolder old_folder, QString new_name, SiteFolder new_folder)
{
    QTreeWidgetItem* item = findItemByPath(old_folder, false);
    if (!item)
        return;
    updateSubTreePaths(item, new_name, new_folder);
    // The same parent means a rename in place; otherwise the item is moved, but only when its text
    // now matches the new last part.
    if (parentPart(old_folder) == parentPart(new_folder))
        return;
    if (item->text(0) == displayName(lastPart(new_folder.path())))
        moveItems(item, new_folder);
}

// ---- in-place editing ----------------------------------------------------------------

void SiteTreeWidget::slotStartRename()
{
    // Acts only when the cache says the action is meant for this peer's tree.
    if (!UserActionCache::getInstance()->needCatchAction(m_data->m_peer_id, VM_TREE))
        return;
    m_edit_item = currentItem();
    m_is_create = false;
    if (!m_edit_item)
        return;
    m_before_edit_text = m_edit_item->text(0);
    emit sigBlockKeyPress(true);
    // Key presses and the tree's signals stay blocked until slotItemEndEdit; the delegate's
    // closeEditor still arrives because it is the delegate's own signal.
    blockSignals(true);
    m_edit_item->setFlags(m_edit_item->flags() | Qt::ItemIsEditable);
    editItem(m_edit_item, 0);
}

void SiteTreeWidget::slotStartMkdir()
{
    if (!UserActionCache::getInstance()->needCatchAction(m_data->m_peer_id, VM_TREE))
        return;
    QTreeWidgetItem* parent = currentItem();
    if (!parent || !m_item_infos.contains(parent))
        return;  // nothing to create the folder in
    // The item and its record exist before editing, so a cancel has something to destroy and a
    // confirm something to name.
    auto* item = new QTreeWidgetItem;
    item->setText(0, QStringLiteral("New Folder"));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    SiteItemInfo record(QStringLiteral("New Folder"));
    const SiteItemInfo parent_record = m_item_infos.value(parent);
    record.setPath(parent_record.getPath().child(record.getName()));
    record.setIsDir(true);
    m_item_infos.insert(item, record);
    parent->addChild(item);
    m_edit_item = item;
    m_is_create = true;
    emit sigBlockKeyPress(true);
    blockSignals(true);
    parent->setExpanded(true);
    // Editable only for this edit; slotItemEndEdit removes the flag again.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    editItem(item, 0);
}

void SiteTreeWidget::slotItemEndEdit(QWidget*, QAbstractItemDelegate::EndEditHint hint)
{
    blockSignals(false);
    emit sigBlockKeyPress(false);
    if (!m_edit_item)
        return;
    QTreeWidgetItem* item = m_edit_item;
    const QString text = item->text(0);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // RevertModelCache is the hint the delegate gives when editing is cancelled, for example with
    // Escape.
    const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
    const bool refused = !siteviews::isAcceptableNewName(text);
    if (m_is_create) {
        // A cancelled or refused new folder disappears; nothing is reported.
        if (cancelled || refused) {
            m_edit_item = nullptr;
            destroyItem(item);
            return;
        }
        // Only the name changes; the item then waits in m_pending_mkdir_item for its EV_MKDIR
        // event id.
        m_item_infos[item].setName(text);
        m_pending_mkdir_item = item;
        emit sigMkdirDone(text);
        return;
    }
    // An unchanged name ends the edit the same way a cancel does, with no signal.
    if (cancelled || refused || text == m_before_edit_text) {
        item->setText(0, m_before_edit_text);
        return;
    }
    // The item shows the old name until the pane reports the result.
    item->setText(0, m_before_edit_text);
    emit sigRenameDone(text);
}
