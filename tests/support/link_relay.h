#pragma once
// A loopback TCP relay that behaves like a real link between a connecting
// end and a target port. What it can do, each off unless asked for:
//  - pace: each direction is forwarded at a rate shared by every
//    connection, as one access link is;
//  - delay: every chunk read is delivered a one-way delay later;
//  - reset: a connection is reset (both ends see a reset, not an orderly
//    end) once it has carried a number of bytes, and the target's end may
//    learn of it only later;
//  - outage: every link is reset, and new connections are reset once their
//    first bytes are in (but for a few passed on: a moment of link); or, as
//    a proxy that cannot reach its server does, each is closed in order;
//  - silence: what either end sends is read and thrown away;
//  - hold: one connection's bytes in one direction, past its first few,
//    wait a while before they go on (an answer held by a middlebox), or
//    are lost when the link is reset at the end of the wait;
//  - reset on answer: the first connections are reset when the target's
//    first bytes come, which never reach the connecting end;
//  - trickle: one connection's bytes in one direction go on at a crawl of
//    their own (a relay that passes a few bytes now and then).
// One thread serves all connections with poll(). A paced line takes its
// bytes in chunks of a slice of its time (200 us), so that a fast pace
// (10 Gbit/s) costs a wake-up per slice, not per 16 KiB; an unpaced line
// without a delay, or a fast one with at most a LAN's, moves them by
// splice(2) through a kernel pipe, without copying them. It counts connections,
// resets and the chunks and turns of each connection, so a test or a
// benchmark can say how many round trips a transfer cost.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm_test {

class LinkRelay {
public:
    enum Direction : unsigned {
        kToServer = 0,  // bytes the connecting end sends
        kToClient = 1,  // bytes the target sends
    };

    // The most bytes of the target's first chunk that threshold_past_answer
    // takes for its answer (a data connection's handshake answer is shorter).
    static constexpr size_t kAnswerBytes = 128;

    struct Options {
        // Bytes per second forwarded in each direction; 0: not limited.
        uint64_t bytes_per_s = 0;
        // Time from reading a chunk to delivering it, in each direction:
        // the sum of both (a LAN's 0.1 ms needs the second).
        unsigned one_way_delay_ms = 0;
        unsigned one_way_delay_us = 0;
        // Largest chunk taken from a socket at once on a paced line whose
        // slice of time is less; an unpaced line takes 256 KiB.
        unsigned chunk = 16 * 1024;
        // Bytes after which a connection is reset, counted in the direction
        // `reset_counted` names (-1: both); each connection draws its own
        // threshold in [reset_min, reset_max] from `seed`. 0: never.
        uint64_t reset_min = 0;
        uint64_t reset_max = 0;
        int reset_counted = -1;
        uint32_t seed = 1;
        // The link ends at its threshold with an orderly close (FIN) from
        // both ends instead of a reset.
        bool threshold_closes_cleanly = false;
        // The threshold's bytes are counted only once the target has
        // answered (the first kAnswerBytes at most of its first chunk are
        // the answer): a link that breaks each connection a little past its
        // handshake, however long the connection waited before it was used.
        bool threshold_past_answer = false;
        // The target's end of a reset link is reset this long after the
        // connecting end's, held open meanwhile without a byte moving: a
        // path whose far end learns of the break only later. 0: both at once.
        unsigned target_reset_delay_ms = 0;
        // Hold: on the connection accepted as number `hold_link` (from 1; 0:
        // none), the bytes sent in `hold_direction` after its first
        // `hold_after` are delivered `hold_ms` after the first of them came.
        uint64_t hold_link = 0;
        int hold_direction = kToClient;
        uint64_t hold_after = 0;
        unsigned hold_ms = 0;
        // Or the first connection whose first chunk to the target (a data
        // connection's handshake request) this finds: the held one. A line
        // with it never splices.
        std::function<bool(const std::string& request)> hold_if;
        // The held bytes are never delivered: when their time is up the
        // link is reset with them (a middlebox that took them and died).
        bool hold_then_reset = false;
        // The first this many connections are reset as soon as the target
        // has sent its first bytes; those bytes are thrown away.
        uint64_t reset_on_answer_links = 0;
        // A man in the middle: each connection's first chunk in each
        // direction (a data connection's handshake request, its answer) is
        // handed to this, which may change it (at most a chunk's size),
        // before it goes on. A line with it never splices.
        std::function<void(unsigned direction, std::string& bytes)> rewrite_first;
        // An outage ends links with an orderly close (FIN) instead of a
        // reset: an HTTP proxy or a relay that lost its server.
        bool outage_closes_cleanly = false;
        // A middlebox that kills any connection carrying these bytes: what
        // comes before them goes on, then the link is reset. A line with it
        // never splices.
        std::string cut_at_bytes;
        // Keeps received() up to date, at least every millisecond.
        bool count_received = false;
        // The largest segment both legs carry (TCP_MAXSEG), as an Ethernet
        // path's 1448 bytes; 0: loopback's own (some 64 KiB), which no real
        // link has and which makes a receive window of a few segments huge.
        unsigned segment_bytes = 0;
    };

    // What one connection carried. A turn is a chunk read in the other
    // direction from the connection's previous chunk: a request answered, an
    // answer followed by a new request. Two turns make a round trip.
    struct LinkStats {
        uint64_t id = 0;
        uint64_t bytes[2] = {0, 0};
        uint64_t chunks[2] = {0, 0};
        uint64_t turns = 0;
        uint64_t opened_us = 0;
        uint64_t closed_us = 0;  // 0 while open
        // Which end closed or failed first: -1 none (or the relay reset the
        // link), else a Direction naming the end that sends that way
        // (kToServer: the connecting end).
        int first_end = -1;
    };

    LinkRelay(unsigned target_port, const Options& options);
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // The port to connect to instead of the target's; 0 when it did not start.
    unsigned port() const { return m_port; }
    // Connections accepted and passed on to the target.
    uint64_t connections() const { return m_connections.load(); }
    // Bytes taken in one direction over all connections, thrown away or not.
    uint64_t forwarded(Direction direction) const { return m_forwarded[direction].load(); }
    // Bytes of one direction the receiving end's kernel has taken: sent on,
    // less what still waits in the relay's socket. What the link carried to
    // that end, without what the relay itself holds (its queue, its delay
    // line, its socket's buffer); with Options::count_received only.
    uint64_t received(Direction direction) const { return m_received[direction].load(); }
    // Turns of the link as a whole: chunks read in the other direction from
    // the chunk before them on any connection, so that a request on one
    // connection answered on another counts too.
    uint64_t turns() const { return m_turns.load(); }
    // Every connection so far, open or closed, in the order accepted.
    std::vector<LinkStats> links() const;
    // The relay thread's id (as in /proc/self/task), 0 until it runs.
    pid_t threadId() const { return m_thread_id.load(); }
    // Links the relay reset itself: at their threshold or by an outage.
    uint64_t resets() const { return m_resets.load(); }
    // A paced line's time without bytes to send in one direction, between
    // its first chunk and its last: where a sender left the line waiting,
    // or this thread woke late on a busy machine. Each gap longer than a
    // slice, as microseconds since the first chunk and its length.
    struct IdleGap {
        uint64_t at_us = 0;
        uint64_t length_us = 0;
    };
    uint64_t lineIdleUs(Direction direction) const { return m_idle_ns[direction].load() / 1000; }
    std::vector<IdleGap> idleGaps(Direction direction) const;

    // An outage: while on, every link is reset, and each new connection is
    // reset once its first bytes are in (the connecting end has sent its
    // request; the target never sees the connection). Off: it forwards again.
    void setOutage(bool on);
    // Connections reset on accept during outages.
    uint64_t outageResets() const { return m_outage_resets.load(); }
    // A moment of a flapping line: the next `links` connections accepted
    // during the outage are passed on as if it were over (until the next
    // setOutage(true) resets them with every other link).
    void passInOutage(uint64_t links) { m_outage_passes = links; }
    // Off: connections accepted from now on carry no reset threshold (a
    // link that works again); those already open keep theirs.
    void setThresholds(bool on) { m_thresholds_on = on; }
    // Silent: every link stays open, and what either end sends from now on
    // is read and thrown away, as by a peer that stopped answering.
    void setSilent(bool on) { m_silent = on; }
    // How the next outage ends links: an orderly close (FIN) or a reset
    // (starts as Options::outage_closes_cleanly says).
    void setOutageClosesCleanly(bool on) { m_outage_closes_cleanly = on; }
    // A middlebox takes in the bytes one open link carries in a direction
    // from now on: the link whose connecting end's port is client_port (as
    // getsockname(2) tells that end). They wait, from the first of them, ms
    // milliseconds, and are then lost with the link, which is reset. A port
    // of no open link holds nothing.
    void holdLinkFrom(unsigned client_port, Direction direction, unsigned ms);
    // For ms from now, every link's bytes in a direction (the open ones'
    // and those of links accepted meanwhile) wait until that time; a link
    // that held any is then reset with them: a middlebox that takes a
    // path's answers in and dies.
    void holdEveryLink(Direction direction, unsigned ms);
    // Links holdLinkFrom found and held so far.
    uint64_t linksHeld() const { return m_links_held.load(); }
    // From now on, the bytes one open link carries in a direction (the link
    // whose connecting end's port is client_port) go on at bytes_per_s of
    // their own, in small chunks a fraction of a second apart: the link is
    // never silent, yet moves next to nothing. Counted in linksHeld().
    void trickleLinkFrom(unsigned client_port, Direction direction, unsigned bytes_per_s);

private:
    struct Chunk;
    struct Pipe;
    struct Link;

    void run();
    // False when the relay is to stop.
    bool takeWakeUps();
    void acceptAll(uint64_t now_us);
    // Outage: waits a moment for the connecting end's first bytes, then
    // resets it.
    void refuseInOutage(int client);
    bool mayRead(const Link& link, unsigned direction) const;
    void readInto(Link& link, unsigned direction, uint64_t now_us);
    // A fast line queues in a kernel pipe (m_splice); false: in the relay.
    bool openKernelPipe(Pipe& pipe) const;
    // One read from a direction's socket into its queue, and one write of a
    // chunk from the queue: read(2) and send(2), or splice(2).
    ssize_t takeFromSocket(Link& link, unsigned direction, size_t want, Chunk& chunk);
    ssize_t putToSocket(Link& link, unsigned direction, Chunk& chunk);
    void deliver(Link& link, unsigned direction, uint64_t now_us);
    // The paced line of a direction stood idle idle_ns from from_ns on.
    void countIdle(unsigned direction, uint64_t from_ns, uint64_t idle_ns);
    // Resets the link once its threshold's bytes are delivered.
    void resetAtThreshold(Link& link, uint64_t now_us);
    void resetLink(Link& link, uint64_t now_us);
    // first_end: a Direction, or -1 when the relay itself ends the link.
    void endLink(Link& link, int first_end, bool reset, uint64_t now_us);
    uint64_t pipeCapacity() const;
    int socketBuffer() const;
    // Options::segment_bytes, before the socket connects or listens.
    void limitSegments(int fd) const;
    std::unique_ptr<char[]> takeBuffer();
    void giveBack(std::unique_ptr<char[]> buffer);
    bool counts(unsigned direction) const;
    // Whether the link's bytes of that direction may be held (Options::hold_*).
    bool holds(const Link& link, unsigned direction) const;
    uint64_t drawThreshold();
    // What the link's receiving ends have taken of it so far (see received()).
    uint64_t takenBySink(const Link& link, unsigned direction) const;
    void countReceived(uint64_t now_us);

    const unsigned m_target_port;
    const Options m_options;
    const uint64_t m_delay_us;
    const size_t m_chunk;
    // A fast line with no delay or a LAN's: bytes wait in kernel pipes (see Pipe).
    const bool m_splice;
    // Chunks' buffers delivered and kept for the next reads.
    std::vector<std::unique_ptr<char[]>> m_spare;
    int m_listen_fd = -1;
    int m_wake[2] = {-1, -1};
    unsigned m_port = 0;
    std::thread m_thread;
    std::vector<Link*> m_links;
    uint64_t m_random_state;
    // When the paced line of each direction is next free.
    uint64_t m_line_free_ns[2] = {0, 0};
    int m_last_direction = -1;
    std::atomic<uint64_t> m_forwarded[2];
    std::atomic<uint64_t> m_idle_ns[2];
    uint64_t m_first_chunk_ns[2] = {0, 0};
    std::vector<IdleGap> m_idle_gaps[2];  // under m_stats_lock
    std::atomic<uint64_t> m_received[2];
    uint64_t m_received_of_ended[2] = {0, 0};
    uint64_t m_received_counted_us = 0;
    std::atomic<uint64_t> m_turns{0};
    std::atomic<uint64_t> m_connections{0};
    std::atomic<uint64_t> m_resets{0};
    std::atomic<uint64_t> m_outage_resets{0};
    std::atomic<bool> m_outage{false};
    std::atomic<bool> m_outage_closes_cleanly{false};
    std::atomic<uint64_t> m_outage_passes{0};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_thresholds_on{true};
    // A connection was chosen by Options::hold_if.
    bool m_hold_chosen = false;
    // Holds asked for by holdLinkFrom, for the relay's thread to begin.
    struct HoldAsked {
        unsigned client_port;
        unsigned direction;
        unsigned ms;
        unsigned trickle_bytes_per_s;  // 0: a hold of ms
    };
    std::mutex m_holds_lock;  // guards m_holds_asked
    std::vector<HoldAsked> m_holds_asked;
    std::atomic<uint64_t> m_links_held{0};
    // holdEveryLink's: its end (0: none) and direction, set under m_holds_lock.
    uint64_t m_hold_every_until_us = 0;
    unsigned m_hold_every_direction = kToClient;
    // Stamps a link with holdEveryLink's hold while it lasts.
    void holdForEveryLink(Link& link, uint64_t now_us);
    void beginHolds();
    // Options::hold_* or a hold begun by holdLinkFrom, for one link.
    uint64_t holdAfter(const Link& link) const;
    unsigned holdMs(const Link& link) const;
    bool holdThenResets(const Link& link) const;
    std::atomic<pid_t> m_thread_id{0};
    mutable std::mutex m_stats_lock;  // guards m_stats
    std::vector<LinkStats> m_stats;
};

}  // namespace qm_test
