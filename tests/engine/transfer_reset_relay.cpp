/*
 * Relays loopback TCP connections to a target port on one background thread, resetting each
 * connection once it has carried a byte count drawn per link, and optionally pacing, dropping or
 * refusing traffic. The constructor binds the listener and starts run(). run() polls a wake pipe,
 * the listener and both sockets of every Link. acceptOne() adds links, pump() moves bytes through
 * each direction's Pipe, and resetLink() closes with a reset. Other threads reach the loop only
 * through atomics and the wake pipe, and the destructor frees links only after joining the thread.
 */
#include "transfer_reset_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/relay_sockets.h"

namespace e2e {

namespace {

// Small socket buffers on the relay's own sockets, so that what a reset
// loses in flight is what a real link would lose, not megabytes of kernel
// buffer on loopback.
const int kSocketBuffer = 64 * 1024;
// Size of each Pipe's buffer and the most one read() takes; also the floor of the pacing burst
// cap.
const size_t kChunk = 64 * 1024;

}  // namespace

// One direction's bytes read but not yet sent, in [offset, length); pump reads again only once all
// are sent, so at most one chunk per direction is in flight.
struct ResetRelay::Pipe {
    std::vector<char> bytes = std::vector<char>(kChunk);
    size_t offset = 0;
    size_t length = 0;
    bool empty() const { return offset == length; }
};

struct ResetRelay::Link {
    int client = -1;
    int server = -1;
    Pipe to_server;
    Pipe to_client;
    // Bytes read in the directions named by Options::counted, compared against threshold (drawn at
    // accept; 0 means never reset).
    uint64_t counted = 0;
    uint64_t threshold = 0;
    // Marks a finished link; run deletes it at the end of the same pass.
    bool over = false;
    // Set once the client's end is reset and the server's waits for this time.
    uint64_t server_reset_at_us = 0;
};

// The xorshift state is derived from the seed, so a seed always yields the same sequence of
// thresholds.
ResetRelay::ResetRelay(unsigned target_port, const Options& options)
    : m_target_port(target_port), m_options(options), m_random_state(options.seed * 2654435761ull + 1)
{
    m_forwarded[0] = 0;
    m_forwarded[1] = 0;
    m_listen_fd = socket(AF_INET, SOCK_STREAM, 0);
    // Any setup failure returns before the thread starts, leaving m_port 0; the destructor still
    // closes whatever was opened.
    if (m_listen_fd < 0 || pipe(m_wake) != 0)
        return;
    int one = 1;
    setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    qm_test::setSocketBuffers(m_listen_fd, kSocketBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The address has port 0, so the kernel picks a free port, which getsockname reads back.
    if (bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listen_fd, 64) != 0 ||
        getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    qm_test::setNonBlocking(m_listen_fd);
    m_port = ntohs(address.sin_port);
    m_last_refill_us = qm_test::steadyNowUs();
    // Started last, once every field run() reads is set.
    m_thread = std::thread([this] { run(); });
}

ResetRelay::~ResetRelay()
{
    // An 's' in the wake pipe makes run() return; links are deleted only after the join, when the
    // relay thread no longer uses them.
    if (m_thread.joinable()) {
        const char stop = 's';
        (void)!write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (Link* link : m_links) {
        close(link->client);
        close(link->server);
        delete link;
    }
    if (m_listen_fd >= 0)
        close(m_listen_fd);
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

uint64_t ResetRelay::forwarded(Direction direction) const
{
    return m_forwarded[direction == kToServer ? 0 : 1].load();
}

// Returns 0 (no reset) when reset_max is 0. Example: min 1 MiB, max 4 MiB gives span 3 MiB + 1, so
// a threshold in [1 MiB, 4 MiB].
uint64_t ResetRelay::drawThreshold()
{
    if (m_options.reset_max == 0)
        return 0;
    // xorshift: enough spread for thresholds, and the same run for a seed.
    m_random_state ^= m_random_state << 13;
    m_random_state ^= m_random_state >> 7;
    m_random_state ^= m_random_state << 17;
    const uint64_t span = m_options.reset_max - m_options.reset_min + 1;
    return m_options.reset_min + m_random_state % span;
}

// Token bucket shared by all links, one allowance per direction. Example: rate 6 MiB/s and 0.5 s
// elapsed gains 3 MiB, capped at 629145 (rate / 10). The timestamp advances only when something
// was gained, so short intervals accumulate instead of rounding to zero.
void ResetRelay::refill(uint64_t now_us)
{
    if (m_options.rate == 0)
        return;
    const uint64_t elapsed = now_us - m_last_refill_us;
    const uint64_t gained = m_options.rate * elapsed / 1000000;
    if (gained == 0)
        return;
    m_last_refill_us = now_us;
    // At most a tenth of a second of burst.
    const uint64_t cap = std::max<uint64_t>(m_options.rate / 10, kChunk);
    for (uint64_t& allowance : m_allowance)
        allowance = std::min(cap, allowance + gained);
}

// Drains the non-blocking listener until accept fails. The upstream connect runs before the socket
// is made non-blocking, so it blocks the loop; on failure the client is reset.
void ResetRelay::acceptOne()
{
    for (;;) {
        const int client = accept(m_listen_fd, nullptr, nullptr);
        if (client < 0)
            return;
        if (m_outage.load()) {
            refuseInOutage(client);
            continue;
        }
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        qm_test::setSocketBuffers(server, kSocketBuffer);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(static_cast<uint16_t>(m_target_port));
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
            if (server >= 0)
                close(server);
            qm_test::closeWithReset(client);
            continue;
        }
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        qm_test::setNonBlocking(client);
        qm_test::setNonBlocking(server);
        Link* link = new Link;
        link->client = client;
        link->server = server;
        link->threshold = drawThreshold();
        m_links.push_back(link);
        ++m_connections;
    }
}

void ResetRelay::setOutage(bool on)
{
    m_outage = on;
    const char wake = 'o';
    (void)!write(m_wake[1], &wake, 1);
}

// Blocks the relay thread up to one second waiting for the client's first bytes, so the reset
// comes after its request is sent.
void ResetRelay::refuseInOutage(int client)
{
    pollfd first{client, POLLIN, 0};
    (void)poll(&first, 1, 1000);
    qm_test::closeWithReset(client);
    ++m_resets;
    ++m_outage_resets;
}

// With a server delay, only the client end is reset now; run() resets the server end once
// server_reset_at_us passes, and the link stays listed until then.
void ResetRelay::resetLink(Link& link)
{
    ++m_resets;
    qm_test::closeWithReset(link.client);
    link.client = -1;
    if (m_options.server_reset_delay_ms != 0) {
        link.server_reset_at_us = qm_test::steadyNowUs() + 1000ull * m_options.server_reset_delay_ms;
        return;
    }
    qm_test::closeWithReset(link.server);
    link.server = -1;
    link.over = true;
}

// Returns false on end of stream or a non-would-block error, true otherwise. Reads are capped at
// the bytes left before the threshold: with threshold 1 MiB and counted 100 bytes short, at most
// 100 are read, so the reset lands on that byte.
bool ResetRelay::pump(Link& link, int from, Pipe& pipe, unsigned direction, uint64_t& budget)
{
    const int to = from == link.client ? link.server : link.client;
    for (;;) {
        if (pipe.empty()) {
            size_t want = kChunk;
            // Never past the threshold: the reset comes at its byte.
            if (link.threshold != 0 && (m_options.counted & direction))
                want = static_cast<size_t>(std::min<uint64_t>(want, link.threshold - link.counted));
            if (m_options.rate != 0) {
                want = static_cast<size_t>(std::min<uint64_t>(want, budget));
                if (want == 0)
                    return true;
            }
            const ssize_t n = read(from, pipe.bytes.data(), want);
            if (n == 0)
                return false;
            if (n < 0)
                return qm_test::wouldBlock(errno);
            pipe.offset = 0;
            pipe.length = static_cast<size_t>(n);
            if (m_options.rate != 0)
                budget -= static_cast<uint64_t>(n);
            m_forwarded[direction == kToServer ? 0 : 1] += static_cast<uint64_t>(n);
            if (m_options.counted & direction)
                link.counted += static_cast<uint64_t>(n);
            // Silent mode still counts the bytes as forwarded, then drops them.
            if (m_silent.load()) {
                // Taken and thrown away: each end hears nothing more.
                pipe.offset = pipe.length;
                continue;
            }
        }
        // A partial send leaves the rest in the pipe; run then polls for POLLOUT and the next pump
        // call flushes it before reading again.
        const ssize_t n = send(to, pipe.bytes.data() + pipe.offset, pipe.length - pipe.offset, MSG_NOSIGNAL);
        if (n < 0)
            return qm_test::wouldBlock(errno);
        pipe.offset += static_cast<size_t>(n);
        if (link.threshold != 0 && link.counted >= link.threshold) {
            resetLink(link);
            return true;
        }
        if (!pipe.empty())
            return true;
    }
}

// Each pass rebuilds fds with two entries per link in m_links order, so entries 2+2i and 3+2i
// belong to m_links[i]. Half-reset links get -1 placeholders, which poll ignores, to keep that
// mapping.
void ResetRelay::run()
{
    std::vector<pollfd> fds;
    for (;;) {
        const uint64_t now_us = qm_test::steadyNowUs();
        refill(now_us);
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen_fd, POLLIN, 0});
        bool starved = false;
        for (Link* link : m_links) {
            if (link->server_reset_at_us != 0) {
                // Half reset: the server's end waits, nothing moves on it.
                starved = true;
                if (now_us >= link->server_reset_at_us && !link->over) {
                    qm_test::closeWithReset(link->server);
                    link->server = -1;
                    link->over = true;
                }
                fds.push_back({-1, 0, 0});
                fds.push_back({-1, 0, 0});
                continue;
            }
            short client_events = 0;
            short server_events = 0;
            const bool may_read_client = m_options.rate == 0 || m_allowance[0] > 0;
            const bool may_read_server = m_options.rate == 0 || m_allowance[1] > 0;
            starved = starved || !may_read_client || !may_read_server;
            if (link->to_server.empty()) {
                if (may_read_client)
                    client_events |= POLLIN;
            } else {
                server_events |= POLLOUT;
            }
            if (link->to_client.empty()) {
                if (may_read_server)
                    server_events |= POLLIN;
            } else {
                client_events |= POLLOUT;
            }
            fds.push_back({link->client, client_events, 0});
            fds.push_back({link->server, server_events, 0});
        }
        // A 5 ms timeout while pacing is starved or a delayed reset is pending keeps refills and
        // delayed resets prompt; otherwise 200 ms.
        if (poll(fds.data(), fds.size(), starved ? 5 : 200) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            char wake[16];
            const ssize_t n = read(m_wake[0], wake, sizeof wake);
            // Any 's' among the drained bytes stops the loop; otherwise, with outage on, every
            // live link not already half reset is reset.
            if (n <= 0 || std::find(wake, wake + n, 's') != wake + n)
                return;
            if (m_outage.load()) {
                for (Link* link : m_links)
                    if (!link->over && link->server_reset_at_us == 0)
                        resetLink(*link);
            }
        }
        if (fds[1].revents & POLLIN)
            acceptOne();
        // Links appended by acceptOne this pass have no fds entries; the bound skips them until
        // the next pass.
        for (size_t i = 0; i < m_links.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Link& link = *m_links[i];
            const short client = fds[2 + 2 * i].revents;
            const short server = fds[2 + 2 * i + 1].revents;
            if ((client == 0 && server == 0) || link.server_reset_at_us != 0)
                continue;
            bool alive = true;
            // POLLOUT on the server end means to_server holds unsent bytes, so the same pump call
            // flushes them.
            if (client & (POLLIN | POLLHUP | POLLERR) || server & POLLOUT)
                alive = pump(link, link.client, link.to_server, kToServer, m_allowance[0]);
            if (alive && !link.over && link.server_reset_at_us == 0 && (server & (POLLIN | POLLHUP | POLLERR) || client & POLLOUT))
                alive = pump(link, link.server, link.to_client, kToClient, m_allowance[1]);
            // A plain close, not a reset, passes an orderly end on as an orderly end.
            if (!alive && !link.over && link.server_reset_at_us == 0) {
                // An end closed or failed: pass that on as the same kind of end.
                close(link.client);
                close(link.server);
                link.client = link.server = -1;
                link.over = true;
            }
        }
        // The predicate deletes each finished link, and erase then drops its dangling pointer.
        auto over = std::remove_if(m_links.begin(), m_links.end(), [](Link* link) {
            if (!link->over)
                return false;
            delete link;
            return true;
        });
        m_links.erase(over, m_links.end());
    }
}

}  // namespace e2e
