// Received files finished off the service thread: each is under its name
// with its contents when its announcement runs, announcements run on the
// service thread in the order the batches were handed over, a file is
// "finishing" until then, and settling or stopping announces everything
// handed over without the loop's help.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <event2/event.h>

#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/file-finisher.h"
#include "support/temp_dir.h"

namespace {

// The real calls, each noted in the order made ("sync <file>", "rename
// <file>", "folder <folder>"), with the threads that synced.
class RecordingSync : public FileSync {
public:
    int openForSync(const std::string& path) override
    {
        const int fd = FileSync::openForSync(path);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened_by_name.push_back(path);
        return fd;
    }
    int syncAndClose(int fd) override
    {
        char link[64], target[4096];
        std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof(target) - 1);
        const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        const int r = FileSync::syncAndClose(fd);
        std::unique_lock<std::mutex> lock(m_mutex);
        events.push_back("sync " + path.substr(path.find_last_of('/') + 1));
        sync_threads.insert(static_cast<long>(::syscall(SYS_gettid)));
        // The first sync of a batch waits (boundedly) for a second one to
        // run beside it: the syncs of a batch run at once.
        ++m_arrived;
        m_arrival.notify_all();
        if (m_arrived == 1 && !m_arrival.wait_for(lock, std::chrono::seconds(10), [this] { return m_arrived > 1; }))
            ++batches_synced_alone;
        return r;
    }
    // The next syncs belong to a new batch.
    void newBatch()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrived = 0;
    }
    int rename(const std::string& from, const std::string& to) override
    {
        const int r = FileSync::rename(from, to);
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back("rename " + from.substr(from.find_last_of('/') + 1));
        return r;
    }
    void syncFolder(const std::string& folder) override
    {
        FileSync::syncFolder(folder);
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back("folder " + folder);
    }

    std::vector<std::string> events;
    std::set<long> sync_threads;
    int batches_synced_alone = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_arrival;
    int m_arrived = 0;
    std::vector<std::string> m_opened_by_name;
};

struct EventBaseFree {
    void operator()(event_base* base) const { event_base_free(base); }
};

class FileFinisherTest : public ::testing::Test {
protected:
    struct Seen {
        std::string what;
        bool on_service_thread;
        bool in_place;
    };

    // A received file "name" (its temporary copy, open) in a batch whose
    // announcement notes what it finds.
    void addReceived(FinishedFileBatch& batch, const std::string& name)
    {
        const std::string temp = dir.file(name + ".part");
        ASSERT_TRUE(qm_test::writeFile(temp, "contents of " + name));
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        batch.addFile(
            fd, temp, dir.file(name), [this, name] { note("done " + name, name); },
            [this, name](int error, FinishedFileBatch::FailedStep) {
                note("failed " + name + " " + std::to_string(error), name);
            });
    }

    void note(const std::string& what, const std::string& name)
    {
        const bool in_place = qm_test::readFile(dir.file(name)) == "contents of " + name &&
                              ::access(dir.file(name + ".part").c_str(), F_OK) != 0;
        seen.push_back(Seen{what, std::this_thread::get_id() == service_thread, in_place});
    }

    // Runs the loop until count announcements have run; a finisher that
    // never hands them back fails the test after 30 s.
    void runLoopUntil(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (seen.size() < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << seen.size() << " of " << count << " announcements ran within 30 s";
            timeval turn{0, 100000};
            event_base_loopexit(base.get(), &turn);
            ASSERT_EQ(0, event_base_loop(base.get(), EVLOOP_ONCE));
        }
    }

    std::vector<std::string> whats() const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen)
            out.push_back(s.what);
        return out;
    }

    qm_test::TempDir dir{"file-finisher"};
    std::unique_ptr<event_base, EventBaseFree> base{event_base_new()};
    std::thread::id service_thread = std::this_thread::get_id();
    std::vector<Seen> seen;
};

TEST_F(FileFinisherTest, AnnouncesOnTheServiceThreadInOrderOnceEachFileIsInPlace)
{
    FileFinisher finisher(base.get(), EngineClock());
    const uint64_t peer = 7;
    std::vector<std::vector<std::string>> batches = {{"a1", "a2", "a3"}, {"b1"}, {"c1", "c2"}};
    std::vector<std::string> expected;
    uint64_t token = 100;
    for (const std::vector<std::string>& names : batches) {
        FinishedFileBatch batch;
        std::vector<FileFinisher::FileKey> keys;
        for (const std::string& name : names) {
            addReceived(batch, name);
            keys.emplace_back(peer, ++token);
            expected.push_back("done " + name);
        }
        batch.add(std::string(), [this] { seen.push_back(Seen{"report", true, true}); });
        expected.push_back("report");
        finisher.hand(batch, keys);
        EXPECT_TRUE(batch.empty());
    }
    EXPECT_TRUE(finisher.isFinishing(peer, 101));
    EXPECT_TRUE(finisher.isFinishing(peer, 106));
    EXPECT_FALSE(finisher.isFinishing(peer + 1, 101));

    runLoopUntil(expected.size());
    EXPECT_EQ(expected, whats());
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.on_service_thread) << s.what;
        EXPECT_TRUE(s.in_place) << s.what;
    }
    EXPECT_FALSE(finisher.isFinishing(peer, 101));
    EXPECT_FALSE(finisher.isFinishing(peer, 106));
}

TEST_F(FileFinisherTest, AFileThatCannotBeSyncedFailsAloneOnTheServiceThread)
{
    FileFinisher finisher(base.get(), EngineClock());
    int pipe_fds[2];
    ASSERT_EQ(0, ::pipe(pipe_fds));
    FinishedFileBatch batch;
    addReceived(batch, "good");
    ASSERT_TRUE(qm_test::writeFile(dir.file("bad.part"), "contents of bad"));
    // A pipe cannot be synced: it stands for a file whose sync fails.
    batch.addFile(
        pipe_fds[0], dir.file("bad.part"), dir.file("bad"), [this] { note("done bad", "bad"); },
        [this](int error, FinishedFileBatch::FailedStep step) {
            note("failed bad " + std::to_string(error) + (step == FinishedFileBatch::IN_RENAME ? " rename" : " sync"),
                 "bad");
        });
    finisher.hand(batch, {});
    runLoopUntil(2);
    ::close(pipe_fds[1]);

    ASSERT_EQ((std::vector<std::string>{"done good", "failed bad " + std::to_string(EINVAL) + " sync"}), whats());
    EXPECT_TRUE(seen[0].in_place);
    EXPECT_TRUE(seen[1].on_service_thread);
    EXPECT_EQ("contents of bad", qm_test::readFile(dir.file("bad.part")));
    EXPECT_NE(0, ::access(dir.file("bad").c_str(), F_OK));
}

// What a connection's failure handling, a stop, or a finisher that could not
// start rely on: everything handed over is announced when the call returns,
// without a turn of the loop.
TEST_F(FileFinisherTest, SettlingStoppingOrNoThreadAnnounceEverythingHandedOver)
{
    enum class Way { Settle, Stop, NoThread };
    for (Way way : {Way::Settle, Way::Stop, Way::NoThread}) {
        SCOPED_TRACE(static_cast<int>(way));
        seen.clear();
        const std::string name = "f" + std::to_string(static_cast<int>(way));
        {
            FileFinisher finisher(way == Way::NoThread ? nullptr : base.get(), EngineClock());
            FinishedFileBatch batch;
            addReceived(batch, name);
            finisher.hand(batch, {FileFinisher::FileKey(1, 1)});
            if (way == Way::Settle) {
                finisher.settle();
                ASSERT_EQ(1u, seen.size());
                EXPECT_FALSE(finisher.isFinishing(1, 1));
            }
        }
        ASSERT_EQ(std::vector<std::string>{"done " + name}, whats());
        EXPECT_TRUE(seen[0].in_place);
        EXPECT_TRUE(seen[0].on_service_thread);
    }
}

// Each file handed over holds its descriptor until it is announced: past
// the bound, handing more over first settles what is held.
TEST_F(FileFinisherTest, HandingOverPastTheBoundSettlesTheFilesHeldFirst)
{
    FileFinisher finisher(base.get(), EngineClock());
    std::vector<FileFinisher::FileKey> held, more;
    for (uint64_t token = 1; token <= FileFinisher::kMaxFilesHeld - 1; ++token)
        held.emplace_back(1, token);
    more.emplace_back(1, FileFinisher::kMaxFilesHeld);
    more.emplace_back(1, FileFinisher::kMaxFilesHeld + 1);
    FinishedFileBatch first;
    addReceived(first, "first");
    finisher.hand(first, held);
    EXPECT_TRUE(seen.empty());
    FinishedFileBatch second;
    addReceived(second, "second");
    finisher.hand(second, more);

    ASSERT_EQ(std::vector<std::string>{"done first"}, whats()) << "announced before the second was taken";
    EXPECT_TRUE(seen[0].in_place);
    EXPECT_FALSE(finisher.isFinishing(1, 1));
    EXPECT_TRUE(finisher.isFinishing(1, FileFinisher::kMaxFilesHeld));
    runLoopUntil(2);
    EXPECT_EQ((std::vector<std::string>{"done first", "done second"}), whats());
}

// The file system's calls without a file system: files in memory are
// "made" as descriptors of /dev/null and every step succeeds, so that
// thousands of them cost the test nothing.
class NoDiskSync : public FileSync {
public:
    int createWith(const std::string& location, const std::string&, std::string& temp) override
    {
        temp = location + ".made";
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    int syncAndClose(int fd) override { return ::close(fd) == 0 ? 0 : errno; }
    int rename(const std::string&, const std::string&) override { return 0; }
    void syncFolder(const std::string&) override {}
};

// Files handed over in memory hold no descriptor: the bound of descriptors
// held does not make the loop wait for them, but their own bound does.
TEST_F(FileFinisherTest, FilesInMemorySettleOnlyPastTheirOwnBound)
{
    struct Case {
        const char* what;
        size_t first_files;
        bool settles;
    };
    const Case cases[] = {
        {"past the bound of descriptors", FileFinisher::kMaxFilesHeld + 44, false},
        {"past the bound of files in memory", FileFinisher::kMaxFilesInMemoryHeld - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        NoDiskSync sync;
        FileFinisher finisher(base.get(), EngineClock(), sync);
        uint64_t token = 0;
        auto handInMemory = [&](size_t count) {
            FinishedFileBatch batch;
            std::vector<FileFinisher::FileKey> keys;
            for (size_t i = 0; i < count; ++i) {
                const std::string name = dir.file("m" + std::to_string(++token));
                batch.addBytes(
                    "x", name, [this] { seen.push_back(Seen{"done", true, true}); },
                    [this](int, FinishedFileBatch::FailedStep) { seen.push_back(Seen{"failed", true, false}); });
                keys.emplace_back(1, token);
            }
            EXPECT_EQ(count, batch.filesInMemory());
            finisher.hand(batch, keys);
        };
        handInMemory(c.first_files);
        EXPECT_TRUE(seen.empty());
        handInMemory(2);
        // Announcements run on the loop, or when handing over settles first.
        EXPECT_EQ(c.settles ? c.first_files : 0u, seen.size()) << "announced before the second batch was taken";
        EXPECT_TRUE(finisher.isFinishing(1, token));
        runLoopUntil(c.first_files + 2);
        EXPECT_EQ(std::vector<std::string>(c.first_files + 2, "done"), whats());
    }
}

// A file handed over without its descriptor is opened by name to be synced;
// one that is gone fails at its rename.
TEST_F(FileFinisherTest, AFileWithoutItsDescriptorIsSyncedByNameOrFailsAtItsRename)
{
    FileFinisher finisher(base.get(), EngineClock());
    ASSERT_TRUE(qm_test::writeFile(dir.file("named.part"), "contents of named"));
    FinishedFileBatch batch;
    for (const std::string name : {"named", "gone"})
        batch.addFile(
            -1, dir.file(name + ".part"), dir.file(name), [this, name] { note("done " + name, name); },
            [this, name](int error, FinishedFileBatch::FailedStep step) {
                note("failed " + name + " " + std::to_string(error) +
                         (step == FinishedFileBatch::IN_RENAME ? " rename" : " sync"),
                     name);
            });
    finisher.hand(batch, {});
    runLoopUntil(2);

    EXPECT_EQ((std::vector<std::string>{"done named", "failed gone " + std::to_string(ENOENT) + " rename"}),
              whats());
    EXPECT_TRUE(seen[0].in_place);
}

// Nothing is announced before its data is synced, its name given and its
// folder synced, in that order; and the syncs of batch after batch run on
// the same few threads, not on threads made for each batch.
TEST_F(FileFinisherTest, EachFileIsSyncedThenRenamedThenItsFolderSyncedBeforeItIsAnnounced)
{
    RecordingSync sync;
    std::vector<std::string> events_at_announcement;
    {
        FileFinisher finisher(base.get(), EngineClock(), sync);
        uint64_t token = 0;
        for (int b = 0; b < 12; ++b) {
            FinishedFileBatch batch;
            std::vector<FileFinisher::FileKey> keys;
            for (int f = 0; f < 6; ++f) {
                const std::string name = "b" + std::to_string(b) + "f" + std::to_string(f);
                addReceived(batch, name);
                keys.emplace_back(1, ++token);
            }
            batch.add(std::string(), [this, &sync, &events_at_announcement] {
                // Announcements run on the service thread after the commit:
                // the finisher's thread is done with this batch's files.
                events_at_announcement = sync.events;
                seen.push_back(Seen{"report", true, true});
            });
            sync.newBatch();
            finisher.hand(batch, keys);
            finisher.settle();
        }
    }
    ASSERT_EQ(12u * 7u, seen.size());
    for (const Seen& s : seen)
        EXPECT_TRUE(s.in_place) << s.what;

    const std::vector<std::string>& events = sync.events;
    const std::string folder = "folder " + dir.path();
    for (int b = 0; b < 12; ++b) {
        for (int f = 0; f < 6; ++f) {
            const std::string name = "b" + std::to_string(b) + "f" + std::to_string(f);
            const auto synced = std::find(events.begin(), events.end(), "sync " + name + ".part");
            const auto renamed = std::find(events.begin(), events.end(), "rename " + name + ".part");
            ASSERT_NE(events.end(), synced) << name;
            ASSERT_NE(events.end(), renamed) << name;
            EXPECT_LT(synced, renamed) << name << " took its name before its data was synced";
            const auto folder_synced = std::find(renamed, events.end(), folder);
            EXPECT_NE(events.end(), folder_synced) << "no folder sync after the rename of " << name;
        }
    }
    EXPECT_EQ(folder, events_at_announcement.back()) << "the last batch was announced before its folder sync";
    EXPECT_EQ(12, std::count(events.begin(), events.end(), folder)) << "one folder sync per batch";
    // The finisher's thread and its pool: never more threads than the pool
    // holds, however many batches; threads made for each batch would show
    // new ones every time.
    EXPECT_EQ(0, sync.batches_synced_alone) << "the syncs of a batch ran one after another";
    EXPECT_LE(sync.sync_threads.size(), FinishedFileBatch::kMaxSyncsAtOnce);
}

}  // namespace
