// The site views with 100,000 cached entries, offscreen, in one run:
//   ours: cache to first page drawn, first slice, re-sort by size to page
//   redrawn, scroll per step, tree merge of 100,000 subfolders and again;
//   baseline: QStandardItemModel + QTableView of the same rows (fill and
//   paint, sort(1), scroll per step);
//   end to end: a pane logged in to the test file server over TLS, from the
//   list request of a folder of 100,000 files to its first page drawn.
// Milliseconds, wall clock.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <memory>

#include "dpi_info.h"
#include "image_manager.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-detail-widget.h"
#include "site-display.h"
#include "site-table-widget.h"
#include "site-tree-widget.h"
#include "style_manager.h"
#include "ui_path_manager.h"
#include "widget_bench.h"

#ifdef QM_SITE_VIEWS_TLS
#include <filesystem>
#include <fstream>

#include "log.h"
#include "site-widget.h"
#include "sitepane_fixture.h"
#include "support/temp_dir.h"
#endif

namespace {
const int kEntries = 100000;

#ifdef QM_SITE_VIEWS_TLS
// The pane end to end on the test server's share "rw", with a folder of
// kEntries files; the time from the list request to the first page drawn.
class TlsListing : public SitePaneTest {
public:
    void TestBody() override
    {
        const std::string big = Share("rw", "/big");
        std::filesystem::create_directories(big);
        for (int i = 0; i < kEntries; ++i)
            std::ofstream(big + "/entry_" + std::to_string(i) + ".txt");
        SiteWidget* pane = Login();
        if (!pane || !Open(pane, Id(pane, "rw")))
            return;
        SiteTableWidget* table = pane->detail()->tableView();
        const SiteFolder folder = SiteFolder::fromIdPath(Id(pane, "rw/big"));
        QElapsedTimer clock;
        QObject::connect(pane->connecter(), &SiteConnecter::sigQueryPathDone, pane, [&](SiteFolder shown) {
            if (shown == folder && m_cached_ms < 0)
                m_cached_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        clock.start();
        emit pane->connecter()->sigCurrentPathChanged(folder);
        if (WaitUntil([&] { return table->recordCount() == 1000 && !table->isDrawing(); }, 120000))
            m_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    double m_cached_ms = -1;  // the listing in the pane's cache
    double m_ms = -1;         // its first page drawn
};
#endif

SiteFileList listing(bool folders)
{
    SiteFileList list;
    list.reserve(kEntries);
    static const char* const kExt[] = {"jpg", "txt", "pdf", "mp4", "cpp"};
    for (int i = 0; i < kEntries; ++i) {
        SiteFileInfo info;
        info.name = QStringLiteral("entry_%1.%2").arg((static_cast<qint64>(i) * 7919) % kEntries, 6, 10, QLatin1Char('0')).arg(kExt[i % 5]);
        info.size = (static_cast<uint64_t>(i) * 104729u) % 5000000u;
        info.is_dir = folders;
        info.mtime = QDateTime::fromSecsSinceEpoch(1500000000 + i, Qt::UTC);
        list << info;
    }
    return list;
}

double waitDrawn(SiteTableWidget* table, QElapsedTimer& clock)
{
    while (table->isDrawing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double scrollPerStep(QAbstractScrollArea* view, int steps)
{
    QElapsedTimer clock;
    clock.start();
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 0; i < steps; ++i) {
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * i / steps);
        view->viewport()->repaint();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / steps;
}

struct Figures {
    double first_slice = 0;
    double first_page = 0;
    double resorted = 0;
    double scroll = 0;
    double merge = 0;
    double merge_again = 0;
    double base_fill = 0;
    double base_sort = 0;
    double base_scroll = 0;
};

void loadResources()
{
    DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
#ifdef QM_RESOURCE_DIR_STAGED
    const QString resources = QStringLiteral(QM_RESOURCE_DIR_STAGED);
#else
    const QString resources = QStringLiteral(QM_RESOURCE_SOURCE_DIR);
#endif
    StyleManager::getInstance()->initialize(
        {resources + QStringLiteral("/qz.stylesheet"), resources + QStringLiteral("/component.business.stylesheet")});
    UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), resources);
    ImageManager::getInstance()->initialize(0);
}

// The detail view: the cached listing to its first page, a re-sort by size,
// and scrolling.
// The listing it shows, for the baseline.
SiteFileList measureDetail(SiteConnecter& hub, SiteData& data, SiteDetailWidget& detail, Figures& figures)
{
    detail.resize(1000, 700);
    detail.show();
    QCoreApplication::processEvents();
    const SiteFileList files = listing(false);
    data.m_file_cache[data.m_current_path] = files;

    QElapsedTimer clock;
    clock.start();
    emit hub.sigQueryPathDone(data.m_current_path);
    figures.first_slice = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    figures.first_page = waitDrawn(detail.tableView(), clock);

    data.m_filter.sort_column = 1;
    clock.restart();
    detail.resetPage();
    figures.resorted = waitDrawn(detail.tableView(), clock);
    figures.scroll = scrollPerStep(detail.tableView(), 50);
    return files;
}

// The tree: a folder of kEntries subfolders merged in, then again.
void measureTreeMerge(SiteConnecter& hub, SiteData& data, SiteTreeWidget& tree, Figures& figures)
{
    tree.show();
    SiteFileList roots;
    SiteFileInfo root;
    root.name = QStringLiteral("0");
    root.is_dir = root.is_root = true;
    roots << root;
    data.m_file_cache[SiteFolder()] = roots;
    emit hub.sigQueryPathDone(SiteFolder());
    SiteFileInfo top;
    top.name = QStringLiteral("/tree");
    top.is_dir = true;
    const SiteFolder computer(0, QString()), tree_folder(0, QStringLiteral("/tree"));
    data.m_file_cache[computer] = SiteFileList{top};
    emit hub.sigQueryPathDone(computer);
    data.m_file_cache[tree_folder] = listing(true);
    QElapsedTimer clock;
    clock.start();
    emit hub.sigQueryPathDone(tree_folder);
    figures.merge = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    emit hub.sigQueryPathDone(tree_folder);
    figures.merge_again = static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// What the baseline measures with; kept until the run ends, as the views are.
struct Baseline {
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTableView> view;
};

// Baseline: every entry in a standard model and view.
void measureBaseline(const SiteFileList& rows, Baseline& baseline, Figures& figures)
{
    QElapsedTimer clock;
    clock.start();
    baseline.model.reset(new QStandardItemModel(rows.size(), 4));
    QStandardItemModel& model = *baseline.model;
    for (int i = 0; i < rows.size(); ++i) {
        const SiteFileInfo& e = rows.at(i);
        model.setItem(i, 0, new QStandardItem(e.name));
        auto* size = new QStandardItem(getHumanReadableSize(static_cast<double>(e.size)));
        size->setData(static_cast<qulonglong>(e.size), Qt::UserRole);
        model.setItem(i, 1, size);
        model.setItem(i, 2, new QStandardItem(e.name.section(QLatin1Char('.'), -1)));
        model.setItem(i, 3, new QStandardItem(getHumanReadableTime(static_cast<unsigned int>(e.mtime.toSecsSinceEpoch()))));
    }
    model.setSortRole(Qt::UserRole);
    baseline.view.reset(new QTableView);
    QTableView& view = *baseline.view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    view.viewport()->repaint();
    figures.base_fill = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    model.sort(1);
    view.viewport()->repaint();
    figures.base_sort = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();  // the scroll range is laid out lazily
    figures.base_scroll = scrollPerStep(&view, 50);
}

void printFigures(const Figures& f)
{
    std::printf("%-44s %12s %12s\n", "site views, 100000 entries (ms)", "ours", "baseline");
    std::printf("%-44s %12.1f %12.1f\n", "cache to first page drawn / fill and paint", f.first_page, f.base_fill);
    std::printf("%-44s %12.1f %12s\n", "first slice (returns to the event loop)", f.first_slice, "-");
    std::printf("%-44s %12.1f %12.1f\n", "re-sort by size to page redrawn / sort(1)", f.resorted, f.base_sort);
    std::printf("%-44s %12.2f %12.2f\n", "scroll per step", f.scroll, f.base_scroll);
    std::printf("%-44s %12.1f %12s\n", "tree merge of 100000 subfolders", f.merge, "-");
    std::printf("%-44s %12.1f %12s\n", "tree merge again (nothing new)", f.merge_again, "-");
}

void printTlsListing()
{
#ifdef QM_SITE_VIEWS_TLS
    qm_test::TempDir log_dir("qm-siteviews-bench-log");
    Logger::Initialize(Logger::FILE_LOGGER, log_dir.file("ui.log"), log_dir.file("levels.debug"), 50);
    double tls = -1, cached = -1;
    {
        TlsListing run;
        run.TestBody();
        tls = run.m_ms;
        cached = run.m_cached_ms;
    }
    Logger::Destroy();
    if (tls >= 0) {
        std::printf("%-44s %12.1f %12s\n", "list request over TLS to listing cached", cached, "-");
        std::printf("%-44s %12.1f %12s\n", "list request over TLS to first page", tls, "-");
    } else
        std::printf("%-44s %12s %12s\n", "list request over TLS to first page", "failed", "-");
#else
    std::printf("%-44s %12s %12s\n", "list request over TLS to first page", "not built", "-");
#endif
}
}  // namespace

int main(int argc, char** argv)
{
    widget_bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    loadResources();
    // Every view lives until the run ends, as each measurement found them.
    SiteConnecter hub;
    SiteData data;
    data.m_current_path = SiteFolder(0, QStringLiteral("/big"));
    SiteContextMenu menu;
    SiteDetailWidget detail(&hub, &data, &menu);
    Figures figures;
    const SiteFileList files = measureDetail(hub, data, detail, figures);
    SiteTreeWidget tree(&hub, &data, &menu);
    measureTreeMerge(hub, data, tree, figures);
    Baseline baseline;
    measureBaseline(files, baseline, figures);
    printFigures(figures);
    printTlsListing();
    return 0;
}
