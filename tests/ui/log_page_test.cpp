// The Log window end to end over a real log database: the filter bar, the
// filter menu, the view selector, show, reopen and Escape. Runs with
// TZ=Europe/Berlin so that whole days across daylight saving are covered.
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include "image_manager.h"
#include "log-filter-menu.h"
#include "log-page.h"
#include "log_test_db.h"
#include "misc-log-widget.h"
#include "rich-text-delegate.h"
#include "transfer-log-widget.h"
#include "ui_path_manager.h"
#include "vexo_button.h"
#include "vexo_combo_box.h"
#include "vexo_date_selector.h"
#include "vexo_filter_bar.h"
#include "vexo_line_edit.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"

using namespace logtest;

namespace {

// Converts a wall-clock time in the process's local zone into milliseconds since the epoch. With
// TZ at Europe/Berlin, the same clock time maps to different offsets on either side of a
// daylight-saving change.
uint64_t localMs(const QDate& date, const QTime& time)
{
    return static_cast<uint64_t>(QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch());
}

QStringList comboTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reads column 1 of each row as plain text. A row without an item gives an empty string, so the
// list still has one entry per row.
QStringList eventSentences(LogPage& page)
{
    QTableWidget* table = page.miscLogWidget()->table()->getTable();
    QStringList sentences;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, 1);
        sentences << (item ? plainText(item->data(RichTextDelegate::kRichTextRole).toString()) : QString());
    }
    return sentences;
}

// Column 2 of the transfer table holds the file name.
QStringList transferNames(LogPage& page)
{
    QTableWidget* table = page.transferLogWidget()->table()->getTable();
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 2)->text();
    return names;
}

// The columns' texts are whole: each fits its column beside the cell's padding.
void expectWhole(QTableWidget* table, std::initializer_list<int> columns)
{
    for (int column : columns) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString text = table->item(row, column)->text();
            const int width = table->fontMetrics().horizontalAdvance(text);
            // The 8 px are the allowance for the cell's padding: a text passes only if its width
            // plus 8 fits the column.
            QVERIFY2(width + 8 <= table->columnWidth(column),
                     qPrintable(QStringLiteral("\"%1\" (%2 px) is cut in a column of %3 px")
                                    .arg(text)
                                    .arg(width)
                                    .arg(table->columnWidth(column))));
        }
    }
}

void openMenu(LogPage& page)
{
    // The menu pops up at a fixed point on the page. QTRY_VERIFY keeps retrying until the menu
    // reports itself visible or the wait times out.
    page.filterMenu()->popup(page.mapToGlobal(QPoint(600, 60)));
    QTRY_VERIFY(page.filterMenu()->isVisible());
}

// On 2016-10-30 Berlin's clocks went back an hour, and on 2016-03-27 they went forward an hour.
// That is where the 25 and 23 hours come from.
const QDate kAutumnChange(2016, 10, 30);  // 25 hours in Berlin
const QDate kSpringChange(2016, 3, 27);   // 23 hours in Berlin

}  // namespace

class LogPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsEventLogWithEmptyFilter();
    void keywordIgnoresAsciiCaseAndKeepsWildcardsLiteral();
    void keywordTravelsBetweenBarAndMenu();
    void enterAppliesLikeFilter();
    void wholeDaysAcrossDaylightSaving_data();
    void wholeDaysAcrossDaylightSaving();
    void resetDropsTheDateRange();
    void reopenedMenuShowsNoStaleDates();
    void transferTypesPerView();
    void viewSwitchAndReopenEmptyEverything();
    void escapeHides();
    void moveTypeFindsMovesOnly();
    void cleanupTestCase();

private:
    // The database and the page are made once in initTestCase and shared by every test. QtTest
    // runs the slots in their declared order, so a test that adds rows affects the tests after it.
    TestLogDb* m_db = nullptr;
    LogPage* m_page = nullptr;
};

void LogPageTest::initTestCase()
{
    // Without this zone the daylight-saving rows would not fall on 25- and 23-hour days, and the
    // day-length checks would mean nothing.
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    vexotest::initLibrary();
#ifdef QM_STAGE_RESOURCE_DIR
    UIPathManager::getInstance()->setPath("resource_path", QStringLiteral(QM_STAGE_RESOURCE_DIR));
    QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
#endif
    m_db = new TestLogDb();
    QVERIFY(m_db->isOpen());
    // Four type-4 rows are set up to test the keyword. "REPORT_1" must match Report_1.txt but not
    // reportX1.txt, which shows _ is not a wildcard. "100%" must match 100%.txt but not 100a.txt,
    // which shows % is literal too.
    for (const char* path : {"/s/Report_1.txt", "/s/reportX1.txt", "/s/100%.txt", "/s/100a.txt"})
        QVERIFY(addMiscLog(4, "tester", path));
    QVERIFY(addMiscLog(5, "tester", "/s/newdir"));
    // A type-1 row with no path is the login; its sentence names the login target and has no path
    // for a tooltip.
    QVERIFY(addMiscLog(1, "tester", ""));

    // Transfers around the two daylight-saving days, first and last second.
    for (const QDate& day : {kAutumnChange, kSpringChange}) {
        const std::string tag = day.toString(Qt::ISODate).toStdString();
        // For each change day, four transfers are placed around it: 100 ms before it starts, 500
        // ms into it, 500 ms before it ends, and exactly at the next midnight. Types 6 and 7 are
        // the upload and download types the menu maps to.
        QVERIFY(addTransfer(makeTransfer(6, "/dst/" + tag + "-before", "C:/x", localMs(day.addDays(-1), QTime(23, 59, 59, 900)))));
        QVERIFY(addTransfer(makeTransfer(6, "/dst/" + tag + "-first", "C:/x", localMs(day, QTime(0, 0, 0, 500)))));
        QVERIFY(addTransfer(makeTransfer(7, "/dst/" + tag + "-last", "C:/x", localMs(day, QTime(23, 59, 59, 500)))));
        QVERIFY(addTransfer(makeTransfer(7, "/dst/" + tag + "-after", "C:/x", localMs(day.addDays(1), QTime(0, 0, 0)))));
    }
    // Three transfers are stamped now: an upload, a download and a type-9 cancelled one. That
    // makes 11 transfers, of which the 10 uploads and downloads are shown.
    const uint64_t now = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(addTransfer(makeTransfer(6, "/share/up.bin", "C:/up.bin", now)));
    QVERIFY(addTransfer(makeTransfer(7, "/share/down.bin", "C:/down.bin", now)));
    QVERIFY(addTransfer(makeTransfer(9, "/share/cancelled.bin", "C:/c.bin", now)));
    m_page = new LogPage(nullptr);
}

void LogPageTest::init()
{
    m_page->show();
    // Each test starts with the page shown and exposed, since cleanup hides it. Hiding and showing
    // again resets the view and the filter.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void LogPageTest::cleanup()
{
    m_page->filterMenu()->hide();
    m_page->hide();
}

void LogPageTest::showsEventLogWithEmptyFilter()
{
    QCOMPARE(m_page->windowTitle(), QStringLiteral("Log"));
    QVERIFY(m_page->windowModality() == Qt::ApplicationModal);
    QCOMPARE(m_page->viewSelector()->currentIndex(), 0);
    QCOMPARE(m_page->stack()->currentWidget(), static_cast<QWidget*>(m_page->miscLogWidget()));
    QCOMPARE(comboTexts(m_page->viewSelector()), (QStringList{"Event logs", "File transfer log"}));
    QCOMPARE(comboTexts(m_page->filterMenu()->typeChoice()),
             (QStringList{"All Events", "Sign In", "Rename", "Move", "Copy", "Delete", "Create Folder", "Upload",
                          "Download"}));
    // 6 operations and the general rows of 10 transfers, newest first: the
    // cancelled one has no sentence and is not shown, as in the transfer log.
    const QStringList sentences = eventSentences(*m_page);
    // 16 rows: the 6 operations plus the 10 shown transfers.
    QCOMPARE(sentences.size(), 16);
    for (int row = 0; row < sentences.size(); ++row)
        QVERIFY2(!sentences[row].trimmed().isEmpty(), qPrintable(QStringLiteral("row %1 says nothing").arg(row)));
    QVERIFY(eventSentences(*m_page).contains(QStringLiteral("tester created folder newdir.")));
    // The login row has no paths, so its label has no tooltip at all.
    const int login_row = eventSentences(*m_page).indexOf(QStringLiteral("tester logged in to 192.0.2.7."));
    QVERIFY(login_row >= 0);
    QTableWidget* events = m_page->miscLogWidget()->table()->getTable();
    // A row with no paths has no tooltip, so the tooltip text is empty rather than blank.
    QVERIFY(events->item(login_row, 1)->toolTip().isEmpty());
    vexotest::saveScreenshot(m_page, QStringLiteral("log_page_events"));
}

void LogPageTest::keywordIgnoresAsciiCaseAndKeepsWildcardsLiteral()
{
    QLineEdit* bar = m_page->filterBar()->lineEdit();
    QTest::keyClicks(bar, QStringLiteral("REPORT_1"));
    // The filter takes the keyword as typed, at once, but the rows arrive from a search on another
    // thread. So the rows are compared with QTRY, while the filter is compared directly.
    QCOMPARE(m_page->filter().keyword, QStringLiteral("REPORT_1"));
    // Searched on the view's own thread: shown when it comes.
    QTRY_COMPARE(eventSentences(*m_page), QStringList{"tester deleted Report_1.txt."});

    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("100%"));
    QTRY_COMPARE(eventSentences(*m_page), QStringList{"tester deleted 100%.txt."});
}

void LogPageTest::keywordTravelsBetweenBarAndMenu()
{
    QTest::keyClicks(m_page->filterBar()->lineEdit(), QStringLiteral("newdir"));
    openMenu(*m_page);
    // Opening the menu copies the bar's keyword into the menu's keyword box.
    QCOMPARE(m_page->filterMenu()->keywordEdit()->getEditText(), QStringLiteral("newdir"));
    vexotest::saveScreenshot(m_page->filterMenu(), QStringLiteral("log_filter_menu_open"));

    QLineEdit* keyword = m_page->filterMenu()->keywordEdit()->getLineEdit();
    keyword->setText(QStringLiteral("reportx"));
    m_page->filterMenu()->applyButton()->click();
    // Apply writes the menu's keyword back into the bar, so the two stay in step both ways.
    QCOMPARE(m_page->filterBar()->text(), QStringLiteral("reportx"));
    QTRY_COMPARE(eventSentences(*m_page), QStringList{"tester deleted reportX1.txt."});
}

void LogPageTest::enterAppliesLikeFilter()
{
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->keywordEdit()->getLineEdit()->setText(QStringLiteral("s/"));
    // findData picks the entry by its type value, 5 (Create Folder), not by its position in the
    // list.
    menu->typeChoice()->setCurrentIndex(menu->typeChoice()->findData(5));
    // Only the start date is set. The expected date_to of 0 means the range has no end.
    menu->fromDate()->dateSelect(QDate::currentDate());
    QTest::keyClick(menu->keywordEdit()->getLineEdit(), Qt::Key_Return);
    QCOMPARE(m_page->filter().keyword, QStringLiteral("s/"));
    QCOMPARE(m_page->filter().type, std::vector<int>{5});
    // date_from is logDayStart of today, the start of the local day.
    QCOMPARE(m_page->filter().date_from, logDayStart(QDate::currentDate()));
    QCOMPARE(m_page->filter().date_to, 0);
    // "s/" appears in every seeded operation path, so only the type filter narrows the result down
    // to newdir.
    QTRY_COMPARE(eventSentences(*m_page), QStringList{"tester created folder newdir."});
}

void LogPageTest::wholeDaysAcrossDaylightSaving_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hours");
    QTest::newRow("autumn, 25 hours") << kAutumnChange << 25;
    QTest::newRow("spring, 23 hours") << kSpringChange << 23;
}

void LogPageTest::wholeDaysAcrossDaylightSaving()
{
    QFETCH(QDate, day);
    QFETCH(int, hours);
    // The daylight-saving rows are transfers, so this test works on the transfer view.
    m_page->viewSelector()->setCurrentIndex(1);
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->fromDate()->dateSelect(day);
    menu->toDate()->dateSelect(day);
    menu->applyButton()->click();
    // The span between the dates is hours * 3600, so the filter's dates count seconds: 90000 for
    // the autumn day and 82800 for the spring day.
    QCOMPARE(m_page->filter().date_to - m_page->filter().date_from, hours * 3600);
    // The last second of the day counts; the next midnight does not.
    const QString tag = day.toString(Qt::ISODate);
    // Newest first, only the two rows inside the day remain. The row 100 ms before the day and the
    // row at the next midnight both fall outside.
    QCOMPARE(transferNames(*m_page), (QStringList{tag + "-last", tag + "-first"}));

    // The menu opens again on the same days.
    menu->hide();
    // The start date is cleared while the menu is hidden, so on reopening the selectors must take
    // their days from the applied filter, not from leftover widget state.
    menu->fromDate()->clearDate();
    openMenu(*m_page);
    QCOMPARE(menu->fromDate()->selectedDate(), day);
    QCOMPARE(menu->toDate()->selectedDate(), day);
}

void LogPageTest::resetDropsTheDateRange()
{
    m_page->viewSelector()->setCurrentIndex(1);
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->fromDate()->dateSelect(kAutumnChange);
    menu->toDate()->dateSelect(kAutumnChange);
    // Index 1 in the transfer view is Upload. On the autumn day only the "-first" row is of type
    // 6, which is why one row is expected.
    menu->typeChoice()->setCurrentIndex(1);
    menu->applyButton()->click();
    QCOMPARE(transferNames(*m_page).size(), 1);

    // Reset clears the dates, the type and the keyword together, and the type box goes back to its
    // first entry.
    menu->resetButton()->click();
    QCOMPARE(m_page->filter().date_from, 0);
    QCOMPARE(m_page->filter().date_to, 0);
    QVERIFY(m_page->filter().type.empty());
    QVERIFY(m_page->filter().keyword.isEmpty());
    QCOMPARE(menu->typeChoice()->currentIndex(), 0);
    // Ten rows: the eight daylight-saving transfers plus up.bin and down.bin; the cancelled one
    // stays hidden.
    QCOMPARE(transferNames(*m_page).size(), 10);  // every upload and download
}

void LogPageTest::reopenedMenuShowsNoStaleDates()
{
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->fromDate()->dateSelect(kAutumnChange);
    menu->toDate()->dateSelect(kAutumnChange);
    menu->applyButton()->click();
    menu->hide();
    // The switch empties the filter; the panel must not bring the days back.
    m_page->viewSelector()->setCurrentIndex(1);
    QCOMPARE(m_page->filter().date_from, 0);
    openMenu(*m_page);
    // Invalid dates mean the selectors show nothing, rather than the autumn day from the applied
    // filter before the switch.
    QVERIFY(!menu->fromDate()->selectedDate().isValid());
    QVERIFY(!menu->toDate()->selectedDate().isValid());
    // Applying with blank selectors must keep the range open; it must not bring back an old date.
    menu->applyButton()->click();
    QCOMPARE(m_page->filter().date_from, 0);
    QCOMPARE(m_page->filter().date_to, 0);
    QCOMPARE(transferNames(*m_page).size(), 10);
}

void LogPageTest::transferTypesPerView()
{
    m_page->viewSelector()->setCurrentIndex(1);
    QCOMPARE(m_page->stack()->currentWidget(), static_cast<QWidget*>(m_page->transferLogWidget()));
    LogFilterMenu* menu = m_page->filterMenu();
    // The transfer view offers only "All Events", Upload and Download.
    QCOMPARE(comboTexts(menu->typeChoice()), (QStringList{"All Events", "Upload", "Download"}));
    // No type chosen: uploads and downloads only, the record keeps its empty list.
    QCOMPARE(transferNames(*m_page).size(), 10);
    QVERIFY(!transferNames(*m_page).contains(QStringLiteral("cancelled.bin")));
    QVERIFY(m_page->filter().type.empty());
    // Times, the type, the duration and the speed show whole.
    expectWhole(m_page->transferLogWidget()->table()->getTable(), {3, 4, 5, 6, 7});
    expectWhole(m_page->miscLogWidget()->table()->getTable(), {2});
    vexotest::saveScreenshot(m_page, QStringLiteral("log_page_transfers"));

    openMenu(*m_page);
    menu->typeChoice()->setCurrentIndex(1);
    menu->applyButton()->click();
    // Upload maps to type 6. The 5 uploads are the four type-6 daylight-saving rows plus up.bin.
    QCOMPARE(m_page->filter().type, std::vector<int>{6});
    const QStringList uploads = transferNames(*m_page);
    QCOMPARE(uploads.size(), 5);
    QVERIFY(uploads.contains(QStringLiteral("up.bin")));
}

void LogPageTest::viewSwitchAndReopenEmptyEverything()
{
    QTest::keyClicks(m_page->filterBar()->lineEdit(), QStringLiteral("bin"));
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->fromDate()->dateSelect(QDate::currentDate());
    // findData(7) picks the Download entry by its type value.
    menu->typeChoice()->setCurrentIndex(menu->typeChoice()->findData(7));
    menu->applyButton()->click();
    menu->hide();
    QVERIFY(!m_page->filter().type.empty());

    m_page->viewSelector()->setCurrentIndex(1);
    QVERIFY(m_page->filter().keyword.isEmpty());
    QCOMPARE(m_page->filter().date_from, 0);
    QVERIFY(m_page->filter().type.empty());
    QVERIFY(m_page->filterBar()->text().isEmpty());
    QCOMPARE(menu->typeChoice()->currentIndex(), 0);
    // The switch also sends the transfer view back to page 1.
    QCOMPARE(m_page->transferLogWidget()->pagingModel()->nowPage(), 1);

    QTest::keyClicks(m_page->filterBar()->lineEdit(), QStringLiteral("up"));
    // Hiding and showing again returns to the event view with an empty keyword and the full list
    // of nine event types, whatever was typed before.
    m_page->hide();
    m_page->show();
    QCOMPARE(m_page->viewSelector()->currentIndex(), 0);
    QVERIFY(m_page->filter().keyword.isEmpty());
    QVERIFY(m_page->filterBar()->text().isEmpty());
    QCOMPARE(comboTexts(menu->typeChoice()).size(), 9);
    QCOMPARE(eventSentences(*m_page).size(), 16);
}

void LogPageTest::escapeHides()
{
    m_page->activateWindow();
    // Escape hides the page; the test then checks it is no longer visible.
    QTest::keyClick(m_page, Qt::Key_Escape);
    QVERIFY(!m_page->isVisible());
}

// Moves are logged as a type of their own, and the menu offers it.
void LogPageTest::moveTypeFindsMovesOnly()
{
    // A type-17 move and a type-2 rename are added, each with a source and a destination. The
    // rename must not match the Move filter. Hiding and showing the page makes it read the new
    // rows.
    QVERIFY(addMiscLog(17, "tester", "/s/a/moved.txt", "/s/b/moved.txt"));
    QVERIFY(addMiscLog(2, "tester", "/s/old.txt", "/s/new.txt"));
    m_page->hide();
    m_page->show();
    openMenu(*m_page);
    LogFilterMenu* menu = m_page->filterMenu();
    menu->typeChoice()->setCurrentIndex(menu->typeChoice()->findData(17));
    // Entry 17 is labelled "Move", so moves have a menu entry of their own.
    QCOMPARE(menu->typeChoice()->currentText(), QStringLiteral("Move"));
    menu->applyButton()->click();
    QCOMPARE(eventSentences(*m_page),
             QStringList{QStringLiteral("tester moved moved.txt to /s/b/moved.txt.")});
}

void LogPageTest::cleanupTestCase()
{
    // Every style sheet and image the window asked for is shipped.
    QCOMPARE(vexotest::missingNames(), QStringList());
    // The page is deleted before the database it reads from.
    delete m_page;
    delete m_db;
}

QTEST_MAIN(LogPageTest)
#include "log_page_test.moc"
