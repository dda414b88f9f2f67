#include "vexotunnelclient.h"

#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vexocrypto.h"

const char* const kVexoTunnelRelayHost = "relay.quillmar.net";

namespace {

const size_t kBufferSize = 1024;
const char kStatusHeader[] = "X-Target-Status";

using Clock = std::chrono::steady_clock;

// The whole handshake, request and answer, ends within the channel's
// time-out: a relay that trickles header lines cannot hold it open longer.
Clock::time_point HandshakeDeadline(unsigned channel_timeout)
{
    return Clock::now() + std::chrono::seconds(channel_timeout);
}

// Milliseconds of the next wait: one slice (whole seconds, at least 1), cut
// to what is left before the deadline; 0 once it has passed.
int NextWaitMs(const struct timeval& slice, Clock::time_point deadline)
{
    const long long slice_ms = 1000LL * (slice.tv_sec > 0 ? slice.tv_sec : 1);
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max(0LL, std::min(slice_ms, left)));
}

// >0 ready, 0 time-out, <0 error.
int WaitFd(int fd, short events, int ms)
{
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR)
        return 0;
    return r;
}

enum class LineResult { Line, End, Fail, Timeout };

// Reads one line up to and including LF without taking anything past it
// from TLS; `len` is its length in `line`, NUL bytes included. A line longer
// than size - 1 bytes keeps its head in `line` and sets `cut`; the rest is
// read and dropped, so that its tail is never taken for a header.
LineResult ReadLine(SSL* ssl, int fd, char* line, size_t size, size_t& len, bool& cut, const struct timeval& slice,
                    Clock::time_point deadline)
{
    char overflow[256];
    len = 0;
    cut = false;
    line[0] = '\0';
    for (;;) {
        // Checked on every pass: bytes that arrive without pause skip the wait.
        if (Clock::now() >= deadline)
            return LineResult::Timeout;
        const bool full = len == size - 1;
        char* dst = full ? overflow : line + len;
        const size_t room = full ? sizeof overflow : size - 1 - len;
        if (SSL_pending(ssl) <= 0) {
            const int wait_ms = NextWaitMs(slice, deadline);
            if (wait_ms == 0)
                return LineResult::Timeout;
            int r = WaitFd(fd, POLLIN, wait_ms);
            if (r < 0)
                return LineResult::Fail;
            if (r == 0)
                continue;
        }
        int peeked = SSL_peek(ssl, dst, static_cast<int>(room));
        if (peeked <= 0) {
            int err = SSL_get_error(ssl, peeked);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                continue;
            return err == SSL_ERROR_ZERO_RETURN ? LineResult::End : LineResult::Fail;
        }
        const char* lf = static_cast<const char*>(std::memchr(dst, '\n', static_cast<size_t>(peeked)));
        int take = lf ? static_cast<int>(lf - dst) + 1 : peeked;
        int got = SSL_read(ssl, dst, take);
        if (got != take)
            return LineResult::Fail;
        if (full) {
            cut = true;
        } else {
            len += static_cast<size_t>(got);
            line[len] = '\0';
        }
        if (lf)
            return LineResult::Line;
    }
}

enum class Status { NotStatus, Valid, Malformed };

// Reads "X-Target-Status: <n>" (the line's `len` bytes), the name in any
// letter case. The value must be decimal digits only, 0 to
// VEXOTUNNEL_STATUS_MAX, followed by nothing but white space: anything else,
// a NUL byte included ("0\0 401"), is Malformed, never a number cut to fit.
// Whether the line starts with the status header's name, in any letter case.
bool NamesStatusHeader(const char* line, size_t len)
{
    const size_t name_len = sizeof kStatusHeader - 1;
    return len >= name_len && strncasecmp(line, kStatusHeader, name_len) == 0;
}

Status ParseStatus(const char* line, size_t len, int& status)
{
    const size_t name_len = sizeof kStatusHeader - 1;
    if (!NamesStatusHeader(line, len))
        return Status::NotStatus;
    if (std::memchr(line, '\0', len))
        return Status::Malformed;
    const char* p = line + name_len;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p++ != ':')
        return Status::NotStatus;
    while (*p == ' ' || *p == '\t')
        ++p;
    int value = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > VEXOTUNNEL_STATUS_MAX)
            return Status::Malformed;
    }
    if (p == digits)
        return Status::Malformed;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (*p != '\0')
        return Status::Malformed;
    status = value;
    return Status::Valid;
}

// "HTTP/1.x NNN[ reason]": true for 101 Switching Protocols (the usual
// answer to an Upgrade request) and any 2xx; false for every other status
// and for a line that is no status line.
bool AcceptingStatusLine(const char* line)
{
    if (std::strncmp(line, "HTTP/1.", 7) != 0 || !std::isdigit(static_cast<unsigned char>(line[7])) ||
        line[8] != ' ')
        return false;
    const char* code = line + 9;
    for (int i = 0; i < 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(code[i])))
            return false;
    const char after = code[3];
    if (after != ' ' && after != '\r' && after != '\n')
        return false;
    const int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return value == 101 || (value >= 200 && value <= 299);
}

// True when the host can go into a header line as it is: no control
// character, so no CR or LF that would end the line and start another.
bool HostFitsAHeader(const char* host)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host); *p; ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

int WriteAll(SSL* ssl, int fd, const char* buffer, size_t len, struct timeval m_timeout,
             Clock::time_point deadline)
{
    if (!ssl || fd < 0)
        return VEXOTUNNEL_ERR_WRITE_FAILED;
    short events = POLLOUT;
    for (;;) {
        const int wait_ms = NextWaitMs(m_timeout, deadline);
        if (wait_ms == 0)
            return VEXOTUNNEL_ERR_WRITE_TIMEOUT;
        int r = WaitFd(fd, events, wait_ms);
        if (r < 0)
            return VEXOTUNNEL_ERR_WRITE_FAILED;
        if (r == 0)
            continue;
        int n = SSL_write(ssl, buffer, static_cast<int>(len));
        if (n > 0)
            return 0;
        int err = SSL_get_error(ssl, n);
        if (err == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (err == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        else
            return VEXOTUNNEL_ERR_WRITE_FAILED;
    }
}

// The upgrade request for host:port, with its token: "host:port" with its
// terminating zero, sealed, then Base64. 0, or the error that refuses it.
int BuildUpgradeRequest(const char* host, int port, char (&request)[kBufferSize], int& request_len)
{
    char text[kBufferSize];
    int text_len = std::snprintf(text, sizeof text, "%s:%d", host, port);
    if (text_len < 0 || static_cast<size_t>(text_len) >= sizeof text)
        return VEXOTUNNEL_ERR_TARGET_TOO_LONG;
    char envelope[kBufferSize];
    int envelope_len = VEXOCryptoEncrypt(envelope, sizeof envelope, text, static_cast<size_t>(text_len) + 1);
    if (envelope_len <= 0 || 4 * ((static_cast<size_t>(envelope_len) + 2) / 3) >= kBufferSize)
        return VEXOTUNNEL_ERR_TARGET_TOO_LONG;
    char token[kBufferSize];
    int token_len = VEXOCryptoBase64Encode(token, sizeof token - 1, envelope, static_cast<size_t>(envelope_len));
    if (token_len <= 0)
        return VEXOTUNNEL_ERR_TARGET_TOO_LONG;
    token[token_len] = '\0';

    request_len = std::snprintf(request, sizeof request,
                                "GET /vexo-tunnel HTTP/1.1\r\n"
                                "Host: %s\r\n"
                                "Upgrade: QuillmarTunnel\r\n"
                                "X-Target-Host: %s\r\n"
                                "X-Target-Port: %d\r\n"
                                "X-AuthToken: %s\r\n"
                                "\r\n",
                                kVexoTunnelRelayHost, host, port, token);
    if (request_len < 0 || static_cast<size_t>(request_len) >= sizeof request)
        return VEXOTUNNEL_ERR_TARGET_TOO_LONG;
    return 0;
}

// What the relay's header block said, gathered to its end.
struct RelayAnswer {
    bool http_accepted = false;
    int status_count = 0;
    bool malformed = false;
    bool holds_nul = false;
    bool oversize = false;
    int status = 0;

    // One line of the block before its blank line: the status line first,
    // then the headers, each whole or cut at the buffer.
    void take(const char* line, size_t len, bool cut, bool first)
    {
        if (cut) {
            // Its head alone says nothing: "X-Target-Status: 0" and a
            // thousand blanks may end in "401". A status line cut so is no
            // acceptance, a status header cut so no status.
            oversize = true;
            if (!first && NamesStatusHeader(line, len)) {
                malformed = true;
                ++status_count;
            }
            return;
        }
        // Text after a NUL byte would be invisible to every C-string check below.
        if (std::memchr(line, '\0', len))
            holds_nul = true;
        if (first) {
            http_accepted = AcceptingStatusLine(line);
            return;
        }
        int value = 0;
        switch (ParseStatus(line, len, value)) {
        case Status::Valid:
            status = value;
            ++status_count;
            break;
        case Status::Malformed:
            malformed = true;
            ++status_count;
            break;
        case Status::NotStatus:
            break;
        }
    }

    // The relay's status, or the error the block earns.
    int verdict() const
    {
        if (!http_accepted)
            return VEXOTUNNEL_ERR_HTTP_REFUSED;
        if (status_count > 1)
            return VEXOTUNNEL_ERR_REPEATED_STATUS;
        if (malformed)
            return VEXOTUNNEL_ERR_BAD_STATUS;
        if (holds_nul || oversize)
            return VEXOTUNNEL_ERR_BAD_ANSWER;
        return status_count == 1 ? status : VEXOTUNNEL_ERR_NO_STATUS;
    }
};

// The relay's answer: only a complete header block whose status line
// accepts the upgrade and which carries exactly one well-formed status
// counts. The block is read to its end whatever it holds, so that no header
// is left behind in TLS.
int ReadRelayAnswer(SSL* ssl, int fd, const struct timeval& timeout, Clock::time_point deadline)
{
    RelayAnswer answer;
    char line[kBufferSize];
    for (bool first = true;; first = false) {
        size_t len = 0;
        bool cut = false;
        LineResult r = ReadLine(ssl, fd, line, sizeof line, len, cut, timeout, deadline);
        if (r == LineResult::Timeout)
            return VEXOTUNNEL_ERR_ANSWER_TIMEOUT;
        if (r != LineResult::Line)
            return VEXOTUNNEL_ERR_NO_STATUS;
        if (!cut && (line[0] == '\r' || line[0] == '\n'))
            break;
        answer.take(line, len, cut, first);
    }
    return answer.verdict();
}

}  // namespace

int VEXOTunnelNonBlockingWrite(SSL* ssl, const char* buffer, size_t len, struct timeval m_timeout,
                               uint32_t channel_timeout)
{
    return WriteAll(ssl, SSL_get_fd(ssl), buffer, len, m_timeout, HandshakeDeadline(channel_timeout));
}

int VEXOTunnelClientHandshake(SSL* ssl, const char* pszTargetHost, int targetPort, struct timeval timeout,
                              unsigned int channel_timeout)
{
    return VEXOTunnelClientHandshakeOnSocket(ssl, ssl ? SSL_get_fd(ssl) : -1, pszTargetHost, targetPort, timeout,
                                             channel_timeout);
}

int VEXOTunnelClientHandshakeOnSocket(SSL* ssl, int fd, const char* pszTargetHost, int targetPort,
                                      struct timeval timeout, unsigned int channel_timeout)
{
    if (!ssl || fd < 0 || !pszTargetHost)
        return VEXOTUNNEL_ERR_TARGET_TOO_LONG;
    // Refused before anything is sent: a CR or LF would add header lines of
    // the caller's making to the request.
    if (!HostFitsAHeader(pszTargetHost))
        return VEXOTUNNEL_ERR_BAD_TARGET_HOST;
    const Clock::time_point deadline = HandshakeDeadline(channel_timeout);

    char request[kBufferSize];
    int request_len = 0;
    int rc = BuildUpgradeRequest(pszTargetHost, targetPort, request, request_len);
    if (rc < 0)
        return rc;
    rc = WriteAll(ssl, fd, request, static_cast<size_t>(request_len), timeout, deadline);
    if (rc < 0)
        return rc;
    return ReadRelayAnswer(ssl, fd, timeout, deadline);
}
