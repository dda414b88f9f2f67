// Where the data, log and settings folders are (HOME, XDG variables, the
// password database's home), and which folders are refused: another user's,
// one others or the group may write, a link, anything on the way to them
// that someone else could change.
#include "user-folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_user.h"

namespace {

// Sets (or, with nullptr, unsets) variables for one scope.
class Environment {
public:
    // Saves each variable's prior state before changing it, copying the value out of getenv's
    // pointer first, because a later setenv may invalidate that pointer. Map keys are unique, so
    // each name is saved once per object.
    Environment(std::map<std::string, const char*> values)
    {
        for (const auto& entry : values) {
            const char* old = std::getenv(entry.first.c_str());
            m_saved.push_back({entry.first, old != nullptr, old ? old : ""});
            if (entry.second)
                ::setenv(entry.first.c_str(), entry.second, 1);
            else
                ::unsetenv(entry.first.c_str());
        }
    }
    ~Environment()
    {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                ::setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                ::unsetenv(saved.name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        // Tells an unset variable apart from one set to the empty string; value is read only when
        // this is true.
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};

// Unsets the program's own variables and the XDG ones, so results depend only on HOME and the
// password database. HOME is left out, so each case sets or unsets it itself.
const std::map<std::string, const char*> kNoOverrides = {
    {"QUILLMAR_DATA_DIR", nullptr}, {"QUILLMAR_LOG_DIR", nullptr}, {"QM_REGISTRY_DIR", nullptr},
    {"XDG_DATA_HOME", nullptr},     {"XDG_STATE_HOME", nullptr},   {"XDG_CONFIG_HOME", nullptr}};

} // namespace

// Without HOME the home is the password database's, never "/"; a relative
// XDG variable is ignored; the program's own variables win.
TEST(UserFolders, ComeFromHomeOrThePasswordDatabasesHome)
{
    // Every expected path in the first and third cases is built from this value, so an empty one
    // would make those checks meaningless.
    const std::string system_home = userfolders::passwordDatabaseHome();
    ASSERT_FALSE(system_home.empty()) << "the test's user has no home in the password database";
    {
        Environment env(kNoOverrides);
        Environment no_home({{"HOME", nullptr}});
        EXPECT_EQ(system_home, userfolders::home());
        EXPECT_EQ(system_home + "/.local/share/quillmar-file-manager", userfolders::dataFolder());
        EXPECT_EQ(system_home + "/.local/state/quillmar-file-manager/log", userfolders::logFolder());
        EXPECT_EQ(system_home + "/.config/quillmar/registry", userfolders::settingsFolder());
    }
    {
        Environment env(kNoOverrides);
        // Each XDG variable takes a different path: relative/data is not absolute and falls back
        // to /h/.local/share, /state is used as given, and the empty XDG_CONFIG_HOME falls back to
        // /h/.config.
        Environment relative({{"HOME", "/h"}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_STATE_HOME", "/state"},
                              {"XDG_CONFIG_HOME", ""}});
        EXPECT_EQ("/h/.local/share/quillmar-file-manager", userfolders::dataFolder());
        EXPECT_EQ("/state/quillmar-file-manager/log", userfolders::logFolder());
        EXPECT_EQ("/h/.config/quillmar/registry", userfolders::settingsFolder());
    }
    {
        // The XDG variables keep whatever the test process already had; the three program
        // variables are set, so they must decide the folders on their own.
        Environment env({{"HOME", "relative"}, {"QUILLMAR_DATA_DIR", "/d"}, {"QUILLMAR_LOG_DIR", "/l"},
                         {"QM_REGISTRY_DIR", "/r"}});
        EXPECT_EQ(system_home, userfolders::home()) << "a HOME that is not a path is no home";
        EXPECT_EQ("/d", userfolders::dataFolder());
        EXPECT_EQ("/l", userfolders::logFolder());
        EXPECT_EQ("/r", userfolders::settingsFolder());
    }
}

// Each case makes <root>/a/b and changes what it says; the folder judged
// is <root>/a/b/c (missing: made later by the user alone) unless it says
// otherwise. A refusal names the folder and its owner.
TEST(UserFolders, RefuseWhatIsNotTheUsersOwnOrOthersMayWrite)
{
    qm_test::TempDir root("user-folders");
    // made() is false where no second account could be created; rows that need one are skipped,
    // not failed.
    qm_test::TestUser stranger;
    const std::string a = root.file("a"), b = a + "/b";
    struct Row {
        const char* name;
        bool needs_stranger;
        std::function<void()> plant;
        std::string judged;
        std::string refused; // the folder named; "" when fit
        const char* why;
    };
    const auto mode = [](const std::string& path, mode_t m) { ASSERT_EQ(0, ::chmod(path.c_str(), m)); };
    // lchown changes the owner of a link itself rather than its target, which the link rows need.
    const auto give = [&](const std::string& path) {
        ASSERT_EQ(0, ::lchown(path.c_str(), stranger.uid(), stranger.gid()));
    };
    const std::vector<Row> rows = {
        {"own folders", false, [] {}, b + "/c", "", ""},
        {"own folder readable by all", false, [&] { mode(b, 0755); }, b, "", ""},
        {"open to all", false, [&] { mode(b, 0777); }, b, b, "may be written by other users"},
        {"open to its group", false, [&] { mode(b, 0770); }, b, b, "may be written by other users"},
        {"a folder on the way open to its group", false, [&] { mode(a, 0730); }, b + "/c", a,
         "may be written by other users"},
        {"another user's", true, [&] { give(b); }, b, b, "belongs to another user"},
        {"another user's on the way", true, [&] { give(a); }, b + "/c", a, "belongs to another user"},
        {"a link", false,
         [&] {
             ASSERT_EQ(0, ::symlink(b.c_str(), (a + "/link").c_str()));
         },
         a + "/link", a + "/link", "is not a folder"},
        {"an own link on the way", false,
         [&] {
             ASSERT_EQ(0, ::symlink(b.c_str(), (a + "/link").c_str()));
         },
         a + "/link/c", "", ""},
        {"another user's link on the way", true,
         [&] {
             ASSERT_EQ(0, ::symlink(b.c_str(), (a + "/link").c_str()));
             give(a + "/link");
         },
         a + "/link/c", a + "/link", "is a link of another user's"},
        {"a link on the way to another user's folder", true,
         [&] {
             ASSERT_EQ(0, ::symlink(b.c_str(), (a + "/link").c_str()));
             give(b);
             mode(b, 0777);
         },
         a + "/link/c", b, "belongs to another user"},
        // Nothing can be made there: the step that makes the folder says so.
        {"a file", false, [&] { std::system(("touch '" + b + "/c'").c_str()); }, b + "/c/d", "", ""},
        {"the system's sticky folder on the way", false, [] {}, "/tmp/qm-no-such-folder/x", "", ""},
    };
    // Each row starts from fresh 0700 folders a and b, so one row's chmod, links or change of
    // owner never carry into the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_stranger && !stranger.made()) {
            std::printf("SKIP   : %s needs root and useradd to make another user\n", row.name);
            continue;
        }
        std::system(("rm -rf '" + a + "'").c_str());
        ASSERT_EQ(0, ::mkdir(a.c_str(), 0700));
        ASSERT_EQ(0, ::mkdir(b.c_str(), 0700));
        row.plant();
        // An empty string means the folder is fit; anything else is the refusal text checked
        // below.
        const std::string why = userfolders::whyNotOwnFolder(row.judged);
        if (row.refused.empty()) {
            EXPECT_EQ("", why);
            continue;
        }
        // The trailing space keeps a shorter path from matching a longer one. Checking refused
        // <root>/a does not find "the folder <root>/a/b " in the text.
        EXPECT_NE(std::string::npos, why.find("the folder " + row.refused + " ")) << why;
        EXPECT_NE(std::string::npos, why.find(row.why)) << why;
        EXPECT_NE(std::string::npos, why.find("owner ")) << why;
        if (row.needs_stranger) {
            // Rows with another owner also check that the owner is named, not only that the word
            // "owner" appears.
            EXPECT_NE(std::string::npos, why.find(stranger.name())) << why;
        }
    }
    // Removes a after the last row, together with anything planted there or given to the other
    // user.
    std::system(("rm -rf '" + a + "'").c_str());
}
