// Files finished in one wake-up: none takes its name before its data is
// synced, a file that cannot be synced or renamed fails alone (and keeps
// its temporary name), the announcements follow in the order added, and
// each file takes its time with its data.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "kavelin/file-sync.h"
#include "kavelin/finished-file-batch.h"
#include "support/temp_dir.h"

namespace {

int openForBatch(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

TEST(FinishedFileBatch, AFileThatCannotBeSyncedOrRenamedFailsAloneTheOthersAreInPlaceFirst)
{
    qm_test::TempDir dir("finished-batch");
    const std::vector<std::string> names = {"good0", "unsyncable", "blocked", "good3"};
    for (const std::string& name : names)
        ASSERT_TRUE(qm_test::writeFile(dir.file(name + ".tmp"), "data of " + name));
    // A folder under the destination name of "blocked" refuses the rename.
    ASSERT_EQ(0, ::mkdir(dir.file("blocked").c_str(), 0755));
    ASSERT_TRUE(qm_test::writeFile(dir.file("blocked/inside"), "x"));
    // A pipe cannot be synced: it stands for a file whose sync fails.
    int pipe_fds[2];
    ASSERT_EQ(0, ::pipe(pipe_fds));

    std::vector<std::string> events;
    bool good_in_place_at_first_event = false;
    FinishedFileBatch batch;
    for (const std::string& name : names) {
        const int fd = name == "unsyncable" ? pipe_fds[0] : openForBatch(dir.file(name + ".tmp"));
        ASSERT_GE(fd, 0);
        batch.addFile(
            fd, dir.file(name + ".tmp"), dir.file(name),
            [&, name] {
                if (events.empty())
                    good_in_place_at_first_event = qm_test::readFile(dir.file("good0")) == "data of good0" &&
                                                   qm_test::readFile(dir.file("good3")) == "data of good3";
                events.push_back("done " + name);
            },
            [&, name](int error, bool in_rename) {
                events.push_back("failed " + name + " " + std::to_string(error) + (in_rename ? " rename" : " sync"));
            });
    }
    batch.add(std::string(), [&] { events.push_back("report"); });
    EXPECT_FALSE(batch.empty());
    batch.flush();
    ::close(pipe_fds[1]);

    EXPECT_TRUE(batch.empty());
    const std::vector<std::string> expected = {
        "done good0", "failed unsyncable " + std::to_string(EINVAL) + " sync",
        "failed blocked " + std::to_string(EISDIR) + " rename", "done good3", "report"};
    EXPECT_EQ(expected, events);
    EXPECT_TRUE(good_in_place_at_first_event);
    // The failed files keep their temporary names; nothing took the place of
    // the unsynced file's destination or of the folder.
    EXPECT_EQ("data of unsyncable", qm_test::readFile(dir.file("unsyncable.tmp")));
    EXPECT_NE(0, ::access(dir.file("unsyncable").c_str(), F_OK));
    EXPECT_EQ("data of blocked", qm_test::readFile(dir.file("blocked.tmp")));
    EXPECT_EQ("x", qm_test::readFile(dir.file("blocked/inside")));
    EXPECT_NE(0, ::access(dir.file("good0.tmp").c_str(), F_OK));
    // The batch closed every descriptor it was given, the pipe's among them.
    EXPECT_EQ(-1, ::fcntl(pipe_fds[0], F_GETFD));
}

}  // namespace

namespace {

// The real calls, each noted with the file's name; the descriptor of the file
// named refused will not take a time.
class TimeRecordingSync : public FileSync {
public:
    explicit TimeRecordingSync(std::string refused) : m_refused(std::move(refused)) {}
    int setTime(int fd, uint64_t mtime) override
    {
        const std::string name = nameOf(fd);
        events.push_back("time by fd " + name);
        return name == m_refused ? -1 : FileSync::setTime(fd, mtime);
    }
    int setTimeOf(const std::string& path, uint64_t mtime) override
    {
        events.push_back("time by name " + baseName(path));
        return FileSync::setTimeOf(path, mtime);
    }
    int syncAndClose(int fd) override
    {
        events.push_back("sync " + nameOf(fd));
        return FileSync::syncAndClose(fd);
    }
    int rename(const std::string& from, const std::string& to) override
    {
        events.push_back("rename " + baseName(to));
        return FileSync::rename(from, to);
    }
    std::vector<std::string> events;

private:
    static std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
    static std::string nameOf(int fd)
    {
        char link[64], target[4096];
        std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof(target) - 1);
        return n > 0 ? baseName(std::string(target, static_cast<size_t>(n))) : "?";
    }
    std::string m_refused;
};

// A received file's time is set through the descriptor it is synced with,
// before the sync (so it reaches the disk with the data), whether the batch
// was given the descriptor or opens the file by name; where the descriptor
// refuses, the time is set by name once the file has it.
TEST(FinishedFileBatch, EachFileTakesItsTimeBeforeItsSyncOrByNameAfterItsRename)
{
    qm_test::TempDir dir("finished-batch-time");
    const uint64_t mtime_us = 1500000000ull * 1000000 + 250000;
    const std::vector<std::string> names = {"given", "opened", "refused", "untimed"};
    TimeRecordingSync sync("refused.tmp");
    FinishedFileBatch batch;
    for (const std::string& name : names) {
        ASSERT_TRUE(qm_test::writeFile(dir.file(name + ".tmp"), "data of " + name));
        const int fd = name == "opened" ? -1 : openForBatch(dir.file(name + ".tmp"));
        batch.addFile(fd, dir.file(name + ".tmp"), dir.file(name), [] {}, [](int, bool) {},
                      name == "untimed" ? 0 : mtime_us);
    }
    FinishedFileBatch::commit({&batch}, sync, nullptr);
    batch.announce();

    const std::vector<std::string> expected = {
        "time by fd given.tmp",   "sync given.tmp",   "time by fd opened.tmp", "sync opened.tmp",
        "time by fd refused.tmp", "sync refused.tmp", "sync untimed.tmp",      "rename given",
        "rename opened",          "rename refused",   "time by name refused",  "rename untimed"};
    EXPECT_EQ(expected, sync.events);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(0, ::stat(dir.file(name).c_str(), &st));
        EXPECT_EQ("data of " + name, qm_test::readFile(dir.file(name)));
        if (name == "untimed") {
            EXPECT_NE(1500000000, st.st_mtim.tv_sec);
        } else {
            EXPECT_EQ(1500000000, st.st_mtim.tv_sec);
            EXPECT_EQ(250000000, st.st_mtim.tv_nsec);
        }
    }
}

}  // namespace
