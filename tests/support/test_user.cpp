/*
 * Creates a throwaway system user through useradd and removes it again in the destructor. Only a
 * fully created user is deleted.
 */
#include "support/test_user.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qm_test {

TestUser::TestUser(const std::string& home)
{
    static std::atomic<int> serial{0};
    // The process id plus a counter keeps names distinct across parallel test processes and across
    // objects in one process.
    m_name = "qmt" + std::to_string(::getpid()) + "x" + std::to_string(serial++);
    if (::geteuid() != 0)
        return;
    const std::string home_option = home.empty() ? "/nonexistent" : home;
    const std::string command = "useradd --system --no-create-home --shell /usr/sbin/nologin --home-dir '" +
                                home_option + "' " + m_name + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return;
    // The user's ids come from the password database. If the new name cannot be found there, the
    // user is deleted again.
    const passwd* entry = ::getpwnam(m_name.c_str());
    if (!entry) {
        std::system(("userdel " + m_name + " >/dev/null 2>&1").c_str());
        return;
    }
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
    m_made = true;
}

TestUser::~TestUser()
{
    if (m_made)
        std::system(("userdel " + m_name + " >/dev/null 2>&1").c_str());
}

} // namespace qm_test
