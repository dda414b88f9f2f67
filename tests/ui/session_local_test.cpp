// A user's session with the computer's own disks: qMain runs in this process
// on fresh folders (the home folder among them) against the test file
// server, and a script drives the real windows as a user does: My Computer,
// the home folder, a file selected by a click and seen selected, copied with
// Ctrl+C and pasted into a server folder with Ctrl+V, and a server file
// pasted back. A picture at each step goes to build/test-artifacts/session-local/.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "central-widget.h"
#include "connection-widget.h"
#include "global-connecter.h"
#include "login-widget.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "pixel_colours.h"
#include "program_script.h"
#include "session_support.h"
#include "sheet_responder.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-data.h"
#include "site-filter-menu.h"
#include "site-detail-widget.h"
#include "site-list-widget.h"
#include "site-table-cells.h"
#include "site-table-widget.h"
#include "site-tree-widget.h"
#include "site-widget.h"
#include "startup-main.h"
#include "str_table.h"
#include "system-db.h"
#include "user-action-cache.h"
#include "support/digest.h"
#include "support/site_rows.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "vexo_button.h"
#include "vexo_filter_bar.h"
#include "vexo_combo_box.h"
#include "vexo_icon_button.h"
#include "vexo-line-editor.h"
#include "vexo_line_edit.h"
#include "vexo_message_sheet.h"

namespace {

using session::answerCloseQuestion;
using session::typeInto;
using session::visibleWindow;

namespace fs = std::filesystem;

int g_argc = 0;
char** g_argv = nullptr;
std::string g_self;

// Each step needs well under a second; the margin is for loaded machines.
const int kWaitMs = qm_test::scaledMs(10000);

void screenshot(QWidget* widget, const QString& name)
{
    session::savePicture(widget, QStringLiteral(QM_TEST_ARTIFACTS_DIR "/session-local"), name);
}

int runProgram(std::function<void()> script)
{
    return session::runProgram(g_argc, g_argv, std::move(script));
}

using qm_test::openRow;
using qm_test::rowNamed;

QPoint rowPoint(SiteTableWidget* table, int row)
{
    // Inside the name cell, right of the icon, so the click lands on the row.
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->mapTo(table->window(), rect.center());
}

void clickRow(SiteTableWidget* table, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(table->window()->windowHandle(), button, {}, rowPoint(table, row));
}


// Waits until the pane shows `id_path` with its rows drawn.
bool showing(SiteWidget* pane, const QString& id_path, const QString& row_name)
{
    SiteTableWidget* table = pane->detail()->tableView();
    return QTest::qWaitFor(
        [&] {
            return pane->data()->m_current_path.toIdPath() == id_path && !table->isDrawing() && rowNamed(table, row_name) >= 0;
        },
        kWaitMs);
}

// The row's background in the details view as the screen shows it, in
// device pixels (the grab follows the display's scale).
QRgb rowBackground(SiteTableWidget* table, int row)
{
    const QPixmap picture = table->viewport()->grab();
    const qreal ratio = picture.devicePixelRatio();
    QRect rect = table->visualRect(table->model()->index(row, 0));
    rect.setRight(table->viewport()->width() - 1);
    const QRect device(QPoint(int(rect.left() * ratio), int(rect.top() * ratio)),
                       QPoint(int((rect.right() + 1) * ratio) - 1, int((rect.bottom() + 1) * ratio) - 1));
    return uitest::mostCommonColour(picture.toImage(), device);
}

QRgb tileBackground(SiteListWidget* list, int row)
{
    const QPixmap picture = list->viewport()->grab();
    const qreal ratio = picture.devicePixelRatio();
    const QRect rect = list->visualItemRect(list->item(row));
    const QRect device(QPoint(int(rect.left() * ratio), int(rect.top() * ratio)),
                       QPoint(int((rect.right() + 1) * ratio) - 1, int((rect.bottom() + 1) * ratio) - 1));
    return uitest::mostCommonColour(picture.toImage(), device);
}

std::string hex(QRgb colour) { return QColor(colour).name().toStdString(); }

// The language of the removal session: the child run's, "enu" by default.
QString sessionLanguage()
{
    const QString language = qEnvironmentVariable("QM_SESSION_LANGUAGE");
    return language.isEmpty() ? QStringLiteral("enu") : language;
}

void shot(QWidget* widget, const QString& name)
{
    static int count = 0;
    const QString folder = QStringLiteral(QM_TEST_ARTIFACTS_DIR "/session-local-delete");
    QDir().mkpath(folder);
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    const QString run = sessionLanguage() + QLatin1Char('_') + QString::number(qRound((scale > 0 ? scale : 1.0) * 100));
    widget->window()->grab().save(QStringLiteral("%1/%2_%3_%4.png")
                                      .arg(folder, run)
                                      .arg(++count, 2, 10, QLatin1Char('0'))
                                      .arg(name));
}

// What the removal question showed, and how it was answered.
struct RemoveQuestion {
    QString text;
    QString ok_text;
    int default_button = 0;
};

}  // namespace

TEST(SessionLocal, MyComputerBrowsedSelectionSeenAndFilesCopiedBothWaysByCopyAndPaste)
{
    session::UserFolders user;
    user.exportEnvironment();
    const std::string home = user.root() + "/home";
    fs::create_directories(home + "/Documents");
    const std::string report = std::string(300000, 'r') + "end of report";
    ASSERT_TRUE(qm_test::writeFile(home + "/Documents/report.txt", report));
    ASSERT_TRUE(qm_test::writeFile(home + "/Documents/notes.txt", "notes"));
    ASSERT_TRUE(qm_test::writeFile(home + "/Documents/plan.txt", "plan"));
    // Names that show the icon view's two lines and a font for every script.
    ASSERT_TRUE(qm_test::writeFile(home + "/Documents/Quarterly report for the board 2026.pdf", "pdf"));
    fs::create_directories(home + "/Documents/\xc3\x9c" "bersicht \xe5\x90\x8d\xe5\x89\x8d");
    session::Server server;
    ASSERT_TRUE(server.start()) << "no free port pair";
    const std::string welcome = "welcome from the server\n";
    ASSERT_TRUE(qm_test::writeFile(server.shareFolder() + "/Welcome.txt", welcome));

    // A local name a server cannot take: "\\" is a letter here, a separator there.
    const std::string odd = user.local() + "/a\\b:c*?<>|.txt";
    ASSERT_TRUE(qm_test::writeFile(odd, "odd"));

    bool script_done = false;
    QStringList sheets;
    const int result = runProgram([&] {
        installSheetResponder([&sheets](const SheetRequest& request) {
            if (request.type == VexoMessageSheet::Processing ||
                request.type == VexoMessageSheet::ProcessingWithAnimation)
                return 0;
            sheets << request.text;
            return int(QMessageBox::Ok);  // the certificate question: "Proceed anyway"
        });
        LoginWidget* login = visibleWindow<LoginWidget>();
        typeInto(login->form()->addressBox()->lineEdit(), QString::fromStdString(server.address()));
        typeInto(login->form()->usernameEdit(), QStringLiteral("alice"));
        typeInto(login->form()->passwordEdit(), QStringLiteral("secret"));
        QTest::mouseClick(login->connectButton(), Qt::LeftButton);

        MainWindow* main = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (main = visibleWindow<MainWindow>()) != nullptr; }, kWaitMs));
        CentralWidget* central = main->centralWidgetOfSites();
        ASSERT_EQ(central->tabPages().size(), 1);
        SiteWidget* pane = central->tabPages().at(0).page;
        SiteTableWidget* table = pane->detail()->tableView();
        const QString peer = QString::number(pane->peerId());

        // 1. The pane's top level: the server, then My Computer ("0").
        ASSERT_TRUE(showing(pane, QString(), QStringLiteral("0")));
        screenshot(main, "top_level");

        // 2. My Computer: the root and the home folder, each by its path.
        openRow(table, rowNamed(table, QStringLiteral("0")));
        const QString home_name = QString::fromStdString(home);
        const bool computer_shown = showing(pane, QStringLiteral("0:"), home_name);
        screenshot(main, "my_computer");
        ASSERT_TRUE(computer_shown) << table->rowCount() << " rows";
        EXPECT_GE(rowNamed(table, QStringLiteral("/")), 0);

        // 3. The home folder, then Documents in it.
        openRow(table, rowNamed(table, home_name));
        ASSERT_TRUE(showing(pane, "0:" + home_name, QStringLiteral("Documents")));
        openRow(table, rowNamed(table, QStringLiteral("Documents")));
        const QString documents = "0:" + home_name + "/Documents";
        ASSERT_TRUE(showing(pane, documents, QStringLiteral("report.txt")));
        screenshot(main, "home_documents");

        // 4. A click selects report.txt, and the row is drawn selected: its
        // background differs from its neighbours', with the focus in the
        // view and with the focus elsewhere.
        const int selected = rowNamed(table, QStringLiteral("report.txt"));
        const int other = rowNamed(table, QStringLiteral("notes.txt"));
        const QRgb plain = rowBackground(table, selected);
        clickRow(table, selected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->selectionModel()->selectedRows().size() == 1; }, kWaitMs));
        screenshot(main, "report_selected");
        EXPECT_NE(rowBackground(table, selected), rowBackground(table, other))
            << hex(rowBackground(table, selected)) << " against " << hex(rowBackground(table, other));
        EXPECT_NE(rowBackground(table, selected), plain);
        pane->filterBar()->lineEdit()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !table->hasFocus(); }, kWaitMs));
        EXPECT_NE(rowBackground(table, selected), rowBackground(table, other)) << "without focus";
        screenshot(main, "report_selected_unfocused");

        // Ctrl+A selects every row, and every row shows it.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->selectionModel()->selectedRows().size() == 5; }, kWaitMs));
        EXPECT_EQ(rowBackground(table, other), rowBackground(table, selected));
        EXPECT_NE(rowBackground(table, other), plain);
        screenshot(main, "all_selected");

        // A right click on empty space clears the selection: the menu that
        // follows is about the folder.
        const QPoint empty(table->viewport()->width() / 2, table->viewport()->height() - 5);
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, empty);
        QContextMenuEvent menu_event(QContextMenuEvent::Mouse, empty, table->viewport()->mapToGlobal(empty));
        QApplication::sendEvent(table->viewport(), &menu_event);
        EXPECT_TRUE(QApplication::activePopupWidget() != nullptr);
        screenshot(main, "right_click_on_empty_space");
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
        uint64_t selection_peer = 1;
        SiteSelectedInfo selection;
        UserActionCache::getInstance()->getSelectedInfo(selection_peer, selection);
        EXPECT_TRUE(selection.children.isEmpty()) << "Delete would remove what no longer shows selected";
        EXPECT_EQ(rowBackground(table, selected), plain);

        // The icon view shows the selection too.
        clickRow(table, selected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->selectionModel()->selectedRows().size() == 1; }, kWaitMs));
        QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
        SiteListWidget* list = pane->detail()->listView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->count() >= 5; }, kWaitMs));
        list->clearSelection();
        const QRgb tile_plain = tileBackground(list, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->selectedItems().size() == 1; }, kWaitMs));
        screenshot(main, "icon_view_selected");
        EXPECT_NE(tileBackground(list, 0), tile_plain) << hex(tile_plain);
        QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, kWaitMs));

        // An advanced filter leaves its mark on the filter button while it
        // applies: only the files over 100 KB, then everything again.
        QToolButton* filter_button = pane->filterBar()->menuButton();
        const QImage unmarked = filter_button->grab().toImage();
        QTest::mouseClick(filter_button, Qt::LeftButton);
        SiteFilterMenu* filter_menu = pane->filterMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return filter_menu->isVisible(); }, kWaitMs));
        filter_menu->sizeCombo()->setCurrentIndex(3);  // greater than
        QTest::keyClicks(filter_menu->sizeEdit()->getLineEdit(), QStringLiteral("100k"));
        QTest::mouseClick(filter_menu->applyButton(), Qt::LeftButton);
        filter_menu->close();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !table->isDrawing() && rowNamed(table, QStringLiteral("notes.txt")) < 0; }, kWaitMs));
        // The row's cells came from another row's: the longer size shows whole.
        const int filtered = rowNamed(table, QStringLiteral("report.txt"));
        ASSERT_GE(filtered, 0);
        QLabel* size_label = table->textCell(filtered, COL_SIZE)->findChild<QLabel*>();
        ASSERT_TRUE(size_label);
        EXPECT_GE(size_label->width(), size_label->fontMetrics().horizontalAdvance(size_label->text()))
            << size_label->text().toStdString();
        EXPECT_TRUE(pane->filterBar()->isMenuActive());
        EXPECT_NE(filter_button->grab().toImage(), unmarked);
        screenshot(main, "filtered_by_size");
        QTest::mouseClick(filter_button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return filter_menu->isVisible(); }, kWaitMs));
        QTest::mouseClick(filter_menu->resetButton(), Qt::LeftButton);
        filter_menu->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("notes.txt")) >= 0; }, kWaitMs));
        EXPECT_FALSE(pane->filterBar()->isMenuActive());
        EXPECT_EQ(filter_button->grab().toImage(), unmarked);

        // 5. Ctrl+C on report.txt, back to the top, into the share, Ctrl+V.
        clickRow(table, rowNamed(table, QStringLiteral("report.txt")));
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
        // The server's item at the top of the folder tree opens its shares.
        SiteTreeWidget* tree = pane->tree();
        QTreeWidgetItem* site_item = tree->topLevelItem(0);
        ASSERT_TRUE(site_item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(site_item).center());
        ASSERT_TRUE(showing(pane, peer + ":", QStringLiteral("docs")));
        openRow(table, rowNamed(table, QStringLiteral("docs")));
        ASSERT_TRUE(showing(pane, peer + ":docs", QStringLiteral("Welcome.txt")));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, empty);
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        const std::string uploaded = server.shareFolder() + "/report.txt";
        ASSERT_TRUE(QTest::qWaitFor([&] { return qm_test::sha256OfFile(uploaded) == qm_test::sha256Hex(report); },
                                    kWaitMs));
        ASSERT_TRUE(showing(pane, peer + ":docs", QStringLiteral("report.txt")));
        screenshot(main, "uploaded_by_paste");

        // The odd name dropped from a file manager: refused with its reason,
        // and nothing made on the server in its place.
        {
            QMimeData mime;
            mime.setData(QStringLiteral("text/uri-list"),
                         QUrl::fromLocalFile(QString::fromStdString(odd)).toEncoded() + "\r\n");
            QDragEnterEvent enter(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &enter);
            QDragMoveEvent move(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &move);
            ASSERT_TRUE(move.isAccepted());
            QDropEvent drop(empty, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &drop);
        }
        const QString refusal = StrTable::LoadStr(StrTable::error_upload_name).arg(QStringLiteral("a\\b:c*?<>|.txt"));
        // The sheet reads its text as markup: the name comes escaped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.contains(refusal.toHtmlEscaped()); }, kWaitMs))
            << sheets.join('|').toStdString();
        EXPECT_EQ(std::distance(fs::directory_iterator(server.shareFolder()), fs::directory_iterator()), 2);

        // 6. The reverse: Welcome.txt copied on the server, pasted into Documents.
        clickRow(table, rowNamed(table, QStringLiteral("Welcome.txt")));
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
        emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(documents));  // as the path bar's text does
        ASSERT_TRUE(showing(pane, documents, QStringLiteral("report.txt")));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, empty);
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return qm_test::sha256OfFile(home + "/Documents/Welcome.txt") == qm_test::sha256Hex(welcome); },
            kWaitMs));
        ASSERT_TRUE(showing(pane, documents, QStringLiteral("Welcome.txt")));
        screenshot(main, "downloaded_by_paste");
        script_done = true;
    });
    EXPECT_TRUE(script_done);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qm_test::readFile(home + "/Documents/report.txt"), report);  // the source stays
}

// Delete as a user meets it, in English at 100 % and in German at 150 %:
// each runs the program in a child of its own (the language and the scale
// are read at start-up).
TEST(SessionLocal, DeleteAsksFirstAndTheComputerUsesTheTrashInEnglishAndGerman)
{
    for (const char* run : {"enu 1", "deu 1.5"}) {
        const std::string spec(run);
        const std::string command = "QM_SESSION_LANGUAGE=" + spec.substr(0, 3) + " QT_SCALE_FACTOR=" +
                                    spec.substr(4) + " '" + g_self +
                                    "' --gtest_also_run_disabled_tests "
                                    "--gtest_filter=SessionLocal.DISABLED_DeleteSession";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run << ": see the child's output above";
    }
}

// The child of the test above, in the language of QM_SESSION_LANGUAGE.
TEST(SessionLocal, DISABLED_DeleteSession)
{
    session::UserFolders user;
    user.exportEnvironment();
    const QString language = sessionLanguage();
    ASSERT_EQ(SystemDB::initialize(ustring(user.data() + "/sys-db.sqlite")), 0);
    ASSERT_EQ(SystemDB::setConfig(ustring("language"), ustring(language.toStdString())), 0);
    SystemDB::destroy();

    const std::string home = user.root() + "/home";
    const std::string documents = home + "/Documents";
    fs::create_directories(documents + "/inbox");
    for (const char* name : {"a.txt", "b.txt", "keep.txt", "c.txt", "d.txt", "e.txt", "t.txt"})
        ASSERT_TRUE(qm_test::writeFile(documents + "/" + name, std::string("local ") + name));
    session::Server server;
    ASSERT_TRUE(server.start()) << "no free port pair";
    for (const char* name : {"s1.txt", "s2.txt", "s3.txt", "s4.txt", "s5.txt", "s6.txt", "srv-keep.txt"})
        ASSERT_TRUE(qm_test::writeFile(server.shareFolder() + "/" + name, std::string("server ") + name));
    auto onServer = [&](const char* name) { return fs::exists(server.shareFolder() + "/" + name); };

    // Every removal question is recorded, pictured while it shows, and
    // answered by `answer`: Ok, Discard, Return or Escape pressed on the
    // sheet, or the sheet closed.
    QList<RemoveQuestion> questions;
    QStringList warnings;
    int answer = QMessageBox::Discard;
    const int kPressReturn = -1;
    const int kPressEscape = -2;
    const int kCloseSheet = -3;
    bool script_done = false;
    const int result = runProgram([&] {
        installSheetResponder([&](const SheetRequest& request) -> int {
            if (request.type == VexoMessageSheet::Processing ||
                request.type == VexoMessageSheet::ProcessingWithAnimation)
                return 0;
            auto* sheet = qobject_cast<VexoMessageSheet*>(request.sheet.data());
            const bool over_pane = sheet && qobject_cast<SiteWidget*>(sheet->coveredWidget());
            // Warnings over the pane (its refusals) and over the window (a
            // failed operation) alike.
            if (sheet && request.type == VexoMessageSheet::Warning) {
                warnings << request.text;
                shot(sheet, QStringLiteral("warning"));
            }
            if (!over_pane || request.type != VexoMessageSheet::Confirming)
                return int(QMessageBox::Ok);  // the certificate question, the close question, warnings
            RemoveQuestion question;
            question.text = request.text;
            question.ok_text = sheet->button(QMessageBox::Ok)->text();
            question.default_button = sheet->defaultButton();
            questions << question;
            shot(sheet, QStringLiteral("remove_question"));
            if (answer == kPressReturn)
                QTest::keyClick(sheet, Qt::Key_Return);  // the default button answers
            else if (answer == kPressEscape)
                QTest::keyClick(sheet, Qt::Key_Escape);
            else if (answer == kCloseSheet)
                sheet->close();
            else
                return answer;
            return 0;
        });
        LoginWidget* login = visibleWindow<LoginWidget>();
        typeInto(login->form()->addressBox()->lineEdit(), QString::fromStdString(server.address()));
        typeInto(login->form()->usernameEdit(), QStringLiteral("alice"));
        typeInto(login->form()->passwordEdit(), QStringLiteral("secret"));
        QTest::mouseClick(login->connectButton(), Qt::LeftButton);
        MainWindow* main = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (main = visibleWindow<MainWindow>()) != nullptr; }, kWaitMs));
        SiteWidget* pane = main->centralWidgetOfSites()->tabPages().at(0).page;
        SiteTableWidget* table = pane->detail()->tableView();
        const QString peer = QString::number(pane->peerId());
        ASSERT_TRUE(showing(pane, QString(), QStringLiteral("0")));
        openRow(table, rowNamed(table, peer));
        ASSERT_TRUE(showing(pane, peer + ":", QStringLiteral("docs")));
        openRow(table, rowNamed(table, QStringLiteral("docs")));
        ASSERT_TRUE(showing(pane, peer + ":docs", QStringLiteral("s1.txt")));
        const QString remove = StrTable::LoadStr(StrTable::action_remove);
        if (language == QLatin1String("deu")) {
            EXPECT_EQ(remove, QStringLiteral("L\u00f6schen"));
        }

        // 1. The Delete key on one server file: the question names it, its
        // default is Cancel (Return answers so) and the file stays.
        clickRow(table, rowNamed(table, QStringLiteral("s1.txt")));
        answer = kPressReturn;
        QTest::keyClick(main, Qt::Key_Delete);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].text, StrTable::LoadStr(StrTable::remove_confirm_one).arg("s1.txt").toHtmlEscaped());
        if (language == QLatin1String("deu")) {
            EXPECT_TRUE(questions[0].text.contains(QStringLiteral("entfernen"))) << questions[0].text.toStdString();
        }
        EXPECT_EQ(questions[0].ok_text, remove);
        EXPECT_EQ(questions[0].default_button, int(QMessageBox::Discard));

        // 2. The menu's Delete on another file, agreed to: it goes, and the
        // file of the refused question is still there.
        const int s2 = rowNamed(table, QStringLiteral("s2.txt"));
        clickRow(table, s2);
        const QPoint at = table->viewport()->mapFromGlobal(
            table->window()->mapToGlobal(rowPoint(table, s2)));
        QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &menu_event);
        QMenu* menu = pane->contextMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kWaitMs));
        QAction* remove_action = pane->contextMenu()->actionOf(UAT_REMOVE);
        ASSERT_TRUE(remove_action && remove_action->isVisible());
        shot(menu, QStringLiteral("context_menu"));
        answer = QMessageBox::Ok;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove_action).center());
        ASSERT_EQ(questions.size(), 2);
        EXPECT_EQ(questions[1].text, StrTable::LoadStr(StrTable::remove_confirm_one).arg("s2.txt").toHtmlEscaped());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !onServer("s2.txt"); }, kWaitMs));
        EXPECT_TRUE(onServer("s1.txt"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("s2.txt")) < 0; }, kWaitMs));
        shot(main, QStringLiteral("server_file_removed"));

        // 3. Three files at once: the question counts them; Cancel by its
        // button keeps them, Delete removes exactly those three.
        clickRow(table, rowNamed(table, QStringLiteral("s3.txt")));
        for (const char* name : {"s4.txt", "s5.txt"})
            QTest::mouseClick(table->window()->windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                              rowPoint(table, rowNamed(table, QString::fromLatin1(name))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->selectionModel()->selectedRows().size() == 3; }, kWaitMs));
        answer = QMessageBox::Discard;
        QTest::keyClick(main, Qt::Key_Delete);
        ASSERT_EQ(questions.size(), 3);
        EXPECT_EQ(questions[2].text, StrTable::LoadStr(StrTable::remove_confirm_many).arg(3).toHtmlEscaped());
        EXPECT_TRUE(onServer("s3.txt") && onServer("s4.txt") && onServer("s5.txt"));
        answer = QMessageBox::Ok;
        QTest::keyClick(main, Qt::Key_Delete);
        ASSERT_EQ(questions.size(), 4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !onServer("s3.txt") && !onServer("s4.txt") && !onServer("s5.txt"); },
                                    kWaitMs));
        EXPECT_TRUE(onServer("s1.txt") && onServer("srv-keep.txt"));

        // 3b. Escape on the question, and the question closed, remove
        // nothing: s1 is still there once a later removal (s6) has run.
        clickRow(table, rowNamed(table, QStringLiteral("s1.txt")));
        for (int way : {kPressEscape, kCloseSheet}) {
            answer = way;
            QTest::keyClick(main, Qt::Key_Delete);
        }
        ASSERT_EQ(questions.size(), 6);
        clickRow(table, rowNamed(table, QStringLiteral("s6.txt")));
        answer = QMessageBox::Ok;
        QTest::keyClick(main, Qt::Key_Delete);
        ASSERT_EQ(questions.size(), 7);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !onServer("s6.txt"); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("s6.txt")) < 0; }, kWaitMs));
        EXPECT_TRUE(onServer("s1.txt")) << "Escape or closing the question removed the file";
        EXPECT_GE(rowNamed(table, QStringLiteral("s1.txt")), 0);
        shot(main, QStringLiteral("escape_and_close_kept_s1"));

        // 4. My Computer, Documents under the home folder.
        emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath("0:" + QString::fromStdString(documents)));
        ASSERT_TRUE(showing(pane, "0:" + QString::fromStdString(documents), QStringLiteral("a.txt")));

        // 5. The key on a.txt: the question says the trash; Cancel keeps it.
        clickRow(table, rowNamed(table, QStringLiteral("a.txt")));
        answer = QMessageBox::Discard;
        QTest::keyClick(main, Qt::Key_Delete);
        ASSERT_EQ(questions.size(), 8);
        const QString one_a = StrTable::LoadStr(StrTable::remove_confirm_one).arg("a.txt").toHtmlEscaped();
        EXPECT_EQ(questions[7].text,
                  one_a + "<br><br>" + StrTable::LoadStr(StrTable::remove_note_trash).toHtmlEscaped());
        EXPECT_TRUE(fs::exists(documents + "/a.txt"));

        // 6. The menu's Delete on a.txt, agreed to: it is in the trash, whole.
        const int a_row = rowNamed(table, QStringLiteral("a.txt"));
        const QPoint a_at = table->viewport()->mapFromGlobal(table->window()->mapToGlobal(rowPoint(table, a_row)));
        QContextMenuEvent a_menu(QContextMenuEvent::Mouse, a_at, table->viewport()->mapToGlobal(a_at));
        QApplication::sendEvent(table->viewport(), &a_menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kWaitMs));
        answer = QMessageBox::Ok;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove_action).center());
        ASSERT_EQ(questions.size(), 9);
        const std::string trashed = user.root() + "/xdg-data/Trash/files/a.txt";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(documents + "/a.txt"); }, kWaitMs));
        EXPECT_EQ(qm_test::readFile(trashed), "local a.txt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("a.txt")) < 0; }, kWaitMs));
        shot(main, QStringLiteral("local_file_in_the_trash"));

        // 7. Where no trash can take the file (the user's trash on another
        // device), the question says it goes for good, and it does.
        struct stat shm {}, here {};
        if (::stat("/dev/shm", &shm) == 0 && ::stat(documents.c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
            const QByteArray data_home = qgetenv("XDG_DATA_HOME");
            const std::string elsewhere = "/dev/shm/qm-session-trash-" + std::to_string(::getpid());
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(elsewhere));
            clickRow(table, rowNamed(table, QStringLiteral("b.txt")));
            QTest::keyClick(main, Qt::Key_Delete);
            ASSERT_EQ(questions.size(), 10);
            EXPECT_EQ(questions[9].text, StrTable::LoadStr(StrTable::remove_confirm_one).arg("b.txt").toHtmlEscaped() +
                                             "<br><br>" +
                                             StrTable::LoadStr(StrTable::remove_note_permanent).toHtmlEscaped());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(documents + "/b.txt"); }, kWaitMs));
            // The removal runs on a worker after the question: the trash
            // stays out of reach until it is done.
            ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("b.txt")) < 0; }, kWaitMs));
            qputenv("XDG_DATA_HOME", data_home);
            EXPECT_FALSE(fs::exists(elsewhere));
            EXPECT_FALSE(fs::exists(user.root() + "/xdg-data/Trash/files/b.txt"));
        }
        // 7b. A move to the trash that fails after the trash was found (its
        // "files" folder read-only) leaves the file where it was, whole, and
        // says so: it is never deleted for good instead. Root writes into a
        // read-only folder, so there "files" is a plain file, which fails
        // the same step.
        {
            const std::string trash_files = user.root() + "/xdg-data/Trash/files";
            ASSERT_TRUE(fs::is_directory(trash_files));
            const bool root = ::geteuid() == 0;
            if (root) {
                fs::rename(trash_files, trash_files + ".aside");
                ASSERT_TRUE(qm_test::writeFile(trash_files, "not a folder"));
            } else {
                fs::permissions(trash_files, fs::perms::owner_read | fs::perms::owner_exec);
            }
            const int asked = questions.size();
            const int warned = warnings.size();
            clickRow(table, rowNamed(table, QStringLiteral("t.txt")));
            answer = QMessageBox::Ok;
            QTest::keyClick(main, Qt::Key_Delete);
            ASSERT_EQ(questions.size(), asked + 1);
            EXPECT_TRUE(questions.last().text.endsWith(
                StrTable::LoadStr(StrTable::remove_note_trash).toHtmlEscaped()))
                << "the question did not promise the trash";
            const QString failed = StrTable::LoadStr(StrTable::error_remove_general).arg("t.txt").toHtmlEscaped();
            const bool said = QTest::qWaitFor([&] { return warnings.mid(warned).contains(failed); }, kWaitMs);
            if (root) {
                fs::remove(trash_files);
                fs::rename(trash_files + ".aside", trash_files);
            } else {
                fs::permissions(trash_files, fs::perms::owner_all);
            }
            EXPECT_TRUE(said) << "no word of the failure: " << warnings.mid(warned).join('|').toStdString();
            EXPECT_EQ(qm_test::readFile(documents + "/t.txt"), "local t.txt") << "the file left its folder";
            EXPECT_FALSE(fs::exists(trash_files + "/t.txt"));
            EXPECT_GE(rowNamed(table, QStringLiteral("t.txt")), 0);
        }

        // 8. A folder cut and pasted into itself: refused with its reason
        // in a sheet, the folder untouched and the cut still kept.
        clickRow(table, rowNamed(table, QStringLiteral("inbox")));
        QTest::keyClick(main, Qt::Key_X, Qt::ControlModifier);
        openRow(table, rowNamed(table, QStringLiteral("inbox")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pane->data()->m_current_path.toIdPath() == "0:" + QString::fromStdString(documents) + "/inbox"; },
            kWaitMs));
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        const QString refusal = StrTable::LoadStr(StrTable::error_paste_into_itself).arg("inbox").toHtmlEscaped();
        ASSERT_TRUE(QTest::qWaitFor([&] { return warnings.contains(refusal); }, kWaitMs))
            << warnings.join('|').toStdString();
        EXPECT_TRUE(fs::is_directory(documents + "/inbox"));
        uint64_t cut_peer = 1;
        SiteSelectedInfo cut;
        EXPECT_EQ(UserActionCache::getInstance()->getCopyInfo(cut_peer, cut), 0) << "the refused cut was used up";
        EXPECT_TRUE(UserActionCache::getInstance()->isCutAction());

        // 9. Back in Documents, c.txt and e.txt are chosen and cut; a file
        // that sorts above them appears and the page reloads: the same two
        // stay selected and look cut, wherever their rows went.
        const QString documents_path = "0:" + QString::fromStdString(documents);
        emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(documents_path));
        ASSERT_TRUE(showing(pane, documents_path, QStringLiteral("c.txt")));
        // Sorted by name, as the user asks with a click on the header.
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !table->isDrawing() &&
                       rowNamed(table, QStringLiteral("c.txt")) < rowNamed(table, QStringLiteral("d.txt")) &&
                       rowNamed(table, QStringLiteral("d.txt")) < rowNamed(table, QStringLiteral("e.txt"));
            },
            kWaitMs));
        clickRow(table, rowNamed(table, QStringLiteral("c.txt")));
        QTest::mouseClick(table->window()->windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                          rowPoint(table, rowNamed(table, QStringLiteral("e.txt"))));
        QTest::keyClick(main, Qt::Key_X, Qt::ControlModifier);
        auto selectedNames = [&] {
            QStringList names;
            for (const QModelIndex& index : table->selectionModel()->selectedRows())
                names << table->recordOfRow(index.row()).getName();
            names.sort();
            return names;
        };
        auto looksCut = [&](const QString& name) {
            const int row = rowNamed(table, name);
            SiteTableIconWidget* cell = row >= 0 ? table->nameCell(row) : nullptr;
            auto* effect = cell ? qobject_cast<QGraphicsOpacityEffect*>(cell->graphicsEffect()) : nullptr;
            return effect && effect->opacity() < 1.0;
        };
        const int c_row_before = rowNamed(table, QStringLiteral("c.txt"));
        ASSERT_EQ(selectedNames(), (QStringList{"c.txt", "e.txt"}));
        ASSERT_TRUE(looksCut(QStringLiteral("c.txt")) && looksCut(QStringLiteral("e.txt")));
        ASSERT_TRUE(qm_test::writeFile(documents + "/aa.txt", "new"));
        emit GlobalConnecter::getInstance()->sigRefreshPeerPage(pane->peerId());  // as a finished task does
        ASSERT_TRUE(showing(pane, documents_path, QStringLiteral("aa.txt")));
        EXPECT_EQ(rowNamed(table, QStringLiteral("c.txt")), c_row_before + 1);
        EXPECT_EQ(selectedNames(), (QStringList{"c.txt", "e.txt"}));
        EXPECT_TRUE(looksCut(QStringLiteral("c.txt")) && looksCut(QStringLiteral("e.txt")));
        EXPECT_FALSE(looksCut(QStringLiteral("d.txt")) || looksCut(QStringLiteral("aa.txt")));
        {
            uint64_t selected_peer = 0;
            SiteSelectedInfo selected;
            UserActionCache::getInstance()->getSelectedInfo(selected_peer, selected);
            QStringList reported;
            for (const NodeInfo& node : selected.children)
                reported << node.name;
            reported.sort();
            EXPECT_EQ(reported, (QStringList{"c.txt", "e.txt"})) << "the pane would act on other files";
        }
        shot(main, QStringLiteral("selection_and_cut_kept_after_reload"));

        // 10. keep.txt copied and pasted into its own folder: the sheet says
        // which name is taken, and nothing is asked or overwritten.
        clickRow(table, rowNamed(table, QStringLiteral("keep.txt")));
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        const QString taken = StrTable::LoadStr(StrTable::error_paste_exists).arg("keep.txt").toHtmlEscaped();
        ASSERT_TRUE(QTest::qWaitFor([&] { return warnings.contains(taken); }, kWaitMs))
            << warnings.join('|').toStdString();
        if (language == QLatin1String("deu")) {
            EXPECT_TRUE(taken.contains(QStringLiteral("bereits vorhanden"))) << taken.toStdString();
        }
        EXPECT_EQ(qm_test::readFile(documents + "/keep.txt"), "local keep.txt");

        // 11. d.txt renamed with F2 to a name that sorts last: every row
        // below it changes, and the renamed file is still the one selected.
        clickRow(table, rowNamed(table, QStringLiteral("d.txt")));
        QTest::keyClick(main, Qt::Key_F2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->editor()->isVisible(); }, kWaitMs));
        table->editor()->selectAll();
        QTest::keyClicks(table->editor(), QStringLiteral("zz.txt"));
        QTest::keyClick(table->editor(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(documents + "/zz.txt"); }, kWaitMs));
        ASSERT_TRUE(showing(pane, documents_path, QStringLiteral("zz.txt")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(table, QStringLiteral("d.txt")) < 0; }, kWaitMs));
        EXPECT_EQ(selectedNames(), (QStringList{"zz.txt"}));
        // The next reload sorts it last, and it stays the selected one.
        emit GlobalConnecter::getInstance()->sigRefreshPeerPage(pane->peerId());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !table->isDrawing() &&
                       rowNamed(table, QStringLiteral("zz.txt")) > rowNamed(table, QStringLiteral("e.txt"));
            },
            kWaitMs));
        EXPECT_EQ(selectedNames(), (QStringList{"zz.txt"}));
        shot(main, QStringLiteral("renamed_file_still_selected"));

        EXPECT_EQ(qm_test::readFile(documents + "/keep.txt"), "local keep.txt");
        script_done = true;
    });
    EXPECT_TRUE(script_done);
    EXPECT_EQ(result, 0);
}

int main(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    g_self = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
