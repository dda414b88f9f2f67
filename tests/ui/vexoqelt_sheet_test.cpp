// Sheets, their mask and the test responder: answers by the responder and by
// real keys and clicks, exec() and non-blocking shows, quit(), deletion at
// awkward moments, two sheets over one window, and screenshots of each type.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <QtTest>

#include "component_strings.h"
#include "message_box.h"
#include "sheet_responder.h"
#include "vexo_input_sheet.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"
#include "vexoqelt_test_support.h"

namespace {

// Black at alpha 20 out of 255: a faint dim, yet enough to lower the lightness of a white pixel,
// which maskDimsWhileShown measures.
const QColor kDim(0, 0, 0, 20);

// A window with a white central panel, the way the program's windows hold
// their sheets: the sheet's parent is the panel, the mask lies over the window.
struct TestWindow {
    // The white background makes the mask's dimming measurable, and the button at (10, 10) in the
    // panel gives a target that the mask must shield from clicks. Exposure is stored in `exposed`
    // for the tests to check.
    TestWindow()
    {
        // The unique_ptr owns the whole tree; resetting it deletes the window, the panel, any
        // sheets under the panel and the masks.
        window.reset(new QWidget);
        window->resize(640, 420);
        QPalette white = window->palette();
        white.setColor(QPalette::Window, Qt::white);
        window->setPalette(white);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        panel = new QWidget(window.get());
        // The panel paints its own background with the palette it inherits from the window, so it
        // is white too.
        panel->setAutoFillBackground(true);
        button_under = new QPushButton(QStringLiteral("under"), panel);
        button_under->move(10, 10);
        layout->addWidget(panel);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    // Only visible masks count, so the result tells how many sheets are showing, even when hidden
    // masks still exist as children.
    QList<VexoMask*> visibleMasks() const
    {
        QList<VexoMask*> shown;
        for (VexoMask* mask : window->findChildren<VexoMask*>()) {
            if (mask->isVisible())
                shown << mask;
        }
        return shown;
    }
    // grab() renders the window together with its children, including the mask, so the pixel shows
    // what the user would see.
    QColor pixel(QPoint at) const { return window->grab().toImage().pixelColor(at); }

    std::unique_ptr<QWidget> window;
    QWidget* panel = nullptr;
    QPushButton* button_under = nullptr;
    // Set from qWaitForWindowExposed in the constructor.
    bool exposed = false;
};

}  // namespace

class SheetTest : public QObject {
    Q_OBJECT
private:
    // Every request the responder received since the last answerWith call.
    QList<SheetRequest> m_requests;
    // Installs a responder that records each request, writes fill into the sheet's input field
    // when there is one, and returns answer. A null fill leaves the field untouched; an empty but
    // non-null fill would clear it.
    void answerWith(int answer, const QString& fill = QString())
    {
        m_requests.clear();
        installSheetResponder([this, answer, fill](const SheetRequest& request) {
            m_requests << request;
            if (request.input && !fill.isNull())
                request.input->setText(fill);
            return answer;
        });
    }

private slots:
    void initTestCase() { vexotest::initLibrary(1.0); }
    // Runs before every test function, so a sheet waits for real keys or clicks unless the test
    // installs its own responder.
    void init() { installSheetResponder(nullptr); }
    void cleanupTestCase()
    {
        installSheetResponder(nullptr);
        QCOMPARE(vexotest::missingNames(), QStringList());
    }

    // Each case runs twice, once through exec() and once through showSheet(). buttonTexts lists
    // the button labels the request must report. Processing has no buttons and is answered with
    // Cancel.
    void responderAnswers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QStringList>("buttonTexts");
        const QStringList ok{QStringLiteral("OK")};
        const QStringList both{QStringLiteral("OK"), QStringLiteral("Cancel")};
        for (bool blocking : {true, false}) {
            const char* mode = blocking ? "exec" : "show";
            QTest::addRow("warning ok %s", mode) << int(VexoMessageSheet::Warning) << int(QMessageBox::Ok) << blocking << ok;
            QTest::addRow("confirm ok %s", mode) << int(VexoMessageSheet::Confirming) << int(QMessageBox::Ok) << blocking << both;
            QTest::addRow("confirm discard %s", mode) << int(VexoMessageSheet::Confirming) << int(QMessageBox::Discard) << blocking << both;
            QTest::addRow("error ok %s", mode) << int(VexoMessageSheet::Error) << int(QMessageBox::Ok) << blocking << ok;
            QTest::addRow("processing closed %s", mode) << int(VexoMessageSheet::Processing) << int(QMessageBox::Cancel) << blocking << QStringList();
        }
    }
    void responderAnswers()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(bool, blocking);
        QFETCH(QStringList, buttonTexts);
        TestWindow w;
        // The trailing <br> matches what callers append; the request must report the text exactly
        // as given.
        const QString text = QStringLiteral("Delete 3 items?<br>");
        auto* sheet = new VexoMessageSheet(type, text, w.panel);
        // The sheet's parent is the panel, while its mask covers the whole window.
        VexoMask::createMask(sheet, w.window.get(), kDim);
        QSignalSpy finished(sheet, &VexoSheet::finished);
        int clicked = 0;
        // Not every answer has a button; when button() returns null there is nothing to connect,
        // and clicked must stay 0.
        if (QPushButton* b = sheet->button(answer))
            connect(b, &QPushButton::clicked, [&clicked] { ++clicked; });
        answerWith(answer);
        if (blocking) {
            // exec() blocks until the responder answers and returns that answer.
            QCOMPARE(sheet->exec(), answer);
        } else {
            // The sheet is still visible right after showSheet, so the answer comes later through
            // the event loop; wait() allows up to 5 s for it.
            sheet->showSheet();
            QVERIFY(sheet->isVisible());
            QVERIFY(finished.wait(5000));
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), answer);
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].type, type);
        QCOMPARE(m_requests[0].text, text);
        QStringList seen;
        // Each button entry is a pair whose second member is the text shown on the button.
        for (const auto& b : m_requests[0].buttons)
            seen << b.second;
        QCOMPARE(seen, buttonTexts);
        // When the answer has a visible button, the responder presses it, and its clicked signal
        // fires once; otherwise nothing is clicked.
        QCOMPARE(clicked, sheet->button(answer) && !buttonTexts.isEmpty() ? 1 : 0);
        QVERIFY(!sheet->isVisible());
        QVERIFY(w.visibleMasks().isEmpty());
        // Processing pending events gives a duplicate finished signal the chance to arrive; the
        // count must still be 1.
        QTest::qWait(0);
        QCOMPARE(finished.count(), 1);  // nothing late
        // Deleting the sheet must remove its mask from the window as well.
        delete sheet;
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
    }

    // A button no user could press (hidden or disabled) is not pressed for
    // the responder either: the sheet stays open with no answer.
    void responderCannotPressAnUnusableButton_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addRow("hidden") << true;
        QTest::addRow("disabled") << false;
    }
    void responderCannotPressAnUnusableButton()
    {
        QFETCH(bool, hide);
        TestWindow w;
        auto* sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, QStringLiteral("Go on?"), w.panel);
        VexoMask::createMask(sheet, w.window.get(), kDim);
        // Makes Ok unusable in one of two ways, by hiding it or by disabling it.
        QPushButton* ok = sheet->button(QMessageBox::Ok);
        QVERIFY(ok);
        if (hide)
            ok->hide();
        else
            ok->setEnabled(false);
        int clicked = 0;
        connect(ok, &QPushButton::clicked, [&clicked] { ++clicked; });
        QSignalSpy finished(sheet, &VexoSheet::finished);
        answerWith(QMessageBox::Ok);
        // The warning names the button by its QMessageBox value, 1024 being Ok; if the message
        // never comes, Qt Test fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sheet responder: button 1024 is"));
        sheet->showSheet();
        // The responder is still consulted, which is retried because it happens through the event
        // loop.
        QTRY_COMPARE(m_requests.size(), 1);
        // No answer arrives within 200 ms, and the Ok button's clicked signal never fires.
        QVERIFY(!finished.wait(200));
        QCOMPARE(clicked, 0);
        QVERIFY(sheet->isVisible());
        // The other button still answers.
        sheet->done(QMessageBox::Discard);
        QCOMPARE(finished.count(), 1);
        delete sheet;
    }

    void userAnswers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("action");
        // 0 is a marker for "the sheet stays open": such rows end it with quit(), so exec() then
        // returns Cancel.
        QTest::addColumn<int>("expected");  // 0: the sheet stays open
        QTest::newRow("confirm enter") << int(VexoMessageSheet::Confirming) << "enter" << int(QMessageBox::Ok);
        QTest::newRow("confirm keypad enter") << int(VexoMessageSheet::Confirming) << "keypad" << int(QMessageBox::Ok);
        // Escape answers with Discard, the same as clicking the discard button.
        QTest::newRow("confirm escape") << int(VexoMessageSheet::Confirming) << "escape" << int(QMessageBox::Discard);
        QTest::newRow("confirm click ok") << int(VexoMessageSheet::Confirming) << "click ok" << int(QMessageBox::Ok);
        QTest::newRow("confirm click cancel") << int(VexoMessageSheet::Confirming) << "click discard" << int(QMessageBox::Discard);
        QTest::newRow("warning enter") << int(VexoMessageSheet::Warning) << "enter" << int(QMessageBox::Ok);
        QTest::newRow("warning escape") << int(VexoMessageSheet::Warning) << "escape" << int(QMessageBox::Discard);
        // A Processing sheet ignores Enter and Escape alike.
        QTest::newRow("processing enter") << int(VexoMessageSheet::Processing) << "enter" << 0;
        QTest::newRow("processing escape") << int(VexoMessageSheet::Processing) << "escape" << 0;
    }
    void userAnswers()
    {
        QFETCH(int, type);
        QFETCH(QString, action);
        QFETCH(int, expected);
        TestWindow w;
        VexoMessageSheet sheet(type, QStringLiteral("Question"), w.panel);
        VexoMask::createMask(&sheet, w.window.get(), kDim);
        QSignalSpy finished(&sheet, &VexoSheet::finished);
        int result = -1;
        // Run inside exec(): the keys arrive while the nested loop waits.
        QTimer::singleShot(0, &sheet, [&] {
            if (action == QLatin1String("enter"))
                QTest::keyClick(&sheet, Qt::Key_Return);
            else if (action == QLatin1String("keypad"))
                QTest::keyClick(&sheet, Qt::Key_Enter, Qt::KeypadModifier);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(&sheet, Qt::Key_Escape);
            else if (action == QLatin1String("click ok"))
                QTest::mouseClick(sheet.button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::mouseClick(sheet.button(QMessageBox::Discard), Qt::LeftButton);
            // Here the input was ignored: the sheet is still up and has emitted nothing, so quit()
            // is what ends exec().
            if (expected == 0) {
                QVERIFY(sheet.isVisible());  // a sheet of work in progress ignores the keys
                QCOMPARE(finished.count(), 0);
                sheet.quit();
            }
        });
        result = sheet.exec();
        // Rows with marker 0 must return Cancel, the value produced by quit().
        QCOMPARE(result, expected == 0 ? int(QMessageBox::Cancel) : expected);
        QCOMPARE(finished.count(), 1);
        // Each outcome leaves no mask visible.
        QVERIFY(w.visibleMasks().isEmpty());
    }

    void keysStayInTheSheet()
    {
        // A window that acts on keys, like the main window's file actions.
        struct KeyWindow : QWidget {
            int keys = 0;
            // Counts every key that reaches the window itself.
            void keyPressEvent(QKeyEvent*) override { ++keys; }
        } window;
        window.resize(500, 300);
        // A focusable button on the window: Tab must never move focus to it while the sheet is
        // shown.
        auto* behind = new QPushButton(QStringLiteral("behind"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        VexoMessageSheet sheet(VexoMessageSheet::Confirming, QStringLiteral("Delete?"), &window);
        VexoMask::createMask(&sheet, &window, kDim);
        sheet.showSheet();
        // Delete and F5 are sent to the sheet; neither may reach the window, and neither closes
        // the sheet.
        QTest::keyClick(&sheet, Qt::Key_Delete);
        QTest::keyClick(&sheet, Qt::Key_F5);
        QCOMPARE(window.keys, 0);
        QVERIFY(sheet.isVisible());
        // Tab goes round the sheet's buttons, never to the window's.
        sheet.button(QMessageBox::Ok)->setFocus();
        // Four Tabs are more than the sheet's two buttons, so focus wraps around at least once and
        // must stay inside the sheet.
        for (int i = 0; i < 4; ++i) {
            // Falls back to the sheet in case no widget has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &sheet, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != behind);
            // window.focusWidget() is the window's last focused child, which must belong to the
            // sheet.
            QVERIFY(sheet.isAncestorOf(window.focusWidget()));
        }
        sheet.quit();
    }

    // Once a sheet is answered, the keys go where they went before it: the
    // field the user was typing in takes the next letters and Escape, not the
    // hidden sheet. (After a failed login the login window took no key, not
    // even Escape, until it was clicked.)
    void keysGoBackWhereTheyWereAfterTheSheet_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("fieldStays");
        // In the last row the field is deleted while the sheet is open; focus must still leave the
        // sheet, and the window must still get Escape.
        QTest::newRow("escape") << "escape" << true;
        QTest::newRow("enter") << "enter" << true;
        QTest::newRow("click ok") << "click" << true;
        QTest::newRow("field deleted meanwhile") << "escape" << false;
    }
    void keysGoBackWhereTheyWereAfterTheSheet()
    {
        QFETCH(QString, answer);
        QFETCH(bool, fieldStays);
        // A window like the login window: Escape closes it.
        struct EscapeWindow : QWidget {
            int escapes = 0;
            void keyPressEvent(QKeyEvent* event) override
            {
                // Only Escape is counted, so the letters typed into the field do not disturb the
                // count.
                if (event->key() == Qt::Key_Escape)
                    ++escapes;
            }
        } window;
        window.resize(500, 300);
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QLineEdit(&window);
        auto* field = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(field);
        window.show();
        // The window is activated explicitly and then waited for, since the key checks need an
        // active window.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The second of two edits is focused, so returning focus to the first one would fail the
        // check below.
        field->setFocus();
        QTRY_VERIFY2(field->hasFocus(), "the field never took the focus");
        VexoMessageSheet sheet(VexoMessageSheet::Warning, QStringLiteral("Login failed."), &window);
        VexoMask::createMask(&sheet, &window, kDim);
        sheet.showSheet();
        QTRY_VERIFY(sheet.isVisible());
        // Showing the sheet takes focus into it, away from the field.
        QVERIFY(sheet.isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == &sheet);
        if (!fieldStays)
            delete field;
        // The keys as the user types them: to whatever has the focus.
        QWindow* handle = window.windowHandle();
        QVERIFY(handle);
        if (answer == QLatin1String("escape"))
            QTest::keyClick(handle, Qt::Key_Escape);
        else if (answer == QLatin1String("enter"))
            QTest::keyClick(handle, Qt::Key_Return);
        else
            QTest::mouseClick(sheet.button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!sheet.isVisible());
        QWidget* focus = QApplication::focusWidget();
        // Focus may be null when the field was deleted, but it must never stay on the hidden
        // sheet.
        QVERIFY2(!focus || (!sheet.isAncestorOf(focus) && focus != &sheet),
                 "the hidden sheet kept the keys");
        if (fieldStays) {
            QCOMPARE(focus, field);
            // The letters arriving in the field prove it has the keyboard again, not just the
            // focus flag.
            for (char letter : {'a', 'b', 'c'})
                QTest::keyClick(handle, letter);
            QCOMPARE(field->text(), QStringLiteral("abc"));
        }
        // Exactly one Escape must reach the window: the one typed here. In the escape rows, the
        // earlier Escape is taken by the sheet.
        QTest::keyClick(handle, Qt::Key_Escape);
        QCOMPARE(window.escapes, 1);
    }

    void quitEndsShownOrRunningSheet()
    {
        TestWindow w;
        VexoMessageSheet sheet(VexoMessageSheet::Confirming, QStringLiteral("q"), w.panel);
        QSignalSpy finished(&sheet, &VexoSheet::finished);
        // quit() on a sheet that was never shown emits nothing.
        sheet.quit();  // closed: harmless
        QCOMPARE(finished.count(), 0);

        // The timer ends exec() through quit(); the result must not be taken for agreement.
        QTimer::singleShot(0, &sheet, &VexoSheet::quit);
        const int answer = sheet.exec();
        QVERIFY(answer != QMessageBox::Ok);
        QCOMPARE(finished.count(), 1);

        // A finished sheet can be shown again.
        sheet.showSheet();  // re-shown after closing
        QVERIFY(sheet.isVisible());
        sheet.quit();
        // A second quit() on a sheet that is already closed adds nothing: two finishes in total so
        // far.
        sheet.quit();
        QCOMPARE(finished.count(), 2);
        QVERIFY(!sheet.isVisible());

        // With a responder, the same sheet answers a third run, with Ok.
        answerWith(QMessageBox::Ok);  // and answered again
        QCOMPARE(sheet.exec(), int(QMessageBox::Ok));
        QCOMPARE(finished.count(), 3);
    }

    void maskDimsWhileShown()
    {
        TestWindow w;
        auto* sheet = new VexoMessageSheet(VexoMessageSheet::Warning, QStringLiteral("w"), w.panel);
        // createMask returns the mask it made, which stays hidden until the sheet is shown.
        VexoMask* mask = VexoMask::createMask(sheet, w.window.get(), kDim);
        QVERIFY(mask);
        const QPoint corner(w.window->width() - 5, w.window->height() - 5);
        // The colour of a point near the bottom-right corner, taken before any dimming, to compare
        // against.
        const QColor before = w.pixel(corner);
        QVERIFY(!mask->isVisible());

        sheet->showSheet();
        QVERIFY(mask->isVisible());
        // The mask covers the whole window: for 640×420 that is the rectangle from (0, 0), 640
        // wide and 420 high.
        QCOMPARE(mask->geometry(), w.window->rect());
        const QColor dimmed = w.pixel(corner);
        // Black at alpha 20 over white must lower the lightness; the failure message prints both
        // colours by name.
        QVERIFY2(dimmed.lightness() < before.lightness(),
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.name(), dimmed.name())));
        // The sheet is above its mask, the panel's button below it.
        QCOMPARE(w.window->childAt(sheet->geometry().center()) != nullptr, true);
        QVERIFY(sheet->isAncestorOf(w.window->childAt(sheet->geometry().center())) ||
                w.window->childAt(sheet->geometry().center()) == sheet);
        QSignalSpy under_clicked(w.button_under, &QPushButton::clicked);
        // The click targets a point inside the panel's button in window coordinates; the mask is
        // the widget there and takes it, so the button reports no click.
        QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, w.button_under->mapTo(w.window.get(), QPoint(5, 5)));
        QCOMPARE(w.window->childAt(w.button_under->mapTo(w.window.get(), QPoint(5, 5))), mask);
        QCOMPARE(under_clicked.count(), 0);

        // After a resize, the mask matches the new window rectangle when checked right away.
        w.window->resize(700, 500);  // the mask follows its window
        QCOMPARE(mask->geometry(), w.window->rect());

        // Finishing hides the mask, and the corner pixel returns exactly to its earlier colour.
        sheet->done(QMessageBox::Ok);
        QVERIFY(!mask->isVisible());
        QCOMPARE(w.pixel(corner), before);
        delete sheet;
        // Deleting the sheet deletes its mask.
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
    }

    void deletingOpenSheetLeavesNothing_data()
    {
        QTest::addColumn<bool>("inExec");
        QTest::newRow("shown") << false;
        QTest::newRow("in exec") << true;
    }
    // Deleting an open sheet, shown or inside exec(), must remove its mask and must never emit
    // finished, not even later.
    void deletingOpenSheetLeavesNothing()
    {
        QFETCH(bool, inExec);
        TestWindow w;
        // The QPointer turns null when the sheet is destroyed, which the checks below rely on.
        QPointer<VexoMessageSheet> sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, QStringLiteral("x"), w.panel);
        VexoMask::createMask(sheet, w.window.get(), kDim);
        int late = 0;
        // With this as context, the lambda counts any finished signal the sheet emits, including
        // one during its own destruction.
        connect(sheet, &VexoSheet::finished, this, [&late] { ++late; });
        if (inExec) {
            // The sheet is deleted inside exec()'s loop; exec() must still return, and not with
            // Ok.
            QTimer::singleShot(0, this, [&] { delete sheet.data(); });
            const int answer = sheet->exec();
            QVERIFY(answer != QMessageBox::Ok);
        } else {
            sheet->showSheet();
            delete sheet.data();
        }
        QVERIFY(sheet.isNull());
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
        // Pending events are processed, and still no finished may arrive.
        QTest::qWait(0);
        QCOMPARE(late, 0);
    }

    void deletingFromOwnFinished_data()
    {
        QTest::addColumn<bool>("inExec");
        QTest::newRow("shown") << false;
        QTest::newRow("in exec") << true;
    }
    // A finished handler that deletes its own sheet must work in both modes, and finished must
    // fire only once.
    void deletingFromOwnFinished()
    {
        QFETCH(bool, inExec);
        TestWindow w;
        QPointer<VexoMessageSheet> sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, QStringLiteral("x"), w.panel);
        VexoMask::createMask(sheet, w.window.get(), kDim);
        int finished = 0;
        connect(sheet, &VexoSheet::finished, this, [&](int) {
            ++finished;
            delete sheet.data();
        });
        answerWith(QMessageBox::Ok);
        if (inExec) {
            QCOMPARE(sheet->exec(), int(QMessageBox::Ok));
        } else {
            sheet->showSheet();
            // In show mode the answer comes through the event loop, so the deletion is waited for.
            QTRY_VERIFY(sheet.isNull());
        }
        QVERIFY(sheet.isNull());
        QCOMPARE(finished, 1);
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
    }

    void parentDeletedDuringExec_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::newRow("panel") << false;
        QTest::newRow("window") << true;
    }
    // Deleting the sheet's parent, or the whole window, during exec() must delete the sheet and
    // let exec() return without Ok.
    void parentDeletedDuringExec()
    {
        QFETCH(bool, wholeWindow);
        TestWindow w;
        QPointer<VexoMessageSheet> sheet = new VexoMessageSheet(VexoMessageSheet::Confirming, QStringLiteral("x"), w.panel);
        VexoMask::createMask(sheet, w.window.get(), kDim);
        QTimer::singleShot(0, this, [&] {
            if (wholeWindow)
                w.window.reset();
            else
                delete w.panel;
        });
        const int answer = sheet->exec();
        QVERIFY(answer != QMessageBox::Ok);
        QVERIFY(sheet.isNull());
        if (!wholeWindow)
            QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
    }

    void twoSheetsOverOneWindow_data()
    {
        QTest::addColumn<bool>("firstClosesFirst");
        QTest::newRow("first, then second") << true;
        QTest::newRow("second, then first") << false;
    }
    // Two sheets with separate parents and a mask each; closing either one first must hide exactly
    // one mask.
    void twoSheetsOverOneWindow()
    {
        QFETCH(bool, firstClosesFirst);
        TestWindow w;
        auto* a = new VexoMessageSheet(VexoMessageSheet::Processing, QStringLiteral("a"), w.panel);
        // b hangs directly on the window, a on the panel.
        auto* b = new VexoMessageSheet(VexoMessageSheet::Warning, QStringLiteral("b"), w.window.get());
        VexoMask::createMask(a, w.window.get(), kDim);
        VexoMask::createMask(b, w.window.get(), kDim);
        a->showSheet();
        b->showSheet();
        QCOMPARE(w.visibleMasks().size(), 2);
        (firstClosesFirst ? a : b)->quit();
        QCOMPARE(w.visibleMasks().size(), 1);
        (firstClosesFirst ? b : a)->quit();
        QVERIFY(w.visibleMasks().isEmpty());
        delete a;
        delete b;
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
    }

    void nestedExec()
    {
        TestWindow w;
        QStringList seen;
        // The responder answers only the inner sheet; 0 leaves the outer one open, which is why it
        // can still be ended with done().
        installSheetResponder([&seen](const SheetRequest& r) {
            seen << r.text;
            return r.text == QLatin1String("inner") ? int(QMessageBox::Ok) : 0;
        });
        VexoMessageSheet outer(VexoMessageSheet::Confirming, QStringLiteral("outer"), w.panel);
        int inner_answer = 0;
        // The inner exec() runs nested inside the outer one's loop. When it returns Ok, the outer
        // sheet is ended with Discard. The outer request comes first, so seen is {outer, inner}.
        QTimer::singleShot(0, &outer, [&] {
            VexoMessageSheet inner(VexoMessageSheet::Confirming, QStringLiteral("inner"), w.window.get());
            inner_answer = inner.exec();
            outer.done(QMessageBox::Discard);
        });
        QCOMPARE(outer.exec(), int(QMessageBox::Discard));
        QCOMPARE(inner_answer, int(QMessageBox::Ok));
        QCOMPARE(seen, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    }

    void blockWindowButton_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("blocked") << true;
        QTest::newRow("free") << false;
    }
    void blockWindowButton()
    {
        QFETCH(bool, block);
        TestWindow w;
        VexoMessageSheet sheet(VexoMessageSheet::Processing, QStringLiteral("busy"), w.panel);
        // When blocking is on, the window refuses to close while the sheet is shown: close()
        // returns false and the window stays visible.
        sheet.setBlockWindowButton(block);
        sheet.showSheet();
        QCOMPARE(w.window->close(), !block);
        QCOMPARE(w.window->isVisible(), block);
        if (block) {
            sheet.quit();
            // After quit(), close() succeeds again.
            QVERIFY(w.window->close());  // closing is allowed again once the sheet is gone
        }
    }

    void inputSheet_data()
    {
        QTest::addColumn<bool>("byResponder");
        QTest::newRow("responder") << true;
        QTest::newRow("typed") << false;
    }
    // Two ways to reach Ok with "123456": the responder fills the request's input field, or the
    // keys are typed and Return is pressed. Afterwards, Escape on a second run gives Discard.
    void inputSheet()
    {
        QFETCH(bool, byResponder);
        TestWindow w;
        VexoInputSheet sheet(QStringLiteral("One-time code"), w.panel);
        VexoMask::createMask(&sheet, w.window.get(), kDim);
        if (byResponder) {
            answerWith(QMessageBox::Ok, QStringLiteral("123456"));
        } else {
            QTimer::singleShot(0, &sheet, [&] {
                QTest::keyClicks(sheet.getLineEdit(), QStringLiteral("123456"));
                QTest::keyClick(sheet.getLineEdit(), Qt::Key_Return);
            });
        }
        QCOMPARE(sheet.exec(), int(QMessageBox::Ok));
        QCOMPARE(sheet.getContent(), QStringLiteral("123456"));
        if (byResponder) {
            QCOMPARE(m_requests.size(), 1);
            // An input sheet reports kInputSheetType and hands its own line edit to the responder,
            // which is how fill reaches it.
            QCOMPARE(m_requests[0].type, kInputSheetType);
            QCOMPARE(m_requests[0].input, sheet.getLineEdit());
        }
        QTimer::singleShot(0, &sheet, [&] { QTest::keyClick(sheet.getLineEdit(), Qt::Key_Escape); });
        // The responder is removed so the second exec() waits for the typed Escape.
        installSheetResponder(nullptr);
        QCOMPARE(sheet.exec(), int(QMessageBox::Discard));
    }

    // Every case runs with and without a parent widget; the helper functions choose their sheet
    // type from kind.
    void confirmAndInfo_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("kind");  // the sheet's type
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        const int confirm = VexoMessageSheet::Confirming;
        for (bool parent : {true, false}) {
            const char* p = parent ? "parent" : "no parent";
            // 1024 is the value of QMessageBox::Ok, what showConfirmMsg returns on agreement;
            // refusal returns Discard.
            QTest::addRow("confirm agreed, %s", p) << parent << confirm << int(QMessageBox::Ok) << 1024;
            QTest::addRow("confirm refused, %s", p) << parent << confirm << int(QMessageBox::Discard) << int(QMessageBox::Discard);
            QTest::addRow("info, %s", p) << parent << int(VexoMessageSheet::Informing) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
            // A failure (start-up's) shows the warning picture, not the information one.
            QTest::addRow("warning, %s", p) << parent << int(VexoMessageSheet::Warning) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        }
    }
    // The helpers create, run and remove their own sheet and mask, so nothing of either is left
    // under the window afterwards.
    void confirmAndInfo()
    {
        QFETCH(bool, withParent);
        QFETCH(int, kind);
        QFETCH(int, answer);
        QFETCH(int, expected);
        TestWindow w;
        answerWith(answer);
        const QString title = QStringLiteral("Quillmar File Manager");
        const QString text = QStringLiteral("Failed to update the database.");
        QWidget* parent = withParent ? w.panel : nullptr;
        // Confirming maps to showConfirmMsg and Informing to showInfoMsg; any other kind, here
        // Warning, maps to showWarningMsg.
        const int result = kind == VexoMessageSheet::Confirming ? showConfirmMsg(title, text, parent)
                           : kind == VexoMessageSheet::Informing ? showInfoMsg(title, text, parent)
                                                                 : showWarningMsg(title, text, parent);
        QCOMPARE(result, expected);
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].title, title);
        QCOMPARE(m_requests[0].text, text);
        // The request's type matches the row's kind, so each helper uses the matching sheet type.
        QCOMPARE(m_requests[0].type, kind);
        QVERIFY(w.window->findChildren<VexoMask*>().isEmpty());
        QVERIFY(w.window->findChildren<VexoSheet*>().isEmpty());
    }

    void iconsAreSharpAtTheScreensRatio_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("question") << int(VexoMessageSheet::Confirming);
        QTest::newRow("information") << int(VexoMessageSheet::Informing);
        QTest::newRow("warning") << int(VexoMessageSheet::Warning);
        QTest::newRow("error") << int(VexoMessageSheet::Error);
    }
    // The sheets' icons are drawn for the screen's pixel ratio, so they are
    // as sharp at 150 % as at 100 % (a 32-pixel picture scaled up is jagged).
    // The test runs at 100 % and, as ui.vexoqelt_sheet_test.150, at 150 %.
    void iconsAreSharpAtTheScreensRatio()
    {
        QFETCH(int, type);
        TestWindow w;
        VexoMessageSheet sheet(type, QStringLiteral("Remove \"report.txt\"?"), w.panel);
        QPixmap picture;
        // The icon is the last label that holds a pixmap.
        for (const QLabel* label : sheet.findChildren<QLabel*>())
            if (!label->pixmap(Qt::ReturnByValue).isNull())
                picture = label->pixmap(Qt::ReturnByValue);
        QVERIFY(!picture.isNull());
        const qreal ratio = qApp->devicePixelRatio();
        QCOMPARE(picture.devicePixelRatio(), ratio);
        // The pixmap is drawn at the screen's ratio: 32 px at 1.0 and qCeil(48.0) = 48 px at 1.5,
        // square in both cases.
        QCOMPARE(picture.width(), qCeil(32 * ratio));
        QCOMPARE(picture.height(), picture.width());
        // Drawn, not blank: the middle of every icon is coloured.
        const QImage image = picture.toImage();
        // Either of two points off the centre must be non-transparent, since an icon may leave its
        // exact middle open.
        QVERIFY(qAlpha(image.pixel(image.width() / 2, image.height() / 3)) > 0 ||
                qAlpha(image.pixel(image.width() / 3, image.height() / 2)) > 0);
        w.window->show();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // The file name carries the row tag and the ratio in percent, for example 150 at a ratio
        // of 1.5.
        vexotest::saveScreenshot(&sheet, QStringLiteral("vexoqelt_sheet_icon_%1_%2")
                                             .arg(QString::fromLatin1(QTest::currentDataTag()))
                                             .arg(qRound(ratio * 100)));
        sheet.hide();
    }

    // Button texts are read when the sheet is built: the strings are reset right after
    // construction, yet the buttons keep Ja and Abbrechen. A Confirming sheet has no Yes button.
    void buttonTextsFromComponentStrings()
    {
        ComponentStrings::getInstance()->installStrings(
            {{QStringLiteral("ok"), QStringLiteral("Ja")}, {QStringLiteral("cancel"), QStringLiteral("Abbrechen")}});
        VexoMessageSheet sheet(VexoMessageSheet::Confirming, QStringLiteral("?"));
        ComponentStrings::getInstance()->installStrings({});
        QCOMPARE(sheet.button(QMessageBox::Ok)->text(), QStringLiteral("Ja"));
        QCOMPARE(sheet.button(QMessageBox::Discard)->text(), QStringLiteral("Abbrechen"));
        QVERIFY(!sheet.button(QMessageBox::Yes));
    }

    void iconShownOrNone()
    {
        VexoMessageSheet sheet(VexoMessageSheet::Confirming, QStringLiteral("?"));
        auto icon_label = [&sheet]() -> QLabel* {
            for (QLabel* label : sheet.findChildren<QLabel*>()) {
                if (!label->pixmap(Qt::ReturnByValue).isNull())
                    return label;
            }
            return nullptr;
        };
        QVERIFY(icon_label());  // a question mark by default
        QLabel* shown = icon_label();
        // An empty icon name hides the icon label; a pixmap shows the same label again with that
        // picture, and a null pixmap hides it.
        sheet.setIcon(QString());
        QVERIFY(shown->isHidden());
        QPixmap own(24, 24);
        own.fill(Qt::red);
        sheet.setIcon(own);
        QVERIFY(!shown->isHidden());
        // The red 24 px picture is shown as given, so the pixel at (3, 3) is red.
        QCOMPARE(shown->pixmap(Qt::ReturnByValue).toImage().pixelColor(3, 3), QColor(Qt::red));
        sheet.setIcon(QPixmap());
        QVERIFY(shown->isHidden());
    }

    void escapedNameShownAsText()
    {
        // Callers escape what came from a server and append "<br>".
        const QString name = QStringLiteral("<img src=\"x.png\">&<b>");
        VexoMessageSheet sheet(VexoMessageSheet::Warning, name.toHtmlEscaped() + QStringLiteral("<br>"));
        QLabel* shown = nullptr;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            // The escaped name begins with "&lt;img", which identifies the message label.
            if (label->text().startsWith(QStringLiteral("&lt;img")))
                shown = label;
        }
        QVERIFY(shown);
        // The label renders rich text, so decoding its HTML must give back exactly the original
        // name: the escaping is undone once, and no tag takes effect.
        QCOMPARE(shown->textFormat(), Qt::RichText);
        QTextDocument doc;
        doc.setHtml(shown->text());
        QCOMPARE(doc.toPlainText().trimmed(), name);
    }

    // A file name or path with no space in it, too long for one line of the
    // sheet, wraps within the sheet instead of running past its right edge:
    // the remove question must show every letter of what it removes. The
    // sheet reports its text as given, and the words of the sentence stay
    // whole.
    void longNamesWrapInTheSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("name with separators")
            << QStringLiteral("Jahresabschlussbericht_Quartalsuebersicht_Finanzbuchhaltung_Vertriebsabteilung_"
                              "Niederlassung_Sueddeutschland_2026_endgueltige_Fassung_nach_Pruefung_Version7.pdf");
        QTest::newRow("name without separators") << QString(150, QLatin1Char('W'));
        QTest::newRow("path with escaped marks")
            << QStringLiteral("/Demo/Daten&Fakten/&lt;Archiv&gt;/Übersicht_名前_2026/Berichte/Quartal/"
                              "sehr-langer-ordnername-ohne-leerzeichen/letzte.txt");
    }
    void longNamesWrapInTheSheet()
    {
        QFETCH(QString, name);
        TestWindow w;
        QVERIFY(w.exposed);
        // The name is wrapped in German quotation marks (U+201E and U+201C) before "entfernen?".
        const QString text = QString::fromUtf8("\u201E%1\u201C entfernen?").arg(name);
        VexoMessageSheet sheet(VexoMessageSheet::Confirming, text, w.panel);
        VexoMask::createMask(&sheet, w.window.get(), kDim);
        sheet.showSheet();
        QTRY_VERIFY(sheet.isVisible());
        QLabel* shown = nullptr;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            // The message label is the word-wrapping rich-text one; if there are several, the last
            // one found is used.
            if (label->textFormat() == Qt::RichText && label->wordWrap())
                shown = label;
        }
        QVERIFY(shown);
        QVERIFY(vexotest::saveScreenshot(w.window.get(), QStringLiteral("vexo_sheet_long_name_%1")
                                                             .arg(QString::fromLatin1(QTest::currentDataTag())
                                                                      .replace(QLatin1Char(' '), QLatin1Char('_')))));
        // Laid out as the label lays it out, the text is no wider than the label.
        QTextDocument doc;
        // The document copies the label's font, word wrapping, zero margin and content width, so
        // it breaks lines the way the label does.
        doc.setDefaultFont(shown->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        doc.setDefaultTextOption(wrap);
        doc.setDocumentMargin(0);
        doc.setHtml(shown->text());
        doc.setTextWidth(shown->contentsRect().width());
        // The laid-out text needs no more width than the label; a long unbreakable run would push
        // idealWidth past it.
        QVERIFY2(doc.idealWidth() <= shown->contentsRect().width(),
                 qPrintable(QStringLiteral("the text needs %1 px, the label has %2")
                                .arg(doc.idealWidth())
                                .arg(shown->contentsRect().width())));
        // The label ends inside the sheet, and the sheet ends inside the panel.
        QVERIFY(shown->geometry().right() < sheet.width());
        QVERIFY(sheet.geometry().right() < w.panel->width());
        // Only break chances were added: the letters are the caller's.
        QTextDocument given;
        given.setHtml(text);
        QString plain = doc.toPlainText();
        // Zero-width spaces (U+200B) are the added break chances; once they are removed, the plain
        // text must equal the caller's text.
        plain.remove(QChar(0x200B));
        QCOMPARE(plain, given.toPlainText());
        SheetRequest request;
        // describe() reports the text as the caller gave it, without the break chances.
        sheet.describe(request);
        QCOMPARE(request.text, text);
        sheet.quit();
    }

    // Words of a sentence, the longest in the translations included, get no
    // break chance of their own.
    void wordsOfTheSentenceStayWhole()
    {
        // A mix of long compound words, a hyphenated word and tokens joined by dots and colons; if
        // any of them received a break chance, the label text would differ from the given text.
        const QString text = QStringLiteral("Dateiübertragungsprotokoll Übertragungseinstellungen "
                                            "Koralt-skrivebordsklienten, 127.0.0.1:3362 meeting-notes.md");
        VexoMessageSheet sheet(VexoMessageSheet::Warning, text);
        bool found = false;
        for (QLabel* label : sheet.findChildren<QLabel*>())
            found = found || label->text() == text;
        QVERIFY(found);
    }

    void screenshots_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }
    void screenshots()
    {
        QFETCH(double, scale);
        // The library is set up again at the row's scale and set back to 1.0 at the end for the
        // tests that follow.
        vexotest::initLibrary(scale);
        // Builds one sheet of each type from 0 to 6, seven in all, over a fresh window.
        for (int type = 0; type <= 6; ++type) {
            TestWindow w;
            // The window grows with the scale: 1280×840 at scale 2.
            w.window->resize(int(640 * scale), int(420 * scale));
            auto* label = new QLabel(QStringLiteral("Folder contents behind the sheet"), w.panel);
            label->move(20, 60);
            label->show();
            VexoMessageSheet sheet(type, QStringLiteral("Sheet of type %1: the text of the message.<br>").arg(type), w.panel);
            VexoMask::createMask(&sheet, w.window.get(), kDim);
            sheet.showSheet();
            // The sheet is at least 360 px wide per unit of scale, with 1 px allowed for rounding:
            // 719 at scale 2.
            QVERIFY(sheet.width() >= int(360 * scale) - 1);
            QVERIFY(vexotest::saveScreenshot(w.window.get(),
                                             QStringLiteral("vexo_sheet_type%1_scale%2").arg(type).arg(scale)));
            sheet.quit();
        }
        vexotest::initLibrary(1.0);
    }
};

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SheetTest)
#include "vexoqelt_sheet_test.moc"
