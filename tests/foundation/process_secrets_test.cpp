// A process that may hold a password leaves no core dump and no memory for
// another process of its user to read.
#include "process-secrets.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

// In a child, so that this test process stays as it was: once made not
// dumpable, a crash with core dumps allowed dumps no core.
TEST(ProcessSecrets, AProcessThatMayHoldAPasswordIsNotDumpable)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1)
            ::_exit(2);  // the check below would prove nothing
        ::_exit(keepSecretsOutOfCoreDumps() && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: still dumpable, 2: was not dumpable before";

    const pid_t crashing = ::fork();
    ASSERT_GE(crashing, 0);
    if (crashing == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        keepSecretsOutOfCoreDumps();
        ::signal(SIGABRT, SIG_DFL);
        ::abort();
    }
    ASSERT_EQ(crashing, ::waitpid(crashing, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(WCOREDUMP(status)) << "the crash dumped a core";
}
