#include "file_block_writer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Blocks that follow each other in the file leave in one pwritev: fewer
// system calls than one per 64 KiB block, and no copy to join them.
const size_t kMaxBlocksPerWrite = 16;
// While blocks keep coming, the writer is woken once this many wait, not for
// each one (a wake-up is a system call on the receiving thread), and looks
// for fewer on its own this often, so the progress it reports never lags
// more than that. The look is longer than a batch takes over a paced link
// (5 ms at 50 MB/s), so that there the batch wakes the writer, not the clock
// with a block or two. Once nothing came for kDozeAfter it sleeps until
// woken.
const size_t kWakeAfterBlocks = 4;
constexpr std::chrono::milliseconds kLookEvery{20};
constexpr std::chrono::milliseconds kDozeAfter{50};

struct Block {
    char* data;
    size_t len;
    uint64_t offset;
};

// Writes every byte of the run, resuming after short writes. 0 or an errno.
int writeRun(const FileBlockWriter::WriteFunction& write, int fd, std::vector<iovec>& iov, uint64_t offset)
{
    size_t first = 0;
    while (first < iov.size()) {
        const ssize_t r = write(fd, iov.data() + first, static_cast<int>(iov.size() - first),
                                static_cast<off_t>(offset));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno != 0 ? errno : EIO;
        }
        if (r == 0)
            return EIO;  // a file that takes nothing would never end the run
        offset += static_cast<uint64_t>(r);
        size_t left = static_cast<size_t>(r);
        while (first < iov.size() && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            ++first;
        }
        if (left > 0) {
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return 0;
}

} // namespace

struct FileBlockWriter::State : FileIoThreadState {
    ~State()
    {
        for (char* buffer : free_buffers)
            std::free(buffer);
        for (const Block& block : queued)
            std::free(block.data);
    }

    // The base's lock guards the fields up to the blank line.
    std::deque<Block> queued;
    std::vector<char*> free_buffers;
    size_t buffers_made = 0;  // by the writer; at most depth
    bool writing = false;     // a run taken from the queue is being written
    int error = 0;            // errno of the first failed write
    // Each wake-up costs a system call: the side that waits says so.
    bool writer_waits = false;  // until woken
    bool writer_looks = false;  // for a batch, or until kLookEvery has passed
    bool owner_waits = false;
    // The owner writes a run itself (FileBlockWriter::submit); the writer
    // takes none meanwhile, so runs still reach the file in order.
    bool owner_writes = false;
    // Since when the queued blocks are due to the writer (as many as it is
    // woken for, or every buffer queued) and it has not begun them; the
    // epoch when none are.
    std::chrono::steady_clock::time_point due_since{};
    std::atomic<uint64_t> written_up_to{0};  // read without the lock
    bool owner_may_write = false;

    size_t block_bytes = 0;
    size_t depth = 0;
    WriteFunction write;

    void run() override;
    // With the lock held: the next run of queued blocks that follow each
    // other in the file, taken off the queue.
    void takeRun(std::vector<Block>& run);
    // With the lock held, after a run was written (failure: its errno, or 0).
    void endRun(const std::vector<Block>& run, int failure);
};

void FileBlockWriter::State::takeRun(std::vector<Block>& run)
{
    run.clear();
    run.push_back(queued.front());
    queued.pop_front();
    while (!queued.empty() && run.size() < kMaxBlocksPerWrite &&
           queued.front().offset == run.back().offset + run.back().len) {
        run.push_back(queued.front());
        queued.pop_front();
    }
    due_since = std::chrono::steady_clock::time_point();
}

void FileBlockWriter::State::endRun(const std::vector<Block>& run, int failure)
{
    if (failure != 0)
        error = failure;
    else
        written_up_to.store(run.back().offset + run.back().len);
    for (const Block& block : run)
        free_buffers.push_back(block.data);
}

void FileBlockWriter::State::run()
{
    std::vector<Block> run;
    std::vector<iovec> iov;
    auto last_block = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (queued.empty() && std::chrono::steady_clock::now() - last_block > kDozeAfter) {
            writer_waits = true;
            changed.wait(guard, [this] { return !queued.empty() || stop; });
            writer_waits = false;
        } else {
            writer_looks = true;
            changed.wait_for(guard, kLookEvery, [this] {
                // The owner waiting (for a free block, or for the end) wants
                // what is queued written now.
                return stop || (!queued.empty() && (queued.size() >= std::min(kWakeAfterBlocks, depth) || owner_waits));
            });
            writer_looks = false;
        }
        if (owner_writes) {
            changed.wait(guard, [this] { return !owner_writes; });
            continue;
        }
        if (queued.empty()) {
            if (stop)
                break;  // stopped, and nothing is left to write
            continue;
        }
        last_block = std::chrono::steady_clock::now();
        if (error != 0) {
            // Nothing behind a failed block may reach the file.
            for (const Block& block : queued)
                free_buffers.push_back(block.data);
            queued.clear();
            changed.notify_all();
            continue;
        }
        takeRun(run);
        writing = true;
        guard.unlock();

        iov.clear();
        for (const Block& block : run)
            iov.push_back(iovec{block.data, block.len});
        const int failure = writeRun(write, fd, iov, run.front().offset);

        guard.lock();
        writing = false;
        endRun(run, failure);
        if (owner_waits || failure != 0)
            changed.notify_all();
    }
}

FileBlockWriter::FileBlockWriter(int fd, size_t block_bytes, size_t depth, uint64_t written_from,
                                 std::chrono::milliseconds wait_limit, WriteFunction write, bool owner_may_write)
    : m_state(std::make_shared<State>())
{
    m_state->owner_may_write = owner_may_write;
    m_state->fd = ::dup(fd);
    m_state->block_bytes = block_bytes;
    m_state->depth = std::max<size_t>(depth, 1);
    m_state->wait_limit = wait_limit;
    m_state->written_up_to.store(written_from);
    m_state->write = write ? std::move(write) : WriteFunction([](int f, const iovec* iov, int count, off_t offset) {
        return ::pwritev(f, iov, count, offset);
    });
}

FileBlockWriter::~FileBlockWriter() {}

int FileBlockWriter::start()
{
    return m_thread.start(m_state, "fwrite");
}

void FileBlockWriter::writeRunItself(std::unique_lock<std::mutex>& guard)
{
    State& s = *m_state;
    // The clock is read only where the rest allows a take-over: this runs
    // for every block submitted.
    if (!s.owner_may_write || s.writing || s.owner_writes || s.error != 0 || s.queued.empty() ||
        s.due_since == std::chrono::steady_clock::time_point() ||
        std::chrono::steady_clock::now() - s.due_since < kLagBeforeTakingOver)
        return;
    std::vector<Block> run;
    s.takeRun(run);
    s.owner_writes = true;
    guard.unlock();
    std::vector<iovec> iov;
    for (const Block& block : run)
        iov.push_back(iovec{block.data, block.len});
    const int failure = writeRun(s.write, s.fd, iov, run.front().offset);
    guard.lock();
    s.owner_writes = false;
    s.endRun(run, failure);
    s.changed.notify_all();  // a writer waiting for the owner's run
}

char* FileBlockWriter::submit(char* buffer, size_t len, uint64_t offset)
{
    State& s = *m_state;
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.error == 0)
        s.queued.push_back(Block{buffer, len, offset});
    else
        s.free_buffers.push_back(buffer);
    writeRunItself(guard);
    auto has_room = [&] { return s.error != 0 || !s.free_buffers.empty() || s.buffers_made < s.depth; };
    const bool wake = s.writer_waits ||
                      (s.writer_looks && (s.queued.size() >= std::min(kWakeAfterBlocks, s.depth) || !has_room()));
    if (s.due_since == std::chrono::steady_clock::time_point() && !s.writing &&
        (s.queued.size() >= std::min(kWakeAfterBlocks, s.depth) || !has_room()))
        s.due_since = std::chrono::steady_clock::now();
    if (has_room()) {
        // The usual case: a buffer is free at once. The writer is woken
        // once the lock is let go: woken under it, it would find the lock
        // taken and sleep again until the unlock, a second system call here
        // and a second switch there for every batch.
        char* next = takeFreeBuffer(s);
        const int error = errno;
        guard.unlock();
        if (wake)
            s.changed.notify_all();
        errno = error;
        return next;
    }
    if (wake)
        s.changed.notify_all();
    s.owner_waits = true;
    if (s.owner_may_write) {
        // Every buffer is queued: if the writer has not begun them shortly
        // after it was woken, they are written here.
        s.changed.wait_for(guard, kLagBeforeTakingOver, [&] { return has_room() || s.writing; });
        if (!has_room())
            writeRunItself(guard);
    }
    const bool ready = s.changed.wait_for(guard, s.wait_limit, has_room);
    s.owner_waits = false;
    if (!ready && s.error == 0) {
        errno = ETIMEDOUT;
        return nullptr;
    }
    return takeFreeBuffer(s);
}

char* FileBlockWriter::takeFreeBuffer(State& s)
{
    if (s.error != 0) {
        errno = s.error;
        return nullptr;
    }
    if (!s.free_buffers.empty()) {
        char* next = s.free_buffers.back();
        s.free_buffers.pop_back();
        return next;
    }
    char* next = static_cast<char*>(std::malloc(s.block_bytes));
    if (!next) {
        errno = ENOMEM;
        return nullptr;
    }
    ++s.buffers_made;
    return next;
}

int FileBlockWriter::drain()
{
    State& s = *m_state;
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.writer_waits || s.writer_looks)
        s.changed.notify_all();
    s.owner_waits = true;
    const bool done = s.changed.wait_for(guard, s.wait_limit, [&] {
        return s.error != 0 || (s.queued.empty() && !s.writing);
    });
    s.owner_waits = false;
    if (s.error != 0) {
        errno = s.error;
        return -1;
    }
    if (!done) {
        errno = ETIMEDOUT;
        return -1;
    }
    return 0;
}

uint64_t FileBlockWriter::writtenUpTo() const
{
    return m_state->written_up_to.load();
}
