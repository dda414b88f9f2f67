#pragma once
// A Loopback whose data connections go through a link relay, for tests of
// transfers over a link with a delay, a rate, resets or silence.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "kavelin/transfer-types.h"

#include "support/link_relay.h"
#include "transfer_e2e_support.h"

namespace e2e {

// Whether a data connection's handshake request asks for a report
// connection ("transfer_use" 5): a relay's Options::hold_if.
inline bool asksForReports(const std::string& request)
{
    const std::string key = "transfer_use";
    size_t at = request.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size();
    if (at < request.size() && request[at] == '\0')
        ++at;  // the key's closing zero byte, when the codec writes one
    return at + 2 < request.size() && request[at] == '\x01' && request[at + 1] == '\x01' &&
           static_cast<unsigned char>(request[at + 2]) == TRANSFER_USE_REPORT;
}

struct RelayedLoopback {
    RelayedLoopback(Mode mode, const qm_test::LinkRelay::Options& options, int concurrent = 3,
                    unsigned handshake_timeout_ms = 0)
    {
        // The relay is made once the server's port is known.
        auto route = [this, options](unsigned server_port) {
            relay.reset(new qm_test::LinkRelay(server_port, options));
            return relay->port();
        };
        loop.reset(new Loopback(mode, concurrent, 0, 0, std::string(), SeedSource::Direct, route,
                                handshake_timeout_ms));
    }
    // Holds what the server says on each of the session's report
    // connections for hold_ms, as a middlebox that takes it in would (the
    // connections stay open at the client). How many it holds: 0 when none
    // came up within wait_ms.
    size_t holdReportConnections(int wait_ms, unsigned hold_ms)
    {
        std::vector<int> reports;
        if (!Loopback::waitUntil([&] { return !(reports = loop->dataSockets(TRANSFER_USE_REPORT)).empty(); },
                                 wait_ms))
            return 0;
        size_t held = 0;
        for (int fd : reports) {
            sockaddr_in own{};
            socklen_t length = sizeof own;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0)
                return 0;
            relay->holdLinkFrom(ntohs(own.sin_port), qm_test::LinkRelay::kToClient, hold_ms);
            ++held;
        }
        return held;
    }

    std::unique_ptr<qm_test::LinkRelay> relay;
    std::unique_ptr<Loopback> loop;
};

}  // namespace e2e
