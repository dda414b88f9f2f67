#include "misc-log-widget.h"

#include <QTableWidget>
#include <QVBoxLayout>

#include "misc-log.h"
#include "misc-log-text.h"
#include "rich-text-delegate.h"
#include "site-display.h"
#include "str_table.h"
#include "style_manager.h"
#include "tool_tip.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"

MiscLogWidget::MiscLogWidget(LogFilter* filter) : BaseLogWidget(filter)
{
    initialize();
}

void MiscLogWidget::initialize()
{
    VexoTableColumnsInfo columns;
    columns.addColumn(QStringLiteral("IP"), 150, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_event), 370, true, 1.0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_time), 160, false, 0);
    buildTable(columns);
    // Digits are as wide as each other: any time is as wide as this one.
    fitColumn(2, {getHumanReadableTime(0)});
    m_table->getTable()->setItemDelegateForColumn(
        1, new RichTextDelegate(getStyleSheet("misc_log_text_label", false), m_table->getTable()));
}

void MiscLogWidget::reload()
{
    MiscLogFilter query;
    fillQuery(query);
    // Only this query's copy gets the default types; the window's filter
    // keeps its empty list. Cancelled, interrupted and failed transfers have
    // no sentence (the transfer log does not show them either).
    if (query.log_type.empty())
        query.log_type = logTypesWithSentence();
    // The user searches what the rows read: their sentences' own words are
    // this language's, in no column.
    query.sentence_rows = sentenceRowsHolding(QString::fromStdString(query.search_string), query.log_type);
    loadPage<MiscLogFilter, MiscLog>(query, [this](const std::vector<MiscLog>& records) { showRecords(records); });
}

void MiscLogWidget::showRecords(const std::vector<MiscLog>& records)
{
    QTableWidget* table = m_table->getTable();
    const int rows = static_cast<int>(records.size());
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const MiscLog& record = records[static_cast<size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(record.ip)));
        table->setItem(row, 2, new QTableWidgetItem(getHumanReadableTime(static_cast<unsigned int>(record.time / 1000))));

        QString text;
        QString tooltip;
        getLogString(record, text, tooltip);
        // The sentence is painted by the column's delegate; the item keeps
        // it and its tip, no widget per row.
        auto* event = new QTableWidgetItem();
        event->setData(RichTextDelegate::kRichTextRole, text);
        // A login has no paths to show: no tooltip rather than an empty box.
        if (!tooltip.isEmpty())
            event->setToolTip(getHtmlEscapedStringForToolTip(tooltip));
        table->setItem(row, 1, event);
    }
    // Makes the view drop what it cached about the rows past the end.
    table->insertRow(rows);
    table->removeRow(rows);
    // A page opens at its first row (the newest): the scroll position of the
    // page or the window seen before means nothing here.
    table->scrollToTop();
}
