// The threads that write a large received file and read ahead a large sent
// one: order, failures that stop them with their errno, and waits that end.
// And the window a small file goes through inline, which is kept for the
// next file on the same thread: each file carries its own bytes only.
#include "file_block_reader.h"
#include "file_block_writer.h"
#include "file_mapping_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/digest.h"
#include "support/temp_dir.h"
#include "support/thread_cpu.h"

namespace {

using std::chrono::milliseconds;

const size_t kBlock = 65536;
const milliseconds kLongWait(20000);

// Bytes that differ from block to block and within each, so a block written
// at the wrong offset or twice shows in the file's digest.
std::string patterned(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

char* blockOf(const std::string& content, size_t index)
{
    char* buffer = static_cast<char*>(std::malloc(kBlock));
    const size_t len = std::min(kBlock, content.size() - index * kBlock);
    std::memcpy(buffer, content.data() + index * kBlock, len);
    return buffer;
}

// Hands the content to a writer block by block, as the receiving window
// does; returns the errno of the first refused hand-over, 0 if none.
int submitAll(FileBlockWriter& writer, const std::string& content, uint64_t base = 0)
{
    const size_t blocks = (content.size() + kBlock - 1) / kBlock;
    for (size_t i = 0; i < blocks; ++i) {
        char* next = writer.submit(blockOf(content, i), std::min(kBlock, content.size() - i * kBlock),
                                   base + i * kBlock);
        if (!next)
            return errno;
        std::free(next);
    }
    return 0;
}

// A stand-in for pwritev that holds every call until released (never longer
// than kLongWait), as a stalled file system would. Shared with the writer's
// thread, which may outlive the test's scope.
struct StalledDisk {
    std::mutex lock;
    std::condition_variable released;
    bool open = false;

    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        released.notify_all();
    }
};

FileBlockWriter::WriteFunction writerOn(std::shared_ptr<StalledDisk> disk)
{
    return [disk](int fd, const iovec* iov, int count, off_t offset) {
        std::unique_lock<std::mutex> guard(disk->lock);
        disk->released.wait_for(guard, kLongWait, [&] { return disk->open; });
        return ::pwritev(fd, iov, count, offset);
    };
}

// Every block the reader hands over, joined; errno tells why it stopped.
std::string readAll(FileBlockReader& reader)
{
    std::string got;
    char* block = nullptr;
    size_t len = 0;
    while ((block = reader.next(block, len)) != nullptr)
        got.append(block, len);
    return got;
}

class FileBlockIo : public ::testing::Test {
protected:
    int openFile(const std::string& name, int flags = O_RDWR | O_CREAT | O_TRUNC)
    {
        m_path = m_dir.file(name);
        m_fd = ::open(m_path.c_str(), flags, 0644);
        return m_fd;
    }
    void TearDown() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    qm_test::TempDir m_dir;
    std::string m_path;
    int m_fd = -1;
};

// Where the writer's thread lags (here: it has not run at all) and the file
// is in memory, the owner writes the due blocks itself, in order, so that a
// full queue does not hold it; the file ends whole, and the first failed
// write stops every later block whoever writes. Without leave to write, the
// owner writes nothing.
TEST_F(FileBlockIo, TheOwnerWritesDueBlocksItselfWhereTheWriterLags)
{
    const std::string content = patterned(12 * kBlock + 500, 10);
    const size_t blocks = 13;
    const struct {
        const char* what;
        bool owner_may_write;
        uint64_t fails_from;  // offset of the first block whose write fails (ENOSPC)
    } rows[] = {
        {"in memory", true, UINT64_MAX},
        {"in memory, a full disk from block 8", true, 8 * kBlock},
        {"on a disk", false, UINT64_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_GE(openFile(std::string("owner-") + (row.owner_may_write ? "1" : "0") +
                           std::to_string(row.fails_from)),
                  0);
        const std::thread::id owner = std::this_thread::get_id();
        auto by_owner = std::make_shared<std::atomic<int>>(0);
        const uint64_t fails_from = row.fails_from;
        FileBlockWriter writer(
            m_fd, kBlock, 4, 0, kLongWait,
            [owner, by_owner, fails_from](int fd, const iovec* iov, int count, off_t offset) {
                if (std::this_thread::get_id() == owner)
                    ++*by_owner;
                size_t len = 0;
                for (int i = 0; i < count; ++i)
                    len += iov[i].iov_len;
                if (static_cast<uint64_t>(offset) + len > fails_from) {
                    errno = ENOSPC;
                    return ssize_t(-1);
                }
                return ::pwritev(fd, iov, count, offset);
            },
            row.owner_may_write);
        if (!row.owner_may_write) {
            ASSERT_EQ(0, writer.start());
        }
        int refused = 0;
        for (size_t i = 0; i < blocks && refused == 0; ++i) {
            char* next = writer.submit(blockOf(content, i), std::min(kBlock, content.size() - i * kBlock), i * kBlock);
            if (!next)
                refused = errno;
            std::free(next);
        }
        if (row.owner_may_write) {
            EXPECT_LT(0, by_owner->load());
            ASSERT_EQ(0, writer.start());
        } else {
            EXPECT_EQ(0, by_owner->load());
        }
        const int drained = writer.drain() == 0 ? 0 : errno;
        if (row.fails_from == UINT64_MAX) {
            EXPECT_EQ(0, refused);
            EXPECT_EQ(0, drained);
            EXPECT_TRUE(qm_test::readFile(m_path) == content);
            EXPECT_EQ(content.size(), writer.writtenUpTo());
        } else {
            EXPECT_EQ(ENOSPC, refused != 0 ? refused : drained);
            // A prefix of whole runs, no hole.
            const std::string kept = qm_test::readFile(m_path);
            EXPECT_TRUE(kept == content.substr(0, kept.size()));
            EXPECT_LE(kept.size(), row.fails_from);
            EXPECT_EQ(kept.size(), writer.writtenUpTo());
        }
        ::close(m_fd);
        m_fd = -1;
    }
}

TEST_F(FileBlockIo, WriterPutsEveryBlockInOrder)
{
    // 40 blocks and a short last one, written in runs behind a queue of 3;
    // the second case continues a file that already holds its first bytes.
    for (const uint64_t base : {uint64_t(0), uint64_t(5 * kBlock)}) {
        SCOPED_TRACE(base);
        const std::string content = patterned(40 * kBlock + 1234, static_cast<uint32_t>(base) + 1);
        const std::string head = patterned(static_cast<size_t>(base), 9);
        ASSERT_GE(openFile("written"), 0);
        ASSERT_EQ(static_cast<ssize_t>(head.size()), ::write(m_fd, head.data(), head.size()));
        {
            FileBlockWriter writer(m_fd, kBlock, 3, base, kLongWait);
            ASSERT_EQ(0, writer.start());
            EXPECT_EQ(base, writer.writtenUpTo());
            ASSERT_EQ(0, submitAll(writer, content, base));
            ASSERT_EQ(0, writer.drain());
            EXPECT_EQ(base + content.size(), writer.writtenUpTo());
        }
        EXPECT_EQ(qm_test::sha256Hex(head + content), qm_test::sha256OfFile(m_path));
        ::close(m_fd);
        m_fd = -1;
    }
}

// Blocks that come alone or in a short burst are not left waiting for a
// batch: they reach the file without a drain, and the progress shows them.
TEST_F(FileBlockIo, WriterWritesAShortBurstWithoutADrain)
{
    ASSERT_GE(openFile("burst"), 0);
    const std::string content = patterned(4 * kBlock, 3);
    FileBlockWriter writer(m_fd, kBlock, 16, 0, kLongWait);
    ASSERT_EQ(0, writer.start());
    size_t sent = 0;
    for (const size_t burst : {size_t(1), size_t(2), size_t(1)}) {
        SCOPED_TRACE(burst);
        ASSERT_EQ(0, submitAll(writer, content.substr(sent * kBlock, burst * kBlock), sent * kBlock));
        sent += burst;
        const uint64_t end = sent * kBlock;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (writer.writtenUpTo() < end && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(end, writer.writtenUpTo()) << "blocks held back for a batch that never came";
    }
    EXPECT_EQ(qm_test::sha256Hex(content), qm_test::sha256OfFile(m_path));
}

// A disk that fills in the middle of the file: the writer stops there, the
// file keeps exactly the bytes before, and the owner hears ENOSPC from the
// next hand-over and from drain, never success.
TEST_F(FileBlockIo, WriterStopsAtTheFirstFailedWriteWithItsReason)
{
    const std::string content = patterned(30 * kBlock, 3);
    const uint64_t full_at = 7 * kBlock + 100;
    ASSERT_GE(openFile("full"), 0);
    std::vector<uint64_t> asked;
    std::mutex asked_lock;
    auto fillingDisk = [&](int fd, const iovec* iov, int count, off_t offset) -> ssize_t {
        {
            std::lock_guard<std::mutex> guard(asked_lock);
            asked.push_back(static_cast<uint64_t>(offset));
        }
        if (static_cast<uint64_t>(offset) >= full_at) {
            errno = ENOSPC;
            return -1;
        }
        // As a real disk: what fits before the end is written, short.
        size_t room = static_cast<size_t>(full_at - static_cast<uint64_t>(offset));
        std::vector<iovec> fitting;
        for (int i = 0; i < count && room > 0; ++i) {
            const size_t len = std::min(room, iov[i].iov_len);
            fitting.push_back(iovec{iov[i].iov_base, len});
            room -= len;
        }
        return ::pwritev(fd, fitting.data(), static_cast<int>(fitting.size()), offset);
    };
    FileBlockWriter writer(m_fd, kBlock, 4, 0, kLongWait, fillingDisk);
    ASSERT_EQ(0, writer.start());
    EXPECT_EQ(ENOSPC, submitAll(writer, content));
    EXPECT_EQ(-1, writer.drain());
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_LE(writer.writtenUpTo(), full_at);
    // Nothing behind the failed block was attempted: no hole, no later data.
    {
        std::lock_guard<std::mutex> guard(asked_lock);
        for (uint64_t offset : asked)
            EXPECT_LE(offset, full_at);
    }
    EXPECT_EQ(qm_test::sha256Hex(content.substr(0, static_cast<size_t>(full_at))),
              qm_test::sha256OfFile(m_path));
}

// A file system that takes nothing: the hand-over gives up after the wait
// limit with ETIMEDOUT instead of holding the connection's thread, and so
// does drain; the writer, once the disk moves again, ends on its own.
TEST_F(FileBlockIo, WaitsOnAStalledDiskEnd)
{
    ASSERT_GE(openFile("stalled"), 0);
    auto disk = std::make_shared<StalledDisk>();
    const std::string content = patterned(8 * kBlock, 4);
    {
        FileBlockWriter writer(m_fd, kBlock, 2, 0, milliseconds(200), writerOn(disk));
        ASSERT_EQ(0, writer.start());
        EXPECT_EQ(ETIMEDOUT, submitAll(writer, content));
        EXPECT_EQ(-1, writer.drain());
        EXPECT_EQ(ETIMEDOUT, errno);
        disk->release();
    }
    auto never = std::make_shared<StalledDisk>();
    {
        // Left stalled past the destructor's own bounded wait: the thread
        // is left to finish alone, with its own descriptor.
        FileBlockWriter writer(m_fd, kBlock, 2, 0, milliseconds(100), writerOn(never));
        ASSERT_EQ(0, writer.start());
        char* next = writer.submit(blockOf(content, 0), kBlock, 0);
        std::free(next);
    }
    never->release();
}

TEST_F(FileBlockIo, ReaderHandsOverBlocksInOrderFromAnyBlock)
{
    const std::string content = patterned(20 * kBlock + 77, 5);
    ASSERT_GE(openFile("source"), 0);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(m_fd, content.data(), content.size()));
    for (const uint64_t first : {uint64_t(0), uint64_t(3 * kBlock)}) {
        SCOPED_TRACE(first);
        FileBlockReader reader(m_fd, kBlock, 4, first, content.size(), kLongWait);
        ASSERT_EQ(0, reader.start());
        const std::string got = readAll(reader);
        EXPECT_EQ(ERANGE, errno);  // past the end, not a failure
        EXPECT_TRUE(got == content.substr(static_cast<size_t>(first)));
    }
}

// The file shrank after its size was taken: the block that cannot be filled
// fails with EIO, after every whole block before it came through intact.
TEST_F(FileBlockIo, ReaderFailsAtAFileThatShrank)
{
    const std::string content = patterned(10 * kBlock, 6);
    ASSERT_GE(openFile("shrinking"), 0);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(m_fd, content.data(), content.size()));
    ASSERT_EQ(0, ::ftruncate(m_fd, static_cast<off_t>(6 * kBlock + 10)));
    FileBlockReader reader(m_fd, kBlock, 3, 0, content.size(), kLongWait);
    ASSERT_EQ(0, reader.start());
    const std::string got = readAll(reader);
    EXPECT_EQ(EIO, errno);
    EXPECT_TRUE(got == content.substr(0, 6 * kBlock));
}

// Where the reader's thread lags (here: it has not run at all), the caller
// reads the next block itself through the quick read when that gets all of
// it at once; from the first block it does not get (the disk would have to
// be waited for, or the file system cannot tell) the reader brings them, in
// order.
TEST_F(FileBlockIo, TheCallerReadsTheNextBlockItselfWhereTheReaderLags)
{
    const std::string content = patterned(12 * kBlock + 99, 8);
    ASSERT_GE(openFile("lagging"), 0);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(m_fd, content.data(), content.size()));
    const size_t blocks = 13;
    struct Row {
        const char* what;
        size_t quick_until;  // the quick read gets the blocks before this one
        int error;           // then fails with it (0: comes back short)
    };
    const Row rows[] = {
        {"in memory throughout", blocks, 0},
        {"on the disk from block 5", 5, EAGAIN},
        {"half of block 3 in memory", 3, 0},
        {"a file system that cannot tell", 0, EOPNOTSUPP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto gotten = std::make_shared<size_t>(0);
        FileBlockReader::ReadFunction quick = [row, gotten](int fd, void* buffer, size_t len, off_t offset) {
            if (static_cast<size_t>(offset) / kBlock < row.quick_until) {
                ++*gotten;
                return ::pread(fd, buffer, len, offset);
            }
            if (row.error == 0)
                return ::pread(fd, buffer, len / 2, offset);
            errno = row.error;
            return ssize_t(-1);
        };
        FileBlockReader reader(m_fd, kBlock, 4, 0, content.size(), kLongWait, FileBlockReader::ReadFunction(),
                               quick);
        std::string got;
        char* block = nullptr;
        size_t len = 0;
        for (size_t i = 0; i < row.quick_until; ++i) {
            block = reader.next(block, len);
            ASSERT_NE(nullptr, block);
            got.append(block, len);
        }
        EXPECT_EQ(row.quick_until, *gotten);
        ASSERT_EQ(0, reader.start());
        while ((block = reader.next(block, len)) != nullptr)
            got.append(block, len);
        EXPECT_EQ(ERANGE, errno);
        EXPECT_TRUE(got == content);
    }
}

// A file system that refuses the quick read is not asked again for that
// file; one that would have to wait for the disk is, as the page cache may
// hold the block by the next call. No reader thread runs, so each call ends
// at the wait limit.
TEST_F(FileBlockIo, AQuickReadTheFileSystemRefusesIsNotAskedAgain)
{
    const std::string content = patterned(4 * kBlock, 9);
    ASSERT_GE(openFile("refusing"), 0);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(m_fd, content.data(), content.size()));
    const struct {
        int error;
        size_t asked;
    } rows[] = {{EOPNOTSUPP, 1}, {EAGAIN, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        auto asked = std::make_shared<size_t>(0);
        FileBlockReader reader(m_fd, kBlock, 4, 0, content.size(), milliseconds(30),
                               FileBlockReader::ReadFunction(), [row, asked](int, void*, size_t, off_t) {
                                   ++*asked;
                                   errno = row.error;
                                   return ssize_t(-1);
                               });
        size_t len = 0;
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(nullptr, reader.next(nullptr, len));
            EXPECT_EQ(ETIMEDOUT, errno);
        }
        EXPECT_EQ(row.asked, *asked);
    }
}

} // namespace

namespace {

// Per-thread CPU readings count a file thread with the engine end whose
// connection started it.
TEST_F(FileBlockIo, ThreadsCarryTheEndOfTheThreadThatStartsThem)
{
    ASSERT_GE(openFile("named"), 0);
    // More than the reader may hold: it stays, waiting for a buffer back.
    const std::string content = patterned(8 * kBlock, 7);
    ASSERT_EQ(static_cast<ssize_t>(content.size()), ::write(m_fd, content.data(), content.size()));
    std::vector<std::string> names;
    std::thread service([&] {
        pthread_setname_np(pthread_self(), "qm-svc-srv");
        FileBlockWriter writer(m_fd, kBlock, 2, 0, kLongWait);
        FileBlockReader reader(m_fd, kBlock, 2, 0, content.size(), kLongWait);
        if (writer.start() == 0 && reader.start() == 0)
            for (const auto& thread : qm_test::threadNames())
                names.push_back(thread.second);
    });
    service.join();
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "qm-fwrite-srv"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "qm-fread-srv"));
}

// Receives content[offset..] into path the way the stream fills a window
// (widened to `wide` bytes for a large file when not 0); *largest, when
// given, is the largest window met, *held what its file thread may hold.
void receive(const std::string& path, const std::string& content, uint64_t offset, uint64_t wide = 0,
             size_t* largest = nullptr, size_t* held = nullptr)
{
    FileMappingBuffer window(ustring(path), content.size(), MAP_FOR_WRITE);
    if (wide > 0)
        window.widenLargeFileBlocks(wide);
    ASSERT_EQ(0, window.initialize(offset));
    if (held)
        *held = window.fileThreadBytes();
    // Every window after the first is as wide as it may be.
    window.setNextWindowWide(wide > 0);
    size_t at = static_cast<size_t>(offset);
    while (at < content.size()) {
        if (largest)
            *largest = std::max(*largest, window.capacity);
        const size_t n = std::min(content.size() - at, window.capacity - window.size);
        std::memcpy(window.data + window.size, content.data() + at, n);
        window.size += n;
        at += n;
        if (window.size == window.capacity && !window.isFinalBlock()) {
            ASSERT_EQ(0, window.shiftBlock());
        }
    }
    ASSERT_EQ(0, window.finalize());
}

// Reads path back from offset through sending windows (widened as
// receive's).
std::string send(const std::string& path, size_t size, uint64_t offset = 0, uint64_t wide = 0,
                 size_t* largest = nullptr, size_t* held = nullptr)
{
    FileMappingBuffer window(ustring(path), size, MAP_FOR_READ);
    if (wide > 0)
        window.widenLargeFileBlocks(wide);
    std::string out;
    if (window.initialize(offset) != 0)
        return "initialize failed";
    if (held)
        *held = window.fileThreadBytes();
    while (window.capacity > 0) {
        if (largest)
            *largest = std::max(*largest, window.capacity);
        out.append(window.head, window.size);
        if (window.isFinalBlock())
            break;
        if (window.shiftBlock() != 0)
            return "shift failed";
    }
    window.finalize();
    return out;
}

TEST(FileWindowReuse, EachFileCarriesOnlyItsOwnBytes)
{
    qm_test::TempDir dir("file-window-reuse");
    // Large, then ever smaller and larger again, so that a kept window is
    // both larger and smaller than the next file's.
    const size_t sizes[] = {300000, 4096, 10, 70000, 1, 65536, 3000, 200000, 5};
    uint32_t seed = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string content = patterned(size, seed++);
        const std::string path = dir.file("f" + std::to_string(seed));
        receive(path, content, 0);
        EXPECT_TRUE(qm_test::readFile(path) == content);
        EXPECT_TRUE(send(path, size) == content);
    }
    // Resumed inside its first window: the bytes before the offset come
    // back from the file, not from the window's last file.
    const std::string content = patterned(9000, 99);
    const std::string path = dir.file("resumed");
    ASSERT_TRUE(qm_test::writeFile(path, content.substr(0, 5000)));
    receive(dir.file("filler"), patterned(60000, 98), 0);
    receive(path, content, 5000);
    EXPECT_TRUE(qm_test::readFile(path) == content);
}

// Wide windows for a large file: every byte lands once and reads back, a
// resume inside a wide block takes that block's start from the file, and a
// file too small for a file thread keeps the narrow window. The file
// threads hold no more bytes in wide blocks than in narrow ones (the reader
// 1 MiB, the writer 3 MiB), but for the least number of blocks they keep.
TEST(FileWindowReuse, WideWindowsCarryALargeFileAndResumeInsideOne)
{
    qm_test::TempDir dir("file-window-wide");
    const uint64_t wide = 512 * 1024;
    struct Row {
        size_t size;
        size_t resume_at;   // 0: from the start
        uint64_t widen;     // 0: narrow windows
        size_t window;      // the largest window met either way
        size_t reader_holds;
        size_t writer_holds;
    };
    const Row rows[] = {
        {(3u << 20) + 12345, 0, wide, wide, 4 * wide, 6 * wide},
        {(3u << 20) + 12345, 700000, wide, wide, 4 * wide, 6 * wide},  // inside the second wide block
        {(1u << 20) + 5, 3, wide, wide, 4 * wide, 6 * wide},           // just enough for a file thread
        {(3u << 20) + 12345, 0, 0, kBlock, 16 * kBlock, 48 * kBlock},
        {600000, 0, wide, kBlock, 0, 0},                                 // inline: no file thread
    };
    uint32_t seed = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + " from " + std::to_string(row.resume_at));
        const std::string content = patterned(row.size, seed++);
        const std::string path = dir.file("w" + std::to_string(seed));
        ASSERT_TRUE(qm_test::writeFile(path, content.substr(0, row.resume_at)));
        size_t received = 0;
        size_t writer_holds = 0;
        receive(path, content, row.resume_at, row.widen, &received, &writer_holds);
        EXPECT_TRUE(qm_test::readFile(path) == content);
        EXPECT_EQ(row.window, received);
        EXPECT_EQ(row.writer_holds, writer_holds);
        size_t sent = 0;
        size_t reader_holds = 0;
        EXPECT_TRUE(send(path, row.size, row.resume_at, row.widen, &sent, &reader_holds) ==
                    content.substr(row.resume_at));
        EXPECT_EQ(row.window, sent);
        EXPECT_EQ(row.reader_holds, reader_holds);
    }
}

} // namespace
