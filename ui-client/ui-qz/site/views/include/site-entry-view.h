#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

#include "site-data.h"
#include "site-item-info.h"
#include "site-view-records.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class SiteConnecter;
class SiteViewDnd;

// What the details view (a table) and the icon view (a list) of a site pane
// share: one record per shown row keyed by the row's item, the pending
// operations the pane's events mark, the in-place editor's state, the cut's
// look and the selection kept by name, and the keys and clicks that open a
// row or clear the selection. Each view says how its rows are reached (the
// hooks below) and emits its own signals. Built for the two views only (see
// site-entry-view.cpp).
template <class View, class Item>
class SiteEntryView : public View {
public:
    // For tests and the pane.
    int recordCount() const { return m_item_infos.size(); }
    bool isDrawing() const { return m_offset != 0; }
    // Reports the view's selection to the pane, which records it.
    virtual void updateSelection() = 0;
    // The names selected here, in the folder shown.
    QSet<QString> selectedNames() const { return m_kept_selection.namesIn(m_data->m_current_path); }
    // Takes over the other view's selection when the pane switches views:
    // the rows named `names` (again after a pass under way), the first of
    // them current, reported to the pane as this view's.
    void takeSelection(const QSet<QString>& names);

    // The pane's events: an operation's id marks its rows, is cleared, or
    // takes its rows out; a renamed item, the site's new name, the cut.
    void slotAssignEventId(unsigned int id);
    void slotClearItemEventId(unsigned int id);
    void slotRemoveItemWithEventId(unsigned int id);
    void slotUpdateItem(SiteFolder parent, QString old_name, QString new_name);
    void slotChangeSiteName();
    void slotUpdateCutStatus();
    void slotCleanDragStyle();
    // A new page from the pane, drawn from its first row in time slices.
    void slotRefreshView();
    void slotContinueRefreshView();

protected:
    SiteEntryView(SiteConnecter* connecter, const SiteData* data, QWidget* parent);

    void focusInEvent(QFocusEvent* event) override;
    // Return on a row opens it as a double click does (a folder opens, a
    // file downloads); the in-place editor keeps its own Return.
    void keyPressEvent(QKeyEvent* event) override;
    // A right click on empty space is about the folder, not about what was
    // selected before: the menu that follows must not offer to delete that.
    void mousePressEvent(QMouseEvent* event) override;
    // Rows come into sight or move: their widgets follow.
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

    // Whoever takes rows out, their widgets go back to the pools and their
    // records go with them: a later item may reuse the address.
    void forgetRows(int first, int last);

    // How the view reaches its rows.
    virtual Item* keyOfRow(int row) const = 0;
    virtual int shownRowCount() const = 0;
    virtual void removeShownRow(int row) = 0;
    virtual void releaseRowWidgets(int row) = 0;
    virtual void renameShownRow(int row, const QString& name) = 0;
    virtual void refreshView() = 0;
    virtual void updateOpacityEffect() = 0;
    // A row was opened (emits the view's sigItemDoubleClicked).
    virtual void opened(const SiteItemInfo& record) = 0;
    // The record key of a shown row; null for a hidden one.
    virtual Item* shownKeyOfRow(int row) const = 0;
    // Binds widgets to the rows in sight and frees the others.
    virtual void layoutRowWidgets() = 0;

    // The shown rows by their records.
    auto rows() const
    {
        return siteviews::recordRows(
            m_item_infos, [this](int row) { return shownKeyOfRow(row); }, [this] { return shownRowCount(); });
    }
    // The view's selection as a report, kept by name unless a pass is
    // under way (rows then stand for other entries than it was made on).
    SiteSelectedInfo reportSelection(ViewMode mode);
    // One time slice of the pass over `page` that began at `t0`: records
    // are made anew from its first row, and `draw(row, entry, shown_name)`
    // shows each row and gives its record key. True while rows are left.
    bool drawSlice(const SiteFileList& page, uint64_t t0,
                   const std::function<Item*(int, const SiteFileInfo&, const QString&)>& draw);
    // A pass is over: the entries the user chose stay chosen wherever the
    // listing put them (rows past the page, or of names gone, leave the
    // selection), and the cut marks follow.
    void endPass();
    // Makes the last shown row named `name` current.
    void focusRowNamed(const QString& name);
    // An edit may start: the pane's last action is this view's (`mode`) and
    // no edit is open.
    bool mayStartEdit(ViewMode mode) const;
    // The row a rename edits: the one selected row that stands for an item,
    // which after a Ctrl-click need not be the current one; -1 unless
    // exactly one is selected.
    int soleSelectedItemRow() const;
    // The new folder's row `key` gets its record and becomes current, the
    // row being edited.
    void takeNewFolderRow(Item* key, const QString& name);

    SiteConnecter* m_connecter;
    const SiteData* m_data;
    SiteViewDnd* m_dnd = nullptr;  // drags, drops and the drop-target highlight
    bool m_is_create = false;
    Item* m_edit_item = nullptr;
    QMap<Item*, SiteItemInfo> m_item_infos;
    int m_offset = 0;
    // The pending row of a new folder whose name was sent and whose event
    // id has not come yet: the only row a new-folder event marks.
    Item* m_pending_mkdir_item = nullptr;
    bool m_editing = false;
    // Names dimmed as cut now; rows coming into sight take the look.
    QSet<QString> m_cut_names;
    // The names the user selected here, selected again after each pass.
    siteviews::KeptSelection m_kept_selection;
};
