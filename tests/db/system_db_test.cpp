/*
 * Exercises SystemDB, the process-wide store of saved connections and settings, through its static
 * calls and through a RawDb connection that reads or alters the file directly. The fixture opens a
 * new file per test and closes it after. Its helper derives each password from the user name, so a
 * look-up shows which row it loaded. Other tests open nothing, or open files they prepare
 * themselves: an old-layout file, damaged copies and objects planted at the database's name, each
 * of which must be refused unchanged. A last test covers ConnectionInfo defaults and which fields
 * its equality compares.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <list>

#include "db/db_test_util.h"
#include "support/damaged_sqlite.h"
#include "support/planted_files.h"
#include "system-db.h"

namespace {

using dbtest::RawDb;
using dbtest::TempDir;

// initialize takes the path as a ustring. TearDown's destroy leaves SystemDB closed for the tests
// that run without a fixture.
class SystemDBTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, SystemDB::initialize(ustring(path()))); }
    void TearDown() override { SystemDB::destroy(); }

    std::string path() const { return m_dir.file("sys-db.sqlite"); }

    // Fills the fields that form a connection's key (domain, user, port), plus a hostname and a
    // password derived from those inputs. The default port is the same 3362 that ConnectionInfo
    // starts with.
    static ConnectionInfo makeConnection(const std::string& domain, const std::string& user, int port = 3362)
    {
        ConnectionInfo info;
        info.hostname = "host of " + domain;
        info.domain_name = domain;
        info.username = user;
        info.port = port;
        info.password = "secret-" + user;
        return info;
    }

    TempDir m_dir;
};

// A new file holds release version 23, language def and a connection table of 20 columns. A saved
// connection and a changed language must then survive a close and a reopen.
TEST_F(SystemDBTest, NewFileHasTablesAndDefaultsAndReopeningKeepsThem)
{
    {
        RawDb raw(path());
        EXPECT_EQ("23", raw.value("SELECT value FROM system_table WHERE key = 'release_version'"));
        EXPECT_EQ("def", raw.value("SELECT value FROM system_table WHERE key = 'language'"));
        EXPECT_EQ("20", raw.value("SELECT count(*) FROM pragma_table_info('connection_table')"));
    }
    ConnectionInfo info = makeConnection("a.example", "alice");
    ASSERT_EQ(0, SystemDB::insertNewConnection(info));
    ASSERT_EQ(0, SystemDB::setConfig(ustring("language"), ustring("fr")));
    SystemDB::destroy();

    ASSERT_EQ(0, SystemDB::initialize(ustring(path())));
    ustring language;
    ASSERT_EQ(0, SystemDB::getConfig(ustring("language"), language));
    EXPECT_EQ(std::string("fr"), language.c_str_utf8());
    std::list<ConnectionInfo> infos;
    ASSERT_EQ(0, SystemDB::listConnection(infos));
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ("alice", infos.front().username);
}

// Remembered passwords are stored in plain text: only the owner may read the
// file, a new one or one left readable by an older client.
TEST_F(SystemDBTest, FileIsReadableByItsOwnerOnly)
{
    namespace fs = std::filesystem;
    // A new file gets only owner read and write, 0600. After the file is widened to let group and
    // others read, opening it again narrows it back.
    const fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(owner_only, fs::status(path()).permissions());
    SystemDB::destroy();
    fs::permissions(path(), owner_only | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(0, SystemDB::initialize(ustring(path())));
    EXPECT_EQ(owner_only, fs::status(path()).permissions());
}

// Ids count up from 1 and no gap is kept: deleting id 2 and inserting again reuses 2. Inserting
// the same domain, user and port replaces the row, so the earlier id 1 vanishes and the
// replacement takes the next id, 3, with its new concurrent value.
TEST_F(SystemDBTest, InsertAssignsNextIdAndReplacesSameKey)
{
    ConnectionInfo first = makeConnection("a.example", "alice");
    ConnectionInfo second = makeConnection("b.example", "bob");
    ASSERT_EQ(0, SystemDB::insertNewConnection(first));
    ASSERT_EQ(0, SystemDB::insertNewConnection(second));
    EXPECT_EQ(1u, first.id);
    EXPECT_EQ(2u, second.id);

    // The highest id is reused after its row is deleted.
    ASSERT_EQ(0, SystemDB::deleteConnection(second.id));
    ConnectionInfo third = makeConnection("c.example", "carol");
    ASSERT_EQ(0, SystemDB::insertNewConnection(third));
    EXPECT_EQ(2u, third.id);

    // Same key replaces the row: the old id disappears.
    ConnectionInfo again = makeConnection("a.example", "alice");
    again.concurrent = 7;
    ASSERT_EQ(0, SystemDB::insertNewConnection(again));
    EXPECT_EQ(3u, again.id);
    // The key is exact: another letter case is another connection.
    ConnectionInfo upper = makeConnection("A.EXAMPLE", "alice");
    ASSERT_EQ(0, SystemDB::insertNewConnection(upper));

    // Three rows remain: the reused id 2, the replacement with id 3 and the upper-case domain.
    // None of them carries id 1.
    std::list<ConnectionInfo> infos;
    ASSERT_EQ(0, SystemDB::listConnection(infos));
    ASSERT_EQ(3u, infos.size());
    for (const ConnectionInfo& info : infos) {
        EXPECT_NE(1u, info.id);
        if (info.domain_name == "a.example") {
            EXPECT_EQ(7, info.concurrent);
        }
    }
}

// Quotes in domain and user, and a maximum upload beyond 32 bits, must round-trip. Equality leaves
// out id, last use time and the SSL trust fields, so those are checked on their own, and the last
// use time must have been set on insert.
TEST_F(SystemDBTest, EveryFieldRoundTripsAndPasswordIsStoredOnlyWhenRemembered)
{
    ConnectionInfo info = makeConnection("o'neil.example", "o'neil", 4000);
    info.concurrent = 5;
    info.enable_upload_control = true;
    info.max_upload = 5000000000ull;
    info.min_upload = 10;
    info.enable_download_control = true;
    info.max_download = 7;
    info.min_download = 3;
    info.encrypted = true;
    info.compressed = true;
    info.ssl_allow_untrust = true;
    info.ssl_signature = "AB:CD";
    info.download_location = "/home/u/Downloads";
    ASSERT_EQ(0, SystemDB::insertNewConnection(info));

    ConnectionInfo loaded;
    // A return of 1 means a connection was found and loaded; the cases below expect 0 when none
    // matches.
    ASSERT_EQ(1, SystemDB::getConnectionByAuthority("o'neil.example", "o'neil", 4000, loaded));
    EXPECT_TRUE(loaded == info);
    EXPECT_EQ(info.id, loaded.id);
    EXPECT_TRUE(loaded.ssl_allow_untrust);
    EXPECT_EQ("AB:CD", loaded.ssl_signature);
    EXPECT_NE(0u, loaded.last_used_time);

    // Updating with remember_password false clears the password stored in the file, not just the
    // one read back.
    info.remember_password = false;
    ASSERT_EQ(0, SystemDB::updateExistedConnection(info));
    RawDb raw(path());
    EXPECT_EQ("", raw.value("SELECT password FROM connection_table"));
    ASSERT_EQ(1, SystemDB::getConnectionByAuthority("o'neil.example", "o'neil", 4000, loaded));
    EXPECT_EQ("", loaded.password);
    EXPECT_FALSE(loaded.remember_password);

    // An insert without remember_password stores an empty password from the start.
    ConnectionInfo forgotten = makeConnection("f.example", "frank");
    forgotten.remember_password = false;
    ASSERT_EQ(0, SystemDB::insertNewConnection(forgotten));
    EXPECT_EQ("", raw.value("SELECT password FROM connection_table WHERE username = 'frank'"));
}

// The update reaches the row even though every key field differs, and the key columns keep their
// old values. The row stays findable under the old domain, user and port, not the new ones, while
// its hostname changes. The stored last use time becomes the current second, not the caller's 5,
// and the caller's copy keeps its 5.
TEST_F(SystemDBTest, UpdateKeepsKeyAndStampsLastUsedTime)
{
    ConnectionInfo info = makeConnection("a.example", "alice");
    ASSERT_EQ(0, SystemDB::insertNewConnection(info));
    RawDb raw(path());
    // An old stamp, so the check that the update wrote a time at least as late as before means
    // something.
    raw.exec("UPDATE connection_table SET last_used_time = 1000");

    ConnectionInfo changed = info;
    changed.domain_name = "elsewhere.example";
    changed.username = "mallory";
    changed.port = 1;
    changed.hostname = "renamed";
    changed.last_used_time = 5;
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_EQ(0, SystemDB::updateExistedConnection(changed));
    EXPECT_EQ(5u, changed.last_used_time);

    ConnectionInfo loaded;
    ASSERT_EQ(1, SystemDB::getConnectionByAuthority("a.example", "alice", 3362, loaded));
    EXPECT_EQ("renamed", loaded.hostname);
    EXPECT_GE(loaded.last_used_time, before);
    EXPECT_EQ(0, SystemDB::getConnectionByAuthority("elsewhere.example", "mallory", 1, loaded));
}

// "%" and "_" in an address or user name must match only themselves, or a
// look-up could load another saved connection with its remembered password.
TEST_F(SystemDBTest, LookupIgnoresCaseButNotWildcards)
{
    // A saved connection whose domain holds % and whose user holds _ sits beside one whose text
    // those wildcards would match, so a LIKE-style look-up would cross between them.
    ConnectionInfo wild = makeConnection("srv%.example", "a_b");
    ConnectionInfo plain = makeConnection("srvZZ.example", "aXb");
    ConnectionInfo other_port = makeConnection("p.example", "pat", 4000);
    ASSERT_EQ(0, SystemDB::insertNewConnection(wild));
    ASSERT_EQ(0, SystemDB::insertNewConnection(plain));
    ASSERT_EQ(0, SystemDB::insertNewConnection(other_port));

    struct Case {
        const char* domain;
        const char* user;
        int port;
        int expected;
        const char* password;
    };
    // Case is ignored in domain and user, but % and _ match only themselves. srvZZ.example with
    // a_b finds nothing although _ would match X, and srv__.example with a% finds neither row. The
    // port must match exactly, so p.example at 3362 misses the row saved at 4000. A miss leaves
    // the password empty.
    const Case cases[] = {
        {"srv%.example", "a_b", 3362, 1, "secret-a_b"},
        {"SRV%.EXAMPLE", "A_B", 3362, 1, "secret-a_b"},
        {"srvZZ.example", "aXb", 3362, 1, "secret-aXb"},
        {"srvZZ.example", "a_b", 3362, 0, ""},
        {"srv%.example", "aXb", 3362, 0, ""},
        {"srv%", "%", 3362, 0, ""},
        {"srv__.example", "a%", 3362, 0, ""},
        {"p.example", "pat", 3362, 0, ""},
        {"P.Example", "PAT", 4000, 1, "secret-pat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " / " + c.user);
        ConnectionInfo loaded;
        EXPECT_EQ(c.expected, SystemDB::getConnectionByAuthority(c.domain, c.user, c.port, loaded));
        EXPECT_EQ(c.password, loaded.password);
    }
}

TEST_F(SystemDBTest, ConfigGetSetWithExactKeys)
{
    // A missing key returns 0, not -1, and clears the caller's value; when a key is set twice, the
    // second value wins. Reads ignore case, so A_B finds a_b, but _ and % are literal, so axb and
    // release% find nothing.
    ustring value("stale");
    EXPECT_EQ(0, SystemDB::getConfig(ustring("missing"), value));
    EXPECT_TRUE(value.empty());

    ASSERT_EQ(0, SystemDB::setConfig(ustring("a_b"), ustring("one")));
    ASSERT_EQ(0, SystemDB::setConfig(ustring("a_b"), ustring("two")));
    ASSERT_EQ(0, SystemDB::getConfig(ustring("A_B"), value));
    EXPECT_EQ(std::string("two"), value.c_str_utf8());
    ASSERT_EQ(0, SystemDB::getConfig(ustring("axb"), value));
    EXPECT_TRUE(value.empty());
    ASSERT_EQ(0, SystemDB::getConfig(ustring("release%"), value));
    EXPECT_TRUE(value.empty());
}

// Three rows: one with an empty download location, one with its own, and one set to NULL through
// the raw connection. Only the empty string is filled with the default, and NULL stays NULL. The
// path given also becomes the default for new ConnectionInfo objects and for
// getDefaultDownloadPath.
TEST_F(SystemDBTest, DefaultDownloadLocationFillsOnlyEmptyRows)
{
    ConnectionInfo empty = makeConnection("e.example", "e");
    empty.download_location = "";
    ConnectionInfo own = makeConnection("o.example", "o");
    own.download_location = "/own";
    ConnectionInfo null_row = makeConnection("n.example", "n");
    ASSERT_EQ(0, SystemDB::insertNewConnection(empty));
    ASSERT_EQ(0, SystemDB::insertNewConnection(own));
    ASSERT_EQ(0, SystemDB::insertNewConnection(null_row));
    RawDb raw(path());
    raw.exec("UPDATE connection_table SET download_location = NULL WHERE username = 'n'");

    ASSERT_EQ(0, SystemDB::initializeDefaultDownloadLocation("/home/u/Downloads"));
    EXPECT_EQ("/home/u/Downloads", raw.value("SELECT download_location FROM connection_table WHERE username = 'e'"));
    EXPECT_EQ("/own", raw.value("SELECT download_location FROM connection_table WHERE username = 'o'"));
    EXPECT_EQ("NULL", raw.value("SELECT download_location FROM connection_table WHERE username = 'n'"));
    EXPECT_EQ("/home/u/Downloads", ConnectionInfo().download_location);
    EXPECT_EQ("/home/u/Downloads", SystemDB::getDefaultDownloadPath());
}

// Flags are written as 2 straight into the file. Upload control and encryption must then read as
// false, yet remember_password must read as true.
TEST_F(SystemDBTest, FlagsReadAsTheyWereWritten)
{
    ConnectionInfo info = makeConnection("a.example", "alice");
    ASSERT_EQ(0, SystemDB::insertNewConnection(info));
    RawDb raw(path());
    raw.exec("UPDATE connection_table SET enable_upload_control = 2, remember_password = 2, encrypted = 2");
    ConnectionInfo loaded;
    ASSERT_EQ(1, SystemDB::getConnectionByAuthority("a.example", "alice", 3362, loaded));
    EXPECT_FALSE(loaded.enable_upload_control);
    EXPECT_FALSE(loaded.encrypted);
    EXPECT_TRUE(loaded.remember_password);
}

// Without initialize, every call returns -1, reads included.
TEST(SystemDBClosedTest, OperationsFailWhileClosed)
{
    ConnectionInfo info;
    std::list<ConnectionInfo> infos;
    ustring value;
    EXPECT_EQ(-1, SystemDB::insertNewConnection(info));
    EXPECT_EQ(-1, SystemDB::updateExistedConnection(info));
    EXPECT_EQ(-1, SystemDB::deleteConnection(1));
    EXPECT_EQ(-1, SystemDB::getConnectionByAuthority("a", "b", 1, info));
    EXPECT_EQ(-1, SystemDB::listConnection(infos));
    EXPECT_EQ(-1, SystemDB::setConfig(ustring("k"), ustring("v")));
    EXPECT_EQ(-1, SystemDB::getConfig(ustring("k"), value));
}

// A file of plain text at the database's name is refused, and the database stays closed
// afterwards.
TEST(SystemDBOpenTest, FileThatIsNotADatabaseIsRefused)
{
    TempDir dir;
    {
        std::ofstream out(dir.file("sys-db.sqlite"));
        out << "this is not a database, just some text that is long enough to have a header";
    }
    EXPECT_EQ(-1, SystemDB::initialize(ustring(dir.file("sys-db.sqlite"))));
    std::list<ConnectionInfo> infos;
    EXPECT_EQ(-1, SystemDB::listConnection(infos));
}

// connection_table as a client of version 20 wrote it.
const char* const kOldSchema =
    "CREATE TABLE connection_table (id INTEGER PRIMARY KEY AUTOINCREMENT, hostname VARCHAR, domain_name VARCHAR,"
    " port INTEGER, username VARCHAR, password VARCHAR, remember_password INTEGER, concurrent INTEGER,"
    " max_upload INTEGER, max_download INTEGER, encrypted INTEGER, compressed INTEGER,"
    " last_used_time DATETIME DEFAULT (strftime('%s','now')), UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);"
    "CREATE TABLE system_table (key VARCHAR PRIMARY KEY ON CONFLICT IGNORE, value VARCHAR NOT NULL);"
    "INSERT INTO system_table VALUES ('language', 'deu');"
    "INSERT INTO connection_table (domain_name, username, port) VALUES ('one.example', 'alice', 3362);";

// A file of this client with enough saved connections to span many pages.
void writeHealthyFile(const std::string& path)
{
    // ASSERT inside a void helper ends only the helper, and the caller goes on with whatever file
    // was made. Three hundred domains with one user and the default port give three hundred
    // distinct keys, so no row is replaced.
    ASSERT_EQ(0, SystemDB::initialize(ustring(path)));
    for (int i = 0; i < 300; ++i) {
        ConnectionInfo info;
        info.domain_name = "host-" + std::to_string(i) + ".example";
        info.username = "user";
        ASSERT_EQ(0, SystemDB::insertNewConnection(info));
    }
    SystemDB::destroy();
}

// A damaged file, or one whose tables lack a column the program reads, is
// refused as it is, so that start-up can offer to set it aside rather than
// fail every list and save.
TEST(SystemDBOpenTest, DamagedOrUnusableFilesAreRefusedUntouched)
{
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases;
    // One case per damage from the helper, aimed at connection_table's min_upload column. Three
    // more files are whole but unusable: the old table claiming version 42, the old table claiming
    // version 23, and a current file whose system_table value column is renamed.
    for (const qm_test::SqliteDamageCase& c : qm_test::allSqliteDamages())
        cases.push_back({c.name, [c](const std::string& path) {
                             writeHealthyFile(path);
                             qm_test::damageSqliteFile(path, c.damage, "connection_table", "min_upload");
                         }});
    cases.push_back({"version 42 over an old table", [](const std::string& path) {
                         RawDb(path).exec(std::string(kOldSchema) +
                                          "INSERT INTO system_table VALUES ('release_version', '42');");
                     }});
    cases.push_back({"version 23 over an old table", [](const std::string& path) {
                         RawDb(path).exec(std::string(kOldSchema) +
                                          "INSERT INTO system_table VALUES ('release_version', '23');");
                     }});
    cases.push_back({"system_table without its value column", [](const std::string& path) {
                         writeHealthyFile(path);
                         RawDb(path).exec("ALTER TABLE system_table RENAME COLUMN value TO v;");
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("sys-db.sqlite");
        c.make(path);
        // The file's bytes before opening. A refused open must leave them identical, so nothing is
        // upgraded, repaired or stamped.
        const std::string before = dbtest::readFile(path);
        EXPECT_EQ(-1, SystemDB::initialize(ustring(path)));
        std::list<ConnectionInfo> infos;
        EXPECT_EQ(-1, SystemDB::listConnection(infos)) << "the database stays closed";
        EXPECT_EQ(before, dbtest::readFile(path));
        // Closed even after a refused open, so each case starts from the same state.
        SystemDB::destroy();
    }
}

// Start-up reads the language before the upgrade chain has seen the file:
// that read must neither create the file nor add or stamp anything in it.
TEST(SystemDBPeekTest, ReadsASettingWithoutCreatingOrChangingTheFile)
{
    TempDir dir;
    const std::string path = dir.file("sys-db.sqlite");
    ustring value("stale");
    // With no file, peekConfig returns -1, empties the value and creates nothing.
    EXPECT_EQ(-1, SystemDB::peekConfig(ustring(path), ustring("language"), value));
    EXPECT_EQ(std::string(), value.c_str_utf8());
    EXPECT_FALSE(std::filesystem::exists(path));

    RawDb(path).exec(kOldSchema);
    const std::string before = dbtest::readFile(path);
    // On the old layout the language comes back. A key the file lacks and a key in another case
    // both give -1, unlike getConfig, which returns 0 for a missing key and ignores case. The
    // bytes stay the same and no -journal file appears.
    EXPECT_EQ(0, SystemDB::peekConfig(ustring(path), ustring("language"), value));
    EXPECT_EQ(std::string("deu"), value.c_str_utf8());
    EXPECT_EQ(-1, SystemDB::peekConfig(ustring(path), ustring("release_version"), value));
    EXPECT_EQ(-1, SystemDB::peekConfig(ustring(path), ustring("LANGUAGE"), value)) << "keys are exact";
    EXPECT_EQ(before, dbtest::readFile(path));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

    // With the settings table gone, the read fails.
    RawDb(path).exec("DROP TABLE system_table;");
    EXPECT_EQ(-1, SystemDB::peekConfig(ustring(path), ustring("language"), value));
}

// Another user's database (or a link to one, a second name of it, a FIFO, a
// folder) at the database's name is neither read nor opened: its saved
// connections and its language would become the user's.
TEST(SystemDBStrangersTest, DatabaseNotTheUsersOwnIsNeitherReadNorOpened)
{
    // Each planted kind at the database name leads to another file of the old layout. peekConfig
    // and initialize must both return -1, that file's bytes must stay unchanged, and the planted
    // object must still exist at the name.
    for (const qm_test::PlantedKind& kind : qm_test::plantedKinds()) {
        SCOPED_TRACE(kind.name);
        if (kind.needs_root && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << kind.name << ": only root can give a file to another user\n";
            continue;
        }
        TempDir dir;
        const std::string path = dir.file("sys-db.sqlite");
        const std::string theirs = dir.file("theirs.sqlite");
        RawDb(theirs).exec(kOldSchema);
        const std::string before = dbtest::readFile(theirs);
        ASSERT_TRUE(kind.plant(path, theirs));

        ustring value;
        EXPECT_EQ(-1, SystemDB::peekConfig(ustring(path), ustring("language"), value));
        EXPECT_EQ(std::string(), value.c_str_utf8());
        EXPECT_EQ(-1, SystemDB::initialize(ustring(path)));
        EXPECT_EQ(before, dbtest::readFile(theirs));
        EXPECT_NE(0u, qm_test::typeAt(path)) << "left where it is for start-up to offer moving aside";
    }
}

// Defaults are port 3362, concurrent 3 and remember_password on. Differences in id, last use time,
// SSL trust flag and signature leave two objects equal; a different min_download or
// download_location does not.
TEST(ConnectionInfoTest, EqualityIgnoresIdUseTimeAndTrust)
{
    ConnectionInfo a;
    ConnectionInfo b;
    EXPECT_EQ(3362, a.port);
    EXPECT_EQ(3, a.concurrent);
    EXPECT_TRUE(a.remember_password);
    b.id = 9;
    b.last_used_time = 9;
    b.ssl_allow_untrust = true;
    b.ssl_signature = "sig";
    EXPECT_TRUE(a == b);
    b.min_download = 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.download_location = "/elsewhere";
    EXPECT_TRUE(a != b);
}

}  // namespace
