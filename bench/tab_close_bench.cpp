// Closing a site's tab while its peer has 1, 10,000 and 100,000 queued
// tasks: the close button's click up to its question (answered "Cancel", so
// the tab stays for the next run), beside the store's answer when it is
// asked for every row of the peer, as the close once did. The median of a
// few runs each, in ms.
// Run it offscreen: QT_QPA_PLATFORM=offscreen bench/tab_close_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "central-widget.h"
#include "client-core-manager.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "sheet_responder.h"
#include "site-info-manager.h"
#include "site-widget.h"
#include "style_manager.h"
#include "tab-button.h"
#include "task_store_bench.h"
#include "vexo_icon_button.h"
#include "widget_bench.h"

namespace {

const uint64_t kPeer = 1;
const uint64_t kOtherPeer = 2;
const int kRuns = 7;

int g_added = 0;

ResumeInfo makeTask(uint64_t peer)
{
    ResumeInfo task;
    task.peer_id = peer;
    task.command = C_PUSH;
    const std::string name = "some file name " + std::to_string(g_added++) + ".bin";
    task.path_from = ustring("/home/user/folder/" + name);
    task.path_to = ustring("/volume1/share/folder/" + name);
    task.total = 1 << 20;
    task.local_state = ResumeInfo::RI_PAUSED;
    return task;
}

void fillTo(uint64_t peer, int count)
{
    task_store_bench::fillTo(count, task_store_bench::ofPeer(peer), [peer](int) { return makeTask(peer); });
}

double medianMs(const std::function<void()>& run)
{
    return widget_bench::medianMs(kRuns, run);
}

}  // namespace

int main(int argc, char** argv)
{
    widget_bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    widget_bench::styleLikeTheClient(QStringLiteral(QM_RESOURCE_SOURCE_DIR));
    TransferService* engine = task_store_bench::startClientEngine();
    for (uint64_t peer : {kPeer, kOtherPeer})
        task_store_bench::listSite(peer, QStringLiteral("user"), QStringLiteral("nas%1").arg(peer));
    // Another peer's queue is as long: the count must not walk it either.
    fillTo(kOtherPeer, 100000);

    CentralWidget central;
    central.resize(1000, 600);
    central.show();
    central.insertSite(QStringLiteral("nas1"), new SiteWidget(kPeer, 0, QStringLiteral("nas1"), &central), kPeer, false);
    QApplication::processEvents();
    int asked = 0;
    installSheetResponder([&](const SheetRequest&) {
        ++asked;
        return int(QMessageBox::Discard);
    });

    std::printf("tasks of the peer   close to its question ms   store with every row ms\n");
    for (int size : {1, 10000, 100000}) {
        fillTo(kPeer, size);
        asked = 0;
        const double close = medianMs([&] { central.tabPages().at(0).btn->closeButton()->click(); });
        const double rows = medianMs([&] { task_store_bench::listed(task_store_bench::ofPeer(kPeer, -1)); });
        if (central.tabPages().size() != 1 || asked != kRuns) {
            std::fprintf(stderr, "the close did not ask as it should (%d questions)\n", asked);
            return 1;
        }
        std::printf("%17d %26.2f %25.2f\n", size, close, rows);
    }
    installSheetResponder({});
    engine->stopService();
    return 0;
}
