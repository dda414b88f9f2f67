// The longest the Task Manager's window thread is held by one of its
// once-a-second refreshes, with --tasks (100,000) waiting tasks over 4 peers
// in the process-wide task store. A 1 ms timer on the window thread notes
// each turn of its event loop; each of --refreshes (20) refreshes of the
// shown view (the page timer's slot), after one not counted, is followed by
// --period-ms (1000) of the loop, turned without waiting, and the widest gap
// between two turns in that period is the refresh's stall. Prints the
// median, the 90th percentile and the worst per view, in milliseconds, and
// the rows the view shows at the end.
// With --busy, a thread of the bench reads the whole list from the store
// over and over meanwhile (a whole-list copy holds the store's lock as the
// engine's own scans and the diagnostic dump do).
// Usage: task_manager_stall_bench [--tasks N] [--refreshes N] [--period-ms N] [--busy]
// Run it offscreen and pinned, with the load beside its figures:
//   taskset -c 0-1 build/bench/task_manager_stall_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client-core-manager.h"
#include "full-queue.h"
#include "kavelin/transfer-service.h"
#include "simple-queue.h"
#include "task_store_bench.h"
#include "vexo_table_widget.h"
#include "widget_bench.h"

namespace {

const int kPeers = 4;

struct Options {
    int tasks = 100000;
    int refreshes = 20;
    int period_ms = 1000;
    bool busy = false;
};

// Copies the whole list from the store until stopped.
class BusyStore {
public:
    BusyStore()
        : m_thread([this] {
              while (!m_stop.load()) {
                  ResumeFilter every_task;
                  std::vector<ResumeInfo> infos;
                  int total = 0;
                  uint64_t down = 0, up = 0;
                  ClientCoreManager::getCoreManager()->getInfos(every_task, infos, total, down, up);
              }
          })
    {
    }
    ~BusyStore()
    {
        m_stop.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

// The widest gap between two turns of the loop over one period after each
// refresh.
void measure(const char* name, BaseQueue& view, const Options& options, const std::function<int()>& rows)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last_turn_ns = 0;
    qint64 widest_ns = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        widest_ns = std::max(widest_ns, now - last_turn_ns);
        last_turn_ns = now;
    });
    beat.start();
    std::vector<double> stalls_ms;
    // One refresh first, not counted: the view's rows and cells are made
    // by the first page it paints.
    for (int i = -1; i < options.refreshes; ++i) {
        // As the page's timer does: the refresh runs as an event of the loop.
        QTimer::singleShot(0, &view, [&view] { view.reloadTasks(); });
        last_turn_ns = clock.nsecsElapsed();
        widest_ns = 0;
        const qint64 end_ns = last_turn_ns + static_cast<qint64>(options.period_ms) * 1000000;
        while (clock.nsecsElapsed() < end_ns)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (i >= 0)
            stalls_ms.push_back(static_cast<double>(widest_ns) / 1e6);
    }
    beat.stop();
    std::printf("%-7s %6d tasks%s %3d refreshes  stall median %8.2f ms  p90 %8.2f ms  worst %8.2f ms  rows %d\n", name,
                options.tasks, options.busy ? " busy" : "", options.refreshes, percentile(stalls_ms, 0.5), percentile(stalls_ms, 0.9),
                percentile(stalls_ms, 1.0), rows());
    std::fflush(stdout);
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--tasks") == 0 && has_value)
            options.tasks = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--refreshes") == 0 && has_value)
            options.refreshes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--busy") == 0)
            options.busy = true;
        else if (std::strcmp(argv[i], "--period-ms") == 0 && has_value)
            options.period_ms = std::max(10, std::atoi(argv[++i]));
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "Usage: task_manager_stall_bench [--tasks N] [--refreshes N] [--period-ms N] [--busy]\n");
        return 2;
    }
    widget_bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    widget_bench::styleLikeTheClient(QStringLiteral(QM_RESOURCE_SOURCE_DIR));
    TransferService* engine = task_store_bench::startClientEngine();
    for (int peer = 1; peer <= kPeers; ++peer)
        task_store_bench::listSite(static_cast<uint64_t>(peer), QStringLiteral("user%1").arg(peer),
                                   QStringLiteral("nas"));
    ResumeFilter every_task;
    every_task.limit = 0;
    int added = 0;
    task_store_bench::fillTo(options.tasks, every_task, [&added](int) { return task_store_bench::waitingTask(added++, kPeers); });
    std::unique_ptr<BusyStore> busy;
    if (options.busy)
        busy.reset(new BusyStore);

    {
        FullQueue full;
        full.resize(880, 400);
        full.show();
        QApplication::processEvents();
        measure("full", full, options, [&full] {
            QTableWidget* table = full.table()->getTable();
            int shown = 0;
            for (int row = 0; row < table->rowCount(); ++row)
                shown += table->isRowHidden(row) ? 0 : 1;
            return shown;
        });
    }
    {
        SimpleQueue simple;
        simple.resize(280, 400);
        simple.show();
        QApplication::processEvents();
        measure("simple", simple, options, [&simple] { return simple.listWidget()->count(); });
    }
    busy.reset();
    engine->stopService();
    return 0;
}
