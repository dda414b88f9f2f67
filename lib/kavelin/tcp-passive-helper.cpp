#include "kavelin/tcp-passive-helper.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "file-op.h"
#include "kavelin/file-finisher.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/receipt-leftovers.h"
#include "kavelin/source-change.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/task-update.h"
#include "kavelin/tcp-role-view.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "own-file.h"
#include "protocol/log-secrets.h"
#include "stream_temp_file.h"

namespace {

const char* const kComponent = "default_component";

// A fresh receipt's file up to this size stays in memory until the finisher
// makes it, its name, create and write off the receiving thread: the size of
// the stream's file window, which a file of one window fills at once anyway.
const uint64_t kMaxInMemoryFile = 65536;

// A descriptor closed when it goes out of scope, unless released.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : m_fd(fd) {}
    ~OwnedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int stepResult(const PSocketStream& stream)
{
    size_t n = stream.GetLastTransferredBytes();
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// Makes sure the open file fd holds at least size bytes, so that a region
// can be written at that offset (bytes of a gap are zeros, and the task's
// fragments say they are missing), and closes it.
// 0, or the errno of the failure.
int extendAndClose(int fd, uint64_t size)
{
    struct stat st;
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && static_cast<uint64_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// The temporary file being resumed, grown to size; never through a link.
int extendFile(const ustring& path, uint64_t size)
{
    const int fd = ::open(path.c_str_utf8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd < 0 ? errno : extendAndClose(fd, size);
}

// The volume of a destination that may not exist yet: its nearest existing
// folder decides.
bool destinationIsFat(const ustring& path)
{
    std::string probe = path.c_str_utf8();
    while (!probe.empty()) {
        if (IsFileExist(ustring(probe), false))
            return IsMSDOS(ustring(probe));
        size_t cut = probe.find_last_of('/');
        if (cut == std::string::npos)
            break;
        probe.resize(cut == 0 ? 1 : cut);
        if (cut == 0)
            return IsMSDOS(ustring(probe));
    }
    return false;
}

// The receive stream writes a file block by block: the block being filled
// reaches the file only when it is full or the stream lets it go. Bytes
// count as held once they are in the file, so that what the store says is
// held is there whatever happens to the connection.
uint64_t writtenUpTo(uint64_t position, uint64_t begin)
{
    const uint64_t block = cross::getPreferredBlockSize();
    const uint64_t written = block == 0 ? position : position - position % block;
    return std::max(written, begin);
}

uint64_t fileSize(const ustring& path)
{
    struct stat st;
    return stat(path.c_str_utf8(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

PObject fragmentList(const std::vector<FileFragment>& fragments)
{
    PObject list;
    list.asArray();
    for (const FileFragment& fragment : fragments) {
        PObject item;
        item["begin"] = static_cast<uint64_t>(fragment.begin);
        item["end"] = static_cast<uint64_t>(fragment.end);
        list.asArray().push_back(std::move(item));
    }
    return list;
}

// Whom a finished receipt answers: the task, in the store, and the other end.
struct ReceiptEnd {
    VardoCoreManager* manager;
    TransferController* controller;
    uint64_t peer_id;
    uint64_t resume_id;
    token_t token;
};

// A finished file that could not be put in place is a failure of the
// receipt: the task fails, keeps nothing, and the other end hears of the
// error.
void failReceipt(const ReceiptEnd& end, const ustring& temp, const ustring& destination, int error,
                 FinishedFileBatch::FailedStep step)
{
    uint32_t code = 0;
    const char* why = "its file could not be put in place";
    if (step == FinishedFileBatch::IN_WRITE) {
        // The code it gets when the file is made and written as it arrives:
        // the stream's for its file's failure, told apart by the errno.
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-passive-helper(%d): Cannot create or write temp file for %s: %s (%d)\n", destination,
               std::strerror(error), error);
        code = static_cast<uint32_t>(ProjectVardo::convertFromLocalError(
            error, ProjectVardo::convertFromSocketStreamError(PSocketStream::FileErrorCode(error))));
        why = "its file could not be written";
    } else if (step == FinishedFileBatch::IN_RENAME) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-passive-helper(%d): Failed to rename from temp (%s) to target (%s): %s (%d)\n", temp,
               destination, std::strerror(error), error);
        code = static_cast<uint32_t>(ProjectVardo::convertFromLocalError(error, ProjectVardo::ERR_TEMP_LOST));
    } else {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-passive-helper(%d): Failed to flush temp (%s) to disk: %s (%d)\n", temp,
               std::strerror(error), error);
        code = static_cast<uint32_t>(ProjectVardo::convertFromLocalError(error));
    }
    if (end.resume_id != 0) {
        TaskLifecycle(end.manager).failed(end.resume_id, static_cast<ProjectVardo::ErrorCode>(code), why);
        ReceiptLeftovers::dropFailedReceipt(end.manager, end.resume_id);
    }
    PObject report;
    report["error_code"] = code;
    report["token"] = static_cast<uint64_t>(end.token);
    end.controller->pushReport(end.peer_id, report);
}

} // namespace

bool TcpPassiveHelper::fitsOnVolume(uint64_t total, bool fat)
{
    return !fat || total <= kFatMaxFileSize;
}

TcpPassiveHelper::TcpPassiveHelper(TcpTransfer* transfer)
    : TcpHelper(transfer), m_drop_next_file(false)
{
    m_type = TRANSFER_USE_PASSIVE;
}

TcpPassiveHelper::~TcpPassiveHelper()
{
    TcpPassiveHelper::announceFinished();
}

bool TcpPassiveHelper::isClientSide() const
{
    return m_transfer->getTransferSide() != TRANSFER_SIDE_SERVER;
}

bool TcpPassiveHelper::isIdle()
{
    // Between an accepted push header and its file object nothing is in
    // flight, yet the connection is busy with the task.
    return m_read_context.state == TRANSFER_HEADER && !m_read_context.stream.IsTransferring();
}

int TcpPassiveHelper::handleRead()
{
    m_transfer->adjustBandwidth(BT_READ, m_read_context.state == TRANSFER_FILE ? BA_REG : BA_UNREG);
    switch (m_read_context.state) {
    case TRANSFER_HEADER:
        return readHeader();
    case TRANSFER_FILE:
        return readFile();
    default:
        return 0;
    }
}

bool TcpPassiveHelper::skipObject()
{
    if (!m_drop_next_file)
        return false;
    m_drop_next_file = false;
    if (!m_read_header.hasMember("file"))
        return false;
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): dropped the contents of a refused file\n");
    answerSetAside();
    return true;
}

void TcpPassiveHelper::answerSetAside()
{
    const SetAside aside = m_set_aside;
    m_set_aside = SetAside();
    // The client asks again for a download of its own accord.
    if (aside.token == 0 || isClientSide())
        return;
    // The sender has put the whole push on the link and waits for a word
    // on it, while the receipt that crossed it may have ended with a word
    // the sender took for one on an earlier push. Without this answer both
    // ends would wait for ever. While that receipt still runs, the bytes the
    // sender wrote before it left its connection are still arriving there:
    // the answer counts them once it ends.
    TransferController* controller = m_transfer->getController();
    const uint64_t peer_id = m_transfer->getPeerId();
    if (controller->answerWhenReceiptEnds(peer_id, aside.token, aside.mtime, aside.total))
        return;
    answerHeld(controller, peer_id, aside.token, aside.mtime, aside.total);
}

void TcpPassiveHelper::answerHeld(TransferController* controller, uint64_t peer_id, token_t token, uint64_t mtime,
                                  uint64_t total)
{
    ResumeInfo stored;
    if (!controller->getManager()->getResumeInfoFromToken(token, stored))
        return;
    // Holdings of another version are no holdings.
    std::vector<FileFragment> held;
    if (stored.mtime == mtime && stored.total == total)
        FragmentManager(stored.total, stored.fragments).getFragments(held);
    PObject report;
    report["token"] = static_cast<uint64_t>(token);
    report["fragments"] = fragmentList(held);
    controller->pushReport(peer_id, report);
}

void TcpPassiveHelper::reportHeld(token_t token, const std::vector<FileFragment>& held)
{
    PObject report;
    report["token"] = static_cast<uint64_t>(token);
    report["fragments"] = fragmentList(held);
    m_transfer->getController()->pushReport(m_transfer->getPeerId(), report);
}

int TcpPassiveHelper::verifyToken()
{
    m_answered_whole = false;
    if (TcpHelper::verifyToken() == 0)
        return 0;
    if (m_read_header["command"].asUInt64() != C_PUSH)
        return -1;
    m_drop_next_file = true;
    if (m_error_code == ProjectVardo::ERR_INVALID_TOKEN && answerWhole(m_read_header["token"].asUInt64()))
        return 0;
    return -1;
}

bool TcpPassiveHelper::answerWhole(token_t token)
{
    if (isClientSide())
        return false;
    // Only the version put in place: a push of another is refused as before
    // and begins again under a new token.
    const uint64_t offset = m_read_header["offset"].asUInt64();
    const uint64_t length = m_read_header["length"].asUInt64();
    if (length > UINT64_MAX - offset ||
        !m_transfer->getManager()->tokenEndedDoneFor(token, m_transfer->getPeerId(), m_read_header["mtime"].asUInt64(),
                                                     offset + length))
        return false;
    // Its done word went to a session the client has since left (or was
    // lost with a report connection), and the client asks in this one.
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s is whole and in place here, "
           L"its push answered done\n", log_secrets::tag(token));
    PObject report;
    report["token"] = static_cast<uint64_t>(token);
    report["status"] = "done";
    m_transfer->getController()->pushReport(m_transfer->getPeerId(), report);
    m_error_code = ProjectVardo::ERR_OK;
    m_refused_an_ended_task = false;
    m_cached_info = ResumeInfo();
    m_answered_whole = true;
    return true;
}

bool TcpPassiveHelper::endFormerReceipt(token_t token)
{
    if (isClientSide())
        return false;
    const uint64_t peer_id = m_transfer->getPeerId();
    uint64_t former = 0;
    VardoCoreManager* manager = m_transfer->getManager();
    manager->lookAtTaskOfToken(token, [&former](const ResumeInfo& task) { former = task.peer_id; });
    if (former == 0 || former == peer_id || !manager->sessionLeadsTo(former, peer_id))
        return false;
    TransferController* controller = m_transfer->getController();
    const FileFinisher* finisher = controller->getFileFinisher();
    if (finisher && finisher->isFinishing(former, token))
        return true;
    // The client left that connection when it logged in again: whatever it
    // still brings is of no use beside this push, and two receipts of one
    // file would race for its temporary file.
    if (controller->endReceipt(former, token))
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s: its receipt under a former "
               L"session ended, the task goes on in this one\n", log_secrets::tag(token));
    return false;
}

int TcpPassiveHelper::refuse(ProjectVardo::ErrorCode code, const wchar_t* why)
{
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): refuse token %s: %s\n",
           log_secrets::tag(m_read_header["token"].asUInt64()), why);
    // Only the token travels back; the store is not touched for a task that
    // is not ours.
    m_cached_info = ResumeInfo();
    m_cached_info.token = m_read_header["token"].asUInt64();
    m_error_code = code;
    return -1;
}

int TcpPassiveHelper::processHeader()
{
    const uint64_t command = m_read_header["command"].asUInt64();
    if (command == C_PULL || command == C_PUSH) {
        const int processed = command == C_PULL ? processPullHeader() : processPushHeader();
        // The client spent the token when it sent the header. A refusal
        // that stored no task (no such file, a read-only share) spends it
        // here too: left spare, it would hold a place in this end's window
        // that the client's window has passed, and after a few such
        // refusals every later token would be unknown here.
        if (processed < 0 && !isClientSide())
            m_transfer->getManager()->spendRefusedToken(m_read_header["token"].asUInt64());
        return processed;
    }
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): TcpPassiveHelper cannot handle command %d\n",
           static_cast<int>(command));
    m_error_code = ProjectVardo::ERR_SYS;
    return -1;
}

int TcpPassiveHelper::makeResumeInfo(ResumeInfo& info, int* opened)
{
    const token_t token = m_read_header["token"].asUInt64();
    // Read straight into the role's copy: every refusal below replaces it.
    if (m_transfer->getManager()->getResumeInfoFromToken(token, info)) {
        const ResumeInfo& stored = info;
        // A token names a task of one peer: a former session's, presented
        // in a new one, finds no task here, nor a word on one, unless the
        // new session is the same user's that replaced it (what the task
        // received goes on there).
        if (stored.peer_id != m_transfer->getPeerId()) {
            VardoCoreManager* manager = m_transfer->getManager();
            if (isClientSide() || !manager->carryOverTask(token, m_transfer->getPeerId()) ||
                !manager->getResumeInfoFromToken(token, info) || info.peer_id != m_transfer->getPeerId())
                return refuse(ProjectVardo::ERR_INVALID_TOKEN, L"a task of another peer");
        }
        // A download that gave up waits for the user like a paused one: a
        // push of a pull that was out when it gave up must not start it
        // again. Its temporary file and holdings stay for that start.
        const bool given_up = isClientSide() && TaskLifecycle::isGivenUp(stored);
        if (stored.local_state == ResumeInfo::RI_PAUSED || given_up) {
            // The token alone goes back, so the other end learns of the pause.
            m_cached_info = ResumeInfo();
            m_cached_info.token = token;
            m_error_code = ProjectVardo::ERR_JOB_PAUSED;
            return -1;
        }
        if (isClientSide() && stored.command != C_PULL)
            return refuse(ProjectVardo::ERR_INVALID_TOKEN, L"not a download");
        return 0;
    }
    if (isClientSide())
        return refuse(ProjectVardo::ERR_INVALID_TOKEN, L"no download task holds it");

    ResumeInfo created;
    created.token = token;
    created.peer_id = m_transfer->getPeerId();
    const bool pull = m_read_header["command"].asUInt64() == C_PULL;
    created.command = pull ? C_PUSH : C_PULL;
    created.is_udp = false;
    const std::string& from = m_read_header["from_path"].asStringRef();
    const std::string& to = m_read_header["path"].asStringRef();
    // The side that reads or writes locally maps its own path; the other
    // path names the far end's file and is kept as it came.
    if (pull) {
        if (!mapServerPath(from, false, created.path_from, opened))
            return refuse(ProjectVardo::ERR_NO_PERM, L"path outside the shares");
        created.path_to = to;
    } else {
        if (!mapServerPath(to, true, created.path_to))
            return refuse(ProjectVardo::ERR_NO_PERM, L"path outside the shares");
        created.path_from = from;
    }
    info = std::move(created);
    return 0;
}

int TcpPassiveHelper::prepareReceiveTarget(uint64_t offset)
{
    PSocketStream& stream = m_read_context.stream;
    if (m_cached_info.temp_path.empty() && offset == 0) {
        // A receipt cut by a restart of this end left a temporary file its
        // task no longer names.
        ReceiptLeftovers::sweepForFreshReceipt(m_transfer->getManager(), m_cached_info.path_to);
        stream.SetRecvLocation(m_cached_info.path_to);
        // Only a receipt that holds nothing yet: what it holds is then
        // exactly the payload.
        if (m_cached_info.fragments.empty())
            stream.SetRecvInMemoryUpTo(inMemoryRoom());
        return 0;
    }
    int extend_error = 0;
    // The destination's folder may be open to other users: what stands at
    // the temporary file's name and is not the user's own file with one
    // name (a link to a file elsewhere, a second name of one, a file of
    // theirs) is not ours to write, and the task starts a new one.
    std::string not_own;
    if (!m_cached_info.temp_path.empty()) {
        not_own = whyNotOwnFileAt(m_cached_info.temp_path.c_str_utf8());
        if (!not_own.empty())
            QM_LOG(Logger::L_WARNING, kComponent,
                   L"[WARNING] tcp-passive-helper(%d): temp file %s is %s: not resumed, a new one is made\n",
                   m_cached_info.temp_path, not_own);
    }
    if (m_cached_info.temp_path.empty() || !not_own.empty() || !IsFileExist(m_cached_info.temp_path, false)) {
        // No temporary file to resume: start a new one; what lies before the
        // offset is missing in the fragments and is asked for again. Files
        // an earlier run left for this destination are of no known version.
        ReceiptLeftovers::removeOrphans(m_transfer->getManager(), m_cached_info.path_to);
        m_cached_info.fragments.clear();
        // The destination's folder may have gone with the old temporary file.
        const std::string destination = m_cached_info.path_to.c_str_utf8();
        const size_t cut = destination.find_last_of('/');
        if (cut != std::string::npos && cut > 0) {
            const ustring folder(destination.substr(0, cut));
            if (!IsFileExist(folder, false))
                FSMKDir(folder, true);
        }
        // Random names can repeat: the new file is created exclusively, so
        // that it never writes into a file another task holds under that name.
        ustring temp;
        const int fd = openNewTemporaryFile(m_cached_info.path_to, temp);
        if (fd < 0) {
            // The name tried last is not ours: nothing may remove it later.
            const int error = errno;
            QM_LOG(Logger::L_ERR, kComponent,
                   L"[ERROR] tcp-passive-helper(%d): Cannot create temp file %s: %s (%d)\n", temp,
                   std::strerror(error), error);
            m_cached_info.temp_path.clear();
            m_error_code = static_cast<ProjectVardo::ErrorCode>(
                ProjectVardo::convertFromLocalError(error, ProjectVardo::ERR_TEMP_LOST));
            return -1;
        }
        m_cached_info.temp_path = temp;
        extend_error = extendAndClose(fd, offset);
    } else {
        extend_error = extendFile(m_cached_info.temp_path, offset);
    }
    if (extend_error != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): Cannot prepare temp file %s: %s (%d)\n",
               m_cached_info.temp_path, std::strerror(extend_error), extend_error);
        m_error_code = static_cast<ProjectVardo::ErrorCode>(
            ProjectVardo::convertFromLocalError(extend_error, ProjectVardo::ERR_TEMP_LOST));
        return -1;
    }
    PObject target;
    PObject::binary_type region;
    region.offset = offset;
    region.path = m_cached_info.temp_path;
    target["file"]["data"] = region;
    stream.SetRecv(target);
    return 0;
}

uint64_t TcpPassiveHelper::inMemoryRoom() const
{
    const FileFinisher* finisher = m_transfer->getController()->getFileFinisher();
    if (!finisher)
        return 0;
    const size_t held = finisher->bytesHeld() + m_finished.bytesHeld();
    return held + kMaxInMemoryFile <= FileFinisher::kMaxBytesHeld ? kMaxInMemoryFile : 0;
}

int TcpPassiveHelper::makeReceivingInfo()
{
    if (makeResumeInfo(m_cached_info) < 0)
        return -1;
    const uint64_t offset = m_read_header["offset"].asUInt64();
    const uint64_t length = m_read_header["length"].asUInt64();
    if (length > UINT64_MAX - offset) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): region %llu+%llu overflows\n",
               static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length));
        m_error_code = ProjectVardo::ERR_SYS;
        return -1;
    }
    const uint64_t mtime = m_read_header["mtime"].asUInt64();
    if (SourceChange::holdsData(m_cached_info) &&
        ((m_cached_info.mtime != 0 && m_cached_info.mtime != mtime) || m_cached_info.total != offset + length)) {
        // What is held came from another version of the file: added to, it
        // would make a file that never existed. The file starts again here;
        // ranges before the offset are asked for again.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] tcp-passive-helper(%d): token %s is another version of its file (%llu bytes, mtime %llu; "
               L"held %llu bytes, mtime %llu): what is held is dropped\n",
               log_secrets::tag(m_cached_info.token), static_cast<unsigned long long>(offset + length),
               static_cast<unsigned long long>(mtime), static_cast<unsigned long long>(m_cached_info.total),
               static_cast<unsigned long long>(m_cached_info.mtime));
        SourceChange::dropHeld(m_cached_info);
    }
    if (!m_cached_info.fragments.empty() && m_cached_info.fragments.front().begin == 0 &&
        offset < m_cached_info.fragments.front().end) {
        // The sender went on a request older than this end's last word
        // (one crossed by a broken connection): the held bytes come again.
        QM_LOG(Logger::L_INFO, kComponent,
               L"[INFO] tcp-passive-helper(%d): token %s is pushed from %llu, before the %llu bytes held\n",
               log_secrets::tag(m_cached_info.token), static_cast<unsigned long long>(offset),
               static_cast<unsigned long long>(m_cached_info.fragments.front().end));
    }
    m_cached_info.mtime = mtime;
    m_cached_info.total = offset + length;
    if (m_cached_info.total > kFatMaxFileSize &&
        !fitsOnVolume(m_cached_info.total, destinationIsFat(m_cached_info.path_to))) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): Cannot save file (size %llu) on FAT32\n",
               static_cast<unsigned long long>(m_cached_info.total));
        m_error_code = ProjectVardo::ERR_LOCAL_FBIG;
        return -1;
    }
    m_cached_info.remote_state = ResumeInfo::RI_RUNNING;
    const ustring held_temp = m_cached_info.temp_path;
    if (prepareReceiveTarget(offset) < 0)
        return -1;
    m_read_context.stream.ExpectRecvPayload(length);
    if (!m_transfer->lifecycle().replacedRecord(m_cached_info, TaskLifecycle::STARTED, "its receipt began")) {
        // Paused (or given up) since its record was read. A temporary file
        // this receipt made is named by no task: it goes at once; the one
        // the task holds stays for its start.
        if (!m_cached_info.temp_path.empty() && !(m_cached_info.temp_path == held_temp))
            ::unlink(m_cached_info.temp_path.c_str_utf8());
        m_cached_info.temp_path.clear();
        dropReceiveTarget();
        m_error_code = ProjectVardo::ERR_JOB_PAUSED;
        return -1;
    }
    return 0;
}

void TcpPassiveHelper::dropReceiveTarget()
{
    // The refused file's contents then land nowhere: not in a new temporary
    // file beside the destination, which no task would name, nor in the
    // one the task holds, whose ranges would not say so.
    PSocketStream& stream = m_read_context.stream;
    stream.SetRecvLocation(PSocketStream::path_type());
    stream.SetRecvInMemoryUpTo(0);
    stream.SetRecv(PObject());
}

bool TcpPassiveHelper::isBeingFinished(token_t token) const
{
    if (std::find(m_finished_tokens.begin(), m_finished_tokens.end(), token) != m_finished_tokens.end())
        return true;
    const FileFinisher* finisher = m_transfer->getController()->getFileFinisher();
    return finisher && finisher->isFinishing(m_transfer->getPeerId(), token);
}

int TcpPassiveHelper::processPushHeader()
{
    const token_t token = m_read_header["token"].asUInt64();
    if (m_answered_whole) {
        // Answered by verifyToken: its file object is dropped.
        m_answered_whole = false;
        return 0;
    }
    if (isBeingFinished(token) || endFormerReceipt(token)) {
        // Its file came whole with an earlier push (the sender went again
        // on a word older than that push) and is being put in place under
        // the name this one would write into. That finish is the sender's
        // word, done or failed: this push's file is dropped unanswered.
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s is whole and being put in "
               L"place, its push again dropped\n", log_secrets::tag(token));
        m_cached_info = ResumeInfo();
        m_set_aside = SetAside();
        m_drop_next_file = true;
        return 0;
    }
    if (m_transfer->getController()->taskIsBeingReceived(m_transfer->getPeerId(), token)) {
        // Another connection is receiving this file (a question or a second
        // push crossed it): two receipts into one temporary file would race
        // for it, and the receipt under way ends with its own word to the
        // sender. This one is dropped.
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s is being received, "
               L"push left aside\n", log_secrets::tag(token));
        m_cached_info = ResumeInfo();
        m_drop_next_file = true;
        m_set_aside.token = token;
        m_set_aside.mtime = m_read_header["mtime"].asUInt64();
        m_set_aside.total = m_read_header["offset"].asUInt64() + m_read_header["length"].asUInt64();
        return 0;
    }
    if (answerNothingHeld(token))
        return 0;
    if (makeReceivingInfo() == 0) {
        m_read_context.state = TRANSFER_FILE;
        return 0;
    }
    // Whatever refused the header, its file object must not land anywhere.
    m_drop_next_file = true;
    if (m_error_code != ProjectVardo::ERR_JOB_PAUSED && m_cached_info.resume_id != 0) {
        m_transfer->lifecycle().replacedRecord(m_cached_info, TaskLifecycle::FAILED, "its push was refused");
        if (isClientSide())
            ReceiptLeftovers::dropFailedReceipt(m_transfer->getManager(), m_cached_info.resume_id);
    }
    return -1;
}

bool TcpPassiveHelper::answerNothingHeld(token_t token)
{
    // The sender's bytes were all out when its connection broke and no word
    // on them came: it asks with a push of no bytes at the file's end. A
    // receipt that holds no file (it failed here, a full disk say, and that
    // word crossed the question) holds nothing: that is the answer. Taken
    // as a push, it would make an empty temporary file and start a task
    // again that its sender then gives up on that word, leaving the file
    // to nobody.
    const uint64_t offset = m_read_header["offset"].asUInt64();
    if (offset == 0 || m_read_header["length"].asUInt64() != 0)
        return false;
    ResumeInfo stored;
    if (!m_transfer->getManager()->getResumeInfoFromToken(token, stored) || stored.peer_id != m_transfer->getPeerId() ||
        stored.command != C_PULL || stored.local_state == ResumeInfo::RI_PAUSED || TaskLifecycle::isGivenUp(stored) ||
        !stored.fragments.empty() || (!stored.temp_path.empty() && IsFileExist(stored.temp_path, false)))
        return false;
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s asks what is held: nothing\n",
           log_secrets::tag(token));
    reportHeld(token, std::vector<FileFragment>());
    m_cached_info = ResumeInfo();
    m_set_aside = SetAside();
    m_drop_next_file = true;
    return true;
}

int TcpPassiveHelper::fillMtimeSize(ResumeInfo& info, int opened, struct stat& st)
{
    // The entry itself (a link is not a file to send; the file opened was
    // opened without following one); its resolved path is not needed.
    const int looked = opened >= 0 ? ::fstat(opened, &st) : ::lstat(info.path_from.c_str_utf8(), &st);
    if (looked != 0) {
        m_error_code = errno == ENOENT || errno == ENOTDIR ? ProjectVardo::ERR_NO_SUCH_FILE : ProjectVardo::ERR_SYS;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error_code = ProjectVardo::ERR_NO_SUCH_FILE;
        return -1;
    }
    info.mtime = SourceChange::mtimeOf(st);
    info.total = static_cast<uint64_t>(st.st_size);
    return 0;
}

int TcpPassiveHelper::makePushInfo()
{
    int opened_fd = -1;
    const int made = makeResumeInfo(m_cached_info, &opened_fd);
    OwnedFd opened(opened_fd);
    if (made < 0)
        return -1;
    if (m_cached_info.resume_id != 0 &&
        m_transfer->getController()->taskIsBeingSent(m_transfer->getPeerId(), m_cached_info.token)) {
        // The file is on its way already; a second push would carry it twice.
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): token %s is being sent, pull left aside\n",
               log_secrets::tag(m_cached_info.token));
        m_cached_info = ResumeInfo();
        return 0;
    }
    struct stat st;
    if (fillMtimeSize(m_cached_info, opened.get(), st) < 0)
        return -1;
    // The requester knows what it holds: resume from its first missing byte,
    // not from what this end believes it sent before a connection broke.
    const uint64_t offset = m_read_header["offset"].asUInt64();
    m_cached_info.fragments.clear();
    if (offset > 0 && offset <= m_cached_info.total)
        m_cached_info.fragments.push_back({0, offset});
    m_cached_info.progress = offset <= m_cached_info.total ? offset : 0;
    m_cached_info.error = ProjectVardo::ERR_OK;
    m_cached_info.remote_state = ResumeInfo::RI_RUNNING;
    const bool stored = m_transfer->lifecycle().replacedRecord(m_cached_info, TaskLifecycle::ASKED, "the other end asked for it");
    HeldSources& held = m_transfer->getController()->heldSources();
    if (stored && opened.get() >= 0) {
        held.hold(m_transfer->getPeerId(), m_cached_info.token, opened.release(), st);
    } else {
        // Asked again: the version just looked at is the one to send, not
        // what an earlier request of the token opened.
        struct stat earlier;
        const int stale = held.take(m_transfer->getPeerId(), m_cached_info.token, earlier);
        if (stale >= 0)
            ::close(stale);
    }
    m_cached_info = ResumeInfo();
    return 0;
}

int TcpPassiveHelper::processPullHeader()
{
    if (isClientSide())
        return resumeOwnUpload();
    if (makePushInfo() == 0) {
        ++m_requests_taken;
        m_transfer->getController()->controlPeerWrite(m_transfer->getPeerId(), true, TRANSFER_USE_ACTIVE);
        return 0;
    }
    if (m_error_code != ProjectVardo::ERR_JOB_PAUSED && m_cached_info.resume_id != 0)
        m_transfer->lifecycle().replacedRecord(m_cached_info, TaskLifecycle::FAILED, "its pull was refused");
    return -1;
}

int TcpPassiveHelper::resumeOwnUpload()
{
    // The server may ask again for an upload whose connection broke. Only an
    // upload of ours to this peer is sent, from its own source and its own
    // fragments; the header's paths are never read.
    const token_t token = m_read_header["token"].asUInt64();
    ResumeInfo stored;
    if (!m_transfer->getManager()->getResumeInfoFromToken(token, stored) || stored.command != C_PUSH ||
        stored.peer_id != m_transfer->getPeerId())
        return refuse(ProjectVardo::ERR_NO_PERM, L"this end sends only its own uploads");
    // An upload that gave up waits for the user as a paused one does, and
    // the other end hears so rather than waiting for it.
    if (stored.local_state == ResumeInfo::RI_PAUSED || TaskLifecycle::isGivenUp(stored)) {
        m_cached_info = ResumeInfo();
        m_cached_info.token = token;
        m_error_code = ProjectVardo::ERR_JOB_PAUSED;
        return -1;
    }
    if (stored.local_state == ResumeInfo::RI_ERROR || stored.local_state == ResumeInfo::RI_WAITING)
        m_transfer->lifecycle().asked(stored.resume_id, "the other end asked for it again");
    m_transfer->getController()->controlPeerWrite(m_transfer->getPeerId(), true, TRANSFER_USE_ACTIVE);
    return 0;
}

int TcpPassiveHelper::readFile()
{
    PSocketStream& stream = m_read_context.stream;
    if (!stream.HasMoreObjectToRead()) {
        PSocketStream::ErrorCode r =
            stream.Recv(transferStepSize(m_read_context.max_speed, stream.FileWindowBytes()));
        if (r == PSocketStream::ERR_WOULD_BLOCK)
            return stepResult(stream);
        if (r != PSocketStream::ERR_OK)
            return failPayload(L"stream recv failed", r);
    }
    m_read_file.clear();
    PSocketStream::ErrorCode r = stream.GetNextAvailibleReceivedObject(m_read_file);
    if (updatePeeked(r == PSocketStream::ERR_OK) < 0)
        return -1;
    if (r == PSocketStream::ERR_WOULD_BLOCK)
        return stepResult(stream);
    if (r != PSocketStream::ERR_OK)
        return failPayload(L"stream get next object failed", r);
    objectRead(false);
    if (processFile() < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): failed to processFile, m_read_file: %s\n",
               m_read_file.toLogString());
        return -1;
    }
    m_read_context.state = TRANSFER_HEADER;
    m_transfer->adjustBandwidth(BT_READ, BA_UNREG);
    return stepResult(stream);
}

int TcpPassiveHelper::failPayload(const wchar_t* what, int stream_error)
{
    const int result = failRead(what, m_read_context.stream, stream_error);
    // The user emptied the destination's folder: the receipt stops at the
    // block that found its file gone, as one that finds it gone at its
    // start does, rather than run on into a file nobody can reach.
    if (m_read_context.stream.GetLastFileError() == ENOENT)
        m_error_code = ProjectVardo::ERR_TEMP_LOST;
    return result;
}

int TcpPassiveHelper::updatePeeked(bool done)
{
    PObject& object = done ? m_read_file : m_read_context.stream.GetCurrentObject();
    const PObject& file = static_cast<const PObject&>(object)["file"];
    const PObject& data = file["data"];
    if (!data.isBinary())
        return 0;
    const PObject::binary_type& region = data.asBinary();
    if (region.path.empty()) {
        if (!done)
            return 0;  // the target is made when the payload's length arrives
        // The block the stream gets back in trade is the next receipt's.
        FinishedFileBatch::takeSpareBytes(m_received_bytes);
        if (m_read_context.stream.TakeReceivedBytes(m_received_bytes)) {
            // Its bytes have all moved, which frees its place for the next
            // download at once; but it holds them only once the finisher
            // has made its file: no record names a file or a range of it
            // before then, and its finish writes them.
            m_received_in_memory = true;
            const uint64_t begin = m_read_header["offset"].asUInt64();
            m_cached_info.progress = begin + region.length;
            m_cached_info.fragments.assign(1, FileFragment{begin, begin + region.length});
            m_transfer->lifecycle().progressed(m_cached_info.resume_id, m_cached_info.progress, TaskUpdate());
            return 0;
        }
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-passive-helper(%d): no path after recv %s\n",
               object.toLogString());
        m_error_code = ProjectVardo::ERR_SYS;
        return -1;
    }
    bool force = done;  // the last progress before completion is always published
    if (m_cached_info.temp_path.empty()) {
        m_cached_info.temp_path = region.path;
        QM_LOG(Logger::L_DEBUG, kComponent, L"[DEBUG] tcp-passive-helper(%d): forcely update temp path (%s) -> (%s) \n",
               std::string(), region.path);
        force = true;
    }
    const uint64_t begin = m_read_header["offset"].asUInt64();
    const uint64_t position =
        done ? region.offset : writtenUpTo(m_read_context.stream.GetWrittenBytes(), begin);
    updateResumeInfoProgress(m_read_context, position, begin, position, force);
    return 0;
}

int TcpPassiveHelper::preAbort()
{
    endShort(false);
    return 0;
}

void TcpPassiveHelper::endShort(bool connection_failed)
{
    if (m_read_context.state != TRANSFER_FILE || m_cached_info.resume_id == 0)
        return;
    m_read_context.state = TRANSFER_HEADER;
    PSocketStream& stream = m_read_context.stream;
    const uint64_t begin = m_read_header["offset"].asUInt64();
    uint64_t position = stream.GetTransferredBytes();
    const PObject& data = static_cast<const PObject&>(stream.GetCurrentObject())["file"]["data"];
    if (m_cached_info.temp_path.empty() && data.isBinary())
        m_cached_info.temp_path = data.asBinary().path;
    // Letting the object go writes the block being filled to the file.
    stream.ClearState();
    if (!m_cached_info.temp_path.empty() && position > begin) {
        // A block that could not be written is not held.
        position = std::min(position, fileSize(m_cached_info.temp_path));
        if (position > begin)
            updateResumeInfoProgress(m_read_context, position, begin, position, false);
    }
    publishProgress(m_read_context, true);
    m_transfer->adjustBandwidth(BT_READ, BA_UNREG);
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-passive-helper(%d): push of token %s ended short at %llu\n",
           log_secrets::tag(m_cached_info.token), static_cast<unsigned long long>(position));
    if (isClientSide())
        return;
    // A question that crossed this receipt waited for its end: answered
    // now, with what it got.
    uint64_t asked_mtime = 0;
    uint64_t asked_total = 0;
    if (m_transfer->getController()->takeHeldAnswer(m_transfer->getPeerId(), m_cached_info.token, asked_mtime,
                                                    asked_total)) {
        answerHeld(m_transfer->getController(), m_transfer->getPeerId(), m_cached_info.token, asked_mtime,
                   asked_total);
        return;
    }
    if (!connection_failed)
        return;
    // The client drives every task: tell it what is held here, so that its
    // next push starts at the first hole.
    std::vector<FileFragment> held;
    FragmentManager(m_cached_info.total, m_cached_info.fragments).getFragments(held);
    reportHeld(m_cached_info.token, held);
}

int TcpPassiveHelper::takeReceivedFile()
{
    const int fd = m_read_context.stream.TakeReceivedFile();
    if (fd < 0)
        return -1;
    const PObject& data = static_cast<const PObject&>(m_read_file)["file"]["data"];
    // Equal bytes are the same name: no ordering is needed here.
    if (data.isBinary() && std::strcmp(data.asBinary().path.c_str_utf8(), m_cached_info.temp_path.c_str_utf8()) == 0)
        return fd;
    ::close(fd);
    return -1;
}

int TcpPassiveHelper::processFile()
{
    const bool in_memory = m_received_in_memory;
    m_received_in_memory = false;
    if (m_cached_info.temp_path.empty() && !in_memory) {
        m_error_code = ProjectVardo::ERR_SYS;
        return -1;
    }
    const bool finished = FragmentManager::isFinished(m_cached_info.total, m_cached_info.fragments);
    if (!isClientSide()) {
        // Its word below (what is held, or the file's end) answers a
        // question that crossed it.
        uint64_t asked_mtime = 0;
        uint64_t asked_total = 0;
        m_transfer->getController()->takeHeldAnswer(m_transfer->getPeerId(), m_cached_info.token, asked_mtime,
                                                    asked_total);
    }
    const int received = takeReceivedFile();
    PObject report;
    report["token"] = static_cast<uint64_t>(m_cached_info.token);
    if (finished)
        handOverFinishedFile(received, in_memory, std::move(report));
    else
        reportPartialFile(received, in_memory, std::move(report));
    m_cached_info = ResumeInfo();
    return 0;
}

void TcpPassiveHelper::reportPartialFile(int received, bool in_memory, PObject report)
{
    if (received >= 0)
        ::close(received);
    std::vector<FileFragment> held;
    // Bytes kept in memory are held nowhere yet.
    if (!in_memory)
        FragmentManager(m_cached_info.total, m_cached_info.fragments).getFragments(held);
    m_received_bytes.clear();
    report["fragments"] = fragmentList(held);
    TransferController* controller = m_transfer->getController();
    const uint64_t peer_id = m_transfer->getPeerId();
    m_finished.add(std::string(), [controller, peer_id, report = std::move(report)]() mutable {
        controller->pushReport(peer_id, report);
    });
}

void TcpPassiveHelper::handOverFinishedFile(int received, bool in_memory, PObject report)
{
    VardoCoreManager* manager = m_transfer->getManager();
    TransferController* controller = m_transfer->getController();
    const uint64_t peer_id = m_transfer->getPeerId();
    const uint64_t resume_id = m_cached_info.resume_id;
    const token_t token = m_cached_info.token;
    // The file is synced and moved to its name with the others finished in
    // this wake-up. Its time is set by the batch, off this thread, just
    // before the sync (by name after the rename where the descriptor refuses
    // it); a failed time does not fail the task.
    const uint64_t mtime = m_cached_info.mtime;
    // The task's record is cleared by the caller: its names move into the
    // hand-over.
    std::string temp_name = m_cached_info.temp_path.c_str_utf8();
    std::string destination_name = m_cached_info.path_to.c_str_utf8();
    ustring temp = std::move(m_cached_info.temp_path);
    ustring destination = std::move(m_cached_info.path_to);
    // A file kept in memory was never published as held: its finish says so.
    const uint64_t held_in_memory = in_memory ? m_cached_info.total : 0;
    report["status"] = "done";
    // As good as done from here: a loss or reset of the peer before the
    // finish leaves it as it is, rather than asking for the file again.
    m_transfer->lifecycle().beingFinished(resume_id);
    auto announce = [manager, controller, peer_id, resume_id, in_memory, held_in_memory,
                     report = std::move(report)]() mutable {
        TaskUpdate extra;
        // The temporary name is gone with the rename: nothing to remove.
        extra.setTempPath(std::string());
        if (in_memory)
            extra.setProgress(held_in_memory).setFragments({FileFragment{0, held_in_memory}});
        TaskLifecycle(manager).finished(resume_id, "its file is in place", std::move(extra));
        controller->pushReport(peer_id, report);
    };
    auto failed = [manager, controller, peer_id, resume_id, token, temp = std::move(temp),
                   destination = std::move(destination)](int error, FinishedFileBatch::FailedStep step) {
        failReceipt(ReceiptEnd{manager, controller, peer_id, resume_id, token}, temp, destination, error, step);
    };
    if (in_memory)
        m_finished.addBytes(std::move(m_received_bytes), std::move(destination_name), std::move(announce),
                            std::move(failed), mtime);
    else
        m_finished.addFile(received, std::move(temp_name), std::move(destination_name), std::move(announce),
                           std::move(failed), mtime);
    m_finished_tokens.push_back(token);
}

void TcpPassiveHelper::handOverFinished()
{
    if (m_finished.empty())
        return;
    TransferController* controller = m_transfer->getController();
    const uint64_t peer_id = m_transfer->getPeerId();
    // Done tasks free their places: the sending connections may start more.
    m_finished.add(std::string(),
                   [controller, peer_id] { controller->controlPeerWrite(peer_id, true, TRANSFER_USE_ACTIVE); });
    std::vector<FileFinisher::FileKey> files;
    for (uint64_t token : m_finished_tokens)
        files.emplace_back(peer_id, token);
    m_finished_tokens.clear();
    if (FileFinisher* finisher = controller->getFileFinisher())
        finisher->hand(m_finished, files);
    else
        m_finished.flush();
}

void TcpPassiveHelper::announceFinished()
{
    handOverFinished();
    m_transfer->getController()->settleFinishedFiles();
}

int TcpPassiveHelper::checkQuotaSpace(const ustring&, uint64_t)
{
    return 0;
}
