// Nothing secret reaches the log at any level: a login, commands to the
// engine and transfers both ways run with every component of both ends at
// the debug level (the codec's trace included), and the captured bytes hold
// none of the password, the engine's command key, the session seed, the
// transfer seeds or the tokens the two ends used.
#include "core_fixture.h"

#include <QString>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "client-core-manager.h"
#include "event-generator.h"
#include "kavelin/command-key.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/log-secrets.h"
#include "protocol/pobject.h"
#include "support/temp_dir.h"
#include "support/site_folders.h"
#include "support/session_seed_probe.h"

namespace fs = std::filesystem;

namespace {

// The capture starts before the fixture builds the engines and is read
// after it stopped them, so their start-up and shut-down are in it too.
class LogEverything : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::ofstream(m_dir.file("levels")) << "all_components=7\n";
        ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, m_dir.file("ui.log"), m_dir.file("levels"), 200), 0);
    }
    void TearDown() override
    {
        Logger::Destroy();
        if (m_secrets.empty())
            return;
        const std::string log = Captured();
        // The capture did see everything: the codec's trace and the commands.
        ASSERT_NE(log.find("control channel cmd"), std::string::npos);
        ASSERT_NE(log.find("stream recv"), std::string::npos);
        for (const auto& secret : m_secrets)
            EXPECT_EQ(log.find(secret.second), std::string::npos) << secret.first << " in the log: " << secret.second;
        // The key stops at the door: the handlers never see it, masked or not.
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("control channel cmd") != std::string::npos) {
                EXPECT_EQ(line.find("\"key\""), std::string::npos) << line;
            }
        }
    }

    // What the test used, and how it is named in a failure.
    std::vector<std::pair<std::string, std::string>> m_secrets;

private:
    // Every log file written, rotated ones included.
    std::string Captured() const
    {
        std::string bytes;
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            if (entry.path().filename().string().rfind("ui.log", 0) != 0)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            bytes += text.str();
        }
        return bytes;
    }

    qm_test::TempDir m_dir{"qm-secrets-log"};
};

LogEverything* const g_log = static_cast<LogEverything*>(::testing::AddGlobalTestEnvironment(new LogEverything));

// Numbers under secret members of a store's dump, at any depth.
void CollectSecretNumbers(const PObject& value, bool secret, std::set<uint64_t>& out)
{
    if (value.isInteger() && secret) {
        out.insert(value.asUInt64());
    } else if (value.isArray()) {
        for (const PObject& element : value.asArray())
            CollectSecretNumbers(element, secret, out);
    } else if (value.isMap()) {
        for (const auto& member : value.asMap())
            CollectSecretNumbers(member.second, secret || log_secrets::isSecretMember(member.first), out);
    }
}

// Every way a log line could print a number.
std::vector<std::string> Spellings(uint64_t value)
{
    std::ostringstream hex, upper;
    hex << std::hex << value;
    upper << std::hex << std::uppercase << value;
    return {std::to_string(value), std::to_string(static_cast<int64_t>(value)), hex.str(), upper.str()};
}

}  // namespace

class CoreSecretsTest : public CoreTest {
protected:
    // The seeds and tokens both stores hold now.
    void Harvest()
    {
        PObject client;
        ClientCoreManager::getCoreManager()->debugVCM(client);
        CollectSecretNumbers(client, false, m_numbers);
        PObject server;
        m_data->Store().debugVCM(server);
        CollectSecretNumbers(server, false, m_numbers);
        for (const ResumeInfo& task : TasksOf(m_peer))
            m_numbers.insert(task.token);
    }
    // Runs the event and harvests until its files are in place.
    void RunAndHarvest(const Event& event, const std::vector<std::string>& expected)
    {
        EXPECT_EQ(Run(event), 0);
        ASSERT_TRUE(WaitUntil([&] {
            Harvest();
            for (const std::string& path : expected) {
                std::error_code error;
                if (fs::file_size(path, error) != kFileBytes || error)
                    return false;
            }
            return TaskCount(m_peer) == 0;
        })) << "the transfer's files in place";
    }

    static constexpr uintmax_t kFileBytes = 300000;
    uint64_t m_peer = 0;
    std::set<uint64_t> m_numbers;
};

TEST_F(CoreSecretsTest, NoLogLevelShowsAPasswordKeySeedOrToken)
{
    const std::string password = "Pw-seen-only-at-login-7f3a9c";
    StartServer([&](test_server::ServerConfig& config) { config.accounts = {{"alice", password, ""}}; });
    m_peer = ConnectOk([&](SiteInfo& site) { SitePasswords::handWith(site, QString::fromStdString(password)); });
    ASSERT_NE(m_peer, 0u);
    const uint64_t session_seed = seedOf(m_peer);
    ASSERT_NE(session_seed, 0u);

    // The key every command of the core carries; one more command besides
    // those of the login.
    const int control_port = ClientCoreManager::getTransferService()->getControlPort();
    PObject stamped;
    ASSERT_TRUE(CommandKey::stampFor(control_port, stamped));
    const std::string command_key = stamped[CommandKey::kMember].asString();
    ASSERT_FALSE(command_key.empty());
    EXPECT_TRUE(log_secrets::isSecretMember(CommandKey::kMember));
    EXPECT_EQ(TransferService::notifyNew(EngineClock(), control_port, m_peer), 0);

    // Files up and down, each through the stores' seeds and tokens.
    EventGenerator generator;
    std::vector<std::string> uploaded, downloaded;
    fs::create_directories(Local("/up"));
    for (int i = 0; i < 4; ++i) {
        const std::string name = "/up/file" + std::to_string(i) + ".bin";
        std::ofstream(Local(name), std::ios::binary) << std::string(kFileBytes, static_cast<char>('a' + i));
        uploaded.push_back(Docs("/up/file" + std::to_string(i) + ".bin"));
        downloaded.push_back(Local("/down/up/file" + std::to_string(i) + ".bin"));
    }
    Event upload;
    ASSERT_EQ(
        generator.createCopyEvent(upload, m_peer, qm_test::locationAt(QString::fromStdString("0:" + Local("/up"))),
                                  qm_test::locationAt(QString::fromStdString(std::to_string(m_peer) + ":/docs"))),
        0);
    upload.source_is_dir = true;
    RunAndHarvest(upload, uploaded);
    fs::create_directories(Local("/down"));
    Event download;
    ASSERT_EQ(generator.createCopyEvent(
                  download, m_peer, qm_test::locationAt(QString::fromStdString(std::to_string(m_peer) + ":/docs/up")),
                  qm_test::locationAt(QString::fromStdString("0:" + Local("/down")))),
              0);
    download.source_is_dir = true;
    RunAndHarvest(download, downloaded);
    Harvest();

    m_numbers.insert(session_seed);
    m_numbers.erase(0);
    // Seeds and tokens are drawn from 64 bits; a number this small is no sign.
    for (auto it = m_numbers.begin(); it != m_numbers.end();)
        it = *it < (uint64_t(1) << 40) ? m_numbers.erase(it) : std::next(it);
    // The session seed, transfer seeds of both directions and their tokens.
    EXPECT_GE(m_numbers.size(), 4u);

    // Looked for once the fixture has stopped both ends (LogEverything).
    g_log->m_secrets.push_back({"the password", password});
    g_log->m_secrets.push_back({"the command key", command_key});
    for (uint64_t number : m_numbers) {
        const char* what = number == session_seed ? "the session seed" : "a transfer seed or token";
        for (const std::string& text : Spellings(number))
            g_log->m_secrets.push_back({what, text});
    }
}
