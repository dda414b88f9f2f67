// The paging bar: pages and buttons for item counts and row limits, moves
// chosen by clicks (the model holds the page before the one signal), and no
// signal from the program's own calls.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "vexo_paging_bar.h"
#include "vexoqelt_test_support.h"

// Qt Test runs the private slots in declaration order, each *_data slot feeding one row at a time
// to the slot of the same name. Every test builds its own model and bar, so no page state passes
// between them; only the library scale set through vexotest is shared.
class PagingTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so every test starts at scale 1.0; footer changes the scale
    // and sets it back to 1.0 when it finishes.
    void initTestCase() { vexotest::initLibrary(1.0); }
    // Runs once after the last test and fails the run if vexotest::missingNames() still lists any
    // name.
    void cleanupTestCase() { QCOMPARE(vexotest::missingNames(), QStringList()); }

    void pagesAndButtons_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("pages");
        // Zero and both sides of a page boundary: at 1000 a page, 1000 items fill one page and
        // 1001 need two.
        const int items[] = {0, 1, 1000, 1001, 2500};
        for (int limit : {100, 1000}) {
            for (int n : items) {
                // Ceiling division, with zero items still counted as one page: 2500 at 100 gives
                // (2500 + 99) / 100 = 25, and 1001 at 1000 gives 2000 / 1000 = 2.
                const int pages = n == 0 ? 1 : (n + limit - 1) / limit;
                QTest::addRow("%d items, %d a page", n, limit) << n << limit << pages;
            }
        }
    }
    void pagesAndButtons()
    {
        QFETCH(int, items);
        QFETCH(int, limit);
        QFETCH(int, pages);
        VexoPagingModel model(limit);
        VexoPagingBar bar(&model);
        QSignalSpy changed(&bar, &VexoPagingBar::sigPageChanged);
        // Reset comes first, so the bar counts its pages from page 1 before any item count is
        // given.
        bar.reset();
        bar.setItemCount(items);
        QCOMPARE(bar.pageCount(), pages);
        QList<int> shown;
        // From page 1 the bar shows at most five page buttons: 25 pages show 1 to 5, and a single
        // page shows only 1.
        for (int p = 1; p <= qMin(5, pages); ++p)
            shown << p;
        QCOMPARE(bar.shownPages(), shown);
        QVERIFY(bar.pageButton(1)->isChecked());
        QVERIFY(!bar.firstButton()->isEnabled());
        QVERIFY(!bar.previousFiveButton()->isEnabled());
        QCOMPARE(bar.nextFiveButton()->isEnabled(), pages > 1);
        QCOMPARE(bar.lastButton()->isEnabled(), pages > 1);

        // Last, then first: each moves the model, then emits once.
        if (pages > 1) {
            int seen_page = 0;
            // Reads the model inside the slot, so it proves the model already holds the new page
            // when sigPageChanged is emitted, not afterwards.
            connect(&bar, &VexoPagingBar::sigPageChanged, this, [&] { seen_page = model.nowPage(); });
            QTest::mouseClick(bar.lastButton(), Qt::LeftButton);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(seen_page, pages);
            QVERIFY(bar.pageButton(pages)->isChecked());
            QTest::mouseClick(bar.firstButton(), Qt::LeftButton);
            QCOMPARE(changed.count(), 2);
            QCOMPARE(seen_page, 1);
        }
        // Rows with one page click nothing, so this also checks that reset and setItemCount emit
        // no page signal.
        QCOMPARE(changed.count(), pages > 1 ? 2 : 0);
    }

    void userMoves_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("shown");
        // 2500 items at 100 a page: 25 pages.
        QTest::newRow("next 5 from 1") << 1 << "next5" << 6 << QList<int>{6, 7, 8, 9, 10};
        // 23 + 5 = 28 is clamped to the last page, 25, and the bar shows the five-page group 21 to
        // 25 that contains it.
        QTest::newRow("next 5 near the end") << 23 << "next5" << 25 << QList<int>{21, 22, 23, 24, 25};
        QTest::newRow("previous 5 from 25") << 25 << "prev5" << 20 << QList<int>{16, 17, 18, 19, 20};
        // 3 - 5 = -2 is clamped to page 1.
        QTest::newRow("previous 5 from 3") << 3 << "prev5" << 1 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("last") << 1 << "last" << 25 << QList<int>{21, 22, 23, 24, 25};
        QTest::newRow("first") << 17 << "first" << 1 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("number 4") << 1 << "4" << 4 << QList<int>{1, 2, 3, 4, 5};
        // Clicking the page that is already current leaves the model unchanged and must emit
        // nothing.
        QTest::newRow("current number") << 3 << "3" << 3 << QList<int>{1, 2, 3, 4, 5};
    }
    void userMoves()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QList<int>, shown);
        VexoPagingModel model(100);
        VexoPagingBar bar(&model);
        bar.setItemCount(2500);
        // A program call, so it moves the model without a signal; the spy is also created only
        // after this call.
        model.setNowPage(start);
        QSignalSpy changed(&bar, &VexoPagingBar::sigPageChanged);
        int page_at_signal = 0;
        connect(&bar, &VexoPagingBar::sigPageChanged, this, [&] {
            page_at_signal = model.nowPage();
            // The slot runs while the click is still being handled; the checks below show that
            // setting the same count again keeps both the page and the shown group.
            bar.setItemCount(2500);  // as the details view does inside its page slot
        });
        QAbstractButton* target = nullptr;
        if (button == QLatin1String("next5"))
            target = bar.nextFiveButton();
        else if (button == QLatin1String("prev5"))
            target = bar.previousFiveButton();
        else if (button == QLatin1String("last"))
            target = bar.lastButton();
        else if (button == QLatin1String("first"))
            target = bar.firstButton();
        else
            target = bar.pageButton(button.toInt());
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(model.nowPage(), expected);
        // Exactly one signal for a real move, none for a click on the current page.
        QCOMPARE(changed.count(), expected == start ? 0 : 1);
        if (expected != start)
            QCOMPARE(page_at_signal, expected);
        QCOMPARE(bar.shownPages(), shown);
        QVERIFY(bar.pageButton(expected)->isChecked());
    }

    void programCallsEmitNothing()
    {
        VexoPagingModel model(1000);
        VexoPagingBar bar(&model);
        QSignalSpy changed(&bar, &VexoPagingBar::sigPageChanged);
        QSignalSpy refresh(&bar, &VexoPagingBar::sigRefresh);
        bar.setItemCount(7500);
        model.setNowPage(7);
        // 7500 at 1000 gives 8 pages; page 7 belongs to the group 6 to 10, cut at the last page,
        // 8.
        QCOMPARE(bar.shownPages(), (QList<int>{6, 7, 8}));
        QVERIFY(bar.pageButton(7)->isChecked());
        // 2100 at 1000 gives 3 pages, so page 7 no longer exists; the group 1 to 5 is cut at 3.
        bar.setItemCount(2100);  // fewer pages: the model moves to the last one, silently
        QCOMPARE(model.nowPage(), 3);
        QCOMPARE(bar.shownPages(), (QList<int>{1, 2, 3}));
        bar.reset();
        QCOMPARE(model.nowPage(), 1);
        QCOMPARE(bar.pageCount(), 1);
        // A negative count is treated like zero items: still one page.
        bar.setItemCount(-5);
        QCOMPARE(bar.pageCount(), 1);
        // The page moves forced by the shorter count and by reset did not emit a page signal
        // either.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(refresh.count(), 0);

        // Refresh is a separate signal: a click on it emits sigRefresh and never sigPageChanged.
        QTest::mouseClick(bar.refreshButton(), Qt::LeftButton);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(changed.count(), 0);
        bar.setRefreshButtonHidden(true);
        QVERIFY(bar.refreshButton()->isHidden());
    }

    void footer_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        // The expected width is the 120 of the footer info times the scale: 120 × 1.25 = 150 and
        // 120 × 2 = 240.
        QTest::newRow("scale 1") << 1.0 << 120;
        QTest::newRow("scale 1.25") << 1.25 << 150;
        QTest::newRow("scale 2") << 2.0 << 240;
    }
    void footer()
    {
        QFETCH(double, scale);
        QFETCH(int, width);
        // The bar reads the scale as it is built; the slot sets the scale back to 1.0 at its end
        // for the tests that follow.
        vexotest::initLibrary(scale);
        VexoPagingModel model(100);
        VexoPagingBar bar(&model);
        bar.setFooterInfos({{QStringLiteral("12 item(s)"), 120, QString()},
                            {QStringLiteral("<b>Download</b> 1 KB/s"), 120, QString()}});
        QCOMPARE(bar.footerLabels().size(), 2);
        QCOMPARE(bar.footerLabels()[0]->width(), width);
        QCOMPARE(bar.footerLabels()[1]->text(), QStringLiteral("<b>Download</b> 1 KB/s"));
        // Markup in a footer text is shown as literal characters, not rendered.
        QCOMPARE(bar.footerLabels()[1]->textFormat(), Qt::PlainText);
        bar.setFooterText(QStringLiteral("1250 item(s)"));
        // A plain text replaces both cells with a single one.
        QCOMPARE(bar.footerLabels().size(), 1);
        QCOMPARE(bar.footerLabels()[0]->text(), QStringLiteral("1250 item(s)"));
        // The paging buttons scale as well: 24 × 1.25 = 30.
        QCOMPARE(bar.firstButton()->width(), int(24 * scale));
        vexotest::initLibrary(1.0);
    }

    // A shown footer whose figures change keeps its cells: it does not
    // blink, and a cell it gains is visible at once, before the event loop
    // turns (new labels used to wait for it, and each update made new ones).
    void footerUpdatesInPlace()
    {
        VexoPagingModel model(100);
        VexoPagingBar bar(&model);
        bar.resize(800, 40);
        bar.setFooterInfos({{QStringLiteral("0 item(s)"), 120, QString()}});
        bar.show();
        // Waits until the window is on screen, so the isVisible checks reflect real visibility and
        // not only the widget flags.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QLabel* items = bar.footerLabels().value(0);
        QVERIFY(items && items->isVisible());
        bar.setFooterInfos({{QStringLiteral("2 item(s)"), 120, QString()},
                            {QStringLiteral("Download 1 KB/s"), 120, QStringLiteral("Download 0.888 MB/s")}});
        QCOMPARE(bar.footerLabels().size(), 2);
        // The same QLabel pointer means the existing cell was updated, not destroyed and built
        // again.
        QCOMPARE(bar.footerLabels()[0], items);
        QCOMPARE(items->text(), QStringLiteral("2 item(s)"));
        QVERIFY(bar.footerLabels()[1]->isVisible());
        QLabel* speed = bar.footerLabels()[1];
        const int speed_width = speed->width();
        bar.setFooterInfos({{QStringLiteral("2 item(s)"), 120, QString()},
                            {QStringLiteral("Download 2 KB/s"), 120, QStringLiteral("Download 0.888 MB/s")}});
        QCOMPARE(bar.footerLabels()[1], speed);
        QCOMPARE(speed->width(), speed_width);
        // Back to one plain cell: no fixed width is left over from before.
        bar.setFooterText(QStringLiteral("a longer footer text than one hundred and twenty pixels hold"));
        QCOMPARE(bar.footerLabels().size(), 1);
        QCOMPARE(bar.footerLabels()[0], items);
        // QWIDGETSIZE_MAX shows that no maximum width from the earlier 120-pixel cell is left on
        // the reused label.
        QCOMPARE(items->maximumWidth(), QWIDGETSIZE_MAX);
    }
};

QTEST_MAIN(PagingTest)
#include "vexoqelt_paging_test.moc"
