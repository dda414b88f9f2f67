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
