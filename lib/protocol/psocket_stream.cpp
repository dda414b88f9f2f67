// PSocketStream: construction, the driving operations and the encoder.
#include "psocket_stream.h"
#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstring>

#include <openssl/ssl.h>

#include "file-op.h"
#include "file_mapping_buffer.h"
#include "memory_buffer.h"
#include "psocket_stream_log.h"
#include "wire_format.h"

namespace {

// Room for several small files with their headers: a receiver takes them in
// one read (the payloads are copied on into their windows) instead of a
// read for each header and another for each payload, and a batch of
// requests leaves in one send.
const size_t kProtocolBufferSize = 16 * 1024;

using namespace wire_format;

size_t integerLength(uint64_t value)
{
    size_t n = 1;
    while (n < kMaxIntegerWidth && (value >> (8 * n)) != 0)
        ++n;
    return n;
}

} // namespace

PSocketStream::PSocketStream()
    : protocol_buffer(new MemoryBuffer(kProtocolBufferSize)), binary_buffer(nullptr),
      current_buffer(nullptr), expected_size(1), last_transfer_bytes(0),
      socket(cross::INVALID_SOCKET_VALUE), has_more_object_to_read(false), m_cbuffer(new CBuffer()),
      m_drop_left(0), m_recv_bytes(0), m_recv_values(0)
{
    m_cbuffer->inbuf = new char[SocketBuffer::kCompressedInbufSize];
    m_cbuffer->outbuf = nullptr;
    m_cbuffer->outbuf_len = 0;
    m_cbuffer->outbuf_consumed = 0;
    m_cbuffer->gathered = new char[SocketBuffer::kGatherCapacity];
    m_cbuffer->gathered_len = 0;
    m_cbuffer->gathered_sent = 0;
    protocol_buffer->cbuffer = m_cbuffer;
    current_buffer = protocol_buffer;
}

PSocketStream::~PSocketStream()
{
    DropOfferedFile();
    DeleteWindow();
    CloseReceivedFile();
    delete protocol_buffer;
    delete[] m_cbuffer->inbuf;
    delete[] m_cbuffer->gathered;
    delete m_cbuffer;
}

void PSocketStream::SetSocket(cross::socket_t& s)
{
    // Bytes gathered for another socket mean nothing on this one.
    if (s != socket)
        m_cbuffer->gathered_len = m_cbuffer->gathered_sent = 0;
    socket = s;
}

void PSocketStream::SetSsl(SSL* ssl)
{
    if (ssl)
        SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    current_buffer->ssl = ssl;
    protocol_buffer->ssl = ssl;
}

void PSocketStream::SetCompressor(LZ4Compressor* compressor)
{
    current_buffer->compressor = compressor;
    protocol_buffer->compressor = compressor;
}

void PSocketStream::SetDecompressor(LZ4Decompressor* decompressor)
{
    current_buffer->decompressor = decompressor;
    protocol_buffer->decompressor = decompressor;
}

void PSocketStream::DeleteWindow()
{
    if (current_buffer == binary_buffer)
        current_buffer = protocol_buffer;
    delete binary_buffer; // finalizes
    binary_buffer = nullptr;
}

void PSocketStream::CloseReceivedFile()
{
    if (m_received_file != cross::INVALID_FILE_VALUE)
        cross::close(m_received_file);
    m_received_file = cross::INVALID_FILE_VALUE;
}

cross::file_type PSocketStream::TakeReceivedFile()
{
    const cross::file_type fd = m_received_file;
    m_received_file = cross::INVALID_FILE_VALUE;
    return fd;
}

FileMappingBuffer* PSocketStream::MakeWindow(const path_type& path, uint64_t file_size,
                                             int mapping_type)
{
    DeleteWindow();
    CloseReceivedFile();
    binary_buffer = new FileMappingBuffer(path, file_size, static_cast<MappingType>(mapping_type));
    binary_buffer->ssl = protocol_buffer->ssl;
    binary_buffer->compressor = protocol_buffer->compressor;
    binary_buffer->decompressor = protocol_buffer->decompressor;
    binary_buffer->cbuffer = protocol_buffer->cbuffer;
    if (m_wide_file_windows && !binary_buffer->ssl && !binary_buffer->compressor && !binary_buffer->decompressor)
        binary_buffer->widenLargeFileBlocks(kPlainLargeFileWindow);
    return binary_buffer;
}

size_t PSocketStream::FileWindowBytes() const
{
    return binary_buffer && current_buffer == binary_buffer ? binary_buffer->capacity : 0;
}

void PSocketStream::ClearState()
{
    DeleteWindow();
    CloseReceivedFile();
    m_received_bytes.clear();
    m_memory_left = 0;
    m_received_in_memory = false;
    last_transfer_bytes = 0;
    current_buffer = protocol_buffer;
    object_stack.clear();
    func_stack.clear();
    key_stack.clear();
    m_drop_left = 0;
    m_expect_file = false;
    DropOfferedFile();
    m_send_open = false;
}

void PSocketStream::ExpectRecvPayload(uint64_t length)
{
    m_expect_payload = true;
    m_expect_payload_length = length;
}

void PSocketStream::ExpectSendFile(uint64_t size, uint64_t mtime_us)
{
    m_expect_file = true;
    m_expect_size = size;
    m_expect_mtime_us = mtime_us;
}

void PSocketStream::OfferSendFile(const path_type& path, cross::file_type fd, const struct stat& opened)
{
    DropOfferedFile();
    m_offered_fd = fd;
    m_offered_path = path;
    m_offered_stat = opened;
}

void PSocketStream::DropOfferedFile()
{
    if (m_offered_fd != cross::INVALID_FILE_VALUE)
        cross::close(m_offered_fd);
    m_offered_fd = cross::INVALID_FILE_VALUE;
}

cross::file_type PSocketStream::TakeOfferedFile(const path_type& path, struct stat& st)
{
    if (m_offered_fd == cross::INVALID_FILE_VALUE || !(m_offered_path == path)) {
        DropOfferedFile();
        return cross::INVALID_FILE_VALUE;
    }
    const cross::file_type fd = m_offered_fd;
    m_offered_fd = cross::INVALID_FILE_VALUE;
    st = m_offered_stat;
    return fd;
}

namespace {

int64_t mtimeNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

bool PSocketStream::SendFileChanged()
{
    struct stat st;
    if (!binary_buffer || binary_buffer->file_handle == cross::INVALID_FILE_VALUE ||
        fstat(binary_buffer->file_handle, &st) != 0)
        return false;
    return static_cast<uint64_t>(st.st_size) != m_sent_file_size || mtimeNs(st) != m_sent_file_mtime_ns;
}

void PSocketStream::SetSend(const PObject& o)
{
    SetSend(PObject(o));
}

void PSocketStream::SetSend(PObject&& o)
{
    ClearState();
    current_object = std::move(o);
    current_buffer->clear();
    object_stack.push_back(&current_object);
    func_stack.push_back(&PSocketStream::ObjectToBuffer);
    expected_size = 1;
    m_send_open = true;
}

void PSocketStream::SetBatchSend(const PObject& o)
{
    SetBatchSend(PObject(o));
}

void PSocketStream::SetBatchSend(PObject&& o)
{
    ClearState();
    current_object = std::move(o);
    current_buffer->clear();
    PObject::array_type& elements = current_object["array"].asArray();
    for (size_t i = elements.size(); i-- > 0;) {
        object_stack.push_back(&elements[i]);
        func_stack.push_back(&PSocketStream::ObjectToBuffer);
    }
    expected_size = 1;
    m_send_open = true;
}

bool PSocketStream::SetSendEncoded(const std::string& encoded)
{
    return StartEncodedSend(encoded, nullptr, std::string());
}

bool PSocketStream::SetSendAfterEncoded(const std::string& encoded, PObject&& o)
{
    return StartEncodedSend(encoded, &o, std::string());
}

bool PSocketStream::SetSendEncodedAround(const std::string& encoded, PObject&& o, const std::string& after)
{
    return StartEncodedSend(encoded, &o, after);
}

bool PSocketStream::StartEncodedSend(const std::string& encoded, PObject* o, const std::string& after)
{
    ClearState();
    current_object = o ? std::move(*o) : PObject();
    current_buffer->clear();
    m_encoded.assign(encoded);
    m_encoded_after.assign(after);
    if (o) {
        object_stack.push_back(&current_object);
        if (!m_encoded_after.empty())
            func_stack.push_back(&PSocketStream::EncodedAfterToBuffer);
        func_stack.push_back(&PSocketStream::ObjectToBuffer);
    }
    func_stack.push_back(&PSocketStream::EncodedToBuffer);
    // Written in one step once the buffer has room for all of it.
    expected_size = m_encoded.size();
    m_send_open = true;
    if (AdjustBufferCapacity() < 0) {
        ClearState();
        return false;
    }
    return true;
}

int PSocketStream::EncodedToBuffer()
{
    current_buffer->copyFrom(m_encoded.data(), m_encoded.size());
    func_stack.pop_back();
    expected_size = 1;
    return 0;
}

int PSocketStream::EncodedAfterToBuffer()
{
    // A few bytes (the ends of maps): written once the buffer has room for
    // all of them.
    if (current_buffer->left() < m_encoded_after.size()) {
        expected_size = m_encoded_after.size();
        return 0;
    }
    current_buffer->copyFrom(m_encoded_after.data(), m_encoded_after.size());
    func_stack.pop_back();
    expected_size = 1;
    return 0;
}

bool PSocketStream::IsSendComplete()
{
    return current_buffer->size == 0 && func_stack.empty() && !current_buffer->hasPendingCompressedOutput() &&
           !current_buffer->hasPendingTlsOutput() && !current_buffer->hasGatheredOutput();
}

PSocketStream::ErrorCode PSocketStream::Send(size_t max_send)
{
    m_file_error = 0;
    int r = HandleToBuffer();
    if (r != 0)
        return static_cast<ErrorCode>(r);
    // The last bytes left from a sender thread since the last step: the
    // object is done, with nothing for this step to move.
    if (m_send_open && IsSendComplete()) {
        last_transfer_bytes = 0;
        m_send_open = false;
        return ERR_OK;
    }
    size_t sent = 0;
    int s = SendPieces(max_send, &sent, &r);
    if (r != 0) {
        last_transfer_bytes = sent;
        return static_cast<ErrorCode>(r);
    }
    if (sent > 0)
        s = sent > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(sent);
    return SendResult(s);
}

// The pieces of an object whose payload ends in the window at hand (a small
// file, or the last block of a large one) leave in this one step, each but
// the last marked as followed by more, so they share segments (through TLS:
// one send of their records). A marked piece is held until the next send, so
// a piece is marked only when the budget has room after it and the next
// piece is sent at once; a step that ends after a marked piece all the same
// lets it go. Returns the last ringSend's result; *sent the bytes sent,
// *step_result a failed encoding step's result (else 0).
int PSocketStream::SendPieces(size_t max_send, size_t* sent, int* step_result)
{
    int s = 0;
    bool held = false;  // the last bytes sent went as followed by more
    for (;;) {
        const size_t budget = max_send - *sent;
        current_buffer->setSocket(socket);
        current_buffer->more_follows = CanGatherNext(budget);
        current_buffer->continues_held = held;
        s = current_buffer->ringSend(budget);
        if (s == ERROR_WOULD_BLOCK && current_buffer->fed_compressor) {
            // The compressor took bytes it has no output for yet: the next
            // ones go to it while the block threads code, so the step ends
            // with a block sent (waiting for the oldest once every slot is
            // taken), not with a wake-up per block taken.
            *step_result = HandleToBuffer();
            if (*step_result == 0 && (current_buffer->size > 0 || current_buffer->hasPendingCompressedOutput()))
                continue;
            break;
        }
        if (s <= 0)
            break;
        *sent += static_cast<size_t>(s);
        held = current_buffer->sent_as_held;
        // A piece the socket took only in part leaves the rest for the next
        // step: the socket is full, and the bytes queued before it go on.
        if (!held || current_buffer->size > 0)
            break;
        *step_result = HandleToBuffer();
        if (*step_result != 0 || current_buffer->size == 0)
            break;
    }
    if (held) {
        current_buffer->setSocket(socket);
        current_buffer->releaseHeld();
    }
    return s;
}

// The step's result from what it sent (s bytes, or ringSend's result).
PSocketStream::ErrorCode PSocketStream::SendResult(int s)
{
    // Done only when the compressed bytes have left as well: the peer needs
    // them to complete the object.
    if (s >= 0 && IsSendComplete()) {
        PSS_LOG(Logger::L_INFO, L"[INFO]", L"<< stream send (%d): %s", socket,
                current_object.toPrettyLogString());
        last_transfer_bytes = static_cast<size_t>(s);
        m_send_open = false;
        return ERR_OK;
    }
    if (s > 0) {
        last_transfer_bytes = static_cast<size_t>(s);
        return ERR_WOULD_BLOCK;
    }
    last_transfer_bytes = 0;
    if (s == 0) {
        PSS_ERROR(L"select can write but cannot, closed");
        return ERR_IO;
    }
    return SendFailure(s);
}

// A negative ringSend result: would-block (of the socket or of TLS), or the
// failure, logged.
PSocketStream::ErrorCode PSocketStream::SendFailure(int s)
{
    if (s == ERROR_WOULD_BLOCK)
        return ERR_WOULD_BLOCK;
    if (s == ERROR_SOCKET) {
        if (current_buffer->ssl) {
            const int e = SSL_get_error(current_buffer->ssl, s);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                return ERR_WOULD_BLOCK;
            PSS_ERROR(L"buffer send failed, ssl error = %d", e);
        } else {
            const int e = cross::getSocketError();
            if (cross::isErrorWouldBlock(e))
                return ERR_WOULD_BLOCK;
            PSS_ERROR(L"buffer send failed, errcode = %d", e);
        }
    }
    return s == ERROR_SYSTEM ? ERR_SYS : ERR_IO;
}

bool PSocketStream::CanGatherNext(size_t budget) const
{
    if (current_buffer->compressor || func_stack.empty() || current_buffer->size >= budget)
        return false;
    if (!binary_buffer)
        return true;
    return binary_buffer->capacity == 0 || binary_buffer->isFinalBlock();
}

bool PSocketStream::IsTransferring()
{
    return m_send_open || !func_stack.empty() || current_buffer->size > 0 ||
           current_buffer->hasPendingCompressedOutput() || current_buffer->hasPendingTlsOutput() ||
           current_buffer->hasGatheredOutput();
}

bool PSocketStream::HasMoreObjectToRead()
{
    return has_more_object_to_read;
}

size_t PSocketStream::GetBufferedBytes() const
{
    return current_buffer->size;
}

PObject& PSocketStream::GetCurrentObject()
{
    return current_object;
}

uint64_t PSocketStream::GetTransferredBytes()
{
    return binary_buffer ? binary_buffer->progress() : 0;
}

void PSocketStream::SetRecvLocation(const path_type& path)
{
    recv_location = path;
}

void PSocketStream::SetRecvInMemoryUpTo(uint64_t limit)
{
    m_in_memory_limit = limit;
}

bool PSocketStream::TakeReceivedBytes(std::string& bytes)
{
    if (!m_received_in_memory)
        return false;
    m_received_in_memory = false;
    bytes.clear();
    bytes.swap(m_received_bytes);
    return true;
}

size_t PSocketStream::GetLastTransferredBytes() const
{
    return last_transfer_bytes;
}

PSocketStream::ErrorCode PSocketStream::FileErrorCode(int error)
{
    if (cross::isErrorDiskFull(error))
        return ERR_DISKFULL;
    if (cross::isErrorFileTooBig(error))
        return ERR_FBIG;
    return ERR_SYS;
}

int PSocketStream::translateBufferError()
{
    int e = cross::getSystemError();
    PSS_ERROR(L"system error code = %d (%s)", e, std::strerror(e));
    const int result = FileErrorCode(e);
    ClearState();
    // Kept for the caller, whose codes tell more local causes apart.
    m_file_error = e;
    return result;
}

void PSocketStream::EndObject()
{
    func_stack.pop_back();
    object_stack.pop_back();
    expected_size = 1;
}

int PSocketStream::AdjustBufferCapacity()
{
    if (expected_size <= current_buffer->capacity)
        return 0;
    size_t capacity = current_buffer->capacity > 0 ? current_buffer->capacity : 1;
    while (capacity < expected_size)
        capacity *= 2;
    return current_buffer->reserve(capacity);
}

int PSocketStream::HandleToBuffer()
{
    // Asked once per pass: a header alone takes some forty steps.
    const bool trace = Logger::IsNeedToLog(Logger::L_DEBUG, "socket_stream_debug");
    while (!func_stack.empty() && current_buffer->left() >= expected_size) {
        if (trace)
            PSS_LOG(Logger::L_DEBUG, L"[DEBUG]", L"encode step, expected %zu, room %zu",
                    expected_size, current_buffer->left());
        int r = (this->*func_stack.back())();
        if (r < 0)
            return r;
    }
    return 0;
}

int PSocketStream::ObjectToBuffer()
{
    func_stack.pop_back();
    return HandleObjectType(object_stack.back()->getType());
}

int PSocketStream::HandleObjectType(int object_type)
{
    switch (object_type) {
    case PObject::TYPE_NULL:
        current_buffer->writeInt(TAG_NULL, kTagBytes);
        object_stack.pop_back();
        break;
    case PObject::TYPE_ARRAY:
        current_buffer->writeInt(TAG_ARRAY, kTagBytes);
        func_stack.push_back(&PSocketStream::ArrayToBuffer);
        break;
    case PObject::TYPE_MAP:
        current_buffer->writeInt(TAG_MAP, kTagBytes);
        func_stack.push_back(&PSocketStream::MapToBuffer);
        break;
    case PObject::TYPE_INTEGER:
        current_buffer->writeInt(TAG_INTEGER, kTagBytes);
        func_stack.push_back(&PSocketStream::IntegerToBuffer);
        func_stack.push_back(&PSocketStream::IntegerLengthToBuffer);
        break;
    case PObject::TYPE_STRING: {
        size_t length = object_stack.back()->asStringRef().size();
        if (length > kMaxStringBytes) {
            // The length field cannot carry it; cutting it would desync the peer.
            PSS_ERROR(L"string of %zu bytes is too long to send", length);
            return -1;
        }
        current_buffer->writeInt(TAG_STRING, kTagBytes);
        func_stack.push_back(&PSocketStream::StringToBuffer);
        func_stack.push_back(&PSocketStream::StringLengthToBuffer);
        expected_size = 2;
        return 0;
    }
    case PObject::TYPE_BINARY:
        current_buffer->writeInt(TAG_BINARY, kTagBytes);
        func_stack.push_back(&PSocketStream::BinaryToBuffer);
        func_stack.push_back(&PSocketStream::BinaryLengthToBuffer);
        expected_size = 8;
        return 0;
    default:
        PSS_ERROR(L"unknown pobject type %d", object_type);
        return -1;
    }
    expected_size = 1;
    return 0;
}

int PSocketStream::IntegerLengthToBuffer()
{
    size_t n = integerLength(object_stack.back()->asInteger());
    current_buffer->writeInt(n, kIntegerWidthBytes);
    expected_size = n;
    func_stack.pop_back();
    return 0;
}

int PSocketStream::IntegerToBuffer()
{
    uint64_t value = object_stack.back()->asInteger();
    current_buffer->writeInt(value, integerLength(value));
    EndObject();
    return 0;
}

int PSocketStream::StringLengthToBuffer()
{
    size_t length = object_stack.back()->asStringRef().size();
    current_buffer->writeInt(length & kMaxStringBytes, kStringLengthBytes);
    expected_size = length & kMaxStringBytes;
    if (AdjustBufferCapacity() < 0)
        return -1;
    func_stack.pop_back();
    return 0;
}

int PSocketStream::StringToBuffer()
{
    const PObject::string_type& text = object_stack.back()->asStringRef();
    current_buffer->copyFrom(text.data(), text.size());
    EndObject();
    return 0;
}

int PSocketStream::ArrayToBuffer()
{
    func_stack.pop_back();
    func_stack.push_back(&PSocketStream::TagEndToBuffer);
    PObject::array_type& elements = object_stack.back()->asArray();
    for (size_t i = elements.size(); i-- > 0;) {
        object_stack.push_back(&elements[i]);
        func_stack.push_back(&PSocketStream::ObjectToBuffer);
    }
    expected_size = 1;
    return 0;
}

int PSocketStream::MapToBuffer()
{
    func_stack.pop_back();
    func_stack.push_back(&PSocketStream::TagEndToBuffer);
    PObject::map_type& members = object_stack.back()->asMap();
    // Pushed last key first, so the members go out in key order, each key
    // before its value. A key is written from the map's own node, which
    // stays put while the object is sent: no copy of it is made.
    for (PObject::map_type::reverse_iterator it = members.rbegin(); it != members.rend(); ++it) {
        object_stack.push_back(&it->second);
        func_stack.push_back(&PSocketStream::ObjectToBuffer);
        key_stack.push_back(&it->first);
        func_stack.push_back(&PSocketStream::KeyToBuffer);
    }
    expected_size = 1;
    return 0;
}

// A key goes out as a string value does: tag, length, bytes.
int PSocketStream::KeyToBuffer()
{
    const size_t length = key_stack.back()->size();
    if (length > kMaxStringBytes) {
        PSS_ERROR(L"string of %zu bytes is too long to send", length);
        return -1;
    }
    if (MemberToBufferAtOnce())
        return 0;
    current_buffer->writeInt(TAG_STRING, kTagBytes);
    func_stack.back() = &PSocketStream::KeyLengthToBuffer;
    expected_size = kStringLengthBytes;
    return 0;
}

bool PSocketStream::MemberToBufferAtOnce()
{
    // Below the key's step waits its value's (MapToBuffer): both are done
    // here, in the bytes the steps would write one field at a time. A task
    // header is a dozen such members; the steps took some forty calls.
    const PObject::string_type& key = *key_stack.back();
    const PObject& value = *object_stack.back();
    unsigned char fields[3 + 64 + 3 + kMaxIntegerWidth];
    if (key.size() > 64)
        return false;
    size_t n = 0;
    auto put = [&](uint64_t field, size_t width) {
        for (size_t i = width; i-- > 0;)
            fields[n++] = static_cast<unsigned char>(field >> (8 * i));
    };
    put(TAG_STRING, kTagBytes);
    put(key.size(), kStringLengthBytes);
    std::memcpy(fields + n, key.data(), key.size());
    n += key.size();
    const PObject::string_type* text = nullptr;
    if (value.isInteger()) {
        const uint64_t number = value.asInteger();
        const size_t width = integerLength(number);
        put(TAG_INTEGER, kTagBytes);
        put(width, kIntegerWidthBytes);
        put(number, width);
    } else if (value.isString()) {
        text = &value.asStringRef();
        if (text->size() > kMaxStringBytes)
            return false;
        put(TAG_STRING, kTagBytes);
        put(text->size(), kStringLengthBytes);
    } else {
        return false;
    }
    if (current_buffer->left() < n + (text ? text->size() : 0))
        return false;
    current_buffer->copyFrom(reinterpret_cast<const char*>(fields), n);
    if (text)
        current_buffer->copyFrom(text->data(), text->size());
    key_stack.pop_back();
    func_stack.pop_back();  // this key's step
    EndObject();            // its value's step
    return true;
}

int PSocketStream::KeyLengthToBuffer()
{
    const size_t length = key_stack.back()->size();
    current_buffer->writeInt(length, kStringLengthBytes);
    expected_size = length;
    if (AdjustBufferCapacity() < 0)
        return -1;
    func_stack.back() = &PSocketStream::KeyBytesToBuffer;
    return 0;
}

int PSocketStream::KeyBytesToBuffer()
{
    const PObject::string_type& key = *key_stack.back();
    current_buffer->copyFrom(key.data(), key.size());
    key_stack.pop_back();
    func_stack.pop_back();
    expected_size = 1;
    return 0;
}

int PSocketStream::TagEndToBuffer()
{
    current_buffer->writeInt(TAG_END, kTagBytes);
    EndObject();
    return 0;
}

// The file a binary to send names, as it is now: its stat in st, the
// descriptor it was offered with (if any) in offered, and where its payload
// ends in size. 0, or the step's failure (the offered file closed).
int PSocketStream::CheckFileToSend(const PObject::binary_type& binary, struct stat& st, cross::file_type& offered,
                                    uint64_t& size)
{
    if (binary.path.empty()) {
        PSS_ERROR(L"Sending binary type without path.");
        return -1;
    }
    // The entry itself, as a stat without its resolved path (a link sends
    // nothing); a file the caller opened answers for itself.
    offered = TakeOfferedFile(binary.path, st);
    if (offered == cross::INVALID_FILE_VALUE && ::lstat(binary.path.c_str_utf8(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            PSS_ERROR(L"Sending binary type without existence.");
        else
            PSS_ERROR(L"FSStat failed error code = %d", error);
        return -1;
    }
    if (!S_ISREG(st.st_mode) && m_expect_file) {
        // A file was promised: a link or a device in its place is not sent
        // as an empty file.
        PSS_ERROR(L"Sending binary type that is not a regular file: %s", binary.path.c_str_utf8());
        cross::close(offered);
        return ERR_CHANGED;
    }
    size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    if (size < binary.offset) {
        // No valid payload length: the file does not reach the offset. A
        // promised version always reaches it (the region lies within it),
        // so the file is another version now: shortened or replaced since.
        PSS_ERROR(L"Sending binary type with offset %llu beyond the file's %llu bytes: %s",
                  static_cast<unsigned long long>(binary.offset),
                  static_cast<unsigned long long>(size), binary.path.c_str_utf8());
        cross::close(offered);
        return m_expect_file ? ERR_CHANGED : -1;
    }
    return 0;
}

// Opens the payload's file for the window, or gives it the one offered,
// and holds it to one version: the one the receiver was promised, unchanged
// from the first byte read to the last. 0, or the step's failure.
int PSocketStream::OpenFileToSend(FileMappingBuffer* window, const PObject::binary_type& binary,
                                   const struct stat& st, cross::file_type offered, uint64_t size)
{
    const cross::file_type fd = offered != cross::INVALID_FILE_VALUE ? offered : cross::open(binary.path, "rb");
    struct stat opened = st;
    if (fd == cross::INVALID_FILE_VALUE || (fd != offered && fstat(fd, &opened) != 0)) {
        if (fd != cross::INVALID_FILE_VALUE)
            cross::close(fd);
        PSS_ERROR(L"binary buffer initialize failed.");
        return -1;
    }
    window->adoptFile(fd);
    m_sent_file_size = static_cast<uint64_t>(opened.st_size);
    m_sent_file_mtime_ns = mtimeNs(opened);
    const uint64_t mtime_us = opened.st_mtim.tv_sec < 0 ? 0 : static_cast<uint64_t>(m_sent_file_mtime_ns / 1000);
    // The offered time may have been taken to the millisecond only.
    if (m_sent_file_size != size ||
        (m_expect_file &&
         (size != m_expect_size || (m_expect_mtime_us != 0 && mtime_us / 1000 != m_expect_mtime_us / 1000)))) {
        PSS_ERROR(L"the file changed since it was offered: %s (%llu bytes, mtime %llu; offered %llu bytes, mtime %llu)",
                  binary.path.c_str_utf8(), static_cast<unsigned long long>(m_sent_file_size),
                  static_cast<unsigned long long>(mtime_us), static_cast<unsigned long long>(m_expect_size),
                  static_cast<unsigned long long>(m_expect_mtime_us));
        return ERR_CHANGED;
    }
    return 0;
}

// Writes the payload's length and loads the window at the binary's offset.
int PSocketStream::StartSendingPayload(FileMappingBuffer* window, uint64_t offset, uint64_t size)
{
    current_buffer->writeInt(size - offset, kBinaryLengthBytes);
    if (window->initialize(offset) < 0) {
        if (SendFileChanged()) {
            PSS_ERROR(L"the file changed while it was being sent: %s", window->path.c_str_utf8());
            return ERR_CHANGED;
        }
        PSS_ERROR(L"binary buffer initialize failed.");
        return -1;
    }
    if ((window->capacity == 0 || window->isFinalBlock()) && SendFileChanged()) {
        PSS_ERROR(L"the file changed while it was being sent: %s", window->path.c_str_utf8());
        return ERR_CHANGED;
    }
    // BinaryToBuffer runs once everything before the payload has been sent.
    expected_size = protocol_buffer->capacity;
    return 0;
}

// A binary naming something other than a regular file sends an empty
// payload: there is no version to keep to.
int PSocketStream::StartSendingEmptyPayload(FileMappingBuffer* window, uint64_t offset, cross::file_type offered)
{
    cross::close(offered);
    current_buffer->writeInt(0, kBinaryLengthBytes);
    if (window->initialize(offset) < 0) {
        PSS_ERROR(L"binary buffer initialize failed.");
        return -1;
    }
    expected_size = protocol_buffer->capacity;
    return 0;
}

int PSocketStream::BinaryLengthToBuffer()
{
    const PObject::binary_type& binary = object_stack.back()->asBinary();
    struct stat st;
    cross::file_type offered = cross::INVALID_FILE_VALUE;
    uint64_t size = 0;
    int r = CheckFileToSend(binary, st, offered, size);
    if (r != 0)
        return r;
    // The payload always runs from the offset to the present end of the file.
    FileMappingBuffer* window = MakeWindow(binary.path, size, MAP_FOR_READ);
    func_stack.pop_back();
    if (!S_ISREG(st.st_mode))
        return StartSendingEmptyPayload(window, binary.offset, offered);
    r = OpenFileToSend(window, binary, st, offered, size);
    if (r != 0)
        return r;
    return StartSendingPayload(window, binary.offset, size);
}

int PSocketStream::BinaryToBuffer()
{
    FileMappingBuffer* window = binary_buffer;
    if (current_buffer == protocol_buffer) {
        current_buffer = window;
        expected_size = window->capacity;
        return 0;
    }
    // The whole window has been sent. A window of capacity 0 (offset at the
    // end of the file) has nothing to send and ends the payload at once.
    if (window->capacity != 0 && !window->isFinalBlock()) {
        const int shifted = window->shiftBlock();
        // Once the last block is read, every byte of the payload has come
        // from the file: it must still be the version it was opened as.
        if ((shifted < 0 || window->isFinalBlock()) && SendFileChanged()) {
            PSS_ERROR(L"the file changed while it was being sent: %s", window->path.c_str_utf8());
            ClearState();
            return ERR_CHANGED;
        }
        if (shifted < 0)
            return translateBufferError();
        expected_size = window->capacity;
        return 0;
    }
    if (window->finalize() < 0) {
        PSS_ERROR(L"file finalize failed error code = %d", cross::getSystemError());
        return -1;
    }
    current_buffer = protocol_buffer;
    EndObject();
    return 0;
}

std::string PSocketStream::HandleFunctionToString(HandleFunction func)
{
    struct Name {
        HandleFunction func;
        const char* name;
    };
    static const Name names[] = {
        {&PSocketStream::BufferToIntegerLength, "BufferToIntegerLength"},
        {&PSocketStream::BufferToStringLength, "BufferToStringLength"},
        {&PSocketStream::BufferToBinaryLength, "BufferToBinaryLength"},
        {&PSocketStream::BufferToInteger, "BufferToInteger"},
        {&PSocketStream::BufferToString, "BufferToString"},
        {&PSocketStream::BufferToArray, "BufferToArray"},
        {&PSocketStream::BufferToMap, "BufferToMap"},
        {&PSocketStream::BufferToKey, "BufferToKey"},
        {&PSocketStream::BufferToBinary, "BufferToBinary"},
        {&PSocketStream::BufferToMemory, "BufferToMemory"},
        {&PSocketStream::BufferDrop, "BufferDrop"},
    };
    for (const Name& n : names)
        if (n.func == func)
            return n.name;
    return "Others";
}

std::string PSocketStream::FuncStackToString()
{
    std::string text;
    for (size_t i = 0; i < func_stack.size(); ++i) {
        if (i > 0)
            text += ",";
        text += HandleFunctionToString(func_stack[i]);
    }
    return text;
}

std::string PSocketStream::ObjectStackToString()
{
    std::string text;
    for (size_t i = 0; i < object_stack.size(); ++i) {
        if (i > 0)
            text += ",";
        text += object_stack[i]->toPrettyLogString();
    }
    return text;
}
