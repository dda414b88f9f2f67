// Gathering messages of the blocking codec without blocking: the frame
// scanner, and the codec run over bytes in memory.
#include "protocol/stream-message.h"

#include <algorithm>
#include <cstring>

#include "channel/channel.h"
#include "wire_format.h"

namespace {

using namespace wire_format;

// The codec's peer as memory: reads come from a block of bytes, writes are
// appended to a string. Nothing else of a channel is used by messages
// without file values.
class MemoryBytesChannel : public Channel {
public:
    MemoryBytesChannel(const std::string* input, std::string* output)
        : Channel(0), m_input(input), m_output(output)
    {
    }

    // Goes through the counting overload and drops the count, so a short read shows only as
    // ERR_IO.
    int Read(char* buf, size_t n) override
    {
        size_t got = 0;
        return Read(buf, n, got);
    }

    int Read(char* buf, size_t n, size_t& got) override
    {
        // The bytes not yet consumed; with no input block every read finds none. For example, with
        // 5 input bytes, position 3 and n 4, got is 2 and the position moves to 5.
        const size_t left = m_input ? m_input->size() - m_pos : 0;
        got = std::min(n, left);
        if (got != 0)
            std::memcpy(buf, m_input->data() + m_pos, got);
        // A short read still copies what was there and advances past it, so a later read starts at
        // the end of the input.
        m_pos += got;
        return got == n ? ERR_OK : ERR_IO;
    }

    int Write(const char* buf, size_t n) override
    {
        // When encoding, the channel has an output but no input; when decoding, it has an input
        // but no output, and every write fails.
        if (!m_output)
            return ERR_IO;
        m_output->append(buf, n);
        return ERR_OK;
    }

    // Appended bytes are already in place, so flushing succeeds exactly when there is an output
    // string.
    int FlushWrite(int) override { return m_output ? ERR_OK : ERR_IO; }

private:
    const std::string* m_input;
    std::string* m_output;
    // The read position never passes the input size, because got is at most left.
    size_t m_pos = 0;
};

} // namespace

// Assigning a default-constructed scanner restores every field, including depth, step and the
// scanned count.
void PStreamMessageScanner::Reset()
{
    *this = PStreamMessageScanner();
}

// Sets the step that reads this value's header. Arrays and maps only raise the depth and stay at
// STEP_TAG, and their members follow as ordinary values. An end tag with no open container is
// malformed.
PStreamMessageScanner::Result PStreamMessageScanner::StartValue(uint8_t tag)
{
    switch (tag) {
    case TAG_NULL:
        m_step = STEP_NULL_LENGTH;
        return NEED_MORE;
    case TAG_INTEGER:
        m_step = STEP_INT_WIDTH;
        return NEED_MORE;
    case TAG_STRING:
        m_step = STEP_STRING_COUNT;
        m_header = 0;
        m_header_left = kStringLengthBytes;
        return NEED_MORE;
    case TAG_BUFFER:
        m_step = STEP_BUFFER_COUNT;
        m_header = 0;
        m_header_left = kBufferLengthBytes;
        return NEED_MORE;
    case TAG_ARRAY:
    case TAG_MAP:
        // A map's members are its keys and values in turn, each framed as a
        // value; whether a key is a string is the decoder's to check.
        ++m_depth;
        return NEED_MORE;
    case TAG_END:
        if (m_depth == 0)
            return MALFORMED;
        --m_depth;
        return EndValue();
    case TAG_BINARY:
    case TAG_BINARY_EX:
        // File values cannot be framed from bytes alone, so the scan stops with its own result.
        return FILE_VALUE;
    default:
        return MALFORMED;
    }
}

PStreamMessageScanner::Result PStreamMessageScanner::EndValue()
{
    m_step = STEP_TAG;
    // COMPLETE only when no container is open. A top-level integer completes after its last byte,
    // but the same integer inside an array returns NEED_MORE.
    return m_depth == 0 ? COMPLETE : NEED_MORE;
}

// State carries across calls, so a message may arrive in any number of pieces. used counts the
// bytes consumed; the scan stops at the first result other than NEED_MORE and leaves the rest of
// the input unconsumed.
PStreamMessageScanner::Result PStreamMessageScanner::Feed(const char* bytes, size_t n, size_t& used)
{
    used = 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    while (used < n) {
        if (m_step == STEP_SKIP) {
            // Payload is passed over in bulk. With m_skip at 10 and 4 bytes left, all 4 are taken,
            // m_skip drops to 6 and the scan waits for more.
            const uint64_t take = std::min<uint64_t>(m_skip, n - used);
            used += static_cast<size_t>(take);
            m_scanned += take;
            m_skip -= take;
            if (m_skip != 0)
                return NEED_MORE;
            Result r = EndValue();
            if (r != NEED_MORE)
                return r;
            continue;
        }
        const uint8_t byte = in[used++];
        ++m_scanned;
        Result r = NEED_MORE;
        switch (m_step) {
        case STEP_TAG:
            r = StartValue(byte);
            break;
        case STEP_NULL_LENGTH:
            r = byte == 0 ? EndValue() : MALFORMED;
            break;
        case STEP_INT_WIDTH:
            // A zero width ends the integer at once; EndValue then replaces the STEP_SKIP just
            // set.
            if (byte > kMaxIntegerWidth)
                return MALFORMED;
            m_skip = byte;
            m_step = STEP_SKIP;
            r = byte == 0 ? EndValue() : NEED_MORE;
            break;
        case STEP_STRING_COUNT:
        case STEP_BUFFER_COUNT:
            // Length bytes accumulate big-endian. The bytes 0x01 then 0x02 give 258.
            m_header = (m_header << 8) | byte;
            if (--m_header_left != 0)
                break;
            m_skip = m_header;
            m_step = STEP_SKIP;
            r = m_skip == 0 ? EndValue() : NEED_MORE;
            break;
        // The loop handles STEP_SKIP before reading a byte, so this case does nothing.
        case STEP_SKIP:
            break;
        }
        if (r != NEED_MORE)
            return r;
    }
    return NEED_MORE;
}

int PStreamDecode(PStream& stream, const std::string& bytes, PObject& object)
{
    // A message cut short in the bytes shows as the failed read of the blocking codec.
    MemoryBytesChannel channel(&bytes, nullptr);
    return stream.Recv(channel, object);
}

int PStreamEncode(PStream& stream, const PObject& object, std::string& bytes)
{
    // Bytes are appended to whatever the string already holds.
    MemoryBytesChannel channel(nullptr, &bytes);
    return stream.Send(channel, object);
}
