#include "full-queue.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>
#include <set>

#include "dpi_info.h"
#include "task-front.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "progress-status-widget.h"
#include "queue-rules.h"
#include "site-display.h"
#include "site-info-manager.h"
#include "str_table.h"
#include "vexo_empty_note.h"
#include "style_manager.h"
#include "tool_tip.h"
#include "vexo_table_widget.h"

namespace {

const int kFooterWidth = 120;
// The remaining time of a task that is not moving: no time can be known.
const QChar kUnknownTime(0x2014);
// The header's left padding (full_queue_table_header) and room on the
// right, at scale 1.
const int kHeaderPadding = 6 + 8;
// The widest the status column grows for a language's reasons, at scale 1:
// the other columns keep their room in the window.
const int kMaxStatusWidth = 200;

void setCell(QTableWidgetItem* item, const QString& text)
{
    if (item->text() != text)
        item->setText(text);
}

// A text cell with its escaped tool tip, both only when they changed.
void setCellWithTip(QTableWidgetItem* item, const QString& text)
{
    if (item->text() == text && !item->toolTip().isEmpty())
        return;
    item->setText(text);
    item->setToolTip(getHtmlEscapedStringForToolTip(text));
}

}  // namespace

FullQueue::FullQueue(QWidget* parent) : BaseQueue(parent)
{
    initialize();
}

void FullQueue::initialize()
{
    VexoTableColumnsInfo columns;
    columns.addColumn(StrTable::LoadStr(StrTable::file_name), 133, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::filter_size), 65, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_ul_dl), 54, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_status), 117, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_speed), 70, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_elapsed_time), 94, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_ETA), 75, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_local_path), 115, false, 0.0);
    columns.addColumn(StrTable::LoadStr(StrTable::queue_remote_path), 100, true, 1.0);
    m_table = new VexoTableWidget(columns, nullptr);
    m_table->getTable()->setStyleSheet(getStyleSheet("full_queue_table", false));
    m_table->getHeader()->setStyleSheet(getStyleSheet("full_queue_table_header", false));
    m_empty_note = new VexoEmptyNote(m_table->getTable());
    fitColumns();

    m_paging_model = new VexoPagingModel(queue_rules::kFullPageSize, this);
    m_paging_bar = new VexoPagingBar(m_paging_model, this);
    m_paging_bar->setRefreshButtonHidden(true);

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(0);
    const double scale = DPIinfo::getInstance()->getDPI();
    m_main_v_layout->setContentsMargins(static_cast<int>(10 * scale), 0, static_cast<int>(10 * scale),
                                        static_cast<int>(12 * scale));
    m_main_v_layout->addWidget(m_table, 0);
    m_main_v_layout->addWidget(m_paging_bar, 0);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(m_table->getTable(), &QTableWidget::itemSelectionChanged, this, &FullQueue::slotItemSelectionChanged);
    connect(hub, &GlobalConnecter::sigAddSiteDone, this, &FullQueue::slotAddSiteDone);
    connect(hub, &GlobalConnecter::sigRemoveSiteDone, this, &FullQueue::slotRemoveSiteDone);
    connect(hub, &GlobalConnecter::sigTopToolBarItemChange, this, &FullQueue::slotTopToolBarItemChanged);
    connect(this, &FullQueue::sigUpdateTopToolBar, hub, &GlobalConnecter::sigUpdateTopToolBar);
    // A page the user picks shows at once rather than at the next tick.
    connect(m_paging_bar, &VexoPagingBar::sigPageChanged, this, &FullQueue::reloadTasks);

    emit sigUpdateTopToolBar();
}

void FullQueue::fitColumns()
{
    // A column is never narrower than its title in the header's own font
    // ("Time Remaining" was cut; a translation may be longer still). The
    // style sheet gives the header the sections' font, so that it is the
    // one measured here, and both scale with the display.
    QHeaderView* header = m_table->getHeader();
    header->ensurePolished();
    const double scale = DPIinfo::getInstance()->getDPI();
    const int padding = static_cast<int>(kHeaderPadding * scale + 0.5);
    int title_widths[COL_COUNT] = {};
    for (int column = 0; column < COL_COUNT; ++column) {
        const QString title = m_table->getTable()->horizontalHeaderItem(column)->text();
        title_widths[column] = header->fontMetrics().horizontalAdvance(title) + padding;
        if (title_widths[column] > m_table->baseColumnWidth(column))
            m_table->setBaseColumnWidth(column, title_widths[column]);
    }
    // The status column shows the start of every reason a row can give
    // whole ("Wartend: Verbindung", "Fehlgeschlagen: Die Verbindung"), in
    // this language and the cells' own font; its notes go above the bar.
    ProgressStatusWidget probe;
    probe.setFullMode(true);
    const int readable = qMin(probe.readableWidth(), static_cast<int>(kMaxStatusWidth * scale));
    int growth = readable - m_table->baseColumnWidth(COL_STATUS);
    if (growth <= 0)
        return;
    m_table->setBaseColumnWidth(COL_STATUS, readable);
    // The window keeps its width: the paths, cut with their whole text in
    // the tip, give the room, down to their titles.
    for (int column : {COL_LOCAL_PATH, COL_REMOTE_PATH}) {
        const int base = m_table->baseColumnWidth(column);
        // The header draws a title inside its style's margins on both sides.
        const int floor = title_widths[column] + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int given = qMin(growth, qMax(0, base - floor));
        m_table->setBaseColumnWidth(column, base - given);
        growth -= given;
    }
}

TaskPage FullQueue::pageToShow()
{
    const int page = std::max(1, m_paging_model->nowPage());
    TaskPage filter;
    filter.offset = (page - 1) * queue_rules::kFullPageSize;
    filter.limit = queue_rules::kFullPageSize;

    QString user;
    QString domain;
    queue_rules::splitDomainUser(m_current_domain_user, user, domain);
    QVector<SiteInfo> sites;
    SiteInfoManager::getInstance()->getSiteInfosByDomainUsername(domain, user, sites);
    for (const SiteInfo& site : sites)
        filter.peer_ids.push_back(site.peer_id);
    return filter;
}

bool FullQueue::paintTasks(const TaskPageAnswer& answer)
{
    const int page = 1 + std::max(0, answer.page.offset) / queue_rules::kFullPageSize;
    const int total = answer.totals.total;
    m_paging_bar->setItemCount(total);
    const int pages = queue_rules::pageCount(total, queue_rules::kFullPageSize);
    const int wanted = queue_rules::clampPage(page, pages);
    if (wanted != page) {
        // A page left empty by finished or cleared tasks gives way to the
        // last page that has tasks; that ask lies within the pages.
        m_paging_model->setNowPage(wanted);
        reloadTasks();
        return false;
    }
    // The bar only clamped its own copy: the page read stands.
    if (m_paging_model->nowPage() != page)
        m_paging_model->setNowPage(page);

    std::vector<uint64_t> selected;
    getSelectedResumeIds(selected);
    m_reloading = true;
    clearTasks();
    m_tasks = answer.tasks;
    if (m_tasks.size() > static_cast<size_t>(queue_rules::kFullPageSize))
        m_tasks.resize(queue_rules::kFullPageSize);

    QTableWidget* table = m_table->getTable();
    const int count = static_cast<int>(m_tasks.size());
    for (int i = 0; i < count; ++i) {
        ensureRow(i);
        if (table->isRowHidden(i))
            table->setRowHidden(i, false);
        fillRow(i, m_tasks[static_cast<size_t>(i)]);
    }
    indexTasks();
    updateFooter(total, answer.totals.download_speed, answer.totals.upload_speed);
    m_empty_note->showText(total == 0 ? StrTable::LoadStr(StrTable::empty_task_list) : QString());

    ensureRow(count);
    for (int row = count; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            table->setRowHidden(row, true);
    }

    restoreSelection(selected);
    m_reloading = false;
    if (!isHidden())
        summarizeActionButtonStatus();
    return true;
}

void FullQueue::ensureRow(int row)
{
    QTableWidget* table = m_table->getTable();
    if (row < table->rowCount())
        return;
    table->insertRow(row);
    for (int column = 0; column < COL_COUNT; ++column)
        table->setItem(row, column, new QTableWidgetItem());
}

void FullQueue::fillRow(int row, const TaskView& task)
{
    QTableWidget* table = m_table->getTable();
    const bool download = task.isDownload();
    const QString from = queue_rules::pathText(task.pathFrom());
    const QString to = queue_rules::pathText(task.pathTo());

    setCellWithTip(table->item(row, COL_NAME), queue_rules::baseName(from));
    setCell(table->item(row, COL_SIZE), getHumanReadableSize(static_cast<double>(task.total())));

    auto* icon = qobject_cast<QLabel*>(table->cellWidget(row, COL_DIRECTION));
    if (!icon) {
        icon = new QLabel();
        icon->setAlignment(Qt::AlignCenter);
        table->setCellWidget(row, COL_DIRECTION, icon);
    }
    // The pixmap is set again only when the direction changed (1 down, 2 up).
    const int direction = download ? 1 : 2;
    if (icon->property("direction").toInt() != direction) {
        icon->setProperty("direction", direction);
        icon->setPixmap(getGlobalImage(download ? "icon_download" : "icon_upload", ImageManager::IT_NORMAL));
    }

    auto* status = qobject_cast<ProgressStatusWidget*>(table->cellWidget(row, COL_STATUS));
    if (!status) {
        status = new ProgressStatusWidget();
        table->setCellWidget(row, COL_STATUS, status);
    }
    status->setFullMode(true);
    status->setTaskInfo(task);

    const queue_rules::SpeedEstimate estimate = queue_rules::estimateFullSpeed(task);
    setCell(table->item(row, COL_SPEED), getHumanReadableSize(static_cast<double>(estimate.speed)) + QStringLiteral("/s"));
    setCell(table->item(row, COL_ELAPSED), getHumanReadableDuration(queue_rules::elapsedSeconds(task.elapsedTime())));
    setCell(table->item(row, COL_REMAINING), estimate.remaining_known ? getHumanReadableDuration(estimate.remaining)
                                                                      : QString(kUnknownTime));
    setCellWithTip(table->item(row, COL_LOCAL_PATH), download ? to : from);
    setCellWithTip(table->item(row, COL_REMOTE_PATH), download ? from : to);
}

void FullQueue::updateFooter(int total, uint64_t download_speed, uint64_t upload_speed)
{
    // Each cell is as wide as its caption with the widest figure it can show
    // (three significant digits and the widest unit), so no translation is
    // cut and the cells do not jump as the speed changes.
    const QString download = StrTable::LoadStr(StrTable::log_filter_download) + QLatin1Char(' ');
    const QString upload = StrTable::LoadStr(StrTable::log_filter_upload) + QLatin1Char(' ');
    // (Written as the language writes numbers: "0,888" in German.)
    const QString widest_speed = QLocale().toString(0.888, 'g', 3) + QStringLiteral(" MB/s");
    std::vector<std::pair<QString, QString>> footer;
    footer.emplace_back(getItemCountText(total), QString());
    if (total > 0) {
        footer.emplace_back(download + getHumanReadableSize(static_cast<double>(download_speed)) + QStringLiteral("/s"),
                            download + widest_speed);
        footer.emplace_back(upload + getHumanReadableSize(static_cast<double>(upload_speed)) + QStringLiteral("/s"),
                            upload + widest_speed);
    }
    if (footer == m_footer)
        return;
    m_footer = footer;
    std::vector<PagingFooterInfo> infos;
    for (const auto& entry : footer) {
        PagingFooterInfo info;
        info.text = entry.first;
        info.width = kFooterWidth;
        info.widest = entry.second.isEmpty() ? entry.first : entry.second;
        infos.push_back(info);
    }
    m_paging_bar->setFooterInfos(infos);
}

void FullQueue::restoreSelection(const std::vector<uint64_t>& ids)
{
    QTableWidget* table = m_table->getTable();
    const std::set<uint64_t> wanted(ids.begin(), ids.end());
    std::set<int> selected_rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows(0))
        selected_rows.insert(index.row());
    std::set<int> wanted_rows;
    for (int row = 0; row < static_cast<int>(m_tasks.size()); ++row) {
        if (wanted.count(m_tasks[static_cast<size_t>(row)].resumeId()))
            wanted_rows.insert(row);
    }
    if (wanted_rows == selected_rows)
        return;
    QItemSelection selection;
    for (int row : wanted_rows)
        selection.select(table->model()->index(row, 0), table->model()->index(row, COL_COUNT - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FullQueue::getSelectedResumeIds(std::vector<uint64_t>& ids)
{
    const int count = static_cast<int>(m_tasks.size());
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->getTable()->selectionModel()->selectedRows(0)) {
        if (index.row() >= 0 && index.row() < count)
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        ids.push_back(m_tasks[static_cast<size_t>(row)].resumeId());
}

void FullQueue::setSelectedResumeIds(const std::vector<uint64_t>& ids)
{
    QTableWidget* table = m_table->getTable();
    QItemSelectionModel* model = table->selectionModel();
    QItemSelection collected;
    size_t cursor = 0;
    for (int row = 0; row < static_cast<int>(m_tasks.size()); ++row) {
        if (cursor < ids.size() && ids[cursor] == m_tasks[static_cast<size_t>(row)].resumeId()) {
            table->selectRow(row);
            collected.merge(model->selection(), QItemSelectionModel::Select);
            ++cursor;
        }
    }
    model->select(collected, QItemSelectionModel::Select);
}

void FullQueue::slotItemSelectionChanged()
{
    if (!m_reloading)
        summarizeActionButtonStatus();
}

void FullQueue::slotTopToolBarItemChanged(const QString& text)
{
    m_current_domain_user = text;
    reloadTasks();
}

void FullQueue::slotAddSiteDone(const uint64_t& peer_id)
{
    Q_UNUSED(peer_id);
    emit sigUpdateTopToolBar();
}

void FullQueue::slotRemoveSiteDone()
{
    emit sigUpdateTopToolBar();
}

void FullQueue::showEvent(QShowEvent* event)
{
    reloadTasks();
    BaseQueue::showEvent(event);
}
