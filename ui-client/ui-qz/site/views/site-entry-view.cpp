/*
 * Template base for the icon and details views. It maps each shown row's Item to a SiteItemInfo
 * record and draws a page in time slices: m_offset counts the rows drawn so far, and it is 0 while
 * no pass is running. The selection is kept by name in m_kept_selection so that it comes back
 * after each full pass. Event-id and rename updates are handed to siteviews helpers, which reach
 * the concrete view's rows through lambdas over keyOfRow, shownRowCount and removeShownRow.
 */
#include "site-entry-view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>

#include "site-view-dnd.h"
#include "site-view-keys.h"
#include "site-view-names.h"

// Because this is hooked to rowsAboutToBeRemoved, forgetRows runs while the rows still exist, so
// keyOfRow can still find their items.
template <class View, class Item>
SiteEntryView<View, Item>::SiteEntryView(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : View(parent), m_connecter(connecter), m_data(data)
{
    // Whoever takes rows out, their records and widgets go with them.
    QObject::connect(this->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                     [this](const QModelIndex&, int first, int last) { forgetRows(first, last); });
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotAssignEventId(unsigned int id)
{
    siteviews::markEventRecords(m_item_infos, m_pending_mkdir_item, id, m_data->m_current_path);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotClearItemEventId(unsigned int id)
{
    siteviews::clearEventRecords(m_item_infos, id);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotRemoveItemWithEventId(unsigned int id)
{
    siteviews::removeEventRows(
        m_item_infos, id, [this](int row) { return keyOfRow(row); }, [this] { return shownRowCount(); },
        [this](int row) { removeShownRow(row); });
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotUpdateItem(SiteFolder parent, QString old_name, QString new_name)
{
    if (parent != m_data->m_current_path)
        return;
    // The previous blocking state is put back instead of being cleared, so a caller that had
    // already blocked signals keeps them blocked.
    const bool blocked = this->blockSignals(true);
    // renameRecord returns the renamed row, or a negative value when no record has the old name;
    // in that case nothing else changes.
    const int row = siteviews::renameRecord(
        m_item_infos, shownRowCount(), [this](int r) { return keyOfRow(r); }, old_name, new_name);
    if (row >= 0) {
        // The kept names are updated too, so the next full pass reselects the entry under its new
        // name.
        m_kept_selection.rename(old_name, new_name);
        renameShownRow(row, new_name);
    }
    this->blockSignals(blocked);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotChangeSiteName()
{
    // Top-level entries are shown under the site's name, so a new name needs a redraw there.
    if (m_data->m_current_path.isTop())
        refreshView();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotUpdateCutStatus()
{
    updateOpacityEffect();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotCleanDragStyle()
{
    m_dnd->slotCleanDragStyle();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotRefreshView()
{
    // A refresh starts again at the first row; slotContinueRefreshView below resumes at m_offset.
    m_offset = 0;
    refreshView();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotContinueRefreshView()
{
    refreshView();
}

template <class View, class Item>
SiteSelectedInfo SiteEntryView<View, Item>::reportSelection(ViewMode mode)
{
    const SiteSelectedInfo info = rows().report(mode, m_data->m_current_path, this->selectionModel()->selectedRows(0));
    // The selection is remembered only between passes, because part-way through a pass it covers
    // only the rows drawn so far.
    if (m_offset == 0)
        m_kept_selection.remember(info);
    return info;
}

template <class View, class Item>
bool SiteEntryView<View, Item>::drawSlice(const SiteFileList& page, uint64_t t0,
                                          const std::function<Item*(int, const SiteFileInfo&, const QString&)>& draw)
{
    // Only the first slice of a pass drops the old records and the pending new-folder key.
    if (m_offset == 0) {
        // Rows the slice does not reach are hidden at its end: hiding rows
        // it is about to show again would cost a layout change per row.
        m_item_infos.clear();
        m_pending_mkdir_item = nullptr;
    }
    while (m_offset < page.size()) {
        const SiteFileInfo& listed = page.at(m_offset);
        Item* key = draw(m_offset, listed, siteviews::shownName(listed.name, listed.is_root, m_data->m_site_name));
        m_item_infos.insert(key, siteviews::recordOfEntry(listed));
        ++m_offset;
        // The clock is checked only after at least one row is drawn and never after the last one.
        // With 250 rows and the time budget spent after row 99, m_offset is 100 and it returns
        // true, so the next call resumes at row 100.
        if (m_offset < page.size() && siteviews::sliceNow() - t0 > siteviews::kSliceMs)
            return true;
    }
    // False means every row of the page now has a record.
    return false;
}

template <class View, class Item>
void SiteEntryView<View, Item>::endPass()
{
    m_offset = 0;
    // The kept names are looked up only in the current folder, so names kept for another folder
    // select nothing.
    siteviews::selectRows(this->selectionModel(),
                          rows().rowsNamed(m_kept_selection.namesIn(m_data->m_current_path), this->model()));
    updateOpacityEffect();
}

template <class View, class Item>
void SiteEntryView<View, Item>::takeSelection(const QSet<QString>& names)
{
    m_kept_selection.folder = m_data->m_current_path;
    m_kept_selection.names = names;
    // During a pass only the names are stored; endPass applies them once all rows exist.
    if (m_offset == 0) {
        const QItemSelection rows_named = rows().rowsNamed(names, this->model());
        siteviews::selectRows(this->selectionModel(), rows_named);
        if (!rows_named.isEmpty())
            this->selectionModel()->setCurrentIndex(rows_named.first().topLeft(), QItemSelectionModel::NoUpdate);
    }
    updateSelection();
}

template <class View, class Item>
void SiteEntryView<View, Item>::focusRowNamed(const QString& name)
{
    const int row = rows().lastRowNamed(name);
    if (row >= 0)
        this->setCurrentItem(keyOfRow(row));
}

template <class View, class Item>
bool SiteEntryView<View, Item>::mayStartEdit(ViewMode mode) const
{
    // An edit may start only when the action cache wants actions for this peer and mode, and no
    // edit is already open.
    return UserActionCache::getInstance()->needCatchAction(m_data->m_peer_id, mode) && !m_editing;
}

template <class View, class Item>
int SiteEntryView<View, Item>::soleSelectedItemRow() const
{
    const QList<int> selected = rows().selectedItemRows(this->selectionModel()->selectedRows(0));
    // This is -1 for no selected item row and also for several.
    return selected.size() == 1 ? selected.first() : -1;
}

template <class View, class Item>
void SiteEntryView<View, Item>::takeNewFolderRow(Item* key, const QString& name)
{
    SiteItemInfo record(name);
    record.setIsDir(true);
    m_item_infos.insert(key, record);
    this->setCurrentItem(key);
    // m_is_create and m_edit_item mark this row as the one to be named as a new folder.
    m_is_create = true;
    m_edit_item = key;
}

template <class View, class Item>
void SiteEntryView<View, Item>::focusInEvent(QFocusEvent* event)
{
    updateSelection();
    View::focusInEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::keyPressEvent(QKeyEvent* event)
{
    // The open key is taken while no edit is open, and it is accepted even when no row can be
    // opened, so the base view never sees it.
    if (!m_editing && siteviews::isOpenKey(event)) {
        const int row = siteviews::rowToOpen(this->selectionModel());
        if (row >= 0)
            opened(m_item_infos.value(keyOfRow(row)));
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::mousePressEvent(QMouseEvent* event)
{
    // A right-click on empty space clears the selection first, so the action applies to no entry.
    if (event->button() == Qt::RightButton && !this->indexAt(event->pos()).isValid())
        this->clearSelection();
    View::mousePressEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::scrollContentsBy(int dx, int dy)
{
    View::scrollContentsBy(dx, dy);
    // Row widgets are placed by hand, so they must follow every scroll and every geometry update.
    layoutRowWidgets();
}

template <class View, class Item>
void SiteEntryView<View, Item>::updateGeometries()
{
    View::updateGeometries();
    layoutRowWidgets();
}

template <class View, class Item>
void SiteEntryView<View, Item>::forgetRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        Item* key = keyOfRow(row);
        releaseRowWidgets(row);
        m_item_infos.remove(key);
        // The edit and pending new-folder pointers are cleared here so that neither one points at
        // a removed item.
        if (m_edit_item == key)
            m_edit_item = nullptr;
        if (m_pending_mkdir_item == key)
            m_pending_mkdir_item = nullptr;
    }
}

// The two views.
template class SiteEntryView<QListWidget, QListWidgetItem>;
// The member definitions are only in this file, so these two pairs are the only View and Item
// combinations that will link.
template class SiteEntryView<QTableWidget, QTableWidgetItem>;
