// The TLS contexts of data connections: one per end, shared by every
// connection, built again when the server's certificate changes (by its paths
// or on disk) and freed by the last connection on a replaced one; a key or
// chain that does not load fails the connection with its reason, on both
// ends and for the task waiting on them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <event2/event.h>

#include "channel/channel.h"
#include "data_server.h"
#include "engine/engine_clock_test_support.h"
#include "engine/log_capture_test_support.h"
#include "engine/tcp_transfer_test_support.h"
#include "kavelin/error-code.h"
#include "kavelin/peer-connection.h"
#include "kavelin/tcp-helper.h"
#include "kavelin/tcp-transfer.h"
#include "kavelin/transfer-service-controller.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "log.h"
#include "support/certificates.h"
#include "support/temp_dir.h"
#include "engine/task_steps_test_support.h"

namespace {

using namespace tcp_transfer_test;

const uint64_t kPeer = 5;
const uint64_t kSeed = 0x5EED5EED;

// A certificate and key written where the server end reads them; the
// signature is what a client pins.
struct ServerFiles {
    ServerFiles(const qm_test::TempDir& dir, const std::string& name)
        : key(dir.file(name + "-key.pem")), chain(dir.file(name + "-chain.pem"))
    {
        qm_test::Credentials made = qm_test::makeServerCert("data.test", {"data.test"}, nullptr);
        made.writeFiles(chain, key);
        signature = qm_test::signatureText(made.cert);
    }
    // Another certificate at the same paths, renamed over the old files as
    // a renewal tool does.
    void renew()
    {
        qm_test::Credentials made = qm_test::makeServerCert("data.test", {"data.test"}, nullptr);
        made.writeFiles(chain + ".new", key + ".new");
        ASSERT_EQ(0, std::rename((key + ".new").c_str(), key.c_str()));
        ASSERT_EQ(0, std::rename((chain + ".new").c_str(), chain.c_str()));
        signature = qm_test::signatureText(made.cert);
    }
    std::string key;
    std::string chain;
    std::string signature;
};

// A client data connection of the engine and the server end's connection
// that accepted it, both loops turned by the test's thread.
class LinkedPair {
public:
    explicit LinkedPair(const std::string& pinned_signature)
    {
        m_client_side.getManager()->setPeerSeed(kPeer, kSeed);
        m_server_side.getManager()->setPeerSeed(kPeer, kSeed);
        client.reset(clientTransfer(m_client_side, kPeer, true));
        client->setSSLSignature(pinned_signature);
        client->setExpectedUse(TRANSFER_USE_REPORT);
        EXPECT_EQ(0, client->connect("127.0.0.1", m_listener.port));
        server.reset(new TcpTransfer(&m_server_side));
        server->setTransferSide(TRANSFER_SIDE_SERVER);
        EXPECT_EQ(0, server->accept(m_listener.fd));
    }

    bool ready() const
    {
        return client->getTransferUse() == TRANSFER_USE_REPORT && server->getTransferUse() == TRANSFER_USE_REPORT;
    }
    bool bothAborted() const { return client->isAborted() && server->isAborted(); }

    // Turns both loops until the pair is ready or both ends have given up;
    // false when neither came within the bound (a hang).
    bool settle()
    {
        return m_client_side.pumpUntil(
            [&] {
                timeval slice{0, 1000};
                event_base_loopexit(m_server_side.getEventBase(), &slice);
                event_base_dispatch(m_server_side.getEventBase());
                return ready() || bothAborted();
            },
            20000);
    }

    SSL_CTX* serverContext() { return server->roleView()->sslContext(); }
    SSL_CTX* clientContext() { return client->roleView()->sslContext(); }

private:
    TestController m_client_side;
    TestController m_server_side;
    Listener m_listener;

public:
    std::unique_ptr<TcpTransfer> client;
    std::unique_ptr<TcpTransfer> server;
};

// Counts the frees of the contexts the test marked.
int g_marked_freed = 0;
char g_mark;

void countMarkedFree(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*)
{
    if (ptr == &g_mark)
        ++g_marked_freed;
}

void markForFree(SSL_CTX* ctx)
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, countMarkedFree);
    ASSERT_GE(index, 0);
    ASSERT_EQ(1, SSL_CTX_set_ex_data(ctx, index, &g_mark));
}

TEST(DataTlsContext, EachEndSharesOneContextUntilTheCertificateChanges)
{
    qm_test::TempDir dir("qm-tls-ctx");
    ServerFiles files(dir, "a");
    TcpHelper::setServerCertificatePaths(files.key, files.chain);

    std::unique_ptr<LinkedPair> first(new LinkedPair(files.signature));
    ASSERT_TRUE(first->settle());
    ASSERT_TRUE(first->ready());
    std::unique_ptr<LinkedPair> second(new LinkedPair(files.signature));
    ASSERT_TRUE(second->settle());
    ASSERT_TRUE(second->ready());
    SSL_CTX* const old_server = first->serverContext();
    ASSERT_NE(nullptr, old_server);
    EXPECT_EQ(old_server, second->serverContext());
    EXPECT_EQ(first->clientContext(), second->clientContext());
    EXPECT_NE(old_server, first->clientContext());
    g_marked_freed = 0;
    markForFree(old_server);

    // Renewed on disk: the next connection is served the new certificate
    // (its pin would fail on the old one); the old context lives on while
    // connections hold it and goes with the last of them.
    files.renew();
    LinkedPair renewed(files.signature);
    ASSERT_TRUE(renewed.settle());
    ASSERT_TRUE(renewed.ready()) << "the renewed certificate was not served";
    EXPECT_NE(old_server, renewed.serverContext());
    EXPECT_EQ(first->clientContext(), renewed.clientContext());
    EXPECT_EQ(0, g_marked_freed);
    first.reset();
    EXPECT_EQ(0, g_marked_freed);
    second.reset();
    EXPECT_EQ(1, g_marked_freed);

    // Other paths: another certificate, at once.
    ServerFiles other(dir, "b");
    TcpHelper::setServerCertificatePaths(other.key, other.chain);
    LinkedPair moved(other.signature);
    ASSERT_TRUE(moved.settle());
    EXPECT_TRUE(moved.ready()) << "the certificate at the new paths was not served";

    // The client end's follows its CA file.
    const std::string ca_path = Channel::GetVerifyCAPath();
    Channel::SetVerifyCAPath(other.chain);
    LinkedPair new_ca(other.signature);
    const bool settled = new_ca.settle();
    Channel::SetVerifyCAPath(ca_path);
    ASSERT_TRUE(settled);
    EXPECT_TRUE(new_ca.ready());
    EXPECT_NE(moved.clientContext(), new_ca.clientContext());
    EXPECT_EQ(moved.serverContext(), new_ca.serverContext());
}

struct BadFiles {
    const char* name;
    // Makes the key and chain paths in dir; returns the path the log names.
    std::function<std::string(const qm_test::TempDir& dir, std::string& key, std::string& chain)> make;
    const char* reason;  // part of OpenSSL's reason
};

TEST(DataTlsContext, AKeyOrChainThatDoesNotLoadFailsBothEndsWithItsReason)
{
    qm_test::TempDir dir("qm-tls-ctx-bad");
    ServerFiles good(dir, "good");
    ServerFiles other(dir, "other");
    const BadFiles rows[] = {
        {"missing key",
         [&](const qm_test::TempDir& d, std::string& key, std::string& chain) {
             key = d.file("absent-key.pem");
             chain = good.chain;
             return key;
         },
         "No such file"},
        {"key path is a folder",
         [&](const qm_test::TempDir& d, std::string& key, std::string& chain) {
             key = d.file("folder-key.pem");
             ::mkdir(key.c_str(), 0700);
             chain = good.chain;
             return key;
         },
         "DECODER routines::unsupported"},
        {"garbage key",
         [&](const qm_test::TempDir& d, std::string& key, std::string& chain) {
             key = d.file("garbage-key.pem");
             qm_test::writeFile(key, "-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n");
             chain = good.chain;
             return key;
         },
         "DECODER routines::unsupported"},
        {"key of another certificate",
         [&](const qm_test::TempDir&, std::string& key, std::string& chain) {
             key = other.key;
             chain = good.chain;
             return key;
         },
         "key values mismatch"},
        {"missing chain",
         [&](const qm_test::TempDir& d, std::string& key, std::string& chain) {
             key = good.key;
             chain = d.file("absent-chain.pem");
             return chain;
         },
         "No such file"},
        {"empty chain",
         [&](const qm_test::TempDir& d, std::string& key, std::string& chain) {
             key = good.key;
             chain = d.file("empty-chain.pem");
             qm_test::writeFile(chain, "");
             return chain;
         },
         "no start line"},
    };
    for (const BadFiles& row : rows) {
        SCOPED_TRACE(row.name);
        std::string key;
        std::string chain;
        const std::string named = row.make(dir, key, chain);
        TcpHelper::setServerCertificatePaths(key, chain);
        qm_test::LogCapture log;
        LinkedPair pair(good.signature);
        ASSERT_TRUE(pair.settle()) << "neither ready nor failed: a hang";
        EXPECT_TRUE(pair.bothAborted());
        EXPECT_EQ(nullptr, pair.server->roleView()->ssl());
        const std::string text = log.text();
        const size_t line = text.find("no TLS context for the data connection");
        ASSERT_NE(std::string::npos, line) << text;
        const std::string reason = text.substr(line, text.find('\n', line) - line);
        EXPECT_NE(std::string::npos, reason.find("'" + named + "'")) << reason;
        EXPECT_NE(std::string::npos, reason.find(row.reason)) << reason;
        EXPECT_EQ(std::string::npos, text.find("SSL_new failed")) << text;
    }

    // The good pair after them works.
    TcpHelper::setServerCertificatePaths(good.key, good.chain);
    LinkedPair pair(good.signature);
    ASSERT_TRUE(pair.settle());
    EXPECT_TRUE(pair.ready());
}

// The engine's own server end with a key that is not there: each data
// connection fails at its TLS set-up, the client's waiting task spends its
// retries on them and ends failed with the lost connection, not waiting on.
TEST(DataTlsContext, AServerWithoutItsKeyFailsTheWaitingTask)
{
    qm_test::TempDir dir("qm-tls-ctx-task");
    ServerFiles good(dir, "good");
    ::mkdir(dir.file("share").c_str(), 0700);
    test_server::ShareConfig share;
    share.name = "share";
    share.path = dir.file("share");
    test_server::DataServer server({share});
    std::string error;
    ASSERT_EQ(0, server.Start(0, dir.file("absent-key.pem"), good.chain, error)) << error;
    server.AddSession(kSeed);
    qm_test::LogCapture log;

    VardoCoreManager manager(new VardoCoreManagerImplLock, EngineClock());
    manager.setPeerSeed(kPeer, kSeed);
    TransferServiceImpl impl(nullptr, &manager);
    impl.addPeer(kPeer, TRANSFER_SIDE_CLIENT, CM_AUTO, "127.0.0.1", static_cast<int>(server.Port()));
    PeerConnection* peer = impl.getPeerConnection(kPeer);
    // Time moves by the test's ticks, so the backoff between rounds costs
    // no wait.
    uint32_t now = 1000000;
    peer->setClock(clockReading<std::chrono::seconds>(now));
    peer->setEncrypted(true);
    peer->setSSLSignature(good.signature);

    ResumeInfo task;
    task.peer_id = kPeer;
    task.command = C_PULL;
    task.local_state = ResumeInfo::RI_WAITING;
    task.total = 1000;
    task.path_from = "/share/file";
    task.path_to = dir.file("file");
    ::addTask(manager, task);

    ResumeInfo seen;
    event_base* base = impl.getController()->getEventBase();
    for (int tick = 0; tick < 200; ++tick) {
        manager.getResumeInfoFromResumeId(task.resume_id, seen);
        if (seen.local_state == ResumeInfo::RI_ERROR)
            break;
        peer->adjustTransfers();
        // Each round's connections end quickly (the server closes them).
        ASSERT_TRUE(tcp_transfer_test::loopUntilConnectionsEnd(*peer, base, 10000))
            << "a data connection neither worked nor failed";
        ++now;
    }
    ASSERT_EQ(ResumeInfo::RI_ERROR, seen.local_state);
    EXPECT_EQ(ProjectVardo::ERR_CONNECTION_LOST, seen.error);
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("cannot load the private key '" + dir.file("absent-key.pem") + "'"))
        << text;
    server.Stop();
}

}  // namespace
