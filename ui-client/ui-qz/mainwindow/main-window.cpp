/*
 * Connects the main window to the rest of the program through the GlobalConnecter hub. Key presses
 * become action signals, finished events become UI updates or queued warning sheets, and finished
 * drags become copy events pushed to EventManager. Closing runs in two steps: closeEvent asks for
 * confirmation, sets m_closing, hides the window and emits sigCloseAllPeers. When the hub answers
 * with sigCloseAllPeersDone, all windows close without asking and the loop quits. Error texts wait
 * in m_error_queue and are shown one modal sheet at a time.
 */
#include "main-window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

#include "central-widget.h"
#include "file-op-ex.h"
#include "dnd_manager.h"
#include "event-error-text.h"
#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "main-window-keys.h"
#include "site-path.h"
#include "str_table.h"
#include "user-action-cache.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

// Each drag out, for whoever asks (QT_LOGGING_RULES="quillmar.drags.debug=true");
// standard error keeps to errors.
Q_LOGGING_CATEGORY(lcDrags, "quillmar.drags", QtWarningMsg)

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialization; it stays empty until setClockForTest fills it.
std::function<uint64_t()>& clockSeam()
{
    static std::function<uint64_t()> clock;
    return clock;
}

uint64_t nowMs()
{
    // Reads the test clock when one is set, otherwise the platform's millisecond timestamp.
    return clockSeam() ? clockSeam()() : cross::getMillisecondTimestamp();
}

// Black at alpha 20 of 255, passed to VexoMask::createMask behind every sheet this window opens.
const QColor kDimColor(0, 0, 0, 20);

}  // namespace

// One clock is shared by every MainWindow in the process; an empty function brings back the real
// timestamp.
void MainWindow::setClockForTest(std::function<uint64_t()> clock)
{
    clockSeam() = std::move(clock);
}

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags) : QMainWindow(parent, Qt::WindowFlags())
{
    setAcceptDrops(true);
    setWindowTitle(StrTable::LoadStr(StrTable::app_name));
    initialize();
}

MainWindow::~MainWindow() = default;

// Sets a white background and the central widget, then wires signals in both directions to the
// hub; DndManager is initialized before its sigDndFinished is connected.
void MainWindow::initialize()
{
    QPalette pal = palette();
    // QPalette::All sets the brush for the active, inactive and disabled groups alike, so the
    // background stays white when the window loses focus.
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(QColor(QStringLiteral("white")), Qt::SolidPattern));
    setPalette(pal);

    m_central_widget = new CentralWidget;
    setCentralWidget(m_central_widget);

    GlobalConnecter* hub = GlobalConnecter::getInstance();
    connect(this, &MainWindow::sigActionClicked, hub, &GlobalConnecter::sigActionClicked);
    connect(hub, &GlobalConnecter::sigConnectSiteDone, this, &MainWindow::slotConnectSiteDone);
    DndManager::getInstance()->initialize();
    connect(DndManager::getInstance(), &DndManager::sigDndFinished, this, &MainWindow::slotDndFinished);
    connect(this, &MainWindow::sigTransferTaskAdded, hub, &GlobalConnecter::sigTransferTaskAdded);
    connect(this, &MainWindow::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    connect(hub, &GlobalConnecter::sigHandleEventDone, this, &MainWindow::slotHandleEventDone);
    connect(hub, &GlobalConnecter::sigBlockKeyPress, this, &MainWindow::slotBlockKeyPress);
    connect(this, &MainWindow::sigCloseAllPeers, hub, &GlobalConnecter::sigCloseAllPeers);
    connect(hub, &GlobalConnecter::sigCloseAllPeersDone, this, &MainWindow::slotCloseAllPeersDone);
    connect(this, &MainWindow::sigHandleEventDoneUpdateUI, hub, &GlobalConnecter::sigHandleEventDoneUpdateUI);
    connect(this, &MainWindow::sigShowEggWindow, hub, &GlobalConnecter::sigShowEggWindow);

    m_block_key_press = false;
}

void MainWindow::slotBlockKeyPress(bool enable)
{
    // While true, keyPressEvent drops every key, F12 included.
    m_block_key_press = enable;
}

void MainWindow::slotCloseAllPeersDone()
{
    // Set before closeAllWindows so this window's closeEvent accepts at once instead of asking
    // again.
    m_closing = true;
    QApplication::closeAllWindows();
    // This window is hidden, and with no other window open no close ends
    // the loop by itself.
    QCoreApplication::quit();
}

void MainWindow::slotConnectSiteDone(uint64_t peer_id)
{
    // When the central widget declines the peer, no event is pushed and the window is left as it
    // is.
    if (!m_central_widget->handleConnectSiteDone(peer_id))
        return;
    Event event;
    // The set-udp event is stored in EventManager and its id is announced on the hub.
    EventGenerator().createEventFromSetUdp(event, peer_id);
    const uint32_t id = EventManager::getInstance()->pushEvent(event);
    event.id = id;
    emit sigEventAdded(id);
    show();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // A block from the hub wins over every key.
    if (m_block_key_press)
        return;
    if (event->key() == Qt::Key_F12) {
        // F12 never becomes an action; it emits sigShowEggWindow only when completesKeyPair
        // accepts this press against the time kept in m_egg_time.
        if (completesKeyPair(m_egg_time, nowMs()))
            emit sigShowEggWindow();
        return;
    }
    // userActionForKey gives a negative value for keys with no action, and those are dropped.
    const int action = userActionForKey(event);
    if (action >= 0)
        emit sigActionClicked(action);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The sheet's Ok and Discard buttons are relabelled with the app's OK and Cancel texts; exec
    // blocks in a nested event loop until one is chosen.
    auto* sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, StrTable::LoadStr(StrTable::close_app_hint), this);
    VexoMask::createMask(sheet, window(), kDimColor);
    sheet->button(QMessageBox::Ok)->setText(StrTable::LoadStr(StrTable::button_ok));
    sheet->button(QMessageBox::Discard)->setText(StrTable::LoadStr(StrTable::button_cancel));
    const int answer = sheet->exec();
    // The sheet is a child of this window; deleteLater removes it once control is back in the
    // event loop.
    sheet->deleteLater();
    // Either way the close itself is refused: an accepted close of the last
    // window would end the event loop before the sites have closed. Agreed,
    // the window hides and slotCloseAllPeersDone ends the program.
    event->ignore();
    if (answer == QMessageBox::Ok) {
        // Set before hiding, so any later close, including closeAllWindows in
        // slotCloseAllPeersDone, passes straight through.
        m_closing = true;
        hide();
        emit sigCloseAllPeers();
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // Files dropped on a site's views are taken there; the window itself
    // acts on no drop.
    QMainWindow::dropEvent(event);
}

void MainWindow::slotHandleEventDone(unsigned int id)
{
    EventManager* events = EventManager::getInstance();
    const EventStatus status = events->getStatus(id);
    // A zero error code only refreshes the UI; no sheet is shown.
    if (status.error == 0) {
        emit sigHandleEventDoneUpdateUI(id);
        return;
    }
    Event event;
    // An event the manager no longer has gives neither a UI update nor a message.
    if (events->getEvent(id, event) < 0)
        return;
    // A transfer of many items names the one that failed.
    if (!status.failed_name.empty())
        event.names = {status.failed_name};
    // A copy or move onto a taken name says which name, as the pane's own
    // refusal does; the server's reason would only repeat it.
    const bool name_taken = !status.existing_name.empty();
    QString text;
    // The comma expression stores the name-taken text and yields true; otherwise eventErrorText
    // decides whether there is anything to show.
    const bool has_message = name_taken ? (text = existingTargetText(status.existing_name), true)
                                        : eventErrorText(event, status.error, text);
    // The UI update goes out before the sheet, so the view is refreshed while the modal sheet
    // waits for the user.
    emit sigHandleEventDoneUpdateUI(id);
    if (!has_message)
        return;
    // Names and reasons come from the server: shown literally, never as markup.
    QString shown = text.toHtmlEscaped();
    // The reason is escaped on its own and joined by a literal <br>, so that tag is the only
    // markup: a reason "a<b" is shown as "a<b" on a second line.
    if (!status.reason.empty() && !name_taken)
        shown += QStringLiteral("<br>") +
                 StrTable::LoadStr(StrTable::error_server_reason).arg(QString::fromStdString(status.reason)).toHtmlEscaped();
    m_error_queue.append(shown);
    showError();
}

void MainWindow::showError()
{
    // exec runs a nested event loop in which slotHandleEventDone can queue more texts; the flag
    // keeps a second sheet from opening on top, and the recursive call at the end shows the rest
    // in order.
    if (m_error_visible || m_error_queue.isEmpty())
        return;
    m_error_visible = true;
    const QString text = m_error_queue.takeFirst();
    auto* sheet = new VexoMessageSheet(VexoMessageSheet::Warning, text, this);
    VexoMask::createMask(sheet, window(), kDimColor);
    sheet->exec();
    sheet->deleteLater();
    m_error_visible = false;
    showError();
}

void MainWindow::slotDndFinished(QString path)
{
    uint64_t peer_id = 0;
    SiteSelectedInfo selection;
    // Nothing happens unless UserActionCache still holds the drag's source peer and selection.
    if (UserActionCache::getInstance()->getDragInfo(peer_id, selection) < 0)
        return;
    // An empty path means the drag ended without a target.
    if (path.isEmpty())
        return;

    const QString rule(24, QLatin1Char('='));
    qCDebug(lcDrags).noquote() << rule;
    qCDebug(lcDrags).noquote() << "Drag from:" << peer_id << "," << selection.toString();
    qCDebug(lcDrags).noquote() << "Drag to:" << path;
    qCDebug(lcDrags).noquote() << rule;

    // A selection at the top level has no parent folder to copy from, so nothing is transferred.
    if (selection.parent.isTop())
        return;
    const SiteLocation& folder = selection.parent.location();
    // Every item goes to one destination: peer id 0 with the path resolved by resolveSmbPath.
    const SiteLocation destination{0, resolveSmbPath(path)};
    QString last_name;
    bool last_is_dir = false;
    QList<Event> downloads;
    for (const NodeInfo& child : selection.children) {
        Event event;
        // An item whose copy event can't be built is skipped; the others still go.
        if (EventGenerator().createCopyEvent(event, peer_id, folder.child(child.name), destination) < 0)
            continue;
        event.source_is_dir = child.type == FT_DIR;
        downloads << event;
        // Only the last built item's name and kind are kept, for the task notice below.
        last_name = event.names.empty() ? QString() : QString::fromStdString(event.names.front());
        last_is_dir = event.source_is_dir;
    }
    // The events pass through batchTransfers before being pushed, and each pushed id is announced
    // on the hub.
    for (const Event& event : batchTransfers(downloads))
        emit sigEventAdded(EventManager::getInstance()->pushEvent(event));
    if (selection.children.isEmpty())
        return;
    // The notice counts selected children, not built events: the third argument is true whenever
    // more than one item was selected.
    emit sigTransferTaskAdded(last_name, last_is_dir, selection.children.size() > 1);
}
