// The main window in whole sessions: logins through the real login window
// against the test file server over TLS, the real peer monitor and engine,
// tabs, reconnects, warning sheets from real failures, closing, drags out
// and the tool windows.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QPainter>
#include <QDesktopWidget>
#include <QToolTip>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "about-window.h"
#include "central-widget.h"
#include "certificate-chain-dialog.h"
#include "support/certificates.h"
#include "support/wait_until.h"
#include "core-timing.h"
#include "dnd_manager.h"
#include "file_manager.h"
#include "shellext_env.h"
#include "client-core-manager.h"
#include "connection-widget.h"
#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "connection-list-widget.h"
#include "global-setting-page.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "log-page.h"
#include "login-utils.h"
#include "login-widget.h"
#include "mainwindow_session_fixture.h"
#include "login_settings_support.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "queue-page.h"
#include "site-info-manager.h"
#include "site-widget.h"
#include "str_table.h"
#include "simple-queue.h"
#include "task-entry.h"
#include "site-detail-widget.h"
#include "site-table-widget.h"
#include "support/digest.h"
#include "support/site_rows.h"
#include "system-db.h"
#include "tab-button.h"
#include "transfer-button.h"
#include "tool_tip.h"
#include "tmp_name_gen.h"
#include "support/temp_dir.h"
#include "ui_path_manager.h"
#include "user-action-cache.h"
#include "vexo_button.h"
#include "vexo_icon_button.h"
#include "vexo_message_sheet.h"
#include "vexo_paging_bar.h"
#include "vexo_sheet.h"
#include "vexoqelt_test_support.h"
#include "support/site_folders.h"
#include "support/site_passwords_probe.h"

namespace fs = std::filesystem;

using namespace mwtest;

TEST_F(MainWindowSession, LoginsMakeSelectedTabsAndClosingThemSelectsNeighbours)
{
    QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSite);
    const uint64_t first = LoginAs("alice", "secret");
    ASSERT_NE(first, 0u);
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(SitePasswordsProbe::ofSite(first), "secret");
    const TabPage tab = Central()->tabPages().at(0);
    EXPECT_EQ(tab.peer_id, first);
    EXPECT_TRUE(tab.btn->isSelected());
    EXPECT_EQ(Central()->pagesContainer()->currentWidget(), tab.page);
    // A typed address has no display name: the tab shows user@host:port.
    EXPECT_EQ(tab.btn->name(), QString("alice@localhost:%1").arg(m_control_port));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == tab.page || tab.page->hasFocus(); },
                          qm_test::scaledMs(5000)))
        << "the tab's page never took the focus";
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("set_udp") == 1; }));
    vexotest::saveScreenshot(Window(), "mainwindow_one_tab");

    const uint64_t second = LoginAs("alice", "secret");
    const uint64_t third = LoginAs("alice", "secret");
    ASSERT_EQ(Tabs(), 3);
    ASSERT_EQ(Central()->tabPages().at(1).peer_id, second);
    ASSERT_EQ(Central()->tabPages().at(2).peer_id, third);
    EXPECT_TRUE(Central()->tabPages().at(2).btn->isSelected());
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("set_udp") == 3; }));
    vexotest::saveScreenshot(Window(), "mainwindow_three_tabs");

    // The middle one: the tab that moves into its place is selected. The
    // click's later receivers still see the tab: it goes once they are done.
    TabButton* middle = Central()->tabPages().at(1).btn;
    bool seen_after = false;
    QObject::connect(middle, &TabButton::sigCloseButtonClicked, middle,
                     [middle, &seen_after] { seen_after = middle->name().startsWith("alice@"); });
    QTest::mouseClick(middle->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(seen_after);
    ASSERT_EQ(Tabs(), 2);
    EXPECT_EQ(Central()->tabPages().at(1).peer_id, third);
    EXPECT_TRUE(Central()->tabPages().at(1).btn->isSelected());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<uint64_t>(), second);
    // The rightmost: its left neighbour.
    QTest::mouseClick(Central()->tabPages().at(1).btn->closeButton(), Qt::LeftButton);
    ASSERT_EQ(Tabs(), 1);
    EXPECT_TRUE(Central()->tabPages().at(0).btn->isSelected());
    EXPECT_EQ(Central()->pagesContainer()->currentWidget(), Central()->tabPages().at(0).page);
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") >= 2; }));

    // The only one: the Task Manager and the main window hide, a login window comes.
    QTest::mouseClick(Central()->transferButton(), Qt::LeftButton);
    ASSERT_NE(Central()->queuePage(), nullptr);
    QPointer<LoginWidget> old_login = m_windows->loginHost().loginWindow();
    QTest::mouseClick(Central()->tabPages().at(0).btn->closeButton(), Qt::LeftButton);
    EXPECT_EQ(Tabs(), 0);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_FALSE(Central()->queuePage()->isVisible());
    ASSERT_NE(m_windows->loginHost().loginWindow(), nullptr);
    EXPECT_NE(m_windows->loginHost().loginWindow(), old_login.data());
    EXPECT_TRUE(m_windows->loginHost().loginWindow()->isVisible());
    EXPECT_EQ(m_windows->loginHost().loginWindow()->size(), QSize(440, 338));
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") >= 3; }));
    EXPECT_TRUE(m_responder.seen.isEmpty()) << "no transfer task: no question";
    // Logged out: the core keeps no password of the closed sites.
    EXPECT_TRUE(WaitUntil([&] {
        return SitePasswordsProbe::ofSite(first).isEmpty() && SitePasswordsProbe::ofSite(second).isEmpty() &&
               SitePasswordsProbe::ofSite(third).isEmpty();
    })) << "a closed site's password is still kept";
}

TEST_F(MainWindowSession, FailedLoginMakesNoTabButIsAnswered)
{
    QSignalSpy added(GlobalConnecter::getInstance(), &GlobalConnecter::sigAddSiteDone);
    const uint64_t peer = LoginAs("alice", "wrong");
    ASSERT_NE(peer, 0u);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(Tabs(), 0);
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(Server().RequestCount("set_udp"), 0);
    ASSERT_EQ(m_responder.seen.size(), 1);  // the login window shows the error
}

// A login that ends after its tab was closed: the site is gone from the
// table, and the window that asked still gets its answer.
TEST_F(MainWindowSession, LoginDoneForAnUnknownPeerMakesNoTab)
{
    QSignalSpy added(GlobalConnecter::getInstance(), &GlobalConnecter::sigAddSiteDone);
    emit GlobalConnecter::getInstance()->sigConnectSiteDone(987654);
    ASSERT_TRUE(WaitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(added.at(0).at(0).value<uint64_t>(), 987654u);
    EXPECT_EQ(Tabs(), 0);
    EXPECT_FALSE(Window()->isVisible());
}

// A connect or reconnect that ends just after the user closed its tab,
// while the core's own thread has not forgotten the site yet: the tab stays
// closed.
TEST_F(MainWindowSession, ConnectDoneAfterItsTabClosedMakesNoTab)
{
    const uint64_t first = LoginAs("alice", "secret");
    const uint64_t second = LoginAs("alice", "secret");
    ASSERT_NE(first, 0u);
    ASSERT_EQ(Tabs(), 2);
    QTest::mouseClick(Central()->tabPages().at(0).btn->closeButton(), Qt::LeftButton);
    ASSERT_EQ(Tabs(), 1);
    // The site is normally still in the table here (the close waits for the
    // server's answer): that is the case this looks at.
    emit GlobalConnecter::getInstance()->sigConnectSiteDone(first);
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(Central()->tabPages().at(0).peer_id, second);
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") >= 1; })) << "the close never reached the server";
    EXPECT_EQ(Tabs(), 1);
}

// A lost site is looked for often and given up on quickly, for this suite only.
class MainWindowReconnect : public QuickLossSession {
};

TEST_F(MainWindowReconnect, ServerStoppedMarksTheTabAndALoginAgainReattachesIt)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const TabPage tab = Central()->tabPages().at(0);
    // The disconnected sheet stays up: the only login again is the one
    // below, none left in flight for the next test's window to meet.
    m_responder.answer = [](const SheetRequest& request) {
        return request.type == VexoMessageSheet::Confirming ? 0 : int(QMessageBox::Ok);
    };
    StopServer();
    ASSERT_TRUE(WaitUntil([&] { return tab.btn->isDisconnected(); }));
    EXPECT_FALSE(tab.btn->certificateButton()->isVisible());
    vexotest::saveScreenshot(Window(), "mainwindow_disconnected_tab");

    // Back on the same ports; the pane logs in again as itself.
    m_port_hold.release();
    test_server::ServerConfig config = m_config;
    config.port = m_control_port;
    m_control.reset(new test_server::ControlServer(config));
    std::string error;
    ASSERT_EQ(m_control->Start(error), 0) << error;
    m_data.reset(new test_server::DataServer(config.shares));
    ASSERT_EQ(m_data->Start(m_data_port, config.key_path, config.cert_path, error), 0) << error;
    QSignalSpy added(GlobalConnecter::getInstance(), &GlobalConnecter::sigAddSiteDone);
    tab.page->reconnectSite();
    ASSERT_TRUE(WaitUntil([&] { return !tab.btn->isDisconnected(); }));
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(Central()->tabPages().at(0).peer_id, peer);
    EXPECT_EQ(added.count(), 0);
    EXPECT_TRUE(tab.btn->certificateButton()->isVisible());
}

// The pane's own "Close" on its disconnected sheet: the pane goes while its
// button is still in its click, which must not touch freed memory.
TEST_F(MainWindowReconnect, ClosingFromTheDisconnectedSheetRemovesTheTab)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    QPointer<SiteWidget> pane = Central()->tabPages().at(0).page;
    QPointer<TabButton> tab = Central()->tabPages().at(0).btn;
    m_responder.answer = [](const SheetRequest& request) {
        for (const auto& button : request.buttons)
            if (button.first == QMessageBox::Discard && button.second == T(StrTable::button_close))
                return int(QMessageBox::Discard);
        return int(QMessageBox::Ok);
    };
    QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSite);
    // A later receiver of the pane's own signal still finds the pane.
    uint64_t seen_after = 0;
    SiteWidget* raw = pane.data();
    QObject::connect(raw, &SiteWidget::sigCloseSite, raw, [raw, &seen_after] { seen_after = raw->peerId(); });
    StopServer();
    ASSERT_TRUE(WaitUntil([&] { return Tabs() == 0; }))
        << "pane state " << (pane ? pane->reconnectingState() : -1) << ", disconnected sheet "
        << (pane && pane->disconnectedSheet() && pane->disconnectedSheet()->isVisible()) << ", connecting sheet "
        << (pane && pane->connectingSheet() && pane->connectingSheet()->isVisible()) << ", sheets answered "
        << m_responder.seen.size() << (m_responder.seen.isEmpty() ? "" : ", last: ")
        << (m_responder.seen.isEmpty() ? std::string() : m_responder.seen.last().text.toStdString());
    EXPECT_EQ(seen_after, peer);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<uint64_t>(), peer);
    ASSERT_TRUE(WaitUntil([&] { return pane.isNull() && tab.isNull(); }));
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(MainWindowSession, FailedOperationsQueueWarningSheetsInArrivalOrder)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(qm_test::writeFile(m_dir.file("ro") + "/<img src=x>", "x"));
    ASSERT_TRUE(qm_test::writeFile(m_dir.file("ro") + "/a&b", "x"));
    ASSERT_TRUE(qm_test::writeFile(Docs("/x.txt"), "x"));
    ASSERT_TRUE(qm_test::writeFile(Docs("/y.txt"), "y"));

    // The first sheet stays open until the other failures have queued
    // behind it; every later one is answered at once.
    int pending_while_open = -1;
    m_responder.answer = [&](const SheetRequest& request) {
        if (m_responder.seen.size() > 1)
            return int(QMessageBox::Ok);
        QPointer<VexoSheet> sheet = request.sheet;
        auto* poll = new QTimer;
        // Open for a few seconds at most: failures that never queue end the
        // wait with what is there, not a hang.
        QElapsedTimer open_for;
        open_for.start();
        QObject::connect(poll, &QTimer::timeout, [this, poll, sheet, open_for, &pending_while_open] {
            if (Window()->pendingErrors().size() < 2 && open_for.elapsed() < qm_test::scaledMs(10000))
                return;
            pending_while_open = Window()->pendingErrors().size();
            vexotest::saveScreenshot(Window(), "mainwindow_error_sheet");
            poll->deleteLater();
            if (sheet)
                sheet->done(QMessageBox::Ok);
        });
        poll->start(20);
        return 0;
    };
    QSignalSpy update(GlobalConnecter::getInstance(), &GlobalConnecter::sigHandleEventDoneUpdateUI);
    EventGenerator generator;
    const QString hostile = QStringLiteral("<i>a&b</i>");
    QMap<uint32_t, QString> expected;
    Event e1;
    // The server refuses the read-only share before it looks for the item.
    ASSERT_EQ(generator.createEventFromRename(e1, peer, Selection(peer, "/ro", {hostile}),
                                              qm_test::locationAt(QString::number(peer) + ":/ro/z")),
              0);
    Event e2;
    ASSERT_EQ(generator.createEventFromRename(e2, peer, Selection(peer, "/docs", {"x.txt"}),
                                              qm_test::locationAt(QString::number(peer) + ":/docs/y.txt")),
              0);
    Event e3;
    ASSERT_EQ(generator.createEventFromRemove(e3, peer, Selection(peer, "/ro", {"<img src=x>", "a&b"})), 0);
    Event list;
    ASSERT_EQ(generator.createEventFromList(list, peer, qm_test::folderAt(QString::number(peer) + ":/docs/missing")),
              0);
    expected[Push(e1)] = T(StrTable::error_rename_permission).arg(hostile, QStringLiteral("z")).toHtmlEscaped();
    expected[Push(e2)] = T(StrTable::error_rename_target_exists).arg(QStringLiteral("x.txt"), QStringLiteral("y.txt"));
    expected[Push(e3)] = T(StrTable::error_remove_permission).arg(QStringLiteral("<img src=x>, a&b")).toHtmlEscaped();
    const uint32_t list_id = Push(list);

    ASSERT_TRUE(WaitUntil([&] { return m_responder.seen.size() == 3 && m_done_errors.contains(list_id); }));
    // A failed listing: no sheet, but the panes hear of it.
    EXPECT_TRUE(update.contains(QList<QVariant>{QVariant::fromValue(list_id)}));
    EXPECT_EQ(pending_while_open, 2);
    EXPECT_NE(m_done_errors.value(list_id), 0);
    // The sheets follow the order in which the failures arrived (the
    // fixture's spy hears them before the window does).
    QStringList arrival;
    for (const QList<QVariant>& args : *m_done_spy)
        if (expected.contains(args.at(0).toUInt()))
            arrival << expected.value(args.at(0).toUInt());
    // Each sentence, then on a line of its own the reason the server gave.
    const QString said = QStringLiteral("<br>") + T(StrTable::error_server_reason).arg(QString());
    QStringList shown;
    for (const lstest::SeenSheet& sheet : m_responder.seen) {
        EXPECT_EQ(sheet.type, int(VexoMessageSheet::Warning));
        const int reason_at = sheet.text.indexOf(said);
        EXPECT_GT(reason_at, 0) << sheet.text.toStdString();
        EXPECT_GT(sheet.text.size(), reason_at + said.size()) << "an empty reason";
        shown << sheet.text.left(reason_at);
    }
    EXPECT_EQ(shown, arrival);
    // The real refusals' own words.
    EXPECT_TRUE(m_responder.seen.at(0).text.endsWith(said + QStringLiteral("permission denied on share ro")) ||
                m_responder.seen.at(1).text.endsWith(said + QStringLiteral("permission denied on share ro")))
        << m_responder.seen.at(0).text.toStdString();
    EXPECT_TRUE(Window()->pendingErrors().isEmpty());
}

TEST_F(MainWindowSession, ServerErrorFaultsGiveTheirOwnTexts)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(qm_test::writeFile(Docs("/x.txt"), "x"));
    fs::create_directories(Docs("/dst"));
    const struct {
        const char* action;
        uint32_t code;
        int text;
    } rows[] = {
        {"copy", 28674, StrTable::error_copy_diskfull},
        {"copy", 28675, StrTable::error_copy_share_quota},
        {"copy", 28676, StrTable::error_copy_user_quota},
        {"rename", 40962, StrTable::error_move_diskfull},
        {"rename", 40964, StrTable::error_move_user_quota},
    };
    EventGenerator generator;
    for (const auto& row : rows) {
        test_server::Fault fault;
        fault.kind = test_server::Fault::ERROR;
        fault.count = row.code;
        fault.reason = "fault";
        Server().ClearFaults();
        Server().SetFault(row.action, fault);
        const int before = m_responder.seen.size();
        Event event;
        if (std::string(row.action) == "copy")
            ASSERT_EQ(
                generator.createCopyEvent(event, peer, qm_test::locationAt(QString::number(peer) + ":/docs/x.txt"),
                                          qm_test::locationAt(QString::number(peer) + ":/docs/dst")),
                0);
        else
            ASSERT_EQ(generator.createEventFromRename(event, peer, Selection(peer, "/docs", {"x.txt"}),
                                                      qm_test::locationAt(QString::number(peer) + ":/docs/dst/x.txt")),
                      0);
        const uint32_t id = Push(event);
        ASSERT_TRUE(WaitDone(id));
        ASSERT_TRUE(WaitUntil([&] { return m_responder.seen.size() == before + 1; })) << row.code;
        const QString second = std::string(row.action) == "copy" ? QStringLiteral("dst") : QStringLiteral("/docs/dst");
        EXPECT_EQ(m_responder.seen.last().text, T(row.text).arg(QStringLiteral("x.txt"), second) + QStringLiteral("<br>") +
                                                    T(StrTable::error_server_reason).arg(QStringLiteral("fault")))
            << row.code;
    }
    Server().ClearFaults();
}

TEST_F(MainWindowSession, CopyOrMoveOntoATakenNameSaysWhichName)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const QString server = QString::number(peer) + ":";
    const QString computer = QStringLiteral("0:");
    fs::create_directories(Docs("/dst"));
    fs::create_directories(Local("/dst"));
    for (const std::string name : {"a&b.txt", "y.txt"}) {
        ASSERT_TRUE(qm_test::writeFile(Docs("/" + name), "new"));
        ASSERT_TRUE(qm_test::writeFile(Docs("/dst/" + name), "old"));
    }
    ASSERT_TRUE(qm_test::writeFile(Local("/l.txt"), "new"));
    ASSERT_TRUE(qm_test::writeFile(Local("/dst/l.txt"), "old"));

    // No listing of the destination is cached anywhere: the events go
    // straight to the worker, as a drop's do.
    EventGenerator generator;
    struct Row {
        const char* what;
        Event event;
        QString shown;
    };
    std::vector<Row> rows(4);
    rows[0].what = "server copy";
    ASSERT_EQ(generator.createCopyEvent(rows[0].event, peer, qm_test::locationAt(server + "/docs/a&b.txt"),
                                        qm_test::locationAt(server + "/docs/dst")),
              0);
    rows[0].shown = T(StrTable::error_paste_exists).arg(QStringLiteral("a&b.txt")).toHtmlEscaped();
    rows[1].what = "server move";
    ASSERT_EQ(generator.createEventFromRename(rows[1].event, peer, Selection(peer, "/docs", {"y.txt"}),
                                              qm_test::locationAt(server + "/docs/dst/y.txt")),
              0);
    rows[1].shown = T(StrTable::error_paste_exists).arg(QStringLiteral("y.txt")).toHtmlEscaped();
    rows[2].what = "computer copy";
    ASSERT_EQ(generator.createCopyEvent(rows[2].event, peer,
                                        qm_test::locationAt(computer + QString::fromStdString(Local("/l.txt"))),
                                        qm_test::locationAt(computer + QString::fromStdString(Local("/dst")))),
              0);
    rows[2].shown = T(StrTable::error_paste_exists).arg(QStringLiteral("l.txt")).toHtmlEscaped();
    // A copy that fails for another reason keeps its own text and reason.
    rows[3].what = "missing source";
    ASSERT_EQ(generator.createCopyEvent(rows[3].event, peer, qm_test::locationAt(server + "/docs/gone.txt"),
                                        qm_test::locationAt(server + "/docs/dst")),
              0);
    rows[3].shown = T(StrTable::error_copy_general).arg(QStringLiteral("gone.txt"), QStringLiteral("dst")) +
                    QStringLiteral("<br>") +
                    T(StrTable::error_server_reason).arg(QStringLiteral("no such file or folder: /gone.txt"));

    for (Row& row : rows) {
        const int before = m_responder.seen.size();
        const uint32_t id = Push(row.event);
        ASSERT_TRUE(WaitDone(id)) << row.what;
        ASSERT_TRUE(WaitUntil([&] { return m_responder.seen.size() == before + 1; })) << row.what;
        EXPECT_EQ(m_responder.seen.last().type, int(VexoMessageSheet::Warning)) << row.what;
        EXPECT_EQ(m_responder.seen.last().text, row.shown) << row.what;
    }
    // Nothing was replaced.
    EXPECT_EQ(qm_test::readFile(Docs("/dst/a&b.txt")), "old");
    EXPECT_EQ(qm_test::readFile(Docs("/dst/y.txt")), "old");
    EXPECT_EQ(qm_test::readFile(Docs("/y.txt")), "new");
    EXPECT_EQ(qm_test::readFile(Local("/dst/l.txt")), "old");
}

TEST_F(MainWindowSession, DragIntoTheFileManagerDownloadsEveryItem)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    ASSERT_TRUE(qm_test::writeFile(Docs("/one.txt"), std::string(5000, '1')));
    ASSERT_TRUE(qm_test::writeFile(Docs("/two.bin"), std::string(70000, '2')));
    fs::create_directories(Docs("/folder"));
    ASSERT_TRUE(qm_test::writeFile(Docs("/folder/inner.txt"), "inner"));
    fs::create_directories(Local("/drop"));
    fs::create_directories(Local("/drop2"));

    QSignalSpy added(GlobalConnecter::getInstance(), &GlobalConnecter::sigTransferTaskAdded);
    QSignalSpy events(GlobalConnecter::getInstance(), &GlobalConnecter::sigEventAdded);
    UserActionCache* cache = UserActionCache::getInstance();
    SiteSelectedInfo three = Selection(peer, "/docs", {"one.txt", "two.bin", "folder"});
    three.children[2].type = FT_DIR;
    cache->updateSelectedInfo(peer, three);
    cache->keepDragInfo();
    {
        // The file manager of the bridge's harness takes the drag's marker
        // folder into the drop folder; its copy hook reports where.
        harness::ShellExtEnv env;
        UIPathManager::getInstance()->setPath(QStringLiteral("application_path"), QStringLiteral(QM_STAGE_BIN_DIR));
        DndManager* bridge = DndManager::getInstance();
        bridge->initialize();
        const std::string marker = DndManager::markerFolderPath().toStdString();
        const std::string target = Local("/drop") + "/qzdragfolderQZDF";
        bridge->setDragRunner([&](QDrag*) {
            std::thread explorer([&] {
                harness::FileManager manager;
                if (manager.loadHandlers() == 1)
                    manager.copyFolder(FO_COPY, marker, target);
            });
            explorer.join();
            return Qt::CopyAction;
        });
        bridge->setInnerDrag(true);
        bridge->execDrag();
        bridge->setDragRunner({});
    }
    EXPECT_FALSE(fs::exists(Local("/drop/qzdragfolderQZDF")));
    // The three items of one folder go as one download of three.
    EXPECT_EQ(events.count(), 1);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), "folder");
    EXPECT_TRUE(added.at(0).at(1).toBool());
    EXPECT_TRUE(added.at(0).at(2).toBool());
    ASSERT_TRUE(WaitUntil([&] {
        return qm_test::sha256OfFile(Local("/drop/one.txt")) == qm_test::sha256OfFile(Docs("/one.txt")) &&
               qm_test::sha256OfFile(Local("/drop/two.bin")) == qm_test::sha256OfFile(Docs("/two.bin")) &&
               qm_test::sha256OfFile(Local("/drop/folder/inner.txt")) == qm_test::sha256OfFile(Docs("/folder/inner.txt"));
    }));

    // One folder: multi false.
    SiteSelectedInfo folder = Selection(peer, "/docs", {"folder"});
    folder.children[0].type = FT_DIR;
    cache->updateSelectedInfo(peer, folder);
    cache->keepDragInfo();
    emit DndManager::getInstance()->sigDndFinished(QString::fromStdString(Local("/drop2")));
    ASSERT_EQ(added.count(), 2);
    EXPECT_TRUE(added.at(1).at(1).toBool());
    EXPECT_FALSE(added.at(1).at(2).toBool());
    // Its download ends here: left running, its listing would fail against
    // the next test's server and that test would meet the warning sheet.
    ASSERT_TRUE(WaitUntil([&] {
        return qm_test::sha256OfFile(Local("/drop2/folder/inner.txt")) ==
               qm_test::sha256OfFile(Docs("/folder/inner.txt"));
    }));

    // No drop folder, or no snapshot: nothing.
    emit DndManager::getInstance()->sigDndFinished(QString());
    cache->updateSelectedInfo(peer, SiteSelectedInfo());
    cache->keepDragInfo();
    emit DndManager::getInstance()->sigDndFinished(QString::fromStdString(Local("/drop2")));
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(events.count(), 2);
}

// The number the Task Manager's simple view counts in its footer ("N item(s)").
int TaskManagerCount(QueuePage* queue)
{
    // Written as the language writes numbers ("2,000", "2.000").
    return QLocale().toInt(queue->simpleQueue()->footer()->text().section(QLatin1Char(' '), 0, 0));
}

// Slows (or with 0 frees) the site's transfers in the engine, as its
// connection settings do.
void LimitSite(uint64_t peer, uint64_t kbps)
{
    SiteInfo info;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer, info));
    ASSERT_EQ(ClientCoreManager::getTransferService()->setPeer(peer, info.concurrent, kbps, kbps, 0, 0, info.encrypted,
                                                               info.compressed,
                                                               info.ssl_signature.toUtf8().constData()), 0);
}

// Two thousand files dropped from a file manager onto the details view go
// as a folder of them would: one walk feeds the engine in batches, the Task
// Manager counts the queue at once, and every file arrives whole. One event
// per file, each waiting for a free worker, took minutes with nothing shown.
TEST_F(MainWindowSession, DropOfThousandsOfFilesIsQueuedAtOnceAndArrivesWhole)
{
    const int kFiles = 2000;
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const std::string source = Local("/many files");
    fs::create_directories(source);
    std::map<std::string, std::string> digests;
    QByteArray uri_list;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f\xC3\xBC" + std::to_string(10000 + i) + ".txt";
        std::string data = "file " + std::to_string(i) + "\n";
        data.append(size_t(i * 37 % 3000), char('a' + i % 26));
        ASSERT_TRUE(qm_test::writeFile(source + "/" + name, data));
        digests[name] = qm_test::sha256Hex(data);
        uri_list += QUrl::fromLocalFile(QString::fromStdString(source + "/" + name)).toEncoded() + "\r\n";
    }

    Window()->resize(1000, 700);
    SiteTableWidget* table = Central()->tabPages().at(0).page->detail()->tableView();
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 2; })) << "the pane never listed the site";
    qm_test::openRow(table, 0);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "docs") >= 0; })) << "no share listed";
    qm_test::openRow(table, qm_test::rowNamed(table, "docs"));
    SiteWidget* pane = Central()->tabPages().at(0).page;
    ASSERT_TRUE(WaitUntil([&] { return pane->data()->m_current_path.toIdPath().endsWith("docs"); })) << "not in the share";
    QTest::mouseClick(Central()->transferButton(), Qt::LeftButton);
    QueuePage* queue = Central()->queuePage();
    ASSERT_NE(queue, nullptr);
    // Slowed, so that the window's once-a-second look finds the queue long.
    LimitSite(peer, 256);

    QSignalSpy events(GlobalConnecter::getInstance(), &GlobalConnecter::sigEventAdded);
    QElapsedTimer wall;
    wall.start();
    {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), uri_list);
        const QPoint empty(table->viewport()->width() / 2, table->viewport()->height() - 5);
        QDragEnterEvent enter(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
    }
    // One transfer of the folder's files, not one per file.
    EXPECT_EQ(events.count(), 1);
    // About a second on an idle machine (the window looks once a second);
    // the bound leaves room for two busy cores and a sanitizer, and still
    // catches the minutes of a drop queued one event per file. (What each
    // file costs the walk is measured by core_bench's drop/ runs.)
    const int count_bound_ms = qm_test::scaledMs(60000);
    int most = 0;
    const bool counted = WaitUntil([&] {
        most = std::max(most, TaskManagerCount(queue));
        return most >= kFiles / 2;
    }, count_bound_ms);
    const qint64 counted_ms = wall.elapsed();
    vexotest::saveScreenshot(Window(), "main_window_drop_of_2000_files_" + SessionRunName());
    vexotest::saveScreenshot(queue, "task_manager_drop_of_2000_files_" + SessionRunName());
    ASSERT_TRUE(counted) << "the Task Manager counted at most " << most << " of " << kFiles << " files in "
                         << count_bound_ms / 1000 << " s";
    // Each row's direction icon is as wide as its picture, as the screenshot
    // above caught it: rows made while the window shows were laid out with
    // an empty icon and showed it cut to 9 of its 16 px at 150 %.
    for (int row = 0; row < queue->simpleQueue()->listWidget()->count(); ++row) {
        QLabel* icon = queue->simpleQueue()->entryAt(row)->iconLabel();
        const QPixmap pixmap = icon->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(pixmap.isNull()) << "row " << row << " has no direction icon";
        EXPECT_EQ(icon->width(), qRound(pixmap.width() / pixmap.devicePixelRatio())) << "row " << row;
    }
    // The count is whole and clear of the window's edge, in each language
    // and at each scale: its ink ends a few pixels before the label's end.
    {
        QLabel* count = queue->simpleQueue()->footer();
        EXPECT_LE(count->fontMetrics().horizontalAdvance(count->text()), count->contentsRect().width())
            << count->text().toStdString();
        const QImage shot = count->grab().toImage();
        int rightmost = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 160)
                    rightmost = std::max(rightmost, x);
        ASSERT_GE(rightmost, 0) << "no text in the Task Manager's footer";
        EXPECT_GE(shot.width() - 1 - rightmost, 4) << "\"" << count->text().toStdString() << "\" runs into the edge";
    }

    LimitSite(peer, 0);
    auto mismatches = [&] {
        int bad = 0;
        for (const auto& entry : digests)
            if (qm_test::sha256OfFile(Docs("/" + entry.first)) != entry.second)
                ++bad;
        return bad;
    };
    // Minutes before; seconds now, even on two busy cores.
    ASSERT_TRUE(WaitUntil([&] { return mismatches() == 0; }, qm_test::scaledMs(120000)))
        << mismatches() << " of " << kFiles << " files missing or different after " << wall.elapsed() << " ms";
    const qint64 done_ms = wall.elapsed();
    ASSERT_TRUE(WaitUntil([&] { return TaskManagerCount(queue) == 0; })) << queue->simpleQueue()->footer()->text().toStdString();
    vexotest::saveScreenshot(queue, "task_manager_drop_of_2000_files_done_" + SessionRunName());
    std::printf("drop of %d files: Task Manager counted %d after %lld ms; all arrived after %lld ms\n", kFiles, most,
                static_cast<long long>(counted_ms), static_cast<long long>(done_ms));
    queue->close();
}

// The names of the share's folder on disk, and which of them are partial
// files of uploads under way.
void ShareNames(const std::string& folder, QStringList& real, QStringList& partial)
{
    real.clear();
    partial.clear();
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        (TmpNameGen::isTmpName(name) ? partial : real) << QString::fromStdString(name);
    }
    real.sort();
}

QStringList ShownNames(SiteTableWidget* table)
{
    QStringList shown;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))
            shown << table->recordOfRow(row).getName();
    shown.sort();
    return shown;
}

// Files dropped onto a server folder are uploaded into partial files that
// the server folder holds until each is whole. Listed while the upload
// runs, the folder shows, counts and selects its real files only: a user
// who removed or renamed a partial file broke its upload.
TEST_F(MainWindowSession, PartialFilesOfAnUploadAreNotListed)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const std::string source = Local("/to upload");
    fs::create_directories(source);
    std::map<std::string, std::string> digests;
    QByteArray uri_list;
    for (const std::string& name : {std::string("big.bin"), std::string("f00476.txt")}) {
        std::string data(name == "big.bin" ? 6 << 20 : 5000, 'x');
        for (size_t i = 0; i < data.size(); i += 97)
            data[i] = char('a' + i % 23);
        ASSERT_TRUE(qm_test::writeFile(source + "/" + name, data));
        digests[name] = qm_test::sha256Hex(data);
        uri_list += QUrl::fromLocalFile(QString::fromStdString(source + "/" + name)).toEncoded() + "\r\n";
    }
    ASSERT_TRUE(qm_test::writeFile(Docs("/already there.txt"), "here before"));

    Window()->resize(1000, 700);
    SiteWidget* pane = Central()->tabPages().at(0).page;
    SiteTableWidget* table = pane->detail()->tableView();
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 2; })) << "the pane never listed the site";
    qm_test::openRow(table, 0);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "docs") >= 0; })) << "no share listed";
    qm_test::openRow(table, qm_test::rowNamed(table, "docs"));
    ASSERT_TRUE(WaitUntil([&] { return pane->data()->m_current_path.toIdPath().endsWith("docs"); })) << "not in the share";
    // Slow, so that the partial files are there while the folder is looked at.
    LimitSite(peer, 256);
    {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), uri_list);
        const QPoint empty(table->viewport()->width() / 2, table->viewport()->height() - 5);
        QDragEnterEvent enter(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
    }
    QStringList real, partial;
    ASSERT_TRUE(WaitUntil([&] {
        ShareNames(Docs(), real, partial);
        return !partial.isEmpty();
    }, qm_test::scaledMs(20000))) << "no partial file appeared in the share";

    // The folder listed anew (the paging bar's refresh, clicked) while the
    // partial file is there before and after the listing.
    QSignalSpy listed(GlobalConnecter::getInstance(), &GlobalConnecter::sigUpdatePath);
    QTest::mouseClick(pane->detail()->pagingBar()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        for (const QList<QVariant>& args : listed)
            if (args.at(1).value<SiteFolder>().path().endsWith("docs"))
                return true;
        return false;
    })) << "the refresh listed nothing";
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "already there.txt") >= 0; }));
    QStringList real_after, partial_after;
    ShareNames(Docs(), real_after, partial_after);
    const QStringList still_partial = QSet<QString>(partial.begin(), partial.end())
                                          .intersect(QSet<QString>(partial_after.begin(), partial_after.end()))
                                          .values();
    ASSERT_FALSE(still_partial.isEmpty()) << "the upload ended before the folder was listed";
    vexotest::saveScreenshot(Window(), "main_window_upload_partial_files_hidden_" + SessionRunName());

    const QStringList shown = ShownNames(table);
    for (const QString& name : shown)
        EXPECT_FALSE(TmpNameGen::isTmpName(name.toStdString())) << "listed: " << name.toStdString();
    for (const QString& name : shown)
        EXPECT_TRUE(real.contains(name) || real_after.contains(name)) << "not on disk: " << name.toStdString();
    EXPECT_TRUE(shown.contains("already there.txt"));
    // Counted and selected as listed: Ctrl+A takes the real files only.
    EXPECT_EQ(pane->detail()->footerText().section(QLatin1Char(' '), 0, 0).toInt(), shown.size())
        << pane->detail()->footerText().toStdString();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QStringList selected;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        selected << table->recordOfRow(index.row()).getName();
    selected.sort();
    EXPECT_EQ(selected, shown);

    // Unslowed, every file arrives whole and no partial file is left.
    LimitSite(peer, 0);
    auto arrived = [&] {
        for (const auto& entry : digests)
            if (qm_test::sha256OfFile(Docs("/" + entry.first)) != entry.second)
                return false;
        ShareNames(Docs(), real, partial);
        return partial.isEmpty();
    };
    ASSERT_TRUE(WaitUntil(arrived, qm_test::scaledMs(60000))) << "files missing or partial files left: " << partial.join(", ").toStdString();
    QTest::mouseClick(pane->detail()->pagingBar()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "big.bin") >= 0; })) << "the whole file is not listed";
}

// A folder dropped onto the open server folder shows there as soon as the
// drop's walk has made it on the server, with its subfolders, not when its
// first file ends (here minutes later): the pane lists the folder when the
// walk is done, and a refresh shows it too.
TEST_F(MainWindowSession, DroppedFolderShowsBeforeItsFilesArrive)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const std::string source = Local("/album");
    fs::create_directories(source + "/deeper");
    std::map<std::string, std::string> digests;
    for (const std::string& name : {std::string("big.bin"), std::string("deeper/big2.bin")}) {
        std::string data(3 << 20, 'x');
        for (size_t i = 0; i < data.size(); i += 89)
            data[i] = char('a' + i % 19);
        ASSERT_TRUE(qm_test::writeFile(source + "/" + name, data));
        digests[name] = qm_test::sha256Hex(data);
    }

    Window()->resize(1000, 700);
    SiteWidget* pane = Central()->tabPages().at(0).page;
    SiteTableWidget* table = pane->detail()->tableView();
    ASSERT_TRUE(WaitUntil([&] { return table->rowCount() == 2; })) << "the pane never listed the site";
    qm_test::openRow(table, 0);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "docs") >= 0; })) << "no share listed";
    qm_test::openRow(table, qm_test::rowNamed(table, "docs"));
    ASSERT_TRUE(WaitUntil([&] { return pane->data()->m_current_path.toIdPath().endsWith("docs"); })) << "not in the share";
    // Slow: no file of the folder can end for a minute and more.
    LimitSite(peer, 32);
    auto arrived = [&](const std::string& name) {
        return qm_test::sha256OfFile(Docs("/album/" + name)) == digests[name];
    };
    {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"),
                     QUrl::fromLocalFile(QString::fromStdString(source)).toEncoded() + "\r\n");
        const QPoint empty(table->viewport()->width() / 2, table->viewport()->height() - 5);
        QDragEnterEvent enter(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
    }
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "album") >= 0; }, 20000))
        << "the dropped folder is not shown";
    EXPECT_FALSE(arrived("big.bin") || arrived("deeper/big2.bin")) << "a file ended before the folder showed";
    vexotest::saveScreenshot(Window(), "main_window_dropped_folder_shown_" + SessionRunName());

    // Listed anew, it is still there, and inside it the subfolder already.
    QTest::mouseClick(pane->detail()->pagingBar()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "album") >= 0; }));
    qm_test::openRow(table, qm_test::rowNamed(table, "album"));
    ASSERT_TRUE(WaitUntil([&] { return qm_test::rowNamed(table, "deeper") >= 0; }))
        << "the subfolder is not on the server";
    EXPECT_FALSE(arrived("deeper/big2.bin"));

    LimitSite(peer, 0);
    ASSERT_TRUE(WaitUntil([&] { return arrived("big.bin") && arrived("deeper/big2.bin"); }, 60000))
        << "the folder's files did not arrive whole";
}

TEST_F(MainWindowSession, ClosingATabWithTransfersAsksFirst)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    ResumeInfo task;
    task.peer_id = peer;
    task.command = C_PUSH;
    task.path_from = Local("/big.bin");
    task.path_to = "/docs/big.bin";
    task.total = 1 << 20;
    TaskLifecycle lifecycle(ClientCoreManager::getCoreManager());
    ASSERT_TRUE(lifecycle.replacedRecord(task, TaskLifecycle::ASKED, "added by the test"));
    ASSERT_TRUE(lifecycle.paused(task.resume_id, "paused by the test"));

    m_responder.answer = [](const SheetRequest&) { return int(QMessageBox::Discard); };
    QTest::mouseClick(Central()->tabPages().at(0).btn->closeButton(), Qt::LeftButton);
    ASSERT_EQ(m_responder.seen.size(), 1);
    EXPECT_EQ(m_responder.seen.at(0).text, T(StrTable::close_connection_hint));
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(TaskCount(peer), 1);

    m_responder.answer = [](const SheetRequest&) { return int(QMessageBox::Ok); };
    QTest::mouseClick(Central()->tabPages().at(0).btn->closeButton(), Qt::LeftButton);
    EXPECT_EQ(Tabs(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Server().RequestCount("close_peer") >= 1; }));
}

TEST_F(MainWindowSession, PaneRequestsCloseAndRenameTabs)
{
    const uint64_t a = LoginAs("alice", "secret");
    const uint64_t b = LoginAs("alice", "secret");
    ASSERT_EQ(Tabs(), 2);
    emit GlobalConnecter::getInstance()->sigChangeServerName(a, QStringLiteral("Renamed <b>NAS</b>"));
    ASSERT_TRUE(WaitUntil([&] { return Central()->tabPages().at(0).btn->name() == "Renamed <b>NAS</b>"; }));
    EXPECT_EQ(Central()->tabPages().at(0).btn->nameLabel()->text(), "Renamed <b>NAS</b>");
    // A pane closing itself: no question, the tab goes.
    SiteWidget* pane = Central()->tabPages().at(1).page;
    QPointer<SiteWidget> guard(pane);
    emit pane->sigCloseSite(b);
    ASSERT_TRUE(WaitUntil([&] { return Tabs() == 1; }));
    EXPECT_TRUE(m_responder.seen.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(Central()->tabPages().at(0).peer_id, a);
}

TEST_F(MainWindowSession, AcceptedCertificateIsKeptAndAChangedOneIsQuestioned)
{
    const auto shares = m_config.shares;
    StartPaired([&](test_server::ServerConfig& config) {
        config.shares = shares;
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    const uint64_t first = LoginAs("alice", "secret");
    ASSERT_NE(first, 0u);
    ASSERT_EQ(Tabs(), 1);
    ASSERT_EQ(m_responder.seen.size(), 1);
    EXPECT_TRUE(m_responder.seen.at(0).text.startsWith(T(StrTable::msg_ssl_error).toHtmlEscaped()));
    std::list<ConnectionInfo> rows = SavedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front().ssl_allow_untrust);
    EXPECT_FALSE(rows.front().ssl_signature.empty());
    EXPECT_EQ(rows.front().ssl_signature, Site(first).ssl_signature.toStdString());

    // The tab's certificate icon opens the viewer on the site's chain.
    QString shown_subject;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* dialog = qobject_cast<CertificateChainDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            shown_subject = dialog->details()->toPlainText();
            dialog->reject();
        } else {
            QApplication::activeModalWidget()->close();
        }
    });
    QTest::mouseClick(Central()->tabPages().at(0).btn->certificateButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !shown_subject.isEmpty(); }, 5000));
    EXPECT_TRUE(shown_subject.contains("localhost")) << shown_subject.toStdString();

    // The next login asks nothing.
    ASSERT_NE(LoginAs("alice", "secret"), 0u);
    EXPECT_EQ(Tabs(), 2);
    EXPECT_EQ(m_responder.seen.size(), 1);

    // The same server with another certificate: the changed-certificate question.
    const std::string other_cert = m_dir.file("other.crt");
    const std::string other_key = m_dir.file("other.key");
    qm_test::makeServerCert("localhost", {"localhost"}, nullptr).writeFiles(other_cert, other_key);
    const unsigned port = m_control_port;
    StartPaired([&](test_server::ServerConfig& config) {
        config.port = port;
        config.shares = shares;
        config.cert_path = other_cert;
        config.key_path = other_key;
    });
    ASSERT_EQ(m_control_port, port);
    LoginAs("alice", "secret");
    // The open tabs may have found their server gone meanwhile (a sheet of
    // their own); the new login asks about the changed certificate.
    QStringList later;
    for (int i = 1; i < m_responder.seen.size(); ++i)
        later << m_responder.seen.at(i).text.section("<br><br>", 0, 0);
    EXPECT_TRUE(later.contains(T(StrTable::msg_ssl_change).toHtmlEscaped())) << later.join(" | ").toStdString();
}

// The tool tip shown now, as a widget (null while none shows).
QWidget* ShownToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

// Opens what click() opens modally and hands the dialog to look(), which
// closes it; false when no certificate viewer came.
bool ClickIntoCertificateViewer(QWidget* button, const std::function<void(CertificateChainDialog*)>& look)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 10000);
        auto* dialog = qobject_cast<CertificateChainDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            seen = true;
            look(dialog);
            dialog->reject();
        } else if (QApplication::activeModalWidget()) {
            QApplication::activeModalWidget()->close();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([&] { return seen; }, 10000);
}

// The warning mark of a tab whose certificate the user chose to trust says
// so when the mouse rests on it, naming the server, and a click shows the
// certificate. Before, it had no tip and looked like an error.
TEST_F(MainWindowSession, CertificateMarkSaysWhoVouchesAndOpensTheChain)
{
    const auto shares = m_config.shares;
    StartPaired([&](test_server::ServerConfig& config) {
        config.shares = shares;
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    ASSERT_NE(LoginAs("alice", "secret"), 0u);
    ASSERT_EQ(Tabs(), 1);
    Window()->resize(1000, 700);
    TabButton* tab = Central()->tabPages().at(0).btn;
    ASSERT_FALSE(tab->isVerified());
    const QString server = QStringLiteral("localhost:%1").arg(m_control_port);

    // Tips show in the active window, as the user's is when they point at it.
    Window()->activateWindow();
    QApplication::setActiveWindow(Window());
    ASSERT_TRUE(WaitUntil([&] { return Window()->isActiveWindow(); }, 10000)) << "the main window is not active";
    QTest::mouseMove(tab->nameLabel());
    QTest::mouseMove(tab->certificateButton());
    ASSERT_TRUE(WaitUntil([] { return ShownToolTip() != nullptr; }, 10000)) << "no tip on the certificate mark";
    // The address with its port, kept on one line by a word joiner.
    const QString tip = QToolTip::text();
    const QString unbroken = QString(server).replace(":", QStringLiteral(":\u2060"));
    EXPECT_EQ(tip, getHtmlEscapedStringForToolTip(T(StrTable::tab_certificate_untrusted).arg(unbroken)));
    {
        // The window as the user sees it: the tip is a window of its own.
        QPixmap shot = Window()->grab();
        QPainter painter(&shot);
        QWidget* shown = ShownToolTip();
        painter.drawPixmap(shown->mapToGlobal(QPoint()) - Window()->mapToGlobal(QPoint()), shown->grab());
        painter.end();
        shot.save(vexotest::artifactsDir() + "/main_window_certificate_mark_" + SessionRunName() + ".png");
    }
    // The whole tip is on the screen, not cut at its edge.
    const QRect screen = QApplication::desktop()->screenGeometry(Window());
    EXPECT_TRUE(screen.contains(ShownToolTip()->frameGeometry())) << "the tip leaves the screen";

    QString details;
    ASSERT_TRUE(ClickIntoCertificateViewer(tab->certificateButton(), [&](CertificateChainDialog* dialog) {
        details = dialog->details()->toPlainText();
        vexotest::saveScreenshot(dialog, "certificate_viewer_from_tab_" + SessionRunName());
    })) << "the click on the mark opened no certificate viewer";
    EXPECT_TRUE(details.contains("localhost")) << details.toStdString();
}

// The question about a certificate no authority vouches for names the
// server as the user typed it and the certificate's subject, and shows the
// certificate on request; Cancel ends the login with no second sheet.
TEST_F(MainWindowSession, TrustQuestionNamesTheServerAndCancelEndsTheLogin)
{
    const auto shares = m_config.shares;
    StartPaired([&](test_server::ServerConfig& config) {
        config.shares = shares;
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    QPointer<VexoSheet> question;
    m_responder.answer = [&](const SheetRequest& request) {
        if (!question)
            question = request.sheet;
        return 0;  // answered below, with the mouse
    };
    m_windows->showLoginWindow();
    QPointer<LoginWidget> login = m_windows->loginHost().loginWindow();
    QSignalSpy done(login->errorMask(), &LoginErrorMask::sigMaskDone);
    login->form()->addressBox()->setEditText(Address());
    login->form()->usernameEdit()->setText("alice");
    login->form()->passwordEdit()->setText("secret");
    login->connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return question && question->isVisible(); }, 30000)) << "no trust question";
    auto* sheet = qobject_cast<VexoMessageSheet*>(question.data());
    ASSERT_NE(sheet, nullptr);
    const QString text = sheet->text();
    EXPECT_TRUE(text.startsWith(T(StrTable::msg_ssl_error).toHtmlEscaped())) << text.toStdString();
    EXPECT_TRUE(text.contains(T(StrTable::ssl_prompt_server).arg(QStringLiteral("localhost:%1").arg(m_control_port))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(T(StrTable::ssl_prompt_subject).arg("CN=localhost"))) << text.toStdString();
    vexotest::saveScreenshot(login->window(), "login_trust_question_" + SessionRunName());

    ASSERT_NE(sheet->sideButton(), nullptr);
    EXPECT_EQ(sheet->sideButton()->text(), T(StrTable::btn_view_certificate));
    // Whole, beside the answers.
    EXPECT_LE(sheet->sideButton()->fontMetrics().horizontalAdvance(sheet->sideButton()->text()),
              sheet->sideButton()->contentsRect().width());
    QString details;
    ASSERT_TRUE(ClickIntoCertificateViewer(sheet->sideButton(), [&](CertificateChainDialog* dialog) {
        details = dialog->details()->toPlainText();
        vexotest::saveScreenshot(dialog, "certificate_viewer_from_question_" + SessionRunName());
    })) << "View Certificate opened nothing";
    EXPECT_TRUE(details.contains("localhost")) << details.toStdString();
    ASSERT_TRUE(question && question->isVisible()) << "looking at the certificate answered the question";
    EXPECT_TRUE(done.isEmpty());

    QTest::mouseClick(sheet->button(QMessageBox::Discard), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !done.isEmpty(); })) << "Cancel did not end the login";
    EXPECT_FALSE(done.at(0).at(0).toBool());
    QStringList shown;
    for (const lstest::SeenSheet& seen : m_responder.seen)
        shown << seen.text;
    EXPECT_EQ(shown.size(), 1) << "after Cancel: " << shown.join(" | ").toStdString();
    EXPECT_EQ(Tabs(), 0);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(login->isRequestPending());
    login->window()->close();
}

// A server back with another certificate and another password, as a demo
// made anew was: the saved connection's first try asks about the changed
// certificate and then fails on the password; the user types the new one
// into the same window, and that login asks nothing more. The next login
// knows the new certificate.
TEST_F(MainWindowSession, ChangedCertificateIsAskedOnceAcrossAWrongPassword)
{
    const auto shares = m_config.shares;
    StartPaired([&](test_server::ServerConfig& config) {
        config.shares = shares;
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    ASSERT_NE(LoginAs("alice", "secret"), 0u);
    ASSERT_EQ(m_responder.seen.size(), 1);
    EXPECT_TRUE(m_responder.seen.at(0).text.startsWith(T(StrTable::msg_ssl_error).toHtmlEscaped()));
    // Logged out, so that the restart below leaves no tab to report it.
    emit Central()->tabPages().at(0).page->sigCloseSite(Central()->tabPages().at(0).peer_id);
    ASSERT_TRUE(WaitUntil([&] { return Tabs() == 0; })) << "the tab stayed";

    const std::string other_cert = m_dir.file("other.crt");
    const std::string other_key = m_dir.file("other.key");
    qm_test::makeServerCert("localhost", {"localhost"}, nullptr).writeFiles(other_cert, other_key);
    const unsigned port = m_control_port;
    StartPaired([&](test_server::ServerConfig& config) {
        config.port = port;
        config.shares = shares;
        config.cert_path = other_cert;
        config.key_path = other_key;
        config.accounts = {{"alice", "changed", ""}};
    });
    ASSERT_EQ(m_control_port, port);
    m_responder.seen.clear();

    m_windows->showLoginWindow();
    QPointer<LoginWidget> login = m_windows->loginHost().loginWindow();
    QSignalSpy given_up(login->errorMask(), &LoginErrorMask::sigMaskDone);
    login->form()->addressBox()->setEditText(Address());
    login->form()->usernameEdit()->setText("alice");
    login->form()->passwordEdit()->setText("secret");
    login->connectButton()->click();
    // The certificate question, then the refused password.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QList<QVariant>& args : given_up)
            if (!args.at(0).toBool())
                return !login->isRequestPending();
        return false;
    })) << m_responder.seen.size() << " sheets";
    ASSERT_TRUE(login->isVisible());
    login->form()->passwordEdit()->setText("changed");
    login->connectButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !login || !login->isVisible(); })) << "the second try did not log in";
    ASSERT_TRUE(WaitUntil([&] { return Tabs() == 1; }));
    QStringList asked;
    for (const lstest::SeenSheet& sheet : m_responder.seen)
        asked << sheet.text.section("<br><br>", 0, 0);
    EXPECT_EQ(asked.count(T(StrTable::msg_ssl_change).toHtmlEscaped()), 1) << asked.join(" | ").toStdString();
    EXPECT_EQ(asked.count(T(StrTable::msg_ssl_error).toHtmlEscaped()), 0) << asked.join(" | ").toStdString();

    // Remembered: the next login asks nothing.
    m_responder.seen.clear();
    ASSERT_NE(LoginAs("alice", "changed"), 0u);
    EXPECT_TRUE(m_responder.seen.isEmpty()) << m_responder.seen.at(0).text.toStdString();
}

TEST_F(MainWindowSession, ToolWindows)
{
    ConnectionInfo other;
    other.domain_name = "elsewhere";
    other.username = "carol";
    ASSERT_EQ(SystemDB::insertNewConnection(other), 0);
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    CentralWidget* central = Central();

    // Task Manager: a fresh window per opening, also after it hid itself.
    TransferButton* button = central->transferButton();
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QueuePage> first = central->queuePage();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(button->isToggled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(central->queuePage(), nullptr);
    EXPECT_FALSE(button->isToggled());
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QueuePage> second = central->queuePage();
    ASSERT_TRUE(second);
    second->hide();
    emit GlobalConnecter::getInstance()->sigQueuePageHidden();
    EXPECT_FALSE(button->isToggled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(second.isNull());
    ASSERT_NE(central->queuePage(), nullptr);
    EXPECT_TRUE(central->queuePage()->isVisible());

    // One Log window, raised again.
    central->logButton()->click();
    QPointer<LogPage> log = central->logPage();
    ASSERT_TRUE(log);
    log->hide();
    central->logButton()->click();
    EXPECT_EQ(central->logPage(), log.data());
    EXPECT_TRUE(log->isVisible());

    // Settings: a new window each time, on the current tab's saved connection.
    central->settingButton()->click();
    QPointer<GlobalSettingPage> settings = central->settingPage();
    ASSERT_TRUE(settings);
    const std::list<ConnectionInfo> rows = SavedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Site(peer).connection_id, rows.back().id);
    EXPECT_EQ(settings->list()->currentRow(), 1);
    central->settingButton()->click();
    EXPECT_TRUE(settings.isNull());
    ASSERT_NE(central->settingPage(), nullptr);

    // Help and About go to the hub.
    QSignalSpy help(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowHelpWindow);
    QSignalSpy about(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowAboutWindow);
    ASSERT_EQ(central->helpMenu()->actions().size(), 2);
    EXPECT_EQ(central->helpMenu()->actions().at(0)->text(), T(StrTable::action_help));
    central->helpMenu()->actions().at(0)->trigger();
    central->helpMenu()->actions().at(1)->trigger();
    EXPECT_EQ(help.count(), 1);
    EXPECT_EQ(about.count(), 1);
    // The client's answers: each replaces the window of its kind.
    m_windows->showAboutWindow();
    QPointer<AboutWindow> box = m_windows->aboutWindow();
    m_windows->showAboutWindow();
    EXPECT_TRUE(box.isNull());
    EXPECT_NE(m_windows->aboutWindow(), nullptr);
    m_windows->showHelpWindow();
    QPointer<HelpWindow> pages = m_windows->helpWindow();
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_FALSE(pages->currentFile().isEmpty());
    m_windows->showHelpWindow();
    EXPECT_TRUE(pages.isNull());
    EXPECT_NE(m_windows->helpWindow(), nullptr);
}

int main(int argc, char** argv)
{
    return runSessionTests(argc, argv, "qm-mainwindow-session");
}
