#include "kavelin/tcp-active-helper.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "encoded_map.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/source-change.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-role-view.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

const char* const kComponent = "default_component";

} // namespace

TcpActiveHelper::TcpActiveHelper(TcpTransfer* transfer) : TcpHelper(transfer)
{
    m_type = TRANSFER_USE_ACTIVE;
}

TcpActiveHelper::~TcpActiveHelper()
{
    closeSource();
}

int TcpActiveHelper::processHeader()
{
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-active-helper(%d): TcpActiveHelper should not process header!\n");
    m_error_code = ProjectVardo::ERR_SYS;
    return -1;
}

TcpActiveHelper::Region TcpActiveHelper::regionToSend(const ResumeInfo& info)
{
    // The fragments are what the receiver said it holds. An upload whose
    // last push broke (however long it then waited, cut off or not) or was
    // cut before the receiver said anything (its progress ran past what the
    // receiver confirmed), or a record with no hole while the receiver never
    // said "done", asks first: a push of no bytes at the end of the file,
    // which the receiver answers with what it holds (or finishes the file).
    // Never start again from 0 while the receiver may hold a prefix.
    FragmentManager fragments(info.total, info.fragments);
    std::vector<FileFragment> holes;
    fragments.getHoles(holes);
    const bool unconfirmed = TaskLifecycle::pushAwaitsReceiversWord(info) ||
                             (info.command == C_PUSH && info.progress > fragments.getProgress());
    const bool ask = holes.empty() || unconfirmed;
    // The first hole never starts past the file, but the length below must
    // not wrap even if it did.
    const uint64_t offset = ask ? info.total : std::min(holes.front().begin, info.total);
    return Region{offset, info.total - offset};
}

void TcpActiveHelper::makeWriteObjects(const ResumeInfo& info)
{
    const Region region = regionToSend(info);
    const uint64_t offset = region.offset;
    const uint64_t length = region.length;
    m_write_offset = offset;
    m_write_length = length;

    m_write_header.clear();
    m_header_encoded = false;
    m_pulls_encoded = false;
    if (info.command == C_PULL && encodeHeader(m_pull_bytes, false, info, offset, length)) {
        m_pulls_encoded = true;
        return;
    }
    if (info.command == C_PUSH && length <= kGatheredPushBytes && encodeSmallPushHeader(info, offset, length)) {
        // The file object's maps are written with the header: the region
        // alone goes through the stream's steps.
        m_write_file.clear();
        m_write_file = fileRegion(info, offset, length);
        return;
    }
    m_write_header["token"] = static_cast<uint64_t>(info.token);
    m_write_header["command"] = static_cast<uint32_t>(info.command);
    m_write_header["mtime"] = static_cast<uint64_t>(info.mtime);
    m_write_header["length"] = static_cast<uint64_t>(length);
    m_write_header["offset"] = static_cast<uint64_t>(offset);
    m_write_header["ea_size"] = static_cast<uint32_t>(0);
    m_write_header["path"] = std::string(info.path_to.c_str_utf8());
    m_write_header["from_path"] = std::string(info.path_from.c_str_utf8());

    // A download's request is its header alone: no file object to build.
    if (info.command != C_PUSH)
        return;
    m_write_file.clear();
    m_write_file["file"]["data"] = fileRegion(info, offset, length);
}

PObject::binary_type TcpActiveHelper::fileRegion(const ResumeInfo& info, uint64_t offset, uint64_t length)
{
    PObject::binary_type region;
    region.offset = offset;
    region.length = length;
    region.path = info.path_from;
    return region;
}

bool TcpActiveHelper::encodeHeader(std::string& out, bool append, const ResumeInfo& info, uint64_t offset,
                                   uint64_t length)
{
    const size_t before = append ? out.size() : 0;
    // The members of the header map above, in its key order.
    EncodedMap header(out, append);
    header.number("command", static_cast<uint32_t>(info.command));
    header.number("ea_size", 0);
    const char* from = info.path_from.c_str_utf8();
    const char* to = info.path_to.c_str_utf8();
    // A path too long for the wire goes the map's way, which refuses it;
    // the headers written before it stay whole.
    if (!header.text("from_path", from, std::strlen(from))) {
        out.resize(before);
        return false;
    }
    header.number("length", length);
    header.number("mtime", info.mtime);
    header.number("offset", offset);
    if (!header.text("path", to, std::strlen(to))) {
        out.resize(before);
        return false;
    }
    header.number("token", info.token);
    header.end();
    return true;
}

bool TcpActiveHelper::encodeSmallPushHeader(const ResumeInfo& info, uint64_t offset, uint64_t length)
{
    if (!encodeHeader(m_header_bytes, false, info, offset, length))
        return false;
    m_header_size = m_header_bytes.size();
    // Then the file object up to its region: {"file": {"data": ...
    EncodedMap file(m_header_bytes, true);
    file.openMap("file");
    file.keyOnly("data");
    m_header_encoded = true;
    return true;
}

int TcpActiveHelper::handleWrite()
{
    if (m_write_context.state == TRANSFER_DONE) {
        ResumeInfo& next = m_spare_info;
        if (takeNextTask(next)) {
            // What the receiver confirmed, read before the record moves.
            m_push_shown = std::min(FragmentManager(next.total, next.fragments).getProgress(), next.total);
            // The last task's record is the spare now: the next copy goes
            // into its room.
            std::swap(m_cached_info, next);
            m_acked_watch = false;
            makeWriteObjects(m_cached_info);
            m_processed_tokens.push_back(m_cached_info.token);
            m_write_context.state = TRANSFER_HEADER;
            m_pulls_in_header.clear();
            if (m_pulls_encoded)
                gatherPulls();
        } else {
            m_transfer->controlWrite(false, 0);
            return 0;
        }
    }
    m_transfer->adjustBandwidth(BT_WRITE, m_write_context.state == TRANSFER_FILE ? BA_REG : BA_UNREG);
    switch (m_write_context.state) {
    case TRANSFER_HEADER: {
        if (m_cached_info.command == C_PUSH && m_write_length <= kGatheredPushBytes) {
            // A small upload's header goes out with its file, in one step,
            // paced as the file's bytes are.
            m_write_context.state = TRANSFER_FILE;
            m_transfer->adjustBandwidth(BT_WRITE, BA_REG);
            m_header_with_file = true;
            return writeFile();
        }
        PSocketStream& stream = m_write_context.stream;
        if (m_pulls_encoded && !stream.IsTransferring()) {
            m_header_then_file = false;
            m_pulls_encoded = false;
            if (!stream.SetSendEncoded(m_pull_bytes))
                return failStream(L"stream send failed", stream, PSocketStream::ERR_SYS);
        }
        int result = writeHeader();
        // A batch of requests may wrap in the stream's ring: its rest goes
        // at once while the socket takes it, not on another wake-up.
        for (int step = 1; step < kMaxHeaderSteps && m_write_context.state == TRANSFER_HEADER && result > 1; ++step)
            result = writeHeader();
        if (m_write_context.state == TRANSFER_DONE && m_cached_info.command == C_PULL)
            markHandedOver();
        return result;
    }
    case TRANSFER_FILE:
        return writeFile();
    default:
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-active-helper(%d): unexpected state = %d\n",
               static_cast<int>(m_write_context.state));
        return 0;
    }
}

void TcpActiveHelper::gatherPulls()
{
    // Requests for files are headers only: the ones waiting now go out in
    // one send, the same bytes as one by one, instead of a send (and a
    // segment for the peer to take in) each. They are written straight in
    // their wire form after the first one's, a few KiB at most.
    m_pulls_in_header.push_back(m_cached_info.resume_id);
    ResumeInfo& next = m_spare_info;
    while (m_pulls_in_header.size() < kMaxPullsPerSend && m_pull_bytes.size() < kPullBytesPerSend &&
           takeNextTask(next)) {
        m_processed_tokens.push_back(next.token);
        if (next.command != C_PULL) {
            // Started already (an upload's file is open): it is the next
            // unit, sent once these requests are out.
            m_taken_ahead = std::move(next);
            m_has_taken_ahead = true;
            break;
        }
        const Region region = regionToSend(next);
        if (!encodeHeader(m_pull_bytes, true, next, region.offset, region.length)) {
            // A path too long for the wire: the requests before it go, and
            // it is the next unit, alone, refused on its own.
            m_taken_ahead = std::move(next);
            m_has_taken_ahead = true;
            break;
        }
        m_pulls_in_header.push_back(next.resume_id);
    }
}

bool TcpActiveHelper::takeNextTask(ResumeInfo& next)
{
    if (m_has_taken_ahead) {
        // Its source, if any, is open already: nothing is closed here.
        next = std::move(m_taken_ahead);
        m_taken_ahead = ResumeInfo();
        m_has_taken_ahead = false;
        return true;
    }
    if (!m_transfer->isActivated())
        return false;
    VardoCoreManager* manager = m_transfer->getManager();
    closeSource();
    while (manager->getNextWaitingInfo(m_transfer->getTransferSeed(), m_transfer->getConcurrent(), next)) {
        if (next.command != C_PUSH || openSource(next))
            return true;
        failGoneSource(next);
    }
    // No task of the peer waits: a file still held for one is for a task
    // sent, refused or given up by now.
    m_transfer->getController()->heldSources().dropPeer(m_transfer->getPeerId());
    return false;
}

void TcpActiveHelper::failGoneSource(const ResumeInfo& upload)
{
    // A file gone while its upload waited fails that upload alone, before
    // its header: the connection stays in step for the next one.
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-active-helper(%d): upload %llu: %s is gone\n",
           static_cast<unsigned long long>(upload.resume_id), upload.path_from);
    VardoCoreManager* manager = m_transfer->getManager();
    TaskLifecycle(manager).failed(upload.resume_id, ProjectVardo::ERR_NO_SUCH_FILE, "its file is gone");
    // A token taken for this attempt never left: it goes back to the window,
    // which would otherwise run ahead of the other end's for good.
    if (manager->returnUnsentToken(m_transfer->getTransferSeed(), upload.resume_id, upload.token))
        return;
    // A token of an earlier push: the other end may hold part of the file
    // under it, which nothing will finish now.
    PObject report;
    report["error_code"] = static_cast<uint32_t>(ProjectVardo::ERR_NO_SUCH_FILE);
    report["token"] = static_cast<uint64_t>(upload.token);
    m_transfer->getController()->pushReport(m_transfer->getPeerId(), report);
}

bool TcpActiveHelper::openSource(const ResumeInfo& info)
{
    closeSource();
    // The file its request's path check opened, with its status then: the
    // send checks the version it reads against that status as against one
    // taken now.
    int fd = m_transfer->getController()->heldSources().take(m_transfer->getPeerId(), info.token, m_source_stat);
    if (fd >= 0 && (!S_ISREG(m_source_stat.st_mode) || !SourceChange::isVersion(m_source_stat, info))) {
        // Not the version its header promises: looked up again by path.
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0) {
        adoptSource(fd);
        return true;
    }
    // Neither through a link (a link is not sent) nor waiting on a pipe.
    fd = ::open(info.path_from.c_str_utf8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        // A link or a file this end may not open: looked at by name, and
        // the send tells what it is.
        struct stat st;
        return ::stat(info.path_from.c_str_utf8(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (::fstat(fd, &m_source_stat) != 0 || !S_ISREG(m_source_stat.st_mode)) {
        ::close(fd);
        return false;
    }
    adoptSource(fd);
    return true;
}

void TcpActiveHelper::adoptSource(int fd)
{
    // A large file is read ahead; a small one is read at once.
    if (static_cast<uint64_t>(m_source_stat.st_size) > kGatheredPushBytes)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_source_fd = fd;
}

void TcpActiveHelper::closeSource()
{
    if (m_source_fd >= 0)
        ::close(m_source_fd);
    m_source_fd = -1;
}

int TcpActiveHelper::writeFile()
{
    PSocketStream& stream = m_write_context.stream;
    const bool starts = !stream.IsTransferring();
    if (starts) {
        if (m_header_with_file && m_header_encoded) {
            static const std::string kFileObjectEnds = EncodedMap::ends(2);
            if (!stream.SetSendEncodedAround(m_header_bytes, std::move(m_write_file), kFileObjectEnds))
                return failStream(L"stream send failed", stream, PSocketStream::ERR_SYS);
            m_write_file.clear();
            m_header_with_file = false;
        } else if (m_header_with_file) {
            PObject batch;
            PObject::array_type& pieces = batch["array"].asArray();
            // Both are built again for the next task: the stream takes them.
            pieces.reserve(2);
            pieces.push_back(std::move(m_write_header));
            pieces.push_back(std::move(m_write_file));
            stream.SetBatchSend(std::move(batch));
            m_write_header.clear();
            m_write_file.clear();
            m_header_with_file = false;
        } else {
            stream.SetSend(std::move(m_write_file));
            m_write_file.clear();
        }
        beginFileRegion();
        // Only the version the header announced may follow it.
        stream.ExpectSendFile(m_cached_info.total, m_cached_info.mtime);
        if (m_source_fd >= 0) {
            stream.OfferSendFile(m_cached_info.path_from, m_source_fd, m_source_stat);
            m_source_fd = -1;
        }
    }
    const uint64_t begin = m_write_offset;
    size_t step = transferStepSize(m_write_context.max_speed, stream.FileWindowBytes());
    // Under the peer's limit a step moves a second of it at most: a whole
    // window at a low limit would leave the link silent for longer than
    // either end's stall limit between steps, and each step would be taken
    // for a lost connection.
    TransferController* controller = m_transfer->getController();
    const uint64_t limit_kBps = controller ? controller->getOutputLimitKBps(m_transfer->getPeerId()) : 0;
    if (limit_kBps != 0)
        step = std::min(step, transferStepSize(limit_kBps));
    PSocketStream::ErrorCode r = stream.Send(step);
    if (r == PSocketStream::ERR_OK) {
        // The connection leaves the rate's share once this step's bytes are
        // counted (TcpTransfer::handleWrite).
        m_write_context.state = TRANSFER_DONE;
        countFileRegion(m_write_length);
        // A push of no bytes only asks the receiver what it holds: nothing
        // it carried may show as progress.
        const bool asks = m_write_length == 0;
        // A push that began in this step and ended in it may have all its
        // bytes still in the socket: counted as unsent, as the kernel could
        // say, without asking it once per small file.
        publishSent(asks ? m_push_shown : m_cached_info.total, true, true, starts || asks);
        m_acked_watch = !asks && m_cached_info.progress < m_cached_info.total;
    } else {
        const uint64_t position = stream.GetTransferredBytes();
        if (position >= begin)
            countFileRegion(std::min(position - begin, m_write_length));
        if (position >= begin && m_write_length > 0)
            publishSent(position, false, false, false);
        if (r != PSocketStream::ERR_WOULD_BLOCK)
            return failStream(L"stream send failed", stream, r);
    }
    size_t n = stream.GetLastTransferredBytes();
    if (n == 0)
        return 1;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

void TcpActiveHelper::markHandedOver()
{
    // The requests are on their way: the next tasks need not wait for the files.
    m_transfer->lifecycle().handedOver(m_pulls_in_header);
    m_pulls_in_header.clear();
}

void TcpActiveHelper::publishSent(uint64_t position, bool force, bool all_sent, bool sent_in_one_step)
{
    const time_t now = progressSecond();
    if (!force && m_write_context.last_update_time == now)
        return;
    // Bytes handed to the socket are not bytes the receiver holds: only the
    // progress shown moves; the fragments wait for the receiver's report.
    // What the local stack has not yet seen acknowledged is not counted,
    // and only the receiver's word makes the file whole: a push whose last
    // bytes are on their way never shows all of it.
    const uint64_t total = m_cached_info.total;
    uint64_t queued = m_write_length;
    if (!sent_in_one_step) {
        int unacked = 0;
        if (ioctl(m_transfer->getSocket(), SIOCOUTQ, &unacked) != 0 || unacked < 0)
            unacked = 0;
        queued = static_cast<uint64_t>(unacked);
    }
    uint64_t shown = position > queued ? position - queued : 0;
    if (total > 0 && shown >= total)
        shown = total - 1;
    // Never below what the receiver confirmed, never backwards in a push.
    shown = std::max(shown, m_push_shown);
    m_push_shown = shown;
    m_cached_info.progress = shown;
    TaskUpdate update;
    // Every byte is in the link: the next file may follow at once, while
    // this one still shows only what the receiver is known to hold.
    if (all_sent)
        update.setHandedOver(true);
    m_transfer->lifecycle().progressed(m_cached_info.resume_id, shown, std::move(update));
    m_write_context.last_update_time = now;
}

bool TcpActiveHelper::isTokenRunning(token_t token)
{
    // Called on every pass of the connection: the task is looked at where
    // it is stored, not copied.
    bool running = false;
    m_transfer->getManager()->lookAtTaskOfToken(
        token, [&](const ResumeInfo& info) { running = info.local_state == ResumeInfo::RI_RUNNING; });
    return running && !m_transfer->getController()->taskIsStillRunning(m_transfer->getPeerId(), token);
}

bool TcpActiveHelper::isTokenRunning(token_t token, ResumeInfo& info)
{
    if (!m_transfer->getManager()->getResumeInfoFromToken(token, info))
        return false;
    if (info.local_state != ResumeInfo::RI_RUNNING)
        return false;
    return !m_transfer->getController()->taskIsStillRunning(m_transfer->getPeerId(), token);
}

bool TcpActiveHelper::isIdle()
{
    if (m_acked_watch && m_write_context.state == TRANSFER_DONE) {
        // Only while the task still waits on this push: once it lost its
        // connection (asked again, its progress back to the receiver's word)
        // another push speaks for it.
        bool waits = false;
        m_transfer->getManager()->lookAtTaskOfToken(m_cached_info.token, [&](const ResumeInfo& info) {
            waits = info.local_state == ResumeInfo::RI_RUNNING && info.error != ProjectVardo::ERR_IO &&
                    info.progress >= m_push_shown;
        });
        m_acked_watch = waits;
        if (m_acked_watch) {
            publishSent(m_cached_info.total, false, false, false);
            m_acked_watch = m_cached_info.progress < m_cached_info.total;
        }
    }
    while (!m_processed_tokens.empty()) {
        const token_t token = m_processed_tokens.front();
        if (isTokenRunning(token))
            return false;
        if (token == m_cached_info.token)
            break;
        m_processed_tokens.pop_front();
    }
    // A task taken ahead is started and waits for this connection.
    return m_write_context.state == TRANSFER_DONE && !m_has_taken_ahead;
}

int TcpActiveHelper::preAbort()
{
    // On the server side the client resumes every task: it pulls a download
    // again from what it holds, and asks before it pushes an upload again.
    if (m_transfer->getTransferSide() == TRANSFER_SIDE_SERVER)
        return 0;
    for (token_t token : m_processed_tokens) {
        ResumeInfo info;
        if (!isTokenRunning(token, info))
            continue;
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-active-helper(%d): token %s is not yet done and need to retry\n",
               log_secrets::tag(token));
        // What of a pushed file reached the receiver is unknown: the next
        // push asks it first.
        if (info.command == C_PUSH)
            info.error = ProjectVardo::ERR_IO;
        m_transfer->lifecycle().replacedRecord(info, TaskLifecycle::ASKED, "its connection ended first");
    }
    return 0;
}
