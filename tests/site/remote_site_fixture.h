#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "misc-log.h"
#include "proto_ui_fixture.h"
#include "remote-site-helper.h"
#include "site-info.h"

// The ProtoUI fixture's test file server (TLS, CA-signed "localhost"
// certificate, shares docs/public/secret, accounts alice and bob) with a log
// database file of its own, site records in the process-wide table and a
// resolver that answers from a table the test fills ("localhost" is
// 127.0.0.1 to begin with).
class RemoteSiteTest : public ProtoUIServerTest {
protected:
    RemoteSiteTest();
    ~RemoteSiteTest() override;

    // A new site record for alice at "localhost" on the server's port,
    // changed by edit, whose helpers log in with `password` (the record
    // holds none); returns its peer id (fresh from the task store).
    uint64_t AddSite(const std::function<void(SiteInfo&)>& edit = {}, const std::string& password = "pw");
    // AddSite and a first login that must succeed.
    uint64_t LoggedInSite(const std::function<void(SiteInfo&)>& edit = {});
    std::unique_ptr<RemoteSiteHelper> Helper(uint64_t peer_id);
    // The password the site's helpers log in with from now, those made
    // earlier too (as the core's keeper gives it).
    void SetPassword(uint64_t peer_id, const std::string& password)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passwords[peer_id] = password;
    }
    std::string PasswordOf(uint64_t peer_id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_passwords.find(peer_id);
        return it == m_passwords.end() ? std::string() : it->second;
    }
    // The one-time code the site's next helpers log in with (none unless set).
    void SetCode(uint64_t peer_id, const std::string& code) { m_codes[peer_id] = code; }
    SiteInfo Site(uint64_t peer_id);
    // General-log rows, oldest first; only those of `type` unless it is 0.
    std::vector<MiscLog> Rows(uint32_t type = 0);
    void SetAddresses(const std::string& name, const std::vector<std::string>& addresses);

    int m_abort = 0;
    std::string m_log_path;

private:
    std::map<uint64_t, std::string> m_passwords;  // by peer id
    std::map<uint64_t, std::string> m_codes;      // by peer id
    std::mutex m_mutex;                           // guards m_passwords and m_addresses
    std::map<std::string, std::vector<std::string>> m_addresses;
};
