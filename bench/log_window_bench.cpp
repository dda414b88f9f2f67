// The Log window over a year of use and more: at 100,000 and at 1,000,000
// transfers (each with its general-log row), the window's first opening until
// its first page is painted, its opening again, a search and the last page,
// as the user meets them. A search runs on the window's search thread: it is
// timed until its page is painted, beside the longest time the GUI thread
// did not answer meanwhile (a 5 ms timer's longest gap). Then, at a million,
// each view's page turns beside the bare LogDB::searchLog of the page
// (query, items, layout and paint), which is what a search cost the GUI
// thread when it ran there.
// Prints tables; the median of a few runs each, the first opening once.
// Run it offscreen: QT_QPA_PLATFORM=offscreen bench/log_window_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "log-db.h"
#include "log-page.h"
#include "misc-log-text.h"
#include "misc-log-widget.h"
#include "style_manager.h"
#include "transfer-log-widget.h"
#include "transfer_log_rows.h"
#include "widget_bench.h"

namespace {

const size_t kRows = 1000000;
const size_t kYearOfUse = 100000;
const size_t kBatch = 1000;
const int kRuns = 5;

// Runs the event loop until `view` has shown the page it searches for.
void waitForPage(BaseLogWidget* view)
{
    // Sleeps until the page's delivery wakes it: a busy loop would take the
    // core the search runs on.
    while (view->searching())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The longest gap between two ticks of a 5 ms timer on the GUI thread while
// `run` works: how long the window did not answer.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        tick();
        m_timer.stop();
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_since.nsecsElapsed());
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

double medianMs(const std::function<void()>& run)
{
    return widget_bench::medianMs(kRuns, run);
}

// The rows a keyword finds by their sentence's words, as the event log asks.
void setSentenceRows(MiscLogFilter& query, const QString& keyword)
{
    query.sentence_rows = sentenceRowsHolding(keyword, query.log_type);
}
void setSentenceRows(TransferLogFilter&, const QString&) {}

struct Case {
    const char* name;
    int page;
    QString keyword;
    std::vector<int> types;
};

// `default_types`: what the view asks for when no type is chosen.
template <typename View, typename Filter, typename Record>
void measureView(const char* title, const std::vector<Case>& cases, const std::vector<int>& default_types)
{
    LogFilter filter;
    View view(&filter);
    view.resize(900, 560);
    view.show();
    QApplication::processEvents();
    std::printf("\n%s\n%-22s %12s %12s %12s %8s\n", title, "case", "rows/total", "query ms", "turn ms", "ratio");
    for (const Case& c : cases) {
        filter.clear();
        filter.keyword = c.keyword;
        filter.type = c.types;
        Filter query;
        query.search_string = c.keyword.toStdString();
        query.log_type = c.types.empty() ? default_types : c.types;
        setSentenceRows(query, c.keyword);
        query.limit = BaseLogWidget::kPageSize;
        query.offset = static_cast<size_t>(c.page - 1) * BaseLogWidget::kPageSize;
        unsigned int total = 0;
        size_t rows = 0;
        const double bare = medianMs([&] {
            std::vector<Record> records;
            if (LogDB::searchLog(query, records, total) < 0)
                std::abort();
            rows = records.size();
        });
        const double turn = medianMs([&] {
            view.pagingModel()->setNowPage(c.page);
            view.reload();
            waitForPage(&view);
            view.repaint();
        });
        std::printf("%-22s %5zu/%-7u %11.1f %12.1f %8.1f\n", c.name, rows, total, bare, turn, turn / bare);
    }
}

// Stores transfers number `from` to `to` - 1 in batches; false on a failure.
bool storeTransfers(size_t from, size_t to)
{
    std::vector<TransferLog> batch;
    for (size_t stored = from; stored < to; stored += kBatch) {
        batch.clear();
        for (size_t i = stored; i < std::min(to, stored + kBatch); ++i)
            batch.push_back(benchTransfer(i));
        if (LogDB::insertTransferLogs(batch) != 0)
            return false;
    }
    return true;
}

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The window as the user meets it over `rows` stored transfers.
void measureWindow(size_t rows)
{
    std::printf("\nLog window over %zu transfers\n%-34s %10s\n", rows, "case", "ms");
    QElapsedTimer timer;
    timer.start();
    auto* page = new LogPage(nullptr);
    page->show();
    page->repaint();
    std::printf("%-34s %10.1f\n", "first opening, first page painted", msSince(timer));
    const double reopen = medianMs([&] {
        page->hide();
        page->show();
        page->repaint();
    });
    std::printf("%-34s %10.1f\n", "opening again", reopen);
    const struct {
        const char* name;
        const char* keyword;
    } searches[] = {{"search, few rows", "needle"},
                    {"search, every row", "hay"},
                    // A word of the downloads' sentence (English), in no column.
                    {"search, a sentence's word", "downloaded"}};
    for (const auto& search : searches) {
        GapMeter gaps;
        std::vector<double> stalls;
        const double ms = medianMs([&] {
            gaps.start();
            page->slotKeywordChanged(QString::fromLatin1(search.keyword));
            waitForPage(page->miscLogWidget());
            page->repaint();
            stalls.push_back(gaps.stop());
        });
        std::sort(stalls.begin(), stalls.end());
        std::printf("%-34s %10.1f   (GUI thread's longest stall %.1f ms)\n", search.name, ms,
                    stalls[stalls.size() / 2]);
    }
    page->slotKeywordChanged(QString());
    BaseLogWidget* events = page->miscLogWidget();
    const int last = static_cast<int>((rows + BaseLogWidget::kPageSize - 1) / BaseLogWidget::kPageSize);
    const double last_ms = medianMs([&] {
        events->pagingModel()->setNowPage(last);
        events->reload();
        page->repaint();
    });
    std::printf("%-34s %10.1f\n", "last page of the event log", last_ms);
    delete page;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    widget_bench::styleLikeTheClient(QStringLiteral(QM_RESOURCE_SOURCE_DIR));
    QTemporaryDir dir;
    if (!dir.isValid() || LogDB::initialize(dir.filePath("log-db.sqlite").toStdString()) != 0)
        return 1;
    LogDB::setLogDelCount(false, 0);
    LogDB::setLogDelSpan(false, 0);
    QElapsedTimer fill;
    fill.start();
    if (!storeTransfers(0, kYearOfUse))
        return 1;
    measureWindow(kYearOfUse);
    if (!storeTransfers(kYearOfUse, kRows))
        return 1;
    std::printf("\nstored %zu transfers with their general-log rows in %.1f s\n", kRows,
                static_cast<double>(fill.elapsed()) / 1000.0);
    measureWindow(kRows);

    const std::vector<Case> cases = {
        {"page 1", 1, QString(), {}},
        {"page 500", 500, QString(), {}},
        {"last page", 1000, QString(), {}},
        {"keyword, few rows", 1, QStringLiteral("needle"), {}},
        {"keyword, many rows", 1, QStringLiteral("hay"), {}},
        {"keyword, sentence", 1, QStringLiteral("downloaded"), {}},
        {"one type", 1, QString(), {LOG_DOWNLOAD}},
    };
    measureView<MiscLogWidget, MiscLogFilter, MiscLog>("Event log", cases, logTypesWithSentence());
    measureView<TransferLogWidget, TransferLogFilter, TransferLog>("File transfer log", cases, {LOG_UPLOAD, LOG_DOWNLOAD});
    LogDB::destroy();
    return 0;
}
