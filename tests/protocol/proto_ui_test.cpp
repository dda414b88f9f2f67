// ProtoUI's request cycle, TLS upgrade and login against the test file server.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <thread>

#include "proto_ui_fixture.h"
#include "protocol/pobject.h"
#include "channel/channel.h"
#include "support/certificates.h"
#include "support/loopback.h"

namespace {

using test_server::Fault;

// Builds a test_server::Fault from its three fields, so that a fault can be written inline in a
// case table; count and reason default to 0 and the empty string for kinds that need neither.
Fault MakeFault(Fault::Kind kind, uint32_t count = 0, const std::string& reason = "")
{
    Fault fault;
    fault.kind = kind;
    fault.count = count;
    fault.reason = reason;
    return fault;
}

TEST_F(ProtoUIServerTest, FirstLoginThenSeedLoginThenReconnect)
{
    ProtoUI first;
    Configure(first);
    uint64_t seed = 0;
    // A first login sends no seed; the server hands one back through the out-parameter, and the
    // test requires it to be non-zero so that later connections can present it.
    ASSERT_EQ(first.Auth(seed, false), 0) << first.GetLastErrorMessage();
    EXPECT_NE(seed, 0u);
    EXPECT_EQ(first.GetServerBuildVersion(), 3000);
    EXPECT_FALSE(first.GetCurrentSSLSignature().empty());
    EXPECT_FALSE(first.GetSSLCertificateChain().empty());
    PObject sent = Server().LastRequest("auth");
    EXPECT_EQ(sent["username"].asString(), "alice");
    EXPECT_EQ(sent["password"].asString(), "pw");
    // The auth request is expected to carry a "dummy" field of exactly 9000 'x' characters next to
    // the credentials.
    EXPECT_EQ(sent["dummy"].asString(), std::string(9000, 'x'));
    // With no seed set and no one-time code configured, neither member may appear in the request
    // at all, not even as an empty value.
    EXPECT_FALSE(sent.hasMember("seed"));
    EXPECT_FALSE(sent.hasMember("otp"));
    EXPECT_EQ(sent["agent"]["platform"].asString(), "Windows");

    // Later requests ride the same connection.
    EXPECT_EQ(first.HeartBeat(), 0);
    // The count still being 1 after HeartBeat shows that the request went over the connection Auth
    // opened and did not connect again.
    EXPECT_EQ(Server().ConnectionCount(), 1);

    // A further connection of the session presents the seed alone.
    ProtoUI second;
    // Empty password and code: this client can only get in through the seed set on the next line.
    Configure(second, "alice", "", "");
    second.SetSeed(seed);
    uint64_t got = 0;
    ASSERT_EQ(second.Auth(got, false), 0) << second.GetLastErrorMessage();
    EXPECT_EQ(got, seed);
    sent = Server().LastRequest("auth");
    EXPECT_EQ(sent["seed"].asUInt64(), seed);
    EXPECT_FALSE(sent.hasMember("password"));
    // Auth was called with false, so the request must not carry is_reconnect; the third client
    // below passes true and expects it as 1.
    EXPECT_FALSE(sent.hasMember("is_reconnect"));

    // A reconnection presents seed and password.
    ProtoUI third;
    Configure(third);
    third.SetSeed(seed);
    ASSERT_EQ(third.Auth(got, true), 0) << third.GetLastErrorMessage();
    EXPECT_EQ(got, seed);
    sent = Server().LastRequest("auth");
    EXPECT_EQ(sent["is_reconnect"].asUInt64(), 1u);
    EXPECT_EQ(sent["password"].asString(), "pw");
    EXPECT_EQ(sent["seed"].asUInt64(), seed);
}

TEST_F(ProtoUIServerTest, LoginRefusals)
{
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* otp;
        uint64_t seed;
        ProtoUI::Error error;
        const char* reason;
    };
    // Each row names the user, password, code and seed to present and the error Auth must leave;
    // only "bob" needs a one-time code, and only "123456" is accepted for him.
    const Case cases[] = {
        {"wrong password", "alice", "nope", "", 0, ProtoUI::ERROR_USER_PASSWORD, "wrong user name or password"},
        {"unknown user", "mallory", "pw", "", 0, ProtoUI::ERROR_USER_PASSWORD, "wrong user name or password"},
        {"unknown seed", "alice", "", "", 77, ProtoUI::ERROR_USER_INVALID_SEED, "invalid session seed"},
        {"one-time code missing", "bob", "pw", "", 0, ProtoUI::ERROR_USER_OTP_REQUIRED, "one-time code required"},
        {"one-time code wrong", "bob", "pw", "654321", 0, ProtoUI::ERROR_USER_OTP_INVALID, "invalid one-time code"},
        {"one-time code right", "bob", "pw", "123456", 0, ProtoUI::ERROR_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoUI client;
        Configure(client, c.user, c.password, c.otp);
        client.SetSeed(c.seed);
        uint64_t seed = 0;
        // Auth returns 0 on success and -1 on any refusal, and the refusal kind is read separately
        // from GetLastError.
        EXPECT_EQ(client.Auth(seed, false), c.error == ProtoUI::ERROR_OK ? 0 : -1);
        EXPECT_EQ(client.GetLastError(), c.error);
        // A refusal from the server is reported as "protocol error, reason = '<server reason>'",
        // and a success leaves the message empty.
        std::string message = c.error == ProtoUI::ERROR_OK ? "" : std::string("protocol error, reason = '") + c.reason + "'";
        EXPECT_EQ(client.GetLastErrorMessage(), message);
    }
    // The last auth request seen is the last row's, the accepted login of bob, so this checks that
    // the code went out under "otp".
    EXPECT_EQ(Server().LastRequest("auth")["otp"].asString(), "123456");
}

TEST_F(ProtoUIServerTest, AuthChecksItsInputBeforeConnecting)
{
    ProtoUI client;
    uint64_t seed = 5;
    // Nothing is configured yet, so Auth fails on the missing user name before anything else.
    EXPECT_EQ(client.Auth(seed, false), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(client.GetLastErrorMessage(), "missing authentication info (user name)");
    client.SetUser("alice", "pw", "");
    EXPECT_EQ(client.Auth(seed, false), -1);
    // With a user set, the next check is the server address, and it is still made before any
    // connection.
    EXPECT_EQ(client.GetLastErrorMessage(), "missing server ip address");
    // A failing Auth leaves the caller's seed as it was; 5 stays 5 through both refusals.
    EXPECT_EQ(seed, 5u);
    EXPECT_EQ(Server().ConnectionCount(), 0);
}

TEST_F(ProtoUIServerTest, ServerBuildBelowOneIsRefused)
{
    // The loop runs once, with build 0; the server is restarted with that build before each login.
    for (uint32_t build : {0u}) {
        StartServer([build](test_server::ServerConfig& config) { config.build = build; });
        ProtoUI client;
        Configure(client);
        uint64_t seed = 0;
        EXPECT_EQ(client.Auth(seed, false), -1);
        // A server build below 1 is reported with the code named ERROR_PROTOCOL_VERSION_TOO_HIGH
        // and the reason "server version too old".
        EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_PROTOCOL_VERSION_TOO_HIGH);
        EXPECT_EQ(client.GetLastErrorMessage(), "protocol error, reason = 'server version too old'");
    }
}

TEST_F(ProtoUIServerTest, CertificateVerificationAndPinning)
{
    std::string trusted_signature, self_signature;
    {
        ProtoUI probe;
        // The probe logs in to the default, CA-signed server only to learn that certificate's
        // signature, which some rows below pin.
        LogIn(probe);
        trusted_signature = probe.GetCurrentSSLSignature();
        EXPECT_FALSE(probe.GetSSLVerified()) << "CA-signed, but no host name to check it against";
    }
    struct Case {
        const char* name;
        bool self_signed_server;
        bool verify;
        const char* hostname;
        bool pin_trusted;  // pin the CA-signed certificate's signature
        ProtoUI::Error error;
        bool verified;
    };
    // The first three rows verify the certificate (issuer and host name) and the next three do
    // not: then a pin, if given, must match, and with no pin any certificate is accepted but not
    // counted as verified. The last row shows a pin is not consulted when verification is on.
    const Case cases[] = {
        {"verified", false, true, "localhost", false, ProtoUI::ERROR_OK, true},
        {"host name mismatch", false, true, "other.example", false, ProtoUI::ERROR_CHANNEL_SSL_VERIFY, false},
        {"untrusted issuer", true, true, "localhost", false, ProtoUI::ERROR_CHANNEL_SSL_VERIFY, false},
        {"pin matches", false, false, "localhost", true, ProtoUI::ERROR_OK, true},
        {"certificate changed", true, false, "localhost", true, ProtoUI::ERROR_CHANNEL_SSL_CHANGE, false},
        {"accepted without pin", true, false, "localhost", false, ProtoUI::ERROR_OK, false},
        {"verification ignores the pin", false, true, "localhost", true, ProtoUI::ERROR_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts a fresh server; a self-signed row swaps in the self-signed certificate
        // and key files.
        StartServer([&](test_server::ServerConfig& config) {
            if (c.self_signed_server) {
                config.cert_path = m_self_cert_file;
                config.key_path = m_self_key_file;
            }
        });
        ProtoUI client;
        Configure(client);
        // The arguments are, as used throughout these tests, whether to upgrade to TLS, whether to
        // verify, the host name to check, and the signature to pin; an empty string pins nothing.
        client.SetSSL(true, c.verify, c.hostname, c.pin_trusted ? trusted_signature : "");
        uint64_t seed = 0;
        int rc = client.Auth(seed, false);
        EXPECT_EQ(client.GetLastError(), c.error) << client.GetLastErrorMessage();
        if (c.error == ProtoUI::ERROR_OK) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(client.GetSSLVerified(), c.verified);
            if (c.self_signed_server)
                self_signature = client.GetCurrentSSLSignature();
        } else {
            EXPECT_EQ(rc, -1);
            // Every refused upgrade here gives the same message; the kind of refusal shows only in
            // GetLastError.
            EXPECT_EQ(client.GetLastErrorMessage(), "channel error while converting SSL channel");
            // The failed upgrade left no connection and no signature.
            EXPECT_FALSE(client.GetSSLVerified());
            EXPECT_EQ(client.GetCurrentSSLSignature(), "");
            // An MTU of -1 is what a client with no connection reports, as the last test in this
            // file shows for a new object.
            EXPECT_EQ(client.getChannelMtu(), -1);
        }
    }
    EXPECT_NE(self_signature, "");
    // The two certificates must differ in signature, or the pinning rows above would prove
    // nothing.
    EXPECT_NE(self_signature, trusted_signature);
}

TEST_F(ProtoUIServerTest, FailedUpgradeKeepsTheLastSignatureAndReconnectsNextTime)
{
    ProtoUI client;
    LogIn(client);
    std::string signature = client.GetCurrentSSLSignature();
    std::vector<std::string> chain = client.GetSSLCertificateChain();
    // After an accepted login nothing has been refused, so the refused chain starts empty.
    EXPECT_TRUE(client.GetRefusedSSLCertificateChain().empty());
    // The pin that passed just now; the server then changes its certificate.
    client.Clear();
    StartServer([this](test_server::ServerConfig& config) {
        config.cert_path = m_self_cert_file;
        config.key_path = m_self_key_file;
    });
    Configure(client);
    // Without verification the old signature is the only check, and the new certificate does not
    // match it.
    client.SetSSL(true, false, "", signature);
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_CHANNEL_SSL_CHANGE);
    // Clear empties the signature but not the chain; the failed upgrade changes neither.
    EXPECT_EQ(client.GetCurrentSSLSignature(), "");
    EXPECT_EQ(client.GetSSLCertificateChain(), chain);
    // What was refused is kept apart, for the question to the user.
    const std::vector<std::string> refused = client.GetRefusedSSLCertificateChain();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused, chain);
    // rfind with position 0 is a starts-with test: the refused certificate is held as PEM text.
    EXPECT_EQ(refused.front().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    // A second request after the failure does not reuse anything; it connects again and is refused
    // again.
    EXPECT_EQ(client.HeartBeat(), -1);
    // Both refused heart_beats reached the restarted server, one connection each.
    EXPECT_EQ(Server().ConnectionCount(), 2) << "each request after a failed upgrade connects anew";
}

// A server whose certificate is larger than the client takes: the error
// says what was refused instead of a bare I/O failure.
TEST_F(ProtoUIServerTest, OversizedCertificateIsNamedInTheError)
{
    qm_test::CertRequest request;
    request.common_name = "localhost";
    // Adds host names until the names alone, counted at 40 bytes each, pass the limit by 4096
    // bytes; if kMaxCertificateBytes is 102400, as the expected message reads, the loop stops at
    // 2663 names, since 2663 × 40 = 106520 is the first product not below 106496.
    for (int i = 0; request.dns_names.size() * 40 < Channel::kMaxCertificateBytes + 4096; ++i)
        request.dns_names.push_back("host-" + std::to_string(i) + ".a-rather-long-domain-name.test");
    qm_test::makeCert(request).writeFiles(m_dir.file("big.crt"), m_dir.file("big.key"));
    StartServer([this](test_server::ServerConfig& config) {
        config.cert_path = m_dir.file("big.crt");
        config.key_path = m_dir.file("big.key");
    });
    ProtoUI client;
    Configure(client);
    // TLS on, no verification, no pin: the only thing that can fail the upgrade is the
    // certificate's size.
    client.SetSSL(true, false, "", "");
    uint64_t seed = 0;
    EXPECT_EQ(client.Auth(seed, false), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_CHANNEL_IO);
    EXPECT_EQ(client.GetLastErrorMessage(),
              "channel error while converting SSL channel: the server's certificate is larger than 102400 bytes");
}

TEST_F(ProtoUIServerTest, WrongServiceIsRecognised)
{
    // The project name has a trailing space, so only an exact comparison tells it apart, and the
    // client still refuses it as the wrong service.
    StartServer([](test_server::ServerConfig& config) { config.project = "quillmar-file-manager "; });
    ProtoUI client;
    Configure(client);
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_PROTOCOL_WRONG_PORT);
    EXPECT_EQ(client.GetLastErrorMessage(), "Cannot get correct project string, assuming it's koralt server.");
    // The refused service leaves no connection behind.
    EXPECT_EQ(client.getChannelMtu(), -1);

    // Only bytes in another protocol are another service: a peer that
    // closes without a word, or holds the connection and says nothing (a
    // busy server), is not the wrong port.
    struct Peer {
        const char* name;
        std::string says;  // written at once
        bool closes;       // then closes (else holds until the client gives up)
        ProtoUI::Error error;
        const char* message;
    };
    // Only the rows whose peer writes bytes that are not a protocol object count as the wrong
    // port; silence and an immediate close are reported as channel errors.
    const Peer peers[] = {
        {"closes at once", "", true, ProtoUI::ERROR_CHANNEL_IO,
         "the connection closed before an answer to encrypt_channel"},
        {"holds and says nothing", "", false, ProtoUI::ERROR_CHANNEL_NO_ANSWER,
         "no answer to encrypt_channel within the time-out"},
        {"greets in another protocol", "SSH-2.0-OpenSSH_9.2\r\n", false, ProtoUI::ERROR_PROTOCOL_WRONG_PORT,
         "Cannot get protocol object , assuming it's other service."},
        {"answers and closes", "HTTP/1.1 400 Bad Request\r\n\r\n", true, ProtoUI::ERROR_PROTOCOL_WRONG_PORT,
         "Cannot get protocol object , assuming it's other service."},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(peer.name);
        qm_test::Listener listener;
        std::promise<void> client_done;
        // The thread accepts one connection and plays the peer of this row; the future lets a
        // holding peer wait until the client has finished.
        std::thread service([&listener, &peer, done = client_done.get_future()]() mutable {
            int fd = listener.accept();
            if (fd < 0)
                return;
            char request[512];
            // One that answers reads the request first, as a web server does;
            // its close then loses nothing of what it wrote.
            if (peer.closes && !peer.says.empty())
                (void)::recv(fd, request, sizeof request, 0);
            if (!peer.says.empty()) {
                EXPECT_EQ(::write(fd, peer.says.data(), peer.says.size()), ssize_t(peer.says.size()));
            }
            if (!peer.closes)
                done.wait_for(std::chrono::seconds(30));
            ::shutdown(fd, SHUT_WR);
            // Until the client has its answer and hangs up (bounded by its 1 s time-out).
            while (::recv(fd, request, sizeof request, 0) > 0) {
            }
            ::close(fd);
        });
        ProtoUI other;
        Configure(other);
        // A 1 second time-out makes the "holds and says nothing" row end quickly with
        // ERROR_CHANNEL_NO_ANSWER.
        other.SetTimeout(1);
        other.SetServer("127.0.0.1", listener.port());
        EXPECT_EQ(other.HeartBeat(), -1);
        // Signals the peer only after HeartBeat has returned, so a holding peer stays silent for
        // the client's whole time-out; join then waits for the peer to drain and close.
        client_done.set_value();
        service.join();
        EXPECT_EQ(other.GetLastError(), peer.error);
        EXPECT_EQ(other.GetLastErrorMessage(), peer.message);
    }
}

TEST_F(ProtoUIServerTest, RefusedConnectionIsAChannelError)
{
    unsigned port;
    {
        // The listener is destroyed at the end of this block, and the test expects a connection to
        // its port to be refused.
        qm_test::Listener closed_again;
        port = closed_again.port();
    }
    ProtoUI client;
    Configure(client);
    client.SetServer("127.0.0.1", port);
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_CHANNEL_IO);
    // Only the prefix is checked, since the code that follows it in the message is left unchecked.
    EXPECT_EQ(client.GetLastErrorMessage().rfind("channel error while connecting to server code = ", 0), 0u);
}

TEST_F(ProtoUIServerTest, PlainConnectionWithoutUpgrade)
{
    // The server is told to accept a connection that is never upgraded.
    StartServer([](test_server::ServerConfig& config) { config.allow_plain = true; });
    ProtoUI client;
    Configure(client);
    client.SetSSL(false, false, "", "");
    uint64_t seed = 0;
    ASSERT_EQ(client.Auth(seed, false), 0) << client.GetLastErrorMessage();
    // A null result means the server never saw an encrypt_channel request.
    EXPECT_TRUE(Server().LastRequest("encrypt_channel").isNull());
    EXPECT_FALSE(client.GetSSLVerified());
}

TEST_F(ProtoUIServerTest, ServerInformation)
{
    ProtoUI client;
    LogIn(client);
    ProtoUI::ServerInfo info;
    ASSERT_EQ(client.QueryServer(info), 0);
    // The expected numbers are the ones the test server reports; package[2] matches the build of
    // 3000 seen at login.
    EXPECT_EQ(info.package[0], 1u);
    EXPECT_EQ(info.package[2], 3000u);
    EXPECT_EQ(info.zrm[0], 7u);
    EXPECT_EQ(info.zrm[3], 3u);
    EXPECT_EQ(info.unique, "quillmar_test");
    EXPECT_EQ(info.server_id, "test-server-0001");
    EXPECT_EQ(info.server_alias, "quillmar-test");
    EXPECT_EQ(info.database_id, "db-test-server-0001");
    // The client asks for all information by sending get_all as 1.
    EXPECT_EQ(Server().LastRequest("query_server_info")["get_all"].asUInt64(), 1u);
}

TEST_F(ProtoUIServerTest, ClosePeerConnectsWhenNeeded)
{
    ProtoUI client;
    Configure(client);
    // ClosePeer is called with no prior Auth or other request, and still connects and sends
    // close_peer.
    EXPECT_EQ(client.ClosePeer(), 0);
    EXPECT_FALSE(Server().LastRequest("close_peer").isNull());
}

TEST_F(ProtoUIServerTest, KeepAliveAnswersAreSkipped)
{
    ProtoUI client;
    LogIn(client);
    // The list answer is preceded by keep-alive maps, with a count of 3.
    Server().SetFault("list", MakeFault(Fault::KEEP_ALIVE, 3));
    bool is_dir = true;
    std::vector<ProtoUI::Node> nodes;
    // The keep-alive maps carry "is_dir" = 1; a file's own answer says 0.
    ASSERT_EQ(client.ListNode("/docs/a.txt", is_dir, nodes), 0) << client.GetLastErrorMessage();
    // is_dir started as true and the keep-alive maps say 1, so false shows that the file's own
    // answer was the one read.
    EXPECT_FALSE(is_dir);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].name, "a.txt");
    // The skipped keep-alive answers left the connection in step for the next request.
    EXPECT_EQ(client.HeartBeat(), 0);
}

// A failed exchange must never let a later request take a stale answer, nor
// reconnect without a login.
TEST_F(ProtoUIServerTest, ConnectionIsNotReusedAfterAFailedExchange)
{
    // An answer that does not come within the time-out is named so; one cut
    // off is a failed connection.
    struct Case {
        const char* name;
        Fault fault;
        ProtoUI::Error error;
        const char* message;
    };
    // Late and missing answers both end in the 1 second time-out and are reported as no answer; a
    // connection cut mid-answer is an I/O failure with a shorter message.
    const Case cases[] = {
        {"late answer", MakeFault(Fault::HOLD), ProtoUI::ERROR_CHANNEL_NO_ANSWER,
         "stream error while receiving response: no answer within the time-out of 1 s"},
        {"no answer", MakeFault(Fault::DROP), ProtoUI::ERROR_CHANNEL_NO_ANSWER,
         "stream error while receiving response: no answer within the time-out of 1 s"},
        {"closed mid-answer", MakeFault(Fault::CLOSE), ProtoUI::ERROR_CHANNEL_IO,
         "stream error while receiving response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoUI client;
        LogIn(client);
        // Logs in once, then clears and logs in again with a 1 second time-out, so that the faults
        // below fail within a second.
        client.Clear();
        Configure(client);
        client.SetTimeout(1);
        uint64_t seed = 0;
        ASSERT_EQ(client.Auth(seed, false), 0);
        // Recorded so that the test can later prove no new connection was made.
        int connections = Server().ConnectionCount();

        Server().SetFault("heart_beat", c.fault);
        EXPECT_EQ(client.HeartBeat(), -1);
        EXPECT_EQ(client.GetLastError(), c.error);
        EXPECT_EQ(client.GetLastErrorMessage(), c.message);
        Server().ClearFaults();
        // Clearing the faults and sending the held answer puts a stale heart_beat reply on the
        // wire before the next request.
        Server().ReleaseHeldAnswers();  // the late answer goes out now

        // The late heart_beat answer must not pass for this one.
        ProtoUI::ServerInfo info;
        // The request after a failed exchange is refused without being sent, leaving
        // info.server_id empty and the connection count unchanged, instead of reading the late
        // heart_beat answer.
        EXPECT_EQ(client.QueryServer(info), -1);
        EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_CHANNEL_IO);
        EXPECT_EQ(info.server_id, "");
        EXPECT_EQ(Server().ConnectionCount(), connections) << "no silent reconnection";

        // The owner clears the object and logs in again.
        client.Clear();
        LogIn(client);
        EXPECT_EQ(client.QueryServer(info), 0);
        EXPECT_EQ(info.server_id, "test-server-0001");
    }
}

TEST_F(ProtoUIServerTest, ErrorWithoutCodeIsAFailure)
{
    ProtoUI client;
    LogIn(client);
    // An error member without a code is reported as a malformed answer that quotes the reason.
    Server().SetFault("heart_beat", MakeFault(Fault::ERROR_NO_CODE, 0, "broken"));
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_PROTOCOL);
    EXPECT_NE(client.GetLastErrorMessage().find("malformed"), std::string::npos);
    EXPECT_NE(client.GetLastErrorMessage().find("'broken'"), std::string::npos);

    // An error whose code is 0 is also a protocol error, not a success.
    Server().SetFault("heart_beat", MakeFault(Fault::ERROR, 0, "zero"));
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_PROTOCOL);

    Server().ClearFaults();
    // After the faults are gone the same connection works again, and a success resets the last
    // error to ERROR_OK.
    EXPECT_EQ(client.HeartBeat(), 0);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_OK);
}

TEST_F(ProtoUIServerTest, RequestsBeforeLoginAreRefusedByTheServer)
{
    ProtoUI client;
    Configure(client);
    EXPECT_EQ(client.HeartBeat(), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_USER);
    // Without a login the server refuses the request, and the reason it gives becomes a user
    // error.
    EXPECT_EQ(client.GetLastErrorMessage(), "protocol error, reason = 'not logged in'");
}

// A request the codec refuses whole sends nothing, so the session survives it.
TEST_F(ProtoUIServerTest, RequestTooLongForTheWireKeepsTheConnection)
{
    ProtoUI client;
    LogIn(client);
    int connections = Server().ConnectionCount();
    // A path of more than 70000 characters is refused as an invalid argument before anything is
    // written, so the server never sees a mkdir request.
    EXPECT_EQ(client.CreateDir("/docs/" + std::string(70000, 'n')), -1);
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(client.GetLastErrorMessage(), "stream error while sending request");
    EXPECT_TRUE(Server().LastRequest("mkdir").isNull());
    // Nothing reached the wire, so the same logged-in connection still answers.
    EXPECT_EQ(client.HeartBeat(), 0) << client.GetLastErrorMessage();
    EXPECT_EQ(Server().ConnectionCount(), connections);
}

TEST(ProtoUIScripted, EncryptAnswerMustNameTheProject)
{
    PObject upper;
    upper["project"] = "QUILLMAR-FILE-MANAGER";
    PObject missing;
    missing["name"] = "quillmar-file-manager";
    PObject number;
    number["project"] = uint64_t(1);
    // Each answer to encrypt_channel lacks an exact lower-case "project" string in a map: it is a
    // bare string, upper case, named under another key, or a number.
    const std::pair<const char*, PObject> cases[] = {
        {"not a map", PObject("quillmar-file-manager")},
        {"upper case", upper},
        {"no project", missing},
        {"not a string", number},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The scripted server answers the client's first request with the row's object.
        ScriptedServer server({{c.second}});
        ProtoUI client;
        ConfigureScripted(client, server);
        client.SetSSL(true, false, "", "");
        EXPECT_EQ(client.HeartBeat(), -1);
        EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_PROTOCOL_WRONG_PORT);
        EXPECT_EQ(client.GetLastErrorMessage(), "Cannot get correct project string, assuming it's koralt server.");
        EXPECT_EQ(client.getChannelMtu(), -1) << "no connection is kept";
        // The client gives up after its encrypt_channel request and sends nothing further.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0]["action"].asString(), "encrypt_channel");
    }
}

// Build numbers and answer shapes the test server never sends. A build the
// server could really report (none, or 0) is "too old"; a value no server
// sends, or a missing or unusable session seed, is a malformed answer.
TEST(ProtoUIScripted, AuthAnswers)
{
    // Builds an auth answer with the build nested under server.package_version and the seed at the
    // top; a null pointer leaves that member out.
    auto answer = [](const PObject* build, const PObject* seed) {
        PObject a;
        if (build)
            a["server"]["package_version"]["build"] = *build;
        if (seed)
            a["seed"] = *seed;
        return a;
    };
    // 0x80000000 is negative when read as int32, 0xFFFFFFFF is -1 in the same reading, and
    // 0x100000001 would turn into 1 if cut to 32 bits, so all three must be refused rather than
    // read as a build.
    const PObject zero(uint64_t(0)), one(uint64_t(1)), int_max(uint64_t(INT32_MAX)),
        high_bit(uint64_t(0x80000000u)), all_ones(uint64_t(0xFFFFFFFFu)), wraps_to_one(uint64_t(0x100000001ull)),
        max64(uint64_t(UINT64_MAX)), text("5"), seed42(uint64_t(42));
    PObject error_and_build = answer(&one, &seed42);
    // The answer carries an error (code 4100, reason "bad") beside a good build and seed; the case
    // table expects it to map to ERROR_USER_PASSWORD.
    error_and_build["error"]["code"] = uint64_t(4100);
    error_and_build["error"]["reason"] = "bad";
    const ProtoUI::Error OK = ProtoUI::ERROR_OK, OLD = ProtoUI::ERROR_PROTOCOL_VERSION_TOO_HIGH,
                         BAD = ProtoUI::ERROR_PROTOCOL;
    struct Case {
        const char* name;
        PObject answer;
        uint64_t client_seed;  // SetSeed before Auth
        ProtoUI::Error error;
        int build;  // as GetServerBuildVersion reads it afterwards
    };
    const Case cases[] = {
        {"build 1", answer(&one, &seed42), 0, OK, 1},
        {"largest build", answer(&int_max, &seed42), 0, OK, INT32_MAX},
        {"no build", answer(nullptr, &seed42), 0, OLD, 0},
        {"build 0", answer(&zero, &seed42), 0, OLD, 0},
        {"build as text", answer(&text, &seed42), 0, BAD, 0},
        {"build negative as int32", answer(&high_bit, &seed42), 0, BAD, 0},
        {"build all ones", answer(&all_ones, &seed42), 0, BAD, 0},
        {"build past 32 bits", answer(&wraps_to_one, &seed42), 0, BAD, 0},
        {"build 2^64-1", answer(&max64, &seed42), 0, BAD, 0},
        {"no seed", answer(&one, nullptr), 0, BAD, 0},
        {"seed 0", answer(&one, &zero), 0, BAD, 0},
        {"seed as text", answer(&one, &text), 0, BAD, 0},
        {"seed as text with no build", answer(nullptr, &text), 0, BAD, 0},
        {"a session's own seed needs none back", answer(&one, nullptr), 42, OK, 1},
        {"error beside a valid build", error_and_build, 0, ProtoUI::ERROR_USER_PASSWORD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({{c.answer}});
        ProtoUI client;
        ConfigureScripted(client, server);
        client.SetSeed(c.client_seed);
        // 7 is a value no answer sends, so a 7 afterwards shows that a failed Auth did not touch
        // the out-parameter.
        uint64_t seed = 7;
        int rc = client.Auth(seed, false);
        EXPECT_EQ(client.GetLastError(), c.error) << client.GetLastErrorMessage();
        // Only accepted answers record the build; every refused row, including "build 0" and "no
        // build", leaves it at 0.
        EXPECT_EQ(client.GetServerBuildVersion(), c.build);
        if (c.error == OK) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(seed, 42u);
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(seed, 7u);
        }
        if (c.error == OLD) {
            EXPECT_EQ(client.GetLastErrorMessage(), "protocol error, reason = 'server version too old'");
        }
        if (c.error == BAD) {
            EXPECT_EQ(client.GetLastErrorMessage().rfind("protocol error, malformed answer: ", 0), 0u)
                << client.GetLastErrorMessage();
        }
    }
}

TEST(ProtoUIScripted, ServerInformationKeepsWhatTheAnswerLacks)
{
    PObject answer;
    answer["server_id"] = "only-id";
    ScriptedServer server({{answer}});
    ProtoUI client;
    ConfigureScripted(client, server);
    ProtoUI::ServerInfo info;
    // Fills fields beforehand to show which ones the answer overwrites.
    info.package[0] = 9;
    info.package[2] = 99;
    info.zrm[3] = 8;
    info.unique = "u";
    info.server_alias = "alias";
    info.database_id = "old";
    ASSERT_EQ(client.QueryServer(info), 0) << client.GetLastErrorMessage();
    EXPECT_EQ(info.server_id, "only-id");
    // database_id is read even when the answer lacks it, so the "old" set above becomes empty,
    // while the other fields the answer lacks keep their values.
    EXPECT_EQ(info.database_id, "") << "read whether present or not";
    EXPECT_EQ(info.package[0], 9u);
    EXPECT_EQ(info.package[2], 99u);
    EXPECT_EQ(info.zrm[3], 8u);
    EXPECT_EQ(info.unique, "u");
    EXPECT_EQ(info.server_alias, "alias");
}

TEST(ProtoUI, NoConnectionYet)
{
    // A new object has no connection, no verified certificate, no error and a build of 0.
    ProtoUI client;
    EXPECT_EQ(client.getChannelMtu(), -1);
    EXPECT_FALSE(client.GetSSLVerified());
    EXPECT_EQ(client.GetLastError(), ProtoUI::ERROR_OK);
    EXPECT_EQ(client.GetServerBuildVersion(), 0);
}

}  // namespace
