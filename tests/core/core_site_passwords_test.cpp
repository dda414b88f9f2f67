// The core's password keeper on its own: a ticket's password becomes its
// site's once, the settings' change replaces only a kept site's, and
// forgetting leaves nothing behind.
#include <gtest/gtest.h>

#include "site-info.h"
#include "support/site_passwords_probe.h"

namespace {

SiteInfo requestFor(uint64_t peer_id, const QString& password)
{
    SiteInfo request;
    request.peer_id = peer_id;
    SitePasswords::handWith(request, password);
    return request;
}

}  // namespace

TEST(SitePasswords, ATicketIsTakenOnceAndTheRecordKeepsNone)
{
    SiteInfo request = requestFor(7, "first");
    // Handed again before it was sent: the same ticket, the later password.
    SitePasswords::handWith(request, "typed again");
    const SiteInfo copy = request;  // what another window of the hub holds
    EXPECT_EQ(SitePasswordsProbe::ofSite(7), "");
    EXPECT_EQ(SitePasswordsProbe::ofRequest(copy), "typed again");

    SitePasswordsProbe::take(request);
    EXPECT_EQ(SitePasswordsProbe::ofSite(7), "typed again");
    // The user changes the password in the settings; a copy of the old
    // request sent again brings back nothing of the old one.
    SitePasswords::replaceOfSite(7, "changed");
    SiteInfo resent = copy;
    SitePasswordsProbe::take(resent);
    EXPECT_EQ(SitePasswordsProbe::ofSite(7), "changed");
    EXPECT_EQ(SitePasswordsProbe::ofRequest(resent), "changed");
    SitePasswordsProbe::forgetAll();
}

TEST(SitePasswords, ASettingsChangeAddsNoSiteAndForgettingLeavesNothing)
{
    SitePasswords::replaceOfSite(8, "never logged in");
    EXPECT_EQ(SitePasswordsProbe::ofSite(8), "");

    SiteInfo first = requestFor(8, "eight");
    SiteInfo second = requestFor(9, "nine");
    SitePasswordsProbe::take(first);
    SitePasswordsProbe::take(second);
    const SiteInfo unsent = requestFor(10, "ten");
    SitePasswordsProbe::forgetSite(8);
    EXPECT_EQ(SitePasswordsProbe::ofSite(8), "");
    EXPECT_EQ(SitePasswordsProbe::ofSite(9), "nine");
    // A site removed while a settings change was on its way stays forgotten.
    SitePasswords::replaceOfSite(8, "late");
    EXPECT_EQ(SitePasswordsProbe::ofSite(8), "");

    SitePasswordsProbe::forgetAll();
    EXPECT_EQ(SitePasswordsProbe::ofSite(9), "");
    EXPECT_EQ(SitePasswordsProbe::ofRequest(unsent), "");
}

// A one-time code is good for one login: the first worker of the login it
// was typed for takes it, a later login of the site (a reconnect, with or
// without a password handed) has none, and a code handed alone leaves the
// site's password as it was.
TEST(SitePasswords, AOneTimeCodeServesTheLoginItWasTypedForOnly)
{
    SiteInfo first = requestFor(11, "pw");
    SitePasswords::handCode(first, "123456");
    EXPECT_EQ(SitePasswordsProbe::codeOfRequest(first), "123456");
    SitePasswordsProbe::take(first);
    EXPECT_EQ(SitePasswordsProbe::takeCode(11), "123456");
    EXPECT_EQ(SitePasswordsProbe::takeCode(11), "");  // the site's other workers

    // The server asks for a new code: handed alone, on a request whose
    // ticket the core took already.
    SitePasswords::handCode(first, "654321");
    SitePasswordsProbe::take(first);
    EXPECT_EQ(SitePasswordsProbe::ofSite(11), "pw");

    // A reconnect before any worker used that code: it is not sent.
    SiteInfo reconnect;
    reconnect.peer_id = 11;
    SitePasswordsProbe::take(reconnect);
    EXPECT_EQ(SitePasswordsProbe::takeCode(11), "");

    SiteInfo again = requestFor(11, "pw");
    SitePasswords::handCode(again, "111111");
    SitePasswordsProbe::take(again);
    SitePasswordsProbe::forgetSite(11);
    EXPECT_EQ(SitePasswordsProbe::takeCode(11), "");
    SitePasswordsProbe::forgetAll();
}
