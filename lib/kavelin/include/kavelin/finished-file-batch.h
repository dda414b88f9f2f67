#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileSync;
class SyncPool;

// What a receiving connection finished in one wake-up: files received whole
// into temporary files, to be moved to their destinations, and the records
// and reports that announce them. On flush every file's data is synced
// before any of them is renamed (their writeback started together, so the
// file system commits them at once rather than one by one), each folder is
// synced once for all its renames, and only then do the announcements run,
// in the order they were added, so that nothing is reported done whose
// contents or name a crash could still take back.
class FinishedFileBatch {
public:
    // The step of a file that failed.
    enum FailedStep { IN_WRITE, IN_SYNC, IN_RENAME };
    // Runs instead of the announcement when a file cannot be made, written,
    // synced or renamed: the errno of the failure, and the step it failed in.
    typedef std::function<void(int error, FailedStep step)> Failure;

    FinishedFileBatch() = default;
    FinishedFileBatch(const FinishedFileBatch&) = delete;
    FinishedFileBatch& operator=(const FinishedFileBatch&) = delete;
    // The other batch is left empty.
    FinishedFileBatch(FinishedFileBatch&& other) noexcept;
    FinishedFileBatch& operator=(FinishedFileBatch&& other) noexcept;
    // Whatever is left is synced and announced.
    ~FinishedFileBatch();

    // A rename into folder (empty: no rename, only the announcement).
    void add(const std::string& folder, std::function<void()> announce);
    // A received file: fd (owned by the batch from here; -1: the file is
    // opened by name when it is synced, and a file that is not there is
    // reported by its rename) is synced, temp is renamed over destination,
    // the folder synced, then announce runs. A non-zero mtime (microseconds
    // since 1970) is set through the descriptor just before its sync, or,
    // where that fails, by name after the rename; a failed time fails nothing.
    void addFile(int fd, std::string temp, std::string destination, std::function<void()> announce, Failure failed,
                 uint64_t mtime = 0);
    // A received file still in memory: the commit first makes a new
    // temporary file of destination holding bytes (taken over), then treats
    // it as addFile does. A file that cannot be made or written whole fails
    // alone (IN_WRITE), and one made here that fails later is removed here:
    // no name of it is kept anywhere else.
    void addBytes(std::string&& bytes, std::string destination, std::function<void()> announce, Failure failed,
                  uint64_t mtime = 0);
    bool empty() const { return m_entries.empty(); }
    // The bytes of files in memory the batch holds, and how many they are.
    size_t bytesHeld() const { return m_bytes_held; }
    size_t filesInMemory() const { return m_files_in_memory; }
    // Puts into bytes, when it has no room of its own, an emptied block that
    // an announced batch of this thread left: a receipt kept in memory then
    // reuses it instead of allocating (and a thread that allocates a few KiB
    // per file makes the allocator sweep its freed small chunks each time).
    static void takeSpareBytes(std::string& bytes);
    // The most room of emptied payload blocks a thread keeps.
    static constexpr size_t kMaxSpareBytes = 1u << 20;
    // Syncs and renames the files, syncs the folders, then runs the
    // announcements; the batch is empty after.
    void flush();

    // The two halves of flush, for a caller that commits on another thread
    // than the one that announces. commit does the file system's part (the
    // syncs and renames through sync, noting each failure) of several
    // batches at once, so that they share their writeback and folder syncs;
    // the files are synced on the pool's threads at once (one by one on the
    // caller's without a pool). announce then runs each batch's
    // announcements, or failures, in order and empties it.
    static void commit(const std::vector<FinishedFileBatch*>& batches, FileSync& sync, SyncPool* pool);
    void announce();

    // How many files a pool for commit syncs at the same time.
    static constexpr size_t kMaxSyncsAtOnce = 8;

private:
    struct Entry {
        int fd;
        std::string temp;
        std::string destination;
        std::string folder;
        std::function<void()> announce;
        Failure failed;
        int error;
        FailedStep step;
        uint64_t mtime;
        bool timed;
        // A file in memory: made under a fresh name of its destination first.
        bool in_memory;
        std::string bytes;
        bool made;
    };
    // Makes the files still in memory, noting each failure.
    static void makeFiles(const std::vector<FinishedFileBatch*>& batches, FileSync& sync);
    // Entries a batch makes room for at its first: a wake-up's files.
    static constexpr size_t kEntriesReserved = 16;
    // The largest block of entries a thread keeps for its next batch.
    static constexpr size_t kMaxSpareEntries = 256;
    // How many such blocks it keeps: a receiving thread has a few batches
    // with the finisher at a time, and each comes back as a block.
    static constexpr size_t kMaxSpareBlocks = 8;
    void reserveOnce();
    // The blocks of entries the thread's announced batches left, empty.
    static std::vector<std::vector<Entry>>& spareEntries();
    // The emptied payload blocks the thread's announced batches left.
    struct SpareBytes {
        std::vector<std::string> blocks;
        size_t room = 0;
    };
    static SpareBytes& spareBytes();
    // Syncs and closes each entry's file, noting its error.
    static void syncAll(const std::vector<Entry*>& entries, FileSync& sync, SyncPool* pool);

    std::vector<Entry> m_entries;
    size_t m_bytes_held = 0;
    size_t m_files_in_memory = 0;
};
