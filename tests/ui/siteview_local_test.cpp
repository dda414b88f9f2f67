// End to end on the computer's own files: a pane over a temporary folder
// (the stand-in pane lists through LocalSiteHelper and applies renames and
// new folders with it, as the workers do), F2 and F3 typed into the details
// view change the folder on disk and the view shows the result.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "event-manager.h"
#include "image_manager.h"
#include "local-site-helper.h"
#include "site-context-menu.h"
#include "site-detail-widget.h"
#include "site-path.h"
#include "site-table-widget.h"
#include "siteview_test_pane.h"
#include "ui_path_manager.h"
#include "vexo-line-editor.h"
#include "vexoqelt_test_support.h"

// Drives a details view whose pane is a LocalPane, so every rename and new folder typed into the
// view runs through LocalSiteHelper on a real temporary folder.
class SiteViewLocalTest : public QObject {
    Q_OBJECT

    struct LocalPane : TestPane {
        LocalPane() : TestPane(0), helper(nullptr)
        {
            // Each path query is answered at once by listing the folder through the helper; the
            // bool argument is ignored.
            connect(&hub, &SiteConnecter::sigQueryPath, &hub, [this](SiteFolder folder, bool) { list(folder); });
            // Only the first selected child is renamed, and its old name comes from
            // last_selection, so a selection must have reached the pane before the rename is
            // committed. The current path is relisted whether or not the rename worked, so the
            // view always ends up showing what is on disk.
            connect(&hub, &SiteConnecter::sigRenameDone, &hub, [this](QString name) {
                const QString parent = last_selection.parent.path();
                const QString from = combinePath(parent, last_selection.children.first().name);
                // rename_rc keeps the helper's code so the test can print it when the old file is
                // still there.
                const int rc = rename_rc = helper.rename(from.toStdString(), combinePath(parent, name).toStdString());
                if (rc == 0)
                    emit hub.sigUpdateItem(last_selection.parent, last_selection.children.first().name, name);
                list(data.m_current_path);
            });
            // Works the way a worker does: it pushes an EV_MKDIR event, hands its id to the view
            // so the pending row is marked, creates the folder, removes the rows carrying that id,
            // then relists. The new name gets focus only after the relist and only on success, so
            // the row it names already exists.
            connect(&hub, &SiteConnecter::sigMkdirDone, &hub, [this](QString name) {
                Event e;
                e.type = EV_MKDIR;
                e.peer_id = 0;
                e.parent = data.m_current_path.path().toStdString();
                e.names = {name.toStdString()};
                const uint32_t id = EventManager::getInstance()->pushEvent(e);
                emit hub.sigAssignEventId(id);
                mkdir_rc = helper.mkdir(combinePath(data.m_current_path.path(), name).toStdString());
                emit hub.sigRemoveItemWithEventId(id);
                list(data.m_current_path);
                if (mkdir_rc == 0)
                    emit hub.sigFocusTableItem(name);
            });
        }
        // Delivers a listing only when listNode returns 0; on failure the view keeps what it
        // showed before.
        void list(const SiteFolder& folder)
        {
            bool is_dir = false;
            SiteFileList entries;
            if (helper.listNode(folder.path().toStdString(), is_dir, entries) == 0)
                deliver(folder.toIdPath(), entries);
        }
        LocalSiteHelper helper;
        int mkdir_rc = 0;
        int rename_rc = 0;
    };

    // Hidden rows are skipped because the table keeps pooled rows hidden after a shorter page.
    // Returns -1 when no visible row has the name.
    static int rowOf(SiteTableWidget* table, const QString& name)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row) && table->recordOfRow(row).getName() == name)
                return row;
        return -1;
    }

private slots:
    void initTestCase()
    {
        vexotest::initLibrary(1.0);
        UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), QStringLiteral(QM_RESOURCE_SOURCE_DIR));
        QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
    }

    void renameAndCreateOnDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("docs")));

        LocalPane pane;
        SiteContextMenu menu;
        SiteDetailWidget detail(&pane.hub, &pane.data, &menu);
        detail.resize(800, 400);
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        // The id path puts the pane's 0 before the folder path, for example "0:/tmp/abc".
        const QString folder = QStringLiteral("0:") + dir.path();
        // The path change makes the view query the path, and LocalPane answers by listing it; QTRY
        // waits until the row shows.
        emit pane.hub.sigCurrentPathChanged(folderAt(folder));
        SiteTableWidget* table = detail.tableView();
        QTRY_VERIFY(rowOf(table, QStringLiteral("a.txt")) >= 0);

        // F2 on a.txt, typed b.txt, Enter.
        const int row = rowOf(table, QStringLiteral("a.txt"));
        // A selection made through the model is reported to the pane, which fills in the
        // last_selection that the rename handler reads.
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit pane.hub.sigStartRename();
        QVERIFY(table->editor()->isVisible());
        table->editor()->selectAll();
        QTest::keyClicks(table->editor(), QStringLiteral("b.txt"));
        QTest::keyClick(table->editor(), Qt::Key_Return);
        QVERIFY2(QFile::exists(dir.filePath(QStringLiteral("b.txt"))), qPrintable(QDir(dir.path()).entryList().join(",")));
        QVERIFY2(!QFile::exists(dir.filePath(QStringLiteral("a.txt"))), qPrintable(QDir(dir.path()).entryList().join(",") + " rc " + QString::number(pane.rename_rc)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.txt"))));
        QTRY_VERIFY(rowOf(table, QStringLiteral("b.txt")) >= 0);
        QCOMPARE(rowOf(table, QStringLiteral("a.txt")), -1);

        // F3, typed "made", Enter: on disk, shown and current.
        emit pane.hub.sigStartMkdir();
        table->editor()->selectAll();
        QTest::keyClicks(table->editor(), QStringLiteral("made"));
        QTest::keyClick(table->editor(), Qt::Key_Return);
        // The handlers run inside the key click, so the result of mkdir can be checked at once
        // without QTRY.
        QCOMPARE(pane.mkdir_rc, 0);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("made"))).isDir());
        QTRY_VERIFY(rowOf(table, QStringLiteral("made")) >= 0);
        QTRY_COMPARE(table->currentRow(), rowOf(table, QStringLiteral("made")));
        // No row stands for the pending folder any more.
        QCOMPARE(rowOf(table, QStringLiteral("New Folder")), -1);

        // F3 with the name of an existing folder: the failure takes only the
        // pending row; the listed folder stays.
        emit pane.hub.sigStartMkdir();
        table->editor()->selectAll();
        QTest::keyClicks(table->editor(), QStringLiteral("docs"));
        QTest::keyClick(table->editor(), Qt::Key_Return);
        // The second "docs" fails on disk; only the pending row goes, and the existing "docs" row
        // must still be visible.
        QTRY_VERIFY(rowOf(table, QStringLiteral("docs")) >= 0);
        vexotest::saveScreenshot(&detail, QStringLiteral("siteview_local_after_edits"));
    }
};

QTEST_MAIN(SiteViewLocalTest)
#include "siteview_local_test.moc"
