/*
 * Decodes and inspects LZ4 frame-format wires for tests. Two functions run liblz4's frame decoder,
 * one in a single call into a buffer of fixed size and one in a loop through a 64 KiB buffer. Both
 * record the output, the bytes read, whether a frame ended and any error name. The other functions
 * read the frame layout by hand: firstBlockAt skips the header using the flag byte, and
 * frameBlocks walks the 32-bit little-endian block size fields. splitFrames, blockKinds and
 * blocksReferringBack build on these two.
 */
#include "support/lz4_frames.h"

#include <cstdint>

#include <lz4.h>
#include <lz4frame.h>

namespace qm_test {

namespace {

uint32_t littleEndian32(const std::string& wire, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(wire.data() + at);
    // Bytes are joined low byte first, so 01 00 00 80 reads as 0x80000001 whatever the host byte
    // order; the caller needs four bytes at `at`.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

LibraryDecoding decodeWithLibrary(const std::string& wire, size_t room)
{
    LibraryDecoding out;
    LZ4F_dctx* dctx = nullptr;
    const size_t made = LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION);
    if (LZ4F_isError(made)) {
        out.error = LZ4F_getErrorName(made);
        return out;
    }
    // Sized to room and later shrunk to what was written, so output longer than room is cut off
    // and the frame does not count as ended.
    out.plain.assign(room, '\0');
    size_t dst_len = out.plain.size();
    size_t src_len = wire.size();
    // Returns 0 once a frame is complete, or else a hint of the bytes it still wants, or an error
    // code; dst_len and src_len come back as the bytes written and read.
    const size_t hint = LZ4F_decompress(dctx, &out.plain[0], &dst_len, wire.data(), &src_len, nullptr);
    LZ4F_freeDecompressionContext(dctx);
    if (LZ4F_isError(hint)) {
        out.error = LZ4F_getErrorName(hint);
        // After an error, nothing counts as decoded or read.
        dst_len = 0;
        src_len = 0;
    }
    out.plain.resize(dst_len);
    out.taken = src_len;
    out.ended = hint == 0;
    return out;
}

LibraryDecoding decodeFramesWithLibrary(const std::string& wire)
{
    LibraryDecoding out;
    LZ4F_dctx* dctx = nullptr;
    const size_t made = LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION);
    if (LZ4F_isError(made)) {
        out.error = LZ4F_getErrorName(made);
        return out;
    }
    std::string room(64 * 1024, '\0');
    // Starts nonzero so that an empty wire still calls the decoder once. The loop also goes on
    // after the wire is used up, while the decoder still has output to hand out.
    size_t hint = 1;
    while (out.taken < wire.size() || hint != 0) {
        size_t dst_len = room.size();
        size_t src_len = wire.size() - out.taken;
        hint = LZ4F_decompress(dctx, &room[0], &dst_len, wire.data() + out.taken, &src_len, nullptr);
        if (LZ4F_isError(hint)) {
            out.error = LZ4F_getErrorName(hint);
            break;
        }
        // No input read and no output made means the decoder cannot go further, as on a wire cut
        // short in mid-frame; stopping here avoids an endless loop.
        if (src_len == 0 && dst_len == 0)
            break;
        out.taken += src_len;
        out.plain.append(room.data(), dst_len);
    }
    LZ4F_freeDecompressionContext(dctx);
    // hint is 0 only when the last call finished a frame.
    out.ended = out.error.empty() && hint == 0;
    return out;
}

namespace {

// Where a frame's first block starts: magic, flags, block size, then a
// content size and a dictionary id when the flags say so, and the header
// checksum.
size_t firstBlockAt(const std::string& frame)
{
    const unsigned flags = static_cast<unsigned char>(frame[4]);
    // The 4-byte magic, FLG, BD and the header checksum make 7 bytes. FLG bit 3 adds an 8-byte
    // content size and bit 0 adds a 4-byte dictionary id; for example, flags 0x68 give 7 + 8 = 15.
    return 7 + ((flags & 0x08) ? 8 : 0) + ((flags & 0x01) ? 4 : 0);
}

} // namespace

std::vector<FrameBlock> frameBlocks(const std::string& wire)
{
    std::vector<FrameBlock> blocks;
    if (wire.size() < 7)
        return blocks;
    const unsigned flags = static_cast<unsigned char>(wire[4]);
    size_t at = firstBlockAt(wire);
    // FLG bit 4 announces a 4-byte checksum after each block's data.
    const size_t block_checksum = (flags & 0x10) ? 4 : 0;
    while (at + 4 <= wire.size()) {
        const uint32_t field = littleEndian32(wire, at);
        // A zero size field is the end mark.
        if (field == 0)
            break;
        FrameBlock block;
        // The high bit marks a block stored uncompressed; for example, 0x80000010 is 16 stored
        // bytes.
        block.stored = (field & 0x80000000u) != 0;
        block.length = field & 0x7fffffffu;
        blocks.push_back(block);
        // Moves past the size field, the data and any checksum; a length that runs past the wire
        // fails the next bound check.
        at += 4 + block.length + block_checksum;
    }
    return blocks;
}

std::vector<std::string> splitFrames(const std::string& wire)
{
    std::vector<std::string> frames;
    size_t start = 0;
    // Each pass takes one frame from start; a tail shorter than 7 bytes is kept whole as the last
    // piece.
    while (start + 7 <= wire.size()) {
        const std::string rest = wire.substr(start);
        const unsigned flags = static_cast<unsigned char>(rest[4]);
        size_t at = firstBlockAt(rest);
        for (const FrameBlock& block : frameBlocks(rest))
            at += 4 + block.length + ((flags & 0x10) ? 4 : 0);
        // The end mark, then the content checksum if announced.
        at += 4 + ((flags & 0x04) ? 4 : 0);
        // For a frame cut short, at runs past the end, so substr takes the rest and start moves
        // beyond the wire, which ends the loop without a duplicate tail.
        frames.push_back(rest.substr(0, at));
        start += at;
    }
    if (start < wire.size())
        frames.push_back(wire.substr(start));
    return frames;
}

bool frameLinked(const std::string& frame)
{
    // FLG bit 5 set means independent blocks, so the blocks are linked when the bit is clear.
    return frame.size() >= 5 && (static_cast<unsigned char>(frame[4]) & 0x20) == 0;
}

size_t blocksReferringBack(const std::string& frame)
{
    const unsigned flags = static_cast<unsigned char>(frame[4]);
    size_t at = firstBlockAt(frame);
    size_t referring = 0;
    // 4 MiB is the largest LZ4 block size, so a block does not fail here merely for lack of room.
    std::string room(4 << 20, '\0');
    for (const FrameBlock& block : frameBlocks(frame)) {
        // Decoding one block on its own, with no history, returns a negative result, counted here
        // as referring back; stored blocks and blocks the wire cuts off are skipped.
        if (!block.stored && at + 4 + block.length <= frame.size() &&
            LZ4_decompress_safe(frame.data() + at + 4, &room[0], static_cast<int>(block.length),
                                static_cast<int>(room.size())) < 0)
            ++referring;
        at += 4 + block.length + ((flags & 0x10) ? 4 : 0);
    }
    return referring;
}

std::string blockKinds(const std::string& wire)
{
    std::string kinds;
    // Each frame is split off first so that frameBlocks reads every frame's own header, not only
    // the first.
    for (const std::string& frame : splitFrames(wire))
        for (const FrameBlock& block : frameBlocks(frame))
            kinds += block.stored ? 'S' : 'C';
    return kinds;
}

} // namespace qm_test
