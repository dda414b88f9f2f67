#pragma once

#include <QStackedWidget>
#include <QString>

#include <cstdint>

#include "task-view.h"

class QBoxLayout;
class QLabel;
class QProgressBar;

// The status cell of one task: a thin bar coloured by direction while the
// task runs, otherwise one line of text ("Waiting", "Paused", "Failed: ...",
// and for a task given up, the failure and how to try again). A paused task
// that got part of the way keeps its bar with "Paused" beside it, and a task
// the server's restart sent back to byte 0 says so beside its bar (or says,
// paused, that it starts from the beginning again). A note too long for the
// room beside the bar goes above it where the cell is tall enough.
// The style sheets draw by the bar's "color" and the labels' "status".
class ProgressStatusWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit ProgressStatusWidget(QWidget* parent = nullptr);

    void setFullMode(bool full);
    void setTaskInfo(const TaskView& task);
    // "Failed" with the sentence of an engine error code, if it has one.
    static QString getErrorString(int error);
    // The same for a task the engine gave up on: a lost connection reads as
    // it does for a task only cut off, but this one waits for the user's
    // start and does not come back with its server.
    static QString getGivenUpString(int error);

    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress_bar; }
    // The words beside the bar ("Paused", the restart); hidden without any.
    QLabel* barNote() const { return m_bar_note; }
    const QString& message() const { return m_msg; }
    // The width a cell needs to show the start of every status text whole,
    // in the language and the font of this cell: each text through the
    // first word of four letters or more of its reason (after its colon).
    int readableWidth();
    // The start of `text` that must show whole (see readableWidth).
    static QString readableHead(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initialize();
    // The sentence, and for a given-up task the failure it names.
    void setMessage(const QString& message, const QString& given_up_reason = QString());
    // The sentence elided to the label's width.
    QString rowText() const;
    // Shows the bar page with the task's progress and the note beside it.
    void showBar(const TaskView& task, const QString& note, const QString& status);
    // Gives the note its share of the width, elided, the bar the rest.
    void fitBarNote();
    // Sets a dynamic property and re-polishes only when it changed.
    static void setStyleProperty(QWidget* widget, const char* name, const QString& value);

    QLabel* m_status = nullptr;
    QProgressBar* m_progress_bar = nullptr;
    QWidget* m_progress_parent = nullptr;
    QLabel* m_bar_note = nullptr;
    QBoxLayout* m_bar_layout = nullptr;  // the note beside the bar, or above it
    QString m_note;  // the note beside the bar, unelided
    QString m_msg;
    QString m_given_up_reason;
    bool m_full_mode = false;
    // The task shown last: a row reused for another task starts without the
    // previous task's sentence.
    uint64_t m_resume_id = 0;
    bool m_has_task = false;
};
