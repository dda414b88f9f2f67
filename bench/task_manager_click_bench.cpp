// How long the Task Manager's window thread is held by a click on Pause or
// Start of a selected task, up to the repaint that shows it, while local
// strangers keep the engine's command slots busy. The process-wide engine
// runs on its loopback command port with 100 waiting tasks of one peer; the
// full view shows them. Each mode times --clicks clicks (60), alternating
// Pause and Start on the rows in turn, one every --interval-ms (20), after
// a second of the strangers alone, and prints the median, the 90th
// percentile and the worst in milliseconds.
// Usage: task_manager_click_bench [--clicks N] [--interval-ms N] [--strangers N] [--modes LIST]
//   none       no strangers: the yardstick
//   held       every stranger connects and sends nothing until closed, then
//              connects again: the 64 slots stay taken
//   long-name  every stranger sends a command with a 65,000-byte member name
//              the decoder refuses, reconnecting up to 5,000 times a second:
//              the slots taken and the engine's thread busy
// Run it offscreen and pinned, with the load beside its figures:
//   taskset -c 0-3 build/bench/task_manager_click_bench
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "action-bar.h"
#include "client-core-manager.h"
#include "engine/command_port_flood.h"
#include "full-queue.h"
#include "global-connecter.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "queue_bench.h"
#include "site-info-manager.h"
#include "support/temp_dir.h"
#include "task_store_bench.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "widget_bench.h"

namespace {

const uint64_t kPeer = 1;
const int kTasks = 100;

struct Options {
    int clicks = 60;
    int interval_ms = 20;
    int strangers = 200;
    std::vector<std::string> modes = {"none", "held", "long-name"};
};

ResumeInfo makeTask(int index)
{
    ResumeInfo task;
    task.peer_id = kPeer;
    task.command = C_PULL;
    const std::string name = "some file name " + std::to_string(index) + ".bin";
    task.path_from = ustring("/volume1/share/folder/" + name);
    task.path_to = ustring("/home/user/Downloads/folder/" + name);
    task.total = 1 << 20;
    return task;
}

qm_test::StrangerFlood::Mix mixOf(const std::string& mode, int strangers)
{
    qm_test::StrangerFlood::Mix mix;
    if (mode == "held") {
        mix.holding = strangers;
    } else {
        mix.rejected = strangers;
        mix.rejected_kind = 3;  // the 65,000-byte member name
        mix.per_second = 5000;
    }
    return mix;
}

void selectRow(QTableWidget* table, int row)
{
    QItemSelection selection;
    selection.select(table->model()->index(row, 0), table->model()->index(row, FullQueue::COL_COUNT - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void runMode(const std::string& mode, const Options& options, FullQueue& full)
{
    TransferService* engine = ClientCoreManager::getTransferService();
    std::unique_ptr<qm_test::StrangerFlood> flood;
    if (mode != "none")
        flood.reset(new qm_test::StrangerFlood(engine->getControlPort(), mixOf(mode, options.strangers)));
    std::this_thread::sleep_for(std::chrono::seconds(1));

    QTableWidget* table = full.table()->getTable();
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    std::vector<double> times_ms;
    for (int i = 0; i < options.clicks; ++i) {
        queue_bench::reload(full);
        selectRow(table, (i / 2) % kTasks);
        QApplication::processEvents();
        const auto clicked = std::chrono::steady_clock::now();
        emit hub->sigTransferActionButtonClicked(i % 2 == 0 ? ActionBar::BA_PAUSE : ActionBar::BA_START);
        full.repaint();
        const auto painted = std::chrono::steady_clock::now();
        times_ms.push_back(std::chrono::duration<double, std::milli>(painted - clicked).count());
        // The engine's answers (queued to this thread) come in between clicks.
        while (std::chrono::steady_clock::now() < clicked + std::chrono::milliseconds(options.interval_ms))
            QApplication::processEvents(QEventLoop::AllEvents, options.interval_ms);
    }
    if (flood)
        flood->stop();
    std::printf("%-10s %4d clicks  median %8.2f ms  p90 %8.2f ms  worst %8.2f ms\n", mode.c_str(), options.clicks,
                percentile(times_ms, 0.5), percentile(times_ms, 0.9), percentile(times_ms, 1.0));
    std::fflush(stdout);
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--clicks") == 0 && has_value) {
            options.clicks = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--interval-ms") == 0 && has_value) {
            options.interval_ms = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--strangers") == 0 && has_value) {
            options.strangers = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--modes") == 0 && has_value) {
            options.modes.clear();
            std::stringstream list(argv[++i]);
            std::string mode;
            while (std::getline(list, mode, ','))
                if (mode == "none" || mode == "held" || mode == "long-name")
                    options.modes.push_back(mode);
                else
                    return false;
        } else {
            return false;
        }
    }
    return !options.modes.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "Usage: task_manager_click_bench [--clicks N] [--interval-ms N] [--strangers N] "
                     "[--modes none,held,long-name]\n");
        return 2;
    }
    // The engine's lines about the strangers go to a log of the bench's own.
    qm_test::TempDir logs("qm-bench-click-log");
    Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50);
    widget_bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    widget_bench::styleLikeTheClient(QStringLiteral(QM_RESOURCE_SOURCE_DIR));
    TransferService* engine = task_store_bench::startClientEngine();
    task_store_bench::listSite(kPeer, QStringLiteral("user1"), QStringLiteral("nas"));
    task_store_bench::fillTo(kTasks, task_store_bench::ofPeer(kPeer), makeTask);

    FullQueue full;
    full.resize(880, 400);
    full.show();
    QApplication::processEvents();
    for (const std::string& mode : options.modes)
        runMode(mode, options, full);
    engine->stopService();
    Logger::Destroy();
    return 0;
}
