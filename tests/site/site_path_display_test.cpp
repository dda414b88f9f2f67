/*
 * Tests the path and display helpers. These cover combining and splitting "id:path" strings, and
 * SiteFolder parsing, equality, ordering, children and containment. They also cover moving cached
 * listings, formatting sizes, counts, names and times, and parsing size text back into bytes. The
 * local zone is fixed once at static initialisation, and the locale tests set the default QLocale
 * and return it to C.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "qt-translation.h"
#include "site-data.h"
#include "site-display.h"
#include "site-path.h"

namespace {

// Local times below are read in a fixed zone, whatever the machine's.
const bool kFixedZone = [] {
    // Runs during static initialisation, before any test. Setting TZ and calling tzset makes the C
    // library use the fixed zone for local-time conversion, and the time test asserts the flag to
    // make its dependency explicit.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    return true;
}();

TEST(SitePathTest, CombineAndSplit)
{
    EXPECT_EQ(combinePath("/a/", "b"), "/a/b");
    EXPECT_EQ(combinePath("/a", "b"), "/a/b");
    // An empty base still yields a rooted path, and a base of "/" gains no second slash.
    EXPECT_EQ(combinePath("", "b"), "/b");
    EXPECT_EQ(combinePath("/", "home"), "/home");

    EXPECT_EQ(combineIdPath(QString("3"), QString("/photo/2014")), "3:/photo/2014");
    EXPECT_EQ(combineIdPath(uint64_t(0), QString("/")), "0:/");
    EXPECT_EQ(combineIdPath(uint64_t(18446744073709551615u), QString("/x")), "18446744073709551615:/x");
    EXPECT_EQ(combineIdPath(uint64_t(0), std::string("/home/alice/caf\xc3\xa9")), QString::fromUtf8("0:/home/alice/caf\xc3\xa9"));
    EXPECT_EQ(combineIdPath(uint64_t(4), std::string()), "4:");

    struct Split {
        const char* input;
        const char* id;
        const char* path;
    };
    // Splits at the first colon only: "3:/x:y" gives id 3 and path "/x:y". Input without a colon
    // is all id, and a leading colon leaves the id empty. Both outputs are overwritten, since the
    // "old" presets never survive.
    for (const Split& s : {Split{"12", "12", ""}, Split{"3:/x:y", "3", "/x:y"}, Split{"0:C:/x", "0", "C:/x"},
                           Split{"0:/", "0", "/"}, Split{"", "", ""}, Split{":a", "", "a"}}) {
        QString id = "old", path = "old";
        splitIdPath(s.input, id, path);
        EXPECT_EQ(id, s.id) << s.input;
        EXPECT_EQ(path, s.path) << s.input;
    }

    EXPECT_EQ(getPathFromUrl(QUrl("file:///tmp/a%20b")), "/tmp/a b");
    // A URL other than file: gives an empty path.
    EXPECT_EQ(getPathFromUrl(QUrl("https://example.com/a")), "");
    EXPECT_EQ(resolveSmbPath("\\\\srv\\share"), "\\\\srv\\share");
}

// Folders keep peer and path apart: names holding ":" or digits that look
// like a peer stay in their own site and folder.
TEST(SitePathTest, FoldersKeepPeerAndPathApart)
{
    struct Case {
        const char* id_path;
        bool top;
        uint64_t peer;
        const char* path;
    };
    // "" is the pane's top, and "0:" is the top of site 0. "7" without a colon is site 7 with an
    // empty path, and the path after the first colon is kept whole. Each folder must come back
    // equal after toIdPath and fromIdPath.
    for (const Case& c : {Case{"", true, 0, ""}, Case{"0:", false, 0, ""}, Case{"10:", false, 10, ""},
                          Case{"1:0/x", false, 1, "0/x"}, Case{"3:0:x", false, 3, "0:x"},
                          Case{"0:/tmp/a:b", false, 0, "/tmp/a:b"}, Case{"7", false, 7, ""}}) {
        bool ok = false;
        const SiteFolder folder = SiteFolder::fromIdPath(c.id_path, &ok);
        EXPECT_TRUE(ok) << c.id_path;
        EXPECT_EQ(folder.isTop(), c.top) << c.id_path;
        EXPECT_EQ(folder.peerId(), c.peer) << c.id_path;
        EXPECT_EQ(folder.path(), c.path) << c.id_path;
        EXPECT_EQ(SiteFolder::fromIdPath(folder.toIdPath()), folder) << c.id_path;
    }
    bool ok = true;
    // A non-numeric id yields the pane's top and sets ok to false.
    EXPECT_TRUE(SiteFolder::fromIdPath("x:/a", &ok).isTop());
    EXPECT_FALSE(ok);

    // The pane's top level is no site's top; a site's top is no folder of the computer.
    EXPECT_NE(SiteFolder(), SiteFolder(0, ""));
    EXPECT_NE(SiteFolder(1, "0/x"), SiteFolder(10, "/x"));
    EXPECT_TRUE(SiteFolder() < SiteFolder(0, ""));

    // Children: a root entry names its site; at a site's top the name is the path.
    EXPECT_EQ(SiteFolder().child("10"), SiteFolder(10, ""));
    EXPECT_TRUE(SiteFolder().child("x").isTop());
    EXPECT_EQ(SiteFolder(3, "").child("0:x"), SiteFolder(3, "0:x"));
    EXPECT_EQ(SiteFolder(0, "").child("/home"), SiteFolder(0, "/home"));
    EXPECT_EQ(SiteFolder(0, "/tmp").child("a:b"), SiteFolder(0, "/tmp/a:b"));

    // Containment needs a "/" boundary, so "a" holds "a/b" but not "ab". Another peer's folder is
    // never inside, and an empty path holds every folder of its site.
    EXPECT_TRUE(SiteFolder(1, "a").contains(SiteFolder(1, "a/b")));
    EXPECT_FALSE(SiteFolder(1, "a").contains(SiteFolder(1, "ab")));
    EXPECT_FALSE(SiteFolder(1, "a").contains(SiteFolder(10, "a/b")));
    EXPECT_TRUE(SiteFolder(1, "").contains(SiteFolder(1, "x")));
}

// A renamed folder takes its listings below it along, and no other site's.
TEST(SitePathTest, CacheFollowsAMovedFolder)
{
    SiteFileInfo entry;
    entry.name = "n";
    SiteData data;
    // Moving (1,"a") to (1,"z:a") rekeys it and its descendant (1,"a/b"). (1,"ab") and the other
    // peers' "a/b" stay. The expected keys run in ascending order, peer first and then path.
    for (const SiteFolder& folder : {SiteFolder(1, "a"), SiteFolder(1, "a/b"), SiteFolder(1, "ab"),
                                     SiteFolder(10, "a/b"), SiteFolder(0, "a/b")})
        data.m_file_cache[folder] = {entry};
    data.moveCachedFolder(SiteFolder(1, "a"), SiteFolder(1, "z:a"));
    QList<SiteFolder> keys = data.m_file_cache.keys();
    EXPECT_EQ(keys, (QList<SiteFolder>{SiteFolder(0, "a/b"), SiteFolder(1, "ab"), SiteFolder(1, "z:a"),
                                       SiteFolder(1, "z:a/b"), SiteFolder(10, "a/b")}));
}

TEST(SiteDisplayTest, HumanReadableSizes)
{
    // With the C locale, the decimal point stays "." whatever the machine's language.
    QLocale::setDefault(QLocale::c());
    const double kib = 1024.0, mib = kib * kib, gib = mib * kib, tib = gib * kib;
    struct Row {
        double size;
        const char* text;
    };
    // Bytes print in full, including 123.456; above 999 the next unit is used with about three
    // significant digits. For example, 1000 B is 1000/1024, which shows as 0.977 KB. 1000*1024-1 B
    // is about 999.999 KB, which rounds to "1e+03" rather than moving up. TB is the last unit,
    // hence "5e+03 TB".
    for (const Row& row : {Row{0, "0 B"}, Row{999, "999 B"}, Row{1000, "0.977 KB"}, Row{1.5 * kib, "1.5 KB"},
                           Row{1000 * kib - 1, "1e+03 KB"}, Row{1000 * kib, "0.977 MB"}, Row{mib, "1 MB"},
                           Row{1000 * mib, "0.977 GB"}, Row{1000 * gib, "0.977 TB"}, Row{5 * tib, "5 TB"},
                           Row{5000 * tib, "5e+03 TB"}, Row{123.456, "123.456 B"}})
        EXPECT_EQ(getHumanReadableSize(row.size), row.text) << row.size;
}

// Numbers as the chosen language writes them; the units stay.
TEST(SiteDisplayTest, SizesAndCountsInTheChosenLanguage)
{
    const double kib = 1024.0, mib = kib * kib;
    struct Row {
        const char* language;
        const char* megabytes;  // 4.77 MB
        const char* kilobytes;  // 68.4 KB
        const char* thousand;   // 1000 * 1024 - 1
        const char* items;      // 100001 items
    };
    // Only the decimal and group separators follow the language. "1e+03" has no separator, and the
    // unit names and "item(s)" are unchanged.
    for (const Row& row : {Row{"enu", "4.77 MB", "68.4 KB", "1e+03 KB", "100,001 item(s)"},
                           Row{"deu", "4,77 MB", "68,4 KB", "1e+03 KB", "100.001 item(s)"},
                           Row{"ptb", "4,77 MB", "68,4 KB", "1e+03 KB", "100.001 item(s)"},
                           Row{"jpn", "4.77 MB", "68.4 KB", "1e+03 KB", "100,001 item(s)"}}) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(applyLanguageLocale(row.language));
        EXPECT_EQ(getHumanReadableSize(4.77 * mib), row.megabytes);
        EXPECT_EQ(getHumanReadableSize(68.4 * kib), row.kilobytes);
        EXPECT_EQ(getHumanReadableSize(1000 * kib - 1), row.thousand);
        EXPECT_EQ(getHumanReadableSize(999), "999 B");
        EXPECT_EQ(getItemCountText(100001), row.items);
        EXPECT_EQ(getHumanReadableCount(999), "999");
    }
    // An unknown code leaves the numbers as they were.
    EXPECT_FALSE(applyLanguageLocale("xyz"));
    EXPECT_EQ(getHumanReadableSize(4.77 * mib), "4.77 MB");
    QLocale::setDefault(QLocale::c());
}

TEST(SiteDisplayTest, TranslateHumanReadableSize)
{
    const uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Row {
        const char* text;
        uint64_t bytes;
    };
    // Accepts one k, m or g suffix in either case, as multiples of 1024, with fractions allowed.
    // "kb", "t" and text give 0, and fractional bytes are cut, so 2.9 gives 2. Negative values and
    // NaN give 0, while overflow saturates at kMax. 17179869184g is 2^34 times 2^30, which is
    // 2^64, so it saturates. 18446744073709549568 is 2^64-2048, the largest double below 2^64, so
    // it comes back exact.
    for (const Row& row : {Row{"1K", 1024}, Row{"1k", 1024}, Row{"0.5g", 512ull * 1024 * 1024},
                           Row{"1.5K", 1536}, Row{"2m", 2ull * 1024 * 1024}, Row{"100", 100}, Row{"10kb", 0},
                           Row{"", 0}, Row{"abc", 0}, Row{"1t", 0}, Row{"2.9", 2},
                           // Values a uint64_t cannot hold.
                           Row{"-1k", 0}, Row{"-0", 0}, Row{"nan", 0}, Row{"NaNk", 0}, Row{"1e30", kMax},
                           Row{"inf", kMax}, Row{"-inf", 0}, Row{"17179869184g", kMax},
                           Row{"18446744073709549568", 18446744073709549568ull}})
        EXPECT_EQ(translateHumanReadableSize(row.text), row.bytes) << row.text;
}

// A name is shown as it is, never obeyed: direction controls and line
// breaks are shown by a mark, everything else is left alone.
TEST(SiteDisplayTest, NamesShowTheirControlsInsteadOfObeyingThem)
{
    // Direction controls, C1 controls and the line and paragraph separators become "<U+XXXX>".
    // Line feed, carriage return, tab and delete become their control-picture characters, while
    // letters of any script and emoji stay. The results are compared as std::string so a failure
    // prints readably.
    const struct {
        const char* row;
        QString name;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("report.txt"), QStringLiteral("report.txt")},
        {"non-ASCII and emoji kept", QString::fromUtf8("na\u00efve \u6587\u4ef6 \xF0\x9F\x98\x80.txt"),
         QString::fromUtf8("na\u00efve \u6587\u4ef6 \xF0\x9F\x98\x80.txt")},
        {"right-to-left override", QString::fromUtf8("rtl\u202Etxt.exe"), QStringLiteral("rtl<U+202E>txt.exe")},
        {"isolates and marks", QString::fromUtf8("a\u2066b\u2069c\u200Fd\u061Ce"),
         QStringLiteral("a<U+2066>b<U+2069>c<U+200F>d<U+061C>e")},
        {"line feed and carriage return", QStringLiteral("two\nlines\r"), QString::fromUtf8("two\u240Alines\u240D")},
        {"tab, delete and a C1 control", QString::fromUtf8("a\tb\x7f" "c\u0085"),
         QString::fromUtf8("a\u2409b\u2421c<U+0085>")},
        {"line and paragraph separators", QString::fromUtf8("a\u2028b\u2029"), QStringLiteral("a<U+2028>b<U+2029>")},
        {"Arabic letters stay", QString::fromUtf8("\u0645\u0644\u0641.txt"), QString::fromUtf8("\u0645\u0644\u0641.txt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayName(c.name).toStdString(), c.shown.toStdString()) << c.row;
}

TEST(SiteDisplayTest, HumanReadableTimeInTheLocalZone)
{
    ASSERT_TRUE(kFixedZone);
    // In the fixed zone, UTC+9, epoch 0 reads 09:00. 4294967295 is the largest 32-bit unsigned
    // value, and it must still land in 2106.
    EXPECT_EQ(getHumanReadableTime(0), "1970-01-01 09:00:00");
    EXPECT_EQ(getHumanReadableTime(1418000000), "2014-12-08 09:53:20");
    EXPECT_EQ(getHumanReadableTime(4294967295u), "2106-02-07 15:28:15");
}

}  // namespace
