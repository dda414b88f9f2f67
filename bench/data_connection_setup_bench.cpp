// What one data connection costs from connect and accept until both ends
// are ready (use request, answer, TLS handshake, activation): both ends of
// the engine in this thread, their loops turned in turn without waiting, so
// the time per connection is the CPU of both ends plus loopback's latency.
// Rows: plain; TLS with no CA file on the client; TLS with the system's CA
// bundle as the client's CA file, as the client runs (it points every
// channel at the system's authorities).

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <event2/event.h>

#include "channel/channel.h"
#include "engine/tcp_transfer_test_support.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "support/certificates.h"
#include "support/temp_dir.h"

namespace {

const uint64_t kPeer = 5;
const uint64_t kSeed = 0x5EED;
const char* const kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

using tcp_transfer_test::Listener;
using tcp_transfer_test::TestController;

// One connection both ways to ready; false when it failed or took over 5 s.
bool setUpOne(TestController& client_side, TestController& server_side, int listen_fd, int port, bool encrypted,
              const std::string& signature)
{
    std::unique_ptr<TcpTransfer> client(new TcpTransfer(&client_side));
    client->setTransferSide(TRANSFER_SIDE_CLIENT);
    client->setPeerId(kPeer);
    client->setExpectedUse(TRANSFER_USE_REPORT);
    client->setEncrypted(encrypted);
    client->setCompressed(false);
    client->setSSLSignature(signature);
    if (client->connect("127.0.0.1", port) != 0)
        return false;
    std::unique_ptr<TcpTransfer> server(new TcpTransfer(&server_side));
    server->setTransferSide(TRANSFER_SIDE_SERVER);
    if (server->accept(listen_fd) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(client->getTransferUse() == TRANSFER_USE_REPORT && server->getTransferUse() == TRANSFER_USE_REPORT)) {
        if (client->isAborted() || server->isAborted() || std::chrono::steady_clock::now() > deadline)
            return false;
        event_base_loop(client_side.getEventBase(), EVLOOP_NONBLOCK);
        event_base_loop(server_side.getEventBase(), EVLOOP_NONBLOCK);
    }
    return true;
}

void BM_DataConnectionSetUp(benchmark::State& state)
{
    const int row = static_cast<int>(state.range(0));
    const bool encrypted = row != 0;
    qm_test::TempDir dir("qm-setup-bench");
    qm_test::Credentials cert = qm_test::makeServerCert("data.test", {"data.test"}, nullptr);
    cert.writeFiles(dir.file("chain.pem"), dir.file("key.pem"));
    TcpHelper::setServerCertificatePaths(dir.file("key.pem"), dir.file("chain.pem"));
    Channel::SetVerifyCAPath(row == 2 ? kSystemCaBundle : "");
    const std::string signature = qm_test::signatureText(cert.cert);
    TestController client_side;
    TestController server_side;
    client_side.getManager()->setPeerSeed(kPeer, kSeed);
    server_side.getManager()->setPeerSeed(kPeer, kSeed);
    Listener listener;
    if (listener.fd < 0) {
        state.SkipWithError("no listener");
        return;
    }
    const int listen_fd = listener.fd;
    const int port = listener.port;
    for (auto _ : state) {
        if (!setUpOne(client_side, server_side, listen_fd, port, encrypted, signature)) {
            state.SkipWithError("a connection did not come up");
            break;
        }
    }
    state.SetLabel(row == 0 ? "plain" : row == 1 ? "tls, no CA file" : "tls, system CA bundle");
}

BENCHMARK(BM_DataConnectionSetUp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
