/*
 * One row of the compact queue: a direction icon, then the file name with its size or speed beside
 * it, and a ProgressStatusWidget underneath. initialize builds the layout once. setTask refills
 * the row for each task shown and touches texts, widths, the icon and the tooltip only where they
 * differ from what is already there. The name and the description share one line of fixed total
 * width, which setTask divides again for every task.
 */
#include "task-entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dpi_info.h"
#include "image_manager.h"
#include "progress-status-widget.h"
#include "queue-rules.h"
#include "site-display.h"
#include "str_table.h"
#include "style_manager.h"
#include "tool_tip.h"

namespace {

// The file name and, right-aligned beside it, its size or speed.
const int kNameWidth = 142;
const int kDescriptionWidth = 66;

int scaled(int pixels)
{
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

// A repeated update with the same text leaves the label alone.
void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

}  // namespace

TaskEntry::TaskEntry(QWidget* parent) : QWidget(parent)
{
    initialize();
}

void TaskEntry::initialize()
{
    // The row has a fixed size. SimpleQueue uses that size as the item's size hint, so changing it
    // changes the list's row height.
    setFixedSize(scaled(280), scaled(50));
    m_icon = new QLabel(this);
    // As wide as the direction icons from the start: a row is laid out when
    // the list shows it, before its task (and so its icon) is known, and an
    // empty label there would give its width to the status line.
    const QPixmap direction = getGlobalImage("icon_download", ImageManager::IT_NORMAL);
    // If the picture fails to load, the icon label keeps its default width.
    if (!direction.isNull())
        m_icon->setFixedWidth(qRound(direction.width() / direction.devicePixelRatio()));

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("NAME"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFixedSize(scaled(kNameWidth), scaled(20));

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("DESCRIPTION"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignRight);
    m_description->setFixedSize(scaled(kDescriptionWidth), scaled(20));

    m_file_h_layout = new QHBoxLayout();
    m_file_h_layout->setSpacing(scaled(8));
    m_file_h_layout->setContentsMargins(0, 0, 0, 0);
    m_file_h_layout->addWidget(m_name);
    m_file_h_layout->addWidget(m_description);

    m_progress_status = new ProgressStatusWidget(this);
    m_progress_status->setFullMode(false);

    m_center_v_layout = new QVBoxLayout();
    m_center_v_layout->setSpacing(0);
    m_center_v_layout->setContentsMargins(0, 0, 0, 0);
    m_center_v_layout->addLayout(m_file_h_layout);
    m_center_v_layout->addWidget(m_progress_status);

    m_main_h_layout = new QHBoxLayout(this);
    m_main_h_layout->setSpacing(0);
    m_main_h_layout->setContentsMargins(scaled(4), scaled(6), scaled(12), scaled(6));
    m_main_h_layout->addSpacing(scaled(10));
    m_main_h_layout->addWidget(m_icon);
    m_main_h_layout->addSpacing(scaled(14));
    m_main_h_layout->addLayout(m_center_v_layout);

    setStyleSheet(getStyleSheet("simple_queue_entry", false));
}

void TaskEntry::setTask(const TaskView& task)
{
    QString description;
    // A running task shows its speed per second, or nothing while estimateSimpleSpeed reports no
    // update yet. Any other task shows its total size.
    if (task.isRunning()) {
        uint64_t speed = 0;
        if (queue_rules::estimateSimpleSpeed(task, speed))
            description = getHumanReadableSize(static_cast<double>(speed)) + QStringLiteral("/s");
    } else {
        description = getHumanReadableSize(static_cast<double>(task.total()));
    }
    setTextIfChanged(m_description, description);
    // A size or speed never loses a digit to a larger font: the name gives
    // up the room (the two share one line of fixed width).
    const int line = scaled(kNameWidth) + scaled(kDescriptionWidth);
    // At scale 1 the line is 142 + 66 = 208 px. A 90 px text gets 90 px and leaves 118 px to the
    // name. A 150 px text is capped at 104 px, half the line. Nothing narrower than 66 px is ever
    // used.
    const int wanted = qMax(scaled(kDescriptionWidth), m_description->fontMetrics().horizontalAdvance(description));
    const int described = qMin(wanted, line / 2);
    if (m_description->width() != described) {
        m_description->setFixedWidth(described);
        m_name->setFixedWidth(line - described);
    }

    // The name is elided only after the widths are set, so it is cut to the new name width. Only
    // the final path component is shown.
    const QString name = queue_rules::baseName(queue_rules::pathText(task.pathFrom()));
    setTextIfChanged(m_name, m_name->fontMetrics().elidedText(name, Qt::ElideRight, m_name->width()));

    // m_icon_direction holds 1 for download and 2 for upload, so the pixmap is fetched only when
    // the direction changes.
    const int direction = task.isDownload() ? 1 : 2;
    if (direction != m_icon_direction) {
        m_icon_direction = direction;
        m_icon->setPixmap(getGlobalImage(task.isDownload() ? "icon_download" : "icon_upload",
                                         ImageManager::IT_NORMAL));
    }

    m_progress_status->setTaskInfo(task);

    // A task with a zero total gets an empty tip, which clears any tip left over from the task
    // this row showed before.
    QString tip;
    if (task.total() != 0) {
        const QString done = StrTable::LoadStr(task.isDownload() ? StrTable::queue_downloaded
                                                                 : StrTable::queue_uploaded);
        // The name and the done/total sizes go on two lines and are passed through
        // getHtmlEscapedStringForToolTip.
        tip = getHtmlEscapedStringForToolTip(name + QLatin1Char('\n') + done + QStringLiteral(": ") +
                                             getHumanReadableSize(static_cast<double>(task.progress())) +
                                             QStringLiteral(" / ") +
                                             getHumanReadableSize(static_cast<double>(task.total())));
    }
    if (toolTip() != tip)
        setToolTip(tip);
}
