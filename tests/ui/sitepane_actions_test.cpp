// File actions of the site pane end to end, checked on disk: new folder and
// rename through the table's editor, remove, copy and cut pasted twice, an
// upload from the computer, download and download-to, failures on a
// read-only share, actions that must do nothing, and the refusals of pastes
// that would move another server's files or copy a folder into itself.
#include <QApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "event-manager.h"
#include "protocol/proto-ui.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-data.h"
#include "site-detail-widget.h"
#include "site-folder-dialog.h"
#include "site-table-widget.h"
#include "site-tree-widget.h"
#include "site-widget.h"
#include "sitepane_fixture.h"
#include "support/temp_dir.h"
#include "vexo-line-editor.h"
#include "vexoqelt_test_support.h"

namespace fs = std::filesystem;

namespace {

// Tests that drive the site pane's file actions. Each one opens a folder by its id, selects rows,
// fires a UAT_ action, and then checks the result three ways: on the share's disk through Share,
// in the pane's listing cache through Cached, and in the events that an AddedEvents records while
// it lives. SetUp rebuilds the same tree before every test. A folder on the computer is addressed
// as "0:" followed by its absolute path. Digest compares files by the MD5 of their whole contents;
// a file that can't be opened gives an empty array, which matches only another file that can't be
// opened.
QByteArray Digest(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
}

class SitePaneActionsTest : public SitePaneTest {
protected:
    // Builds the fixture tree. On "rw" there are a.txt and b.txt, a folder src holding f.txt,
    // g.txt and an empty inner, and the empty folders d1 to d4. On "ro" there is r.txt alone.
    // Every test may rename, move or remove these entries, so each one starts from this state.
    void SetUp() override
    {
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/a.txt"), "alpha"));
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/b.txt"), "bravo"));
        for (const char* dir : {"/src/inner", "/d1", "/d2", "/d3", "/d4"})
            fs::create_directories(Share("rw", dir));
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/src/f.txt"), "foxtrot"));
        ASSERT_TRUE(qm_test::writeFile(Share("rw", "/src/g.txt"), "golf"));
        ASSERT_TRUE(qm_test::writeFile(Share("ro", "/r.txt"), "romeo"));
    }
    // Installs an empty responder, so no later folder dialog calls a lambda that captured locals
    // of a test that has already ended.
    void TearDown() override { installFolderDialogResponder({}); }

    // Types name into the editor the action opened and commits it.
    static bool Commit(SiteWidget* pane, const QString& name)
    {
        VexoLineEditor* editor = pane->detail()->tableView()->editor();
        // Returns false when the action opened no editor, or the editor is hidden; this is how a
        // caller's ASSERT tells that the action was refused.
        if (!editor || !editor->isVisible())
            return false;
        // Selects the proposed text first, so the typed name replaces it instead of being appended
        // to it.
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }

    // Checks the real disk path that Share maps a share name and a path inside that share to.
    bool Exists(const std::string& share, const std::string& rel) const { return fs::exists(Share(share, rel)); }
};

TEST_F(SitePaneActionsTest, NewFolderRenameAndRemoveReachTheDiskAndTheCache)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const QString rw = Id(pane, "/rw");
    ASSERT_TRUE(Open(pane, rw));

    // An empty selection makes the open folder itself the target of the new folder.
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_MKDIR);
    ASSERT_TRUE(Commit(pane, "made"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(fs::is_directory(Share("rw", "/made")));
    // Cached lists the names the pane holds for that folder id, so this checks that the cache took
    // the new folder without a fresh listing.
    EXPECT_TRUE(Cached(pane, rw).contains("made"));

    ASSERT_TRUE(Select(pane, {"a.txt"}));
    Action(UAT_RENAME);
    ASSERT_TRUE(Commit(pane, "c.txt"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("rw", "/a.txt"));
    EXPECT_EQ(qm_test::readFile(Share("rw", "/c.txt")), "alpha");
    EXPECT_FALSE(Cached(pane, rw).contains("a.txt"));
    EXPECT_TRUE(Cached(pane, rw).contains("c.txt"));

    // Rename needs exactly one entry; remove needs at least one.
    AddedEvents added;
    ASSERT_TRUE(Select(pane, {"b.txt", "c.txt"}));
    Action(UAT_RENAME);
    // Two selected rows open no editor for a rename.
    EXPECT_FALSE(pane->detail()->tableView()->editor()->isVisible());
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_REMOVE);
    // Zero covers both refusals: neither the rename of two rows nor the remove of nothing adds an
    // event.
    EXPECT_EQ(added.size(), 0);

    // Records the order of the two signals, to prove that the event id is assigned before the
    // event is announced as added.
    QStringList order;
    QObject::connect(pane->connecter(), &SiteConnecter::sigAssignEventId, pane,
                     [&](uint id) { order << QStringLiteral("assign %1").arg(id); });
    QObject::connect(GlobalConnecter::getInstance(), &GlobalConnecter::sigEventAdded, pane,
                     [&](uint id) { order << QStringLiteral("added %1").arg(id); });
    ASSERT_TRUE(Select(pane, {"b.txt", "c.txt"}));
    Action(UAT_REMOVE);
    // Both files go into a single remove event, which carries both names in selection order.
    ASSERT_EQ(added.size(), 1);
    const uint id = added.events.first().id;
    EXPECT_EQ(order, (QStringList{QStringLiteral("assign %1").arg(id), QStringLiteral("added %1").arg(id)}));
    EXPECT_EQ(added.events.first().names, (std::list<std::string>{"b.txt", "c.txt"}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("rw", "/b.txt"));
    EXPECT_FALSE(Exists("rw", "/c.txt"));
    // What is left after the steps above: a.txt became c.txt, b.txt and c.txt are gone, and "made"
    // joined the d folders and src, in sorted order.
    EXPECT_EQ(Cached(pane, rw), (QStringList{"d1", "d2", "d3", "d4", "made", "src"}));
}

TEST_F(SitePaneActionsTest, CopyPastesTwiceCutOnce)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    // Opens the target folder, targets the folder itself and pastes; it fails if the folder can't
    // be opened or the paste does not finish.
    auto pasteInto = [&](const char* folder) {
        if (!Open(pane, Id(pane, folder)) || !Select(pane, {}))
            return false;
        Action(UAT_PASTE);
        return WaitIdle();
    };
    ASSERT_TRUE(Open(pane, Id(pane, "/rw/src")));
    ASSERT_TRUE(Select(pane, {"f.txt"}));
    // The copy only records the selection; nothing happens on disk until a paste.
    Action(UAT_COPY);
    ASSERT_TRUE(pasteInto("/rw/d1"));
    // The same copied selection is pasted a second time, and the source stays where it was.
    ASSERT_TRUE(pasteInto("/rw/d2"));
    EXPECT_EQ(qm_test::readFile(Share("rw", "/d1/f.txt")), "foxtrot");
    EXPECT_EQ(qm_test::readFile(Share("rw", "/d2/f.txt")), "foxtrot");
    EXPECT_TRUE(Exists("rw", "/src/f.txt"));
    EXPECT_TRUE(Cached(pane, Id(pane, "/rw/d2")).contains("f.txt"));

    ASSERT_TRUE(Open(pane, Id(pane, "/rw/src")));
    ASSERT_TRUE(Select(pane, {"g.txt"}));
    Action(UAT_CUT);
    // Built after the cut, so it counts only the events of the two pastes.
    AddedEvents added;
    ASSERT_TRUE(pasteInto("/rw/d3"));
    ASSERT_TRUE(pasteInto("/rw/d4"));
    // A cut pasted on the same server becomes one rename event. The second paste adds none,
    // because the cut is used up after the first.
    EXPECT_EQ(added.count(EV_RENAME), 1);
    EXPECT_EQ(qm_test::readFile(Share("rw", "/d3/g.txt")), "golf");
    EXPECT_FALSE(Exists("rw", "/d4/g.txt"));
    EXPECT_FALSE(Exists("rw", "/src/g.txt"));
}

TEST_F(SitePaneActionsTest, UploadFromTheComputerAndDownloads)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    qm_test::TempDir local("qm-sitepane-local");
    std::string payload;
    // Builds a 300000-byte payload that cycles through letters with a step of 7, so it is not one
    // repeated byte: i=0 gives 'a', i=1 'h', and i=4 gives 28%26=2, which is 'c'.
    for (int i = 0; i < 300000; ++i)
        payload += static_cast<char>('a' + (i * 7) % 26);
    ASSERT_TRUE(qm_test::writeFile(local.file("up.bin"), payload));
    // Counts queued transfer tasks; the first argument is the task's name and the third is a flag
    // checked further down.
    QSignalSpy queued(GlobalConnecter::getInstance(), &GlobalConnecter::sigTransferTaskAdded);

    // The computer's folder in the server's pane: copy there, paste on the server.
    const QString computer = QStringLiteral("0:") + QString::fromStdString(local.path());
    ASSERT_TRUE(Open(pane, computer));
    ASSERT_TRUE(Select(pane, {"up.bin"}));
    AddedEvents added;
    Action(UAT_DOWNLOAD);  // nothing to download from the computer
    EXPECT_EQ(added.size(), 0);
    Action(UAT_COPY);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_PASTE);
    // Pasting files copied from the computer into a server folder becomes one upload event.
    EXPECT_EQ(added.count(EV_UPLOAD), 1);
    // Waits up to 60 s for the uploaded bytes to match the local file.
    ASSERT_TRUE(WaitUntil([&] { return Digest(Share("rw", "/up.bin")) == Digest(local.file("up.bin")); }, 60000));
    ASSERT_EQ(queued.count(), 1);
    EXPECT_EQ(queued.at(0).at(0).toString(), "up.bin");
    // The flag is false for this upload and, further down, true for the download-to.
    EXPECT_FALSE(queued.at(0).at(2).toBool());
    // An upload copies and leaves the local file in place.
    EXPECT_TRUE(fs::exists(local.file("up.bin")));

    // No saved connection, so no default folder: nothing is queued.
    ASSERT_TRUE(Select(pane, {"a.txt"}));
    const int before = added.size();
    Action(UAT_DOWNLOAD);
    EXPECT_EQ(added.size(), before);

    qm_test::TempDir down("qm-sitepane-down");
    // Saving the connection with a folder gives downloads a default target; the same a.txt
    // selection is downloaded again just below.
    SaveConnection(true, down.path());
    Action(UAT_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([&] { return Digest(down.file("a.txt")) == Digest(Share("rw", "/a.txt")); }, 60000));

    qm_test::TempDir chosen("qm-sitepane-chosen");
    QString asked;
    // Replaces the folder dialog, records the folder it would open at, and answers with the chosen
    // temp folder.
    installFolderDialogResponder([&](const QString& start) {
        asked = start;
        return QString::fromStdString(chosen.path());
    });
    ASSERT_TRUE(Select(pane, {"a.txt", "b.txt"}));
    Action(UAT_DOWNLOAD_TO);
    // The dialog starts at the saved default download folder.
    EXPECT_EQ(asked, QString::fromStdString(down.path()));
    ASSERT_TRUE(WaitUntil([&] {
        return Digest(chosen.file("a.txt")) == Digest(Share("rw", "/a.txt")) &&
               Digest(chosen.file("b.txt")) == Digest(Share("rw", "/b.txt"));
    }, 60000));
    uint64_t peer = 0;
    SiteSelectedInfo selected;
    // Reads the selection back from the cache, because the order of its children there decides the
    // task name checked below.
    UserActionCache::getInstance()->getSelectedInfo(peer, selected);
    // Three tasks so far: the upload, the download of a.txt, and one task for the two-file
    // download-to.
    ASSERT_EQ(queued.count(), 3);
    // The two-file task is named after the last child of the selection as the cache holds it.
    EXPECT_EQ(queued.at(2).at(0).toString(), selected.children.last().name);
    EXPECT_TRUE(queued.at(2).at(2).toBool());

    installFolderDialogResponder([](const QString&) { return QString(); });  // cancelled
    // A cancelled dialog must queue nothing.
    const int after = added.size();
    Action(UAT_DOWNLOAD_TO);
    EXPECT_EQ(added.size(), after);
}

TEST_F(SitePaneActionsTest, TheComputersFolderInThePane)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    qm_test::TempDir local("qm-sitepane-local");
    ASSERT_TRUE(qm_test::writeFile(local.file("one.txt"), "one"));
    fs::create_directories(local.file("keep"));
    const QString folder = QStringLiteral("0:") + QString::fromStdString(local.path());
    ASSERT_TRUE(Open(pane, folder));
    // The listing of a computer folder is sorted, which puts "keep" before one.txt.
    EXPECT_EQ(Cached(pane, folder), (QStringList{"keep", "one.txt"}));

    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_MKDIR);
    ASSERT_TRUE(Commit(pane, "made"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(fs::is_directory(local.file("made")));
    ASSERT_TRUE(Select(pane, {"one.txt"}));
    Action(UAT_RENAME);
    ASSERT_TRUE(Commit(pane, "two.txt"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(qm_test::readFile(local.file("two.txt")), "one");
    ASSERT_TRUE(Select(pane, {"two.txt"}));
    Action(UAT_COPY);
    // A subfolder of a computer folder has the id of its parent with "/name" appended.
    ASSERT_TRUE(Open(pane, folder + "/keep"));
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_PASTE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(qm_test::readFile(local.file("keep/two.txt")), "one");
    ASSERT_TRUE(Open(pane, folder));
    ASSERT_TRUE(Select(pane, {"made", "two.txt"}));
    Action(UAT_REMOVE);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(fs::exists(local.file("made")));
    EXPECT_FALSE(fs::exists(local.file("two.txt")));
    // The remove takes the folder "made" and the file together and leaves only keep.
    EXPECT_EQ(Cached(pane, folder), QStringList{"keep"});
    vexotest::saveScreenshot(m_host.get(), "sitepane_computer_folder");
}

// My Computer as a user meets it: its top level lists the root and the home
// folder by absolute path, each opens its folder, and files go both ways
// between a folder under the home and a server folder by copy and paste.
TEST_F(SitePaneActionsTest, MyComputerOpensTheHomeAndCopiesBothWays)
{
    qm_test::TempDir home("qm-sitepane-home");
    // HOME is pointed at a temp folder before Login, so My Computer lists that folder as the home.
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    // The destructor puts HOME back even when an ASSERT returns early from the test.
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restore{old_home};
    // 200000 bytes of 'm' followed by "end", so a transfer cut short can't match the digest.
    const std::string payload = std::string(200000, 'm') + "end";
    fs::create_directories(home.file("Docs"));
    ASSERT_TRUE(qm_test::writeFile(home.file("Docs/up.bin"), payload));

    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    SiteTableWidget* table = pane->detail()->tableView();
    // "0:" on its own is My Computer's top level.
    ASSERT_TRUE(Open(pane, "0:"));
    const QString home_name = QString::fromStdString(home.path());
    const QStringList top = Cached(pane, "0:");
    EXPECT_TRUE(top.contains("/")) << top.join(", ").toStdString();
    ASSERT_TRUE(top.contains(home_name)) << top.join(", ").toStdString();
    // The cache can hold the home entry before the table draws it, so this waits for a visible row
    // with that name.
    EXPECT_TRUE(WaitUntil([&] {
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row) && table->recordOfRow(row).getName() == home_name)
                return true;
        return false;
    }));

    // Each entry opens its folder, as a double-click does.
    auto openRow = [&](const QString& name, const QString& expected) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->isRowHidden(row) || table->recordOfRow(row).getName() != name)
                continue;
            QSignalSpy done(pane->connecter(), &SiteConnecter::sigQueryPathDone);
            emit table->cellDoubleClicked(row, 0);
            return pane->data()->m_current_path.toIdPath() == expected &&
                   WaitUntil([&] { return !done.isEmpty() && done.last().at(0).value<SiteFolder>().toIdPath() == expected; }) &&
                   WaitIdle() && WaitUntil([&] { return !table->isDrawing(); });
        }
        return false;
    };
    ASSERT_TRUE(openRow("/", "0:/"));
    // The root of the disk lists tmp, which shows that a real folder was opened.
    EXPECT_TRUE(Cached(pane, "0:/").contains("tmp"));
    ASSERT_TRUE(Open(pane, "0:"));
    ASSERT_TRUE(openRow(home_name, "0:" + home_name));
    // The temp home holds only Docs, so its listing comes from the disk and not from a stale
    // cache.
    EXPECT_EQ(Cached(pane, "0:" + home_name), QStringList{"Docs"});
    ASSERT_TRUE(openRow("Docs", "0:" + home_name + "/Docs"));
    const QString docs = "0:" + home_name + "/Docs";

    ASSERT_TRUE(Select(pane, {"up.bin"}));
    Action(UAT_COPY);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_PASTE);
    ASSERT_TRUE(WaitUntil([&] { return Digest(Share("rw", "/up.bin")) == Digest(home.file("Docs/up.bin")); },
                          30000));

    // After the paste the pane shows /rw, so a.txt is taken from the server for the reverse copy.
    ASSERT_TRUE(Select(pane, {"a.txt"}));
    Action(UAT_COPY);
    ASSERT_TRUE(Open(pane, docs));
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_PASTE);
    ASSERT_TRUE(WaitUntil([&] { return Digest(home.file("Docs/a.txt")) == Digest(Share("rw", "/a.txt")); }, 30000));
    // Neither direction reported a failure.
    EXPECT_TRUE(m_host->failedErrors().isEmpty());
}

// A "\\" is an ordinary letter of a local name, but a server reads it as a
// separator: such an upload is refused with its reason and makes nothing on
// the server, alone or inside a folder whose other files still go up.
TEST_F(SitePaneActionsTest, ALocalNameWithABackslashIsRefusedByTheServerSide)
{
    qm_test::TempDir local("qm-sitepane-local");
    // Besides the backslash, the name holds characters that are ordinary in a local name on this
    // platform.
    const std::string odd = "a\\b:c*?<>|.txt";
    fs::create_directories(local.file("box"));
    ASSERT_TRUE(qm_test::writeFile(local.file(odd), "odd"));
    ASSERT_TRUE(qm_test::writeFile(local.file("box/" + odd), "odd"));
    ASSERT_TRUE(qm_test::writeFile(local.file("box/fine.txt"), "fine"));
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const QString folder = QStringLiteral("0:") + QString::fromStdString(local.path());
    ASSERT_TRUE(Open(pane, folder));
    // The odd name sorts before "box" because 'a' comes before 'b'.
    EXPECT_EQ(Cached(pane, folder), (QStringList{QString::fromStdString(odd), "box"}));

    // The first pass uploads the odd file by itself, the second the folder that holds a copy of
    // it.
    for (const char* item : {"a\\b:c*?<>|.txt", "box"}) {
        SCOPED_TRACE(item);
        // The failure count is taken before each paste, so each pass must add exactly one failure.
        const int failed = m_host->failedErrors().size();
        // The previous pass left the pane on /rw, so the computer folder is opened again.
        if (pane->data()->m_current_path.toIdPath() != folder) {
            ASSERT_TRUE(Open(pane, folder));
        }
        ASSERT_TRUE(Select(pane, {QString::fromUtf8(item)}));
        Action(UAT_COPY);
        ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
        ASSERT_TRUE(Select(pane, {}));
        Action(UAT_PASTE);
        // For "box" the one failure is the odd file inside it; the folder's other file does not
        // fail.
        ASSERT_TRUE(WaitUntil([&] { return m_host->failedErrors().size() == failed + 1; }));
        EXPECT_EQ(m_host->failedErrors().last(), int(ProtoUI::ERROR_INVALID_ARGUMENT));
    }
    // fine.txt in the same folder still goes up.
    ASSERT_TRUE(WaitUntil([&] { return Digest(Share("rw", "/box/fine.txt")) == Digest(local.file("box/fine.txt")); },
                          30000));
    // Nothing stands for the refused file: no folder "a", no cut name.
    EXPECT_FALSE(Exists("rw", "/a"));
    EXPECT_FALSE(Exists("rw", "/b:c*?<>|.txt"));
    EXPECT_FALSE(Exists("rw", "/box/a"));
    EXPECT_FALSE(Exists("rw", "/box/b:c*?<>|.txt"));
    // The name was not written with its backslash kept, either.
    EXPECT_FALSE(Exists("rw", "/" + odd));
}

TEST_F(SitePaneActionsTest, ReadOnlyFailuresLeaveTheCacheAsItWas)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const QString ro = Id(pane, "/ro");
    ASSERT_TRUE(Open(pane, ro));
    ASSERT_TRUE(Select(pane, {}));
    // Each of the three actions on the read-only share fails on the server, yet the editor and the
    // wait still finish normally.
    Action(UAT_MKDIR);
    ASSERT_TRUE(Commit(pane, "x"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Select(pane, {"r.txt"}));
    Action(UAT_RENAME);
    ASSERT_TRUE(Commit(pane, "s.txt"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Select(pane, {"r.txt"}));
    Action(UAT_REMOVE);
    ASSERT_TRUE(WaitIdle());
    // One failure for each of the mkdir, rename and remove.
    EXPECT_EQ(m_host->failedErrors().size(), 3);
    // No failed action changed the cache: no "x", no "s.txt", and r.txt is still there.
    EXPECT_EQ(Cached(pane, ro), QStringList{"r.txt"});
    // The drawn table must agree with the cache, counting only the rows that are not hidden.
    SiteTableWidget* table = pane->detail()->tableView();
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))  // pooled rows stay, hidden
            rows << table->recordOfRow(row).getName();
    EXPECT_EQ(rows, QStringList{"r.txt"});
    EXPECT_TRUE(Exists("ro", "/r.txt"));
}

TEST_F(SitePaneActionsTest, RootListsAndOtherPanesSelectionsDoNothing)
{
    SiteWidget* first = Login();
    // Two logins give two panes, each with its own peer id.
    SiteWidget* second = Login();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    AddedEvents added;
    // An empty path is the root list of the server, where the rows are shares.
    ASSERT_TRUE(Open(second, Id(second, "")));
    ASSERT_TRUE(Select(second, {"rw"}));
    // Every action on a share selected at the root list must be refused.
    for (int action : {UAT_MKDIR, UAT_RENAME, UAT_COPY, UAT_REMOVE, UAT_DOWNLOAD, UAT_CUT})
        Action(action);
    EXPECT_FALSE(second->detail()->tableView()->editor()->isVisible());
    // Only remove and download are counted, because those are the actions that would add events
    // here.
    EXPECT_EQ(added.count(EV_REMOVE) + added.count(EV_DOWNLOAD), 0);
    uint64_t peer = 0;
    SiteSelectedInfo kept;
    // A copy may be stored from before, but it must never be this root-list selection.
    if (UserActionCache::getInstance()->getCopyInfo(peer, kept) >= 0) {
        EXPECT_NE(kept.parent.toIdPath(), Id(second, ""));
    }

    // The last selection is the first pane's: only that pane removes.
    ASSERT_TRUE(Open(first, Id(first, "/rw")));
    ASSERT_TRUE(Open(second, Id(second, "/rw")));
    ASSERT_TRUE(Select(first, {"a.txt"}));
    Action(UAT_REMOVE);
    // Both panes show /rw, yet the remove comes from only the first pane, which holds the last
    // selection.
    ASSERT_EQ(added.count(EV_REMOVE), 1);
    EXPECT_EQ(added.events.last().trigger_peer, first->peerId());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("rw", "/a.txt"));
}

// The tree's top items are the site's and the computer's top folders
// (shares, disks): a new folder starts there no more than in their listing,
// while a share below them is a folder to work in.
TEST_F(SitePaneActionsTest, NoNewFolderAtATopItemOfTheTree)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    SiteTreeWidget* tree = pane->tree();
    // The tree has two top items: the site's and the computer's.
    ASSERT_TRUE(WaitUntil([&] { return tree->topLevelItemCount() == 2; }));
    QSignalSpy started(pane->connecter(), &SiteConnecter::sigStartMkdir);
    // Gives the tree focus and makes the item current. It returns true only when the selection
    // cache now reports this pane, the tree view and exactly this one item, so that the mkdir
    // below acts on the tree.
    const auto chooseInTree = [&](QTreeWidgetItem* item) {
        tree->setFocus();
        tree->setCurrentItem(item);
        uint64_t peer = 0;
        SiteSelectedInfo info;
        UserActionCache::getInstance()->getSelectedInfo(peer, info);
        return peer == pane->peerId() && info.view_mode == VM_TREE && info.children.size() == 1 &&
               info.children.front().name == tree->recordOf(item).getName();
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        ASSERT_TRUE(chooseInTree(top));
        Action(UAT_MKDIR);
        // No mkdir even starts at a top item.
        EXPECT_EQ(started.count(), 0) << "top item " << tree->recordOf(top).getName().toStdString();
        ASSERT_TRUE(WaitIdle());
    }
    // No item for a folder named "New Folder" appeared under the site.
    EXPECT_EQ(tree->findItemByPath(SiteFolder(pane->peerId(), "New Folder"), false), nullptr);

    // Opening the root list makes the shares show up in the tree beneath the site's item.
    ASSERT_TRUE(Open(pane, Id(pane, "")));
    QTreeWidgetItem* share = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (share = tree->findItemByPath(SiteFolder(pane->peerId(), "rw"), false)); }));
    ASSERT_TRUE(chooseInTree(share));
    Action(UAT_MKDIR);
    // At a share the mkdir does start, which shows that the refusal above depends on the item
    // being a top item.
    EXPECT_EQ(started.count(), 1);
    // Escape closes the editor that was opened, so the test ends without committing a name.
    if (QWidget* editor = QApplication::focusWidget())
        QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(WaitIdle());
}

TEST_F(SitePaneActionsTest, CutOnOneServerPastedOnAnotherIsRefused)
{
    SiteWidget* first = Login();
    SiteWidget* second = Login();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Open(first, Id(first, "/rw")));
    ASSERT_TRUE(Open(second, Id(second, "/rw/d1")));
    // Neither a cut nor a copy taken from the first pane may be pasted into the second.
    for (int kind : {UAT_CUT, UAT_COPY}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Select(first, {"a.txt"}));
        Action(kind);
        ASSERT_TRUE(Select(second, {}));
        // Built once per pass, so each paste is checked on its own.
        AddedEvents added;
        Action(UAT_PASTE);
        EXPECT_EQ(added.size(), 0);
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_TRUE(Exists("rw", "/a.txt"));
    // The file stayed in place and nothing arrived in d1.
    EXPECT_FALSE(Exists("rw", "/d1/a.txt"));
}

TEST_F(SitePaneActionsTest, AFolderPastedIntoItselfIsRefused)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    for (int kind : {UAT_COPY, UAT_CUT}) {
        // Covers pasting into the folder itself and into a folder below it.
        for (const char* into : {"/rw/src", "/rw/src/inner"}) {
            SCOPED_TRACE(into);
            ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
            ASSERT_TRUE(Select(pane, {"src"}));
            Action(kind);
            ASSERT_TRUE(Open(pane, Id(pane, into)));
            ASSERT_TRUE(Select(pane, {}));
            AddedEvents added;
            Action(UAT_PASTE);
            // A refused paste adds no event at all.
            EXPECT_EQ(added.size(), 0);
        }
    }
    // Next to itself is fine: the same folder pasted into its sibling.
    ASSERT_TRUE(Open(pane, Id(pane, "/rw")));
    ASSERT_TRUE(Select(pane, {"src"}));
    Action(UAT_COPY);
    ASSERT_TRUE(Open(pane, Id(pane, "/rw/d1")));
    ASSERT_TRUE(Select(pane, {}));
    Action(UAT_PASTE);
    ASSERT_TRUE(WaitIdle());
    // The folder's contents arrive under d1/src.
    EXPECT_EQ(qm_test::readFile(Share("rw", "/d1/src/f.txt")), "foxtrot");
    // The copy did not end up inside src either.
    EXPECT_FALSE(Exists("rw", "/src/src"));
}

TEST_F(SitePaneActionsTest, AnEditorCommittedAfterTheSelectionMovedIsDropped)
{
    SiteWidget* first = Login();
    SiteWidget* second = Login();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Open(first, Id(first, "/rw")));
    ASSERT_TRUE(Open(second, Id(second, "/rw/d1")));
    // The first pane is shown so that its editor can become visible.
    m_host->showPane(first->peerId());
    ASSERT_TRUE(Select(first, {}));
    Action(UAT_MKDIR);
    ASSERT_TRUE(first->detail()->tableView()->editor()->isVisible());
    // The selection moves to the second pane while the first pane's editor is still open.
    ASSERT_TRUE(Select(second, {}));
    AddedEvents added;
    // The editor is still visible, so Commit returns true; the name is dropped afterwards.
    ASSERT_TRUE(Commit(first, "late"));
    EXPECT_EQ(added.size(), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("rw", "/late"));
    // The name landed neither in the folder where the editor was opened nor in the newly selected
    // one.
    EXPECT_FALSE(Exists("rw", "/d1/late"));
}

TEST_F(SitePaneActionsTest, ARemoveThatFailsHalfwayListsTheFolderAgain)
{
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    const QString rw = Id(pane, "/rw");
    ASSERT_TRUE(Open(pane, rw));
    ASSERT_TRUE(Select(pane, {"a.txt", "b.txt"}));
    uint64_t peer = 0;
    SiteSelectedInfo selected;
    // The first and second entries follow the cache's order, not the order given to Select.
    UserActionCache::getInstance()->getSelectedInfo(peer, selected);
    const QString first = selected.children.first().name;
    const QString second = selected.children.last().name;
    // The server removes the first entry and then reports a failure: the
    // remove stops there, with one entry gone and one left.
    test_server::Fault fault;
    fault.kind = test_server::Fault::ERROR;
    fault.count = 24576;  // the general remove error
    fault.reason = "injected";
    // The fault is set on the first entry's path, so only that step fails, after the server has
    // already removed it.
    Server().SetFault("remove", fault, "/" + first.toStdString());  // the path inside the share
    AddedEvents added;
    Action(UAT_REMOVE);
    ASSERT_TRUE(WaitIdle());
    // The faults are cleared once the remove has finished, so later steps run unhindered.
    Server().ClearFaults();
    EXPECT_EQ(m_host->failedErrors().size(), 1);
    EXPECT_FALSE(Exists("rw", "/" + first.toStdString()));
    EXPECT_TRUE(Exists("rw", "/" + second.toStdString()));
    // After the failure the folder is listed again once, and the cache is rebuilt from that
    // listing.
    EXPECT_EQ(added.count(EV_LIST), 1);
    EXPECT_FALSE(Cached(pane, rw).contains(first));
    EXPECT_TRUE(Cached(pane, rw).contains(second));
}

// A renamed entry's row goes where the view's sort puts the new name, as a
// new folder's row does, and stays selected, current and in sight; the
// other rows keep their order and the folder is not listed again. Each row
// of the table renames in a folder of its own, on the server or on the
// computer.
TEST_F(SitePaneActionsTest, RenamedRowTakesItsPlaceInTheSortOrder)
{
    // Each case gives whether the folder is on the computer, the sort column, the old and new
    // names, and the expected neighbours of the renamed row.
    struct Case {
        const char* label;
        bool on_computer;
        int sort_column;
        const char* from;
        const char* to;
        const char* above;  // the row just above the renamed one afterwards; "" for none
        const char* below;  // the row just below it afterwards; "" for none
    };
    // Files f00.txt..f39.txt of 1..40 bytes after three empty folders: by
    // name the folders come first (capitals sort first), by size they tie
    // and their names decide. Enough rows that the end is out of sight.
    const Case cases[] = {
        {"server, by name, to the end", false, COL_NAME, "Archive", "zebra", "f39.txt", ""},
        {"server, by size, among the folders", false, COL_SIZE, "Uploads", "Inbox", "Archive", "Music"},
        {"computer, by name, to the end", true, COL_NAME, "Archive", "zebra", "f39.txt", ""},
    };
    SiteWidget* pane = Login();
    ASSERT_NE(pane, nullptr);
    SiteTableWidget* table = pane->detail()->tableView();
    // Names of the visible rows in the order they are drawn; pooled hidden rows are skipped.
    const auto shownRows = [table] {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row))
                names << table->recordOfRow(row).getName();
        return names;
    };
    qm_test::TempDir local("qm-sitepane-sorted");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case works in a new folder, sorted0, sorted1 and so on, so earlier renames don't
        // affect it.
        const std::string rel = "sorted" + std::to_string(n++);
        const std::string root = c.on_computer ? local.file(rel) : Share("rw", "/" + rel);
        for (const char* dir : {"Archive", "Music", "Uploads"})
            fs::create_directories(root + "/" + dir);
        for (int i = 0; i < 40; ++i) {
            // Zero padding to two digits: i=5 gives "/f05.txt" with 6 bytes, and the zero padding
            // keeps name order the same as size order.
            const QString name = QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(qm_test::writeFile(root + name.toStdString(), std::string(static_cast<size_t>(i + 1), 'x')));
        }
        const QString folder = c.on_computer ? QStringLiteral("0:") + QString::fromStdString(root)
                                             : Id(pane, QString::fromStdString("/rw/" + rel));
        ASSERT_TRUE(Open(pane, folder));
        // Chooses the case's sort column, then waits for the table to redraw.
        emit pane->connecter()->sigSortChosen(c.sort_column, true);
        ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); })) << "the sorted folder drawn";
        QStringList expected_rest = shownRows();
        // The expected order of the other rows is the current order without the row being renamed.
        ASSERT_TRUE(expected_rest.removeOne(c.from));

        ASSERT_TRUE(Select(pane, {c.from}));
        AddedEvents added;
        Action(UAT_RENAME);
        ASSERT_TRUE(Commit(pane, c.to));
        ASSERT_TRUE(WaitIdle()) << "the rename done";
        ASSERT_TRUE(WaitUntil([&] { return !table->isDrawing(); })) << "the renamed folder drawn";
        // The row is moved in place; a listing would show up as an EV_LIST event.
        EXPECT_EQ(added.count(EV_LIST), 0) << "a rename lists nothing again";
        // n has already been incremented, so the screenshots are numbered 1 to 3.
        vexotest::saveScreenshot(m_host.get(), QStringLiteral("sitepane_renamed_in_order_%1").arg(n));

        QStringList rows = shownRows();
        const int at = rows.indexOf(c.to);
        ASSERT_GE(at, 0) << "no row named " << c.to;
        // The empty QString stands for no row, matching "" in the case; in the size case Inbox
        // falls between Archive and Music among the tied folders.
        EXPECT_EQ(at > 0 ? rows.at(at - 1) : QString(), QString(c.above));
        EXPECT_EQ(at + 1 < rows.size() ? rows.at(at + 1) : QString(), QString(c.below));
        rows.removeAt(at);
        // Removing the renamed row must leave exactly the earlier order of the other rows.
        EXPECT_EQ(rows, expected_rest) << "the other rows moved";

        const QModelIndexList selected = table->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), at);
        EXPECT_EQ(table->currentIndex().row(), at);
        // The 40 files push the end of the table out of sight, so this checks that the table
        // scrolled to the renamed row.
        EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(at, 0))))
            << "the renamed row is out of sight";
    }
}

}  // namespace
