// Drag decisions and the events drops make: the move rules of the three
// views as one table, file-manager drops, inner moves and tree transfers,
// and names that must never become an operation.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "event-manager.h"
#include "site-drop-rules.h"
#include "user-action-cache.h"

// Registers DragVerdict with Qt's meta-type system, so that viewMoves_data can declare it as a
// column type and viewMoves can read it back with QFETCH.
Q_DECLARE_METATYPE(DragVerdict)

namespace {

// Builds a SiteItemInfo with its folder, root and shared-folder flags set from the arguments. Root
// and shared default to false, so record("f.txt", false) is a plain file and record("dir", true)
// is a plain folder.
SiteItemInfo record(const QString& name, bool dir, bool root = false, bool shared = false)
{
    SiteItemInfo r(name);
    r.setIsDir(dir);
    r.setIsRoot(root);
    r.setIsSharedFolder(shared);
    return r;
}

// Reads the id a sigEventAdded argument carries as an unsigned number and asks the EventManager
// singleton to fill a default-constructed Event with it, so the tests can check its type, parent,
// names and paths.
Event eventOf(const QVariant& id)
{
    Event e;
    EventManager::getInstance()->getEvent(id.toUInt(), e);
    return e;
}

// Stores a table-view selection of names under parent for peer in the UserActionCache, then calls
// keepDragInfo. The drop handler's dropInnerOnFolder and dropInnerOnTree calls below read that
// kept drag. Names starting with "dir" become FT_DIR, so "dir1" is a folder while "x.txt", "y" and
// "ok" are files.
void keepDrag(uint64_t peer, const QString& parent, const QStringList& names)
{
    SiteSelectedInfo info;
    info.view_mode = VM_TABLE;
    info.parent = SiteFolder::fromIdPath(parent);
    for (const QString& n : names) {
        NodeInfo node;
        node.name = n;
        node.type = n.startsWith("dir") ? FT_DIR : FT_FILE;
        info.children.push_back(node);
    }
    UserActionCache::getInstance()->updateSelectedInfo(peer, info);
    UserActionCache::getInstance()->keepDragInfo();
}

// The folder an id path names, as the pane hands it on.
SiteLocation At(const QString& id_path)
{
    // ok starts false, so a parse that never sets it still counts as a failure.
    bool ok = false;
    const SiteFolder folder = SiteFolder::fromIdPath(id_path, &ok);
    // An id path that fails to parse, or one that names only the top level (such as ""), stops the
    // whole run through qFatal. It is never turned into a location the handler would be given.
    if (!ok || folder.isTop())
        qFatal("no site folder: %s", qPrintable(id_path));
    return folder.location();
}

}  // namespace

// Checks the pure drag-decision functions against expected verdicts. It then drives a
// SiteDropHandler and inspects the events and transfer tasks it announces through its two signals.
class SiteViews2DropTest : public QObject {
    Q_OBJECT
private slots:
    // Expands the expected table into 2 x 3 x 5 = 30 rows, named like "outer place 2 over 0".
    void viewMoves_data()
    {
        QTest::addColumn<bool>("inner");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("over");  // 0 background, 1 file, 2 folder, 3 dragged folder, 4 root or shared
        QTest::addColumn<DragVerdict>("verdict");
        // One-letter aliases keep the expected table below aligned.
        const DragVerdict R = DragVerdict::Refuse, A = DragVerdict::Accept, H = DragVerdict::Highlight;
        const QString places[3] = {"", "5:", "5:share/a"};
        // {inner, outer} x {root listing, site top, folder} x {background, file, folder, dragged, root/shared}
        const DragVerdict expected[2][3][5] = {
            // inner: only unselected folders, never at the root listing (no folder there to move into)
            {{R, R, R, R, R}, {R, R, H, R, H}, {R, R, H, R, H}},
            {{R, R, R, R, R}, {R, A, H, H, H}, {A, A, H, H, H}},  // outer
        };
        // Index i = 0 is the inner drag, so the inner column gets (i == 0). For example, i = 1, p
        // = 2, o = 0 gives an outer drop on a folder's background, and the table expects Accept.
        for (int i = 0; i < 2; ++i)
            for (int p = 0; p < 3; ++p)
                for (int o = 0; o < 5; ++o)
                    QTest::addRow("%s place %d over %d", i == 0 ? "inner" : "outer", p, o)
                        << (i == 0) << places[p] << o << expected[i][p][o];
    }
    // Turns each row's over code into a DragTarget, then checks decideViewDragMove for the drag
    // kind and the folder whose id path the row gives.
    void viewMoves()
    {
        QFETCH(bool, inner);
        QFETCH(QString, current);
        QFETCH(int, over);
        QFETCH(DragVerdict, verdict);
        DragTarget t;
        // Only code 0, the background, has no item under the cursor.
        t.has_item = over != 0;
        // Code 1 gives a file. Code 4 gives a folder marked as a root in the root listing (current
        // is empty) and as a shared folder anywhere else. Codes 0, 2 and 3 give a plain folder
        // named "dir". For example, current "5:" with over 4 is a shared folder, and both drag
        // kinds expect Highlight.
        t.record = over == 1 ? record("f.txt", false)
                 : over == 4 ? record("share", true, current.isEmpty(), !current.isEmpty())
                             : record("dir", true);
        // Only code 3 marks the folder under the cursor as one of the dragged items. The table
        // refuses it for an inner drag and highlights it for an outer one.
        t.selected = over == 3;
        QCOMPARE(decideViewDragMove(inner, SiteFolder::fromIdPath(current), t), verdict);
    }

    // Walks one DragTarget through five tree cases in order: no item is refused; the site root
    // "5:" is refused; the folder "5:share" is highlighted; the same folder, once selected, is
    // accepted; and a path with no site is refused.
    void treeMoves()
    {
        DragTarget t;
        QCOMPARE(decideTreeDragMove(t), DragVerdict::Refuse);
        t.has_item = true;
        t.record = record("5", true, true);
        t.record.setPath(SiteFolder::fromIdPath("5:"));
        QCOMPARE(decideTreeDragMove(t), DragVerdict::Refuse);
        t.record = record("share", true);
        t.record.setPath(SiteFolder::fromIdPath("5:share"));
        QCOMPARE(decideTreeDragMove(t), DragVerdict::Highlight);
        // In the tree a selected folder gets Accept. In the views, by contrast, a selected folder
        // under an inner drag is refused.
        t.selected = true;
        QCOMPARE(decideTreeDragMove(t), DragVerdict::Accept);
        // A target path without a site is refused, not moved into "".
        t.selected = false;
        t.record.setPath(SiteFolder::fromIdPath("share"));
        QCOMPARE(decideTreeDragMove(t), DragVerdict::Refuse);
    }

    // Each row gives the folder being shown, the name of the entry dropped on, and the id path the
    // drop should land in. An empty string means no folder is named. At a server top, a plain name
    // is joined but ".." and a backslash are refused. At the computer top, the name must be an
    // absolute path with no "..".
    void folderJoins_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("root listing") << "" << "5" << "";
        QTest::newRow("server top") << "5:" << "share" << "5:share";
        QTest::newRow("server top, dots") << "5:" << ".." << "";
        QTest::newRow("server top, separator") << "5:" << "a\\b" << "";
        QTest::newRow("computer top, slash") << "0:" << "/" << "0:/";
        QTest::newRow("computer top, home") << "0:" << "/home/u" << "0:/home/u";
        QTest::newRow("computer top, relative") << "0:" << "home" << "";
        QTest::newRow("computer top, climbing") << "0:" << "/home/../etc" << "";
        // Spaces, "#", "%" and non-ASCII letters pass unchanged into the joined path.
        QTest::newRow("folder") << "5:share/a" << "b c#%é" << "5:share/a/b c#%é";
        QTest::newRow("computer root folder") << "0:/" << "tmp" << "0:/tmp";
        QTest::newRow("folder, empty") << "0:/tmp" << "" << "";
        QTest::newRow("folder, dot") << "0:/tmp" << "." << "";
        QTest::newRow("folder, slash") << "0:/tmp" << "a/b" << "";
    }
    // Fails the row when the folder dropFolder names differs from the expected id path.
    void folderJoins()
    {
        QFETCH(QString, current);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        const SiteFolder here = SiteFolder::fromIdPath(current);
        SiteLocation folder;
        // The root listing is the top level, so the && stops before dropFolder is called and the
        // result stays empty.
        const bool named = !here.isTop() && dropFolder(here.location(), name, folder);
        // A named folder is compared as an id path. For example, peer 5 and path "share/a/b c#%é"
        // give "5:share/a/b c#%é".
        QCOMPARE(named ? combineIdPath(folder.peer_id, folder.path) : QString(), joined);
    }

    // Drops local files onto site 5 and onto the computer's own pane, then checks the number of
    // events made, their type, parent, names and paths, and the transfer-task signal.
    void fileManagerDrops()
    {
        // QTemporaryDir deletes the directory and everything in it when the test returns.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // The space, "#", "%" and "é" in this name all change under percent-encoding, so the name
        // must survive an encode and decode round trip.
        const QString odd = tmp.path() + QStringLiteral("/a b #1 100% é.txt");
        QFile f(odd);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QDir(tmp.path()).mkdir("folder"));
        // The marker file is never created. A drop of it alone is expected to make nothing.
        const QUrl marker = QUrl::fromLocalFile(tmp.path() + "/qzdragfolderQZDF");

        SiteDropHandler h;
        QSignalSpy added(&h, &SiteDropHandler::sigEventAdded);
        QSignalSpy task(&h, &SiteDropHandler::sigTransferTaskAdded);

        // The marker alone, and a web link, make nothing.
        QCOMPARE(h.dropUrls(5, At("5:share"), {marker}), 0);
        // A non-file URL also yields no event.
        QCOMPARE(h.dropUrls(5, At("5:share"), {QUrl("https://example.com/x.html")}), 0);
        // Neither signal has fired after these drops.
        QCOMPARE(added.count() + task.count(), 0);

        // Percent-encoded as a file manager sends it in text/uri-list.
        const QUrl encoded = QUrl::fromEncoded(QUrl::fromLocalFile(odd).toEncoded());
        // Both items of the one folder go as one upload of two.
        QCOMPARE(h.dropUrls(5, At("5:share"), {encoded, marker, QUrl::fromLocalFile(tmp.path() + "/folder")}), 1);
        // The return value counts events. Both real items lie in the same folder, so they become a
        // single upload, and the marker adds nothing.
        QCOMPARE(added.count(), 1);
        QCOMPARE(task.count(), 1);
        const Event first = eventOf(added.at(0).at(0));
        QCOMPARE(first.type, EV_UPLOAD);
        // The event's parent is the folder the dropped items come from, not the site folder they
        // go to.
        QCOMPARE(QString::fromStdString(first.parent), tmp.path());
        QCOMPARE(first.names, (std::list<std::string>{"a b #1 100% é.txt", "folder"}));
        QCOMPARE(first.paths, (std::list<std::string>{odd.toStdString(), (tmp.path() + "/folder").toStdString()}));
        // The task signal's arguments are checked by position: "folder" comes first, then two
        // flags, both true for this upload.
        QCOMPARE(task.at(0).at(0).toString(), QStringLiteral("folder"));
        QCOMPARE(task.at(0).at(1).toBool(), true);
        QCOMPARE(task.at(0).at(2).toBool(), true);

        // The computer's pane copies.
        QCOMPARE(h.dropUrls(0, At("0:" + tmp.path() + "/folder"), {QUrl::fromLocalFile(odd)}), 1);
        // A drop on peer 0, the computer, makes a copy rather than an upload.
        QCOMPARE(eventOf(added.last().at(0)).type, EV_COPY);
        // The third task flag is false for the local copy. It is true for the upload above and for
        // the download in treeDrops.
        QCOMPARE(task.last().at(2).toBool(), false);

        // A local path splits only at "/": a "\\" stays in the name, whole,
        // for the upload to refuse with its reason (no folder "a" made).
        const QString backslash = tmp.path() + QStringLiteral("/a\\b:c*?<>|.txt");
        // Only "/" and NUL are barred from file names on POSIX systems, so this name can be
        // created.
        QFile b(backslash);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        // The drop is still made as an event, and the odd name is refused later by the upload
        // itself.
        QCOMPARE(h.dropUrls(5, At("5:share"), {QUrl::fromLocalFile(backslash)}), 1);
        const Event dropped = eventOf(added.last().at(0));
        QCOMPARE(dropped.type, EV_UPLOAD);
        // The name comes back whole, with the backslash inside it, and is not split into a folder
        // "a".
        QCOMPARE(QString::fromStdString(dropped.names.front()), QStringLiteral("a\\b:c*?<>|.txt"));
        QCOMPARE(QString::fromStdString(dropped.paths.front()), backslash);
        QCOMPARE(QString::fromStdString(dropped.parent), tmp.path());
    }

    // Only an absolute local file path without NUL is taken from a drop.
    void droppedUrls_data()
    {
        // Accepted rows decode percent escapes and allow the host "localhost". An encoded or raw
        // NUL, a relative path, another host, and any non-file scheme all give an empty path.
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << QUrl::fromEncoded("file:///tmp/a%20b.txt") << QStringLiteral("/tmp/a b.txt");
        QTest::newRow("localhost") << QUrl::fromEncoded("file://localhost/tmp/a.txt") << QStringLiteral("/tmp/a.txt");
        QTest::newRow("encoded NUL") << QUrl::fromEncoded("file:///tmp/x%00/a.txt") << QString();
        QTest::newRow("raw NUL") << QUrl::fromLocalFile(QStringLiteral("/tmp/x") + QChar(0) + QStringLiteral("/a.txt"))
                                 << QString();
        QTest::newRow("relative") << QUrl::fromEncoded("file:a/b") << QString();
        QTest::newRow("other host") << QUrl::fromEncoded("file://server/share/a.txt") << QString();
        QTest::newRow("web") << QUrl::fromEncoded("https://example.com/x.html") << QString();
        QTest::newRow("ftp") << QUrl::fromEncoded("ftp://example.com/tmp/a.txt") << QString();
        QTest::newRow("data") << QUrl::fromEncoded("data:text/plain,/tmp/a.txt") << QString();
    }

    // For a URL droppedLocalPath rejects, it also checks that dropUrls makes no event from it.
    void droppedUrls()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, path);
        QCOMPARE(droppedLocalPath(url), path);
        // Accepted paths are not dropped, because files such as "/tmp/a b.txt" need not exist.
        if (!path.isEmpty())
            return;
        SiteDropHandler h;
        QSignalSpy added(&h, &SiteDropHandler::sigEventAdded);
        QCOMPARE(h.dropUrls(5, At("5:share"), {url}), 0);
        QCOMPARE(added.count(), 0);
    }

    // Moves three items inside site 5. Each item becomes its own EV_RENAME event, and no transfer
    // task is started.
    void innerMoves()
    {
        SiteDropHandler h;
        QSignalSpy added(&h, &SiteDropHandler::sigEventAdded);
        QSignalSpy task(&h, &SiteDropHandler::sigTransferTaskAdded);
        keepDrag(5, "5:share/a", {"x.txt", "dir1", "y"});
        QCOMPARE(h.dropInnerOnFolder(5, At("5:share/a/target")), 3);
        QCOMPARE(task.count(), 0);
        const QStringList names{"x.txt", "dir1", "y"};
        for (int i = 0; i < 3; ++i) {
            const Event e = eventOf(added.at(i).at(0));
            QCOMPARE(e.type, EV_RENAME);
            // opt_path is the target folder's path without the "5:" prefix, plus the item name.
            // For example, x.txt goes to "share/a/target/x.txt".
            QCOMPARE(QString::fromStdString(e.opt_path), "share/a/target/" + names[i]);
        }

        // Hostile names never become a move.
        added.clear();
        // Of these five names only "ok" gives a move, so the call returns 1.
        keepDrag(5, "5:share", {"..", ".", "", "a/b", "ok"});
        QCOMPARE(h.dropInnerOnFolder(5, At("5:share/target")), 1);
        // The view asks dropFolder first: ".." names no folder to drop on.
        SiteLocation climbing;
        QVERIFY(!dropFolder(At("5:share"), "..", climbing));
        // The count is still 1: the dropFolder check above emits nothing.
        QCOMPARE(added.count(), 1);

        // A drag from another site, or into a folder of another site, moves nothing.
        keepDrag(5, "5:share", {"ok"});
        // The drag was kept for peer 5, so a drop reported for peer 6 moves nothing.
        QCOMPARE(h.dropInnerOnFolder(6, At("6:share/target")), 0);
        // A target on peer 0 is another site from the drag's peer 5.
        QCOMPARE(h.dropInnerOnFolder(5, At("0:/tmp")), 0);
        // Onto itself: nothing.
        QCOMPARE(h.dropInnerOnFolder(5, At("5:share/ok")), 0);
        // None of the three refused drops added an event, so the count is still the single move of
        // "ok".
        QCOMPARE(added.count(), 1);
    }

    // The event type follows the pair of sites. Site to computer gives one EV_DOWNLOAD holding
    // both names plus a transfer task. Within site 5 it gives EV_RENAME with no new task. Computer
    // to site gives EV_UPLOAD.
    void treeDrops()
    {
        SiteDropHandler h;
        QSignalSpy added(&h, &SiteDropHandler::sigEventAdded);
        QSignalSpy task(&h, &SiteDropHandler::sigTransferTaskAdded);
        keepDrag(5, "5:share", {"dir1", "f"});
        QCOMPARE(h.dropInnerOnTree(At("0:/tmp/dest")), 1);
        QCOMPARE(eventOf(added.at(0).at(0)).type, EV_DOWNLOAD);
        QCOMPARE(eventOf(added.at(0).at(0)).names, (std::list<std::string>{"dir1", "f"}));
        QCOMPARE(task.count(), 1);
        QCOMPARE(task.at(0).at(0).toString(), QStringLiteral("dir1"));
        QCOMPARE(task.at(0).at(1).toBool(), true);
        QCOMPARE(task.at(0).at(2).toBool(), true);

        keepDrag(5, "5:share", {"f"});
        // The task count stays 1, so the rename added no transfer task.
        QCOMPARE(h.dropInnerOnTree(At("5:other")), 1);
        QCOMPARE(eventOf(added.last().at(0)).type, EV_RENAME);
        QCOMPARE(task.count(), 1);

        keepDrag(0, "0:/tmp", {"up", ".."});
        // The ".." in the drag does not stop the call from returning one upload event.
        QCOMPARE(h.dropInnerOnTree(At("5:share")), 1);
        QCOMPARE(eventOf(added.last().at(0)).type, EV_UPLOAD);
        // No site in the target path: nothing.
        SiteItemInfo bare = record("share", true);
        bare.setPath(SiteFolder::fromIdPath("share"));
        SiteLocation nowhere;
        // treeItemLocation reports false for a tree item whose path has no site.
        QVERIFY(!treeItemLocation(bare, nowhere));
    }
};

// Creates the application object and runs every private slot of SiteViews2DropTest as a test.
QTEST_MAIN(SiteViews2DropTest)
#include "siteview2_drop_test.moc"
