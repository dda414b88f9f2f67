#pragma once

#include <QStackedWidget>
#include <QString>

#include <cstdint>

#include "task-view.h"

class QLabel;
class QProgressBar;

// The status cell of one task: a thin bar coloured by direction while the
// task runs, otherwise one line of text ("Waiting", "Paused", "Failed: ...",
// and for a task given up, the failure and how to try again).
// The style sheets draw by the bar's "color" and the label's "status".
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
    const QString& message() const { return m_msg; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initialize();
    // The sentence, and for a given-up task the failure it names.
    void setMessage(const QString& message, const QString& given_up_reason = QString());
    // The sentence elided to the label's width.
    QString rowText() const;
    // Sets a dynamic property and re-polishes only when it changed.
    static void setStyleProperty(QWidget* widget, const char* name, const QString& value);

    QLabel* m_status = nullptr;
    QProgressBar* m_progress_bar = nullptr;
    QWidget* m_progress_parent = nullptr;
    QString m_msg;
    QString m_given_up_reason;
    bool m_full_mode = false;
    // The task shown last: a row reused for another task starts without the
    // previous task's sentence.
    uint64_t m_resume_id = 0;
    bool m_has_task = false;
};
