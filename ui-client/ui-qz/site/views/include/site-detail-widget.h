#pragma once

#include <QPoint>
#include <QWidget>

#include "site-data.h"
#include "site-item-info.h"

class QStackedWidget;
class QVBoxLayout;
class SiteConnecter;
class SiteContextMenu;
class SiteListWidget;
class SiteTableWidget;
class VexoEmptyNote;
class VexoPagingBar;
class VexoPagingModel;

// The right-hand side of a site pane: the icon and details views stacked
// over a paging bar. It filters, sorts and pages the cached listing of the
// current path and hands the chosen page to the pane (sigPageRowsChosen),
// which keeps it in SiteData::m_filtered_files: the site's data is read
// here, never written. Double-clicks open a folder or download a file.
class SiteDetailWidget : public QWidget {
    Q_OBJECT
public:
    SiteDetailWidget(SiteConnecter* connecter, const SiteData* data, SiteContextMenu* menu, QWidget* parent = nullptr);
    ~SiteDetailWidget() override;

    // Builds the current page again (after a filter or sort change); the
    // page number is kept, clamped to the last page.
    void resetPage();

    SiteTableWidget* tableView() const { return m_table; }
    SiteListWidget* listView() const { return m_list; }
    QStackedWidget* stack() const { return m_stack; }
    VexoPagingBar* pagingBar() const { return m_paging_bar; }
    VexoPagingModel* pagingModel() const { return m_paging_model; }
    QString footerText() const { return m_footer; }
    // The sentence each view shows over its empty area.
    VexoEmptyNote* tableNote() const { return m_table_note; }
    VexoEmptyNote* listNote() const { return m_list_note; }

signals:
    void sigQueryPath(SiteFolder folder, bool use_cache);
    void sigRefreshDetailView();
    void sigCurrentPathChanged(SiteFolder folder);
    void sigActionClicked(int type);

public slots:
    void slotQueryPathDone(SiteFolder folder);
    void slotUpdateCurrentPath(SiteFolder folder);
    void slotChangeView();
    void slotItemDoubleClicked(SiteItemInfo info);
    void slotChangePage();
    void slotRefresh();
    void slotCustomContextMenuRequested(QPoint p);

private:
    void scrollViewsToTop();
    // The footer's count of the items the current view shows, and the
    // current view's note when it shows none.
    void updateFooter();

    SiteConnecter* m_connecter;
    const SiteData* m_data;
    SiteContextMenu* m_menu;
    SiteTableWidget* m_table = nullptr;
    SiteListWidget* m_list = nullptr;
    QStackedWidget* m_stack = nullptr;
    QVBoxLayout* m_main_v_layout = nullptr;
    VexoPagingBar* m_paging_bar = nullptr;
    VexoPagingModel* m_paging_model = nullptr;
    QString m_footer;
    int m_listed_count = 0;      // the folder's items that pass the filter
    int m_unfiltered_count = 0;  // the folder's items
    VexoEmptyNote* m_table_note = nullptr;
    VexoEmptyNote* m_list_note = nullptr;
};
