/*
 * Tests the upgrade of the client's system database file, sys-db.sqlite in a temporary folder,
 * from versions 20, 21 and 22 to 23. createFixture writes old-layout files with raw SQL.
 * ClientUpdaterCore::Update then runs; it returns 0 on success and -1 on refusal or failure. The
 * result is read back through RawDb, GetSystemDBVersion and SystemDB. The tests check that rows,
 * settings and file mode survive, and that the stored CREATE statement matches the one new files
 * get. They check that unusable files are left byte for byte, and that a failed step leaves the
 * last complete version. They cover leftovers at the working copy's name sys-db.sqlite.bak and its
 * journal, and files at the live names not owned by the user. A final test covers
 * RemoveTrashedSessionEnv.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <set>
#include <vector>

#include "client-updater-core.h"
#include "client-updater-util.h"
#include "db/db_test_util.h"
#include "foundation/descriptor_exhaustion.h"
#include "support/planted_files.h"
#include "system-db.h"

namespace {

using dbtest::RawDb;
using dbtest::TempDir;

// connection_table as clients of versions 20 and 21 wrote it.
const char* const kTable13 =
    "CREATE TABLE connection_table ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, hostname VARCHAR, domain_name VARCHAR, port INTEGER,"
    " username VARCHAR, password VARCHAR, remember_password INTEGER, concurrent INTEGER,"
    " max_upload INTEGER, max_download INTEGER, encrypted INTEGER, compressed INTEGER,"
    " last_used_time DATETIME DEFAULT (strftime('%s','now')),"
    " UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);";

// connection_table of version 22: the certificate trust columns added.
const char* const kTable15 =
    "CREATE TABLE connection_table ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, hostname VARCHAR, domain_name VARCHAR, port INTEGER,"
    " username VARCHAR, password VARCHAR, remember_password INTEGER, concurrent INTEGER,"
    " max_upload INTEGER, max_download INTEGER, encrypted INTEGER, compressed INTEGER,"
    " ssl_allow_untrust INTEGER, ssl_signature TEXT,"
    " last_used_time DATETIME DEFAULT (strftime('%s','now')),"
    " UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);";

// The key is ON CONFLICT IGNORE, so a plain INSERT of a key already present is dropped without
// error; value may not be NULL.
const char* const kSystemTable =
    "CREATE TABLE system_table (key VARCHAR PRIMARY KEY ON CONFLICT IGNORE, value VARCHAR NOT NULL);";

// One row shape serves every fixture version; the two trust fields are written only for version 22
// and later.
struct OldRow {
    int id;
    const char* hostname;
    const char* domain_name;
    int port;
    const char* username;
    const char* password;
    int remember_password;
    int concurrent;
    long long max_upload;
    long long max_download;
    int encrypted;
    int compressed;
    long long last_used_time;
    int ssl_allow_untrust;  // version 22 only
    const char* ssl_signature;
};

// The ids 1, 5 and 9 have gaps, so renumbering during the upgrade would show. The password pw'1
// carries a quote through %Q and the upgrade. max_upload and max_download mix zero and non-zero
// values, which decide the new enable columns.
const OldRow kRows[] = {
    {1, "first", "one.example", 3362, "alice", "pw'1", 1, 3, 100, 0, 1, 0, 1600000000, 1, "SIG:1"},
    {5, "second", "two.example", 4000, "bob", "", 0, 2, 0, 250, 0, 1, 1600000500, 0, ""},
    {9, "third", "three.example", 3362, "carol", "pw3", 1, 8, 64, 64, 1, 1, 1600001000, 1, "SIG:3"},
};

void createFixture(const std::string& path, int version)
{
    RawDb raw(path);
    raw.exec(std::string("BEGIN;") + (version >= 22 ? kTable15 : kTable13) + kSystemTable);
    raw.exec("INSERT INTO system_table VALUES ('release_version', " + std::to_string(version) +
             "); INSERT INTO system_table VALUES ('language', 'de');");
    for (const OldRow& r : kRows) {
        char* sql;
        if (version >= 22) {
            // %Q quotes and escapes each string, so pw'1 is stored intact; %lld matches the long
            // long fields.
            sql = sqlite3_mprintf(
                "INSERT INTO connection_table (id, hostname, domain_name, port, username, password, remember_password,"
                " concurrent, max_upload, max_download, encrypted, compressed, ssl_allow_untrust, ssl_signature,"
                " last_used_time) VALUES (%d, %Q, %Q, %d, %Q, %Q, %d, %d, %lld, %lld, %d, %d, %d, %Q, %lld);",
                r.id, r.hostname, r.domain_name, r.port, r.username, r.password, r.remember_password, r.concurrent,
                r.max_upload, r.max_download, r.encrypted, r.compressed, r.ssl_allow_untrust, r.ssl_signature,
                r.last_used_time);
        } else {
            sql = sqlite3_mprintf(
                "INSERT INTO connection_table (id, hostname, domain_name, port, username, password, remember_password,"
                " concurrent, max_upload, max_download, encrypted, compressed, last_used_time)"
                " VALUES (%d, %Q, %Q, %d, %Q, %Q, %d, %d, %lld, %lld, %d, %d, %lld);",
                r.id, r.hostname, r.domain_name, r.port, r.username, r.password, r.remember_password, r.concurrent,
                r.max_upload, r.max_download, r.encrypted, r.compressed, r.last_used_time);
        }
        raw.exec(sql);
        // mprintf's buffer belongs to SQLite and is freed with sqlite3_free only after exec has
        // used it.
        sqlite3_free(sql);
    }
    raw.exec("COMMIT;");
}

std::vector<std::string> columnNames(RawDb& raw)
{
    std::vector<std::string> names;
    for (const auto& row : raw.rows("SELECT name FROM pragma_table_info('connection_table')"))
        names.push_back(row[0]);
    return names;
}

// The fixture's rows as the steps must leave them at version 23.
std::vector<std::vector<std::string>> expectedRowsAt23(int from_version)
{
    std::vector<std::vector<std::string>> rows;
    for (const OldRow& r : kRows) {
        const bool had_trust = from_version >= 22;
        rows.push_back({std::to_string(r.id), r.hostname, r.domain_name, std::to_string(r.port), r.username,
                        r.password, std::to_string(r.remember_password), std::to_string(r.concurrent),
                        std::to_string(r.max_upload), std::to_string(r.max_download), std::to_string(r.encrypted),
                        std::to_string(r.compressed), had_trust ? std::to_string(r.ssl_allow_untrust) : "0",
                        had_trust ? r.ssl_signature : "", std::to_string(r.last_used_time), "",
                        r.max_upload > 0 ? "1" : "0", r.max_download > 0 ? "1" : "0", "0", "0"});
    }
    return rows;
}

const std::vector<std::string> kColumnsAt23 = {
    "id", "hostname", "domain_name", "port", "username", "password", "remember_password",
    "concurrent", "max_upload", "max_download", "encrypted", "compressed", "ssl_allow_untrust",
    "ssl_signature", "last_used_time", "download_location", "enable_upload_control",
    "enable_download_control", "min_upload", "min_download"};

// connection_table as files of version 23 hold its statement, byte for byte:
// new files and upgraded ones alike, whatever code makes them.
const char* const kStoredConnectionTableAt23 =
    "CREATE TABLE connection_table ( \n"
    "   id                      INTEGER PRIMARY KEY AUTOINCREMENT, \n"
    "   hostname                VARCHAR, \n"
    "   domain_name             VARCHAR, \n"
    "   port                    INTEGER, \n"
    "   username                VARCHAR, \n"
    "   password                VARCHAR, \n"
    "   remember_password       INTEGER, \n"
    "   concurrent              INTEGER, \n"
    "   max_upload              INTEGER, \n"
    "   max_download            INTEGER, \n"
    "   encrypted               INTEGER, \n"
    "   compressed              INTEGER, \n"
    "   ssl_allow_untrust       INTEGER, \n"
    "   ssl_signature           TEXT,    \n"
    "   last_used_time          DATETIME DEFAULT (strftime('%s','now')), \n"
    "   download_location       TEXT,    \n"
    "   enable_upload_control   INTEGER, \n"
    "   enable_download_control INTEGER, \n"
    "   min_upload              INTEGER, \n"
    "   min_download            INTEGER, \n"
    "   UNIQUE (domain_name, username, port) ON CONFLICT REPLACE \n"
    ")";

// sqlite_master keeps the CREATE text as it was executed, so this comparison catches an upgrade
// that reaches the right columns with a different statement.
std::string storedConnectionTable(RawDb& raw)
{
    return raw.value("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'connection_table'");
}

class ClientUpdaterTest : public ::testing::Test {
protected:
    std::string live() const { return m_dir.file("sys-db.sqlite"); }
    std::string bak() const { return m_dir.file("sys-db.sqlite.bak"); }
    // A new ClientUpdaterCore is built on the folder for every call, so no state carries over
    // between runs in one test.
    int runUpdate() { return ClientUpdaterCore(m_dir.path()).Update(); }

    TempDir m_dir;
};

class ClientUpdaterFromVersion : public ClientUpdaterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClientUpdaterFromVersion, ReachesVersion23KeepingEveryRow)
{
    const int version = GetParam();
    createFixture(live(), version);
    // Start-up reads the language before the chain runs: that read must leave
    // the old file as it is, or the chain would skip it.
    {
        const std::string before = dbtest::readFile(live());
        ustring language;
        ASSERT_EQ(0, SystemDB::peekConfig(ustring(live()), ustring("language"), language));
        EXPECT_EQ(std::string("de"), language.c_str_utf8());
        // The whole file is compared byte for byte, so even a header rewrite by the read would
        // fail here.
        EXPECT_EQ(before, dbtest::readFile(live()));
        EXPECT_EQ(version, GetSystemDBVersion(live()));
    }
    // The file holds remembered passwords: the upgraded one is as private as
    // the old one was.
    std::filesystem::permissions(live(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(0, runUpdate());
    // A successful run leaves no working copy behind.
    EXPECT_FALSE(std::filesystem::exists(bak()));
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(live()).permissions());
    {
        RawDb raw(live());
        EXPECT_EQ("23", raw.value("SELECT value FROM system_table WHERE key = 'release_version'"));
        EXPECT_EQ("de", raw.value("SELECT value FROM system_table WHERE key = 'language'"));
        EXPECT_EQ(kColumnsAt23, columnNames(raw));
        EXPECT_EQ(kStoredConnectionTableAt23, storedConnectionTable(raw));
        EXPECT_EQ(expectedRowsAt23(version), raw.rows("SELECT * FROM connection_table ORDER BY id"));
        EXPECT_EQ("ok", raw.value("PRAGMA integrity_check"));
    }
    EXPECT_EQ(23, GetSystemDBVersion(live()));

    // The upgraded file is what the system database expects.
    ASSERT_EQ(0, SystemDB::initialize(ustring(live())));
    ASSERT_EQ(0, SystemDB::initializeDefaultDownloadLocation("/dl"));
    std::list<ConnectionInfo> infos;
    ASSERT_EQ(0, SystemDB::listConnection(infos));
    // Torn down before the count assertion, so a wrong count does not leave the database
    // initialized for later tests.
    SystemDB::destroy();
    ASSERT_EQ(3u, infos.size());
    for (const ConnectionInfo& info : infos)
        EXPECT_EQ("/dl", info.download_location);
}

// Runs the test once per starting version, naming the instances V20, V21 and V22.
INSTANTIATE_TEST_SUITE_P(Fixtures, ClientUpdaterFromVersion, ::testing::Values(20, 21, 22),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "V" + std::to_string(info.param);
                         });

// With no file, the update does nothing and succeeds, leaving creation to SystemDB.
TEST_F(ClientUpdaterTest, MissingFileIsLeftForTheDatabaseToCreate)
{
    EXPECT_EQ(0, runUpdate());
    EXPECT_FALSE(std::filesystem::exists(live()));
    EXPECT_FALSE(std::filesystem::exists(bak()));
}

// The file is made by SystemDB itself and so is already at 23. Unchanged bytes and modification
// time show it was neither copied back nor rewritten.
TEST_F(ClientUpdaterTest, CurrentFileIsUntouched)
{
    ASSERT_EQ(0, SystemDB::initialize(ustring(live())));
    ConnectionInfo info;
    info.domain_name = "a.example";
    ASSERT_EQ(0, SystemDB::insertNewConnection(info));
    SystemDB::destroy();
    const std::string before = dbtest::readFile(live());
    const auto mtime = std::filesystem::last_write_time(live());

    EXPECT_EQ(0, runUpdate());
    EXPECT_EQ(before, dbtest::readFile(live()));
    EXPECT_EQ(mtime, std::filesystem::last_write_time(live()));
    EXPECT_FALSE(std::filesystem::exists(bak()));
    RawDb raw(live());
    EXPECT_EQ(kStoredConnectionTableAt23, storedConnectionTable(raw));
}

TEST_F(ClientUpdaterTest, UnusableFilesAreRefusedAndKept)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Each case builds a file the update must refuse with -1 and leave byte for byte: a version
    // below 20, no version stamp, no settings table, or no database at all.
    const Case cases[] = {
        {"version 19", [](const std::string& path) {
             createFixture(path, 20);
             RawDb(path).exec("UPDATE system_table SET value = '19' WHERE key = 'release_version'");
         }},
        {"no release_version", [](const std::string& path) {
             createFixture(path, 20);
             RawDb(path).exec("DELETE FROM system_table WHERE key = 'release_version'");
         }},
        {"no system_table", [](const std::string& path) { RawDb(path).exec(kTable13); }},
        {"not a database", [](const std::string& path) {
             std::ofstream(path) << "plain text that is certainly not an SQLite database file, not at all";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(live());
        c.make(live());
        const std::string before = dbtest::readFile(live());
        EXPECT_EQ(-1, runUpdate());
        EXPECT_EQ(before, dbtest::readFile(live()));
    }
}

// A step that fails after earlier steps finished leaves the live file at the
// last complete version, readable and whole. The failure is forced by a
// trigger that refuses one version stamp, so the step dies after changing its
// copy and before the rename.
TEST_F(ClientUpdaterTest, FailedStepLeavesTheLastCompleteVersion)
{
    struct Case {
        const char* refused_stamp;
        int version_left;
        size_t columns_left;
    };
    // Refusing stamp "21" stops the first step, leaving version 20 with 13 columns. Refusing "22"
    // leaves 21, still with 13, and refusing "23" leaves 22 with the 15 of kTable15.
    const Case cases[] = {{"21", 20, 13}, {"22", 21, 13}, {"23", 22, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused_stamp);
        std::filesystem::remove(live());
        createFixture(live(), 20);
        // The trigger lives in the live file, so every copy the update makes carries it into the
        // step being tested.
        RawDb(live()).exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON system_table WHEN NEW.value = '") +
                           c.refused_stamp + "' BEGIN SELECT RAISE(ABORT, 'simulated failure'); END;");
        const std::string before = dbtest::readFile(live());

        EXPECT_EQ(-1, runUpdate());
        EXPECT_EQ(c.version_left, GetSystemDBVersion(live()));
        RawDb raw(live());
        EXPECT_EQ("ok", raw.value("PRAGMA integrity_check"));
        EXPECT_EQ(c.columns_left, columnNames(raw).size());
        EXPECT_EQ("3", raw.value("SELECT count(*) FROM connection_table"));
        EXPECT_EQ("pw'1", raw.value("SELECT password FROM connection_table WHERE id = 1"));
        // Only when no step finished is the file expected byte for byte as before; finished steps
        // have already replaced it.
        if (c.version_left == 20) {
            EXPECT_EQ(before, dbtest::readFile(live()));
        }
    }
}

TEST_F(ClientUpdaterTest, FailedSchemaScriptLeavesTheFileAsItWas)
{
    createFixture(live(), 21);
    // A table already named connection_table_old makes the schema step fail, and the file must
    // then be left exactly as it was.
    RawDb(live()).exec("CREATE TABLE connection_table_old (x INTEGER);");
    const std::string before = dbtest::readFile(live());
    EXPECT_EQ(-1, runUpdate());
    EXPECT_EQ(before, dbtest::readFile(live()));
}

// A run that died while changing the copy leaves "sys-db.sqlite.bak" and its
// rollback journal. The next run must not let SQLite replay that journal into
// the fresh copy.
TEST_F(ClientUpdaterTest, JournalOfACrashedRunIsNotReplayedIntoTheNextCopy)
{
    const std::string other = m_dir.file("other.sqlite");
    createFixture(other, 21);
    {
        RawDb raw(other);
        // Content of its own, so that replaying its journal would show.
        raw.exec("UPDATE connection_table SET password = 'from the crashed run'");
        // A one-page cache forces the open transaction to write pages into the file before commit.
        // That leaves a hot journal, which the 400 rows of 600 hex characters each make sure of.
        raw.exec("PRAGMA cache_size = 1; BEGIN;");
        for (int i = 0; i < 400; ++i)
            raw.exec("INSERT INTO connection_table (hostname, domain_name, port, username) VALUES (hex(randomblob(300)), 'x"
                     + std::to_string(i) + "', 1, 'y')");
        raw.exec("UPDATE connection_table SET hostname = 'changed'");
        // The transaction is open and has spilled to the file: copying now is
        // what a crash would have left on disk.
        ASSERT_TRUE(std::filesystem::exists(other + "-journal"));
        // The database and journal are copied under the working copy's names while the transaction
        // is open. ROLLBACK then restores other, which is not used again.
        std::filesystem::copy_file(other, bak());
        std::filesystem::copy_file(other + "-journal", bak() + "-journal");
        raw.exec("ROLLBACK;");
    }

    createFixture(live(), 21);
    ASSERT_EQ(0, runUpdate());
    RawDb raw(live());
    EXPECT_EQ("ok", raw.value("PRAGMA integrity_check"));
    EXPECT_EQ("23", raw.value("SELECT value FROM system_table WHERE key = 'release_version'"));
    // Rows equal to a plain upgrade from 21, with no "from the crashed run" password, show the
    // copied journal was not rolled into the copy.
    EXPECT_EQ(expectedRowsAt23(21), raw.rows("SELECT * FROM connection_table ORDER BY id"));
}

// A folder that was open to another user may hold, at the working copy's
// names, anything they left: a link to a file of the user's elsewhere, a
// second name of it, a FIFO, a folder, a file of theirs. The upgrade sets it
// aside unopened and makes its copy new and private; the user's file keeps
// its content and its mode.
TEST_F(ClientUpdaterTest, WhatIsNotTheUsersOwnAtTheCopysNamesIsSetAsideUnopened)
{
    // A file outside the folder that planted entries may link to or share a name with; it must
    // keep its bytes and mode.
    const std::string victim = m_dir.file("elsewhere.txt");
    const std::string victim_text = "a file of the user's own, elsewhere";
    // Both the copy's own name and its journal's name are tested with every planted kind.
    for (const char* suffix : {"", "-journal"}) {
        for (const qm_test::PlantedKind& kind : qm_test::plantedKinds()) {
            SCOPED_TRACE(std::string(kind.name) + " at sys-db.sqlite.bak" + suffix);
            if (kind.needs_root && ::geteuid() != 0) {
                std::cout << "[ SKIPPED  ] " << kind.name << ": only root can give a file to another user\n";
                continue;
            }
            // remove_all because a planted entry or its set-aside name may be a folder.
            for (const std::string& name : {live(), bak(), bak() + suffix, bak() + suffix + ".not-own"})
                std::filesystem::remove_all(name);
            std::filesystem::remove(victim);
            ASSERT_TRUE(qm_test::writeFile(victim, victim_text));
            ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
            createFixture(live(), 21);
            ASSERT_EQ(0, ::chmod(live().c_str(), 0666));  // as an older run left it
            const std::string planted = bak() + suffix;
            ASSERT_TRUE(kind.plant(planted, victim));
            const mode_t planted_type = qm_test::typeAt(planted);

            ASSERT_EQ(0, runUpdate());
            EXPECT_EQ(victim_text, dbtest::readFile(victim));
            EXPECT_EQ(0600u, qm_test::permissionsOf(victim));
            EXPECT_EQ(planted_type, qm_test::typeAt(planted + ".not-own")) << "set aside whole";
            EXPECT_EQ(23, GetSystemDBVersion(live()));
            EXPECT_EQ(0600u, qm_test::permissionsOf(live())) << "the user's mode, not the old file's";
            EXPECT_FALSE(std::filesystem::exists(bak()));
        }
    }
}

// The live database and its journals are examined before anything opens
// them. A journal that is not the user's own is set aside (SQLite would roll
// it back into the database); a database that is not is refused by name and
// kind, for start-up to show, and left where it is.
TEST_F(ClientUpdaterTest, LiveFilesNotTheUsersOwnAreNamedAndNeverOpened)
{
    const std::string victim = m_dir.file("elsewhere.sqlite");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        for (const qm_test::PlantedKind& kind : qm_test::plantedKinds()) {
            const std::string planted = live() + suffix;
            SCOPED_TRACE(std::string(kind.name) + " at " + planted);
            if (kind.needs_root && ::geteuid() != 0) {
                std::cout << "[ SKIPPED  ] " << kind.name << ": only root can give a file to another user\n";
                continue;
            }
            for (const std::string& name : {live(), planted, planted + ".not-own", victim})
                std::filesystem::remove_all(name);
            createFixture(victim, 21);
            ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
            const std::string victim_bytes = dbtest::readFile(victim);
            // The journal cases need a real database beside the journal; in the database case the
            // planted entry is all there is at the live name.
            if (*suffix)
                createFixture(live(), 21);
            ASSERT_TRUE(kind.plant(planted, victim));

            // Kept as an object so problem() can be read after Update.
            ClientUpdaterCore updater(m_dir.path());
            if (*suffix) {
                // A foreign journal is set aside and the upgrade goes on with no problem reported.
                EXPECT_EQ(0, updater.Update());
                EXPECT_EQ("", updater.problem());
                EXPECT_NE(0u, qm_test::typeAt(planted + ".not-own"));
                EXPECT_EQ(23, GetSystemDBVersion(live()));
            } else {
                // A foreign database is refused; the problem text names the path, followed by " is
                // " and the kind's description.
                EXPECT_EQ(-1, updater.Update());
                EXPECT_NE(std::string::npos, updater.problem().find(planted + " is ")) << updater.problem();
                EXPECT_NE(std::string::npos, updater.problem().find(kind.said)) << updater.problem();
                EXPECT_NE(0u, qm_test::typeAt(planted)) << "left for the user to decide";
            }
            // The victim keeps its bytes, mode and version 21 in every case, so nothing wrote
            // through a planted link or second name.
            EXPECT_EQ(victim_bytes, dbtest::readFile(victim));
            EXPECT_EQ(0600u, qm_test::permissionsOf(victim));
            EXPECT_EQ(21, GetSystemDBVersion(victim));
        }
    }
}

TEST(ClientUpdaterUtilTest, RemoveTrashedSessionEnvKeepsNamedEntries)
{
    TempDir dir;
    // A missing folder counts as success.
    EXPECT_TRUE(RemoveTrashedSessionEnv(dir.file("missing"), {}));

    const std::string sessions = dir.file("sessions");
    std::filesystem::create_directories(sessions + "/a/inner");
    std::filesystem::create_directories(sessions + "/b");
    std::ofstream(sessions + "/c") << "x";
    std::ofstream(sessions + "/b/kept") << "x";
    // Every entry not in the keep list goes, whether file or folder with contents; b and
    // everything under it stays.
    EXPECT_TRUE(RemoveTrashedSessionEnv(sessions, {"b"}));
    EXPECT_FALSE(std::filesystem::exists(sessions + "/a"));
    EXPECT_FALSE(std::filesystem::exists(sessions + "/c"));
    EXPECT_TRUE(std::filesystem::exists(sessions + "/b/kept"));

    // A folder that cannot be opened (no descriptor left) is not cleaned.
    std::ofstream(sessions + "/d") << "x";
    // Declared outside the block so the result is checked only after the descriptor limit is
    // lifted.
    bool cleaned;
    {
        DescriptorExhaustion exhaustion;
        // Without an actual limit the case would prove nothing, so the test stops here.
        ASSERT_TRUE(exhaustion.limited());
        cleaned = RemoveTrashedSessionEnv(sessions, {"b"});
    }
    EXPECT_FALSE(cleaned);
    EXPECT_TRUE(std::filesystem::exists(sessions + "/d"));
}

}  // namespace
