// The LZ4 frame decoder on hostile bytes, read in pieces of every size.
// The first byte picks how the bytes arrive: bits 0-3 the read size (1 to
// 16, or 4 KiB and up when bit 4 is set), bit 5 ProcessInto rooms instead of
// Process portions, bit 6 rooms handed to another thread (streaming copies);
// the second byte sets the room (1 to 64 KiB). The rest is the wire.
//
// Beside memory errors, one behaviour check: a wire the library's own frame
// decoder takes whole, every checksum verified, must come out of ours the
// same, byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lz4frame.h>

#include "log.h"
#include "lz4-decompressor.h"

namespace {

const size_t kLibraryOutputMax = 16 * 1024 * 1024;

// The library's decoding of the whole wire, or false when it refuses it,
// stops inside a frame or gives more than kLibraryOutputMax.
bool libraryDecode(const std::string& wire, std::string& plain)
{
    LZ4F_dctx* dctx = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION)))
        abort();
    std::string room(65536, '\0');
    size_t pos = 0;
    size_t hint = 1;
    bool whole = true;
    while (pos < wire.size()) {
        size_t dst_len = room.size();
        size_t src_len = wire.size() - pos;
        hint = LZ4F_decompress(dctx, &room[0], &dst_len, wire.data() + pos, &src_len, nullptr);
        if (LZ4F_isError(hint) || (src_len == 0 && dst_len == 0) || plain.size() + dst_len > kLibraryOutputMax) {
            whole = false;
            break;
        }
        pos += src_len;
        plain.append(room.data(), dst_len);
    }
    // Output the library still holds once all input is in.
    while (whole && hint != 0) {
        size_t dst_len = room.size();
        size_t src_len = 0;
        hint = LZ4F_decompress(dctx, &room[0], &dst_len, nullptr, &src_len, nullptr);
        if (LZ4F_isError(hint) || dst_len == 0 || plain.size() + dst_len > kLibraryOutputMax) {
            whole = false;
            break;
        }
        plain.append(room.data(), dst_len);
    }
    LZ4F_freeDecompressionContext(dctx);
    return whole && hint == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Quiet: hostile input makes the decoder log every refusal.
    Logger::Destroy();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t read = (data[0] & 0x10) ? 4096 * (1 + (data[0] & 0x0F)) : 1 + (data[0] & 0x0F);
    const bool into = data[0] & 0x20;
    const bool leaves_thread = data[0] & 0x40;
    const size_t room = 1 + data[1] * 257u;
    const std::string wire(reinterpret_cast<const char*>(data + 2), size - 2);

    LZ4Decompressor decoder;
    if (decoder.Initialize(65536) != 0)
        abort();
    std::string out;
    std::string space(room, '\0');
    bool failed = false;
    size_t pos = 0;
    // Every call either takes input or gives output, so the calls are
    // bounded by both (a wire of zeros read byte by byte into 1-byte
    // portions makes a call per byte it gives); the bound only stops a
    // decoder that would spin.
    for (size_t calls = 0; !failed && calls < 4 * (wire.size() + out.size()) + 100000; ++calls) {
        if (into) {
            size_t produced = 0;
            if (decoder.ProcessInto(&space[0], room, &produced, leaves_thread) != 0) {
                failed = true;
                break;
            }
            if (produced > room)
                abort();  // written beyond the room
            out.append(space.data(), produced);
            if (out.size() > 2 * kLibraryOutputMax)
                break;
            if (!decoder.IsBufferEmpty())
                continue;
        } else {
            void* portion = nullptr;
            size_t length = 0;
            if (decoder.Process(room, &portion, &length) != 0) {
                failed = true;
                break;
            }
            if (portion) {
                if (length > room)
                    abort();
                out.append(static_cast<const char*>(portion), length);
                if (out.size() > 2 * kLibraryOutputMax)
                    break;
                continue;
            }
        }
        if (pos == wire.size())
            break;
        const size_t n = std::min(read, wire.size() - pos);
        decoder.Update(wire.data() + pos, n);
        pos += n;
    }

    std::string expected;
    if (libraryDecode(wire, expected) && (failed || out != expected))
        abort();  // the library decodes this wire whole and we do not, or differently
    return 0;
}
