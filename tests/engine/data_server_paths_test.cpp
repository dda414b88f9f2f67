// The test server's data side keeps every path inside its share: through
// links, for files that exist and files to be made, reading and writing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../server/data_server.h"
#include "support/temp_dir.h"

namespace {

TEST(DataServerPaths, LinksInsideTheShareResolveAndNoPathLeavesIt)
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
    // The share itself reached through a link: its files are its own.
    ASSERT_EQ(0, ::symlink(share.c_str(), dir.file("share-link").c_str()));

    test_server::DataServer server({{"s", share, "rw"}, {"l", dir.file("share-link"), "rw"}, {"r", share, "ro"}});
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
    };
    for (const Case& c : cases) {
        std::string local;
        EXPECT_EQ(c.mapped, server.MapPath(c.wire, c.writing, local)) << c.wire << " -> " << local;
    }
    std::string local;
    ASSERT_TRUE(server.MapPath("/s/sub/a.txt", false, local));
    EXPECT_EQ("a", qm_test::readFile(local));
}

}  // namespace
