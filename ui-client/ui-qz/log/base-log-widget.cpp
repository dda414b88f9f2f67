/*
 * Holds what both log views share: the table over a paging bar, the footer, the signs of a keyword
 * search, column fitting, and cancelling or ending the search thread. Subclasses supply reload(),
 * which the paging bar's signals and reset() call. buildTable() must run before reset(),
 * setFooter() or the search signs, since they use the paging model and bar it creates. The footer
 * is remembered so that a search can put back the text it replaced.
 */
#include "base-log-widget.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dpi_info.h"

#include "site-display.h"
#include "str_table.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"

BaseLogWidget::BaseLogWidget(LogFilter* filter) : QWidget(nullptr, Qt::WindowFlags()), m_filter(filter) {}

BaseLogWidget::~BaseLogWidget()
{
    // Before the views' parts go: the search thread ends here.
    delete m_searcher;
    // The searcher is a child of this widget; deleting it detaches it from its parent, so the
    // QObject teardown of children that follows does not delete it again.
    m_searcher = nullptr;
}

void BaseLogWidget::cancelSearch()
{
    if (m_searcher)
        m_searcher->cancel();
    // Runs even with no searcher, so the footer and the cursor always return to their plain state.
    endSearching();
}

void BaseLogWidget::showSearching()
{
    // A search over a large log takes a second or more: without a sign the
    // window looks as if the keyword did nothing.
    const QString searching = StrTable::LoadStr(StrTable::log_searching);
    // A second search started while one runs must not save "Searching…" as the footer to restore,
    // or a failed search would leave that text shown for good.
    if (m_footer != searching)
        m_footer_before = m_footer;
    setFooter(searching);
    if (m_table)
        m_table->getTable()->viewport()->setCursor(Qt::BusyCursor);
}

void BaseLogWidget::endSearching()
{
    // After a finished search showPage() sets the new total right after this; after a failed one
    // the footer saved before the search stays.
    if (m_footer == StrTable::LoadStr(StrTable::log_searching))
        setFooter(m_footer_before);
    if (m_table)
        m_table->getTable()->viewport()->unsetCursor();
}

void BaseLogWidget::setFooter(const QString& text)
{
    m_footer = text;
    m_paging_bar->setFooterText(text);
}

void BaseLogWidget::buildTable(const VexoTableColumnsInfo& columns)
{
    m_table = new VexoTableWidget(columns, nullptr);
    m_paging_model = new VexoPagingModel(kPageSize, this);
    m_paging_bar = new VexoPagingBar(m_paging_model, this);
    // A refresh and a page change both reload; reload reads the page to show from the paging
    // model.
    connect(m_paging_bar, &VexoPagingBar::sigRefresh, this, [this] { reload(); });
    connect(m_paging_bar, &VexoPagingBar::sigPageChanged, this, [this] { reload(); });

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->setContentsMargins(0, 0, 0, 0);
    m_main_v_layout->addWidget(m_table);
    m_main_v_layout->addWidget(m_paging_bar, 0);
}

void BaseLogWidget::fitColumn(int column, const QStringList& samples)
{
    QTableWidget* table = m_table->getTable();
    QHeaderView* header = m_table->getHeader();
    table->ensurePolished();
    header->ensurePolished();
    // The cell's own padding and a little air on each side.
    const int padding = static_cast<int>(16 * DPIinfo::getInstance()->getDPI() + 0.5);
    int needed = header->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(column)->text());
    for (const QString& sample : samples)
        needed = qMax(needed, table->fontMetrics().horizontalAdvance(sample));
    needed += padding;
    // Only ever widens: a base width larger than the texts need is kept.
    if (needed > m_table->baseColumnWidth(column))
        m_table->setBaseColumnWidth(column, needed);
}

void BaseLogWidget::reset()
{
    // The page is set before reloading because loadPage() reads the current page from the model.
    m_paging_model->setNowPage(1);
    reload();
}

QString BaseLogWidget::footerText(unsigned int total)
{
    return getItemCountText(total);
}
