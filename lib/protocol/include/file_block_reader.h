#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "file_io_thread.h"

// Reads the blocks of one file that is being sent on a thread of its own,
// ahead of the sending thread, which then only encrypts and sends. Blocks
// come in file order: block_bytes each from first_block_start, the last one
// up to file_end. At most `depth` blocks are read ahead. A read that fails
// or comes back short (the file shrank) stops the reader; that block and
// every later one fail with its errno (EIO for a short read). No call waits
// longer than the wait limit; a reader that is still stuck then is left to
// finish alone.
class FileBlockReader {
public:
    // How a block is read (pread, or a test's stand-in).
    using ReadFunction = std::function<ssize_t(int fd, void* buffer, size_t len, off_t offset)>;

    // fd is duplicated: the reader's own descriptor outlives the caller's if
    // it is left to finish alone.
    // quick_read, when given, is a read that never waits for the disk: it
    // copies what memory holds and fails or comes back short otherwise (see
    // next).
    FileBlockReader(int fd, size_t block_bytes, size_t depth, uint64_t first_block_start, uint64_t file_end,
                    std::chrono::milliseconds wait_limit, ReadFunction read = ReadFunction(),
                    ReadFunction quick_read = ReadFunction());
    ~FileBlockReader();
    FileBlockReader(const FileBlockReader&) = delete;
    FileBlockReader& operator=(const FileBlockReader&) = delete;

    // Bytes before each block's buffer that belong to it: whoever holds the
    // block may write there (a coder lays the bytes kept before the block
    // there, so that it reads both as one run).
    static constexpr size_t kRoomBefore = 16384;
    // Frees a block's buffer that is not handed back (the reader is gone).
    static void freeBlock(char* buffer);

    // Starts the thread: 0, or -1 with errno.
    int start();
    // Hands back a buffer (one this reader gave, or null) and takes
    // the next block in file order, which is the caller's until handed
    // back (or freed); len is its length. Null with errno when it failed,
    // ETIMEDOUT when it did not come within the wait limit, or ERANGE past
    // the end. When no block is ready and the reader has not begun the
    // next one shortly after (its thread waits for a core that other work
    // holds), the caller reads it through the quick read, if that gets all
    // of it at once: where the reader keeps ahead nothing changes, and where
    // it lags the caller does not wait for it.
    char* next(char* spent, size_t& len);
    // For a block whose buffer the caller passes on (to be coded on another
    // thread) instead of handing it back through next(): takes the buffer
    // back from any thread, also once this reader is gone (it is freed then).
    std::function<void(char*)> giveBack() const;

private:
    // The block at the reader's next offset, read on the calling thread by
    // the quick read; null when that is not for now or did not get it all.
    // Called and returns with the lock held.
    char* takeNextItself(std::unique_lock<std::mutex>& guard, size_t& len);

    struct State;
    std::shared_ptr<State> m_state;
    FileIoThread m_thread;
};
