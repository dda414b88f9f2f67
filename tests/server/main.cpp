// quillmar-test-server: a small file server for trying and testing the client.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control_server.h"
#include "data_server.h"
#include "log.h"
#include "server_config.h"

namespace {

// $XDG_STATE_HOME/quillmar-test-server, else ~/.local/state/..., its
// missing folders made this user's alone; empty when there is no home.
std::string DefaultStateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (state && state[0] == '/')
        base = state;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return std::string();
    for (size_t cut = base.find('/', 1); cut != std::string::npos; cut = base.find('/', cut + 1))
        ::mkdir(base.substr(0, cut).c_str(), 0700);
    ::mkdir(base.c_str(), 0700);
    return base + "/quillmar-test-server";
}

}  // namespace

int main(int argc, char** argv)
{
    test_server::ServerConfig config;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(test_server::UsageText().c_str(), stdout);
            return 0;
        }
    }
    if (!test_server::ParseCommandLine(argc, argv, config, error)) {
        std::fprintf(stderr, "%s\n\n%s", error.c_str(), test_server::UsageText().c_str());
        return 2;
    }
    config.record_requests = false;  // for in-process tests alone
    // The log is bounded: a file of its own, rotated, never through a link.
    if (!config.log_path.empty() &&
        Logger::Initialize(Logger::FILE_LOGGER, config.log_path, "", test_server::kLogFilesKept + 1) != 0) {
        std::fprintf(stderr, "cannot write the log %s: %s\n", config.log_path.c_str(), std::strerror(errno));
        return 1;
    }
    // Stop cleanly on Ctrl-C or a termination request.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // The data side runs the transfer engine; each login's seed makes a peer.
    // Its port is the control port + 1, or a free one with an ephemeral
    // control port, on the control port's address: a server kept to
    // loopback is not reachable from elsewhere through its data side.
    test_server::DataServer data(config.shares);
    data.SetStateFolder(config.state_dir.empty() ? DefaultStateFolder() : config.state_dir);
    if (data.Start(config.port != 0 ? config.port + 1 : 0, config.key_path, config.cert_path, error,
                   config.listen_ip) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    config.on_user_session_seed = [&data](uint64_t seed, const std::string& user, const std::string& client) {
        data.AddSession(seed, user, client);
    };
    config.on_session_end = [&data](uint64_t seed) { data.EndSession(seed); };

    test_server::ControlServer server(config);
    if (server.Start(error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s:%u\n", config.listen_ip.c_str(), server.Port());
    std::printf("data port %u\n", data.Port());
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.Stop();
    data.Stop();
    return 0;
}
