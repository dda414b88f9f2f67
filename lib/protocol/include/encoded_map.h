#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A map of number and text members written straight in its wire form, the
// bytes PSocketStream writes for the PObject map of the same members, without
// building the map: a header sent for every small file costs a few copies
// instead of a map's nodes built, walked and freed. Members are added in the
// map's own key order (byte order of the keys), each key once.
class EncodedMap {
public:
    // Clears out (keeping its room), or with append keeps what it holds,
    // and opens the map in it.
    explicit EncodedMap(std::string& out, bool append = false);

    void number(const char* key, uint64_t value);
    // False, and nothing written, when the text is too long for the wire.
    bool text(const char* key, const char* value, size_t size);
    bool text(const char* key, const std::string& value) { return text(key, value.data(), value.size()); }
    // Opens a member whose value is a map: the members that follow are
    // that map's, in its key order, until end() closes it.
    void openMap(const char* key);
    // A member's key alone: its value (a file region) is written by the
    // stream, after these bytes.
    void keyOnly(const char* key);
    // Closes the innermost open map; nothing may be added after the outer one.
    void end();
    // The bytes that close depth maps, for what follows a value sent apart.
    static std::string ends(size_t depth);

private:
    // A member's key and the head of its value, gathered before one append.
    // Every header of a small file is a dozen of these: written inline.
    static constexpr size_t kMaxKeyBytes = 64;
    struct Fields {
        char bytes[3 + kMaxKeyBytes + 3 + 8];
        size_t size = 0;
        void put(uint64_t field, size_t width)
        {
            for (size_t i = width; i-- > 0;)
                bytes[size++] = static_cast<char>(static_cast<unsigned char>(field >> (8 * i)));
        }
    };
    // Keys are the caller's names, short by design: one longer than
    // kMaxKeyBytes throws std::length_error, nothing written.
    static void key(Fields& fields, const char* name);

    std::string& m_out;
};
