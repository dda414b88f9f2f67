/*
 * Adapts the shared drag-and-drop handler to the folder tree: model indexes are turned back into
 * tree items, records come from the tree's item map, and approved drops are passed on as folder
 * locations. The base handler calls dropInner or dropUrls only after decide has approved the drop
 * where it lands; both do nothing when the target record yields no location.
 */
#include "site-tree-dnd.h"

#include "site-tree-widget.h"

SiteTreeDnd::SiteTreeDnd(SiteTreeWidget* view, const SiteData* data) : SiteViewDnd(view, data), m_tree(view)
{
    forwardDropsTo(view);
}

// Resolves recursively from the top: a row whose parent index is invalid is a top-level item; any
// other row is taken among its parent item's children. A break anywhere in the chain gives null.
QTreeWidgetItem* SiteTreeDnd::itemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (!index.parent().isValid())
        return m_tree->topLevelItem(index.row());
    QTreeWidgetItem* parent = itemOf(index.parent());
    return parent ? parent->child(index.row()) : nullptr;
}

SiteItemInfo SiteTreeDnd::recordOf(const QModelIndex& index) const { return m_tree->recordOf(itemOf(index)); }

void SiteTreeDnd::paintTarget(const QModelIndex& index, bool on)
{
    if (QTreeWidgetItem* item = itemOf(index))
        item->setBackground(0, QBrush(on ? QColor(230, 245, 255, 255) : QColor(Qt::transparent)));
}

DragVerdict SiteTreeDnd::decide(bool, const DragTarget& target) const { return decideTreeDragMove(target); }

void SiteTreeDnd::dropInner(const DragTarget& target)
{
    SiteLocation location;
    if (treeItemLocation(target.record, location))
        m_drop.dropInnerOnTree(location);
}

void SiteTreeDnd::dropUrls(const QList<QUrl>& urls, const DragTarget& target, DragVerdict)
{
    SiteLocation location;
    if (treeItemLocation(target.record, location))
        m_drop.dropUrls(m_data->m_peer_id, location, urls);
}
