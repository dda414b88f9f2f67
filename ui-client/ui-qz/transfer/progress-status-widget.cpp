#include "progress-status-widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVariant>

#include "dpi_info.h"
#include "queue-rules.h"
#include "str_table.h"
#include "style_manager.h"

namespace {

int scaled(int pixels)
{
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

}  // namespace

ProgressStatusWidget::ProgressStatusWidget(QWidget* parent) : QStackedWidget(parent)
{
    initialize();
}

void ProgressStatusWidget::initialize()
{
    m_status = new QLabel();
    m_status->setTextFormat(Qt::PlainText);
    // The sentence is elided to the cell: its length must not widen the cell.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_progress_bar = new QProgressBar();
    m_progress_bar->setStyleSheet(getStyleSheet("progress_bar", false));
    m_progress_bar->setTextVisible(false);
    m_progress_bar->setFixedHeight(scaled(8));
    m_progress_bar->setRange(0, 10000);
    // The style's minimum width (about 107 px) would win over the note's in
    // a narrow cell and lay the bar over the note: fitBarNote keeps the bar
    // its share instead.
    m_progress_bar->setMinimumWidth(1);

    m_bar_note = new QLabel();
    m_bar_note->setTextFormat(Qt::PlainText);
    m_bar_note->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_bar_note->hide();

    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled(6));
    layout->addWidget(m_bar_note);
    layout->addWidget(m_progress_bar, 1);
    m_progress_parent = new QWidget();
    m_progress_parent->setLayout(layout);

    addWidget(m_status);
    addWidget(m_progress_parent);
}

void ProgressStatusWidget::setFullMode(bool full)
{
    if (m_full_mode == full && !m_status->styleSheet().isEmpty())
        return;
    m_full_mode = full;
    const QString sheet = getStyleSheet(full ? "full_queue_status" : "simple_queue_entry_status", false);
    m_status->setStyleSheet(sheet);
    m_bar_note->setStyleSheet(sheet);
}

void ProgressStatusWidget::setStyleProperty(QWidget* widget, const char* name, const QString& value)
{
    if (widget->property(name).toString() == value && widget->property(name).isValid())
        return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void ProgressStatusWidget::setTaskInfo(const TaskView& task)
{
    if (!m_has_task || task.resumeId() != m_resume_id) {
        setMessage(QString());
        m_resume_id = task.resumeId();
        m_has_task = true;
    }
    // A task waiting to go on (after a lost server, say) keeps showing how
    // far it got, rather than a bare "Waiting" that hides its progress; a
    // paused one too, with the word beside its bar.
    const bool waiting = task.asked() == TaskView::TV_ASKED_NONE && task.state() == TaskView::TV_WAITING;
    const bool paused = task.asked() == TaskView::TV_ASKED_PAUSE ||
                        (task.asked() == TaskView::TV_ASKED_NONE && task.state() == TaskView::TV_PAUSED);
    const bool got_somewhere = task.progress() > 0 || task.startedAgain();
    const QString again = task.startedAgain() ? StrTable::LoadStr(StrTable::status_started_again) : QString();
    if (task.isRunning() || (waiting && got_somewhere)) {
        showBar(task, again, QString());
        return;
    }
    if (paused && got_somewhere) {
        setMessage(StrTable::LoadStr(StrTable::status_paused));
        showBar(task, m_msg, QStringLiteral("paused"));
        if (!again.isEmpty())
            m_bar_note->setToolTip(m_msg + QLatin1Char('\n') + again);
        return;
    }

    setCurrentWidget(m_status);
    QString status;
    switch (task.asked()) {
    case TaskView::TV_ASKED_START:
        setMessage(StrTable::LoadStr(StrTable::status_waiting));
        break;
    case TaskView::TV_ASKED_PAUSE:
        setMessage(StrTable::LoadStr(StrTable::status_paused));
        status = QStringLiteral("paused");
        break;
    case TaskView::TV_ASKED_NONE:
        switch (task.state()) {
        case TaskView::TV_PAUSED:
            setMessage(StrTable::LoadStr(StrTable::status_paused));
            status = QStringLiteral("paused");
            break;
        case TaskView::TV_WAITING:
            setMessage(StrTable::LoadStr(StrTable::status_waiting));
            break;
        // A task that ended failed says so as an error does.
        case TaskView::TV_FAILED:
            if (task.isGivenUp())
                setMessage(getGivenUpString(task.error()), getErrorString(task.error()));
            else
                setMessage(getErrorString(task.error()));
            status = QStringLiteral("error");
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    m_status->setText(rowText());
    setStyleProperty(m_status, "status", status);
    m_status->setToolTip(m_msg);
}

void ProgressStatusWidget::showBar(const TaskView& task, const QString& note, const QString& status)
{
    setCurrentWidget(m_progress_parent);
    m_progress_bar->setRange(0, 10000);
    m_progress_bar->setValue(queue_rules::progressBarValue(task.progress(), task.total()));
    setStyleProperty(m_progress_bar, "color", task.isDownload() ? QStringLiteral("green") : QStringLiteral("blue"));
    m_note = note;
    m_bar_note->setVisible(!note.isEmpty());
    m_bar_note->setToolTip(note);
    setStyleProperty(m_bar_note, "status", status);
    fitBarNote();
}

void ProgressStatusWidget::fitBarNote()
{
    if (m_note.isEmpty())
        return;
    // The bar keeps a quarter of the cell (and some pixels): how far the
    // task got stays readable beside the longest note, which is cut last.
    // Measured in the style sheet's font, which a label not yet shown has
    // only once polished.
    m_bar_note->ensurePolished();
    const QFontMetrics metrics = m_bar_note->fontMetrics();
    const int room = qMax(0, width() - qMax(width() / 4, scaled(32)) - scaled(6));
    const int wanted = metrics.horizontalAdvance(m_note) + 1;
    m_bar_note->setFixedWidth(qMin(wanted, room));
    m_bar_note->setText(wanted <= room ? m_note : metrics.elidedText(m_note, Qt::ElideRight, room));
    // Laid out at once: the bar must not cover the note until the next pass.
    m_progress_parent->layout()->activate();
}

QString ProgressStatusWidget::getErrorString(int error)
{
    const QString failed = StrTable::LoadStr(StrTable::status_failed);
    const int reason = taskErrorTextId(error);
    const QString message = reason < 0 ? QString() : StrTable::LoadStr(reason);
    return message.isEmpty() ? failed : failed + QStringLiteral(": ") + message;
}

void ProgressStatusWidget::setMessage(const QString& message, const QString& given_up_reason)
{
    m_msg = message;
    m_given_up_reason = given_up_reason;
}

QString ProgressStatusWidget::rowText() const
{
    const QFontMetrics metrics = m_status->fontMetrics();
    const int width = m_status->width();
    if (m_given_up_reason.isEmpty() || metrics.horizontalAdvance(m_msg) <= width)
        return metrics.elidedText(m_msg, Qt::ElideRight, width);
    // Cut at the end, a given-up row would read as one only cut off: its
    // reason gives way first (down to a third of the row, enough to tell
    // which failure), so that the words saying the retries stopped show.
    const QString pattern = StrTable::LoadStr(StrTable::status_given_up);
    const int at = pattern.indexOf(QLatin1String("%1"));
    if (at < 0)
        return metrics.elidedText(m_msg, Qt::ElideRight, width);
    const QString before = pattern.left(at);
    const QString after = pattern.mid(at + 2);
    const int room = qMax(width / 3, width - metrics.horizontalAdvance(before + after));
    const QString reason = metrics.elidedText(m_given_up_reason, Qt::ElideRight, room);
    return metrics.elidedText(before + reason + after, Qt::ElideRight, width);
}

QString ProgressStatusWidget::getGivenUpString(int error)
{
    return StrTable::LoadStr(StrTable::status_given_up).arg(getErrorString(error));
}

void ProgressStatusWidget::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    m_status->setText(rowText());
    fitBarNote();
}
