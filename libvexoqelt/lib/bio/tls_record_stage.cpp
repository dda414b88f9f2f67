/*
 * Stages bytes received for TLS and hands them out without ever crossing the end of a record. room
 * offers the whole store once nothing is held, filled records how much came in, and handOut copies
 * no further than the current record's end. follow finds where records end by reading each 5-byte
 * header as it passes, keeping a header split across handOuts in m_header and the body bytes still
 * due in m_body_left.
 */
#include "bio/tls_record_stage.h"

#include <algorithm>
#include <cstring>

namespace qelt {

namespace {

const size_t kHeaderBytes = 5;

size_t bodyLength(const unsigned char* header)
{
    // Header bytes 3 and 4 hold the big-endian body length, at most 65535.
    return static_cast<size_t>(header[3]) << 8 | header[4];
}

} // namespace

TlsRecordStage::TlsRecordStage(size_t capacity)
    : m_bytes(new char[std::max<size_t>(capacity, 1)]), m_capacity(std::max<size_t>(capacity, 1))
{
}

char* TlsRecordStage::room(size_t* n)
{
    if (held() > 0) {
        *n = 0;
        return nullptr;
    }
    // Room is offered only when nothing is held, and then from offset 0.
    m_start = m_end = 0;
    *n = m_capacity;
    return m_bytes.get();
}

void TlsRecordStage::filled(size_t n)
{
    m_end = std::min(m_end + n, m_capacity);
}

size_t TlsRecordStage::toRecordEnd() const
{
    if (m_body_left > 0)
        return m_body_left;
    const size_t need = kHeaderBytes - m_header_have;
    // If too few bytes are held to complete the header, only those go out, and follow keeps the
    // fragment.
    if (held() < need)
        return held();
    unsigned char header[kHeaderBytes];
    std::memcpy(header, m_header, m_header_have);
    std::memcpy(header + m_header_have, m_bytes.get() + m_start, need);
    // For example, with no header byte seen yet and held bytes whose length field reads 00 20:
    // need is 5 and the body is 32, so the record ends 37 bytes ahead.
    return need + bodyLength(header);
}

size_t TlsRecordStage::handOut(char* out, size_t len)
{
    const size_t n = std::min({len, held(), toRecordEnd()});
    std::memcpy(out, m_bytes.get() + m_start, n);
    follow(reinterpret_cast<const unsigned char*>(m_bytes.get() + m_start), n);
    m_start += n;
    return n;
}

void TlsRecordStage::follow(const unsigned char* bytes, size_t n)
{
    while (n > 0) {
        if (m_body_left > 0) {
            const size_t k = std::min(n, m_body_left);
            m_body_left -= k;
            bytes += k;
            n -= k;
            continue;
        }
        m_header[m_header_have++] = *bytes++;
        --n;
        if (m_header_have == kHeaderBytes) {
            m_body_left = bodyLength(m_header);
            m_header_have = 0;
        }
    }
}

} // namespace qelt
