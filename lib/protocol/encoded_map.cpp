/*
 * Writes a tagged map into the caller's string. The constructor emits the map tag. Each entry is a
 * string key followed by a tagged value, and end or ends closes maps with end tags. Key, tag and
 * width fields are gathered in an inline Fields buffer and appended in one step. A text value's
 * bytes follow separately.
 */
#include "encoded_map.h"

#include <cstring>
#include <stdexcept>

#include "wire_format.h"

using namespace wire_format;

EncodedMap::EncodedMap(std::string& out, bool append) : m_out(out)
{
    if (!append)
        m_out.clear();
    m_out.push_back(static_cast<char>(TAG_MAP));
}

void EncodedMap::key(Fields& fields, const char* name)
{
    const size_t length = std::strlen(name);
    // Checked in every build: a longer key would run past the inline bytes.
    if (length > kMaxKeyBytes)
        throw std::length_error("EncodedMap: a key longer than 64 bytes");
    fields.put(TAG_STRING, kTagBytes);
    fields.put(length, kStringLengthBytes);
    std::memcpy(fields.bytes + fields.size, name, length);
    fields.size += length;
}

void EncodedMap::number(const char* name, uint64_t value)
{
    // The fewest bytes that hold it, as every integer goes out.
    size_t width = 1;
    // For value 0x1234, shifting by 8 leaves 0x12, so width grows to 2. Shifting by 16 leaves 0,
    // so the width stays 2. Zero takes one byte.
    while (width < kMaxIntegerWidth && (value >> (8 * width)) != 0)
        ++width;
    Fields fields;
    key(fields, name);
    fields.put(TAG_INTEGER, kTagBytes);
    fields.put(width, kIntegerWidthBytes);
    fields.put(value, width);
    m_out.append(fields.bytes, fields.size);
}

bool EncodedMap::text(const char* name, const char* value, size_t size)
{
    // A too-long value writes nothing, not even its key.
    if (size > kMaxStringBytes)
        return false;
    Fields fields;
    key(fields, name);
    fields.put(TAG_STRING, kTagBytes);
    fields.put(size, kStringLengthBytes);
    m_out.append(fields.bytes, fields.size);
    m_out.append(value, size);
    return true;
}

void EncodedMap::openMap(const char* name)
{
    Fields fields;
    key(fields, name);
    fields.put(TAG_MAP, kTagBytes);
    m_out.append(fields.bytes, fields.size);
}

void EncodedMap::keyOnly(const char* name)
{
    Fields fields;
    key(fields, name);
    m_out.append(fields.bytes, fields.size);
}

void EncodedMap::end()
{
    m_out.push_back(static_cast<char>(TAG_END));
}

std::string EncodedMap::ends(size_t depth)
{
    // The returned string closes depth nested maps at once; the caller appends it.
    return std::string(depth, static_cast<char>(TAG_END));
}
