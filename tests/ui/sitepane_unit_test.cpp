// The site pane's parts that need no server: the context menu by type, site
// and kept copy (entries, separators, texts, values, keys, sizes at scale 2)
// and the folder-cache helpers (hostile names, large removals, a folder and
// its own subfolders).
#include <QApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include "dpi_info.h"
#include "global-connecter.h"
#include "login_settings_support.h"
#include "qt-translation.h"
#include "site-context-menu.h"
#include "site-pane-entries.h"
#include "site-remove-question.h"
#include "user-action-cache.h"
#include "vexoqelt_test_support.h"

namespace {

// The entries as drawn: hidden ones left out, separators collapsed as the
// menu collapses them (none first, last or twice in a row).
QString drawn(const QMenu& menu)
{
    QStringList parts;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            // A separator is recorded only after some entry and never straight after another, so
            // leading and doubled separators vanish: separator, A, separator, separator, B gives
            // "A, |, B".
            if (!parts.isEmpty() && parts.last() != "|")
                parts << "|";
            continue;
        }
        parts << action->text();
    }
    // The loop cannot know that a separator is the last one drawn, so a trailing "|" is dropped
    // here once all actions are seen.
    if (!parts.isEmpty() && parts.last() == "|")
        parts.removeLast();
    return parts.join(", ");
}

// Builds a table-view selection under the folder given as "id:path". Its children are named item0,
// item1 and so on, all of type FT_FILE. With children 0 it holds only the parent folder, which the
// menu tests use for the background menu and for a kept copy that holds nothing.
SiteSelectedInfo selection(const QString& parent, int children)
{
    SiteSelectedInfo info;
    info.view_mode = VM_TABLE;
    info.parent = SiteFolder::fromIdPath(parent);
    for (int i = 0; i < children; ++i)
        info.children.append({QStringLiteral("item%1").arg(i), FT_FILE});
    return info;
}

// Each entry carries only its name, with every other field left at its default, which is all the
// name-based helpers below read.
SiteFileList entries(const QStringList& names)
{
    SiteFileList list;
    for (const QString& name : names) {
        SiteFileInfo info;
        info.name = name;
        list.append(info);
    }
    return list;
}

// Reads the names back in list order, so a comparison also checks that the order survived.
QStringList names(const SiteFileList& list)
{
    QStringList out;
    for (const SiteFileInfo& info : list)
        out << info.name;
    return out;
}

}  // namespace

// Tests run without a server against the shared UserActionCache singleton and GlobalConnecter.
// Each menu test first records its own selection and kept copy, so no test depends on the rows or
// tests before it. sizesAtScaleTwo restores scale 1 before it ends.
class SitePaneUnitTest : public QObject {
    Q_OBJECT

private slots:
    // Widgets start at scale 1.0, which the sizes and screenshots in the later tests assume.
    void initTestCase() { lstest::initWidgets(1.0); }

    // Each row gives the menu type, the selection's parent as "id:path", whether a copy is kept,
    // and the expected text from drawn(). Server rows (ids 5 and 12) add the two download entries,
    // and computer rows (id 0) lack them. Paste appears only when a copy is kept. Rename appears
    // only for a single selection, and the background menu shows Create Folder and Paste alone.
    void menuByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("shown");
        // The full menu for one selected server item with a copy kept: every entry, in three
        // groups split by two separators.
        const QString all_server = "Download to \u2026 (F6), Download to default folder (F4), |, Create Folder (F3), |, "
                                   "Cut (Ctrl+X), Copy (Ctrl+C), Paste (Ctrl+V), Delete (Del), Rename (F2)";
        QTest::newRow("background, server, nothing kept")
            << int(MENU_BACKGROUND) << "5:/rw" << false << "Create Folder (F3)";
        QTest::newRow("background, server, copy kept")
            << int(MENU_BACKGROUND) << "5:/rw" << true << "Create Folder (F3), |, Paste (Ctrl+V)";
        QTest::newRow("background, computer, copy kept")
            << int(MENU_BACKGROUND) << "0:/tmp" << true << "Create Folder (F3), |, Paste (Ctrl+V)";
        QTest::newRow("single, server, copy kept") << int(MENU_SINGLE_SELECTION) << "5:/rw" << true << all_server;
        QTest::newRow("single, server, nothing kept")
            << int(MENU_SINGLE_SELECTION) << "5:/rw" << false
            << "Download to \u2026 (F6), Download to default folder (F4), |, Create Folder (F3), |, Cut (Ctrl+X), "
               "Copy (Ctrl+C), Delete (Del), Rename (F2)";
        QTest::newRow("single, computer, copy kept")
            << int(MENU_SINGLE_SELECTION) << "0:/tmp" << true
            << "Create Folder (F3), |, Cut (Ctrl+X), Copy (Ctrl+C), Paste (Ctrl+V), Delete (Del), Rename (F2)";
        QTest::newRow("multiple, server, copy kept")
            << int(MENU_MULTIPLE_SELECTIONS) << "12:/rw/a" << true
            << "Download to \u2026 (F6), Download to default folder (F4), |, Create Folder (F3), |, Cut (Ctrl+X), "
               "Copy (Ctrl+C), Paste (Ctrl+V), Delete (Del)";
        QTest::newRow("multiple, computer, nothing kept")
            << int(MENU_MULTIPLE_SELECTIONS) << "0:/tmp" << false
            << "Create Folder (F3), |, Cut (Ctrl+X), Copy (Ctrl+C), Delete (Del)";
        // An empty parent yields id 0 at the section/toULongLong step in menuByType, the same id
        // the computer's rows use.
        QTest::newRow("no selection recorded counts as the computer")
            << int(MENU_SINGLE_SELECTION) << "" << false
            << "Create Folder (F3), |, Cut (Ctrl+X), Copy (Ctrl+C), Delete (Del), Rename (F2)";
    }
    void menuByType()
    {
        QFETCH(int, type);
        QFETCH(QString, parent);
        QFETCH(bool, kept);
        QFETCH(QString, shown);
        // The cache is one shared instance across rows, so the kept copy is set again for every
        // row before the menu is built.
        UserActionCache* cache = UserActionCache::getInstance();
        // A kept copy of one entry, or a kept empty selection, which keeps nothing.
        cache->updateSelectedInfo(7, selection("7:/kept", kept ? 1 : 0));
        // Stores the selection just recorded under id 7 as the kept one. A kept selection with no
        // children leaves Paste hidden.
        cache->keepCopyInfo(false);
        // Number of selected children by menu type: 2 for multiple, 1 for single, 0 for the
        // background.
        const int count = type == MENU_MULTIPLE_SELECTIONS ? 2 : type == MENU_SINGLE_SELECTION ? 1 : 0;
        // The site id is the text before the first colon: "5:/rw" gives 5, "12:/rw/a" gives 12 and
        // "" gives 0.
        cache->updateSelectedInfo(parent.section(':', 0, 0).toULongLong(), selection(parent, count));

        SiteContextMenu menu;
        // Visibility is decided from the cache at this call, so both cache updates above must come
        // first.
        menu.changeMenuType(static_cast<SiteMenuType>(type));
        QCOMPARE(drawn(menu), shown);
        // drawn() copies the menu's separator collapsing, so its result matches the screen only
        // while collapsing is on.
        QVERIFY(menu.separatorsCollapsible());
        menu.popup(QPoint(40, 40));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // The file name keeps runs of lowercase letters and turns every other run into "_", so
        // "background, server, nothing kept" becomes "background_server_nothing_kept".
        vexotest::saveScreenshot(&menu, QStringLiteral("sitepane_menu_%1").arg(QTest::currentDataTag())
                                            .replace(QRegularExpression("[^a-z]+"), "_"));
        // Hidden so that no popup is left open when the next row builds its menu.
        menu.hide();
    }

    // In each of the 20 languages the menu names its keys as Qt's catalogue
    // for that language does (German "Entf" and "Strg+X"); a language
    // without one (Norwegian, English) keeps Qt's own names.
    void menuKeyNamesFollowTheLanguage()
    {
        // If loadQtTranslation finds no catalogue for a code, no translator is installed and the
        // key names must stay Qt's own.
        for (const char* code : {"chs", "cht", "csy", "dan", "deu", "enu", "esn", "fra", "hun", "ita", "jpn", "krn",
                                 "nld", "nor", "plk", "ptb", "ptg", "rus", "sve", "trk"}) {
            QTranslator qt;
            // The translator is installed before the menu is built, so the menu's texts are made
            // with it, and it is removed before the next language.
            const bool loaded = loadQtTranslation(qt, QLatin1String(code));
            if (loaded)
                QCoreApplication::installTranslator(&qt);
            // Gives Qt's QShortcut translation of a key name, or the name itself when nothing was
            // loaded or the catalogue has no entry for it.
            const auto named = [&](const char* key) {
                const QString translated = loaded ? qt.translate("QShortcut", key) : QString();
                return translated.isEmpty() ? QString::fromLatin1(key) : translated;
            };
            SiteContextMenu menu;
            const QString remove = menu.actionOf(UAT_REMOVE)->text();
            const QString cut = menu.actionOf(UAT_CUT)->text();
            const QString paste = menu.actionOf(UAT_PASTE)->text();
            // Removed before the checks, so a failing check that returns early still leaves no
            // translator installed for the code that follows.
            if (loaded)
                QCoreApplication::removeTranslator(&qt);
            // On failure the message is the language code, then ": " and the entry's text.
            QVERIFY2(remove.endsWith(" (" + named("Del") + ")"), qPrintable(code + (": " + remove)));
            QVERIFY2(cut.endsWith(" (" + named("Ctrl") + "+X)"), qPrintable(code + (": " + cut)));
            QVERIFY2(paste.endsWith(" (" + named("Ctrl") + "+V)"), qPrintable(code + (": " + paste)));
            // For German the words are also fixed, so a catalogue lookup that fell back to the
            // English names would not pass through named() alone.
            if (QLatin1String(code) == QLatin1String("deu")) {
                QVERIFY2(remove.endsWith(" (Entf)") && cut.endsWith(" (Strg+X)"), qPrintable(remove + ", " + cut));
            }
        }
    }

    // Paste follows the kept copy's state. It is shown after a keep, hidden once cutFinished
    // reports the kept cut as pasted, and shown again after the next keep. changeMenuType is
    // called after each step because that call is where visibility is worked out.
    void pasteHiddenOnceACutWasPasted()
    {
        UserActionCache* cache = UserActionCache::getInstance();
        cache->updateSelectedInfo(5, selection("5:/rw", 1));
        cache->keepCopyInfo(true);
        SiteContextMenu menu;
        menu.changeMenuType(MENU_BACKGROUND);
        QVERIFY(menu.actionOf(UAT_PASTE)->isVisible());
        cache->cutFinished();
        menu.changeMenuType(MENU_BACKGROUND);
        // After cutFinished, Paste stays hidden although the selection under id 5 is unchanged.
        QVERIFY(!menu.actionOf(UAT_PASTE)->isVisible());
        cache->keepCopyInfo(false);
        menu.changeMenuType(MENU_BACKGROUND);
        QVERIFY(menu.actionOf(UAT_PASTE)->isVisible());
    }

    // Every non-separator entry, in menu order, emits sigActionClicked with its UserActionType as
    // the first argument. No entry carries a real shortcut (the keys live only in the text), and
    // every entry has an icon.
    void entriesSendTheirActionAndHaveNoKeys()
    {
        SiteContextMenu menu;
        QSignalSpy clicked(GlobalConnecter::getInstance(), &GlobalConnecter::sigActionClicked);
        const QList<UserActionType> order{UAT_DOWNLOAD_TO, UAT_DOWNLOAD, UAT_MKDIR, UAT_CUT,
                                          UAT_COPY,        UAT_PASTE,    UAT_REMOVE, UAT_RENAME};
        QList<UserActionType> seen;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->icon().isNull());
            action->trigger();
            // Reads the latest emission. If a trigger emitted nothing, this would repeat the
            // previous type, which the list comparison and the count check below would catch.
            seen << static_cast<UserActionType>(clicked.last().at(0).toInt());
        }
        QCOMPARE(seen, order);
        // Eight entries, each emitting exactly once.
        QCOMPARE(clicked.count(), 8);
    }

    void sizesAtScaleTwo()
    {
        // At scale 2 the minimum width doubles from 100 to 200. The inner scope destroys that menu
        // before the scale goes back to 1.
        DPIinfo::getInstance()->setScaleForTest(2.0, 1.0);
        {
            SiteContextMenu menu;
            QCOMPARE(menu.minimumWidth(), 200);
            QCOMPARE(menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu), 28);
        }
        // Restored here so later tests and the menu below see scale 1 again.
        DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
        SiteContextMenu menu;
        QCOMPARE(menu.minimumWidth(), 100);
    }

    // Each row gives the folder as "id:path", the names listed in it and the names that survive.
    // Dot-led names other than "." and ".." stay. A "/" or a NUL drops a name, while a backslash
    // stays inside a server folder. At the computer's top level only clean absolute paths stay. In
    // any other folder, absolute names are dropped.
    void unusableNamesDropped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("clean") << "5:/rw" << QStringList{"a", "b c", ".hidden", "..x"}
                               << QStringList{"a", "b c", ".hidden", "..x"};
        QTest::newRow("dots and empty") << "5:/rw" << QStringList{"", ".", "..", "ok"} << QStringList{"ok"};
        QTest::newRow("separators") << "5:/rw" << QStringList{"a/b", "/etc", "c\\d"} << QStringList{"c\\d"};
        QTest::newRow("nul") << "5:/rw" << QStringList{QString("x") + QChar(0) + "y", "z"} << QStringList{"z"};
        // The computer's top level: its folders by clean absolute path.
        QTest::newRow("computer top")
            << "0:" << QStringList{"/", "/home/u", "/media/usb 1", "rel", "", "/a/../b", "//x", "/x/", "/a/./b"}
            << QStringList{"/", "/home/u", "/media/usb 1"};
        QTest::newRow("computer folder") << "0:/home" << QStringList{"/etc", "u"} << QStringList{"u"};
        QTest::newRow("server top") << "5:" << QStringList{"/etc", "docs"} << QStringList{"docs"};
    }
    void unusableNamesDropped()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, in);
        QFETCH(QStringList, kept);
        SiteFileList list = entries(in);
        // The return value is the number dropped: "dots and empty" lists 4 names and keeps 1, so
        // it returns 3.
        QCOMPARE(dropUnusableEntries(list, SiteFolder::fromIdPath(path)), in.size() - kept.size());
        QCOMPARE(names(list), kept);
    }

    // The question names the item as the views show it: a direction control
    // or a line break in the name is a mark, not obeyed.
    void removeQuestionShowsControlsInTheName()
    {
        // One selected child under "5:docs", renamed below to a name that holds a direction
        // control and a line break.
        SiteSelectedInfo one = selection(QStringLiteral("5:docs"), 1);
        one.children.first().name = QString::fromUtf8("rtl\u202Etxt.exe\nx");
        const QString text = removeQuestionText(one);
        // The expected text holds the mark "<U+202E>" with its angle brackets written as HTML
        // entities, and the line break shown as the symbol U+240A.
        QVERIFY2(text.contains(QString::fromUtf8("rtl&lt;U+202E&gt;txt.exe\u240Ax")), qPrintable(text));
        QVERIFY(!text.contains(QChar(0x202E)));
        QVERIFY(!text.contains(QLatin1Char('\n')));
    }

    // 100000 names have every tenth one removed (entry-0, entry-10, ...), plus one name that is
    // not in the list and counts for nothing. That gives 10000 removed and 90000 left. The
    // survivors keep their order: entry-1 to entry-9 fill indexes 0 to 8, so entry-11 sits at
    // index 9, and entry-99999 stays last.
    void removalUsesEveryNameOnceAndKeepsOrder()
    {
        QStringList all;
        for (int i = 0; i < 100000; ++i)
            all << QStringLiteral("entry-%1").arg(i);
        SiteFileList list = entries(all);
        std::list<std::string> gone;
        for (int i = 0; i < 100000; i += 10)
            gone.push_back(QStringLiteral("entry-%1").arg(i).toStdString());
        gone.push_back("not-there");
        QCOMPARE(removeEntriesByName(list, gone), 10000);
        QCOMPARE(list.size(), 90000);
        QCOMPARE(list.first().name, QStringLiteral("entry-1"));
        QCOMPARE(list.at(9).name, QStringLiteral("entry-11"));
        QCOMPARE(list.last().name, QStringLiteral("entry-99999"));
    }

    // A target counts as inside when it is the folder itself or lies below it. A trailing slash is
    // ignored, and a shared text prefix such as "src2" is not enough. A backslash separates
    // folders on a server (id 5) but is part of a name on the computer (id 0). Different site ids
    // never match.
    void folderAndItsSubfolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inside");
        QTest::newRow("itself") << "5:/rw/src" << "5:/rw/src" << true;
        QTest::newRow("itself with slash") << "5:/rw/src" << "5:/rw/src/" << true;
        QTest::newRow("subfolder") << "5:/rw/src" << "5:/rw/src/inner/deep" << true;
        QTest::newRow("server backslash") << "5:/rw/src" << "5:\\rw\\src\\inner" << true;
        QTest::newRow("sibling with the same start") << "5:/rw/src" << "5:/rw/src2" << false;
        QTest::newRow("parent") << "5:/rw/src" << "5:/rw" << false;
        QTest::newRow("other site") << "5:/rw/src" << "6:/rw/src" << false;
        QTest::newRow("computer backslash is a letter") << "0:/tmp/a" << "0:/tmp/a\\b" << false;
        QTest::newRow("computer subfolder") << "0:/tmp/a" << "0:/tmp/a/b" << true;
    }
    void folderAndItsSubfolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, target);
        QFETCH(bool, inside);
        // Both sides pass through fromIdPath and location(), so the comparison sees the same
        // parsing the pane uses.
        QCOMPARE(isSameOrInside(SiteFolder::fromIdPath(folder).location(), SiteFolder::fromIdPath(target).location()),
                 inside);
    }
};

// QTEST_MAIN creates the application and runs the slots in declaration order, each data function
// feeding its test's rows.
QTEST_MAIN(SitePaneUnitTest)
#include "sitepane_unit_test.moc"
