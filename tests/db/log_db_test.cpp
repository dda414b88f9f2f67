/*
 * Exercises LogDB, the process-wide log store opened by initialize and closed by destroy, together
 * with LogReader and LogQuery, which search the same file through connections of their own. Each
 * fixture test gets a new SQLite file in a temporary folder. Helpers build general (MiscLog) and
 * transfer rows with a fixed user, address and times, and RawDb opens the file directly to read or
 * tamper with tables, triggers and settings behind LogDB's back. LogSearchTest seeds nine general
 * rows and three transfers with awkward keywords and large times, and its filter, paging,
 * cancellation and reader tests all share them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <iostream>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/db_test_util.h"
#include "log-db.h"
#include "log-query.h"
#include "log-reader.h"
#include "support/damaged_sqlite.h"
#include "support/planted_files.h"

namespace {

using dbtest::RawDb;
using dbtest::TempDir;

// Milliseconds since the epoch from the system clock. Tests take it before and after an insert to
// bracket the time the database stamps on the row.
uint64_t nowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Builds a general row for a fixed user and address. An empty s1 or s2 pushes nothing, so the
// defaults give a row with no arguments. Each non-empty one is pushed with true, and the tests
// read those back in s_arg.
MiscLog makeMisc(uint32_t type, const std::string& s1 = "", const std::string& s2 = "")
{
    MiscLog log;
    log.type = type;
    log.ip = "10.0.0.1";
    log.username = "alice";
    if (!s1.empty())
        log.pushArg(s1, true);
    if (!s2.empty())
        log.pushArg(s2, true);
    return log;
}

// Builds a transfer for a fixed user, address and location. start_time is end_time minus 1000, so
// the default end of 5000 gives a start of 4000. The size of 5000000000 does not fit in 32 bits,
// so reading it back checks that it is stored as a 64-bit value.
TransferLog makeTransfer(uint32_t type, const std::string& from, const std::string& to, uint64_t end_time = 5000)
{
    TransferLog log;
    log.type = type;
    log.username = "bob";
    log.ip = "10.0.0.2";
    log.geolocation = "Lab";
    log.file_name = "f.bin";
    log.path_from = from;
    log.path_to = to;
    log.start_time = end_time - 1000;
    log.end_time = end_time;
    log.elapsed_time = 1000;
    log.rtt = 3;
    log.avg_speed = 42;
    log.file_size = 5000000000ull;
    return log;
}

// Opens LogDB on a new file in its own temporary folder before each test and closes it after.
// LogDB is reached only through static calls, so the open database is shared process-wide state.
// The tests that run without a fixture rely on every fixture test ending with destroy.
class LogDBTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, LogDB::initialize(path())); }
    void TearDown() override { LogDB::destroy(); }

    std::string path() const { return m_dir.file("log-db.sqlite"); }

    // Runs a general-log search and returns its rows, passing the match count out through total
    // when asked. The status is checked with EXPECT rather than ASSERT, so a failed search is
    // recorded and the helper still returns whatever rows were filled.
    std::vector<MiscLog> searchMisc(const MiscLogFilter& filter, unsigned int* total = nullptr)
    {
        std::vector<MiscLog> rows;
        unsigned int count = 0;
        EXPECT_EQ(0, LogDB::searchLog(filter, rows, count));
        if (total)
            *total = count;
        return rows;
    }

    // Same as searchMisc for the transfer table, through the TransferLogFilter overload of
    // searchLog.
    std::vector<TransferLog> searchTransfers(const TransferLogFilter& filter, unsigned int* total = nullptr)
    {
        std::vector<TransferLog> rows;
        unsigned int count = 0;
        EXPECT_EQ(0, LogDB::searchLog(filter, rows, count));
        if (total)
            *total = count;
        return rows;
    }

    // Owns the temporary folder. path() names the database file inside it, so each test starts
    // with no file.
    TempDir m_dir;
};

// Checks that initialize creates the full schema in WAL mode with the default deletion settings.
// It then checks that a changed setting and a stored row survive a destroy and a second initialize
// on the same file.
TEST_F(LogDBTest, NewFileHasSchemaAndSettingsAndReopeningKeepsThem)
{
    {
        // A separate raw connection inside its own block, so it is closed before the settings are
        // changed and the file reopened.
        RawDb raw(path());
        EXPECT_EQ("wal", raw.value("PRAGMA journal_mode"));
        // Internal sqlite_ objects are left out. Ordering by name makes the list comparable with
        // the fixed expectation, which also pins that no other table, index or trigger exists.
        const auto objects = raw.rows("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
        const std::vector<std::vector<std::string>> expected = {
            {"table", "config_table"},
            {"trigger", "log_delete_trigger"},
            {"table", "log_table"},
            {"index", "log_table_time_index"},
            {"index", "log_table_type_index"},
            {"table", "report_table"},
            {"table", "transfer_table"},
            {"index", "transfer_table_end_time_index"},
            {"index", "transfer_table_start_time_index"},
            {"index", "transfer_table_type_index"},
        };
        EXPECT_EQ(expected, objects);
        const std::vector<std::vector<std::string>> settings = {
            {"log_del_cnt", "1000000"}, {"log_del_span", "2592000"}, {"use_log_del_cnt", "1"},
            {"use_log_del_span", "1"}, {"version", "0000"}};
        EXPECT_EQ(settings, raw.rows("SELECT key, value FROM config_table ORDER BY key"));
    }
    // The count is set to 7 and one row is inserted before reopening, so the value read afterwards
    // must come from the file and not from a default. One row is below 7, so nothing is trimmed
    // and total stays 1.
    ASSERT_EQ(0, LogDB::setLogDelCount(true, 7));
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_LOGIN)));
    LogDB::destroy();
    ASSERT_EQ(0, LogDB::initialize(path()));
    bool enabled = false;
    int count = 0;
    ASSERT_EQ(0, LogDB::getLogDelCount(enabled, count));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(7, count);
    unsigned int total = 0;
    searchMisc(MiscLogFilter(), &total);
    EXPECT_EQ(1u, total);
}

// Checks that insertLog ignores the caller's time and stamps its own, and that quote characters
// are stored exactly. Unused argument slots must read back as empty strings but be stored as SQL
// NULL.
TEST_F(LogDBTest, GeneralRowIsStampedAndReadBackWithFiveArgumentsOfEachKind)
{
    MiscLog bare = makeMisc(LOG_LOGIN);
    bare.time = 1;  // ignored: the database stamps the row
    // Both single and doubled quotes must come back character for character; a doubled quote must
    // not collapse to one.
    MiscLog quoted = makeMisc(LOG_RENAME, "/a/O'Brien's", "/b/it''s");
    // Pushed with false, the number lands in p_arg and reads back as its decimal text.
    quoted.pushArg(uint64_t(77), false);
    // before and after bracket both inserts, so the time stamped on the first row must fall
    // between them.
    const uint64_t before = nowMs();
    ASSERT_EQ(0, LogDB::insertLog(bare));
    ASSERT_EQ(0, LogDB::insertLog(quoted));
    const uint64_t after = nowMs();

    const std::vector<MiscLog> rows = searchMisc(MiscLogFilter());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(uint32_t(LOG_RENAME), rows[0].type);  // newest first
    // Read back, every row has exactly five slots of each kind, empty where nothing was pushed.
    EXPECT_EQ((std::vector<std::string>{"/a/O'Brien's", "/b/it''s", "", "", ""}), rows[0].s_arg);
    EXPECT_EQ((std::vector<std::string>{"77", "", "", "", ""}), rows[0].p_arg);
    EXPECT_EQ(std::vector<std::string>(5, ""), rows[1].s_arg);
    EXPECT_EQ(std::vector<std::string>(5, ""), rows[1].p_arg);
    EXPECT_EQ("alice", rows[1].username);
    EXPECT_EQ("10.0.0.1", rows[1].ip);
    EXPECT_GE(rows[1].time, before);
    EXPECT_LE(rows[1].time, after);

    // In the file itself the unused slots are NULL, not empty strings; RawDb shows NULL as the
    // text NULL. The query picks the row that was inserted with no arguments.
    RawDb raw(path());
    EXPECT_EQ((std::vector<std::string>(10, "NULL")),
              raw.rows("SELECT s1, s2, s3, s4, s5, p1, p2, p3, p4, p5 FROM log_table WHERE type = 1")[0]);
}

// Six pushed arguments exceed the five string slots, so insertLog returns -1 and writes nothing.
// total starts at 9, so reading 0 proves the search really overwrote it.
TEST_F(LogDBTest, TooManyArgumentsAreRefused)
{
    MiscLog log = makeMisc(LOG_REMOVE);
    for (int i = 0; i < 6; ++i)
        log.pushArg("x", true);
    EXPECT_EQ(-1, LogDB::insertLog(log));
    unsigned int total = 9;
    searchMisc(MiscLogFilter(), &total);
    EXPECT_EQ(0u, total);
}

// Checks that one insertTransferLog writes a transfer row plus a general row of the same type,
// linked to it. The general row's s_arg holds the source, the destination and the location, and
// its p_arg[0] holds the transfer row's rowid as text.
TEST_F(LogDBTest, TransferIsStoredWithItsLinkedGeneralRow)
{
    const uint64_t before = nowMs();
    ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_DOWNLOAD, "/srv/f.bin", "/home/u/f.bin")));

    const std::vector<TransferLog> transfers = searchTransfers(TransferLogFilter());
    ASSERT_EQ(1u, transfers.size());
    const TransferLog& t = transfers[0];
    EXPECT_EQ(uint32_t(LOG_DOWNLOAD), t.type);
    EXPECT_EQ("/srv/f.bin", t.path_from);
    EXPECT_EQ(5000000000ull, t.file_size);
    EXPECT_EQ(4000u, t.start_time);
    EXPECT_EQ(3u, t.rtt);
    // A field the builder never set comes back empty.
    EXPECT_EQ("", t.device_name);

    const std::vector<MiscLog> logs = searchMisc(MiscLogFilter());
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(uint32_t(LOG_DOWNLOAD), logs[0].type);
    EXPECT_EQ("bob", logs[0].username);
    EXPECT_EQ("10.0.0.2", logs[0].ip);
    EXPECT_EQ((std::vector<std::string>{"/srv/f.bin", "/home/u/f.bin", "Lab", "", ""}), logs[0].s_arg);
    EXPECT_GE(logs[0].time, before);
    RawDb raw(path());
    // This rowid is the link from the general row to its transfer; the concurrent test below
    // checks the same link for every transfer.
    EXPECT_EQ(raw.value("SELECT rowid FROM transfer_table"), logs[0].p_arg[0]);
}

// Two statements without a transaction could leave a transfer row that no
// general-log row points at, and the trim would never remove it.
TEST_F(LogDBTest, FailedGeneralRowTakesItsTransferRowWithIt)
{
    // A trigger added through the raw connection aborts every insert into log_table. The transfer
    // row written in the same call must therefore be undone when the general row fails.
    RawDb raw(path());
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON log_table BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(-1, LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, "/a", "/b")));
    std::vector<TransferLog> batch = {makeTransfer(LOG_UPLOAD, "/a", "/b"), makeTransfer(LOG_UPLOAD, "/c", "/d")};
    // The batch form must undo every transfer in the batch. The count of 0 covers both the single
    // call and the batch call.
    EXPECT_EQ(-1, LogDB::insertTransferLogs(batch));
    EXPECT_EQ("0", raw.value("SELECT count(*) FROM transfer_table"));

    // With the trigger gone, the same batch goes in whole: two transfer rows and two linked
    // general rows.
    raw.exec("DROP TRIGGER refuse;");
    EXPECT_EQ(0, LogDB::insertTransferLogs(batch));
    EXPECT_EQ("2", raw.value("SELECT count(*) FROM transfer_table"));
    EXPECT_EQ("2", raw.value("SELECT count(*) FROM log_table"));
}

// Each case empties the tables and inserts five rows, oldest first, two of them transfers; the
// count setting decides how many survive. With a count of 3, the oldest transfer and /2 are
// removed, together with that transfer's own row, leaving /5, /4 and /third and one transfer. In
// every other case all five rows and both transfers stay. Either way, /third is the third newest
// row and the newest transfer.
TEST_F(LogDBTest, TrimKeepsTheNewestRowsAndTheirTransfers)
{
    struct Case {
        const char* name;
        bool enabled;
        int count;
        size_t remaining;
        const char* stored_count;  // written into the file as text when set
    };
    // A count of 0 or less would have deleted every row, the new one too. A
    // stored count beyond int must not wrap to a small one (2^32 + 3 to 3).
    const Case cases[] = {{"keep 3", true, 3, 3, nullptr},
                          {"off", false, 3, 5, nullptr},
                          {"zero", true, 0, 5, nullptr},
                          {"negative", true, -4, 5, nullptr},
                          {"beyond int", true, 0, 5, "4294967299"},
                          {"text", true, 0, 3, " 3 rows"}};
    RawDb raw(path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // deleteLog empties the tables so each case starts from zero rows. The setting is written
        // before the raw update, so the update's value replaces the one setLogDelCount stored.
        ASSERT_EQ(0, LogDB::deleteLog());
        ASSERT_EQ(0, LogDB::setLogDelCount(c.enabled, c.count));
        if (c.stored_count)
            raw.exec(std::string("UPDATE config_table SET value = '") + c.stored_count + "' WHERE key = 'log_del_cnt'");
        ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, "/oldest", "/x")));
        ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/2")));
        ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_DOWNLOAD, "/third", "/x")));
        ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/4")));
        ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/5")));

        const std::vector<MiscLog> rows = searchMisc(MiscLogFilter());
        ASSERT_EQ(c.remaining, rows.size());
        EXPECT_EQ("/5", rows[0].s_arg[0]);
        EXPECT_EQ("/third", rows[2].s_arg[0]);
        const std::vector<TransferLog> transfers = searchTransfers(TransferLogFilter());
        // Three remaining rows keep only the /third transfer; five keep both.
        ASSERT_EQ(c.remaining == 3 ? 1u : 2u, transfers.size());
        EXPECT_EQ("/third", transfers[0].path_from);
    }
}

// Checks that the age setting is stored and read back exactly. It also checks that inserting a row
// removes nothing, even when another row is far older than a one-second span.
TEST_F(LogDBTest, SettingsAreStoredAndNothingIsDeletedByAge)
{
    ASSERT_EQ(0, LogDB::setLogDelSpan(true, 1));
    bool enabled = false;
    int seconds = 0;
    ASSERT_EQ(0, LogDB::getLogDelSpan(enabled, seconds));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(1, seconds);
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_LOGIN)));
    RawDb(path()).exec("UPDATE log_table SET time = 1000");  // far older than the span
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_LOGIN)));
    EXPECT_EQ(2u, searchMisc(MiscLogFilter()).size());

    // Turning the span off still stores the seconds given with it, so both disabled and 60 are
    // read back.
    ASSERT_EQ(0, LogDB::setLogDelSpan(false, 60));
    ASSERT_EQ(0, LogDB::getLogDelSpan(enabled, seconds));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(60, seconds);
}

// Adds fixed search data to every test: six general rows at rowids 1 to 6, then three transfers
// whose general rows take rowids 7 to 9, nine general rows in all. The raw update moves the six to
// 2000000000000 plus rowid times 1000 milliseconds, so they sit one second apart.
class LogSearchTest : public LogDBTest {
protected:
    void SetUp() override
    {
        LogDBTest::SetUp();
        // Rows by storage order; the keywords hold LIKE wildcards and a quote.
        const std::vector<std::vector<std::string>> misc = {
            {"1", "/reports/50% done"}, {"2", "/reports/500 files"}, {"5", "/a_b"},
            {"5", "/axb"},             {"3", "/REPORT/it's"},       {"4", "C:\\dir"}};
        // The first element of each pair is a numeric log type, turned into the row's type with
        // stoi.
        for (const auto& m : misc)
            ASSERT_EQ(0, LogDB::insertLog(makeMisc(static_cast<uint32_t>(std::stoi(m[0])), m[1])));
        RawDb raw(path());
        // Times from 2033 on do not fit a 32-bit number of milliseconds.
        raw.exec("UPDATE log_table SET time = 2000000000000 + rowid * 1000");

        // Transfer end times are one, two and three seconds past the base, so a date bound given
        // in seconds splits them at whole-second points, as it does the general rows.
        ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, "/up/50%", "/x", 2000000001000ull)));
        ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_DOWNLOAD, "/down/500", "/y", 2000000002000ull)));
        ASSERT_EQ(0, LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD_FAILED, "/up/a_b", "/z", 2000000003000ull)));
    }

    // The first string argument of each row, in result order. For the general row of a transfer
    // this is the source path, so both kinds of row compare in one list.
    static std::vector<std::string> firstArgs(const std::vector<MiscLog>& rows)
    {
        std::vector<std::string> args;
        for (const MiscLog& row : rows)
            args.push_back(row.s_arg[0]);
        return args;
    }
};

// Each case sets one or more filter fields and expects both the rows, as their first arguments
// newest first, and the total. The 64-bit case gives bounds in seconds that the search must
// compare as milliseconds. 2000000001 and 2000000004 are the times of rowids 1 and 4, and both
// bounds are strict, so only rowids 2 and 3 match, /a_b above /reports/500 files.
TEST_F(LogSearchTest, GeneralLogFilters)
{
    struct Case {
        const char* name;
        std::string keyword;
        int date_from;
        int date_to;
        std::vector<int> types;
        std::vector<std::string> expected;  // s1 of the rows, newest first
    };
    // In the first two cases a literal % keeps out /reports/500 files and a literal _ keeps out
    // /axb. The user name case matches every row of the given type, because the keyword is also
    // compared with the user name, ignoring case.
    const std::vector<Case> cases = {
        {"percent is literal", "50%", 0, 0, {}, {"/up/50%", "/reports/50% done"}},
        {"underscore is literal", "a_b", 0, 0, {LOG_MKDIR}, {"/a_b"}},
        {"case ignored", "report", 0, 0, {LOG_LOGIN, LOG_RENAME, LOG_COPY}, {"/REPORT/it's", "/reports/500 files", "/reports/50% done"}},
        {"quote", "it's", 0, 0, {}, {"/REPORT/it's"}},
        {"backslash", "C:\\dir", 0, 0, {}, {"C:\\dir"}},
        {"user name", "ALICE", 0, 0, {LOG_MKDIR}, {"/axb", "/a_b"}},
        {"strict 64-bit bounds", "", 2000000001, 2000000004, {}, {"/a_b", "/reports/500 files"}},
        {"types", "", 0, 0, {LOG_LOGIN, LOG_COPY}, {"/REPORT/it's", "/reports/50% done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiscLogFilter filter;
        filter.search_string = c.keyword;
        filter.date_from = c.date_from;
        filter.date_to = c.date_to;
        filter.log_type = c.types;
        unsigned int total = 0;
        const std::vector<MiscLog> rows = searchMisc(filter, &total);
        EXPECT_EQ(c.expected, firstArgs(rows));
        EXPECT_EQ(c.expected.size(), total);
    }
}

// The transfer filter handles % and _ literally in paths too. Its date bound applies strictly to
// end_time. 2000000001 seconds equals the first transfer's end, so that one drops, and the type
// list drops the failed upload, leaving only /down/500.
TEST_F(LogSearchTest, TransferLogFilters)
{
    TransferLogFilter filter;
    filter.search_string = "50%";
    std::vector<TransferLog> rows = searchTransfers(filter);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("/up/50%", rows[0].path_from);

    filter = TransferLogFilter();
    filter.search_string = "a_b";
    EXPECT_EQ(1u, searchTransfers(filter).size());

    filter = TransferLogFilter();
    filter.date_from = 2000000001;  // end_time must be strictly later
    filter.log_type = {LOG_UPLOAD, LOG_DOWNLOAD};
    rows = searchTransfers(filter);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("/down/500", rows[0].path_from);

    filter = TransferLogFilter();
    filter.search_string = "f.bin";  // the file name is not searched
    EXPECT_TRUE(searchTransfers(filter).empty());
}

// Every window of a small table, compared with the newest-first list: pages
// read from the old end must give the same rows in the same order.
TEST_F(LogSearchTest, PagesMatchTheNewestFirstOrderAtEveryWindow)
{
    // The unpaged newest-first list is the reference, and each window from offset to offset plus
    // limit is cut from it; a limit of 0 means every row from the offset on. For example, limit 4
    // at offset 7 gives the last two rows and offset 15 gives none. The total stays 9 in every
    // window because it counts matches, not the page.
    MiscLogFilter all;
    const std::vector<std::string> everything = firstArgs(searchMisc(all));
    ASSERT_EQ(9u, everything.size());
    for (size_t limit : {0, 1, 2, 4, 9, 12}) {
        for (size_t offset : {0, 1, 3, 4, 5, 7, 8, 9, 15}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " offset " + std::to_string(offset));
            MiscLogFilter page;
            page.limit = limit;
            page.offset = offset;
            unsigned int total = 0;
            const std::vector<std::string> got = firstArgs(searchMisc(page, &total));
            const size_t begin = std::min(offset, everything.size());
            const size_t end = limit == 0 ? everything.size() : std::min(everything.size(), offset + limit);
            EXPECT_EQ(std::vector<std::string>(everything.begin() + begin, everything.begin() + std::max(begin, end)), got);
            EXPECT_EQ(9u, total);
        }
    }
    // The three transfers, newest first, are /up/a_b, /down/500 and /up/50%, so limit 2 at offset
    // 2 yields only the last.
    TransferLogFilter last;
    last.limit = 2;
    last.offset = 2;
    const std::vector<TransferLog> rows = searchTransfers(last);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("/up/50%", rows[0].path_from);
}

// A filter whose count query fails when stepped.
struct FailingCountFilter {
    size_t limit = 0;
    size_t offset = 0;
    // The smallest 64-bit integer has no positive counterpart, so SQLite's abs raises an integer
    // overflow error when the statement is stepped, although it prepares without error. The other
    // two methods reuse a plain filter's queries, so only the count fails.
    std::string toCountSQL() const { return "SELECT abs(-9223372036854775807 - 1);"; }
    std::string toSearchSQL() const { return MiscLogFilter().toSearchSQL(); }
    std::string toOldestFirstSQL(size_t l, size_t o) const { return MiscLogFilter().toOldestFirstSQL(l, o); }
};

// Whatever the window, a failed count gives -1 and leaves the caller's total as it was. 12345 is
// just a starting value that any write would change.
TEST_F(LogSearchTest, FailedCountIsAFailureNotAStaleTotal)
{
    std::vector<MiscLog> rows;
    unsigned int total = 12345;
    FailingCountFilter filter;
    EXPECT_EQ(-1, LogDB::searchLog(filter, rows, total));
    EXPECT_EQ(12345u, total);
    filter.limit = 2;  // a full first page still needs the count
    EXPECT_EQ(-1, LogDB::searchLog(filter, rows, total));
    EXPECT_EQ(12345u, total);
}

// The reader's own connection gives what LogDB gives, for every filter of
// the table above, and sees rows stored after its first search.
TEST_F(LogSearchTest, ReaderGivesWhatLogDBGivesAndSeesNewRows)
{
    // A LogReader created while LogDB is open. Each keyword and offset pair runs through both with
    // limit 3, including a keyword with no matches, and the first arguments and totals must agree.
    LogReader reader;
    for (const char* keyword : {"", "50%", "report", "a_b", "no such"}) {
        for (size_t offset : {0, 1, 4}) {
            SCOPED_TRACE(std::string(keyword) + " offset " + std::to_string(offset));
            MiscLogFilter filter;
            filter.search_string = keyword;
            filter.limit = 3;
            filter.offset = offset;
            std::vector<MiscLog> expected, got;
            unsigned int expected_total = 0, got_total = 0;
            ASSERT_EQ(0, LogDB::searchLog(filter, expected, expected_total));
            ASSERT_EQ(0, reader.searchLog(filter, got, got_total));
            EXPECT_EQ(firstArgs(expected), firstArgs(got));
            EXPECT_EQ(expected_total, got_total);
        }
    }
    // Stored through LogDB after the reader has already searched; the reader's next search must
    // include it.
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/report-new")));
    MiscLogFilter filter;
    filter.search_string = "report-new";
    std::vector<MiscLog> rows;
    unsigned int total = 0;
    ASSERT_EQ(0, reader.searchLog(filter, rows, total));
    EXPECT_EQ(std::vector<std::string>{"/report-new"}, firstArgs(rows));
}

// A cancelled search fails and leaves no snapshot behind: the next search
// on the same connection sees the rows stored meanwhile.
TEST_F(LogSearchTest, CancelledReaderSearchFailsAndTheNextSeesNewRows)
{
    // Enough rows that the search runs past the first look at the flag.
    RawDb(path()).exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO log_table (type, time, s1) SELECT 5, 1, '/filler/' || i FROM n");
    // The recursive query adds 5001 filler rows, i from 0 to 5000, none containing report. A
    // cancel callback that always returns true makes the first search fail with -1 and leave 777
    // in total. After /report-late is stored, an uncancelled search finds it newest. Its total of
    // 4 counts it plus the three seeded rows whose first argument contains report in any case.
    LogReader reader;
    MiscLogFilter filter;
    filter.search_string = "report";
    std::vector<MiscLog> rows;
    unsigned int total = 777;
    EXPECT_EQ(-1, reader.searchLog(filter, rows, total, [] { return true; }));
    EXPECT_EQ(777u, total);

    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/report-late")));
    rows.clear();
    ASSERT_EQ(0, reader.searchLog(filter, rows, total, [] { return false; }));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("/report-late", rows[0].s_arg[0]);
    EXPECT_EQ(4u, total);
}

// A search cancelled while it reads its page, after the count: it fails and
// the caller's total stays as it was, as for any failure (a later page of a
// keyword search dropped for a newer keyword must not leave its count).
TEST_F(LogSearchTest, PageReadCancelledAfterTheCountLeavesTheTotal)
{
    // 20001 filler rows, i from 0 to 20000, make any page read long enough for the cancel check to
    // run during it.
    RawDb(path()).exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO log_table (type, time, s1) SELECT 5, 1, '/filler/' || i FROM n");
    // A read-only connection owned by the test, so cancelled can list exactly the statements that
    // LogQuery prepares on it.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    // Cancelled once a statement other than the count runs: the page's.
    bool page_started = false;
    // Walks every prepared statement on the connection and turns true once a running one lacks
    // COUNT( in its SQL, that is, once the page query has started. It stays true until reset, and
    // the count query, run before the page, does not trigger it.
    const auto cancelled = [&] {
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
            if (sqlite3_stmt_busy(stmt) && std::strstr(sqlite3_sql(stmt), "COUNT(") == nullptr)
                page_started = true;
        return page_started;
    };
    // "999" matches a few rows spread over the table: each page walks far.
    MiscLogFilter all;
    all.search_string = "999";
    std::vector<MiscLog> every;
    unsigned int matches = 0;
    // The uncancelled search over every match gives the reference count. More than 30 matches
    // leave room for both offsets.
    ASSERT_EQ(0, LogQuery(db).search(all, every, matches));
    ASSERT_GT(matches, 30u);
    for (size_t offset : {size_t(10), size_t(matches - 5)}) {  // read from the newest end, then from the oldest
        SCOPED_TRACE("offset " + std::to_string(offset));
        page_started = false;
        MiscLogFilter filter;
        filter.search_string = "999";
        filter.limit = 10;
        filter.offset = offset;
        std::vector<MiscLog> rows;
        unsigned int total = 777;
        // Cancelled as soon as the page query runs, so the count has already finished; the failure
        // must still leave 777 in total.
        EXPECT_EQ(-1, LogQuery(db, cancelled).search(filter, rows, total));
        EXPECT_TRUE(page_started) << "the search never reached its page";
        EXPECT_EQ(777u, total);
        // Not cancelled, the same search gives its page and its count.
        rows.clear();
        // The same filter on the same connection without a callback returns its page and the full
        // match count.
        EXPECT_EQ(0, LogQuery(db).search(filter, rows, total));
        EXPECT_EQ(matches, total);
        EXPECT_FALSE(rows.empty());
    }
    sqlite3_close(db);
}

// The reader follows LogDB: closed there, its searches fail; opened again
// on another file, the next search reads that file.
TEST_F(LogDBTest, ReaderFollowsLogDBClosedAndOpenedOnAnotherFile)
{
    // One row in the first file, so the reader's total of 1 ties its result to that file.
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/first-file")));
    LogReader reader;
    MiscLogFilter filter;
    std::vector<MiscLog> rows;
    unsigned int total = 0;
    ASSERT_EQ(0, reader.searchLog(filter, rows, total));
    EXPECT_EQ(1u, total);

    // After destroy, the reader's search must fail rather than keep reading the closed file.
    LogDB::destroy();
    EXPECT_EQ(-1, reader.searchLog(filter, rows, total));

    // A different file in the same folder. Its two rows, newest /other-b, show that the reader now
    // reads this file and not the first.
    ASSERT_EQ(0, LogDB::initialize(m_dir.file("other.sqlite")));
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/other-a")));
    ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_MKDIR, "/other-b")));
    rows.clear();
    ASSERT_EQ(0, reader.searchLog(filter, rows, total));
    EXPECT_EQ(2u, total);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("/other-b", rows[0].s_arg[0]);
}

// No fixture here: LogDB has not been opened in this test and every earlier fixture test closed
// it. Each call, reads and settings included, must return -1.
TEST(LogDBClosedTest, OperationsFailWhileClosed)
{
    std::vector<MiscLog> rows;
    unsigned int total = 0;
    bool enabled;
    int count;
    EXPECT_EQ(-1, LogDB::insertLog(makeMisc(LOG_LOGIN)));
    EXPECT_EQ(-1, LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, "/a", "/b")));
    EXPECT_EQ(-1, LogDB::searchLog(MiscLogFilter(), rows, total));
    EXPECT_EQ(-1, LogDB::getLogDelCount(enabled, count));
    EXPECT_EQ(-1, LogDB::setLogDelCount(true, 1));
    EXPECT_EQ(-1, LogDB::deleteLog());
    EXPECT_EQ(-1, LogDB::insertReportLog(ReportLog()));
}

// A damaged log file is reported and the client carries on: every operation
// answers (a failure, or what the readable part holds), none crashes or
// hangs, and a failed open leaves the database closed.
TEST(LogDBDamagedTest, DamagedFilesAreReportedAndEveryOperationAnswers)
{
    // For each kind of damage the helper knows, a file with 400 general rows and 400 transfers is
    // built, closed, damaged in log_table's username column, and reopened. Every operation is then
    // called once; the brace list evaluates them in order, inserts before searches. Each result
    // may be 0 or -1 and nothing else, and if initialize failed every result must be -1.
    for (const qm_test::SqliteDamageCase& c : qm_test::allSqliteDamages()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("log-db.sqlite");
        ASSERT_EQ(0, LogDB::initialize(path));
        std::vector<TransferLog> transfers;
        for (int i = 0; i < 400; ++i) {
            ASSERT_EQ(0, LogDB::insertLog(makeMisc(LOG_LOGIN, "item " + std::to_string(i))));
            transfers.push_back(makeTransfer(LOG_UPLOAD, "/a/" + std::to_string(i), "/b"));
        }
        // The transfers go in as one batch, which adds 400 more general rows.
        ASSERT_EQ(0, LogDB::insertTransferLogs(transfers));
        LogDB::destroy();
        qm_test::damageSqliteFile(path, c.damage, "log_table", "username");

        const int opened = LogDB::initialize(path);
        std::vector<MiscLog> misc;
        std::vector<TransferLog> rows;
        unsigned int total = 0;
        bool enabled = false;
        int count = 0;
        const int results[] = {
            LogDB::insertLog(makeMisc(LOG_LOGIN, "after")),
            LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, "/c", "/d")),
            LogDB::searchLog(MiscLogFilter(), misc, total),
            LogDB::searchLog(TransferLogFilter(), rows, total),
            LogDB::getLogDelCount(enabled, count),
            LogDB::setLogDelCount(true, 10),
            LogDB::deleteLog(),
            LogDB::insertReportLog(ReportLog()),
        };
        for (int r : results) {
            EXPECT_LE(r, 0);
            if (opened != 0) {
                EXPECT_EQ(-1, r) << "a database that did not open answers every call with a failure";
            }
        }
        // Closed at the end of each case so that the next case's initialize opens its own new
        // file.
        LogDB::destroy();
    }
}

// Whatever another user left at the log's names while its folder was open to
// them is set aside unopened, and a new log, the user's alone, is begun: the
// file a link leads to keeps its content and its mode.
TEST(LogDBStrangersTest, WhatIsNotTheUsersOwnAtTheLogsNamesIsSetAside)
{
    // The database name and each of its -journal, -wal and -shm companions receive each planted
    // kind in turn; kinds that need another owner are skipped unless running as root. After
    // initialize, an insert and destroy, the file the plant leads to keeps its text and mode 0600.
    // The planted object must sit at its name plus .not-own with its file type unchanged, and the
    // database name must hold a regular file of mode 0600.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        for (const qm_test::PlantedKind& kind : qm_test::plantedKinds()) {
            SCOPED_TRACE(std::string(kind.name) + " at log-db.sqlite" + suffix);
            if (kind.needs_root && ::geteuid() != 0) {
                std::cout << "[ SKIPPED  ] " << kind.name << ": only root can give a file to another user\n";
                continue;
            }
            TempDir dir;
            const std::string path = dir.file("log-db.sqlite");
            const std::string victim = dir.file("elsewhere.txt");
            ASSERT_TRUE(qm_test::writeFile(victim, "a file of the user's own, elsewhere"));
            ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
            const std::string planted = path + suffix;
            ASSERT_TRUE(kind.plant(planted, victim));
            // File type of what was planted, taken before initialize, to compare with what ends up
            // at the .not-own name.
            const mode_t planted_type = qm_test::typeAt(planted);

            ASSERT_EQ(0, LogDB::initialize(path));
            EXPECT_EQ(0, LogDB::insertLog(makeMisc(LOG_LOGIN, "after")));
            LogDB::destroy();
            EXPECT_EQ("a file of the user's own, elsewhere", qm_test::readFile(victim));
            EXPECT_EQ(0600u, qm_test::permissionsOf(victim));
            EXPECT_EQ(planted_type, qm_test::typeAt(planted + ".not-own"));
            EXPECT_EQ(static_cast<mode_t>(S_IFREG), qm_test::typeAt(path));
            EXPECT_EQ(0600u, qm_test::permissionsOf(path));
        }
    }
}

// Four writer threads each store 150 general rows and 150 transfers while two readers page the
// MKDIR and UPLOAD rows until every writer is done. Failures are counted in an atomic and checked
// once every thread has joined.
TEST_F(LogDBTest, ConcurrentWritersAndReaders)
{
    const int kWriters = 4;
    const int kPerWriter = 150;
    std::atomic<int> writers_left(kWriters);
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([w, &writers_left, &failures] {
            for (int i = 0; i < kPerWriter; ++i) {
                const std::string tag = "/w" + std::to_string(w) + "/" + std::to_string(i);
                if (LogDB::insertLog(makeMisc(LOG_MKDIR, tag)) != 0)
                    ++failures;
                if (LogDB::insertTransferLog(makeTransfer(LOG_UPLOAD, tag, "/dst")) != 0)
                    ++failures;
            }
            // Decremented after a writer's last insert; the readers loop until it reaches zero.
            --writers_left;
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([r, &writers_left, &failures] {
            // Every page a reader sees must agree with its own total.
            do {
                MiscLogFilter filter;
                filter.limit = 50;
                filter.log_type = {r == 0 ? LOG_MKDIR : LOG_UPLOAD};
                std::vector<MiscLog> rows;
                unsigned int total = 0;
                // A page of at most 50 must hold exactly min(50, total) rows, so the count and the
                // page must agree even while writers add rows between them.
                if (LogDB::searchLog(filter, rows, total) != 0 || rows.size() != std::min<size_t>(50, total))
                    ++failures;
            } while (writers_left.load() > 0);
        });
    }
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(0, failures.load());
    RawDb raw(path());
    // 2 * 4 * 150 = 1200 general rows, one per misc insert and one per transfer, and 4 * 150 = 600
    // transfer rows.
    EXPECT_EQ(std::to_string(2 * kWriters * kPerWriter), raw.value("SELECT count(*) FROM log_table"));
    EXPECT_EQ(std::to_string(kWriters * kPerWriter), raw.value("SELECT count(*) FROM transfer_table"));
    // Every transfer row is named by exactly one general-log row.
    EXPECT_EQ("0", raw.value("SELECT count(*) FROM transfer_table t WHERE (SELECT count(*) FROM log_table l "
                             "WHERE l.type = 6 AND l.p1 = t.rowid) != 1"));
}

}  // namespace
