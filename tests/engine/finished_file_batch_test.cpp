// Files finished in one wake-up: none takes its name before its data is
// synced, a file that cannot be synced or renamed fails alone (and keeps
// its temporary name), the announcements follow in the order added, and
// each file takes its time with its data.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include <string>
#include <vector>

#include "kavelin/file-sync.h"
#include "kavelin/finished-file-batch.h"
#include "kavelin/sync-pool.h"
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
            [&, name](int error, FinishedFileBatch::FailedStep step) {
                events.push_back("failed " + name + " " + std::to_string(error) +
                                 (step == FinishedFileBatch::IN_RENAME ? " rename" : " sync"));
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
        batch.addFile(fd, dir.file(name + ".tmp"), dir.file(name), [] {}, [](int, FinishedFileBatch::FailedStep) {},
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

// The real calls, except that the file of one location cannot be made: it
// stands for a full disk.
class FullDiskSync : public FileSync {
public:
    explicit FullDiskSync(std::string full) : m_full(std::move(full)) {}
    int createWith(const std::string& location, const std::string& bytes, std::string& temp) override
    {
        if (location != m_full)
            return FileSync::createWith(location, bytes, temp);
        errno = ENOSPC;
        return -1;
    }

private:
    std::string m_full;
};

// Names in folder that look like temporary files.
std::vector<std::string> temporaryNames(const std::string& folder)
{
    std::vector<std::string> found;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return found;
    while (const dirent* entry = ::readdir(listing))
        if (std::string(entry->d_name).find(".vexofm") != std::string::npos)
            found.push_back(entry->d_name);
    ::closedir(listing);
    return found;
}

// Files received into memory are made by the commit, under fresh temporary
// names of their destinations, then synced and renamed as the others. One
// that cannot be made or written fails alone in that step, and one made
// here that fails later leaves no temporary file: no record names it.
TEST(FinishedFileBatch, FilesInMemoryAreMadeByTheCommitAndOneThatFailsLeavesNothing)
{
    qm_test::TempDir dir("finished-batch-memory");
    ASSERT_TRUE(qm_test::writeFile(dir.file("plain"), "a file, not a folder"));
    ASSERT_EQ(0, ::mkdir(dir.file("blocked").c_str(), 0755));
    ASSERT_TRUE(qm_test::writeFile(dir.file("blocked/inside"), "x"));
    const uint64_t mtime_us = 1500000000ull * 1000000;
    struct Case {
        std::string destination;
        std::string bytes;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {dir.file("made"), "data of made", "done"},
        {dir.file("empty"), "", "done"},
        {dir.file("full"), "data of full", "failed " + std::to_string(ENOSPC) + " write"},
        // Its folder was removed meanwhile: it is made again.
        {dir.file("gone/sub/remade"), "data of remade", "done"},
        {dir.file("plain/under"), "data under a file", "failed " + std::to_string(ENOTDIR) + " write"},
        // Made, synced, then refused its name by a folder.
        {dir.file("blocked"), "data of blocked", "failed " + std::to_string(EISDIR) + " rename"},
        {dir.file("last"), std::string(65536, 'L'), "done"},
    };
    FullDiskSync sync(dir.file("full"));
    FinishedFileBatch batch;
    std::vector<std::string> events;
    size_t bytes = 0;
    for (const Case& c : cases) {
        bytes += c.bytes.size();
        batch.addBytes(
            std::string(c.bytes), c.destination, [&events, c] { events.push_back("done"); },
            [&events](int error, FinishedFileBatch::FailedStep step) {
                events.push_back("failed " + std::to_string(error) +
                                 (step == FinishedFileBatch::IN_WRITE    ? " write"
                                  : step == FinishedFileBatch::IN_RENAME ? " rename"
                                                                         : " sync"));
            },
            mtime_us);
    }
    EXPECT_EQ(bytes, batch.bytesHeld());
    FinishedFileBatch::commit({&batch}, sync, nullptr);
    EXPECT_EQ(0u, batch.bytesHeld()) << "the bytes were not let go once in their files";
    batch.announce();

    ASSERT_EQ(cases.size(), events.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(c.outcome, events[i]);
        if (c.outcome != "done") {
            if (c.destination != dir.file("blocked")) {
                EXPECT_NE(0, ::access(c.destination.c_str(), F_OK)) << "a failed file took its name";
            }
            continue;
        }
        EXPECT_TRUE(qm_test::readFile(c.destination) == c.bytes);
        struct stat st;
        ASSERT_EQ(0, ::stat(c.destination.c_str(), &st));
        EXPECT_EQ(1500000000, st.st_mtim.tv_sec);
    }
    EXPECT_EQ("x", qm_test::readFile(dir.file("blocked/inside")));
    for (const std::string& folder : {dir.path(), dir.file("gone/sub")})
        EXPECT_EQ(std::vector<std::string>(), temporaryNames(folder)) << folder;
}


// A written receipt's block comes back to the thread that announced it,
// emptied, for its next receipt; what a reused block carries is only what
// was put into it since, and the blocks kept are bounded.
TEST(FinishedFileBatch, WrittenBlocksComeBackEmptyForTheNextReceiptsBounded)
{
    qm_test::TempDir dir("finished-batch-spare");
    std::string drained;
    for (;;) {
        std::string block;
        FinishedFileBatch::takeSpareBytes(block);
        if (block.capacity() <= drained.capacity())
            break;
    }
    // More blocks than are kept: 400 receipts of 4 KiB, in one batch.
    const size_t kFiles = 400;
    const size_t kSize = 4096;
    FinishedFileBatch batch;
    size_t done = 0;
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string name = dir.file("first" + std::to_string(i));
        batch.addBytes(std::string(kSize, static_cast<char>('a' + i % 26)), name, [&done] { ++done; },
                       [](int, FinishedFileBatch::FailedStep) {});
    }
    FinishedFileBatch::commit({&batch}, FileSync::system(), nullptr);
    batch.announce();
    ASSERT_EQ(kFiles, done);

    std::vector<std::string> blocks;
    size_t room = 0;
    for (;;) {
        std::string block;
        FinishedFileBatch::takeSpareBytes(block);
        if (block.capacity() < kSize)
            break;
        EXPECT_TRUE(block.empty()) << "a block came back holding " << block.size() << " bytes";
        room += block.capacity();
        blocks.push_back(std::move(block));
    }
    EXPECT_FALSE(blocks.empty()) << "no written block came back";
    EXPECT_LE(room, FinishedFileBatch::kMaxSpareBytes);
    EXPECT_LT(blocks.size(), kFiles);
    // A string with room of its own keeps it.
    std::string own;
    own.reserve(100);
    const char* const own_data = own.data();
    FinishedFileBatch::takeSpareBytes(own);
    EXPECT_EQ(own_data, own.data());

    // Receipts shorter than the blocks they reuse hold exactly their bytes.
    FinishedFileBatch second;
    std::vector<std::string> expected;
    for (size_t i = 0; i < blocks.size() && i < 5; ++i) {
        std::string bytes = std::move(blocks[i]);
        bytes.append("receipt " + std::to_string(i));
        expected.push_back(bytes);
        const std::string name = dir.file("second" + std::to_string(i));
        second.addBytes(std::move(bytes), name, [] {}, [](int, FinishedFileBatch::FailedStep) {});
    }
    FinishedFileBatch::commit({&second}, FileSync::system(), nullptr);
    second.announce();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], qm_test::readFile(dir.file("second" + std::to_string(i))));
    for (size_t i = 0; i < kFiles; i += 97)
        EXPECT_EQ(std::string(kSize, static_cast<char>('a' + i % 26)),
                  qm_test::readFile(dir.file("first" + std::to_string(i))));
}

// The real calls, counting the writebacks started; its syncs wait for a
// disk (sleep, and move the test's clock past a quick call) once told to.
std::atomic<int64_t> g_clock_us{0};
std::atomic<uint64_t> g_sleeps{0};

EngineClock::time_point testNow()
{
    return EngineClock::time_point(std::chrono::microseconds(g_clock_us.load()));
}

uint64_t testSleeps()
{
    return g_sleeps.load();
}

class WritebackCountingSync : public FileSync {
public:
    void startWriteback(int fd) override
    {
        ++writebacks;
        FileSync::startWriteback(fd);
    }
    int syncAndClose(int fd) override
    {
        if (disk_waits) {
            g_sleeps.fetch_add(1);
            g_clock_us.fetch_add(SyncPool::kQuickCall.count() * 20);
        }
        return FileSync::syncAndClose(fd);
    }
    std::atomic<int> writebacks{0};
    std::atomic<bool> disk_waits{false};
};

// Writeback is started for all the files of a commit before their syncs
// while the syncs wait for a disk; where they waited for nothing, no call
// per file starts it, until a sync waits again.
TEST(FinishedFileBatch, WritebackStartsTogetherOnlyWhereSyncsWaitForTheDisk)
{
    qm_test::TempDir dir("finished-batch-writeback");
    WritebackCountingSync sync;
    SyncPool pool(FinishedFileBatch::kMaxSyncsAtOnce, EngineClock(&testNow), &testSleeps);
    constexpr int kFiles = 4;
    struct Step {
        bool disk_waits;
        int writebacks;  // started by this commit
    };
    // Unknown first: started. Quick syncs then start none. The disk turns
    // slow: that commit learns it, and the next starts them all again.
    const Step steps[] = {{false, kFiles}, {false, 0}, {true, 0}, {true, kFiles}, {false, kFiles}, {false, 0}};
    int round = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("commit " + std::to_string(round));
        sync.disk_waits = step.disk_waits;
        sync.writebacks = 0;
        FinishedFileBatch batch;
        int announced = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = dir.file("f" + std::to_string(round) + "-" + std::to_string(i));
            batch.addBytes(std::string(100, static_cast<char>('a' + i)), name, [&announced] { ++announced; },
                           [](int, FinishedFileBatch::FailedStep) {});
        }
        FinishedFileBatch::commit({&batch}, sync, &pool);
        batch.announce();
        EXPECT_EQ(step.writebacks, sync.writebacks.load());
        EXPECT_EQ(kFiles, announced);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(std::string(100, static_cast<char>('a' + i)),
                      qm_test::readFile(dir.file("f" + std::to_string(round) + "-" + std::to_string(i))));
        ++round;
    }
}

}  // namespace
