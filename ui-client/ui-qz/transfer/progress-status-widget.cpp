#include "progress-status-widget.h"

#include <QBoxLayout>
#include <QStringList>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVariant>

#include "dpi_info.h"
#include "queue-rules.h"
#include "str_table.h"
#include "style_manager.h"

namespace {

// The least width the bar keeps beside a note: enough to see how far the
// task got. A note that would be cut beside it goes above the bar instead,
// where the cell is tall enough for both.
const int kBarMinWidth = 32;
const int kNoteSpacing = 6;
const int kStackedSpacing = 2;
// Engine error codes looked at for the widest failure sentence; codes past
// the table read "Failed" alone.
const int kLastErrorCode = 63;
// A word this long or longer is the first that tells a reason.
const int kMeaningfulLetters = 4;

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

    m_bar_layout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_bar_layout->setContentsMargins(0, 0, 0, 0);
    m_bar_layout->setSpacing(scaled(kNoteSpacing));
    m_bar_layout->addWidget(m_bar_note, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_bar_layout->addWidget(m_progress_bar, 1);
    m_progress_parent = new QWidget();
    m_progress_parent->setLayout(m_bar_layout);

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
    // A paused task the server's restart sent back to byte 0 has no bar
    // worth showing: its text says it starts from the beginning again.
    const int paused_text = task.startedAgain() && task.progress() == 0 ? StrTable::status_paused_from_start
                                                                        : StrTable::status_paused;
    const QString again = task.startedAgain() ? StrTable::LoadStr(StrTable::status_started_again) : QString();
    // A task held by its server's link says why; one waiting its turn
    // says only that it waits.
    const int wait_text = taskWaitTextId(task.waitsFor());
    const QString waits_for = wait_text >= 0 ? StrTable::LoadStr(wait_text) : QString();
    if (task.isRunning() || (waiting && got_somewhere)) {
        if (waiting && !waits_for.isEmpty()) {
            showBar(task, waits_for, QString());
            if (!again.isEmpty())
                m_bar_note->setToolTip(waits_for + QLatin1Char('\n') + again);
            return;
        }
        showBar(task, again, QString());
        return;
    }
    if (paused && task.progress() > 0) {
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
        setMessage(StrTable::LoadStr(paused_text));
        status = QStringLiteral("paused");
        break;
    case TaskView::TV_ASKED_NONE:
        switch (task.state()) {
        case TaskView::TV_PAUSED:
            setMessage(StrTable::LoadStr(paused_text));
            status = QStringLiteral("paused");
            break;
        case TaskView::TV_WAITING:
            setMessage(waits_for.isEmpty() ? StrTable::LoadStr(StrTable::status_waiting) : waits_for);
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
    // The note takes what it needs and the bar the rest, down to its least
    // width. A note cut there goes above the bar where the cell has the
    // height for both (a row of the table), so that its reason is read and
    // not guessed from a few letters. Measured in the style sheet's font,
    // which a label not yet shown has only once polished.
    m_bar_note->ensurePolished();
    const QFontMetrics metrics = m_bar_note->fontMetrics();
    const int wanted = metrics.horizontalAdvance(m_note) + 1;
    const int beside = qMax(0, width() - scaled(kBarMinWidth) - scaled(kNoteSpacing));
    const bool room_above = height() >= metrics.height() + scaled(kStackedSpacing) + m_progress_bar->height();
    const bool above = wanted > beside && room_above;
    m_bar_layout->setDirection(above ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_bar_layout->setSpacing(scaled(above ? kStackedSpacing : kNoteSpacing));
    const int room = above ? width() : beside;
    m_bar_note->setFixedWidth(qMin(wanted, room));
    m_bar_note->setText(wanted <= room ? m_note : metrics.elidedText(m_note, Qt::ElideRight, room));
    // Laid out at once: the bar must not cover the note until the next pass.
    m_bar_layout->activate();
}

QString ProgressStatusWidget::readableHead(const QString& text)
{
    // The reason follows the text's colon ("Waiting: connecting..."); a
    // text without one is read from its start.
    int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        colon = text.indexOf(QChar(0xFF1A));  // the full-width colon
    int from = colon < 0 ? 0 : colon + 1;
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    // Through the first word that carries meaning: the short ones before
    // it ("Die", "the") say little alone.
    int end = from;
    while (end < text.size()) {
        const int start = end;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - start >= kMeaningfulLetters)
            break;
        while (end < text.size() && text.at(end).isSpace())
            ++end;
    }
    return text.left(end).trimmed();
}

int ProgressStatusWidget::readableWidth()
{
    m_status->ensurePolished();
    m_bar_note->ensurePolished();
    QStringList texts;
    for (int id : {StrTable::status_waiting, StrTable::status_paused, StrTable::status_paused_from_start,
                   StrTable::status_started_again, StrTable::status_waiting_connecting,
                   StrTable::status_waiting_unreachable, StrTable::status_waiting_new_session,
                   StrTable::status_waiting_link_breaks})
        texts << StrTable::LoadStr(id);
    for (int code = 0; code <= kLastErrorCode; ++code)
        texts << getErrorString(code);
    // A text cut after its head ends in an ellipsis: room for that too.
    const QString ellipsis(QChar(0x2026));
    int widest = 0;
    for (const QString& text : texts) {
        const QString head = readableHead(text) + ellipsis;
        widest = qMax(widest, qMax(m_status->fontMetrics().horizontalAdvance(head),
                                   m_bar_note->fontMetrics().horizontalAdvance(head)));
    }
    return widest + 1 + m_status->contentsMargins().left() + m_status->contentsMargins().right();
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
