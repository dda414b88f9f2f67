#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <lz4frame.h>

// Turns received LZ4 frame bytes back into plain bytes, handed out in
// portions no larger than the room the caller has. The input given to Update
// must stay unchanged until it has been consumed (IsBufferEmpty).
// Checksums are not verified: a peer's frame that announces a content
// checksum mostly never reaches its end where it would be checked, and the
// blocks' own coding still refuses damaged input.
class LZ4Decompressor {
public:
    LZ4Decompressor();
    ~LZ4Decompressor();
    LZ4Decompressor(const LZ4Decompressor&) = delete;
    LZ4Decompressor& operator=(const LZ4Decompressor&) = delete;

    // Creates the context and an output buffer of output_size bytes. 0 or -1.
    int Initialize(size_t output_size);
    // Remembers received bytes as the input still to consume. Always 0.
    int Update(const void* buffer, size_t length);
    // Hands out at most max_size bytes: pending output first, else the output
    // of decoding the remembered input, else null and 0. When input was
    // consumed without producing output the buffer is non-null with length 0.
    int Process(size_t max_size, void** buffer, size_t* length);
    // Fills the caller's room: output still pending first, else the
    // remembered input decoded (a compressed block by way of the own buffer,
    // a stored one copied straight), as much as the room takes. Bytes
    // written in *produced. 0 or -1. room_leaves_thread: the room is read
    // next by another thread, so decoded bytes are copied there past this
    // core's cache.
    int ProcessInto(void* dst, size_t room, size_t* produced, bool room_leaves_thread = false);
    // True when no output is pending, no remembered input is left and the
    // library holds no decoded bytes that did not fit the last room.
    bool IsBufferEmpty();
    void ProduceOutput(size_t max_size, void** buffer, size_t* length);

    // Receiving a block as it is without a copy. A frame of independent
    // blocks is read block by block here rather than by the library, so the
    // caller can read a stored block's bytes straight into its own room:
    // Bytes of the stored block under way that the caller may read itself
    // (nothing else held), else 0.
    size_t StoredBytesAhead() const;
    // The caller read n of those bytes into its room.
    void StoredBytesReceived(size_t n);
    // At a block boundary after a stored block, with nothing held: the next
    // block is likely stored too, so the caller reads its size field apart
    // from the bytes behind it.
    bool ExpectsStoredBlock() const;
    // The block under way, or the last one, is stored: the sender stores
    // lately, and the stream's bytes on the wire are as many as its
    // output's (4 more per block).
    bool LatestBlockStored() const { return m_last_stored; }
    // The caller read field_len (up to 4) bytes of the size field into the
    // start of `input` (its receive buffer, of at least the frame's block
    // size) and body_len bytes behind them into `body`. Of a stored block,
    // the bytes that belong to it stay in body (*kept); whatever else was
    // read is moved into `input` and remembered as input. 0 or -1 (a size
    // beyond the frame's block size).
    int TakeFieldAndBody(char* input, size_t field_len, char* body, size_t body_len, size_t* kept);

private:
    LZ4F_decompressionContext_t* m_lz4_decomp;
    const void* m_inbuf;
    size_t m_inbuf_size;
    char* m_outbuf;
    size_t m_outbuf_size;
    size_t m_outbuf_len;
    size_t m_outbuf_offset;
    // The last decode filled its room: the library may hold more output.
    bool m_lib_pending = false;
    // One LZ4F_decompress step into dst; room in, produced out.
    int decodeStep(void* dst, size_t* room_then_produced);

    // Reading frames block by block (independent blocks, and linked ones
    // of up to 64 KiB with their history; any other frame goes through the
    // library from its header on).
    enum Stage { HEADER, BLOCK_SIZE, STORED, COMPRESSED, SKIP_TO_BLOCK, SKIP_TO_FRAME, LIBRARY };
    int blockStep(char* dst, size_t room, size_t* produced);
    // How a stage's step ends: on to the next stage, done for this call
    // (more input, more room or the pending output's hand-out needed), or
    // failed.
    enum class Step { Next, Stop, Fail };
    Step headerStep();
    Step libraryStep(char* dst, size_t room, size_t* produced);
    Step sizeFieldStep();
    Step storedStep(char* dst, size_t room, size_t* produced);
    Step compressedStep(char* dst, size_t room, size_t* produced);
    // The compressed block under way once all of it is in: in the input
    // itself (*in_place), else gathered in m_block; null while incomplete.
    const char* wholeBlock(bool* in_place);
    // Gathers the block split across reads; true once all of it is in.
    bool gatherBlock();
    // Decodes the block into `into`; its length, or -1 (logged).
    int decodeBlock(const char* src, char* into);
    // A block decoded apart becomes the pending output, handed out into dst
    // as far as room allows.
    Step handOutBlock(char* block, size_t len, char* dst, size_t room, size_t* produced);
    Step skipStep();
    // Logs and says so when Initialize did not complete.
    bool notReady() const;
    int takeHeader();
    // Hands the frame whose header was read (`used` bytes of m_header) to
    // the library. 0 or -1.
    int takeLibraryHeader(size_t used);
    int takeBlockSize();
    // Counts a block's decoded bytes against the content size the frame's
    // header announced; false (logged) once they pass it.
    bool countContent(size_t len);
    void blockDone();
    void consume(size_t n);
    // Copies decoded bytes out into the caller's room, past the cache when
    // the room goes to another thread (set by each ProcessInto).
    void copyOut(char* dst, const char* src, size_t n) const;
    bool m_room_leaves_thread = false;
    // A whole compressed block is gathered, waiting for room to decode into.
    bool blockWaits() const { return m_stage == COMPRESSED && m_left > 0 && m_block_len == m_left; }
    Stage m_stage = HEADER;
    char m_header[LZ4F_HEADER_SIZE_MAX];
    size_t m_header_len = 0;
    char m_field[4];
    size_t m_field_len = 0;
    size_t m_block_max = 0;
    bool m_block_checksums = false;
    bool m_content_checksum = false;
    // The content size the frame's header announced (0: none), and the
    // bytes its blocks decoded to so far: a frame that ends, or runs, off
    // its announced size is damaged.
    uint64_t m_content_size = 0;
    uint64_t m_content_seen = 0;
    // Bytes of the block or the skipped field under way still to come.
    size_t m_left = 0;
    // A compressed block split across reads, gathered here.
    std::vector<char> m_block;
    size_t m_block_len = 0;
    bool m_last_stored = false;
    // Where pending output is handed out from: the own buffer, or a linked
    // block's place in the history.
    char* m_pending = nullptr;
    // A linked frame's history: its output so far, the last 64 KiB of it
    // before m_ring_end, with room for the next block behind them.
    static constexpr size_t kHistory = 65536;
    static constexpr size_t kRing = 4 * kHistory;
    bool m_linked = false;
    std::unique_ptr<char[]> m_ring;
    size_t m_ring_end = 0;
};
