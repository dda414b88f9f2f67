/*
 * Runs a flood of local connections against the engine's command port from one background thread,
 * started by the StrangerFlood constructor and ended by stop() or the destructor. run() fills a
 * fixed set of slots, one per connection in the Mix, and reopens each slot once its connection
 * ends, within the per_second limit. A single poll() loop drives every slot: non-blocking
 * connects, pending sends, trickled bytes, and reads that reveal the engine's close. The atomic
 * counters and stop flag are the only state shared with the test thread.
 */
#include "engine/command_port_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "protocol/pobject.h"
#include "protocol/stream-message.h"
#include "protocol/stream.h"

namespace qm_test {

namespace {

// What a slot does once connected: close at once, send text, stay silent, trickle, or send a
// refused command.
enum class Kind { Closing, Malformed, Holding, Trickling, Rejected };

// One connection position; fd -1 means the slot is empty and will be reopened. sent counts bytes
// already written, of out or of the trickled command.
struct Slot {
    explicit Slot(Kind k) : kind(k) {}
    Kind kind;
    int fd = -1;
    bool connected = false;
    size_t sent = 0;
    const std::string* out = nullptr; // what a Malformed or Rejected one sends
    std::chrono::steady_clock::time_point next_byte;
};

// Closes with a reset, as the engine ends a stranger's connection: no end
// lingers in TIME_WAIT holding a port, so that a flood does not run the
// machine (and the tests beside it) out of ports.
void closeHard(int fd)
{
    const linger abortive = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

// A non-blocking connect under way, or -1.
int startConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // EINPROGRESS is the normal result for a non-blocking socket; run() learns whether the connect
    // succeeded from SO_ERROR once poll reports the socket.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A command that a stranger never finishes: its last byte is never sent.
std::string trickledCommand()
{
    // The whole command is encoded here; run() withholds the last byte.
    PObject cmd;
    cmd["action"] = "set_bandwidth";
    cmd["upload"] = static_cast<PObject::integer_type>(1);
    PStream stream;
    std::string bytes;
    PStreamEncode(stream, cmd, bytes);
    return bytes;
}
const std::string kMalformed = "GET / HTTP/1.0\r\n\r\n";

std::string wireText(const std::string& text)
{
    // One lead byte, then the length as two bytes, high byte first; for 65,000 bytes (0xFDE8) they
    // are 0xFD and 0xE8.
    std::string bytes = "\x10";
    bytes += static_cast<char>(text.size() >> 8);
    bytes += static_cast<char>(text.size() & 0xFF);
    return bytes + text;
}

// { 5: 1 }: a number where a member name belongs.
const std::string kNumberAsName = std::string("\x42\x01\x01\x05\x01\x01\x01\x40", 8);

} // namespace

const char kForgedLine[] = "Jan 01 00:00:00 [ERROR] core(1): forged by a stranger";

std::vector<std::string> rejectedCommands()
{
    // The commands are built by repetition: 2,000 copies of one value, and one value wrapped in
    // 100 openers and 100 closers.
    const std::string one("\x01\x01\x01", 3);
    std::string values = "\x41";
    for (int i = 0; i < 2000; ++i)
        values += one;
    values += "\x40";
    std::string forged_names;
    for (int i = 0; i < 3; ++i)
        forged_names += std::string("x\n") + kForgedLine + " " + std::to_string(i);
    return {
        kNumberAsName,
        std::string(100, '\x41') + one + std::string(100, '\x40'),
        values,
        // The name is kept for the error report when the value fails.
        "\x42" + wireText(std::string(65000, 'n')) + kNumberAsName + "\x40",
        "\x42" + wireText(forged_names) + kNumberAsName + "\x40",
    };
}

// Received data is read and discarded, so answer bytes do not hide the end. A reset shows as
// errno, for example ECONNRESET. Each poll waits timeout_ms afresh, so steady data can stretch the
// total wait.
int engineEnding(int fd, int timeout_ms)
{
    char buffer[4096];
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, timeout_ms) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return 0;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
    }
    return -1;
}

// m_thread is the last member declared, so the atomics already exist when run() starts.
StrangerFlood::StrangerFlood(int port, const Mix& mix) : m_thread([this, port, mix] { run(port, mix); }) {}

StrangerFlood::~StrangerFlood() { stop(); }

void StrangerFlood::stop()
{
    // run() checks the flag at least every 10 ms, so the join returns promptly; a second stop()
    // finds the thread no longer joinable.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void StrangerFlood::run(int port, Mix mix)
{
    std::vector<Slot> slots;
    const std::pair<Kind, int> counts[] = {
        {Kind::Closing, mix.closing},
        {Kind::Malformed, mix.malformed},
        {Kind::Holding, mix.holding},
        {Kind::Trickling, mix.trickling},
        {Kind::Rejected, mix.rejected},
    };
    for (const auto& count : counts)
        for (int i = 0; i < count.second; ++i)
            slots.emplace_back(count.first);
    const auto trickle = std::chrono::milliseconds(mix.trickle_ms);
    const std::string kTrickled = trickledCommand();
    const std::vector<std::string> rejected = rejectedCommands();
    uint64_t rejected_sent = 0;
    std::vector<pollfd> polled;
    std::vector<size_t> polled_slot;
    // New connections allowed so far: mix.per_second of them a second.
    const auto began = std::chrono::steady_clock::now();
    while (!m_stop) {
        const auto now = std::chrono::steady_clock::now();
        // The first slots.size() connections are free, so every slot opens at once. For example,
        // 250 slots at 3000 a second allow 1,750 connections in all after 0.5 s.
        const uint64_t allowed =
            mix.per_second > 0
                ? static_cast<uint64_t>(std::chrono::duration<double>(now - began).count() * mix.per_second) +
                      slots.size()
                : UINT64_MAX;
        polled.clear();
        polled_slot.clear();
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.fd < 0) {
                // A slot over the limit stays empty until a later pass.
                if (m_connections.load() >= allowed)
                    continue;
                slot.fd = startConnect(port);
                slot.connected = false;
                slot.sent = 0;
                slot.out = nullptr;
                slot.next_byte = now;
                if (slot.fd < 0)
                    continue;
                ++m_connections;
            }
            short events = POLLIN;
            // POLLOUT is used while a connect is under way or bytes remain to send. Otherwise the
            // slot waits to read, which happens only when the engine ends it.
            if (!slot.connected || (slot.out && slot.sent < slot.out->size()))
                events = POLLOUT;
            else if (slot.kind == Kind::Trickling && slot.sent + 1 < kTrickled.size() && now >= slot.next_byte) {
                if (::send(slot.fd, &kTrickled[slot.sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                    ++slot.sent;
                slot.next_byte = now + trickle;
            }
            polled.push_back(pollfd{slot.fd, events, 0});
            polled_slot.push_back(i);
        }
        // Waking every trickle_ms keeps trickled bytes on schedule.
        const int timeout_ms = mix.trickling > 0 ? std::min(mix.trickle_ms, 10) : 10;
        if (::poll(polled.data(), polled.size(), timeout_ms) <= 0)
            continue;
        for (size_t p = 0; p < polled.size(); ++p) {
            if (polled[p].revents == 0)
                continue;
            Slot& slot = slots[polled_slot[p]];
            if (!slot.connected) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || (polled[p].revents & (POLLERR | POLLHUP))) {
                    closeHard(slot.fd);
                    slot.fd = -1;
                    continue;
                }
                slot.connected = true;
                // Closing slots end here, so they are never counted in m_ended_by_engine.
                if (slot.kind == Kind::Closing) {
                    closeHard(slot.fd);
                    slot.fd = -1;
                } else if (slot.kind == Kind::Malformed) {
                    slot.out = &kMalformed;
                } else if (slot.kind == Kind::Rejected) {
                    // An in-range rejected_kind fixes the command. Otherwise rejected_sent cycles
                    // all Rejected slots through the list.
                    slot.out = mix.rejected_kind >= 0 && static_cast<size_t>(mix.rejected_kind) < rejected.size()
                                   ? &rejected[static_cast<size_t>(mix.rejected_kind)]
                                   : &rejected[rejected_sent++ % rejected.size()];
                }
                continue;
            }
            // A partial send just advances sent. Errors other than EAGAIN or EINTR, such as EPIPE,
            // fall through to recv, which sees the end.
            if (slot.out && slot.sent < slot.out->size() && (polled[p].revents & POLLOUT)) {
                const ssize_t n = ::send(slot.fd, slot.out->data() + slot.sent, slot.out->size() - slot.sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    slot.sent += static_cast<size_t>(n);
                if (n >= 0 || errno == EAGAIN || errno == EINTR)
                    continue;
            }
            // Readable: the engine ended the connection (it never answers
            // a stranger).
            char buffer[256];
            // Returning 0 means an orderly close and a negative value a reset; both count. Stray
            // data is ignored and the slot stays open.
            if (::recv(slot.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                ++m_ended_by_engine;
                closeHard(slot.fd);
                slot.fd = -1;
            }
        }
    }
    // Connections still open when stopped are closed with a reset as well.
    for (Slot& slot : slots)
        if (slot.fd >= 0)
            closeHard(slot.fd);
}

} // namespace qm_test
