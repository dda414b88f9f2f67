// The Task Manager window and the transfer button, driven as the main
// window's tab area drives them: sizes by mode and scale, Escape, the
// refresh only while shown, and the button's picture by state.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QMovie>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include "action-bar.h"
#include "client-core-manager.h"
#include "full-queue.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "kavelin/error-code.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "progress-status-widget.h"
#include "queue-page.h"
#include "screen_fit.h"
#include "simple-queue.h"
#include "vexo_empty_note.h"
#include "str_table.h"
#include "task-entry.h"
#include "top-tool-bar.h"
#include "transfer-button.h"
#include "transfer_test_support.h"
#include "ui_path_manager.h"
#include "vexo_icon_button.h"
#include "vexo_paging_bar.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"

using namespace transfertest;

namespace {

QString gifFile()
{
#ifdef QM_STAGE_RESOURCE_DIR
    return QStringLiteral(QM_STAGE_RESOURCE_DIR "/images/bt_queue_ani.gif");
#else
    return QString();
#endif
}

QImage shownImage(TransferButton& button)
{
    return button.label()->pixmap(Qt::ReturnByValue).toImage();
}

QImage stateImage(int type)
{
    return getGlobalImage("bt_queue", type).toImage();
}

// Pixels of clear colour (saturation well above grey), as the eye finds them.
int colouredPixels(const QImage& image)
{
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor colour = QColor::fromRgba(argb.pixel(x, y));
            if (colour.alpha() > 128 && colour.hsvSaturation() > 120)
                ++count;
        }
    return count;
}

// Two downloads of one server, both failed with a lost connection: the
// first given up by the engine once its retries were spent, the second only
// cut off as its server went away. Each its own row, in that order.
struct LostPair {
    uint64_t given_up = 0;
    uint64_t cut_off = 0;
};

LostPair addGivenUpAndCutOff(uint64_t peer)
{
    LostPair pair;
    pair.given_up = addTasks(1, peer, C_PULL, "given-up")[0];
    pair.cut_off = addTasks(1, peer, C_PULL, "cut-off")[0];
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    for (uint64_t id : {pair.given_up, pair.cut_off})
        setTaskState(id, ResumeInfo::RI_RUNNING, ResumeInfo::UA_NONE);
    TaskLifecycle(store).gaveUp(pair.given_up, ProjectVardo::ERR_CONNECTION_LOST, "its retries are spent");
    store->updateDisconnectedInfo(peer);
    return pair;
}

ProgressStatusWidget* simpleStatus(QueuePage& page, int row)
{
    TaskEntry* entry = page.simpleQueue()->entryAt(row);
    return entry ? entry->progressStatus() : nullptr;
}

ProgressStatusWidget* fullStatus(QueuePage& page, int row)
{
    return qobject_cast<ProgressStatusWidget*>(
        page.fullQueue()->table()->getTable()->cellWidget(row, FullQueue::COL_STATUS));
}

ResumeInfo stored(uint64_t id)
{
    ResumeInfo info;
    ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(id, info);
    return info;
}

// The row shows what fits, cut with an ellipsis, and shown whole; its tip
// the whole sentence.
void checkStatusCell(ProgressStatusWidget* cell, const QString& whole, const QString& shown = QString())
{
    QVERIFY(cell);
    QCOMPARE(cell->message(), whole);
    QCOMPARE(cell->statusLabel()->toolTip(), whole);
    QCOMPARE(cell->statusLabel()->property("status").toString(), QStringLiteral("error"));
    QLabel* label = cell->statusLabel();
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
    QVERIFY(label->text() == whole || label->text().contains(QChar(0x2026)));
    QVERIFY2(label->text().contains(shown), qPrintable(label->text()));
}

// What follows runs in a language (until the translator goes) and at a
// display scale.
bool useLanguageAtScale(QTranslator& translator, const QString& language, double scale)
{
    if (!translator.load(QStringLiteral(":/") + language + QStringLiteral(".qm")))
        return false;
    QCoreApplication::installTranslator(&translator);
    vexotest::initLibrary(scale);
    return true;
}

}  // namespace

class TransferWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sizesByModeAndScale_data();
    void sizesByModeAndScale();
    void escapeHidesStopsAndUntoggles();
    void timerReloadsOnlyTheViewOnShow();
    void buttonOpensAndClosesNewSimpleWindows();
    void buttonPictureByState_data();
    void buttonPictureByState();
    void disabledButtonEmitsNothing();
    void screenshotsOfBothModes();
    void footerFitsEveryLanguage_data();
    void footerFitsEveryLanguage();
    void footerNeverOverlapsOnANarrowWindow_data();
    void footerNeverOverlapsOnANarrowWindow();
    void emptyManagerSaysSo_data();
    void emptyManagerSaysSo();
    void startAndPauseDifferEnabledFromDisabled();
    void givenUpRowInEveryLanguage_data();
    void givenUpRowInEveryLanguage();
    void givenUpRowSaysSoUntilStarted();
};

void TransferWindowTest::initTestCase()
{
    vexotest::initLibrary();
#ifdef QM_STAGE_RESOURCE_DIR
    UIPathManager::getInstance()->setPath("resource_path", QStringLiteral(QM_STAGE_RESOURCE_DIR));
    QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
#endif
}

void TransferWindowTest::init()
{
    clearStore();
    vexotest::initLibrary(1.0);
    QCursor::setPos(QPoint(2000, 2000));  // away from every widget
}

void TransferWindowTest::sizesByModeAndScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("simple");
    QTest::addColumn<QSize>("full");
    QTest::newRow("1") << 1.0 << QSize(280, 476) << QSize(900, 476);
    QTest::newRow("1.5 truncated") << 1.5 << QSize(420, 714) << QSize(1350, 714);
    QTest::newRow("1.25 truncated") << 1.25 << QSize(350, 595) << QSize(1125, 595);
}

void TransferWindowTest::sizesByModeAndScale()
{
    QFETCH(double, scale);
    QFETCH(QSize, simple);
    QFETCH(QSize, full);
    vexotest::initLibrary(scale);
    QueuePage page;
    page.show();
    QCOMPARE(page.minimumSize(), simple);
    QCOMPARE(page.maximumSize(), simple);
    QCOMPARE(page.stack()->currentWidget(), static_cast<QWidget*>(page.simpleQueue()));
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QCOMPARE(page.maximumSize(), full);
    // On a screen smaller than the full view, the view gives way to it.
    const QSize fitted = full.boundedTo(windowArea(&page).size());
    QCOMPARE(page.minimumSize(), fitted);
    QCOMPARE(page.size(), fitted);
    QCOMPARE(page.stack()->currentWidget(), static_cast<QWidget*>(page.fullQueue()));
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QCOMPARE(page.maximumSize(), simple);
}

void TransferWindowTest::escapeHidesStopsAndUntoggles()
{
    TabHost host(gifFile());
    host.button()->show();
    QTest::mouseClick(host.button(), Qt::LeftButton);
    QVERIFY(host.button()->isToggled());
    QueuePage* page = host.page();
    QVERIFY(page && page->isVisible());
    QVERIFY(page->timer()->isActive());
    QCOMPARE(page->timer()->interval(), 1000);

    QSignalSpy hidden(GlobalConnecter::getInstance(), &GlobalConnecter::sigQueuePageHidden);
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(!page->isVisible());
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!page->timer()->isActive());
    QVERIFY(!host.button()->isToggled());
    QCOMPARE(host.page(), page);  // hidden, not deleted

    // The hidden window is not refreshed.
    addTasks(3, 1, C_PULL, "esc");
    page->slotUpdateQueue();
    QCOMPARE(page->simpleQueue()->listWidget()->count(), 0);
}

void TransferWindowTest::timerReloadsOnlyTheViewOnShow()
{
    QueuePage page;
    page.show();
    QCOMPARE(page.simpleQueue()->listWidget()->count(), 0);
    addTasks(2, 1, C_PUSH, "tick");
    QTRY_COMPARE_WITH_TIMEOUT(page.simpleQueue()->listWidget()->count(), 2, 5000);
    // The full view was never on show: the ticks left it alone.
    QCOMPARE(page.fullQueue()->pagingBar()->itemCount(), 0);

    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page.fullQueue()->pagingBar()->itemCount(), 2, 5000);  // reloaded on its show
    addTasks(1, 1, C_PUSH, "late");
    QTRY_COMPARE_WITH_TIMEOUT(page.fullQueue()->pagingBar()->itemCount(), 3, 5000);
    QCOMPARE(page.simpleQueue()->listWidget()->count(), 2);
}

void TransferWindowTest::buttonOpensAndClosesNewSimpleWindows()
{
    TabHost host(gifFile());
    host.button()->show();
    QTest::mouseClick(host.button(), Qt::LeftButton);
    QPointer<QueuePage> first = host.page();
    QVERIFY(first);
    QTest::mouseClick(first->topToolBar()->windowButton(), Qt::LeftButton);
    QCOMPARE(first->stack()->currentWidget(), static_cast<QWidget*>(first->fullQueue()));

    // A second click closes (deletes) the window and untoggles.
    QTest::mouseClick(host.button(), Qt::LeftButton);
    QVERIFY(first.isNull());
    QVERIFY(!host.button()->isToggled());
    QVERIFY(!host.page());
    // A third opens a new one, in simple mode.
    QTest::mouseClick(host.button(), Qt::LeftButton);
    QVERIFY(host.button()->isToggled());
    QVERIFY(host.page());
    QCOMPARE(host.page()->stack()->currentWidget(), static_cast<QWidget*>(host.page()->simpleQueue()));
    QVERIFY(!host.page()->topToolBar()->isFullMode());
}

void TransferWindowTest::buttonPictureByState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("toggled");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<int>("image");  // an ImageType, or -1 for the animation
    QTest::newRow("plain") << true << false << false << false << false << 0;
    QTest::newRow("tasks animate") << true << false << false << true << false << -1;
    QTest::newRow("paused look") << true << false << false << true << true << 0;
    QTest::newRow("hover beats animation") << true << false << true << true << false << 1;
    QTest::newRow("toggled never animates") << true << true << false << true << false << 2;
    QTest::newRow("toggled beats hover") << true << true << true << false << false << 2;
    QTest::newRow("disabled beats all") << false << true << true << true << false << 3;
}

void TransferWindowTest::buttonPictureByState()
{
    QFETCH(bool, enabled);
    QFETCH(bool, toggled);
    QFETCH(bool, hover);
    QFETCH(bool, gif);
    QFETCH(bool, pause);
    QFETCH(int, image);
    TabHost host(gifFile());
    TransferButton* button = host.button();
    button->move(100, 100);
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button));
    if (hover)
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
    button->setToggled(toggled);
    button->setPause(pause);
    emit GlobalConnecter::getInstance()->sigTaskCountChanged(gif ? 4 : 0);
    button->setEnabled(enabled);
    if (image < 0) {
        QVERIFY(button->isShowingGif());
        QCOMPARE(button->movie()->state(), QMovie::Running);
    } else {
        QVERIFY(!button->isShowingGif());
        QCOMPARE(shownImage(*button), stateImage(image));
    }
}

void TransferWindowTest::disabledButtonEmitsNothing()
{
    TransferButton button;
    button.setAllIcon("bt_queue");
    button.show();
    QSignalSpy clicks(&button, &TransferButton::clicked);
    button.setEnabled(false);
    QTest::mousePress(&button, Qt::LeftButton);
    QCOMPARE(shownImage(button), stateImage(ImageManager::IT_DISABLE));
    QTest::mouseRelease(&button, Qt::LeftButton);
    QCOMPARE(shownImage(button), stateImage(ImageManager::IT_DISABLE));
    QCOMPARE(clicks.count(), 0);
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::RightButton);  // any button counts
    QCOMPARE(clicks.count(), 1);

    // Without an animation, tasks change nothing; setAllIcon waits for a refresh.
    button.startGif();
    QVERIFY(!button.isShowingGif());
    const QImage before = shownImage(button);
    button.setAllIcon("bt_log");
    QCOMPARE(shownImage(button), before);
    button.setPause(false);
    QCOMPARE(shownImage(button), getGlobalImage("bt_log", 0).toImage());
}

void TransferWindowTest::screenshotsOfBothModes()
{
    using R = ResumeInfo;
    const std::vector<uint64_t> ids = addTasks(5, 1, C_PULL, "shot", [](int i, ResumeInfo& info) {
        info.progress = static_cast<uint64_t>(i + 1) * (1 << 18) / 2;
        // A state no step leads a listed task to: given when it is added.
        if (i == 2) {
            info.local_state = R::RI_FAILED;
            info.error = ProjectVardo::ERR_NO_PERM;
        }
    });
    const std::vector<uint64_t> up = addTasks(2, 1, C_PUSH, "upload");
    setTaskState(ids[0], R::RI_RUNNING, R::UA_NONE);
    setTaskState(up[0], R::RI_RUNNING, R::UA_NONE);
    setTaskState(ids[1], R::RI_PAUSED, R::UA_NONE);
    setTaskState(ids[3], R::RI_ERROR, R::UA_NONE, ProjectVardo::ERR_NO_SUCH_FILE);
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(vexotest::saveScreenshot(&page, "transfer_window_simple"));
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    // The paging footer's labels show once the event loop runs.
    QTRY_VERIFY(page.fullQueue()->pagingBar()->footerLabels().value(0) &&
                page.fullQueue()->pagingBar()->footerLabels()[0]->isVisible());
    QVERIFY(vexotest::saveScreenshot(&page, "transfer_window_full"));
    QCOMPARE(vexotest::missingNames(), QStringList());
}

void TransferWindowTest::emptyManagerSaysSo_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("note");
    for (double scale : {1.0, 1.5}) {
        QTest::newRow(qPrintable(QStringLiteral("enu %1").arg(scale))) << "enu" << scale << "No transfers.";
        QTest::newRow(qPrintable(QStringLiteral("deu %1").arg(scale))) << "deu" << scale << "Keine Übertragungen.";
    }
}

// With no task the Task Manager says so in both views, in the user's
// language, instead of showing a blank white area; a task takes it away.
void TransferWindowTest::emptyManagerSaysSo()
{
    QFETCH(QString, language);
    QFETCH(double, scale);
    QFETCH(QString, note);
    QTranslator translator;
    QVERIFY(useLanguageAtScale(translator, language, scale));
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(page.simpleQueue()->emptyNote()->isVisible());
    QCOMPARE(page.simpleQueue()->emptyNote()->text(), note);
    QVERIFY(vexotest::saveScreenshot(&page, QStringLiteral("task_manager_empty_%1_%2").arg(language).arg(scale * 100)));
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QTRY_VERIFY(page.fullQueue()->emptyNote()->isVisible());
    QCOMPARE(page.fullQueue()->emptyNote()->text(), note);
    QVERIFY(vexotest::saveScreenshot(&page,
                                     QStringLiteral("task_manager_empty_full_%1_%2").arg(language).arg(scale * 100)));
    addTasks(1, 1, C_PULL);
    QVERIFY(transfertest::reload(*page.fullQueue()));
    QVERIFY(!page.fullQueue()->emptyNote()->isVisible());
    QCoreApplication::removeTranslator(&translator);
}

void TransferWindowTest::footerFitsEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("scale");
    for (const char* code : {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn", "krn",
                             "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "trk"})
        for (double scale : {1.0, 1.5})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(code)).arg(scale)))
                << QString::fromLatin1(code) << scale;
}

// The full view's footer (tasks, download and upload rates) shows its whole
// text in every language at 100 % and 150 %, with the widest rate it can
// show: each cell's text fits the cell as drawn.
void TransferWindowTest::footerFitsEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(double, scale);
    QTranslator translator;
    QVERIFY(useLanguageAtScale(translator, language, scale));
    addTasks(3, 7, C_PULL);
    QueuePage page;
    page.show();
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(transfertest::reload(*page.fullQueue()));
    const QList<QLabel*> cells = page.fullQueue()->pagingBar()->footerLabels();
    QCOMPARE(cells.size(), 3);
    // The rates at their widest: three significant digits of the widest unit.
    const QStringList widest = {cells[0]->text(), cells[1]->text().section(QLatin1Char(' '), 0, -3),
                                cells[2]->text().section(QLatin1Char(' '), 0, -3)};
    for (int i = 0; i < cells.size(); ++i) {
        const QString text = i == 0 ? widest[i] : widest[i] + QStringLiteral(" 0.982 MB/s");
        QVERIFY2(cells[i]->fontMetrics().horizontalAdvance(text) <= cells[i]->contentsRect().width(),
                 qPrintable(QStringLiteral("\"%1\" is cut at %2 px").arg(text).arg(cells[i]->contentsRect().width())));
    }
    if (language == QLatin1String("deu") || language == QLatin1String("rus"))
        vexotest::saveScreenshot(&page, QStringLiteral("task_manager_footer_%1_%2").arg(language).arg(scale * 100));
    QCoreApplication::removeTranslator(&translator);
}

void TransferWindowTest::footerNeverOverlapsOnANarrowWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("scale");
    for (const char* code : {"enu", "deu"})
        for (double scale : {1.0, 1.5})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(code)).arg(scale)))
                << QString::fromLatin1(code) << scale;
}

// The full view on a screen narrower than the window's 900 px (an 800x600
// screen at 150 % gave it about 800 of 1350): from the width fitted to the
// screen down to that of the page buttons alone, no footer cell lies over a
// button or another cell, every one lies within the bar, and each shows
// what fits of its text (whole, or elided with the whole in its tip).
void TransferWindowTest::footerNeverOverlapsOnANarrowWindow()
{
    QFETCH(QString, language);
    QFETCH(double, scale);
    QTranslator translator;
    QVERIFY(useLanguageAtScale(translator, language, scale));
    addTasks(450, 7, C_PULL);  // five pages: the widest row of page buttons
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QVERIFY(transfertest::reload(*page.fullQueue()));
    VexoPagingBar* bar = page.fullQueue()->pagingBar();
    QTRY_COMPARE(bar->shownPages().size(), 5);
    QCOMPARE(bar->footerLabels().size(), 3);
    const QStringList whole = {bar->footerLabels()[0]->text(), bar->footerLabels()[1]->text(),
                               bar->footerLabels()[2]->text()};

    // Where each thing of the bar lies, and what is wrong with it ("" when nothing).
    auto fault = [&]() -> QString {
        QList<QPair<QString, QRect>> parts;
        auto add = [&](const QString& name, QWidget* widget) {
            if (widget && widget->isVisible())
                parts.append({name, QRect(widget->mapTo(bar, QPoint(0, 0)), widget->size())});
        };
        add(QStringLiteral("first"), bar->firstButton());
        add(QStringLiteral("previous 5"), bar->previousFiveButton());
        for (int page_number : bar->shownPages())
            add(QStringLiteral("page %1").arg(page_number), bar->pageButton(page_number));
        add(QStringLiteral("next 5"), bar->nextFiveButton());
        add(QStringLiteral("last"), bar->lastButton());
        const QList<QLabel*> cells = bar->footerLabels();
        for (int i = 0; i < cells.size(); ++i)
            add(QStringLiteral("cell \"%1\"").arg(cells[i]->text()), cells[i]);
        if (parts.size() != 12)
            return QStringLiteral("%1 of the bar's 12 parts shown").arg(parts.size());
        const QRect inside(QPoint(0, 0), bar->size());
        if (!page.rect().contains(QRect(bar->mapTo(&page, QPoint(0, 0)), bar->size())))
            return QStringLiteral("the bar reaches beyond the window");
        for (int i = 0; i < parts.size(); ++i) {
            if (!inside.contains(parts[i].second))
                return parts[i].first + QStringLiteral(" reaches beyond the bar");
            for (int j = i + 1; j < parts.size(); ++j)
                if (parts[i].second.intersects(parts[j].second))
                    return parts[i].first + QStringLiteral(" lies over ") + parts[j].first;
        }
        for (int i = 0; i < cells.size(); ++i) {
            QLabel* cell = cells[i];
            if (cell->fontMetrics().horizontalAdvance(cell->text()) > cell->contentsRect().width())
                return QStringLiteral("\"%1\" is cut at %2 px").arg(cell->text()).arg(cell->contentsRect().width());
            if (cell->text() != whole[i] && (!cell->text().endsWith(QChar(0x2026)) || cell->toolTip() != whole[i]))
                return QStringLiteral("\"%1\" is neither \"%2\" nor elided with it as its tip")
                    .arg(cell->text(), whole[i]);
        }
        return QString();
    };

    const QString suffix = QStringLiteral("%1_%2").arg(language).arg(scale * 100);
    const int fitted = page.width();
    const int step = static_cast<int>(23 * scale);
    int buttons = 0;
    for (int width = fitted; width >= buttons; width -= step) {
        // As a smaller screen fits it: the fixed width gives way.
        page.setMinimumWidth(width);
        page.resize(width, page.height());
        QTRY_COMPARE(page.width(), width);
        QTRY_VERIFY2(fault().isEmpty(), qPrintable(QStringLiteral("at %1 px: %2").arg(width).arg(fault())));
        if (width == fitted) {
            QVERIFY(vexotest::saveScreenshot(&page, QStringLiteral("task_manager_narrow_footer_") + suffix));
            // The narrowest width tried: the page buttons alone as laid out
            // here, with the margins of the view and the bar around them.
            buttons = bar->lastButton()->mapTo(&page, QPoint(bar->lastButton()->width(), 0)).x() +
                      (page.width() - bar->mapTo(&page, QPoint(bar->width(), 0)).x()) +
                      bar->firstButton()->mapTo(bar, QPoint(0, 0)).x();
        }
        if (width - step < buttons)
            QVERIFY(vexotest::saveScreenshot(&page, QStringLiteral("task_manager_narrowest_footer_") + suffix));
    }
    QCoreApplication::removeTranslator(&translator);
}

// Start and Pause, enabled, are drawn in clear colours; disabled, in grey:
// told apart at a glance, in the pictures and on the tool bar.
void TransferWindowTest::startAndPauseDifferEnabledFromDisabled()
{
    for (const char* name : {"bt_q_play", "bt_q_pause"}) {
        const QImage enabled = getGlobalImage(name, ImageManager::IT_NORMAL).toImage();
        const QImage disabled = getGlobalImage(name, ImageManager::IT_DISABLE).toImage();
        QVERIFY2(colouredPixels(enabled) > enabled.width() * enabled.height() / 8, name);
        QCOMPARE(colouredPixels(disabled), 0);
    }
    addTasks(1, 7, C_PULL);
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    VexoIconButton* start = page.topToolBar()->actionBar()->button(ActionBar::BA_START);
    start->setEnabled(false);
    const int grey = colouredPixels(start->grab().toImage());
    start->setEnabled(true);
    const int coloured = colouredPixels(start->grab().toImage());
    vexotest::saveScreenshot(&page, QStringLiteral("task_manager_start_enabled"));
    QCOMPARE(grey, 0);
    QVERIFY(coloured > 20);
}

void TransferWindowTest::givenUpRowInEveryLanguage_data()
{
    footerFitsEveryLanguage_data();
}

// A given-up task and one only cut off fail with the same error; the
// given-up row adds, in the language's own words, that the engine stopped
// retrying and that starting the task tries again. The rows elide, the tips
// hold the whole sentence, in both views, at 100 % and 150 %.
void TransferWindowTest::givenUpRowInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(double, scale);
    QTranslator translator;
    QVERIFY(useLanguageAtScale(translator, language, scale));
    addGivenUpAndCutOff(7);
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(transfertest::reload(*page.simpleQueue()));

    const QString cut_off = ProgressStatusWidget::getErrorString(ProjectVardo::ERR_CONNECTION_LOST);
    const QString added = StrTable::LoadStr(StrTable::status_given_up).remove(QStringLiteral("%1")).trimmed();
    QVERIFY(!added.isEmpty());
    if (language != QLatin1String("enu"))
        QVERIFY2(added != QLatin1String("Retries stopped. Start the transfer to try again."), "not translated");
    const QString given_up = simpleStatus(page, 0) ? simpleStatus(page, 0)->message() : QString();
    QVERIFY2(given_up.startsWith(cut_off) && given_up.endsWith(added), qPrintable(given_up));
    checkStatusCell(simpleStatus(page, 0), given_up, added.left(6));
    checkStatusCell(simpleStatus(page, 1), cut_off);
    const bool shown =
        language == QLatin1String("enu") || language == QLatin1String("deu") || language == QLatin1String("rus");
    const QString suffix = QStringLiteral("%1_%2").arg(language).arg(scale * 100);
    if (shown) {
        vexotest::saveScreenshot(&page, QStringLiteral("task_manager_given_up_") + suffix);
        // The tip of the given-up row, as the pointer resting on it shows it.
        QLabel* label = simpleStatus(page, 0)->statusLabel();
        QToolTip::showText(label->mapToGlobal(label->rect().center()), label->toolTip(), label);
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = widget;
        QVERIFY2(tip, "no tool tip shown");
        vexotest::saveScreenshot(tip, QStringLiteral("task_manager_given_up_tip_") + suffix);
        QToolTip::hideText();
    }

    QTest::mouseClick(page.topToolBar()->windowButton(), Qt::LeftButton);
    QVERIFY(page.topToolBar()->isFullMode());
    QVERIFY(transfertest::reload(*page.fullQueue()));
    checkStatusCell(fullStatus(page, 0), given_up, added.left(6));
    checkStatusCell(fullStatus(page, 1), cut_off);
    if (shown) {
        QTRY_VERIFY(page.fullQueue()->pagingBar()->footerLabels().value(0) &&
                    page.fullQueue()->pagingBar()->footerLabels()[0]->isVisible());
        vexotest::saveScreenshot(&page, QStringLiteral("task_manager_full_given_up_") + suffix);
    }
    QCoreApplication::removeTranslator(&translator);
}

// The given-up task stays failed when its server comes back, while the one
// only cut off resumes; Start is offered for it, and once the engine took
// the start the row no longer says it gave up, and the task comes back
// with its server like any other.
void TransferWindowTest::givenUpRowSaysSoUntilStarted()
{
    TransferService* engine = ClientCoreManager::getTransferService();
    QCOMPARE(engine->init(TRANSFER_SIDE_CLIENT, 0), 0);
    QCOMPARE(engine->startService(), 0);
    struct StopEngine {
        ~StopEngine() { ClientCoreManager::getTransferService()->stopService(); }
    } stop_engine;

    const uint64_t peer = 7;
    const LostPair tasks = addGivenUpAndCutOff(peer);
    QVERIFY(stored(tasks.given_up).given_up);
    QCOMPARE(stored(tasks.cut_off).error, stored(tasks.given_up).error);
    QueuePage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(transfertest::reload(*page.simpleQueue()));
    const QString lost = QStringLiteral("Failed: Disconnected from the server. Please login again.");
    const QString given_up = lost + QStringLiteral(" Retries stopped. Start the transfer to try again.");
    checkStatusCell(simpleStatus(page, 0), given_up, QStringLiteral("Retries stopped."));
    checkStatusCell(simpleStatus(page, 1), lost);

    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    store->resumeAllInfoByPeerId(peer);
    QVERIFY(transfertest::reload(*page.simpleQueue()));
    QCOMPARE(simpleStatus(page, 1)->message(), StrTable::LoadStr(StrTable::status_waiting));
    checkStatusCell(simpleStatus(page, 0), given_up, QStringLiteral("Retries stopped."));

    VexoIconButton* start = page.topToolBar()->actionBar()->button(ActionBar::BA_START);
    page.simpleQueue()->listWidget()->item(0)->setSelected(true);
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    // Without a connection to its server the engine leaves the task failed
    // as one cut off: no longer given up, it comes back with the server.
    QTRY_COMPARE_WITH_TIMEOUT(stored(tasks.given_up).user_action, ResumeInfo::UA_NONE, 10000);
    QVERIFY(!stored(tasks.given_up).given_up);
    QTRY_COMPARE_WITH_TIMEOUT(simpleStatus(page, 0)->message(), lost, 5000);  // the window's next refresh
    checkStatusCell(simpleStatus(page, 0), lost);
    store->resumeAllInfoByPeerId(peer);
    QVERIFY(transfertest::reload(*page.simpleQueue()));
    QCOMPARE(stored(tasks.given_up).local_state, ResumeInfo::RI_WAITING);
    QCOMPARE(simpleStatus(page, 0)->message(), StrTable::LoadStr(StrTable::status_waiting));
}

QTEST_MAIN(TransferWindowTest)
#include "transfer_window_test.moc"
