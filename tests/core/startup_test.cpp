// Start-up and shut-down without windows, each run a child process on fresh
// data and log folders (HOME and XDG pointed at the test's folder too).
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/certificates.h"
#include "support/damaged_sqlite.h"
#include "support/planted_files.h"
#include "support/sanitizer_build.h"
#include "support/temp_dir.h"
#include "support/test_user.h"
#include "support/wait_until.h"


namespace {

// A child's whole run: a second or two, but over a minute under ASan, where
// every allocation records its whole stack (for the Qt leak suppressions).
const int kChildMs = qm_test::scaledMs(120000);

struct ChildRun {
    int exit_code = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QMap<QString, QString> values;  // KEY=VALUE lines of standard output
    QString error_output;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = m_root.path() + "/data";
        log = m_root.path() + "/log";
        ca_file = m_root.file("ca-bundle.pem");
        // A test authority and one that expired yesterday.
        qm_test::CertRequest expired;
        expired.common_name = "Expired Test Authority";
        expired.ca = true;
        expired.valid_seconds = -86400 - 3600;
        ca.reset(new qm_test::Credentials(qm_test::makeCa("Startup Test Authority")));
        qm_test::Credentials old = qm_test::makeCert(expired);
        old.writeFiles(m_root.file("expired.pem"), "");
        ca->writeFiles(m_root.file("ca.pem"), "");
        ca_pem = qm_test::readFile(m_root.file("ca.pem"));
        expired_pem = qm_test::readFile(m_root.file("expired.pem"));
        ASSERT_TRUE(qm_test::writeFile(ca_file, ca_pem + expired_pem));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(m_root.path()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_root.path() + "/xdg-data"));
        env.insert("XDG_STATE_HOME", QString::fromStdString(m_root.path() + "/xdg-state"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_root.path()));
        env.insert("QUILLMAR_DATA_DIR", QString::fromStdString(data));
        env.insert("QUILLMAR_LOG_DIR", QString::fromStdString(log));
        env.insert("SSL_CERT_FILE", QString::fromStdString(ca_file));
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", "C.UTF-8");
        return env;
    }

    ChildRun run(const QString& mode, const QProcessEnvironment& env) const
    {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QM_STARTUP_CHILD), {mode});
        ChildRun result;
        if (!child.waitForFinished(kChildMs)) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << "the child did not finish within " << kChildMs << " ms";
            return result;
        }
        result.exit_code = child.exitCode();
        result.status = child.exitStatus();
        result.error_output = QString::fromUtf8(child.readAllStandardError());
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                result.values.insert(line.left(equals), line.mid(equals + 1));
        }
        return result;
    }
    ChildRun run(const QString& mode) const { return run(mode, environment()); }

    bool exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(data + "/" + name)); }

    std::string query(const std::string& db_path, const std::string& sql) const
    {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return value;
    }

    void writeVersion20Fixture(const std::string& language) const { writeOldFixture(20, language); }

    // A file as a client of version 20, 21 or 22 left it: its connection
    // table, its settings and two saved connections.
    void writeOldFixture(int version, const std::string& language) const
    {
        ::mkdir(data.c_str(), 0755);
        const bool trust = version >= 22;
        const std::string sql =
            "CREATE TABLE connection_table (id INTEGER PRIMARY KEY AUTOINCREMENT, hostname VARCHAR,"
            " domain_name VARCHAR, port INTEGER, username VARCHAR, password VARCHAR, remember_password INTEGER,"
            " concurrent INTEGER, max_upload INTEGER, max_download INTEGER, encrypted INTEGER, compressed INTEGER," +
            std::string(trust ? " ssl_allow_untrust INTEGER, ssl_signature TEXT," : "") +
            " last_used_time DATETIME DEFAULT (strftime('%s','now')),"
            " UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);"
            "CREATE TABLE system_table (key VARCHAR PRIMARY KEY ON CONFLICT IGNORE, value VARCHAR NOT NULL);"
            "INSERT INTO system_table VALUES ('release_version', " + std::to_string(version) + ");"
            "INSERT INTO system_table VALUES ('language', '" + language + "');"
            "INSERT INTO connection_table VALUES (1, 'first', 'one.example', 3362, 'alice', 'pw', 1, 3, 0, 0, 1, 0, " +
            (trust ? "1, 'SIG', " : "") + "1600000000);"
            "INSERT INTO connection_table VALUES (4, 'second', 'two.example', 4000, 'bob', '', 0, 2, 10, 20, 0, 1, " +
            (trust ? "0, '', " : "") + "1600000500);";
        execSql(data + "/sys-db.sqlite", sql);
    }

    static void execSql(const std::string& path, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    void writeGarbageDatabase(const std::string& content) const
    {
        ::mkdir(data.c_str(), 0755);
        ASSERT_TRUE(qm_test::writeFile(data + "/sys-db.sqlite", content));
    }

    qm_test::TempDir m_root{"qm-startup"};
    std::string data, log, ca_file, ca_pem, expired_pem;
    std::unique_ptr<qm_test::Credentials> ca;
};

TEST_F(StartupTest, FreshFoldersMakeFilesDatabasesAndRunTheWorkers)
{
    const ChildRun first = run("workers");
    ASSERT_EQ(first.values.value("DONE"), "1") << first.error_output.toStdString();
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.values.value("ASKED"), "0");

    const std::string certs = qm_test::readFile(data + "/certs.pem");
    EXPECT_NE(certs.find(ca_pem), std::string::npos) << "the test authority is written";
    EXPECT_EQ(certs.find(expired_pem), std::string::npos) << "an authority that expired yesterday is left out";

    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(log + "/ui.log")));
    EXPECT_TRUE(exists("log-db.sqlite"));
    EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT value FROM system_table WHERE key='release_version'"), "23");
    EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT value FROM system_table WHERE key='language'"), "def");
    EXPECT_EQ(first.values.value("LANGUAGE"), "enu") << "LANG=C follows the system: English";
    EXPECT_EQ(first.values.value("MONTH_JAN"), "January");
    EXPECT_EQ(first.values.value("PREV_PAGES"), "Previous 5 pages");

    EXPECT_EQ(first.values.value("ENGINE_PORT_ANSWERS"), "1");
    EXPECT_EQ(first.values.value("TASK_PASSES_IN_CONSTRUCTOR"), "0") << "the first pass runs on the monitor's thread";
    EXPECT_GE(first.values.value("TASK_PASSES").toInt(), 2) << "the first pass at once, the next a second later";
    EXPECT_GE(first.values.value("THREADS_RUNNING").toInt(), 4) << "peer monitor, handler, task monitor, engine";
    EXPECT_EQ(first.values.value("THREADS_LEFT"), "0")
        << "every thread joined; before: " << first.values.value("THREADS_BEFORE").toStdString()
        << "; after: " << first.values.value("THREADS_AFTER").toStdString();
    EXPECT_EQ(first.values.value("ENGINE_STOPPED"), "1");
    EXPECT_EQ(first.values.value("DATABASES_CLOSED"), "1");

    // A second run writes the same authorities, not a doubled file.
    const ChildRun second = run("startup");
    ASSERT_EQ(second.values.value("DONE"), "1");
    EXPECT_EQ(qm_test::readFile(data + "/certs.pem"), certs);
}

TEST_F(StartupTest, SecondStartLeavesTheDatabasesAndReplacesCertificatesByRename)
{
    ASSERT_EQ(run("startup").values.value("DONE"), "1");
    const std::string certs_path = data + "/certs.pem";
    const std::string before = qm_test::readFile(certs_path);
    ASSERT_FALSE(before.empty());
    struct stat old_stat;
    ASSERT_EQ(::stat(certs_path.c_str(), &old_stat), 0);
    // The running instance's view of the file, as a TLS handshake would read it.
    const int old_fd = ::open(certs_path.c_str(), O_RDONLY);
    ASSERT_GE(old_fd, 0);
    ASSERT_EQ(::unlink((data + "/log-db.sqlite").c_str()), 0);
    ASSERT_EQ(::unlink((data + "/sys-db.sqlite").c_str()), 0);

    QProcessEnvironment env = environment();
    env.insert("QM_TEST_OTHER_INSTANCE", "1");
    const ChildRun second = run("startup", env);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.values.value("EARLY_EXIT"), "1");
    EXPECT_FALSE(exists("log-db.sqlite")) << "the databases are not touched";
    EXPECT_FALSE(exists("sys-db.sqlite"));

    struct stat new_stat;
    ASSERT_EQ(::stat(certs_path.c_str(), &new_stat), 0);
    EXPECT_NE(new_stat.st_ino, old_stat.st_ino) << "replaced by rename";
    std::string through_old(static_cast<size_t>(old_stat.st_size) + 16, '\0');
    const ssize_t got = ::pread(old_fd, &through_old[0], through_old.size(), 0);
    ::close(old_fd);
    ASSERT_GE(got, 0);
    through_old.resize(static_cast<size_t>(got));
    EXPECT_EQ(through_old, before) << "the running instance's file was never truncated";
}

TEST_F(StartupTest, Version20DatabaseIsUpgradedWithItsRowsAndItsLanguage)
{
    writeVersion20Fixture("deu");
    const ChildRun result = run("startup");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("ASKED"), "0");
    const std::string db = data + "/sys-db.sqlite";
    EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
    EXPECT_EQ(query(db, "SELECT count(*) FROM connection_table"), "2");
    EXPECT_EQ(query(db, "SELECT username FROM connection_table WHERE id=4"), "bob");
    // The language was read from the old file before the chain ran on it.
    EXPECT_EQ(result.values.value("LANGUAGE"), "deu");
    EXPECT_EQ(result.values.value("TRANSLATOR"), "1");
    EXPECT_EQ(result.values.value("MONTH_JAN"), "Januar");
}

// Reading the language comes before the upgrade chain and must leave the old
// file to it: every old version reaches 23 with its saved connections.
TEST_F(StartupTest, OlderDatabasesKeepTheirConnectionsThroughStartUp)
{
    for (int version : {21, 22}) {
        SCOPED_TRACE(version);
        std::filesystem::remove_all(data);
        writeOldFixture(version, "fra");
        const ChildRun result = run("startup");
        ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
        EXPECT_EQ(result.values.value("ASKED"), "0");
        EXPECT_EQ(result.values.value("LANGUAGE"), "fra");
        const std::string db = data + "/sys-db.sqlite";
        EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
        EXPECT_EQ(query(db, "SELECT group_concat(username) FROM (SELECT username FROM connection_table ORDER BY id)"),
                  "alice,bob");
        EXPECT_EQ(query(db, "SELECT enable_download_control FROM connection_table WHERE id=4"), "1");
        EXPECT_EQ(query(db, "SELECT ssl_signature FROM connection_table WHERE id=1"), version >= 22 ? "SIG" : "");
    }
}

// A file the client cannot upgrade or use is never stamped or half-used: the
// user is offered to set it aside, and it is kept whole as ".broken".
TEST_F(StartupTest, UnusableDatabasesAreOfferedForRecovery)
{
    struct Case {
        std::string name;
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"version 21 without release_version",
         [this] {
             writeOldFixture(21, "deu");
             execSql(data + "/sys-db.sqlite", "DELETE FROM system_table WHERE key = 'release_version';");
         }},
        {"version 22 without system_table",
         [this] {
             writeOldFixture(22, "deu");
             execSql(data + "/sys-db.sqlite", "DROP TABLE system_table;");
         }},
        {"version 42 over an old table",
         [this] {
             writeOldFixture(22, "deu");
             execSql(data + "/sys-db.sqlite", "UPDATE system_table SET value = '42' WHERE key = 'release_version';");
         }},
    };
    for (const qm_test::SqliteDamageCase& damage : qm_test::allSqliteDamages())
        cases.push_back({damage.name, [this, damage] {
                             writeOldFixture(22, "deu");
                             const std::string db = data + "/sys-db.sqlite";
                             // Enough rows for several pages of the current schema.
                             execSql(db, "UPDATE system_table SET value = '23' WHERE key = 'release_version';"
                                         "DROP TABLE connection_table;"
                                         "CREATE TABLE connection_table (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                         " hostname VARCHAR, domain_name VARCHAR, port INTEGER, username VARCHAR,"
                                         " password VARCHAR, remember_password INTEGER, concurrent INTEGER,"
                                         " max_upload INTEGER, max_download INTEGER, encrypted INTEGER,"
                                         " compressed INTEGER, ssl_allow_untrust INTEGER, ssl_signature TEXT,"
                                         " last_used_time DATETIME, download_location TEXT,"
                                         " enable_upload_control INTEGER, enable_download_control INTEGER,"
                                         " min_upload INTEGER, min_download INTEGER,"
                                         " UNIQUE (domain_name, username, port) ON CONFLICT REPLACE);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                                         " INSERT INTO connection_table (domain_name, username, port, hostname)"
                                         " SELECT 'host' || i || '.example', 'user', 3362, printf('%.100c', 'h') FROM n;");
                             qm_test::damageSqliteFile(db, damage.damage, "connection_table", "min_upload");
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        c.make();
        const std::string before = qm_test::readFile(data + "/sys-db.sqlite");
        QProcessEnvironment env = environment();
        env.insert("QM_TEST_ANSWER", "1024");
        const ChildRun result = run("startup", env);
        ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
        EXPECT_EQ(result.values.value("ASKED"), "1");
        EXPECT_EQ(qm_test::readFile(data + "/sys-db.sqlite.broken"), before) << "kept as it was found";
        const std::string db = data + "/sys-db.sqlite";
        EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
        EXPECT_EQ(query(db, "SELECT count(*) FROM pragma_table_info('connection_table')"), "20");
        EXPECT_EQ(query(db, "SELECT count(*) FROM connection_table"), "0");
    }
}

// The data and log folders name the user's servers, users, files and
// transfers: after a start both folders are their owner's alone (0700), and
// so is every file in them (0600), those an older run left wider included.
TEST_F(StartupTest, DataAndLogFilesAreTheirOwnersAlone)
{
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(log.c_str(), 0755), 0);
    const std::vector<std::string> older = {data + "/config", data + "/sys-db.sqlite.broken", log + "/ui.log",
                                            log + "/ui.log_0"};
    for (const std::string& path : older) {
        ASSERT_TRUE(qm_test::writeFile(path, "left by an older run\n"));
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    // A link is not the client's file: what it leads to keeps its mode.
    const std::string elsewhere = m_root.file("elsewhere.txt");
    ASSERT_TRUE(qm_test::writeFile(elsewhere, "not the client's"));
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (data + "/link").c_str()), 0);

    const ChildRun result = run("workers");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();

    auto mode = [](const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(data), 0700);
    EXPECT_EQ(mode(log), 0700);
    for (const char* name : {"sys-db.sqlite", "log-db.sqlite", "certs.pem", "config"})
        EXPECT_EQ(mode(data + "/" + name), 0600) << name;
    for (const std::string& path : older)
        EXPECT_EQ(mode(path), 0600) << path;
    size_t files = 0;
    for (const std::string& folder : {data, log})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::error_code error;
            if (entry.is_symlink(error) || !entry.is_regular_file(error))
                continue;
            ++files;
            EXPECT_EQ(mode(entry.path().string()) & 077, 0) << entry.path();
        }
    EXPECT_GE(files, 7u);
    EXPECT_EQ(mode(elsewhere), 0644);

    // A file set aside as broken keeps what the live one held: its owner's.
    std::filesystem::remove(data + "/sys-db.sqlite");
    writeGarbageDatabase("this is not a database, just text long enough to be read as a header........");
    ASSERT_EQ(::chmod((data + "/sys-db.sqlite").c_str(), 0644), 0);
    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "1024");
    const ChildRun recovered = run("startup", env);
    ASSERT_EQ(recovered.values.value("ASKED"), "1") << recovered.error_output.toStdString();
    EXPECT_EQ(qm_test::readFile(data + "/sys-db.sqlite.broken").substr(0, 16), "this is not a da");
    EXPECT_EQ(mode(data + "/sys-db.sqlite.broken"), 0600);
    EXPECT_EQ(mode(data + "/sys-db.sqlite"), 0600);
}

// Under umask 000 the folders a first start makes for the data and the log
// by default, the ones above them it had to make too, are their owner's
// alone: a parent open to all would let another user swap the folder.
TEST_F(StartupTest, FoldersMadeUnderAnOpenUmaskAreTheOwnersAlone)
{
    QProcessEnvironment env = environment();
    env.remove("QUILLMAR_DATA_DIR");
    env.remove("QUILLMAR_LOG_DIR");
    const mode_t saved = ::umask(0);
    const ChildRun result = run("workers", env);
    ::umask(saved);
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();

    for (const std::string relative : {"xdg-data", "xdg-data/quillmar-file-manager", "xdg-state",
                                       "xdg-state/quillmar-file-manager", "xdg-state/quillmar-file-manager/log"}) {
        struct stat st;
        ASSERT_EQ(::lstat((m_root.path() + "/" + relative).c_str(), &st), 0) << relative;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << relative;
    }
}

// A journal left beside a damaged file belongs to it: it is set aside with
// the file, and the new database never rolls it back into itself. A journal
// SQLite could play back is played (or dropped) by the first read-write open,
// before the file is judged; the one still there at recovery is one whose
// header a crash left zeroed, its pages of the cut transaction behind it.
TEST_F(StartupTest, JournalOfABrokenDatabaseIsSetAsideWithIt)
{
    writeGarbageDatabase("this is not a database, just text long enough to be read as a header........");
    const std::string scratch = m_root.file("scratch.sqlite");
    execSql(scratch, "CREATE TABLE system_table (key VARCHAR PRIMARY KEY, value VARCHAR NOT NULL);"
                     "INSERT INTO system_table VALUES ('release_version', '23');");
    std::string journal;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
        // A cache of one page spills at once: the journal holds the pages.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN;"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                                   " INSERT INTO system_table SELECT 'k' || i, printf('%.200c', 'v') FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        journal = qm_test::readFile(scratch + "-journal");
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_GT(journal.size(), 512u);
    journal.replace(0, 28, std::string(28, '\0'));
    ASSERT_TRUE(qm_test::writeFile(data + "/sys-db.sqlite-journal", journal));

    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "1024");
    const ChildRun result = run("startup", env);
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("ASKED"), "1");
    const std::string moved = qm_test::readFile(data + "/sys-db.sqlite.broken-journal");
    EXPECT_TRUE(moved == journal) << "moved aside whole: " << moved.size() << " of " << journal.size() << " bytes";
    EXPECT_FALSE(exists("sys-db.sqlite-journal"));
    const std::string db = data + "/sys-db.sqlite";
    EXPECT_EQ(query(db, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
    EXPECT_EQ(query(db, "SELECT count(*) FROM system_table WHERE key LIKE 'k%'"), "0");
}

// An older database left readable by all, and at the upgrade's working
// copy a link to a file of the user's elsewhere (planted while the folder
// was open to others: a folder still open is refused before anything in it
// is read): the upgrade sets the link aside, says so by name, and neither
// writes through it nor opens its target to others.
TEST_F(StartupTest, LinkAtTheUpgradeCopyIsSetAsideAndItsTargetKept)
{
    writeOldFixture(21, "deu");
    ASSERT_EQ(::chmod((data + "/sys-db.sqlite").c_str(), 0666), 0);
    const std::string elsewhere = m_root.file("elsewhere.txt");
    ASSERT_TRUE(qm_test::writeFile(elsewhere, "a file of the user's own, elsewhere"));
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (data + "/sys-db.sqlite.bak").c_str()), 0);

    const ChildRun result = run("startup");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("ASKED"), "0");
    EXPECT_EQ(qm_test::readFile(elsewhere), "a file of the user's own, elsewhere");
    EXPECT_EQ(qm_test::permissionsOf(elsewhere), 0600u);
    EXPECT_EQ(qm_test::typeAt(data + "/sys-db.sqlite.bak.not-own"), static_cast<mode_t>(S_IFLNK));
    EXPECT_NE(qm_test::readFile(log + "/ui.log").find(data + "/sys-db.sqlite.bak is a symbolic link; set aside as " +
                                                       data + "/sys-db.sqlite.bak.not-own"),
              std::string::npos);
    const std::string db = data + "/sys-db.sqlite";
    EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
    EXPECT_EQ(query(db, "SELECT count(*) FROM connection_table"), "2");
    EXPECT_EQ(qm_test::permissionsOf(db), 0600u);
}

// What is not the user's own at a database's names is never opened. At the
// system database's own name the question says which file and what it is
// (restarting or reinstalling would not help) and, on consent, moves it aside;
// a journal, or the log database, is set aside and the start goes on.
TEST_F(StartupTest, FilesNotTheUsersOwnAtTheDatabasesNamesAreNamed)
{
    struct Case {
        const char* name;
        const char* kind;  // of qm_test::plantedKinds()
        bool asked;
    };
    const Case cases[] = {
        {"sys-db.sqlite", "symbolic link", true},
        {"sys-db.sqlite", "FIFO", true},
        {"sys-db.sqlite", "folder", true},
        {"sys-db.sqlite", "another user's file", true},
        {"sys-db.sqlite-journal", "symbolic link", false},
        {"sys-db.sqlite-journal", "FIFO", false},
        {"log-db.sqlite", "symbolic link", false},
        {"log-db.sqlite", "folder", false},
        {"log-db.sqlite-shm", "FIFO", false},
    };
    const std::string elsewhere = m_root.file("elsewhere.sqlite");
    for (const Case& c : cases) {
        const qm_test::PlantedKind* kind = nullptr;
        for (const qm_test::PlantedKind& k : qm_test::plantedKinds())
            if (std::string(k.name) == c.kind)
                kind = &k;
        ASSERT_NE(kind, nullptr) << c.kind;
        SCOPED_TRACE(std::string(c.kind) + " at " + c.name);
        if (kind->needs_root && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.kind << ": only root can give a file to another user\n";
            continue;
        }
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(log);
        std::filesystem::remove(elsewhere);
        writeOldFixture(22, "deu");
        std::filesystem::rename(data + "/sys-db.sqlite", elsewhere);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
        const std::string before = qm_test::readFile(elsewhere);
        if (std::string(c.name) != "sys-db.sqlite")
            writeOldFixture(22, "deu");
        const std::string planted = data + "/" + c.name;
        ASSERT_TRUE(kind->plant(planted, elsewhere));

        QProcessEnvironment env = environment();
        env.insert("QM_TEST_ANSWER", "1024");
        const ChildRun result = run("startup", env);
        ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
        EXPECT_EQ(result.values.value("ASKED"), c.asked ? "1" : "0");
        EXPECT_EQ(qm_test::readFile(elsewhere), before);
        EXPECT_EQ(qm_test::permissionsOf(elsewhere), 0600u);
        if (c.asked) {
            const std::string question = result.values.value("QUESTION_TEXT").toStdString();
            EXPECT_NE(question.find(planted + " is " + kind->said), std::string::npos) << question;
            EXPECT_NE(qm_test::typeAt(data + "/sys-db.sqlite.broken"), 0u) << "moved aside on consent";
            EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT count(*) FROM connection_table"), "0");
        } else {
            EXPECT_NE(qm_test::readFile(log + "/ui.log").find(planted + " is " + kind->said + "; set aside as " +
                                                               planted + ".not-own"),
                      std::string::npos);
            EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT count(*) FROM connection_table"), "2");
        }
    }
}

// A link at the log database's journal name that cannot be moved aside (a
// folder with content holds the name it would go to): the log database is
// not opened, the program's log says which file and why, no warning without
// a message is logged, and the start goes on.
TEST_F(StartupTest, LogDatabaseThatCannotBeReadiedSaysWhy)
{
    ::mkdir(data.c_str(), 0755);
    const std::string elsewhere = m_root.file("elsewhere.sqlite");
    ASSERT_TRUE(qm_test::writeFile(elsewhere, "not the client's"));
    const std::string wal = data + "/log-db.sqlite-wal";
    ASSERT_EQ(::symlink(elsewhere.c_str(), wal.c_str()), 0);
    ASSERT_EQ(::mkdir((wal + ".not-own").c_str(), 0700), 0);
    ASSERT_TRUE(qm_test::writeFile(wal + ".not-own/kept", "in the way"));

    const ChildRun result = run("startup");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(qm_test::readFile(elsewhere), "not the client's");
    EXPECT_EQ(qm_test::typeAt(wal), static_cast<mode_t>(S_IFLNK));
    const std::string ui_log = qm_test::readFile(log + "/ui.log");
    EXPECT_NE(ui_log.find("LogDB: not opened: " + wal + " is a symbolic link and cannot be set aside as " + wal +
                          ".not-own: "),
              std::string::npos)
        << ui_log;
    EXPECT_EQ(ui_log.find("LogDB: \n"), std::string::npos) << ui_log;
}

TEST_F(StartupTest, UnknownLanguageKeepsTheEnglishTexts)
{
    writeVersion20Fixture("xyz");
    const ChildRun result = run("startup");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("LANGUAGE"), "xyz");
    EXPECT_EQ(result.values.value("TRANSLATOR"), "0");
    EXPECT_EQ(result.values.value("MONTH_JAN"), "January");
}

TEST_F(StartupTest, BrokenDatabaseMovedAsideOnConsent)
{
    writeGarbageDatabase("this is not a database, just text long enough to be read as a header........");
    ASSERT_TRUE(qm_test::writeFile(data + "/sys-db.sqlite.broken", "an older broken copy"));
    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "1024");
    const ChildRun result = run("startup", env);
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("ASKED"), "1");
    EXPECT_EQ(result.values.value("QUESTION_TITLE"), "Quillmar File Manager");
    EXPECT_EQ(qm_test::readFile(data + "/sys-db.sqlite.broken").substr(0, 16), "this is not a da");
    EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT value FROM system_table WHERE key='release_version'"), "23");
}

TEST_F(StartupTest, BrokenDatabaseKeptWhenDeclined)
{
    const std::string garbage = "this is not a database, just text long enough to be read as a header........";
    writeGarbageDatabase(garbage);
    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "0");
    const ChildRun result = run("startup", env);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.values.value("ASKED"), "1");
    EXPECT_EQ(result.values.value("EARLY_EXIT"), "1");
    EXPECT_EQ(qm_test::readFile(data + "/sys-db.sqlite"), garbage);
    EXPECT_FALSE(exists("sys-db.sqlite.broken"));
}

TEST_F(StartupTest, BrokenDatabaseThatCannotBeMovedEndsTheRun)
{
    const std::string garbage = "this is not a database, just text long enough to be read as a header........";
    writeGarbageDatabase(garbage);
    // An older backup that cannot be removed: a folder holding an entry the
    // run's user may not delete.
    const std::string backup = data + "/sys-db.sqlite.broken";
    ASSERT_EQ(::mkdir(backup.c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((backup + "/fifo").c_str(), 0644), 0);
    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "1024");
    if (::geteuid() == 0) {
        // Root removes anything: the run goes as "nobody", who owns the
        // folders but not the backup.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        for (const std::string& path : {m_root.path(), data, data + "/sys-db.sqlite", m_root.file("ca-bundle.pem")})
            ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
        env.insert("QM_TEST_RUN_AS_UID", QString::number(nobody->pw_uid));
    } else {
        ASSERT_EQ(::chmod(backup.c_str(), 0555), 0);
    }
    const ChildRun result = run("startup", env);
    ::chmod(backup.c_str(), 0755);
    EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("ASKED"), "1");
    EXPECT_EQ(result.values.value("EARLY_EXIT"), "1");
    EXPECT_EQ(qm_test::readFile(data + "/sys-db.sqlite"), garbage);
    EXPECT_NE(qm_test::readFile(log + "/ui.log").find("Failed to backup broken data."), std::string::npos);
}

// A sound database that cannot be written now (a read-only file here; a
// full disk alike) is neither offered for setting aside nor touched: the
// run ends and says which file and why.
TEST_F(StartupTest, DatabaseThatCannotBeWrittenIsKeptAndNamed)
{
    ASSERT_EQ(run("startup").values.value("DONE"), "1");
    const std::string db = data + "/sys-db.sqlite";
    execSql(db, "INSERT INTO connection_table (id, hostname, domain_name, port, username)"
                " VALUES (7, 'kept', 'kept.example', 3362, 'carol');");
    QProcessEnvironment env = environment();
    env.insert("QM_TEST_ANSWER", "1024");  // were it asked, it would be set aside
    if (::geteuid() == 0) {
        // Root writes any file: the run goes as "nobody", who owns them all.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        for (const std::string& path : {m_root.path(), data, db, log, log + "/ui.log", data + "/certs.pem",
                                        data + "/log-db.sqlite", m_root.file("ca-bundle.pem")})
            ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
        env.insert("QM_TEST_RUN_AS_UID", QString::number(nobody->pw_uid));
    }
    ASSERT_EQ(::chmod(db.c_str(), 0400), 0);
    const ChildRun result = run("startup", env);
    ::chmod(db.c_str(), 0600);
    EXPECT_EQ(result.values.value("ASKED"), "0") << result.values.value("QUESTION_TEXT").toStdString();
    EXPECT_EQ(result.values.value("EARLY_EXIT"), "1") << result.error_output.toStdString();
    const QString failure = result.values.value("FAILURE");
    EXPECT_TRUE(failure.contains(QString::fromStdString(db)) && failure.contains("readonly")) << failure.toStdString();
    EXPECT_FALSE(exists("sys-db.sqlite.broken"));
    EXPECT_EQ(query(db, "SELECT username FROM connection_table WHERE id = 7"), "carol");
}

// An older database whose upgrade cannot be written (the disk takes no more
// once the copy is made) or read (another program holds it locked) is as
// sound as before: it is neither offered for setting aside nor touched, the
// run ends naming the file and why, and a start with the way clear upgrades
// it with its rows.
TEST_F(StartupTest, OlderDatabaseThatCannotBeUpgradedNowIsKeptAndNamed)
{
    struct Case {
        const char* name;
        const char* reason;  // SQLite's, in the message
        bool full_disk;      // else held locked by another program
    };
    // Past the size limit that stands for the full disk a write fails with
    // EFBIG, which SQLite tells as an input/output error (ENOSPC as "database
    // or disk is full"): both say nothing against the file.
    const Case cases[] = {
        {"disk full while upgrading", "disk I/O error", true},
        {"locked by another program", "database is locked", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(log);
        writeOldFixture(21, "deu");
        const std::string db = data + "/sys-db.sqlite";
        // Rows enough that the rebuilt table needs as much again on disk.
        execSql(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                    " INSERT INTO connection_table (domain_name, username, port, hostname)"
                    " SELECT 'host' || i || '.example', 'user', 3362, printf('%.200c', 'h') FROM n;");
        const std::string before = qm_test::readFile(db);
        QProcessEnvironment env = environment();
        env.insert("QM_TEST_ANSWER", "1024");  // were it asked, it would be set aside
        sqlite3* holder = nullptr;
        if (c.full_disk) {
            // The copy fits; the rebuilt table in it does not.
            env.insert("QM_TEST_FILE_SIZE_LIMIT", QString::number(before.size() + before.size() / 2 + 100));
        } else {
            ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const ChildRun result = run("startup", env);
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        EXPECT_EQ(result.values.value("ASKED"), "0") << result.values.value("QUESTION_TEXT").toStdString();
        EXPECT_EQ(result.values.value("EARLY_EXIT"), "1") << result.error_output.toStdString();
        const QString failure = result.values.value("FAILURE");
        EXPECT_TRUE(failure.contains(QString::fromStdString(db)) && failure.contains(c.reason))
            << failure.toStdString();
        EXPECT_FALSE(exists("sys-db.sqlite.broken"));
        EXPECT_TRUE(qm_test::readFile(db) == before) << "the live file is left as it was";

        const ChildRun again = run("startup");
        ASSERT_EQ(again.values.value("DONE"), "1") << again.error_output.toStdString();
        EXPECT_EQ(again.values.value("ASKED"), "0");
        EXPECT_EQ(query(db, "SELECT value FROM system_table WHERE key='release_version'"), "23");
        EXPECT_EQ(query(db, "SELECT count(*) FROM connection_table"), "3002");
        EXPECT_EQ(query(db, "SELECT username FROM connection_table WHERE id=4"), "bob");
    }
}

TEST_F(StartupTest, CrashPrintsFramesAndDiesBySegv)
{
#ifdef QM_TEST_SANITIZED
    GTEST_SKIP() << "the crash handler is not installed in sanitizer builds";
#else
    const ChildRun result = run("crash");
    EXPECT_EQ(result.status, QProcess::CrashExit);
    EXPECT_EQ(result.exit_code, SIGSEGV);
    EXPECT_TRUE(result.error_output.contains("crashing!!\n"));
    EXPECT_TRUE(result.error_output.contains(QRegExp("Frame 0:\n    Symbol name:    [^\n]*\n    PC address:     0x[0-9A-F]{8,}\n"
                                                     "    Stack address:  0x[0-9A-F]{8,}\n    Frame address:  0x[0-9A-F]{8,}\n\n")))
        << result.error_output.toStdString();
    EXPECT_TRUE(result.error_output.contains("Frame 1:"));
#endif
}

}  // namespace

#ifdef QM_STARTUP_GUI_CHILD
namespace {

// qMain with stand-in windows; waits until the login window is shown.
class RunningClient {
public:
    explicit RunningClient(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(QM_STARTUP_GUI_CHILD), QStringList());
    }
    ~RunningClient()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Reads standard output until `marker` shows or the process ends.
    bool waitFor(const QString& marker)
    {
        while (!m_output.contains(marker)) {
            if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
                return false;
            if (!m_process.waitForReadyRead(kChildMs) && m_process.state() != QProcess::NotRunning)
                return false;
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        }
        return true;
    }
    int quitAndWait()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kChildMs))
            return -1;
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    int wait()
    {
        if (!m_process.waitForFinished(kChildMs))
            return -1;
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    const QString& output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

// A job or a service runs without HOME: the program still starts, its
// folders below the home the password database names (never below "/").
// Runs as a user made for the test, whose home is a temporary folder.
TEST_F(StartupTest, WithoutHomeItStartsInThePasswordDatabasesHome)
{
    const std::string home = m_root.file("home");
    qm_test::TestUser user(home);
    if (!user.made())
        GTEST_SKIP() << "needs root and useradd to make a user to run as";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), user.uid(), user.gid()), 0);
    ASSERT_EQ(::chmod(m_root.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(ca_file.c_str(), 0644), 0);
    QProcessEnvironment env = environment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "QUILLMAR_DATA_DIR",
                             "QUILLMAR_LOG_DIR", "QM_REGISTRY_DIR"})
        env.remove(name);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home));
    env.insert("QM_TEST_RUN_AS_UID", QString::number(user.uid()));

    const ChildRun result = run("startup", env);
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_EQ(result.values.value("FAILURE"), "");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home + "/.local/share/quillmar-file-manager/sys-db.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home + "/.local/state/quillmar-file-manager/log/ui.log")));
}

// HOME or an XDG variable naming another user's folder that anyone may
// write: the program does not start, says which folder and whose it is, and
// reads and writes nothing there (a database planted there would be taken
// for the user's own).
TEST_F(StartupTest, AnotherUsersFoldersAreRefusedAndLeftAlone)
{
    qm_test::TestUser stranger;
    if (!stranger.made())
        GTEST_SKIP() << "needs root and useradd to make another user";
    const std::string theirs = m_root.file("theirs");
    const auto listing = [&theirs] {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(theirs)) {
            struct stat st;
            ::lstat(entry.path().c_str(), &st);
            entries.push_back(entry.path().string() + " " + std::to_string(st.st_size) + " " +
                              std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode));
        }
        return entries;
    };
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        SCOPED_TRACE(variable);
        std::filesystem::remove_all(theirs);
        // What they planted where each folder would be.
        for (const std::string planted : {"/.local/share/quillmar-file-manager", "/quillmar-file-manager",
                                          "/.config/quillmar/registry", "/quillmar/registry"}) {
            std::filesystem::create_directories(theirs + planted);
            ASSERT_TRUE(qm_test::writeFile(theirs + planted + "/sys-db.sqlite", "theirs"));
        }
        std::system(("chown -R " + stranger.name() + " '" + theirs + "' && chmod -R 777 '" + theirs + "'").c_str());
        const std::vector<std::string> before = listing();

        QProcessEnvironment env = environment();
        env.remove("QUILLMAR_DATA_DIR");
        env.remove("QUILLMAR_LOG_DIR");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_root.path() + "/xdg-config"));
        if (std::string(variable) == "HOME") {
            env.remove("XDG_DATA_HOME");
            env.remove("XDG_STATE_HOME");
            env.remove("XDG_CONFIG_HOME");
        }
        env.insert(variable, QString::fromStdString(theirs));
        const ChildRun result = run("startup", env);
        EXPECT_EQ(result.values.value("EARLY_EXIT"), "1") << result.error_output.toStdString();
        const QString failure = result.values.value("FAILURE");
        EXPECT_TRUE(failure.contains(QString::fromStdString(theirs + " ")) && failure.contains("belongs to another user") &&
                    failure.contains(QString::fromStdString(stranger.name())))
            << failure.toStdString();
        EXPECT_TRUE(result.error_output.contains(failure)) << result.error_output.toStdString();
        EXPECT_EQ(listing(), before) << "written in their folder";
    }
}

// A log that cannot be opened is not a silent one: the user is told once
// start-up is through, and the program runs.
TEST_F(StartupTest, ALogThatCannotBeOpenedIsToldAtStartUp)
{
    ASSERT_EQ(::mkdir(log.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(m_root.file("elsewhere").c_str(), (log + "/ui.log").c_str()), 0);
    ASSERT_EQ(::mkdir((log + "/ui.log.not-own").c_str(), 0700), 0);
    ASSERT_TRUE(qm_test::writeFile(log + "/ui.log.not-own/keep", "x"));
    const ChildRun result = run("startup");
    ASSERT_EQ(result.values.value("DONE"), "1") << result.error_output.toStdString();
    EXPECT_TRUE(result.values.value("WARNING").contains(QString::fromStdString(log + "/ui.log cannot be opened")))
        << result.values.value("WARNING").toStdString();
}

}  // namespace

TEST_F(StartupTest, SecondStartOnTheSameDataFolderEndsAtOnceAnotherFolderRuns)
{
    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    RunningClient first(env);
    ASSERT_TRUE(first.waitFor("LOGIN_SHOWN=1")) << first.output().toStdString();

    RunningClient second(env);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(second.output().contains("RESULT=0"));
    EXPECT_FALSE(second.output().contains("LOGIN_SHOWN")) << "the second start ends before the client manager";

    // Another data folder is another instance.
    QProcessEnvironment other = env;
    other.insert("QUILLMAR_DATA_DIR", QString::fromStdString(m_root.path() + "/other-data"));
    RunningClient third(other);
    EXPECT_TRUE(third.waitFor("LOGIN_SHOWN=1")) << third.output().toStdString();

    EXPECT_EQ(third.quitAndWait(), 0);
    EXPECT_EQ(first.quitAndWait(), 0);
    EXPECT_TRUE(first.output().contains("RESULT=0"));
    EXPECT_EQ(query(data + "/sys-db.sqlite", "SELECT value FROM system_table WHERE key='release_version'"), "23");
}
#endif
