#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file-op-ex.h"
#include "protocol/pobject.h"

typedef struct ssl_st SSL;
class LZ4Compressor;
class LZ4Decompressor;
class SocketBuffer;
class MemoryBuffer;
class FileMappingBuffer;
struct CBuffer;

// The non-blocking, resumable PObject codec of data connections. Each call
// moves at most a byte budget and returns ERR_WOULD_BLOCK as soon as the
// socket can move no more; the half-finished value stays in the two stacks
// and resumes on the next call. File payloads (binary values) go between the
// socket and the file through a file window (64 KiB; larger for a large
// file of a plain stream), never through the protocol buffer. One thread
// drives a stream, in one direction.
//
// Wire differences from the blocking codec: null is the single byte 00, an
// integer takes the fewest bytes that hold it, map keys go out whole, and
// buffer and binary_ex values are not supported.
class PSocketStream {
public:
    enum ErrorCode {
        ERR_OK = 0,
        ERR_SYS = -1,
        ERR_IO = -2,
        ERR_WOULD_BLOCK = -3,
        ERR_DISKFULL = -4,
        ERR_INPUT = -5,
        ERR_FBIG = -6,
        ERR_DROP_LARGE = -7,
        // The file of a payload being sent is not the version that was
        // offered, or changed while it was read.
        ERR_CHANGED = -8,
    };

    typedef int (PSocketStream::*HandleFunction)();
    typedef PObject::path_type path_type;

    // A payload with nowhere to go is read and thrown away up to this length.
    static constexpr uint64_t kMaxDropSize = 104857600;
    // Where wide windows are asked for (SetWideFileWindows), a large file of
    // a stream without TLS or LZ4 moves through windows this large: each
    // send, receive and file call then moves eight times the bytes, and on a
    // machine whose cores are busy with other work the data path's CPU per
    // byte is what limits it. Through TLS or LZ4 the records and blocks set
    // the calls' sizes, and the windows stay at 64 KiB.
    static constexpr uint64_t kPlainLargeFileWindow = 512 * 1024;
    // Limits on one received object (file payloads not counted), so a
    // hostile peer cannot make the decoder recurse or allocate without bound.
    static constexpr size_t kMaxNestingDepth = 128;
    static constexpr uint64_t kMaxObjectBytes = 16u * 1024 * 1024;
    static constexpr uint64_t kMaxObjectValues = 1000000;

    PSocketStream();
    ~PSocketStream();
    PSocketStream(const PSocketStream&) = delete;
    PSocketStream& operator=(const PSocketStream&) = delete;

    void SetSocket(cross::socket_t& socket);
    // Set between objects; every later file window takes them over. The TLS
    // connection is switched to partial writes with a movable write buffer,
    // which the ring's retries after a blocked write rely on.
    void SetSsl(SSL* ssl);
    void SetCompressor(LZ4Compressor* compressor);
    void SetDecompressor(LZ4Decompressor* decompressor);

    // Starts sending a copy of o.
    void SetSend(const PObject& o);
    void SetSend(PObject&& o);
    // Starts sending the elements of o["array"] one after another, each a
    // complete value, with no array tags around them.
    void SetBatchSend(const PObject& o);
    // The same, taking o over instead of copying it.
    void SetBatchSend(PObject&& o);
    // Starts sending `encoded`: whole values already in their wire form
    // (EncodedMap), one after another, as a batch of them would go. False
    // when the protocol buffer cannot be made big enough for it.
    bool SetSendEncoded(const std::string& encoded);
    // Starts sending `encoded`, one whole value already in its wire form
    // (EncodedMap), and then o, as a batch of the two would go. False when
    // the protocol buffer cannot be made big enough for it.
    bool SetSendAfterEncoded(const std::string& encoded, PObject&& o);
    // The same with `after` written once o is out: o is then a value inside
    // the encoded ones (a file region inside its object), `after` the ends
    // of the maps around it.
    bool SetSendEncodedAround(const std::string& encoded, PObject&& o, const std::string& after);
    // The file payload of the object being sent goes out only while its file
    // is this version: size bytes, modified at mtime_us (microseconds since
    // the epoch, compared to the millisecond; 0 takes any time). Set after SetSend; the object fails with
    // ERR_CHANGED when the file is another version when it is opened, or
    // has changed by the time its last block has been read.
    void ExpectSendFile(uint64_t size, uint64_t mtime_us);
    // The payload's file at path, already opened by the caller as a regular
    // file (fd, taken over) with its stat taken after opening: the payload is
    // read from it, and that stat is the version kept to, in place of a look
    // by name and an open here. Set after ExpectSendFile; closed unused when
    // the object sends another path or is given up.
    void OfferSendFile(const path_type& path, cross::file_type fd, const struct stat& opened);
    // ERR_OK once the whole object (compressed bytes included) has left,
    // ERR_WOULD_BLOCK while it has not, or a failure.
    ErrorCode Send(size_t max_send);

    // The template into which the next received value is merged; a binary in
    // it with a path receives its payload into that file at its offset.
    void SetRecv(const PObject& o);
    // The next received payload must be this many bytes, as the header
    // before it announced: another length fails the object with ERR_INPUT
    // before a byte of it is written. Like the receive location it holds for
    // the next object only.
    void ExpectRecvPayload(uint64_t length);
    // Receives at most max_recv bytes; does not parse.
    ErrorCode Recv(size_t max_recv);
    // The room of the file window a payload moves through now (0: none), so
    // that an unlimited step can take a whole window.
    size_t FileWindowBytes() const;
    // Whether the next payload's file window may be wide (see
    // kPlainLargeFileWindow); read when the window is made. Off by default,
    // so that only the engine's data connections take the larger windows'
    // memory.
    void SetWideFileWindows(bool wide) { m_wide_file_windows = wide; }
    // Parses what was received; ERR_OK hands over a complete object. What
    // object held is replaced; a map of the same keys as the object to come
    // (the last header of a connection) lends it its members' room.
    ErrorCode GetNextAvailibleReceivedObject(PObject& object);

    // A step is pending, or the current buffer (or the compressor's staging)
    // holds bytes.
    bool IsTransferring();
    bool HasMoreObjectToRead();
    PObject& GetCurrentObject();
    // File bytes sent or received so far, from the start of the file; 0
    // without a window or once it has been finished.
    uint64_t GetTransferredBytes();
    // Receiving: the end of the file bytes known to be in the file (the
    // rest may still wait in the window or for the writer thread); 0
    // without a window.
    uint64_t GetWrittenBytes() const;
    // Folder and name prefix for a payload without a file, next object only.
    void SetRecvLocation(const path_type& path);
    // A payload for the receive location of at most limit bytes is kept in
    // memory, whole, instead of going to a temporary file: the caller then
    // takes it (TakeReceivedBytes) and makes the file where it pleases.
    // Next object only; 0, the default, keeps every payload to a file.
    void SetRecvInMemoryUpTo(uint64_t limit);
    // The last payload received whole in memory, moved into bytes (whose
    // room is taken over); false when there is none. Unclaimed, it goes when
    // the next object starts or the stream is cleared.
    bool TakeReceivedBytes(std::string& bytes);
    // The stream's code for a failure of a payload file with this errno.
    static ErrorCode FileErrorCode(int error);
    // The file of the last payload received whole, still open with all its
    // bytes written, handed to the caller (who closes it) so that it can be
    // synced and timed without being looked up by name again; INVALID_FILE_VALUE
    // when there is none. Unclaimed, it is closed when the next payload
    // starts or the stream is cleared.
    cross::file_type TakeReceivedFile();
    size_t GetLastTransferredBytes() const;
    // The errno of the payload file's failure behind the last error of Send,
    // Recv or GetNextAvailibleReceivedObject; 0 when that error did not come
    // from the file (or there was none).
    int GetLastFileError() const { return m_file_error; }
    // Bytes every Recv so far has taken in, whatever objects they belong to.
    uint64_t GetTotalReceivedBytes() const { return total_received_bytes; }
    // The last Recv read a plain socket and got less than it had room for:
    // another read before the socket signals again would find nothing.
    bool SocketDrained() const { return m_socket_drained; }
    // The last Recv found the connection closed in order by the other end
    // (not reset, not failed).
    bool PeerClosed() const { return m_peer_closed; }
    // The last Recv failed because the LZ4 decompressor refused the bytes.
    bool DecompressorRefused() const { return m_decompressor_refused; }
    // The tag the decoder last refused as unknown; -1 while it refused none.
    // The first bytes of another layer (an LZ4 frame, a TLS record) read as
    // such a tag.
    int LastUnknownTag() const { return m_unknown_tag; }
    // The decoder refused an object of this protocol for one of its limits
    // (size, values, nesting): the bytes were in the right layer.
    bool LastObjectOverLimit() const { return m_over_limit; }
    // Received bytes the decoder has not consumed yet.
    size_t GetBufferedBytes() const;
    // Drops the window and both stacks; received bytes, the receive location
    // and the has-more flag stay.
    void ClearState();

private:
    int translateBufferError();
    // Whether the open payload file differs from the version it was opened
    // as (size or modification time, on its descriptor).
    bool SendFileChanged();
    int HandleFromBuffer();
    int HandleToBuffer();
    void EndObject();
    int AdjustBufferCapacity();
    // Receiving: moves payload bytes that arrived in the protocol buffer into
    // the window, up to its room.
    void FillWindowFromProtocolBuffer();
    void DeleteWindow();
    void CloseReceivedFile();
    FileMappingBuffer* MakeWindow(const path_type& path, uint64_t file_size, int mapping_type);
    bool IsSendComplete();
    // The steps of Send after encoding: the pieces sent, then the result.
    // Inline, and defined only in the file that calls them: the compiler may
    // fold them back into Send.
    inline int SendPieces(size_t max_send, size_t* sent, int* step_result);
    inline ErrorCode SendResult(int s);
    inline ErrorCode SendFailure(int s);
    // Whether the bytes held for the socket may be followed at once, in the
    // same step and within budget, by the next piece of the object.
    bool CanGatherNext(size_t budget) const;

    // Encoding steps.
    int HandleObjectType(int object_type);
    int ObjectToBuffer();
    int IntegerLengthToBuffer();
    int IntegerToBuffer();
    int StringLengthToBuffer();
    int StringToBuffer();
    int ArrayToBuffer();
    int MapToBuffer();
    int KeyToBuffer();
    // A member whose value is a number or a text goes out whole when the
    // buffer has room for it; false leaves it to the steps.
    bool MemberToBufferAtOnce();
    int KeyLengthToBuffer();
    int KeyBytesToBuffer();
    int TagEndToBuffer();
    // The encoded sends: encoded, then *o (none when null), then after.
    bool StartEncodedSend(const std::string& encoded, PObject* o, const std::string& after);
    int EncodedToBuffer();
    int EncodedAfterToBuffer();
    int BinaryLengthToBuffer();
    // The steps of BinaryLengthToBuffer.
    int CheckFileToSend(const PObject::binary_type& binary, struct stat& st, cross::file_type& offered,
                         uint64_t& size);
    int OpenFileToSend(FileMappingBuffer* window, const PObject::binary_type& binary, const struct stat& st,
                        cross::file_type offered, uint64_t size);
    int StartSendingPayload(FileMappingBuffer* window, uint64_t offset, uint64_t size);
    int StartSendingEmptyPayload(FileMappingBuffer* window, uint64_t offset, cross::file_type offered);
    int BinaryToBuffer();

    // Decoding steps.
    int HandleTag(unsigned tag);
    int BufferToObject();
    int BufferToIntegerLength();
    int BufferToInteger();
    int BufferToStringLength();
    int BufferToString();
    int BufferToArray();
    int BufferToMap();
    int BufferToKey();
    // A member whose value is a number or a text is taken whole once all of
    // it is buffered: 1 when taken, 0 to leave it to the steps, negative
    // when it breaks a limit of the object.
    int BufferToMemberAtOnce();
    // The next object, when all of it is buffered and it is a map of numbers
    // and texts under exactly the keys of the map object holds, in their
    // order (a connection's headers repeat their keys): its values are read
    // straight into object's members, with no member built or freed. False,
    // with nothing taken, for anything else, which the steps decode (and
    // refuse) as always.
    bool BufferToMembersInPlace(PObject& object);
    int BufferToBinaryLength();
    // The steps of BufferToBinaryLength: the length checked, then where the
    // payload goes.
    bool PayloadLengthAsAnnounced(uint64_t length);
    int DropPayload(uint64_t length);
    int ReceivePayloadInMemory(PObject::binary_type& binary, uint64_t length);
    int ReceivePayloadIntoNewFile(PObject::binary_type& binary, uint64_t length);
    int ReceivePayloadIntoFile(const path_type& path, uint64_t offset, uint64_t final_size, cross::file_type new_file);
    int BufferToBinary();
    // A payload kept in memory, taken as it arrives.
    int BufferToMemory();
    int BufferDrop();

    std::string HandleFunctionToString(HandleFunction func);
    std::string FuncStackToString();
    std::string ObjectStackToString();

    MemoryBuffer* protocol_buffer;
    FileMappingBuffer* binary_buffer;
    SocketBuffer* current_buffer;
    bool m_socket_drained = false;
    bool m_peer_closed = false;
    bool m_decompressor_refused = false;
    int m_unknown_tag = -1;
    bool m_over_limit = false;
    std::vector<PObject*> object_stack;
    std::vector<HandleFunction> func_stack;
    PObject current_object;
    // The keys of the maps being sent, innermost last.
    std::vector<const PObject::string_type*> key_stack;
    size_t expected_size;
    size_t last_transfer_bytes;
    int m_file_error = 0;
    uint64_t total_received_bytes = 0;
    cross::socket_t socket;
    path_type recv_location;
    bool has_more_object_to_read;
    cross::file_type m_received_file = cross::INVALID_FILE_VALUE;
    // SetRecvInMemoryUpTo's limit; the payload being kept in memory, the
    // bytes of it still to come, and whether it is whole.
    uint64_t m_in_memory_limit = 0;
    std::string m_received_bytes;
    uint64_t m_memory_left = 0;
    bool m_received_in_memory = false;

    CBuffer* m_cbuffer;
    // Payload bytes still to be thrown away.
    uint64_t m_drop_left;
    // What the object being received has cost so far.
    uint64_t m_recv_bytes;
    uint64_t m_recv_values;
    // The version the next payload must be (ExpectSendFile), and the one the
    // payload being sent was opened as.
    bool m_expect_file = false;
    uint64_t m_expect_size = 0;
    uint64_t m_expect_mtime_us = 0;
    uint64_t m_sent_file_size = 0;
    // The length the next received payload must have (ExpectRecvPayload).
    bool m_expect_payload = false;
    uint64_t m_expect_payload_length = 0;
    int64_t m_sent_file_mtime_ns = 0;
    // The file offered for the next payload (OfferSendFile).
    cross::file_type m_offered_fd = cross::INVALID_FILE_VALUE;
    path_type m_offered_path;
    struct stat m_offered_stat {};
    // The offered file when it is path's (its stat in st), else none.
    cross::file_type TakeOfferedFile(const path_type& path, struct stat& st);
    void DropOfferedFile();
    // A send was set and has not yet come back done: its last bytes may
    // leave from a sender thread of the TLS layer, between two steps, and
    // only the step that sees them gone ends the object.
    bool m_send_open = false;
    // See SetWideFileWindows.
    bool m_wide_file_windows = false;
    // The value SetSendAfterEncoded sends first, in its wire form; its room
    // is kept for the next.
    std::string m_encoded;
    std::string m_encoded_after;  // and what it sends after the value
};
