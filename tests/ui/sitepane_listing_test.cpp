// Listing in the site pane, end to end: the root at once, the folder cache,
// keyword, filter and sort on the cache alone, the current folder chosen
// again, coalesced refreshes for the visible pane only, the two listing
// warnings for the current folder only, hostile names from the server, both
// view modes, and panes closed in the middle of their work.
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>

#include "event-generator.h"
#include "event-manager.h"
#include "global-connecter.h"
#include "image_manager.h"
#include "site-connecter.h"
#include "site-context-menu.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-list-widget.h"
#include "site-filter-menu.h"
#include "site-sort-menu.h"
#include "site-stack-path-widget.h"
#include "site-table-widget.h"
#include "site-widget.h"
#include "sitepane_fixture.h"
#include "str_table.h"
#include "support/temp_dir.h"
#include "user-action-cache.h"
#include "vexo_filter_bar.h"
#include "vexo_icon_button.h"
#include "vexo_message_sheet.h"
#include "vexo-line-editor.h"
#include "vexoqelt_test_support.h"

namespace fs = std::filesystem;

namespace {

class SitePaneListingTest : public SitePaneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/a.txt"), "alpha"));
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/b.txt"), "bravo"));
        fs::create_directories(Share("rw", "/sub"));
    }

    // Warnings seen so far, by text.
    int Warnings(const QString& text) const
    {
        int n = 0;
        for (const auto& sheet : m_sheets->seen)
            n += sheet.type == VexoMessageSheet::Warning && sheet.text == text ? 1 : 0;
        return n;
    }
};

TEST_F(SitePaneListingTest, RootAtOnceThenKeywordFilterAndSortWorkOnTheCacheAlone)
{
    AddedEvents added;
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    // (The core may announce its own events for the site, such as a UDP setting.)
    ASSERT_GE(added.count(EV_LIST), 1);
    EXPECT_EQ(EventGenerator::listedFolder(added.of(EV_LIST).first()), SiteFolder());
    EXPECT_EQ(added.of(EV_LIST).first().trigger_peer, pane->peerId());
    EXPECT_EQ(Cached(pane, ""), (QStringList{"0", QString::number(pane->peerId())}));

    ASSERT_TRUE(Open(pane, Id(pane, "")));
    EXPECT_EQ(Cached(pane, Id(pane, "")), (QStringList{"ro", "rw"}));
    const QString rw = Id(pane, "/rw");
    ASSERT_TRUE(Open(pane, rw));
    EXPECT_EQ(Cached(pane, rw), (QStringList{"a.txt", "b.txt", "sub"}));
    EXPECT_EQ(pane->data()->m_current_path.toIdPath(), rw);

    const int lists = added.count(EV_LIST);
    QTest::keyClicks(pane->filterBar()->lineEdit(), "a.");
    EXPECT_EQ(pane->data()->m_filter.keyword, "a.");
    EXPECT_EQ(pane->data()->m_filtered_files.value(SiteFolder::fromIdPath(rw)).size(), 1);
    pane->data()->m_filter.sort_column = COL_SIZE;
    pane->data()->m_filter.sort_asc = false;
    emit pane->sortMenu()->sigSortInfoChanged();
    emit pane->filterMenu()->sigFileFilterChanged();
    EXPECT_EQ(pane->filterBar()->text(), "a.");
    // The folder that is already current, chosen again, resets nothing.
    emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(rw));
    EXPECT_EQ(pane->data()->m_filter.keyword, "a.");
    EXPECT_EQ(pane->filterBar()->text(), "a.");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(added.count(EV_LIST), lists);

    // Another folder clears keyword and conditions, keeps the sort.
    ASSERT_TRUE(Open(pane, Id(pane, "/rw/sub")));
    EXPECT_EQ(pane->data()->m_filter.keyword, "");
    EXPECT_EQ(pane->filterBar()->text(), "");
    EXPECT_EQ(pane->data()->m_filter.sort_column, COL_SIZE);
    EXPECT_FALSE(pane->data()->m_filter.sort_asc);
    EXPECT_EQ(added.count(EV_LIST), lists + 1);
}

// Folders named like id paths ("0:x" reads as the computer's x, "1:0" as
// peer 1's folder 0 of a pane on peer 10 or 11) open on the server, in the
// folder clicked, through the pane's own road: a double click, then back
// and forward through its history.
TEST_F(SitePaneListingTest, FoldersNamedLikeIdPathsOpenWhereTheyAre)
{
    fs::create_directories(Share("rw", "/0:x/1:0"));
    ASSERT_TRUE(qm_test::writeFile(Share("rw", "/0:x/in-0x.txt"), "x"));
    ASSERT_TRUE(qm_test::writeFile(Share("rw", "/0:x/1:0/in-10.txt"), "y"));
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const uint64_t peer = pane->peerId();
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    SiteTableWidget* table = pane->detail()->tableView();

    const auto openNamed = [&](const QString& name, const SiteFolder& expected, const QString& shown) {
        int row = -1;
        for (int r = 0; r < table->rowCount() && row < 0; ++r)
            if (!table->isRowHidden(r) && table->recordOfRow(r).getName() == name)
                row = r;
        if (row < 0)
            return false;
        emit table->cellDoubleClicked(row, 0);
        return WaitUntil([&] {
            return pane->data()->m_current_path == expected && !table->isDrawing() && table->rowCount() > 0 &&
                   table->recordOfRow(0).getName() == shown;
        });
    };
    const SiteFolder zero_x(peer, "/rw/0:x");
    ASSERT_TRUE(openNamed("0:x", zero_x, "1:0")) << pane->data()->m_current_path.toIdPath().toStdString();
    EXPECT_EQ(Cached(pane, zero_x.toIdPath()), (QStringList{"1:0", "in-0x.txt"}));
    const SiteFolder one_zero(peer, "/rw/0:x/1:0");
    ASSERT_TRUE(openNamed("1:0", one_zero, "in-10.txt"));
    EXPECT_EQ(Cached(pane, one_zero.toIdPath()), QStringList{"in-10.txt"});
    // Nothing was asked of the computer or of another peer.
    for (const SiteFolder& folder : pane->data()->m_file_cache.keys())
        EXPECT_TRUE(folder.isTop() || folder.peerId() == peer) << folder.toIdPath().toStdString();

    SiteStackPathWidget* history = pane->stackPath();
    QTest::mouseClick(history->prevButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return pane->data()->m_current_path == zero_x && !table->isDrawing(); }));
    QTest::mouseClick(history->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] {
        return pane->data()->m_current_path == one_zero && !table->isDrawing() && table->rowCount() > 0 &&
               table->recordOfRow(0).getName() == "in-10.txt";
    }));
    EXPECT_TRUE(WaitIdle());
}

TEST_F(SitePaneListingTest, ViewButtonSwitchesModesAndBack)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    QStackedWidget* stack = pane->detail()->stack();
    QWidget* table = stack->currentWidget();
    EXPECT_EQ(table, pane->detail()->tableView());
    vexotest::saveScreenshot(m_host.get(), "sitepane_table_mode");
    QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->isIconView());
    EXPECT_NE(stack->currentWidget(), table);
    vexotest::saveScreenshot(m_host.get(), "sitepane_icon_mode");
    QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->isIconView());
    EXPECT_EQ(stack->currentWidget(), table);
    EXPECT_EQ(pane->viewButton()->currentPixmap().toImage(), getGlobalImage("bt_listview", 0).toImage());
}

// The names a view has selected, from its own selection.
template <class View>
QStringList SelectedNames(View* view)
{
    QStringList names;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        names << view->recordOfRow(index.row()).getName();
    names.sort();
    return names;
}

// A row of a view clicked as a user does, with the modifiers given.
template <class View>
bool ClickRow(View* view, const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->recordOfRow(row).getName() != name)
            continue;
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
        return true;
    }
    return false;
}

// The entries chosen in one view stay chosen in the other when the user
// switches views, and a copy (Ctrl+C) then takes them, not what the other
// view held before.
TEST_F(SitePaneListingTest, SwitchingViewsCarriesTheSelectionAndACopyTakesIt)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    SiteTableWidget* table = pane->detail()->tableView();
    SiteListWidget* list = pane->detail()->listView();
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing() && !list->isDrawing(); }));
    const auto copied = [] {
        uint64_t peer = 0;
        SiteSelectedInfo info;
        UserActionCache::getInstance()->getCopyInfo(peer, info);
        QStringList names;
        for (const NodeInfo& node : info.children)
            names << node.name;
        names.sort();
        return names;
    };

    ASSERT_TRUE(ClickRow(table, "a.txt"));
    ASSERT_TRUE(ClickRow(table, "sub", Qt::ControlModifier));
    EXPECT_EQ(SelectedNames(table), (QStringList{"a.txt", "sub"}));
    QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
    ASSERT_EQ(pane->detail()->stack()->currentWidget(), list);
    EXPECT_EQ(SelectedNames(list), (QStringList{"a.txt", "sub"}));
    vexotest::saveScreenshot(m_host.get(), "sitepane_icon_mode_selection_carried");
    Action(UAT_COPY);  // what the main window makes of Ctrl+C
    EXPECT_EQ(copied(), (QStringList{"a.txt", "sub"}));

    // Chosen anew in the icon view, back in the details view.
    ASSERT_TRUE(ClickRow(list, "b.txt"));
    EXPECT_EQ(SelectedNames(list), QStringList{"b.txt"});
    QTest::mouseClick(pane->viewButton(), Qt::LeftButton);
    ASSERT_EQ(pane->detail()->stack()->currentWidget(), table);
    EXPECT_EQ(SelectedNames(table), QStringList{"b.txt"});
    // The view now shown reports its selection when it takes the keys.
    QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(table, &focus_in);
    Action(UAT_COPY);
    EXPECT_EQ(copied(), QStringList{"b.txt"});
    vexotest::saveScreenshot(m_host.get(), "sitepane_table_mode_selection_carried");
}

// A click on a column's header sorts by it and says so with the header's
// arrow, the other way round on a second click; the sort menu's choice
// moves the arrow too.
TEST_F(SitePaneListingTest, HeaderClickShowsTheSortArrow)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    SiteTableWidget* table = pane->detail()->tableView();
    QHeaderView* header = table->horizontalHeader();
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); }));
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "no arrow before a sort is chosen";
    const auto section_image = [&](int column) {
        const QRect rect(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        return header->grab(rect).toImage();
    };
    const QImage unsorted = section_image(COL_SIZE);
    const auto click_header = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };

    click_header(COL_SIZE);
    EXPECT_EQ(pane->data()->m_filter.sort_column, COL_SIZE);
    EXPECT_TRUE(pane->data()->m_filter.sort_asc);
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); }));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), COL_SIZE);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    const QImage ascending = section_image(COL_SIZE);
    EXPECT_NE(ascending, unsorted) << "the arrow is not drawn";
    vexotest::saveScreenshot(m_host.get(), "sitepane_sorted_by_size");

    click_header(COL_SIZE);
    EXPECT_FALSE(pane->data()->m_filter.sort_asc);
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); }));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_NE(section_image(COL_SIZE), ascending) << "the arrow does not turn";

    // The sort menu's choice: by name, and the arrow goes with it.
    pane->data()->m_filter.sort_column = COL_NAME;
    pane->data()->m_filter.sort_asc = true;
    emit pane->sortMenu()->sigSortInfoChanged();
    ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); }));
    EXPECT_EQ(header->sortIndicatorSection(), COL_NAME);
    EXPECT_EQ(section_image(COL_SIZE), unsorted);
}

TEST_F(SitePaneListingTest, NameCentreAndANewPeer)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    QSignalSpy renamed(pane->connecter(), &SiteConnecter::sigChangeSiteName);
    pane->updateSiteName("Renamed site");
    EXPECT_EQ(pane->data()->m_site_name, "Renamed site");
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_TRUE(pane->detail()->geometry().contains(pane->getCentralPoint()));

    // After a new peer id the pane keeps the new peer's listings only.
    const uint64_t old_peer = pane->peerId();
    const uint64_t new_peer = old_peer + 1000;
    pane->setNewPeerId(new_peer);
    SiteFileList list;
    SiteFileInfo entry;
    entry.name = "n.txt";
    list.append(entry);
    const QString old_folder = QString::number(old_peer) + ":/old";
    const QString new_folder = QString::number(new_peer) + ":/new";
    emit GlobalConnecter::getInstance()->sigUpdatePath(old_peer, SiteFolder::fromIdPath(old_folder), list);
    emit GlobalConnecter::getInstance()->sigUpdatePath(new_peer, SiteFolder::fromIdPath(new_folder), list);
    EXPECT_FALSE(pane->data()->m_file_cache.contains(SiteFolder::fromIdPath(old_folder)));
    EXPECT_EQ(Cached(pane, new_folder), QStringList{"n.txt"});
    pane->setNewPeerId(old_peer);
}

TEST_F(SitePaneListingTest, RefreshesWithinASecondMergeAndAHiddenPaneNeverLists)
{
    SiteWidget* hidden = Login();
    SiteWidget* shown = Login();
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(Open(shown, Id(shown, "/rw")));
    m_host->showPane(shown->peerId());
    ASSERT_FALSE(hidden->isVisible());

    AddedEvents added;
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    QElapsedTimer clock;
    clock.start();
    emit hub->sigRefreshPeerPage(shown->peerId());
    emit hub->sigRefreshPeerPage(hidden->peerId());
    emit hub->sigRefreshPeerPage(shown->peerId());
    ASSERT_TRUE(WaitUntil([&] { return added.count(EV_LIST) == 1; }));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(added.events.first().trigger_peer, shown->peerId());
    EXPECT_EQ(EventGenerator::listedFolder(added.events.first()).toIdPath(), Id(shown, "/rw"));
    // A request after the first re-list starts a new one; a merged second
    // request would have come together with the first, so before this one.
    emit hub->sigRefreshPeerPage(shown->peerId());
    ASSERT_TRUE(WaitUntil([&] { return added.count(EV_LIST) == 2; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(added.size(), 2);
    for (const Event& event : added.events)
        EXPECT_EQ(event.trigger_peer, shown->peerId());
}

TEST_F(SitePaneListingTest, ListingErrorsWarnForTheCurrentFolderOnly)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const QString no_perm = StrTable::LoadStr(StrTable::error_list_node_permission);
    const QString general = StrTable::LoadStr(StrTable::error_list_node_general);
    EXPECT_EQ(no_perm, "You do not have permission to load the directory.");
    EXPECT_EQ(general, "Failed to load this directory.");

    emit pane->connecter()->sigCurrentPathChanged(SiteFolder::fromIdPath(Id(pane, "/denied")));
    ASSERT_TRUE(WaitUntil([&] { return Warnings(no_perm) == 1; }));

    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    test_server::Fault fault;
    fault.kind = test_server::Fault::ERROR;
    fault.count = 32768;  // the general listing error
    fault.reason = "injected";
    Server().SetFault("list", fault);
    // A folder that is not the current one fails silently...
    emit pane->connecter()->sigQueryPath(SiteFolder::fromIdPath(Id(pane, "/rw/sub")), false);
    ASSERT_TRUE(WaitIdle());
    // ...the current one with the general warning.
    emit pane->connecter()->sigQueryPath(SiteFolder::fromIdPath(Id(pane, "/rw")), false);
    ASSERT_TRUE(WaitUntil([&] { return Warnings(general) == 1; }));
    ASSERT_TRUE(WaitIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(Warnings(general), 1);
    EXPECT_EQ(Warnings(no_perm), 1);
    // The failed listing left the cache as it was.
    EXPECT_EQ(Cached(pane, Id(pane, "/rw")), (QStringList{"a.txt", "b.txt", "sub"}));
    Server().ClearFaults();
}

PObject Entry(const std::string& name, bool is_dir)
{
    PObject entry;
    entry["name"] = name;
    entry["is_dir"] = is_dir;
    entry["mtime"] = static_cast<uint64_t>(0);
    entry["size"] = static_cast<uint64_t>(is_dir ? 0 : 1);
    return entry;
}

TEST_F(SitePaneListingTest, HostileNamesReachNeitherTheCacheNorTheDisk)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    fs::create_directories(Share("rw", "/tree"));
    ASSERT_TRUE(qm_test::writeFile(Share("rw", "/tree/ok.txt"), "ok"));
    qm_test::TempDir down("qm-sitepane-down");
    SaveConnection(true, down.path());
    const QString rw = Id(pane, "/rw");
    const QString tree = Id(pane, "/rw/tree");
    ASSERT_TRUE(Open(pane, rw));

    const QString general = StrTable::LoadStr(StrTable::error_list_node_general);
    for (const char* name : {"..", ".", "", "a/b", "../../escape.txt"}) {
        SCOPED_TRACE(name);
        test_server::Fault extend;
        extend.kind = test_server::Fault::EXTEND_LIST;
        extend.answer["node_list"].asArray().push_back(Entry(name, std::string(name) != "../../escape.txt"));
        Server().SetFault("list", extend, "/tree");
        // The hostile entry is left out: the folder loads with the rest, and
        // the name never enters the cache.
        ASSERT_TRUE(Open(pane, tree));
        EXPECT_EQ(Cached(pane, tree), QStringList{"ok.txt"});
        EXPECT_EQ(Warnings(general), 0);
        ASSERT_TRUE(Open(pane, rw));

        // Downloading the folder walks it with the same answer: nothing lands.
        ASSERT_TRUE(Select(pane, {"tree"}));
        Action(UAT_DOWNLOAD);
        ASSERT_TRUE(WaitIdle());
        Server().ClearFaults();
    }
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().string().find("escape"), std::string::npos) << entry.path();
    // Only the folder and its one usable file land, inside the destination,
    // once the five downloads of it are done (each passes through a
    // temporary file beside it).
    auto onlyTheUsableFile = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(down.path()))
            if (!entry.is_directory() && entry.path() != down.path() + "/tree/ok.txt")
                return false;
        return qm_test::readFile(down.path() + "/tree/ok.txt") == "ok";
    };
    EXPECT_TRUE(WaitUntil(onlyTheUsableFile));
    for (const auto& entry : fs::recursive_directory_iterator(down.path()))
        EXPECT_TRUE(entry.is_directory() || entry.path() == down.path() + "/tree/ok.txt") << entry.path();
}

TEST_F(SitePaneListingTest, PanesClosedWithSelectionEditorAndPendingEvents)
{
    SiteWidget* first = Login();
    SiteWidget* second = Login();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Open(first, Id(first, "/rw")));
    ASSERT_TRUE(Open(second, Id(second, "/rw")));
    m_host->showPane(first->peerId());
    ASSERT_TRUE(Select(first, {"a.txt"}));
    Action(UAT_RENAME);
    ASSERT_TRUE(first->detail()->tableView()->editor()->isVisible());
    // Answers held at the server: these events are still out when the panes go.
    test_server::Fault hold;
    hold.kind = test_server::Fault::HOLD;
    Server().SetFault("list", hold);
    emit first->connecter()->sigQueryPath(SiteFolder::fromIdPath(Id(first, "/rw")), false);
    emit second->connecter()->sigQueryPath(SiteFolder::fromIdPath(Id(second, "/rw")), false);
    const uint64_t first_peer = first->peerId();
    const int done = m_done_spy->count();
    m_host->closePane(first_peer);
    ASSERT_TRUE(Select(second, {"a.txt", "b.txt"}));
    Action(UAT_MKDIR);
    m_host->closePane(second->peerId());
    Server().ReleaseHeldAnswers();
    Server().ClearFaults();
    // Their results reach nobody; nobody removes the events of closed panes.
    ASSERT_TRUE(WaitUntil([&] { return m_done_spy->count() >= done + 2; }));
    QCoreApplication::processEvents();
    // The pop-up menus have no parent widget: the panes took them along.
    for (QWidget* widget : QApplication::allWidgets()) {
        EXPECT_EQ(qobject_cast<SiteSortMenu*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<SiteFilterMenu*>(widget), nullptr);
        EXPECT_EQ(qobject_cast<SiteContextMenu*>(widget), nullptr);
    }
    std::vector<Event> left;
    EventManager::getInstance()->listEvent(left);
    EXPECT_EQ(left.size(), 2u);
    for (const Event& event : left)
        EventManager::getInstance()->removeEvent(event.id);
    EXPECT_EQ(m_host->pane(first_peer), nullptr);
}

}  // namespace
