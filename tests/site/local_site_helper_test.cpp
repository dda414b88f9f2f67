/*
 * Tests the local-disk side of the site helper: listing the top level, a folder or a single path,
 * making folders, renaming without replacing, removing (to the trash where one can be reached) and
 * copying files and trees, plus the free functions isUserVolume, convertFromQFileInfo and
 * canMoveToTrash. Each test gets a fresh working folder from the fixture, and a second temporary
 * folder stands in as XDG_DATA_HOME, so every trash move lands where the test can read it.
 * snapshot() records a whole tree as one map, which lets the refusal tests compare before and
 * after and show that nothing was touched.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>

#include "local-site-helper.h"
#include "local-trash.h"
#include "local-volumes.h"
#include "protocol/proto-ui.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Linear search by exact name. It returns a pointer into list, so the pointer is only good while
// list lives unchanged, and nullptr when no entry matches, which the tests use as a yes or no.
const SiteFileInfo* find(const SiteFileList& list, const QString& name)
{
    for (const SiteFileInfo& info : list)
        if (info.name == name)
            return &info;
    return nullptr;
}

// Every path below root with its kind and, for files, content.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> tree;
    // Keys are relative to root, so two trees in different places compare equal when their
    // contents match; "src/d1/d2/deep.bin" is stored as "d1/d2/deep.bin". By default the iterator
    // does not follow links to folders, so such a link shows up once, as a link.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        // The link test must come first because is_directory follows links; checked in the other
        // order, a link to a folder would be stored as "dir" and a dangling link as a file.
        if (entry.is_symlink())
            tree[rel] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[rel] = "dir";
        else
            tree[rel] = "file:" + qm_test::readFile(entry.path().string());
    }
    return tree;
}

// Members are built in declaration order: both temporary folders exist and the old XDG_DATA_HOME
// has been saved before the constructor body changes it. The destructor body puts the variable
// back before the folders are removed.
class LocalSiteHelperTest : public ::testing::Test {
protected:
    // Removed entries may go to the desktop's trash: the test's own one.
    LocalSiteHelperTest() : m_old_data_home(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_data_home.path()));
    }
    ~LocalSiteHelperTest() override { qputenv("XDG_DATA_HOME", m_old_data_home); }

    std::string path(const std::string& rel) const { return m_dir.file(rel); }
    // Where an entry moved to the trash lands under the freedesktop trash layout, in the files
    // folder of the test's data home.
    std::string trashed(const std::string& name) const { return m_data_home.file("Trash/files/" + name); }

    qm_test::TempDir m_dir{"qm-site-local"};
    qm_test::TempDir m_data_home{"qm-site-local-data"};
    QByteArray m_old_data_home;
    LocalSiteHelper m_helper{nullptr};
};

// The top level holds only folders, with "/" first and the home second; the volumes after them
// depend on the machine, so they are only checked for shape.
TEST_F(LocalSiteHelperTest, TopLevelIsTheRootTheHomeAndTheVolumes)
{
    // A home of the test's own, so that it is neither "/" nor a volume.
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(path("home")));
    fs::create_directories(path("home"));
    bool is_dir = true;
    SiteFileList list;
    const int listed = m_helper.listNode("", is_dir, list);
    // HOME is put back right after the call and before any ASSERT, so a failing check cannot
    // return with HOME still changed.
    qputenv("HOME", old_home);
    ASSERT_EQ(listed, 0);
    // The top level is no path on disk, so is_dir keeps the value it was given (true here).
    EXPECT_TRUE(is_dir);  // untouched
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list[0].name, "/");
    EXPECT_EQ(list[1].name, QString::fromStdString(path("home")));
    QStringList names;
    for (const SiteFileInfo& entry : list) {
        EXPECT_TRUE(entry.is_dir);
        EXPECT_EQ(entry.size, 0u);
        EXPECT_TRUE(entry.mtime.isNull());
        EXPECT_FALSE(entry.is_root || entry.is_shared_folder);
        EXPECT_TRUE(QFileInfo(entry.name).isDir()) << entry.name.toStdString();
        // cleanPath leaves a name unchanged only if it has no trailing slash, no doubled
        // separators and no "." or ".." parts.
        EXPECT_EQ(QDir::cleanPath(entry.name), entry.name);
        EXPECT_FALSE(names.contains(entry.name)) << entry.name.toStdString();
        names << entry.name;
    }
}

// Shown: removable media under a user's media folder, data disks under /mnt, and network shares.
// Hidden: the root, which is listed on its own, memory and kernel file systems even under /mnt,
// read-only images, the boot partition although it is vfat, portal and overlay mounts, a mount
// onto a single file, and a relative path.
TEST(LocalVolumes, OnlyTheVolumesAUserKeepsFilesOn)
{
    struct Case {
        const char* root;
        const char* type;
        const char* device;
        bool shown;
    };
    const Case cases[] = {
        {"/media/ann/USB STICK", "vfat", "/dev/sdb1", true},
        {"/run/media/ann/disk", "exfat", "/dev/sdc1", true},
        {"/mnt/data", "ext4", "/dev/nvme0n1p3", true},
        {"/srv/files", "nfs4", "server:/export", true},
        {"/mnt/share", "cifs", "//server/share", true},
        {"/", "ext4", "/dev/vda", false},  // the root stands first by itself
        {"/proc", "proc", "proc", false},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2", false},
        {"/dev/shm", "tmpfs", "tmpfs", false},
        {"/tmp", "tmpfs", "tmpfs", false},
        {"/mnt/tools", "tmpfs", "tools", false},
        {"/snap/core/1", "squashfs", "/dev/loop3", false},
        {"/boot/efi", "vfat", "/dev/sda1", false},
        {"/run/user/1000/doc", "fuse.portal", "portal", false},
        {"/var/lib/docker/x", "overlay", "overlay", false},
        {"/etc/hosts", "ext4", "/dev/vda", false},
        {"relative", "ext4", "/dev/sdd1", false},
    };
    // Streaming the root marks which row failed, since all rows share one EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(isUserVolume(QString::fromUtf8(c.root), c.type, c.device), c.shown) << c.root;
}

// The root has no last path component, yet its entry must still be named "/"; any other path gives
// only its file name.
TEST_F(LocalSiteHelperTest, ConvertFromQFileInfoKeepsTheRootSlash)
{
    EXPECT_EQ(convertFromQFileInfo(QFileInfo("/")).name, "/");
    qm_test::writeFile(path("f.txt"), "12345");
    SiteFileInfo f = convertFromQFileInfo(QFileInfo(QString::fromStdString(path("f.txt"))));
    EXPECT_EQ(f.name, "f.txt");
    EXPECT_EQ(f.size, 5u);
    EXPECT_FALSE(f.is_dir);
}

// The names cover two normal forms of one word, bytes that are not UTF-8, a four-byte UTF-8
// sequence, a double space with a trailing space, and a backslash. Next to them are a folder, a
// link to it and a dangling link.
TEST_F(LocalSiteHelperTest, ListsNamesOfEveryKind)
{
    const std::string nfc = "caf\xc3\xa9";
    const std::string nfd = "cafe\xcc\x81";
    const std::string not_utf8 = "bad\xff\xfename";
    const std::string emoji = "\xf0\x9f\x98\x80 smile";
    for (const std::string& name : {nfc, nfd, not_utf8, emoji, std::string("two  spaces "),
                                    std::string("back\\slash")})
        ASSERT_TRUE(qm_test::writeFile(path(name), "x")) << name;
    fs::create_directory(path("sub"));
    qm_test::writeFile(path("sub/big"), std::string(3000, 'b'));
    fs::create_directory_symlink(path("sub"), path("dirlink"));
    fs::create_symlink(path("gone"), path("dangling"));

    bool is_dir = false;
    // Starting with one default entry shows that listNode appends rather than clearing the list.
    SiteFileList list{SiteFileInfo()};
    ASSERT_EQ(m_helper.listNode(m_dir.path(), is_dir, list), 0);
    EXPECT_TRUE(is_dir);
    // Nine entries: the six names, sub, dirlink and dangling; sub/big lies inside sub and is not
    // listed here.
    EXPECT_EQ(list.size(), 1 + 9);  // appended after what was there
    list.removeFirst();

    // Both normal forms stay as the disk has them; bytes that are not UTF-8
    // show as replacement characters instead of failing the listing.
    EXPECT_TRUE(find(list, QString::fromUtf8(nfc.c_str())));
    // QString::fromUtf8 does not normalize, so the two forms stay two different names, and both
    // must be found.
    EXPECT_TRUE(find(list, QString::fromUtf8(nfd.c_str())));
    EXPECT_NE(QString::fromUtf8(nfc.c_str()), QString::fromUtf8(nfd.c_str()));
    EXPECT_TRUE(find(list, QString::fromUtf8(emoji.c_str())));
    EXPECT_TRUE(find(list, "two  spaces "));
    EXPECT_TRUE(find(list, "back\\slash"));
    // fromUtf8 turns the bad bytes into replacement characters the same way for the lookup as for
    // the listing, so the names match.
    EXPECT_TRUE(find(list, QString::fromUtf8(not_utf8.c_str())));

    const SiteFileInfo* sub = find(list, "sub");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->is_dir);
    EXPECT_EQ(sub->size, 0u);
    EXPECT_TRUE(sub->mtime.isValid());
    // sub was made moments ago, so its time must be within two minutes of now; llabs accepts a
    // difference in either direction.
    EXPECT_LE(std::llabs(sub->mtime.secsTo(QDateTime::currentDateTime())), 120);
    // Links are never folders, so no walk enters them.
    const SiteFileInfo* dirlink = find(list, "dirlink");
    ASSERT_TRUE(dirlink);
    EXPECT_FALSE(dirlink->is_dir);
    ASSERT_TRUE(find(list, "dangling"));
    EXPECT_FALSE(find(list, "dangling")->is_dir);

    SiteFileList inside;
    ASSERT_EQ(m_helper.listNode(path("sub"), is_dir, inside), 0);
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside[0].name, "big");
    EXPECT_EQ(inside[0].size, 3000u);

    // A link to a folder is not listed as one.
    SiteFileList via_link;
    // A link to a folder is treated like a file: the call succeeds, is_dir turns false and nothing
    // is listed.
    ASSERT_EQ(m_helper.listNode(path("dirlink"), is_dir, via_link), 0);
    EXPECT_FALSE(is_dir);
    EXPECT_TRUE(via_link.isEmpty());
}

// A download's partial file is no file of the folder: not listed, so not
// counted, selected, opened or removed. Look-alikes and folders stay.
TEST_F(LocalSiteHelperTest, PartialFilesOfTransfersAreLeftOut)
{
    // Of these six entries only the two files that end in a dash, a tag and the partial extension
    // may drop out. The tag holding "!", the bare extension and the folder of the same shape must
    // all stay.
    for (const std::string& name : {std::string("report.pdf"), std::string("report.pdf-QZWcM7pU.vexofm"),
                                    std::string("a b.txt-a_b-C9z0.vexofm"), std::string("report.pdf-QZWcM7p!.vexofm"),
                                    std::string("notes.vexofm")})
        ASSERT_TRUE(qm_test::writeFile(path(name), "x")) << name;
    fs::create_directory(path("kept-QZWcM7pU.vexofm"));
    bool is_dir = false;
    SiteFileList list;
    ASSERT_EQ(m_helper.listNode(m_dir.path(), is_dir, list), 0);
    QStringList listed;
    for (const SiteFileInfo& info : list)
        listed << info.name;
    // Sorted, because the tests do not rely on the order of the listing.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"kept-QZWcM7pU.vexofm", "notes.vexofm", "report.pdf", "report.pdf-QZWcM7p!.vexofm"}));
}

TEST_F(LocalSiteHelperTest, ListingAFileOrAMissingPath)
{
    qm_test::writeFile(path("f"), "x");
    bool is_dir = true;
    SiteFileList list;
    EXPECT_EQ(m_helper.listNode(path("f"), is_dir, list), 0);
    EXPECT_FALSE(is_dir);
    EXPECT_TRUE(list.isEmpty());

    is_dir = true;
    // A missing path is the one failing case: -1, with is_dir and the list left as they were.
    EXPECT_EQ(m_helper.listNode(path("missing"), is_dir, list), -1);
    EXPECT_TRUE(is_dir);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(LocalSiteHelperTest, MkdirMakesParents)
{
    EXPECT_EQ(m_helper.mkdir(path("a/b/c")), 0);
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    EXPECT_EQ(m_helper.mkdir(path("a/b/c")), 0);
    qm_test::writeFile(path("file"), "x");
    // A regular file in the middle of the path makes mkdir fail, whereas an existing folder at the
    // end counts as success.
    EXPECT_NE(m_helper.mkdir(path("file/sub")), 0);
}

TEST_F(LocalSiteHelperTest, RenameNeverReplaces)
{
    qm_test::writeFile(path("from"), "from");
    qm_test::writeFile(path("taken"), "taken");
    EXPECT_EQ(m_helper.rename(path("from"), path("taken")), ProtoUI::ERROR_RENAME_TARGET_EXISTS);
    EXPECT_EQ(qm_test::readFile(path("from")), "from");
    EXPECT_EQ(qm_test::readFile(path("taken")), "taken");

    // A dangling link is an existing name too.
    fs::create_symlink(path("nowhere"), path("link"));
    // std::filesystem::exists follows the link and would call this name absent; the helper must
    // still treat it as taken.
    EXPECT_EQ(m_helper.rename(path("from"), path("link")), ProtoUI::ERROR_RENAME_TARGET_EXISTS);

    EXPECT_EQ(m_helper.rename(path("from"), path("to")), 0);
    EXPECT_FALSE(fs::exists(path("from")));
    EXPECT_EQ(qm_test::readFile(path("to")), "from");
    // A source that does not exist fails with plain -1, not with the target error.
    EXPECT_EQ(m_helper.rename(path("missing"), path("other")), -1);
}

TEST_F(LocalSiteHelperTest, RemoveGoesOnPastAFailure)
{
    for (const char* name : {"a", "c"})
        qm_test::writeFile(path(name), name);
    fs::create_directories(path("d/inner"));
    // A name too long for any file system fails even for root.
    const std::string too_long(300, 'x');
    // The failing middle name makes the call return -1, yet "c" after it is removed too: one
    // failure does not stop the loop.
    EXPECT_EQ(m_helper.remove(m_dir.path(), {"a", too_long, "c"}), -1);
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_FALSE(fs::exists(path("c")));

    // A name that is not there counts as removed; a folder goes whole.
    EXPECT_EQ(m_helper.remove(m_dir.path(), {"d", "not-there"}), 0);
    EXPECT_FALSE(fs::exists(path("d")));
}

// On the volume of the user's trash an entry is moved there, whole, with the
// record of where it came from; where no trash can be reached (here: a
// user's trash on another device) it is deleted, and the question before
// the removal says which of the two happens.
TEST_F(LocalSiteHelperTest, RemoveMovesToTheTrashWhereThereIsOne)
{
    qm_test::writeFile(path("kept.txt"), "kept in the trash");
    fs::create_directories(path("folder/inner"));
    qm_test::writeFile(path("folder/inner/deep.txt"), "deep");
    // Checked first so that the trash expectations below rest on a volume where canMoveToTrash
    // says yes.
    ASSERT_TRUE(canMoveToTrash(QString::fromStdString(path("kept.txt"))));
    EXPECT_EQ(m_helper.remove(m_dir.path(), {"kept.txt", "folder"}), 0);
    EXPECT_FALSE(fs::exists(path("kept.txt")));
    EXPECT_FALSE(fs::exists(path("folder")));
    EXPECT_EQ(qm_test::readFile(trashed("kept.txt")), "kept in the trash");
    EXPECT_EQ(qm_test::readFile(trashed("folder/inner/deep.txt")), "deep");
    // The record lives in Trash/info under the entry's name plus ".trashinfo", and its Path line
    // holds the original absolute path.
    const std::string info = qm_test::readFile(m_data_home.file("Trash/info/kept.txt.trashinfo"));
    EXPECT_NE(info.find("Path=" + path("kept.txt")), std::string::npos) << info;

    // A user's trash on another device than the files (a memory file
    // system where the machine has one) cannot take them: they are deleted.
    struct stat shm {}, here {};
    // Skips when /dev/shm is missing or sits on the same device as the working folder, since then
    // no second device is at hand.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(m_dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second device to hold the user's trash";
    const std::string elsewhere = "/dev/shm/qm-site-local-trash-" + std::to_string(::getpid());
    // The new data home is a folder that does not exist yet; the fixture's destructor restores the
    // original variable.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(elsewhere));
    qm_test::writeFile(path("gone.txt"), "gone");
    EXPECT_FALSE(canMoveToTrash(QString::fromStdString(path("gone.txt"))));
    EXPECT_EQ(m_helper.remove(m_dir.path(), {"gone.txt"}), 0);
    EXPECT_FALSE(fs::exists(path("gone.txt")));
    // Deleting must not create the unreachable trash folder on the other device.
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(LocalSiteHelperTest, RemoveRefusesNamesThatLeaveTheFolder)
{
    fs::create_directories(path("parent/child"));
    qm_test::writeFile(path("parent/keep"), "k");
    qm_test::writeFile(path("sibling"), "s");
    const auto before = snapshot(m_dir.path());
    // Each name resolves to the folder itself or its parent: the empty name and "." name parent,
    // ".." names the working folder, and "child/.." names parent again. All must be refused before
    // anything is removed.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("child/..")})
        EXPECT_EQ(m_helper.remove(path("parent"), {name}), -1) << "'" << name << "'";
    EXPECT_EQ(snapshot(m_dir.path()), before);
}

TEST_F(LocalSiteHelperTest, CopiesAFileAndAFolderTree)
{
    fs::create_directories(path("src/d1/d2"));
    fs::create_directories(path("src/empty"));
    qm_test::writeFile(path("src/top.txt"), "top");
    // The deep file is larger than 64 KiB and the tree has an empty folder, so the snapshot
    // compare checks both sizes and empty folders.
    qm_test::writeFile(path("src/d1/d2/deep.bin"), std::string(70000, 'z'));
    EXPECT_EQ(m_helper.copy(path("src/top.txt"), path("copy.txt")), 0);
    EXPECT_EQ(qm_test::readFile(path("copy.txt")), "top");

    EXPECT_EQ(m_helper.copy(path("src"), path("dst")), 0);
    EXPECT_EQ(snapshot(path("dst")), snapshot(path("src")));
}

TEST_F(LocalSiteHelperTest, FolderCopyWithAFailedEntryFails)
{
    fs::create_directories(path("src/sub"));
    qm_test::writeFile(path("src/sub/a"), "a");
    qm_test::writeFile(path("src/z"), "z");
    // A FIFO is no file to copy.
    ASSERT_EQ(::mkfifo(path("src/sub/pipe").c_str(), 0600), 0);
    // Only the overall result is checked; what was copied before the pipe turned up is not.
    EXPECT_NE(m_helper.copy(path("src"), path("dst")), 0);
}

TEST_F(LocalSiteHelperTest, CopyOntoAnExistingItemIsRefusedAndReplacesNothing)
{
    fs::create_directories(path("src/sub"));
    qm_test::writeFile(path("src/sub/a"), "new");
    qm_test::writeFile(path("file.txt"), "new");
    fs::create_directories(path("taken/sub"));
    qm_test::writeFile(path("taken/sub/a"), "old");
    qm_test::writeFile(path("taken.txt"), "old");
    const auto before = snapshot(m_dir.path());
    // Three refusals: a file onto a file, a folder onto a folder, and a file onto a folder. The
    // unchanged snapshot shows that no merge or partial replacement happened.
    EXPECT_EQ(m_helper.copy(path("file.txt"), path("taken.txt")), -1);
    EXPECT_EQ(m_helper.copy(path("src"), path("taken")), -1);
    EXPECT_EQ(m_helper.copy(path("file.txt"), path("taken")), -1);
    EXPECT_EQ(snapshot(m_dir.path()), before);
}

TEST_F(LocalSiteHelperTest, FolderCopyOntoOrBelowItselfIsRefused)
{
    fs::create_directories(path("src/sub"));
    qm_test::writeFile(path("src/sub/a"), "a");
    const auto before = snapshot(m_dir.path());
    EXPECT_EQ(m_helper.copy(path("src"), path("src")), -1);
    EXPECT_EQ(m_helper.copy(path("src"), path("src/sub/copy")), -1);
    // The trailing slash on the source must not hide that the target lies inside it.
    EXPECT_EQ(m_helper.copy(path("src/"), path("src/new")), -1);
    // "src/sub/../copy" resolves to "src/copy", inside the source, so a check on the written text
    // alone would not be enough.
    EXPECT_EQ(m_helper.copy(path("src"), path("src/sub/../copy")), -1);
    EXPECT_EQ(snapshot(m_dir.path()), before);
    // A sibling whose name starts the same is no child.
    EXPECT_EQ(m_helper.copy(path("src"), path("src2")), 0);
}

}  // namespace
