// Small files that reach a receiving connection back to back: several are
// finished in one wake-up, and each is announced (recorded done, reported)
// only once it is under its own name, in the order the files came, and
// before anything that follows a failure of the connection.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/file-finisher.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/vardo-core-manager.h"
#include "engine/tcp_transfer_test_support.h"
#include "protocol/pobject.h"
#include "support/temp_dir.h"
#include "engine/task_steps_test_support.h"

namespace {

using namespace tcp_transfer_test;

const uint64_t kPeer = 5;
const size_t kFileSize = 4096;

class CountingTransfer : public TcpTransfer {
public:
    using TcpTransfer::TcpTransfer;
    int handleRead() override
    {
        ++reads;
        return TcpTransfer::handleRead();
    }
    int reads = 0;
};

// What the receiver had done when each report left, and when it asked its
// sending role to pull downloads again.
// Received files are finished on the finisher's thread, as in the service.
class WatchingController : public TestController {
public:
    explicit WatchingController(FileSync& sync = FileSync::system()) : finisher(getEventBase(), EngineClock(), sync) {}
    FileFinisher* getFileFinisher() override { return &finisher; }
    void pushReport(uint64_t peer_id, PObject& report) override
    {
        const uint64_t token = report["token"].asUInt64();
        for (size_t i = 0; i < tokens.size() && report.hasMember("status"); ++i) {
            if (tokens[i] != token)
                continue;
            in_place_at_report.push_back(qm_test::readFile(destinations[i]) == contents[i]);
            // A done task has left the list (and its token the index).
            ResumeInfo info;
            done_at_report.push_back(!getManager()->getResumeInfoFromToken(token, info));
        }
        TestController::pushReport(peer_id, report);
    }
    void controlPeerWrite(uint64_t, bool, TransferUse use) override
    {
        if (use != TRANSFER_USE_ACTIVE)
            return;
        size_t running = 0;
        for (uint64_t token : tokens) {
            ResumeInfo info;
            if (getManager()->getResumeInfoFromToken(token, info) && info.local_state == ResumeInfo::RI_RUNNING)
                ++running;
        }
        running_at_pull_again.push_back(running);
    }

    std::vector<uint64_t> tokens;
    std::vector<std::string> destinations;
    std::vector<std::string> contents;
    std::vector<bool> in_place_at_report;
    std::vector<bool> done_at_report;
    std::vector<size_t> running_at_pull_again;
    FileFinisher finisher;
};

std::string patterned(size_t size, uint32_t seed)
{
    std::string content(size, '\0');
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return content;
}

// count running downloads of the peer, each with its source file written;
// a destination given replaces the first ones'.
void addDownloads(WatchingController& controller, const qm_test::TempDir& dir, size_t count,
                  const std::vector<std::string>& destinations = {}, size_t size = kFileSize)
{
    VardoCoreManager& store = *controller.getManager();
    store.setPeerSeed(kPeer, 0x1234567);
    uint64_t seed = 0;
    ASSERT_TRUE(store.takeTransferSeed(kPeer, seed));
    for (size_t i = 0; i < count; ++i) {
        controller.contents.push_back(patterned(size, static_cast<uint32_t>(i + 1)));
        ASSERT_TRUE(qm_test::writeFile(dir.file("source" + std::to_string(i)), controller.contents.back()));
        controller.destinations.push_back(i < destinations.size() ? destinations[i] : dir.file("f" + std::to_string(i)));
        ResumeInfo task;
        task.peer_id = kPeer;
        task.command = C_PULL;
        task.total = size;
        task.path_from = "/share/f" + std::to_string(i);
        task.path_to = controller.destinations.back();
        ::addTask(store, task);
    }
    for (size_t i = 0; i < count; ++i) {
        ResumeInfo running;
        ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, running));
        controller.tokens.push_back(running.token);
    }
}

PObject pushHeader(const WatchingController& controller, size_t i, uint64_t offset = 0, size_t size = kFileSize)
{
    PObject header;
    header["token"] = static_cast<uint64_t>(controller.tokens[i]);
    header["command"] = static_cast<uint64_t>(C_PUSH);
    header["mtime"] = static_cast<uint64_t>(0);
    header["offset"] = static_cast<uint64_t>(offset);
    header["length"] = static_cast<uint64_t>(size - offset);
    header["ea_size"] = 0u;
    header["path"] = controller.destinations[i];
    header["from_path"] = "/share/f" + std::to_string(i);
    return header;
}

PObject fileObject(const qm_test::TempDir& dir, size_t i, uint64_t offset = 0, size_t size = kFileSize)
{
    PObject::binary_type region;
    region.offset = offset;
    region.length = size - offset;
    region.path = dir.file("source" + std::to_string(i));
    PObject file;
    file["file"]["data"] = region;
    return file;
}

// Names in folder that look like temporary files.
std::vector<std::string> temporaryFiles(const std::string& folder)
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

// The real calls, except that the disk of one destination is full when its
// file is made.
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

// The real calls, except that no file is made from memory until release()
// (or 30 s, so that a failed test ends); counts the files it made.
class HeldSync : public FileSync {
public:
    int createWith(const std::string& location, const std::string& bytes, std::string& temp) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_release; });
            ++made;
        }
        return FileSync::createWith(location, bytes, temp);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }
    size_t made = 0;  // read once the finisher is settled

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

std::unique_ptr<CountingTransfer> receivingEnd(WatchingController& controller, const Listener& listener)
{
    std::unique_ptr<CountingTransfer> t(new CountingTransfer(&controller));
    t->setTransferSide(TRANSFER_SIDE_CLIENT);
    t->setPeerId(kPeer);
    t->setExpectedUse(TRANSFER_USE_PASSIVE);
    EXPECT_EQ(0, t->accept(listener.fd));
    t->changeHelper(TRANSFER_USE_PASSIVE);
    return t;
}

TEST(SmallFilesInARow, SeveralFinishInOneWakeupEachAnnouncedInOrderOnceInPlace)
{
    const size_t kFiles = 12;
    qm_test::TempDir dir("small-files");
    WatchingController controller;
    addDownloads(controller, dir, kFiles);
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    // Everything is on the socket before the receiving end first wakes.
    for (size_t i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(writeObject(peer, pushHeader(controller, i)));
        ASSERT_TRUE(writeObject(peer, fileObject(dir, i)));
    }

    ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == kFiles; }));
    EXPECT_LT(t->reads, static_cast<int>(kFiles)) << "every file took a wake-up of its own";
    for (size_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ(controller.tokens[i], controller.reports[i]["token"].asUInt64()) << i;
        EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    }
    EXPECT_EQ(std::vector<bool>(kFiles, true), controller.in_place_at_report);
    EXPECT_EQ(std::vector<bool>(kFiles, true), controller.done_at_report) << "a word left before its task was done";
    std::vector<ResumeInfo> done;
    controller.getManager()->consumeDoneTasks(done);
    EXPECT_EQ(kFiles, done.size());
    EXPECT_FALSE(t->isAborted());
    ::close(peer);
}

// The connection breaks after two whole files and the header of a third:
// the two are done before the failure asks for the downloads it cut off.
TEST(SmallFilesInARow, FilesFinishedBeforeABreakAreDoneBeforeDownloadsArePulledAgain)
{
    qm_test::TempDir dir("small-files-break");
    WatchingController controller;
    addDownloads(controller, dir, 3);
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(writeObject(peer, pushHeader(controller, i)));
        ASSERT_TRUE(writeObject(peer, fileObject(dir, i)));
    }
    ASSERT_TRUE(writeObject(peer, pushHeader(controller, 2)));
    ::close(peer);

    ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
    ASSERT_GE(controller.reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(controller.tokens[i], controller.reports[i]["token"].asUInt64()) << i;
        EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    }
    // Only the cut-off download may still be running when the failure asks
    // for downloads again.
    ASSERT_FALSE(controller.running_at_pull_again.empty());
    EXPECT_EQ(1u, controller.running_at_pull_again.back());
    ResumeInfo cut;
    ASSERT_TRUE(controller.getManager()->getResumeInfoFromToken(controller.tokens[2], cut));
    EXPECT_NE(ResumeInfo::RI_DONE, cut.local_state);
}

// One file of a wake-up cannot take its name (a folder holds it): that task
// fails, its temporary file goes, the other end hears of the error, and the
// files before and after it are done on the same connection.
TEST(SmallFilesInARow, AFileThatCannotTakeItsNameFailsAloneAndTheOthersAreDone)
{
    qm_test::TempDir dir("small-files-blocked");
    WatchingController controller;
    addDownloads(controller, dir, 3);
    ASSERT_EQ(0, ::mkdir(controller.destinations[1].c_str(), 0755));
    ASSERT_TRUE(qm_test::writeFile(controller.destinations[1] + "/inside", "x"));
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeObject(peer, pushHeader(controller, i)));
        ASSERT_TRUE(writeObject(peer, fileObject(dir, i)));
    }

    ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == 3; }));
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(controller.tokens[i], controller.reports[i]["token"].asUInt64()) << i;
        EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    }
    EXPECT_EQ(controller.tokens[1], controller.reports[1]["token"].asUInt64());
    EXPECT_EQ(static_cast<uint64_t>(ProjectVardo::ERR_TEMP_LOST), controller.reports[1]["error_code"].asUInt64());
    EXPECT_FALSE(controller.reports[1].hasMember("status"));
    ResumeInfo failed;
    ASSERT_TRUE(controller.getManager()->getResumeInfoFromToken(controller.tokens[1], failed));
    EXPECT_EQ(ResumeInfo::RI_ERROR, failed.local_state);
    EXPECT_EQ(static_cast<int>(ProjectVardo::ERR_TEMP_LOST), static_cast<int>(failed.error));
    EXPECT_EQ("x", qm_test::readFile(controller.destinations[1] + "/inside"));
    std::vector<ResumeInfo> done;
    controller.getManager()->consumeDoneTasks(done);
    EXPECT_EQ(2u, done.size());
    for (const ResumeInfo& info : done)
        EXPECT_TRUE(info.temp_path.empty()) << info.path_to.c_str_utf8();
    DIR* listing = ::opendir(dir.path().c_str());
    ASSERT_NE(nullptr, listing);
    while (const dirent* entry = ::readdir(listing))
        EXPECT_EQ(std::string::npos, std::string(entry->d_name).find(".vexofm")) << entry->d_name;
    ::closedir(listing);
    EXPECT_FALSE(t->isAborted());
    ::close(peer);
}

// A file that cannot be made (its folder is a file; the disk is full) fails
// alone with the code such a file has always got, the other end hears of
// it, the files after it on the same connection are done, and no temporary
// file is left.
TEST(SmallFilesInARow, AFileThatCannotBeMadeFailsAloneWithItsCodeAndTheOthersAreDone)
{
    struct Case {
        const char* name;
        bool full_disk;
        ProjectVardo::ErrorCode code;
    };
    for (const Case& c : {Case{"its folder is a file", false, ProjectVardo::ERR_SYS},
                          Case{"its disk is full", true, ProjectVardo::ERR_LOCAL_DISKFULL}}) {
        SCOPED_TRACE(c.name);
        qm_test::TempDir dir("small-files-unmade");
        ASSERT_TRUE(qm_test::writeFile(dir.file("plain"), "a file, not a folder"));
        const std::string bad = c.full_disk ? dir.file("full") : dir.file("plain/f1");
        FullDiskSync sync(c.full_disk ? bad : std::string());
        WatchingController controller(sync);
        addDownloads(controller, dir, 3, {dir.file("f0"), bad});
        Listener listener;
        const int peer = connectTo(listener.port);
        std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(writeObject(peer, pushHeader(controller, i)));
            ASSERT_TRUE(writeObject(peer, fileObject(dir, i)));
        }

        ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == 3; }))
            << controller.reports.size() << " of 3 files had their word; aborted: " << t->isAborted();
        for (size_t i : {0u, 2u}) {
            EXPECT_EQ(controller.tokens[i], controller.reports[i]["token"].asUInt64()) << i;
            EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
            EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
        }
        EXPECT_EQ(controller.tokens[1], controller.reports[1]["token"].asUInt64());
        EXPECT_EQ(static_cast<uint64_t>(c.code), controller.reports[1]["error_code"].asUInt64());
        EXPECT_FALSE(controller.reports[1].hasMember("status"));
        ResumeInfo failed;
        ASSERT_TRUE(controller.getManager()->getResumeInfoFromToken(controller.tokens[1], failed));
        EXPECT_EQ(ResumeInfo::RI_ERROR, failed.local_state);
        EXPECT_EQ(static_cast<int>(c.code), static_cast<int>(failed.error));
        EXPECT_TRUE(failed.temp_path.empty());
        EXPECT_TRUE(failed.fragments.empty());
        std::vector<ResumeInfo> done;
        controller.getManager()->consumeDoneTasks(done);
        EXPECT_EQ(2u, done.size());
        EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir.path()));
        EXPECT_EQ("a file, not a folder", qm_test::readFile(dir.file("plain")));
        EXPECT_FALSE(t->isAborted()) << "the connection failed with the file";
        ::close(peer);
    }
}

// The connection is cut in the middle of a small file: the files before it
// are done, and it holds nothing: no record names a temporary file of it,
// none is on disk, and its next receipt starts at its first byte.
TEST(SmallFilesInARow, AFileCutMidwayHoldsNothingAndLeavesNoTemporaryFile)
{
    qm_test::TempDir dir("small-files-cut");
    WatchingController controller;
    addDownloads(controller, dir, 3);
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(writeObject(peer, pushHeader(controller, i)));
        ASSERT_TRUE(writeObject(peer, fileObject(dir, i)));
    }
    ASSERT_TRUE(writeObject(peer, pushHeader(controller, 2)));
    const std::string bytes = wireBytes({fileObject(dir, 2)});
    ASSERT_GT(bytes.size(), kFileSize);
    const size_t half = bytes.size() / 2;
    ASSERT_EQ(static_cast<ssize_t>(half), ::send(peer, bytes.data(), half, MSG_NOSIGNAL));
    ::close(peer);

    ASSERT_TRUE(controller.pumpUntil([&] { return t->isAborted(); }));
    ASSERT_GE(controller.reports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    }
    ResumeInfo cut;
    ASSERT_TRUE(controller.getManager()->getResumeInfoFromToken(controller.tokens[2], cut));
    EXPECT_NE(ResumeInfo::RI_DONE, cut.local_state);
    EXPECT_TRUE(cut.temp_path.empty()) << cut.temp_path.c_str_utf8();
    EXPECT_EQ(0u, FragmentManager(cut.total, cut.fragments).getProgress());
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir.path()));
    EXPECT_NE(0, ::access(controller.destinations[2].c_str(), F_OK));
}

// A task whose record names a temporary file that is not on disk (the end
// stopped between the two) holds nothing: asked at the end of the file, it
// says it holds nothing rather than finishing a file of zeros, and the
// whole file then arrives intact, leaving no temporary file.
TEST(SmallFilesInARow, ARecordedTemporaryFileNotOnDiskHoldsNothing)
{
    qm_test::TempDir dir("small-files-unmade-record");
    WatchingController controller;
    addDownloads(controller, dir, 1);
    ResumeInfo running;
    ASSERT_TRUE(controller.getManager()->getResumeInfoFromToken(controller.tokens[0], running));
    TaskUpdate recorded;
    recorded.setTempPath(dir.file("f0-a1b2c3d4.vexofm")).setFragments({FileFragment{0, kFileSize}});
    ASSERT_TRUE(TaskLifecycle(controller.getManager()).progressed(running.resume_id, kFileSize, recorded));
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    ASSERT_TRUE(writeObject(peer, pushHeader(controller, 0, kFileSize)));
    ASSERT_TRUE(writeObject(peer, fileObject(dir, 0, kFileSize)));

    ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == 1; }));
    EXPECT_FALSE(controller.reports[0].hasMember("status"));
    std::vector<FileFragment> held;
    for (const PObject& range : controller.reports[0]["fragments"].asArray())
        held.push_back(FileFragment{range["begin"].asUInt64(), range["end"].asUInt64()});
    EXPECT_EQ(0u, FragmentManager(kFileSize, held).getProgress()) << controller.reports[0].toString();
    EXPECT_NE(0, ::access(controller.destinations[0].c_str(), F_OK)) << "a file of zeros took its name";

    ASSERT_TRUE(writeObject(peer, pushHeader(controller, 0)));
    ASSERT_TRUE(writeObject(peer, fileObject(dir, 0)));
    ASSERT_TRUE(controller.pumpUntil([&] { return controller.reports.size() == 2; }));
    EXPECT_EQ("done", controller.reports[1]["status"].asString());
    EXPECT_TRUE(qm_test::readFile(controller.destinations[0]) == controller.contents[0]);
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir.path()));
    ::close(peer);
}

// While the finisher is held up, the small files kept in memory for it stay
// within its bound: those past it are written to their temporary files as
// they arrive, and once it goes on every file is done intact.
TEST(SmallFilesInARow, FilesKeptInMemoryForTheFinisherStayWithinItsBound)
{
    const size_t kSize = 65536;  // the largest kept in memory
    const size_t kInMemory = FileFinisher::kMaxBytesHeld / kSize;
    const size_t kFiles = kInMemory + 16;
    qm_test::TempDir dir("small-files-bound");
    HeldSync sync;
    WatchingController controller(sync);
    struct ReleaseAtEnd {
        HeldSync& sync;
        ~ReleaseAtEnd() { sync.release(); }
    } release_at_end{sync};
    addDownloads(controller, dir, kFiles, {}, kSize);
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    bool written = true;
    std::thread writer([&] {
        for (size_t i = 0; i < kFiles && written; ++i)
            written = writeObject(peer, pushHeader(controller, i, 0, kSize)) &&
                      writeObject(peer, fileObject(dir, i, 0, kSize));
    });

    size_t most_held = 0;
    const bool past_the_bound_on_disk = controller.pumpUntil([&] {
        most_held = std::max(most_held, controller.finisher.bytesHeld());
        return temporaryFiles(dir.path()).size() == kFiles - kInMemory;
    });
    EXPECT_TRUE(past_the_bound_on_disk) << temporaryFiles(dir.path()).size() << " temporary files";
    EXPECT_LE(most_held, FileFinisher::kMaxBytesHeld);
    sync.release();
    const bool all_done = controller.pumpUntil([&] { return controller.reports.size() == kFiles; });
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(all_done) << controller.reports.size() << " of " << kFiles;
    controller.finisher.settle();
    EXPECT_EQ(kInMemory, sync.made);
    for (size_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ("done", controller.reports[i]["status"].asString()) << i;
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    }
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(dir.path()));
    ::close(peer);
}

// A download kept in memory came whole and waits for the finisher to put
// it in place when its site logs in again: the new session asks for it
// anew under a new token, and as an in-memory file records no range before
// its finish, that receipt begins at its first byte (on disk: the
// finisher's room is taken). Until its file is in place the task shows it
// whole, never less, and it ends done with its file intact.
TEST(SmallFilesInARow, ADownloadBeingPutInPlaceKeepsItsProgressThroughALoginAgain)
{
    const size_t kSize = 65536;  // the largest kept in memory
    const size_t kFiles = FileFinisher::kMaxBytesHeld / kSize;
    qm_test::TempDir dir("small-files-login-again");
    HeldSync sync;
    WatchingController controller(sync);
    struct ReleaseAtEnd {
        HeldSync& sync;
        ~ReleaseAtEnd() { sync.release(); }
    } release_at_end{sync};
    addDownloads(controller, dir, kFiles, {}, kSize);
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo first;
    ASSERT_TRUE(store.getResumeInfoFromToken(controller.tokens[0], first));
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingEnd(controller, listener);
    bool written = true;
    std::thread writer([&] {
        for (size_t i = 0; i < kFiles && written; ++i)
            written = writeObject(peer, pushHeader(controller, i, 0, kSize)) &&
                      writeObject(peer, fileObject(dir, i, 0, kSize));
    });
    const bool all_held =
        controller.pumpUntil([&] { return controller.finisher.bytesHeld() == FileFinisher::kMaxBytesHeld; });
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(all_held) << controller.finisher.bytesHeld() << " bytes held by the finisher";
    ASSERT_EQ(kSize, [&] {
        ResumeInfo held;
        return store.getResumeInfoFromResumeId(first.resume_id, held) ? held.progress : 0;
    }());

    // The login again: the peer reset, a new session, the cut-off tasks back.
    ASSERT_TRUE(store.resetPeer(kPeer));
    ASSERT_TRUE(store.setPeerSeed(kPeer, 0x7654321));
    ASSERT_TRUE(store.resumeAllInfoByPeerId(kPeer));
    uint64_t seed = 0;
    ASSERT_TRUE(store.takeTransferSeed(kPeer, seed));
    ResumeInfo again;
    const bool asked_again = store.getNextWaitingInfo(seed, 0, again) && again.resume_id == first.resume_id;
    EXPECT_FALSE(asked_again) << "a file being put in place was asked for again";
    uint64_t least = kSize;
    const auto shown = [&] {
        ResumeInfo info;
        if (store.getResumeInfoFromResumeId(first.resume_id, info))
            least = std::min(least, info.progress);
        return info;
    };
    const std::string bytes = wireBytes({fileObject(dir, 0, 0, kSize)});
    const size_t half = bytes.size() / 2;
    if (asked_again) {
        // As the server answers: the file again from its first byte, half of
        // it on the link.
        controller.tokens[0] = again.token;
        ASSERT_TRUE(writeObject(peer, pushHeader(controller, 0, 0, kSize)));
        ASSERT_EQ(static_cast<ssize_t>(half), ::send(peer, bytes.data(), half, MSG_NOSIGNAL));
        EXPECT_TRUE(controller.pumpUntil([&] { return !shown().temp_path.empty(); }))
            << "the new receipt did not begin";
    }
    controller.pumpUntil([&] { return shown().progress < kSize; }, 300);
    EXPECT_EQ(kSize, least) << "the task showed less than the file it held whole";

    sync.release();
    if (asked_again) {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size() - half),
                  ::send(peer, bytes.data() + half, bytes.size() - half, MSG_NOSIGNAL));
    }
    // Every file's finish comes back through the loop, the first one's
    // last of all or not: wait for all of them.
    size_t done = 0;
    ASSERT_TRUE(controller.pumpUntil([&] {
        shown();
        std::vector<ResumeInfo> finished;
        store.consumeDoneTasks(finished);
        done += finished.size();
        ResumeInfo info;
        return done == kFiles && !store.getResumeInfoFromResumeId(first.resume_id, info) &&
               temporaryFiles(dir.path()).empty();
    })) << done << " of " << kFiles << " files done, " << temporaryFiles(dir.path()).size()
        << " temporary files";
    EXPECT_EQ(kSize, least) << "the task showed less than the file it held whole";
    controller.finisher.settle();
    for (size_t i = 0; i < kFiles; ++i)
        EXPECT_TRUE(qm_test::readFile(controller.destinations[i]) == controller.contents[i]) << i;
    ::close(peer);
}

}  // namespace
