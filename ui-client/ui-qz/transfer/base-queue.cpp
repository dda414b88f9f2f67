/*
 * Base for the queue views. It asks the task front for the page named by pageToShow, keeps only
 * the newest answer meant for this object, and hands it to paintTasks. m_tasks and m_resume_id_map
 * are rebuilt together, because the map holds pointers into m_tasks. Action-bar clicks become
 * engine requests on the selected resume ids, followed by a reload. Button enable state is
 * summarized from the selection and sent back to the bar through the hub.
 */
#include "base-queue.h"

#include "action-bar.h"
#include "client-core-manager.h"
#include "task-front.h"
#include "global-connecter.h"
#include "queue-rules.h"

BaseQueue::BaseQueue(QWidget* parent) : QWidget(parent)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &BaseQueue::sigUpdateActionBarButton, hub, &GlobalConnecter::sigUpdateActionBarButton);
    connect(hub, &GlobalConnecter::sigTransferActionButtonClicked, this, &BaseQueue::slotTransferActionButtonClicked);
    // Emitted on the front's thread: queued to this one.
    connect(ClientCoreManager::getTaskFront(), &TaskFront::sigPageRead, this, &BaseQueue::slotPageRead,
            Qt::QueuedConnection);
}

uint64_t BaseQueue::reloadTasks()
{
    // The asker is this object's address, so answers for other queues sharing the front are
    // dropped in slotPageRead.
    const uint64_t ticket =
        ClientCoreManager::getTaskFront()->askPage(reinterpret_cast<quintptr>(this), pageToShow());
    // Only the first ticket is kept. Answers with lower tickets are refused.
    if (m_first_ticket == 0)
        m_first_ticket = ticket;
    return ticket;
}

void BaseQueue::slotPageRead(const TaskPageAnswer& answer)
{
    // An answer is dropped if it is for another asker, arrives before any ask, predates the first
    // ticket, or is not newer than the last one painted. So if ticket 5 is painted, a late ticket
    // 4 never replaces it.
    if (answer.asker != reinterpret_cast<quintptr>(this) || m_first_ticket == 0 ||
        answer.ticket < m_first_ticket || answer.ticket <= m_painted_ticket)
        return;
    // Recorded before painting, so a paint that declines and asks again does not let this ticket
    // through a second time.
    m_painted_ticket = answer.ticket;
    if (paintTasks(answer))
        emit sigTasksPainted(answer.ticket);
}

void BaseQueue::clearTasks()
{
    // The map is cleared first because its pointers point into m_tasks.
    m_resume_id_map.clear();
    m_tasks.clear();
}

void BaseQueue::indexTasks()
{
    m_resume_id_map.clear();
    for (const TaskView& task : m_tasks)
        m_resume_id_map[task.resumeId()] = &task;
}

void BaseQueue::slotTransferActionButtonClicked(int btn)
{
    std::vector<uint64_t> ids;
    getSelectedResumeIds(ids);
    // Every queue instance receives the click through the hub, and only a shown one acts on it.
    if (isHidden())
        return;
    TaskFront* engine = ClientCoreManager::getTaskFront();
    // This range relies on the move buttons being 3 to 6 in the enum.
    if (btn >= ActionBar::BA_MOVEUP && btn <= ActionBar::BA_MOVETOBOTTOM) {
        // For example, BA_MOVETOTOP gives is_increase and most both true, while BA_MOVEDOWN gives
        // both false.
        const bool is_increase = btn == ActionBar::BA_MOVEUP || btn == ActionBar::BA_MOVETOTOP;
        const bool most = btn == ActionBar::BA_MOVETOTOP || btn == ActionBar::BA_MOVETOBOTTOM;
        engine->movePriority(ids, is_increase, most);
        // The moved tasks stay selected: the reload keeps the selection by id.
        reloadTasks();
        return;
    }

    TaskView::Asked action = TaskView::TV_ASKED_NONE;
    if (btn == ActionBar::BA_START)
        action = TaskView::TV_ASKED_START;
    else if (btn == ActionBar::BA_PAUSE)
        action = TaskView::TV_ASKED_PAUSE;
    else if (btn == ActionBar::BA_CLEAR)
        action = TaskView::TV_ASKED_CLEAR;
    if (action != TaskView::TV_ASKED_NONE) {
        // A task that finished since the last reload is no longer in the
        // engine, which then has nothing to act on.
        for (uint64_t id : ids)
            if (m_resume_id_map.count(id) != 0)
                engine->ask(id, action);
    }
    // The queue reloads even when the button matched no action.
    reloadTasks();
}

void BaseQueue::summarizeActionButtonStatus()
{
    std::vector<uint64_t> ids;
    getSelectedResumeIds(ids);
    std::vector<const TaskView*> selected;
    for (uint64_t id : ids) {
        auto found = m_resume_id_map.find(id);
        if (found != m_resume_id_map.end())
            selected.push_back(found->second);
    }
    // The count passed is all selected ids, including ids missing from the map, along with the
    // number of tasks on the page.
    emit sigUpdateActionBarButton(queue_rules::summarizeButtons(selected, static_cast<int>(ids.size()),
                                                                static_cast<int>(m_tasks.size())));
}
