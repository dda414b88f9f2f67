#include "log.h"
#include "log-hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/descriptor_exhaustion.h"
#include "support/temp_dir.h"
#include "ustring/ustring.h"

namespace {

const char kComponent[] = "log_test";
const size_t kPrefixChars = 16; // "Jan 02 03:04:05 "

// True when text starts with a time prefix such as "Jan 02 03:04:05 ".
bool has_time_prefix(const std::string& text)
{
    static const char shape[] = "Aaa 99 99:99:99 "; // A upper, a lower, 9 digit
    if (text.size() < kPrefixChars)
        return false;
    for (size_t i = 0; i < kPrefixChars; ++i) {
        const char c = text[i];
        const bool ok = shape[i] == 'A' ? (c >= 'A' && c <= 'Z')
                        : shape[i] == 'a' ? (c >= 'a' && c <= 'z')
                        : shape[i] == '9' ? (c >= '0' && c <= '9')
                                          : c == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

using qm_test::readFile;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class LoggerFile : public testing::Test {
protected:
    // The folder outlives TearDown: the logger lets go of its file first.
    void TearDown() override { Logger::Destroy(); }
    void write_levels(const std::string& text) const { std::ofstream(level_path) << text; }
    std::string rotated(int i) const { return log_path + "_" + std::to_string(i); }

    // One message of exactly `chars` wide characters, time prefix included.
    static void log_sized(size_t chars, const std::string& head = "")
    {
        std::wstring body(chars - kPrefixChars - head.size() - 1, L'x');
        Logger::tLogMsg(Logger::L_ERR, kComponent, L"%s%ls\n", head, body.c_str());
    }
    static void log_text(const char* text) { Logger::tLogMsg(Logger::L_ERR, kComponent, L"%s", text); }

    qm_test::TempDir tmp{"log_test"};
    std::string dir = tmp.path();
    std::string log_path = dir + "/ui.log";
    std::string level_path = dir + "/quillmarfilemanager.debug";
};

TEST_F(LoggerFile, LevelsComeFromTheMarkerFile)
{
    write_levels("default_component=7\n"
                 "channel_debug=7\n"
                 "quiet=-1\n"
                 "garbage=abc\n"
                 "partial=6xyz\n"
                 "huge=99999999999\n");
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, level_path, 50), 0);
    struct Case {
        const char* component;
        Logger::Level level;
        bool logged;
    } cases[] = {
        {"unlisted", Logger::L_WARNING, true},
        {"unlisted", Logger::L_NOTICE, false}, // default_component is not a fallback
        {"default_component", Logger::L_DEBUG, true},
        {"channel_debug", Logger::L_DEBUG, true},
        {"Channel_debug", Logger::L_NOTICE, false}, // names are case-sensitive
        {"quiet", Logger::L_EMERG, false},
        {"garbage", Logger::L_EMERG, true},
        {"garbage", Logger::L_ALERT, false},
        {"partial", Logger::L_INFO, true},
        {"partial", Logger::L_DEBUG, false},
        {"huge", Logger::L_DEBUG, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Logger::IsNeedToLog(c.level, c.component), c.logged) << c.component << " " << c.level;
        EXPECT_EQ(Logger::IsNeedToLog(c.level, std::string(c.component)), c.logged);
    }

    Logger::tLogMsg(Logger::L_DEBUG, "quiet", L"[DEBUG] dropped\n");
    Logger::tLogMsg(Logger::L_DEBUG, "channel_debug", L"[DEBUG] kept\n");
    EXPECT_EQ(readFile(log_path).find("dropped"), std::string::npos);
    EXPECT_NE(readFile(log_path).find("kept"), std::string::npos);

    // An invalid marker file contributes nothing; earlier entries are kept.
    write_levels("fresh=7\nnot valid\n");
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, level_path, 50), 0);
    EXPECT_FALSE(Logger::IsNeedToLog(Logger::L_NOTICE, "fresh"));
    EXPECT_TRUE(Logger::IsNeedToLog(Logger::L_WARNING, "fresh"));
    EXPECT_TRUE(Logger::IsNeedToLog(Logger::L_DEBUG, "channel_debug"));
}

TEST_F(LoggerFile, AllComponentsSetsEveryComponentTheFileDoesNotName)
{
    write_levels("all_components=7\nquiet=-1\n");
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, level_path, 50), 0);
    EXPECT_TRUE(Logger::IsNeedToLog(Logger::L_DEBUG, "unlisted"));
    EXPECT_TRUE(Logger::IsNeedToLog(Logger::L_DEBUG, "default_component"));
    EXPECT_FALSE(Logger::IsNeedToLog(Logger::L_EMERG, "quiet"));
    // Entries outlive a later Initialize that does not name them: the
    // default again for the tests after this one.
    write_levels("all_components=4\nquiet=4\n");
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, level_path, 50), 0);
    EXPECT_FALSE(Logger::IsNeedToLog(Logger::L_NOTICE, "unlisted"));
}

TEST_F(LoggerFile, LineHasTimePrefixAndWindowsStyleFormats)
{
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    const char* const narrow = "narrow h\xC3\xA9";
    const std::string std_text("std");
    const ustring utf8("u\xE2\x82\xAC");
    const long long big = static_cast<long long>(1) << 40;
    const wchar_t* const format = L"[ERROR] log_test(%d): %s|%s|%s|%s|%ls|%I64d|%c|%5.2f|%%s\n";
    // One line: compilers disagree on the line of a call over several.
    const int line = __LINE__ + 1;
    QM_LOG(Logger::L_ERR, kComponent, format, narrow, std_text, utf8, u"\U0001F600", L"wide", big, 'x', 3.14159);
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] log_test(%d): below the threshold\n");

    const std::string text = readFile(log_path);
    ASSERT_GE(text.size(), kPrefixChars);
    EXPECT_TRUE(has_time_prefix(text)) << text;
    EXPECT_EQ(text.substr(kPrefixChars), "[ERROR] log_test(" + std::to_string(line) +
                                             "): narrow h\xC3\xA9|std|u\xE2\x82\xAC|\xF0\x9F\x98\x80|wide|"
                                             "1099511627776|x| 3.14|%s\n");
}

// Text quoted into a message (a member name a stranger sent) never starts a
// line of the log, and never makes one longer than a few kilobytes: each
// line is one the writer began, with its time prefix.
TEST_F(LoggerFile, QuotedTextIsEscapedAndCut)
{
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    const std::string forged = "a\nMay 01 00:00:00 [ERROR] core(1): forged\r\x1b[2J\x7f\xc2\x85\xe2\x80\xa8z";
    const std::string huge(65000, 'n');
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] log_test(%d): name %s\n", forged);
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] log_test(%d): name %s|%s\n", huge, std::u16string(5000, u'w').c_str());
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] log_test(%d): %s ends without a line feed", "\n");

    const std::string text = readFile(log_path);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << text;
    for (const std::string& line : lines) {
        EXPECT_TRUE(has_time_prefix(line)) << line;
        EXPECT_LT(line.size(), 9000u);
    }
    EXPECT_NE(lines[0].find("name a\\nMay 01 00:00:00 [ERROR] core(1): forged\\r\\x1b[2J\\x7f\\x85\\u2028z"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("name " + std::string(4096, 'n') + "...(cut, 65000 bytes)|" + std::string(4096, 'w') +
                            "...(cut, 5000 units)"),
              std::string::npos);
    EXPECT_NE(lines[2].find("): \\n ends without a line feed"), std::string::npos) << lines[2];
}

// A quoted text is cut after its escapes are made, to 4,096 bytes of UTF-8:
// 65,000 control bytes make a line of a few kilobytes, and neither a
// character nor an escape is cut in two.
TEST_F(LoggerFile, QuotedTextIsCutAfterItsEscapesAtAWholeCharacter)
{
    struct Row {
        const char* name;
        std::string text;
        std::string shown;  // what the line holds between "<" and ">"
    };
    std::string escapes;
    for (int i = 0; i < 1024; ++i)
        escapes += "\\x01";
    const std::vector<Row> rows = {
        {"control bytes", std::string(65000, '\x01'), escapes + "...(cut, 65000 bytes)"},
        {"a character across the bound", std::string(4095, 'a') + "\xc3\xa9" + "bbb",
         std::string(4095, 'a') + "...(cut, 4100 bytes)"},
        {"an escape across the bound", std::string(4094, 'a') + "\x1b" + "bbb",
         std::string(4094, 'a') + "...(cut, 4098 bytes)"},
        {"a text that just fits", std::string(4094, 'a') + "\xc3\xa9", std::string(4094, 'a') + "\xc3\xa9"},
    };
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    for (const Row& row : rows)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] log_test(%d): <%s>\n", row.text);
    Logger::Destroy();
    std::istringstream in(readFile(log_path));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        const size_t open = line.find('<');
        ASSERT_NE(std::string::npos, open);
        EXPECT_EQ(row.shown + ">", line.substr(open + 1));
    }
}

TEST_F(LoggerFile, RotatesAfterTheMessageThatPassesTheLimit)
{
    // Text from an earlier run does not count towards the limit.
    std::ofstream(log_path) << std::string(2 * 1048576, 'o') << "\n";
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);

    log_text("a\n");
    log_sized(1048576 - (kPrefixChars + 2)); // exactly at the limit: no rotation yet
    EXPECT_FALSE(exists(rotated(0)));

    log_text("last of the old file\n");
    ASSERT_TRUE(exists(rotated(0)));
    const std::string old_file = readFile(rotated(0));
    EXPECT_EQ(old_file.compare(0, 3, "ooo"), 0);
    EXPECT_EQ(old_file.substr(old_file.size() - 21), "last of the old file\n");
    EXPECT_EQ(readFile(log_path), "");

    log_text("first of the new file\n");
    EXPECT_EQ(readFile(log_path).substr(kPrefixChars), "first of the new file\n");
}

// The log names servers, users and files: whatever the umask, the file is
// made its owner's alone at start-up and again by each rotation.
TEST_F(LoggerFile, FilesItMakesAreTheOwnersAlone)
{
    struct UmaskFor {
        explicit UmaskFor(mode_t mask) : old(::umask(mask)) {}
        ~UmaskFor() { ::umask(old); }
        mode_t old;
    } widely_readable(022);
    auto mode = [](const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    log_text("made at start-up\n");
    EXPECT_EQ(0600, mode(log_path));

    log_sized(1048577);
    ASSERT_TRUE(exists(rotated(0)));
    log_text("made after start-up, by the rotation\n");
    EXPECT_EQ(0600, mode(log_path));
}

// Whatever is in the log's place and is not a regular file of the user's
// own with one name is set aside and a new file made: a name another user
// linked to a file of theirs would let them read the log, and a symbolic
// link would send it wherever its maker chose.
TEST_F(LoggerFile, WritesThroughNothingPlantedAtItsPath)
{
    struct Row {
        const char* name;
        bool needs_root;
        // Plants at log_path; returns the file that must stay "theirs\n".
        std::function<std::string()> plant;
    };
    const std::string log = log_path;
    const std::string target = dir + "/someone-elses";
    const auto theirs = [](const std::string& path) { std::ofstream(path) << "theirs\n"; };
    const std::vector<Row> rows = {
        {"hard link", false,
         [&] {
             theirs(target);
             EXPECT_EQ(0, ::link(target.c_str(), log.c_str()));
             return target;
         }},
        {"symbolic link", false,
         [&] {
             theirs(target);
             EXPECT_EQ(0, ::symlink(target.c_str(), log.c_str()));
             return target;
         }},
        {"another user's file", true,
         [&] {
             theirs(log);
             EXPECT_EQ(0, ::chown(log.c_str(), 65534, 65534));
             return log + ".not-own";
         }},
        {"FIFO", false,
         [&] {
             EXPECT_EQ(0, ::mkfifo(log.c_str(), 0600));
             return std::string();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && ::geteuid() != 0) {
            std::printf("SKIP   : %s needs root to own a file as another user\n", row.name);
            continue;
        }
        const std::string kept = row.plant();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "the open waited";
        log_text("secret for the user alone\n");
        Logger::Destroy();
        if (!kept.empty()) {
            EXPECT_EQ("theirs\n", readFile(kept)) << "written through";
        }
        struct stat st{};
        ASSERT_EQ(0, ::lstat(log_path.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(1u, st.st_nlink);
        EXPECT_EQ(::geteuid(), st.st_uid);
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_NE(std::string::npos, readFile(log_path).find("secret for the user alone"));
        EXPECT_TRUE(exists(log_path + ".not-own")) << "what was there is kept aside";
        ::unlink(log_path.c_str());
        ::unlink((log_path + ".not-own").c_str());
        ::unlink(target.c_str());
    }
}

// A step's held lines reach the file when the hold ends, in order, unless
// dropped; an inner hold ends into the outer one; past the bound they are
// counted in one line.
TEST_F(LoggerFile, AHoldWritesItsLinesAtItsEndUnlessDropped)
{
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50));
    {
        LogLineHold hold;
        log_text("first\n");
        {
            LogLineHold inner;
            log_text("second\n");
        }
        EXPECT_EQ("", readFile(log_path)) << "written before the hold ended";
    }
    const std::string kept = readFile(log_path);
    EXPECT_NE(std::string::npos, kept.find("first\n"));
    EXPECT_LT(kept.find("first\n"), kept.find("second\n"));
    {
        LogLineHold hold;
        {
            LogLineHold inner;
            log_text("a stranger's\n");
        }
        hold.drop();
    }
    {
        LogLineHold hold;
        for (size_t i = 0; i < LogLineHold::kMaxHeldLines + 5; ++i)
            log_text("many\n");
    }
    Logger::Destroy();
    const std::string text = readFile(log_path);
    EXPECT_EQ(std::string::npos, text.find("a stranger's")) << "a dropped line was written";
    size_t many = 0;
    for (size_t at = text.find("many\n"); at != std::string::npos; at = text.find("many\n", at + 1))
        ++many;
    EXPECT_EQ(LogLineHold::kMaxHeldLines, many);
    EXPECT_NE(std::string::npos, text.find("5 more line(s) of one step not kept")) << text.substr(text.size() - 300);
}

TEST_F(LoggerFile, KeepsFortyNineOlderFiles)
{
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    for (int i = 0; i < 60; ++i)
        log_sized(1048577, "msg " + std::to_string(i) + " ");

    EXPECT_TRUE(exists(log_path));
    for (int i = 0; i <= 48; ++i)
        EXPECT_TRUE(exists(rotated(i))) << i;
    EXPECT_FALSE(exists(rotated(49)));
    // ui.log_0 is the newest.
    EXPECT_EQ(readFile(rotated(0)).compare(kPrefixChars, 7, "msg 59 "), 0);
    EXPECT_EQ(readFile(rotated(48)).compare(kPrefixChars, 7, "msg 11 "), 0);
}

// A rotation that cannot be made leaves the file at its limit: what comes
// after is not written (only counted) until a later try succeeds, once the
// lines not taken would have filled a file. The user is told once.
TEST_F(LoggerFile, FailedRotationStopsTheFileAtItsLimitAndReportsOnce)
{
    // A non-empty folder where ui.log_0 should go: neither removed nor replaced.
    ASSERT_EQ(mkdir(rotated(0).c_str(), 0700), 0);
    std::ofstream(rotated(0) + "/keep") << "x";
    testing::internal::CaptureStderr();
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 1), 0);
    const std::string told_at_start = Logger::FileTrouble();
    log_sized(1048577, "first ");
    log_sized(1048577, "second ");
    log_text("after the failures\n");
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(told_at_start.find(rotated(0)), std::string::npos) << "told before the first rotation: " << told_at_start;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(log_path + " cannot be rotated"), std::string::npos) << err;
    EXPECT_EQ(Logger::FileTrouble(), told_at_start);
    const std::string text = readFile(log_path);
    EXPECT_NE(text.find("first "), std::string::npos);
    EXPECT_EQ(text.find("second "), std::string::npos) << "written past the limit";
    EXPECT_EQ(text.find("after the failures"), std::string::npos) << "written past the limit";
    EXPECT_LE(text.size(), 1048577u + 16);

    // Once the way is clear, the next try rotates, and the new file says
    // how many lines the old one did not take.
    std::system(("rm -rf '" + rotated(0) + "'").c_str());
    log_sized(1048560, "third ");
    EXPECT_TRUE(readFile(rotated(0)) == text) << "the old file is not the first rotated one";
    const std::string fresh = readFile(log_path);
    EXPECT_NE(fresh.find("2 line(s) not written while the log could not be rotated\n"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("third "), std::string::npos);
    EXPECT_EQ(Logger::FileTrouble(), "");
}

TEST_F(LoggerFile, FailedReopenKeepsTheFileUnderItsName)
{
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 2), 0);
    testing::internal::CaptureStderr();
    {
        // Renames still work, but the new file cannot be opened.
        DescriptorExhaustion no_descriptors;
        if (!no_descriptors.limited()) {
            testing::internal::GetCapturedStderr();
            GTEST_SKIP() << "cannot lower the descriptor limit";
        }
        log_sized(1048577, "first ");
        log_sized(1048577, "second ");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("reopen"), std::string::npos) << err;
    EXPECT_NE(Logger::FileTrouble().find("reopen"), std::string::npos);

    // The first message is in ui.log; no rotated file took it away.
    const std::string text = readFile(log_path);
    EXPECT_NE(text.find("first "), std::string::npos);
    EXPECT_EQ(text.find("second "), std::string::npos) << "written past the limit";
    EXPECT_FALSE(exists(rotated(0)));
    EXPECT_FALSE(exists(rotated(1)));

    // The next try comes once the lines not taken would have filled a file.
    log_sized(1048000, "not taken ");
    log_sized(1000, "third ");
    EXPECT_TRUE(readFile(rotated(0)) == text) << "the old file is not the first rotated one";
    const std::string fresh = readFile(log_path);
    EXPECT_NE(fresh.find("2 line(s) not written"), std::string::npos) << fresh.substr(0, 200);
    EXPECT_NE(fresh.find("third "), std::string::npos);
}

// In a folder everyone may write (sticky, as /tmp), a name another user put
// at ui.log_0 can be neither replaced nor moved: every rotation fails. The
// log stays at its limit however much comes, the user is told at start-up,
// and the older files are not shifted away by the tries. Runs as a user
// without rights of its own (root may move anything).
TEST_F(LoggerFile, AnotherUsersLinkAtTheFirstRotatedNameKeepsTheLogBounded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the logger as a second user";
    const uid_t writer = 54000 + static_cast<uid_t>(::getpid() % 1000);
    const std::string shared = dir + "/shared";
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
    const std::string log = shared + "/ui.log";
    const std::string victim = dir + "/victim";
    std::ofstream(victim) << "theirs\n";
    ASSERT_EQ(0, ::symlink(victim.c_str(), (log + "_0").c_str())); // root's link: another user's
    const std::string older = log + "_1";
    std::ofstream(older) << "an older log\n";
    ASSERT_EQ(0, ::chown(older.c_str(), writer, writer));
    const std::string err_path = dir + "/stderr";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        if (::setgroups(0, nullptr) != 0 || ::setgid(writer) != 0 || ::setuid(writer) != 0)
            ::_exit(3);
        if (Logger::Initialize(Logger::FILE_LOGGER, log, "", 50) != 0)
            ::_exit(4);
        if (Logger::FileTrouble().find(log + "_0") == std::string::npos)
            ::_exit(5);
        const std::string line(1000, 'x');
        for (int i = 0; i < 20000; ++i)
            Logger::tLogMsg(Logger::L_ERR, kComponent, L"line %d %s\n", i, line);
        ::_exit(Logger::FileTrouble().empty() ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << "3 switch user, 4 open, 5 not told at start, 6 not told at the end";
    struct stat st{};
    ASSERT_EQ(0, ::lstat(log.c_str(), &st));
    EXPECT_LE(st.st_size, 1048576 + 1100) << "the log grew past its limit";
    EXPECT_EQ("theirs\n", readFile(victim));
    EXPECT_EQ("an older log\n", readFile(older)) << "an older file was shifted by a failing rotation";
    const std::string err = readFile(err_path);
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_NE(std::string::npos, err.find("cannot be rotated")) << err;
}

// What stands at the log's name and cannot be set aside, or a name planted
// in the moment between setting aside and making the file: nothing is
// written through it, the messages go to standard error, and the user is
// told once why.
TEST_F(LoggerFile, ALogThatCannotBeMadeIsToldAndWritesThroughNothing)
{
    static std::string planted_at;
    struct Row {
        const char* name;
        std::function<void()> plant;
        void (*between)(const std::string& path);
    };
    const std::string target = dir + "/someone-elses";
    const std::vector<Row> rows = {
        {"a folder at the aside name", [&] {
             std::ofstream(target) << "theirs\n";
             ASSERT_EQ(0, ::symlink(target.c_str(), log_path.c_str()));
             ASSERT_EQ(0, ::mkdir((log_path + ".not-own").c_str(), 0700));
             std::ofstream(log_path + ".not-own/keep") << "x";
         }, nullptr},
        {"a file planted after the move", [&] {
             ASSERT_EQ(0, ::symlink(target.c_str(), log_path.c_str()));
             planted_at = target;
         }, [](const std::string& path) {
             std::ofstream(planted_at) << "theirs\n";
             ::link(planted_at.c_str(), path.c_str());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::system(("rm -rf '" + log_path + "' '" + log_path + ".not-own' '" + target + "'").c_str());
        row.plant();
        Logger::setBeforeFreshOpenForTest(row.between);
        testing::internal::CaptureStderr();
        EXPECT_EQ(-1, Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50));
        log_text("secret for the user alone\n");
        const std::string err = testing::internal::GetCapturedStderr();
        Logger::setBeforeFreshOpenForTest(nullptr);
        EXPECT_EQ("theirs\n", readFile(target)) << "written through";
        EXPECT_NE(std::string::npos, Logger::FileTrouble().find(log_path + " cannot be opened")) << Logger::FileTrouble();
        EXPECT_NE(std::string::npos, err.find(log_path + " cannot be opened")) << err;
        EXPECT_NE(std::string::npos, err.find("secret for the user alone")) << err;
        Logger::Destroy();
    }
}

TEST_F(LoggerFile, ConcurrentWritersNeverInterleave)
{
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    const int kThreads = 8, kEach = 300;
    const wchar_t* const format = L"[WARNING] log_test(%d): thread %d message %d %s\n";
    // One line: compilers disagree on the line of a call over several.
    const int line = __LINE__ + 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, format] {
            for (int i = 0; i < kEach; ++i)
                QM_LOG(Logger::L_WARNING, kComponent, format, t, i, "payload");
        });
    for (std::thread& t : threads)
        t.join();

    std::set<std::string> expected, seen;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            expected.insert("[WARNING] log_test(" + std::to_string(line) + "): thread " + std::to_string(t) +
                            " message " + std::to_string(i) + " payload");
    std::istringstream lines(readFile(log_path));
    for (std::string text; std::getline(lines, text);) {
        ASSERT_TRUE(has_time_prefix(text)) << text;
        seen.insert(text.substr(kPrefixChars));
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(LoggerFile, OtherSinksAndFailedSetUp)
{
    testing::internal::CaptureStderr();
    // Without a file the messages still reach standard error.
    EXPECT_EQ(Logger::Initialize(Logger::FILE_LOGGER, dir + "/missing/ui.log", "", 50), -1);
    log_text("to stderr\n");
    EXPECT_EQ(Logger::Initialize(Logger::SYSLOG_LOGGER, "", "", 50), 0);
    log_text("no prefix\n");
    std::string err = testing::internal::GetCapturedStderr();
    const std::string told = "Logger: The log file " + dir + "/missing/ui.log cannot be opened";
    ASSERT_EQ(err.compare(0, told.size(), told), 0) << err;
    err.erase(0, err.find('\n') + 1);
    EXPECT_TRUE(has_time_prefix(err)) << err;
    EXPECT_EQ(err.substr(kPrefixChars), "to stderr\nno prefix\n");

    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, log_path, "", 50), 0);
    Logger::Destroy();
    EXPECT_FALSE(Logger::IsNeedToLog(Logger::L_EMERG, kComponent));
    log_text("after destroy\n");
    EXPECT_EQ(readFile(log_path), "");
}

// Runs in a fresh process, so the logger has never been initialised.
TEST(LoggerBeforeInitialize, ErrorsGoToStandardErrorWithPrefix)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char tmpl[] = "/tmp/log_test_stderr.XXXXXX";
            const int fd = mkstemp(tmpl);
            dup2(fd, 2);
            const int line = __LINE__ + 1;
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] log_test(%d): early %s\n", "error");
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] log_test(%d): early info\n");
            const std::string err = readFile(tmpl);
            unlink(tmpl);
            const std::string want = "[ERROR] log_test(" + std::to_string(line) + "): early error\n";
            const bool ok = has_time_prefix(err) && err.substr(kPrefixChars) == want;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
