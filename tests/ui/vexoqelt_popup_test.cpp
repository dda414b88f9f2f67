// Pop-ups and keyboard focus: the filter bar and its menu, a menu holding a
// line edit (keys reach it, Enter keeps the menu open, a click inside keeps
// it, Escape closes it), and the date selector with its calendar. Runs on a
// real (virtual) X server, where pop-ups grab the keyboard as they do for users.
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "component_strings.h"
#include "vexo_date_selector.h"
#include "vexo_filter_bar.h"
#include "vexo_icon_button.h"
#include "vexo_line_edit.h"
#include "vexo_menu.h"
#include "vexoqelt_test_support.h"

using StringMap = QMap<QString, QString>;

namespace {

// A panel like the site filter: a label and a line edit in a VexoMenu.
struct Panel {
    // The label, edit, layout and filter are all parented to the menu, so deleting the menu
    // deletes them with it; the menu itself has no parent until a filter bar takes it.
    Panel()
    {
        menu = new VexoMenu;
        label = new QLabel(QStringLiteral("Keyword:"), menu);
        edit = new VexoLineEdit(menu);
        auto* layout = new QVBoxLayout(menu);
        layout->setContentsMargins(20, 12, 20, 20);
        layout->addWidget(label);
        layout->addWidget(edit);
        // A fixed size keeps the popup geometry predictable: with the 20/12/20/20 margins, the
        // label and edit share a 328-pixel-wide column (368 − 20 − 20).
        menu->setFixedSize(368, 120);
        // The filter is given the menu as its parent, so it lives exactly as long as the menu it
        // watches.
        menu->installEventFilter(new MouseReleaseFilter(menu));
    }
    // The top-level popup. It is created without a parent, so whoever keeps it decides when it is
    // deleted.
    VexoMenu* menu;
    QLabel* label;
    // A composite widget; tests reach its inner QLineEdit through getLineEdit() for focus and
    // signal checks.
    VexoLineEdit* edit;
};

// Keys as a user types them: through the window system to whatever has focus.
void typeInto(QWidget* popup, const QString& text)
{
    // Each character goes to the popup's QWindow, so the platform routes it to the focus widget,
    // as with a keyboard grab. toLatin1() gives 0 for characters outside Latin-1, so this suits
    // only plain ASCII text.
    for (QChar c : text)
        QTest::keyClick(popup->windowHandle(), c.toLatin1());
}

}  // namespace

// Qt Test runs each private slot as one test; a slot named X_data supplies the rows for slot X,
// and each row runs X once.
class PopupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { vexotest::initLibrary(1.0); }
    // Runs after the last test. Comparing with an empty list fails the run if
    // vexotest::missingNames reports anything, and QCOMPARE prints the offending list.
    void cleanupTestCase() { QCOMPARE(vexotest::missingNames(), QStringList()); }

    // sigKeywordChanged must fire for each key the user types and never for setText; after that
    // the bar must take ownership of the menu it pops.
    void filterBarSignalsUserEditsOnly()
    {
        QWidget window;
        auto* bar = new VexoFilterBar(&window);
        bar->setFixedWidth(212);
        window.resize(300, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));  // no window manager: exposed, not active
        QSignalSpy changed(bar, &VexoFilterBar::sigKeywordChanged);
        // Two key clicks produce two edits and so two signals; the last one carries the whole text
        // "ab".
        QTest::keyClicks(bar->lineEdit(), QStringLiteral("ab"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), QStringLiteral("ab"));
        // Text set by the program must not emit, so the count stays at 2 even though the text
        // changed.
        bar->setText(QStringLiteral("from the program"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(bar->text(), QStringLiteral("from the program"));
        // A user edit after programmatic text still signals: Backspace turns the 16-character text
        // into the 15-character "from the progra", and the count becomes 3.
        QTest::keyClick(bar->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toString(), QStringLiteral("from the progra"));

        // The button pops the menu below the bar; the bar owns the menu.
        QVERIFY(!bar->menuButton()->isEnabled());
        Panel panel;
        // The QPointer becomes null when the menu is destroyed, which lets the last check prove
        // that the bar deleted it.
        QPointer<VexoMenu> menu = panel.menu;
        bar->setMenu(panel.menu);
        // Attaching a menu is what enables the button; before this it was disabled.
        QVERIFY(bar->menuButton()->isEnabled());
        QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
        // The menu is shown through the event loop, so the check is retried until it holds.
        QTRY_VERIFY(panel.menu->isVisible());
        // The menu's top edge must sit exactly at the bar's bottom edge in global coordinates; for
        // example, a bar at global y 100 that is 30 px high gives 130.
        QCOMPARE(panel.menu->geometry().top(), bar->mapToGlobal(QPoint(0, bar->height())).y());
        panel.menu->close();
        // Deleting the bar must also delete the menu it was given.
        delete bar;
        QVERIFY(menu.isNull());
    }

    // A QMenu popped from a press runs its own event loop, so mousePress does not return until the
    // menu closes.
    void iconButtonMenuPopsAtOnce()
    {
        QWidget window;
        auto* button = new VexoIconButton(QPixmap(16, 16), &window);
        button->setFixedSize(32, 28);
        QMenu menu;
        menu.addAction(QStringLiteral("Help"));
        button->setMenu(&menu);
        window.resize(100, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The zero-delay timer fires inside the menu's loop, while mousePress is still blocked; it
        // checks that the menu opened and then closes it, which lets mousePress return.
        QTimer::singleShot(0, &menu, [&menu] {
            QTRY_VERIFY(menu.isVisible());  // on the press, with no hold or arrow
            menu.close();
        });
        QTest::mousePress(button, Qt::LeftButton);  // the menu's own loop runs here
        // Reached only after the menu's loop has ended, so the menu must be closed by now.
        QVERIFY(!menu.isVisible());
    }

    void menuKeepsKeysAndStaysOpen()
    {
        Panel panel;
        // The spy watches the inner QLineEdit, because Return must reach that widget and not the
        // menu.
        QSignalSpy returned(panel.edit->getLineEdit(), &QLineEdit::returnPressed);
        panel.menu->popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(panel.menu));
        // The menu must be the application's active popup, the widget that holds the keyboard
        // grab; both checks retry because showing and focusing happen through the event loop.
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(panel.menu));
        QTRY_COMPARE(panel.menu->focusWidget(), static_cast<QWidget*>(panel.edit->getLineEdit()));

        // Keys typed while the popup holds the grab must end up in the edit: "report" typed key by
        // key reads back whole.
        typeInto(panel.menu, QStringLiteral("report"));
        QCOMPARE(panel.edit->getEditText(), QStringLiteral("report"));
        // Return is handled by the edit (returnPressed fires once) and must not close the menu.
        QTest::keyClick(panel.menu->windowHandle(), Qt::Key_Return);
        QCOMPARE(returned.count(), 1);
        QVERIFY(panel.menu->isVisible());

        // A click on the label, inside the panel, keeps it open.
        const QPoint on_label = panel.label->mapTo(panel.menu, panel.label->rect().center());
        QSignalSpy hidden(panel.menu, &QMenu::aboutToHide);
        QTest::mouseClick(panel.menu->windowHandle(), Qt::LeftButton, {}, on_label);
        // wait() returns false if aboutToHide does not come within 200 ms, which is the expected
        // outcome here.
        QVERIFY2(!hidden.wait(200), "a click inside the panel closed it");
        QVERIFY(panel.menu->isVisible());

        // Escape is the one key that closes the panel; the hide is retried because it completes
        // through the event loop.
        QTest::keyClick(panel.menu->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!panel.menu->isVisible());
    }

    // Each row gives the installed component strings, the expected month title and the seven
    // weekday headers in Sunday-first order.
    void dateSelector_data()
    {
        QTest::addColumn<StringMap>("strings");
        QTest::addColumn<QString>("may");
        QTest::addColumn<QStringList>("weekdays");
        // An empty map installs no texts, so the popup must fall back to its English month and
        // weekday names.
        QTest::newRow("english by default") << StringMap() << "May 2019"
            << QStringList{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
        StringMap german{{"month_may", "Mai"}, {"sunday", "Sonntag"}, {"monday", "Montag"},
                                      {"tuesday", "Dienstag"}, {"wednesday", "Mittwoch"}, {"thursday", "Donnerstag"},
                                      {"friday", "Freitag"}, {"saturday", "Samstag"}, {"today", "Heute"}};
        // The German row expects two-letter headers taken from the installed names (Sonntag → So),
        // and a "today" text that the test checks on the today button.
        QTest::newRow("installed german") << german << "Mai 2019"
            << QStringList{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
        StringMap chinese{{"month_may", QStringLiteral("五月")}, {"sunday", QStringLiteral("星期日")},
                                       {"monday", QStringLiteral("星期一")}, {"tuesday", QStringLiteral("星期二")},
                                       {"wednesday", QStringLiteral("星期三")}, {"thursday", QStringLiteral("星期四")},
                                       {"friday", QStringLiteral("星期五")}, {"saturday", QStringLiteral("星期六")}};
        // The Chinese row expects each header to be the last character of the installed name (星期日
        // → 日); it installs no "today", so that check is skipped for it.
        QTest::newRow("installed chinese") << chinese << QStringLiteral("五月 2019")
            << QStringList{QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                           QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    }
    // The calendar's week starts where the language's calendar starts it,
    // and each day stands under its own weekday: May 1st 2019 was a
    // Wednesday.
    void weekStartsOnTheLanguagesFirstDay_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("weekdays");
        QTest::addColumn<QString>("firstOfMay");
        // en_US starts its week on Sunday; the 1st falls under "We".
        QTest::newRow("american english, Sunday") << "en_US" << QStringList{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}
                                                  << "We";
        // The test installs German strings for any de locale, so the headers are German and run
        // from Monday.
        QTest::newRow("german, Monday") << "de_DE" << QStringList{"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"} << "Mi";
        // No strings are installed for ar_EG, so the headers stay English; only their order
        // follows the locale, starting on Saturday.
        QTest::newRow("egyptian arabic, Saturday") << "ar_EG" << QStringList{"Sa", "Su", "Mo", "Tu", "We", "Th", "Fr"}
                                                   << "We";
    }
    void weekStartsOnTheLanguagesFirstDay()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, weekdays);
        QFETCH(QString, firstOfMay);
        // A default-constructed QLocale is a copy of the current default, kept so it can be
        // restored.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // Whatever the outcome, the next test sees the locale and texts as before.
        const auto restore = qScopeGuard([&before] {
            QLocale::setDefault(before);
            ComponentStrings::getInstance()->installStrings({});
        });
        // German texts are installed only for locales starting with "de", which matches the German
        // headers expected by the de_DE row.
        if (locale.startsWith(QLatin1String("de")))
            ComponentStrings::getInstance()->installStrings(
                {{"month_may", "Mai"}, {"sunday", "Sonntag"}, {"monday", "Montag"}, {"tuesday", "Dienstag"},
                 {"wednesday", "Mittwoch"}, {"thursday", "Donnerstag"}, {"friday", "Freitag"}, {"saturday", "Samstag"},
                 {"today", "Heute"}});
        QWidget window;
        auto* selector = new VexoDateSelector(QStringLiteral("Von"), &window);
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Selecting a date first makes the popup open on that date's month.
        selector->dateSelect(QDate(2019, 5, 17));
        selector->showPopup();
        // popup() returns a pointer only while a popup exists, so the result is checked before
        // use.
        DateSelectorPopup* popup = selector->popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(vexotest::saveScreenshot(popup, QStringLiteral("date_selector_%1").arg(locale)));
        QCOMPARE(popup->weekdayTitles(), weekdays);
        QLabel* title = nullptr;
        // Finds the weekday header whose text matches the expected weekday of the 1st; if several
        // labels match, the last one wins.
        for (QLabel* label : popup->findChildren<QLabel*>())
            if (label->text() == firstOfMay)
                title = label;
        QVERIFY(title);
        QAbstractButton* first = popup->dayButton(1);
        QVERIFY(first);
        // The 1st's button centre must lie within half a button width of its header's centre; with
        // a 30 px button, the two centres may differ by at most 15 px.
        QVERIFY2(qAbs(first->geometry().center().x() - title->geometry().center().x()) <= first->width() / 2,
                 "the 1st does not stand under its weekday");
        selector->hidePopup();
    }

    void dateSelector()
    {
        QFETCH(StringMap, strings);
        QFETCH(QString, may);
        QFETCH(QStringList, weekdays);
        // The texts are the point here; the week starts as in American English.
        const QLocale before;
        // Fixing en_US makes the week start on Sunday, the order every row's weekday list uses.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        ComponentStrings::getInstance()->installStrings(strings);
        QWidget window;
        auto* selector = new VexoDateSelector(QStringLiteral("From"), &window);
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));  // no window manager: exposed, not active

        // With no date chosen, the selector shows its placeholder text and stores no valid date
        // under Qt::UserRole.
        QCOMPARE(selector->currentText(), QStringLiteral("From"));
        QVERIFY(!selector->currentData(Qt::UserRole).toDate().isValid());
        selector->dateSelect(QDate(2019, 5, 17));
        QCOMPARE(selector->currentData(Qt::UserRole).toDate(), QDate(2019, 5, 17));
        // A chosen date appears in the year-month-day form with zero-padded fields.
        QCOMPARE(selector->currentText(), QStringLiteral("2019-05-17"));

        selector->showPopup();
        DateSelectorPopup* popup = selector->popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->monthTitle(), may);
        QCOMPARE(popup->weekdayTitles(), weekdays);
        if (strings.contains(QStringLiteral("today")))
            QCOMPARE(popup->todayButton()->text(), strings.value(QStringLiteral("today")));
        QSignalSpy picked(selector, &VexoDateSelector::sigDateSelected);
        // Clicking day 20 must emit sigDateSelected exactly once, store that day, and close the
        // popup; popup() becomes null only later, so that check is retried.
        QTest::mouseClick(popup->dayButton(20), Qt::LeftButton);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(selector->currentData(Qt::UserRole).toDate(), QDate(2019, 5, 20));
        QTRY_VERIFY(!selector->popup());

        selector->showPopup();
        QVERIFY(selector->popup());
        // The today button selects QDate::currentDate(), whatever date was stored before.
        QTest::mouseClick(selector->popup()->todayButton(), Qt::LeftButton);
        QCOMPARE(selector->selectedDate(), QDate::currentDate());

        // Clearing returns the selector to its placeholder and removes the stored date.
        selector->clearDate();
        QCOMPARE(selector->currentText(), QStringLiteral("From"));
        QVERIFY(!selector->currentData(Qt::UserRole).toDate().isValid());
        // Reset the strings so the following rows and tests start from the defaults.
        ComponentStrings::getInstance()->installStrings({});
    }
};

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PopupTest)
#include "vexoqelt_popup_test.moc"
