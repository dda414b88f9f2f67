#pragma once
// A Loopback whose data connections go through a link relay, for tests of
// transfers over a link with a delay, a rate, resets or silence.

#include <memory>
#include <string>

#include "support/link_relay.h"
#include "transfer_e2e_support.h"

namespace e2e {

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
    std::unique_ptr<qm_test::LinkRelay> relay;
    std::unique_ptr<Loopback> loop;
};

}  // namespace e2e
