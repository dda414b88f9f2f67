// The program's windows in a translated language, on the screens users
// have: 1366x768 at 100 %, 125 % and 150 %, 1400x900 at 150 % and 2560x1440
// at 200 %. Each run stores the language in the settings and starts the
// program as a user does (start-up installs the translation) on a virtual
// X server of that size, logs in to the test file server and opens the
// login window, the main window on the server, the Task Manager with a
// download running and paused (simple and full views), the Log window
// (event log, then transfer log), both filter menus, the settings window
// with its connection and language pages and the about box. Every picture
// lands in build/test-artifacts/languages/. A run fails where a window is larger
// than the screen's available area or opens outside it, where a control
// lies outside its window, and where a text does not fit its widget (a
// label, a button, a field's placeholder, any of a drop-down's choices, a
// column header).
// Each language and screen runs the program in a child process of its
// own, as both are fixed for a run.
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QStyleOptionButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "about-window.h"
#include "action-bar.h"
#include "central-widget.h"
#include "connection-widget.h"
#include "client-core-manager.h"
#include "full-queue.h"
#include "global-setting-page.h"
#include "kavelin/transfer-service.h"
#include "language-setting-page.h"
#include "log-page.h"
#include "login-widget.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "misc-log-widget.h"
#include "program_script.h"
#include "progress-status-widget.h"
#include "queue-page.h"
#include "session_support.h"
#include "sheet_responder.h"
#include "simple-queue.h"
#include "site-detail-widget.h"
#include "site-info-manager.h"
#include "site-table-cells.h"
#include "site-table-widget.h"
#include "site-widget.h"
#include "startup-main.h"
#include "str_table.h"
#include "support/site_rows.h"
#include "support/wait_until.h"
#include "system-db.h"
#include "task-entry.h"
#include "support/temp_dir.h"
#include "top-tool-bar.h"
#include "transfer-log-widget.h"
#include "transfer-button.h"
#include "vexo_button.h"
#include "vexo_check_box.h"
#include "vexo_combo_box.h"
#include "vexo_empty_note.h"
#include "vexo_filter_bar.h"
#include "vexo_icon_button.h"
#include "vexo_message_sheet.h"
#include "vexo_table_widget.h"
#include "wizard-title-widget.h"
#include "support/site_table_probe.h"

namespace {

using session::typeInto;
using session::visibleWindow;

int g_argc = 0;
char** g_argv = nullptr;
std::string g_self;

// The margin of each step's wait is for loaded machines; a sanitizer build
// is that much slower again.
const int kWaitMs = qm_test::scaledMs(30000);

// ---- the child: one language at one scale ---------------------------------

QString g_prefix;  // "<language>_<scale>"
int g_failures = 0;

void fail(const QString& what)
{
    ++g_failures;
    std::printf("FAIL=%s\n", qUtf8Printable(what));
    std::fflush(stdout);
}

// The widest line of a plain text.
int textWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The texts of `window` that do not fit the room their widget gives them.
// Labels that wrap or hold markup lay themselves out and are left alone.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    auto report = [&](QWidget* widget, const QString& text, int need, int room) {
        cut << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(widget->metaObject()->className(), text).arg(need).arg(room);
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = label->text();
            if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
                continue;
            const int room = label->contentsRect().width() - 2 * label->margin() - qMax(label->indent(), 0);
            const int need = textWidth(label->fontMetrics(), text);
            if (need > room)
                report(label, text, need, room);
            // Each line needs the font's height, or its letters are cut.
            const int lines = text.count(QLatin1Char('\n')) + 1;
            const int height_room = label->contentsRect().height() - 2 * label->margin();
            const int height_need = lines * label->fontMetrics().height();
            if (height_need > height_room)
                cut << QStringLiteral("%1 \"%2\" needs %3 px of height, has %4")
                           .arg(label->metaObject()->className(), text).arg(height_need).arg(height_room);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            if (!check->text().isEmpty() && check->sizeHint().width() > check->width())
                report(check, check->text(), check->sizeHint().width(), check->width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const QString text = button->text();
            if (text.isEmpty())
                continue;
            const int need = textWidth(button->fontMetrics(), text) + button->iconSize().width() * !button->icon().isNull();
            // A push button's style sheet pads its text: the room is what the
            // style leaves inside border and padding, not the contents rect.
            int room = button->contentsRect().width();
            if (qobject_cast<QPushButton*>(button)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = text;
                option.icon = button->icon();
                option.iconSize = button->iconSize();
                room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            }
            if (need > room)
                report(button, text, need, room);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const QString hint = edit->placeholderText();
            if (hint.isEmpty() || !edit->text().isEmpty())
                continue;
            const QMargins margins = edit->textMargins();
            const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
            const int need = edit->fontMetrics().horizontalAdvance(hint);
            if (need > room)
                report(edit, hint, need, room);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (combo->isEditable())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            // Every choice, not only the one shown: once picked, each is
            // what the field shows.
            QStringList choices;
            for (int i = 0; i < combo->count(); ++i)
                choices << combo->itemText(i);
            if (!choices.contains(combo->currentText()))
                choices << combo->currentText();
            for (const QString& choice : choices) {
                const int need = combo->fontMetrics().horizontalAdvance(choice);
                if (!choice.isEmpty() && need > field.width())
                    report(combo, choice, need, field.width());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                    continue;
                const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
                const int need = header->fontMetrics().horizontalAdvance(text);
                const int room = header->sectionSize(section) - margin;
                if (!text.isEmpty() && need > room)
                    report(header, text, need, room);
            }
        }
    }
    return cut;
}

QString widgetText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->placeholderText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    return QString();
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// The controls of `window` a user cannot make out: a drop-down drawn
// without its arrow (it looks like a text field), and a button that shows
// only a picture and says nothing when hovered.
QStringList unexplained(QWidget* window)
{
    QStringList found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.subControls = QStyle::SC_All;
            option.editable = combo->isEditable();
            const QRect arrow =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
            const QImage picture = combo->grab().toImage();
            const qreal ratio = picture.devicePixelRatio();
            int ink = 0;
            for (int y = int(arrow.top() * ratio); y < int((arrow.bottom() + 1) * ratio); ++y)
                for (int x = int(arrow.left() * ratio); x < int((arrow.right() + 1) * ratio); ++x)
                    if (picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 180)
                        ++ink;
            if (ink < 4)
                found << QStringLiteral("the drop-down \"%1\" shows no arrow (%2 dark pixels in %3)")
                             .arg(combo->currentText())
                             .arg(ink)
                             .arg(rectText(arrow));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (qobject_cast<QCheckBox*>(button) || !button->text().trimmed().isEmpty())
                continue;
            // A button that holds a label of its own (a site's tab) says what it is.
            bool labelled = false;
            for (QLabel* label : button->findChildren<QLabel*>())
                labelled = labelled || (label->isVisibleTo(button) && !label->text().isEmpty());
            if (labelled)
                continue;
            if (button->toolTip().trimmed().isEmpty())
                found << QStringLiteral("the picture button %1 (%2, at %3) has no tip")
                             .arg(button->objectName().isEmpty() ? QString::fromLatin1(button->metaObject()->className())
                                                                 : button->objectName(),
                                  QString::fromLatin1(button->parentWidget()->metaObject()->className()),
                                  rectText(QRect(button->mapTo(window, QPoint(0, 0)), button->size())));
        }
    }
    return found;
}

// What of `window` a user cannot reach: the window (or menu) beyond the
// screen's available area, and the
// controls beyond the window's edges (a control cut by the edge of a
// scrolled area counts as inside: the user scrolls to it).
QStringList outOfPlace(QWidget* window)
{
    QStringList out;
    QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    if (!available.contains(window->frameGeometry()))
        out << QStringLiteral("the window (%1) is not within the screen's available area (%2)")
                   .arg(rectText(window->frameGeometry()), rectText(available));
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget) &&
            !qobject_cast<QComboBox*>(widget) && !qobject_cast<QLabel*>(widget))
            continue;
        // The part of the widget its parents let show, up to the window.
        bool scrolled = false;
        QRect shown = widget->rect();
        for (QWidget* at = widget; at != window && !scrolled; at = at->parentWidget()) {
            QWidget* up = at->parentWidget();
            scrolled = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
            shown = shown.translated(at->pos()) & up->rect();
        }
        if (scrolled)
            continue;
        const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (shown != place)
            out << QStringLiteral("%1 \"%2\" (%3) shows only %4 in its window (%5)")
                       .arg(widget->metaObject()->className(),
                            widget->objectName().isEmpty() ? widgetText(widget) : widget->objectName(),
                            rectText(place), rectText(shown), rectText(window->rect()));
    }
    return out;
}

// A picture of the window that holds `widget`, then the checks of its
// place and its texts.
void shoot(QWidget* widget, const QString& name)
{
    QWidget* window = widget->window();
    const QString folder = QStringLiteral(QM_TEST_ARTIFACTS_DIR "/languages");
    QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/%2_%3.png").arg(folder, g_prefix, name);
    const QImage picture = window->grab().toImage();
    if (!picture.save(path)) {
        fail(QStringLiteral("cannot save ") + path);
        return;
    }
    std::printf("SHOT=%s\n", qUtf8Printable(path));
    std::fflush(stdout);
    for (const QString& cut : cutTexts(window))
        fail(name + QStringLiteral(": ") + cut);
    for (const QString& out : outOfPlace(window))
        fail(name + QStringLiteral(": ") + out);
    for (const QString& control : unexplained(window))
        fail(name + QStringLiteral(": ") + control);
}

using qm_test::openRow;
using qm_test::rowCentre;
using qm_test::rowNamed;

// Slows the site's downloads so that the Task Manager shows one running.
bool limitSite(uint64_t peer_id, uint64_t kbps)
{
    SiteTableProbe::update(peer_id, [kbps](SiteInfo& info) {
        info.max_download = kbps;
        info.max_upload = kbps;
    });
    SiteInfo info;
    return SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer_id, info) &&
           ClientCoreManager::getTransferService()->setPeer(peer_id, info.concurrent, kbps, kbps, 0, 0, info.encrypted,
                                                            info.compressed,
                                                            info.ssl_signature.toUtf8().constData()) == 0;
}

// Fails the run with `what` when `done` does not come true in time.
bool waitFor(const std::function<bool()>& done, const char* what)
{
    if (QTest::qWaitFor(done, kWaitMs))
        return true;
    fail(QString::fromLatin1(what));
    return false;
}

// The filter menu of a filter bar, opened as a click on its button opens it.
bool shootMenu(VexoFilterBar* bar, const QString& name)
{
    QTest::mouseClick(bar->menuButton(), Qt::LeftButton);
    QMenu* menu = bar->menu();
    if (!waitFor([&] { return menu && menu->isVisible(); }, "no filter menu"))
        return false;
    shoot(menu, name);
    menu->hide();
    return true;
}

void script(const QString& address)
{
    // Every sheet is agreed to: the untrusted certificate, the closing.
    installSheetResponder([](const SheetRequest& request) {
        return request.type == VexoMessageSheet::Processing || request.type == VexoMessageSheet::ProcessingWithAnimation
                   ? 0
                   : int(QMessageBox::Ok);
    });
    LoginWidget* login = visibleWindow<LoginWidget>();
    // The translation is in place: the window's button is not the English
    // one (but in English).
    const bool english = g_prefix.startsWith(QLatin1String("enu_"));
    if (login->connectButton()->text() != StrTable::LoadStr(StrTable::button_connect) ||
        (login->connectButton()->text() == QLatin1String("Connect")) != english)
        fail(QStringLiteral("the login window is not translated: ") + login->connectButton()->text());
    shoot(login, QStringLiteral("login_empty"));
    // The header's blue band lies under both its lines, over the whole
    // width: blue below the subtitle's letters and at the right edge.
    {
        const QImage picture = login->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        QLabel* subtitle = login->header()->descriptionLabel();
        const QRect line(subtitle->mapTo(login, QPoint(0, 0)), subtitle->size());
        const QRect header(login->header()->mapTo(login, QPoint(0, 0)), login->header()->size());
        for (const QPoint& at : {QPoint(line.left() + 1, line.bottom()), QPoint(line.right(), line.bottom()),
                                 QPoint(header.right() - 1, header.bottom() - 1),
                                 QPoint(header.right() - 1, line.bottom())}) {
            const QColor colour = picture.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
            if (colour.blue() - colour.red() < 60)
                fail(QStringLiteral("login_empty: the header's band is %1 at %2,%3, under the subtitle or its edge")
                         .arg(colour.name()).arg(at.x()).arg(at.y()));
        }
    }
    typeInto(login->form()->addressBox()->lineEdit(), address);
    typeInto(login->form()->usernameEdit(), QStringLiteral("alice"));
    typeInto(login->form()->passwordEdit(), QStringLiteral("secret"));
    shoot(login, QStringLiteral("login"));
    QTest::mouseClick(login->connectButton(), Qt::LeftButton);

    MainWindow* main = nullptr;
    if (!waitFor([&] { return (main = visibleWindow<MainWindow>()) != nullptr; }, "no main window"))
        return;
    CentralWidget* central = main->centralWidgetOfSites();
    SiteWidget* pane = central->tabPages().at(0).page;
    SiteTableWidget* table = pane->detail()->tableView();
    if (!waitFor([&] { return table->rowCount() == 2; }, "the server's top level never listed"))
        return;
    shoot(main, QStringLiteral("main_top"));
    openRow(table, 0);
    if (!waitFor([&] { return rowNamed(table, QStringLiteral("docs")) >= 0; }, "no share"))
        return;
    openRow(table, rowNamed(table, QStringLiteral("docs")));
    if (!waitFor([&] { return rowNamed(table, QStringLiteral("slow.bin")) >= 0; }, "the share never listed"))
        return;
    shoot(main, QStringLiteral("main_share"));
    // Sizes are written as the language writes numbers: 70,042 bytes are
    // 68.4 KB in English and Japanese, 68,4 KB where a comma marks decimals.
    {
        static const QSet<QString> decimal_comma = {"deu", "fra", "esn", "ita", "nld", "plk", "csy", "rus"};
        const QString language = g_prefix.section(QLatin1Char('_'), 0, 0);
        const QString wanted = decimal_comma.contains(language) ? QStringLiteral("68,4 KB") : QStringLiteral("68.4 KB");
        const int row = rowNamed(table, QStringLiteral("photo.jpg"));
        SiteTableItemWidget* cell = row >= 0 ? table->textCell(row, COL_SIZE) : nullptr;
        if (!cell || cell->text() != wanted)
            fail(QStringLiteral("main_share: photo.jpg's size reads \"%1\", not \"%2\"")
                     .arg(cell ? cell->text() : QStringLiteral("(no cell)"), wanted));
    }
    if (!shootMenu(pane->filterBar(), QStringLiteral("main_filter")))
        return;
    // An empty folder says that it is empty.
    openRow(table, rowNamed(table, QStringLiteral("Projects")));
    if (!waitFor([&] { return pane->detail()->tableNote()->isVisible(); }, "the empty folder says nothing"))
        return;
    shoot(main, QStringLiteral("main_empty"));
    QTest::keyClick(main, Qt::Key_Backspace);
    if (!waitFor([&] { return rowNamed(table, QStringLiteral("slow.bin")) >= 0; }, "Backspace did not go back"))
        return;

    // A slowed download to the default folder keeps a task in the Task Manager.
    if (!limitSite(pane->peerId(), 64))
        fail(QStringLiteral("cannot slow the site"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, rowNamed(table, QStringLiteral("slow.bin"))));
    QTest::keyClick(main, Qt::Key_F4);
    if (!waitFor([&] { return central->transferButton()->isEnabled(); }, "no transfer"))
        return;
    QTest::mouseClick(central->transferButton(), Qt::LeftButton);
    QueuePage* queue = central->queuePage();
    if (!waitFor([&] { return queue && queue->isVisible() && !queue->simpleQueue()->tasks().empty(); },
                 "the Task Manager shows no task"))
        return;
    shoot(queue, QStringLiteral("task_manager"));
    // Paused, the task shows its state in words, and beside them its bar
    // as far as it got.
    queue->simpleQueue()->listWidget()->item(0)->setSelected(true);
    QTest::mouseClick(queue->topToolBar()->actionBar()->button(ActionBar::BA_PAUSE), Qt::LeftButton);
    const QString paused = StrTable::LoadStr(StrTable::status_paused);
    if (!waitFor(
            [&] {
                TaskEntry* entry = queue->simpleQueue()->entryAt(0);
                if (!entry || queue->simpleQueue()->tasks().empty())
                    return false;
                ProgressStatusWidget* status = entry->progressStatus();
                if (queue->simpleQueue()->tasks().front().progress() == 0)
                    return status->statusLabel()->isVisible() && status->statusLabel()->text() == paused;
                return status->progressBar()->isVisible() && status->progressBar()->value() > 0 &&
                       status->barNote()->isVisible() && status->barNote()->text() == paused;
            },
            "the task never showed paused with its progress"))
        return;
    shoot(queue, QStringLiteral("task_manager_paused"));
    QTest::mouseClick(queue->topToolBar()->windowButton(), Qt::LeftButton);
    if (!waitFor([&] { return queue->topToolBar()->isFullMode(); }, "no full view"))
        return;
    if (!waitFor([&] { return !queue->fullQueue()->tasks().empty(); }, "the full view shows no task"))
        return;
    shoot(queue, QStringLiteral("task_manager_full"));
    queue->close();

    QTest::mouseClick(central->logButton(), Qt::LeftButton);
    LogPage* log = central->logPage();
    if (!waitFor([&] { return log && log->isVisible(); }, "no Log window"))
        return;
    if (!waitFor([&] { return log->miscLogWidget()->table()->getTable()->rowCount() > 0; }, "the log is empty"))
        return;
    shoot(log, QStringLiteral("log"));
    // The transfer log, chosen in the view selector as a user chooses it.
    {
        QComboBox* selector = log->viewSelector();
        if (selector->count() < 2) {
            fail(QStringLiteral("log: no view selector with the transfer log"));
            return;
        }
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Down);
        if (!waitFor([&] { return log->transferLogWidget()->isVisible(); }, "the transfer log never showed"))
            return;
        shoot(log, QStringLiteral("log_transfer"));
        QTest::keyClick(selector, Qt::Key_Up);
        if (!waitFor([&] { return log->miscLogWidget()->isVisible(); }, "the event log never came back"))
            return;
    }
    if (!shootMenu(log->filterBar(), QStringLiteral("log_filter")))
        return;
    log->close();

    central->settingButton()->click();
    GlobalSettingPage* settings = central->settingPage();
    if (!waitFor([&] { return settings && settings->isVisible(); }, "no settings window"))
        return;
    shoot(settings, QStringLiteral("settings"));
    // The language setting hides behind a picture: resting the mouse on it
    // says what it is, in the language.
    QApplication::setActiveWindow(settings);
    QTest::mouseMove(settings->settingButton(), QPoint(2, 2));
    QTest::mouseMove(settings->settingButton());
    if (!waitFor(
            [&] {
                return QToolTip::isVisible() && QToolTip::text() == StrTable::LoadStr(StrTable::setting_language_title);
            },
            "the language button shows no tip when the mouse rests on it"))
        return;
    settings->settingButton()->click();
    LanguageSettingPage* language = settings->languagePage();
    if (!waitFor([&] { return language && language->isVisible(); }, "no language page"))
        return;
    shoot(language, QStringLiteral("settings_language"));
    language->close();
    settings->close();

    emit central->sigShowAboutWindow();
    AboutWindow* about = nullptr;
    if (!waitFor([&] { return (about = visibleWindow<AboutWindow>()) != nullptr; }, "no about box"))
        return;
    shoot(about, QStringLiteral("about"));
    about->close();
}

// --child=<language>: the language stored as the settings window stores it,
// then the program started; the address of the server in QM_SHOTS_ADDRESS.
int childRun(const QString& language)
{
    const char* data = std::getenv("QUILLMAR_DATA_DIR");
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    g_prefix = language + QLatin1Char('_') + QString::fromLocal8Bit(std::getenv("QM_SHOTS_SCREEN")) + QLatin1Char('_') +
               QString::number(qRound((scale ? std::atof(scale) : 1.0) * 100));
    if (!data || SystemDB::initialize(ustring(std::string(data) + "/sys-db.sqlite")) != 0 ||
        SystemDB::setConfig(ustring("language"), ustring(language.toStdString())) != 0) {
        std::printf("FAIL=cannot store the language\n");
        return 1;
    }
    SystemDB::destroy();
    const QString address = QString::fromLocal8Bit(std::getenv("QM_SHOTS_ADDRESS"));
    session::runWhenLoginShown([address] { script(address); });
    const int result = qMain(g_argc, g_argv, [] { return new MainClientWindows; });
    std::printf("RESULT=%d\nFAILURES=%d\n", result, g_failures);
    return result == 0 && g_failures == 0 ? 0 : 1;
}

// ---- the parent -------------------------------------------------------------

struct Run {
    const char* language;
    const char* screen;  // the virtual X server's size
    const char* scale;
};

void PrintTo(const Run& run, std::ostream* out)
{
    *out << run.language << " on " << run.screen << " at " << run.scale;
}

class LanguageScreens : public ::testing::TestWithParam<Run> {};

TEST_P(LanguageScreens, WindowsShowTheTranslationWithEveryTextInItsWidget)
{
    session::UserFolders user;
    user.exportEnvironment();
    session::Server server;
    ASSERT_TRUE(server.start()) << "no free port pair";
    std::string slow(size_t(1) << 20, 'x');
    ASSERT_TRUE(qm_test::writeFile(server.shareFolder() + "/slow.bin", slow));
    ASSERT_TRUE(qm_test::writeFile(server.shareFolder() + "/report-2026.txt", "numbers\n"));
    ASSERT_TRUE(qm_test::writeFile(server.shareFolder() + "/photo.jpg", std::string(70042, 'p')));
    std::filesystem::create_directories(server.shareFolder() + "/Projects");
    setenv("QM_SHOTS_ADDRESS", server.address().c_str(), 1);
    setenv("QT_SCALE_FACTOR", GetParam().scale, 1);
    setenv("QM_SHOTS_SCREEN", GetParam().screen, 1);

    // The screen's size is the X server's: each run has one of its own.
#ifdef QM_XVFB_RUN
    const std::string command = std::string(QM_XVFB_RUN) + " -a -s '-screen 0 " + GetParam().screen + "x24' '" +
                                g_self + "' --child=" + GetParam().language + " 2>&1";
#else
    GTEST_SKIP() << "no xvfb-run: the screen sizes need a virtual X server of each size";
    const std::string command;
#endif
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QM_SHOTS_SCREEN");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    // Each picture on disk shows a window with something drawn in it: texts
    // and frames give many colours, an empty surface one or two.
    int shots = 0;
    for (size_t at = output.find("SHOT="); at != std::string::npos; at = output.find("SHOT=", at + 1)) {
        const std::string path = output.substr(at + 5, output.find('\n', at) - at - 5);
        const QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << path;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << path;
        ++shots;
    }
    EXPECT_EQ(shots, 15) << output;
}

// The screens of the laptops and monitors users have, at their usual scales.
#define QM_SCREENS(language)                                                                              \
    Run{language, "1366x768", "1"}, Run{language, "1366x768", "1.25"}, Run{language, "1366x768", "1.5"}, \
        Run{language, "1400x900", "1.5"}, Run{language, "2560x1440", "2"}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageScreens,
                         ::testing::Values(QM_SCREENS("deu"), QM_SCREENS("jpn"), QM_SCREENS("rus"),
                                           QM_SCREENS("enu"), QM_SCREENS("fra"), QM_SCREENS("esn"),
                                           QM_SCREENS("ita"), QM_SCREENS("nld"), QM_SCREENS("plk"),
                                           QM_SCREENS("csy")),
                         [](const ::testing::TestParamInfo<Run>& info) {
                             std::string name = std::string(info.param.language) + "_" + info.param.screen + "_" +
                                                std::to_string(int(std::atof(info.param.scale) * 100 + 0.5));
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace

int main(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    g_self = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--child=", 0) == 0)
            return childRun(QString::fromStdString(arg.substr(8)));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
