/*
 * Keeps the passwords and one-time codes that windows hand with login requests, filed under
 * tickets numbered by a shared counter. They stay there until take moves them to the request's
 * peer id and drops the ticket. While a ticket is pending, ofRequest and codeOfRequest read it
 * before the site's stored values. A site's code lasts only until takeCode or that site's next
 * take. Every access holds the keeper's one mutex.
 */
#include "site-passwords.h"

#include <map>
#include <mutex>
#include <optional>

namespace {

// What a window handed with one login request.
struct Handed {
    std::optional<std::string> password;  // none: the site's stays
    std::string code;                     // empty: none
};

// The one store of the passwords: written only through SitePasswords.
struct Keeper {
    std::mutex mutex;
    uint64_t last_ticket = 0;                      // guarded by mutex
    std::map<uint64_t, Handed> by_ticket;          // handed, not yet taken
    std::map<uint64_t, std::string> by_site;       // peer id -> password
    std::map<uint64_t, std::string> code_by_site;  // peer id -> unused code
};

Keeper& keeper()
{
    static Keeper instance;
    return instance;
}

}  // namespace

void SitePasswords::handWith(SiteInfo& request, const QString& password)
{
    hand(request, &password, nullptr);
}

void SitePasswords::handCode(SiteInfo& request, const QString& code)
{
    hand(request, nullptr, &code);
}

void SitePasswords::hand(SiteInfo& request, const QString* password, const QString* code)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    uint64_t ticket = request.password_ticket.number();
    // Ticket 0, or one already taken, gets a fresh number, so a record sent twice never reopens a
    // taken ticket; with last_ticket at 4, the new ticket is 5.
    if (ticket == 0 || k.by_ticket.find(ticket) == k.by_ticket.end()) {
        ticket = ++k.last_ticket;
        request.password_ticket = PasswordTicket(ticket);
    }
    Handed& handed = k.by_ticket[ticket];
    // A null pointer leaves the other half as it was handed, so handWith then handCode on one
    // request fill a single entry.
    if (password)
        handed.password = password->toStdString();
    if (code)
        handed.code = code->toStdString();
}

void SitePasswords::replaceOfSite(uint64_t peer_id, const QString& password)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto site = k.by_site.find(peer_id);
    // Only a site that already has a password is changed; an unknown peer id adds nothing.
    if (site != k.by_site.end())
        site->second = password.toStdString();
}

void SitePasswords::take(SiteInfo& site)
{
    const uint64_t ticket = site.password_ticket.number();
    // Cleared before the lookup, so a second take of this same record finds ticket 0 and changes
    // nothing.
    site.password_ticket = PasswordTicket();
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    // A code an earlier login of the site did not use is no good for this one.
    k.code_by_site.erase(site.peer_id);
    auto handed = k.by_ticket.find(ticket);
    if (ticket == 0 || handed == k.by_ticket.end())
        return;  // none handed, or taken already: a copy of a record sent twice
    // When no password was handed, the site keeps its stored one; an empty code stores no code.
    if (handed->second.password)
        k.by_site[site.peer_id] = std::move(*handed->second.password);
    if (!handed->second.code.empty())
        k.code_by_site[site.peer_id] = std::move(handed->second.code);
    k.by_ticket.erase(handed);
}

std::string SitePasswords::ofSite(uint64_t peer_id)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto site = k.by_site.find(peer_id);
    return site == k.by_site.end() ? std::string() : site->second;
}

std::string SitePasswords::takeCode(uint64_t peer_id)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto site = k.code_by_site.find(peer_id);
    if (site == k.code_by_site.end())
        return std::string();
    // Erased on read, so a code serves one login only.
    std::string code = std::move(site->second);
    k.code_by_site.erase(site);
    return code;
}

std::string SitePasswords::ofRequest(const SiteInfo& request)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto handed = k.by_ticket.find(request.password_ticket.number());
    // A pending ticket's password comes before the stored one, so a request carrying a new
    // password uses it even before take runs.
    if (handed != k.by_ticket.end() && handed->second.password)
        return *handed->second.password;
    auto site = k.by_site.find(request.peer_id);
    return site == k.by_site.end() ? std::string() : site->second;
}

std::string SitePasswords::codeOfRequest(const SiteInfo& request)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto handed = k.by_ticket.find(request.password_ticket.number());
    // A pending ticket wins even when its code is empty, which hides the site's unused code.
    if (handed != k.by_ticket.end())
        return handed->second.code;
    auto site = k.code_by_site.find(request.peer_id);
    return site == k.code_by_site.end() ? std::string() : site->second;
}

void SitePasswords::forgetSite(uint64_t peer_id)
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.by_site.erase(peer_id);
    k.code_by_site.erase(peer_id);
}

void SitePasswords::forgetAll()
{
    Keeper& k = keeper();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.by_site.clear();
    k.code_by_site.clear();
    k.by_ticket.clear();
}
