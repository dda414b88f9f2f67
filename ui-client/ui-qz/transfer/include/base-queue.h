#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "task-front.h"
#include "task-view.h"

// The base of the two queue views: the tasks painted at the last reload, the
// action buttons carried out on the selection (start, pause and clear through
// the engine's front, moves through its priority), and the
// summary of which buttons apply, sent to the action bar through the hub.
class BaseQueue : public QWidget {
    Q_OBJECT
public:
    explicit BaseQueue(QWidget* parent = nullptr);

    // Asks the engine's front for the tasks to show and returns at once:
    // the answer, on this thread, refills the view and summarises the
    // buttons (then sigTasksPainted). An answer older than one painted is
    // dropped. Returns the ask's ticket.
    uint64_t reloadTasks();
    // Appends the resume ids of the selected rows, top row first.
    virtual void getSelectedResumeIds(std::vector<uint64_t>& ids) = 0;
    // Selects the rows of these ids, given in row order.
    virtual void setSelectedResumeIds(const std::vector<uint64_t>& ids) = 0;

    // Works out the buttons for the selection and emits sigUpdateActionBarButton.
    void summarizeActionButtonStatus();

    const std::vector<TaskView>& tasks() const { return m_tasks; }

signals:
    void sigUpdateActionBarButton(std::map<int, bool> map);
    // The view shows the answer to its ask of this ticket.
    void sigTasksPainted(quint64 ticket);

public slots:
    void slotTransferActionButtonClicked(int btn);

protected:
    // The page this view shows, as it stands now.
    virtual TaskPage pageToShow() = 0;
    // Refills the view from an answer to its latest ask; false when the
    // answer is not to be shown (the view asked again instead).
    virtual bool paintTasks(const TaskPageAnswer& answer) = 0;

    // Clears both tables; the derived reload refills them together.
    void clearTasks();
    // Fills the id map from m_tasks (a later duplicate wins).
    void indexTasks();

    std::map<uint64_t, const TaskView*> m_resume_id_map;
    std::vector<TaskView> m_tasks;

private slots:
    void slotPageRead(const TaskPageAnswer& answer);

private:
    // Tickets are the front's, rising across all askers: one below this
    // view's first ask is another's (a view gone from the same address).
    uint64_t m_first_ticket = 0;
    uint64_t m_painted_ticket = 0;
};
