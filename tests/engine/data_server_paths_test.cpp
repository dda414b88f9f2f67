// The test server's data side keeps every path inside its share: through
// links, for files that exist and files to be made, reading and writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "../server/data_server.h"
#include "support/temp_dir.h"

namespace {

// A kernel without openat2, or a filter that forbids it.
long NoOpenat2(int, const char*, open_how*, size_t)
{
    errno = ENOSYS;
    return -1;
}

// Each case runs with the kernel's confined lookup (true) and without it:
// both ways must draw the share's border in the same place.
class DataServerPaths : public ::testing::TestWithParam<bool> {};

TEST_P(DataServerPaths, LinksInsideTheShareResolveAndNoPathLeavesIt)
{
    qm_test::TempDir dir("data-server-paths");
    const std::string share = dir.file("share");
    const std::string outside = dir.file("outside");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(outside.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((share + "/sub").c_str(), 0755));
    ASSERT_TRUE(qm_test::writeFile(share + "/sub/a.txt", "a"));
    ASSERT_TRUE(qm_test::writeFile(outside + "/secret", "s"));
    ASSERT_EQ(0, ::symlink((share + "/sub").c_str(), (share + "/inner").c_str()));
    ASSERT_EQ(0, ::symlink(outside.c_str(), (share + "/out").c_str()));
    ASSERT_EQ(0, ::symlink("sub", (share + "/rel").c_str()));
    ASSERT_EQ(0, ::symlink("../outside", (share + "/relout").c_str()));
    ASSERT_EQ(0, ::symlink((outside + "/secret").c_str(), (share + "/secret-link").c_str()));
    ASSERT_EQ(0, ::symlink((share + "/sub/a.txt").c_str(), (share + "/a-link").c_str()));
    // A link to a folder that is not there: a folder made through it would
    // be outside.
    ASSERT_EQ(0, ::symlink((outside + "/later").c_str(), (share + "/dangling").c_str()));
    // The share itself reached through a link: its files are its own.
    ASSERT_EQ(0, ::symlink(share.c_str(), dir.file("share-link").c_str()));

    test_server::DataServer server({{"s", share, "rw"}, {"l", dir.file("share-link"), "rw"}, {"r", share, "ro"}},
                                   GetParam() ? &test_server::ShareRoot::SystemOpenat2 : &NoOpenat2);
    struct Case {
        const char* wire;
        bool writing;
        bool mapped;
    };
    const Case cases[] = {
        {"/s/sub/a.txt", false, true},       {"/s/sub/new.txt", true, true},   {"/s/sub/new/deeper.txt", true, true},
        {"/s/inner/a.txt", false, true},     {"/s/inner/new.txt", true, true}, {"/l/sub/a.txt", false, true},
        {"/s/out/secret", false, false},     {"/s/out/new.txt", true, false},  {"/s/out/x/y.txt", true, false},
        {"/s/sub/../../outside/secret", false, false},
        {"/s/..", false, false},             {"/r/sub/a.txt", false, true},    {"/r/sub/new.txt", true, false},
        {"/nope/a.txt", false, false},       {"s/sub/a.txt", false, false},    {"/s", false, false},
        // Relative links, a file reached through a link, uploads into
        // folders not made yet, ".." even where it stays inside (refused as
        // on the control side), and links that lead out or nowhere.
        {"/s/rel/a.txt", false, true},       {"/s/rel/x/y/z.txt", true, true}, {"/s/a-link", false, true},
        {"/s/a.txt", false, true},           {"/s/new/x/y.txt", true, true},   {"/s/inner/new/x.txt", true, true},
        {"/s/sub/../sub/a.txt", false, false}, {"/s/relout/secret", false, false},
        {"/s/relout/new.txt", true, false},  {"/s/secret-link", false, false},
        {"/s/dangling/x.txt", true, false},  {"/s/dangling/x/y.txt", true, false},
        {"/l/out/secret", false, false},
    };
    for (const Case& c : cases) {
        std::string local;
        EXPECT_EQ(c.mapped, server.MapPath(c.wire, c.writing, local)) << c.wire << " -> " << local;
        // Asked to open what a read finds: the same answer, and a file
        // opened only for a read that stays inside.
        int opened = -1;
        EXPECT_EQ(c.mapped, server.MapPath(c.wire, c.writing, local, &opened)) << c.wire << " (opened)";
        if (opened >= 0) {
            EXPECT_TRUE(c.mapped && !c.writing) << c.wire;
            ::close(opened);
        }
    }
    std::string local;
    ASSERT_TRUE(server.MapPath("/s/sub/a.txt", false, local));
    EXPECT_EQ("a", qm_test::readFile(local));
    // Opened by the confined look when the kernel has it; a link as the last
    // step is left to the caller, who does not send links.
    int opened = -1;
    ASSERT_TRUE(server.MapPath("/s/rel/a.txt", false, local, &opened));
    EXPECT_EQ(GetParam(), opened >= 0);
    if (opened >= 0) {
        char byte = 0;
        EXPECT_EQ(1, ::read(opened, &byte, 1));
        EXPECT_EQ('a', byte);
        ::close(opened);
    }
    ASSERT_TRUE(server.MapPath("/s/a-link", false, local, &opened));
    EXPECT_EQ(-1, opened);
}

// Looked up by name while another thread makes and removes the folder an
// upload goes into (as the receipts of other files do): the folder is there
// or not, inside either way, and never taken for a link that leads nowhere.
TEST(DataServerPathsByName, AFolderMadeDuringTheLookIsInside)
{
    qm_test::TempDir dir("data-server-race");
    const std::string share = dir.file("share");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((share + "/sub").c_str(), 0755));
    test_server::DataServer server({{"s", share, "rw"}}, &NoOpenat2);

    const std::string made = share + "/sub/made";
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        while (!stop.load()) {
            ::mkdir(made.c_str(), 0755);
            ::rmdir(made.c_str());
        }
    });
    int looks = 0;
    int refused = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        std::string local;
        ++looks;
        refused += !server.MapPath("/s/sub/made/new.txt", true, local);
    }
    stop = true;
    maker.join();
    EXPECT_EQ(0, refused) << "of " << looks << " looks";
}

// The kernel's lookup, except that it refuses to keep the access time of
// the files (they belong to another user), as the kernel does for a server
// that does not own them.
std::atomic<int> g_atime_refusals{0};
long RefusesNoAtime(int dir_fd, const char* path, open_how* how, size_t size)
{
    if (how->flags & O_NOATIME) {
        ++g_atime_refusals;
        errno = EPERM;
        return -1;
    }
    return test_server::ShareRoot::SystemOpenat2(dir_fd, path, how, size);
}

// A file read to be sent keeps its access time where the server may ask for
// that, and is sent all the same where it may not.
TEST(DataServerPathsAtime, ASentFileKeepsItsAccessTimeOrIsOpenedWithoutThat)
{
    qm_test::TempDir dir("data-server-atime");
    const std::string share = dir.file("share");
    ASSERT_EQ(0, ::mkdir(share.c_str(), 0755));
    for (const char* name : {"a", "b"}) {
        const std::string file = share + "/" + name;
        ASSERT_TRUE(qm_test::writeFile(file, "x"));
        // An access time before the last change: an ordinary read moves it.
        struct timespec times[2] = {{0, 0}, {0, UTIME_OMIT}};
        times[0].tv_sec = ::time(nullptr) - 3600;
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), times, 0));
    }
    struct Case {
        test_server::ShareRoot::Openat2 openat2;
        bool keeps_atime;
    };
    for (const Case& c : {Case{&test_server::ShareRoot::SystemOpenat2, true}, Case{&RefusesNoAtime, false}}) {
        SCOPED_TRACE(c.keeps_atime ? "may keep atime" : "may not");
        g_atime_refusals = 0;
        test_server::DataServer server({{"s", share, "ro"}}, c.openat2);
        for (const char* wire : {"/s/a", "/s/b"}) {
            std::string local;
            int opened = -1;
            ASSERT_TRUE(server.MapPath(wire, false, local, &opened)) << wire;
            ASSERT_GE(opened, 0) << wire;
            struct stat before;
            ASSERT_EQ(0, ::fstat(opened, &before));
            char byte = 0;
            EXPECT_EQ(1, ::read(opened, &byte, 1));
            struct stat after;
            ASSERT_EQ(0, ::fstat(opened, &after));
            ::close(opened);
            if (c.keeps_atime) {
                EXPECT_EQ(before.st_atim.tv_sec, after.st_atim.tv_sec) << wire;
            }
        }
        // Refused once: the next file is opened without asking again.
        EXPECT_EQ(c.keeps_atime ? 0 : 1, g_atime_refusals.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Lookup, DataServerPaths,
                         ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Openat2" : "ByName");
                         });

}  // namespace
