#include "file_block_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct Block {
    char* data;
    size_t len;
};

// Fills len bytes of buffer from offset. 0, or an errno (EIO when the file
// ends first).
int readBlock(const FileBlockReader::ReadFunction& read, int fd, char* buffer, size_t len, uint64_t offset)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t r = read(fd, buffer + done, len - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno != 0 ? errno : EIO;
        if (r == 0)
            return EIO;  // the file shrank since its size was taken
        done += static_cast<size_t>(r);
    }
    return 0;
}

} // namespace

struct FileBlockReader::State : FileIoThreadState {
    ~State()
    {
        for (char* buffer : free_buffers)
            freeBlock(buffer);
        for (const Block& block : ready)
            freeBlock(block.data);
    }

    // The base's lock guards the fields up to the blank line.
    std::deque<Block> ready;
    std::vector<char*> free_buffers;
    size_t buffers_made = 0;  // by the reader; at most depth
    int error = 0;            // errno of the failed read, for the blocks from there on
    bool consumer_waits = false;
    bool reader_waits = false;
    // The block at next_offset is being read: by the reader, or by the
    // consumer itself (takeNextItself); the other leaves it alone.
    bool reader_reads = false;
    bool consumer_reads = false;
    ReadFunction quick_read;  // the consumer's; empty: none, or it proved unsupported

    size_t block_bytes = 0;
    size_t depth = 0;
    uint64_t next_offset = 0;  // of the next block to read
    uint64_t file_end = 0;
    ReadFunction read;

    void run() override;
};

void FileBlockReader::State::run()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!stop && error == 0 && next_offset < file_end) {
        if (consumer_reads) {
            reader_waits = true;
            changed.wait(guard, [this] { return stop || !consumer_reads; });
            reader_waits = false;
            continue;
        }
        char* buffer = nullptr;
        if (!free_buffers.empty()) {
            buffer = free_buffers.back();
            free_buffers.pop_back();
        } else if (buffers_made < depth) {
            buffer = static_cast<char*>(std::malloc(kRoomBefore + block_bytes));
            if (!buffer) {
                error = ENOMEM;
                break;
            }
            buffer += kRoomBefore;
            ++buffers_made;
        } else {
            reader_waits = true;
            changed.wait(guard, [this] { return stop || !free_buffers.empty(); });
            reader_waits = false;
            continue;
        }
        const uint64_t offset = next_offset;
        const size_t len = static_cast<size_t>(std::min<uint64_t>(block_bytes, file_end - offset));
        reader_reads = true;
        guard.unlock();
        const int failure = readBlock(read, fd, buffer, len, offset);
        guard.lock();
        reader_reads = false;
        if (failure != 0) {
            free_buffers.push_back(buffer);
            error = failure;
            break;
        }
        ready.push_back(Block{buffer, len});
        next_offset = offset + len;
        // Each wake-up costs the sender a system call: only when it waits.
        if (consumer_waits)
            changed.notify_all();
    }
}

void FileBlockReader::freeBlock(char* buffer)
{
    if (buffer)
        std::free(buffer - kRoomBefore);
}

FileBlockReader::FileBlockReader(int fd, size_t block_bytes, size_t depth, uint64_t first_block_start,
                                 uint64_t file_end, std::chrono::milliseconds wait_limit, ReadFunction read,
                                 ReadFunction quick_read)
    : m_state(std::make_shared<State>())
{
    m_state->quick_read = std::move(quick_read);
    m_state->fd = ::dup(fd);
    m_state->block_bytes = block_bytes;
    m_state->depth = std::max<size_t>(depth, 1);
    m_state->next_offset = first_block_start;
    m_state->file_end = file_end;
    m_state->wait_limit = wait_limit;
    m_state->read = read ? std::move(read) : ReadFunction([](int f, void* buffer, size_t len, off_t offset) {
        return ::pread(f, buffer, len, offset);
    });
}

FileBlockReader::~FileBlockReader() {}

int FileBlockReader::start()
{
    return m_thread.start(m_state, "fread");
}

namespace {

// A waiting reader is woken once a few buffers are free, not for each (a
// wake-up is a system call on each side), and at once when nothing is left
// ready for the sending thread.
template <typename S>
void wakeReaderIfDue(S& s)
{
    if (s.reader_waits && (s.free_buffers.size() >= std::max<size_t>(1, s.depth / 4) || s.ready.empty()))
        s.changed.notify_all();
}

} // namespace

std::function<void(char*)> FileBlockReader::giveBack() const
{
    std::shared_ptr<State> state = m_state;
    return [state](char* buffer) {
        std::lock_guard<std::mutex> guard(state->lock);
        state->free_buffers.push_back(buffer);
        wakeReaderIfDue(*state);
    };
}

char* FileBlockReader::takeNextItself(std::unique_lock<std::mutex>& guard, size_t& len)
{
    State& s = *m_state;
    if (!s.quick_read || s.reader_reads || s.consumer_reads || s.stop || s.error != 0 ||
        s.next_offset >= s.file_end)
        return nullptr;
    char* buffer = nullptr;
    if (!s.free_buffers.empty()) {
        buffer = s.free_buffers.back();
        s.free_buffers.pop_back();
    } else if (s.buffers_made < s.depth) {
        buffer = static_cast<char*>(std::malloc(kRoomBefore + s.block_bytes));
        if (!buffer)
            return nullptr;
        buffer += kRoomBefore;
        ++s.buffers_made;
    } else {
        return nullptr;  // every buffer is out: the next one back is the reader's
    }
    const uint64_t offset = s.next_offset;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.block_bytes, s.file_end - offset));
    s.consumer_reads = true;
    guard.unlock();
    ssize_t r;
    do {
        r = s.quick_read(s.fd, buffer, want, static_cast<off_t>(offset));
    } while (r < 0 && errno == EINTR);
    const int why = errno;
    guard.lock();
    s.consumer_reads = false;
    if (s.reader_waits)
        s.changed.notify_all();
    if (r == static_cast<ssize_t>(want)) {
        s.next_offset = offset + want;
        len = want;
        return buffer;
    }
    // Not all of it without waiting (or the file shrank): the reader reads
    // it, and says so if it fails.
    s.free_buffers.push_back(buffer);
    if (r < 0 && (why == EOPNOTSUPP || why == EINVAL || why == ENOSYS))
        s.quick_read = ReadFunction();
    return nullptr;
}

char* FileBlockReader::next(char* spent, size_t& len)
{
    State& s = *m_state;
    std::unique_lock<std::mutex> guard(s.lock);
    if (spent)
        s.free_buffers.push_back(spent);
    wakeReaderIfDue(s);
    s.consumer_waits = true;
    if (s.ready.empty() && s.quick_read && !s.reader_reads) {
        s.changed.wait_for(guard, kLagBeforeTakingOver,
                           [&] { return !s.ready.empty() || s.reader_reads || s.ended; });
        if (s.ready.empty()) {
            char* own = takeNextItself(guard, len);
            if (own) {
                s.consumer_waits = false;
                return own;
            }
        }
    }
    const bool ready =
        s.changed.wait_for(guard, s.wait_limit, [&] { return !s.ready.empty() || s.ended; });
    s.consumer_waits = false;
    if (!s.ready.empty()) {
        const Block block = s.ready.front();
        s.ready.pop_front();
        len = block.len;
        return block.data;
    }
    errno = !ready ? ETIMEDOUT : s.error != 0 ? s.error : ERANGE;
    return nullptr;
}
