/*
 * Shows one page of transfer log records in an eight-column table. initialize sets up the columns
 * and their widths once, and reload builds a query from the window's filter and hands it to
 * loadPage. showRecords then fills the table from the records that loadPage's callback passes
 * back. Record times are milliseconds and are cut to whole seconds for display, and the file name
 * cell carries the source and destination paths as its tooltip.
 */
#include "transfer-log-widget.h"

#include <QTableWidget>
#include <QVBoxLayout>

#include "db-util.h"
#include "site-display.h"
#include "str_table.h"
#include "tool_tip.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"

TransferLogWidget::TransferLogWidget(LogFilter* filter) : BaseLogWidget(filter)
{
    initialize();
}

void TransferLogWidget::initialize()
{
    VexoTableColumnsInfo columns;
    columns.addColumn(QStringLiteral("IP"), 150, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::username), 150, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::file_name), 250, true, 1.0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_type), 80, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_start_time), 170, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_end_time), 170, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::log_column_duration), 80, true, 0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_speed), 80, true, 0);
    // fitColumn and showRecords refer to these columns by position (3 type, 4 and 5 times, 6
    // duration, 7 speed), so reordering the addColumn calls means changing those indices and the
    // texts array too.
    buildTable(columns);
    // The texts these columns show at their widest: digits are as wide as
    // each other, and a speed has at most four digits and two decimals.
    const QString time = getHumanReadableTime(0);
    fitColumn(3, {StrTable::LoadStr(StrTable::log_filter_download), StrTable::LoadStr(StrTable::log_filter_upload)});
    fitColumn(4, {time});
    fitColumn(5, {time});
    fitColumn(6, {getHumanReadableDuration(359999)});
    fitColumn(7, {getHumanReadableSize(1023.99 * 1024 * 1024) + QStringLiteral("/s")});
}

void TransferLogWidget::reload()
{
    TransferLogFilter query;
    fillQuery(query);
    // Only this query's copy gets the default types; the window's filter
    // keeps its empty list.
    if (query.log_type.empty())
        query.log_type = {LOG_UPLOAD, LOG_DOWNLOAD};
    // The table is filled only in the callback, once the page has been read; reload itself never
    // touches the rows.
    loadPage<TransferLogFilter, TransferLog>(query, [this](const std::vector<TransferLog>& records) { showRecords(records); });
}

void TransferLogWidget::showRecords(const std::vector<TransferLog>& records)
{
    QTableWidget* table = m_table->getTable();
    const int rows = static_cast<int>(records.size());
    // setRowCount drops any rows past the new count, so a shorter page leaves none of the previous
    // page behind.
    table->setRowCount(rows);
    const QString download = StrTable::LoadStr(StrTable::log_filter_download);
    const QString upload = StrTable::LoadStr(StrTable::log_filter_upload);
    for (int row = 0; row < rows; ++row) {
        const TransferLog& record = records[static_cast<size_t>(row)];
        // Durations beyond the int range of seconds (68 years) are not real.
        const uint64_t elapsed_s = record.elapsed_time / 1000;
        // For example, elapsed_time 5,000,000,000,000 ms gives 5,000,000,000 s, which is above
        // INT_MAX (2,147,483,647), so the cell shows INT_MAX seconds instead of a wrapped negative
        // value.
        const int duration = elapsed_s > INT_MAX ? INT_MAX : static_cast<int>(elapsed_s);
        // The order follows the columns added in initialize, and the type words are the same two
        // texts fitColumn measured for column 3.
        const QString texts[8] = {
            QString::fromStdString(record.ip),
            QString::fromStdString(record.username),
            displayName(QString::fromStdString(record.file_name)),
            record.isDownload() ? download : upload,
            getHumanReadableTime(static_cast<unsigned int>(record.start_time / 1000)),
            getHumanReadableTime(static_cast<unsigned int>(record.end_time / 1000)),
            getHumanReadableDuration(duration),
            getHumanReadableSize(static_cast<double>(record.avg_speed)) + QStringLiteral("/s"),
        };
        for (int column = 0; column < 8; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
        const QString paths = displayName(QString::fromStdString(record.path_from)) + QStringLiteral(" -> ") +
                              displayName(QString::fromStdString(record.path_to));
        // The paths come from the record, so they are escaped before they are shown as a tooltip.
        table->item(row, 2)->setToolTip(getHtmlEscapedStringForToolTip(paths));
    }
    // A page opens at its first row (the newest).
    table->scrollToTop();
}
