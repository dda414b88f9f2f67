/*
 * Keeps an on-disk record of the temporary files this run makes under a set of roots, so that a
 * later run can remove those no task finished. open() makes and checks a folder and record file
 * owned by this user alone, takes an exclusive lock on the file, and reads back the former run's
 * lines, each an identity (device, inode, generation, birth time) plus a path. Between
 * startRecording() and stopRecording() the ledger sits in a shared list, and witness(), installed
 * as the temporary-file hook, appends a line for each new file under its roots. dropVanished() and
 * sweep() prune the record by rewriting it whole; sweep() also removes each recorded file that
 * still bears its recorded identity, unless the manager holds its path.
 */
#include "kavelin/receipt-ledger.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "stream_temp_file.h"
#include "tmp_name_gen.h"

namespace {

const char* const kComponent = "default_component";
// Records are parsed only after this exact first line; a file that does not start with it yields
// no entries.
const char kHeader[] = "quillmar receipt temporaries 1\n";
// A path longer than the system's longest is no path this side made.
const size_t kMaxPathBytes = 4096;
// A record is read up to this: far beyond what kRewriteAt lets it hold.
const size_t kMaxRecordBytes = 64u * 1024 * 1024;

// Guards the ledgers that record and everything each of them writes: the
// witness runs on whichever thread makes a temporary file.
std::mutex g_lock;
// The ledgers between startRecording() and stopRecording(); witness() walks this list under
// g_lock.
std::vector<ReceiptLedger*> g_recording;

// Restores errno after close() so that the caller's strerror() reports the first failure; it
// returns -1 so it can stand in for a descriptor.
int closeKeepingErrno(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// Writes at absolute offsets and loops over partial writes, retrying after EINTR. A write of zero
// bytes is given ENOSPC, so that noteWriteFailure() has a cause to report.
bool writeAll(int fd, const std::string& bytes, uint64_t at)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads from offset 0 in 64 KiB blocks until end of file, an error, or kMaxRecordBytes; the last
// block may carry it past that mark by less than one block.
std::string readAll(int fd)
{
    std::string content;
    char block[65536];
    uint64_t at = 0;
    while (content.size() < kMaxRecordBytes) {
        const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(block, static_cast<size_t>(n));
        at += static_cast<uint64_t>(n);
    }
    return content;
}

// A number of the record: digits up to the separator.
bool readNumber(const std::string& text, size_t& at, char separator, uint64_t& value)
{
    value = 0;
    const size_t begin = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // The overflow test runs before the multiply. With value 1844674407370955161, the digit 6
        // fails, since (UINT64_MAX - 6) / 10 is 1844674407370955160; the digit 5 passes and gives
        // UINT64_MAX exactly.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    // At least one digit must come, followed by the separator. On failure at is left mid-field,
    // and open() stops reading there.
    if (at == begin || at >= text.size() || text[at] != separator)
        return false;
    ++at;
    return true;
}

// Who the open file fd is; false when it is no regular file of this user's
// or that cannot be told.
template <typename Identity>
bool identityOf(int fd, Identity& identity)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_UID | STATX_INO | STATX_BTIME, &sx) != 0 ||
        !(sx.stx_mask & STATX_TYPE) || !S_ISREG(sx.stx_mode) || sx.stx_uid != ::geteuid())
        return false;
    // Major in the high 32 bits, minor in the low 32, so one number compares the whole device.
    identity.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    identity.inode = sx.stx_ino;
    // Zero when the file system reports no birth time, and the same for the generation when the
    // ioctl fails. Such files then match on the remaining fields only.
    identity.born_s = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0;
    identity.born_ns = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_nsec : 0;
    int generation = 0;
    identity.generation = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 ? static_cast<uint32_t>(generation) : 0;
    return true;
}

// The same for the file at name in folder (AT_FDCWD: a path), not opened
// through a link.
template <typename Identity>
bool identityAt(int folder, const char* name, Identity& identity)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting, and identityOf() then rejects it as not a
    // regular file. O_NOFOLLOW makes a final link fail.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool known = identityOf(fd, identity);
    ::close(fd);
    return known;
}

template <typename Entry>
std::string entryLine(const Entry& entry)
{
    char numbers[96];
    // With device 34359738369 (major 8, minor 1), inode 42, generation 7, birth 100 s and 5 ns,
    // and path "/r/f", the line reads "34359738369 42 7 100 5 4 /r/f".
    std::snprintf(numbers, sizeof numbers, "%llu %llu %llu %lld %u %zu ",
                  static_cast<unsigned long long>(entry.identity.device),
                  static_cast<unsigned long long>(entry.identity.inode),
                  static_cast<unsigned long long>(entry.identity.generation), static_cast<long long>(entry.identity.born_s),
                  static_cast<unsigned>(entry.identity.born_ns), entry.path.size());
    return numbers + entry.path + "\n";
}

// The folder of path opened one name at a time from root, never through a
// link: -1 when a step is a link, "." or "..", or cannot be opened.
int openFolderBeneath(const std::string& root, const std::string& relative_folder)
{
    // Empty names from "//" or a trailing slash are skipped. Each step closes the folder before
    // it, and a failed openat ends the loop with -1.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0 && start < relative_folder.size()) {
        size_t end = relative_folder.find('/', start);
        if (end == std::string::npos)
            end = relative_folder.size();
        const std::string name = relative_folder.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "." || name == "..")
            return closeKeepingErrno(fd);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

std::unique_ptr<ReceiptLedger> ReceiptLedger::open(const std::string& folder, const std::vector<std::string>& roots,
                                                   std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // Mode bits 022 reject a folder that its group or others could write into.
    if (folder_fd < 0 || ::fstat(folder_fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        error = folder + " is not a folder of this user's that others cannot write";
        if (folder_fd >= 0)
            ::close(folder_fd);
        return nullptr;
    }
    // O_EXCL first, so that a new file is made with 0600. An existing one is opened without
    // O_CREAT, and O_NOFOLLOW refuses a link in either case.
    int fd = ::openat(folder_fd, kFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = ::openat(folder_fd, kFileName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder_fd);
    // A link count of 1 means no other name shares the file.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        (st.st_mode & 077) != 0) {
        error = folder + "/" + kFileName + " is not a file of this user's alone";
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    // Non-blocking, so a second run fails at once instead of waiting. The lock lasts as long as
    // m_fd is open, which is until the destructor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = folder + "/" + kFileName + " is held by another run";
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ReceiptLedger> ledger(new ReceiptLedger(fd, roots));
    // What a former run recorded; a torn last line (it stopped while
    // writing it) ends the reading.
    const std::string content = readAll(fd);
    // m_size is the offset where append() writes next.
    ledger->m_size = content.size();
    if (content.compare(0, sizeof kHeader - 1, kHeader) != 0)
        return ledger;
    size_t at = sizeof kHeader - 1;
    while (at < content.size()) {
        Entry entry;
        uint64_t born_s = 0, born_ns = 0, length = 0;
        // A line is accepted only if its path length is from 1 to kMaxPathBytes and a '\n' follows
        // the path exactly. The length test against content.size() - at keeps content[at + length]
        // in range. The first bad line ends the reading.
        if (!readNumber(content, at, ' ', entry.identity.device) || !readNumber(content, at, ' ', entry.identity.inode) ||
            !readNumber(content, at, ' ', entry.identity.generation) ||
            !readNumber(content, at, ' ', born_s) || born_s > static_cast<uint64_t>(INT64_MAX) ||
            !readNumber(content, at, ' ', born_ns) || born_ns >= 1000000000u || !readNumber(content, at, ' ', length) ||
            length == 0 || length > kMaxPathBytes || length >= content.size() - at || content[at + length] != '\n')
            break;
        entry.identity.born_s = static_cast<int64_t>(born_s);
        entry.identity.born_ns = static_cast<uint32_t>(born_ns);
        entry.path = content.substr(at, length);
        at += length + 1;
        ledger->m_entries.push_back(std::move(entry));
    }
    return ledger;
}

ReceiptLedger::ReceiptLedger(int fd, std::vector<std::string> roots) : m_fd(fd), m_roots(std::move(roots)) {}

ReceiptLedger::~ReceiptLedger()
{
    // Leaves the shared list before the descriptor closes, so witness() cannot write through a
    // closed m_fd.
    stopRecording();
    ::close(m_fd);
}

void ReceiptLedger::startRecording()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The ledger is never listed twice, so a second start does not record each file twice.
    if (std::find(g_recording.begin(), g_recording.end(), this) == g_recording.end())
        g_recording.push_back(this);
    setTemporaryFileWitness(&ReceiptLedger::witness);
}

void ReceiptLedger::stopRecording()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_recording.erase(std::remove(g_recording.begin(), g_recording.end(), this), g_recording.end());
    // The hook is removed only when no ledger is recording.
    if (g_recording.empty())
        setTemporaryFileWitness(nullptr);
}

size_t ReceiptLedger::entries() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return m_entries.size();
}

void ReceiptLedger::witness(const char* path, int fd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A path under the roots of two recording ledgers is recorded in both.
    for (ReceiptLedger* ledger : g_recording)
        if (ledger->isUnderRoots(path))
            ledger->append(path, fd);
}

bool ReceiptLedger::isUnderRoots(const std::string& path) const
{
    for (const std::string& root : m_roots)
        if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
            return true;
    return false;
}

void ReceiptLedger::append(const char* path, int fd)
{
    const size_t length = std::strlen(path);
    Entry entry;
    // The identity comes from the descriptor of the file just made, not from its path.
    if (length == 0 || length > kMaxPathBytes || !identityOf(fd, entry.identity))
        return;
    entry.path.assign(path, length);
    // The header is written only when the record file is empty.
    if (m_size == 0) {
        if (!writeAll(m_fd, kHeader, 0)) {
            noteWriteFailure(errno);
            return;
        }
        m_size = sizeof kHeader - 1;
    }
    const std::string line = entryLine(entry);
    if (!writeAll(m_fd, line, m_size)) {
        noteWriteFailure(errno);
        return;
    }
    m_size += line.size();
    m_entries.push_back(std::move(entry));
    // Once the count reaches m_rewrite_at, dropVanished() prunes entries and rewrites the file.
    if (m_entries.size() >= m_rewrite_at)
        dropVanished();
}

void ReceiptLedger::dropVanished()
{
    // Renamed into place or removed since: no longer a temporary of ours.
    std::vector<Entry> kept;
    for (const Entry& entry : m_entries) {
        Identity now;
        // An entry is kept only if its path still opens to the same identity.
        if (identityAt(AT_FDCWD, entry.path.c_str(), now) && now == entry.identity)
            kept.push_back(entry);
    }
    rewrite(kept);
    // The next prune waits for twice the count left. With 300 kept, it comes at max(kRewriteAt,
    // 600) entries, so rewrites grow rarer as the record grows.
    m_rewrite_at = std::max(kRewriteAt, 2 * m_entries.size());
}

void ReceiptLedger::rewrite(const std::vector<Entry>& entries)
{
    std::string content = kHeader;
    for (const Entry& entry : entries)
        content += entryLine(entry);
    // In place: the lock this run holds is on this file. A stop half-way
    // leaves a torn record, read up to the tear.
    if (!writeAll(m_fd, content, 0) || ::ftruncate(m_fd, static_cast<off_t>(content.size())) != 0) {
        noteWriteFailure(errno);
        return;
    }
    m_size = content.size();
    m_entries = entries;
}

void ReceiptLedger::noteWriteFailure(int error)
{
    // Logs only the first failure of this ledger.
    if (m_write_failed)
        return;
    m_write_failed = true;
    QM_LOG(Logger::L_ERR, kComponent,
           L"[ERROR] receipt-ledger(%d): cannot write the record of temporary files: %s (%d); what it misses is "
           L"not removed by a later run\n",
           std::strerror(error), error);
}

bool ReceiptLedger::removeIfStillOurs(const Entry& entry, VardoCoreManager* manager, bool& held) const
{
    held = false;
    const std::string& path = entry.path;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || !isUnderRoots(path))
        return false;
    const std::string name = path.substr(slash + 1);
    if (!TmpNameGen::isTmpName(name))
        return false;
    // A path the manager still holds is left in place and reported through held.
    if (manager && manager->holdsTempPath(path)) {
        held = true;
        return false;
    }
    for (const std::string& root : m_roots) {
        if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
            continue;
        // For root "/r" and path "/r/a/b/.t", slash is 6 and the folder is "a/b". For "/r/.t",
        // slash equals the root's length, the folder is empty, and the root itself is opened.
        const std::string relative_folder =
            slash > root.size() ? path.substr(root.size() + 1, slash - root.size() - 1) : std::string();
        const int folder = openFolderBeneath(root, relative_folder);
        if (folder < 0)
            return false;
        Identity now;
        const bool ours = identityAt(folder, name.c_str(), now) && now == entry.identity;
        // The name is removed relative to the same folder descriptor in which its identity was
        // just checked.
        const bool removed = ours && ::unlinkat(folder, name.c_str(), 0) == 0;
        ::close(folder);
        if (removed)
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] receipt-ledger(%d): removed %s, a temporary file no task "
                   L"finished\n", path);
        // Only the first root that matches the path is tried.
        return removed;
    }
    return false;
}

ReceiptLedger::Swept ReceiptLedger::sweep(VardoCoreManager* manager)
{
    // Looked at without the recording lock: the task store's lock is taken
    // for each file, and another ledger may be recording meanwhile.
    std::vector<Entry> recorded;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Copied under the lock and then worked on without it.
        recorded = m_entries;
    }
    Swept swept;
    std::vector<Entry> kept;
    for (const Entry& entry : recorded) {
        // A run over other folders made it: that one's to sweep.
        if (!isUnderRoots(entry.path)) {
            kept.push_back(entry);
            continue;
        }
        bool held = false;
        if (removeIfStillOurs(entry, manager, held))
            ++swept.removed;
        // Removed files, files already gone, and files that no longer match are all dropped from
        // the record; only held ones stay.
        if (held) {
            ++swept.held;
            kept.push_back(entry);
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    // Made while this looked: recorded still.
    kept.insert(kept.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(std::min(recorded.size(), m_entries.size())),
                m_entries.end());
    rewrite(kept);
    m_rewrite_at = std::max(kRewriteAt, 2 * m_entries.size());
    return swept;
}
