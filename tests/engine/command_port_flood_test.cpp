// Another user of the machine can open as many connections to the engine's
// command port as it likes. Whatever it does there must cost the user's log
// a line a second per kind, not one per connection, and must neither lose
// one of the user's commands nor make one act twice.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/command_port_flood.h"
#include "kavelin/command-key.h"
#include "kavelin/transfer-service-impl.h"
#include "kavelin/transfer-service-ipc.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "log.h"
#include "protocol/stream-message.h"
#include "protocol/stream.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

// Counts how often the engine looked each task up in its store: it looks a
// task up once for every "update_task_status" it acts on. A look-up of the
// gate's id holds the engine's loop until the test opens the gate.
class LookupCounter {
public:
    static const uint64_t kGate = 999999;

    void noteLookup(uint64_t id)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_lookups[id];
        if (id == kGate) {
            m_in_gate = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::milliseconds(qm_test::kWaitMs), [this] { return m_open; });
        }
    }
    int lookups(uint64_t id)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_lookups.find(id);
        return it == m_lookups.end() ? 0 : it->second;
    }
    bool waitInGate()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(qm_test::kWaitMs), [this] { return m_in_gate; });
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uint64_t, int> m_lookups;
    bool m_in_gate = false;
    bool m_open = false;
};

// A client-side engine whose store's look-ups are counted.
struct CountedEngine {
    CountedEngine() : manager(new VardoCoreManagerImplLock(), EngineClock()), service(&manager)
    {
        manager.observe([this](const char* operation, uint64_t key) {
            if (std::string(operation) == "get_resume_info_from_resume_id")
                store.noteLookup(key);
        });
    }
    int port() const { return service.getControlPort(); }

    LookupCounter store;
    VardoCoreManager manager;
    TransferService service;
};

std::string keyedBytes(int port, PObject cmd)
{
    EXPECT_TRUE(CommandKey::stampFor(port, cmd));
    PStream stream;
    std::string bytes;
    EXPECT_EQ(PStream::ERR_OK, PStreamEncode(stream, cmd, bytes));
    return bytes;
}

}  // namespace

// 200 strangers' connections at once, reopened as soon as they end: closed
// at once, malformed, silent, trickling. The log, at the program's levels,
// takes at most a line a second for each kind of thing they do; each of the
// user's commands meanwhile acts exactly once.
TEST(CommandPortFlood, StrangersCostTheLogALineASecondAndEveryCommandActsOnce)
{
    qm_test::TempDir logs("qm-flood-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50));
    CountedEngine engine;
    ASSERT_EQ(0, engine.service.init(TRANSFER_SIDE_CLIENT, 3363));
    ASSERT_EQ(0, engine.service.startService());
    const uint64_t log_before = qm_test::folderBytes(logs.path());
    const auto started = std::chrono::steady_clock::now();

    qm_test::StrangerFlood::Mix mix;
    mix.closing = 50;
    mix.malformed = 50;
    mix.holding = 50;
    mix.trickling = 50;
    mix.rejected = 50;
    mix.trickle_ms = 20;
    // Well beyond what wrote megabytes a minute, and short of what would
    // keep other tests on this machine from connecting.
    mix.per_second = 3000;
    qm_test::StrangerFlood flood(engine.port(), mix);
    // The user's commands, each on a task id of its own, go on until the
    // strangers have ended many connections and every kind of theirs has
    // met its end (the silent ones after the idle limit).
    const uint64_t first_id = 1000;
    const int min_commands = 300;
    const uint64_t min_strangers = 3000;
    int failed = 0;
    int sent = 0;
    // A command every few milliseconds, as a busy user's clicks come: a
    // sender as fast as the engine would run the machine out of ports.
    for (const qm_test::Deadline deadline(qm_test::kWaitMs);
         sent < min_commands || ((flood.connections() < min_strangers ||
                                  std::chrono::steady_clock::now() - started <
                                      std::chrono::seconds(TransferServiceImpl::kCommandDeadlineSeconds + 1)) &&
                                 !deadline.expired());
         ++sent) {
        if (engine.service.updateTaskStatus(first_id + static_cast<uint64_t>(sent)) != 0)
            ++failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    flood.stop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(0, engine.service.stopService());
    Logger::Destroy();
    const uint64_t log_bytes = qm_test::folderBytes(logs.path()) - log_before;

    const std::string log = qm_test::readFile(logs.file("ui.log"));
    EXPECT_EQ(0, failed) << failed << " of the user's " << sent << " commands were lost:\n" << log.substr(0, 4000);
    int not_once = 0;
    for (int i = 0; i < sent; ++i)
        not_once += engine.store.lookups(first_id + static_cast<uint64_t>(i)) != 1;
    EXPECT_EQ(0, not_once) << not_once << " of " << sent << " commands did not act exactly once";
    EXPECT_GE(flood.connections(), min_strangers) << "the strangers were too few to tell";
    // Closed at once, malformed, refused by the decoder, silent, late,
    // crowded out, a receive failure: seven kinds of line, each a line a
    // second at most, each line well under 200 bytes.
    const double bound = 7 * 200 * (seconds + 2);
    EXPECT_LT(static_cast<double>(log_bytes), bound)
        << log_bytes << " bytes of log from " << flood.connections() << " strangers' connections in " << seconds
        << " s:\n"
        << log.substr(0, 4000);
    EXPECT_EQ(std::string::npos, log.find(std::string("\n") + qm_test::kForgedLine)) << "a stranger forged a line";
}

// Whole commands the decoder refuses, from a connection that never showed
// the engine's key: the log takes one line a second for them all, quotes
// none of their names and so begins no line a stranger wrote.
TEST(CommandPortFlood, CommandsTheDecoderRefusesCostALineASecondAndForgeNone)
{
    qm_test::TempDir logs("qm-flood-rejected-log");
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50));
    CountedEngine engine;
    ASSERT_EQ(0, engine.service.init(TRANSFER_SIDE_CLIENT, 3363));
    ASSERT_EQ(0, engine.service.startService());
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> rejected = qm_test::rejectedCommands();
    const int kRounds = 40;
    int not_ended = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string& bytes : rejected) {
            const int fd = qm_test::connectLoopback(engine.port());
            ASSERT_GE(fd, 0);
            EXPECT_TRUE(qm_test::sendAll(fd, bytes));
            not_ended += qm_test::engineEnding(fd, qm_test::kWaitMs) < 0;
            ::close(fd);
        }
    }
    // The user's command still acts.
    EXPECT_EQ(0, engine.service.updateTaskStatus(77));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(0, engine.service.stopService());
    Logger::Destroy();
    EXPECT_EQ(0, not_ended) << "the engine kept connections open after refusing their commands";
    EXPECT_EQ(1, engine.store.lookups(77));

    const std::string log = qm_test::readFile(logs.file("ui.log"));
    std::istringstream lines(log);
    int refusal_lines = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(line.size(), 300u) << line.substr(0, 300);
        EXPECT_EQ(std::string::npos, line.find("forged by a stranger")) << line;
        EXPECT_EQ(std::string::npos, line.find("nnnnnnnn")) << line.substr(0, 300);
        refusal_lines += line.find("decoding failed") != std::string::npos;
    }
    EXPECT_GE(refusal_lines, 1) << "the refusals were not told at all:\n" << log.substr(0, 4000);
    EXPECT_LE(refusal_lines, static_cast<int>(seconds) + 2) << log.substr(0, 4000);
    EXPECT_LT(static_cast<double>(log.size()), 400 * (seconds + 2)) << log.substr(0, 4000);
}

// Every slot is taken and the oldest connection's whole command is in its
// socket, not read yet, when a newcomer needs room: the command is served,
// not reset. The engine's loop is held (in the task store) while the
// newcomer connects and then the command arrives, so that the loop meets the
// newcomer first.
TEST(CommandPortFlood, WholeCommandOfTheOldestConnectionIsServedNotCrowdedOut)
{
    CountedEngine engine;
    ASSERT_EQ(0, engine.service.init(TRANSFER_SIDE_CLIENT, 3363));
    ASSERT_EQ(0, engine.service.startService());
    const int port = engine.port();

    std::vector<int> held;
    for (size_t i = 0; i + 1 < TransferServiceImpl::kMaxCommandConnections; ++i) {
        held.push_back(qm_test::connectLoopback(port));
        ASSERT_GE(held.back(), 0);
    }
    // Answered after the engine took every connection before it.
    PObject dump;
    ASSERT_EQ(0, engine.service.debugTransferService(dump));

    // The last slot: a command that holds the loop in the store.
    std::thread gate([port] { TransferService::updateTaskStatus(EngineClock(), port, LookupCounter::kGate); });
    ASSERT_TRUE(engine.store.waitInGate()) << "the engine did not reach the store";
    const int last = qm_test::connectLoopback(port);
    const int newcomer = qm_test::connectLoopback(port);
    ASSERT_GE(last, 0);
    ASSERT_GE(newcomer, 0);
    const uint64_t served_id = 4242;
    ASSERT_TRUE(qm_test::sendAll(held.front(), keyedBytes(port, TransferServiceIpc::updateTaskStatusCommand(served_id))));
    engine.store.openGate();
    gate.join();

    EXPECT_EQ(0, qm_test::engineEnding(held.front(), qm_test::kWaitMs))
        << "the oldest connection, whose whole command was in, was reset";
    EXPECT_EQ(1, engine.store.lookups(served_id)) << "its command did not act once";
    pollfd pfd{newcomer, POLLIN, 0};
    EXPECT_EQ(0, ::poll(&pfd, 1, 0)) << "the newcomer was closed";
    for (int fd : held)
        ::close(fd);
    ::close(last);
    ::close(newcomer);
    EXPECT_EQ(0, engine.service.stopService());
}
