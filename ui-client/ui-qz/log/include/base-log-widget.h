#pragma once

#include <QWidget>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "log-db.h"
#include "log-filter.h"
#include "log-reader.h"
#include "log-searcher.h"
#include "vexo_paging_bar.h"

class QVBoxLayout;
class VexoTableColumnsInfo;
class VexoTableWidget;

// The base of the Log window's two views: a page of log records read with the
// window's shared filter. The window only ever calls reset() and cancelSearch().
class BaseLogWidget : public QWidget {
public:
    explicit BaseLogWidget(LogFilter* filter);
    ~BaseLogWidget() override;

    // Back to page 1 and reload.
    void reset();
    // Reads the current page with the current filter and refills the table
    // and the paging bar; a failed query leaves both as they were. A page
    // with a keyword is read on the search thread and shown when it comes
    // (each newer reload cancels it); any other is read at once.
    virtual void reload() = 0;

    // True while a page read on the search thread is awaited.
    bool searching() const { return m_searcher && m_searcher->busy(); }
    // True while any read, awaited or dropped, has not come back from the
    // search thread (a dropped one is not shown when it does).
    bool searchesInFlight() const { return m_searcher && !m_searcher->idle(); }
    // Drops the page awaited, if any: what is shown stays.
    void cancelSearch();
    // What the footer says now ("Searching…" while a keyword search runs).
    QString footer() const { return m_footer; }

    VexoPagingBar* pagingBar() const { return m_paging_bar; }
    VexoPagingModel* pagingModel() const { return m_paging_model; }
    VexoTableWidget* table() const { return m_table; }

    // Rows per page, in the paging model and in the query's limit.
    static const int kPageSize = 1000;

protected:
    // What one read of a page gave.
    template <typename Record>
    struct PageRead {
        int rc = -1;
        int page = 1;  // the page read: the last one when the one chosen lies past the end
        unsigned int total = 0;
        std::vector<Record> rows;
    };

    // The table with these columns over the paging bar; a refresh or another
    // page on the bar reloads.
    void buildTable(const VexoTableColumnsInfo& columns);
    // Widens a fixed column so that its title and each of `samples` (the
    // widest texts it shows, such as a time) fit whole in the fonts and at
    // the scale in use.
    void fitColumn(int column, const QStringList& samples);

    // Fills the query's keyword, dates, types and page size from the shared
    // filter; the page read sets the offset.
    template <typename Filter>
    void fillQuery(Filter& query) const;
    // Reads the paging model's current page with `query` (at once, or on the
    // search thread when it has a keyword), then shows the total on the
    // paging bar and hands the rows to `show`. A failed read changes nothing.
    template <typename Filter, typename Record>
    void loadPage(const Filter& query, std::function<void(const std::vector<Record>&)> show);
    // Reads page `chosen_page` with `search`. When the page lies past the end
    // (the log was trimmed since it was chosen), the last page is read
    // instead. A negative rc leaves the rest meaningless.
    template <typename Filter, typename Record, typename Search>
    static PageRead<Record> readPage(Filter query, int chosen_page, Search search);
    static QString footerText(unsigned int total);
    static int itemCount(unsigned int total) { return total > INT_MAX ? INT_MAX : static_cast<int>(total); }

    LogFilter* m_filter;  // owned by the Log window
    VexoPagingBar* m_paging_bar = nullptr;
    VexoPagingModel* m_paging_model = nullptr;
    VexoTableWidget* m_table = nullptr;
    QVBoxLayout* m_main_v_layout = nullptr;

private:
    // The signs of a keyword search under way: the footer says so and the
    // table shows a busy cursor, until the page comes, fails or is dropped.
    void showSearching();
    void endSearching();
    void setFooter(const QString& text);

    // Shows a page read; false when the read failed (nothing changes).
    template <typename Record>
    bool showPage(const PageRead<Record>& page, const std::function<void(const std::vector<Record>&)>& show);

    LogSearcher* m_searcher = nullptr;  // made at the first keyword search
    QString m_footer;         // the footer shown
    QString m_footer_before;  // the footer a search replaced, shown again when it fails
};

template <typename Filter>
void BaseLogWidget::fillQuery(Filter& query) const
{
    query.search_string = m_filter->keyword.toStdString();
    query.date_from = m_filter->date_from;
    query.date_to = m_filter->date_to;
    query.log_type = m_filter->type;
    query.limit = kPageSize;
}

template <typename Filter, typename Record, typename Search>
BaseLogWidget::PageRead<Record> BaseLogWidget::readPage(Filter query, int chosen_page, Search search)
{
    PageRead<Record> read;
    read.page = chosen_page;
    query.offset = static_cast<size_t>(chosen_page - 1) * kPageSize;
    read.rc = search(query, read.rows, read.total);
    if (read.rc < 0 || !read.rows.empty() || read.total == 0 || query.offset < read.total)
        return read;
    read.page = static_cast<int>((read.total - 1) / kPageSize) + 1;
    query.offset = static_cast<size_t>(read.page - 1) * kPageSize;
    read.rows.clear();
    read.total = 0;
    read.rc = search(query, read.rows, read.total);
    return read;
}

template <typename Record>
bool BaseLogWidget::showPage(const PageRead<Record>& page, const std::function<void(const std::vector<Record>&)>& show)
{
    if (page.rc < 0)
        return false;
    if (page.page != m_paging_model->nowPage())
        m_paging_model->setNowPage(page.page);
    m_paging_bar->setItemCount(itemCount(page.total));
    setFooter(footerText(page.total));
    show(page.rows);
    return true;
}

template <typename Filter, typename Record>
void BaseLogWidget::loadPage(const Filter& query, std::function<void(const std::vector<Record>&)> show)
{
    const int chosen_page = m_paging_model->nowPage();
    if (query.search_string.empty()) {
        // Without a keyword every read walks an index or stops at the page:
        // fast enough for the GUI thread. A keyword search still running is moot.
        cancelSearch();
        showPage(readPage<Filter, Record>(query, chosen_page,
                                          [](const Filter& q, std::vector<Record>& rows, unsigned int& total) {
                                              return LogDB::searchLog(q, rows, total);
                                          }),
                 show);
        return;
    }
    if (!m_searcher)
        m_searcher = new LogSearcher(this);
    showSearching();
    m_searcher->start([this, query, chosen_page, show = std::move(show)](
                          LogReader& reader, const std::function<bool()>& cancelled) -> std::function<void()> {
        auto page = std::make_shared<PageRead<Record>>(readPage<Filter, Record>(
            query, chosen_page, [&](const Filter& q, std::vector<Record>& rows, unsigned int& total) {
                return reader.searchLog(q, rows, total, cancelled);
            }));
        // Runs back on the GUI thread, only while this view (which owns the
        // searcher) lives.
        return [this, page, show] {
            endSearching();
            showPage(*page, show);
        };
    });
}
