/*
 * Commits batches of finished files on one worker thread and announces them on the service thread.
 * hand queues a batch in m_handed and counts its files, work takes every queued batch at once,
 * commits them together through a pool capped at kMaxSyncsAtOnce, moves them to m_committed and
 * wakes the event loop through an eventfd, and announceCommitted then announces them one at a time
 * in order. m_handed, m_committed and m_committing are shared under m_mutex, while the held counts
 * and m_finishing change only in hand and announceCommitted. Without an event base, an eventfd or
 * a thread, each batch is flushed on the thread that hands it.
 */
#include "kavelin/file-finisher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <event2/event.h>

#include <cerrno>
#include <system_error>

#include "kavelin/thread-name.h"
#include "log.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

FileFinisher::FileFinisher(event_base* base, EngineClock clock, FileSync& sync)
    : m_sync(sync), m_sync_pool(FinishedFileBatch::kMaxSyncsAtOnce, std::move(clock))
{
    m_finishing.reserve(kMaxFilesHeld + kMaxFilesInMemoryHeld);
    // With no base there is no wake event, so startThread refuses and hand flushes every batch
    // itself.
    if (!base)
        return;
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake_fd < 0) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] file-finisher(%d): no eventfd (%d): received files are finished on the service thread\n",
               errno);
        return;
    }
    // EV_PERSIST keeps the event armed after each wake-up, so every later write by the worker is
    // seen.
    m_wake_event = event_new(base, m_wake_fd, EV_READ | EV_PERSIST, &FileFinisher::onCommitted, this);
    // The half-built pieces are released and m_wake_event left null, which startThread treats as
    // no thread.
    if (!m_wake_event || event_add(m_wake_event, nullptr) != 0) {
        if (m_wake_event)
            event_free(m_wake_event);
        m_wake_event = nullptr;
        ::close(m_wake_fd);
        m_wake_fd = -1;
        return;
    }
}

FileFinisher::~FileFinisher()
{
    // The worker writes to m_wake_fd, so it is joined before the event and the descriptor are
    // freed.
    stop();
    if (m_wake_event)
        event_free(m_wake_event);
    if (m_wake_fd >= 0)
        ::close(m_wake_fd);
}

void FileFinisher::stop()
{
    // Every batch handed so far is committed and announced before the thread is told to end.
    settle();
    // Set even when no thread ever ran, so a later hand flushes inline instead of starting one.
    m_stopped = true;
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that the worker cannot check its predicate and then sleep through
        // the notify.
        m_stopping = true;
    }
    m_work_to_do.notify_one();
    m_thread.join();
}

bool FileFinisher::startThread()
{
    if (m_thread.joinable())
        return true;
    if (m_stopped || !m_wake_event)
        return false;
    try {
        m_thread = std::thread(&FileFinisher::work, this);
        kavelin::nameEngineThread(m_thread.native_handle(), "finish");
    } catch (const std::system_error&) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] file-finisher(%d): no thread: received files are finished on the service thread\n");
        // A failed start is not retried: every later hand flushes on its own thread.
        m_stopped = true;
        return false;
    }
    return true;
}

void FileFinisher::hand(FinishedFileBatch& batch, const std::vector<FileKey>& files)
{
    if (batch.empty())
        return;
    if (!startThread()) {
        batch.flush();
        return;
    }
    // The keys name the batch's files, those in memory among them.
    const size_t in_memory = batch.filesInMemory();
    // With five keys of which two are in memory, three files hold a descriptor; the test keeps a
    // short key list from wrapping below zero.
    const size_t with_descriptor = files.size() > in_memory ? files.size() - in_memory : 0;
    // A batch goes straight in when nothing of its kind is held, so one batch above a limit is
    // still accepted; otherwise, if the limit were 100 with 90 held, a batch of 20 first waits for
    // the held batches to be announced.
    if ((m_files_held > 0 && m_files_held + with_descriptor > kMaxFilesHeld) ||
        (m_files_in_memory_held > 0 && m_files_in_memory_held + in_memory > kMaxFilesInMemoryHeld))
        settle();
    m_files_held += with_descriptor;
    m_files_in_memory_held += in_memory;
    const size_t bytes = batch.bytesHeld();
    m_bytes_held += bytes;
    for (const FileKey& file : files)
        ++m_finishing[file];
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handed.push_back(Handed{std::move(batch), files, bytes, in_memory, with_descriptor});
    }
    m_work_to_do.notify_one();
}

bool FileFinisher::isFinishing(uint64_t peer_id, uint64_t token) const
{
    return m_finishing.count(FileKey(peer_id, token)) != 0;
}

void FileFinisher::settle()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Both are needed: m_handed is already empty while the worker still commits the group it
        // took.
        m_all_committed.wait(lock, [this] { return m_handed.empty() && !m_committing; });
    }
    // Announced here as well, because the eventfd wake-up may not have run yet.
    announceCommitted();
}

void FileFinisher::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work_to_do.wait(lock, [this] { return m_stopping || !m_handed.empty(); });
        // Returns only with an empty queue, so stopping never drops a handed batch.
        if (m_handed.empty())
            return;
        std::vector<Handed> group;
        // Every queued batch is taken at once so that their syncs and folder syncs are shared in
        // one commit.
        group.swap(m_handed);
        m_committing = true;
        // Unlocked during the commit so that hand can queue more batches meanwhile.
        lock.unlock();

        std::vector<FinishedFileBatch*> batches;
        for (Handed& handed : group)
            batches.push_back(&handed.batch);
        FinishedFileBatch::commit(batches, m_sync, &m_sync_pool);

        lock.lock();
        for (Handed& handed : group)
            m_committed.push_back(std::move(handed));
        m_committing = false;
        m_all_committed.notify_all();
        // Adding one to the counter makes the fd readable, which runs onCommitted on the event
        // loop.
        const uint64_t one = 1;
        // A full counter already wakes the loop.
        if (::write(m_wake_fd, &one, sizeof(one)) < 0) {
        }
    }
}

void FileFinisher::onCommitted(int fd, short, void* arg)
{
    uint64_t count = 0;
    // The read resets the counter to zero, so one wake-up announces every batch committed by any
    // number of writes.
    if (::read(fd, &count, sizeof(count)) < 0) {
        // Nothing to reset: another wake-up took the count.
    }
    static_cast<FileFinisher*>(arg)->announceCommitted();
}

void FileFinisher::announceCommitted()
{
    // One batch at a time and outside the lock: an announcement may hand
    // over or settle again, and the batches keep their order.
    for (;;) {
        Handed handed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_committed.empty())
                return;
            // Taken from the front, so batches are announced in the order they were committed.
            handed = std::move(m_committed.front());
            m_committed.pop_front();
        }
        handed.batch.announce();
        m_files_held -= handed.with_descriptor;
        m_files_in_memory_held -= handed.in_memory;
        m_bytes_held -= handed.bytes;
        for (const FileKey& file : handed.files) {
            auto it = m_finishing.find(file);
            // Erased at zero so that isFinishing turns false once no held batch names the file.
            if (it != m_finishing.end() && --it->second == 0)
                m_finishing.erase(it);
        }
    }
}
