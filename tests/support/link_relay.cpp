#include "support/link_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "support/relay_sockets.h"

namespace qm_test {

namespace {

// Kernel buffers of the relay's own sockets: small, so that what waits for
// the slow line waits in the relay's queue (where the pacing sees it), and
// what a reset loses in flight is what a real link would lose, not
// megabytes of loopback buffer. A fast line gets two chunks' worth.
const int kSocketBuffer = 128 * 1024;
// Chunks of a line that is not paced: large, as every chunk costs a read, a
// send and a wake-up whatever its size.
const unsigned kFastChunk = 256 * 1024;
// A paced line takes a chunk per slice of its time at most, so that a fast
// pace costs a wake-up per slice rather than per 16 KiB; a slow one keeps
// the chunk asked for.
const uint64_t kPaceSliceUs = 200;
const unsigned kLargestChunk = 1024 * 1024;
// A paced line of chunks this large or more moves its bytes by splice(2)
// when what is on the wire during its delay takes at most half a kernel
// pipe (a LAN's, not a WAN's); at a slower pace, splicing costs this thread
// more per wake-up than the copies it saves.
const size_t kSpliceChunk = 64 * 1024;
// Queue of a direction when the line is not paced and has no delay, in chunks.
const uint64_t kFastQueueChunks = 4;
// How soon a reset waiting for a socket's unsent bytes looks again, and how
// long it waits for them at most.
const uint64_t kResetLookUs = 500;
const uint64_t kResetWaitLimitUs = 2000000;
// Buffers kept for the next chunks, in bytes.
const size_t kSpareBytes = 8 * 1024 * 1024;
// Queue of an unpaced line with a delay: what a fast link keeps in flight.
const uint64_t kDelayQueue = 32ull * 1024 * 1024;

size_t chunkFor(const LinkRelay::Options& options)
{
    const uint64_t asked = std::max(1u, options.chunk);
    if (options.bytes_per_s == 0)
        return std::max<uint64_t>(asked, kFastChunk);
    const uint64_t slice = options.bytes_per_s * kPaceSliceUs / 1000000;
    // Whole pages: the kernel copies those fastest.
    const uint64_t pages = (slice + 4095) / 4096 * 4096;
    return static_cast<size_t>(std::max<uint64_t>(asked, std::min<uint64_t>(pages, kLargestChunk)));
}

}  // namespace

struct LinkRelay::Chunk {
    std::unique_ptr<char[]> bytes;  // m_chunk bytes, not cleared
    size_t size = 0;
    size_t offset = 0;
    uint64_t due_us = 0;
};

struct LinkRelay::Pipe {
    std::deque<Chunk> chunks;
    uint64_t queued = 0;
    bool source_ended = false;  // the sending end closed its side
    bool passed_on = false;     // and that end was passed on
    // On a fast line with no delay or a short one, the bytes wait in a kernel
    // pipe and move by splice(2), never copied into the relay; the chunks
    // then hold sizes and times only, in the same order.
    int kernel[2] = {-1, -1};
    uint64_t kernel_room = 0;
    // The kernel pipe refused more while holding bytes: it counts pages, not
    // bytes, so it may fill before kernel_room. Read again once some left.
    bool kernel_full = false;

    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        for (int fd : kernel)
            if (fd >= 0)
                close(fd);
    }
};

struct LinkRelay::Link {
    int fd[2] = {-1, -1};  // [kToServer]: the connecting end; [kToClient]: the target
    Pipe pipe[2];
    size_t stats = 0;
    int last_direction = -1;
    bool over = false;
    // Bytes counted toward the reset, and where it comes (0: never).
    uint64_t counted = 0;
    uint64_t threshold = 0;
    // Set once the connecting end is reset and the target's end waits for
    // this time, nothing moving on it.
    uint64_t target_reset_at_us = 0;
    // At its threshold, with bytes before it still in a socket's send
    // queue: the reset waits for them, looked at again shortly, since then
    // (0: not waiting).
    uint64_t reset_waits_since_us = 0;
    // Its number among the accepted connections, from 1.
    uint64_t number = 0;
    // Bytes of the held direction taken so far, and when the first held
    // one may go (0: none taken yet).
    uint64_t hold_seen = 0;
    uint64_t hold_until_us = 0;
    // The connecting end's port.
    unsigned client_port = 0;
    // A hold begun by holdLinkFrom: its direction and time (0: none).
    unsigned hold_asked_direction = 0;
    unsigned hold_asked_ms = 0;
    // holdEveryLink's: the hold's fixed end (0: it runs from the first byte).
    uint64_t hold_ends_us = 0;
    // trickleLinkFrom's: its direction and rate (0: none), and when its
    // next chunk may go.
    unsigned trickle_direction = 0;
    unsigned trickle_bytes_per_s = 0;
    uint64_t trickle_free_us = 0;
    bool trickles(unsigned direction) const { return trickle_bytes_per_s != 0 && direction == trickle_direction; }
    // Chosen by Options::hold_if, and whether its first request was seen.
    bool held = false;
    bool request_seen = false;
    // Whether a direction's first chunk went past rewrite_first.
    bool rewritten[2] = {false, false};
    // The target's first chunk went by (Options::threshold_past_answer).
    bool answered = false;
    // Options::cut_at_bytes came: nothing more is read, and the link is
    // reset once what came before them is delivered.
    bool cut = false;
    // Bytes of each direction sent on to the receiving end's socket.
    uint64_t put[2] = {0, 0};
    // The socket a direction reads from and the one it writes to.
    int source(unsigned direction) const { return fd[direction]; }
    int sink(unsigned direction) const { return fd[1 - direction]; }
};

LinkRelay::LinkRelay(unsigned target_port, const Options& options)
    : m_target_port(target_port),
      m_options(options),
      m_delay_us(options.one_way_delay_ms * 1000ull + options.one_way_delay_us),
      m_chunk(chunkFor(options)),
      m_splice(!options.rewrite_first && !options.hold_if && options.cut_at_bytes.empty() &&
               (options.bytes_per_s == 0
                    ? m_delay_us == 0
                    : m_chunk >= kSpliceChunk && options.bytes_per_s * m_delay_us / 1000000 <= kLargestChunk / 2)),
      m_random_state(options.seed * 2654435761ull + 1)
{
    m_outage_closes_cleanly = options.outage_closes_cleanly;
    m_forwarded[0] = 0;
    m_forwarded[1] = 0;
    m_idle_ns[0] = 0;
    m_idle_ns[1] = 0;
    m_received[0] = 0;
    m_received[1] = 0;
    m_listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen_fd < 0 || pipe(m_wake) != 0)
        return;
    int one = 1;
    setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    setSocketBuffers(m_listen_fd, socketBuffer());
    // Accepted connections take the listening socket's segment size.
    limitSegments(m_listen_fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listen_fd, 128) != 0 || getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    setNonBlocking(m_listen_fd);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

LinkRelay::~LinkRelay()
{
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)!write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (Link* link : m_links) {
        for (int fd : link->fd)
            if (fd >= 0)
                close(fd);
        delete link;
    }
    if (m_listen_fd >= 0)
        close(m_listen_fd);
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

std::vector<LinkRelay::IdleGap> LinkRelay::idleGaps(Direction direction) const
{
    std::lock_guard<std::mutex> guard(m_stats_lock);
    return m_idle_gaps[direction];
}

std::vector<LinkRelay::LinkStats> LinkRelay::links() const
{
    std::lock_guard<std::mutex> guard(m_stats_lock);
    return m_stats;
}

uint64_t LinkRelay::pipeCapacity() const
{
    if (m_options.bytes_per_s == 0)
        return m_delay_us == 0 ? kFastQueueChunks * m_chunk : kDelayQueue;
    // What is on the wire during the delay, and a few chunks waiting for it.
    return m_options.bytes_per_s * m_delay_us / 1000000 + 4 * m_chunk;
}

void LinkRelay::limitSegments(int fd) const
{
    if (m_options.segment_bytes == 0)
        return;
    const int bytes = static_cast<int>(m_options.segment_bytes);
    setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &bytes, sizeof(bytes));
}

int LinkRelay::socketBuffer() const
{
    return static_cast<int>(std::max<size_t>(kSocketBuffer, 2 * m_chunk));
}

std::unique_ptr<char[]> LinkRelay::takeBuffer()
{
    if (m_spare.empty())
        return std::unique_ptr<char[]>(new char[m_chunk]);
    std::unique_ptr<char[]> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void LinkRelay::giveBack(std::unique_ptr<char[]> buffer)
{
    // Some for the next reads; the rest of a long queue goes back to the heap.
    // A chunk that went through the kernel pipe has no buffer to give.
    if (!buffer)
        return;
    if (m_spare.size() < std::max<size_t>(4, kSpareBytes / m_chunk))
        m_spare.push_back(std::move(buffer));
}

bool LinkRelay::holds(const Link& link, unsigned direction) const
{
    if (link.hold_asked_ms != 0)
        return direction == link.hold_asked_direction;
    return m_options.hold_ms != 0 && (link.number == m_options.hold_link || link.held) &&
           static_cast<int>(direction) == m_options.hold_direction;
}

uint64_t LinkRelay::holdAfter(const Link& link) const
{
    return link.hold_asked_ms != 0 ? 0 : m_options.hold_after;
}

unsigned LinkRelay::holdMs(const Link& link) const
{
    return link.hold_asked_ms != 0 ? link.hold_asked_ms : m_options.hold_ms;
}

bool LinkRelay::holdThenResets(const Link& link) const
{
    return link.hold_asked_ms != 0 || m_options.hold_then_reset;
}

void LinkRelay::holdLinkFrom(unsigned client_port, Direction direction, unsigned ms)
{
    {
        std::lock_guard<std::mutex> guard(m_holds_lock);
        m_holds_asked.push_back({client_port, direction, std::max(ms, 1u), 0});
    }
    const char wake = 'h';
    (void)!write(m_wake[1], &wake, 1);
}

void LinkRelay::trickleLinkFrom(unsigned client_port, Direction direction, unsigned bytes_per_s)
{
    {
        std::lock_guard<std::mutex> guard(m_holds_lock);
        m_holds_asked.push_back({client_port, direction, 0, std::max(bytes_per_s, 1u)});
    }
    const char wake = 'h';
    (void)!write(m_wake[1], &wake, 1);
}

void LinkRelay::holdEveryLink(Direction direction, unsigned ms)
{
    {
        std::lock_guard<std::mutex> guard(m_holds_lock);
        m_hold_every_until_us = steadyNowUs() + 1000ull * std::max(ms, 1u);
        m_hold_every_direction = direction;
    }
    const char wake = 'h';
    (void)!write(m_wake[1], &wake, 1);
}

void LinkRelay::holdForEveryLink(Link& link, uint64_t now_us)
{
    std::lock_guard<std::mutex> guard(m_holds_lock);
    if (now_us >= m_hold_every_until_us || link.over || link.hold_asked_ms != 0)
        return;
    link.hold_asked_direction = m_hold_every_direction;
    link.hold_asked_ms = static_cast<unsigned>((m_hold_every_until_us - now_us + 999) / 1000);
    link.hold_ends_us = m_hold_every_until_us;
    link.hold_seen = 0;
    link.hold_until_us = 0;
    ++m_links_held;
}

void LinkRelay::beginHolds()
{
    std::vector<HoldAsked> asked;
    {
        std::lock_guard<std::mutex> guard(m_holds_lock);
        asked.swap(m_holds_asked);
    }
    const uint64_t now = steadyNowUs();
    for (Link* link : m_links)
        holdForEveryLink(*link, now);
    for (const HoldAsked& hold : asked)
        for (Link* link : m_links) {
            if (link->over || link->client_port != hold.client_port)
                continue;
            if (hold.trickle_bytes_per_s != 0) {
                if (link->trickle_bytes_per_s != 0)
                    continue;
                link->trickle_direction = hold.direction;
                link->trickle_bytes_per_s = hold.trickle_bytes_per_s;
                ++m_links_held;
                continue;
            }
            if (link->hold_asked_ms != 0)
                continue;
            link->hold_asked_direction = hold.direction;
            link->hold_asked_ms = hold.ms;
            link->hold_seen = 0;
            link->hold_until_us = 0;
            ++m_links_held;
        }
}

bool LinkRelay::counts(unsigned direction) const
{
    return m_options.reset_counted < 0 || static_cast<unsigned>(m_options.reset_counted) == direction;
}

uint64_t LinkRelay::drawThreshold()
{
    if (m_options.reset_max == 0 || !m_thresholds_on.load())
        return 0;
    // xorshift: enough spread for thresholds, and the same run for a seed.
    m_random_state ^= m_random_state << 13;
    m_random_state ^= m_random_state >> 7;
    m_random_state ^= m_random_state << 17;
    const uint64_t low = std::min(m_options.reset_min, m_options.reset_max);
    return low + m_random_state % (m_options.reset_max - low + 1);
}

void LinkRelay::setOutage(bool on)
{
    m_outage = on;
    const char wake = 'o';
    (void)!write(m_wake[1], &wake, 1);
}

bool LinkRelay::takeWakeUps()
{
    char wake[16];
    const ssize_t n = read(m_wake[0], wake, sizeof wake);
    if (n <= 0 || std::find(wake, wake + n, 's') != wake + n)
        return false;
    beginHolds();
    if (m_outage.load()) {
        const uint64_t now = steadyNowUs();
        for (Link* link : m_links) {
            if (link->over || link->target_reset_at_us != 0)
                continue;
            if (m_outage_closes_cleanly.load()) {
                ++m_resets;
                for (int& fd : link->fd) {
                    closeCleanly(fd);
                    fd = -1;
                }
                endLink(*link, -1, false, now);
            } else {
                resetLink(*link, now);
            }
        }
    }
    return true;
}

void LinkRelay::refuseInOutage(int client)
{
    pollfd first{client, POLLIN, 0};
    (void)poll(&first, 1, 1000);
    // Counted before the reset goes out, so that whoever sees it sees the count.
    ++m_resets;
    ++m_outage_resets;
    if (m_outage_closes_cleanly.load())
        closeCleanly(client);
    else
        closeWithReset(client);
}

void LinkRelay::acceptAll(uint64_t now_us)
{
    for (;;) {
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const int client = accept(m_listen_fd, reinterpret_cast<sockaddr*>(&from), &from_size);
        if (client < 0)
            return;
        if (m_outage.load()) {
            uint64_t passes = m_outage_passes.load();
            while (passes > 0 && !m_outage_passes.compare_exchange_weak(passes, passes - 1)) {
            }
            if (passes == 0) {
                refuseInOutage(client);
                continue;
            }
        }
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        if (server >= 0) {
            setSocketBuffers(server, socketBuffer());
            limitSegments(server);
        }
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(static_cast<uint16_t>(m_target_port));
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
            if (server >= 0)
                close(server);
            closeWithReset(client);
            continue;
        }
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        setNonBlocking(client);
        setNonBlocking(server);
        Link* link = new Link;
        link->fd[kToServer] = client;
        link->fd[kToClient] = server;
        link->threshold = drawThreshold();
        link->number = m_connections.load() + 1;
        link->client_port = ntohs(from.sin_port);
        holdForEveryLink(*link, now_us);
        {
            std::lock_guard<std::mutex> guard(m_stats_lock);
            link->stats = m_stats.size();
            LinkStats stats;
            stats.id = m_stats.size() + 1;
            stats.opened_us = now_us;
            m_stats.push_back(stats);
        }
        m_links.push_back(link);
        ++m_connections;
    }
}

uint64_t LinkRelay::takenBySink(const Link& link, unsigned direction) const
{
    const int sink = link.sink(direction);
    int waiting = 0;
    if (sink < 0 || ioctl(sink, SIOCOUTQ, &waiting) != 0 || waiting < 0)
        waiting = 0;
    return link.put[direction] - std::min<uint64_t>(link.put[direction], static_cast<uint64_t>(waiting));
}

void LinkRelay::countReceived(uint64_t now_us)
{
    if (now_us < m_received_counted_us + 1000)
        return;
    m_received_counted_us = now_us;
    for (unsigned d = 0; d < 2; ++d) {
        uint64_t taken = m_received_of_ended[d];
        for (const Link* link : m_links)
            if (!link->over)
                taken += takenBySink(*link, d);
        m_received[d] = taken;
    }
}

void LinkRelay::endLink(Link& link, int first_end, bool reset, uint64_t now_us)
{
    if (m_options.count_received && !link.over)
        for (unsigned d = 0; d < 2; ++d)
            m_received_of_ended[d] += takenBySink(link, d);
    for (int& fd : link.fd) {
        if (reset)
            closeWithReset(fd);
        else if (fd >= 0)
            close(fd);
        fd = -1;
    }
    link.over = true;
    std::lock_guard<std::mutex> guard(m_stats_lock);
    LinkStats& stats = m_stats[link.stats];
    stats.closed_us = now_us;
    if (stats.first_end < 0)
        stats.first_end = first_end;
}

void LinkRelay::resetLink(Link& link, uint64_t now_us)
{
    ++m_resets;
    if (m_options.target_reset_delay_ms == 0) {
        endLink(link, -1, true, now_us);
        return;
    }
    closeWithReset(link.fd[kToServer]);
    link.fd[kToServer] = -1;
    link.target_reset_at_us = now_us + 1000ull * m_options.target_reset_delay_ms;
}

void LinkRelay::resetAtThreshold(Link& link, uint64_t now_us)
{
    const bool at_threshold = link.threshold != 0 && link.counted >= link.threshold;
    if (link.over || link.target_reset_at_us != 0 || !(at_threshold || link.cut))
        return;
    // The reset comes once the threshold's byte is delivered, and takes
    // whatever is still on its way the other way. Delivered means in the
    // receiving end's socket: a reset throws away what the relay's socket has
    // not sent yet (a slow reader's window is full), so it waits for that too.
    // A reader that never takes them does not hold the reset off for long.
    for (unsigned d = 0; d < 2; ++d) {
        if (!counts(d) && !link.cut)
            continue;
        if (!link.pipe[d].chunks.empty())
            return;
        int unsent = 0;
        if (ioctl(link.sink(d), SIOCOUTQNSD, &unsent) == 0 && unsent > 0) {
            if (link.reset_waits_since_us == 0)
                link.reset_waits_since_us = now_us;
            if (now_us - link.reset_waits_since_us < kResetWaitLimitUs)
                return;
        }
    }
    link.reset_waits_since_us = 0;
    if (!m_options.threshold_closes_cleanly) {
        resetLink(link, now_us);
        return;
    }
    ++m_resets;
    for (int& fd : link.fd) {
        closeCleanly(fd);
        fd = -1;
    }
    endLink(link, -1, false, now_us);
}

bool LinkRelay::mayRead(const Link& link, unsigned direction) const
{
    const Pipe& pipe = link.pipe[direction];
    if (pipe.source_ended || pipe.kernel_full || pipe.queued >= pipeCapacity() ||
        (pipe.kernel[1] >= 0 && pipe.queued >= pipe.kernel_room) || link.cut)
        return false;
    return link.threshold == 0 || !counts(direction) || link.counted < link.threshold;
}

bool LinkRelay::openKernelPipe(Pipe& pipe) const
{
    if (pipe.kernel[0] >= 0)
        return true;
    if (!m_splice || pipe2(pipe.kernel, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    // As much as the queue holds, where the system lets a pipe grow so far.
    const uint64_t want = std::min<uint64_t>(pipeCapacity(), kLargestChunk);
    const int size = fcntl(pipe.kernel[1], F_SETPIPE_SZ, static_cast<int>(want));
    const int held = size > 0 ? size : fcntl(pipe.kernel[1], F_GETPIPE_SZ);
    pipe.kernel_room = held > 0 ? static_cast<uint64_t>(held) : 65536;
    return true;
}

ssize_t LinkRelay::takeFromSocket(Link& link, unsigned direction, size_t want, Chunk& chunk)
{
    Pipe& pipe = link.pipe[direction];
    if (!m_silent.load() && openKernelPipe(pipe)) {
        want = static_cast<size_t>(std::min<uint64_t>(want, pipe.kernel_room - pipe.queued));
        const ssize_t n =
            splice(link.source(direction), nullptr, pipe.kernel[1], nullptr, want, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        // A would-block may be the pipe's, not the socket's: reading on would
        // spin while poll says the socket has bytes.
        if (n < 0 && wouldBlock(errno) && pipe.queued > 0)
            pipe.kernel_full = true;
        return n;
    }
    chunk.bytes = takeBuffer();
    const ssize_t n = read(link.source(direction), chunk.bytes.get(), want);
    if (n <= 0)
        giveBack(std::move(chunk.bytes));
    return n;
}

ssize_t LinkRelay::putToSocket(Link& link, unsigned direction, Chunk& chunk)
{
    Pipe& pipe = link.pipe[direction];
    const size_t left = chunk.size - chunk.offset;
    if (!chunk.bytes) {
        const ssize_t n = splice(pipe.kernel[0], nullptr, link.sink(direction), nullptr, left,
                                 SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0)
            pipe.kernel_full = false;
        if (n < 0 && errno == EPIPE)
            errno = ECONNRESET;  // the receiving end is gone, as send says it
        return n;
    }
    return send(link.sink(direction), chunk.bytes.get() + chunk.offset, left, MSG_NOSIGNAL);
}

void LinkRelay::readInto(Link& link, unsigned direction, uint64_t now_us)
{
    Pipe& pipe = link.pipe[direction];
    while (mayRead(link, direction)) {
        size_t want = m_chunk;
        // Counting starts past the answer, which is read on its own.
        const bool answer = m_options.threshold_past_answer && direction == kToClient && !link.answered;
        if (answer)
            want = std::min(want, kAnswerBytes);
        // Never past the threshold: the reset comes at its byte.
        else if (link.threshold != 0 && counts(direction) && (link.answered || !m_options.threshold_past_answer))
            want = static_cast<size_t>(std::min<uint64_t>(want, link.threshold - link.counted));
        // The held bytes begin in a chunk of their own.
        if (holds(link, direction) && link.hold_seen < holdAfter(link))
            want = static_cast<size_t>(std::min<uint64_t>(want, holdAfter(link) - link.hold_seen));
        // A trickle's chunks go some four a second.
        if (link.trickles(direction))
            want = std::min<size_t>(want, std::max(1u, link.trickle_bytes_per_s / 4));
        Chunk chunk;
        ssize_t n = takeFromSocket(link, direction, want, chunk);
        if (n < 0) {
            if (!wouldBlock(errno))
                endLink(link, static_cast<int>(direction), true, now_us);
            return;
        }
        if (n == 0) {
            pipe.source_ended = true;
            std::lock_guard<std::mutex> guard(m_stats_lock);
            if (m_stats[link.stats].first_end < 0)
                m_stats[link.stats].first_end = static_cast<int>(direction);
            return;
        }
        chunk.size = static_cast<size_t>(n);
        if (!m_options.cut_at_bytes.empty() && chunk.bytes) {
            const size_t at = std::string(chunk.bytes.get(), chunk.size).find(m_options.cut_at_bytes);
            if (at != std::string::npos) {
                link.cut = true;
                if (at == 0) {
                    giveBack(std::move(chunk.bytes));
                    return;
                }
                chunk.size = at;
                n = static_cast<ssize_t>(at);
            }
        }
        if (m_options.hold_if && direction == kToServer && !link.request_seen && chunk.bytes) {
            link.request_seen = true;
            if (!m_hold_chosen && m_options.hold_if(std::string(chunk.bytes.get(), chunk.size)))
                link.held = m_hold_chosen = true;
        }
        if (m_options.rewrite_first && !link.rewritten[direction] && chunk.bytes) {
            link.rewritten[direction] = true;
            std::string bytes(chunk.bytes.get(), chunk.size);
            m_options.rewrite_first(direction, bytes);
            chunk.size = std::min(bytes.size(), m_chunk);
            std::memcpy(chunk.bytes.get(), bytes.data(), chunk.size);
        }
        m_forwarded[direction] += static_cast<uint64_t>(n);
        if (direction == kToClient && link.number <= m_options.reset_on_answer_links) {
            // The answer is lost with the link; a kernel pipe's bytes go
            // with it too.
            giveBack(std::move(chunk.bytes));
            resetLink(link, now_us);
            return;
        }
        if (answer)
            link.answered = true;
        else if (counts(direction) && (link.answered || !m_options.threshold_past_answer))
            link.counted += static_cast<uint64_t>(n);
        const bool turn = link.last_direction >= 0 && link.last_direction != static_cast<int>(direction);
        link.last_direction = static_cast<int>(direction);
        if (m_last_direction >= 0 && m_last_direction != static_cast<int>(direction))
            ++m_turns;
        m_last_direction = static_cast<int>(direction);
        {
            std::lock_guard<std::mutex> guard(m_stats_lock);
            LinkStats& stats = m_stats[link.stats];
            stats.bytes[direction] += static_cast<uint64_t>(n);
            ++stats.chunks[direction];
            if (turn)
                ++stats.turns;
        }
        if (m_silent.load() && chunk.bytes) {
            giveBack(std::move(chunk.bytes));
            continue;  // taken and thrown away: the other end hears nothing more
        }
        uint64_t sent_us = now_us;
        if (m_options.bytes_per_s != 0) {
            // The line sends one chunk after the other at its rate, kept in
            // nanoseconds so that small chunks on a fast line add up. A line
            // that stood idle up to a slice, while this thread woke late or
            // its queue waited on a socket, makes up for it (a token bucket
            // of one slice), so that the pace holds on the average; but no
            // chunk leaves before it came.
            const uint64_t now_ns = now_us * 1000;
            const uint64_t slice_ns = kPaceSliceUs * 1000;
            uint64_t& line_free_ns = m_line_free_ns[direction];
            const uint64_t start = std::max(now_ns > slice_ns ? now_ns - slice_ns : 0, line_free_ns);
            if (m_first_chunk_ns[direction] == 0)
                m_first_chunk_ns[direction] = now_ns;
            else if (start > line_free_ns)
                countIdle(direction, line_free_ns, start - line_free_ns);
            line_free_ns = start + static_cast<uint64_t>(n) * 1000000000ull / m_options.bytes_per_s;
            sent_us = std::max(now_us, (line_free_ns + 999) / 1000);
        }
        chunk.due_us = sent_us + m_delay_us;
        if (link.trickles(direction)) {
            link.trickle_free_us = std::max(link.trickle_free_us, now_us) +
                                   static_cast<uint64_t>(n) * 1000000ull / link.trickle_bytes_per_s;
            chunk.due_us = std::max(chunk.due_us, link.trickle_free_us);
        }
        if (holds(link, direction) && link.hold_ends_us != 0 && link.hold_until_us == 0 &&
            now_us >= link.hold_ends_us) {
            // The hold of every link ended before this link's first byte of it.
            link.hold_asked_ms = 0;
            link.hold_ends_us = 0;
        }
        if (holds(link, direction)) {
            if (link.hold_seen >= holdAfter(link)) {
                if (link.hold_until_us == 0)
                    link.hold_until_us = link.hold_ends_us != 0 ? link.hold_ends_us : now_us + 1000ull * holdMs(link);
                chunk.due_us = std::max(chunk.due_us, link.hold_until_us);
            }
            link.hold_seen += static_cast<uint64_t>(n);
        }
        pipe.queued += static_cast<uint64_t>(n);
        pipe.chunks.push_back(std::move(chunk));
    }
}

void LinkRelay::countIdle(unsigned direction, uint64_t from_ns, uint64_t idle_ns)
{
    m_idle_ns[direction] += idle_ns;
    if (idle_ns <= kPaceSliceUs * 1000)
        return;
    std::lock_guard<std::mutex> guard(m_stats_lock);
    const uint64_t first = m_first_chunk_ns[direction];
    m_idle_gaps[direction].push_back({from_ns > first ? (from_ns - first) / 1000 : 0, idle_ns / 1000});
}

void LinkRelay::deliver(Link& link, unsigned direction, uint64_t now_us)
{
    Pipe& pipe = link.pipe[direction];
    if (holdThenResets(link) && holds(link, direction) && link.hold_until_us != 0 &&
        now_us >= link.hold_until_us) {
        resetLink(link, now_us);
        return;
    }
    while (!pipe.chunks.empty() && pipe.chunks.front().due_us <= now_us) {
        Chunk& chunk = pipe.chunks.front();
        const ssize_t n = putToSocket(link, direction, chunk);
        if (n < 0) {
            // The receiving end is gone: the sending end learns it as a reset.
            if (!wouldBlock(errno))
                endLink(link, static_cast<int>(1 - direction), true, now_us);
            return;
        }
        chunk.offset += static_cast<size_t>(n);
        pipe.queued -= static_cast<uint64_t>(n);
        link.put[direction] += static_cast<uint64_t>(n);
        if (chunk.offset < chunk.size)
            return;
        giveBack(std::move(chunk.bytes));
        pipe.chunks.pop_front();
    }
    if (pipe.chunks.empty() && pipe.source_ended && !pipe.passed_on) {
        shutdown(link.sink(direction), SHUT_WR);
        pipe.passed_on = true;
    }
    if (link.pipe[0].passed_on && link.pipe[1].passed_on)
        endLink(link, static_cast<int>(direction), false, now_us);
}

void LinkRelay::run()
{
    m_thread_id = static_cast<pid_t>(gettid());
    pthread_setname_np(pthread_self(), "qm-relay");  // apart in profiles
    // Waits end when a chunk is due, not up to 50 us later: at 10 Gbit/s
    // that slack is a quarter of a slice the line would stand idle.
    prctl(PR_SET_TIMERSLACK, 1ul, 0ul, 0ul, 0ul);
    // splice(2) into a socket whose reader is gone raises SIGPIPE, which
    // send(2) is told not to; here it stays pending on this thread.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    std::vector<pollfd> fds;
    for (;;) {
        uint64_t now = steadyNowUs();
        uint64_t next_due = UINT64_MAX;
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen_fd, POLLIN, 0});
        for (Link* link : m_links) {
            if (link->target_reset_at_us != 0) {
                // Half reset: the target's end waits, nothing moves on it.
                if (now >= link->target_reset_at_us && !link->over)
                    endLink(*link, -1, true, now);
                else
                    next_due = std::min(next_due, link->target_reset_at_us);
                fds.push_back({-1, 0, 0});
                fds.push_back({-1, 0, 0});
                continue;
            }
            if (link->reset_waits_since_us != 0)
                next_due = std::min(next_due, now + kResetLookUs);
            short events[2] = {0, 0};
            for (unsigned d = 0; d < 2; ++d) {
                const Pipe& pipe = link->pipe[d];
                if (mayRead(*link, d))
                    events[d] |= POLLIN;
                if (!pipe.chunks.empty()) {
                    if (pipe.chunks.front().due_us <= now)
                        events[1 - d] |= POLLOUT;
                    else
                        next_due = std::min(next_due, pipe.chunks.front().due_us);
                } else if (pipe.source_ended && !pipe.passed_on) {
                    events[1 - d] |= POLLOUT;
                }
            }
            fds.push_back({link->fd[0], events[0], 0});
            fds.push_back({link->fd[1], events[1], 0});
        }
        timespec wait{1, 0};
        if (m_options.count_received)
            next_due = std::min(next_due, now + 1000);
        if (next_due != UINT64_MAX) {
            const uint64_t span = next_due > now ? next_due - now : 0;
            wait.tv_sec = static_cast<time_t>(span / 1000000);
            wait.tv_nsec = static_cast<long>(span % 1000000) * 1000;
        }
        if (ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR)
            return;
        if ((fds[0].revents & POLLIN) && !takeWakeUps())
            return;
        now = steadyNowUs();
        if (fds[1].revents & POLLIN)
            acceptAll(now);
        for (size_t i = 0; i < m_links.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Link& link = *m_links[i];
            if (link.target_reset_at_us != 0)
                continue;
            for (unsigned d = 0; d < 2 && !link.over; ++d) {
                const short revents = fds[2 + 2 * i + d].revents;
                if (!(revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (link.pipe[d].source_ended && (revents & (POLLHUP | POLLERR)))
                    endLink(link, static_cast<int>(d), true, now);  // reset after its end: nothing more to read
                else
                    readInto(link, d, now);
            }
            // Deliveries come due by time as well as by readiness.
            for (unsigned d = 0; d < 2 && !link.over; ++d)
                deliver(link, d, now);
            resetAtThreshold(link, now);
        }
        if (m_options.count_received)
            countReceived(now);
        auto over = std::remove_if(m_links.begin(), m_links.end(), [](Link* link) {
            if (!link->over)
                return false;
            delete link;
            return true;
        });
        m_links.erase(over, m_links.end());
    }
}

}  // namespace qm_test
