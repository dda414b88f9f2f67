#pragma once

#include <sys/types.h>

#include <string>

namespace qm_test {

// A Unix user made for one test (useradd, no home made, no login shell),
// removed again by the destructor. Needs root: made() is false without it,
// or when useradd is missing or fails, and the test says so and skips.
class TestUser {
public:
    // home: what the password database names as the user's home ("" for a
    // folder that does not exist).
    explicit TestUser(const std::string& home = "");
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    bool made() const { return m_made; }
    const std::string& name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

private:
    std::string m_name;
    bool m_made = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

} // namespace qm_test
