/*
 * A compact queue view: a QListWidget of at most queue_rules::kSimpleRows rows, each a TaskEntry
 * widget on a list item, with an item-count footer and an empty-list note below. paintTasks takes
 * a page answer, updates rows in place by position, adds or drops rows to match, and then restores
 * the selection by resume id. m_tasks holds the shown tasks, and m_resume_id_map points into it,
 * so m_tasks must not change size once the map is filled. While m_reloading is set, selection
 * signals are ignored, and the button states are recomputed once at the end. Showing the view
 * reloads its tasks.
 */
#include "simple-queue.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "dpi_info.h"
#include "task-front.h"
#include "queue-rules.h"
#include "site-display.h"
#include "str_table.h"
#include "vexo_empty_note.h"
#include "style_manager.h"
#include "task-entry.h"

namespace {

// The pixel count is multiplied by the display scale and truncated: 24 at a scale of 1.5 gives 36.
int scaled(int pixels)
{
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

}  // namespace

SimpleQueue::SimpleQueue(QWidget* parent) : BaseQueue(parent)
{
    initialize();
}

void SimpleQueue::initialize()
{
    m_list_widget = new QListWidget(this);
    m_list_widget->setFocusPolicy(Qt::NoFocus);
    m_list_widget->setStyleSheet(getStyleSheet("simple_queue_list", false));
    // Extended selection lets several rows be selected at once. getSelectedResumeIds then reports
    // them in row order.
    m_list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_empty_note = new VexoEmptyNote(m_list_widget);

    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setStyleSheet(getStyleSheet("simple_queue_footer", false));
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setFixedHeight(scaled(24));

    m_main_v_layout = new QVBoxLayout(this);
    m_main_v_layout->setSpacing(0);
    m_main_v_layout->setContentsMargins(0, 0, 0, 0);
    m_main_v_layout->addWidget(m_list_widget);
    m_main_v_layout->addWidget(m_footer);

    m_list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list_widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(m_list_widget, &QListWidget::itemSelectionChanged, this, &SimpleQueue::slotItemSelectionChanged);
}

// Returns null for a row past the end, or for an item whose widget is not a TaskEntry.
TaskEntry* SimpleQueue::entryAt(int row) const
{
    QListWidgetItem* item = m_list_widget->item(row);
    return item ? qobject_cast<TaskEntry*>(m_list_widget->itemWidget(item)) : nullptr;
}

// The view always asks for the first page: offset 0, up to kSimpleRows tasks.
TaskPage SimpleQueue::pageToShow()
{
    TaskPage filter;
    filter.offset = 0;
    filter.limit = queue_rules::kSimpleRows;
    return filter;
}

bool SimpleQueue::paintTasks(const TaskPageAnswer& answer)
{
    // Rows are reused by position: the selection follows the tasks, not the
    // rows, so an action never hits a task that moved into a selected row.
    std::vector<uint64_t> selected;
    // The ids must be read before m_tasks is replaced, because they are looked up by row in the
    // old tasks.
    getSelectedResumeIds(selected);
    // The flag is raised before any row changes, so selection signals fired by the rewrite do not
    // recompute the buttons halfway through.
    m_reloading = true;

    clearTasks();
    const int total = answer.totals.total;
    m_tasks = answer.tasks;
    // The engine's page is trusted no further than the rows this view has.
    if (m_tasks.size() > static_cast<size_t>(queue_rules::kSimpleRows))
        m_tasks.resize(queue_rules::kSimpleRows);

    const int count = static_cast<int>(m_tasks.size());
    for (int i = 0; i < count; ++i) {
        // A row is created only when the page is longer than the list. Existing rows are refilled
        // by setTask.
        if (i >= m_list_widget->count()) {
            auto* entry = new TaskEntry();
            auto* item = new QListWidgetItem();
            // The item takes the entry's fixed size, so each row is exactly one TaskEntry tall.
            item->setSizeHint(entry->size());
            m_list_widget->addItem(item);
            m_list_widget->setItemWidget(item, entry);
        }
        TaskEntry* entry = entryAt(i);
        if (entry) {
            const TaskView& task = m_tasks[static_cast<size_t>(i)];
            entry->setTask(task);
            m_resume_id_map[task.resumeId()] = &task;
        }
    }
    // Surplus rows are removed from the end. takeItem hands the item back, so it is deleted here.
    while (m_list_widget->count() > count)
        delete m_list_widget->takeItem(count);

    m_footer->setText(getItemCountText(total));
    // An empty text hides the note, so it shows only when the total is zero.
    m_empty_note->showText(total == 0 ? StrTable::LoadStr(StrTable::empty_task_list) : QString());
    restoreSelection(selected);
    m_reloading = false;
    // Button states are recomputed only while the view is visible; showEvent reloads the tasks
    // when it appears.
    if (!isHidden())
        summarizeActionButtonStatus();
    return true;
}

// A row is selected only if its task's id is in ids. Rows past m_tasks are deselected. setSelected
// is called only where the state differs.
void SimpleQueue::restoreSelection(const std::vector<uint64_t>& ids)
{
    const std::set<uint64_t> wanted(ids.begin(), ids.end());
    for (int row = 0; row < m_list_widget->count(); ++row) {
        QListWidgetItem* item = m_list_widget->item(row);
        const bool select = row < static_cast<int>(m_tasks.size()) &&
                            wanted.count(m_tasks[static_cast<size_t>(row)].resumeId()) > 0;
        if (item->isSelected() != select)
            item->setSelected(select);
    }
}

// Ids come out in row order, top to bottom, whatever order selectedItems gives. Rows outside
// m_tasks are skipped.
void SimpleQueue::getSelectedResumeIds(std::vector<uint64_t>& ids)
{
    ids.clear();
    std::vector<int> rows;
    const int count = static_cast<int>(m_tasks.size());
    for (QListWidgetItem* item : m_list_widget->selectedItems()) {
        const int row = m_list_widget->row(item);
        if (row >= 0 && row < count)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        ids.push_back(m_tasks[static_cast<size_t>(row)].resumeId());
}

// Rows and ids are walked together, so ids must be in row order. With rows holding ids 5, 7 and 9,
// {5, 9} selects rows 0 and 2, but {9, 5} selects only row 2.
void SimpleQueue::setSelectedResumeIds(const std::vector<uint64_t>& ids)
{
    size_t cursor = 0;
    for (int row = 0; row < m_list_widget->count(); ++row) {
        QListWidgetItem* item = m_list_widget->item(row);
        const bool matches = cursor < ids.size() && row < static_cast<int>(m_tasks.size()) &&
                             ids[cursor] == m_tasks[static_cast<size_t>(row)].resumeId();
        item->setSelected(matches);
        if (matches)
            ++cursor;
    }
}

void SimpleQueue::slotItemSelectionChanged()
{
    if (!m_reloading)
        summarizeActionButtonStatus();
}

// The tasks are reloaded before the base class handles the show.
void SimpleQueue::showEvent(QShowEvent* event)
{
    reloadTasks();
    BaseQueue::showEvent(event);
}
