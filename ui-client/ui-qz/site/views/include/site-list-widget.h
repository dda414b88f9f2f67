#pragma once

#include <QItemSelection>
#include <QListWidget>
#include <QMap>
#include <QModelIndexList>
#include <QSet>

#include <map>

#include "site-data.h"
#include "site-entry-view.h"
#include "site-item-info.h"
#include "site-view-records.h"
#include "user-action-cache.h"

class SiteConnecter;
class SiteListDnd;
class SiteListIconWidget;
class SiteListRowItem;
class VexoTextEditor;

// The icon view of a site pane: the same page as the details view, as tiles
// of a large icon over the name, drawn in time slices. Rows are a pool
// reused by position; rows past the page (and one spare row) are hidden,
// unselectable and deselected. Only rows in sight carry a tile, taken from
// a pool of tiles as rows scroll into sight.
class SiteListWidget : public SiteEntryView<QListWidget, QListWidgetItem> {
    Q_OBJECT
public:
    SiteListWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent = nullptr);
    ~SiteListWidget() override;

    // For tests and the pane: the record of a row (empty without one), the
    // tile of a row in sight (null out of sight).
    SiteItemInfo recordOfRow(int row) const { return m_item_infos.value(item(row)); }
    SiteListIconWidget* tileOfRow(int row) const;
    void updateSelection() override;
    VexoTextEditor* editor() const { return m_editor; }

signals:
    void sigSelectionChanged(SiteSelectedInfo info);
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
    void slotItemDoubleClicked(QListWidgetItem* item);
    void slotSelectionChanged(const QItemSelection& current, const QItemSelection& previous);
    void slotStartMkdir();
    void slotStartRename();
    void slotFocusListItem(QString name);
    void slotEndEdit(QString text, bool esc);
    void slotCheckMisMove();

public:
    void doItemsLayout() override;

private:
    QListWidgetItem* keyOfRow(int row) const override { return item(row); }
    int shownRowCount() const override { return count(); }
    void removeShownRow(int row) override;
    void releaseRowWidgets(int row) override;
    void renameShownRow(int row, const QString& name) override;
    void refreshView() override;
    void updateOpacityEffect() override;
    void opened(const SiteItemInfo& record) override { emit sigItemDoubleClicked(record); }
    void setSiteItemWidget(QListWidgetItem* item, SiteListIconWidget* widget);
    SiteListRowItem* appendRow(const SiteFileInfo& shown);
    SiteListRowItem* rowItem(int row) const;
    QListWidgetItem* shownKeyOfRow(int row) const override;
    void setRowHidden(int row, bool hidden);
    void placeEditor(QListWidgetItem* item);
    // Binds tiles to the rows in sight and frees the others.
    void layoutRowWidgets() override;
    void releaseTile(SiteListRowItem* row_item);

    VexoTextEditor* m_editor = nullptr;
    std::map<SiteListIconWidget*, QListWidgetItem*> m_widget_item_map;
    QList<SiteListIconWidget*> m_free_tiles;
};
