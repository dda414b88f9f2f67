#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The coder of a frame of linked blocks, which codes them one after another
// in frame order: its table of the stream's positions carries over from one
// block to the next, so a block is not preceded by indexing its history
// again. Each block is copied into the stream's own ring right behind the
// one before it, so the coder finds its history already in place; only when
// the ring is full do the last 64 KiB move to its start. One per
// compressing connection; the pool codes at most one of its blocks at a time.
class LZ4LinkedStream {
public:
    // Null when out of memory.
    static std::unique_ptr<LZ4LinkedStream> make();
    ~LZ4LinkedStream();
    LZ4LinkedStream(const LZ4LinkedStream&) = delete;
    LZ4LinkedStream& operator=(const LZ4LinkedStream&) = delete;

    // The ring's size: the frame's window and seven blocks behind it, so
    // the window moves to the ring's start once in seven blocks. Laying the
    // window before each block instead (twice 64 KiB copied a block, to
    // keep it and to lay it) cost the coder 5-12 % of its time.
    static constexpr size_t kRing = 8 * 65536;

private:
    friend class LZ4BlockPool;
    LZ4LinkedStream() = default;

    std::unique_ptr<uint64_t[]> m_state;  // the library's stream state
    // The stream's last bytes, up to m_ring_end, where the next block goes.
    std::unique_ptr<char[]> m_ring;
    size_t m_ring_end = 0;
    // The sequence number of the block coded next: the pool's lock guards it.
    uint64_t m_next = 0;
};
