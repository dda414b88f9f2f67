// The two log views over a real log database: paging, reloads with fewer
// rows, failed queries, pages past the end and the transfer log's cells.
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTableWidget>
#include <QtTest>

#include <iterator>

#include "db-util.h"
#include "log-db.h"
#include "protocol/proto-ui.h"
#include "site-info.h"
#include "str_table.h"
#include "style_manager.h"
#include "log_test_db.h"
#include "misc-log-widget.h"
#include "rich-text-delegate.h"
#include "tool_tip.h"
#include "transfer-log-widget.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"

using namespace logtest;

namespace {

QString footer(VexoPagingBar* bar)
{
    const QList<QLabel*> labels = bar->footerLabels();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

QString sentence(MiscLogWidget& view, int row)
{
    QTableWidgetItem* item = view.table()->getTable()->item(row, 1);
    return item ? plainText(item->data(RichTextDelegate::kRichTextRole).toString()) : QString();
}

// The widgets in the table's cells, after pending deletions ran: the
// sentences are painted, not shown by a label per row.
int cellWidgets(QTableWidget* table)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return table->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
}

}  // namespace

// A page with a keyword is read on the view's search thread: waits until it is shown.
#define WAIT_FOR_PAGE(view) \
    QTRY_VERIFY2_WITH_TIMEOUT(!(view).searching(), "the keyword search never showed its page", 20000)
// A dropped search's page could only land once the search is back from the
// search thread: after this, a page still shown is one that stays.
#define WAIT_FOR_DROPPED_SEARCHES(view) \
    QTRY_VERIFY2_WITH_TIMEOUT(!(view).searchesInFlight(), "the dropped searches never came back", 20000)

class LogViewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eventLogPagesOverManyRows();
    void everyPageAndEveryReloadOpensAtItsFirstRow();
    void failedQueryKeepsWhatIsShown();
    void pagePastTheEndPullsBack();
    void transferLogDefaultTypes();
    void transferLogCells();
    void emptyResult();
    void hostileRowShowsLiterally();
    void onlyTheNewestReadIsShown();
    void exactMultipleOfThePageHasNoEmptyLastPage();
    void sentenceWiderThanItsCellEndsInAnEllipsis_data();
    void sentenceWiderThanItsCellEndsInAnEllipsis();
    void aConnectionRowIsFoundByTheWordsOfItsReason();
    void aConnectionRowIsFoundByTheReasonItShows();
    void cleanupTestCase() { delete m_db; }

private:
    TestLogDb* m_db = nullptr;
};

void LogViewsTest::initTestCase()
{
    vexotest::initLibrary();
    m_db = new TestLogDb();
    QVERIFY(m_db->isOpen());
    QVERIFY(addRemovals(2500));
    // The transfers write general rows too, of types 6 to 13.
    const uint64_t now_ms = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    for (int type : {6, 7, 8, 9, 12, 13})
        QVERIFY(addTransfer(makeTransfer(type, "/share/t" + std::to_string(type), "C:/in/t", now_ms)));
}

// A page opens at its first row: the row the user had scrolled to on the
// page before (or before the window was closed) means nothing on this one.
void LogViewsTest::everyPageAndEveryReloadOpensAtItsFirstRow()
{
    LogFilter filter;
    filter.type = {4};
    MiscLogWidget view(&filter);
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableWidget* table = view.table()->getTable();
    view.reset();
    const auto topRow = [table] { return table->rowAt(0); };
    QCOMPARE(topRow(), 0);

    // The view lays the new rows out when the event loop runs, as before
    // the user's first scroll.
    QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0);
    table->scrollToItem(table->item(600, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(topRow(), 600);
    view.pagingBar()->pageButton(2)->click();
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-1499."));
    QCOMPARE(topRow(), 0);
    QCOMPARE(table->visualItemRect(table->item(0, 0)).top(), 0);

    table->scrollToBottom();
    QVERIFY(topRow() > 0);
    view.reset();  // what the window does when it opens again
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-2499."));
    QCOMPARE(topRow(), 0);
    QCOMPARE(table->visualItemRect(table->item(0, 0)).top(), 0);
}

void LogViewsTest::eventLogPagesOverManyRows()
{
    LogFilter filter;
    filter.type = {4};
    MiscLogWidget view(&filter);
    view.resize(900, 600);
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(table->rowCount(), 0);  // construction runs no query

    view.reset();
    QCOMPARE(table->rowCount(), 1000);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2500 item(s)"));
    QCOMPARE(view.pagingBar()->itemCount(), 2500);
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-2499."));
    QCOMPARE(sentence(view, 999), QStringLiteral("tester deleted item-1500."));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("192.0.2.7"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(table->item(0, 2)->text())
                .hasMatch());
    QCOMPARE(table->item(0, 1)->toolTip(), getHtmlEscapedStringForToolTip(QStringLiteral("/share/item-2499")));
    QCOMPARE(cellWidgets(table), 0);
    vexotest::saveScreenshot(&view, QStringLiteral("log_event_view"));
    // The sentence is painted in the label's grey from after its padding,
    // within its cell: the first row's event cell holds those pixels.
    const QRect cell = table->visualItemRect(table->item(0, 1));
    const QImage shot = table->viewport()->grab(cell).toImage();
    int ink = 0, first_x = shot.width();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAbs(qRed(shot.pixel(x, y)) - 0x50) < 40 && qAbs(qBlue(shot.pixel(x, y)) - 0x64) < 40) {
                ++ink;
                first_x = qMin(first_x, x);
            }
    QVERIFY2(ink > 20, qPrintable(QStringLiteral("%1 text pixels").arg(ink)));
    QVERIFY2(first_x >= 3, qPrintable(QStringLiteral("text starts at x %1").arg(first_x)));

    // Offset 1000 and 2000, limit 1000, through the bar as a user pages.
    view.pagingBar()->pageButton(2)->click();
    QCOMPARE(view.pagingModel()->nowPage(), 2);
    QCOMPARE(table->rowCount(), 1000);
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-1499."));
    view.pagingBar()->pageButton(3)->click();
    QCOMPARE(table->rowCount(), 500);
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-499."));
    QCOMPARE(sentence(view, 499), QStringLiteral("tester deleted item-0."));
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2500 item(s)"));

    view.reset();
    QCOMPARE(view.pagingModel()->nowPage(), 1);
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-2499."));

    // A reload with fewer rows: item-24, item-240..249, item-2400..2499.
    filter.keyword = QStringLiteral("item-24");
    view.reset();
    WAIT_FOR_PAGE(view);
    QCOMPARE(table->rowCount(), 111);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("111 item(s)"));
    QCOMPARE(sentence(view, 110), QStringLiteral("tester deleted item-24."));
}

void LogViewsTest::failedQueryKeepsWhatIsShown()
{
    LogFilter filter;
    filter.type = {4};
    filter.keyword = QStringLiteral("item-1");
    MiscLogWidget view(&filter);
    view.reset();
    WAIT_FOR_PAGE(view);
    const int rows = view.table()->getTable()->rowCount();
    const QString shown_footer = footer(view.pagingBar());
    const QString first = sentence(view, 0);
    QVERIFY(rows > 0);

    m_db->close();
    filter.keyword = QStringLiteral("item-2");
    view.reset();
    WAIT_FOR_PAGE(view);
    QCOMPARE(view.table()->getTable()->rowCount(), rows);
    QCOMPARE(footer(view.pagingBar()), shown_footer);
    QCOMPARE(sentence(view, 0), first);

    TransferLogWidget transfers(&filter);
    filter.keyword.clear();
    filter.type.clear();
    QVERIFY(m_db->reopen());
    transfers.reset();
    QCOMPARE(transfers.table()->getTable()->rowCount(), 2);
    m_db->close();
    transfers.reset();
    QCOMPARE(transfers.table()->getTable()->rowCount(), 2);
    QCOMPARE(footer(transfers.pagingBar()), QStringLiteral("2 item(s)"));
    QVERIFY(m_db->reopen());
}

void LogViewsTest::pagePastTheEndPullsBack()
{
    // Page 3 was chosen; then the rows behind it went away (here: a narrower
    // filter read without a reset, as a trim by row count leaves it).
    LogFilter filter;
    filter.type = {4};
    MiscLogWidget view(&filter);
    view.reset();
    view.pagingBar()->pageButton(3)->click();
    QCOMPARE(view.pagingModel()->nowPage(), 3);

    filter.keyword = QStringLiteral("item-1");  // 1 + 10 + 100 + 1000 rows
    emit view.pagingBar()->sigRefresh();  // as the bar's refresh button does
    WAIT_FOR_PAGE(view);
    QCOMPARE(view.pagingModel()->nowPage(), 2);
    QCOMPARE(view.table()->getTable()->rowCount(), 111);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("1111 item(s)"));
    QCOMPARE(sentence(view, 110), QStringLiteral("tester deleted item-1."));

    TransferLogWidget transfers(&filter);
    filter.keyword.clear();
    filter.type.clear();
    transfers.pagingModel()->setNowPage(4);
    emit transfers.pagingBar()->sigRefresh();
    QCOMPARE(transfers.pagingModel()->nowPage(), 1);
    QCOMPARE(transfers.table()->getTable()->rowCount(), 2);
}

void LogViewsTest::transferLogDefaultTypes()
{
    LogFilter filter;
    TransferLogWidget view(&filter);
    view.reset();
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(filter.type.empty());  // only the query's copy got 6 and 7
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Download"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Upload"));

    filter.type = {9};
    view.reset();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Download"));
    QCOMPARE(filter.type, std::vector<int>{9});
    filter.type = {8, 12};
    view.reset();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Upload"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Upload"));
    vexotest::saveScreenshot(&view, QStringLiteral("log_transfer_view"));
}

void LogViewsTest::transferLogCells()
{
    const uint64_t end_ms = 1500000000999ULL;
    TransferLog record = makeTransfer(9, "C:/a/b.txt", "", end_ms);
    record.start_time = 1500000000000ULL - 2000;
    record.elapsed_time = 1999;
    record.avg_speed = 0;
    record.file_name = "b.txt";
    QVERIFY(addTransfer(record));

    LogFilter filter;
    filter.type = {9};
    filter.keyword = QStringLiteral("C:/a/b.txt");
    TransferLogWidget view(&filter);
    view.reset();
    WAIT_FOR_PAGE(view);
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("192.0.2.8"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("tester"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("b.txt"));
    QCOMPARE(table->item(0, 2)->toolTip(), getHtmlEscapedStringForToolTip(QStringLiteral("C:/a/b.txt -> ")));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Download"));
    // Milliseconds are dropped, not rounded.
    const QString end = QDateTime::fromSecsSinceEpoch(1500000000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString start = QDateTime::fromSecsSinceEpoch(1499999998).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(table->item(0, 4)->text(), start);
    QCOMPARE(table->item(0, 5)->text(), end);
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("00:00:01"));
    QCOMPARE(table->item(0, 7)->text(), QStringLiteral("0 B/s"));
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("1 item(s)"));
}

void LogViewsTest::emptyResult()
{
    LogFilter filter;
    filter.keyword = QStringLiteral("no such row anywhere");
    MiscLogWidget view(&filter);
    view.reset();
    WAIT_FOR_PAGE(view);
    QCOMPARE(view.table()->getTable()->rowCount(), 0);
    QCOMPARE(view.pagingBar()->itemCount(), 0);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("0 item(s)"));
}

void LogViewsTest::hostileRowShowsLiterally()
{
    const std::string path = "/share/<img src=x>&amp;\"%2" + std::string(5000, 'z');
    QVERIFY(addMiscLog(5, "<b>x", path));
    LogFilter filter;
    filter.type = {5};
    MiscLogWidget view(&filter);
    view.reset();
    QCOMPARE(view.table()->getTable()->rowCount(), 1);
    QTableWidgetItem* item = view.table()->getTable()->item(0, 1);
    QVERIFY(item);
    const QString name = QString::fromStdString(path).mid(7);
    QCOMPARE(plainText(item->data(RichTextDelegate::kRichTextRole).toString()),
             QStringLiteral("<b>x created folder ") + name + QLatin1Char('.'));
    QCOMPARE(item->toolTip(), getHtmlEscapedStringForToolTip(QString::fromStdString(path)));
    QVERIFY(!item->toolTip().contains(QStringLiteral("<img")));
    QVERIFY(!item->toolTip().contains(QStringLiteral("<b>x")));
}

// Keyword searches run on the search thread: of reads asked in a row, only
// the last is shown, whether it is another search or a read done at once;
// an older search's page never lands over it later.
void LogViewsTest::onlyTheNewestReadIsShown()
{
    LogFilter filter;
    filter.type = {4};
    MiscLogWidget view(&filter);
    QTableWidget* table = view.table()->getTable();

    filter.keyword = QStringLiteral("item-24");  // 111 rows
    view.reset();
    filter.keyword = QStringLiteral("item-1");  // 1111 rows
    view.reset();
    QVERIFY(view.searching());
    WAIT_FOR_PAGE(view);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("1111 item(s)"));
    QCOMPARE(table->rowCount(), 1000);

    filter.keyword = QStringLiteral("item-24");
    view.reset();
    filter.keyword.clear();
    view.reset();  // no keyword: read at once, the search dropped
    QVERIFY(!view.searching());
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2500 item(s)"));
    WAIT_FOR_DROPPED_SEARCHES(view);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2500 item(s)"));
    QCOMPARE(sentence(view, 0), QStringLiteral("tester deleted item-2499."));

    filter.keyword = QStringLiteral("item-24");
    view.reset();
    view.cancelSearch();  // as the window does when it closes
    QVERIFY(!view.searching());
    WAIT_FOR_DROPPED_SEARCHES(view);
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2500 item(s)"));
}

// Last: the rows it adds would change the counts the others expect.
void LogViewsTest::exactMultipleOfThePageHasNoEmptyLastPage()
{
    for (int i = 0; i < 2 * BaseLogWidget::kPageSize; ++i)
        QVERIFY(addMiscLog(4, "pager", "/share/whole-" + std::to_string(i)));
    LogFilter filter;
    filter.type = {4};
    filter.keyword = QStringLiteral("whole-");
    MiscLogWidget view(&filter);
    view.reset();
    WAIT_FOR_PAGE(view);
    QTableWidget* table = view.table()->getTable();
    QCOMPARE(footer(view.pagingBar()), QStringLiteral("2000 item(s)"));
    QCOMPARE(view.pagingBar()->pageCount(), 2);
    view.pagingBar()->lastButton()->click();
    WAIT_FOR_PAGE(view);
    QCOMPARE(view.pagingModel()->nowPage(), 2);
    QCOMPARE(table->rowCount(), 1000);
    QCOMPARE(sentence(view, 999), QStringLiteral("pager deleted whole-0."));
    // A page past the end (chosen before a trim) comes back to the full last page.
    view.pagingModel()->setNowPage(3);
    emit view.pagingBar()->sigRefresh();  // as the bar's refresh button does
    WAIT_FOR_PAGE(view);
    QCOMPARE(view.pagingModel()->nowPage(), 2);
    QCOMPARE(table->rowCount(), 1000);
    QCOMPARE(sentence(view, 0), QStringLiteral("pager deleted whole-999."));
}

QTEST_MAIN(LogViewsTest)

// The end of a sentence as painted: the height of the ink in the last
// `end_width` pixels of it. A dot is short; a cut letter is tall.
namespace {
int inkHeightAtTheEnd(const QImage& shot, int end_width)
{
    const auto isInk = [&shot](int x, int y) {
        return qAbs(qRed(shot.pixel(x, y)) - 0x50) < 40 && qAbs(qBlue(shot.pixel(x, y)) - 0x64) < 40;
    };
    int last_x = -1;
    for (int x = shot.width() - 1; x >= 0 && last_x < 0; --x)
        for (int y = 0; y < shot.height() && last_x < 0; ++y)
            if (isInk(x, y))
                last_x = x;
    int top = shot.height(), bottom = -1;
    for (int x = qMax(0, last_x - end_width + 1); x <= last_x; ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (isInk(x, y)) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    return bottom < top ? 0 : bottom - top + 1;
}
}  // namespace

void LogViewsTest::sentenceWiderThanItsCellEndsInAnEllipsis_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("ellipsis");
    QTest::newRow("fits, ends in its letter") << QStringLiteral("WWWW") << false;
    QTest::newRow("too wide, plain") << QStringLiteral("W").repeated(200) << true;
    QTest::newRow("too wide, through a link")
        << QStringLiteral("tester deleted <a href=\"x\">%1</a>.").arg(QStringLiteral("W").repeated(200)) << true;
}

// A sentence cut by its cell says there is more, as the other cells do:
// its end is an ellipsis, not half a letter.
void LogViewsTest::sentenceWiderThanItsCellEndsInAnEllipsis()
{
    QFETCH(QString, sentence);
    QFETCH(bool, ellipsis);
    QTableWidget table(1, 1);
    table.setItemDelegateForColumn(0, new RichTextDelegate(getStyleSheet("misc_log_text_label", false), &table));
    table.setColumnWidth(0, 300);
    table.resize(400, 200);
    auto* item = new QTableWidgetItem();
    item->setData(RichTextDelegate::kRichTextRole, sentence);
    table.setItem(0, 0, item);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    vexotest::saveScreenshot(&table, QStringLiteral("log_event_cut_%1").arg(QTest::currentDataTag()).replace(' ', '_'));

    const QImage shot = table.viewport()->grab(table.visualItemRect(item)).toImage();
    const QFontMetrics metrics(table.font());
    // Half an ellipsis' width: its last dot, not the letter before it.
    const int end_height = inkHeightAtTheEnd(shot, metrics.horizontalAdvance(QChar(0x2026)) / 2);
    QVERIFY2(end_height > 0, "no text painted in the cell");
    // The dots stand on the baseline, well under a letter's height.
    const bool dotted = end_height <= metrics.height() / 4;
    QVERIFY2(
        dotted == ellipsis,
        qPrintable(
            QStringLiteral("the sentence's end is %1 px tall, a line %2 px").arg(end_height).arg(metrics.height())));
}

// A connection row reads the reason its numbers stand for, in the user's
// words, stored nowhere: a word of that reason finds the row, and only the
// rows that give that reason. (Added last: the other tests count rows.)
void LogViewsTest::aConnectionRowIsFoundByTheWordsOfItsReason()
{
    const auto add = [](int type, const std::string& user, std::vector<std::string> numbers) {
        MiscLog log;
        log.type = static_cast<uint32_t>(type);
        log.username = user;
        log.ip = "192.0.2.30";
        for (const std::string& number : numbers)
            log.pushArg(number, false);
        return LogDB::insertLog(log) >= 0;
    };
    QVERIFY(add(LOG_DISCONNECTED, "reasoner-lost", {std::to_string(REASON_TRANSFERS_LOST)}));
    QVERIFY(add(LOG_DISCONNECTED, "reasoner-quiet", {std::to_string(REASON_NO_CONNECTION), "0", "0", "30"}));
    QVERIFY(add(LOG_LOGIN_REFUSED, "reasoner-tries",
                {std::to_string(REASON_LOGIN_FAILED), std::to_string(static_cast<uint32_t>(SITE_ERROR_PROTOCOL)),
                 std::to_string(ProtoUI::ERROR_USER_MAX_TRIES)}));
    QVERIFY(add(LOG_DISCONNECTED, "reasoner-plain", {}));  // a row without its numbers
    // A word of the reason found in no other sentence these rows read.
    const QStringList others{StrTable::LoadStr(StrTable::log_event_disconnected),
                             StrTable::LoadStr(StrTable::log_event_login_refused),
                             StrTable::LoadStr(StrTable::reason_transfers_lost),
                             StrTable::LoadStr(StrTable::reason_no_connection),
                             StrTable::LoadStr(StrTable::error_login_max_tries),
                             StrTable::LoadStr(StrTable::error_disconnected)};
    const auto ownWord = [&others](int id) {
        static const QRegularExpression words(QStringLiteral("[^\\p{L}]+"));
        QString best;
        for (const QString& word : StrTable::LoadStr(id).split(words, Qt::SkipEmptyParts)) {
            int holders = 0;
            for (const QString& other : others)
                holders += other.contains(word, Qt::CaseInsensitive) ? 1 : 0;
            if (holders == 1 && word.size() > best.size())
                best = word;
        }
        return best;
    };
    const struct {
        int reason;
        QString user;
    } cases[] = {
        {StrTable::reason_transfers_lost, QStringLiteral("reasoner-lost")},
        {StrTable::reason_no_connection, QStringLiteral("reasoner-quiet")},
        {StrTable::error_login_max_tries, QStringLiteral("reasoner-tries")},
        {StrTable::error_disconnected, QStringLiteral("reasoner-plain")},
    };
    for (const auto& c : cases) {
        const QString word = ownWord(c.reason);
        QVERIFY2(!word.isEmpty(), qPrintable(StrTable::LoadStr(c.reason)));
        LogFilter filter;
        filter.keyword = word;
        MiscLogWidget view(&filter);
        view.reset();
        WAIT_FOR_PAGE(view);
        QCOMPARE(view.table()->getTable()->rowCount(), 1);
        QVERIFY2(sentence(view, 0).startsWith(c.user) && sentence(view, 0).contains(word),
                 qPrintable(word + QStringLiteral(": ") + sentence(view, 0)));
    }
}

// Whatever its p1 holds (a reason, a number no reason has, a damaged value,
// nothing), a connection row is found by a word of its reason exactly when
// the sentence it shows holds that word.
void LogViewsTest::aConnectionRowIsFoundByTheReasonItShows()
{
    const struct {
        const char* user;
        std::string p1;
    } rows[] = {
        {"pq-login", connectionLogReasonText(REASON_LOGIN_FAILED)},
        {"pq-quiet", connectionLogReasonText(REASON_NO_CONNECTION)},
        {"pq-lost", connectionLogReasonText(REASON_TRANSFERS_LOST)},
        {"pq-unknown", connectionLogReasonText(REASON_UNKNOWN)},
        {"pq-large", "9"},
        {"pq-letters", "abc"},
        {"pq-empty", ""},
        {"pq-padded", " 1"},
        {"pq-leading-zero", "01"},
        {"pq-too-long", "18446744073709551616"},  // reads as 0 when taken as a number
    };
    for (const auto& row : rows) {
        MiscLog log;
        log.type = LOG_DISCONNECTED;
        log.username = row.user;
        log.ip = "192.0.2.31";
        for (const std::string& number :
             {row.p1, std::to_string(static_cast<uint32_t>(SITE_ERROR_PROTOCOL)),
              std::to_string(ProtoUI::ERROR_USER_PASSWORD), std::string("30")})
            log.pushArg(number, false);
        QVERIFY(LogDB::insertLog(log) >= 0);
    }
    // The rows of the table the keyword finds, user -> sentence; false when
    // the search never showed its page.
    const auto found = [](const QString& keyword, QMap<QString, QString>* shown) {
        LogFilter filter;
        filter.keyword = keyword;
        MiscLogWidget view(&filter);
        view.reset();
        if (!QTest::qWaitFor([&] { return !view.searching(); }, 20000))
            return false;
        for (int i = 0; i < view.table()->getTable()->rowCount(); ++i) {
            const QString text = sentence(view, i);
            if (text.startsWith(QLatin1String("pq-")))
                shown->insert(text.section(QLatin1Char(' '), 0, 0), text);
        }
        return true;
    };
    QMap<QString, QString> all;
    QVERIFY2(found(QStringLiteral("pq-"), &all), "the keyword search never showed its page");
    QCOMPARE(all.size(), int(std::size(rows)));
    // A word of each reason found in no other text these rows read.
    const QList<int> reasons{StrTable::error_disconnected, StrTable::reason_no_connection,
                             StrTable::reason_transfers_lost, StrTable::error_login_user};
    QStringList texts{StrTable::LoadStr(StrTable::log_event_disconnected)};
    for (int id : reasons)
        texts << StrTable::LoadStr(id);
    for (int id : reasons) {
        static const QRegularExpression separators(QStringLiteral("[^\\p{L}]+"));
        QString word;
        for (const QString& candidate : StrTable::LoadStr(id).split(separators, Qt::SkipEmptyParts)) {
            int holders = 0;
            for (const QString& text : texts)
                holders += text.contains(candidate, Qt::CaseInsensitive) ? 1 : 0;
            if (holders == 1 && candidate.size() > word.size())
                word = candidate;
        }
        QVERIFY2(!word.isEmpty(), qPrintable(StrTable::LoadStr(id)));
        QMap<QString, QString> hits;
        QVERIFY2(found(word, &hits), qPrintable(word + QStringLiteral(": the search never showed its page")));
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const bool shows = it.value().contains(word, Qt::CaseInsensitive);
            QVERIFY2(hits.contains(it.key()) == shows,
                     qPrintable(QStringLiteral("\"%1\" %2 the row that shows \"%3\"")
                                    .arg(word, shows ? QStringLiteral("does not find") : QStringLiteral("finds"),
                                         it.value())));
        }
    }
}

#include "log_views_test.moc"
