/*
 * Builds an LZ4 stream with its compression state and a fixed-size ring buffer, allocated without
 * throwing. make returns null if any allocation fails, and initialises the state only once both
 * exist.
 */
#include "lz4-linked-stream.h"

#include <new>

#include <lz4.h>

std::unique_ptr<LZ4LinkedStream> LZ4LinkedStream::make()
{
    std::unique_ptr<LZ4LinkedStream> stream(new (std::nothrow) LZ4LinkedStream());
    if (!stream)
        return nullptr;
    // The state size is rounded up to whole uint64_t words for 8-byte alignment: for example, 20
    // bytes become 3 words.
    stream->m_state.reset(new (std::nothrow) uint64_t[(static_cast<size_t>(LZ4_sizeofState()) + 7) / 8]);
    stream->m_ring.reset(new (std::nothrow) char[kRing]);
    if (!stream->m_state || !stream->m_ring)
        return nullptr;
    LZ4_initStream(stream->m_state.get(), static_cast<size_t>(LZ4_sizeofState()));
    return stream;
}

LZ4LinkedStream::~LZ4LinkedStream() = default;
