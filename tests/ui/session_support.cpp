#include "session_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <unistd.h>

#include "support/certificates.h"
#include "support/own_ipc_names.h"

namespace session {

UserFolders::UserFolders() : m_root("qm-session")
{
    for (const char* sub : {"data", "log", "local", "home", "registry", "xdg-config", "xdg-data", "xdg-state",
                            "runtime"})
        std::filesystem::create_directories(m_root.file(sub));
    std::filesystem::permissions(m_root.file("runtime"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    qm_test::writeFile(m_root.file("no-authorities.pem"), "");
}

void UserFolders::exportEnvironment() const
{
    setenv("HOME", m_root.file("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_root.file("xdg-config").c_str(), 1);
    setenv("XDG_DATA_HOME", m_root.file("xdg-data").c_str(), 1);
    setenv("XDG_STATE_HOME", m_root.file("xdg-state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_root.file("runtime").c_str(), 1);
    setenv("QUILLMAR_DATA_DIR", data().c_str(), 1);
    setenv("QUILLMAR_LOG_DIR", log().c_str(), 1);
    setenv("QM_REGISTRY_DIR", m_root.file("registry").c_str(), 1);
    qm_test::useOwnIpcNames("session");
    setenv("SSL_CERT_FILE", m_root.file("no-authorities.pem").c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

Server::Server(std::string share, std::string user)
    : m_dir("qm-session-server"), m_share(std::move(share)), m_user(std::move(user))
{
    m_cert = m_dir.file("server.crt");
    m_key = m_dir.file("server.key");
    qm_test::makeServerCert("localhost", {"localhost"}, nullptr).writeFiles(m_cert, m_key);
    std::filesystem::create_directories(shareFolder());
}

Server::~Server()
{
    kill();
}

bool Server::start()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        test_server::ServerConfig config;
        config.cert_path = m_cert;
        config.key_path = m_key;
        config.accounts = {{m_user, "secret", ""}};
        config.shares = {{m_share, shareFolder(), "rw"}};
        config.on_session_seed = [this](uint64_t seed) {
            if (m_data)
                m_data->AddSession(seed);
        };
        // The data side first, on a free port, and the control side on the
        // port below: the control side's threads hand each login's seed to
        // the data side, which is in place before the first of them runs.
        std::string error;
        auto data = std::make_unique<test_server::DataServer>(config.shares);
        if (data->Start(0, config.key_path, config.cert_path, error) != 0)
            continue;
        if (data->Port() < 2) {
            data->Stop();
            continue;
        }
        config.port = data->Port() - 1;
        m_data = std::move(data);
        auto control = std::make_unique<test_server::ControlServer>(config);
        if (control->Start(error) != 0) {
            m_data->Stop();
            m_data.reset();
            continue;
        }
        m_port = control->Port();
        m_config = config;
        m_control = std::move(control);
        return true;
    }
    return false;
}

void Server::kill()
{
    if (m_control)
        m_control->Stop();
    if (m_data)
        m_data->Stop();
    m_data.reset();
    if (m_port != 0) {
        m_port_hold.release();
        m_port_hold.hold(m_port);
        m_port_hold.hold(m_port + 1);
    }
}

bool Server::restart(std::string* why)
{
    // A port of the pair may be held for a moment by another program's
    // outgoing connection (parallel tests take ephemeral ports too): tried
    // again until a deadline, then the last reason is given.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string error;
    for (;;) {
        error.clear();
        m_port_hold.release();
        m_data.reset(new test_server::DataServer(m_config.shares));
        if (m_data->Start(m_port + 1, m_config.key_path, m_config.cert_path, error) != 0)
            error = "data port " + std::to_string(m_port + 1) + ": " + error;
        else if (m_control->Restart(error) != 0)
            error = "control port " + std::to_string(m_port) + ": " + error;
        else if (m_control->Port() != m_port)
            error = "control came back on port " + std::to_string(m_control->Port());
        if (error.empty())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (why)
        *why = "the server did not come back within 10 s: " + error;
    return false;
}

std::vector<std::string> unexpectedErrors(const std::string& path, std::vector<std::string> expected)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    // Source line numbers move with every edit: "component(123): " is
    // compared as "component: ".
    const std::regex line_number(R"(\((\d+)\): )");
    while (std::getline(in, line)) {
        if (line.find("[ERROR]") == std::string::npos)
            continue;
        line = std::regex_replace(line, line_number, ": ");
        bool known = false;
        for (const std::string& text : expected)
            known = known || line.find(text) != std::string::npos;
        if (!known)
            lines.push_back(line);
    }
    return lines;
}

}  // namespace session
