// PSocketStream: the receiving side (Recv, the decoder, received and dropped
// file payloads).
#include "psocket_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <openssl/ssl.h>
#include <sys/ioctl.h>

#include "file-op.h"
#include "file_mapping_buffer.h"
#include "memory_buffer.h"
#include "psocket_stream_log.h"
#include "stream_temp_file.h"
#include "wire_format.h"

namespace {

using namespace wire_format;

// A dropped payload passes through the protocol buffer in pieces of this size.
const size_t kDropChunk = 65536;

// Bytes waiting in the socket's receive queue (0 when it cannot say).
size_t socketHolds(cross::socket_t socket)
{
    int queued = 0;
    return ::ioctl(socket, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<size_t>(queued) : 0;
}

} // namespace

void PSocketStream::SetRecv(const PObject& o)
{
    ClearState();
    current_object = o;
    object_stack.push_back(&current_object);
    func_stack.push_back(&PSocketStream::BufferToObject);
    expected_size = 1;
    m_recv_bytes = 0;
    m_recv_values = 0;
    m_over_limit = false;
}

PSocketStream::ErrorCode PSocketStream::Recv(size_t max_recv)
{
    m_file_error = 0;
    current_buffer->setSocket(socket);
    int r = current_buffer->lineRecv(max_recv);
    m_socket_drained = current_buffer->socket_drained;
    m_peer_closed = r == 0;
    m_decompressor_refused = r == ERROR_SYSTEM;
    if (r < 0) {
        if (r == ERROR_SYSTEM) {
            // The decompressor failed; the socket's state says nothing here.
            PSS_ERROR(L"buffer read failed, decompressor error");
            last_transfer_bytes = 0;
            return ERR_SYS;
        }
        if (current_buffer->ssl) {
            int e = SSL_get_error(current_buffer->ssl, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                last_transfer_bytes = 0;
                return ERR_WOULD_BLOCK;
            }
            PSS_ERROR(L"buffer read failed, ssl error = %d", e);
        } else {
            int e = cross::getSocketError();
            if (cross::isErrorWouldBlock(e)) {
                last_transfer_bytes = 0;
                return ERR_WOULD_BLOCK;
            }
            PSS_ERROR(L"buffer read failed, errcode = %d", e);
        }
        last_transfer_bytes = 0;
        return ERR_IO;
    }
    if (r == 0) {
        PSS_ERROR(L"recv 0 in socket %d", socket);
        last_transfer_bytes = 0;
        return ERR_IO;
    }
    last_transfer_bytes = static_cast<size_t>(r);
    total_received_bytes += static_cast<uint64_t>(r);
    has_more_object_to_read = true;
    return ERR_OK;
}

uint64_t PSocketStream::GetWrittenBytes() const
{
    return binary_buffer ? binary_buffer->writtenUpTo() : 0;
}

PSocketStream::ErrorCode PSocketStream::GetNextAvailibleReceivedObject(PObject& object)
{
    m_file_error = 0;
    bool in_place = false;
    if (func_stack.empty()) {
        SetRecv(PObject());
        in_place = BufferToMembersInPlace(object);
        if (in_place) {
            func_stack.clear();
            object_stack.clear();
        }
    }
    if (!in_place) {
        int r = HandleFromBuffer();
        if (r != 0)
            return static_cast<ErrorCode>(r);
        if (!func_stack.empty()) {
            has_more_object_to_read = false;
            return ERR_WOULD_BLOCK;
        }
        current_object.swap(object);
    }
    PSS_LOG(Logger::L_INFO, L"[INFO]", L">> stream recv (%d): %s", socket,
            object.toPrettyLogString());
    has_more_object_to_read = current_buffer->size > 0;
    recv_location.clear();
    m_in_memory_limit = 0;
    m_expect_payload = false;
    return ERR_OK;
}

int PSocketStream::HandleFromBuffer()
{
    if (func_stack.empty())
        return -1;
    // Asked once per pass: a header alone takes some forty steps.
    const bool trace = Logger::IsNeedToLog(Logger::L_DEBUG, "socket_stream_debug");
    while (!func_stack.empty() && current_buffer->size >= expected_size) {
        HandleFunction step = func_stack.back();
        if (step != &PSocketStream::BufferToBinary && step != &PSocketStream::BufferDrop &&
            step != &PSocketStream::BufferToMemory) {
            m_recv_bytes += expected_size;
            if (m_recv_bytes > kMaxObjectBytes) {
                PSS_ERROR(L"received object exceeds %llu bytes",
                          static_cast<unsigned long long>(kMaxObjectBytes));
                m_over_limit = true;
                return -1;
            }
        }
        if (trace)
            PSS_LOG(Logger::L_DEBUG, L"[DEBUG]", L"decode %s, expected %zu, size %zu",
                    HandleFunctionToString(step), expected_size, current_buffer->size);
        int r = (this->*step)();
        if (r < 0)
            return r;
    }
    return 0;
}

int PSocketStream::HandleTag(unsigned tag)
{
    if (++m_recv_values > kMaxObjectValues) {
        PSS_ERROR(L"received object holds more than %llu values",
                  static_cast<unsigned long long>(kMaxObjectValues));
        m_over_limit = true;
        return -1;
    }
    switch (tag) {
    case TAG_NULL:
        object_stack.pop_back();
        expected_size = 1;
        return 0;
    case TAG_INTEGER:
        func_stack.push_back(&PSocketStream::BufferToInteger);
        func_stack.push_back(&PSocketStream::BufferToIntegerLength);
        expected_size = kIntegerWidthBytes;
        return 0;
    case TAG_STRING:
        func_stack.push_back(&PSocketStream::BufferToString);
        func_stack.push_back(&PSocketStream::BufferToStringLength);
        expected_size = kStringLengthBytes;
        return 0;
    case TAG_BINARY:
        func_stack.push_back(&PSocketStream::BufferToBinary);
        func_stack.push_back(&PSocketStream::BufferToBinaryLength);
        expected_size = kBinaryLengthBytes;
        return 0;
    case TAG_ARRAY:
    case TAG_MAP:
        if (object_stack.size() > kMaxNestingDepth) {
            PSS_ERROR(L"received object nests deeper than %zu levels", kMaxNestingDepth);
            m_over_limit = true;
            return -1;
        }
        func_stack.push_back(tag == TAG_ARRAY ? &PSocketStream::BufferToArray
                                              : &PSocketStream::BufferToMap);
        expected_size = 1;
        return 0;
    default:
        PSS_ERROR(L"get unknown tag %d", static_cast<int>(tag));
        m_unknown_tag = static_cast<int>(tag);
        return -1;
    }
}

int PSocketStream::BufferToObject()
{
    unsigned tag = static_cast<unsigned>(current_buffer->readInt(kTagBytes));
    func_stack.pop_back();
    return HandleTag(tag);
}

int PSocketStream::BufferToIntegerLength()
{
    expected_size = static_cast<size_t>(current_buffer->readInt(kIntegerWidthBytes));
    func_stack.pop_back();
    // Kept to its low bytes, a wider integer would read as another value.
    if (expected_size > kMaxIntegerWidth) {
        PSS_ERROR(L"integer width %zu is above %zu", expected_size, kMaxIntegerWidth);
        return -1;
    }
    return AdjustBufferCapacity();
}

int PSocketStream::BufferToInteger()
{
    *object_stack.back() = static_cast<PObject::integer_type>(current_buffer->readInt(expected_size));
    EndObject();
    return 0;
}

int PSocketStream::BufferToStringLength()
{
    expected_size = static_cast<size_t>(current_buffer->readInt(kStringLengthBytes));
    if (AdjustBufferCapacity() < 0)
        return -1;
    func_stack.pop_back();
    return 0;
}

int PSocketStream::BufferToString()
{
    PObject::string_type text(expected_size, '\0');
    if (expected_size > 0)
        current_buffer->copyTo(&text[0], expected_size);
    *object_stack.back() = std::move(text);
    EndObject();
    return 0;
}

int PSocketStream::BufferToArray()
{
    unsigned tag = static_cast<unsigned>(current_buffer->readInt(kTagBytes));
    PObject::array_type& elements = object_stack.back()->asArray();
    if (tag == TAG_END) {
        EndObject();
        return 0;
    }
    // BufferToArray stays below the element: it reads the next tag after it.
    elements.push_back(PObject());
    object_stack.push_back(&elements.back());
    return HandleTag(tag);
}

int PSocketStream::BufferToMap()
{
    unsigned tag = static_cast<unsigned>(current_buffer->readInt(kTagBytes));
    object_stack.back()->asMap();
    if (tag == TAG_END) {
        EndObject();
        return 0;
    }
    if (tag != TAG_STRING) {
        PSS_ERROR(L"Expected TAG_STRING or TAG_END but get %u", tag);
        return -1;
    }
    const int whole = BufferToMemberAtOnce();
    if (whole != 0)
        return whole < 0 ? whole : 0;
    func_stack.push_back(&PSocketStream::BufferToKey);
    func_stack.push_back(&PSocketStream::BufferToStringLength);
    expected_size = kStringLengthBytes;
    return 0;
}

int PSocketStream::BufferToMemberAtOnce()
{
    // The key's tag is read; what follows is its length and bytes, then the
    // value's tag and fields. Only a number or a text is taken here, and
    // only once every byte of it is in: anything else, or a member still on
    // its way, goes through the steps, which check each field as it comes.
    SocketBuffer& in = *current_buffer;
    const size_t buffered = in.size;
    size_t at = kStringLengthBytes;
    if (buffered < at)
        return 0;
    const size_t key_length = static_cast<size_t>(in.peekInt(0, kStringLengthBytes));
    at += key_length;
    if (buffered < at + kTagBytes)
        return 0;
    const unsigned value_tag = static_cast<unsigned>(in.peekInt(at, kTagBytes));
    at += kTagBytes;
    size_t value_length = 0;
    if (value_tag == TAG_INTEGER) {
        if (buffered < at + kIntegerWidthBytes)
            return 0;
        value_length = static_cast<size_t>(in.peekInt(at, kIntegerWidthBytes));
        if (value_length > kMaxIntegerWidth)
            return 0;
        at += kIntegerWidthBytes;
    } else if (value_tag == TAG_STRING) {
        if (buffered < at + kStringLengthBytes)
            return 0;
        value_length = static_cast<size_t>(in.peekInt(at, kStringLengthBytes));
        at += kStringLengthBytes;
    } else {
        return 0;
    }
    if (buffered < at + value_length)
        return 0;
    // The limits count what the steps would have counted.
    m_recv_bytes += at + value_length;
    if (m_recv_bytes > kMaxObjectBytes) {
        PSS_ERROR(L"received object exceeds %llu bytes", static_cast<unsigned long long>(kMaxObjectBytes));
        m_over_limit = true;
        return -1;
    }
    if (++m_recv_values > kMaxObjectValues) {
        PSS_ERROR(L"received object holds more than %llu values", static_cast<unsigned long long>(kMaxObjectValues));
        m_over_limit = true;
        return -1;
    }
    in.discard(kStringLengthBytes);
    PObject::string_type key(key_length, '\0');
    if (key_length > 0)
        in.copyTo(&key[0], key_length);
    // A repeated key decodes into the member the first one created.
    PObject::map_type& members = object_stack.back()->asMap();
    PObject& member = members.try_emplace(members.end(), std::move(key))->second;
    if (value_tag == TAG_INTEGER) {
        in.discard(kTagBytes + kIntegerWidthBytes);
        member = static_cast<PObject::integer_type>(in.readInt(value_length));
    } else {
        in.discard(kTagBytes + kStringLengthBytes);
        PObject::string_type text(value_length, '\0');
        if (value_length > 0)
            in.copyTo(&text[0], value_length);
        member = std::move(text);
    }
    // BufferToMap stays: it reads the next member's tag.
    expected_size = 1;
    return 1;
}

namespace {

// Tags and integer widths are read as single bytes below.
static_assert(kTagBytes == 1 && kIntegerWidthBytes == 1, "the in-place reader takes one-byte tags and widths");

// Whether bytes[at, n) begin with a map's members under exactly these keys,
// in their order, each a number, a text, or a map the member already holds
// one of (checked the same way), then the map's end; at moves past them.
// The depth is the local object's, never the bytes'.
bool MembersAreBuffered(const unsigned char* bytes, size_t n, const PObject::map_type& members, size_t& at,
                        uint64_t& values)
{
    for (const auto& member : members) {
        const std::string& key = member.first;
        if (n - at < kTagBytes + kStringLengthBytes + key.size() + kTagBytes || bytes[at] != TAG_STRING ||
            readBigEndian(bytes + at + kTagBytes, kStringLengthBytes) != key.size() ||
            std::memcmp(bytes + at + kTagBytes + kStringLengthBytes, key.data(), key.size()) != 0)
            return false;
        at += kTagBytes + kStringLengthBytes + key.size();
        const unsigned value_tag = bytes[at];
        at += kTagBytes;
        values += 2;
        if (value_tag == TAG_MAP) {
            if (!member.second.isMap() || member.second.asMap().empty() ||
                !MembersAreBuffered(bytes, n, member.second.asMap(), at, values))
                return false;
            continue;
        }
        size_t length_bytes = 0;
        if (value_tag == TAG_INTEGER)
            length_bytes = kIntegerWidthBytes;
        else if (value_tag == TAG_STRING)
            length_bytes = kStringLengthBytes;
        else
            return false;
        if (n - at < length_bytes)
            return false;
        const size_t value_length = static_cast<size_t>(readBigEndian(bytes + at, length_bytes));
        if (value_tag == TAG_INTEGER && value_length > kMaxIntegerWidth)
            return false;
        at += length_bytes;
        if (n - at < value_length)
            return false;
        at += value_length;
    }
    if (n - at < kTagBytes || bytes[at] != TAG_END)
        return false;
    at += kTagBytes;
    return true;
}

// Takes what MembersAreBuffered checked into the members' values; at moves
// past them.
void TakeMembers(const unsigned char* bytes, PObject::map_type& members, size_t& at)
{
    for (auto& member : members) {
        at += kTagBytes + kStringLengthBytes + member.first.size();
        const unsigned value_tag = bytes[at];
        at += kTagBytes;
        if (value_tag == TAG_MAP) {
            TakeMembers(bytes, member.second.asMap(), at);
        } else if (value_tag == TAG_INTEGER) {
            const size_t width = bytes[at];
            member.second = static_cast<PObject::integer_type>(readBigEndian(bytes + at + kIntegerWidthBytes, width));
            at += kIntegerWidthBytes + width;
        } else {
            const size_t length = static_cast<size_t>(readBigEndian(bytes + at, kStringLengthBytes));
            at += kStringLengthBytes;
            member.second.holdString().assign(reinterpret_cast<const char*>(bytes + at), length);
            at += length;
        }
    }
    at += kTagBytes;
}

}  // namespace

bool PSocketStream::BufferToMembersInPlace(PObject& object)
{
    if (!object.isMap() || object.asMap().empty() || current_buffer != protocol_buffer)
        return false;
    // Only an object in one piece of the ring (a read compacts the buffer
    // first, so received bytes always are): one that wraps goes through the
    // steps.
    size_t n = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(current_buffer->headPiece(n));
    // Every tag, length and key is checked before anything is taken.
    if (n < kTagBytes || bytes[0] != TAG_MAP)
        return false;
    size_t at = kTagBytes;
    uint64_t values = 1;
    if (!MembersAreBuffered(bytes, n, object.asMap(), at, values) || at > kMaxObjectBytes || values > kMaxObjectValues)
        return false;
    size_t taken = kTagBytes;
    TakeMembers(bytes, object.asMap(), taken);
    current_buffer->discard(taken);
    return true;
}

int PSocketStream::BufferToKey()
{
    PObject::string_type key(expected_size, '\0');
    if (expected_size > 0)
        current_buffer->copyTo(&key[0], expected_size);
    func_stack.pop_back();
    // A repeated key decodes into the member the first one created.
    PObject::map_type& members = object_stack.back()->asMap();
    PObject& member = members.try_emplace(members.end(), std::move(key))->second;
    object_stack.push_back(&member);
    func_stack.push_back(&PSocketStream::BufferToObject);
    expected_size = 1;
    return 0;
}

// A payload written as it came must have the length its header announced
// (ExpectRecvPayload): a longer one would run past the region announced, a
// shorter one leave a hole taken as data.
bool PSocketStream::PayloadLengthAsAnnounced(uint64_t length)
{
    if (!m_expect_payload)
        return true;
    m_expect_payload = false;
    if (length == m_expect_payload_length)
        return true;
    PSS_ERROR(L"payload of %llu bytes where %llu were announced", static_cast<unsigned long long>(length),
              static_cast<unsigned long long>(m_expect_payload_length));
    return false;
}

// A payload with nowhere to go is thrown away piece by piece as it arrives:
// the buffer grows to one chunk at most, not to the payload's length.
int PSocketStream::DropPayload(uint64_t length)
{
    if (length > kMaxDropSize) {
        PSS_ERROR(L"Size to drop too large, close connection");
        return ERR_DROP_LARGE;
    }
    func_stack.pop_back(); // BufferToBinaryLength
    func_stack.pop_back(); // BufferToBinary
    func_stack.push_back(&PSocketStream::BufferDrop);
    size_t room = static_cast<size_t>(std::min<uint64_t>(length, kDropChunk));
    if (current_buffer->reserve(std::max(room, current_buffer->capacity)) < 0) {
        PSS_ERROR(L"Cannot allocate %zu bytes to drop a payload", room);
        return -1;
    }
    m_drop_left = length;
    expected_size = length > 0 ? 1 : 0;
    PSS_LOG(Logger::L_INFO, L"[INFO]", L"Path is not set, dropping buffer");
    return 0;
}

// Kept whole for the caller, who makes its file: no name is taken and
// nothing is on disk until then.
int PSocketStream::ReceivePayloadInMemory(PObject::binary_type& binary, uint64_t length)
{
    func_stack.pop_back(); // BufferToBinaryLength
    func_stack.pop_back(); // BufferToBinary
    func_stack.push_back(&PSocketStream::BufferToMemory);
    m_received_bytes.clear();
    m_received_bytes.reserve(static_cast<size_t>(length));
    m_received_in_memory = false;
    m_memory_left = length;
    binary.offset = 0;
    expected_size = length > 0 ? 1 : 0;
    return 0;
}

// Into a new temporary file beside the receive location. The name is ours
// only if we create the file under it: the window then works on that
// descriptor, never on whatever the name might point to later.
int PSocketStream::ReceivePayloadIntoNewFile(PObject::binary_type& binary, uint64_t length)
{
    const cross::file_type new_file = openNewTemporaryFileMakingFolder(recv_location, binary.path);
    if (new_file == cross::INVALID_FILE_VALUE) {
        PSS_ERROR(L"Cannot create temp file on %s: %s", recv_location.c_str_utf8(), std::strerror(errno));
        binary.path.clear();
        return translateBufferError();
    }
    binary.offset = 0;
    return ReceivePayloadIntoFile(binary.path, 0, length, new_file);
}

// Makes the window that receives the payload at offset of the file (adopting
// new_file when one was created for it) and makes it the current buffer.
int PSocketStream::ReceivePayloadIntoFile(const path_type& path, uint64_t offset, uint64_t final_size,
                                          cross::file_type new_file)
{
    FileMappingBuffer* window = MakeWindow(path, final_size, MAP_FOR_WRITE);
    if (new_file != cross::INVALID_FILE_VALUE)
        window->adoptFile(new_file);
    if (window->initialize(offset) < 0)
        return translateBufferError();
    func_stack.pop_back(); // BufferToBinary stays
    current_buffer = window;
    expected_size = window->capacity;
    // From here Recv reads straight into the window, never beyond its room,
    // so only the bytes that came with the header are in the protocol buffer.
    FillWindowFromProtocolBuffer();
    return 0;
}

int PSocketStream::BufferToBinaryLength()
{
    const uint64_t length = current_buffer->readInt(kBinaryLengthBytes);
    if (!PayloadLengthAsAnnounced(length))
        return ERR_INPUT;
    PObject::binary_type& binary = object_stack.back()->asBinary();
    if (!binary.path.empty()) {
        // A template names the file: resume it at the template's offset.
        if (length > UINT64_MAX - binary.offset) {
            PSS_ERROR(L"payload of %llu bytes at offset %llu is too long", static_cast<unsigned long long>(length),
                      static_cast<unsigned long long>(binary.offset));
            return -1;
        }
        return ReceivePayloadIntoFile(binary.path, binary.offset, binary.offset + length, cross::INVALID_FILE_VALUE);
    }
    if (recv_location.empty())
        return DropPayload(length);
    if (m_in_memory_limit > 0 && length <= m_in_memory_limit)
        return ReceivePayloadInMemory(binary, length);
    return ReceivePayloadIntoNewFile(binary, length);
}

void PSocketStream::FillWindowFromProtocolBuffer()
{
    FileMappingBuffer* window = binary_buffer;
    uint64_t owed = window->file_size - window->progress();
    size_t n = std::min(protocol_buffer->size, window->left());
    if (owed < n)
        n = static_cast<size_t>(owed);
    if (n == 0)
        return;
    protocol_buffer->copyTo(window->data + window->size, n);
    window->size += n;
}

int PSocketStream::BufferToBinary()
{
    FileMappingBuffer* window = binary_buffer;
    PObject::binary_type& binary = object_stack.back()->asBinary();
    uint64_t present = window->progress();
    if (window->capacity != 0 && !window->isFinalBlock()) {
        // A wide window only where the socket holds one already: it fills at
        // once, so its bytes count as held no later than narrow ones would
        // (a link slower than the reads keeps narrow windows).
        if (window->mayWiden())
            window->setNextWindowWide(socketHolds(socket) >= kPlainLargeFileWindow);
        if (window->shiftBlock() < 0)
            return translateBufferError();
        expected_size = window->capacity;
        binary.offset = binary.length = present;
        // More of the payload may have come in with the header than one
        // window holds: it goes to the following windows, in order.
        FillWindowFromProtocolBuffer();
        return 0;
    }
    current_buffer = protocol_buffer;
    if (window->finalizeKeepingFile(m_received_file) < 0)
        return translateBufferError();
    binary.offset = binary.length = present;
    EndObject();
    return 0;
}

int PSocketStream::BufferToMemory()
{
    // Appended piece by piece from the ring: growing the string first
    // would fill it with zeros only to write over them.
    size_t n = static_cast<size_t>(std::min<uint64_t>(current_buffer->size, m_memory_left));
    while (n > 0) {
        size_t piece = 0;
        const char* bytes = current_buffer->headPiece(piece);
        piece = std::min(piece, n);
        m_received_bytes.append(bytes, piece);
        current_buffer->discard(piece);
        m_memory_left -= piece;
        n -= piece;
    }
    if (m_memory_left > 0) {
        expected_size = 1;
        return 0;
    }
    PObject::binary_type& binary = object_stack.back()->asBinary();
    binary.offset = binary.length = m_received_bytes.size();
    m_received_in_memory = true;
    EndObject();
    return 0;
}

int PSocketStream::BufferDrop()
{
    size_t n = static_cast<size_t>(std::min<uint64_t>(current_buffer->size, m_drop_left));
    current_buffer->discard(n);
    m_drop_left -= n;
    if (m_drop_left > 0) {
        expected_size = 1;
        return 0;
    }
    PSS_LOG(Logger::L_INFO, L"[INFO]", L"Buffer Dropped");
    EndObject();
    return 0;
}
