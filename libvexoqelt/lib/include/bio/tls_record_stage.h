#pragma once

#include <cstddef>
#include <memory>

namespace qelt {

// Ciphertext read from the socket in one system call and handed to the TLS
// layer a record at a time. OpenSSL 3.0, reading ahead, moves whatever it
// holds beyond the record it takes to the front of its buffer before each
// record: handed 256 KiB at once, it moves every byte about eight times over
// (once per record ahead of it); handed one record, it moves nothing. The
// records are found by their 5-byte headers (the length in the last two);
// a header or a record cut by the socket is handed out as far as it came,
// and followed across calls.
class TlsRecordStage {
public:
    explicit TlsRecordStage(size_t capacity);

    // Bytes read in and not yet handed out.
    size_t held() const { return m_end - m_start; }
    // Room for the next read: the whole stage, once it is empty (it is read
    // into only then, so bytes never move here either); null while it holds
    // bytes.
    char* room(size_t* n);
    void filled(size_t n);
    // Copies at most len held bytes into out, none past the end of the
    // record at the front; returns the count.
    size_t handOut(char* out, size_t len);

private:
    // The bytes up to the end of the record at the front (all held, when
    // its header has not come whole).
    size_t toRecordEnd() const;
    // Follows the record boundaries over bytes handed out.
    void follow(const unsigned char* bytes, size_t n);

    // Not zero-filled: a connection touches only the pages its reads fill,
    // and most of a short one's never are.
    std::unique_ptr<char[]> m_bytes;
    size_t m_capacity;
    size_t m_start = 0;
    size_t m_end = 0;
    // The header of the next record as far as handed out, and what is left
    // of the current record's body.
    unsigned char m_header[5] = {};
    size_t m_header_have = 0;
    size_t m_body_left = 0;
};

} // namespace qelt
