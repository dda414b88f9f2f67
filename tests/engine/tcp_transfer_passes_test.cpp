// How a data connection paces its passes: file steps run several to a wake-up
// while the socket has bytes and no limit asks to wait, one per wake-up under
// a limit, a sender whose peer stops reading waits for the socket instead
// of spinning, and the serving end files a burst of download requests over
// several turns of the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <time.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/task_steps_test_support.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/vardo-core-manager.h"
#include "engine/tcp_transfer_test_support.h"
#include "protocol/pobject.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace {

using namespace tcp_transfer_test;

const uint64_t kPeer = 5;

// Counts the steps (and bytes) the rate control is told of, and answers
// every one with the same wait.
class PacedController : public TestController {
public:
    uint64_t getUsTimeWait(uint64_t, void*, BandwidthType, uint64_t bytes) override
    {
        if (bytes > 0)
            ++steps;
        charged += bytes;
        return wait_us;
    }
    // What the peer's shared pace of a direction says to wait before the
    // next chunk (the other connections moved bytes meanwhile).
    uint64_t getUsUntilFree(uint64_t, BandwidthType type) override { return until_free_us[type].load(); }
    uint64_t wait_us = 0;
    int steps = 0;
    uint64_t charged = 0;
    std::atomic<uint64_t> until_free_us[BT_MAX] = {{0}, {0}};
};

// Counts the wake-ups of each direction.
class CountingTransfer : public TcpTransfer {
public:
    using TcpTransfer::TcpTransfer;
    int handleRead() override
    {
        ++reads;
        return TcpTransfer::handleRead();
    }
    int handleWrite() override
    {
        ++writes;
        return TcpTransfer::handleWrite();
    }
    int reads = 0;
    int writes = 0;
};

// A client connection that sends the store's waiting uploads of `seed`,
// accepted on `listener` and ready for its first pass.
std::unique_ptr<CountingTransfer> activeClientTransfer(TestController& controller, uint64_t seed, int concurrent,
                                                       const Listener& listener)
{
    std::unique_ptr<CountingTransfer> t(new CountingTransfer(&controller));
    t->setTransferSide(TRANSFER_SIDE_CLIENT);
    t->setPeerId(kPeer);
    t->setTransferSeed(seed);
    t->setConcurrent(concurrent);
    t->setActivated(true);
    t->setExpectedUse(TRANSFER_USE_ACTIVE);
    if (t->accept(listener.fd) != 0)
        return nullptr;
    t->changeHelper(TRANSFER_USE_ACTIVE);
    return t;
}

std::string patternedContent(size_t size)
{
    std::string content(size, '\0');
    uint32_t x = 12345;
    for (char& c : content) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return content;
}

// A download task of this end, running, with its token.
ResumeInfo runningDownload(VardoCoreManager& store, uint64_t total, const std::string& destination)
{
    ResumeInfo task = downloadTask(kPeer, total, destination);
    return nextRunning(store, storeTask(store, task, 0x1234567));
}

// The header of the server's push of `running`'s file, announcing `length`
// bytes from offset 0.
PObject pushHeader(const ResumeInfo& running, uint64_t length, const std::string& destination)
{
    PObject header;
    header["token"] = static_cast<uint64_t>(running.token);
    header["command"] = static_cast<uint64_t>(C_PUSH);
    header["mtime"] = static_cast<uint64_t>(0);
    header["offset"] = static_cast<uint64_t>(0);
    header["length"] = length;
    header["ea_size"] = 0u;
    header["path"] = destination;
    header["from_path"] = "/share/source";
    return header;
}

// The object carrying the first `length` bytes of the file at `path`.
PObject pushedData(const std::string& path, uint64_t length)
{
    PObject::binary_type region;
    region.offset = 0;
    region.length = length;
    region.path = path;
    PObject file;
    file["file"]["data"] = region;
    return file;
}

// The peer pushes a file to a receiving connection of this end; returns the
// received file's content once the task is reported done.
struct PushCase {
    const char* name;
    uint64_t wait_us;   // what the rate control answers every step
    bool several;       // some wake-up must have run more than one step
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReceivingPasses : public testing::TestWithParam<PushCase> {};

TEST_P(ReceivingPasses, FileArrivesWholeAndStepsFollowTheRateControl)
{
    const PushCase& c = GetParam();
    const size_t kSize = 6u << 20;
    qm_test::TempDir dir("passes");
    const std::string content = patternedContent(kSize);
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
    const std::string destination = dir.file("destination");

    PacedController controller;
    controller.wait_us = c.wait_us;
    const ResumeInfo running = runningDownload(*controller.getManager(), kSize, destination);

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingConnection<CountingTransfer>(&controller, kPeer, listener.fd);
    ASSERT_NE(nullptr, t);

    const PObject header = pushHeader(running, kSize, destination);
    const PObject file = pushedData(dir.file("source"), kSize);
    bool sent = false;
    std::thread pusher([&] { sent = writeObject(peer, header) && writeObject(peer, file); });

    const bool reported = controller.pumpUntil([&] { return !controller.reports.empty(); });
    pusher.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(reported);
    EXPECT_EQ("done", controller.reports.front()["status"].asString());
    EXPECT_TRUE(qm_test::readFile(destination) == content);
    EXPECT_FALSE(t->isAborted());

    ASSERT_GT(controller.steps, 0);
    if (c.several)
        EXPECT_GT(controller.steps, t->reads) << "no wake-up ran more than one step";
    else
        EXPECT_LE(controller.steps, t->reads) << "a wake-up ran on although the rate control asked to wait";
    ::close(peer);
}

INSTANTIATE_TEST_SUITE_P(Limits, ReceivingPasses,
                         testing::Values(PushCase{"unlimited", 0, true}, PushCase{"paced", 200, false}),
                         [](const testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

// A receiving connection whose own wait is over still waits while the
// peer's shared input pace is ahead (its other connections took their
// bytes meanwhile): otherwise connections whose waits end together each
// read a chunk beyond the limit. Once the pace is free, the file goes on.
TEST(ReceivingPasses, MidFileReadsWaitForThePeersSharedInputPace)
{
    // Far more than the socket's buffers hold, so that the first reads
    // cannot take the whole file before the pace turns busy, however late
    // this thread runs on a loaded machine.
    const size_t kSize = 64u << 20;
    qm_test::TempDir dir("shared-pace");
    const std::string content = patternedContent(kSize);
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), content));
    const std::string destination = dir.file("destination");
    PacedController controller;
    const ResumeInfo running = runningDownload(*controller.getManager(), kSize, destination);

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
    ASSERT_NE(nullptr, t);
    const PObject header = pushHeader(running, kSize, destination);
    const PObject file = pushedData(dir.file("source"), kSize);
    bool sent = false;
    std::thread pusher([&] { sent = writeObject(peer, header) && writeObject(peer, file); });

    // No assertion ends the test while the pusher writes: it is joined first.
    const bool began = controller.pumpUntil([&] { return controller.charged > 0; });
    controller.until_free_us[BT_READ] = 2000000;
    const uint64_t held_at = controller.charged;
    controller.pumpUntil([] { return false; }, 400);
    const uint64_t after_wait = controller.charged;
    controller.until_free_us[BT_READ] = 0;
    const bool reported = controller.pumpUntil([&] { return !controller.reports.empty(); }, 30000);
    if (!reported)
        ::shutdown(peer, SHUT_RDWR);
    pusher.join();
    ASSERT_TRUE(began) << "no file byte was read within 20 s";
    ASSERT_LT(held_at, kSize) << "the whole file came before the pace turned busy: the test shows nothing";
    EXPECT_EQ(held_at, after_wait) << "the connection read on while the peer's input pace was busy";
    ASSERT_TRUE(sent);
    ASSERT_TRUE(reported) << "the file did not finish within 30 s of the pace turning free";
    EXPECT_TRUE(qm_test::readFile(destination) == content);
    ::close(peer);
}

// The bytes writeObject puts on the wire for each object, in order.
std::string wireBytes(const std::vector<PObject>& objects)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return std::string();
    std::thread writer([&] {
        for (const PObject& object : objects)
            writeObject(pair[0], object);
        ::close(pair[0]);
    });
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(pair[1], buffer, sizeof buffer, 0)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    writer.join();
    ::close(pair[1]);
    return bytes;
}

// Files of one or two kilobytes that arrive together: one wake-up takes
// several of them and its pass ends between two files. Every file byte of it
// counts against the limit, not only the bytes of passes that end inside a
// file; the headers do not (the limit is the files' speed).
TEST(ReceivingPasses, SmallFilesReadTogetherArePaidForToTheLastByte)
{
    const int kFiles = 8;
    qm_test::TempDir dir("passes-small");
    PacedController controller;
    VardoCoreManager& store = *controller.getManager();
    std::vector<ResumeInfo> tasks(kFiles);
    std::vector<std::string> contents;
    uint64_t seed = 0;
    for (int i = 0; i < kFiles; ++i) {
        contents.push_back(patternedContent(1024 + 131 * static_cast<size_t>(i)));
        ASSERT_TRUE(qm_test::writeFile(dir.file("source" + std::to_string(i)), contents.back()));
        ResumeInfo& task = tasks[i];
        task.peer_id = kPeer;
        task.command = C_PULL;
        task.total = contents.back().size();
        task.path_from = "/share/source" + std::to_string(i);
        task.path_to = dir.file("destination" + std::to_string(i));
        const uint64_t taken = storeTask(store, task, 0x1234567);
        if (i == 0)
            seed = taken;
    }
    std::vector<PObject> objects;
    for (int i = 0; i < kFiles; ++i) {
        ResumeInfo running;
        ASSERT_TRUE(store.getNextWaitingInfo(seed, kFiles, running));
        const std::string destination = running.path_to.c_str_utf8();
        const size_t index = static_cast<size_t>(destination.back() - '0');
        objects.push_back(pushHeader(running, contents[index].size(), destination));
        objects.push_back(pushedData(dir.file("source" + std::to_string(index)), contents[index].size()));
    }
    const std::string bytes = wireBytes(objects);
    ASSERT_FALSE(bytes.empty());

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = receivingConnection<CountingTransfer>(&controller, kPeer, listener.fd);
    ASSERT_NE(nullptr, t);
    // All of them in one write: they are in the socket together when the
    // connection first wakes.
    ASSERT_TRUE(qm_test::sendAll(peer, bytes));
    const bool reported = controller.pumpUntil([&] {
        int done = 0;
        for (const PObject& report : controller.reports)
            done += report["status"].asString() == "done";
        return done == kFiles;
    });
    ASSERT_TRUE(reported) << controller.reports.size() << " reports";
    for (int i = 0; i < kFiles; ++i)
        EXPECT_TRUE(qm_test::readFile(dir.file("destination" + std::to_string(i))) == contents[i]) << i;
    EXPECT_LT(t->reads, kFiles) << "no wake-up took several files";
    // The file objects' bytes: the files' own and their framing (27 bytes
    // a file), not the headers' (some 180 bytes a file).
    std::vector<PObject> headers;
    for (size_t i = 0; i < objects.size(); i += 2)
        headers.push_back(objects[i]);
    const uint64_t file_objects = bytes.size() - wireBytes(headers).size();
    EXPECT_EQ(file_objects, controller.charged) << "the files' bytes and only they count against the limit";
    ::close(peer);
}

// A pushed file whose payload is not as long as its header announced is
// refused before a byte of it is written: longer, it would run past the
// announced size; shorter, it would leave a hole taken for data.
TEST(ReceivingPasses, PayloadOfAnotherLengthThanAnnouncedIsRefused)
{
    const size_t kAnnounced = 100000;
    for (const size_t sent_size : {kAnnounced + 1, kAnnounced - 1}) {
        SCOPED_TRACE(sent_size > kAnnounced ? "longer" : "shorter");
        qm_test::TempDir dir("announced");
        ASSERT_TRUE(qm_test::writeFile(dir.file("source"), patternedContent(sent_size)));
        const std::string destination = dir.file("destination");
        TestController controller;
        const ResumeInfo running = runningDownload(*controller.getManager(), kAnnounced, destination);

        Listener listener;
        const int peer = connectTo(listener.port);
        std::unique_ptr<TcpTransfer> t = receivingConnection<TcpTransfer>(&controller, kPeer, listener.fd);
        ASSERT_NE(nullptr, t);

        const PObject header = pushHeader(running, kAnnounced, destination);
        const PObject file = pushedData(dir.file("source"), sent_size);
        std::thread pusher([&] { writeObject(peer, header) && writeObject(peer, file); });
        const bool refused = controller.pumpUntil([&] { return t->isAborted(); });
        ::shutdown(peer, SHUT_RDWR);
        pusher.join();
        ::close(peer);

        EXPECT_TRUE(refused) << "the connection took the payload";
        for (const PObject& report : controller.reports)
            EXPECT_NE("done", report["status"].asString());
        EXPECT_FALSE(qm_test::readFile(destination).size() > 0) << "the destination was written";
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(1u, entries) << "a temporary file was left for a refused payload";
    }
}

// A peer that stops reading: once the socket takes no more the sender waits
// for it, then finishes the file when the peer reads again.
TEST(SendingPasses, SenderWaitsForASlowPeerWithoutSpinning)
{
    const size_t kSize = 32u << 20;
    qm_test::TempDir dir("passes");
    ASSERT_TRUE(qm_test::writeFile(dir.file("source"), patternedContent(kSize)));

    PacedController controller;
    VardoCoreManager& store = *controller.getManager();
    ResumeInfo task;
    task.peer_id = kPeer;
    task.command = C_PUSH;
    task.total = kSize;
    task.path_from = dir.file("source");
    task.path_to = "/share/destination";
    const uint64_t seed = storeTask(store, task, 0x1234567);

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = activeClientTransfer(controller, seed, 1, listener);
    ASSERT_TRUE(t);

    // Until the socket is full: no write wake-up for a while.
    using Clock = std::chrono::steady_clock;
    int last_writes = -1;
    Clock::time_point quiet_since = Clock::now();
    ASSERT_TRUE(controller.pumpUntil([&] {
        if (t->writes != last_writes) {
            last_writes = t->writes;
            quiet_since = Clock::now();
        }
        return Clock::now() - quiet_since > std::chrono::milliseconds(100);
    }));
    ASSERT_FALSE(t->isAborted());

    const int writes_before = t->writes;
    timespec cpu_before{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_before);
    const Clock::time_point stall_end = Clock::now() + std::chrono::milliseconds(300);
    ASSERT_TRUE(controller.pumpUntil([&] { return Clock::now() > stall_end; }));
    timespec cpu_after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_after);
    EXPECT_LE(t->writes - writes_before, 2) << "the sender woke up while the socket took nothing";
    const double cpu_ms = (cpu_after.tv_sec - cpu_before.tv_sec) * 1e3 + (cpu_after.tv_nsec - cpu_before.tv_nsec) / 1e6;
    EXPECT_LT(cpu_ms, 150.0);

    // The peer reads again: the header and the whole payload leave.
    std::atomic<long> drained{0};
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof(buffer), 0)) > 0)
            drained += n;
    });
    ResumeInfo info;
    const bool finished = controller.pumpUntil([&] {
        return drained.load() >= static_cast<long>(kSize) &&
               store.getResumeInfoFromResumeId(task.resume_id, info) && info.progress > 0;
    });
    ::shutdown(peer, SHUT_RD);
    reader.join();
    EXPECT_TRUE(finished) << drained.load() << " bytes read";
    // Only the receiver's word makes the file whole.
    EXPECT_LT(info.progress, kSize);
    EXPECT_FALSE(t->isAborted());
    ::close(peer);
}

}  // namespace

// A small upload leaves as one unit (its header, file object, data and end
// in one step). The rate is told of every file byte of that step (not of
// the header), so a limit paces small files as it paces large ones, and a
// wake-up for new work (a task added, or one finished elsewhere) does not
// cut the rate's wait short.
TEST(SendingPasses, SmallUploadIsPacedWholeAndAWakeUpKeepsTheWait)
{
    qm_test::TempDir dir("passes");
    PacedController controller;
    controller.wait_us = 30000000;
    VardoCoreManager& store = *controller.getManager();
    uint64_t seed = 0;
    for (const char* name : {"first", "second"}) {
        ASSERT_TRUE(qm_test::writeFile(dir.file(name), patternedContent(4096)));
        ResumeInfo task;
        task.peer_id = kPeer;
        task.command = C_PUSH;
        task.total = 4096;
        task.path_from = dir.file(name);
        task.path_to = std::string("/share/") + name;
        seed = storeTask(store, task, 0x1234567);
    }

    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t = activeClientTransfer(controller, seed, 2, listener);
    ASSERT_TRUE(t);

    std::atomic<long> drained{0};
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof(buffer), 0)) > 0)
            drained += n;
    });
    // The first unit leaves in one step, and the rate is told of all of it.
    ASSERT_TRUE(controller.pumpUntil([&] { return drained.load() > 4096 && controller.steps > 0; }, 10000))
        << drained.load() << " bytes read, " << controller.steps << " steps paced";
    const long unit = drained.load();
    EXPECT_EQ(1, controller.steps);
    EXPECT_EQ(4096u, controller.charged) << "of a unit of " << unit << " bytes";

    // Woken for new work within the wait: the second upload still waits.
    t->kickWrite();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ASSERT_TRUE(controller.pumpUntil([&] { return std::chrono::steady_clock::now() > until; }));
    EXPECT_EQ(unit, drained.load()) << "the wake-up cut the rate's wait short";
    EXPECT_EQ(1, controller.steps);

    ::shutdown(peer, SHUT_RD);
    reader.join();
    EXPECT_FALSE(t->isAborted());
    ::close(peer);
}

namespace {

// Download requests that reach the serving end together, more than one
// wake-up files: the rest are filed in the loop's next turns, although the
// socket brings nothing more (they wait in the stream's buffer), each once
// and in the order they came, over several wake-ups so that the files asked
// for first can leave in between.
TEST(RequestPasses, RequestsBeyondOneTurnAreAllFiledInOrder)
{
    const int kRequests = 3 * static_cast<int>(TcpTransfer::kMaxRequestsPerWakeup) + 5;
    const uint64_t kPeerSeed = 0x1234567;
    qm_test::TempDir dir("passes-requests");
    struct MapperReset {
        ~MapperReset() { TcpHelper::setServerPathMapper(TcpHelper::PathMapper()); }
    } mapper_reset;
    TcpHelper::setServerPathMapper([&dir](const std::string& wire, bool, ustring& local, int*) {
        const std::string share = "/share/";
        if (wire.compare(0, share.size(), share) != 0)
            return false;
        local = dir.file(wire.substr(share.size()));
        return true;
    });

    // The requesting end's downloads, with the tokens it sends them under.
    VardoCoreManager requester(new VardoCoreManagerImplLock, EngineClock());
    std::vector<PObject> requests;
    uint64_t seed = 0;
    for (int i = 0; i < kRequests; ++i) {
        const std::string name = "source" + std::to_string(i);
        ASSERT_TRUE(qm_test::writeFile(dir.file(name), patternedContent(100 + static_cast<size_t>(i))));
        ResumeInfo task;
        task.peer_id = kPeer;
        task.command = C_PULL;
        task.path_from = "/share/" + name;
        task.path_to = "/far/" + name;
        if (i == 0)
            seed = storeTask(requester, task, kPeerSeed);
        else
            ::addTask(requester, task);
    }
    for (int i = 0; i < kRequests; ++i) {
        ResumeInfo running;
        ASSERT_TRUE(requester.getNextWaitingInfo(seed, 0, running));
        requests.push_back(pullRequestOf(running));
    }
    const std::string bytes = wireBytes(requests);
    ASSERT_FALSE(bytes.empty());

    TestController controller;
    VardoCoreManager& store = *controller.getManager();
    store.setPeerSeed(kPeer, kPeerSeed);
    Listener listener;
    const int peer = connectTo(listener.port);
    std::unique_ptr<CountingTransfer> t(new CountingTransfer(&controller));
    t->setTransferSide(TRANSFER_SIDE_SERVER);
    t->setPeerId(kPeer);
    t->setExpectedUse(TRANSFER_USE_PASSIVE);
    ASSERT_EQ(0, t->accept(listener.fd));
    t->changeHelper(TRANSFER_USE_PASSIVE);
    // All of them in one write: one read takes many more than a wake-up files.
    ASSERT_TRUE(qm_test::sendAll(peer, bytes));

    auto filed = [&] {
        int count = 0;
        for (const PObject& request : requests) {
            ResumeInfo info;
            count += store.getResumeInfoFromToken(request["token"].asUInt64(), info);
        }
        return count;
    };
    ASSERT_TRUE(controller.pumpUntil([&] { return filed() == kRequests; }, 20000))
        << "waited for every request to be filed; " << filed() << " of " << kRequests << " were";
    EXPECT_FALSE(t->isAborted());
    EXPECT_TRUE(controller.reports.empty()) << "a request was refused";
    EXPECT_GE(t->reads, kRequests / static_cast<int>(TcpTransfer::kMaxRequestsPerWakeup))
        << "one wake-up filed more than its turn's worth";
    // The files go out in the order they were asked for.
    for (int i = 0; i < kRequests; ++i) {
        ResumeInfo next;
        ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, next)) << i;
        EXPECT_EQ(dir.file("source" + std::to_string(i)), next.path_from.c_str_utf8()) << i;
        EXPECT_EQ(requests[i]["token"].asUInt64(), next.token) << i;
    }
    ::close(peer);
}

}  // namespace
