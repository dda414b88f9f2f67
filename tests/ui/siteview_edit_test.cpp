// In-place rename and new folder in the details view: Esc, Enter, blank and
// refused names, separators typed and pasted, Tab, a click elsewhere, the
// key block, editor sizes, the edited row after a Ctrl-click, and the marks
// of a new-folder event.
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include "event-manager.h"
#include "image_manager.h"
#include "site-table-cells.h"
#include "site-table-widget.h"
#include "site-view-names.h"
#include "siteview_test_pane.h"
#include "ui_path_manager.h"
#include "vexo-line-editor.h"
#include "vexoqelt_test_support.h"

// Drives the details view's in-place editor through the pane's hub signals. Each test checks what
// reaches the pane: the sigRenameDone and sigMkdirDone payloads, the sigBlockKeyPress pair, the
// pane's last selection, and the rows and records left in the table.
class SiteViewEditTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // pane is declared before table, so it is built first; that order matters because the
        // table's constructor receives pointers into pane.hub and pane.data.
        Fixture() : pane(0), table(&pane.hub, &pane.data)
        {
            pane.data.m_current_path = folderAt(QStringLiteral("0:/edit"));
            table.resize(700, 300);
            table.show();
            // The result is ignored; a window that never shows makes the later editor and click
            // checks fail instead.
            const bool exposed = QTest::qWaitForWindowExposed(&table);
            Q_UNUSED(exposed);
            table.activateWindow();
            // Row 2, a listed folder called "New Folder", is there for newFolder: it carries the
            // same name as the proposal, so the test can tell the pending row apart from a real
            // entry.
            pane.data.m_filtered_files[pane.data.m_current_path] = {
                fileEntry(QStringLiteral("alpha.txt"), 3), fileEntry(QStringLiteral("beta"), 0, true),
                fileEntry(QStringLiteral("New Folder"), 0, true)};
            // The page is stored before the refresh is emitted, because the refresh draws whatever
            // m_filtered_files holds for m_current_path.
            emit pane.hub.sigRefreshDetailView();
        }
        void selectRow(int row)
        {
            // ClearAndSelect with Rows drops any earlier selection and selects the whole row,
            // without moving the current index; editsTheSelectedRowNotTheCurrent relies on that.
            table.selectionModel()->select(table.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        TestPane pane;
        SiteTableWidget table;
    };

private slots:
    void initTestCase()
    {
        vexotest::initLibrary(1.0);
        UIPathManager::getInstance()->setPath(QStringLiteral("resource_path"), QStringLiteral(QM_RESOURCE_SOURCE_DIR));
        QCOMPARE(ImageManager::getInstance()->initialize(0), 0);
    }

    // An empty "sent" means no sigRenameDone is expected. Esc, an unchanged Enter, blank names,
    // "." and ".." send nothing. Slashes and backslashes are dropped as they are typed. "<i>x</i>"
    // arrives as "<i>x<i>" only because its slash is removed; the rest of the markup is kept as
    // text.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("sent");  // "" : nothing sent
        QTest::newRow("Esc") << "other" << int(Qt::Key_Escape) << "";
        QTest::newRow("Enter unchanged") << "" << int(Qt::Key_Enter) << "";
        QTest::newRow("Return new name") << "gamma.txt" << int(Qt::Key_Return) << "gamma.txt";
        QTest::newRow("blank") << "   " << int(Qt::Key_Return) << "";
        QTest::newRow("dot") << "." << int(Qt::Key_Return) << "";
        QTest::newRow("dot dot") << ".." << int(Qt::Key_Return) << "";
        QTest::newRow("slash typed") << "a/b" << int(Qt::Key_Return) << "ab";
        QTest::newRow("backslash typed") << "c\\d" << int(Qt::Key_Return) << "cd";
        QTest::newRow("markup") << "<i>x</i>" << int(Qt::Key_Return) << "<i>x<i>";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, sent);
        Fixture f;
        f.selectRow(0);
        QSignalSpy blocks(GlobalConnecter::getInstance(), &GlobalConnecter::sigBlockKeyPress);
        QSignalSpy renames(&f.pane.hub, &SiteConnecter::sigRenameDone);
        // Row 0 is the one selected row, so the editor opens on "alpha.txt".
        emit f.pane.hub.sigStartRename();
        VexoLineEditor* editor = f.table.editor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("alpha.txt"));
        // Opening the editor emits sigBlockKeyPress(true) exactly once. Closing it, by any key in
        // the table, emits it again with false, so the count is 2 afterwards.
        QCOMPARE(blocks.count(), 1);
        QVERIFY(blocks.at(0).at(0).toBool());
        // With nothing typed, the proposal "alpha.txt" stays as it is, and Enter commits the
        // unchanged name, which must send nothing.
        if (!typed.isEmpty()) {
            editor->selectAll();
            QTest::keyClicks(editor, typed);
        }
        QTest::keyClick(editor, Qt::Key(key));
        QVERIFY(!editor->isVisible());
        QCOMPARE(blocks.count(), 2);
        QVERIFY(!blocks.at(1).at(0).toBool());
        if (sent.isEmpty()) {
            QCOMPARE(renames.count(), 0);
        } else {
            QCOMPARE(renames.count(), 1);
            QCOMPARE(renames.at(0).at(0).toString(), sent);
        }
        // Even a sent rename leaves the record under its old name; the commit itself only reports
        // the name to the pane.
        QCOMPARE(f.table.recordOfRow(0).getName(), QStringLiteral("alpha.txt"));
    }

    // A short name gets a 120 by 27 editor. Pasted separators are removed just as typed ones are.
    // Tab neither commits nor closes the editor. The width grows with the text: 200 'w's make it
    // 300 wide.
    void pasteTabAndSizes()
    {
        Fixture f;
        f.selectRow(0);
        emit f.pane.hub.sigStartRename();
        VexoLineEditor* editor = f.table.editor();
        QCOMPARE(editor->width(), 120);
        QCOMPARE(editor->height(), 27);
        QApplication::clipboard()->setText(QStringLiteral("x/y\\z"));
        editor->selectAll();
        editor->paste();
        QCOMPARE(editor->text(), QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("xyz"));
        editor->setText(QString(200, QLatin1Char('w')));
        QCOMPARE(editor->width(), 300);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
    }

    void clickElsewhereCommitsAndSelects()
    {
        Fixture f;
        f.selectRow(0);
        QSignalSpy renames(&f.pane.hub, &SiteConnecter::sigRenameDone);
        emit f.pane.hub.sigStartRename();
        f.table.editor()->selectAll();
        QTest::keyClicks(f.table.editor(), QStringLiteral("renamed"));
        // Aims at row 1's size cell, so the click lands on the row away from the editor over row
        // 0's name.
        const QRect second = f.table.visualRect(f.table.model()->index(1, COL_SIZE));
        QTest::mouseClick(f.table.viewport(), Qt::LeftButton, {}, second.center());
        // The click commits the typed name, closes the editor and selects the clicked row; the
        // pane's last selection then holds "beta" alone.
        QCOMPARE(renames.count(), 1);
        QCOMPARE(renames.at(0).at(0).toString(), QStringLiteral("renamed"));
        QVERIFY(!f.table.editor()->isVisible());
        QCOMPARE(f.pane.last_selection.children.size(), 1);
        QCOMPARE(f.pane.last_selection.children.first().name, QStringLiteral("beta"));
    }

    void editsTheSelectedRowNotTheCurrent()
    {
        Fixture f;
        // Current row 2, selection only row 1 (a Ctrl-click took row 2 out).
        f.table.setCurrentCell(2, 0, QItemSelectionModel::NoUpdate);
        f.selectRow(1);
        QCOMPARE(f.table.currentRow(), 2);
        emit f.pane.hub.sigStartRename();
        // The editor takes the selected row, beta, even though row 2 is current.
        QCOMPARE(f.table.editor()->text(), QStringLiteral("beta"));
        QTest::keyClick(f.table.editor(), Qt::Key_Escape);
        // Two rows selected: no rename starts.
        f.table.selectAll();
        emit f.pane.hub.sigStartRename();
        QVERIFY(!f.table.editor()->isVisible());
    }

    // The proposal "New Folder" clashes with listed row 2. Every way of leaving the editor must
    // take away only the appended pending row. The tests check this through rowCount, which counts
    // table rows, and recordCount, which stays at the page's three listed entries.
    void newFolder()
    {
        Fixture f;
        f.selectRow(0);
        const int rows = f.table.rowCount();
        // Esc takes the pending row away.
        emit f.pane.hub.sigStartMkdir();
        // The pending row is appended at index rows, after the listed entries, and its size cell
        // is empty.
        QCOMPARE(f.table.rowCount(), rows + 1);
        QCOMPARE(f.table.nameCell(rows)->getInfo().name, QStringLiteral("New Folder"));
        QVERIFY(f.table.textCell(rows, COL_SIZE)->text().isEmpty());
        QTest::keyClick(f.table.editor(), Qt::Key_Escape);
        QCOMPARE(f.table.rowCount(), rows);
        QCOMPARE(f.table.recordCount(), 3);
        // A blank name does the same.
        f.selectRow(0);
        emit f.pane.hub.sigStartMkdir();
        f.table.editor()->selectAll();
        QTest::keyClicks(f.table.editor(), QStringLiteral("  "));
        QTest::keyClick(f.table.editor(), Qt::Key_Return);
        QCOMPARE(f.table.rowCount(), rows);
        // Enter on the unchanged proposal asks for "New Folder", which the
        // folder already holds: the failed event must take only the pending row.
        f.selectRow(0);
        QSignalSpy mkdirs(&f.pane.hub, &SiteConnecter::sigMkdirDone);
        emit f.pane.hub.sigStartMkdir();
        QTest::keyClick(f.table.editor(), Qt::Key_Return);
        QCOMPARE(mkdirs.count(), 1);
        QCOMPARE(mkdirs.at(0).at(0).toString(), QStringLiteral("New Folder"));
        Event e;
        e.type = EV_MKDIR;
        e.peer_id = 0;
        e.parent = "/edit";
        e.names = {"New Folder"};
        // The event names /edit and "New Folder", which match both row 2 and the pending row; only
        // the pending row may take the id, as the next two checks show.
        const uint32_t id = EventManager::getInstance()->pushEvent(e);
        emit f.pane.hub.sigAssignEventId(id);
        QCOMPARE(f.table.recordOfRow(2).getEventId(), 0u);
        QCOMPARE(f.table.recordOfRow(rows).getEventId(), id);
        // Removing by the event id removes the pending row alone; row 2 keeps its name, and the
        // record count stays 3.
        emit f.pane.hub.sigRemoveItemWithEventId(id);
        QCOMPARE(f.table.rowCount(), rows);
        QCOMPARE(f.table.recordOfRow(2).getName(), QStringLiteral("New Folder"));
        QCOMPARE(f.table.recordCount(), 3);
        vexotest::saveScreenshot(&f.table, QStringLiteral("siteview_edit_table"));
    }

    void otherViewsSelectionStartsNothing()
    {
        Fixture f;
        f.selectRow(0);
        SiteSelectedInfo tree;
        tree.view_mode = VM_TREE;
        tree.parent = SiteFolder(0, "/edit");
        // A tree-view selection is stored for pane 0, the id the fixture's pane was built with;
        // after that, neither start signal opens an editor or adds a row here.
        UserActionCache::getInstance()->updateSelectedInfo(0, tree);
        emit f.pane.hub.sigStartRename();
        emit f.pane.hub.sigStartMkdir();
        QVERIFY(!f.table.editor()->isVisible());
        QCOMPARE(f.table.recordCount(), 3);
    }

    // "..." is accepted while "." and ".." are refused. A name made only of whitespace, tab
    // included, is refused, and so is any name with a separator or a NUL.
    void acceptableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "a" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << " \t " << false;
        QTest::newRow(".") << "." << false;
        QTest::newRow("..") << ".." << false;
        QTest::newRow("...") << "..." << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // The NUL is appended as a QChar, because inside a C string literal it would end the
        // string.
        QTest::newRow("nul") << QString(QStringLiteral("a")) + QChar(0) << false;
    }
    void acceptableNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(siteviews::isAcceptableNewName(name), ok);
    }
};

QTEST_MAIN(SiteViewEditTest)
#include "siteview_edit_test.moc"
