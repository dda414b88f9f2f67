/*
 * Drives the tunnel client against local fixtures: an echo target, a relay fixture that records
 * each request and answers as its RelayConfig says, and an HTTP proxy fixture. Each test either
 * opens a TunnelChannel or ProxyTunnelChannel and pushes data through it, or calls
 * HandshakeWithRelay, which runs only VEXOTunnelClientHandshake over a bare TLS link so the exact
 * result code is visible where the channel reports just ERR_IO. Refusal tests usually pair the
 * two: one connection checks the handshake's code, another checks that Open fails.
 */
#include <openssl/ssl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "channel/proxy_tunnel_channel.h"
#include "channel/tunnel_channel.h"
#include "fixtures/channel_exercise.h"
#include "fixtures/echo_target.h"
#include "fixtures/http_proxy_fixture.h"
#include "fixtures/relay_fixture.h"
#include "vexotunnelclient.h"

using namespace channel_test;
using namespace std::string_literals;

namespace {

// Points the tunnel at the relay fixture on loopback; the fixture's int port is narrowed to the
// 16-bit field, so it must lie in 0..65535.
TunnelInfo MakeTunnelInfo(int port)
{
    TunnelInfo info;
    info.use_tunnel = true;
    info.tunnel_ip = "127.0.0.1";
    info.tunnel_port = static_cast<uint16_t>(port);
    return info;
}

// Runs the tunnel handshake by itself over a bare TLS connection to the relay.
int HandshakeWithRelay(int relay_port, int target_port, const char* target_host = "127.0.0.1",
                       unsigned channel_timeout = 60)
{
    // A negative descriptor ends the call before any TLS object exists.
    int fd = connectLoopback(relay_port);
    if (fd < 0)
        return INT_MIN;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // One second, handed to the handshake as its slice; channel_timeout goes through unchanged, 60
    // by default and 2 in the trickle test.
    struct timeval slice = {1, 0};
    // SSL_connect returns 1 only on a completed TLS handshake; anything else gives INT_MIN, which
    // marks that the tunnel handshake never ran.
    int rc = SSL_connect(ssl) == 1
                 ? VEXOTunnelClientHandshake(ssl, target_host, target_port, slice, channel_timeout)
                 : INT_MIN;
    // The socket BIO that SSL_set_fd creates leaves the descriptor open, so after freeing the SSL
    // object and then its context the fd is closed by hand.
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
    return rc;
}

}  // namespace

// A default RelayConfig makes the relay accept; the test then checks its one recorded request
// field by field, including that the token checks out and carries host:port of the target.
TEST(TunnelChannelTest, RelayForwardsToTheTargetAfterTheHandshake)
{
    EchoTarget target;
    RelayFixture relay(RelayConfig{});
    TunnelChannel ch(MakeTunnelInfo(relay.Port()));
    ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));

    // Exactly one request: Open made one connection to the relay and no retries.
    std::vector<RelayRequest> requests = relay.Requests();
    ASSERT_EQ(1u, requests.size());
    const RelayRequest& r = requests[0];
    EXPECT_EQ("GET /vexo-tunnel HTTP/1.1\r\n", r.request_line);
    EXPECT_EQ(kVexoTunnelRelayHost, r.host_header);
    EXPECT_EQ("QuillmarTunnel", r.upgrade);
    EXPECT_EQ("127.0.0.1", r.target_host);
    EXPECT_EQ(std::to_string(target.Port()), r.target_port);
    EXPECT_TRUE(r.token_ok);
    EXPECT_EQ("127.0.0.1:" + std::to_string(target.Port()), r.token_plaintext);

    // Plain bytes first (no TLS framing from the relay hop), then end-to-end TLS.
    ExerciseIntegersAndBlocks(ch);
    // TLS is then negotiated with the target itself across the open tunnel, checked against the
    // target's own certificate file.
    StartTls(ch, target.Cert().cert_path);
    ExerciseIntegersAndBlocks(ch);
    // 3 * 1024 * 1024 + 7 = 3145735 bytes, so the region does not end on a MiB boundary.
    ExerciseFileRegions(ch, target.Dir(), 3 * 1024 * 1024 + 7, true);
}

// One parameter row: how the relay answers, the status it sends for kStatus, and the code the bare
// handshake must return.
struct RelayRefusal {
    const char* name;
    RelayConfig::Answer answer;
    int status;
    int handshake;               // what the handshake itself returns
    // Defaults to empty so rows that do not use kRawStatus can leave it out; the EmptyStatus row
    // sends an empty value on purpose.
    const char* raw_status = "";  // kRawStatus: the header's value as sent
};

// Names the row in test listings instead of a dump of its bytes.
void PrintTo(const RelayRefusal& c, std::ostream* os) { *os << c.name; }

// Empty fixture: all state comes from the RelayRefusal row.
class TunnelRefusalTest : public ::testing::TestWithParam<RelayRefusal> {};

// One relay serves both connections: the channel's Open, which must fail with ERR_IO, and after
// Close a bare handshake that exposes the cause.
TEST_P(TunnelRefusalTest, OpenFails)
{
    const RelayRefusal& c = GetParam();
    EchoTarget target;
    // Aggregate initialisation sets the answer kind and status in field order; raw_status is
    // copied from the row separately and stays empty for rows that give none.
    RelayConfig config{c.answer, c.status};
    config.raw_status = c.raw_status;
    RelayFixture relay(config);
    TunnelChannel ch(MakeTunnelInfo(relay.Port()));
    EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", target.Port()));
    ch.Close();
    // The cause the channel logs: the relay's status, or the client's own
    // failure code, negative, for an answer without a usable status.
    EXPECT_EQ(c.handshake, HandshakeWithRelay(relay.Port(), target.Port()));
}

// Each instance is named after its row, which gtest needs unique and made of letters, digits and
// underscores, as every name here is. Across the raw rows, a value such as 999 or 401 comes back
// as the handshake's result, trailing blanks are dropped ("401 \t" gives 401), and a sign, a
// fourth digit, text or nothing gives VEXOTUNNEL_ERR_BAD_STATUS.
INSTANTIATE_TEST_SUITE_P(
    Answers, TunnelRefusalTest,
    ::testing::Values(RelayRefusal{"BadTarget401", RelayConfig::kStatus, VEXOTUNNEL_ERR_BAD_TARGET, 401},
                      RelayRefusal{"ConnFailed402", RelayConfig::kStatus, VEXOTUNNEL_ERR_CONN_FAILED, 402},
                      RelayRefusal{"ConnTimeout403", RelayConfig::kStatus, VEXOTUNNEL_ERR_CONN_TIMEOUT, 403},
                      RelayRefusal{"LowercaseHeader401", RelayConfig::kLowercaseStatus, 401, 401},
                      RelayRefusal{"AnswerWithoutStatus", RelayConfig::kNoStatus, 0, VEXOTUNNEL_ERR_NO_STATUS},
                      RelayRefusal{"ClosedBeforeStatus", RelayConfig::kCloseBeforeStatus, 0,
                                   VEXOTUNNEL_ERR_NO_STATUS},
                      // Refusals outside the known four are still refusals.
                      RelayRefusal{"HighestStatus", RelayConfig::kRawStatus, 0, 999, "999"},
                      RelayRefusal{"StatusWithBlanks", RelayConfig::kRawStatus, 0, 401, "401 \t"},
                      // 2^32 cut to an int would be 0: acceptance.
                      RelayRefusal{"StatusBeyond32Bits", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS,
                                   "4294967296"},
                      RelayRefusal{"StatusBeyondRange", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, "1000"},
                      // A negative status would pass for the client's own write failure.
                      RelayRefusal{"NegativeStatus", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, "-402"},
                      RelayRefusal{"SignedZero", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, "+0"},
                      RelayRefusal{"NotANumber", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, "ok"},
                      RelayRefusal{"ZeroThenText", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, "0 ok"},
                      RelayRefusal{"EmptyStatus", RelayConfig::kRawStatus, 0, VEXOTUNNEL_ERR_BAD_STATUS, ""}),
    [](const ::testing::TestParamInfo<RelayRefusal>& info) { return std::string(info.param.name); });

// Only an HTTP answer that accepts the upgrade (101 or 2xx) with exactly one
// well-formed status of 0 opens the tunnel; each other answer is refused with
// a cause of its own.
TEST(TunnelChannelTest, AnswerIsAcceptedOnlyWithAnAcceptingStatusLineAndOneZeroStatus)
{
    // answer is a std::string so rows built with the s suffix keep their embedded NUL bytes; a
    // const char* would stop at the first NUL. In "status 0, blanks, 401", "X-Target-Status: 0" is
    // 18 bytes, plus 1010 blanks and "401" makes 1031 before CR LF, so a reader keeping only the
    // first part would see status 0.
    const struct {
        const char* name;
        std::string answer;
        int handshake;
    } rows[] = {
        {"101 upgrade", "HTTP/1.1 101 Switching Protocols\r\nX-Target-Status: 0\r\n\r\n", 0},
        {"200", "HTTP/1.1 200 OK\r\nX-Target-Status: 0\r\n\r\n", 0},
        {"204, no reason", "HTTP/1.0 204\r\nX-Target-Status: 0\r\n\r\n", 0},
        {"299, last of 2xx", "HTTP/1.1 299 Fine\r\nX-Target-Status: 0\r\n\r\n", 0},
        // A redirect is no upgrade: the bytes that follow are not the target's.
        {"300, first of 3xx", "HTTP/1.1 300 Multiple Choices\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"301", "HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"302", "HTTP/1.1 302 Found\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"307", "HTTP/1.1 307 Temporary Redirect\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"308", "HTTP/1.1 308 Permanent Redirect\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"399", "HTTP/1.1 399 Odd\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"199", "HTTP/1.1 199 Odd\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        // A NUL ends what a C-string parse sees: "0\0 401" must not read as 0.
        {"status 0, NUL, 401", "HTTP/1.1 101 Switching Protocols\r\nX-Target-Status: 0\0 401\r\n\r\n"s,
         VEXOTUNNEL_ERR_BAD_STATUS},
        {"NUL hides a refusal", "HTTP/1.1 101 Switching Protocols\r\nX-Target-Status: 0\r\nX-Note: a\0\r\n\r\n"s,
         VEXOTUNNEL_ERR_BAD_ANSWER},
        {"200 with a refusal", "HTTP/1.1 200 OK\r\nX-Target-Status: 402\r\n\r\n", 402},
        {"403 with status 0", "HTTP/1.1 403 Forbidden\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"407 with status 0", "HTTP/1.1 407 Proxy Authentication Required\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"100", "HTTP/1.1 100 Continue\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"code of four digits", "HTTP/1.1 2000 OK\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"status header first", "X-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"not HTTP", "ICY 200 OK\r\nX-Target-Status: 0\r\n\r\n", VEXOTUNNEL_ERR_HTTP_REFUSED},
        {"refusal then zero", "HTTP/1.1 200 OK\r\nX-Target-Status: 401\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_REPEATED_STATUS},
        {"zero twice", "HTTP/1.1 200 OK\r\nX-Target-Status: 0\r\nx-target-status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_REPEATED_STATUS},
        {"malformed then zero", "HTTP/1.1 200 OK\r\nX-Target-Status: zero\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_REPEATED_STATUS},
        {"no status", "HTTP/1.1 200 OK\r\nUpgrade: QuillmarTunnel\r\n\r\n", VEXOTUNNEL_ERR_NO_STATUS},
        // Lines longer than the line buffer: their heads alone would accept.
        {"status 0, blanks, 401",
         "HTTP/1.1 101 Switching Protocols\r\nX-Target-Status: 0" + std::string(1010, ' ') + "401\r\n\r\n",
         VEXOTUNNEL_ERR_BAD_STATUS},
        {"status line too long", "HTTP/1.1 101 " + std::string(1100, 'x') + "\r\nX-Target-Status: 0\r\n\r\n",
         VEXOTUNNEL_ERR_HTTP_REFUSED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EchoTarget target;
        // kRawAnswer: the relay sends the row's whole answer, carried in raw_status, instead of
        // building one.
        RelayConfig config{RelayConfig::kRawAnswer};
        config.raw_status = row.answer;
        {
            RelayFixture relay(config);
            EXPECT_EQ(row.handshake, HandshakeWithRelay(relay.Port(), target.Port()));
        }
        RelayFixture relay(config);
        TunnelChannel ch(MakeTunnelInfo(relay.Port()));
        // An accepted answer must leave a working channel; every refused one must surface from
        // Open as ERR_IO.
        if (row.handshake == 0) {
            ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));
            ExerciseIntegersAndBlocks(ch);
        } else {
            EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", target.Port()));
        }
    }
}

// The same lowercase header the LowercaseHeader401 row refuses with; with status 0 it must open
// the channel, so the header name is matched without regard to case.
TEST(TunnelChannelTest, LowercaseStatusHeaderIsRead)
{
    EchoTarget target;
    RelayFixture relay(RelayConfig{RelayConfig::kLowercaseStatus, 0});
    TunnelChannel ch(MakeTunnelInfo(relay.Port()));
    ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));
    ExerciseIntegersAndBlocks(ch);
}

TEST(TunnelChannelTest, HeaderLinesLongerThanTheLineBufferRefuseTheTunnel)
{
    // "X-Padding: " and CR LF around the padding: a line of 1023 bytes fills
    // the line buffer exactly and is read; a longer one is malformed,
    // whatever status follows, and its tail is never taken for a header.
    const struct {
        // Blanks in the relay's X-Padding value: the 11 bytes of "X-Padding: ", plus 1010, plus CR
        // LF make 1023; 1011 makes 1024.
        size_t padding;
        int accepting;  // the handshake's result when the relay accepts
    } rows[] = {{1010, 0},
                {1011, VEXOTUNNEL_ERR_BAD_ANSWER},
                {1012, VEXOTUNNEL_ERR_BAD_ANSWER},
                {3000, VEXOTUNNEL_ERR_BAD_ANSWER}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.padding);
        EchoTarget target;
        {
            // A refusing relay with the same padding: a readable padding line must let its refusal
            // through, while an overlong one gives VEXOTUNNEL_ERR_BAD_ANSWER instead of the
            // refusal.
            RelayFixture refusing(RelayConfig{RelayConfig::kStatus, VEXOTUNNEL_ERR_CONN_TIMEOUT, row.padding});
            EXPECT_EQ(row.accepting == 0 ? VEXOTUNNEL_ERR_CONN_TIMEOUT : row.accepting,
                      HandshakeWithRelay(refusing.Port(), target.Port()));
        }
        {
            // Same padding with an accepting status, checked first through the bare handshake and
            // then, with a third relay, through the channel.
            RelayFixture relay(RelayConfig{RelayConfig::kStatus, 0, row.padding});
            EXPECT_EQ(row.accepting, HandshakeWithRelay(relay.Port(), target.Port()));
        }
        RelayFixture relay(RelayConfig{RelayConfig::kStatus, 0, row.padding});
        TunnelChannel ch(MakeTunnelInfo(relay.Port()));
        // continue skips the data exchange, which only an opened channel can run.
        if (row.accepting != 0) {
            EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", target.Port()));
            continue;
        }
        ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));
        ExerciseIntegersAndBlocks(ch);
    }
}

// Bad input stops Open before a target is named: null host and port -1 on one channel, a
// 1500-character host on another.
TEST(TunnelChannelTest, MissingTargetOrOversizedHostFails)
{
    RelayFixture relay(RelayConfig{});
    {
        TunnelChannel ch(MakeTunnelInfo(relay.Port()));
        EXPECT_EQ(ERR_IO, ch.Open(nullptr, 3362));
        EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", -1));
        // After two failed opens the channel is left closed.
        EXPECT_TRUE(ch.IsClosed());
    }
    {
        TunnelChannel ch(MakeTunnelInfo(relay.Port()));
        std::string host(1500, 'h');
        EXPECT_EQ(ERR_IO, ch.Open(host.c_str(), 3362));
    }
    // Checked over every request the relay recorded: none carried a target host.
    for (const RelayRequest& r : relay.Requests())
        EXPECT_TRUE(r.target_host.empty()) << "no request may name a target";
}

// A target host holding a line break would add header lines of its own to
// the request: refused before a byte goes to the relay.
TEST(TunnelChannelTest, TargetHostWithControlCharactersIsRefusedBeforeSending)
{
    // Each host holds one of CR, LF, tab or DEL (0x7f); the first would slip an accepting status
    // header into the request.
    RelayFixture relay(RelayConfig{});
    for (const char* host : {"127.0.0.1\r\nX-Target-Status: 0", "files.example\n", "files\r.example",
                             "files\t.example", "files\x7f.example"}) {
        SCOPED_TRACE(testing::PrintToString(host));
        // Each host is tried twice, once through the bare handshake, which must return the
        // specific code, once through the channel.
        EXPECT_EQ(VEXOTUNNEL_ERR_BAD_TARGET_HOST, HandshakeWithRelay(relay.Port(), 3362, host));
        TunnelChannel ch(MakeTunnelInfo(relay.Port()));
        EXPECT_EQ(ERR_IO, ch.Open(host, 3362));
    }
    // 5 hosts times 2 connections gives 10; waiting for all ten means each connection reached the
    // relay, and an empty request line on each shows nothing was sent over it.
    const std::vector<RelayRequest> requests = relay.WaitForRequests(10);
    ASSERT_EQ(10u, requests.size());
    for (const RelayRequest& r : requests)
        EXPECT_TRUE(r.request_line.empty()) << "the relay received " << r.request_line;
}

// A relay that sends one header line after another, each well inside the
// idle limit, still meets the handshake's overall deadline: the client gives
// up with its own code long before the relay would stop.
TEST(TunnelChannelTest, TricklingAnswerEndsAtTheHandshakeDeadline)
{
    // kTrickle relay; the bare handshake and the channel both get a 2-second overall limit, and
    // the bare handshake must end with the answer-timeout code rather than any relay status.
    EchoTarget target;
    RelayConfig config{RelayConfig::kTrickle};
    RelayFixture relay(config);
    EXPECT_EQ(VEXOTUNNEL_ERR_ANSWER_TIMEOUT, HandshakeWithRelay(relay.Port(), target.Port(), "127.0.0.1", 2));
    TunnelChannel ch(MakeTunnelInfo(relay.Port()));
    ch.SetTimeout(2);
    EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", target.Port()));
}

// Three hops: a Basic-authenticated HTTP proxy, the relay, then the target; checks one proxy
// connection and one relay request naming the target, then runs TLS and data end to end.
TEST(ProxyTunnelChannelTest, ProxyThenRelayThenTarget)
{
    EchoTarget target;
    RelayFixture relay(RelayConfig{});
    ProxyConfig config;
    config.auth = ProxyConfig::kBasic;
    config.user = "bob";
    config.password = "pw";
    HttpProxyFixture proxy(config);
    ProxyInfo proxy_info;
    proxy_info.proxy_ip = "127.0.0.1";
    proxy_info.proxy_port = static_cast<uint16_t>(proxy.Port());
    proxy_info.user_name = "bob";
    proxy_info.password = "pw";
    proxy_info.auth_type = ProxyInfo::AUTH_BASIC;
    ProxyTunnelChannel ch(proxy_info, MakeTunnelInfo(relay.Port()));
    ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));
    ASSERT_EQ(1u, proxy.Accepted().size());
    ASSERT_EQ(1u, relay.Requests().size());
    EXPECT_EQ("127.0.0.1:" + std::to_string(target.Port()), relay.Requests()[0].token_plaintext);
    StartTls(ch, target.Cert().cert_path);
    ExerciseIntegersAndBlocks(ch);
    // 2 * 1024 * 1024 + 1 = 2097153 bytes.
    ExerciseFileRegions(ch, target.Dir(), 2 * 1024 * 1024 + 1, false);
}

// With a wrong password the proxy refuses, and Open reports ERR_PROXY_AUTH_REFUSED instead of the
// generic ERR_IO; the relay sees no request, and no target is started since the connection never
// gets that far.
TEST(ProxyTunnelChannelTest, RefusedProxyCredentialsAreReportedAsSuch)
{
    RelayFixture relay(RelayConfig{});
    ProxyConfig config;
    config.auth = ProxyConfig::kBasic;
    config.user = "bob";
    config.password = "pw";
    HttpProxyFixture proxy(config);
    ProxyInfo proxy_info;
    proxy_info.proxy_ip = "127.0.0.1";
    proxy_info.proxy_port = static_cast<uint16_t>(proxy.Port());
    proxy_info.user_name = "bob";
    proxy_info.password = "not-pw";
    proxy_info.auth_type = ProxyInfo::AUTH_BASIC;
    ProxyTunnelChannel ch(proxy_info, MakeTunnelInfo(relay.Port()));
    EXPECT_EQ(ERR_PROXY_AUTH_REFUSED, ch.Open("127.0.0.1", 3362));
    EXPECT_TRUE(relay.Requests().empty());
}

// Proxy without authentication, relay refusing with VEXOTUNNEL_ERR_CONN_FAILED: a relay refusal
// reached through the proxy is reported as ERR_IO, as it is without a proxy.
TEST(ProxyTunnelChannelTest, RelayRefusalThroughProxyFails)
{
    EchoTarget target;
    RelayFixture relay(RelayConfig{RelayConfig::kStatus, VEXOTUNNEL_ERR_CONN_FAILED});
    HttpProxyFixture proxy(ProxyConfig{});
    ProxyInfo proxy_info;
    proxy_info.proxy_ip = "127.0.0.1";
    proxy_info.proxy_port = static_cast<uint16_t>(proxy.Port());
    proxy_info.auth_type = ProxyInfo::AUTH_NONE;
    ProxyTunnelChannel ch(proxy_info, MakeTunnelInfo(relay.Port()));
    EXPECT_EQ(ERR_IO, ch.Open("127.0.0.1", target.Port()));
}
