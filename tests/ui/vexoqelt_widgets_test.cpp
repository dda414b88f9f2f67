// The library's plain widgets: tool-tip escaping, table column widths at
// several scales, the line edit's validator and error look, icon buttons'
// four pictures, the foot bar's order, the tree's row colours, scrolling and
// editor, and the help window's page and links.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include "help_window.h"
#include "image_manager.h"
#include "tool_tip.h"
#include "screen_fit.h"
#include "ui_path_manager.h"
#include "vexo_button.h"
#include "vexo_check_box.h"
#include "vexo_combo_box.h"
#include "vexo_footbar.h"
#include "vexo_icon_button.h"
#include "vexo_line_edit.h"
#include "vexo_table_widget.h"
#include "vexo_tree_widget.h"
#include "vexoqelt_test_support.h"

namespace {

// Makes the parent folders first, so a path several folders deep inside a fresh temporary
// directory can be written. It returns true only when the file opened and every byte was written,
// so a short write fails the QVERIFY around the call.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The whole 16x16 pixmap is one colour, so the icon test can read any pixel (it reads 2,2) and
// tell which of the saved pictures a button is showing.
QPixmap solid(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

}  // namespace

// Each private slot is one test, run in turn by Qt Test. A slot with a "_data" twin runs once per
// row of that twin, and QFETCH reads the row's columns.
class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // The library is set up once at scale 1.0. tableWidths changes the scale for each of its rows
    // and sets 1.0 back at its end, so the tests after it see the same scale.
    void initTestCase() { vexotest::initLibrary(1.0); }
    // After every test has run, the style and image managers must list no names that were asked
    // for and not found. Any such name shows up as a difference between the two lists.
    void cleanupTestCase() { QCOMPARE(vexotest::missingNames(), QStringList()); }

    void windowsAreMovedInsideTheScreen_data()
    {
        QTest::addColumn<QPoint>("start");  // as a fraction of the area: -1 left of or above it, 2 beyond
        QTest::addColumn<QSize>("size");
        QTest::newRow("left of the area") << QPoint(-1, 0) << QSize(300, 200);
        QTest::newRow("above the area") << QPoint(0, -1) << QSize(300, 200);
        QTest::newRow("left and above") << QPoint(-1, -1) << QSize(300, 200);
        QTest::newRow("right of the area") << QPoint(2, 0) << QSize(300, 200);
        QTest::newRow("below the area") << QPoint(0, 2) << QSize(300, 200);
        // Larger than the area in both directions, so fitting has to shrink the window as well as
        // move it.
        QTest::newRow("larger than the area, above left") << QPoint(-1, -1) << QSize(5000, 4000);
    }
    // A window that would open partly off the screen, on any side, is moved
    // (and cut down) into the available area, so that its title bar and
    // buttons can be reached.
    void windowsAreMovedInsideTheScreen()
    {
        QFETCH(QPoint, start);
        QFETCH(QSize, size);
        QWidget window;
        const QRect area = windowArea(&window);
        QVERIFY(!area.isEmpty());
        // With a window 300 wide, a start of -1 gives left - 150, so half the window hangs off the
        // near edge. A start of 2 gives left + 300 + area width, so the window lies wholly beyond
        // the far edge. qMin caps the offset for the 5000x4000 row, so there the window starts
        // half an area width outside.
        const QPoint at(area.left() + start.x() * qMin(size.width(), area.width()) / 2 +
                            (start.x() > 1 ? area.width() : 0),
                        area.top() + start.y() * qMin(size.height(), area.height()) / 2 +
                            (start.y() > 1 ? area.height() : 0));
        window.setGeometry(QRect(at, size));
        // Only the result is checked: the whole geometry must lie inside the area. The message
        // prints both rectangles when it does not.
        fitToScreen(&window);
        QVERIFY2(area.contains(window.geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 is not within %5,%6 %7x%8")
                                .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
                                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    }

    // A window is fitted as it is first shown, before the window manager
    // has framed it (and on a screen with no window manager it never is):
    // it leaves room for the title bar and borders it will get, so that
    // framed, its title bar is on the screen too. Also run on a 1366x768
    // screen at 150 %, where the main window was the screen's height plus
    // its title bar.
    void anUnframedWindowLeavesRoomForItsTitleBar()
    {
        QWidget window;
        window.setGeometry(QRect(QPoint(0, 0), QSize(5000, 4000)));  // made for a larger screen
        QCOMPARE(window.frameGeometry(), window.geometry());           // not framed yet
        fitToScreen(&window);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The title bar's height and the border width come from the style's metrics. The border is
        // taken as at least 1 px even where the style reports 0.
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        const int border = qMax(1, window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window));
        QVERIFY(title > 0);
        // The frame the window manager will put around the window: from its
        // position (a window's position is its frame's), the title bar
        // above, a border on each side.
        const QRect framed(window.pos(), window.size() + QSize(2 * border, title + 2 * border));
        QVERIFY2(available.contains(framed),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 with its title bar of %5 px is not within %6x%7 at %8,%9")
                                .arg(window.width()).arg(window.height()).arg(window.x()).arg(window.y()).arg(title)
                                .arg(available.width()).arg(available.height())
                                .arg(available.x()).arg(available.y())));
        // Cut down no more than the frame asks.
        QCOMPARE(window.height(), available.height() - title - 2 * border);
        // The width loses only the two side borders: with 1366 available and a border of 1, the
        // window must be exactly 1364 wide.
        QCOMPARE(window.width(), available.width() - 2 * border);
    }

    // The rows hold text that HTML would read as markup or entities, whitespace that HTML
    // collapses (two spaces, a line break), non-ASCII letters, and one plain name as a control.
    void toolTipEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ampersand") << "Tom & Jerry";
        QTest::newRow("entity lookalike") << "a&amp;b";
        QTest::newRow("bold tag") << "<b>bold</b>";
        QTest::newRow("image tag") << "<img src=\"http://x/y.png\">";
        QTest::newRow("quotes") << "\"double\" and 'single'";
        QTest::newRow("line break") << "first line\nsecond line";
        QTest::newRow("spaces") << "two  spaces";
        QTest::newRow("non-ascii") << QStringLiteral("Größe 日本語 файл");
        QTest::newRow("plain") << "report.pdf";
    }
    void toolTipEscaping()
    {
        QFETCH(QString, text);
        // The escaped tip must be taken as rich text and must parse back to exactly the input. So
        // "a&amp;b" must come back with its literal "&amp;", and the double space and the newline
        // must survive.
        const QString tip = getHtmlEscapedStringForToolTip(text);
        QVERIFY(Qt::mightBeRichText(tip));  // else Qt shows "&amp;" literally
        QTextDocument doc;
        doc.setHtml(tip);
        QCOMPARE(doc.toPlainText(), text);
    }

    void tableWidths_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("base");
        // Each base width is the width given to addColumn times the scale, rounded down. At 1.25,
        // 133 gives 166.25, so 166, and 150 gives 187.5, so 187.
        QTest::newRow("scale 1") << 1.0 << QList<int>{133, 65, 54, 100, 150};
        QTest::newRow("scale 1.25") << 1.25 << QList<int>{166, 81, 67, 125, 187};
        QTest::newRow("scale 2") << 2.0 << QList<int>{266, 130, 108, 200, 300};
    }
    void tableWidths()
    {
        QFETCH(double, scale);
        QFETCH(QList<int>, base);
        vexotest::initLibrary(scale);
        VexoTableColumnsInfo columns;
        // Columns 0 and 1 pass false and come out Fixed; column 4 passes true and comes out
        // Interactive. The last argument is each column's share of spare width: 1.0 and 3.0 split
        // it 1:3, and 0.0 takes none.
        columns.addColumn(QStringLiteral("File Name"), 133, false, 0.0);
        columns.addColumn(QStringLiteral("Size"), 65, false, 0.0);
        columns.addColumn(QStringLiteral("UL/DL"), 54, true, 0.0);
        columns.addColumn(QStringLiteral("Local Path"), 100, true, 1.0);
        columns.addColumn(QStringLiteral("Remote Path"), 150, true, 3.0);
        VexoTableWidget table(columns);
        QTableWidget* inner = table.getTable();
        QCOMPARE(inner->columnCount(), 5);
        QCOMPARE(inner->horizontalHeaderItem(3)->text(), QStringLiteral("Local Path"));
        QCOMPARE(table.getHeader(), inner->horizontalHeader());
        QCOMPARE(inner->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(inner->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(inner->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(inner->verticalHeader()->isHidden());
        QCOMPARE(table.getHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(table.getHeader()->sectionResizeMode(4), QHeaderView::Interactive);

        // Too narrow: every column keeps its scaled width.
        table.resize(200, 200);
        // At 200 px wide the five columns cannot fit. The loop below checks that none is squeezed
        // below its scaled width.
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(inner->columnWidth(i), base[i]);

        // Wide: the spare width goes 1:3 to the two sharing columns.
        table.resize(int(1200 * scale), 300);
        // QTRY polls until the resize has been laid out, so the widths read below are the ones
        // after the resize.
        QTRY_COMPARE(inner->columnWidth(0), base[0]);
        // For example, at scale 1 with a viewport of 1180, the base widths add up to 502 and spare
        // is 678. Column 3 gets 100 + int(169.5) = 269, and column 4 takes the rest, 659. The last
        // check shows no pixel is lost to rounding.
        const int spare = inner->viewport()->width() - (base[0] + base[1] + base[2] + base[3] + base[4]);
        QVERIFY(spare > 0);
        QCOMPARE(inner->columnWidth(1), base[1]);
        QCOMPARE(inner->columnWidth(2), base[2]);
        QCOMPARE(inner->columnWidth(3), base[3] + int(spare * 0.25));
        QCOMPARE(inner->columnWidth(3) + inner->columnWidth(4), base[3] + base[4] + spare);
        // Puts the scale back to 1.0 for the later tests, since initLibrary changed it for this
        // row.
        vexotest::initLibrary(1.0);
    }

    void lineEditValidatorAndError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("port") << "3362" << true;
        QTest::newRow("letters") << "33a" << false;
        // The empty string fails toInt just like letters do, so an empty field counts as invalid.
        QTest::newRow("empty") << "" << false;
    }
    void lineEditValidatorAndError()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        VexoLineEdit edit;
        edit.getLineEdit()->setText(text);
        QVERIFY(edit.validate());  // no validator: always true
        // The validator accepts only text that QString::toInt parses completely, so "3362" passes
        // and "33a" and "" fail.
        edit.setValidator([](const QString& t) {
            bool ok = false;
            t.toInt(&ok);
            return ok;
        });
        QCOMPARE(edit.validate(), valid);
        // The edit's text is returned unchanged whether it is valid or not.
        QCOMPARE(edit.getEditText(), text);
        edit.getPreLabel()->setText(QStringLiteral("Port"));
        edit.getPostLabel()->hide();

        // The error look shows at once, without any other event.
        edit.resize(200, 30);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QLineEdit* inner = edit.getLineEdit();
        // The same point is sampled before, during and after the error look, so any colour change
        // there comes only from the style change.
        const QPoint inside = inner->rect().center() + QPoint(inner->width() / 3, 0);
        const QColor normal = inner->grab().toImage().pixelColor(inside);
        edit.setError(true);
        // The error state is stored as the inner line edit's dynamic property "error". The grab
        // right after the call must already show the new colour, with no turn of the event loop in
        // between.
        QCOMPARE(inner->property("error").toBool(), true);
        const QColor error = inner->grab().toImage().pixelColor(inside);
        QVERIFY2(error != normal, qPrintable(error.name()));
        edit.setError(false);
        // Clearing the error must restore exactly the colour that was there before, not just some
        // different one.
        QCOMPARE(inner->grab().toImage().pixelColor(inside), normal);
    }

    // A field's hint ("Optional" under the settings' host name) is drawn
    // lighter than typed text, so that it does not read as a value that was
    // filled in; it stays so after the error look and after the field was
    // disabled and enabled again (each restyles the field).
    void lineEditHintIsLighterThanText()
    {
        VexoLineEdit edit;
        QLineEdit* inner = edit.getLineEdit();
        inner->setPlaceholderText(QStringLiteral("Optional"));
        edit.resize(240, 32);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The darkest grey of the letters, inside the field's border (no
        // focus: a text cursor would be the darkest).
        auto darkest = [inner] {
            // Focus is dropped before each grab so that no text cursor is drawn.
            inner->clearFocus();
            const QImage picture = inner->grab().toImage();
            // Starts at white (255) and keeps the lowest grey found, scanning every pixel at least
            // 4 px in from each edge so the border is left out. An empty white field therefore
            // gives 255.
            int found = 255;
            for (int y = 4; y < picture.height() - 4; ++y)
                for (int x = 4; x < picture.width() - 4; ++x)
                    found = qMin(found, qGray(picture.pixel(x, y)));
            return found;
        };
        const int hint = darkest();
        QVERIFY(vexotest::saveScreenshot(&edit, QStringLiteral("line_edit_hint")));
        // The same word is typed as real text, so the two measurements compare the same glyphs and
        // differ only in colour.
        inner->setText(QStringLiteral("Optional"));
        const int typed = darkest();
        // The hint must be more than 40 grey levels lighter than typed text. For example, a hint
        // of 160 and typed text of 40 pass, while 70 against 40 fails.
        QVERIFY2(hint > typed + 40, qPrintable(QStringLiteral("hint grey %1, typed grey %2").arg(hint).arg(typed)));
        // Clearing the text brings the hint back before the restyling steps are checked.
        inner->clear();
        edit.setError(true);
        edit.setError(false);
        QVERIFY2(darkest() > typed + 40, "the error look made the hint dark");
        edit.setEnabled(false);
        edit.setEnabled(true);
        QVERIFY2(darkest() > typed + 40, "enabling made the hint dark");
    }

    void iconButtonStates()
    {
        QTemporaryDir resources;
        QVERIFY(resources.isValid());
        QVERIFY(QDir(resources.path()).mkpath(QStringLiteral("images")));
        // There are four state pictures for "probe_icon", named by the suffixes _hover, _click and
        // _disable, and one picture for "probe_plain" with no state pictures.
        const struct { const char* file; QColor color; } images[] = {
            {"images/probe_icon.png", Qt::red},      {"images/probe_icon_hover.png", Qt::green},
            {"images/probe_icon_click.png", Qt::blue}, {"images/probe_icon_disable.png", Qt::gray},
            {"images/probe_plain.png", Qt::yellow}};
        for (const auto& image : images)
            QVERIFY(solid(image.color).save(resources.filePath(QString::fromLatin1(image.file))));
        // Points the resource path at the temporary folder, so the image manager loads these five
        // pictures.
        UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), resources.path());
        QCOMPARE(ImageManager::getInstance()->initialize(0), 0);

        auto color_of = [](const QPixmap& p) { return p.toImage().pixelColor(2, 2); };
        VexoIconButton button("probe_icon");
        button.setFixedSize(32, 28);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The sequence walked below is: normal red, entering green, pressed blue, released green
        // with exactly one clicked signal, then disabled grey and enabled red.
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::red));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::green));
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::blue));
        QSignalSpy clicked(&button, &VexoIconButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::green));
        QEvent leave(QEvent::Leave);
        // The mouse leaves before the button is disabled, so enabling it again must show the
        // normal picture and not the hover picture.
        QApplication::sendEvent(&button, &leave);
        button.setDisabled(true);
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::gray));
        button.setEnabled(true);
        QCOMPARE(color_of(button.currentPixmap()), QColor(Qt::red));

        // A picture with its own disabled picture, and a name without state images.
        VexoIconButton from_pixmap(solid(Qt::cyan));
        from_pixmap.setDisableIcon(solid(Qt::black));
        QCOMPARE(color_of(from_pixmap.currentPixmap()), QColor(Qt::cyan));
        from_pixmap.setDisabled(true);
        QCOMPARE(color_of(from_pixmap.currentPixmap()), QColor(Qt::black));
        VexoIconButton plain(QStringLiteral("probe_plain"));
        // setAllIcon with a name that has no state pictures shows its one picture (yellow).
        plain.setAllIcon(QStringLiteral("probe_plain"));
        QCOMPARE(color_of(plain.currentPixmap()), QColor(Qt::yellow));
        // setDefaultIcon replaces the picture shown in the normal state.
        plain.setDefaultIcon(solid(Qt::magenta));
        QCOMPARE(color_of(plain.currentPixmap()), QColor(Qt::magenta));
        // Empties the resource path, so later lookups do not point into the temporary folder,
        // which is removed when this scope ends.
        UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), QString());
    }

    void simpleWidgets()
    {
        // The second argument is the style number. The checks below show it is stored in the
        // "vexo_style" property and that styles 0 and 1 get different style sheets.
        VexoButton main_button(QStringLiteral("Filter"), 0);
        VexoButton second(QStringLiteral("Reset"), 1);
        QCOMPARE(main_button.buttonStyle(), 0);
        QCOMPARE(second.property("vexo_style").toInt(), 1);
        QVERIFY(main_button.styleSheet() != second.styleSheet());
        QSignalSpy clicked(&second, &VexoButton::clicked);
        QTest::mouseClick(&second, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        VexoCheckBox box(QStringLiteral("Enable"));
        QCOMPARE(box.text(), QStringLiteral("Enable"));
        VexoComboBox combo;
        // qobject_cast gives null unless the combo's popup view draws its items with a
        // QStyledItemDelegate.
        QVERIFY(qobject_cast<QStyledItemDelegate*>(combo.view()->itemDelegate()));
    }

    void footbarKeepsPushOrder()
    {
        VexoFootbar bar;
        // The checks below rely on the first and third numbers being the left and right margins of
        // 10.
        bar.setMargins(10, 5, 10, 5);
        auto* help = new QLabel(QStringLiteral("help"));
        auto* info = new QLabel(QStringLiteral("info"));
        auto* ok = new VexoButton(QStringLiteral("OK"), 0);
        auto* cancel = new VexoButton(QStringLiteral("Cancel"), 1);
        // Left and right widgets are pushed in an interleaved order. Each side must keep its own
        // push order from left to right: help before info, OK before Cancel.
        bar.pushLeftWidget(help);
        bar.pushRightWidget(ok);
        bar.pushLeftWidget(info);
        bar.pushRightWidget(cancel);
        // init is called after every push and before the bar is shown.
        bar.init();
        bar.resize(600, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(help->x(), 10);
        QVERIFY(help->x() < info->x());
        QVERIFY(info->geometry().right() < ok->x());
        QVERIFY(ok->x() < cancel->x());
        // QRect::right() is x + width - 1, hence 600 - 10 - 1 for a right margin of 10.
        QCOMPARE(cancel->geometry().right(), 600 - 10 - 1);
    }

    void treeRowColoursAndScrolling()
    {
        VexoTreeWidget tree;
        const QColor selected("#2A588C");
        const QColor hover("#EDF5FF");
        tree.setBackgroundColor(selected, hover);
        QList<QTreeWidgetItem*> items;
        // Twelve nested folders with twenty leaves each make 253 rows. The depth pushes the
        // deepest text far to the right in a 220 px wide tree.
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("root")});
        QTreeWidgetItem* parent = root;
        for (int depth = 0; depth < 12; ++depth) {  // deep, so the text starts far right
            parent = new QTreeWidgetItem(parent, {QStringLiteral("level %1 with a long folder name").arg(depth)});
            for (int i = 0; i < 20; ++i)
                items << new QTreeWidgetItem(parent, {QStringLiteral("item %1.%2").arg(depth).arg(i)});
        }
        tree.expandAll();
        tree.resize(220, 160);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        // The last leaf of the deepest folder is both the lowest row and the most indented one.
        QTreeWidgetItem* deep = items.last();
        tree.setCurrentItem(deep);
        // updateScrollArea must bring the item into view both downwards and sideways: its row must
        // meet the viewport, and its left edge must lie within the viewport's width.
        tree.updateScrollArea(deep);
        const QRect rect = tree.visualItemRect(deep);
        QVERIFY(tree.viewport()->rect().intersects(rect));
        QVERIFY(rect.left() >= 0 && rect.left() < tree.viewport()->width());
        // The selected row is painted across the full width, branch area included.
        const QImage shot = tree.viewport()->grab().toImage();
        // (The style may shade its own selection by a step; the colour must be ours.)
        auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
        };
        // x = 1 lies in the branch area at the far left of the row, which must carry the selection
        // colour too.
        QVERIFY2(near(shot.pixelColor(1, rect.center().y()), selected),
                 qPrintable(shot.pixelColor(1, rect.center().y()).name()));
        QVERIFY(near(shot.pixelColor(tree.viewport()->width() - 2, rect.center().y()), selected));
        // A row under the mouse gets the hover colour across the row.
        QTreeWidgetItem* other = tree.itemAbove(deep);
        const QRect other_rect = tree.visualItemRect(other);
        QTest::mouseMove(tree.viewport(), QPoint(tree.viewport()->width() - 5, other_rect.center().y()));
        // QTRY waits for the hover repaint that follows the mouse move.
        QTRY_VERIFY(near(tree.viewport()->grab().toImage().pixelColor(1, other_rect.center().y()), hover));
    }

    void delegateEditorEndsWithHint_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("enter commits") << false;
        QTest::newRow("escape reverts") << true;
    }
    void delegateEditorEndsWithHint()
    {
        QFETCH(bool, escape);
        VexoTreeWidget tree;
        // The tree is the delegate's parent, so the delegate is deleted along with the tree.
        auto* delegate = new ItemDelegate(&tree);
        tree.setItemDelegate(delegate);
        auto* item = new QTreeWidgetItem(&tree, {QStringLiteral("old name")});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QList<QAbstractItemDelegate::EndEditHint> closed;
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [&closed](QWidget*, QAbstractItemDelegate::EndEditHint hint) { closed << hint; });
        tree.editItem(item, 0);
        // The editor opened by editItem is looked up as a QLineEdit child of the viewport.
        auto* editor = tree.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QVERIFY(!editor->hasFrame());
        // Selecting everything first makes the typed text replace "old name" instead of adding to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("new name"));
        QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
        QTRY_COMPARE(closed.count(), 1);
        // Escape must close with RevertModelCache; Return must close with any other hint. The
        // item's text then shows whether the edit was kept.
        QCOMPARE(closed.first() == QAbstractItemDelegate::RevertModelCache, escape);
        QCOMPARE(item->text(0), escape ? QStringLiteral("old name") : QStringLiteral("new name"));
    }

    void helpWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("english") << "enu" << true << "enu";
        // "deu" has no folder under help, so the English folder is used.
        QTest::newRow("german falls back") << "deu" << true << "enu";
        QTest::newRow("own page") << "fra" << true << "fra";
        // A language with ".." in it must not pick a folder outside its own. A page the window
        // must not show is planted under help/secret, and the expected folder is still enu.
        QTest::newRow("hostile language") << "../secret" << true << "enu";
        QTest::newRow("not installed") << "enu" << false << "";
    }
    void helpWindow()
    {
        QFETCH(QString, language);
        QFETCH(bool, installed);
        QFETCH(QString, expectedFolder);
        QTemporaryDir root;
        const QString help = root.filePath(QStringLiteral("help"));
        const QString page = QStringLiteral("zuzevazozuruvirezirederir.iraz");
        if (installed) {
            // The English page holds three links: one to a page beside it, one climbing out of the
            // help folder to root/secret.html, and one to the web.
            QVERIFY(writeFile(help + "/enu/" + page,
                              "<html><body><h1>Help</h1><a href=\"second.html\">more</a> "
                              "<a href=\"../../secret.html\">out</a> <a href=\"http://example.com/\">web</a>"
                              "</body></html>"));
            QVERIFY(writeFile(help + "/enu/second.html", "<html><body>Second page</body></html>"));
            QVERIFY(writeFile(help + "/fra/" + page, "<html><body>Aide</body></html>"));
            QVERIFY(writeFile(root.filePath(QStringLiteral("secret.html")), "<html><body>Secret</body></html>"));
            QVERIFY(writeFile(help + "/secret/" + page, "<html><body>Wrong</body></html>"));
        }
        HelpContext context{language, help, page, QStringLiteral("QuillmarFileManager"), QStringLiteral("1.0")};
        HelpWindow window(context, nullptr);
        // With nothing installed, no file is current, and the browser shows a text containing "not
        // installed".
        if (!installed) {
            QVERIFY(window.currentFile().isEmpty());
            QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("not installed")));
            return;
        }
        // The name of the folder holding the shown file is the language folder that was chosen.
        QCOMPARE(QFileInfo(window.currentFile()).dir().dirName(), expectedFolder);
        // Only the English page has links, so the link checks run only when it is shown.
        if (expectedFolder != QLatin1String("enu"))
            return;
        QTextBrowser* browser = window.browser();
        // Emitting anchorClicked directly drives the window's link handling without a real mouse
        // click.
        emit browser->anchorClicked(QUrl(QStringLiteral("../../secret.html")));
        QCOMPARE(QFileInfo(window.currentFile()).fileName(), page);  // outside the help: ignored
        emit browser->anchorClicked(QUrl(QStringLiteral("http://example.com/")));
        QCOMPARE(QFileInfo(window.currentFile()).fileName(), page);
        // A relative link inside the help folder is followed, and its page's text is shown.
        emit browser->anchorClicked(QUrl(QStringLiteral("second.html")));
        QCOMPARE(QFileInfo(window.currentFile()).fileName(), QStringLiteral("second.html"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Second page")));
    }

    // The help window has no button of its own: Escape, pressed while the
    // page has the focus, closes it as it closes the program's other windows.
    void helpWindowClosesOnEscape()
    {
        QTemporaryDir root;
        const QString help = root.filePath(QStringLiteral("help"));
        const QString page = QStringLiteral("zuzevazozuruvirezirederir.iraz");
        QVERIFY(writeFile(help + "/enu/" + page, "<html><body><h1>Help</h1><p>Text to read.</p></body></html>"));
        HelpWindow window({QStringLiteral("deu"), help, page, QStringLiteral("QuillmarFileManager"),
                           QStringLiteral("1.0")},
                          nullptr);
        // The flags make the window a titled dialog with a close button. Escape must still close
        // it without any button of its own.
        window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.browser()->setFocus();
        // QTRY waits for the focus to arrive, because activation and focus come through the event
        // loop.
        QTRY_VERIFY2(window.browser()->hasFocus(), "the page never took the focus");
        QVERIFY(vexotest::saveScreenshot(&window, QStringLiteral("help_window")));
        // Other keys stay the page's: Down scrolls, the window stays.
        QTest::keyClick(window.browser(), Qt::Key_Down);
        // Down is handled by the page and leaves the window open.
        QVERIFY(window.isVisible());
        QTest::keyClick(window.browser(), Qt::Key_Escape);
        // Escape goes to the page, not to the window, and the window must then hide.
        QTRY_VERIFY2(!window.isVisible(), "Escape left the help window open");
    }

    void shippedHelpFallsBackToEnglish()
    {
#ifdef QM_STAGE_RESOURCE_DIR
        // QM_STAGE_RESOURCE_DIR is a string literal given at build time, so "/help" joins it at
        // compile time.
        const QString prefix = QStringLiteral(QM_STAGE_RESOURCE_DIR "/help");
        HelpContext context{QStringLiteral("deu"), prefix, QStringLiteral("zuzevazozuruvirezirederir.iraz"),
                            QStringLiteral("QuillmarFileManager"), QStringLiteral("1.0")};
        HelpWindow window(context, nullptr);
        // No German page is shipped, so the English folder must be chosen, and its page must have
        // some text.
        QCOMPARE(QFileInfo(window.currentFile()).dir().dirName(), QStringLiteral("enu"));
        QVERIFY(!window.browser()->toPlainText().trimmed().isEmpty());
#else
        QSKIP("the program's resources are not part of this build");
#endif
    }
};

// Makes the application object and runs every test slot of WidgetsTest with the command line's
// arguments.
QTEST_MAIN(WidgetsTest)
#include "vexoqelt_widgets_test.moc"
