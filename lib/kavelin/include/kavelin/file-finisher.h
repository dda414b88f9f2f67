#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kavelin/file-sync.h"
#include "kavelin/finished-file-batch.h"
#include "kavelin/sync-pool.h"

struct event;
struct event_base;

// Finishes received files on a thread of its own: their syncs and renames
// wait for the disk there, while the service thread goes on reading the
// next files. Everything handed over while the thread is busy is committed
// together next, so the slower the disk, the more files share each sync of
// its journal. The announcements come back to the service thread through
// the loop, batch by batch in the order the batches were handed over, and
// only after their files are on disk under their names.
// Apart from its own thread, only the service thread calls it.
class FileFinisher {
public:
    // The thread starts with the first batch handed over; files are made
    // durable through sync (the system's calls unless a test puts in its own);
    // how long a sync took is read from clock, the engine's.
    FileFinisher(event_base* base, EngineClock clock, FileSync& sync = FileSync::system());
    // Commits and announces whatever is still handed over.
    ~FileFinisher();
    FileFinisher(const FileFinisher&) = delete;
    FileFinisher& operator=(const FileFinisher&) = delete;

    // A received file, named by its peer and token.
    typedef std::pair<uint64_t, uint64_t> FileKey;
    // Files handed over and not yet announced that hold their descriptors
    // open: beyond it, handing more over first settles the earlier ones, so
    // that a disk slower than the link cannot use up the process's files.
    static constexpr size_t kMaxFilesHeld = 256;
    // The same for files handed over in memory, which hold no descriptor
    // until the finisher makes them: their bytes are bounded below, and
    // this bounds what each costs beside them (its entry, its records).
    static constexpr size_t kMaxFilesInMemoryHeld = 4096;
    // The bytes of files handed over in memory (FinishedFileBatch::addBytes)
    // and not yet announced are kept below this by the receiving roles: a
    // file that would pass it goes to its temporary file as it arrives.
    static constexpr size_t kMaxBytesHeld = 4u * 1024 * 1024;

    // Takes the batch's contents (the batch is empty after); files names
    // what it finishes until it is announced. Without its thread (it could
    // not start, or is stopped) the batch is finished here and now.
    void hand(FinishedFileBatch& batch, const std::vector<FileKey>& files);
    // Whether a file handed over is not yet announced: it is received
    // whole, and a second receipt of it must not start.
    bool isFinishing(uint64_t peer_id, uint64_t token) const;
    // The bytes of files in memory handed over and not yet announced.
    size_t bytesHeld() const { return m_bytes_held; }
    // Waits until everything handed over is committed and runs the
    // announcements still due: what then reads the task store finds those
    // tasks done (or failed), as a connection's failure handling must.
    void settle();
    // Settles and ends the thread, when the loop that announces ends.
    void stop();

private:
    bool startThread();
    static void onCommitted(int fd, short events, void* arg);
    void work();
    void announceCommitted();

    std::mutex m_mutex;
    std::condition_variable m_work_to_do;
    std::condition_variable m_all_committed;
    struct Handed {
        FinishedFileBatch batch;
        std::vector<FileKey> files;
        size_t bytes = 0;
        size_t in_memory = 0;
        size_t with_descriptor = 0;
    };
    std::vector<Handed> m_handed;   // not yet taken by the thread
    std::deque<Handed> m_committed; // on disk, not yet announced
    struct FileKeyHash {
        size_t operator()(const FileKey& key) const noexcept
        {
            // Tokens are random and peers few: the token spreads the keys.
            return static_cast<size_t>(key.second ^ (key.first * 0x9E3779B97F4A7C15ull));
        }
    };
    // Files handed over and not yet announced; the service thread's alone.
    // Asked after for every file that arrives and changed for every file
    // finished: looked up by hash, its buckets made once for all it holds.
    std::unordered_map<FileKey, unsigned, FileKeyHash> m_finishing;
    // Files held with descriptors, files held in memory and their bytes:
    // the service thread's alone, as m_finishing.
    size_t m_files_held = 0;
    size_t m_files_in_memory_held = 0;
    size_t m_bytes_held = 0;
    bool m_committing = false;
    bool m_stopping = false;
    // Stopped, or could not start: batches are finished where handed.
    bool m_stopped = false;
    // Tells the loop that batches were committed.
    int m_wake_fd = -1;
    event* m_wake_event = nullptr;
    FileSync& m_sync;
    // The syncs of a commit run at once on its threads; only m_thread runs
    // it, and its threads end after stop() has joined m_thread.
    SyncPool m_sync_pool;
    std::thread m_thread;
};
