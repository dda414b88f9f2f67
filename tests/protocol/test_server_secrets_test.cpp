// The test file server's secrets stay out of its command line: accounts and
// one-time codes come from files only their owner may read, and the options
// that carried them as arguments are refused without echoing them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "server_config.h"
#include "support/certificates.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

// Passed to posix_spawn so the server starts with the test's own environment.
extern char** environ;

namespace {

// A distinctive value, so a plain substring search finds it anywhere it leaks: in an error, in the
// server's output or in its command line.
const char kPassword[] = "pw-Quartz-7731";
const char kCode[] = "604218";

// A folder with a server's key and certificate, a share, and the files of
// secrets, private unless a test says otherwise.
struct ServerFiles {
    // The key and certificate, the share and state folders at 0700, and one account with its code,
    // each secret file at 0600 through write().
    ServerFiles()
    {
        qm_test::makeServerCert("localhost", {"localhost"}, nullptr).writeFiles(dir.file("cert.pem"),
                                                                                dir.file("key.pem"));
        ::mkdir(dir.file("share").c_str(), 0700);
        ::mkdir(dir.file("state").c_str(), 0700);
        // One "name:password" line; the codes file pairs the same name with its code, which is how
        // the first test finds both on alice's single account.
        write("accounts", std::string("alice:") + kPassword + "\n");
        write("codes", std::string("alice:") + kCode + "\n");
    }
    // An ASSERT here ends only this helper, not the calling test, though the test is still marked
    // failed; mode 0644 lets a case make a file others can read.
    void write(const std::string& name, const std::string& text, mode_t mode = 0600)
    {
        ASSERT_TRUE(qm_test::writeFile(dir.file(name), text));
        ASSERT_EQ(0, ::chmod(dir.file(name).c_str(), mode));
    }
    // The options every start gives, before those of a case.
    std::vector<std::string> baseArgs() const
    {
        // No account options: each case appends its own, so the order of --user-file and
        // --otp-file is its to choose.
        return {"--port", "0", "--cert", dir.file("cert.pem"), "--key", dir.file("key.pem"),
                "--share", "s:" + dir.file("share"), "--state", dir.file("state")};
    }
    qm_test::TempDir dir{"qm-server-secrets"};
};

// args is a copy, so the inserted program name and the char pointers into it never touch the
// caller's vector, and they stay valid through the call.
bool parse(std::vector<std::string> args, test_server::ServerConfig& config, std::string& error)
{
    // The first entry stands for the program, as in a real argv.
    args.insert(args.begin(), "quillmar-test-server");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return test_server::ParseCommandLine(static_cast<int>(args.size()), argv.data(), config, error);
}

TEST(TestServerSecrets, OneTimeCodesComeFromAPrivateFile)
{
    ServerFiles files;
    std::vector<std::string> args = files.baseArgs();
    args.insert(args.end(), {"--user-file", files.dir.file("accounts"), "--otp-file", files.dir.file("codes")});
    test_server::ServerConfig config;
    std::string error;
    ASSERT_TRUE(parse(args, config, error)) << error;
    // One account, not two: the code file fills in the account already read rather than adding
    // one.
    ASSERT_EQ(1u, config.accounts.size());
    EXPECT_EQ("alice", config.accounts[0].name);
    EXPECT_EQ(kPassword, config.accounts[0].password);
    EXPECT_EQ(kCode, config.accounts[0].otp);
}

// Each refused start says what to do instead, and never repeats a secret.
TEST(TestServerSecrets, SecretsAsArgumentsOrInOpenFilesAreRefused)
{
    ServerFiles files;
    // 0644 makes the codes readable by others; the next file names bob, who has no account.
    files.write("open-codes", std::string("alice:") + kCode + "\n", 0644);
    files.write("stranger-codes", std::string("bob:") + kCode + "\n");
    struct Case {
        // Each case is refused; `says` is text its error must contain.
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"password argument", {"--user", std::string("alice:") + kPassword}, "--user-file"},
        {"code argument",
         {"--user-file", files.dir.file("accounts"), "--otp", std::string("alice:") + kCode},
         "--otp-file"},
        {"code file others read",
         {"--user-file", files.dir.file("accounts"), "--otp-file", files.dir.file("open-codes")},
         "chmod 600"},
        {"code of no account", {"--user-file", files.dir.file("accounts"), "--otp-file", files.dir.file("stranger-codes")},
         "line 1"},
        {"code file before its accounts",
         {"--otp-file", files.dir.file("codes"), "--user-file", files.dir.file("accounts")},
         "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = files.baseArgs();
        args.insert(args.end(), c.args.begin(), c.args.end());
        test_server::ServerConfig config;
        std::string error;
        EXPECT_FALSE(parse(args, config, error));
        // The error must name the remedy and contain neither secret.
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        EXPECT_EQ(std::string::npos, error.find(kPassword)) << error;
        EXPECT_EQ(std::string::npos, error.find(kCode)) << error;
    }
}

// The server started as a program, as the demo and the shell tests start it.
class ServerProcess {
public:
    // Spawns the server with its stdout and stderr in one pipe; if the pipe fails, m_pid and m_out
    // stay -1 and pid() tells the test so.
    explicit ServerProcess(const std::vector<std::string>& options)
    {
        std::vector<std::string> args = options;
        args.insert(args.begin(), QM_TEST_SERVER_PROGRAM);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        int out[2];
        // O_CLOEXEC keeps both ends out of the child; dup2 onto its stdout and stderr gives it
        // copies without that flag.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        // posix_spawn does not search PATH, so QM_TEST_SERVER_PROGRAM must be a path to the
        // program.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~ServerProcess()
    {
        // Skipped after waitForExit has reaped the child, so its pid, perhaps reused by then, is
        // never signalled.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    pid_t pid() const { return m_pid; }
    // Reads what it prints until `text` shows (empty: until its output
    // ends); false when the deadline passed first or it ended without it.
    bool waitForOutput(const std::string& text, int timeout_ms)
    {
        qm_test::Deadline deadline(timeout_ms);
        while (text.empty() || m_output.find(text) == std::string::npos) {
            if (deadline.expired())
                return false;
            pollfd readable{m_out, POLLIN, 0};
            // Short polls so the deadline is checked about every 50 ms even when the server prints
            // nothing.
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got == 0)
                return text.empty();
            if (got > 0)
                m_output.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
    // Its exit status once it ended within timeout_ms; -1 otherwise.
    int waitForExit(int timeout_ms)
    {
        int status = 0;
        if (!qm_test::waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout_ms))
            return -1;
        m_reaped = true;
        // A server ended by a signal also gives -1, the same as a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_output;
};

TEST(TestServerSecrets, ItsCommandLineHoldsNoSecret)
{
    ServerFiles files;
    std::vector<std::string> args = files.baseArgs();
    args.insert(args.end(), {"--user-file", files.dir.file("accounts"), "--otp-file", files.dir.file("codes")});
    ServerProcess server(args);
    ASSERT_GT(server.pid(), 0);
    // Waiting for the listening line shows the server has got past its options before its command
    // line is read.
    ASSERT_TRUE(server.waitForOutput("listening on 127", qm_test::scaledMs(qm_test::kWaitMs)))
        << "the server did not say it listens: " << server.output();
    // /proc/<pid>/cmdline holds the arguments separated by NUL bytes; find works across them.
    const std::string cmdline = qm_test::readFile("/proc/" + std::to_string(server.pid()) + "/cmdline");
    // Proves this is the server's command line, so the two absences below mean something.
    ASSERT_NE(std::string::npos, cmdline.find("--otp-file")) << "not the server's command line: " << cmdline;
    EXPECT_EQ(std::string::npos, cmdline.find(kPassword));
    EXPECT_EQ(std::string::npos, cmdline.find(kCode));
}

TEST(TestServerSecrets, APasswordArgumentStopsTheStart)
{
    ServerFiles files;
    std::vector<std::string> args = files.baseArgs();
    args.insert(args.end(), {"--user", std::string("alice:") + kPassword});
    ServerProcess server(args);
    ASSERT_GT(server.pid(), 0);
    // A refused start is expected to end with exit status 2.
    EXPECT_EQ(2, server.waitForExit(qm_test::scaledMs(qm_test::kWaitMs))) << "the server did not refuse to start";
    // Reading to the end of the output first makes the absence checks below cover everything it
    // printed.
    EXPECT_TRUE(server.waitForOutput("", qm_test::scaledMs(qm_test::kWaitMs))) << "its output did not end";
    EXPECT_EQ(std::string::npos, server.output().find("listening on 127")) << server.output();
    EXPECT_NE(std::string::npos, server.output().find("--user-file")) << server.output();
    EXPECT_EQ(std::string::npos, server.output().find(kPassword)) << server.output();
}

}  // namespace
