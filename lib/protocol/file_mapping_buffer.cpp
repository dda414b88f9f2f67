#include "file_mapping_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include "socket_buffer_log.h"

namespace {
const char* const kComponent = "protocol_buffer_debug";

// A region at least this large is written (receiving) or read ahead
// (sending) by a thread of its own, so the connection's thread only moves
// (and encrypts or decrypts) the bytes while the file system copies them.
// Smaller files are read and written inline: a thread per file would cost
// more than it saves.
const uint64_t kBackgroundIoMinBytes = 1024 * 1024;
// Bytes such a thread may hold: enough to ride out a slow read or write,
// few enough that a stalled disk holds the connection within a few
// megabytes. The writer gets more: the receiving thread may also decrypt,
// and where both ends share a few cores the writer often waits for one; a
// receiver that found every block queued would stop decrypting until the
// writer caught up, where a deeper queue lets it go on meanwhile. Counted
// in 64 KiB blocks; larger blocks are fewer, never fewer than
// kBackgroundMinDepth.
const size_t kBackgroundReadBytes = 16 * 65536;
const size_t kBackgroundWriteBytes = 48 * 65536;
const size_t kBackgroundMinDepth = 4;

size_t backgroundDepth(size_t bytes, uint64_t block_size)
{
    return std::max<size_t>(kBackgroundMinDepth, static_cast<size_t>(bytes / std::max<uint64_t>(block_size, 1)));
}

// No hand-over waits longer for that thread: a file system that moves a
// block no faster fails the file instead of hanging the connection.
const std::chrono::milliseconds kBackgroundIoWaitLimit(60000);

// One window per thread outlives its file, so that a stream of small files
// takes no allocation per file: a window of up to this size is kept for the
// next file on the same thread.
const size_t kSpareWindowMax = 256 * 1024;

struct SpareWindow {
    char* buffer = nullptr;
    size_t size = 0;
    ~SpareWindow() { free(buffer); }
};
thread_local SpareWindow t_spare_window;

// A window of at least wanted bytes (its real size in size), or null.
char* takeWindow(size_t wanted, size_t& size)
{
    SpareWindow& spare = t_spare_window;
    if (spare.buffer && spare.size >= wanted) {
        char* buffer = spare.buffer;
        size = spare.size;
        spare.buffer = nullptr;
        spare.size = 0;
        return buffer;
    }
    size = wanted;
    return static_cast<char*>(malloc(wanted));
}

// Keeps the larger of a finished file's window and the spare one.
void keepWindow(char* buffer, size_t size)
{
    SpareWindow& spare = t_spare_window;
    if (size > kSpareWindowMax || (spare.buffer && spare.size >= size)) {
        free(buffer);
        return;
    }
    free(spare.buffer);
    spare.buffer = buffer;
    spare.size = size;
}

// Whether the file lives in memory (tmpfs): reading or writing it waits for
// no disk, short of pages swapped out, as any memory of the process may be.
// A write elsewhere cannot be asked to fail rather than wait (RWF_NOWAIT is
// refused for writes there), so only such a file's owner writes for a
// lagging writer thread.
bool fileIsInMemory(int fd)
{
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A read that never waits for a disk, for the sending thread to take a block
// itself where the reader thread lags: a file in memory is read as it is;
// elsewhere RWF_NOWAIT copies what the page cache holds and returns at once
// where the disk would have to be waited for (EAGAIN, or fewer bytes), and a
// file system that cannot tell refuses the flag (the reader then reads every
// block).
FileBlockReader::ReadFunction quickReadOf(int fd)
{
    const int flags = fileIsInMemory(fd) ? 0 : RWF_NOWAIT;
    return [flags](int f, void* buffer, size_t len, off_t offset) {
        iovec window{buffer, len};
        return ::preadv2(f, &window, 1, offset, flags);
    };
}

// Starts a file's reader or writer thread into its slot; on failure the slot
// is left empty and errno tells why.
template <typename FileThread>
int startFileThread(std::unique_ptr<FileThread>& slot, FileThread* thread)
{
    slot.reset(thread);
    if (slot->start() == 0)
        return 0;
    const int error = errno;
    slot.reset();
    errno = error;
    return -1;
}
} // namespace

#define FMB_LOG(level, tag, fmt, ...)                                                              \
    QM_LOG_KEEP_ERRNO((level), kComponent, tag L" file_mapping_buffer(%d): " fmt L"\n",           \
                      ##__VA_ARGS__)
#define FMB_ERROR(fmt, ...) FMB_LOG(Logger::L_ERR, L"[ERROR]", fmt, ##__VA_ARGS__)

FileMappingBuffer::FileMappingBuffer(const ustring& file_path, uint64_t size_of_file,
                                     MappingType mapping_type)
    : file_handle(cross::INVALID_FILE_VALUE), mapping_handle(cross::INVALID_FILE_VALUE),
      path(file_path), file_size(size_of_file), block_number(0),
      block_size(cross::getPreferredBlockSize()), type(mapping_type), rw_buffer(nullptr),
      is_rw(false), is_always_rw(true), m_no_window(false)
{
}

FileMappingBuffer::~FileMappingBuffer()
{
    finalize();
}

void FileMappingBuffer::setWindowCapacity()
{
    const uint64_t start = blockStart();
    const uint64_t wanted = type == MAP_FOR_WRITE && m_next_window_wide ? m_buffer_bytes : block_size;
    capacity = start + wanted > file_size ? static_cast<size_t>(file_size - start) : static_cast<size_t>(wanted);
}

bool FileMappingBuffer::mayWiden() const
{
    return type == MAP_FOR_WRITE && m_writer && m_buffer_bytes > block_size;
}

void FileMappingBuffer::setNextWindowWide(bool wide)
{
    m_next_window_wide = wide && mayWiden();
}

void FileMappingBuffer::adoptFile(cross::file_type fd)
{
    if (file_handle != cross::INVALID_FILE_VALUE && file_handle != fd)
        cross::close(file_handle);
    file_handle = fd;
}

int FileMappingBuffer::initialize(uint64_t offset)
{
    if (file_handle == cross::INVALID_FILE_VALUE) {
        const char* mode = type == MAP_FOR_WRITE ? "rw" : "rb";
        FMB_LOG(Logger::L_DEBUG, L"[DEBUG]", L"Opening path = %s mode = '%s'", path.c_str_utf8(),
                mode);
        file_handle = cross::open(path, mode);
        if (file_handle == cross::INVALID_FILE_VALUE) {
            FMB_ERROR(L"GG.. cannot open file %s", path.c_str_utf8());
            return -1;
        }
    }

    if (type == MAP_FOR_WRITE && offset > 0) {
        // Resuming: every byte before offset must already be in the file, or
        // the gap would be filled with whatever the window memory held.
        struct stat st;
        if (fstat(file_handle, &st) != 0) {
            FMB_ERROR(L"Cannot get file info '%s'", path.c_str_utf8());
            return -1;
        }
        if (static_cast<uint64_t>(st.st_size) < offset) {
            errno = EINVAL;
            FMB_ERROR(L"Cannot resume '%s' at offset(%llu): the file holds %llu bytes",
                      path.c_str_utf8(), static_cast<unsigned long long>(offset),
                      static_cast<unsigned long long>(st.st_size));
            return -1;
        }
    }

    if (offset < file_size && file_size - offset >= kBackgroundIoMinBytes) {
        // Sending, every block is wide; receiving, the writer's buffers are,
        // and each window is as wide as setNextWindowWide says.
        if (m_large_file_block > block_size && type == MAP_FOR_READ)
            block_size = m_large_file_block;
        else if (m_large_file_block > block_size)
            m_buffer_bytes = m_large_file_block;
        const int started = type == MAP_FOR_WRITE ? startBackgroundWrites(offset) : startReadAhead(offset);
        if (started < 0) {
            FMB_ERROR(L"Cannot start the file thread of %s", path.c_str_utf8());
            return -1;
        }
    }

    if (offset >= file_size) {
        data = head = nullptr;
        size = capacity = 0;
        m_no_window = true;
        return 0;
    }

    block_number = offset / block_size;
    m_window_start = block_number * block_size;
    if (load() < 0)
        return -1;
    size_t r = static_cast<size_t>(offset % block_size);

    if (type == MAP_FOR_READ) {
        head += r;
        size -= r;
    } else if (r > 0) {
        if (is_rw) {
            if (seek(blockStart()) < 0) {
                FMB_ERROR(L"Cannot seek() of file offset(%llu) code %d",
                          static_cast<unsigned long long>(blockStart()), cross::getSystemError());
                return -1;
            }
            if (read(data, static_cast<int>(r)) != static_cast<int>(r)) {
                if (errno == 0)
                    errno = EIO;
                FMB_ERROR(L"Cannot write from file offset(%llu) size %d code = %d",
                          static_cast<unsigned long long>(blockStart()), static_cast<int>(r),
                          cross::getSystemError());
                return -1;
            }
        }
        size += r;
    }
    FMB_LOG(Logger::L_DEBUG, L"[DEBUG]", L"off %u, block %llu, capacity %u",
            static_cast<unsigned>(r), static_cast<unsigned long long>(block_size),
            static_cast<unsigned>(capacity));
    return 0;
}

size_t FileMappingBuffer::roomBeforeLent() const
{
    // Only the reader's room: bytes of the block before head may still be
    // on their way out.
    if (type != MAP_FOR_READ || !m_reader || !is_rw || !rw_buffer || rw_buffer != data || head != data)
        return 0;
    return FileBlockReader::kRoomBefore;
}

std::function<void()> FileMappingBuffer::lendHeldBytes()
{
    if (type != MAP_FOR_READ || !m_reader || !is_rw || !rw_buffer || rw_buffer != data)
        return std::function<void()>();
    // data and head still count what was sent (progress); the window reads
    // nothing there any more, as every byte it held is taken.
    char* lent = rw_buffer;
    rw_buffer = nullptr;
    std::function<void(char*)> give_back = m_reader->giveBack();
    return [give_back, lent] { give_back(lent); };
}

int FileMappingBuffer::readFailed(uint64_t start)
{
    FMB_ERROR(L"Cannot read from file offset(%llu) size %d code = %d", static_cast<unsigned long long>(start),
              static_cast<int>(capacity), cross::getSystemError());
    return -1;
}

int FileMappingBuffer::load()
{
    if (is_always_rw || mmap_load() < 0)
        return rw_load();
    return 0;
}

int FileMappingBuffer::unload()
{
    return is_rw ? rw_unload() : mmap_unload();
}

int FileMappingBuffer::shiftBlock()
{
    if (unload() < 0)
        return -1;
    m_window_start += capacity;
    block_number = m_window_start / block_size;
    return load();
}

bool FileMappingBuffer::takesOverLaggingThreads() const
{
    // Only a stream that codes nothing: TLS and LZ4 code each block on
    // threads of their own, where the file threads' overlap is worth more.
    return m_large_file_block > 0;
}

int FileMappingBuffer::startBackgroundWrites(uint64_t offset)
{
    const size_t buffer = static_cast<size_t>(std::max<uint64_t>(block_size, m_buffer_bytes));
    const size_t depth = backgroundDepth(kBackgroundWriteBytes, buffer);
    m_file_thread_bytes = depth * buffer;
    return startFileThread(m_writer, new FileBlockWriter(file_handle, buffer, depth, offset, kBackgroundIoWaitLimit,
                                                         FileBlockWriter::WriteFunction(),
                                                         takesOverLaggingThreads() && fileIsInMemory(file_handle)));
}

int FileMappingBuffer::startReadAhead(uint64_t offset)
{
    const uint64_t first_block = offset - offset % block_size;
    const size_t depth = backgroundDepth(kBackgroundReadBytes, block_size);
    m_file_thread_bytes = depth * static_cast<size_t>(block_size);
    return startFileThread(m_reader, new FileBlockReader(file_handle, static_cast<size_t>(block_size), depth,
                                                         first_block, file_size, kBackgroundIoWaitLimit,
                                                         FileBlockReader::ReadFunction(),
                                                         takesOverLaggingThreads() ? quickReadOf(file_handle)
                                                                                   : FileBlockReader::ReadFunction()));
}

int FileMappingBuffer::finishBackgroundWrites()
{
    if (!m_writer)
        return 0;
    const int r = m_writer->drain();
    const int error = errno;
    m_writer.reset();
    errno = error;
    return r;
}

int FileMappingBuffer::finalize()
{
    int r = unload();
    int saved_errno = errno;
    // The writer's blocks are in the file (or have failed) before the file
    // is closed; the first failure is the one reported.
    if (finishBackgroundWrites() < 0 && r == 0) {
        r = -1;
        saved_errno = errno;
    }
    if (mapping_handle != cross::INVALID_FILE_VALUE) {
        ::close(mapping_handle);
        mapping_handle = cross::INVALID_FILE_VALUE;
    }
    if (file_handle != cross::INVALID_FILE_VALUE) {
        cross::close(file_handle);
        file_handle = cross::INVALID_FILE_VALUE;
    }
    // A block the reader handed over has room before it that is its own.
    const bool from_reader = m_reader && type == MAP_FOR_READ;
    m_reader.reset();
    // A window the file threads handed over is theirs to size: only the
    // one taken here is kept for the next file.
    if (rw_buffer && rw_buffer == m_own_window)
        keepWindow(rw_buffer, m_own_window_size);
    else if (from_reader)
        FileBlockReader::freeBlock(rw_buffer);
    else
        free(rw_buffer);
    rw_buffer = nullptr;
    m_own_window = nullptr;
    data = head = nullptr;
    errno = saved_errno;
    return r;
}

int FileMappingBuffer::finalizeKeepingFile(cross::file_type& kept)
{
    // The unload writes through the descriptor, and the writer's blocks
    // reach the file; only then is it handed over.
    int r = unload();
    int saved_errno = errno;
    if (finishBackgroundWrites() < 0 && r == 0) {
        r = -1;
        saved_errno = errno;
    }
    kept = file_handle;
    file_handle = cross::INVALID_FILE_VALUE;
    if (r < 0 && kept != cross::INVALID_FILE_VALUE) {
        cross::close(kept);
        kept = cross::INVALID_FILE_VALUE;
    }
    finalize();  // the window is unloaded already: this frees it
    errno = saved_errno;
    return r;
}

int FileMappingBuffer::rw_load()
{
    uint64_t start = blockStart();
    setWindowCapacity();
    is_rw = true;
    if (type == MAP_FOR_READ && m_reader) {
        // The reader has the block already (or brings it): the spent window
        // goes back to it for a later block.
        size_t len = 0;
        m_own_window = nullptr;
        rw_buffer = m_reader->next(rw_buffer, len);
        if (!rw_buffer || len != capacity) {
            if (rw_buffer)
                errno = EIO;
            return readFailed(start);
        }
        size = capacity;
        data = head = rw_buffer;
        return 0;
    }
    if (!rw_buffer) {
        // No window is larger than the file, and the last file's window is
        // taken again when it is large enough. The writer's buffers are this
        // one and its like: as large as its widest window.
        const uint64_t widest = std::max<uint64_t>(block_size, m_buffer_bytes);
        const size_t window = static_cast<size_t>(std::max<uint64_t>(1, std::min(widest, file_size)));
        rw_buffer = takeWindow(window, m_own_window_size);
        m_own_window = rw_buffer;
        if (!rw_buffer) {
            errno = ENOMEM;
            FMB_ERROR(L"Cannot allocate a window of %llu bytes", static_cast<unsigned long long>(window));
            return -1;
        }
    }
    if (type == MAP_FOR_READ) {
        if (seek(start) < 0) {
            FMB_ERROR(L"Cannot seek() of file offset(%llu) code %d",
                      static_cast<unsigned long long>(start), cross::getSystemError());
            return -1;
        }
        if (read(rw_buffer, static_cast<int>(capacity)) != static_cast<int>(capacity)) {
            // The file shrank since its size was taken.
            if (errno == 0)
                errno = EIO;
            return readFailed(start);
        }
        size = capacity;
    } else {
        size = 0;
    }
    data = head = rw_buffer;
    return 0;
}

bool FileMappingBuffer::fileWasRemoved() const
{
    // One fstat of the open file per block: no name is looked up, and a
    // file renamed meanwhile still counts as there.
    struct stat st;
    return file_handle != cross::INVALID_FILE_VALUE && fstat(file_handle, &st) == 0 && st.st_nlink == 0;
}

int FileMappingBuffer::rw_unload()
{
    if (!data)
        return 0;
    if (type == MAP_FOR_WRITE && size > 0 && fileWasRemoved()) {
        // Bytes written to a file nobody can reach are lost: the receipt
        // stops at this block rather than at its end.
        FMB_ERROR(L"Cannot write from file offset(%llu): the file '%s' was removed",
                  static_cast<unsigned long long>(blockStart()), path.c_str_utf8());
        errno = ENOENT;
        data = head = nullptr;
        return -1;
    }
    int result = 0;
    // Only the bytes the window really holds are written: a window unloaded
    // before it is full must not put its stale tail into the file.
    if (type == MAP_FOR_WRITE && size > 0 && m_writer) {
        // The filled buffer goes to the writer, which gives an empty one
        // back for the next window.
        // The window is the writer's from here.
        m_own_window = nullptr;
        rw_buffer = m_writer->submit(rw_buffer, size, blockStart());
        if (!rw_buffer) {
            FMB_ERROR(L"Cannot write from file offset(%llu) size %d code = %d",
                      static_cast<unsigned long long>(blockStart()), static_cast<int>(size),
                      cross::getSystemError());
            result = -1;
        }
    } else if (type == MAP_FOR_WRITE && size > 0) {
        uint64_t start = blockStart();
        if (seek(start) < 0) {
            FMB_ERROR(L"Cannot Seek on file offset(%llu) code = %d",
                      static_cast<unsigned long long>(start), cross::getSystemError());
            result = -1;
        } else if (write(rw_buffer, static_cast<int>(size)) != static_cast<int>(size)) {
            FMB_ERROR(L"Cannot write from file offset(%llu) size %d code = %d",
                      static_cast<unsigned long long>(start), static_cast<int>(size),
                      cross::getSystemError());
            result = -1;
        }
    }
    data = head = nullptr;
    return result;
}

int FileMappingBuffer::allocate()
{
    if (mapping_handle != cross::INVALID_FILE_VALUE)
        return 0;
    if (type == MAP_FOR_WRITE || file_handle == cross::INVALID_FILE_VALUE) {
        errno = EINVAL;
        FMB_ERROR(L"CreateFileMapping failed size = %llu errorcode = %d",
                  static_cast<unsigned long long>(file_size), cross::getSystemError());
        return -1;
    }
    mapping_handle = ::dup(file_handle);
    if (mapping_handle < 0) {
        mapping_handle = cross::INVALID_FILE_VALUE;
        FMB_ERROR(L"CreateFileMapping failed size = %llu errorcode = %d",
                  static_cast<unsigned long long>(file_size), cross::getSystemError());
        return -1;
    }
    return 0;
}

int FileMappingBuffer::mmap_load()
{
    if (mapping_handle == cross::INVALID_FILE_VALUE || type == MAP_FOR_WRITE)
        return -1;
    setWindowCapacity();
    if (capacity == 0)
        return -1;
    void* view = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, mapping_handle,
                        static_cast<off_t>(blockStart()));
    if (view == MAP_FAILED) {
        FMB_ERROR(L"MapViewOfFile failed");
        return -1;
    }
    size = capacity;
    is_rw = false;
    data = head = static_cast<char*>(view);
    return 0;
}

int FileMappingBuffer::mmap_unload()
{
    if (!data)
        return 0;
    int result = ::munmap(data, capacity) == 0 ? 0 : -1;
    data = head = nullptr;
    return result;
}

uint64_t FileMappingBuffer::writtenUpTo() const
{
    if (file_handle == cross::INVALID_FILE_VALUE)
        return 0;
    if (m_writer)
        return m_writer->writtenUpTo();
    if (m_no_window)
        return file_size;
    // Every window before the current one was written when it was unloaded.
    return blockStart();
}

bool FileMappingBuffer::isFinalBlock() const
{
    return blockStart() + capacity == file_size;
}

uint64_t FileMappingBuffer::progress() const
{
    if (file_handle == cross::INVALID_FILE_VALUE)
        return 0;
    if (m_no_window)
        return file_size;
    if (type == MAP_FOR_WRITE)
        return blockStart() + size;
    return blockStart() + static_cast<uint64_t>(head - data);
}

int FileMappingBuffer::read(char* buffer, int len)
{
    int done = 0;
    errno = 0;
    while (done < len) {
        ssize_t r = ::pread(file_handle, buffer + done, static_cast<size_t>(len - done),
                            static_cast<off_t>(io_offset + static_cast<uint64_t>(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            FMB_LOG(Logger::L_INFO, L"[INFO]", L"read file reaches the end of a file");
        if (r <= 0)
            break;
        done += static_cast<int>(r);
    }
    io_offset += static_cast<uint64_t>(done);
    return done;
}

int FileMappingBuffer::write(char* buffer, int len)
{
    int done = 0;
    while (done < len) {
        ssize_t r = ::pwrite(file_handle, buffer + done, static_cast<size_t>(len - done),
                             static_cast<off_t>(io_offset + static_cast<uint64_t>(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<int>(r);
    }
    io_offset += static_cast<uint64_t>(done);
    return done;
}

// Positioned reads and writes: the offset is ours, so a window costs one
// pread/pwrite instead of a seek beside each read or write.
int FileMappingBuffer::seek(uint64_t offset)
{
    if (file_handle == cross::INVALID_FILE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    io_offset = offset;
    return 0;
}
