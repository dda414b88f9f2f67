#include "kavelin/finished-file-batch.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "kavelin/file-sync.h"
#include "kavelin/sync-pool.h"

namespace {

// The folder that holds path, whose entry a rename changes.
std::string parentFolder(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

} // namespace

FinishedFileBatch::FinishedFileBatch(FinishedFileBatch&& other) noexcept
{
    m_entries.swap(other.m_entries);
    std::swap(m_bytes_held, other.m_bytes_held);
    std::swap(m_files_in_memory, other.m_files_in_memory);
}

FinishedFileBatch& FinishedFileBatch::operator=(FinishedFileBatch&& other) noexcept
{
    if (this != &other) {
        flush();
        m_entries.swap(other.m_entries);
        std::swap(m_bytes_held, other.m_bytes_held);
        std::swap(m_files_in_memory, other.m_files_in_memory);
    }
    return *this;
}

FinishedFileBatch::~FinishedFileBatch()
{
    flush();
}

std::vector<std::vector<FinishedFileBatch::Entry>>& FinishedFileBatch::spareEntries()
{
    thread_local std::vector<std::vector<Entry>> spare;
    return spare;
}

FinishedFileBatch::SpareBytes& FinishedFileBatch::spareBytes()
{
    thread_local SpareBytes spare;
    return spare;
}

void FinishedFileBatch::takeSpareBytes(std::string& bytes)
{
    SpareBytes& spare = spareBytes();
    if (spare.blocks.empty() || bytes.capacity() > std::string().capacity())
        return;
    spare.room -= spare.blocks.back().capacity();
    bytes.swap(spare.blocks.back());
    spare.blocks.pop_back();
    bytes.clear();
}

void FinishedFileBatch::reserveOnce()
{
    // A batch is handed on whole and the next one starts empty: one block
    // for a wake-up's files instead of growing entry by entry. The block of
    // the batch this thread announced last is taken again: a new block of a
    // few KiB each time makes the allocator sweep its freed small chunks.
    if (m_entries.capacity() != 0)
        return;
    std::vector<std::vector<Entry>>& spare = spareEntries();
    if (!spare.empty()) {
        m_entries.swap(spare.back());
        spare.pop_back();
    } else {
        m_entries.reserve(kEntriesReserved);
    }
}

void FinishedFileBatch::add(const std::string& folder, std::function<void()> announce)
{
    reserveOnce();
    m_entries.push_back(Entry{-1, std::string(), std::string(), folder, std::move(announce), Failure(), 0, IN_SYNC, 0,
                              false, false, std::string(), false});
}

// A file's folder is found by the commit, off the receiving thread.
void FinishedFileBatch::addFile(int fd, std::string temp, std::string destination, std::function<void()> announce,
                                Failure failed, uint64_t mtime)
{
    reserveOnce();
    m_entries.push_back(Entry{fd, std::move(temp), std::move(destination), std::string(), std::move(announce),
                              std::move(failed), 0, IN_SYNC, mtime, false, false, std::string(), false});
}

void FinishedFileBatch::addBytes(std::string&& bytes, std::string destination, std::function<void()> announce,
                                 Failure failed, uint64_t mtime)
{
    reserveOnce();
    m_bytes_held += bytes.size();
    ++m_files_in_memory;
    m_entries.push_back(Entry{-1, std::string(), std::move(destination), std::string(), std::move(announce),
                              std::move(failed), 0, IN_SYNC, mtime, false, true, std::move(bytes), false});
}

void FinishedFileBatch::makeFiles(const std::vector<FinishedFileBatch*>& batches, FileSync& sync)
{
    for (FinishedFileBatch* batch : batches) {
        for (Entry& entry : batch->m_entries) {
            if (!entry.in_memory)
                continue;
            entry.fd = sync.createWith(entry.destination, entry.bytes, entry.temp);
            if (entry.fd < 0) {
                entry.error = errno != 0 ? errno : EIO;
                entry.step = IN_WRITE;
                entry.temp.clear();
            }
            entry.made = entry.fd >= 0;
            entry.in_memory = false;
            // Its bytes are in the file's cache now. The emptied block goes
            // back with the batch to the receiving thread, which reuses it.
            entry.bytes.clear();
        }
        batch->m_bytes_held = 0;
        batch->m_files_in_memory = 0;
    }
}

void FinishedFileBatch::flush()
{
    if (m_entries.empty())
        return;
    commit({this}, FileSync::system(), nullptr);
    announce();
}

void FinishedFileBatch::commit(const std::vector<FinishedFileBatch*>& batches, FileSync& sync, SyncPool* pool)
{
    makeFiles(batches, sync);
    std::vector<Entry*> to_sync;
    for (FinishedFileBatch* batch : batches)
        for (Entry& entry : batch->m_entries)
            if (entry.fd >= 0 || !entry.temp.empty())
                to_sync.push_back(&entry);
    // Writeback of every file first: a file system with a journal then
    // commits their blocks together, and each sync after the first finds
    // its file already on disk. A lone file's sync starts its own. Where the
    // last syncs waited for nothing (a file system in memory) there is
    // nothing to start: a call per file saved; a disk that waits shows in
    // the first sync and brings the writeback back for the next commit.
    if (to_sync.size() > 1 && !(pool && pool->callsAreQuick()))
        for (const Entry* entry : to_sync)
            if (entry->fd >= 0)
                sync.startWriteback(entry->fd);
    syncAll(to_sync, sync, pool);
    // Every file's data is on disk before any of them takes its name, and
    // each folder is synced once after all its renames: only then may the
    // announcements say the files are there.
    std::vector<std::string> folders;
    for (FinishedFileBatch* batch : batches) {
        for (Entry& entry : batch->m_entries) {
            if (entry.error == 0 && !entry.temp.empty()) {
                entry.error = sync.rename(entry.temp, entry.destination);
                if (entry.error != 0)
                    entry.step = IN_RENAME;
                // Its descriptor refused the time (or it had none): set by
                // name, as it now is, before its folder's sync.
                if (entry.error == 0 && entry.mtime != 0 && !entry.timed)
                    entry.timed = sync.setTimeOf(entry.destination, entry.mtime) == 0;
            }
            // A file made here that did not take its name is named nowhere
            // else: it goes now.
            if (entry.error != 0 && entry.made && !entry.temp.empty())
                ::unlink(entry.temp.c_str());
            entry.made = false;
            // Renamed: a second commit must not rename again.
            entry.temp.clear();
            if (entry.error == 0 && entry.folder.empty() && !entry.destination.empty())
                entry.folder = parentFolder(entry.destination);
            if (entry.error == 0 && !entry.folder.empty() &&
                std::find(folders.begin(), folders.end(), entry.folder) == folders.end())
                folders.push_back(std::move(entry.folder));
            entry.folder.clear();
        }
    }
    for (const std::string& folder : folders)
        sync.syncFolder(folder);
}

void FinishedFileBatch::syncAll(const std::vector<Entry*>& entries, FileSync& sync, SyncPool* pool)
{
    auto syncOne = [&entries, &sync](size_t i) {
        Entry& entry = *entries[i];
        if (entry.fd < 0)
            entry.fd = sync.openForSync(entry.temp);
        if (entry.fd < 0) {
            // A file that is not there is reported by its rename; any
            // other failure must not let it take its name unsynced.
            entry.error = errno == ENOENT ? 0 : errno;
            return;
        }
        // Set here, off the receiving thread, and before the sync so that
        // the time reaches the disk with the data.
        if (entry.mtime != 0)
            entry.timed = sync.setTime(entry.fd, entry.mtime) == 0;
        entry.error = sync.syncAndClose(entry.fd);
        entry.fd = -1;
    };
    // Each sync waits for the disk to empty its cache; several at once are
    // served by one flush, so a disk that flushes slowly costs about the
    // same for many files as for one.
    if (pool) {
        pool->run(entries.size(), syncOne);
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        syncOne(i);
}

void FinishedFileBatch::announce()
{
    // Emptied first, so that the batch is ready for the next pass whatever
    // an announcement does.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    m_bytes_held = 0;
    m_files_in_memory = 0;
    for (const Entry& entry : entries) {
        if (entry.error == 0)
            entry.announce();
        else if (entry.failed)
            entry.failed(entry.error, entry.step);
    }
    SpareBytes& spare_bytes = spareBytes();
    for (Entry& entry : entries) {
        const size_t room = entry.bytes.capacity();
        if (room <= std::string().capacity() || spare_bytes.room + room > kMaxSpareBytes)
            continue;
        entry.bytes.clear();
        spare_bytes.room += room;
        spare_bytes.blocks.push_back(std::move(entry.bytes));
    }
    entries.clear();
    std::vector<std::vector<Entry>>& spare = spareEntries();
    if (entries.capacity() == 0 || entries.capacity() > kMaxSpareEntries)
        return;
    if (spare.capacity() == 0)
        spare.reserve(kMaxSpareBlocks);
    if (spare.size() < kMaxSpareBlocks)
        spare.push_back(std::move(entries));
}
