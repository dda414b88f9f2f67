#pragma once
// The PObject wire format, defined once: the tag before each value, the
// widths of its length fields and the limits those widths imply. The
// blocking codec (PStream), its frame scanner and the non-blocking codec of
// data connections (PSocketStream) all read and write it from here, so a
// value one accepts the others accept too.

#include <cstddef>
#include <cstdint>

namespace wire_format {

// One tag byte opens every value.
const uint8_t TAG_NULL = 0x00;       // then one zero byte
const uint8_t TAG_INTEGER = 0x01;    // then a width byte and that many big-endian bytes
const uint8_t TAG_STRING = 0x10;     // then a u16 length and the bytes
const uint8_t TAG_BUFFER = 0x20;     // then a u32 length and the bytes
const uint8_t TAG_BINARY = 0x30;     // then a u64 length and the file's bytes
const uint8_t TAG_END = 0x40;        // closes an array or a map
const uint8_t TAG_ARRAY = 0x41;      // then values up to TAG_END
const uint8_t TAG_MAP = 0x42;        // then string keys and values up to TAG_END
const uint8_t TAG_BINARY_EX = 0x43;  // a file region with digests

const size_t kTagBytes = 1;
const size_t kIntegerWidthBytes = 1;
// An integer holds 64 bits: a wider one cannot be read without losing its
// high bytes, so every reader refuses it.
const size_t kMaxIntegerWidth = 8;
const size_t kStringLengthBytes = 2;
const size_t kMaxStringBytes = 0xFFFF;
const size_t kBufferLengthBytes = 4;
const size_t kBinaryLengthBytes = 8;

// The value of a length or integer field: width big-endian bytes, at most 8.
inline uint64_t readBigEndian(const unsigned char* bytes, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

}  // namespace wire_format
