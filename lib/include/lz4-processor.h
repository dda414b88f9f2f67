#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <lz4frame.h>

#include "lz4-hard-block-policy.h"
#include "lz4-mode-chooser.h"

struct LZ4BlockJob;
class LZ4LinkedStream;

// Compresses one direction of a byte stream into a single LZ4 frame, ended
// only when the connection closes cleanly (End). Output is handed out from
// the object's own buffers, valid until the next call.
// The frame's blocks are independent and it carries no content checksum:
// independent blocks can be coded on several threads and sent in order, and
// a block that does not compress is sent as it is, and what follows does not
// compress it again for a while; the checksum, checked only at a frame's end,
// would cost both ends a pass over every byte on one thread, while a
// connection's frame mostly never ends. A decoder reads such a frame with
// nothing but the library's frame decoder.
// Over a slow link (the socket holds a backlog and drains slower than
// kSlowLinkRate) the frame is ended and a frame of linked blocks follows
// for the rest of the connection: each block coded on the block threads
// behind a backlog then refers to the bytes before it, which carries some
// 4 % more of the stream through the same line for a fifth more of the fast
// coder's CPU. Those blocks are coded one at a time in frame order, through
// one stream that keeps its table and its last 64 KiB from one block to the
// next (each block copied into the stream's ring behind the one before it):
// the line needs under one core of it. Blocks coded on their own (side by
// side) or stored stay valid in a linked frame. Storing is not tried while
// such a line drains no faster than compressing takes input
// (LZ4ModeChooser::lineRate).
// Two ways to feed it: Update and Process code one block at a time, in the
// caller's thread; Submit and Collect keep a few blocks in flight on the
// process's block threads (LZ4BlockPool), at most BlocksInFlight of them.
class LZ4Compressor {
public:
    LZ4Compressor();
    ~LZ4Compressor();
    LZ4Compressor(const LZ4Compressor&) = delete;
    LZ4Compressor& operator=(const LZ4Compressor&) = delete;

    // Prepares for input blocks of at most max_input_size bytes and queues the
    // frame header as the first output. 0 or -1.
    int Initialize(size_t max_input_size);
    // Remembers the next input block (replacing one not yet processed); it
    // is not copied. Always 0.
    int Update(const void* buffer, size_t length);
    // Hands out pending output (the header, then blocks in flight, oldest
    // first), else the compressed remembered block, else null and 0. 0 or -1.
    int Process(void** buffer, size_t* length);

    // Takes up to max_input_size bytes (copied, or coded at once) as the
    // next block of the frame: bytes taken, 0 when as many blocks as it
    // may hold are in flight already (see BlocksInFlight), -1 on failure.
    // With lend, a block of all `length` bytes that goes to the block
    // threads is coded where it is, not copied, when lend() gives a
    // function (else it is copied): the bytes stay unchanged until the
    // block is handed out (or this object is gone), and the function is
    // then called once to release them. room_before: bytes right before
    // `buffer` that are lent with it, where a linked frame's block gets the
    // bytes before it laid in place (else it is copied).
    using Lend = std::function<std::function<void()>()>;
    long Submit(const void* buffer, size_t length, const Lend& lend = Lend(), size_t room_before = 0);
    // Hands out the header if it is still pending, else the oldest block in
    // flight once it is coded (with wait, waiting for it or coding it here),
    // else null and 0. 0 or -1.
    int Collect(void** buffer, size_t* length, bool wait);
    // The frame header has not been handed out yet.
    bool HeaderPending() const { return m_outbuf && m_outbuf_len > 0; }
    // Blocks taken whose output has not been handed out yet.
    bool HasBlocksInFlight() const { return m_in_flight > 0; }
    // When the next block is one to send as it is, and nothing coded waits
    // before it: takes it as a block of up to `available` bytes that the
    // caller sends itself, straight from its own bytes behind the 4-byte
    // size field written into `field`. Returns the block's length, or 0 when
    // the next block is to go through Submit and Collect.
    size_t TakeStoredBlock(size_t available, char field[4]);
    // The next block goes as it is: the data did not compress lately, or
    // stored blocks move this connection's bytes faster (LZ4ModeChooser).
    bool StoresNext() const { return m_store_left > 0 || m_chooser.storing(); }
    // Before TakeStoredBlock: whether to tell LinkBacklogged for that block.
    bool WantsBacklogOfStoredBlocks() const { return m_chooser.backlogWanted(); }
    // Several stored blocks may be taken at once, to leave together: not
    // while the connection's first ones still judge the link.
    bool MayTakeStoredBlocksTogether() const { return !m_chooser.judgingStart(); }
    // The oldest block in flight is not coded yet: Collect with wait
    // would wait for it.
    bool OldestPending() const;
    // The link stood waiting for a coded block (see LZ4ModeChooser). Not
    // counted shortly after a block coded hard: the link was the limit
    // then, and the blocks behind go to the fast coder again; a try of
    // storing would only fill the socket at a slow link's pace. A hard
    // block waited for stops hard coding for a while (LZ4HardBlockPolicy);
    // a linked stream's block waited for has the blocks behind it coded on
    // their own for a while (kStreamPause).
    void LinkWaited();
    // The link drains slower than the block threads fill it, told before the
    // next block taken (Submit or TakeStoredBlock, and only for it), with the
    // bytes the socket holds unsent: a block submitted may go to the hard
    // coder where those bytes and the coded blocks before it keep the line
    // busy meanwhile (LZ4HardBlockPolicy), and may take one of the slots kept
    // for such a link; while blocks are stored for speed, it decides whether
    // compressing is tried again.
    void LinkBacklogged(size_t unsent)
    {
        m_link_backlogged = true;
        m_backlog_bytes = unsent;
        m_chooser.linkBacklogged();
    }
    // The socket took `bytes` of the frame: the rate the line drains at.
    void WireSent(size_t bytes) { m_hard.sent(bytes); }
    // The clock the choice between compressing and storing measures by
    // (tests; by default the steady clock). Before the first block.
    void UseClock(LZ4ModeChooser::Clock now)
    {
        m_chooser = LZ4ModeChooser(std::move(now));
        if (m_start_storing)
            m_chooser.startStoring();
    }
    // Before the first block, for a sender that tells LinkBacklogged for
    // the stored blocks it takes while WantsBacklogOfStoredBlocks: the
    // first blocks go as they are until the link shows itself slow, so a
    // fast link never waits for the coders while the connection starts.
    void StartStoring()
    {
        m_start_storing = true;
        m_chooser.startStoring();
    }
    // The choice of blocks to code hard (tests: one on a clock of their own).
    void UseHardBlockPolicy(const LZ4HardBlockPolicy& policy) { m_hard = policy; }
    const LZ4HardBlockPolicy& HardBlockPolicy() const { return m_hard; }
    // Blocks handed out that the hard coder coded.
    size_t BlocksCodedHard() const { return m_hard_blocks; }
    // The frame under way has linked blocks (the link showed itself slow).
    bool FrameLinked() const { return m_linked; }
    // A socket that drains slower than this (bytes per second), with a
    // backlog, is a slow link: its blocks are compressed, not stored, and
    // its frame is linked. At 2.2:1 the block threads' fast coder then
    // needs under 1.5 cores to keep it full.
    static constexpr double kSlowLinkRate = 300e6;
    // The most blocks in flight at once: while the link is backlogged; two
    // fewer otherwise.
    size_t BlocksInFlight() const { return m_slots.size(); }

    // Ends the frame: hands out output still pending (the header, if nothing
    // went out yet) followed by the end mark. Every
    // block must have been handed out. Nothing can follow. 0 or -1.
    int End(void** buffer, size_t* length);

private:
    struct Slot;
    Slot* slotAt(size_t offset_from_first);
    long submitBlock(const void* buffer, size_t length, bool may_use_threads, const Lend& lend, size_t room_before);
    // The slot of the next block, made on first use; null when out of memory.
    Slot* nextSlot();
    // Chooses the next block's coder (stored, fast or hard) and tells the
    // chooser it was taken: true when it goes to the block threads.
    bool chooseCoder(LZ4BlockJob& job, Slot* slot, size_t n, bool may_use_threads, bool backlogged);
    // The next block refers to the bytes before it (the link is the limit);
    // makes the linked frame's stream on first use.
    bool refersBack(bool backlogged);
    // The stream has kStreamBehind blocks or more not coded yet.
    bool streamBehind() const;
    // Puts a threaded block's input where the coder reads it (lent in place
    // or copied), behind its dictionary in a linked frame. 0 or -1.
    int placeInput(Slot* slot, const char* buffer, size_t n, const Lend& lend, size_t room_before, bool backlogged);
    // Releases the bytes a slot's block was coded from in place, if any.
    static void releaseInput(Slot* slot);
    // What lies before the next block, for the hard coder's choice.
    LZ4HardBlockPolicy::Ahead aheadOfNext(bool backlogged) const;
    // The socket drains slower than kSlowLinkRate.
    bool slowLink() const;
    // The link is slow enough for a linked frame, told for the next block.
    bool wantsLinkedFrame(bool backlogged) const;
    // Queues the end mark and a linked frame's header as pending output.
    int beginLinkedFrame();
    // Keeps the last bytes of a block taken, for the next block's dictionary.
    void keepTail(const char* bytes, size_t n);

    LZ4F_preferences_t* m_lz4_comp_pref;
    LZ4F_compressionContext_t* m_lz4_comp;
    const void* m_inbuf;
    size_t m_inbuf_size;
    // The frame header, then the end mark.
    char* m_outbuf;
    size_t m_outbuf_size;
    size_t m_outbuf_len;
    bool m_ended = false;
    size_t m_max_input = 0;
    // Blocks in flight: a ring of slots, m_in_flight of them from m_first.
    // The slot handed out last is free again once the caller calls again,
    // which is when its output may be overwritten.
    std::vector<Slot*> m_slots;
    size_t m_first = 0;
    size_t m_in_flight = 0;
    // Blocks still to send as they are before trying to compress again, and
    // how many the last block that did not compress earned (doubling while
    // the data stays incompressible).
    unsigned m_store_left = 0;
    unsigned m_store_run = 0;
    // The block in flight that tries compression again after a run.
    Slot* m_probe = nullptr;
    // Set by LinkBacklogged for the next block taken, with the socket's
    // unsent bytes.
    bool m_link_backlogged = false;
    size_t m_backlog_bytes = 0;
    LZ4HardBlockPolicy m_hard;
    size_t m_hard_blocks = 0;
    // Blocks taken since the last one coded hard, up to kHardQuiet.
    static constexpr unsigned kHardQuiet = 16;
    unsigned m_since_hard = kHardQuiet;
    bool m_start_storing = false;
    LZ4ModeChooser m_chooser;
    // The frame under way is linked; once so, it stays so.
    bool m_linked = false;
    // The stream's last bytes before the next block (at the end of the
    // buffer), the dictionary of that block in a linked frame; none at a
    // frame's start and after a block the caller sent itself.
    std::unique_ptr<char[]> m_tail;
    size_t m_tail_len = 0;
    // A linked frame's blocks that refer back are coded in frame order
    // through one stream, which keeps its table and history from one block
    // to the next; the next one's sequence number in it, and whether the
    // last block taken was the stream's (the next one then continues it).
    std::unique_ptr<LZ4LinkedStream> m_stream;
    uint64_t m_stream_seq = 0;
    bool m_stream_continues = false;
    // Blocks still to code on their own after the line waited for the
    // stream: 4 MiB, some 15 ms of a 1 Gbit/s line at 2.2:1.
    static constexpr unsigned kStreamPause = 64;
    unsigned m_stream_pause = 0;
    // Blocks of the stream not coded yet beyond which the next block is
    // coded apart (see placeInput).
    static constexpr size_t kStreamBehind = 2;
};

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
