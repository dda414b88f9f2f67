#pragma once

#include <cstdint>
#include <memory>

#include "file_block_reader.h"
#include "file_block_writer.h"
#include "socket_buffer.h"
#include "ustring/ustring.h"

enum MappingType {
    MAP_FOR_READ = 0,  // a payload to send
    MAP_FOR_WRITE = 1, // a payload being received
};

// A SocketBuffer whose bytes are a window onto one block of a file, so a file
// payload goes between the socket and the file without passing through the
// protocol buffer. A window starts where the last one ended (the first at
// a multiple of block_size); its capacity is block_size (or wider, see
// widenLargeFileBlocks), or what is left of the file for the last one.
// Sending: a loaded window holds capacity file bytes and head moves as they
// are sent.
// Receiving: head stays at data and size counts the bytes received.
//
// Operations return -1 with errno still set, so the stream can tell a full
// disk or a too-large file from other failures.
class FileMappingBuffer : public SocketBuffer {
public:
    FileMappingBuffer(const ustring& path, uint64_t size, MappingType type);
    ~FileMappingBuffer() override;

    // A region large enough for a file thread of its own may move in
    // windows of this many bytes instead of block_size: fewer and larger
    // socket and file calls. Sending, every window is that wide; receiving,
    // a window is wide only when setNextWindowWide asks for it, as a
    // received window counts as held only once it is full. Set before
    // initialize.
    void widenLargeFileBlocks(uint64_t bytes) { m_large_file_block = bytes; }
    // Receiving: whether windows may be widened (widenLargeFileBlocks, and a
    // region large enough).
    bool mayWiden() const;
    // Receiving: the windows from the next shift on are wide, or of
    // block_size; ignored where mayWiden is false.
    void setNextWindowWide(bool wide);
    // The most bytes the file thread may hold in its blocks (0: none).
    size_t fileThreadBytes() const { return m_file_thread_bytes; }
    // Takes over a file that is already open (finalize closes it), so that
    // initialize works on that very file instead of opening the path again.
    void adoptFile(cross::file_type fd);
    // Opens the file (unless one was adopted) and loads the window that
    // holds offset. Receiving, the
    // window's bytes before offset are read back from the file, which must
    // hold at least offset bytes. An offset at or past file_size loads no
    // window (capacity 0).
    int initialize(uint64_t offset);
    // A window the reader thread filled is lent whole: the next window is
    // then read into another buffer, and this one goes back to the reader
    // only when released.
    std::function<void()> lendHeldBytes() override;
    size_t roomBeforeLent() const override;
    bool handsBytesToAnotherThread() const override { return m_writer != nullptr; }
    int load();
    int unload();
    // Writes back or drops the current window and loads the next block.
    int shiftBlock();
    // Unloads, then closes the file; the window's memory is freed.
    int finalize();
    // Unloads and frees the window like finalize, but hands the open file to
    // the caller in kept instead of closing it (INVALID_FILE_VALUE when none
    // was open or the unload failed, the file then closed).
    int finalizeKeepingFile(cross::file_type& kept);
    int rw_load();
    // Logs a window that could not be read in whole; -1, errno kept.
    int readFailed(uint64_t start);
    // Receiving: a window is written only while the file still has a name;
    // one removed meanwhile fails the window with ENOENT.
    int rw_unload();
    bool fileWasRemoved() const;
    // The mapped path: used only when is_always_rw is cleared and allocate
    // succeeded, and only for reading (a mapped file being received could
    // fault on a full disk instead of failing a write).
    int mmap_load();
    int mmap_unload();
    int allocate();

    bool isFinalBlock() const;
    // Bytes of the file sent (reading) or present (writing) so far, counted
    // from the start of the file; 0 when no file is open.
    uint64_t progress() const;
    // Receiving: the end of the bytes known to be in the file, which may
    // trail progress() by the window being filled and the blocks the
    // writer thread has not written yet.
    uint64_t writtenUpTo() const;

    int read(char* buffer, int len);
    int write(char* buffer, int len);
    int seek(uint64_t offset);

    cross::file_type file_handle;
    cross::file_type mapping_handle;
    // Where the next read() or write() goes; set by seek().
    uint64_t io_offset = 0;
    ustring path;
    uint64_t file_size;
    uint64_t block_number;
    uint64_t block_size;
    MappingType type;
    char* rw_buffer;
    bool is_rw;
    bool is_always_rw;

private:
    uint64_t blockStart() const { return m_window_start; }
    void setWindowCapacity();
    // Receiving a large file: its blocks go to a writer thread (see
    // FileBlockWriter). 0, or -1 with errno.
    int startBackgroundWrites(uint64_t offset);
    // Whether this file's thread (reader or writer) is taken over by the
    // connection's thread where it lags and the bytes are in memory (see
    // FileBlockReader::next, FileBlockWriter::submit).
    bool takesOverLaggingThreads() const;
    // Waits for the writer's last blocks and ends it: 0, or -1 with errno.
    int finishBackgroundWrites();

    // Sending a large file: its blocks are read ahead by a thread of its
    // own (see FileBlockReader). 0, or -1 with errno.
    int startReadAhead(uint64_t offset);

    std::unique_ptr<FileBlockWriter> m_writer;
    std::unique_ptr<FileBlockReader> m_reader;

    // The window rw_load took (null when none, or when rw_buffer came from
    // a file thread), and its size.
    char* m_own_window = nullptr;
    size_t m_own_window_size = 0;

    // initialize found the offset at or past the end: there is no window.
    bool m_no_window;
    // See widenLargeFileBlocks; 0: block_size throughout.
    uint64_t m_large_file_block = 0;
    size_t m_file_thread_bytes = 0;
    // Receiving with wide windows: the writer's buffers' size (0: block_size),
    // and whether the windows are that wide from now on.
    uint64_t m_buffer_bytes = 0;
    bool m_next_window_wide = false;
    // Where the window starts in the file: windows of one file may differ
    // in size, so block_number counts block_size units only.
    uint64_t m_window_start = 0;
};
