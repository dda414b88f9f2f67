/*
 * Icon-mode list view of a site folder's entries. Each row is a SiteListRowItem that holds the
 * entry it shows. Only rows inside the viewport carry a SiteListIconWidget tile, taken from a free
 * pool and laid over the row's rect, and tiles of rows that leave sight go back to that pool.
 * refreshView fills rows in timed slices from the filtered page and hides rows left over, and
 * every layout pass places the tiles again. m_widget_item_map ties each tile to its row so a tile
 * that drifts can be put back. Rename and new-folder editing share one editor placed over the row,
 * with siteviews helpers opening and ending the edit.
 */
#include "site-list-widget.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "dpi_info.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-entry-view-dnd.h"
#include "site-list-icon-widget.h"
#include "site-table-cells.h"
#include "site-view-keys.h"
#include "site-view-names.h"
#include "site-view-records.h"
#include "style_manager.h"
#include "vexo-text-editor.h"

namespace {
// Flags of a shown row; hidden rows get none, so they cannot be selected.
const Qt::ItemFlags kShownFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

SiteListWidget::SiteListWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : SiteEntryView(connecter, data, parent)
{
    setAcceptDrops(true);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tiles stay where the grid puts them: they are pooled widgets laid
    // over the rows in sight, not items the user moves about.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setStyleSheet(getStyleSheet("component.scrollbar", false) + getStyleSheet("site_list_widget", false));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setResizeMode(QListView::Adjust);
    setSpacing(scaledPixels(8));
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // A child of the viewport, so visualItemRect coordinates place it directly.
    m_editor = new VexoTextEditor(QString(), viewport());
    m_editor->hide();
    connect(m_editor, &VexoTextEditor::sigEndEdit, this, &SiteListWidget::slotEndEdit);

    connect(this, &QListWidget::itemDoubleClicked, this, &SiteListWidget::slotItemDoubleClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SiteListWidget::slotSelectionChanged);
    siteviews::connectDetailView(this, connecter, &SiteConnecter::sigFocusListItem, &SiteListWidget::slotFocusListItem);
    m_dnd = new SiteListDnd(this, connecter, data);
}

SiteListWidget::~SiteListWidget()
{
    // The model outlives this part of the view: it must not call back.
    disconnect(model(), nullptr, this, nullptr);
    // An open edit had blocked key presses; the block is lifted before the view goes.
    if (m_editing)
        emit sigBlockKeyPress(false);
    m_editor->stopEdit();
}

QListWidgetItem* SiteListWidget::shownKeyOfRow(int row) const
{
    QListWidgetItem* it = item(row);
    // Null for a missing row and for a hidden one.
    return it && !it->isHidden() ? it : nullptr;
}

SiteListRowItem* SiteListWidget::rowItem(int row) const
{
    // Null when the row is missing or its item is not a SiteListRowItem.
    return dynamic_cast<SiteListRowItem*>(item(row));
}

SiteListIconWidget* SiteListWidget::tileOfRow(int row) const
{
    SiteListRowItem* row_item = rowItem(row);
    return row_item ? row_item->tile : nullptr;
}

// ---- drawing ---------------------------------------------------------------

SiteListRowItem* SiteListWidget::appendRow(const SiteFileInfo& shown)
{
    auto* row_item = new SiteListRowItem;
    row_item->shown = shown;
    row_item->setFlags(kShownFlags);
    // Every row has the tile's size, in keeping with the uniform item sizes set in the
    // constructor.
    row_item->setSizeHint(scaledTileSize());
    addItem(row_item);
    return row_item;
}

void SiteListWidget::setRowHidden(int row, bool hidden)
{
    QListWidgetItem* it = item(row);
    if (!it)
        return;
    // Set only on change, so rows already in the wanted state cause no item update.
    if (it->isHidden() != hidden)
        it->setHidden(hidden);
    // A hidden row is out of reach of Ctrl+A and of the selection report.
    const Qt::ItemFlags flags = hidden ? Qt::NoItemFlags : kShownFlags;
    if (it->flags() != flags)
        it->setFlags(flags);
}

void SiteListWidget::refreshView()
{
    const SiteFileList& page = m_data->m_filtered_files[m_data->m_current_path];
    const uint64_t t0 = siteviews::sliceNow();
    const bool updates = updatesEnabled();
    // Painting is held off for the whole batch and restored to its earlier state afterwards.
    setUpdatesEnabled(false);
    // The callback reuses row i when it exists, showing it again, or appends a row; it stores the
    // listed entry with the shown name in its place and refreshes the tile if the row has one.
    const bool more = drawSlice(page, t0, [this](int i, const SiteFileInfo& listed, const QString& shown) {
        SiteListRowItem* row_item = rowItem(i);
        if (row_item) {
            setRowHidden(i, false);
        } else {
            row_item = appendRow(SiteFileInfo());
        }
        row_item->shown = listed;
        row_item->shown.name = shown;
        row_item->drawn = true;
        if (row_item->tile)
            row_item->tile->setInfo(row_item->shown);
        return static_cast<QListWidgetItem*>(row_item);
    });
    if (!more && count() == m_offset) {
        // The spare row: hidden, without a record.
        appendRow(SiteFileInfo());
    }
    // Rows from m_offset on are hidden, not deleted, so a later pass can fill them again.
    for (int row = m_offset; row < count(); ++row)
        setRowHidden(row, true);
    // The override also places the tiles for the rows now shown.
    doItemsLayout();
    setUpdatesEnabled(updates);
    // While slices remain, the next one runs after a pause; endPass and sigRowsChanged come only
    // after the last slice.
    if (more) {
        QTimer::singleShot(siteviews::kSlicePauseMs, this, &SiteListWidget::slotContinueRefreshView);
        return;
    }
    endPass();
    emit sigRowsChanged();
}

// ---- tiles of the rows in sight -------------------------------------------------

void SiteListWidget::setSiteItemWidget(QListWidgetItem* item, SiteListIconWidget* widget)
{
    auto* row_item = dynamic_cast<SiteListRowItem*>(item);
    if (!row_item)
        return;
    // The row's earlier tile is unmapped so the map keeps one row per tile.
    if (row_item->tile)
        m_widget_item_map.erase(row_item->tile);
    // UniqueConnection keeps a pooled tile from being connected twice when it is reused.
    connect(widget, &SiteListIconWidget::sigCheckMisMove, this, &SiteListWidget::slotCheckMisMove,
            Qt::UniqueConnection);
    m_widget_item_map[widget] = item;
    row_item->tile = widget;
}

// The tile is hidden, unmapped and pooled; it is kept for reuse, not deleted.
void SiteListWidget::releaseTile(SiteListRowItem* row_item)
{
    SiteListIconWidget* tile = row_item->tile;
    if (!tile)
        return;
    tile->hide();
    m_widget_item_map.erase(tile);
    row_item->tile = nullptr;
    m_free_tiles << tile;
}

// Walks all rows. A hidden row or one outside the viewport gives up its tile. A row in sight
// without a tile takes one from the pool, or a new one, filled with the row's entry and given the
// cut look by name. Each row in sight then gets its selected look and its tile is moved to the
// row's top-left and shown.
void SiteListWidget::layoutRowWidgets()
{
    const QRect sight = viewport()->rect();
    for (int row = 0; row < count(); ++row) {
        SiteListRowItem* row_item = rowItem(row);
        if (!row_item)
            continue;
        const QRect place = row_item->isHidden() ? QRect() : visualItemRect(row_item);
        if (!place.isValid() || !place.intersects(sight)) {
            releaseTile(row_item);
            continue;
        }
        if (!row_item->tile) {
            SiteListIconWidget* tile =
                m_free_tiles.isEmpty() ? new SiteListIconWidget(SiteFileInfo(), viewport()) : m_free_tiles.takeLast();
            setSiteItemWidget(row_item, tile);
            tile->setInfo(row_item->shown);
            setCutLook(tile, m_cut_names.contains(m_item_infos.value(row_item).getName()));
        }
        setSelectedLook(row_item->tile, row_item->isSelected());
        row_item->tile->move(place.topLeft());
        row_item->tile->show();
    }
    // Tiles shown above could stack over the editor, so it is raised again.
    if (m_editing)
        m_editor->raise();
}

void SiteListWidget::slotCheckMisMove()
{
    // A tile belongs at the top-left corner of its row's place.
    auto* tile = qobject_cast<SiteListIconWidget*>(sender());
    auto found = m_widget_item_map.find(tile);
    if (!tile || found == m_widget_item_map.end())
        return;
    // The row's place is read again here, since the tile may have moved off it.
    const QPoint place = visualItemRect(found->second).topLeft();
    if (tile->pos() != place)
        tile->move(place);
}

void SiteListWidget::doItemsLayout()
{
    // Every layout pass of the list is followed by placing the tiles.
    QListWidget::doItemsLayout();
    layoutRowWidgets();
}

void SiteListWidget::removeShownRow(int row)
{
    delete takeItem(row);
    doItemsLayout();
    emit sigRowsChanged();
}

void SiteListWidget::releaseRowWidgets(int row)
{
    if (SiteListRowItem* row_item = rowItem(row))
        releaseTile(row_item);
}

// ---- selection and double-click -----------------------------------------------

void SiteListWidget::updateSelection()
{
    emit sigSelectionChanged(reportSelection(VM_LIST));
}

void SiteListWidget::slotSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    // Only rows with tiles change look here; the others take it when laid out.
    for (int row = 0; row < count(); ++row)
        if (SiteListRowItem* row_item = rowItem(row); row_item && row_item->tile)
            setSelectedLook(row_item->tile, row_item->isSelected());
    updateSelection();
}

void SiteListWidget::slotItemDoubleClicked(QListWidgetItem* item)
{
    // Hidden rows and rows without a record, such as the spare row, are ignored.
    if (!item || item->isHidden() || !m_item_infos.contains(item))
        return;
    emit sigItemDoubleClicked(m_item_infos.value(item));
}

// ---- cut marks ------------------------------------------------------------------

void SiteListWidget::updateOpacityEffect()
{
    // Marks go by name; tiles coming into sight take them when laid out.
    m_cut_names = siteviews::currentCutNames(m_data->m_current_path);
    for (int row = 0; row < count(); ++row)
        if (SiteListIconWidget* tile = tileOfRow(row))
            setCutLook(tile, m_cut_names.contains(m_item_infos.value(item(row)).getName()));
}

// ---- pending operations, focus, renames -------------------------------------------

void SiteListWidget::slotFocusListItem(QString name)
{
    focusRowNamed(name);
}

void SiteListWidget::renameShownRow(int row, const QString& name)
{
    // The stored entry changes as well as the tile, so a tile bound later still shows the new
    // name.
    if (SiteListRowItem* row_item = rowItem(row)) {
        row_item->shown.name = name;
        if (row_item->tile)
            row_item->tile->setName(name);
    }
}

// ---- in-place editing -------------------------------------------------------------

void SiteListWidget::placeEditor(QListWidgetItem* item)
{
    // Below the icon, over the name.
    scrollToItem(item);
    // Scrolling and laying out first make the row's rect and tile current before the editor is
    // placed; the offset is scaled by the DPI factor.
    doItemsLayout();
    const double dpi = DPIinfo::getInstance()->getDPI();
    m_editor->move(visualItemRect(item).topLeft() + QPoint(qRound(0 * dpi), qRound(72 * dpi)));
}

void SiteListWidget::slotStartRename()
{
    // The row stays -1 unless editing may start and soleSelectedItemRow gives a row.
    const int row = mayStartEdit(VM_LIST) ? soleSelectedItemRow() : -1;
    if (row < 0)
        return;
    m_edit_item = item(row);
    // NoUpdate makes the row current without changing the selection.
    setCurrentItem(m_edit_item, QItemSelectionModel::NoUpdate);
    m_is_create = false;
    siteviews::openEditor(this, m_editor, m_editing, m_item_infos.value(m_edit_item).getName());
    placeEditor(m_edit_item);
}

void SiteListWidget::slotStartMkdir()
{
    if (!mayStartEdit(VM_LIST))
        return;
    const SiteFileInfo info = siteviews::newFolderEntry();
    // The new folder is the last row, marked drawn so it counts as shown, and takeNewFolderRow
    // records it under its name before the editor opens on it.
    SiteListRowItem* row_item = appendRow(info);
    row_item->drawn = true;
    takeNewFolderRow(row_item, info.name);
    siteviews::openEditor(this, m_editor, m_editing, info.name);
    placeEditor(row_item);
    emit sigRowsChanged();
}

void SiteListWidget::slotEndEdit(QString text, bool esc)
{
    // The callback removes the edited row when it still has a record.
    siteviews::endEdit(this, m_editor, m_editing, m_item_infos, m_edit_item, m_pending_mkdir_item, m_is_create, text,
                       esc, [this] {
                           if (m_edit_item && m_item_infos.contains(m_edit_item))
                               removeShownRow(row(m_edit_item));
                       });
}
