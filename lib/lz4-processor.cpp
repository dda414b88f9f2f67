#include "lz4-processor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// A block smaller than this is coded on the caller's thread: handing it to
// another thread and back costs more than coding it (headers, small files).
const size_t kThreadedBlockMin = 16384;

// Blocks in flight beyond the block threads: the caller's thread codes one
// while the threads code theirs, and one more waits, coded, for the socket.
const size_t kExtraBlocksInFlight = 2;

}  // namespace

// Every failure line of this file: level, component and source prefix.
#define LZ4_LOG_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] lz4-processor(%d): " fmt L"\n", ##__VA_ARGS__)

struct LZ4Compressor::Slot {
    LZ4BlockJob job;
    std::unique_ptr<char[]> input;  // a copy of a block coded by the threads
    std::unique_ptr<char[]> output;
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
    // The threads may still be coding a block into a slot.
    for (size_t i = 0; i < m_in_flight; ++i)
        LZ4BlockPool::instance().finish(&slotAt(i)->job);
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
    // and, at the end, the end mark behind it.
    m_outbuf_size = LZ4F_HEADER_SIZE_MAX + LZ4F_compressBound(0, m_lz4_comp_pref);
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
    m_slots.assign(LZ4BlockPool::instance().threadCount() + kExtraBlocksInFlight, nullptr);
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

long LZ4Compressor::submitBlock(const void* buffer, size_t length, bool may_use_threads)
{
    if (!m_outbuf || m_slots.empty() || m_ended) {
        LZ4_LOG_ERROR(L"LZ4F_compressUpdate failed %d", -1);
        return -1;
    }
    if (length == 0)
        return 0;
    if (m_in_flight == m_slots.size())
        return 0;
    const size_t n = std::min(length, m_max_input);
    Slot*& slot = m_slots[(m_first + m_in_flight) % m_slots.size()];
    if (!slot) {
        std::unique_ptr<Slot> made(new (std::nothrow) Slot());
        if (made)
            made->output.reset(new (std::nothrow) char[LZ4BlockPool::outputBound(m_max_input)]);
        if (!made || !made->output) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return -1;
        }
        slot = made.release();
    }
    LZ4BlockJob& job = slot->job;
    if (m_store_left > 0) {
        job.try_compress = false;
        --m_store_left;
    } else {
        // Data that did not compress lately is tried one block at a time:
        // the blocks behind a try go as they are until it tells.
        job.try_compress = m_store_run == 0 || !m_probe;
        if (job.try_compress && m_store_run > 0)
            m_probe = slot;
    }
    job.output = slot->output.get();
    job.input_len = n;
    // A stored block is only a copy, and a small one is done sooner here
    // than handed over.
    const bool threaded =
        may_use_threads && job.try_compress && n >= kThreadedBlockMin && LZ4BlockPool::instance().threadCount() > 0;
    if (threaded) {
        if (!slot->input)
            slot->input.reset(new (std::nothrow) char[m_max_input]);
        if (!slot->input) {
            LZ4_LOG_ERROR(L"Failed to allocate output buffer.");
            return -1;
        }
        std::memcpy(slot->input.get(), buffer, n);
        job.input = slot->input.get();
        ++m_in_flight;
        LZ4BlockPool::instance().submit(&job);
    } else {
        job.input = static_cast<const char*>(buffer);
        LZ4BlockPool::encode(job);
        job.input = nullptr;
        job.state = LZ4BlockJob::DONE;
        ++m_in_flight;
    }
    return static_cast<long>(n);
}

long LZ4Compressor::Submit(const void* buffer, size_t length)
{
    return submitBlock(buffer, length, true);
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
        LZ4BlockPool::instance().finish(&job);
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
    job.state = LZ4BlockJob::IDLE;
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
        if (submitBlock(m_inbuf, m_inbuf_size, false) <= 0) {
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
    return m_outbuf_len == 0 && m_inbuf_size == 0 && !m_lib_pending;
}

void LZ4Decompressor::ProduceOutput(size_t max_size, void** buffer, size_t* length)
{
    *buffer = m_outbuf + m_outbuf_offset;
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

int LZ4Decompressor::decodeStep(void* dst, size_t* room_then_produced)
{
    const size_t room = *room_then_produced;
    *room_then_produced = 0;
    if (!m_lz4_decomp || !*m_lz4_decomp || !m_outbuf) {
        LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(0), "not initialized");
        return -1;
    }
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
    if ((!m_inbuf || m_inbuf_size == 0) && !m_lib_pending)
        return 0;

    size_t produced = m_outbuf_size;
    if (decodeStep(m_outbuf, &produced) < 0)
        return -1;
    m_outbuf_len = produced;
    m_outbuf_offset = 0;
    ProduceOutput(max_size, buffer, length);
    return 0;
}

int LZ4Decompressor::ProcessInto(void* dst, size_t room, size_t* produced)
{
    *produced = 0;
    if (m_outbuf && m_outbuf_len > 0) {
        void* pending = nullptr;
        ProduceOutput(room, &pending, produced);
        std::memcpy(dst, pending, *produced);
        return 0;
    }
    if ((!m_inbuf || m_inbuf_size == 0) && !m_lib_pending)
        return 0;
    *produced = room;
    return decodeStep(dst, produced);
}
