// Through a real squid that asks for NTLM with the fake helper Debian ships:
// its challenge carries no target information, as a real proxy's may not.
#include <gtest/gtest.h>

#include <string>

#include "channel/proxy_channel.h"
#include "fixtures/channel_exercise.h"
#include "fixtures/echo_target.h"
#include "fixtures/squid_proxy.h"

using namespace channel_test;

TEST(SquidProxyTest, EveryNtlmMethodReachesTheTargetThroughSquid)
{
    const std::string unavailable = SquidProxy::Unavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    SquidProxy squid;
    ASSERT_NE(0, squid.Port()) << squid.Failure();
    EchoTarget target;
    const struct {
        const char* name;
        ProxyInfo::AuthType type;
        const char* user;
    } rows[] = {
        {"NTLMv2", ProxyInfo::AUTH_NTLMv2, "v2user"},
        {"NTLMv1", ProxyInfo::AUTH_NTLMv1, "v1user"},
        {"automatic", ProxyInfo::AUTH_AUTO, "autouser"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProxyInfo info;
        info.proxy_ip = "127.0.0.1";
        info.proxy_port = static_cast<uint16_t>(squid.Port());
        info.user_name = row.user;
        info.password = "s3cret-Pw";
        info.domain = "Corp";
        info.host = "ws01";
        info.auth_type = row.type;
        ProxyChannel ch(info);
        ASSERT_EQ(ERR_OK, ch.Open("127.0.0.1", target.Port()));
        StartTls(ch, target.Cert().cert_path);
        ExerciseIntegersAndBlocks(ch);
    }
    // squid logged each tunnel under the user its helper took from our
    // type-3 message.
    const std::string log = squid.AccessLog();
    for (const auto& row : rows)
        EXPECT_NE(std::string::npos, log.find(row.user)) << log;
}
