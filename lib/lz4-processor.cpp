#include "lz4-processor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lz4.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "log.h"
#include "lz4-block-pool.h"

namespace {

const char* const kComponent = "default_component";

// The frame API version the contexts are created for.
const unsigned kLz4FrameVersion = 100;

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

// Copies below this go through the cache: too short to gain from bypassing it.
const size_t kStreamCopyMin = 4096;

uint32_t readLE32(const char* p)
{
    const auto byte = [p](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The 16 magic numbers of skippable frames: 0x184D2A50 to 0x184D2A5F.
bool isSkippableMagic(const char* p)
{
    return (readLE32(p) & 0xFFFFFFF0u) == 0x184D2A50u;
}

// Copies a decoded block into a room that another thread reads next (a file
// window handed to its writer). Cached stores would first take each line
// back from the core that read it last; streaming stores do not, and the
// decoding thread is the receiver's limit.
void copyPastCache(char* dst, const char* src, size_t n)
{
#ifdef __SSE2__
    if (n >= kStreamCopyMin) {
        const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
        std::memcpy(dst, src, head);
        dst += head;
        src += head;
        n -= head;
        const size_t body = n & ~static_cast<size_t>(63);
        for (size_t i = 0; i < body; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
        }
        // Streaming stores are weakly ordered: fenced before the room is
        // handed over.
        _mm_sfence();
        dst += body;
        src += body;
        n -= body;
    }
#endif
    std::memcpy(dst, src, n);
}

}  // namespace

// Every failure line of this file: level, component and source prefix.
#define LZ4_LOG_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] lz4-processor(%d): " fmt L"\n", ##__VA_ARGS__)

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

LZ4Decompressor::LZ4Decompressor()
    : m_lz4_decomp(nullptr),
      m_inbuf(nullptr),
      m_inbuf_size(0),
      m_outbuf(nullptr),
      m_outbuf_size(0),
      m_outbuf_len(0),
      m_outbuf_offset(0)
{
}

LZ4Decompressor::~LZ4Decompressor()
{
    free(m_outbuf);
    if (m_lz4_decomp) {
        if (*m_lz4_decomp)
            LZ4F_freeDecompressionContext(*m_lz4_decomp);
        delete m_lz4_decomp;
    }
}

int LZ4Decompressor::Initialize(size_t output_size)
{
    m_lz4_decomp = new LZ4F_decompressionContext_t(nullptr);
    if (LZ4F_isError(LZ4F_createDecompressionContext(m_lz4_decomp, kLz4FrameVersion))) {
        LZ4_LOG_ERROR(L"LZ4F_createDecompressionContext failed");
        return -1;
    }
    m_outbuf_size = output_size;
    m_outbuf = static_cast<char*>(malloc(output_size > 0 ? output_size : 1));
    if (!m_outbuf) {
        LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
        return -1;
    }
    m_outbuf_len = 0;
    m_outbuf_offset = 0;
    m_pending = m_outbuf;
    m_inbuf = nullptr;
    m_inbuf_size = 0;
    return 0;
}

int LZ4Decompressor::Update(const void* buffer, size_t length)
{
    m_inbuf = buffer;
    m_inbuf_size = length;
    return 0;
}

bool LZ4Decompressor::IsBufferEmpty()
{
    return m_outbuf_len == 0 && m_inbuf_size == 0 && !m_lib_pending && !blockWaits();
}

void LZ4Decompressor::ProduceOutput(size_t max_size, void** buffer, size_t* length)
{
    *buffer = m_pending + m_outbuf_offset;
    size_t remaining = m_outbuf_len - m_outbuf_offset;
    if (remaining <= max_size) {
        *length = remaining;
        m_outbuf_len = 0;
        m_outbuf_offset = 0;
    } else {
        *length = max_size;
        m_outbuf_offset += max_size;
    }
}

inline bool LZ4Decompressor::notReady() const
{
    if (m_lz4_decomp && *m_lz4_decomp && m_outbuf)
        return false;
    LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(0), "not initialized");
    return true;
}

int LZ4Decompressor::decodeStep(void* dst, size_t* room_then_produced)
{
    const size_t room = *room_then_produced;
    *room_then_produced = 0;
    if (notReady())
        return -1;
    static const char kNoInput[1] = {0};
    const void* input = m_inbuf_size > 0 ? m_inbuf : kNoInput;
    size_t consumed = m_inbuf_size;
    size_t produced = room;
    LZ4F_decompressOptions_t options;
    std::memset(&options, 0, sizeof(options));
    options.skipChecksums = 1;
    size_t r = LZ4F_decompress(*m_lz4_decomp, dst, &produced, input, &consumed, &options);
    if (LZ4F_isError(r)) {
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", produced, LZ4F_getErrorName(r));
        return -1;
    }
    // A block larger than the room is decoded inside the library and handed
    // out in pieces: while a piece fills the room, more may be waiting.
    m_lib_pending = room > 0 && produced == room;

    if (consumed == m_inbuf_size) {
        m_inbuf = nullptr;
        m_inbuf_size = 0;
    } else if (consumed == 0 && produced == 0) {
        // Neither input taken nor output given: calling again would spin.
        LZ4_LOG_ERROR(L"LZ4F_decompress LOGIC ERROR: inbuf_consumed='%zu' inbuf_size='%zu'", consumed, m_inbuf_size);
        return -1;
    } else {
        // The room filled first (or the library flushed output it held);
        // the rest of the input is decoded once this output is taken.
        m_inbuf = static_cast<const char*>(m_inbuf) + consumed;
        m_inbuf_size -= consumed;
    }
    *room_then_produced = produced;
    return 0;
}

int LZ4Decompressor::Process(size_t max_size, void** buffer, size_t* length)
{
    if (m_outbuf && m_outbuf_len > 0) {
        ProduceOutput(max_size, buffer, length);
        return 0;
    }
    *buffer = nullptr;
    *length = 0;
    if ((!m_inbuf || m_inbuf_size == 0) && !m_lib_pending && !blockWaits())
        return 0;

    size_t produced = m_outbuf_size;
    if (m_stage == LIBRARY) {
        if (decodeStep(m_outbuf, &produced) < 0)
            return -1;
    } else if (blockStep(m_outbuf, m_outbuf_size, &produced) < 0) {
        return -1;
    }
    m_pending = m_outbuf;
    m_outbuf_len = produced;
    m_outbuf_offset = 0;
    ProduceOutput(max_size, buffer, length);
    return 0;
}

int LZ4Decompressor::ProcessInto(void* dst, size_t room, size_t* produced, bool room_leaves_thread)
{
    *produced = 0;
    m_room_leaves_thread = room_leaves_thread;
    if (m_outbuf && m_outbuf_len > 0) {
        void* pending = nullptr;
        ProduceOutput(room, &pending, produced);
        copyOut(static_cast<char*>(dst), static_cast<const char*>(pending), *produced);
        return 0;
    }
    if ((!m_inbuf || m_inbuf_size == 0) && !m_lib_pending && !blockWaits())
        return 0;
    if (m_stage == LIBRARY) {
        *produced = room;
        return decodeStep(dst, produced);
    }
    return blockStep(static_cast<char*>(dst), room, produced) < 0 ? -1 : 0;
}

void LZ4Decompressor::copyOut(char* dst, const char* src, size_t n) const
{
    if (m_room_leaves_thread)
        copyPastCache(dst, src, n);
    else
        std::memcpy(dst, src, n);
}

inline void LZ4Decompressor::consume(size_t n)
{
    m_inbuf = static_cast<const char*>(m_inbuf) + n;
    m_inbuf_size -= n;
    if (m_inbuf_size == 0)
        m_inbuf = nullptr;
}

// 1 when the own buffer grew for the frame's blocks (and moved), else 0 or -1.
int LZ4Decompressor::takeHeader()
{
    // The first 5 bytes tell the header's length, the header its frame.
    for (;;) {
        size_t need = 5;
        if (m_header_len >= need) {
            need = LZ4F_headerSize(m_header, m_header_len);
            if (LZ4F_isError(need)) {
                LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(0), LZ4F_getErrorName(need));
                return -1;
            }
        }
        if (m_header_len == need)
            break;
        if (m_inbuf_size == 0)
            return 0;
        const size_t n = std::min(need - m_header_len, m_inbuf_size);
        std::memcpy(m_header + m_header_len, m_inbuf, n);
        m_header_len += n;
        consume(n);
    }
    if (isSkippableMagic(m_header)) {
        // Magic and length, then that many bytes that are no part of the
        // data. The library would take only the magic here and read the
        // length from what follows, so the frame is skipped here, exactly.
        m_left = readLE32(m_header + 4);
        m_header_len = 0;
        m_stage = SKIP_TO_FRAME;
        return 0;
    }
    LZ4F_frameInfo_t info;
    std::memset(&info, 0, sizeof(info));
    size_t used = m_header_len;
    const size_t r = LZ4F_getFrameInfo(*m_lz4_decomp, &info, m_header, &used);
    if (LZ4F_isError(r)) {
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(0), LZ4F_getErrorName(r));
        return -1;
    }
    static const size_t kBlockMax[] = {65536, 262144, 1048576, 4194304};
    const int id = info.blockSizeID == LZ4F_default ? LZ4F_max64KB : info.blockSizeID;
    m_block_max = kBlockMax[id - LZ4F_max64KB];
    m_linked = info.blockMode == LZ4F_blockLinked;
    if (info.frameType != LZ4F_frame || info.dictID != 0 || (m_linked && m_block_max > kHistory)) {
        // The library reads the rest, with its own history.
        m_stage = LIBRARY;
        m_last_stored = false;
        return takeLibraryHeader(used);
    }
    m_header_len = 0;
    if (m_linked) {
        // A frame's history starts with it.
        if (!m_ring)
            m_ring.reset(new (std::nothrow) char[kRing]);
        if (!m_ring) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return -1;
        }
        m_ring_end = 0;
    }
    m_block_checksums = info.blockChecksumFlag == LZ4F_blockChecksumEnabled;
    m_content_checksum = info.contentChecksumFlag == LZ4F_contentChecksumEnabled;
    if (m_outbuf_size < m_block_max) {
        char* grown = static_cast<char*>(realloc(m_outbuf, m_block_max));
        if (!grown) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return -1;
        }
        m_outbuf = grown;
        m_pending = m_outbuf;
        m_outbuf_size = m_block_max;
        m_stage = BLOCK_SIZE;
        return 1;
    }
    m_stage = BLOCK_SIZE;
    return 0;
}

int LZ4Decompressor::takeLibraryHeader(size_t used)
{
    m_header_len = 0;
    // Frames read here before had their headers read through the same
    // context, and a reset does not forget all of them (liblz4 1.9.4 keeps
    // the content size one announced, and refuses the end of a later frame
    // that announces none): the library starts on a fresh context.
    LZ4F_decompressionContext_t fresh = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&fresh, kLz4FrameVersion))) {
        LZ4_LOG_ERROR(L"LZ4F_createDecompressionContext failed");
        return -1;
    }
    LZ4F_frameInfo_t info;
    const size_t r = LZ4F_getFrameInfo(fresh, &info, m_header, &used);
    if (LZ4F_isError(r)) {
        LZ4F_freeDecompressionContext(fresh);
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(0), LZ4F_getErrorName(r));
        return -1;
    }
    LZ4F_freeDecompressionContext(*m_lz4_decomp);
    *m_lz4_decomp = fresh;
    return 0;
}

int LZ4Decompressor::takeBlockSize()
{
    const uint32_t value = readLE32(m_field);
    m_field_len = 0;
    if (value == 0) {
        // The end mark, then the content checksum when announced.
        m_left = m_content_checksum ? 4 : 0;
        m_stage = SKIP_TO_FRAME;
        return 0;
    }
    const bool stored = (value & 0x80000000u) != 0;
    const size_t len = value & 0x7fffffffu;
    if (len > m_block_max) {
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", len, "block larger than the frame's block size");
        return -1;
    }
    m_left = len;
    m_block_len = 0;
    m_last_stored = stored;
    m_stage = stored ? STORED : COMPRESSED;
    if (m_linked && m_ring_end + m_block_max > kRing) {
        // Room for the block's output behind the history it may refer to:
        // the last 64 KiB move to the front (no output is pending from there
        // as a block starts).
        const size_t keep = std::min(m_ring_end, kHistory);
        std::memmove(m_ring.get(), m_ring.get() + m_ring_end - keep, keep);
        m_ring_end = keep;
    }
    return 0;
}

inline void LZ4Decompressor::blockDone()
{
    m_left = m_block_checksums ? 4 : 0;
    // With nothing to skip the next size field is due at once, so a caller
    // may read it apart (ExpectsStoredBlock).
    m_stage = m_left > 0 ? SKIP_TO_BLOCK : BLOCK_SIZE;
}

int LZ4Decompressor::blockStep(char* dst, size_t room, size_t* produced)
{
    *produced = 0;
    if (notReady())
        return -1;
    for (;;) {
        Step step = Step::Next;
        switch (m_stage) {
        case HEADER:
            step = headerStep();
            break;
        case LIBRARY:
            step = libraryStep(dst, room, produced);
            break;
        case BLOCK_SIZE:
            step = sizeFieldStep();
            break;
        case STORED:
            step = storedStep(dst, room, produced);
            break;
        case COMPRESSED:
            step = compressedStep(dst, room, produced);
            break;
        case SKIP_TO_BLOCK:
        case SKIP_TO_FRAME:
            step = skipStep();
            break;
        }
        if (step != Step::Next)
            return step == Step::Fail ? -1 : 0;
    }
}

inline LZ4Decompressor::Step LZ4Decompressor::headerStep()
{
    const int r = takeHeader();
    if (r < 0)
        return Step::Fail;
    // A grown buffer moved: dst may have been the old one.
    return r != 0 || m_stage == HEADER ? Step::Stop : Step::Next;
}

inline LZ4Decompressor::Step LZ4Decompressor::libraryStep(char* dst, size_t room, size_t* produced)
{
    size_t got = room - *produced;
    if (got == 0)
        return Step::Stop;
    if (decodeStep(dst + *produced, &got) < 0)
        return Step::Fail;
    *produced += got;
    return Step::Stop;
}

inline LZ4Decompressor::Step LZ4Decompressor::sizeFieldStep()
{
    if (m_inbuf_size == 0)
        return Step::Stop;
    const size_t n = std::min(sizeof(m_field) - m_field_len, m_inbuf_size);
    std::memcpy(m_field + m_field_len, m_inbuf, n);
    m_field_len += n;
    consume(n);
    if (m_field_len == sizeof(m_field) && takeBlockSize() < 0)
        return Step::Fail;
    return Step::Next;
}

inline LZ4Decompressor::Step LZ4Decompressor::storedStep(char* dst, size_t room, size_t* produced)
{
    if (m_left == 0) {
        blockDone();
        return Step::Next;
    }
    const size_t n = std::min(m_left, std::min(m_inbuf_size, room - *produced));
    if (n == 0)
        return Step::Stop;
    std::memcpy(dst + *produced, m_inbuf, n);
    if (m_linked) {
        // Part of the history the next blocks may refer to.
        std::memcpy(m_ring.get() + m_ring_end, m_inbuf, n);
        m_ring_end += n;
    }
    *produced += n;
    m_left -= n;
    consume(n);
    return Step::Next;
}

inline const char* LZ4Decompressor::wholeBlock(bool* in_place)
{
    *in_place = m_block_len == 0 && m_inbuf_size >= m_left;
    if (*in_place)
        return static_cast<const char*>(m_inbuf);
    return gatherBlock() ? m_block.data() : nullptr;
}

inline bool LZ4Decompressor::gatherBlock()
{
    // A read may end right after the size field, with no input to gather;
    // a block gathered whole earlier needs none.
    if (m_block_len == m_left)
        return true;
    if (m_inbuf_size == 0)
        return false;
    if (m_block.size() < m_block_max)
        m_block.resize(m_block_max);
    const size_t n = std::min(m_left - m_block_len, m_inbuf_size);
    std::memcpy(m_block.data() + m_block_len, m_inbuf, n);
    m_block_len += n;
    consume(n);
    return m_block_len == m_left;
}

inline int LZ4Decompressor::decodeBlock(const char* src, char* into)
{
    // m_left, checked against the frame's block size, is the block's
    // length; the output may not pass the block size either.
    const size_t history = m_linked ? std::min(m_ring_end, kHistory) : 0;
    const int r = LZ4_decompress_safe_usingDict(src, into, static_cast<int>(m_left), static_cast<int>(m_block_max),
                                                into - history, static_cast<int>(history));
    if (r < 0)
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", m_left, "damaged block");
    return r;
}

// Forced into blockStep: the compiler would keep it apart for its size, and
// the call cost 16 to 39 instructions a block more than the step it folds.
[[gnu::always_inline]] inline LZ4Decompressor::Step LZ4Decompressor::compressedStep(char* dst, size_t room,
                                                                                    size_t* produced)
{
    bool in_place = false;
    const char* src = wholeBlock(&in_place);
    if (!src)
        return Step::Stop;
    // Process decodes into the own buffer itself, which then has to hold
    // the whole block behind what it holds already.
    const bool own_buffer = dst == m_outbuf;
    if (own_buffer && room - *produced < m_block_max)
        return Step::Stop;  // decoded on the next call; the input stays until then
    // Any other room gets a copy of the block decoded in the own buffer:
    // the decoder's many small stores run at half speed or less into a
    // window whose memory another thread (the file writer) touched last,
    // and one copy of the block costs far less. A linked block is decoded
    // behind the history it may refer to, and copied from there.
    char* into = m_linked ? m_ring.get() + m_ring_end : own_buffer ? dst + *produced : m_outbuf;
    const int r = decodeBlock(src, into);
    if (r < 0)
        return Step::Fail;
    const size_t len = static_cast<size_t>(r);
    if (in_place)
        consume(m_left);
    m_block_len = 0;
    blockDone();
    if (m_linked)
        m_ring_end += len;
    if (own_buffer) {
        if (m_linked)
            std::memcpy(dst + *produced, into, len);
        *produced += len;
        return Step::Next;
    }
    return handOutBlock(into, len, dst + *produced, room - *produced, produced);
}

inline LZ4Decompressor::Step LZ4Decompressor::handOutBlock(char* block, size_t len, char* dst, size_t room,
                                                           size_t* produced)
{
    m_pending = block;
    m_outbuf_len = len;
    m_outbuf_offset = 0;
    void* out = nullptr;
    size_t n = 0;
    ProduceOutput(room, &out, &n);
    copyOut(dst, static_cast<const char*>(out), n);
    *produced += n;
    // What did not fit is handed out first by the next call.
    return m_outbuf_len > 0 ? Step::Stop : Step::Next;
}

inline LZ4Decompressor::Step LZ4Decompressor::skipStep()
{
    const size_t n = std::min(m_left, m_inbuf_size);
    m_left -= n;
    consume(n);
    if (m_left > 0)
        return Step::Stop;
    if (m_stage == SKIP_TO_BLOCK) {
        m_stage = BLOCK_SIZE;
        return Step::Next;
    }
    LZ4F_resetDecompressionContext(*m_lz4_decomp);
    m_stage = HEADER;
    return m_inbuf_size == 0 ? Step::Stop : Step::Next;
}

size_t LZ4Decompressor::StoredBytesAhead() const
{
    // A linked frame's stored bytes are history too: they pass through here.
    return m_stage == STORED && !m_linked && m_inbuf_size == 0 && m_outbuf_len == 0 ? m_left : 0;
}

void LZ4Decompressor::StoredBytesReceived(size_t n)
{
    m_left -= std::min(n, m_left);
    if (m_left == 0)
        blockDone();
}

bool LZ4Decompressor::ExpectsStoredBlock() const
{
    return m_stage == BLOCK_SIZE && !m_linked && m_last_stored && m_field_len == 0 && m_inbuf_size == 0 &&
           m_outbuf_len == 0;
}

int LZ4Decompressor::TakeFieldAndBody(char* input, size_t field_len, char* body, size_t body_len, size_t* kept)
{
    *kept = 0;
    if (field_len < sizeof(m_field)) {
        Update(input, field_len);
        return 0;
    }
    std::memcpy(m_field, input, sizeof(m_field));
    if (takeBlockSize() < 0)
        return -1;
    if (m_stage == STORED) {
        *kept = std::min(body_len, m_left);
        StoredBytesReceived(*kept);
    }
    // What is not the stored block's is read like any other input.
    const size_t rest = body_len - *kept;
    if (rest > 0)
        std::memmove(input, body + *kept, rest);
    Update(input, rest);
    return 0;
}
