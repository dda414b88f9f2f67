/*
 * Wraps a cloned IOBase in a read-ahead ring buffer and a line-buffered output, and moves bytes
 * under an optional bandwidth controller. Every blocking transfer runs through pump, which waits
 * for readiness, sizes each chunk, retries interrupted calls, records errors and stops at end of
 * stream. Plain writes, reads, sendfile and the mapped receive differ only in the move callback
 * they pass it. load must come first, since it clones the IO and creates the buffers that read and
 * write need. recvfile drains read-ahead bytes into the file, then receives through a
 * memory-mapped window, and copies instead when the mapped receive stops short without a terminal
 * error.
 */
#include "bio/buffered_io.h"

#include <algorithm>
#include <cerrno>

#include "io/file.h"
#include "io/mmap_handler.h"
#include "io/socket.h"
#include "utils/elapsed_timer.h"

namespace qelt {

namespace {
constexpr int kDefaultTimeout = 60;

// After these errors pump simply calls again instead of failing.
bool isRetryable(int e)
{
    return e == EINTR || e == EAGAIN || e == EWOULDBLOCK;
}
} // namespace

BufferedIO::BufferedIO()
{
    m_timeout = kDefaultTimeout;
}

BufferedIO::~BufferedIO()
{
    unload();
}

int BufferedIO::load(IOBase& io)
{
    // The object works on its own clone; if cloning fails, the current IO stays in place.
    IOBase* copy = io.clone();
    if (!copy)
        return -1;
    delete m_io;
    m_io = copy;
    // Existing buffers survive a reload; only the IO is replaced.
    if (!m_rbuf)
        m_rbuf.reset(new RingBuffer<char>(kBufferSize));
    if (!m_wbuf)
        m_wbuf.reset(new LineBuffer<char>(kBufferSize));
    clear();
    return 0;
}

void BufferedIO::wipeSpentOutput()
{
    if (m_wbuf)
        m_wbuf->wipeSpent();
}

void BufferedIO::unload()
{
    m_rbuf.reset();
    m_wbuf.reset();
    delete m_io;
    m_io = nullptr;
    clear();
}

template <typename Move>
uint64_t BufferedIO::pump(int mode, uint64_t goal, uint64_t room, uint64_t most, bool disk_errors, Move move)
{
    const bool writing = mode == IOBase::MODE_WRITE;
    uint64_t done = 0;
    // idleStart is reset after each successful move, so waitReady is given the time of the last
    // progress, not the start of the call.
    int64_t idleStart = monotonicMicroseconds();
    while (done < goal) {
        if (!waitReady(mode, idleStart))
            break;
        // Each chunk may fill up to room, so a read can return more than goal. For example, goal
        // 10 with room 4096 asks for up to 4096 bytes.
        size_t chunk = static_cast<size_t>(std::min(most, room - done));
        if (m_controller) {
            const size_t allowed =
                writing ? m_controller->controlWriteSize(chunk) : m_controller->controlReadSize(chunk);
            // Clamped to at least 1, because a zero-size call could return 0 and be taken as end
            // of stream, and never above the chunk asked for.
            chunk = std::clamp<size_t>(allowed, 1, chunk);
        }
        ssize_t r = move(done, chunk);
        if (r < 0) {
            // A retry keeps the same offset and goes back through waitReady.
            if (isRetryable(errno))
                continue;
            if (disk_errors)
                setErrorFromSystem(errno);
            else
                setSyscallError(errno);
            break;
        }
        // A zero return marks that direction as finished and ends the loop.
        if (r == 0) {
            if (writing)
                setNoWrite();
            else
                setNoRead();
            break;
        }
        done += static_cast<uint64_t>(r);
        idleStart = monotonicMicroseconds();
        // The controller's handlers sleep here to hold the configured rate.
        if (m_controller && writing)
            m_controller->handleAfterWrite(static_cast<size_t>(r));
        else if (m_controller)
            m_controller->handleAfterRead(static_cast<size_t>(r));
    }
    return done;
}

size_t BufferedIO::wait_and_write(const char* buf, size_t n)
{
    if (!m_io)
        return 0;
    // The IO may be a file: a failure may be the disk's.
    return static_cast<size_t>(pump(IOBase::MODE_WRITE, n, n, n, true, [&](uint64_t done, size_t chunk) {
        return m_io->write(buf + done, chunk);
    }));
}

size_t BufferedIO::wait_and_read(char* buf, size_t n, size_t minimum)
{
    if (!m_io)
        return 0;
    // A minimum of 0 waits for all n bytes. Otherwise the read returns once minimum bytes have
    // arrived; for example, n 4096 with minimum 10 waits for 10 but accepts up to 4096.
    const size_t goal = minimum > 0 ? std::min(minimum, n) : n;
    return static_cast<size_t>(pump(IOBase::MODE_READ, goal, n, n, false, [&](uint64_t done, size_t chunk) {
        return m_io->read(buf + done, chunk);
    }));
}

size_t BufferedIO::read(void* buf, size_t n)
{
    if (n == 0 || !m_rbuf)
        return 0;
    char* out = static_cast<char*>(buf);
    size_t delivered = m_rbuf->take(out, n);
    size_t rest = n - delivered;
    if (rest == 0)
        return delivered;
    // A request at least as large as the buffer skips it and reads straight into the caller's
    // memory.
    if (rest >= m_rbuf->capacity())
        return delivered + wait_and_read(out + delivered, rest, 0);
    // The buffer is empty now, so the refill is one contiguous block.
    size_t filled = wait_and_read(m_rbuf->tail(), m_rbuf->contiguousFree(), rest);
    // The refill waits only for the rest still owed, but may take in up to all of the buffer's
    // free space.
    m_rbuf->commit(filled);
    return delivered + m_rbuf->take(out + delivered, rest);
}

size_t BufferedIO::write(const void* buf, size_t n)
{
    if (!m_wbuf)
        return 0;
    return writeThroughBuffer(
        *m_wbuf, static_cast<const char*>(buf), n, [this] { return flush(); },
        [this](const char* in, size_t count) { return wait_and_write(in, count); });
}

int BufferedIO::flush()
{
    if (!m_wbuf || m_wbuf->empty())
        return 0;
    size_t pending = m_wbuf->size();
    size_t written = wait_and_write(m_wbuf->data(), pending);
    // Only the written prefix is dropped; anything unsent stays buffered, and -1 reports the
    // shortfall.
    m_wbuf->consume(written);
    return written == pending ? 0 : -1;
}

int64_t BufferedIO::sendfile(File& file, offset_type off, uint64_t len)
{
    if (!m_io) {
        m_error = error_invalid;
        return -1;
    }
    // When the wrapped IO is itself a File, a helper copies the bytes instead of a socket send.
    if (dynamic_cast<File*>(m_io))
        return copyFileToStream(file, off, len);
    Socket* socket = dynamic_cast<Socket*>(m_io);
    if (!socket) {
        m_error = error_invalid;
        return -1;
    }
    // Buffered output goes out first, so it comes before the file's bytes on the socket.
    flush();
    // A send of no bytes means the file ends before the region does: the
    // peer can't get its bytes, and the pump stops as at an end of writing.
    const uint64_t sent = pump(IOBase::MODE_WRITE, len, len, kFileChunk, false, [&](uint64_t done, size_t chunk) {
        return sys_sendfile(*socket, file, off + done, chunk);
    });
    return static_cast<int64_t>(sent);
}

int64_t BufferedIO::recvfile(File& file, offset_type off, uint64_t len)
{
    if (!m_io) {
        m_error = error_invalid;
        return -1;
    }
    if (dynamic_cast<File*>(m_io))
        return copyStreamToFile(file, off, len);
    if (!dynamic_cast<Socket*>(m_io)) {
        m_error = error_invalid;
        return -1;
    }
    if (len == 0)
        return 0;

    // Bytes already read ahead into the ring buffer open the region, at its offset.
    uint64_t total = 0;
    size_t ahead = static_cast<size_t>(std::min<uint64_t>(m_rbuf->size(), len));
    if (ahead > 0) {
        std::unique_ptr<char[]> tmp(new char[ahead]);
        m_rbuf->take(tmp.get(), ahead);
        if (file.pwrite(tmp.get(), ahead, off) != static_cast<ssize_t>(ahead)) {
            setErrorFromSystem(errno);
            return -1;
        }
        total = ahead;
        // These bytes are counted against the read rate here, since pump never saw them.
        if (m_controller)
            m_controller->handleAfterRead(ahead);
    }

    if (total < len) {
        // On a shortfall, pump or mmap_recvfile leaves m_error set, and the checks below act on
        // it.
        int64_t got = mmap_recvfile(file, off + total, len - total);
        if (got > 0)
            total += static_cast<uint64_t>(got);
        if (total < len) {
            // End of stream, a timeout or an abort returns the partial count, while a file-size or
            // no-space error returns -1.
            if (!isGoodToRead() || m_error == error_timeout || m_error == error_abort)
                return static_cast<int64_t>(total);
            if (m_error == error_fbig || m_error == error_nospace)
                return -1;
            // The mapping was refused (e.g. a file opened write-only): copy instead.
            m_error = error_none;
            // A copy that moves nothing returns -1, even though total bytes are already in the
            // file.
            int64_t rest = copyStreamToFile(file, off + total, len - total);
            if (rest < 1)
                return -1;
            return static_cast<int64_t>(total) + rest;
        }
    }
    // Reached only when the whole region came from read-ahead and the mapped window; the copy
    // fallback returns above without this sync.
    if (file.sync() != 0) {
        setErrorFromSystem(errno);
        return -1;
    }
    return static_cast<int64_t>(total);
}

int64_t BufferedIO::mmap_recvfile(File& file, offset_type off, uint64_t len)
{
    Socket* socket = dynamic_cast<Socket*>(m_io);
    if (!socket) {
        m_error = error_invalid;
        return -1;
    }
    if (len == 0)
        return 0;
    MmapHandler window;
    // A value of 0 keeps MmapHandler's default window length.
    if (m_mmap_window)
        window.setWindowLength(m_mmap_window);
    if (window.init(file, off + len, off, MmapHandler::MODE_WRITE) != 0) {
        setErrorFromSystem(errno);
        return -1;
    }
    // The bytes land in the file: a failure may be the disk's.
    const uint64_t received = pump(IOBase::MODE_READ, len, len, kFileChunk, true,
                                   [&](uint64_t, size_t chunk) { return window.mmap_recv(*socket, chunk); });
    // An unmap failure is reported only when the transfer set no error, so the first error is the
    // one kept.
    if (window.uninit() != 0 && m_error == error_none) {
        setErrorFromSystem(errno);
        return -1;
    }
    return static_cast<int64_t>(received);
}

} // namespace qelt
