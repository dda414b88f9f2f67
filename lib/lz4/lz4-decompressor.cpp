#include "lz4-decompressor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lz4.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "lz4-frame-api.h"

using lz4_frame::kLz4FrameVersion;

namespace {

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
    m_content_size = info.contentSize;
    m_content_seen = 0;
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
        if (m_content_size != 0 && m_content_seen != m_content_size) {
            LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", static_cast<size_t>(m_content_seen),
                          "frame ends short of its announced content size");
            return -1;
        }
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
    // A stored block's length is the bytes it carries.
    if (stored && !countContent(len))
        return -1;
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

inline bool LZ4Decompressor::countContent(size_t len)
{
    m_content_seen += len;
    if (m_content_size == 0 || m_content_seen <= m_content_size)
        return true;
    LZ4_LOG_ERROR(L"LZ4F_decompress failed [%zu] [%s]", len, "block passes the frame's announced content size");
    return false;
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
    if (!countContent(len))
        return Step::Fail;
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
