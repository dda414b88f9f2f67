// The detail pane over a stand-in pane: pages and footers, listings of other
// paths, entering a folder, double-click targets, the context menu's type,
// switching views, and the icon view's handling of rows a page hides.
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "image_manager.h"
#include "site-context-menu.h"
#include "site-detail-widget.h"
#include "site-list-widget.h"
#include "site-table-widget.h"
#include "siteview_test_pane.h"
#include "ui_path_manager.h"
#include "vexo-line-editor.h"
#include "vexo-text-editor.h"
#include "user-action-cache.h"
#include "vexo_empty_note.h"
#include "vexo_paging_bar.h"
#include "vexoqelt_test_support.h"

namespace {
// Makes count file entries named f00000, f00001 and so on. The names are zero-padded to five
// digits so that name order equals index order, and each entry's size is its index. For example,
// padded(3) gives f00000, f00001 and f00002 with sizes 0, 1 and 2.
SiteFileList padded(int count)
{
    SiteFileList list;
    for (int i = 0; i < count; ++i)
        list << fileEntry(QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')), static_cast<uint64_t>(i));
    return list;
}

// A context menu that records its type instead of showing itself.
class RecordingMenu : public SiteContextMenu {
public:
    // Calls the base first, so menuType() reports the new type, and only then counts the call.
    void changeMenuType(SiteMenuType type) override
    {
        SiteContextMenu::changeMenuType(type);
        ++calls;
    }
    int calls = 0;
};
}  // namespace

// Builds a SiteDetailWidget over a TestPane and checks paging, footers, listing requests,
// double-click navigation, context-menu types, view switching and the empty-folder note.
class SiteViewDetailTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The members are declared as pane, then menu, then detail. So the hub, data and menu
        // handed to detail's constructor already exist. The resize and show give both views a size
        // to draw into.
        explicit Fixture(uint64_t peer = 0) : pane(peer), detail(&pane.hub, &pane.data, &menu)
        {
            detail.resize(800, 500);
            detail.show();
        }
        TestPane pane;
        RecordingMenu menu;
        SiteDetailWidget detail;
        // The current path's filtered rows, which are the page both views show.
        const SiteFileList& page() { return pane.data.m_filtered_files[pane.data.m_current_path]; }
        // Announces a folder change through the hub, as the pane would. The detail widget reacts
        // by asking for a listing, as otherPathAndEntering shows.
        void open(const QString& path) { emit pane.hub.sigCurrentPathChanged(folderAt(path)); }
    };

private slots:
    // Initialises the widget library, points the resource path at the source directory, and
    // requires ImageManager::initialize to return 0 before any widget is built.
    void initTestCase()
    {
        vexotest::initLibrary(1.0);
        UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), QStringLiteral(QM_RESOURCE_SOURCE_DIR));
        QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
    }
    // Fails the run with the names vexotest::missingNames reports, joined by commas.
    void cleanupTestCase() { QVERIFY2(vexotest::missingNames().isEmpty(), qPrintable(vexotest::missingNames().join(","))); }

    // The rows imply pages of 1000. For example, 2500 rows on page 3 show rows 2000 to 2499, which
    // is 500 rows starting at index 2000. A firstIndex of -1 means the page is empty and no first
    // name is checked.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<int>("firstIndex");
        QTest::addColumn<QString>("footer");
        QTest::newRow("empty") << 0 << 1 << "" << 1 << 0 << -1 << "0 item(s)";
        QTest::newRow("one") << 1 << 1 << "" << 1 << 1 << 0 << "1 item(s)";
        QTest::newRow("1000") << 1000 << 1 << "" << 1 << 1000 << 0 << "1000 item(s)";
        QTest::newRow("1001 page 2") << 1001 << 2 << "" << 2 << 1 << 1000 << "1001 item(s)";
        QTest::newRow("2500 page 3") << 2500 << 3 << "" << 3 << 500 << 2000 << "2500 item(s)";
        // The first 1200 names carry "_keep"; the keyword matches them only.
        QTest::newRow("2500 page 3, keyword leaves 1200") << 2500 << 3 << "KEEP" << 2 << 200 << 1000 << "1200 item(s)";
    }
    // Delivers the rows, sets the wanted page, and checks that resetPage keeps it. It then applies
    // the keyword, if any, and checks the page shown, the row count, the first name, the footer
    // and the record count of both views.
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(QString, keyword);
        QFETCH(int, shownPage);
        QFETCH(int, pageRows);
        QFETCH(int, firstIndex);
        QFETCH(QString, footer);
        Fixture f;
        f.open(QStringLiteral("0:/big"));
        SiteFileList list = padded(rows);
        // The loop runs only when the row has a keyword. Names 0 to 1199 get the suffix "_keep",
        // and the upper-case keyword "KEEP" is expected to match them. 1200 rows make pages of
        // 1000 and 200, so page 3 no longer exists, and the widget shows page 2: 200 rows starting
        // at index 1000.
        for (int i = 0; i < list.size() && !keyword.isEmpty(); ++i)
            if (i < 1200)
                list[i].name += QStringLiteral("_keep");
        f.pane.deliver(QStringLiteral("0:/big"), list);
        f.detail.pagingModel()->setNowPage(page);
        f.detail.resetPage();
        QCOMPARE(f.detail.pagingModel()->nowPage(), page);
        if (!keyword.isEmpty()) {
            f.pane.data.m_filter.keyword = keyword;
            f.detail.resetPage();
        }
        QCOMPARE(f.detail.pagingModel()->nowPage(), shownPage);
        QCOMPARE(f.page().size(), pageRows);
        if (firstIndex >= 0)
            QCOMPARE(f.page().first().name, list.at(firstIndex).name);
        QCOMPARE(f.detail.footerText(), footer);
        // The paging bar counts the same number of items the footer's first word gives. For
        // example, "1200 item(s)" gives 1200.
        QCOMPARE(f.detail.pagingBar()->itemCount(), footer.section(' ', 0, 0).toInt());
        // Both views fill in slices of their own: each is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!f.detail.tableView()->isDrawing(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.detail.listView()->isDrawing(), 60000);
        QCOMPARE(f.detail.tableView()->recordCount(), pageRows);
        QCOMPARE(f.detail.listView()->recordCount(), pageRows);
        // Only the unfiltered 2500-row case saves a screenshot.
        if (rows == 2500 && keyword.isEmpty())
            vexotest::saveScreenshot(&f.detail, QStringLiteral("siteview_detail_page3"));
    }

    // Checks the listing requests when a folder is opened and refreshed, that a listing of another
    // path is ignored, and that two view switches return to the table.
    void otherPathAndEntering()
    {
        Fixture f;
        QSignalSpy queries(&f.pane.hub, &SiteConnecter::sigQueryPath);
        f.open(QStringLiteral("0:/a"));
        // Opening a folder sends exactly one listing query, for that folder.
        QCOMPARE(queries.count(), 1);
        QCOMPARE(idPathOf(queries.takeFirst().at(0)), QStringLiteral("0:/a"));
        f.pane.deliver(QStringLiteral("0:/a"), padded(3));
        QTRY_COMPARE(f.detail.tableView()->recordCount(), 3);
        // A listing of another path leaves the page and footer alone.
        f.pane.deliver(QStringLiteral("0:/b"), padded(7));
        // The listing for 0:/b is delivered while 0:/a is current, so the page keeps its 3 rows.
        QCOMPARE(f.page().size(), 3);
        QCOMPARE(f.detail.footerText(), QStringLiteral("3 item(s)"));
        // Entering a cached folder shows its rows at once, on page 1, with
        // both views' selections cleared, and lists it again.
        f.detail.tableView()->selectAll();
        f.detail.pagingModel()->setNowPage(1);
        f.open(QStringLiteral("0:/b"));
        QCOMPARE(f.page().size(), 7);
        QCOMPARE(f.detail.pagingModel()->nowPage(), 1);
        QVERIFY(f.detail.tableView()->selectionModel()->selectedRows().isEmpty());
        // takeFirst left the spy empty, so a count of 1 is the single query sent when 0:/b was
        // opened.
        QCOMPARE(queries.count(), 1);
        // The paging bar's refresh lists the current folder again.
        emit f.detail.pagingBar()->sigRefresh();
        QCOMPARE(queries.count(), 2);
        QCOMPARE(idPathOf(queries.at(1).at(0)), QStringLiteral("0:/b"));
        // Switching views twice comes back to the details view.
        emit f.pane.hub.sigChangeView();
        // The first switch puts the icon view on top of the stack.
        QCOMPARE(f.detail.stack()->currentWidget(), static_cast<QWidget*>(f.detail.listView()));
        vexotest::saveScreenshot(&f.detail, QStringLiteral("siteview_icon_view"));
        emit f.pane.hub.sigChangeView();
        QCOMPARE(f.detail.stack()->currentWidget(), static_cast<QWidget*>(f.detail.tableView()));
    }

    // A folder entry joins its name to the current path. The trailing "/" in "17:photo/" does not
    // double the separator. Root entries in the root listing become "<name>:". At the computer
    // top, absolute names are appended directly after "0:". A file changes no path.
    void doubleClickTargets_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dir");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("target");
        QTest::newRow("computer root") << "" << "0" << true << true << "0:";
        QTest::newRow("site root") << "" << "17" << true << true << "17:";
        QTest::newRow("share below site") << "17:" << "photo" << true << false << "17:photo";
        QTest::newRow("docs in 17:photo") << "17:photo" << "docs" << true << false << "17:photo/docs";
        QTest::newRow("docs in 17:photo/") << "17:photo/" << "docs" << true << false << "17:photo/docs";
        QTest::newRow("computer entry /") << "0:" << "/" << true << false << "0:/";
        QTest::newRow("computer home entry") << "0:" << "/home/alice" << true << false << "0:/home/alice";
        QTest::newRow("file") << "17:photo" << "a.jpg" << false << false << "";
    }
    void doubleClickTargets()
    {
        QFETCH(QString, current);
        QFETCH(QString, name);
        QFETCH(bool, dir);
        QFETCH(bool, root);
        QFETCH(QString, target);
        Fixture f(17);
        // The current path is set directly rather than through open, so the spy sees only what the
        // double-click emits.
        f.pane.data.m_current_path = folderAt(current);
        QSignalSpy paths(&f.pane.hub, &SiteConnecter::sigCurrentPathChanged);
        QSignalSpy actions(GlobalConnecter::getInstance(), &GlobalConnecter::sigActionClicked);
        SiteItemInfo info(name);
        info.setIsDir(dir);
        info.setIsRoot(root);
        emit f.pane.hub.sigItemDoubleClicked(info);
        // An empty target marks the file row. A double-click on a file asks for a download action
        // and changes no path.
        if (target.isEmpty()) {
            QCOMPARE(paths.count(), 0);
            QCOMPARE(actions.count(), 1);
            QCOMPARE(actions.at(0).at(0).toInt(), static_cast<int>(UAT_DOWNLOAD));
        } else {
            QCOMPARE(paths.count(), 1);
            QCOMPARE(idPathOf(paths.at(0).at(0)), target);
            QCOMPARE(actions.count(), 0);
        }
    }

    // With no selection the background menu is used, one child gives the single-selection menu,
    // and three give the multiple-selection menu. The root listing and a site root such as "42:"
    // show no menu at all.
    void menuTypes_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("type");  // -1: no menu
        QTest::newRow("top level") << "" << 1 << -1;
        QTest::newRow("site root") << "42:" << 1 << -1;
        QTest::newRow("background") << "42:music" << 0 << int(MENU_BACKGROUND);
        QTest::newRow("single") << "42:music" << 1 << int(MENU_SINGLE_SELECTION);
        QTest::newRow("multiple") << "42:music" << 3 << int(MENU_MULTIPLE_SELECTIONS);
    }
    void menuTypes()
    {
        QFETCH(QString, parent);
        QFETCH(int, children);
        QFETCH(int, type);
        // The fixture's peer 42 matches the selection stored for peer 42 below.
        Fixture f(42);
        SiteSelectedInfo info;
        info.view_mode = VM_TABLE;
        info.parent = folderAt(parent);
        for (int i = 0; i < children; ++i)
            info.children.push_back(NodeInfo{QStringLiteral("n%1").arg(i), FT_FILE});
        UserActionCache::getInstance()->updateSelectedInfo(42, info);
        // Calls the slot directly, so no real right-click is needed.
        f.detail.slotCustomContextMenuRequested(QPoint(10, 10));
        if (type < 0) {
            QCOMPARE(f.menu.calls, 0);
        } else {
            QCOMPARE(f.menu.calls, 1);
            QCOMPARE(int(f.menu.menuType()), type);
            // Hides the menu the slot showed, so it does not outlive the test.
            f.menu.hide();
        }
    }

    // 1500 entries all have size 7 and are sorted by size, so they span pages of 1000 and 500.
    // Delivering the same entries reversed must still give the first page the same names in the
    // same order, so the order of ties cannot depend on delivery order.
    void reloadKeepsTiesInPlace()
    {
        // Equal sizes across a page boundary: a listing in another order
        // must put the same rows on the same page.
        Fixture f;
        f.open(QStringLiteral("0:/ties"));
        f.pane.data.m_filter.sort_column = COL_SIZE;
        SiteFileList list;
        for (int i = 0; i < 1500; ++i)
            list << fileEntry(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), 7);
        f.pane.deliver(QStringLiteral("0:/ties"), list);
        const SiteFileList first = f.page();
        std::reverse(list.begin(), list.end());
        f.pane.deliver(QStringLiteral("0:/ties"), list);
        QCOMPARE(f.page().size(), first.size());
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(f.page().at(i).name, first.at(i).name);
    }

    void hostileNamesReachNoRow()
    {
        Fixture f(17);
        f.open(QStringLiteral("17:photo"));
        SiteFileList list;
        for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                                    QStringLiteral("n") + QChar(0), QStringLiteral("good"), QStringLiteral("back\\slash")})
            list << fileEntry(name, 1, true);
        // Of the seven names, only two are expected to reach the page, and "good" must be the
        // first row.
        f.pane.deliver(QStringLiteral("17:photo"), list);
        QCOMPARE(f.page().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!f.detail.tableView()->isDrawing(), 60000);
        QCOMPARE(f.detail.tableView()->recordOfRow(0).getName(), QStringLiteral("good"));
        QCOMPARE(f.detail.footerText(), QStringLiteral("2 item(s)"));
        // The computer's top level keeps its absolute-path entries.
        f.open(QStringLiteral("0:"));
        // At the computer top, names with "/" are absolute paths and are kept, unlike "a/b" inside
        // a site folder.
        f.pane.deliver(QStringLiteral("0:"), {fileEntry(QStringLiteral("/"), 0, true), fileEntry(QStringLiteral("/home/alice"), 0, true)});
        QCOMPARE(f.page().size(), 2);
    }

    // The icon view is switched on before the listing arrives. Selecting rows 1 and 4 reports two
    // children in VM_LIST mode. A shorter listing of 3 hides item 4 and drops it from the
    // selection, leaving one. selectAll then reports only the three shown rows, each with a name.
    void iconViewHidesAndDeselects()
    {
        Fixture f;
        f.open(QStringLiteral("0:/x"));
        emit f.pane.hub.sigChangeView();
        f.pane.deliver(QStringLiteral("0:/x"), padded(5));
        SiteListWidget* list = f.detail.listView();
        list->item(1)->setSelected(true);
        list->item(4)->setSelected(true);
        QCOMPARE(f.pane.last_selection.children.size(), 2);
        QCOMPARE(f.pane.last_selection.view_mode, VM_LIST);
        SiteFileList shorter = padded(3);
        f.pane.deliver(QStringLiteral("0:/x"), shorter);
        QVERIFY(list->item(4)->isHidden());
        QCOMPARE(f.pane.last_selection.children.size(), 1);
        list->selectAll();
        QCOMPARE(f.pane.last_selection.children.size(), 3);
        for (const NodeInfo& node : f.pane.last_selection.children)
            QVERIFY(!node.name.isEmpty());
    }

    // The footer counts the rows the user sees: a new folder being named
    // is one more, until Escape takes it away; in either view.
    void footerCountsTheNewFolderBeingNamed()
    {
        // The same steps run once for the table view and once for the icon view.
        for (const bool icons : {false, true}) {
            Fixture f;
            f.open(QStringLiteral("0:/new"));
            if (icons)
                emit f.pane.hub.sigChangeView();
            f.pane.deliver(QStringLiteral("0:/new"), padded(5));
            // Both views fill in slices, so the footer is checked only once both have finished
            // drawing.
            QTRY_VERIFY_WITH_TIMEOUT(!f.detail.tableView()->isDrawing() && !f.detail.listView()->isDrawing(), 60000);
            QCOMPARE(f.detail.footerText(), QStringLiteral("5 item(s)"));
            // The view the pane shows catches the action (F3 or the menu).
            QWidget* editor = nullptr;
            // The view on top of the stack has a row selected before the new-folder action is
            // sent.
            if (icons) {
                f.detail.listView()->item(0)->setSelected(true);
                editor = f.detail.listView()->editor();
            } else {
                f.detail.tableView()->selectRow(0);
                editor = f.detail.tableView()->editor();
            }
            emit f.pane.hub.sigStartMkdir();
            QVERIFY(editor->isVisible());
            // While the editor for the new name is open, the footer counts 5 + 1 = 6.
            QCOMPARE(f.detail.footerText(), QStringLiteral("6 item(s)"));
            vexotest::saveScreenshot(&f.detail, icons ? QStringLiteral("siteview_detail_new_folder_icons")
                                                      : QStringLiteral("siteview_detail_new_folder"));
            // Escape removes the row being named, and the footer returns to 5.
            QTest::keyClick(editor, Qt::Key_Escape);
            QCOMPARE(f.detail.footerText(), QStringLiteral("5 item(s)"));
        }
    }

    // An empty folder says so once it is listed (not while it is being
    // listed), a filter that leaves nothing says that instead, and a new
    // folder being named takes the note away.
    void emptyFolderSaysSo()
    {
        Fixture f;
        f.open(QStringLiteral("0:/empty"));
        // Before any listing arrives, the folder is still being listed, so the note stays hidden.
        QVERIFY(!f.detail.tableNote()->isVisible());
        f.pane.deliver(QStringLiteral("0:/empty"), SiteFileList());
        // The note appears only after the empty listing has been drawn, so the check waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(f.detail.tableNote()->isVisible(), 5000);
        QCOMPARE(f.detail.tableNote()->text(), QStringLiteral("This folder is empty."));
        QVERIFY(!f.detail.listNote()->isVisible());
        vexotest::saveScreenshot(&f.detail, QStringLiteral("siteview_detail_empty"));
        // The note lets the clicks through: the view's own menu still opens.
        QVERIFY(f.detail.tableNote()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // In the icon view too.
        emit f.pane.hub.sigChangeView();
        // The icon view has its own note, and only the note of the view on top is visible.
        QVERIFY(f.detail.listNote()->isVisible());
        QVERIFY(!f.detail.tableNote()->isVisible());
        emit f.pane.hub.sigChangeView();

        // A filter that leaves none of the items.
        f.pane.deliver(QStringLiteral("0:/empty"), padded(3));
        // Three rows hide the note again before the filter test.
        QTRY_VERIFY_WITH_TIMEOUT(!f.detail.tableNote()->isVisible(), 5000);
        f.pane.data.m_filter.keyword = QStringLiteral("nothing-like-it");
        f.detail.resetPage();
        QTRY_VERIFY_WITH_TIMEOUT(f.detail.tableNote()->isVisible(), 5000);
        QCOMPARE(f.detail.tableNote()->text(), QStringLiteral("No item matches the filter."));
        // The keyword is cleared so that the next empty listing shows the empty-folder note again,
        // not the filter note.
        f.pane.data.m_filter.keyword.clear();

        // A new folder named in an empty folder: the note makes way for it.
        f.pane.deliver(QStringLiteral("0:/empty"), SiteFileList());
        QTRY_VERIFY_WITH_TIMEOUT(f.detail.tableNote()->isVisible(), 5000);
        SiteSelectedInfo background;
        background.view_mode = VM_TABLE;
        // A background selection, with no children, in the same 0:/empty folder the fixture
        // opened, so the new-folder action is taken for that folder.
        background.parent = SiteFolder(0, "/empty");
        UserActionCache::getInstance()->updateSelectedInfo(0, background);
        emit f.pane.hub.sigStartMkdir();
        QVERIFY(f.detail.tableView()->editor()->isVisible());
        QVERIFY(!f.detail.tableNote()->isVisible());
        QTest::keyClick(f.detail.tableView()->editor(), Qt::Key_Escape);
        // Escape removes the row being named, and the empty folder's note returns.
        QVERIFY(f.detail.tableNote()->isVisible());
    }
};

// Creates the application object and runs every private slot of SiteViewDetailTest as a test.
QTEST_MAIN(SiteViewDetailTest)
#include "siteview_detail_test.moc"
