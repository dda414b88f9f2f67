// The site views over the test file server's share, through the real pane
// and application core over TLS: a listing in the details view, the icon
// view and the tree; rename and new folder typed into the icon view's
// editor reach the disk and every view; a new folder whose name exists
// fails, takes only its pending row and leaves the listed folder. Shares
// are opened as the views name them, without a leading slash ("5:rw").
#include <QTest>

#include <filesystem>

#include "site-connecter.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-list-icon-widget.h"
#include "site-list-widget.h"
#include "site-table-cells.h"
#include "site-table-widget.h"
#include "site-tree-widget.h"
#include "site-widget.h"
#include "sitepane_fixture.h"
#include "vexo-line-editor.h"
#include "vexo-text-editor.h"
#include "vexoqelt_test_support.h"

namespace fs = std::filesystem;

namespace {

// Names of the visible rows in table order; callers sort them when order does not matter.
QStringList TableNames(SiteTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))  // pooled rows stay, hidden
            names << table->recordOfRow(row).getName();
    return names;
}

// Same as TableNames for the icon view, whose hidden items are pooled.
QStringList ListNames(SiteListWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        if (!list->item(row)->isHidden())
            names << list->recordOfRow(row).getName();
    return names;
}

// Before each test, SetUp writes two files and a folder into the "rw" share. One file name
// contains markup, so the tests can check that it is shown as plain text.
class SiteViewServerTest : public SitePaneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/a.txt"), "alpha"));
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/<font size=7>x.txt"), "bravo"));
        fs::create_directories(Share("rw", "/sub"));
    }

    // Switches the pane's detail area to the icon view and waits for its page.
    static bool ShowIcons(SiteWidget* pane)
    {
        SiteListWidget* list = pane->detail()->listView();
        emit pane->connecter()->sigChangeView();
        // The page is ready when drawing has ended and the list is visible.
        return WaitUntil([&] { return !list->isDrawing() && list->isVisible(); });
    }

    // Selects the named tiles as a click would, so the icon view's selection is recorded.
    static bool SelectTiles(SiteWidget* pane, const QStringList& names)
    {
        SiteListWidget* list = pane->detail()->listView();
        list->setFocus();
        list->clearSelection();
        // With no names, an empty VM_LIST selection in the current folder is reported directly,
        // and that counts as success without any further check.
        if (names.isEmpty()) {
            SiteSelectedInfo none;
            none.view_mode = VM_LIST;
            none.parent = pane->data()->m_current_path;
            emit pane->connecter()->sigSelectionChanged(none);
            return true;
        }
        for (int row = 0; row < list->count(); ++row)
            if (!list->item(row)->isHidden() && names.contains(list->recordOfRow(row).getName()))
                list->item(row)->setSelected(true);
        // Confirms through UserActionCache that the recorded selection came from the icon view and
        // holds as many children as names asked for; a name that is missing or matches no tile
        // makes this false.
        uint64_t peer = 0;
        SiteSelectedInfo info;
        UserActionCache::getInstance()->getSelectedInfo(peer, info);
        return info.view_mode == VM_LIST && static_cast<int>(info.children.size()) == names.size();
    }

    // The tree fills folders as they open: opens the folders on the way
    // (only those: the computer's own folders stay shut) until the item shows.
    static QTreeWidgetItem* TreeItem(SiteWidget* pane, const QString& id_path)
    {
        // For example "5:rw/sub" has its colon at 1, so the steps are "5:" and "5:rw"; the last
        // part is the item itself and is never opened.
        const int colon = id_path.indexOf(QLatin1Char(':'));
        QStringList steps{id_path.left(colon + 1)};
        const QStringList parts = id_path.mid(colon + 1).split(QLatin1Char('/'));
        for (int i = 0; i + 1 < parts.size(); ++i)
            steps << steps.last() + (i == 0 ? QString() : QStringLiteral("/")) + parts.at(i);
        QTreeWidgetItem* item = nullptr;
        // Folders are expanded again on every poll because their children appear only after each
        // listing arrives. After 10000 ms it gives up and returns nullptr.
        WaitUntil([&] {
            for (const QString& step : steps)
                if (QTreeWidgetItem* folder = pane->tree()->findItemByPath(SiteFolder::fromIdPath(step), false))
                    folder->setExpanded(true);
            item = pane->tree()->findItemByPath(SiteFolder::fromIdPath(id_path), false);
            return item != nullptr;
        }, 10000);
        return item;
    }

    // Returns false when the tile editor never opened, so the caller's ASSERT points at the edit
    // that did not start.
    static bool CommitTile(SiteWidget* pane, const QString& name)
    {
        VexoTextEditor* editor = pane->detail()->listView()->editor();
        if (!editor || !editor->isVisible())
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }
};

TEST_F(SiteViewServerTest, AListingShowsInEveryView)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    m_host->showPane(pane->peerId());
    const QString rw = Id(pane, "rw");
    ASSERT_TRUE(Open(pane, rw));
    // Sorted order: '<' sorts before the letters, so the markup name comes first.
    const QStringList expected{"<font size=7>x.txt", "a.txt", "sub"};
    QStringList table = TableNames(pane->detail()->tableView());
    table.sort();
    EXPECT_EQ(table, expected);
    // Markup in a name shows as typed.
    SiteTableWidget* view = pane->detail()->tableView();
    // nameCell is checked because a row can have no cell widget.
    for (int row = 0; row < view->rowCount(); ++row)
        if (view->recordOfRow(row).getName().startsWith('<') && view->nameCell(row)) {
            EXPECT_EQ(view->nameCell(row)->getInfo().name, QStringLiteral("<font size=7>x.txt"));
        }
    QTreeWidgetItem* sub = TreeItem(pane, Id(pane, "rw/sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->text(0), QStringLiteral("sub"));
    vexotest::saveScreenshot(m_host.get(), QStringLiteral("siteview_server_details"));

    ASSERT_TRUE(ShowIcons(pane));
    QStringList icons = ListNames(pane->detail()->listView());
    icons.sort();
    EXPECT_EQ(icons, expected);
    SiteListWidget* list = pane->detail()->listView();
    for (int row = 0; row < list->count(); ++row)
        if (SiteListIconWidget* tile = list->tileOfRow(row)) {
            EXPECT_EQ(tile->getInfo().name, list->recordOfRow(row).getName());
        }
    vexotest::saveScreenshot(m_host.get(), QStringLiteral("siteview_server_icons"));
}

TEST_F(SiteViewServerTest, IconViewRenameAndNewFolderReachTheDiskAndEveryView)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    m_host->showPane(pane->peerId());
    const QString rw = Id(pane, "rw");
    ASSERT_TRUE(Open(pane, rw));
    ASSERT_TRUE(ShowIcons(pane));
    SiteListWidget* list = pane->detail()->listView();

    ASSERT_TRUE(SelectTiles(pane, {"a.txt"}));
    Action(UAT_RENAME);
    // A rename opens the editor filled with the old name.
    EXPECT_EQ(list->editor()->text(), QStringLiteral("a.txt"));
    ASSERT_TRUE(CommitTile(pane, "c.txt"));
    ASSERT_TRUE(WaitIdle());
    // Disk and views are checked only after the core is idle and both views have finished drawing.
    ASSERT_TRUE(WaitUntil([&] { return !list->isDrawing() && !pane->detail()->tableView()->isDrawing(); }));
    EXPECT_FALSE(fs::exists(Share("rw", "/a.txt")));
    // The unchanged "alpha" content shows that the file was renamed, not created anew.
    EXPECT_EQ(qm_test::readFile(Share("rw", "/c.txt")), "alpha");
    EXPECT_TRUE(ListNames(list).contains("c.txt"));
    EXPECT_FALSE(ListNames(list).contains("a.txt"));
    EXPECT_TRUE(TableNames(pane->detail()->tableView()).contains("c.txt"));

    ASSERT_TRUE(SelectTiles(pane, {}));
    Action(UAT_MKDIR);
    ASSERT_TRUE(CommitTile(pane, "made"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return ListNames(list).contains("made") && !list->isDrawing(); }));
    EXPECT_TRUE(fs::is_directory(Share("rw", "/made")));
    EXPECT_EQ(ListNames(list).count("made"), 1);
    // Record count equal to the visible names means the pending tile's record is gone, not just
    // hidden.
    EXPECT_EQ(list->recordCount(), ListNames(list).size());  // the pending item went
    ASSERT_NE(list->currentItem(), nullptr);
    // The new folder becomes the current item once it is listed.
    EXPECT_EQ(list->recordOfRow(list->currentRow()).getName(), QStringLiteral("made"));
    EXPECT_NE(TreeItem(pane, Id(pane, "rw/made")), nullptr);
    vexotest::saveScreenshot(m_host.get(), QStringLiteral("siteview_server_made"));
}

TEST_F(SiteViewServerTest, AFailedNewFolderTakesOnlyItsPendingRow)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    m_host->showPane(pane->peerId());
    const QString rw = Id(pane, "rw");
    ASSERT_TRUE(Open(pane, rw));
    SiteTableWidget* table = pane->detail()->tableView();
    // Captured before the failing mkdir so the names can be compared afterwards.
    const QStringList before = TableNames(table);

    // Details view: "sub" exists, the server refuses it.
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_MKDIR);
    VexoLineEditor* editor = table->editor();
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("sub"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    // The server refuses the existing name; exactly one failure with a non-zero code is expected.
    ASSERT_TRUE(WaitUntil([&] { return m_host->failedErrors().size() == 1; }));
    EXPECT_NE(m_host->failedErrors().first(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); }));
    // The names and the record count match the earlier listing: only the pending row was taken,
    // and the listed "sub" stays.
    EXPECT_EQ(TableNames(table), before);
    EXPECT_EQ(table->recordCount(), before.size());
    EXPECT_TRUE(fs::is_directory(Share("rw", "/sub")));

    // Icon view: the same.
    ASSERT_TRUE(ShowIcons(pane));
    SiteListWidget* list = pane->detail()->listView();
    const QStringList icons = ListNames(list);
    ASSERT_TRUE(SelectTiles(pane, {}));
    Action(UAT_MKDIR);
    ASSERT_TRUE(CommitTile(pane, "sub"));
    ASSERT_TRUE(WaitIdle());
    // The host keeps the first failure, so the icon view's failure makes two.
    ASSERT_TRUE(WaitUntil([&] { return m_host->failedErrors().size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return !list->isDrawing(); }));
    EXPECT_EQ(ListNames(list), icons);
    EXPECT_EQ(list->recordCount(), icons.size());
    // The tree still shows "sub" after the refused mkdir.
    EXPECT_NE(TreeItem(pane, Id(pane, "rw/sub")), nullptr);
    vexotest::saveScreenshot(m_host.get(), QStringLiteral("siteview_server_failed_mkdir"));
}

}  // namespace
