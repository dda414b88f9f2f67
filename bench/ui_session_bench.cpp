// The program in a user's session, offscreen, in one run: qMain runs in this
// process on fresh folders, as the program's main() runs it, against the
// test file server started here; a script drives the real windows with
// clicks and times
//   - the start to the login window shown,
//   - the login (the click on Connect) to the first listing shown, with the
//     site connections done and the main window shown on the way,
//   - a folder of 100,000 files from the double click to its first page
//     drawn (the list event pushed, the core's listing out, the pane's
//     cache on the way), the first time and again from the share, beside
//     ProtoUI::ListNode of the same folder alone and the test server's own
//     part of it; then from the click on the Size header to the page
//     re-sorted,
//   - the idle CPU over 10 s of the main window: the Task Manager closed,
//     open over 10,000 queued tasks (paused, so that the engine leaves them
//     waiting) and in its full view, beside the bare
//     VardoCoreManager::getInfos of the page the Task Manager asks for.
// Milliseconds, wall clock, unless said otherwise. Run it as
//   QT_QPA_PLATFORM=offscreen build/stage/bin/ui_session_bench
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

#include "central-widget.h"
#include "client-core-manager.h"
#include "connection-widget.h"
#include "full-queue.h"
#include "global-connecter.h"
#include "kavelin/vardo-core-manager.h"
#include "login-widget.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "program_script.h"
#include "protocol/proto-ui.h"
#include "queue-page.h"
#include "queue-rules.h"
#include "session_support.h"
#include "share_store.h"
#include "sheet_responder.h"
#include "simple-queue.h"
#include "site-connecter.h"
#include "site-detail-widget.h"
#include "site-file-info.h"
#include "site-table-widget.h"
#include "site-widget.h"
#include "startup-main.h"
#include "task_store_bench.h"
#include "top-tool-bar.h"
#include "transfer-button.h"
#include "vexo_icon_button.h"
#include "vexo_button.h"
#include "vexo_message_sheet.h"

namespace {

using session::typeInto;
using session::visibleWindow;

namespace fs = std::filesystem;

const int kEntries = 100000;
const int kTasks = 10000;
const int kIdleMs = 10000;
const int kWaitMs = 120000;
const int kRuns = 7;
const int kOpens = 4;  // the big folder: the first opening and again

int g_argc = 0;
char** g_argv = nullptr;

// One opening of the big folder, from the double click.
struct BigOpen {
    double pushed_ms = -1;                // the list event pushed to the core
    std::atomic<int64_t> listed_ns{-1};   // the core's listing emitted (on a core thread)
    double cached_ms = -1;                // the listing in the pane's cache
    double first_page_ms = -1;            // the first page drawn
    double listedMs() const { return static_cast<double>(listed_ns.load()) / 1e6; }
};

// What one run measured; negative when the step did not get there.
struct Figures {
    double start_ms = -1;           // qMain called to the login window shown
    double login_ms = -1;
    std::vector<double> site_done_ms;  // Connect clicked to each "connect site done"
    double main_shown_ms = -1;         // Connect clicked to the main window shown           // Connect clicked to the pane's first listing
    BigOpen big[kOpens];
    double big_sorted_ms = -1;      // Size header clicked to the page re-sorted and drawn
    bool big_sorted_ok = false;     // the first page's sizes are in order
    double idle_plain_process = -1, idle_plain_gui = -1;  // % of one core
    double idle_queue_process = -1, idle_queue_gui = -1;
    double idle_full_process = -1, idle_full_gui = -1;
    int queue_rows = -1;
    int full_rows = -1;       // tasks the Task Manager's view holds
    double get_infos_ms = -1;  // the Task Manager's page alone
    double list_node_ms = -1;  // ProtoUI::ListNode of the folder alone, the best of 3
    double list_node_first_ms = -1;  // its first call on a new connection
    double server_list_ms = -1;      // the test server's own listing of the folder, the best of 3
    size_t list_node_entries = 0;
    std::string failed;  // the step that failed
};

double msSince(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

double seconds(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop until `done` holds, looking every few milliseconds;
// false after `limit_ms`.
bool waitUntil(const std::function<bool()>& done, int limit_ms = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

int rowNamed(SiteTableWidget* table, const QString& name)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->recordOfRow(row).getName() == name)
            return row;
    return -1;
}

// A double click on a row: the cell widgets over the rows take the mouse,
// so the view's own double-click signal is what is given, as a user's
// double click on the view gives it.
void openRow(SiteTableWidget* table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 0)).center());
    emit table->cellDoubleClicked(row, 0);
}

// The idle CPU of the running event loop over kIdleMs, in % of one core:
// the whole process (the in-process server and engine threads too) and
// the GUI thread alone.
void idleCpu(double& process, double& gui)
{
    const double wall0 = seconds(CLOCK_MONOTONIC);
    const double process0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double gui0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    QEventLoop loop;
    QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = seconds(CLOCK_MONOTONIC) - wall0;
    process = 100.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / wall;
    gui = 100.0 * (seconds(CLOCK_THREAD_CPUTIME_ID) - gui0) / wall;
}

// Queued tasks of the site, paused so that the engine leaves them waiting.
void queueTasks(uint64_t peer_id)
{
    task_store_bench::add(kTasks, [peer_id](int i) {
        ResumeInfo task;
        task.peer_id = peer_id;
        task.command = i % 2 ? C_PULL : C_PUSH;
        const std::string name = "queued file " + std::to_string(i) + ".bin";
        task.path_from = ustring("/docs/queued/" + name);
        task.path_to = ustring("/tmp/queued/" + name);
        task.total = 1 << 20;
        task.local_state = ResumeInfo::RI_PAUSED;
        task.user_action = ResumeInfo::UA_PAUSE;
        return task;
    });
}

// The Task Manager's page query alone: the first page of the site's tasks.
double bareGetInfos(uint64_t peer_id)
{
    ResumeFilter filter;
    filter.offset = 0;
    filter.limit = queue_rules::kFullPageSize;
    filter.check_peer_id = true;
    filter.peer_ids = {peer_id};
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<ResumeInfo> infos;
        int total = 0;
        uint64_t down = 0, up = 0;
        QElapsedTimer clock;
        clock.start();
        ClientCoreManager::getCoreManager()->getInfos(filter, infos, total, down, up);
        times.push_back(msSince(clock));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The folder's listing with the library's client alone, the best of a few.
void bareListNode(const session::Server& server, Figures& figures)
{
    ProtoUI client;
    client.SetServer("127.0.0.1", server.port());
    client.SetUser("alice", "secret", "");
    client.SetSSL(true, false, "", "");
    client.SetTimeout(60);
    uint64_t seed = 0;
    if (client.Auth(seed, false) != 0)
        return;
    for (int i = 0; i < 3; ++i) {
        bool is_dir = false;
        std::vector<ProtoUI::Node> nodes;
        QElapsedTimer clock;
        clock.start();
        if (client.ListNode("/docs/big", is_dir, nodes) != 0)
            return;
        const double ms = msSince(clock);
        if (i == 0)
            figures.list_node_first_ms = ms;
        if (figures.list_node_ms < 0 || ms < figures.list_node_ms)
            figures.list_node_ms = ms;
        figures.list_node_entries = nodes.size();
    }
    client.ClosePeer();
}

// The test server's side of the same listing alone (its folder read and
// the answer built), so that what is the server's can be told from ours.
void bareServerList(const session::Server& server, Figures& figures)
{
    test_server::ShareStore shares({{"docs", server.shareFolder(), "rw"}});
    for (int i = 0; i < 3; ++i) {
        PObject answer;
        QElapsedTimer clock;
        clock.start();
        if (!shares.List("docs", "/big", answer).ok())
            return;
        const double ms = msSince(clock);
        if (figures.server_list_ms < 0 || ms < figures.server_list_ms)
            figures.server_list_ms = ms;
    }
}

bool sortedBySize(const SiteFileList& files)
{
    if (files.size() < 2)
        return false;
    const int n = std::min<int>(files.size(), 1000);
    bool ascending = true, descending = true;
    for (int i = 1; i < n; ++i) {
        ascending = ascending && files.at(i - 1).size <= files.at(i).size;
        descending = descending && files.at(i - 1).size >= files.at(i).size;
    }
    return (ascending || descending) && files.first().size != files.at(n - 1).size;
}

// Opens "big" from its parent with a double click and stamps each step
// of its listing; true once the first page is drawn.
bool openBig(SiteWidget* pane, SiteTableWidget* table, BigOpen& open)
{
    QElapsedTimer clock;
    const auto cached = QObject::connect(pane->connecter(), &SiteConnecter::sigQueryPathDone, pane, [&](SiteFolder folder) {
        if (folder.path().endsWith("/big") && open.cached_ms < 0)
            open.cached_ms = msSince(clock);
    });
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    const auto pushed = QObject::connect(hub, &GlobalConnecter::sigEventAdded, pane, [&](uint) {
        if (open.pushed_ms < 0)
            open.pushed_ms = msSince(clock);
    });
    // Emitted on the core's thread: stamped there, as it leaves the core.
    const auto emitted = QObject::connect(
        hub, &GlobalConnecter::sigUpdatePath, pane,
        [&](uint64_t, SiteFolder folder, SiteFileList) {
            int64_t none = -1;
            if (folder.path().endsWith("/big"))
                open.listed_ns.compare_exchange_strong(none, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    const int row = rowNamed(table, "big");
    clock.start();
    openRow(table, row);
    const bool shown = waitUntil([&] {
        return pane->data()->m_current_path.path().endsWith("/big") && open.cached_ms >= 0 && table->recordCount() > 0 &&
               !table->isDrawing() && table->recordOfRow(0).getName().startsWith("entry_");
    });
    if (shown) {
        table->viewport()->repaint();
        open.first_page_ms = msSince(clock);
    }
    QObject::disconnect(cached);
    QObject::disconnect(pushed);
    QObject::disconnect(emitted);
    return shown;
}

// The login form filled in and Connect clicked, to the first listing shown:
// the certificate no authority signed is answered "Proceed" at once, as the
// responder answers every question. The main window and its first pane, or
// false.
bool loginToFirstListing(session::Server& server, Figures& figures, MainWindow*& main, SiteWidget*& pane)
{
    LoginWidget* login = visibleWindow<LoginWidget>();
    typeInto(login->form()->addressBox()->lineEdit(), QString::fromStdString(server.address()));
    typeInto(login->form()->usernameEdit(), QStringLiteral("alice"));
    typeInto(login->form()->passwordEdit(), QStringLiteral("secret"));
    if (!login->connectButton()->isEnabled()) {
        figures.failed = "login form";
        return false;
    }
    QElapsedTimer clock;
    const auto connected = QObject::connect(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectSiteDone,
                                            login, [&](uint64_t) { figures.site_done_ms.push_back(msSince(clock)); });
    clock.start();
    QTest::mouseClick(login->connectButton(), Qt::LeftButton);
    SiteTableWidget* table = nullptr;
    const bool listed = waitUntil([&] {
        if (!main) {
            if ((main = visibleWindow<MainWindow>()) == nullptr)
                return false;
            figures.main_shown_ms = msSince(clock);
        }
        if (!pane) {
            const auto pages = main->centralWidgetOfSites()->tabPages();
            if (pages.isEmpty())
                return false;
            pane = pages.at(0).page;
            table = pane->detail()->tableView();
        }
        return table->recordCount() == 2 && !table->isDrawing();
    });
    if (!listed) {
        figures.failed = "login to first listing";
        return false;
    }
    figures.login_ms = msSince(clock);
    QObject::disconnect(connected);
    return true;
}

// From the first listing into the share, then the big folder: from the
// double click to its first page drawn, the first time and then again from
// the share, the listing asked anew. The step that failed, or null.
const char* openBigFolder(SiteWidget* pane, Figures& figures)
{
    SiteTableWidget* table = pane->detail()->tableView();
    openRow(table, 0);
    if (!waitUntil([&] { return rowNamed(table, "docs") >= 0; }))
        return "shares listed";
    openRow(table, rowNamed(table, "docs"));
    if (!waitUntil([&] { return pane->data()->m_current_path.path().endsWith("docs") && rowNamed(table, "big") >= 0; }))
        return "share listed";
    const SiteFolder docs_path = pane->data()->m_current_path;
    for (int run = 0; run < kOpens; ++run) {
        BigOpen& open = figures.big[run];
        if (run > 0) {
            emit pane->connecter()->sigCurrentPathChanged(docs_path);
            if (!waitUntil([&] { return pane->data()->m_current_path == docs_path && rowNamed(table, "big") >= 0; }))
                return "back to the share";
        }
        if (!openBig(pane, table, open))
            return "big folder shown";
    }
    return nullptr;
}

// Re-sorted by size: a click on the header's Size section.
bool sortBigBySize(SiteWidget* pane, Figures& figures)
{
    SiteTableWidget* table = pane->detail()->tableView();
    const SiteFolder big_path = pane->data()->m_current_path;
    QHeaderView* header = table->horizontalHeader();
    const QPoint size_header(header->sectionViewportPosition(COL_SIZE) + header->sectionSize(COL_SIZE) / 2,
                             header->height() / 2);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size_header);
    const bool sorted = waitUntil([&] { return pane->data()->m_filter.sort_column == COL_SIZE && !table->isDrawing(); });
    if (!sorted) {
        figures.failed = "big folder sorted";
        return false;
    }
    table->viewport()->repaint();
    figures.big_sorted_ms = msSince(clock);
    figures.big_sorted_ok = sortedBySize(pane->data()->m_filtered_files.value(big_path));
    return true;
}

// Idle: the main window alone, then with the Task Manager open over the
// queue, then its full view (a page of 100 rows).
void idleWithTaskManager(MainWindow* main, SiteWidget* pane, Figures& figures)
{
    auto fail = [&](const char* step) { figures.failed = step; };
    idleCpu(figures.idle_plain_process, figures.idle_plain_gui);
    CentralWidget* central = main->centralWidgetOfSites();
    queueTasks(pane->peerId());
    figures.get_infos_ms = bareGetInfos(pane->peerId());
    QTest::mouseClick(central->transferButton(), Qt::LeftButton);
    QueuePage* queue = central->queuePage();
    if (!queue || !waitUntil([&] { return queue->isVisible(); }, 10000))
        return fail("Task Manager shown");
    waitUntil([&] { return queue->fullQueue()->tasks().size() + queue->simpleQueue()->tasks().size() > 0; },
              10000);
    figures.queue_rows =
        static_cast<int>(queue->fullQueue()->tasks().size() + queue->simpleQueue()->tasks().size());
    idleCpu(figures.idle_queue_process, figures.idle_queue_gui);
    QTest::mouseClick(queue->topToolBar()->windowButton(), Qt::LeftButton);
    if (!waitUntil([&] { return queue->fullQueue()->isVisible() && !queue->fullQueue()->tasks().empty(); }, 10000))
        return fail("Task Manager's full view");
    figures.full_rows = static_cast<int>(queue->fullQueue()->tasks().size());
    idleCpu(figures.idle_full_process, figures.idle_full_gui);
    queue->close();
}

// The session, from inside the program's event loop once the login window shows.
void script(session::Server& server, Figures& figures)
{
    MainWindow* main = nullptr;
    SiteWidget* pane = nullptr;
    if (!loginToFirstListing(server, figures, main, pane))
        return;
    if (const char* failed = openBigFolder(pane, figures)) {
        figures.failed = failed;
        return;
    }
    if (!sortBigBySize(pane, figures))
        return;
    idleWithTaskManager(main, pane, figures);
}

void printRow(const char* name, double ours, double bare, const char* target)
{
    char ours_text[32] = "failed", bare_text[32] = "-";
    if (ours >= 0)
        std::snprintf(ours_text, sizeof(ours_text), "%.1f", ours);
    if (bare >= 0)
        std::snprintf(bare_text, sizeof(bare_text), "%.2f", bare);
    std::printf("%-52s %10s %10s  %s\n", name, ours_text, bare_text, target);
}

// The big folder: files of 0 to 511 bytes, so that a sort by size has work to do.
void makeBigFolder(const session::Server& server)
{
    const std::string big = server.shareFolder() + "/big";
    fs::create_directories(big);
    const std::string bytes(512, 'x');
    for (int i = 0; i < kEntries; ++i) {
        std::ofstream file(big + "/entry_" + std::to_string(i) + ".txt", std::ios::binary);
        file.write(bytes.data(), (static_cast<long>(i) * 7919) % 512);
    }
}

// The program's own start, with the script run from its event loop; what
// qMain returned.
int runProgram(session::Server& server, Figures& figures)
{
    static Figures* s_figures = &figures;
    static session::Server* s_server = &server;
    static QElapsedTimer s_start;
    // Qt's own hook: routines added with qAddPreRoutine run when the
    // application object is made; the poll sees the login window as soon as
    // the event loop shows it.
    qAddPreRoutine([] {
        QMetaObject::invokeMethod(
            qApp,
            [] {
                auto* poll = new QTimer(qApp);
                poll->setTimerType(Qt::PreciseTimer);
                QObject::connect(poll, &QTimer::timeout, [poll] {
                    if (!visibleWindow<LoginWidget>())
                        return;
                    poll->stop();
                    poll->deleteLater();
                    s_figures->start_ms = msSince(s_start);
                    session::answerCloseQuestion();
                    script(*s_server, *s_figures);
                    QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
                });
                poll->start(1);
            },
            Qt::QueuedConnection);
    });
    s_start.start();
    return qMain(g_argc, g_argv, [] { return new MainClientWindows; });
}

void printSession(const Figures& figures)
{
    std::printf("program session, offscreen, in-process (ms)       %10s %10s  %s\n", "ours", "bare", "target");
    printRow("start (qMain) to the login window shown", figures.start_ms, -1, "");
    for (double ms : figures.site_done_ms)
        printRow("  Connect clicked to a site connection done", ms, -1, "");
    printRow("  Connect clicked to the main window shown", figures.main_shown_ms, -1, "");
    printRow("Connect clicked to the first listing shown", figures.login_ms, -1, "");
    std::vector<double> listed, first;
    for (int run = 1; run < kOpens; ++run) {
        listed.push_back(figures.big[run].listedMs());
        first.push_back(figures.big[run].first_page_ms);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(first.begin(), first.end());
    const BigOpen& once = figures.big[0];
    printRow("100,000 files: double click to list event pushed", once.pushed_ms, -1, "");
    printRow("100,000 files: double click to the core's listing out", once.listedMs(), figures.list_node_ms,
             "(bare: ProtoUI::ListNode, best of 3)");
    printRow("100,000 files: double click to listing cached", once.cached_ms, -1, "");
    printRow("100,000 files: double click to first page drawn", once.first_page_ms, figures.list_node_ms,
             "< 1000 (bare: ProtoUI::ListNode)");
    printRow("  again from the share: core's listing out, median", listed[listed.size() / 2], figures.list_node_ms, "");
    printRow("  again from the share: first page drawn, median", first[first.size() / 2], figures.list_node_ms,
             "< 1000");
    printRow("100,000 files: Size header clicked to re-sorted page", figures.big_sorted_ms, -1, "< 300");
    std::printf("  sorted by size: %s; ListNode returned %zu entries, %.1f ms on its first call\n",
                figures.big_sorted_ok ? "yes" : "NO", figures.list_node_entries, figures.list_node_first_ms);
    std::printf("  of which the test server's own listing (ShareStore::List, best of 3): %.1f ms\n",
                figures.server_list_ms);
}

void printIdle(const Figures& figures)
{
    std::printf("idle CPU over %d s (%% of one core)                   %10s %10s  %s\n", kIdleMs / 1000, "process",
                "GUI thread", "target");
    std::printf("%-52s %10.2f %10.2f  %s\n", "main window, Task Manager closed", figures.idle_plain_process,
                figures.idle_plain_gui, "< 2");
    std::printf("%-52s %10.2f %10.2f  %s\n", "main window, Task Manager open, 10,000 queued", figures.idle_queue_process,
                figures.idle_queue_gui, "< 2");
    std::printf("%-52s %10.2f %10.2f  %s\n", "main window, Task Manager's full view, 10,000 queued",
                figures.idle_full_process, figures.idle_full_gui, "< 2");
    std::printf("  the Task Manager's views hold %d (simple) and %d (full) tasks;\n"
                "  its page query alone (getInfos, median of %d): %.2f ms\n",
                figures.queue_rows, figures.full_rows, kRuns, figures.get_infos_ms);
    std::printf("  (process: the in-process test server and engine threads included)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    session::UserFolders user;
    user.exportEnvironment();
    session::Server server;
    if (!server.start()) {
        std::fprintf(stderr, "no free port pair for the test server\n");
        return 1;
    }
    makeBigFolder(server);
    static Figures figures;
    const int result = runProgram(server, figures);
    bareListNode(server, figures);
    bareServerList(server, figures);
    printSession(figures);
    printIdle(figures);
    if (!figures.failed.empty())
        std::printf("FAILED at: %s\n", figures.failed.c_str());
    std::printf("qMain returned %d\n", result);
    return figures.failed.empty() && result == 0 ? 0 : 1;
}
