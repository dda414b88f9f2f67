// The Log window over a million records: a keyword typed into its filter
// bar is searched off the GUI thread, so the window keeps answering (its
// timers fire, it takes more keys) while every record is read; a newer
// keyword or closing the window drops the older search. The language and the
// scale come from QM_TEST_LANGUAGE and QT_SCALE_FACTOR (the test runs in
// English at 100 % and in German at 150 %).
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

#include "image_manager.h"
#include "log-page.h"
#include "log_test_db.h"
#include "misc-log-widget.h"
#include "rich-text-delegate.h"
#include "str_table.h"
#include "ui_path_manager.h"
#include "vexo_filter_bar.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"

using namespace logtest;

namespace {

const int kRecords = 1000000;
// Long enough for a search of every record on two busy cores.
const int kSearchWaitMs = 120000;

QString footer(BaseLogWidget* view)
{
    const QList<QLabel*> labels = view->pagingBar()->footerLabels();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

QString itemsText(int count)
{
    return QString::number(count) + QLatin1Char(' ') + StrTable::LoadStr(StrTable::paging_items);
}

QString sentence(BaseLogWidget* view, int row)
{
    QTableWidgetItem* item = view->table()->getTable()->item(row, 1);
    return item ? plainText(item->data(RichTextDelegate::kRichTextRole).toString()) : QString();
}

// A million removals by "tester" of "/share/hay/f<i>", one in a thousand
// of "/share/needle/f<i>", written in one statement on a connection of the
// test's own (LogDB's writers would take minutes).
bool fillMillion(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const char* sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 1000000) "
        "INSERT INTO log_table (type, ip, username, time, s1) "
        "SELECT 4, '192.0.2.9', 'tester', 1700000000000 + i * 1000, "
        "'/share/' || (CASE WHEN i % 1000 = 0 THEN 'needle' ELSE 'hay' END) || '/f' || i FROM n;";
    const bool done = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

}  // namespace

class LogSearchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAnswersWhileItSearchesAMillionRecords();
    void closingTheWindowDropsItsSearch();
    void aWordOfTheShownSentenceFindsItsRows();
    void cleanupTestCase();

private:
    QString runName() const;

    QTranslator m_translator;
    std::unique_ptr<TestLogDb> m_db;
    LogPage* m_page = nullptr;
};

QString LogSearchTest::runName() const
{
    const QString language = qEnvironmentVariable("QM_TEST_LANGUAGE", QStringLiteral("enu"));
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    return language + QLatin1Char('_') + QString::number(qRound(scale * 100));
}

void LogSearchTest::initTestCase()
{
    const QString language = qEnvironmentVariable("QM_TEST_LANGUAGE");
    if (!language.isEmpty()) {
        QVERIFY(m_translator.load(QStringLiteral(":/") + language + QStringLiteral(".qm")));
        QCoreApplication::installTranslator(&m_translator);
    }
    StrTable::InitStrTable();
    vexotest::initLibrary();
#ifdef QM_STAGE_RESOURCE_DIR
    UIPathManager::getInstance()->setPath("resource_path", QStringLiteral(QM_STAGE_RESOURCE_DIR));
    QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
#endif
    m_db.reset(new TestLogDb());
    QVERIFY(m_db->isOpen());
    LogDB::setLogDelCount(false, 0);
    QVERIFY(fillMillion(QString::fromStdString(m_db->path())));
    m_page = new LogPage(nullptr);
}

void LogSearchTest::cleanupTestCase()
{
    delete m_page;
    m_db.reset();
}

// Keys typed into the keyword box while a search of a million records runs:
// the box takes them at once, a timer on the GUI thread keeps firing, and
// the page shown is the last keyword's, the same rows in the same order as
// LogDB reads them.
void LogSearchTest::windowAnswersWhileItSearchesAMillionRecords()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    MiscLogWidget* view = m_page->miscLogWidget();
    QCOMPARE(footer(view), itemsText(kRecords));

    int ticks_while_searching = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (view->searching())
            ++ticks_while_searching;
    });
    timer.start();

    QLineEdit* keyword = m_page->filterBar()->lineEdit();
    keyword->setFocus();
    QTest::keyClicks(keyword, QStringLiteral("needl"));
    QVERIFY2(view->searching(), "the search ran on the GUI thread: its page is already shown");
    // The window shows that it searches: the footer says so, the table a busy cursor.
    QCOMPARE(footer(view), StrTable::LoadStr(StrTable::log_searching));
    QCOMPARE(view->table()->getTable()->viewport()->cursor().shape(), Qt::BusyCursor);
    vexotest::saveScreenshot(m_page, QStringLiteral("log_searching_%1").arg(runName()));
    // The window takes a key while the search runs; the new keyword's search
    // replaces the one running.
    QTest::keyClick(keyword, Qt::Key_E);
    QCOMPARE(keyword->text(), QStringLiteral("needle"));
    QTRY_VERIFY2_WITH_TIMEOUT(!view->searching(), "the search of \"needle\" never showed its page", kSearchWaitMs);
    timer.stop();
    QVERIFY2(ticks_while_searching > 0, "no timer fired on the GUI thread while it searched");
    QVERIFY(view->table()->getTable()->viewport()->cursor().shape() != Qt::BusyCursor);

    QCOMPARE(footer(view), itemsText(kRecords / 1000));
    QCOMPARE(view->table()->getTable()->rowCount(), 1000);
    QCOMPARE(view->pagingBar()->pageCount(), 1);
    // Newest first, the rows LogDB gives for the keyword.
    MiscLogFilter query;
    query.search_string = "needle";
    query.limit = BaseLogWidget::kPageSize;
    std::vector<MiscLog> expected;
    unsigned int total = 0;
    QCOMPARE(LogDB::searchLog(query, expected, total), 0);
    QCOMPARE(total, 1000u);
    for (int row : {0, 1, 500, 999}) {
        const QString name = QStringLiteral("f%1").arg((999 - row) * 1000);
        QCOMPARE(QString::fromStdString(expected[static_cast<size_t>(row)].s_arg[0]), QStringLiteral("/share/needle/") + name);
        QVERIFY2(sentence(view, row).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))),
                 qPrintable(sentence(view, row)));
    }
    vexotest::saveScreenshot(m_page, QStringLiteral("log_search_million_%1").arg(runName()));
}

// Escape while a search of every record runs: the window closes at once, the
// search is dropped, and the window opened again shows its first page for
// good (no late page of the old keyword lands over it).
void LogSearchTest::closingTheWindowDropsItsSearch()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    MiscLogWidget* view = m_page->miscLogWidget();
    QLineEdit* keyword = m_page->filterBar()->lineEdit();
    keyword->setFocus();
    QTest::keyClicks(keyword, QStringLiteral("no such record"));
    QVERIFY(view->searching());
    QTest::keyClick(m_page, Qt::Key_Escape);
    QVERIFY(!m_page->isVisible());
    QVERIFY(!view->searching());

    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QVERIFY(keyword->text().isEmpty());
    QCOMPARE(footer(view), itemsText(kRecords));
    // Its page could only land once the dropped search is back.
    QTRY_VERIFY2_WITH_TIMEOUT(!view->searchesInFlight(), "the dropped search never came back", kSearchWaitMs);
    QCOMPARE(footer(view), itemsText(kRecords));
    QCOMPARE(view->table()->getTable()->rowCount(), 1000);
    vexotest::saveScreenshot(m_page, QStringLiteral("log_search_reopened_%1").arg(runName()));
    m_page->hide();
}

// The user types a word the rows read, in the window's language ("deleted",
// "gelöscht"): it is a word of the sentence, in no column, and finds every
// row that shows it. A word of another event's sentence finds none.
void LogSearchTest::aWordOfTheShownSentenceFindsItsRows()
{
    const auto longestWord = [](int id) {
        QString longest;
        static const QRegularExpression words(QStringLiteral("[^\\p{L}]+"));
        for (const QString& word : StrTable::LoadStr(id).split(words, Qt::SkipEmptyParts))
            longest = word.size() > longest.size() ? word : longest;
        return longest;
    };
    const QString removed = longestWord(StrTable::log_event_remove);
    const QString made = longestWord(StrTable::log_event_mkdir);
    QVERIFY2(!removed.isEmpty() && !StrTable::LoadStr(StrTable::log_event_mkdir).contains(removed),
             qPrintable(removed));
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    MiscLogWidget* view = m_page->miscLogWidget();
    QLineEdit* keyword = m_page->filterBar()->lineEdit();
    keyword->setFocus();
    // Typed key by key; keyClicks takes ASCII only, and "gelöscht" is not.
    const auto type = [keyword](const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, keyword, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    type(removed);
    QCOMPARE(keyword->text(), removed);
    QTRY_VERIFY2_WITH_TIMEOUT(!view->searching(), "the search of a sentence's word never showed its page",
                              kSearchWaitMs);
    QCOMPARE(footer(view), itemsText(kRecords));
    QCOMPARE(view->table()->getTable()->rowCount(), 1000);
    QVERIFY2(sentence(view, 0).contains(removed), qPrintable(sentence(view, 0)));
    vexotest::saveScreenshot(m_page, QStringLiteral("log_search_sentence_word_%1").arg(runName()));

    keyword->clear();
    type(made);
    QTRY_VERIFY2_WITH_TIMEOUT(!view->searching(), "the search of another sentence's word never showed its page",
                              kSearchWaitMs);
    QCOMPARE(view->table()->getTable()->rowCount(), 0);
    keyword->clear();
    QTRY_VERIFY2_WITH_TIMEOUT(!view->searchesInFlight(), "the last search never came back", kSearchWaitMs);
    m_page->hide();
}

QTEST_MAIN(LogSearchTest)
#include "log_search_test.moc"
