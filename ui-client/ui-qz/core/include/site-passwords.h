#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "site-info.h"

// The core's keeper of the sites' passwords and one-time codes. A window
// that took a password (from the user or a saved connection) or a one-time
// code hands it here and sends its login request over the hub with a ticket
// for it: the records that the hub carries and the windows copy hold
// neither. The peer monitor turns the ticket into the site's password (and
// its code) as the login starts; the site's workers read the password for
// every login of theirs (the first, a reconnect, a new session), and the
// first worker of that login takes the code, which is good for one login.
// A site's password is forgotten when the site is removed, and every
// password when all sites close. Never logged. Any thread.
class SitePasswords {
public:
    // The password of the login `request` asks for; the request carries its
    // ticket. A request that carried one already has it take this password.
    static void handWith(SiteInfo& request, const QString& password);
    // The one-time code the user typed for the login `request` asks for,
    // on the request's ticket beside any password handed with it.
    static void handCode(SiteInfo& request, const QString& code);
    // The user changed the password of a site's saved connection: the site's
    // next login uses it. A site the core does not keep is not added.
    static void replaceOfSite(uint64_t peer_id, const QString& password);

private:
    friend class PeerMonitor;
    friend class EventHandler;
    friend struct SitePasswordsProbe;  // the tests' look at it

    // What handWith and handCode share: the request's ticket (a new one
    // when the keeper holds none for it) takes what is given.
    static void hand(SiteInfo& request, const QString* password, const QString* code);
    // The request's ticket, when the keeper holds one, becomes the password
    // of site.peer_id (when one was handed) and its code for the login now
    // starting (none when none was handed); the record's ticket is spent
    // either way.
    static void take(SiteInfo& site);
    // Empty when the site has none.
    static std::string ofSite(uint64_t peer_id);
    // The code for the site's login now starting, given once: empty after.
    static std::string takeCode(uint64_t peer_id);
    // What `request` would log in with now: its ticket's password while the
    // ticket is not taken, else its site's.
    static std::string ofRequest(const SiteInfo& request);
    // The code handed with `request` while its ticket is not taken, else
    // the code its site's login has not used yet.
    static std::string codeOfRequest(const SiteInfo& request);
    static void forgetSite(uint64_t peer_id);
    // Every site's password and code and every ticket not yet taken.
    static void forgetAll();
};
