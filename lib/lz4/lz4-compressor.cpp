#include "lz4-compressor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lz4-block-pool.h"
#include "lz4-frame-api.h"

using lz4_frame::kLz4FrameVersion;

namespace {

// Blocks sent as they are after one that did not compress, doubling while
// the data stays incompressible, up to 4 MiB of 64 KiB blocks: one block in
// 65 is then tried, which notices soon enough when the data changes.
const unsigned kFirstStoreRun = 2;
const unsigned kMaxStoreRun = 64;

// The bytes kept before the next block, for a block of a linked frame that
// does not follow its stream's last block (it starts the stream again with
// them): 16 KiB carry nearly all of what the frame's 64 KiB window would
// (2.21:1 against 2.22:1 on the bench's corpus, 2.12:1 without) for a
// quarter of the time the coder takes to index them.
const size_t kLinkedDict = 16384;

// Room before a block the threads code from a copy, for the bytes kept
// before it in a linked frame.
const size_t kCopyRoom = kLinkedDict;

// A block smaller than this is coded on the caller's thread: handing it to
// another thread and back costs more than coding it (headers, small files).
const size_t kThreadedBlockMin = 16384;

// Blocks in flight beyond the block threads: the caller's thread codes one
// while the threads code theirs, and one more waits, coded, for the socket.
const size_t kExtraBlocksInFlight = 2;
// And more while the link is backlogged: the threads then code blocks hard,
// several times slower each, and with only the slots above every thread
// would stand waiting behind the one block the socket has yet to take,
// while the socket's backlog could carry several more. A fast link never
// shows that backlog, so its sender keeps the smaller window its choice
// between compressing and storing was measured with.
const size_t kExtraBlocksWhileBacklogged = 2;

}  // namespace

struct LZ4Compressor::Slot {
    LZ4BlockJob job;
    std::unique_ptr<char[]> input;  // a copy of a block coded by the threads
    std::unique_ptr<char[]> output;
    // Set while the block is coded from the caller's bytes in place.
    std::function<void()> release_input;
};

LZ4Compressor::LZ4Compressor()
    : m_lz4_comp_pref(nullptr),
      m_lz4_comp(nullptr),
      m_inbuf(nullptr),
      m_inbuf_size(0),
      m_outbuf(nullptr),
      m_outbuf_size(0),
      m_outbuf_len(0)
{
}

LZ4Compressor::~LZ4Compressor()
{
    // The threads may still be coding a block into a slot, or from bytes
    // lent to it.
    for (size_t i = 0; i < m_in_flight; ++i) {
        LZ4BlockPool::instance().finish(&slotAt(i)->job);
        releaseInput(slotAt(i));
    }
    for (Slot* slot : m_slots)
        delete slot;
    free(m_outbuf);
    if (m_lz4_comp) {
        if (*m_lz4_comp)
            LZ4F_freeCompressionContext(*m_lz4_comp);
        delete m_lz4_comp;
    }
    delete m_lz4_comp_pref;
}

int LZ4Compressor::Initialize(size_t max_input_size)
{
    m_lz4_comp = new LZ4F_compressionContext_t(nullptr);
    if (LZ4F_isError(LZ4F_createCompressionContext(m_lz4_comp, kLz4FrameVersion))) {
        LZ4_LOG_ERROR(L"LZ4F_createCompressionContext failed");
        return -1;
    }

    // The header announces 64 KB blocks (the default), independent of each
    // other, with neither block nor content checksums and no content size.
    m_lz4_comp_pref = new LZ4F_preferences_t();
    std::memset(m_lz4_comp_pref, 0, sizeof(*m_lz4_comp_pref));
    m_lz4_comp_pref->autoFlush = 1;
    m_lz4_comp_pref->frameInfo.blockMode = LZ4F_blockIndependent;
    m_lz4_comp_pref->frameInfo.contentChecksumFlag = LZ4F_noContentChecksum;

    // Blocks are coded into their slots; this buffer holds only the header
    // and, at the end, the end mark behind it; or the end mark and the
    // header of a linked frame, and behind them the end.
    m_outbuf_size = 2 * (LZ4F_HEADER_SIZE_MAX + LZ4F_compressBound(0, m_lz4_comp_pref));
    m_outbuf = static_cast<char*>(malloc(m_outbuf_size));
    if (!m_outbuf) {
        LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
        return -1;
    }

    m_inbuf = nullptr;
    m_inbuf_size = 0;
    size_t header = LZ4F_compressBegin(*m_lz4_comp, m_outbuf, m_outbuf_size, m_lz4_comp_pref);
    if (LZ4F_isError(header)) {
        m_outbuf_len = 0;
        LZ4_LOG_ERROR(L"LZ4F_compressBegin failed");
        return -1;
    }
    m_outbuf_len = header;
    m_max_input = max_input_size;
    m_slots.assign(LZ4BlockPool::instance().threadCount() + kExtraBlocksInFlight + kExtraBlocksWhileBacklogged, nullptr);
    return 0;
}

LZ4Compressor::Slot* LZ4Compressor::slotAt(size_t offset_from_first)
{
    return m_slots[(m_first + offset_from_first) % m_slots.size()];
}

int LZ4Compressor::Update(const void* buffer, size_t length)
{
    m_inbuf = buffer;
    m_inbuf_size = length;
    return 0;
}

void LZ4Compressor::releaseInput(Slot* slot)
{
    if (!slot->release_input)
        return;
    std::function<void()> release = std::move(slot->release_input);
    slot->release_input = nullptr;
    release();
}

long LZ4Compressor::submitBlock(const void* buffer, size_t length, bool may_use_threads, const Lend& lend,
                                size_t room_before)
{
    if (!m_outbuf || m_slots.empty() || m_ended) {
        LZ4_LOG_ERROR(L"LZ4F_compressUpdate failed %d", -1);
        return -1;
    }
    // Told afresh before each block: a backlog seen for a block that found
    // no room says nothing of the link when the next one is taken.
    const bool backlogged = m_link_backlogged;
    m_link_backlogged = false;
    // The blocks of the frame under way leave before the new frame's header.
    const bool link_now = !m_linked && may_use_threads && wantsLinkedFrame(backlogged);
    if (length == 0 || m_in_flight == m_slots.size() || (link_now && m_in_flight > 0) ||
        (!backlogged && m_in_flight + kExtraBlocksWhileBacklogged >= m_slots.size())) {
        m_chooser.forgetBacklog();
        return 0;
    }
    if (link_now && beginLinkedFrame() < 0)
        return -1;
    const size_t n = std::min(length, m_max_input);
    Slot* slot = nextSlot();
    if (!slot)
        return -1;
    LZ4BlockJob& job = slot->job;
    const bool threaded = chooseCoder(job, slot, n, may_use_threads, backlogged);
    job.output = slot->output.get();
    job.input_len = n;
    job.dict = nullptr;
    job.dict_len = 0;
    job.stream = nullptr;
    job.continues = false;
    if (threaded) {
        if (placeInput(slot, static_cast<const char*>(buffer), n, n == length ? lend : Lend(), room_before,
                       backlogged) < 0)
            return -1;
        ++m_in_flight;
        LZ4BlockPool::instance().submit(&job);
    } else {
        job.input = static_cast<const char*>(buffer);
        job.cpu_us = job.wall_us = 0;
        LZ4BlockPool::encode(job);
        job.input = nullptr;
        job.state = LZ4BlockJob::DONE;
        ++m_in_flight;
    }
    // A block of the stream leaves its history in the stream; a block that
    // does not follow it needs the bytes kept here.
    m_stream_continues = job.stream != nullptr;
    if (m_linked)
        keepTail(static_cast<const char*>(buffer), n);
    return static_cast<long>(n);
}

LZ4Compressor::Slot* LZ4Compressor::nextSlot()
{
    Slot*& slot = m_slots[(m_first + m_in_flight) % m_slots.size()];
    if (!slot) {
        std::unique_ptr<Slot> made(new (std::nothrow) Slot());
        if (made)
            made->output.reset(new (std::nothrow) char[LZ4BlockPool::outputBound(m_max_input)]);
        if (!made || !made->output) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return nullptr;
        }
        slot = made.release();
    }
    return slot;
}

bool LZ4Compressor::chooseCoder(LZ4BlockJob& job, Slot* slot, size_t n, bool may_use_threads, bool backlogged)
{
    // The mode as the block was taken: one that ends a period decides
    // only for the blocks behind it.
    const bool storing = m_chooser.storing();
    // While the connection's first blocks still judge the link, a backlog
    // is as often a receiver still starting as a slow link: a block coded
    // hard, five times slower, would hold back the stored blocks behind it,
    // and over a slow link the few blocks of the judgement gain little by it.
    const bool judging_start = m_chooser.judgingStart();
    // A linked frame's line is the limit (slow, backlogged): stored blocks
    // move input no faster than it drains.
    m_chooser.lineRate(m_linked ? m_hard.drainRate() : 0);
    m_chooser.took(n);
    if (storing) {
        job.try_compress = false;
    } else if (m_store_left > 0) {
        job.try_compress = false;
        --m_store_left;
    } else {
        // Data that did not compress lately is tried one block at a time:
        // the blocks behind a try go as they are until it tells.
        job.try_compress = m_store_run == 0 || !m_probe;
        if (job.try_compress && m_store_run > 0)
            m_probe = slot;
    }
    // A stored block is only a copy, and a small one is done sooner here
    // than handed over. While the data does not compress, the block that
    // tries again is coded here too, so that nothing waits in flight before
    // the stored blocks behind it, which then leave straight from the
    // caller's bytes (TakeStoredBlock).
    const bool threaded = may_use_threads && job.try_compress && m_store_run == 0 && n >= kThreadedBlockMin &&
                          LZ4BlockPool::instance().threadCount() > 0;
    // Where the link, not the coders, sets the pace, coding harder moves
    // more of the input through the same link, with CPU the line does not
    // need; blocks the link would wait for stay on the fast coder. Not in a
    // linked frame: linking gains more per CPU-second than the hard coder,
    // and both together cost the sender 1.4 times its CPU and a line kept
    // 0.89 full on a busy machine.
    job.hard = threaded && !judging_start && !m_linked && m_hard.codeHard(n, aheadOfNext(backlogged));
    if (job.hard)
        m_since_hard = 0;
    else if (m_since_hard < kHardQuiet)
        ++m_since_hard;
    return threaded;
}

bool LZ4Compressor::refersBack(bool backlogged)
{
    // A block refers back only behind a backlog and on cores with nothing
    // else to do: the line is the limit then, and the more CPU of coding it
    // behind the bytes before it carries 4 % more through the line.
    // Otherwise the CPU is (the coders', or the cores' shared with other
    // work), and the block is coded on its own, faster, which the linked
    // frame allows.
    if (m_stream_pause > 0) {
        --m_stream_pause;
        return false;
    }
    if (!m_linked || !backlogged || m_hard.coresShared())
        return false;
    if (!m_stream)
        m_stream = LZ4LinkedStream::make();
    return m_stream != nullptr;  // else coded on its own
}

int LZ4Compressor::placeInput(Slot* slot, const char* buffer, size_t n, const Lend& lend, size_t room_before,
                              bool backlogged)
{
    LZ4BlockJob& job = slot->job;
    const bool refers = refersBack(backlogged);
    // The stream codes one block at a time: while it has blocks waiting (its
    // thread fell behind, on a core shared with other work, or the sender
    // took several at once), the block is coded behind the bytes kept
    // before it, on any thread, side by side with the stream's.
    const bool in_stream = refers && !streamBehind();
    // Right behind the stream's own last block, the stream has its history
    // itself; behind any other, the bytes kept of the stream go before the
    // block now.
    const bool continues = in_stream && m_stream_continues;
    const size_t dict_len = refers && !continues ? m_tail_len : 0;
    const char* tail = m_tail ? m_tail.get() + kLinkedDict - dict_len : nullptr;
    // The caller's bytes are coded where they are when it can leave them
    // there; the copy would cost the sending thread its time. The block's
    // history goes right before it, in the room lent with it or in a copy:
    // the coder reads the two as one run, as fast as a block on its own (a
    // history apart costs it a fifth more).
    if (lend && room_before >= dict_len)
        slot->release_input = lend();
    char* input = nullptr;
    if (slot->release_input) {
        input = const_cast<char*>(buffer);
    } else {
        if (!slot->input)
            slot->input.reset(new (std::nothrow) char[kCopyRoom + m_max_input]);
        if (!slot->input) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return -1;
        }
        input = slot->input.get() + kCopyRoom;
        std::memcpy(input, buffer, n);
    }
    job.input = input;
    if (dict_len > 0) {
        std::memcpy(input - dict_len, tail, dict_len);
        job.dict = input - dict_len;
        job.dict_len = dict_len;
    }
    if (in_stream) {
        job.stream = m_stream.get();
        job.stream_seq = m_stream_seq++;
        job.continues = continues;
    }
    return 0;
}

bool LZ4Compressor::streamBehind() const
{
    size_t pending = 0;
    for (size_t i = 0; i < m_in_flight; ++i) {
        const LZ4BlockJob& job = m_slots[(m_first + i) % m_slots.size()]->job;
        pending += job.stream && job.state != LZ4BlockJob::DONE ? 1 : 0;
    }
    return pending >= kStreamBehind;
}

void LZ4Compressor::keepTail(const char* bytes, size_t n)
{
    if (!m_tail) {
        m_tail.reset(new (std::nothrow) char[kLinkedDict]);
        m_tail_len = 0;
        if (!m_tail)
            return;  // the blocks are then coded on their own
    }
    char* tail = m_tail.get();
    if (n >= kLinkedDict) {
        std::memcpy(tail, bytes + n - kLinkedDict, kLinkedDict);
        m_tail_len = kLinkedDict;
        return;
    }
    // Kept at the end of the buffer: the last bytes before the next block.
    const size_t keep = std::min(m_tail_len, kLinkedDict - n);
    std::memmove(tail + kLinkedDict - n - keep, tail + kLinkedDict - keep, keep);
    std::memcpy(tail + kLinkedDict - n, bytes, n);
    m_tail_len = keep + n;
}

size_t LZ4Compressor::TakeStoredBlock(size_t available, char field[4])
{
    const bool backlogged = m_link_backlogged;
    m_link_backlogged = false;
    // Stored for speed, yet the link drains slower than any coder fills it:
    // compressed blocks carry more through it (the start's judgement can
    // take a slow link for a fast one while its socket buffer fills).
    if (backlogged && m_chooser.storing() && !m_chooser.judgingStart() && slowLink()) {
        m_chooser.linkSlow();
        if (!StoresNext())
            return 0;
    }
    if (!m_outbuf || m_outbuf_len > 0 || m_ended || m_in_flight > 0 || (m_inbuf && m_inbuf_size > 0) ||
        !StoresNext() || available == 0)
        return 0;
    // The caller sends it from its own bytes: the block after it is coded on
    // its own.
    m_tail_len = 0;
    m_stream_continues = false;
    const size_t n = std::min(available, std::min(m_max_input, LZ4BlockPool::kMaxBlock));
    // Stored because storing is faster, the data's own run is left as it
    // is for when compression resumes.
    const bool chosen = m_chooser.storing();
    m_chooser.took(n);
    if (!chosen)
        --m_store_left;
    LZ4BlockPool::putSizeField(field, n, true);
    return n;
}

bool LZ4Compressor::slowLink() const
{
    const double rate = m_hard.drainRate();
    return rate > 0 && rate < kSlowLinkRate;
}

bool LZ4Compressor::wantsLinkedFrame(bool backlogged) const
{
    // Only once the connection compresses for the link's sake: not while its
    // first blocks judge the link, nor while it stores them for speed.
    return backlogged && !m_chooser.judgingStart() && !m_chooser.storing() && slowLink();
}

int LZ4Compressor::beginLinkedFrame()
{
    // Blocks never pass through the library's context: it writes only the
    // end mark and the next header, behind output not handed out yet.
    size_t end = LZ4F_compressEnd(*m_lz4_comp, m_outbuf + m_outbuf_len, m_outbuf_size - m_outbuf_len, nullptr);
    if (LZ4F_isError(end)) {
        LZ4_LOG_ERROR(L"LZ4F_compressEnd failed %d", static_cast<int>(end));
        return -1;
    }
    m_lz4_comp_pref->frameInfo.blockMode = LZ4F_blockLinked;
    const size_t header = LZ4F_compressBegin(*m_lz4_comp, m_outbuf + m_outbuf_len + end,
                                             m_outbuf_size - m_outbuf_len - end, m_lz4_comp_pref);
    if (LZ4F_isError(header)) {
        LZ4_LOG_ERROR(L"LZ4F_compressBegin failed");
        return -1;
    }
    m_outbuf_len += end + header;
    m_linked = true;
    // The new frame's first block has no history.
    m_tail_len = 0;
    m_stream_continues = false;
    return 0;
}

LZ4HardBlockPolicy::Ahead LZ4Compressor::aheadOfNext(bool backlogged) const
{
    LZ4HardBlockPolicy::Ahead ahead;
    if (!backlogged)
        return ahead;
    ahead.backlog = m_backlog_bytes;
    for (size_t i = 0; i < m_in_flight; ++i) {
        const LZ4BlockJob& job = m_slots[(m_first + i) % m_slots.size()]->job;
        if (job.state == LZ4BlockJob::DONE)
            ahead.coded += job.output_len;
        else if (job.hard)
            ahead.hard_in_flight = true;
    }
    ahead.idle_coder = LZ4BlockPool::instance().hasIdleThread();
    return ahead;
}

void LZ4Compressor::LinkWaited()
{
    // The oldest block, not coded yet, was to be coded hard: the line waits
    // for the hard coder.
    if (m_in_flight > 0) {
        const LZ4BlockJob& oldest = m_slots[m_first]->job;
        if (oldest.hard && oldest.state != LZ4BlockJob::DONE)
            m_hard.waitedForHard();
        // The line waits for a block that refers back (the linked stream
        // codes one at a time, the others index the bytes before them; the
        // cores are shared with other work): the blocks behind are coded on
        // their own, faster, side by side, for a while.
        if ((oldest.stream || oldest.dict_len > 0) && oldest.state != LZ4BlockJob::DONE)
            m_stream_pause = kStreamPause;
    }
    if (m_since_hard >= kHardQuiet)
        m_chooser.linkWaited();
}

bool LZ4Compressor::OldestPending() const
{
    return m_in_flight > 0 && m_slots[m_first]->job.state != LZ4BlockJob::DONE;
}

long LZ4Compressor::Submit(const void* buffer, size_t length, const Lend& lend, size_t room_before)
{
    return submitBlock(buffer, length, true, lend, room_before);
}

int LZ4Compressor::Collect(void** buffer, size_t* length, bool wait)
{
    *buffer = nullptr;
    *length = 0;
    if (m_outbuf && m_outbuf_len > 0) {
        *buffer = m_outbuf;
        *length = m_outbuf_len;
        m_outbuf_len = 0;
        return 0;
    }
    if (m_in_flight == 0)
        return 0;
    Slot* slot = slotAt(0);
    LZ4BlockJob& job = slot->job;
    if (job.state != LZ4BlockJob::DONE) {
        if (!wait)
            return 0;
        // With a single block thread, this thread codes the newest of its
        // own blocks still queued (the thread takes the oldest first)
        // rather than wait idle. With more, it does not: its own work
        // (reading the file, sending) is what the blocks then wait for, and
        // coding here slowed a sender of 4 and 6 cores by 2-15 %.
        LZ4BlockPool& pool = LZ4BlockPool::instance();
        const bool code_here = pool.threadCount() < 2;
        for (size_t i = m_in_flight; code_here && i > 1 && job.state != LZ4BlockJob::DONE; --i)
            pool.runIfQueued(&slotAt(i - 1)->job);
        pool.finish(&job);
    }
    // Blocks are judged in frame order, so a run of stored blocks follows
    // the last block tried.
    if (slot == m_probe)
        m_probe = nullptr;
    if (job.try_compress) {
        if (job.compressed) {
            m_store_run = 0;
        } else {
            m_store_run = m_store_run == 0 ? kFirstStoreRun : std::min(2 * m_store_run, kMaxStoreRun);
            m_store_left = m_store_run;
        }
    }
    m_hard.coded(job.hard, job.input_len, job.cpu_us, job.wall_us);
    m_hard_blocks += job.hard ? 1 : 0;
    job.state = LZ4BlockJob::IDLE;
    releaseInput(slot);
    *buffer = slot->output.get();
    *length = job.output_len;
    m_first = (m_first + 1) % m_slots.size();
    --m_in_flight;
    return 0;
}

int LZ4Compressor::Process(void** buffer, size_t* length)
{
    // Pending output keeps its order: the header, then blocks in flight.
    if ((m_outbuf && m_outbuf_len > 0) || m_in_flight > 0)
        return Collect(buffer, length, true);

    if (m_inbuf && m_inbuf_size > 0) {
        if (m_inbuf_size > m_max_input) {
            // It would not fit the block it is handed in as.
            *buffer = nullptr;
            *length = 0;
            LZ4_LOG_ERROR(L"LZ4F_compressUpdate failed %d", -1);
            return -1;
        }
        if (submitBlock(m_inbuf, m_inbuf_size, false, Lend(), 0) <= 0) {
            *buffer = nullptr;
            *length = 0;
            return -1;
        }
        m_inbuf = nullptr;
        m_inbuf_size = 0;
        return Collect(buffer, length, true);
    }

    *buffer = nullptr;
    *length = 0;
    return 0;
}

int LZ4Compressor::End(void** buffer, size_t* length)
{
    *buffer = nullptr;
    *length = 0;
    if (!m_lz4_comp || !*m_lz4_comp || !m_outbuf || m_ended || (m_inbuf && m_inbuf_size > 0) || m_in_flight > 0) {
        LZ4_LOG_ERROR(L"LZ4F_compressEnd failed %d", -1);
        return -1;
    }
    // Blocks never pass through the library's context, so the end needs
    // only the end mark; it goes behind output not yet handed out.
    size_t r = LZ4F_compressEnd(*m_lz4_comp, m_outbuf + m_outbuf_len, m_outbuf_size - m_outbuf_len, nullptr);
    if (LZ4F_isError(r)) {
        m_outbuf_len = 0;
        LZ4_LOG_ERROR(L"LZ4F_compressEnd failed %d", static_cast<int>(r));
        return -1;
    }
    m_ended = true;
    *buffer = m_outbuf;
    *length = m_outbuf_len + r;
    m_outbuf_len = 0;
    return 0;
}
