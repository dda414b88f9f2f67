#pragma once

#include <QItemSelection>
#include <QMap>
#include <QModelIndexList>
#include <QSet>
#include <QTableWidget>

#include "site-data.h"
#include "site-entry-view.h"
#include "site-item-info.h"
#include "site-view-records.h"
#include "user-action-cache.h"

class SiteConnecter;
class SiteTableDnd;
class SiteTableIconWidget;
class SiteTableItemWidget;
class SiteTableRowItem;
struct SiteTableRowCells;
class VexoLineEditor;

// The details view of a site pane: the rows of the current page in four
// columns, drawn in time slices from SiteData::m_filtered_files. Rows are a
// pool: reused by position, appended when a page is longer than any before,
// hidden (and unselectable) beyond the page. Only rows in sight carry cell
// widgets, taken from a pool of their own as rows scroll into sight.
class SiteTableWidget : public SiteEntryView<QTableWidget, QTableWidgetItem> {
    Q_OBJECT
public:
    SiteTableWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent = nullptr);
    ~SiteTableWidget() override;

    // For tests and the pane: the record of a row (empty without one).
    SiteItemInfo recordOfRow(int row) const;
    // The cells of a row in sight; null for a row out of sight.
    SiteTableIconWidget* nameCell(int row) const;
    SiteTableItemWidget* textCell(int row, int column) const;
    void updateSelection() override;
    VexoLineEditor* editor() const { return m_editor; }

signals:
    void sigSelectionChanged(SiteSelectedInfo info);
    void sigSortChosen(int column, bool ascending);
    void sigItemDoubleClicked(SiteItemInfo info);
    void sigBlockKeyPress(bool enable);
    void sigMkdirDone(QString new_name);
    // The rows shown changed beside a new page: a new folder's row came or
    // went, or an item's row was taken out before the folder is listed again.
    void sigRowsChanged();
    void sigRenameDone(QString new_name);
    void sigEventAdded(unsigned int id);
    void sigTransferTaskAdded(QString name, bool is_dir, bool multi);

public slots:
    void slotTableCellDoubleClicked(int row, int column);
    void slotSelectionChanged(const QItemSelection& current, const QItemSelection& previous);
    void slotEndEdit(QString text, bool esc);
    void slotSectionClicked(int column);
    void slotStartMkdir();
    void slotStartRename();
    void slotFocusTableItem(QString name);
    void slotSectionResized(int logical_index, int old_size, int new_size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableWidgetItem* keyOfRow(int row) const override;
    int shownRowCount() const override { return rowCount(); }
    void removeShownRow(int row) override;
    void releaseRowWidgets(int row) override;
    void renameShownRow(int row, const QString& name) override;
    void refreshView() override;
    // The header's arrow on the column the rows are sorted by, if any.
    void showSortIndicator();
    void updateOpacityEffect() override;
    void opened(const SiteItemInfo& record) override { emit sigItemDoubleClicked(record); }
    void adjustColumnWidths();
    void setRowAndItemHidden(int row, bool hidden);
    void appendRow(const SiteFileInfo& info);
    void setRowItems(int row);
    void placeEditor(int row);
    SiteTableRowItem* rowItem(int row) const;
    QTableWidgetItem* shownKeyOfRow(int row) const override;
    SiteTableRowCells* cellsOfRow(int row) const;
    // Binds cell widgets to the rows in sight and frees the others.
    void layoutRowWidgets() override;
    void bindCells(SiteTableRowItem* row_item);
    void releaseCells(SiteTableRowCells* cells);
    void fillCells(SiteTableRowCells* cells);
    void applyCutLook(SiteTableRowCells* cells, int row);
    void applySelectedLook(SiteTableRowCells* cells, int row);

    VexoLineEditor* m_editor = nullptr;
    QList<SiteTableRowCells*> m_bound_cells;
    QList<SiteTableRowCells*> m_free_cells;
};
