#include "site-detail-widget.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "global-connecter.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-list-widget.h"
#include "site-path.h"
#include "site-table-cells.h"
#include "site-table-widget.h"
#include "site-display.h"
#include "str_table.h"
#include "style_manager.h"
#include "user-action-cache.h"
#include "vexo_empty_note.h"
#include "vexo_paging_bar.h"

SiteDetailWidget::SiteDetailWidget(SiteConnecter* connecter, const SiteData* data, SiteContextMenu* menu, QWidget* parent)
    : QWidget(parent), m_connecter(connecter), m_data(data), m_menu(menu)
{
    setStyleSheet(getStyleSheet("site_detail_widget", false));
    setContextMenuPolicy(Qt::CustomContextMenu);

    // The model is owned by the widget so it outlives the bar's use of it.
    m_paging_model = new VexoPagingModel(1000, this);
    m_paging_bar = new VexoPagingBar(m_paging_model, nullptr);
    m_table = new SiteTableWidget(connecter, data, nullptr);
    m_list = new SiteListWidget(connecter, data, nullptr);
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_table);
    m_stack->setCurrentWidget(m_table);
    m_table_note = new VexoEmptyNote(m_table);
    m_list_note = new VexoEmptyNote(m_list);
    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->setContentsMargins(scaledPixels(16), 0, 0, scaledPixels(12));
    m_main_v_layout->addWidget(m_stack);
    m_main_v_layout->addWidget(m_paging_bar);
    m_paging_bar->reset();

    connect(connecter, &SiteConnecter::sigQueryPathDone, this, &SiteDetailWidget::slotQueryPathDone);
    connect(connecter, &SiteConnecter::sigUpdateCurrentPath, this, &SiteDetailWidget::slotUpdateCurrentPath);
    connect(connecter, &SiteConnecter::sigChangeView, this, &SiteDetailWidget::slotChangeView);
    connect(connecter, &SiteConnecter::sigItemDoubleClicked, this, &SiteDetailWidget::slotItemDoubleClicked);
    connect(m_paging_bar, &VexoPagingBar::sigPageChanged, this, &SiteDetailWidget::slotChangePage);
    connect(m_paging_bar, &VexoPagingBar::sigRefresh, this, &SiteDetailWidget::slotRefresh);
    connect(this, &SiteDetailWidget::sigQueryPath, connecter, &SiteConnecter::sigQueryPath);
    connect(this, &SiteDetailWidget::sigRefreshDetailView, connecter, &SiteConnecter::sigRefreshDetailView);
    connect(this, &SiteDetailWidget::sigCurrentPathChanged, connecter, &SiteConnecter::sigCurrentPathChanged);
    connect(this, &SiteDetailWidget::sigActionClicked, GlobalConnecter::getInstance(),
            &GlobalConnecter::sigActionClicked);
    connect(this, &QWidget::customContextMenuRequested, this, &SiteDetailWidget::slotCustomContextMenuRequested);
    connect(m_table, &SiteTableWidget::sigRowsChanged, this, &SiteDetailWidget::updateFooter);
    connect(m_list, &SiteListWidget::sigRowsChanged, this, &SiteDetailWidget::updateFooter);
}

SiteDetailWidget::~SiteDetailWidget() = default;

void SiteDetailWidget::resetPage()
{
    SiteFileList all = m_data->m_file_cache.value(m_data->m_current_path);
    // Below a site's top every name must stand for one item of the folder;
    // the site model drops others, and a row of one would aim an operation
    // at the folder itself or beyond it. (The computer's top level names its
    // entries by absolute path.)
    const QString& path = m_data->m_current_path.path();
    // Checked on the shared list first: a clean listing is neither copied
    // nor converted.
    const auto unfit = [](const SiteFileInfo& e) {
        return e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..") ||
               e.name.contains(QLatin1Char('/')) || e.name.contains(QChar(0));
    };
    if (!path.isEmpty() && std::any_of(all.cbegin(), all.cend(), unfit))
        all.erase(std::remove_if(all.begin(), all.end(), unfit), all.end());
    m_unfiltered_count = all.size();
    SiteFileList filtered;
    filterAndSortSiteFileList(all, m_data->m_filter, filtered);
    const int count = filtered.size();
    const int limit = m_paging_model->rowLimit();
    const int pages = std::max(1, static_cast<int>(std::ceil(static_cast<double>(count) / limit)));
    if (m_paging_model->nowPage() > pages)
        m_paging_model->setNowPage(pages);
    SiteFileList page;
    const int first = (m_paging_model->nowPage() - 1) * limit;
    const int end = std::min(first + limit, count);
    for (int i = first; i < end; ++i)
        page.append(filtered.at(i));
    emit m_connecter->sigPageRowsChosen(m_data->m_current_path, page);
    m_paging_bar->setItemCount(count);
    m_listed_count = count;
    emit sigRefreshDetailView();
    updateFooter();
}

void SiteDetailWidget::updateFooter()
{
    // The footer counts what the user sees: a new folder being named is an
    // item too, and one taken out is gone, before the folder is listed again.
    int shown = m_listed_count;
    const int page_rows = m_data->m_filtered_files.value(m_data->m_current_path).size();
    if (m_stack->currentWidget() == m_table && !m_table->isDrawing())
        shown += m_table->recordCount() - page_rows;
    else if (m_stack->currentWidget() == m_list && !m_list->isDrawing())
        shown += m_list->recordCount() - page_rows;
    m_footer = getItemCountText(std::max(0, shown));
    m_paging_bar->setFooterText(m_footer);
    // A folder listed with nothing in it says so; one still being listed
    // shows nothing yet.
    QString note;
    if (shown <= 0 && m_data->m_file_cache.contains(m_data->m_current_path))
        note = StrTable::LoadStr(m_unfiltered_count > 0 ? StrTable::empty_filtered : StrTable::empty_folder);
    m_table_note->showText(m_stack->currentWidget() == m_table ? note : QString());
    m_list_note->showText(m_stack->currentWidget() == m_list ? note : QString());
}

void SiteDetailWidget::slotUpdateCurrentPath(SiteFolder folder)
{
    m_paging_model->setNowPage(1);
    resetPage();
    m_list->clearSelection();
    m_table->clearSelection();
    scrollViewsToTop();
    emit sigQueryPath(folder, false);
}

void SiteDetailWidget::slotQueryPathDone(SiteFolder folder)
{
    if (folder == m_data->m_current_path)
        resetPage();
}

void SiteDetailWidget::slotChangePage()
{
    resetPage();
    scrollViewsToTop();
}

void SiteDetailWidget::scrollViewsToTop()
{
    // The rows are reused from page to page and folder to folder: without
    // this, a new page would open where the last one was left.
    m_table->scrollToTop();
    m_list->scrollToTop();
}

void SiteDetailWidget::slotRefresh() { emit sigQueryPath(m_data->m_current_path, false); }

void SiteDetailWidget::slotChangeView()
{
    // The view shown next carries on with what the user chose in the one
    // before: the same entries selected (what a copy then takes), and the
    // keys, if the old view had them.
    const bool to_list = m_stack->currentWidget() == m_table;
    const QSet<QString> names = to_list ? m_table->selectedNames() : m_list->selectedNames();
    const bool had_focus = m_stack->currentWidget()->hasFocus();
    m_stack->setCurrentWidget(to_list ? static_cast<QWidget*>(m_list) : static_cast<QWidget*>(m_table));
    if (to_list)
        m_list->takeSelection(names);
    else
        m_table->takeSelection(names);
    if (had_focus)
        m_stack->currentWidget()->setFocus(Qt::OtherFocusReason);
    updateFooter();
}

void SiteDetailWidget::slotItemDoubleClicked(SiteItemInfo info)
{
    if (info.getName().isEmpty())
        return;  // a row without a record opens nothing
    if (!info.isDir()) {
        emit sigActionClicked(UAT_DOWNLOAD);
        return;
    }
    // A root entry names its site, an entry at a site's top its whole path,
    // any other a child of the folder shown.
    const SiteFolder& here = info.isRoot() ? SiteFolder() : m_data->m_current_path;
    const SiteFolder folder = here.child(info.getName());
    if (!folder.isTop())
        emit sigCurrentPathChanged(folder);
}

void SiteDetailWidget::slotCustomContextMenuRequested(QPoint p)
{
    uint64_t peer = 0;
    SiteSelectedInfo info;
    UserActionCache::getInstance()->getSelectedInfo(peer, info);
    if (info.parent.isRootList())
        return;
    SiteMenuType type = MENU_BACKGROUND;
    if (info.children.size() == 1)
        type = MENU_SINGLE_SELECTION;
    else if (info.children.size() > 1)
        type = MENU_MULTIPLE_SELECTIONS;
    if (m_menu) {
        m_menu->changeMenuType(type);
        m_menu->popup(mapToGlobal(p));
    }
    if (QWidget* view = m_stack->currentWidget())
        view->setFocus(Qt::OtherFocusReason);
}
