// Browsing a server as a user does in any file manager, in the whole program
// (qMain in this process against the test file server): Return or keypad
// Enter opens a folder and fetches a file as a double click does, Backspace
// and Alt+Left go back and Alt+Right forward, Tab reaches the folder tree,
// each page of a big folder opens at its top, and the menu and the back
// button's tip name their keys in the language in use. Each language and
// scale runs the program in a child of its own (both are read at start-up);
// pictures go to build/test-artifacts/session-browse/.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "central-widget.h"
#include "connection-widget.h"
#include "login-widget.h"
#include "main-client-windows.h"
#include "main-window.h"
#include "program_script.h"
#include "session_support.h"
#include "sheet_responder.h"
#include "site-context-menu.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-stack-path-widget.h"
#include "site-table-widget.h"
#include "site-tree-widget.h"
#include "site-widget.h"
#include "startup-main.h"
#include "str_table.h"
#include "support/digest.h"
#include "support/site_rows.h"
#include "support/wait_until.h"
#include "system-db.h"
#include "vexo_button.h"
#include "vexo_filter_bar.h"
#include "vexo_icon_button.h"
#include "vexo_message_sheet.h"
#include "vexo_paging_bar.h"

namespace {

using qm_test::openRow;
using qm_test::rowNamed;
using session::typeInto;
using session::visibleWindow;

namespace fs = std::filesystem;

int g_argc = 0;
char** g_argv = nullptr;
std::string g_self;

// Each step needs well under a second; the margin is for loaded machines.
const int kWaitMs = qm_test::scaledMs(15000);
// A folder over the details view's 1000 rows a page.
const int kBigFolderFiles = 2500;

QString sessionLanguage()
{
    const QString language = qEnvironmentVariable("QM_SESSION_LANGUAGE");
    return language.isEmpty() ? QStringLiteral("enu") : language;
}

QString runName()
{
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    return sessionLanguage() + QLatin1Char('_') + QString::number(qRound((scale > 0 ? scale : 1.0) * 100));
}

void shot(QWidget* widget, const QString& name)
{
    session::savePicture(widget, QStringLiteral(QM_TEST_ARTIFACTS_DIR "/session-browse/") + runName(), name);
}

// A key as the keyboard sends it: through the window to its focus widget.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

void clickRow(SiteTableWidget* table, int row)
{
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->window()->windowHandle(), Qt::LeftButton, {},
                      table->viewport()->mapTo(table->window(), rect.center()));
}

bool showing(SiteWidget* pane, const QString& id_path, const QString& row_name)
{
    SiteTableWidget* table = pane->detail()->tableView();
    return QTest::qWaitFor(
        [&] {
            return pane->data()->m_current_path.toIdPath() == id_path && !table->isDrawing() && rowNamed(table, row_name) >= 0;
        },
        kWaitMs);
}

// The first file named `name` under `root`, "" when none is there yet.
std::string findFile(const std::string& root, const std::string& name)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().filename() == name)
            return it->path().string();
    return std::string();
}

}  // namespace

// English and German at 100 % and 150 %.
TEST(SessionBrowse, KeysPagingAndKeyNamesInEnglishAndGermanAtTwoScales)
{
    for (const char* run : {"enu 1", "deu 1.5", "deu 1", "enu 1.5"}) {
        const std::string spec(run);
        const std::string language = spec.substr(0, 3), scale = spec.substr(4);
        const std::string command = "QM_SESSION_LANGUAGE=" + language + " QT_SCALE_FACTOR=" + scale + " '" + g_self +
                                    "' --gtest_also_run_disabled_tests "
                                    "--gtest_filter=SessionBrowse.DISABLED_BrowseSession";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run << ": see the child's output above";
    }
}

// The child of the test above, in QM_SESSION_LANGUAGE at QT_SCALE_FACTOR.
TEST(SessionBrowse, DISABLED_BrowseSession)
{
    session::UserFolders user;
    user.exportEnvironment();
    const QString language = sessionLanguage();
    const bool german = language == QLatin1String("deu");
    ASSERT_EQ(SystemDB::initialize(ustring(user.data() + "/sys-db.sqlite")), 0);
    ASSERT_EQ(SystemDB::setConfig(ustring("language"), ustring(language.toStdString())), 0);
    SystemDB::destroy();

    session::Server server;
    ASSERT_TRUE(server.start()) << "no free port pair";
    const std::string share = server.shareFolder();
    fs::create_directories(share + "/sub");
    fs::create_directories(share + "/big");
    ASSERT_TRUE(qm_test::writeFile(share + "/sub/inner.txt", "inner"));
    const std::string hello = std::string(70000, 'h') + " hello";
    ASSERT_TRUE(qm_test::writeFile(share + "/hello.txt", hello));
    for (int i = 0; i < kBigFolderFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/big/f%04d.txt", i);
        ASSERT_TRUE(qm_test::writeFile(share + name, "x"));
    }

    bool script_done = false;
    const int result = session::runProgram(g_argc, g_argv, [&] {
        installSheetResponder([](const SheetRequest& request) {
            return request.type == VexoMessageSheet::Processing ||
                           request.type == VexoMessageSheet::ProcessingWithAnimation
                       ? 0
                       : int(QMessageBox::Ok);  // the certificate question
        });
        LoginWidget* login = visibleWindow<LoginWidget>();
        typeInto(login->form()->addressBox()->lineEdit(), QString::fromStdString(server.address()));
        typeInto(login->form()->usernameEdit(), QStringLiteral("alice"));
        typeInto(login->form()->passwordEdit(), QStringLiteral("secret"));
        QTest::mouseClick(login->connectButton(), Qt::LeftButton);
        MainWindow* main = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (main = visibleWindow<MainWindow>()) != nullptr; }, kWaitMs));
        QApplication::setActiveWindow(main);
        SiteWidget* pane = main->centralWidgetOfSites()->tabPages().at(0).page;
        SiteTableWidget* table = pane->detail()->tableView();
        SiteTreeWidget* tree = pane->tree();
        const QString peer = QString::number(pane->peerId());
        const QString docs = peer + QStringLiteral(":docs");
        ASSERT_TRUE(showing(pane, QString(), peer));
        openRow(table, rowNamed(table, peer));
        ASSERT_TRUE(showing(pane, peer + ":", QStringLiteral("docs")));
        // 0. Back from the server's top folder returns to the root list (the
        // server and the computer), and Forward to the server.
        clickRow(table, rowNamed(table, QStringLiteral("docs")));
        press(main, Qt::Key_Backspace);
        ASSERT_TRUE(showing(pane, QString(), peer)) << "Backspace at the server's top did not reach the root list";
        press(main, Qt::Key_Right, Qt::AltModifier);
        ASSERT_TRUE(showing(pane, peer + ":", QStringLiteral("docs")));
        QTest::mouseClick(pane->stackPath()->prevButton(), Qt::LeftButton);
        ASSERT_TRUE(showing(pane, QString(), peer)) << "Back at the server's top did not reach the root list";
        openRow(table, rowNamed(table, peer));
        ASSERT_TRUE(showing(pane, peer + ":", QStringLiteral("docs")));
        openRow(table, rowNamed(table, QStringLiteral("docs")));
        ASSERT_TRUE(showing(pane, docs, QStringLiteral("sub")));

        // 1. Return on a folder opens it; Backspace goes back.
        clickRow(table, rowNamed(table, QStringLiteral("sub")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, kWaitMs)) << "the click left no focus";
        press(main, Qt::Key_Return);
        ASSERT_TRUE(showing(pane, docs + "/sub", QStringLiteral("inner.txt"))) << "Return did not open the folder";
        shot(main, QStringLiteral("return_opened_sub"));
        press(main, Qt::Key_Backspace);
        ASSERT_TRUE(showing(pane, docs, QStringLiteral("sub"))) << "Backspace did not go back";

        // 2. Enter on the keypad opens it too; Alt+Left back, Alt+Right forward.
        clickRow(table, rowNamed(table, QStringLiteral("sub")));
        press(main, Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(showing(pane, docs + "/sub", QStringLiteral("inner.txt"))) << "keypad Enter did not open it";
        press(main, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(showing(pane, docs, QStringLiteral("sub"))) << "Alt+Left did not go back";
        press(main, Qt::Key_Right, Qt::AltModifier);
        ASSERT_TRUE(showing(pane, docs + "/sub", QStringLiteral("inner.txt"))) << "Alt+Right did not go forward";
        press(main, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(showing(pane, docs, QStringLiteral("hello.txt")));

        // 3. Backspace in the filter box edits the text and stays in the folder.
        QLineEdit* filter = pane->filterBar()->lineEdit();
        QTest::mouseClick(filter, Qt::LeftButton);
        QTest::keyClicks(filter, QStringLiteral("hel"));
        press(main, Qt::Key_Backspace);
        EXPECT_EQ(filter->text(), QStringLiteral("he"));
        EXPECT_EQ(pane->data()->m_current_path.toIdPath(), docs);
        typeInto(filter, QString());

        // 4. Tab from the details view reaches the folder tree, and comes back.
        clickRow(table, rowNamed(table, QStringLiteral("hello.txt")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, kWaitMs));
        for (int i = 0; i < 12 && !tree->hasFocus(); ++i)
            press(main, Qt::Key_Tab);
        EXPECT_TRUE(tree->hasFocus()) << "Tab never reached the folder tree; focus on "
                                      << (QApplication::focusWidget()
                                              ? QApplication::focusWidget()->metaObject()->className()
                                              : "nothing");
        shot(main, QStringLiteral("tab_reached_the_tree"));
        for (int i = 0; i < 12 && !table->hasFocus(); ++i)
            press(main, Qt::Key_Tab);
        EXPECT_TRUE(table->hasFocus()) << "Tab never came back to the details view";

        // 5. Return on a file does what a double click does: the file is
        // fetched into the download folder, whole.
        clickRow(table, rowNamed(table, QStringLiteral("hello.txt")));
        press(main, Qt::Key_Return);
        std::string fetched;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                fetched = findFile(user.root(), "hello.txt");
                return !fetched.empty() && qm_test::sha256OfFile(fetched) == qm_test::sha256Hex(hello);
            },
            kWaitMs))
            << "Return on a file fetched nothing";
        EXPECT_EQ(pane->data()->m_current_path.toIdPath(), docs) << "Return on a file left the folder";

        // 6. The menu and the back button name their keys as the language
        // does: German "Entf" and "Strg+X", never the English names.
        const int hello_row = rowNamed(table, QStringLiteral("hello.txt"));
        clickRow(table, hello_row);
        const QPoint at = table->visualRect(table->model()->index(hello_row, 0)).center();
        QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &menu_event);
        SiteContextMenu* menu = pane->contextMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kWaitMs));
        shot(menu, QStringLiteral("menu_key_names"));
        const QString remove = menu->actionOf(UAT_REMOVE)->text();
        const QString cut = menu->actionOf(UAT_CUT)->text();
        const QString back_tip = pane->stackPath()->prevButton()->toolTip();
        menu->close();
        if (german) {
            EXPECT_EQ(remove, StrTable::LoadStr(StrTable::action_remove) + QStringLiteral(" (Entf)"));
            EXPECT_EQ(cut, StrTable::LoadStr(StrTable::action_cut) + QStringLiteral(" (Strg+X)"));
            EXPECT_EQ(back_tip, StrTable::LoadStr(StrTable::tooltip_back) + QStringLiteral(" (Alt+Links)"));
        } else {
            EXPECT_EQ(remove, QStringLiteral("Delete (Del)"));
            EXPECT_EQ(cut, QStringLiteral("Cut (Ctrl+X)"));
            EXPECT_EQ(back_tip, QStringLiteral("Back (Alt+Left)"));
        }

        // 7. A big folder: the first page scrolled to its end, then page 2
        // opens at its top, its first row in sight, and page 3 too.
        emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(docs + "/big"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->data()->m_current_path.toIdPath() == docs + "/big" && !table->isDrawing() &&
                                                 table->rowCount() >= 1000; },
                                    kWaitMs));
        // Sorted by name, as the user asks with a click on the header.
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !table->isDrawing() && rowNamed(table, "f0000.txt") == 0; }, kWaitMs))
            << "the name column did not sort the folder";
        VexoPagingBar* paging = pane->detail()->pagingBar();
        QScrollBar* scroll = table->verticalScrollBar();
        clickRow(table, 0);
        press(main, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->value() == scroll->maximum() && scroll->value() > 0; },
                                    kWaitMs))
            << "Ctrl+End did not scroll the page: " << scroll->value() << " of " << scroll->maximum() << ", focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << ", current row " << table->currentRow();
        for (int page : {2, 3}) {
            QPushButton* button = paging->pageButton(page);
            ASSERT_TRUE(button && button->isVisible()) << "no button of page " << page;
            QTest::mouseClick(button, Qt::LeftButton);
            char first[16];
            std::snprintf(first, sizeof(first), "f%04d.txt", (page - 1) * 1000);
            ASSERT_TRUE(showing(pane, docs + "/big", QString::fromLatin1(first))) << "page " << page;
            EXPECT_EQ(scroll->value(), 0) << "page " << page << " opened scrolled";
            const QRect row0 = table->visualRect(table->model()->index(rowNamed(table, QString::fromLatin1(first)), 0));
            EXPECT_TRUE(table->viewport()->rect().contains(row0.center()))
                << "the first row of page " << page << " is out of sight";
            shot(main, QStringLiteral("big_folder_page_%1_at_its_top").arg(page));
            if (page == 2) {
                clickRow(table, 0);
                press(main, Qt::Key_End, Qt::ControlModifier);
                ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->value() == scroll->maximum(); }, kWaitMs));
            }
        }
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
