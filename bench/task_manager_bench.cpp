// The Task Manager's poll over a large queue: 1,000 and then 100,000 waiting
// tasks over 4 peers in the process-wide task store. For each size it prints
// the bare getInfos of the pages the views ask for beside each view's whole
// poll (the read on the front's thread, then cells, layout and paint), and
// Clear and move to top of 100 selected tasks with their reload. The median
// of a few runs each.
// Run it offscreen: QT_QPA_PLATFORM=offscreen bench/task_manager_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "action-bar.h"
#include "client-core-manager.h"
#include "full-queue.h"
#include "global-connecter.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "queue_bench.h"
#include "simple-queue.h"
#include "site-info-manager.h"
#include "style_manager.h"
#include "task_store_bench.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "widget_bench.h"

namespace {

const int kPeers = 4;
const int kRuns = 7;
const int kSelected = 100;

int g_added = 0;

// Adds waiting tasks until the store lists count of them.
void fillTo(int count)
{
    ResumeFilter every_task;
    every_task.limit = 0;
    task_store_bench::fillTo(count, every_task, [](int) { return task_store_bench::waitingTask(g_added++, kPeers); });
}

double medianMs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    return widget_bench::medianMs(kRuns, run, prepare);
}

double bareQuery(int offset, int limit, bool one_peer)
{
    ResumeFilter filter;
    filter.offset = offset;
    filter.limit = limit;
    if (one_peer) {
        filter.check_peer_id = true;
        filter.peer_ids = {1};
    }
    return medianMs({}, [&] {
        std::vector<ResumeInfo> infos;
        int total = 0;
        uint64_t down = 0, up = 0;
        ClientCoreManager::getCoreManager()->getInfos(filter, infos, total, down, up);
    });
}

void selectRows(QTableWidget* table, int count)
{
    QItemSelection selection;
    selection.select(table->model()->index(0, 0), table->model()->index(count - 1, FullQueue::COL_COUNT - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void printRow(const char* name, double bare, double poll)
{
    if (bare > 0)
        std::printf("  %-34s %10.2f %10.2f\n", name, bare, poll);
    else
        std::printf("  %-34s %10s %10.2f\n", name, "", poll);
}

void measure(int size, FullQueue& full, SimpleQueue& simple)
{
    fillTo(size);
    const int last_page = (size - 1) / 100 + 1;
    std::printf("\n%d tasks over %d peers          getInfos ms  poll ms\n", size, kPeers);

    full.slotTopToolBarItemChanged(QString());
    const double page1 = bareQuery(0, 100, false);
    printRow("full view, page 1", page1, medianMs({}, [&] {
        full.pagingModel()->setNowPage(1);
        queue_bench::reload(full);
        full.repaint();
    }));
    const double last = bareQuery((last_page - 1) * 100, 100, false);
    printRow("full view, last page", last, medianMs({}, [&] {
        full.pagingModel()->setNowPage(last_page);
        queue_bench::reload(full);
        full.repaint();
    }));
    full.slotTopToolBarItemChanged(QStringLiteral("user1@nas"));
    const double filtered = bareQuery(0, 100, true);
    printRow("full view, one peer, page 1", filtered, medianMs({}, [&] {
        full.pagingModel()->setNowPage(1);
        queue_bench::reload(full);
        full.repaint();
    }));
    full.slotTopToolBarItemChanged(QString());
    const double first8 = bareQuery(0, 8, false);
    printRow("simple view, first 8", first8, medianMs({}, [&] {
        queue_bench::reload(simple);
        simple.repaint();
    }));

    QTableWidget* table = full.table()->getTable();
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // Page 2 is moved to the top: a real move each run.
    printRow("move to top of 100 + reload", 0, medianMs(
        [&] {
            full.pagingModel()->setNowPage(2);
            queue_bench::reload(full);
            selectRows(table, kSelected);
        },
        [&] {
            queue_bench::untilPainted(full, [hub] { emit hub->sigTransferActionButtonClicked(ActionBar::BA_MOVETOTOP); });
            full.repaint();
        }));
    std::vector<uint64_t> cleared;
    printRow("clear of 100 + reload", 0, medianMs(
        [&] {
            full.pagingModel()->setNowPage(1);
            queue_bench::reload(full);
            selectRows(table, kSelected);
            full.getSelectedResumeIds(cleared);
        },
        [&] {
            queue_bench::untilPainted(full, [hub] { emit hub->sigTransferActionButtonClicked(ActionBar::BA_CLEAR); });
            full.repaint();
        }));
    // The engine drops aborted tasks; here the bench does.
    for (uint64_t id : cleared)
        ClientCoreManager::getCoreManager()->removeInfo(id);
    fillTo(size);
}

}  // namespace

int main(int argc, char** argv)
{
    widget_bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    widget_bench::styleLikeTheClient(QStringLiteral(QM_RESOURCE_SOURCE_DIR));
    // Clear tells the engine of each task: a listening engine takes the commands.
    TransferService* engine = task_store_bench::startClientEngine();
    for (int peer = 1; peer <= kPeers; ++peer)
        task_store_bench::listSite(static_cast<uint64_t>(peer), QStringLiteral("user%1").arg(peer),
                                   QStringLiteral("nas"));

    FullQueue full;
    full.resize(880, 400);
    full.show();
    SimpleQueue simple;
    simple.resize(280, 420);
    simple.show();
    QApplication::processEvents();

    for (int size : {1000, 100000})
        measure(size, full, simple);
    engine->stopService();
    return 0;
}
