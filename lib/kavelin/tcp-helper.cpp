/*
 * Base helper for a data connection's roles. It wraps the role view's read and write stream
 * contexts and exchanges header objects over them. readHeader receives an object into
 * m_read_header, then calls the role's skipObject, verifyToken and processHeader in that order.
 * writeHeader moves m_write_header into the stream and sends it in speed-limited steps. Each step
 * returns a negative value on failure (with m_error_code set), 0 for a finished unit and a
 * positive value for progress. It also sorts read failures into layer mismatches and plain stream
 * errors, tracks and publishes the progress of resumable file tasks, and holds one process-wide
 * path mapper behind a mutex.
 */
#include "kavelin/tcp-helper.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <mutex>
#include <utility>

#include "kavelin/engine-clock.h"
#include "kavelin/fragment-manager.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/token-info.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

const char* const kComponent = "default_component";

// Guards g_path_mapper, which every helper in the process shares: setServerPathMapper writes it
// and mapServerPath copies it under this lock.
std::mutex g_path_mapper_lock;
TcpHelper::PathMapper g_path_mapper;

// A step that moved no byte still reports progress, so that only a finished
// unit of work yields 0.
int progressOf(const PSocketStream& stream)
{
    size_t n = stream.GetLastTransferredBytes();
    if (n == 0)
        return 1;
    // Clamped so the int result stays positive. For example, 3221225472 bytes becomes 0x7FFFFFFF.
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

} // namespace

// The read side starts expecting a header, while the write side starts with nothing to send
// (TRANSFER_DONE) until a role queues a header.
TcpHelper::TcpHelper(TcpTransfer* transfer)
    : m_transfer(transfer->roleView()),
      m_type(TRANSFER_USE_UNKNOWN),
      m_read_context(m_transfer->readContext()),
      m_write_context(m_transfer->writeContext()),
      m_error_code(ProjectVardo::ERR_OK)
{
    setSocket(transfer->getSocket());
    m_read_context.state = TRANSFER_HEADER;
    m_write_context.state = TRANSFER_DONE;
}

TcpHelper::~TcpHelper()
{
}

// The base is never idle; roles decide when they are.
bool TcpHelper::isIdle()
{
    return false;
}

int TcpHelper::preAbort()
{
    return 0;
}

void TcpHelper::setSocket(cross::socket_t socket)
{
    m_read_context.stream.SetSocket(socket);
    m_write_context.stream.SetSocket(socket);
    // A plain connection's large files move in wide windows.
    m_read_context.stream.SetWideFileWindows(true);
    m_write_context.stream.SetWideFileWindows(true);
}

// The limit applies to the direction this role's data flows: writes for TRANSFER_USE_ACTIVE, reads
// for any other use.
void TcpHelper::setSpeed(uint64_t kib_per_second)
{
    if (m_type == TRANSFER_USE_ACTIVE)
        m_write_context.max_speed = kib_per_second;
    else
        m_read_context.max_speed = kib_per_second;
}

// True on the client side while no object's end has yet been recorded by objectRead. failRead uses
// it to read the first unreadable bytes as evidence about the layers.
bool TcpHelper::readsFirstObjectAfterHandshake() const
{
    return m_transfer->getTransferSide() == TRANSFER_SIDE_CLIENT && m_object_read_end == 0;
}

// Always returns -1, so callers can return its result directly.
int TcpHelper::layerChangedOnTheWay(const char* layer, const char* seen)
{
    QM_LOG(Logger::L_ERR, kComponent,
           L"[ERROR] tcp-helper(%d): the other end's first bytes after the handshake are %s (TLS %s, LZ4 %s agreed): "
           L"the %s layer was changed on the way\n",
           seen, m_transfer->isEncrypted() ? "on" : "off", m_transfer->isCompressed() ? "on" : "off", layer);
    m_error_code = ProjectVardo::ERR_HANDSHAKE_CHANGED;
    return -1;
}

int TcpHelper::failRead(const wchar_t* what, const PSocketStream& stream, int stream_error)
{
    // A socket that failed or ended says nothing of the layers; bytes that
    // came and make no sense in the agreed ones do. An object this end
    // refused for its size or depth was read in the agreed layers.
    if (stream.LastObjectOverLimit()) {
        QM_LOG(Logger::L_ERR, kComponent,
               L"[ERROR] tcp-helper(%d): %s: the other end's object is over this end's limits (%d)\n", what,
               stream_error);
        m_error_code = ProjectVardo::ERR_SYS;
        return -1;
    }
    // Only a decoding failure (not ERR_IO or ERR_WOULD_BLOCK), with no file error, on the client's
    // first object after the handshake counts as layer evidence. Every other failure goes to
    // failStream.
    if (stream_error != PSocketStream::ERR_IO && stream_error != PSocketStream::ERR_WOULD_BLOCK &&
        stream.GetLastFileError() == 0 && readsFirstObjectAfterHandshake()) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): %s (%d)\n", what, stream_error);
        // An LZ4 frame begins with 0x04, a TLS record with 0x14 to 0x17.
        const int tag = stream.LastUnknownTag();
        const bool tls_record = tag >= 0x14 && tag <= 0x17;
        // Without LZ4 the tag is the raw first byte: 0x16 blames TLS, 0x04 blames LZ4, and 0x41
        // blames "LZ4 or TLS".
        if (!m_transfer->isCompressed()) {
            if (tls_record)
                return layerChangedOnTheWay("TLS", "a TLS record");
            if (tag == 0x04)
                return layerChangedOnTheWay("LZ4", "an LZ4 frame");
            return layerChangedOnTheWay("LZ4 or TLS", "no object of this protocol");
        }
        // Past the LZ4 decoder, a good frame carried what was read.
        if (stream.DecompressorRefused())
            return layerChangedOnTheWay("LZ4", "no LZ4 frame");
        // With LZ4 on and the frame accepted, the tag is judged inside the frame. For example, tag
        // 0x17 gives "an LZ4 frame carrying a TLS record (first byte 0x17)" and blames TLS.
        const char* carried =
            tls_record ? "a TLS record" : tag == 0x04 ? "an LZ4 frame" : "no object of this protocol";
        char seen[96];
        if (tag >= 0)
            std::snprintf(seen, sizeof seen, "an LZ4 frame carrying %s (first byte 0x%02x)", carried, tag);
        else
            std::snprintf(seen, sizeof seen, "an LZ4 frame carrying %s", carried);
        return layerChangedOnTheWay(tls_record ? "TLS" : "LZ4 or TLS", seen);
    }
    return failStream(what, stream, stream_error);
}

// Maps the stream's code to an error code, and lets a file errno replace it when there is one. It
// always returns -1.
int TcpHelper::failStream(const wchar_t* what, const PSocketStream& stream, int stream_error)
{
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): %s (%d)\n", what, stream_error);
    int32_t code = ProjectVardo::convertFromSocketStreamError(stream_error);
    // A failure of the payload file says more by its errno (a refused
    // folder, a read-only volume) than the stream's code does.
    if (stream.GetLastFileError() != 0)
        code = ProjectVardo::convertFromLocalError(stream.GetLastFileError(), code);
    m_error_code = static_cast<ProjectVardo::ErrorCode>(code);
    return -1;
}

// Receives only when no whole object is already buffered, so objects that arrived together are
// taken one per call without another receive.
int TcpHelper::readHeader()
{
    PSocketStream& stream = m_read_context.stream;
    if (!stream.HasMoreObjectToRead()) {
        PSocketStream::ErrorCode r = stream.Recv(transferStepSize(m_read_context.max_speed));
        if (r == PSocketStream::ERR_WOULD_BLOCK)
            return progressOf(stream);
        if (r != PSocketStream::ERR_OK)
            return failRead(L"stream recv failed", stream, r);
    }
    // The last header is not cleared: a header of the same keys (every
    // request or report of a connection) is read into its members.
    PSocketStream::ErrorCode r = stream.GetNextAvailibleReceivedObject(m_read_header);
    if (r == PSocketStream::ERR_WOULD_BLOCK)
        return progressOf(stream);
    if (r != PSocketStream::ERR_OK)
        return failRead(L"stream get next object failed", stream, r);
    // Recorded before skipObject and verifyToken, so even a skipped or refused object ends the
    // "first object" window that failRead checks.
    objectRead(true);
    if (skipObject())
        return 0;
    if (verifyToken() < 0) {
        if (m_refused_an_ended_task)
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-helper(%d): verifyToken failed\n");
        else
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): verifyToken failed\n");
        return -1;
    }
    int processed = processHeader();
    if (processed < 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): process header failed\n");
        return processed;
    }
    // processHeader's positive results are dropped; a handled header always returns 0 as a
    // finished unit.
    return 0;
}

// The first call for a header moves it into the stream, and later calls keep sending the same
// header. A C_PUSH command leads on to TRANSFER_FILE once the header is out; any other command
// leads to TRANSFER_DONE.
int TcpHelper::writeHeader()
{
    PSocketStream& stream = m_write_context.stream;
    if (!stream.IsTransferring()) {
        // The header is built again for every task: the stream takes it
        // rather than a copy.
        const PObject& header = m_write_header;  // read without adding a member
        m_header_then_file = header["command"].asUInt64() == C_PUSH;
        stream.SetSend(std::move(m_write_header));
        m_write_header.clear();
    }
    PSocketStream::ErrorCode r = stream.Send(transferStepSize(m_write_context.max_speed));
    if (r == PSocketStream::ERR_WOULD_BLOCK)
        return progressOf(stream);
    if (r != PSocketStream::ERR_OK)
        return failStream(L"stream send failed", stream, r);
    // Reached only when Send returns ERR_OK, which this code takes as the header fully sent.
    m_write_context.state = m_header_then_file ? TRANSFER_FILE : TRANSFER_DONE;
    return progressOf(stream);
}

int TcpHelper::handleRead()
{
    if (m_read_context.state == TRANSFER_HEADER)
        return readHeader();
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): Cannot handle read state %d in TcpHelper\n",
           static_cast<int>(m_read_context.state));
    return -1;
}

// TRANSFER_DONE drops write interest and returns 0. Other states, such as TRANSFER_FILE, are not
// handled in the base, which fails with -1.
int TcpHelper::handleWrite()
{
    if (m_write_context.state == TRANSFER_HEADER)
        return writeHeader();
    if (m_write_context.state == TRANSFER_DONE) {
        m_transfer->controlWrite(false, 0);
        return 0;
    }
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): Cannot handle buffer state %d in TcpHelper\n",
           static_cast<int>(m_write_context.state));
    return -1;
}

// Resets m_refused_an_ended_task on each call, so readHeader's log level reflects only this
// header. An unknown token sets ERR_INVALID_TOKEN and is kept in m_cached_info; a collision or an
// aborted task gets its own code.
int TcpHelper::verifyToken()
{
    const token_t token = m_read_header["token"].asUInt64();
    TokenInfo info;
    m_refused_an_ended_task = false;
    if (!m_transfer->getManager()->getTokenInfoFromToken(token, info)) {
        // A task of this end that ended lately is asked about again when its
        // last word was lost on the way; it is refused all the same.
        m_refused_an_ended_task = m_transfer->getManager()->tokenEndedHere(token);
        if (m_refused_an_ended_task)
            QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-helper(%d): a request for a task ended here\n");
        else
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] tcp-helper(%d): Cannot find token %s in vcm\n",
                   log_secrets::tag(token));
        m_cached_info.token = token;
        m_error_code = ProjectVardo::ERR_INVALID_TOKEN;
        return -1;
    }
    if (info.is_collision) {
        m_error_code = ProjectVardo::ERR_TOKEN_COLLISION;
        return -1;
    }
    if (info.is_aborted) {
        QM_LOG(Logger::L_INFO, kComponent, L"[INFO] tcp-helper(%d): Get aborted token %s\n",
               log_secrets::tag(token));
        m_error_code = ProjectVardo::ERR_TOKEN_ABORTED;
        return -1;
    }
    return 0;
}

// Merges the new range into the last fragment when they overlap or touch, and otherwise appends
// it. For example, last 0..100 and new 100..150 give 150 <= 100+50, so they merge into 0..150. A
// following 200..250 gives 250 > 150+50, so it is appended. A range with end below begin is
// ignored.
void TcpHelper::updateResumeInfoProgress(SocketStreamContext& context, uint64_t progress,
                                         uint64_t begin, uint64_t end, bool force)
{
    if (end < begin)
        return;
    std::vector<FileFragment>& fragments = m_cached_info.fragments;
    if (!fragments.empty()) {
        FileFragment& last = fragments.back();
        const uint64_t low = std::min(last.begin, begin);
        const uint64_t high = std::max(last.end, end);
        if (high - low <= (last.end - last.begin) + (end - begin)) {
            last.begin = low;
            last.end = high;
        } else {
            fragments.push_back({begin, end});
        }
    } else {
        fragments.push_back({begin, end});
    }
    // A push may start before what is held (the sender began it before
    // this end's word on its holdings reached it): those bytes come again,
    // but the task holds them all along.
    uint64_t held = fragments.size() == 1 ? fragments[0].end - fragments[0].begin
                                          : FragmentManager(m_cached_info.total, fragments).getProgress();
    // Held bytes are capped at a known total, and progress never drops below what the caller
    // reported.
    if (m_cached_info.total != 0)
        held = std::min(held, m_cached_info.total);
    m_cached_info.progress = std::max(progress, held);
    publishProgress(context, force);
}

time_t TcpHelper::progressSecond() const
{
    return static_cast<time_t>(m_transfer->clock().wallMs() / 1000);
}

// Publishes at most once per wall second per context unless force is set. A second call in the
// same second is skipped.
void TcpHelper::publishProgress(SocketStreamContext& context, bool force)
{
    const std::vector<FileFragment>& fragments = m_cached_info.fragments;
    const time_t now = progressSecond();
    if (!force && context.last_update_time == now)
        return;
    TaskUpdate update;
    update.setTempPath(m_cached_info.temp_path.c_str_utf8());
    update.setFragments(fragments);
    m_transfer->lifecycle().progressed(m_cached_info.resume_id, m_cached_info.progress, std::move(update));
    context.last_update_time = now;
}

void TcpHelper::setServerPathMapper(PathMapper mapper)
{
    std::lock_guard<std::mutex> guard(g_path_mapper_lock);
    g_path_mapper = std::move(mapper);
}

// With no mapper the wire path is used unchanged. A descriptor is asked for only when reading, and
// a failed mapping that still opened one has it closed, so the caller never gets a descriptor
// along with false. The mapper runs on a copy, outside the lock.
bool TcpHelper::mapServerPath(const std::string& wire_path, bool writing, ustring& local_path, int* opened)
{
    if (opened)
        *opened = -1;
    PathMapper mapper;
    {
        std::lock_guard<std::mutex> guard(g_path_mapper_lock);
        mapper = g_path_mapper;
    }
    if (!mapper) {
        local_path = wire_path;
        return true;
    }
    const bool mapped = mapper(wire_path, writing, local_path, writing ? nullptr : opened);
    if (!mapped && opened && *opened >= 0) {
        ::close(*opened);
        *opened = -1;
    }
    return mapped;
}

// moved is a running total for the current region, and only growth beyond what was already counted
// is added. With 100 counted, moved 250 adds 150, and a later 200 adds nothing.
void TcpHelper::countFileRegion(uint64_t moved)
{
    if (moved <= m_region_counted)
        return;
    m_file_bytes_moved += moved - m_region_counted;
    m_region_counted = moved;
}

// An object's end is the total received minus the bytes still buffered. For example, 1000 received
// and 200 buffered give 800; with a previous end of 500, a header adds 300 to the header bytes.
// Header bytes are counted only while no decompressor exists, and the recorded end never moves
// back.
void TcpHelper::objectRead(bool header)
{
    const PSocketStream& stream = m_read_context.stream;
    const uint64_t received = stream.GetTotalReceivedBytes();
    const uint64_t buffered = stream.GetBufferedBytes();
    const uint64_t end = received > buffered ? received - buffered : 0;
    if (header && end > m_object_read_end && m_transfer->decompressor() == nullptr)
        m_header_bytes_read += end - m_object_read_end;
    m_object_read_end = std::max(m_object_read_end, end);
}
