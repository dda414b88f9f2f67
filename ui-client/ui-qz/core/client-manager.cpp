#include "client-manager.h"

#include <QThread>

#include "client-updater-core.h"
#include "config-manager.h"
#include "global-connecter.h"
#include "engine-control.h"
#include "peer-monitor.h"
#include "run-on-thread.h"
#include "task-monitor.h"
#include "ui_path_manager.h"

int TransferServiceHandler::startService()
{
    EngineControl::getInstance()->start();
    return 0;
}

int TransferServiceHandler::stopService()
{
    EngineControl::getInstance()->stop();
    return 0;
}

ClientManager::ClientManager(ClientWindows* windows) : m_windows(windows)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(hub, &GlobalConnecter::sigShowMainWindow, this, &ClientManager::slotShowMainWindow);
    connect(hub, &GlobalConnecter::sigShowLoginWindow, this, &ClientManager::slotShowLoginWindow);
    connect(hub, &GlobalConnecter::sigShowAboutWindow, this, &ClientManager::slotShowAboutWindow);
    connect(hub, &GlobalConnecter::sigShowHelpWindow, this, &ClientManager::slotShowHelpWindow);
    connect(hub, &GlobalConnecter::sigShowEggWindow, this, &ClientManager::slotShowEggWindow);

    // The peer monitor reads "connect_method" on its thread whenever it adds
    // a site to the engine; the settings file guards itself.
    PeerMonitor::setConnectMethodSource(
        [] { return ConfigManager::getInstance()->getValue(QStringLiteral("connect_method")); });
    m_control_channel_monitor_thread = new QThread;
    m_control_channel_monitor_thread->start(QThread::InheritPriority);
    // Built on its own thread: its first checks run at once and arm their
    // single-shot timers there. Built here and moved, the first timers would
    // stay on this thread and run the next checks here, beside the monitor's
    // own thread.
    m_control_channel_monitor = runOnThread<PeerMonitor*>(m_control_channel_monitor_thread, [] {
        return new PeerMonitor(nullptr);
    });

    m_transfer_service_handler_thread = new QThread;
    m_transfer_service_handler = new TransferServiceHandler;
    m_transfer_service_handler->moveToThread(m_transfer_service_handler_thread);
    m_transfer_service_handler_thread->start(QThread::InheritPriority);
    // From this thread, so the engine is ready when the constructor returns.
    m_transfer_service_handler->startService();

    // Built and started on its own thread, like the peer monitor: the first
    // pass runs there at once and arms the next pass's timer there.
    m_task_monitor_thread = new QThread;
    m_task_monitor_thread->start(QThread::InheritPriority);
    m_task_monitor = runOnThread<TaskMonitor*>(m_task_monitor_thread, [] {
        auto* monitor = new TaskMonitor(nullptr);
        monitor->startService();
        return monitor;
    });

    if (m_windows)
        m_windows->createMainWindow();
}

ClientManager::~ClientManager()
{
    // Each worker is deleted on its own thread, which then ends: the worker's
    // state is never touched from this thread, and the stop is seen by every
    // tool as an ordinary hand-over.
    PeerMonitor* monitor = m_control_channel_monitor;
    runOnThread<bool>(m_control_channel_monitor_thread, [monitor] {
        delete monitor;  // stops and joins every site's workers
        return true;
    });
    m_control_channel_monitor = nullptr;
    m_control_channel_monitor_thread->exit(0);
    m_control_channel_monitor_thread->wait();
    delete m_control_channel_monitor_thread;

    // The engine stops on its handler's thread, which then ends.
    TransferServiceHandler* handler = m_transfer_service_handler;
    runOnThread<bool>(m_transfer_service_handler_thread, [handler] {
        handler->stopService();
        delete handler;
        return true;
    });
    m_transfer_service_handler = nullptr;
    m_transfer_service_handler_thread->exit(0);
    m_transfer_service_handler_thread->wait();
    delete m_transfer_service_handler_thread;

    // Between passes: no pass is armed after this one.
    TaskMonitor* task_monitor = m_task_monitor;
    runOnThread<bool>(m_task_monitor_thread, [task_monitor] {
        task_monitor->stopService();
        delete task_monitor;
        return true;
    });
    m_task_monitor = nullptr;
    m_task_monitor_thread->exit(0);
    m_task_monitor_thread->wait();
    delete m_task_monitor_thread;
    PeerMonitor::setConnectMethodSource({});
}

void ClientManager::showLoginWindow()
{
    if (m_windows)
        m_windows->showLoginWindow();
}

int ClientManager::updateClient(std::string* problem, std::string* cannot_write)
{
    ClientUpdaterCore updater(
        UIPathManager::getInstance()->getPath(QStringLiteral("user_data_path")).toUtf8().toStdString());
    const int rc = updater.Update();
    if (problem)
        *problem = updater.problem();
    if (cannot_write)
        *cannot_write = updater.cannotWrite();
    return rc;
}

void ClientManager::slotShowMainWindow()
{
    if (m_windows)
        m_windows->showMainWindow();
}

void ClientManager::slotShowLoginWindow()
{
    showLoginWindow();
}

void ClientManager::slotShowAboutWindow()
{
    if (m_windows)
        m_windows->showAboutWindow();
}

void ClientManager::slotShowHelpWindow()
{
    if (m_windows)
        m_windows->showHelpWindow();
}

void ClientManager::slotShowEggWindow()
{
    if (m_windows)
        m_windows->generateDebugDump();
}
