// The Task Manager's views over the process-wide task store, with tasks put
// into the store as the engine leaves them: the status cell, the simple list,
// the full table with pages and the site filter, the tool bars and the
// actions on a selection.
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "action-bar.h"
#include "client-core-manager.h"
#include "dpi_info.h"
#include "full-queue.h"
#include "global-connecter.h"
#include "held_front_jobs.h"
#include "image_manager.h"
#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/vardo-core-manager.h"
#include "pending-logins.h"
#include "progress-status-widget.h"
#include "qt-translation.h"
#include "queue-page.h"
#include "queue-rules.h"
#include "simple-queue.h"
#include "str_table.h"
#include "vexo_empty_note.h"
#include "site-display.h"
#include "site-info-manager.h"
#include "task-entry.h"
#include "top-tool-bar.h"
#include "transfer_test_support.h"
#include "ui_path_manager.h"
#include "vexo_combo_box.h"
#include "vexo_icon_button.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"
#include "support/site_table_probe.h"

using namespace transfertest;

Q_DECLARE_METATYPE(ResumeInfo)

namespace {

ResumeInfo makeInfo(uint64_t id, ResumeInfo::UserAction action, ResumeInfo::State state, int error = 0,
                    Command command = C_PULL)
{
    ResumeInfo info;
    info.resume_id = id;
    info.user_action = action;
    info.local_state = state;
    info.error = error;
    info.command = command;
    info.total = 1000;
    info.progress = 500;
    return info;
}

QStringList comboTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QStringList visibleNames(FullQueue& view)
{
    QTableWidget* table = view.table()->getTable();
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            names << table->item(row, FullQueue::COL_NAME)->text();
    }
    return names;
}

QStringList entryNames(SimpleQueue& view)
{
    QStringList names;
    for (int row = 0; row < view.listWidget()->count(); ++row)
        names << view.entryAt(row)->nameLabel()->text();
    return names;
}

void selectRows(QTableWidget* table, const QList<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        selection.select(table->model()->index(row, 0), table->model()->index(row, FullQueue::COL_COUNT - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QList<int> selectedRows(QTableWidget* table)
{
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows(0))
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::map<int, bool> lastButtons(const QSignalSpy& spy)
{
    return spy.isEmpty() ? std::map<int, bool>() : spy.last().at(0).value<ActionButtonStates>();
}

SiteInfo site(uint64_t peer, const QString& user, const QString& domain)
{
    SiteInfo info;
    info.peer_id = peer;
    info.user_name = user;
    info.domain_name = domain;
    return info;
}

}  // namespace

class TransferViewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void statusCell_data();
    void statusCell();
    void statusCellSentenceFollowsTheTask();
    void barKeepsItsRoomBesideANoteInNarrowCells();
    void statusCellSaysWhyATaskWaits();
    void waitingRowsSayWhatTheirPeersLinkHoldsThemFor();
    void rowsOfALostSiteWaitForItsAutomaticLogin();
    void simpleShowsFirstEightAndCountsAll();
    void refreshNeverWaitsOnABusyStore();
    void anAnswerOlderThanOnePaintedIsDropped();
    void simpleEntryTexts();
    void simpleShrinkDropsRowsAndTheirSelection();
    void simpleSelectionByRows();
    void fullPagesAndShrinkingQueue();
    void fullColumnsByDirection();
    void fullHeaderTitlesFit_data();
    void fullHeaderTitlesFit();
    void fullSpeedAndRemainingCells();
    void rateStaysNearALimitOverUnevenProgress();
    void hostileNamesShowLiterally();
    void simpleEntryKeepsEveryDigit();
    void simpleRowsAddedWhileShownKeepTheIconWhole();
    void siteFilterAndToolBar();
    void selectionFollowsTasksAcrossReloads();
    void setSelectedMatchesInRowOrder();
    void buttonsFollowSelection();
    void movesReorderStoreAndKeepSelection();
    void startPauseClearReachTheStore();
    void hiddenViewIgnoresButtons();
    void actionBarShowsMapAndReportsClicks();
    void modeButtonFlips();
    void pausedAndStartedAgainRowsInTheWindow();
    void waitingAndFailedRowsShowTheirReasonInTheWindow();

private:
    QTranslator m_translator;
};

void TransferViewsTest::initTestCase()
{
    // The language of QM_TEST_LANGUAGE, for the window's pictures.
    const QString language = qEnvironmentVariable("QM_TEST_LANGUAGE");
    if (!language.isEmpty()) {
        QVERIFY(m_translator.load(QStringLiteral(":/") + language + QStringLiteral(".qm")));
        QCoreApplication::installTranslator(&m_translator);
    }
    vexotest::initLibrary();
    // Sizes in the pictures written as the language writes them ("55,3 MB").
    if (!language.isEmpty())
        QVERIFY(applyLanguageLocale(language));
#ifdef QM_STAGE_RESOURCE_DIR
    UIPathManager::getInstance()->setPath("resource_path", QStringLiteral(QM_STAGE_RESOURCE_DIR));
    QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
#endif
}

void TransferViewsTest::init()
{
    clearStore();
    QVector<SiteInfo> sites;
    SiteInfoManager::getInstance()->getSiteInfos(sites);
    for (const SiteInfo& info : sites)
        SiteTableProbe::remove(info.peer_id);
}

void TransferViewsTest::statusCell_data()
{
    QTest::addColumn<ResumeInfo>("info");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("color");
    using R = ResumeInfo;
    QTest::newRow("running download") << makeInfo(1, R::UA_NONE, R::RI_RUNNING) << true << "" << "" << "green";
    QTest::newRow("running upload") << makeInfo(1, R::UA_NONE, R::RI_RUNNING, 0, C_PUSH) << true << "" << ""
                                    << "blue";
    // Paused part of the way: the bar stays, with the word beside it.
    QTest::newRow("pause asked while running") << makeInfo(1, R::UA_PAUSE, R::RI_RUNNING) << true << "Paused"
                                                << "paused" << "green";
    QTest::newRow("start asked") << makeInfo(1, R::UA_START, R::RI_PAUSED) << false << "Waiting" << "" << "";
    QTest::newRow("paused") << makeInfo(1, R::UA_NONE, R::RI_PAUSED, 0, C_PUSH) << true << "Paused" << "paused"
                            << "blue";
    ResumeInfo paused_at_start = makeInfo(1, R::UA_NONE, R::RI_PAUSED);
    paused_at_start.progress = 0;
    QTest::newRow("paused before a byte") << paused_at_start << false << "Paused" << "paused" << "";
    // Sent back to byte 0 by the server's restart: said beside the bar.
    ResumeInfo restarted = makeInfo(1, R::UA_NONE, R::RI_RUNNING, 0, C_PUSH);
    restarted.started_again = true;
    QTest::newRow("running, started again") << restarted << true << "started again: the server restarted" << ""
                                            << "blue";
    restarted.local_state = R::RI_WAITING;
    restarted.progress = 0;
    QTest::newRow("waiting, started again") << restarted << true << "started again: the server restarted" << ""
                                            << "blue";
    restarted.local_state = R::RI_PAUSED;
    QTest::newRow("paused, started again") << restarted << false << "Paused: will start again from the beginning"
                                           << "paused" << "";
    restarted.progress = 500;
    QTest::newRow("paused, started again, then part of the way") << restarted << true << "Paused" << "paused"
                                                                 << "blue";
    ResumeInfo fresh = makeInfo(1, R::UA_NONE, R::RI_WAITING);
    fresh.progress = 0;
    QTest::newRow("waiting") << fresh << false << "Waiting" << "" << "";
    fresh.local_state = R::RI_UDP_PENDING;
    QTest::newRow("udp pending") << fresh << false << "Waiting" << "" << "";
    // Waiting again part of the way through (a lost server): its bar stays.
    QTest::newRow("waiting with progress") << makeInfo(1, R::UA_NONE, R::RI_WAITING) << true << "" << "" << "green";
    QTest::newRow("udp pending with progress")
        << makeInfo(1, R::UA_NONE, R::RI_UDP_PENDING, 0, C_PUSH) << true << "" << "" << "blue";
    QTest::newRow("error disk full") << makeInfo(1, R::UA_NONE, R::RI_ERROR, ProjectVardo::ERR_LOCAL_DISKFULL)
                                     << false << "Failed: Insufficient disk space." << "error" << "";
    // Every code the engine gives carries its reason.
    const struct {
        int code;
        const char* reason;
    } reasons[] = {
        {ProjectVardo::ERR_SYS, "The file could not be read or written."},
        {ProjectVardo::ERR_IO, "The connection was interrupted."},
        {ProjectVardo::ERR_INVALID_TOKEN, "The server no longer knows this transfer."},
        {ProjectVardo::ERR_JOB_PAUSED, "The transfer was paused."},
        {ProjectVardo::ERR_NO_PERM, "You don't have enough privilege."},
        {ProjectVardo::ERR_DROP_LARGE, "The data received was larger than allowed."},
        {ProjectVardo::ERR_SSL_CHANGED, "SSL certificate has been changed."},
        {ProjectVardo::ERR_SOURCE_CHANGED, "The file changed while it was being sent."},
        {ProjectVardo::ERR_HANDSHAKE_CHANGED, "The connection to the server was changed on the way."},
    };
    for (const auto& r : reasons)
        QTest::addRow("error code %d", r.code) << makeInfo(1, R::UA_NONE, R::RI_ERROR, r.code) << false
                                               << QString("Failed: ") + r.reason << "error" << "";
    QTest::newRow("error unknown code") << makeInfo(1, R::UA_NONE, R::RI_ERROR, -4) << false << "Failed" << "error"
                                        << "";
    QTest::newRow("error disconnected")
        << makeInfo(1, R::UA_NONE, R::RI_ERROR, ProjectVardo::ERR_CONNECTION_LOST) << false
        << "Failed: Disconnected from the server. Please login again." << "error" << "";
    // A task the engine gave up on says so after its reason, and how to try
    // again; the flag speaks only while the task stays failed.
    const QString again = " Retries stopped. Start the transfer to try again.";
    ResumeInfo given_up = makeInfo(1, R::UA_NONE, R::RI_ERROR, ProjectVardo::ERR_CONNECTION_LOST);
    given_up.given_up = true;
    QTest::newRow("given up, disconnected")
        << given_up << false << "Failed: Disconnected from the server. Please login again." + again << "error" << "";
    given_up.error = ProjectVardo::ERR_SOURCE_CHANGED;
    QTest::newRow("given up, source changed")
        << given_up << false << "Failed: The file changed while it was being sent." + again << "error" << "";
    given_up.error = ProjectVardo::ERR_HANDSHAKE_CHANGED;
    QTest::newRow("given up, handshake changed on the way")
        << given_up << false << "Failed: The connection to the server was changed on the way." + again << "error"
        << "";
    given_up.user_action = R::UA_START;
    QTest::newRow("given up, start asked") << given_up << false << "Waiting" << "" << "";
    given_up.user_action = R::UA_NONE;
    given_up.local_state = R::RI_PAUSED;
    QTest::newRow("given up, then paused") << given_up << true << "Paused" << "paused" << "green";
    // A task that ended failed says so, as an error does.
    QTest::newRow("failed no permission") << makeInfo(1, R::UA_NONE, R::RI_FAILED, ProjectVardo::ERR_NO_PERM)
                                          << false << "Failed: You don't have enough privilege." << "error" << "";
    QTest::newRow("done, fresh cell") << makeInfo(1, R::UA_NONE, R::RI_DONE) << false << "" << "" << "";
}

void TransferViewsTest::statusCell()
{
    QFETCH(ResumeInfo, info);
    QFETCH(bool, bar);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, color);
    ProgressStatusWidget cell;
    cell.setFullMode(true);
    cell.resize(400, 20);  // wide enough for every sentence
    cell.setTaskInfo(TaskView::of(info));
    QCOMPARE(cell.currentWidget() == cell.statusLabel(), !bar);
    if (bar) {
        QCOMPARE(cell.progressBar()->property("color").toString(), color);
        QCOMPARE(cell.progressBar()->value(), queue_rules::progressBarValue(info.progress, info.total));
        QCOMPARE(cell.barNote()->isVisibleTo(&cell), !text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(cell.barNote()->text(), text);
            QVERIFY(cell.barNote()->toolTip().startsWith(text));
            QCOMPARE(cell.barNote()->property("status").toString(), status);
            // The bar keeps its room beside the note.
            QVERIFY(cell.barNote()->geometry().right() < cell.progressBar()->geometry().left());
            QVERIFY(cell.progressBar()->width() >= 32);
        }
    } else {
        QCOMPARE(cell.statusLabel()->text(), text);
        QCOMPARE(cell.statusLabel()->toolTip(), text);
        QCOMPARE(cell.statusLabel()->property("status").toString(), status);
    }
}

// In a cell one line high (the note cannot go above), as narrow as the
// views show it and narrower, the bar keeps its least width and the note
// its spacing before the bar, however long the note.
void TransferViewsTest::barKeepsItsRoomBesideANoteInNarrowCells()
{
    using R = ResumeInfo;
    const double dpi = DPIinfo::getInstance()->getDPI();
    const int least_bar = static_cast<int>(32 * dpi);
    const int spacing = static_cast<int>(6 * dpi);
    ResumeInfo paused = makeInfo(1, R::UA_NONE, R::RI_PAUSED);
    ResumeInfo again = makeInfo(2, R::UA_NONE, R::RI_RUNNING, 0, C_PUSH);
    again.started_again = true;
    // The narrowest the simple view's cell and the status column get, and below.
    const int widths[] = {200, 160, 120, 100, 80, 60};
    for (const ResumeInfo& info : {paused, again}) {
        for (int width : widths) {
            for (bool full : {false, true}) {
                ProgressStatusWidget cell;
                cell.setFullMode(full);
                cell.resize(width, 16);
                // Laid out as shown: a hidden cell's parts keep their old places.
                cell.show();
                QVERIFY(QTest::qWaitForWindowExposed(&cell));
                cell.setTaskInfo(TaskView::of(info));
                QCoreApplication::processEvents();
                const QString where =
                    QStringLiteral("task %1, %2 px, %3 view").arg(info.resume_id).arg(width).arg(full ? "full" : "simple");
                QVERIFY2(cell.currentWidget() != cell.statusLabel(), qPrintable(where));
                const QRect note = cell.barNote()->geometry();
                const QRect bar = cell.progressBar()->geometry();
                QVERIFY2(bar.width() >= least_bar,
                         qPrintable(QStringLiteral("%1: a bar of %2 px").arg(where).arg(bar.width())));
                QVERIFY2(note.left() + note.width() + spacing <= bar.left(),
                         qPrintable(QStringLiteral("%1: the note ends at %2, the bar begins at %3")
                                        .arg(where)
                                        .arg(note.left() + note.width())
                                        .arg(bar.left())));
            }
        }
    }
}

void TransferViewsTest::statusCellSentenceFollowsTheTask()
{
    using R = ResumeInfo;
    ProgressStatusWidget cell;
    cell.setFullMode(false);
    cell.resize(400, 20);
    cell.show();
    cell.setTaskInfo(TaskView::of(makeInfo(7, R::UA_NONE, R::RI_ERROR, ProjectVardo::ERR_NO_SUCH_FILE)));
    // The same task running and then done keeps its sentence.
    cell.setTaskInfo(TaskView::of(makeInfo(7, R::UA_NONE, R::RI_RUNNING)));
    cell.setTaskInfo(TaskView::of(makeInfo(7, R::UA_NONE, R::RI_DONE)));
    QCOMPARE(cell.statusLabel()->text(), QString("Failed: File does not exist."));
    QCOMPARE(cell.statusLabel()->property("status").toString(), QString());
    // Another task in the reused cell starts without it.
    cell.setTaskInfo(TaskView::of(makeInfo(8, R::UA_NONE, R::RI_DONE)));
    QCOMPARE(cell.statusLabel()->text(), QString());
    QCOMPARE(cell.statusLabel()->toolTip(), QString());

    // A long sentence is cut to the width, again on resize; the tip keeps it whole.
    const QString whole = "Failed: Disconnected from the server. Please login again.";
    cell.setTaskInfo(TaskView::of(makeInfo(9, R::UA_NONE, R::RI_ERROR, ProjectVardo::ERR_CONNECTION_LOST)));
    cell.resize(80, 20);
    QVERIFY(cell.statusLabel()->text().endsWith(QChar(0x2026)));
    QVERIFY(cell.statusLabel()->text().size() < whole.size());
    QCOMPARE(cell.statusLabel()->toolTip(), whole);
    cell.resize(600, 20);
    QCOMPARE(cell.statusLabel()->text(), whole);
}

// A task held by its server's link says why; one waiting its turn, or a
// task the link does not hold (the user's start pending, running), says
// only what it said before.
void TransferViewsTest::statusCellSaysWhyATaskWaits()
{
    using R = ResumeInfo;
    const QString connecting = "Waiting: connecting to the server";
    const QString unreachable = "Waiting: the server cannot be reached; trying again";
    const QString new_session = "Waiting: making a new session with the server";
    const struct {
        const char* name;
        TaskView::Wait wait;
        R::State state;
        R::UserAction asked;
        uint64_t progress;
        bool bar;
        QString text;
        int32_t error = ProjectVardo::ERR_OK;
    } rows[] = {
        {"connecting", TaskView::TV_WAIT_CONNECTING, R::RI_WAITING, R::UA_NONE, 0, false, connecting},
        // Cut off by its peer's failed rounds: the engine runs it again by
        // itself, so it says why it waits; once its site was dropped, the
        // site's login is awaited.
        {"cut off, its link failing", TaskView::TV_WAIT_UNREACHABLE, R::RI_ERROR, R::UA_NONE, 0, false, unreachable,
         ProjectVardo::ERR_CONNECTION_LOST},
        {"cut off, its site dropped", TaskView::TV_WAIT_TURN, R::RI_ERROR, R::UA_NONE, 0, false,
         "Failed: Disconnected from the server. Please login again.", ProjectVardo::ERR_CONNECTION_LOST},
        {"unreachable", TaskView::TV_WAIT_UNREACHABLE, R::RI_WAITING, R::UA_NONE, 0, false, unreachable},
        {"new session", TaskView::TV_WAIT_NEW_SESSION, R::RI_WAITING, R::UA_NONE, 0, false, new_session},
        // Part of the way: the reason beside its bar.
        {"unreachable, part of the way", TaskView::TV_WAIT_UNREACHABLE, R::RI_WAITING, R::UA_NONE, 500, true,
         unreachable},
        {"its turn", TaskView::TV_WAIT_TURN, R::RI_WAITING, R::UA_NONE, 0, false, "Waiting"},
        {"start asked", TaskView::TV_WAIT_UNREACHABLE, R::RI_PAUSED, R::UA_START, 0, false, "Waiting"},
        {"running", TaskView::TV_WAIT_UNREACHABLE, R::RI_RUNNING, R::UA_NONE, 500, true, ""},
    };
    for (const auto& row : rows) {
        ResumeInfo info = makeInfo(1, row.asked, row.state, row.error);
        info.progress = row.progress;
        ProgressStatusWidget cell;
        cell.setFullMode(true);
        cell.resize(600, 20);  // wide enough for every sentence
        cell.setTaskInfo(TaskView::of(info, row.wait));
        QCOMPARE(cell.currentWidget() == cell.statusLabel(), !row.bar);
        if (row.bar) {
            QVERIFY2(cell.barNote()->isVisibleTo(&cell) == !row.text.isEmpty(), row.name);
            if (!row.text.isEmpty())
                QCOMPARE(cell.barNote()->toolTip(), row.text);
        } else {
            QCOMPARE(cell.statusLabel()->toolTip(), row.text);
        }
    }
}

// What the engine's peer says of its link reaches the waiting rows of that
// peer through the task views, and only theirs.
void TransferViewsTest::waitingRowsSayWhatTheirPeersLinkHoldsThemFor()
{
    addTasks(2, 4, C_PULL, "held");
    addTasks(1, 5, C_PUSH, "free");
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    store->setPeerWait(4, PeerWait::UNREACHABLE);
    SimpleQueue view;
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.listWidget()->count(), 3);
    const QString unreachable = StrTable::LoadStr(StrTable::status_waiting_unreachable);
    QCOMPARE(view.entryAt(0)->progressStatus()->statusLabel()->toolTip(), unreachable);
    QCOMPARE(view.entryAt(1)->progressStatus()->statusLabel()->toolTip(), unreachable);
    QCOMPARE(view.entryAt(2)->progressStatus()->statusLabel()->toolTip(), StrTable::LoadStr(StrTable::status_waiting));
    // The link works again: the next poll says only that they wait.
    store->setPeerWait(4, PeerWait::NONE);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(0)->progressStatus()->statusLabel()->toolTip(), StrTable::LoadStr(StrTable::status_waiting));
    store->setPeerWait(4, PeerWait::NEW_SESSION);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(1)->progressStatus()->statusLabel()->toolTip(),
             StrTable::LoadStr(StrTable::status_waiting_new_session));
    store->setPeerWait(4, PeerWait::LINK_BREAKS);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(0)->progressStatus()->statusLabel()->toolTip(),
             StrTable::LoadStr(StrTable::status_waiting_link_breaks));
    store->setPeerWait(4, PeerWait::NONE);
}

// A site lost from its server (the engine holds no link of it) whose pane
// logs in again by itself: its cut-off and waiting rows wait for that login;
// only once none is pending do they ask the user to log in. A task given up
// waits for the user's start either way.
void TransferViewsTest::rowsOfALostSiteWaitForItsAutomaticLogin()
{
    using R = ResumeInfo;
    addTasks(1, 6, C_PULL, "cut", [](int, R& info) {
        info.local_state = R::RI_ERROR;
        info.error = ProjectVardo::ERR_CONNECTION_LOST;
    });
    addTasks(1, 6, C_PUSH, "queued");
    addTasks(1, 6, C_PULL, "gaveup", [](int, R& info) {
        info.local_state = R::RI_ERROR;
        info.error = ProjectVardo::ERR_CONNECTION_LOST;
        info.given_up = true;
    });
    addTasks(1, 7, C_PULL, "other", [](int, R& info) {
        info.local_state = R::RI_ERROR;
        info.error = ProjectVardo::ERR_CONNECTION_LOST;
    });
    const QString login = "Waiting: logging in to the server again";
    const QString act = "Failed: Disconnected from the server. Please login again.";
    const QString given_up = act + " Retries stopped. Start the transfer to try again.";
    SimpleQueue view;
    auto statusOf = [&view](int row) { return view.entryAt(row)->progressStatus()->statusLabel()->toolTip(); };

    PendingLogins::set(6, true);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.listWidget()->count(), 4);
    QCOMPARE(statusOf(0), login);
    QCOMPARE(statusOf(1), login);
    QCOMPARE(statusOf(2), given_up);
    QCOMPARE(statusOf(3), act);  // another site's, with no login pending

    // The automatic login gave up (or the user took over): the user acts.
    PendingLogins::set(6, false);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(statusOf(0), act);
    QCOMPARE(statusOf(1), StrTable::LoadStr(StrTable::status_waiting));
    QCOMPARE(statusOf(2), given_up);
}

// The window thread never waits on the store: a refresh asks and returns
// while the read is held on the front's thread, the window goes on handling
// events, and the rows arrive once the read goes on.
void TransferViewsTest::refreshNeverWaitsOnABusyStore()
{
    addTasks(3, 1, C_PULL, "busy");
    SimpleQueue view;
    HeldFrontJobs held("page");
    view.reloadTasks();
    QTRY_VERIFY2_WITH_TIMEOUT(held.held() == 1, "the read never started", 10000);
    bool turned = false;
    QTimer::singleShot(0, &view, [&turned] { turned = true; });
    QTRY_VERIFY2_WITH_TIMEOUT(turned, "the window thread handled no event while the read was held", 10000);
    QVERIFY2(held.offWindowThread(), "the read ran on the window thread");
    QCOMPARE(view.listWidget()->count(), 0);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(view.listWidget()->count(), 3, 10000);
    QCOMPARE(entryNames(view), QStringList({"busy0.bin", "busy1.bin", "busy2.bin"}));
}

// Answers come back in the order asked, but a view paints none older than
// the one it shows: a late answer would put back rows already gone.
void TransferViewsTest::anAnswerOlderThanOnePaintedIsDropped()
{
    addTasks(3, 1, C_PULL, "real");
    SimpleQueue view;
    TaskFront* front = ClientCoreManager::getTaskFront();
    QObject watcher;
    int delivered = 0;
    // Connected after the view: each answer reaches the view first.
    connect(
        front, &TaskFront::sigPageRead, &watcher,
        [&view, &delivered](const TaskPageAnswer& answer) {
            if (answer.asker == reinterpret_cast<quintptr>(&view))
                ++delivered;
        },
        Qt::QueuedConnection);
    HeldFrontJobs held("page");
    const uint64_t asked = view.reloadTasks();
    QTRY_VERIFY2_WITH_TIMEOUT(held.held() == 1, "the read never started", 10000);
    // A later answer of the view is painted while the read is held.
    TaskPageAnswer later;
    later.asker = reinterpret_cast<quintptr>(&view);
    later.ticket = asked + 1;
    later.totals.total = 1;
    later.tasks = {TaskView::of(makeInfo(999, ResumeInfo::UA_NONE, ResumeInfo::RI_WAITING))};
    emit front->sigPageRead(later);
    QTRY_COMPARE_WITH_TIMEOUT(delivered, 1, 10000);
    QCOMPARE(view.listWidget()->count(), 1);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(delivered, 2, 10000);
    QCOMPARE(view.listWidget()->count(), 1);
    QCOMPARE(view.footer()->text(), QString("1 item(s)"));
}

void TransferViewsTest::simpleShowsFirstEightAndCountsAll()
{
    SimpleQueue view;
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.listWidget()->count(), 0);
    QCOMPARE(view.footer()->text(), QString("0 item(s)"));
    // An empty list says so rather than stay a blank area.
    QVERIFY(!view.emptyNote()->isHidden());
    QCOMPARE(view.emptyNote()->text(), QString("No transfers."));

    const std::vector<uint64_t> ids = addTasks(22, 1, C_PULL, "t");
    // Two tasks being aborted count for nothing.
    setTaskState(ids[0], ResumeInfo::RI_WAITING, ResumeInfo::UA_ABORT);
    setTaskState(ids[5], ResumeInfo::RI_WAITING, ResumeInfo::UA_ABORT);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(entryNames(view), QStringList({"t1.bin", "t2.bin", "t3.bin", "t4.bin", "t6.bin", "t7.bin", "t8.bin",
                                            "t9.bin"}));
    QCOMPARE(view.footer()->text(), QString("20 item(s)"));
    QVERIFY(view.emptyNote()->isHidden());
    // The refresh creates no widgets once the list has its rows.
    TaskEntry* first = view.entryAt(0);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(0), first);
}

void TransferViewsTest::simpleEntryTexts()
{
    addTasks(1, 1, C_PULL, "half", [](int, ResumeInfo& info) {
        info.total = 1 << 20;
        info.progress = 512 << 10;
    });
    addTasks(1, 1, C_PUSH, "empty", [](int, ResumeInfo& info) { info.total = 0; });
    addTasks(1, 1, C_PUSH, "dir", [](int, ResumeInfo& info) { info.path_from = ustring("/home/user/dir/"); });
    addTasks(1, 1, C_PULL, "run", [](int, ResumeInfo& info) {
        info.local_state = ResumeInfo::RI_RUNNING;
        info.update_time = 0;
    });
    SimpleQueue view;
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.listWidget()->count(), 4);
    TaskEntry* half = view.entryAt(0);
    QCOMPARE(half->descriptionLabel()->text(), QString("1 MB"));
    QVERIFY(half->toolTip().contains("half0.bin"));
    QVERIFY(half->toolTip().contains("Downloaded: 512 KB / 1 MB"));
    QVERIFY(view.entryAt(1)->toolTip().isEmpty());  // total 0
    QCOMPARE(view.entryAt(1)->descriptionLabel()->text(), QString("0 B"));
    QCOMPARE(view.entryAt(2)->nameLabel()->text(), QString());  // path ends in a separator
    QCOMPARE(view.entryAt(3)->descriptionLabel()->text(), QString());  // running without a record yet
    QVERIFY(view.entryAt(3)->progressStatus()->currentWidget() != view.entryAt(3)->progressStatus()->statusLabel());
}

void TransferViewsTest::simpleShrinkDropsRowsAndTheirSelection()
{
    const std::vector<uint64_t> ids = addTasks(8, 1, C_PUSH, "s");
    SimpleQueue view;
    view.resize(280, 430);
    view.show();
    QVERIFY(transfertest::reload(view));
    QSignalSpy buttons(GlobalConnecter::getInstance(), &GlobalConnecter::sigUpdateActionBarButton);
    view.listWidget()->item(1)->setSelected(true);
    view.listWidget()->item(6)->setSelected(true);
    for (size_t i = 3; i < ids.size(); ++i)
        ClientCoreManager::getCoreManager()->removeInfo(ids[i]);
    buttons.clear();
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.listWidget()->count(), 3);
    std::vector<uint64_t> selected;
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[1]}));
    // Summarised again for the one task left selected, out of three.
    QVERIFY(!buttons.isEmpty());
    QCOMPARE(lastButtons(buttons)[ActionBar::BA_CLEAR], true);
    QCOMPARE(lastButtons(buttons)[ActionBar::BA_MOVEUP], true);
}

void TransferViewsTest::simpleSelectionByRows()
{
    const std::vector<uint64_t> ids = addTasks(7, 1, C_PULL, "r");
    SimpleQueue view;
    QVERIFY(transfertest::reload(view));
    for (int row : {5, 1, 3})
        view.listWidget()->item(row)->setSelected(true);
    std::vector<uint64_t> selected{999};
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[1], ids[3], ids[5]}));
    view.setSelectedResumeIds({ids[1], ids[3]});
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[1], ids[3]}));
    // Out of row order the cursor stops at the first id.
    view.setSelectedResumeIds({ids[4], ids[2]});
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[4]}));
}

void TransferViewsTest::fullPagesAndShrinkingQueue()
{
    FullQueue view;
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view), QStringList());
    QCOMPARE(view.pagingBar()->footerLabels().size(), 1);
    QCOMPARE(view.pagingBar()->footerLabels()[0]->text(), QString("0 item(s)"));
    QVERIFY(view.table()->getTable()->rowCount() >= 1);  // one hidden row at least
    QVERIFY(!view.emptyNote()->isHidden());
    QCOMPARE(view.emptyNote()->text(), QString("No transfers."));

    const std::vector<uint64_t> ids = addTasks(250, 1, C_PULL, "p");
    view.pagingModel()->setNowPage(3);
    QVERIFY(transfertest::reload(view));
    QStringList page3 = visibleNames(view);
    QCOMPARE(page3.size(), 50);
    QCOMPARE(page3.first(), QString("p200.bin"));
    QCOMPARE(page3.last(), QString("p249.bin"));
    QCOMPARE(view.tasks().size(), size_t(50));
    QCOMPARE(view.pagingBar()->footerLabels()[0]->text(), QString("250 item(s)"));
    QVERIFY(view.emptyNote()->isHidden());
    QCOMPARE(view.pagingBar()->footerLabels().size(), 3);
    QCOMPARE(view.pagingBar()->footerLabels()[1]->text(), QString("Download 0 B/s"));

    for (size_t i = 150; i < ids.size(); ++i)
        ClientCoreManager::getCoreManager()->removeInfo(ids[i]);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.pagingModel()->nowPage(), 2);
    QStringList page2 = visibleNames(view);
    QCOMPARE(page2.size(), 50);
    QCOMPARE(page2.first(), QString("p100.bin"));
    QCOMPARE(page2.last(), QString("p149.bin"));
}

// Every title of a fixed column shows whole ("Time Remaining" was cut, and
// at 150 % again: the sections draw in the style sheet's font, not the
// header widget's).
void TransferViewsTest::fullHeaderTitlesFit_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("150 %") << 1.5;
}

void TransferViewsTest::fullHeaderTitlesFit()
{
    QFETCH(double, scale);
    vexotest::initLibrary(scale);
    struct ScaleBack {
        ~ScaleBack() { vexotest::initLibrary(1.0); }
    } scale_back;
    FullQueue view;
    view.resize(static_cast<int>(900 * scale), static_cast<int>(400 * scale));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView* header = view.table()->getHeader();
    // The sections' own font and left padding, as the style sheet gives
    // them at scale 1 (12 px, 6 px).
    QFont font = header->font();
    font.setPixelSize(qRound(12 * scale));
    const QFontMetrics metrics(font);
    const int padding = qRound(6 * scale);
    // The last column takes the spare width and the user may resize it.
    for (int column = 0; column < FullQueue::COL_REMOTE_PATH; ++column) {
        const QString title = view.table()->getTable()->horizontalHeaderItem(column)->text();
        QVERIFY2(header->sectionSize(column) >= metrics.horizontalAdvance(title) + padding + 2, qPrintable(title));
    }
    QVERIFY(vexotest::saveScreenshot(&view, QStringLiteral("transfer_full_header_%1").arg(scale * 100)));
}

void TransferViewsTest::fullColumnsByDirection()
{
    addTasks(1, 1, C_PULL, "down", [](int, ResumeInfo& info) {
        info.elapsed_time = 3723999;
        info.total = 2048;
    });
    addTasks(1, 1, C_PUSH, "up");
    FullQueue view;
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(table->columnCount(), int(FullQueue::COL_COUNT));
    QCOMPARE(table->item(0, FullQueue::COL_NAME)->text(), QString("down0.bin"));
    QCOMPARE(table->item(0, FullQueue::COL_SIZE)->text(), QString("2 KB"));
    QCOMPARE(table->item(0, FullQueue::COL_ELAPSED)->text(), QString("01:02:03"));
    QCOMPARE(table->item(0, FullQueue::COL_SPEED)->text(), QString("0 B/s"));
    QCOMPARE(table->item(0, FullQueue::COL_LOCAL_PATH)->text(), QString("/home/user/down0.bin"));
    QCOMPARE(table->item(0, FullQueue::COL_REMOTE_PATH)->text(), QString("/docs/down0.bin"));
    QCOMPARE(table->item(1, FullQueue::COL_NAME)->text(), QString("up0.bin"));
    QCOMPARE(table->item(1, FullQueue::COL_LOCAL_PATH)->text(), QString("/home/user/up0.bin"));
    QCOMPARE(table->item(1, FullQueue::COL_REMOTE_PATH)->text(), QString("/docs/up0.bin"));
    auto* down_icon = qobject_cast<QLabel*>(table->cellWidget(0, FullQueue::COL_DIRECTION));
    auto* up_icon = qobject_cast<QLabel*>(table->cellWidget(1, FullQueue::COL_DIRECTION));
    QVERIFY(down_icon && up_icon);
    QCOMPARE(down_icon->pixmap(Qt::ReturnByValue).toImage(), getGlobalImage("icon_download", 0).toImage());
    QCOMPARE(up_icon->pixmap(Qt::ReturnByValue).toImage(), getGlobalImage("icon_upload", 0).toImage());
    QVERIFY(qobject_cast<ProgressStatusWidget*>(table->cellWidget(0, FullQueue::COL_STATUS)));
    QCOMPARE(vexotest::missingNames(), QStringList());
}

void TransferViewsTest::fullSpeedAndRemainingCells()
{
    // As the store keeps them: the stretch its speed is measured over, read
    // 100 ms after the last growth.
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    store->setClockForTest(EngineClock(EngineClock::Source(), [] {
        return EngineClock::time_point(std::chrono::milliseconds(10100));
    }));
    const auto restore = qScopeGuard([store] { store->setClockForTest(EngineClock()); });
    const auto running = [](uint64_t progress, uint64_t base_progress, uint64_t moved, uint64_t base_time,
                            uint64_t total) {
        return [=](int, ResumeInfo& info) {
            info.local_state = ResumeInfo::RI_RUNNING;
            info.progress = progress;
            info.speed_base_progress = info.speed_next_progress = base_progress;
            info.speed_base_time = info.speed_next_time = base_time;
            info.moved_time = moved;
            info.update_time = 10000;
            info.total = total;
        };
    };
    addTasks(1, 1, C_PULL, "fast", running(3000000, 1000000, 10000, 9000, 10000000));
    addTasks(1, 1, C_PULL, "crawl", running(2, 1, 10000, 9000, 1ull << 40));
    addTasks(1, 1, C_PULL, "neverGrew", running(3000, 1000, 0, 9000, 9000));
    addTasks(1, 1, C_PULL, "stalled", running(3000, 1000, 5000, 4000, 9000));
    const std::vector<uint64_t> paused = addTasks(1, 1, C_PULL, "paused", running(3000000, 1000000, 10000, 9000,
                                                                                  10000000));
    setTaskState(paused.front(), ResumeInfo::RI_PAUSED, ResumeInfo::UA_NONE);
    FullQueue view;
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(table->item(0, FullQueue::COL_SPEED)->text(), QString("1.91 MB/s"));
    QCOMPARE(table->item(0, FullQueue::COL_REMAINING)->text(), QString("00:00:03"));
    // 1 B/s with 2^40 bytes to go: clamped to the int range, not wrapped.
    QCOMPARE(table->item(1, FullQueue::COL_SPEED)->text(), QString("1 B/s"));
    QCOMPARE(table->item(1, FullQueue::COL_REMAINING)->text(), QString("24855 day(s) 03:14:07"));
    // No time can be told without bytes moving: a dash, not a zero.
    for (int row : {2, 3, 4}) {
        QCOMPARE(table->item(row, FullQueue::COL_SPEED)->text(), QString("0 B/s"));
        QCOMPARE(table->item(row, FullQueue::COL_REMAINING)->text(), QString(QChar(0x2014)));
    }
}

// "195 KB/s", "Download 195 KB/s": the bytes per second a rate text shows.
double shownRate(const QString& text)
{
    static const QRegularExpression kRate(QStringLiteral("([0-9.,]+) (B|KB|MB|GB)/s"));
    const QRegularExpressionMatch match = kRate.match(text);
    if (!match.hasMatch())
        return -1;
    const QStringList units{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")};
    return QLocale().toDouble(match.captured(1)) * std::pow(1024.0, units.indexOf(match.captured(2)));
}

// A download held to 200 KB/s: its bytes come in small reads, and the
// engine tells the store at the first read of each second (so about once
// a second, unevenly), with now and then a record that moves nothing (the
// requests handed over). The window reads once a second, out of step with
// both. Row and footer show a figure near the limit at every read.
void TransferViewsTest::rateStaysNearALimitOverUnevenProgress()
{
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    std::atomic<uint64_t> wall_ms{1700000000000ull};
    store->setClockForTest(EngineClock(EngineClock::Source(), [&wall_ms] {
        return EngineClock::time_point(std::chrono::milliseconds(wall_ms.load()));
    }));
    const auto restore = qScopeGuard([store] { store->setClockForTest(EngineClock()); });
    const uint64_t id = addTasks(1, 1, C_PULL, "limited", [](int, ResumeInfo& info) {
        info.total = 1ull << 32;
    }).front();
    setTaskState(id, ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE);
    FullQueue view;
    view.resize(1000, 400);
    view.show();
    QTableWidget* table = view.table()->getTable();
    TaskLifecycle lifecycle(store);

    const double rate = 200 * 1024;
    // Reads of uneven size and spacing, 200 KB/s on average.
    const int read_ms[] = {70, 130, 90, 110, 40, 160, 100, 100, 60, 140};
    const uint64_t start = wall_ms;
    uint64_t progress = 0;
    uint64_t told_second = 0;
    uint64_t next_read = start;
    uint64_t next_poll = start + 370;
    int reads = 0;
    int polls = 0;
    QStringList seen;
    for (uint64_t now = start; now < start + 14000; now += 10) {
        wall_ms = now;
        if (now == next_read) {
            const int spacing = read_ms[reads++ % 10];
            progress += static_cast<uint64_t>(rate * spacing / 1000);
            next_read += static_cast<uint64_t>(spacing);
            if (now / 1000 != told_second) {
                told_second = now / 1000;
                QVERIFY(lifecycle.progressed(id, progress, TaskUpdate()));
            }
            if (reads % 17 == 0)
                lifecycle.handedOver({id});
        }
        if (now != next_poll)
            continue;
        next_poll += 1000;
        QVERIFY(transfertest::reload(view));
        const QString row = table->item(0, FullQueue::COL_SPEED)->text();
        const QString footer = view.pagingBar()->footerLabels().value(1)->text();
        seen << row + QStringLiteral(" | ") + footer;
        // The first seconds build the stretch the rate is measured over.
        if (now < start + 3000)
            continue;
        ++polls;
        for (const QString& text : {row, footer}) {
            const double shown = shownRate(text);
            QVERIFY2(shown >= rate * 0.75 && shown <= rate * 1.25,
                     qPrintable(QStringLiteral("read %1 s in: %2; reads so far: %3")
                                    .arg((now - start) / 1000.0)
                                    .arg(text, seen.join(QStringLiteral("; ")))));
        }
    }
    QCOMPARE(polls, 11);
    QVERIFY(vexotest::saveScreenshot(&view, QStringLiteral("transfer-rate-at-a-limit")));

    // Nothing moves for a while: both read 0.
    wall_ms = wall_ms + kResumeInfoSpeedHoldMs + 1000;
    QVERIFY(transfertest::reload(view));
    QCOMPARE(table->item(0, FullQueue::COL_SPEED)->text(), QString("0 B/s"));
    QVERIFY(view.pagingBar()->footerLabels().value(1)->text().endsWith(QStringLiteral(" 0 B/s")));
}

void TransferViewsTest::hostileNamesShowLiterally()
{
    const QStringList names = {"<b>bold<i>.txt", "a & b.txt", "100%1.txt", "two\nlines.txt",
                               QString(5000, QChar('x'))};
    for (const QString& name : names) {
        const std::string path = "/docs/" + name.toStdString();
        addTasks(1, 1, C_PULL, "h", [&path](int, ResumeInfo& info) { info.path_from = ustring(path); });
    }
    FullQueue full;
    QVERIFY(transfertest::reload(full));
    SimpleQueue simple;
    QVERIFY(transfertest::reload(simple));
    QTableWidget* table = full.table()->getTable();
    for (int row = 0; row < names.size(); ++row) {
        // A line break shows as its picture: the cell stays one line.
        QString shown = names[row];
        shown.replace(QChar('\n'), QChar(0x240A));
        QCOMPARE(table->item(row, FullQueue::COL_NAME)->text(), shown);
        const QString tip = table->item(row, FullQueue::COL_NAME)->toolTip();
        QVERIFY2(!tip.contains("<b>bold"), qPrintable(tip));
        TaskEntry* entry = simple.entryAt(row);
        QCOMPARE(entry->nameLabel()->textFormat(), Qt::PlainText);
        // Elided to the label: never wider than it.
        QVERIFY(entry->nameLabel()->fontMetrics().horizontalAdvance(entry->nameLabel()->text()) <=
                entry->nameLabel()->width());
        QVERIFY(!entry->toolTip().contains("<b>bold"));
    }
    QVERIFY(table->item(0, FullQueue::COL_NAME)->toolTip().contains("&lt;b&gt;"));
    QVERIFY(simple.entryAt(4)->nameLabel()->text().endsWith(QChar(0x2026)));
    QVERIFY(simple.entryAt(0)->nameLabel()->text().startsWith("<b>"));
}

void TransferViewsTest::simpleEntryKeepsEveryDigit()
{
    // A larger font than the entry was laid out for: the speed keeps its
    // digits (right-aligned, a clipped one would read as another number)
    // and the name gives up the room.
    TaskEntry entry;
    QFont large = entry.font();
    large.setPixelSize(22);
    entry.setFont(large);
    ResumeInfo info;
    info.command = C_PULL;
    info.path_from = ustring("/docs/a file with a rather long name.bin");
    info.local_state = ResumeInfo::RI_RUNNING;
    info.user_action = ResumeInfo::UA_NONE;
    info.progress = 125000000;
    info.update_time = 1000;
    info.speed = 125000000;
    info.total = 1ull << 40;
    const int line = entry.nameLabel()->width() + entry.descriptionLabel()->width();
    entry.setTask(TaskView::of(info));
    QLabel* speed = entry.descriptionLabel();
    QCOMPARE(speed->text(), getHumanReadableSize(125000000.0) + QStringLiteral("/s"));
    QVERIFY(speed->fontMetrics().horizontalAdvance(speed->text()) <= speed->width());
    QLabel* name = entry.nameLabel();
    QVERIFY(name->text().endsWith(QChar(0x2026)));
    QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->width());
    QCOMPARE(name->width() + speed->width(), line);
}

void TransferViewsTest::simpleRowsAddedWhileShownKeepTheIconWhole()
{
    // Rows made while the Task Manager shows are laid out as the list takes
    // them, before their task is set: the icon must not give its width to
    // the status line then (a row's icon showed cut to 9 of its 16 px).
    SimpleQueue view;
    view.resize(320, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    addTasks(2, 1, C_PUSH, "up");
    addTasks(2, 1, C_PULL, "down", [](int, ResumeInfo& info) { info.local_state = ResumeInfo::RI_RUNNING; });
    QVERIFY(transfertest::reload(view));
    auto expectWholeIcons = [&view](const char* when) {
        QCOMPARE(view.listWidget()->count(), 4);
        for (int row = 0; row < 4; ++row) {
            QLabel* icon = view.entryAt(row)->iconLabel();
            const QPixmap pixmap = icon->pixmap(Qt::ReturnByValue);
            QVERIFY(!pixmap.isNull());
            const int wanted = qRound(pixmap.width() / pixmap.devicePixelRatio());
            QVERIFY2(icon->width() == wanted, qPrintable(QStringLiteral("%1: row %2's icon is %3 px wide, its picture %4 px")
                                                              .arg(QLatin1String(when))
                                                              .arg(row)
                                                              .arg(icon->width())
                                                              .arg(wanted)));
            QCOMPARE(view.entryAt(row)->progressStatus()->x(), view.entryAt(0)->progressStatus()->x());
        }
    };
    // At once (what a screenshot or the next paint may catch) and once the
    // layouts have settled.
    expectWholeIcons("at once");
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    expectWholeIcons("settled");
    vexotest::saveScreenshot(&view, QStringLiteral("task_manager_rows_added_while_shown"));
}

void TransferViewsTest::siteFilterAndToolBar()
{
    for (SiteInfo info : {site(11, "alice", "nas"), site(12, "alice", "nas"), site(13, "bob", "other"),
                          site(14, "a@b", "nas")})
        SiteTableProbe::put(info);
    addTasks(2, 11, C_PULL, "a11-");
    addTasks(1, 12, C_PUSH, "a12-");
    addTasks(3, 13, C_PULL, "b13-");
    addTasks(1, 14, C_PULL, "x14-");

    TopToolBar bar;
    FullQueue view;  // asks the tool bar to fill its filter
    VexoComboBox* filter = bar.siteFilter();
    QCOMPARE(comboTexts(filter), QStringList({"All Transfers", "alice@nas", "bob@other", "a@b@nas"}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view).size(), 7);

    filter->setCurrentIndex(1);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.currentDomainUser(), QString("alice@nas"));
    QCOMPARE(visibleNames(view), QStringList({"a11-0.bin", "a11-1.bin", "a12-0.bin"}));
    QCOMPARE(view.pagingBar()->footerLabels()[0]->text(), QString("3 item(s)"));
    filter->setCurrentIndex(3);  // the user name holds "@" itself
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view), QStringList({"x14-0.bin"}));

    // bob logs out while his entry is chosen: the entry goes, all transfers show.
    filter->setCurrentIndex(2);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view).size(), 3);
    SiteTableProbe::remove(13);
    emit GlobalConnecter::getInstance()->sigRemoveSiteDone();
    QVERIFY(transfertest::reload(view));
    QCOMPARE(comboTexts(filter), QStringList({"All Transfers", "alice@nas", "a@b@nas"}));
    QCOMPARE(filter->currentIndex(), 0);
    QCOMPARE(visibleNames(view).size(), 7);

    // An entry whose site is gone lists every task.
    view.slotTopToolBarItemChanged("bob@other");
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view).size(), 7);

    // A new site's entry is added at the end, its text as the server gave it.
    const QString hostile = "<b>%1</b> & \n" + QString(5000, QChar('d'));
    SiteInfo odd = site(15, "carol", hostile);
    SiteTableProbe::put(odd);
    emit GlobalConnecter::getInstance()->sigAddSiteDone(15);
    QCOMPARE(comboTexts(filter), QStringList({"All Transfers", "alice@nas", "a@b@nas", "carol@" + hostile}));
    QCOMPARE(filter->width(), 208);  // fixed: a long name is cut, never widens the bar
    addTasks(1, 15, C_PUSH, "odd");
    filter->setCurrentIndex(3);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view), QStringList({"odd0.bin"}));
}

void TransferViewsTest::selectionFollowsTasksAcrossReloads()
{
    // A above B above C; B is selected; A finishes, so B moves up a row and C
    // into B's old row. The selection stays on B, and Clear aborts B, not C.
    const std::vector<uint64_t> ids = addTasks(3, 1, C_PULL, "abc");
    FullQueue view;
    view.show();
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    selectRows(table, {1});
    ClientCoreManager::getCoreManager()->removeInfo(ids[0]);
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>({0}));
    std::vector<uint64_t> selected;
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[1]}));

    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_CLEAR);
    ResumeInfo b, c;
    QVERIFY(ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(ids[1], b));
    QVERIFY(ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(ids[2], c));
    QCOMPARE(b.user_action, ResumeInfo::UA_ABORT);
    QCOMPARE(c.user_action, ResumeInfo::UA_NONE);
    // The aborted task left the listing and the selection.
    QVERIFY(transfertest::reload(view));
    QCOMPARE(visibleNames(view), QStringList({"abc2.bin"}));
    QCOMPARE(selectedRows(table), QList<int>());

    // The simple view keeps its selection the same way.
    const std::vector<uint64_t> more = addTasks(3, 1, C_PUSH, "def");
    SimpleQueue simple;
    QVERIFY(transfertest::reload(simple));
    simple.listWidget()->item(1)->setSelected(true);  // def0, under abc2
    ClientCoreManager::getCoreManager()->removeInfo(ids[2]);
    QVERIFY(transfertest::reload(simple));
    simple.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({more[0]}));
}

void TransferViewsTest::setSelectedMatchesInRowOrder()
{
    const std::vector<uint64_t> ids = addTasks(5, 1, C_PULL, "o");
    FullQueue view;
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    view.setSelectedResumeIds({ids[0], ids[1]});
    QCOMPARE(selectedRows(table), QList<int>({0, 1}));
    table->clearSelection();
    view.setSelectedResumeIds({ids[3], ids[1]});
    QCOMPARE(selectedRows(table), QList<int>({3}));
    // A selected hidden row beyond the tasks is not reported.
    selectRows(table, {1, 5});
    std::vector<uint64_t> selected;
    view.getSelectedResumeIds(selected);
    QCOMPARE(selected, std::vector<uint64_t>({ids[1]}));
}

void TransferViewsTest::buttonsFollowSelection()
{
    const std::vector<uint64_t> ids = addTasks(4, 1, C_PULL, "btn");
    setTaskState(ids[0], ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE);
    setTaskState(ids[1], ResumeInfo::RI_PAUSED, ResumeInfo::UA_NONE);
    setTaskState(ids[2], ResumeInfo::RI_WAITING, ResumeInfo::UA_ABORT);  // not listed
    FullQueue view;
    view.show();
    QSignalSpy buttons(GlobalConnecter::getInstance(), &GlobalConnecter::sigUpdateActionBarButton);
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(view.tasks().size(), size_t(3));

    struct Case {
        QList<int> rows;
        bool start, pause, clear, moves;
    };
    const Case cases[] = {
        {{}, false, false, false, false},
        {{0}, false, true, true, true},       // running
        {{1}, true, false, true, true},       // paused
        {{2}, true, true, true, true},        // waiting
        {{0, 1}, true, true, true, true},
        {{0, 1, 2}, true, true, true, false}, // the whole page
    };
    for (const Case& c : cases) {
        selectRows(table, c.rows);
        view.summarizeActionButtonStatus();
        std::map<int, bool> states = lastButtons(buttons);
        QCOMPARE(states.size(), size_t(ActionBar::BA_MAX));
        QCOMPARE(states[ActionBar::BA_START], c.start);
        QCOMPARE(states[ActionBar::BA_PAUSE], c.pause);
        QCOMPARE(states[ActionBar::BA_CLEAR], c.clear);
        for (int move = ActionBar::BA_MOVEUP; move <= ActionBar::BA_MOVETOBOTTOM; ++move)
            QCOMPARE(states[move], c.moves);
    }
}

void TransferViewsTest::movesReorderStoreAndKeepSelection()
{
    const std::vector<uint64_t> ids = addTasks(5, 1, C_PULL, "m");
    FullQueue view;
    view.show();
    QVERIFY(transfertest::reload(view));
    QTableWidget* table = view.table()->getTable();
    selectRows(table, {2, 4});
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVETOTOP);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[2], ids[4], ids[0], ids[1], ids[3]}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>({0, 1}));
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVEDOWN);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[0], ids[2], ids[4], ids[1], ids[3]}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>({1, 2}));
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVETOBOTTOM);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[0], ids[1], ids[3], ids[2], ids[4]}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>({3, 4}));
    // A block already at the edge stays.
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVEDOWN);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[0], ids[1], ids[3], ids[2], ids[4]}));
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVEUP);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[0], ids[1], ids[2], ids[4], ids[3]}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>({2, 3}));
    // Nothing selected: the store's order stays.
    table->clearSelection();
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_MOVETOTOP);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[0], ids[1], ids[2], ids[4], ids[3]}));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(selectedRows(table), QList<int>());
}

void TransferViewsTest::startPauseClearReachTheStore()
{
    const std::vector<uint64_t> ids = addTasks(3, 1, C_PUSH, "act");
    SimpleQueue view;
    view.show();
    QVERIFY(transfertest::reload(view));
    auto action = [](uint64_t id) {
        ResumeInfo info;
        return ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(id, info) ? int(info.user_action) : -1;
    };
    view.listWidget()->item(0)->setSelected(true);
    view.listWidget()->item(2)->setSelected(true);
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_PAUSE);
    QCOMPARE(action(ids[0]), int(ResumeInfo::UA_PAUSE));
    QCOMPARE(action(ids[1]), int(ResumeInfo::UA_NONE));
    QCOMPARE(action(ids[2]), int(ResumeInfo::UA_PAUSE));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(0)->progressStatus()->statusLabel()->text(), QString("Paused"));
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_START);
    QCOMPARE(action(ids[0]), int(ResumeInfo::UA_START));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(view.entryAt(2)->progressStatus()->statusLabel()->text(), QString("Waiting"));

    // A task that finished since the last reload is gone from the store:
    // the action brings nothing back.
    ClientCoreManager::getCoreManager()->removeInfo(ids[0]);
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_START);
    QCOMPARE(action(ids[0]), -1);
    QCOMPARE(storedIds(), std::vector<uint64_t>({ids[1], ids[2]}));

    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_CLEAR);
    QCOMPARE(action(ids[2]), int(ResumeInfo::UA_ABORT));
    QVERIFY(transfertest::reload(view));
    QCOMPARE(entryNames(view), QStringList({"act1.bin"}));
    QCOMPARE(view.footer()->text(), QString("1 item(s)"));
}

void TransferViewsTest::hiddenViewIgnoresButtons()
{
    const std::vector<uint64_t> ids = addTasks(2, 1, C_PULL, "hid");
    SimpleQueue shown;
    FullQueue hidden;  // built, never shown
    shown.show();
    QVERIFY(transfertest::reload(hidden));
    hidden.setSelectedResumeIds({ids[0]});
    emit GlobalConnecter::getInstance()->sigTransferActionButtonClicked(ActionBar::BA_PAUSE);
    ResumeInfo info;
    QVERIFY(ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(ids[0], info));
    QCOMPARE(info.user_action, ResumeInfo::UA_NONE);
}

void TransferViewsTest::actionBarShowsMapAndReportsClicks()
{
    ActionBar bar;
    bar.show();
    bar.slotUpdateActionBarButton({{ActionBar::BA_START, true}, {ActionBar::BA_CLEAR, true}, {ActionBar::BA_PAUSE, false}});
    for (int i = 0; i < ActionBar::BA_MAX; ++i)
        QCOMPARE(bar.button(i)->isEnabled(), i == ActionBar::BA_START || i == ActionBar::BA_CLEAR);
    QSignalSpy clicks(GlobalConnecter::getInstance(), &GlobalConnecter::sigTransferActionButtonClicked);
    QTest::mouseClick(bar.button(ActionBar::BA_CLEAR), Qt::LeftButton);
    QTest::mouseClick(bar.button(ActionBar::BA_PAUSE), Qt::LeftButton);  // disabled
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks[0].at(0).toInt(), int(ActionBar::BA_CLEAR));
}

void TransferViewsTest::modeButtonFlips()
{
    TopToolBar bar;
    bar.show();
    QSignalSpy modes(&bar, &TopToolBar::sigModeChanged);
    QVERIFY(!bar.siteFilter()->isVisible());
    QTest::mouseClick(bar.windowButton(), Qt::LeftButton);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes[0].at(0).toBool(), true);
    QVERIFY(bar.siteFilter()->isVisible());
    QVERIFY(bar.isFullMode());
    QTest::mouseClick(bar.windowButton(), Qt::LeftButton);
    QCOMPARE(modes[1].at(0).toBool(), false);
    QVERIFY(!bar.siteFilter()->isVisible());
}

// The Task Manager as a user sees it: a paused download part of the way
// keeps its bar and says it is paused, and an upload the server's restart
// sent back to byte 0 says so beside its bar, in the simple and the full
// view. Pictures by language and scale (QM_TEST_LANGUAGE, QT_SCALE_FACTOR).
void TransferViewsTest::pausedAndStartedAgainRowsInTheWindow()
{
    const std::vector<uint64_t> paused = addTasks(1, 1, C_PULL, "holiday-video", [](int, ResumeInfo& info) {
        info.total = 58'000'000;
        info.progress = 30'474'240;
    });
    setTaskState(paused.front(), ResumeInfo::RI_PAUSED, ResumeInfo::UA_NONE);
    const std::vector<uint64_t> again = addTasks(1, 1, C_PUSH, "photos", [](int, ResumeInfo& info) {
        info.total = 20'000'000;
        info.progress = 4'000'000;
        info.started_again = true;
    });
    setTaskState(again.front(), ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE);
    addTasks(1, 1, C_PULL, "waiting");

    const QString language = qEnvironmentVariable("QM_TEST_LANGUAGE", QStringLiteral("enu"));
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QString run = language + QLatin1Char('_') + QString::number(qRound(scale * 100));
    const QString paused_text = StrTable::LoadStr(StrTable::status_paused);
    const QString again_text = StrTable::LoadStr(StrTable::status_started_again);
    QVERIFY(!again_text.isEmpty());
    if (language == QLatin1String("deu"))
        QCOMPARE(again_text, QString::fromUtf8("neu begonnen: der Server wurde neu gestartet"));

    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto check = [&](ProgressStatusWidget* paused_cell, ProgressStatusWidget* again_cell, const char* view) {
        QVERIFY2(paused_cell && again_cell, view);
        QVERIFY2(paused_cell->progressBar()->isVisible(), view);
        QCOMPARE(paused_cell->progressBar()->value(), queue_rules::progressBarValue(30'474'240, 58'000'000));
        QVERIFY2(paused_cell->barNote()->isVisible(), view);
        QCOMPARE(paused_cell->barNote()->toolTip(), paused_text);
        QVERIFY2(again_cell->progressBar()->isVisible(), view);
        QVERIFY2(again_cell->barNote()->isVisible(), view);
        QCOMPARE(again_cell->barNote()->toolTip(), again_text);
        // Cut where the cell is narrow, the note keeps its start.
        const QString shown = again_cell->barNote()->text();
        QVERIFY2(again_text.startsWith(shown.left(qMax(0, shown.size() - 1))), qPrintable(shown));
        // Each note is whole in its label and the bar lies beside or under
        // it: the bar's own minimum width must not push it over the note,
        // cutting the words mid-letter in a narrow cell.
        for (ProgressStatusWidget* cell : {paused_cell, again_cell}) {
            const QLabel* note = cell->barNote();
            const int drawn = note->fontMetrics().horizontalAdvance(note->text());
            QVERIFY2(drawn <= note->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: \"%2\" is %3 px wide in a label of %4 px")
                                    .arg(view, note->text())
                                    .arg(drawn)
                                    .arg(note->contentsRect().width())));
            QVERIFY2(!note->geometry().intersects(cell->progressBar()->geometry()),
                     qPrintable(QStringLiteral("%1: the note (%2) and the bar (%3) overlap in a cell of %4 px")
                                    .arg(view)
                                    .arg(QString::number(note->geometry().x()) + "+" +
                                         QString::number(note->geometry().width()))
                                    .arg(QString::number(cell->progressBar()->geometry().x()) + "+" +
                                         QString::number(cell->progressBar()->geometry().width()))
                                    .arg(cell->width())));
        }
    };
    QVERIFY(transfertest::reload(*page.simpleQueue()));
    QTRY_COMPARE(page.simpleQueue()->listWidget()->count(), 3);
    check(page.simpleQueue()->entryAt(0)->progressStatus(), page.simpleQueue()->entryAt(1)->progressStatus(),
          "simple");
    QVERIFY(vexotest::saveScreenshot(&page, "task_manager_paused_and_started_again_" + run));

    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QTRY_VERIFY(page.topToolBar()->isFullMode());
    QVERIFY(transfertest::reload(*page.fullQueue()));
    QTableWidget* table = page.fullQueue()->table()->getTable();
    check(qobject_cast<ProgressStatusWidget*>(table->cellWidget(0, FullQueue::COL_STATUS)),
          qobject_cast<ProgressStatusWidget*>(table->cellWidget(1, FullQueue::COL_STATUS)), "full");
    QVERIFY(vexotest::saveScreenshot(&page, "task_manager_full_paused_and_started_again_" + run));
}

// Each waiting or failed row shows the start of its reason whole, as
// painted, in the simple and the full view: the notes above their bars
// where they would be cut beside them, the status column as wide as the
// language's reasons need. Remaining time shows a dash where none can be
// told. Pictures by language and scale (QM_TEST_LANGUAGE, QT_SCALE_FACTOR).
void TransferViewsTest::waitingAndFailedRowsShowTheirReasonInTheWindow()
{
    // The offscreen screen (800 px) is narrower than the full window: the
    // reasons_ entries run this case on a 1366x768 X screen instead.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qInfo("the reasons of rows are looked at on X by the reasons_ entries");
        return;
    }
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    const auto part_of_the_way = [](int, ResumeInfo& info) {
        info.total = 20'000'000;
        info.progress = 7'000'000;
    };
    addTasks(1, 4, C_PULL, "held-part-way", part_of_the_way);
    addTasks(1, 5, C_PUSH, "connecting");
    addTasks(1, 6, C_PULL, "new-session");
    store->setPeerWait(4, PeerWait::UNREACHABLE);
    store->setPeerWait(5, PeerWait::CONNECTING);
    store->setPeerWait(6, PeerWait::NEW_SESSION);
    store->setPeerWait(8, PeerWait::LINK_BREAKS);
    const uint64_t again = addTasks(1, 1, C_PUSH, "begun-again", [](int, ResumeInfo& info) {
                               info.total = 20'000'000;
                               info.progress = 4'000'000;
                               info.started_again = true;
                           }).front();
    setTaskState(again, ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE);
    const uint64_t full = addTasks(1, 1, C_PULL, "disk-full").front();
    setTaskState(full, ResumeInfo::RI_ERROR, ResumeInfo::UA_NONE, ProjectVardo::ERR_LOCAL_DISKFULL);
    const uint64_t lost = addTasks(1, 1, C_PULL, "lost").front();
    setTaskState(lost, ResumeInfo::RI_ERROR, ResumeInfo::UA_NONE, ProjectVardo::ERR_CONNECTION_LOST);
    // Cut off from a site whose pane logs in again by itself.
    const uint64_t relogin = addTasks(1, 7, C_PULL, "logging-in-again").front();
    setTaskState(relogin, ResumeInfo::RI_ERROR, ResumeInfo::UA_NONE, ProjectVardo::ERR_CONNECTION_LOST);
    PendingLogins::set(7, true);
    const auto login_over = qScopeGuard([] { PendingLogins::set(7, false); });
    const uint64_t from_start = addTasks(1, 1, C_PULL, "paused-from-start", [](int, ResumeInfo& info) {
                                    info.started_again = true;
                                }).front();
    setTaskState(from_start, ResumeInfo::RI_PAUSED, ResumeInfo::UA_NONE);
    // Past the simple view's rows: shown by the full view only.
    addTasks(1, 8, C_PUSH, "link-breaks");
    store->setPeerWait(8, PeerWait::LINK_BREAKS);
    const QStringList expected = {
        StrTable::LoadStr(StrTable::status_waiting_unreachable),
        StrTable::LoadStr(StrTable::status_waiting_connecting),
        StrTable::LoadStr(StrTable::status_waiting_new_session),
        StrTable::LoadStr(StrTable::status_started_again),
        ProgressStatusWidget::getErrorString(ProjectVardo::ERR_LOCAL_DISKFULL),
        ProgressStatusWidget::getErrorString(ProjectVardo::ERR_CONNECTION_LOST),
        StrTable::LoadStr(StrTable::status_waiting_login),
        StrTable::LoadStr(StrTable::status_paused_from_start),
        StrTable::LoadStr(StrTable::status_waiting_link_breaks),
    };
    const int simple_rows = std::min<int>(expected.size(), queue_rules::kSimpleRows);

    const QString language = qEnvironmentVariable("QM_TEST_LANGUAGE", QStringLiteral("enu"));
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QString run = language + QLatin1Char('_') + QString::number(qRound(scale * 100));
    if (language == QLatin1String("deu")) {
        QCOMPARE(ProgressStatusWidget::readableHead(expected.at(1)), QString::fromUtf8("Wartend: Verbindung"));
        QCOMPARE(ProgressStatusWidget::readableHead(expected.at(3)), QString::fromUtf8("neu begonnen: der Server"));
        QCOMPARE(ProgressStatusWidget::readableHead(expected.at(5)), QString::fromUtf8("Fehlgeschlagen: Die Verbindung"));
    }

    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // What the row paints: the text page's label, or the note by the bar.
    auto check = [&](ProgressStatusWidget* cell, const QString& whole, const QString& where) {
        QVERIFY2(cell, qPrintable(where));
        const bool bar = cell->currentWidget() != cell->statusLabel();
        const QLabel* label = bar ? cell->barNote() : cell->statusLabel();
        const QString shown = label->text();
        const QString head = ProgressStatusWidget::readableHead(whole);
        const QString said = QStringLiteral("%1: \"%2\" shown of \"%3\"").arg(where, shown, whole);
        QVERIFY2(label->isVisible(), qPrintable(said));
        QCOMPARE(bar ? label->toolTip().section(QLatin1Char('\n'), 0, 0) : label->toolTip(), whole);
        // The head whole, then the rest as far as it goes.
        QVERIFY2(shown.startsWith(head), qPrintable(said));
        const int drawn = label->fontMetrics().horizontalAdvance(shown);
        QVERIFY2(drawn <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1: %2 px in a label of %3 px").arg(said).arg(drawn).arg(
                     label->contentsRect().width())));
        // Inside its cell, and the bar beside or under it covers no letter.
        const QRect in_cell = label->geometry().translated(label->parentWidget()->mapTo(cell, QPoint()));
        QVERIFY2(cell->rect().contains(in_cell), qPrintable(said));
        if (bar)
            QVERIFY2(!label->geometry().intersects(cell->progressBar()->geometry()), qPrintable(said));
        // A note that would be cut beside the bar's least width goes above
        // the bar where the cell has the height, and takes the whole width.
        const int beside = cell->width() - 32 - 6;
        const bool room_above = cell->height() >= label->fontMetrics().height() + 2 + cell->progressBar()->height();
        if (bar && room_above && label->fontMetrics().horizontalAdvance(whole) + 1 > beside) {
            QVERIFY2(label->geometry().bottom() < cell->progressBar()->geometry().top(), qPrintable(said));
            QVERIFY2(label->width() > beside, qPrintable(said));
        }
    };

    QVERIFY(transfertest::reload(*page.simpleQueue()));
    QTRY_COMPARE(page.simpleQueue()->listWidget()->count(), simple_rows);
    for (int row = 0; row < simple_rows; ++row)
        check(page.simpleQueue()->entryAt(row)->progressStatus(), expected.at(row),
              QStringLiteral("simple row %1").arg(row));
    QVERIFY(vexotest::saveScreenshot(&page, "task_manager_reasons_" + run));

    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QTRY_VERIFY(page.topToolBar()->isFullMode());
    QVERIFY(transfertest::reload(*page.fullQueue()));
    QTableWidget* table = page.fullQueue()->table()->getTable();
    // Every column lies in the view whole: nothing to scroll to.
    const int last = FullQueue::COL_COUNT - 1;
    QVERIFY2(table->columnViewportPosition(last) + table->columnWidth(last) <= table->viewport()->width(),
             qPrintable(QStringLiteral("the columns end at %1 in a view of %2 px")
                            .arg(table->columnViewportPosition(last) + table->columnWidth(last))
                            .arg(table->viewport()->width())));
    for (int row = 0; row < expected.size(); ++row) {
        check(qobject_cast<ProgressStatusWidget*>(table->cellWidget(row, FullQueue::COL_STATUS)), expected.at(row),
              QStringLiteral("full row %1").arg(row));
        // No task here moves bytes: no time can be told.
        QCOMPARE(table->item(row, FullQueue::COL_REMAINING)->text(), QString(QChar(0x2014)));
    }
    QVERIFY(vexotest::saveScreenshot(&page, "task_manager_full_reasons_" + run));
    for (uint64_t peer : {4, 5, 6, 8})
        store->setPeerWait(peer, PeerWait::NONE);
}

QTEST_MAIN(TransferViewsTest)
#include "transfer_views_test.moc"
