/*
 * Test helpers that fill the process-wide task store through the engine's own lifecycle steps,
 * read it back in queue order, empty it, and wait for a view to paint a reload. addTasks records
 * each id it creates in a shared set, so clearStore can also remove tasks that storedTasks does
 * not return. clearStore is meant to run before each test. TabHost plays the main window's part:
 * its button opens and closes a QueuePage, and hub signals untoggle the button or start and stop
 * its animation.
 */
#include "transfer_test_support.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <set>

#include "client-core-manager.h"
#include "base-queue.h"
#include "global-connecter.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager.h"
#include "queue-page.h"
#include "str_table.h"
#include "transfer-button.h"

namespace transfertest {

namespace {

std::set<uint64_t>& addedIds()
{
    // A function-local static, so one set is shared by every call and every test in the process.
    static std::set<uint64_t> ids;
    return ids;
}

}  // namespace

std::vector<ResumeInfo> storedTasks()
{
    std::vector<ResumeInfo> infos;
    int total = 0;
    uint64_t down = 0, up = 0;
    // Only the list is returned; the counts this call fills in are dropped.
    ClientCoreManager::getCoreManager()->getInfos(ResumeFilter(), infos, total, down, up);
    return infos;
}

std::vector<uint64_t> storedIds()
{
    std::vector<uint64_t> ids;
    for (const ResumeInfo& info : storedTasks())
        ids.push_back(info.resume_id);
    return ids;
}

bool reload(BaseQueue& view)
{
    uint64_t painted = 0;
    uint64_t ticket = 0;
    QEventLoop loop;
    // painted keeps the highest answer shown, so an answer to an earlier request never lowers it.
    // ticket stays 0 until reloadTasks returns, so a paint during that call only updates painted.
    QObject::connect(&view, &BaseQueue::sigTasksPainted, &loop, [&](quint64 shown) {
        painted = std::max<uint64_t>(painted, shown);
        if (ticket != 0 && painted >= ticket)
            loop.quit();
    });
    ticket = view.reloadTasks();
    // The deadline: a read that never comes ends the wait, and the test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // If the answer was already painted inside reloadTasks, no quit would come, so exec is
    // skipped.
    if (painted < ticket)
        loop.exec();
    return painted >= ticket;
}

void clearStore()
{
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    // Aborted tasks do not list: they go by the ids handed out here.
    for (uint64_t id : addedIds())
        store->removeInfo(id);
    addedIds().clear();
    for (const ResumeInfo& info : storedTasks())
        store->removeInfo(info.resume_id);
}

std::vector<uint64_t> addTasks(int count, uint64_t peer, Command command, const char* prefix,
                               const std::function<void(int, ResumeInfo&)>& edit)
{
    // New ids come from comparing the store's listing before and after, which keeps them in queue
    // order; a record that fails to store adds no id.
    const std::vector<uint64_t> before = storedIds();
    std::vector<ResumeInfo> batch;
    for (int i = 0; i < count; ++i) {
        ResumeInfo info;
        info.peer_id = peer;
        info.command = command;
        // For prefix "file" and i = 2 this gives "file2.bin": a pull goes from /docs/file2.bin to
        // /home/user/file2.bin, and a push goes the other way.
        const std::string name = std::string(prefix) + std::to_string(i) + ".bin";
        const std::string remote = "/docs/" + name;
        const std::string local = "/home/user/" + name;
        info.path_from = ustring(command == C_PULL ? remote : local);
        info.path_to = ustring(command == C_PULL ? local : remote);
        // 1 << 20 is 1048576 bytes unless edit changes it.
        info.total = 1 << 20;
        if (edit)
            edit(i, info);
        batch.push_back(info);
    }
    // Through the engine's own steps, as a receipt or a start adds a record:
    // a test's task may come with progress and times of its own.
    TaskLifecycle lifecycle(ClientCoreManager::getCoreManager());
    const char* const why = "added by the test";
    for (ResumeInfo& info : batch) {
        // The wanted state, error and flag are read before replacedRecord stores the record. Only
        // a running task enters as STARTED; the others enter as ASKED and are then moved by a
        // further step. A waiting task needs no further step.
        const ResumeInfo::State wanted = info.local_state;
        const ProjectVardo::ErrorCode error = static_cast<ProjectVardo::ErrorCode>(info.error);
        const bool given_up = info.given_up;
        const TaskLifecycle::Step step =
            wanted == ResumeInfo::RI_RUNNING ? TaskLifecycle::STARTED : TaskLifecycle::ASKED;
        // A record the lifecycle refuses is skipped silently.
        if (!lifecycle.replacedRecord(info, step, why))
            continue;
        if (wanted == ResumeInfo::RI_ERROR && given_up)
            lifecycle.gaveUp(info.resume_id, error, why);
        else if (wanted == ResumeInfo::RI_ERROR)
            lifecycle.failed(info.resume_id, error, why);
        else if (wanted == ResumeInfo::RI_PAUSED)
            lifecycle.paused(info.resume_id, why);
    }
    std::vector<uint64_t> added;
    for (uint64_t id : storedIds()) {
        if (std::find(before.begin(), before.end(), id) == before.end())
            added.push_back(id);
    }
    addedIds().insert(added.begin(), added.end());
    return added;
}

void setTaskState(uint64_t resume_id, ResumeInfo::State state, ResumeInfo::UserAction action, int error)
{
    // The engine's step that leads to the state, and the user's click.
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    TaskLifecycle lifecycle(store);
    const char* const why = "set by the test";
    bool moved = false;
    switch (state) {
    case ResumeInfo::RI_WAITING:
        moved = lifecycle.asked(resume_id, why);
        break;
    case ResumeInfo::RI_RUNNING: {
        // replacedRecord takes a whole record, so the stored one is copied first; an unknown id
        // leaves moved false.
        ResumeInfo copy;
        moved = store->getResumeInfoFromResumeId(resume_id, copy) &&
                lifecycle.replacedRecord(copy, TaskLifecycle::STARTED, why);
        break;
    }
    case ResumeInfo::RI_PAUSED:
        moved = lifecycle.paused(resume_id, why);
        break;
    case ResumeInfo::RI_ERROR:
        moved = lifecycle.failed(resume_id, static_cast<ProjectVardo::ErrorCode>(error), why);
        break;
    // Other states are not moved and only log the warning below; the user action is still set.
    default:
        break;
    }
    if (!moved)
        qWarning("setTaskState: task %llu not moved to state %d", static_cast<unsigned long long>(resume_id),
                 static_cast<int>(state));
    store->setUserAction(resume_id, action);
}

TabHost::TabHost(const QString& gif_file)
{
    m_button = new TransferButton(nullptr);
    m_button->setAllIcon(QStringLiteral("bt_queue"));
    m_button->setGif(gif_file);
    m_button->setIconSize(QSize(34, 28));
    m_button->setToolTip(StrTable::LoadStr(StrTable::tooltip_taskmanager));
    connect(m_button, &TransferButton::clicked, this, &TabHost::slotTransferButtonClicked);
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(hub, &GlobalConnecter::sigQueuePageHidden, this, &TabHost::slotQueuePageHidden);
    connect(hub, &GlobalConnecter::sigTaskCountChanged, this, &TabHost::slotTaskCountChanged);
}

TabHost::~TabHost()
{
    delete m_page;
    delete m_button;
}

void TabHost::slotTransferButtonClicked()
{
    // The page is deleted on every click, so a click on a toggled button closes it. m_page is a
    // QPointer, so a page destroyed elsewhere reads as null here.
    delete m_page;
    if (m_button->isToggled()) {
        m_button->setToggled(false);
        return;
    }
    m_button->setToggled(true);
    m_page = new QueuePage(nullptr);
    m_page->show();
}

void TabHost::slotQueuePageHidden()
{
    m_button->setToggled(false);
}

void TabHost::slotTaskCountChanged(int count)
{
    // With no tasks left, the animation stops; any other count starts it.
    if (count == 0)
        m_button->stopGif();
    else
        m_button->startGif();
}

}  // namespace transfertest
