#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "file_io_thread.h"

// Writes the blocks of one received file on a thread of its own, in the
// order they were handed over, while the receiving thread goes on reading
// (and decrypting) the socket. The receiving thread hands over a filled
// buffer and gets an empty one back; at most `depth` buffers exist besides
// the caller's, so a slow disk holds the receiver back instead of memory
// growing. The first failed write stops the writer: the blocks behind it are
// never written, so the file keeps a prefix of the data and no hole, and
// every later call fails with that write's errno. No call waits longer than
// the wait limit; a writer that is still stuck then is left to finish alone.
class FileBlockWriter {
public:
    // How a run of blocks reaches the file (pwritev, or a test's stand-in).
    using WriteFunction = std::function<ssize_t(int fd, const iovec* iov, int count, off_t offset)>;

    // fd is duplicated: the writer's own descriptor outlives the caller's
    // if it is left to finish alone. written_from is where the file's data
    // is known complete before the first block (a resumed file's offset).
    // owner_may_write: writes wait for no disk (a file in memory), so where
    // the writer has not begun the queued blocks shortly after it was woken
    // (it waits for a core other work holds), submit writes them itself, in
    // order, as the writer would.
    FileBlockWriter(int fd, size_t block_bytes, size_t depth, uint64_t written_from,
                    std::chrono::milliseconds wait_limit, WriteFunction write = WriteFunction(),
                    bool owner_may_write = false);
    ~FileBlockWriter();
    FileBlockWriter(const FileBlockWriter&) = delete;
    FileBlockWriter& operator=(const FileBlockWriter&) = delete;

    // Starts the thread: 0, or -1 with errno.
    int start();
    // Queues len bytes of buffer (malloc'd, block_bytes long) for the file
    // at offset; the buffer becomes the writer's. Returns an empty buffer of
    // block_bytes for the next block (the caller's to free), or null with
    // errno: the failed write's error, or ETIMEDOUT when no buffer came free
    // within the wait limit.
    char* submit(char* buffer, size_t len, uint64_t offset);
    // Waits until every queued block is written: 0, or -1 with errno.
    int drain();
    // End of the data known to be in the file: the end of the last block
    // written (blocks are written in order).
    uint64_t writtenUpTo() const;

private:
    struct State;
    // With the lock held: writes the next queued run here if the writer
    // lags (see owner_may_write).
    void writeRunItself(std::unique_lock<std::mutex>& guard);
    // With the lock held and room known: a free or new buffer, or null
    // with errno (the failed write's error, ENOMEM).
    static char* takeFreeBuffer(State& s);
    std::shared_ptr<State> m_state;
    FileIoThread m_thread;
};
