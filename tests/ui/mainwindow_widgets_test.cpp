// The main window's parts that need no server: the tab button, the row's
// width sharing, the warning texts, the keys and the F12 pair, the engine
// state dumps, the fly-in and the top frame.
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include "central-widget.h"
#include "client-core-manager.h"
#include "egg-window.h"
#include "event-error-text.h"
#include "event.h"
#include "global-connecter.h"
#include "held_front_jobs.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "new-task.h"
#include "task-front.h"
#include "login_settings_support.h"
#include "main-window-keys.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "resize-image-label.h"
#include "site-widget.h"
#include "tab-button.h"
#include "tab-share-width.h"
#include "transfer-button.h"
#include "ui_path_manager.h"
#include "user-action-cache.h"
#include "vexo_icon_button.h"
#include "vexoqelt_test_support.h"
#include "windows-top-frame.h"

// Registers EventType with the meta-type system so that errorText_data can hold it in a column and
// errorText can read it back with QFETCH.
Q_DECLARE_METATYPE(EventType)

namespace {

// Counts the front's finished dumps, as this thread hears of them.
class DumpCount : public QObject {
public:
    // Connects with a queued connection, so the count rises only when this thread runs its event
    // loop, for example inside qWaitFor or a QTRY macro. The lambda's context is this object, so
    // the connection ends when the counter is destroyed. Build the counter before the dump is
    // requested, or a signal sent in between is not counted.
    DumpCount()
    {
        connect(ClientCoreManager::getTaskFront(), &TaskFront::sigDumped, this, [this] { ++count; },
                Qt::QueuedConnection);
    }
    // Number of sigDumped signals delivered since construction; tests wait for it to reach 1 or
    // more.
    int count = 0;
};

// F12's dumps, waited for (up to 10 s): false at the deadline.
bool dumpAndWait()
{
    // Built before genDebug so that a dump finishing at once is still counted.
    DumpCount dumped;
    EggWindow::genDebug();
    // qWaitFor keeps processing events while it polls, which is what lets the queued increment
    // run; it gives up after 10000 ms and returns false.
    return QTest::qWaitFor([&dumped] { return dumped.count > 0; }, 10000);
}

}  // namespace

// QTest runs each private slot as a test in declaration order. A slot ending in _data fills the
// rows for the slot of the same name, which then runs once per row.
class MainWindowWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabButton_data();
    void tabButton();
    void tabButtonKeepsThePortWhenCut();
    void tabButtonBoldMayElide();
    void tabButtonDisconnected();
    void tabButtonSizesAtScale();
    void tabButtonDrawsOnlyItsOwnFrame_data();
    void tabButtonDrawsOnlyItsOwnFrame();
    void tabShare_data();
    void tabShare();
    void rowSizesAtScale();
    void tenTabsInANarrowWindow();
    void urlDropOnTheWindowDoesNothing();
    void errorText_data();
    void errorText();
    void keys_data();
    void keys();
    void keysBlocked();
    void keyPair();
    void keyPairWritesTheDumps();
    void dumpFiles();
    void dumpsShowNoSecretAndAreTheOwnersAlone();
    void dumpUnwritableFolder();
    void dumpWrittenOffTheWindowThread();
    void flyIn();
    void flyInRestartAndEmptyStack();
    void resizeImageLabelKeepsAspect();
    void topFrame();
};

// Runs once before any test; cleanupTestCase stops the engine it starts here.
void MainWindowWidgetsTest::initTestCase()
{
    // The copy hook's registration and the drag marker folder stay here.
    static QTemporaryDir home;
    // Set before initWidgets and the engine start, which come next.
    qputenv("QM_REGISTRY_DIR", home.filePath(QStringLiteral("registry")).toUtf8());
    UIPathManager::getInstance()->setPath(QStringLiteral("user_data_path"), home.path());
    // Scale 1.0 is the default for every test; tests that change the scale set it back to 1.0
    // before they return.
    lstest::initWidgets(1.0);
    TransferService* engine = ClientCoreManager::getTransferService();
    // The engine must be initialised as the client side before startService; both must return 0 or
    // no test runs.
    QCOMPARE(engine->init(TRANSFER_SIDE_CLIENT, 0), 0);
    QCOMPARE(engine->startService(), 0);
}

void MainWindowWidgetsTest::cleanupTestCase()
{
    ClientCoreManager::getTransferService()->stopService();
    // Fails the whole run if vexotest recorded any names during the tests, and lists them
    // comma-separated in the failure message.
    QVERIFY2(vexotest::missingNames().isEmpty(), qPrintable(vexotest::missingNames().join(',')));
}

void MainWindowWidgetsTest::tabButton_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("max_width");
    QTest::addColumn<bool>("elided");
    QTest::addColumn<int>("min_width");  // -1: the scaled full width

    const QString long_name = QStringLiteral("a-rather-long-server-name.example.org");
    // Empty name: text width 0, so full width 0 + 73 = 73; with no limit the minimum is 73. When a
    // limit is set, the minimum width is the limit times the scale, truncated, whether or not the
    // text fits: 120 at 1.25 gives 150, and 201 at 1.5 gives 301.5, so 301.
    QTest::newRow("empty name") << 1.0 << QString() << 0 << false << 73;
    QTest::newRow("no limit") << 1.0 << long_name << 0 << false << -1;
    QTest::newRow("fits the share") << 1.0 << QStringLiteral("nas") << 300 << false << 300;
    QTest::newRow("wider than the share") << 1.0 << long_name << 120 << true << 120;
    QTest::newRow("wider at 1.25") << 1.25 << long_name << 120 << true << 150;
    QTest::newRow("fits at 1.5") << 1.5 << QStringLiteral("nas") << 201 << false << 301;
    // Markup in a name must come out as the same characters, which needs plain-text format
    // (checked below).
    QTest::newRow("markup stays text") << 1.0 << QStringLiteral("<b>x</b>&y") << 0 << false << -1;
}

void MainWindowWidgetsTest::tabButton()
{
    QFETCH(double, scale);
    QFETCH(QString, name);
    QFETCH(int, max_width);
    QFETCH(bool, elided);
    QFETCH(int, min_width);
    lstest::initWidgets(scale);
    TabButton tab(true);
    tab.setName(name);
    const int text = QFontMetrics(tab.nameLabel()->font()).horizontalAdvance(name);
    // Full width is in unscaled units: the text advance divided by the scale, truncated, plus 73
    // for the rest of the button. A 150 px name at 1.5 gives 100 + 73 = 173.
    const int full = static_cast<int>(text / scale) + 73;
    QCOMPARE(tab.getFullWidth(), full);
    tab.setMaxWidth(max_width);
    if (min_width < 0)
        min_width = static_cast<int>(full * scale);
    QCOMPARE(tab.minimumWidth(), min_width);
    QCOMPARE(tab.nameLabel()->textFormat(), Qt::PlainText);
    if (elided) {
        QVERIFY(tab.nameLabel()->text() != name);
        // U+2026 is the single-character ellipsis left where the name was cut.
        QVERIFY(tab.nameLabel()->text().endsWith(QChar(0x2026)));
    } else {
        QCOMPARE(tab.nameLabel()->text(), name);
    }
    // The tool tip always carries the whole name, escaped.
    if (!name.isEmpty())
        QVERIFY(tab.nameLabel()->toolTip().contains(name.toHtmlEscaped()));
    // A limit of 0 lifts the cut: the whole name and the scaled full width come back.
    tab.setMaxWidth(0);
    QCOMPARE(tab.nameLabel()->text(), name);
    QCOMPARE(tab.minimumWidth(), static_cast<int>(full * scale));
    // Reset the scale so that the next row and the next tests start at 1.0.
    lstest::initWidgets(1.0);
}

// Two tabs of one host, cut at 150 %: each keeps its port whole, so the two
// still tell apart; the text fits the room it was cut to.
void MainWindowWidgetsTest::tabButtonKeepsThePortWhenCut()
{
    // At 150 % the 160 px limit leaves (160 − 73) × 1.5 = 130.5, truncated to 130 px, for the text
    // (checked below).
    lstest::initWidgets(1.5);
    const QStringList names = {QStringLiteral("alice@files.example.com:3362"),
                               QStringLiteral("alice@files.example.com:4362")};
    QStringList shown;
    for (const QString& name : names) {
        TabButton tab(true);
        tab.setName(name);
        tab.setMaxWidth(160);
        const QString text = tab.nameLabel()->text();
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
        // The cut text must end with everything from the last ':' on, so ":3362" and ":4362"
        // survive whole.
        QVERIFY2(text.endsWith(name.mid(name.lastIndexOf(QLatin1Char(':')))), qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("alice@")));
        QVERIFY(QFontMetrics(tab.nameLabel()->font()).horizontalAdvance(text) <= static_cast<int>((160 - 73) * 1.5));
        shown << text;
    }
    // Only the ports differ between the two names, so this holds only if the ports were kept.
    QVERIFY(shown.at(0) != shown.at(1));
    lstest::initWidgets(1.0);
}

// The limit equals the unselected full width, so the name fits in the regular font. Selecting the
// tab makes the font bold, the full width grows past the limit and the name is cut; deselecting
// restores it.
void MainWindowWidgetsTest::tabButtonBoldMayElide()
{
    TabButton tab(true);
    tab.setName(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
    tab.setSelected(false);
    const int normal = tab.getFullWidth();
    tab.setMaxWidth(normal);
    QCOMPARE(tab.nameLabel()->text(), tab.name());
    tab.setSelected(true);
    QVERIFY(tab.nameLabel()->font().bold());
    QVERIFY(tab.getFullWidth() > normal);
    QVERIFY(tab.nameLabel()->text().endsWith(QChar(0x2026)));
    tab.setSelected(false);
    QCOMPARE(tab.nameLabel()->text(), tab.name());
}

// setDisconnected swaps the certificate button for the disconnected label without changing the
// minimum width. A click on the close button emits only sigCloseButtonClicked, not clicked, while
// a click at the name's centre emits clicked.
void MainWindowWidgetsTest::tabButtonDisconnected()
{
    TabButton tab(false);
    tab.setName(QStringLiteral("site"));
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(tab.certificateButton()->isVisible());
    QVERIFY(!tab.disconnectedLabel()->isVisible());
    const int width = tab.minimumWidth();
    QSignalSpy certificate(&tab, &TabButton::sigCertificateClicked);
    QSignalSpy close(&tab, &TabButton::sigCloseButtonClicked);
    QSignalSpy clicked(&tab, &TabButton::clicked);
    QTest::mouseClick(tab.certificateButton(), Qt::LeftButton);
    QCOMPARE(certificate.count(), 1);
    tab.setDisconnected(true);
    QVERIFY(!tab.certificateButton()->isVisible());
    QVERIFY(tab.disconnectedLabel()->isVisible());
    QCOMPARE(tab.minimumWidth(), width);
    QTest::mouseClick(tab.closeButton(), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(clicked.count(), 0);
    // The position is the name label's centre in the tab's own coordinates, so the click lands on
    // the name.
    QTest::mouseClick(&tab, Qt::LeftButton, {}, tab.nameLabel()->geometry().center());
    QCOMPARE(clicked.count(), 1);
}

// The tab's borders are its own: the icon, the gap and the name inside it
// draw none (a line stood between the lock and the name of every tab, and
// the lock of an unselected tab sat in a box).
void MainWindowWidgetsTest::tabButtonDrawsOnlyItsOwnFrame_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

void MainWindowWidgetsTest::tabButtonDrawsOnlyItsOwnFrame()
{
    QFETCH(bool, selected);
    TabButton tab(true);
    tab.setName(QStringLiteral("site"));
    tab.setSelected(selected);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QImage shot = tab.grab().toImage();
    QVERIFY(vexotest::saveScreenshot(&tab, selected ? "tab_button_selected" : "tab_button_not_selected"));
    // Item 2 of the tab's row layout is the gap widget between the lock and the name.
    auto* row = static_cast<QBoxLayout*>(tab.layout());
    const QRect gap = row->itemAt(2)->widget()->geometry();
    const int y = tab.height() / 2;
    // Every pixel of the gap between the lock and the name in the tab's
    // own colour, as its empty left margin shows it.
    const QColor background = shot.pixelColor(2, y);
    // Only the middle row of pixels is scanned, across the gap's whole width.
    for (int x = gap.left(); x <= gap.right(); ++x)
        QCOMPARE(shot.pixelColor(x, y), background);
}

// Pixel sizes expected at 125 %: height, margins, icons, close button, the 7 px gap widget (item
// 2) and the 12 px spacer (item 4).
void MainWindowWidgetsTest::tabButtonSizesAtScale()
{
    lstest::initWidgets(1.25);
    TabButton tab(true);
    tab.setName(QStringLiteral("x"));
    QCOMPARE(tab.height(), 50);
    QCOMPARE(tab.layout()->contentsMargins(), QMargins(17, 0, 3, 0));
    QCOMPARE(tab.certificateButton()->size(), QSize(20, 20));
    QCOMPARE(tab.disconnectedLabel()->size(), QSize(20, 20));
    QCOMPARE(tab.closeButton()->size(), QSize(30, 30));
    auto* row = static_cast<QBoxLayout*>(tab.layout());
    QCOMPARE(row->itemAt(2)->widget()->width(), 7);
    QCOMPARE(row->itemAt(4)->spacerItem()->sizeHint().width(), 12);
    lstest::initWidgets(1.0);
}

void MainWindowWidgetsTest::tabShare_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("sum");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("share");
    // tabShareWidth returns 0 (no limit) when the widths' sum fits the room or there are no tabs.
    // Otherwise it returns room / count in integer division, but never below 80: 501 / 2 = 250,
    // 300 / 10 = 30 becomes 80, and a negative room also gives 80.
    QTest::newRow("fits") << 700 << 400 << 2 << 0;
    QTest::newRow("exactly fits") << 400 << 400 << 2 << 0;
    QTest::newRow("two too wide") << 500 << 600 << 2 << 250;
    QTest::newRow("odd room") << 501 << 600 << 2 << 250;
    QTest::newRow("ten narrow") << 300 << 1000 << 10 << 80;
    QTest::newRow("room below zero") << -100 << 100 << 1 << 80;
    QTest::newRow("no tabs") << 100 << 0 << 0 << 0;
}

void MainWindowWidgetsTest::tabShare()
{
    QFETCH(int, room);
    QFETCH(int, sum);
    QFETCH(int, count);
    QFETCH(int, share);
    // Pure function, so no widget is needed for these rows.
    QCOMPARE(tabShareWidth(room, sum, count), share);
}

void MainWindowWidgetsTest::rowSizesAtScale()
{
    lstest::initWidgets(1.25);
    {
        CentralWidget central;
        central.resize(1000, 600);
        central.show();
        QVERIFY(QTest::qWaitForWindowExposed(&central));
        QCOMPARE(central.addButton()->size(), QSize(45, 50));
        QCOMPARE(central.addButton()->parentWidget()->height(), 50);
        // The room for tabs is the width less 350 px at 125 %; at 100 %, tenTabsInANarrowWindow
        // expects 280 px, and 280 × 1.25 = 350.
        QCOMPARE(central.widthForTabs(), 1000 - 350);
        QVERIFY(central.transferButton()->movie());
        QCOMPARE(central.transferButton()->movie()->scaledSize(), QSize(43, 35));
        QCOMPARE(central.logButton()->height(), 35);
        vexotest::saveScreenshot(&central, QStringLiteral("mainwindow_row_scale_125"));
    }
    lstest::initWidgets(1.0);
}

// Runs at scale 1.0, so 280 px of the width is not available to the tabs.
void MainWindowWidgetsTest::tenTabsInANarrowWindow()
{
    CentralWidget central;
    central.resize(1200, 500);
    central.show();
    QVERIFY(QTest::qWaitForWindowExposed(&central));
    for (uint64_t peer = 1; peer <= 10; ++peer) {
        const QString name = QStringLiteral("server-%1.example.org").arg(peer);
        // The SiteWidget is created with the central widget as its parent, which therefore
        // destroys it.
        central.insertSite(name, new SiteWidget(peer, 0, name, &central), peer, peer % 2 == 0);
    }
    QCOMPARE(central.tabPages().size(), 10);
    // The tab inserted last is the one selected.
    QVERIFY(central.tabPages().last().btn->isSelected());
    vexotest::saveScreenshot(&central, QStringLiteral("mainwindow_ten_tabs"));
    // Ten tabs overflow 920 px of room, so each gets (1200 − 280) / 10 = 92.
    for (const TabPage& tp : central.tabPages())
        QCOMPARE(tp.btn->maxWidth(), (1200 - 280) / 10);

    // 600 px leaves 320 px; 320 / 10 = 32 is below the 80 px floor, so every tab gets 80.
    central.resize(600, 500);
    QCOMPARE(central.widthForTabs(), 320);
    for (const TabPage& tp : central.tabPages()) {
        QCOMPARE(tp.btn->maxWidth(), 80);
        // 7 pixels for the name: at most an ellipsis is left of it.
        QVERIFY(tp.btn->nameLabel()->text().size() <= 1);
        QCOMPARE(tp.btn->minimumWidth(), 80);
    }
    vexotest::saveScreenshot(&central, QStringLiteral("mainwindow_narrow_window"));

    // Two tabs left in a wide window: they fit and get no limit.
    while (central.tabPages().size() > 2)
        central.removeSite(central.tabPages().last(), central.tabPages().size() - 1);
    // Two tabs fit 920 px, so the share goes back to 0 and names show whole again.
    central.resize(1200, 500);
    for (const TabPage& tp : central.tabPages()) {
        QCOMPARE(tp.btn->maxWidth(), 0);
        QCOMPARE(tp.btn->nameLabel()->text(), tp.btn->name());
    }
    // Removing tabs keeps the selection on the tab that is now last.
    QVERIFY(central.tabPages().last().btn->isSelected());
}

// A local file URL dragged onto the tab row must neither add an event on the hub nor open a tab.
void MainWindowWidgetsTest::urlDropOnTheWindowDoesNothing()
{
    MainWindow window;
    window.resize(800, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy events(GlobalConnecter::getInstance(), &GlobalConnecter::sigEventAdded);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some-file.txt"))});
    const QPoint at(400, 20);  // the tab row, outside any view
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCOMPARE(events.count(), 0);
    QVERIFY(window.centralWidgetOfSites()->tabPages().isEmpty());
}

void MainWindowWidgetsTest::errorText_data()
{
    QTest::addColumn<EventType>("type");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("opt_name");
    QTest::addColumn<QString>("opt_path");
    QTest::addColumn<QString>("text");

    const QStringList x{QStringLiteral("x.txt")};
    // The error numbers are given as the engine reports them. Rows whose opt_name differs from the
    // source name read as a rename. Rows whose opt_name equals it read as a move into opt_path's
    // folder, or into all of opt_path when it has no slash.
    QTest::newRow("mkdir no permission") << EV_MKDIR << 36865 << QStringList{"new"} << "" << ""
                                         << "You do not have permission to create new.";
    QTest::newRow("mkdir other") << EV_MKDIR << -5 << QStringList{"new"} << "" << ""
                                 << "Failed to create directory new.";
    QTest::newRow("rename no permission") << EV_RENAME << 40961 << x << "y.txt" << "/share/y.txt"
                                          << "You do not have permission to rename x.txt to y.txt.";
    // A disk-full error on a rename is worded as a failed move, still naming y.txt.
    QTest::newRow("rename disk full uses move text") << EV_RENAME << 40962 << x << "y.txt" << "/share/y.txt"
                                                     << "Disk full. Failed to move x.txt to y.txt.";
    QTest::newRow("rename share quota") << EV_RENAME << 40963 << x << "y.txt" << "/s/y.txt"
                                        << "Shared folder quota insufficient. Failed to move x.txt to y.txt.";
    QTest::newRow("rename user quota") << EV_RENAME << 40964 << x << "y.txt" << "/s/y.txt"
                                       << "User quota insufficient. Failed to move x.txt to y.txt.";
    QTest::newRow("rename target exists") << EV_RENAME << 40965 << x << "y.txt" << "/s/y.txt"
                                          << "Failed to rename x.txt to y.txt because y.txt already exists.";
    QTest::newRow("rename other") << EV_RENAME << 1 << x << "y.txt" << "/s/y.txt"
                                  << "Failed to rename x.txt to y.txt.";
    QTest::newRow("move no permission") << EV_RENAME << 40961 << x << "x.txt" << "/share/dst/x.txt"
                                        << "You do not have permission to move x.txt to /share/dst.";
    QTest::newRow("move disk full") << EV_RENAME << 40962 << x << "x.txt" << "/share/dst/x.txt"
                                    << "Disk full. Failed to move x.txt to /share/dst.";
    QTest::newRow("move target exists") << EV_RENAME << 40965 << x << "x.txt" << "/share/dst/x.txt"
                                        << "Failed to move x.txt to /share/dst because x.txt already exists.";
    QTest::newRow("move other, no slash") << EV_RENAME << -1 << x << "x.txt" << "dst"
                                          << "Failed to move x.txt to dst.";
    QTest::newRow("remove two") << EV_REMOVE << 24577 << QStringList{"a", "b"} << "" << ""
                                << "You do not have permission to remove a, b.";
    QTest::newRow("remove other") << EV_REMOVE << 7 << QStringList{"a"} << "" << "" << "Failed to remove a.";
    QTest::newRow("copy no permission") << EV_COPY << 28673 << QStringList{"a", "b"} << "dst" << "/s/dst"
                                        << "You do not have permission to copy a, b to dst.";
    QTest::newRow("copy disk full") << EV_COPY << 28674 << x << "dst" << "/s/dst"
                                    << "Disk full. Failed to copy x.txt to dst.";
    QTest::newRow("copy share quota") << EV_COPY << 28675 << x << "dst" << "/s/dst"
                                      << "Shared folder quota insufficient. Failed to copy x.txt to dst.";
    QTest::newRow("copy user quota") << EV_COPY << 28676 << x << "dst" << "/s/dst"
                                     << "User quota insufficient. Failed to copy x.txt to dst.";
    QTest::newRow("copy other") << EV_COPY << 28672 << x << "dst" << "/s/dst" << "Failed to copy x.txt to dst.";
    QTest::newRow("upload") << EV_UPLOAD << 5 << x << "" << "" << "Cannot load information for x.txt.";
    QTest::newRow("download") << EV_DOWNLOAD << 5 << x << "" << "" << "Cannot load information for x.txt.";
    QTest::newRow("upload name refused") << EV_UPLOAD << 4096 << QStringList{"a\\b.txt"} << "" << ""
                                         << "Cannot upload a\\b.txt: a name on the server cannot contain \"\\\".";
    QTest::newRow("download invalid") << EV_DOWNLOAD << 4096 << x << "" << "" << "Cannot load information for x.txt.";
    // Names containing %1 and %2 must come out literally, so they are not taken as placeholders a
    // second time.
    QTest::newRow("placeholder in a name") << EV_RENAME << 1 << QStringList{"%2"} << "%1" << "/s/%1"
                                           << "Failed to rename %2 to %1.";
    // A listing error gets no text: eventErrorText returns false and leaves the string empty.
    QTest::newRow("listing has none") << EV_LIST << 5 << x << "" << "" << "";
}

void MainWindowWidgetsTest::errorText()
{
    QFETCH(EventType, type);
    QFETCH(int, error);
    QFETCH(QStringList, names);
    QFETCH(QString, opt_name);
    QFETCH(QString, opt_path);
    QFETCH(QString, text);
    Event event;
    event.type = type;
    for (const QString& name : names)
        event.names.push_back(name.toStdString());
    event.opt_name = opt_name.toStdString();
    event.opt_path = opt_path.toStdString();
    QString got;
    // The return value must be true exactly when the row expects a text.
    QCOMPARE(eventErrorText(event, error, got), !text.isEmpty());
    QCOMPARE(got, text);
}

void MainWindowWidgetsTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("action");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << int(UAT_REMOVE);
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << int(UAT_RENAME);
    QTest::newRow("F3") << int(Qt::Key_F3) << 0 << int(UAT_MKDIR);
    QTest::newRow("F4") << int(Qt::Key_F4) << 0 << int(UAT_DOWNLOAD);
    QTest::newRow("F6") << int(Qt::Key_F6) << 0 << int(UAT_DOWNLOAD_TO);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << int(UAT_COPY);
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << int(UAT_PASTE);
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << int(UAT_CUT);
    // −1 rows expect no action signal: a single F12 press only starts a pair, and plain C and F5
    // have no action.
    QTest::newRow("F12") << int(Qt::Key_F12) << 0 << -1;
    QTest::newRow("plain C") << int(Qt::Key_C) << 0 << -1;
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << -1;
}

void MainWindowWidgetsTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, action);
    // A fresh window for each row, so key state from one row cannot carry into the next.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(GlobalConnecter::getInstance(), &GlobalConnecter::sigActionClicked);
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (action < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        // The signal's first argument is the action id.
        QCOMPARE(spy.at(0).at(0).toInt(), action);
    }
}

void MainWindowWidgetsTest::keysBlocked()
{
    // The clock stays at 10000, so the two F12 presses below are 0 ms apart and would complete a
    // pair; only the key block keeps sigShowEggWindow from firing.
    uint64_t now = 10000;
    MainWindow::setClockForTest([&now] { return now; });
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy actions(GlobalConnecter::getInstance(), &GlobalConnecter::sigActionClicked);
    QSignalSpy egg(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowEggWindow);
    // While the block is on, every key checked here, Ctrl+C included, gives no signal; clearing it
    // restores Delete at once.
    emit GlobalConnecter::getInstance()->sigBlockKeyPress(true);
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_F2, Qt::Key_F4, Qt::Key_F12, Qt::Key_F12})
        QTest::keyClick(&window, key);
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(actions.count(), 0);
    QCOMPARE(egg.count(), 0);
    emit GlobalConnecter::getInstance()->sigBlockKeyPress(false);
    QTest::keyClick(&window, Qt::Key_Delete);
    QCOMPARE(actions.count(), 1);
    // An empty function puts the window back on its real clock for later tests.
    MainWindow::setClockForTest({});
}

void MainWindowWidgetsTest::keyPair()
{
    uint64_t now = 50000;
    MainWindow::setClockForTest([&now] { return now; });
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy egg(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowEggWindow);
    QTest::keyClick(&window, Qt::Key_F12);
    // 499 ms after the first press completes the pair.
    now += 499;
    QTest::keyClick(&window, Qt::Key_F12);
    QCOMPARE(egg.count(), 1);
    // A third quick press starts a new pair.
    now += 10;
    QTest::keyClick(&window, Qt::Key_F12);
    QCOMPARE(egg.count(), 1);
    // 500 ms is already too late: only gaps below 500 complete a pair, so this press becomes the
    // new first.
    now += 500;
    QTest::keyClick(&window, Qt::Key_F12);
    QCOMPARE(egg.count(), 1);  // too late: a new first press
    now += 1;
    QTest::keyClick(&window, Qt::Key_F12);
    QCOMPARE(egg.count(), 2);
    MainWindow::setClockForTest({});

    // The rule itself, including a clock that steps back.
    uint64_t first = 0;
    // first starts at 0 with no press pending. The press at 1000 becomes first. 900 is earlier
    // than first, so the clock stepped back and 900 becomes the new first instead of completing.
    // 1399 is 499 after 900, so it completes and resets first to 0.
    QVERIFY(!completesKeyPair(first, 1000));
    QVERIFY(!completesKeyPair(first, 900));
    QCOMPARE(first, uint64_t(900));
    QVERIFY(completesKeyPair(first, 1399));
    QCOMPARE(first, uint64_t(0));
}

void MainWindowWidgetsTest::keyPairWritesTheDumps()
{
    // As the client manager answers the hub's request.
    MainClientWindows windows;
    windows.createMainWindow();
    QObject answer;
    connect(GlobalConnecter::getInstance(), &GlobalConnecter::sigShowEggWindow, &answer,
            [&windows] { windows.generateDebugDump(); });
    QTemporaryDir logs;
    UIPathManager::getInstance()->setPath(QStringLiteral("log_path"), logs.path());
    const QString vcm = logs.filePath(QStringLiteral("vcm.log"));
    const QString tt = logs.filePath(QStringLiteral("tt.log"));
    uint64_t now = 70000;
    MainWindow::setClockForTest([&now] { return now; });
    MainWindow* window = windows.mainWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key_F12);
    // Exactly 500 ms: no pair and no files, and this press becomes the new first press.
    now += 500;
    QTest::keyClick(window, Qt::Key_F12);
    QVERIFY(!QFile::exists(vcm));
    QVERIFY(!QFile::exists(tt));
    // 499 ms after that press, the pair completes and the dumps must follow.
    now += 499;
    // The counter is created before the completing press so its queued signal is counted.
    DumpCount dumped;
    QTest::keyClick(window, Qt::Key_F12);
    QTRY_COMPARE_WITH_TIMEOUT(dumped.count, 1, 10000);
    QVERIFY(QFile::exists(vcm));
    QVERIFY(QFile::exists(tt));
    MainWindow::setClockForTest({});
}

void MainWindowWidgetsTest::dumpFiles()
{
    QTemporaryDir logs;
    UIPathManager::getInstance()->setPath(QStringLiteral("log_path"), logs.path());
    // A task whose paths hold non-ASCII UTF-8 bytes: they reach the file as they are.
    QVERIFY(ClientCoreManager::getCoreManager()->addInfos(
        {NewTask::download(77, "/docs/Grüße-日本.txt", "/tmp/Grüße-日本.txt", 10)}));
    const QString vcm = logs.filePath(QStringLiteral("vcm.log"));
    const QString tt = logs.filePath(QStringLiteral("tt.log"));
    // Fill both files with 100000 'z' bytes first, so a dump that wrote over them without
    // truncating would leave 'z's behind.
    for (const QString& path : {vcm, tt}) {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(100000, 'z'));
    }
    QVERIFY(dumpAndWait());
    // After two dumps neither file may hold "zzz", so each dump truncates the file instead of
    // appending.
    QVERIFY(dumpAndWait());  // a second request replaces, never appends
    QFile store(vcm);
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray store_text = store.readAll();
    QVERIFY(!store_text.contains("zzz"));
    QVERIFY(store_text.contains(QByteArray("/docs/Grüße-日本.txt")));
    QFile service(tt);
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QByteArray service_text = service.readAll();
    QVERIFY(!service_text.isEmpty());
    QVERIFY(!service_text.contains("zzz"));
    // Removes every queued task, including the one added above, so later tests start with an empty
    // queue.
    ResumeFilter filter;
    std::vector<ResumeInfo> infos;
    int total = 0;
    uint64_t down = 0, up = 0;
    ClientCoreManager::getCoreManager()->getInfos(filter, infos, total, down, up);
    for (const ResumeInfo& info : infos)
        ClientCoreManager::getCoreManager()->removeInfo(info.resume_id);
}

// The dumps lie beside the log and are read as it is: a task's token, the
// seeds and the tables keyed by them are masked as in every log line, and
// each file is its owner's alone whatever the umask.
void MainWindowWidgetsTest::dumpsShowNoSecretAndAreTheOwnersAlone()
{
    QTemporaryDir logs;
    UIPathManager::getInstance()->setPath(QStringLiteral("log_path"), logs.path());
    QVERIFY(ClientCoreManager::getCoreManager()->addInfos({NewTask::download(78, "/docs/a.txt", "/tmp/a.txt", 10)}));
    ResumeFilter filter;
    std::vector<ResumeInfo> infos;
    int total = 0;
    uint64_t down = 0, up = 0;
    ClientCoreManager::getCoreManager()->getInfos(filter, infos, total, down, up);
    QVERIFY(!infos.empty());
    // With umask 0 the files' permissions are only what the dump code sets. The old mask is
    // restored right after, before any check can return early.
    const mode_t was = ::umask(0);
    const bool dumped = dumpAndWait();
    ::umask(was);
    QVERIFY(dumped);
    // A member whose name holds a secret word, with any value but the mask.
    const QRegularExpression unmasked(
        QStringLiteral("\"[a-z_]*(seed|token|password)s?[a-z_]*\"\\s*:(?!\\s*\"\\*\\*\\*\")"));
    for (const QString& name : {QStringLiteral("vcm.log"), QStringLiteral("tt.log")}) {
        QFile file(logs.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        const QRegularExpressionMatch match = unmasked.match(text);
        QVERIFY2(!match.hasMatch(), qPrintable(name + QStringLiteral(" shows ") + text.mid(match.capturedStart(), 60)));
        // Any permission bit other than owner/user read and write fails.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                        QFileDevice::WriteUser),
                 QFileDevice::Permissions());
    }
    QFile store(logs.filePath(QStringLiteral("vcm.log")));
    QVERIFY(store.open(QIODevice::ReadOnly));
    // Proves the token key is really in the dump, masked, so the regex above had something to
    // examine.
    QVERIFY(store.readAll().contains("\"token\": \"***\""));  // the check above saw the member
    for (const ResumeInfo& info : infos)
        ClientCoreManager::getCoreManager()->removeInfo(info.resume_id);
}

void MainWindowWidgetsTest::dumpUnwritableFolder()
{
    // A folder under a plain file cannot exist, whoever runs the test.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The log path lies under a plain file, so the folder cannot be created.
    UIPathManager::getInstance()->setPath(QStringLiteral("log_path"), blocker.fileName() + QStringLiteral("/logs"));
    // The dump must still report it finished rather than hang.
    QVERIFY(dumpAndWait());
    QVERIFY(!QFile::exists(blocker.fileName() + QStringLiteral("/logs/vcm.log")));
    // Nothing besides the blocking file may be left in the temporary folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("file")});
}

// The dumps are taken and written on the engine front's thread: F12 returns
// while the front is held (the engine slow to answer), the window goes on
// handling events, and the files follow.
void MainWindowWidgetsTest::dumpWrittenOffTheWindowThread()
{
    QTemporaryDir logs;
    UIPathManager::getInstance()->setPath(QStringLiteral("log_path"), logs.path());
    const QString vcm = logs.filePath(QStringLiteral("vcm.log"));
    const QString tt = logs.filePath(QStringLiteral("tt.log"));
    DumpCount dumped;
    {
        // While this object lives, the front's job tagged "dump" is held. held() counts the held
        // jobs, and offWindowThread() reports whether they were held on a thread other than this
        // one.
        HeldFrontJobs held("dump");
        EggWindow::genDebug();
        QTRY_VERIFY2_WITH_TIMEOUT(held.held() == 1, "the dump never started", 10000);
        bool turned = false;
        // A zero-delay timer on this thread: when it fires, the window thread has handled events
        // while the dump is held.
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY2_WITH_TIMEOUT(turned, "the window thread handled no event while the dump was held", 10000);
        QVERIFY2(held.offWindowThread(), "the dump ran on the window thread");
        // While the job is held, neither file may exist yet.
        QVERIFY(!QFile::exists(vcm));
        QVERIFY(!QFile::exists(tt));
    }
    // Leaving the scope releases the held job; the dump then finishes and the files appear.
    QTRY_COMPARE_WITH_TIMEOUT(dumped.count, 1, 10000);
    QVERIFY(QFile::exists(vcm));
    QVERIFY(QFile::exists(tt));
}

void MainWindowWidgetsTest::flyIn()
{
    CentralWidget central;
    central.resize(900, 600);
    central.show();
    QVERIFY(QTest::qWaitForWindowExposed(&central));
    auto* pane = new SiteWidget(5, 0, QStringLiteral("pane"), &central);
    central.insertSite(QStringLiteral("pane"), pane, 5, true);
    QTRY_VERIFY(pane->isVisible());

    // Tasks run: the button shows its animation, except while paused.
    emit GlobalConnecter::getInstance()->sigTaskCountChanged(1);
    TransferButton* button = central.transferButton();
    QVERIFY(button->isShowingGif());
    emit GlobalConnecter::getInstance()->sigTransferTaskAdded(QStringLiteral("report.pdf"), false, false);
    QSequentialAnimationGroup* all = central.flyInAnimation();
    QCOMPARE(all->state(), QAbstractAnimation::Running);
    // Duration of the whole sequence in milliseconds. Pausing it lets the test check the
    // geometries and seek to chosen times.
    QCOMPARE(all->duration(), 1303);
    all->pause();
    // The button's animation is off while the fly-in runs.
    QVERIFY(!button->isShowingGif());

    const QPoint b = button->mapTo(&central, QPoint(0, 0));
    const int bw = button->width();
    const int bh = button->height();
    const int cy = pane->mapTo(&central, pane->getCentralPoint()).y();
    // The flight starts 64 × 64, centred on the button's horizontal centre and on the pane's
    // central point vertically, and ends 32 × 32 centred on the button. For a 43 px wide button,
    // (64 − 43) × 0.5 = 10.5 rounds to 11, so the start x is b.x() − 11.
    QCOMPARE(central.flightGeometry()->startValue().toRect(),
             QRect(b.x() - qRound((64 - bw) * 0.5), cy - qRound((64 - bh) * 0.5), 64, 64));
    QCOMPARE(central.flightGeometry()->endValue().toRect(),
             QRect(b.x() - qRound((32 - bw) * 0.5), b.y() - qRound((32 - bh) * 0.5), 32, 32));
    const QPoint c = button->mapTo(&central, QPoint((bw - 1) / 2, (bh - 1) / 2));
    // The swell grows fourfold, from 28 × 34 to 112 × 136, both centred on the button's centre
    // pixel c.
    QCOMPARE(central.swellGeometry()->startValue().toRect(), QRect(c.x() - 14, c.y() - 17, 28, 34));
    QCOMPARE(central.swellGeometry()->endValue().toRect(), QRect(c.x() - 56, c.y() - 68, 112, 136));

    // Mid-flight: label 1 between its rectangles, label 2 shown but see-through.
    all->setCurrentTime(301);
    auto* effect2 = static_cast<QGraphicsOpacityEffect*>(central.swellLabel()->graphicsEffect());
    QVERIFY(central.flightLabel()->isVisible());
    QVERIFY(central.swellLabel()->isVisible());
    QCOMPARE(effect2->opacity(), 0.0);
    const QRect mid = central.flightLabel()->geometry();
    QVERIFY(mid.width() < 64 && mid.width() > 32);
    vexotest::saveScreenshot(&central, QStringLiteral("mainwindow_flyin_mid_flight"));
    // In the swell: label 2 visible and growing.
    all->setCurrentTime(1100);
    QVERIFY(effect2->opacity() > 0.0);
    QVERIFY(central.swellLabel()->width() > 28);

    QSignalSpy finished(all, &QAbstractAnimation::finished);
    all->resume();
    // Once the sequence finishes, both labels are hidden and the button's animation comes back,
    // since the task count is still 1.
    QVERIFY(finished.wait(3000));
    QVERIFY(!central.flightLabel()->isVisible());
    QVERIFY(!central.swellLabel()->isVisible());
    QVERIFY(button->isShowingGif());
    emit GlobalConnecter::getInstance()->sigTaskCountChanged(0);
    QVERIFY(!button->isShowingGif());
}

void MainWindowWidgetsTest::flyInRestartAndEmptyStack()
{
    CentralWidget central;
    central.resize(800, 500);
    central.show();
    QVERIFY(QTest::qWaitForWindowExposed(&central));
    QSequentialAnimationGroup* all = central.flyInAnimation();
    QSignalSpy finished(all, &QAbstractAnimation::finished);
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // A second task added at 700 ms restarts the sequence at 0 without emitting finished, and
    // swaps the flown pixmap for the new item's.
    emit hub->sigTransferTaskAdded(QStringLiteral("a.txt"), false, false);
    all->setCurrentTime(700);
    const QPixmap first = central.flightLabel()->storedPixmap();
    emit hub->sigTransferTaskAdded(QStringLiteral("folder"), true, false);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(all->currentTime(), 0);
    QVERIFY(central.flightLabel()->storedPixmap().toImage() != first.toImage());
    // No pane: the flight starts at half the widget's height.
    const int bh = central.transferButton()->height();
    // With no site pane, the flight's vertical centre is half the widget's height: for 500 px, 250
    // − qRound((64 − bh) × 0.5).
    QCOMPARE(central.flightGeometry()->startValue().toRect().top(), qRound(500 * 0.5) - qRound((64 - bh) * 0.5));
    // Seeking to the end finishes the sequence: one finished signal and the flight label is
    // hidden.
    all->setCurrentTime(all->duration());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!central.flightLabel()->isVisible());
}

void MainWindowWidgetsTest::resizeImageLabelKeepsAspect()
{
    QWidget host;
    // The 64 × 64 square shown at 28 × 34 comes out 28 × 28, and at 112 × 136 it comes out 112 ×
    // 112: the side limited by the smaller dimension. The stored pixmap stays 64 × 64, so each
    // size is scaled from the original.
    ResizeImageLabel label(&host);
    QPixmap square(64, 64);
    square.fill(Qt::red);
    label.setPixmap(square);
    label.setGeometry(0, 0, 28, 34);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(28, 28));
    label.setGeometry(0, 0, 112, 136);
    QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(112, 112));
    QCOMPARE(label.storedPixmap().size(), QSize(64, 64));
}

void MainWindowWidgetsTest::topFrame()
{
    const struct {
        double scale;
        int height;
    } cases[] = {{1.0, 1}, {1.5, 1}, {1.99, 1}, {2.0, 2}, {2.5, 2}, {3.0, 3}};
    for (const auto& c : cases)
        QCOMPARE(windowsTopFrameHeight(c.scale), c.height);
    QVBoxLayout layout;
    // addWindowsTopFrame must leave this layout empty here.
    addWindowsTopFrame(&layout);
    QCOMPARE(layout.count(), 0);
}

QTEST_MAIN(MainWindowWidgetsTest)
#include "mainwindow_widgets_test.moc"
