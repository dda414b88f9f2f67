#include "task-monitor.h"

#include <QTimer>

#include <set>
#include <vector>

#include "client-core-manager.h"
#include "core-timing.h"
#include "db-util.h"
#include "engine-control.h"
#include "task-front.h"
#include "global-connecter.h"
#include "log-db.h"
#include "server-path.h"
#include "site-info-manager.h"

TaskMonitor::TaskMonitor(QObject* parent) : QObject(parent)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &TaskMonitor::sigTaskCountChanged, hub, &GlobalConnecter::sigTaskCountChanged);
    connect(this, &TaskMonitor::sigRefreshPeerPage, hub, &GlobalConnecter::sigRefreshPeerPage);
}

void TaskMonitor::startService()
{
    checkTasks();
}

void TaskMonitor::stopService()
{
    // A last pass: transfers that ended since the previous one (the quit
    // closes every site and stops the engine first) are logged too.
    m_stopped = true;
    checkTasks();
}

TransferLog TaskMonitor::buildTransferLog(const TaskView& task, const SiteInfo& site)
{
    TransferLog row;
    const bool download = task.isDownload();
    const std::string& from = task.pathFrom();
    const std::string& to = task.pathTo();
    row.type = download ? LOG_DOWNLOAD : LOG_UPLOAD;
    row.username = site.user_name.toUtf8().toStdString();
    row.ip = site.domain_name.toUtf8().toStdString();
    size_t cut = from.find_last_of("/\\");
    row.file_name = cut == std::string::npos ? from : from.substr(cut + 1);
    row.path_from = download ? absoluteServerPath(from) : from;
    row.path_to = download ? to : absoluteServerPath(to);
    row.start_time = task.startTime();
    row.end_time = task.finishTime();
    row.elapsed_time = task.elapsedTime();
    row.rtt = 0;
    row.avg_speed = task.total() * 1000 / (task.elapsedTime() == 0 ? 1 : task.elapsedTime());
    row.file_size = 0;
    return row;
}

void TaskMonitor::checkTasks()
{
    std::vector<TaskView> done;
    EngineControl::getInstance()->takeDone(done);
    emit sigTaskCountChanged(ClientCoreManager::getTaskFront()->count());

    std::set<uint64_t> touched;
    std::vector<TransferLog> rows;
    for (const TaskView& task : done) {
        if (task.state() == TaskView::TV_FAILED)
            continue;
        touched.insert(task.peerId());
        // Named also when its site closed before this pass.
        SiteInfo site;
        SiteInfoManager::getInstance()->siteNames(task.peerId(), site.user_name, site.domain_name);
        rows.push_back(buildTransferLog(task, site));
    }
    // One transaction for the pass: a burst of small files does not cost a
    // disk sync per row.
    if (!rows.empty())
        LogDB::insertTransferLogs(rows);
    for (uint64_t peer : touched)
        emit sigRefreshPeerPage(peer);

    if (!m_stopped)
        // By name: the first pass may run before the monitor moves to its
        // thread, and the next must still run there.
        QTimer::singleShot(CoreTiming::getInstance().task_pass_ms.load(), this, SLOT(checkTasks()));
}
