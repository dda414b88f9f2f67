/*
 * Detail view of a site folder, with name, size, type and modification-time columns. Each row's
 * name item is a SiteTableRowItem that holds the entry it shows. Only rows inside the viewport are
 * given a SiteTableRowCells set of widgets, taken from m_free_cells or made new, and sets of rows
 * leaving sight go back to that pool. refreshView grows the row count in one step, draws the page
 * in timed slices and hides rows left over; layoutRowWidgets binds and places the sets for the
 * rows in sight. Header clicks are passed on as sort choices, the sort arrow follows the pane's
 * filter, and the name column widens to fill spare width.
 */
#include "site-table-widget.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "dpi_info.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-display.h"
#include "site-entry-view-dnd.h"
#include "site-path.h"
#include "site-table-cells.h"
#include "site-table-row.h"
#include "site-view-keys.h"
#include "site-view-names.h"
#include "site-view-records.h"
#include "str_table.h"
#include "style_manager.h"
#include "vexo-line-editor.h"

namespace {
// Flags of a shown row; hidden rows get none, so they cannot be selected or dropped on.
const Qt::ItemFlags kShownFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                                  Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

SiteTableWidget::SiteTableWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : SiteEntryView(connecter, data, parent)
{
    setColumnCount(COL_MAX);
    horizontalHeader()->setStyleSheet(getStyleSheet("component.table_header", false));
    horizontalHeader()->setHighlightSections(false);
    // The arrow says which column sorts the rows; none until one is chosen.
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no arrow.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setStyleSheet(getStyleSheet("site_table_widget", false) + getStyleSheet("component.scrollbar", false));
    setHorizontalHeaderLabels({StrTable::LoadStr(StrTable::file_name), StrTable::LoadStr(StrTable::filter_size),
                               StrTable::LoadStr(StrTable::file_type), StrTable::LoadStr(StrTable::modify_time)});
    for (int c = 0; c < COL_MAX; ++c)
        horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The time column has a fixed width; the others can be dragged.
    horizontalHeader()->setSectionResizeMode(COL_MTIME, QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(scaledPixels(100));
    setColumnWidth(COL_SIZE, scaledPixels(100));
    setColumnWidth(COL_TYPE, scaledPixels(100));
    setColumnWidth(COL_MTIME, scaledPixels(160));

    // A child of the viewport, so visualRect coordinates place it directly.
    m_editor = new VexoLineEditor(QString(), viewport());
    m_editor->hide();

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the view for the pane's next part (the folder tree); the
    // arrows move between rows. Cells of a row are never stops of their own.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(scaledPixels(28));
    setShowGrid(false);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SiteTableWidget::slotSectionClicked);
    connect(this, &SiteTableWidget::sigSortChosen, connecter, &SiteConnecter::sigSortChosen);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &SiteTableWidget::slotSectionResized);
    connect(this, &QTableWidget::cellDoubleClicked, this, &SiteTableWidget::slotTableCellDoubleClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SiteTableWidget::slotSelectionChanged);
    connect(m_editor, &VexoLineEditor::sigEndEdit, this, &SiteTableWidget::slotEndEdit);
    siteviews::connectDetailView(this, connecter, &SiteConnecter::sigFocusTableItem,
                                 &SiteTableWidget::slotFocusTableItem);
    m_dnd = new SiteTableDnd(this, connecter, data);
}

SiteTableWidget::~SiteTableWidget()
{
    // The model outlives this part of the view: it must not call back.
    disconnect(model(), nullptr, this, nullptr);
    if (m_editing)
        emit sigBlockKeyPress(false);
    m_editor->stopEdit();
    // The widgets belong to the viewport; only the sets are ours.
    for (SiteTableRowCells* cells : m_bound_cells)
        cells->row->cells = nullptr;
    qDeleteAll(m_bound_cells);
    qDeleteAll(m_free_cells);
}

SiteItemInfo SiteTableWidget::recordOfRow(int row) const
{
    // The record is keyed by the row's name item; a row without one gives a default record.
    return m_item_infos.value(keyOfRow(row));
}

QTableWidgetItem* SiteTableWidget::keyOfRow(int row) const
{
    return item(row, COL_NAME);
}

QTableWidgetItem* SiteTableWidget::shownKeyOfRow(int row) const
{
    return isRowHidden(row) ? nullptr : item(row, COL_NAME);
}

SiteTableRowItem* SiteTableWidget::rowItem(int row) const
{
    return dynamic_cast<SiteTableRowItem*>(item(row, COL_NAME));
}

SiteTableRowCells* SiteTableWidget::cellsOfRow(int row) const
{
    SiteTableRowItem* row_item = rowItem(row);
    return row_item ? row_item->cells : nullptr;
}

SiteTableIconWidget* SiteTableWidget::nameCell(int row) const
{
    SiteTableRowCells* cells = cellsOfRow(row);
    return cells ? cells->name : nullptr;
}

SiteTableItemWidget* SiteTableWidget::textCell(int row, int column) const
{
    SiteTableRowCells* cells = cellsOfRow(row);
    // Columns after the name map to text[column - 1]; the name column and columns out of range
    // give null.
    return cells && column > COL_NAME && column < COL_MAX ? cells->text[column - 1] : nullptr;
}

// ---- drawing ---------------------------------------------------------------

void SiteTableWidget::setRowItems(int row)
{
    // Only the name column holds a SiteTableRowItem; it carries the row's entry and cell set.
    setItem(row, COL_NAME, new SiteTableRowItem);
    for (int c = COL_SIZE; c < COL_MAX; ++c)
        setItem(row, c, new QTableWidgetItem(0));
}

void SiteTableWidget::appendRow(const SiteFileInfo& info)
{
    const int row = rowCount();
    insertRow(row);
    setRowItems(row);
    SiteTableRowItem* row_item = rowItem(row);
    row_item->shown = info;
    row_item->drawn = true;
}

// Reads the sort column and order from the filter; a column outside the table shows no arrow, and
// the header is set only on change.
void SiteTableWidget::showSortIndicator()
{
    // Chosen by a header click or by the sort menu: the pane's filter says.
    const int column = m_data->m_filter.sort_column;
    const Qt::SortOrder order = m_data->m_filter.sort_asc ? Qt::AscendingOrder : Qt::DescendingOrder;
    QHeaderView* header = horizontalHeader();
    const int shown = column >= 0 && column < COL_MAX ? column : -1;
    if (header->sortIndicatorSection() != shown || header->sortIndicatorOrder() != order)
        header->setSortIndicator(shown, order);
}

void SiteTableWidget::refreshView()
{
    showSortIndicator();
    const SiteFileList& page = m_data->m_filtered_files[m_data->m_current_path];
    const uint64_t t0 = siteviews::sliceNow();
    // Rows come in one batch, one row-count change for the whole page: a
    // row inserted at a time makes the view re-place every cell above it.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // The row count only grows here; extra rows are hidden below, not removed.
    if (page.size() > rowCount()) {
        const int old_count = rowCount();
        setRowCount(page.size());
        for (int row = old_count; row < page.size(); ++row)
            setRowItems(row);
    }
    // Row i exists, since the count was grown to the page size above.
    const bool more = drawSlice(page, t0, [this](int i, const SiteFileInfo& listed, const QString& shown) {
        SiteTableRowItem* row_item = rowItem(i);
        setRowAndItemHidden(i, false);
        row_item->shown = listed;
        row_item->shown.name = shown;
        row_item->drawn = true;
        if (row_item->cells)
            fillCells(row_item->cells);
        return static_cast<QTableWidgetItem*>(row_item);
    });
    for (int row = m_offset; row < rowCount(); ++row)
        setRowAndItemHidden(row, true);
    // Scroll range first (rows were shown or hidden), then the cells in sight.
    updateGeometries();
    setUpdatesEnabled(updates);
    // While slices remain, the next one runs after a pause; endPass and sigRowsChanged come only
    // after the last slice.
    if (more) {
        QTimer::singleShot(siteviews::kSlicePauseMs, this, &SiteTableWidget::slotContinueRefreshView);
        return;
    }
    endPass();
    emit sigRowsChanged();
}

// ---- cell widgets of the rows in sight ----------------------------------------

void SiteTableWidget::fillCells(SiteTableRowCells* cells)
{
    const SiteFileInfo& entry = cells->row->shown;
    // setInfo must come first: it refreshes the type that getType reads below.
    cells->name->setInfo(entry);
    QString size_text, type_text, time_text;
    // Entries without a time show only a name; folders show no size.
    if (!entry.mtime.isNull()) {
        if (!entry.is_dir)
            size_text = getHumanReadableSize(static_cast<double>(entry.size));
        type_text = cells->name->getType();
        time_text = getHumanReadableTime(static_cast<unsigned int>(entry.mtime.toSecsSinceEpoch()));
    }
    // Each text is set, even when empty, so a reused set loses the old row's values.
    cells->text[COL_SIZE - 1]->setText(size_text);
    cells->text[COL_TYPE - 1]->setText(type_text);
    cells->text[COL_MTIME - 1]->setText(time_text);
}

void SiteTableWidget::bindCells(SiteTableRowItem* row_item)
{
    SiteTableRowCells* cells = nullptr;
    // A new set is made only when the pool is empty; its widgets are children of the viewport.
    if (m_free_cells.isEmpty()) {
        cells = new SiteTableRowCells;
        cells->name = new SiteTableIconWidget(SiteFileInfo(), viewport());
        for (auto& text : cells->text)
            text = new SiteTableItemWidget(QString(), viewport());
    } else {
        cells = m_free_cells.takeLast();
    }
    cells->row = row_item;
    row_item->cells = cells;
    m_bound_cells << cells;
    fillCells(cells);
    // Cut and selected looks are applied at binding, since updates skip rows without cells.
    applyCutLook(cells, row_item->row());
    applySelectedLook(cells, row_item->row());
}

void SiteTableWidget::applySelectedLook(SiteTableRowCells* cells, int row)
{
    // The look follows the selection model, so all columns of a row match.
    const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
    setSelectedLook(cells->name, selected);
    for (SiteTableItemWidget* text : cells->text)
        setSelectedLook(text, selected);
}

void SiteTableWidget::releaseCells(SiteTableRowCells* cells)
{
    // A drop-target highlight stays with its row, not with the cells.
    const QList<QWidget*> widgets{cells->name, cells->text[0], cells->text[1], cells->text[2]};
    for (QWidget* widget : widgets) {
        widget->hide();
        // Only widgets that gained a style sheet are reset.
        if (!widget->styleSheet().isEmpty())
            widget->setStyleSheet(QString());
    }
    if (cells->row)
        cells->row->cells = nullptr;
    cells->row = nullptr;
    m_bound_cells.removeOne(cells);
    m_free_cells << cells;
}

void SiteTableWidget::layoutRowWidgets()
{
    const int height = viewport()->height();
    // rowAt gives -1 where no row lies, so an empty or zero-height view has no range. Example:
    // five 28-pixel rows in a 300-pixel viewport give rowAt(0) = 0 and rowAt(299) = -1, so last
    // becomes row 4.
    const int first = height > 0 ? rowAt(0) : -1;
    int last = first < 0 ? -1 : rowAt(height - 1);
    if (first >= 0 && last < 0)
        last = rowCount() - 1;  // the rows end above the bottom edge
    // Walks backward because releaseCells removes entries from m_bound_cells. With no range, first
    // and last are -1 and every set is released.
    for (int k = m_bound_cells.size() - 1; k >= 0; --k) {
        SiteTableRowCells* cells = m_bound_cells.at(k);
        const int row = cells->row->row();
        if (row < first || row > last || isRowHidden(row))
            releaseCells(cells);
    }
    for (int row = first; row >= 0 && row <= last; ++row) {
        SiteTableRowItem* row_item = rowItem(row);
        if (!row_item || isRowHidden(row))
            continue;
        if (!row_item->cells)
            bindCells(row_item);
        SiteTableRowCells* cells = row_item->cells;
        // Each widget covers its cell's visual rect, so the widgets follow scrolling and column
        // widths.
        cells->name->setGeometry(visualRect(model()->index(row, COL_NAME)));
        cells->name->show();
        for (int c = COL_SIZE; c < COL_MAX; ++c) {
            cells->text[c - 1]->setGeometry(visualRect(model()->index(row, c)));
            cells->text[c - 1]->show();
        }
    }
    if (m_editing)
        m_editor->raise();
}

void SiteTableWidget::removeShownRow(int row)
{
    removeRow(row);
    layoutRowWidgets();
    emit sigRowsChanged();
}

void SiteTableWidget::releaseRowWidgets(int row)
{
    if (SiteTableRowCells* cells = cellsOfRow(row))
        releaseCells(cells);
}

void SiteTableWidget::setRowAndItemHidden(int row, bool hidden)
{
    // Each change is a header or model signal: leave rows as they are.
    if (isRowHidden(row) != hidden)
        setRowHidden(row, hidden);
    // Hidden rows lose all flags, so selection reports and drops skip them.
    const Qt::ItemFlags flags = hidden ? Qt::NoItemFlags : kShownFlags;
    for (int c = 0; c < COL_MAX; ++c)
        if (QTableWidgetItem* cell = item(row, c))
            if (cell->flags() != flags)
                cell->setFlags(flags);
}

// ---- columns and sorting -----------------------------------------------------

void SiteTableWidget::adjustColumnWidths()
{
    // Widens the name column to fill what the other columns and the visible scroll bar leave; it
    // is never narrowed here. Example: width 800, other columns 100, 100 and 160, scroll bar 16:
    // the name column becomes 424 if it is narrower.
    const int w1 = columnWidth(COL_SIZE), w2 = columnWidth(COL_TYPE), w3 = columnWidth(COL_MTIME);
    const int s = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    if (columnWidth(COL_NAME) + w1 + w2 + w3 + s < width())
        setColumnWidth(COL_NAME, width() - s - w1 - w2 - w3);
}

void SiteTableWidget::slotSectionResized(int, int, int)
{
    adjustColumnWidths();
    layoutRowWidgets();
}

void SiteTableWidget::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    const int d = event->size().width() - event->oldSize().width();
    // A negative old width marks the first resize, which fills the width; an unchanged width needs
    // nothing.
    if (d == 0 || event->oldSize().width() < 0) {
        if (event->oldSize().width() < 0)
            adjustColumnWidths();
        return;
    }
    // Growing fills the spare width; shrinking narrows the name column by the same amount, for
    // example 50 pixels narrower for a 50-pixel shrink.
    if (d > 0)
        adjustColumnWidths();
    else
        setColumnWidth(COL_NAME, columnWidth(COL_NAME) + d);
}

void SiteTableWidget::slotSectionClicked(int column)
{
    // Sends the column with the header's current order; the arrow changes only when
    // showSortIndicator reads the filter again.
    emit sigSortChosen(column, horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder);
}

// ---- selection ----------------------------------------------------------------

void SiteTableWidget::updateSelection()
{
    emit sigSelectionChanged(reportSelection(VM_TABLE));
}

void SiteTableWidget::slotSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    // Only bound sets change look here; the others take it when bound.
    for (SiteTableRowCells* cells : m_bound_cells)
        applySelectedLook(cells, cells->row->row());
    updateSelection();
}

void SiteTableWidget::slotTableCellDoubleClicked(int row, int)
{
    // A row without a record sends a default one.
    emit sigItemDoubleClicked(m_item_infos.value(item(row, COL_NAME)));
}

// ---- cut marks ------------------------------------------------------------------

void SiteTableWidget::applyCutLook(SiteTableRowCells* cells, int row)
{
    // Cut marks go by the record's name, so they survive rows being redrawn.
    setCutLook(cells->name, m_cut_names.contains(m_item_infos.value(item(row, COL_NAME)).getName()));
}

void SiteTableWidget::updateOpacityEffect()
{
    // Marks go by name; rows out of sight take them when bound.
    m_cut_names = siteviews::currentCutNames(m_data->m_current_path);
    for (SiteTableRowCells* cells : m_bound_cells)
        applyCutLook(cells, cells->row->row());
}

// ---- pending operations -----------------------------------------------------------

void SiteTableWidget::slotFocusTableItem(QString name)
{
    focusRowNamed(name);
}

void SiteTableWidget::renameShownRow(int row, const QString& name)
{
    // The stored entry changes as well as the cell, so a set bound later still shows the new name.
    if (SiteTableRowItem* row_item = rowItem(row))
        row_item->shown.name = name;
    if (SiteTableIconWidget* cell = nameCell(row))
        cell->setName(name);
}

// ---- in-place editing -----------------------------------------------------------------

void SiteTableWidget::placeEditor(int row)
{
    // Over the name, right of the icon: where the row's name cell lies.
    const QPoint cell = visualRect(model()->index(row, COL_NAME)).topLeft();
    const double dpi = DPIinfo::getInstance()->getDPI();
    // The offset is scaled by the DPI factor to clear the name cell's icon.
    m_editor->move(cell + QPoint(qRound(28 * dpi), qRound(0 * dpi)));
}

void SiteTableWidget::slotStartRename()
{
    const int row = mayStartEdit(VM_TABLE) ? soleSelectedItemRow() : -1;
    if (row < 0)
        return;
    m_edit_item = item(row, COL_NAME);
    // A row without a name item cannot be edited.
    if (!m_edit_item)
        return;
    // The edited row becomes current without touching the selection, so
    // that focus coming back later selects nothing else.
    selectionModel()->setCurrentIndex(model()->index(row, COL_NAME), QItemSelectionModel::NoUpdate);
    m_is_create = false;
    siteviews::openEditor(this, m_editor, m_editing, m_item_infos.value(m_edit_item).getName());
    placeEditor(row);
}

void SiteTableWidget::slotStartMkdir()
{
    if (!mayStartEdit(VM_TABLE))
        return;
    const SiteFileInfo info = siteviews::newFolderEntry();
    appendRow(info);
    const int row = rowCount() - 1;
    // The new folder is the last row; takeNewFolderRow records it under its name.
    takeNewFolderRow(item(row, COL_NAME), info.name);
    // The scroll range must count the new row before scrolling to the bottom and binding its
    // cells.
    updateGeometries();
    scrollToBottom();
    layoutRowWidgets();
    siteviews::openEditor(this, m_editor, m_editing, info.name);
    placeEditor(row);
    emit sigRowsChanged();
}

void SiteTableWidget::slotEndEdit(QString text, bool esc)
{
    // The callback drops the edited row's record, forgets the item and removes its row.
    siteviews::endEdit(this, m_editor, m_editing, m_item_infos, m_edit_item, m_pending_mkdir_item, m_is_create, text,
                       esc, [this] {
                           if (!m_edit_item)
                               return;
                           const int row = m_edit_item->row();
                           m_item_infos.remove(m_edit_item);
                           m_edit_item = nullptr;
                           if (row >= 0)
                               removeShownRow(row);
                       });
}
