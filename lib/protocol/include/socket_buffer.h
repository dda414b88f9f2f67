#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "file-op-ex.h"

typedef struct ssl_st SSL;
class LZ4Compressor;
class LZ4Decompressor;

// Negative results of SocketBuffer::lineRecv and ringSend.
enum BufferError {
    ERROR_OK = 0,
    ERROR_SYSTEM = -1, // the compressor or decompressor failed
    ERROR_SOCKET = -2, // the socket or TLS call failed; its error says why
    // TLS records held for the socket could not leave yet, or the compressor
    // took bytes but has no output coded yet
    ERROR_WOULD_BLOCK = -3,
};

// Send and compression staging shared by every buffer of one stream (owned
// by the stream).
struct CBuffer {
    char* inbuf;            // compressed bytes received, kCompressedInbufSize bytes
    char* outbuf;           // last output of the (de)compressor; points into that object
    size_t outbuf_len;
    size_t outbuf_consumed; // how much of a compressor output has been sent
    // Pieces of one unit on a plain socket, copied here until the unit's
    // last piece so the whole unit leaves in one call (kGatherCapacity
    // bytes; null: every piece is sent by itself).
    char* gathered;
    size_t gathered_len;
    size_t gathered_sent;   // how much of gathered has left; < gathered_len while any waits
};

// A ring of bytes with the two socket steps of a non-blocking stream. The held
// bytes are the `size` bytes from `head`, wrapping from data + capacity to
// data. Owns none of the pointers; subclasses say who owns `data`.
class SocketBuffer {
public:
    static constexpr size_t kCompressedInbufSize = 65536;
    // Pieces followed by more are gathered only while they fit here; a
    // larger unit goes piece by piece, told to the kernel as followed by more.
    static constexpr size_t kGatherCapacity = 16384;

    SocketBuffer();
    virtual ~SocketBuffer();
    SocketBuffer(const SocketBuffer&) = delete;
    SocketBuffer& operator=(const SocketBuffer&) = delete;

    // Grows the block; the base class cannot and returns -1.
    virtual int reserve(size_t new_capacity);
    // Lends the memory of every byte held (taken from the ring by the
    // caller next) to a block thread that codes them in place: nothing is
    // written there again until the returned function is called, from any
    // thread. Empty when this ring cannot lend (the base class): the bytes
    // are copied then.
    virtual std::function<void()> lendHeldBytes();
    // Bytes right before those held that the block thread may write too
    // once they are lent.
    virtual size_t roomBeforeLent() const { return 0; }
    // True when the bytes put here are next read by another thread (a file
    // window handed to its writer), not by the thread that puts them.
    virtual bool handsBytesToAnotherThread() const { return false; }

    // Appends len bytes at the tail; the caller makes sure len <= left().
    void copyFrom(const char* source, size_t len);
    // Moves len bytes from the head out in ring order; len <= size.
    void copyTo(char* destination, size_t len);
    size_t left() const { return capacity - size; }
    void setSocket(cross::socket_t s) { sock = s; }

    // Has the decompressor decode what it holds into the free room: 1 when
    // it held something (output may still be none), 0 when it held nothing,
    // -1 on failure.
    int getCompressionResult();
    // Receives at most max_recv bytes (through TLS and the decompressor when
    // set) into the free room. Bytes read from the socket (1 when pending
    // decompressed output was delivered without reading), 0 when full or the
    // peer closed, or a BufferError.
    int lineRecv(size_t max_recv);
    // Sends at most max_send held bytes (with a compressor: compresses at most
    // that many and sends the result). Bytes sent, 0 when nothing is held, or
    // a BufferError. Compressed bytes the socket did not take go out first on
    // the next call, even when the buffer has run empty.
    int ringSend(size_t max_send);
    // The next ringSend that empties the buffer says more bytes follow at
    // once, so the pieces of one unit share segments: on a plain socket the
    // kernel is told (MSG_MORE); through TLS the records stay in the write
    // BIO for the last piece's flush. Cleared by that send; the caller sets
    // it only when it sends again in the same step.
    bool more_follows = false;
    // The last ringSend that sent bytes held them back for more to follow.
    bool sent_as_held = false;
    // The last ringSend gave the compressor bytes it has no output for yet
    // (ERROR_WOULD_BLOCK): the caller may give it the next ones at once,
    // which the block threads code meanwhile.
    bool fed_compressor = false;
    // The next ringSend continues after bytes held back in the same step
    // (possibly by another buffer of the stream): TLS records held for it
    // are not flushed first. Cleared by that call.
    bool continues_held = false;
    // Lets bytes sent as followed by more leave now: nothing follows them
    // in this step after all.
    void releaseHeld();

    // Big-endian integer of int_size bytes taken from the head (of more than
    // 8 bytes only the last 8 count); the caller makes sure size >= int_size.
    uint64_t readInt(size_t int_size);
    // The big-endian value of int_size bytes from offset bytes past the
    // head, which stays; the bytes must be buffered.
    uint64_t peekInt(size_t offset, size_t int_size) const;
    // The buffered bytes from the head that lie in one piece (up to the
    // ring's end): a view, valid until the buffer changes; length set to
    // their count.
    const char* headPiece(size_t& length) const;
    // Appends the low int_size bytes big-endian; returns int_size.
    int writeInt(uint64_t input, size_t int_size);
    void clear();
    // Drops min(s, size) bytes from the head.
    void discard(size_t s);

    // Compressed bytes wait in the CBuffer for the socket, or blocks the
    // compressor took wait to be coded or handed out.
    bool hasPendingCompressedOutput() const;
    // Compressed bytes wait in the CBuffer for the socket.
    bool hasStagedCompressedOutput() const;
    // Encrypted records wait in the TLS layer's write BIO for the socket.
    bool hasPendingTlsOutput() const;
    // Gathered pieces of a unit wait for the socket (see CBuffer::gathered).
    bool hasGatheredOutput() const { return cbuffer && cbuffer->gathered_sent < cbuffer->gathered_len; }
    // TLS records this thread must still hand on: those of hasPendingTlsOutput
    // without what a sender thread of the BIO holds.
    bool hasTlsBacklog() const;

    char* head;
    char* data;
    size_t size;
    size_t capacity;
    cross::socket_t sock;
    SSL* ssl;
    LZ4Compressor* compressor;
    LZ4Decompressor* decompressor;
    CBuffer* cbuffer;
    // The last read found the socket empty (a plain recv returned less than
    // it asked for; through TLS, the socket BIO's did, and the TLS layer
    // holds no whole record): asking again now would only meet "would block".
    bool socket_drained;

protected:
    // Makes the held bytes one run starting at data.
    void compact();

private:
    int sendBytes(const char* bytes, size_t len, bool more);
    // The steps of ringSend, in their order. Inline, and defined only in the
    // file that calls them: the compiler may fold them back into the step.
    inline bool sendHeldOutputFirst(int* result);
    inline void takeStoredBlocks(size_t len);
    inline int stageCompressedOutput(size_t len, const char** out, size_t* out_len);
    inline size_t plainRunToSend(size_t len) const;
    inline int sendOutput(const char* out, size_t out_len);
    inline int gatherPiece(const char* out, size_t out_len);
    inline int sendBehindGathered(const char* out, size_t out_len, bool more);
    int recvBytes(char* bytes, size_t len);
    int recvTls(char* bytes, size_t len);
    int compressNext(size_t len);
    // The socket has less than a block left to send: waiting for the block
    // threads now leaves the link idle.
    bool linkNearlyIdle() const;
    // The bytes the socket holds unsent when they are so many that the link
    // is the limit for a while, else 0.
    size_t linkBacklog() const;
    // Sends the rest of a block the compressor left to go as it is: its
    // size field, then its bytes straight from the ring, in one call.
    int sendStoredBlock();
    int sendStoredBlockTls();
    int recvBlockField(size_t room);
    // Sends records the write BIO holds: bytes sent, 0 when none were held,
    // ERROR_WOULD_BLOCK when none could leave, ERROR_SOCKET on failure.
    int flushTls();
    // Sends the gathered bytes that wait: bytes sent, or ERROR_SOCKET with
    // the socket's error.
    int flushGathered();
    // Sends the gathered bytes that wait and then len bytes from `bytes` in
    // one call; how much of `bytes` left, or ERROR_WOULD_BLOCK when the
    // socket took none of them, or ERROR_SOCKET.
    int sendAfterGathered(const char* bytes, size_t len, bool more);

    // A TLS write that would block must be retried with at least as many
    // bytes as the attempt that blocked (OpenSSL's retry rule).
    size_t m_ssl_retry_len;
    // A block going as it is straight from the ring: its size field, how
    // much of that field has not left yet, and its bytes at head not sent.
    char m_stored_field[4];
    size_t m_stored_field_left;
    size_t m_stored_left;
    // Without TLS, the stored blocks behind it in the ring leave in the same
    // send: one system call per 64 KiB block cost a fast link a tenth of
    // what plain bytes move. Their fields and lengths, oldest first; each
    // becomes the one above once that has left.
    static constexpr size_t kStoredBlocksPerSend = 16;
    char m_stored_more_field[kStoredBlocksPerSend][4];
    size_t m_stored_more_len[kStoredBlocksPerSend];
    size_t m_stored_more_count = 0;
    // Makes the first block behind the one that left the one under way.
    void nextStoredBlock();
};
