// The paste rules without a window: what a paste of the kept copy becomes,
// or the sentence the pane shows instead.
#include <gtest/gtest.h>

#include "paste-rules.h"
#include "str_table.h"
#include "support/site_folders.h"

namespace {

SiteSelectedInfo Kept(const QString& parent, const std::vector<std::pair<QString, bool>>& items)
{
    SiteSelectedInfo info;
    info.view_mode = VM_TABLE;
    info.parent = qm_test::folderAt(parent);
    for (const auto& item : items) {
        NodeInfo node;
        node.name = item.first;
        node.type = item.second ? FT_DIR : FT_FILE;
        info.children.push_back(node);
    }
    return info;
}

// The folder an id path names, as the pane hands it on.
SiteLocation At(const QString& id_path)
{
    return qm_test::locationAt(id_path);
}

}  // namespace

// A refusal names the folder as the views show it: its direction controls
// and line breaks as marks, so the sentence reads as written.
TEST(CorePasteRules, RefusalShowsControlsInTheName)
{
    const QString name = QString::fromUtf8("rtl\u202Etxt\nx");
    const SiteSelectedInfo kept = Kept("5:docs", {{name, true}});
    const QString refusal = planPaste(5, kept, false, At("5:docs/" + name + "/sub")).refusal;
    EXPECT_TRUE(refusal.contains(QString::fromUtf8("rtl<U+202E>txt\u240Ax"))) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QChar(0x202E)));
    EXPECT_FALSE(refusal.contains(QLatin1Char('\n')));
}

TEST(CorePasteRules, EachPasteBecomesItsEventsOrItsReason)
{
    struct Row {
        const char* name;
        QString from;
        bool cut;
        QString to;
        EventType type;   // of every event; EV_MAX when refused
        QString refusal;  // the sentence, when refused
    };
    const QString other_server = StrTable::LoadStr(StrTable::error_paste_other_server);
    const QString into_itself = StrTable::LoadStr(StrTable::error_paste_into_itself).arg("photos");
    const Row rows[] = {
        {"copy on one server", "5:docs", false, "5:docs/sub", EV_COPY, {}},
        {"cut on one server is a move", "5:docs", true, "5:docs/sub", EV_RENAME, {}},
        {"cut from the computer uploads", "0:/home/u", true, "5:docs", EV_UPLOAD, {}},
        {"copy to the computer downloads", "5:docs", false, "0:/home/u", EV_DOWNLOAD, {}},
        {"cut on the computer is a move", "0:/home/u", true, "0:/tmp", EV_RENAME, {}},
        {"cut onto another server", "5:docs", true, "6:share", EV_MAX, other_server},
        {"copy onto another server", "5:docs", false, "6:share", EV_MAX, other_server},
        {"folder into itself", "5:docs", false, "5:docs/photos", EV_MAX, into_itself},
        {"folder into its own child", "5:docs", true, "5:docs/photos/2026", EV_MAX, into_itself},
        {"server separators count too", "5:docs", false, "5:docs\\photos\\x", EV_MAX, into_itself},
        {"a sibling with a longer name is no child", "5:docs", false, "5:docs/photos2", EV_COPY, {}},
    };
    for (const Row& row : rows) {
        const SiteSelectedInfo kept = Kept(row.from, {{"photos", true}, {"a.txt", false}});
        const PastePlan plan = planPaste(5, kept, row.cut, At(row.to));
        EXPECT_EQ(plan.refusal, row.refusal) << row.name;
        if (row.type == EV_MAX) {
            EXPECT_TRUE(plan.events.isEmpty()) << row.name;
            continue;
        }
        const bool transfer = row.type == EV_UPLOAD || row.type == EV_DOWNLOAD;
        // A transfer of a folder's items is one event of them all, in order.
        ASSERT_EQ(plan.events.size(), transfer ? 1 : 2) << row.name;
        for (const Event& event : plan.events) {
            EXPECT_EQ(event.type, row.type) << row.name;
            EXPECT_EQ(event.trigger_peer, 5u) << row.name;
        }
        EXPECT_TRUE(plan.events[0].source_is_dir) << row.name;
        if (transfer)
            EXPECT_EQ(plan.events[0].names, (std::list<std::string>{"photos", "a.txt"})) << row.name;
        else
            EXPECT_FALSE(plan.events[1].source_is_dir) << row.name;
        EXPECT_EQ(plan.transfer, transfer) << row.name;
        if (transfer) {
            EXPECT_EQ(plan.transfer_name, QStringLiteral("a.txt")) << row.name;
        }
    }
    // A move names the item's new place under the destination.
    const PastePlan moved = planPaste(5, Kept("5:docs", {{"a.txt", false}}), true, At("5:docs/sub"));
    ASSERT_EQ(moved.events.size(), 1);
    EXPECT_EQ(moved.events[0].opt_path, "docs/sub/a.txt");
}

// A copy or move on one site onto a name the destination already shows is
// refused naming that item; a transfer between the computer and a server is
// left to its own rules, and a name that differs only in case is another name.
TEST(CorePasteRules, PasteOntoAnExistingNameSaysWhichName)
{
    struct Row {
        const char* name;
        QString from;
        bool cut;
        QString to;
        QStringList existing;
        QString refused_name;  // empty when the paste goes ahead
    };
    const Row rows[] = {
        {"copy onto a file of the same name", "5:docs", false, "5:docs/sub", {"x", "a.txt"}, "a.txt"},
        {"move onto a folder of the same name", "5:docs", true, "5:docs/sub", {"photos"}, "photos"},
        {"copy into the folder it came from", "5:docs", false, "5:docs", {"photos", "a.txt"}, "photos"},
        {"on the computer too", "0:/home/u", true, "0:/tmp", {"a.txt"}, "a.txt"},
        {"another case is another name", "5:docs", false, "5:docs/sub", {"A.TXT", "Photos"}, {}},
        {"upload onto an existing name", "0:/home/u", false, "5:docs", {"a.txt"}, {}},
        {"download onto an existing name", "5:docs", false, "0:/home/u", {"a.txt"}, {}},
        {"listing unknown", "5:docs", false, "5:docs/sub", {}, {}},
    };
    for (const Row& row : rows) {
        const SiteSelectedInfo kept = Kept(row.from, {{"photos", true}, {"a.txt", false}});
        const PastePlan plan = planPaste(5, kept, row.cut, At(row.to), row.existing);
        if (row.refused_name.isEmpty()) {
            EXPECT_TRUE(plan.refusal.isEmpty()) << row.name << ": " << plan.refusal.toStdString();
            const bool transfer = row.from.startsWith("0:") != row.to.startsWith("0:");
            EXPECT_EQ(plan.events.size(), transfer ? 1 : 2) << row.name;
        } else {
            EXPECT_EQ(plan.refusal, StrTable::LoadStr(StrTable::error_paste_exists).arg(row.refused_name)) << row.name;
            EXPECT_TRUE(plan.events.isEmpty()) << row.name;
        }
    }
    // The refusal shows the name as the views do.
    const QString odd = QString::fromUtf8("a\u202Eb");
    const QString refusal = planPaste(5, Kept("5:docs", {{odd, false}}), false, At("5:docs/sub"), {odd}).refusal;
    EXPECT_TRUE(refusal.contains("a<U+202E>b")) << refusal.toStdString();
}

// The rules never touch the kept copy: a refused or a planned paste leaves
// a cut in place for the pane to use up once its events are queued.
TEST(CorePasteRules, PlanningLeavesTheKeptCutInPlace)
{
    UserActionCache* cache = UserActionCache::getInstance();
    cache->updateSelectedInfo(5, Kept("5:docs", {{"a.txt", false}}));
    cache->keepCopyInfo(true);
    uint64_t peer = 0;
    SiteSelectedInfo kept;
    ASSERT_EQ(cache->getCopyInfo(peer, kept), 0);
    EXPECT_FALSE(planPaste(5, kept, true, At("6:share")).refusal.isEmpty());
    EXPECT_EQ(planPaste(5, kept, true, At("5:docs/sub")).events.size(), 1);
    EXPECT_EQ(cache->getCopyInfo(peer, kept), 0);
    EXPECT_TRUE(cache->isCutAction());
}

// Folder names that read like a peer prefix stay names: the items leave the
// folder they were kept in and land in the one pasted into, on the sites the
// folders name, whatever "<digits>:" their names hold.
TEST(CorePasteRules, FolderNamesLikeAPeerPrefixStayNames)
{
    SiteSelectedInfo kept = Kept("", {{"a.txt", false}});
    kept.parent = SiteFolder(5, "docs/7:x");
    const PastePlan moved = planPaste(5, kept, true, SiteLocation{5, "docs/0:y"});
    ASSERT_EQ(moved.events.size(), 1);
    EXPECT_EQ(moved.events[0].type, EV_RENAME);
    EXPECT_EQ(moved.events[0].peer_id, 5u);
    EXPECT_EQ(moved.events[0].paths.front(), "docs/7:x/a.txt");
    EXPECT_EQ(moved.events[0].opt_path, "docs/0:y/a.txt");

    kept.parent = SiteFolder(0, "/tmp/0:");
    const PastePlan uploaded = planPaste(5, kept, false, SiteLocation{5, "5:"});
    ASSERT_EQ(uploaded.events.size(), 1);
    EXPECT_EQ(uploaded.events[0].type, EV_UPLOAD);
    EXPECT_EQ(uploaded.events[0].peer_id, 0u);
    EXPECT_EQ(uploaded.events[0].opt_peer_id, 5u);
    EXPECT_EQ(uploaded.events[0].paths.front(), "/tmp/0:/a.txt");
    EXPECT_EQ(uploaded.events[0].opt_path, "5:");
}
