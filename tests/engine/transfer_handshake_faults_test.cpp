// Data-connection handshakes that a link spoils while the link itself works:
// an answer held for long by a middlebox, connections reset right after the
// server answered, a request held half-way while the client gives up on it.
// The server has read (and spent) the transfer seeds of those connections;
// the client must carry on with seeds the server still holds, and every
// queued transfer must run on the connections that work.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/error-code.h"
#include "log.h"
#include "engine/log_capture_test_support.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "transfer_e2e_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace e2e {
// Shown in the test list instead of the bytes of the struct.
void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}
}  // namespace e2e

namespace {

const e2e::Mode kTls = {"tls", true, false};
const e2e::Mode kTlsLz4 = {"tls_lz4", true, true};

enum class Fault {
    HoldFirstAnswer,         // the server's answer on the first connection, held
    ResetFirstThreeOnAnswer, // the first three connections, reset as the server answers
    HoldFirstRequest,        // the first connection's request, held after its first bytes
};

struct Row {
    const char* name;
    e2e::Mode mode;
    bool upload;
    Fault fault;
    unsigned hold_ms;
    unsigned handshake_timeout_ms;  // 0: the engine's own (30 s)
    int files;
    uint64_t file_size;
    int deadline_ms;  // for every task to end
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const Row kRows[] = {
    // Held longer than the client waits for a handshake: nothing may wait
    // for it to be given up.
    {"download_answer_held_41_s", kTlsLz4, false, Fault::HoldFirstAnswer, 41000, 0, 300, 3000, 25000},
    {"upload_answer_held_41_s", kTlsLz4, true, Fault::HoldFirstAnswer, 41000, 0, 300, 3000, 25000},
    // Given up while held: its seed is one the server spent.
    {"download_answer_held_past_the_wait", kTlsLz4, false, Fault::HoldFirstAnswer, 6000, 1500, 300, 3000, 60000},
    {"download_first_three_reset_on_answer", kTlsLz4, false, Fault::ResetFirstThreeOnAnswer, 0, 0, 300, 3000,
     60000},
    {"upload_first_three_reset_on_answer", kTlsLz4, true, Fault::ResetFirstThreeOnAnswer, 0, 0, 300, 3000, 60000},
    // The rest of the request reaches the server after the client gave the
    // connection up and carries on; the transfers run meanwhile.
    {"download_request_held_past_the_wait", kTls, false, Fault::HoldFirstRequest, 5000, 1500, 400, 64 * 1024,
     90000},
    {"upload_request_held_past_the_wait", kTlsLz4, true, Fault::HoldFirstRequest, 5000, 1500, 400, 64 * 1024,
     90000},
};

LinkRelay::Options relayOptions(const Row& row)
{
    LinkRelay::Options options;
    switch (row.fault) {
    case Fault::HoldFirstAnswer:
        options.hold_link = 1;
        options.hold_direction = LinkRelay::kToClient;
        options.hold_ms = row.hold_ms;
        break;
    case Fault::ResetFirstThreeOnAnswer:
        options.reset_on_answer_links = 3;
        break;
    case Fault::HoldFirstRequest:
        options.hold_link = 1;
        options.hold_direction = LinkRelay::kToServer;
        options.hold_after = 6;
        options.hold_ms = row.hold_ms;
        // Slow enough that the transfers still run when the held bytes
        // arrive.
        options.bytes_per_s = 4 * 1024 * 1024;
        break;
    }
    return options;
}

class HandshakeFaults : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // QM_DEBUG_LEVELS=<levels file>: each connection's transfer seed
        // tag on both ends, and what became of the seeds.
        if (getenv("QM_DEBUG_LEVELS"))
            Logger::Initialize(Logger::STDERR_LOGGER, "", getenv("QM_DEBUG_LEVELS"), 1);
    }
};

TEST_P(HandshakeFaults, EveryQueuedTransferRunsOnTheConnectionsThatWork)
{
    const Row row = GetParam();
    e2e::RelayedLoopback relayed(row.mode, relayOptions(row), 3, row.handshake_timeout_ms);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
    // Not waited for: the first connections are the spoiled ones.

    const std::string source_root = row.upload ? loop.localPath("many") : loop.sharePath("many");
    ::mkdir(source_root.c_str(), 0755);
    std::vector<std::string> names;
    for (int i = 0; i < row.files; ++i) {
        names.push_back("many/f" + std::to_string(i));
        e2e::writeRandomFile(source_root + "/f" + std::to_string(i), row.file_size, 1000 + i);
    }
    const std::vector<uint64_t> ids = row.upload ? loop.upload(names) : loop.download(names);

    // Every task ends: done, or failed for good (one cut off with its peer
    // runs again by itself).
    auto ended = [&](uint64_t id) {
        ResumeInfo info;
        if (!loop.client().getResumeInfoFromResumeId(id, info))
            return true;
        return info.local_state == ResumeInfo::RI_ERROR &&
               (info.error != ProjectVardo::ERR_CONNECTION_LOST || info.given_up);
    };
    const bool all_ended = Loopback::waitUntil(
        [&] {
            for (uint64_t id : ids)
                if (!ended(id))
                    return false;
            return true;
        },
        row.deadline_ms);

    std::map<std::string, int> states;
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (!loop.client().getResumeInfoFromResumeId(id, info))
            continue;
        std::ostringstream state;
        state << "state " << info.local_state << " error " << info.error << (info.given_up ? " given up" : "");
        ++states[state.str()];
    }
    std::ostringstream left;
    for (const auto& entry : states)
        left << entry.second << " task(s) " << entry.first << "\n";
    std::vector<ResumeInfo> done;
    loop.waitDone(ids, done, 0);
    int done_whole = 0;
    for (const ResumeInfo& info : done)
        done_whole += info.local_state == ResumeInfo::RI_DONE ? 1 : 0;
    EXPECT_TRUE(all_ended) << "tasks still waiting or running " << row.deadline_ms << " ms after they were queued ("
                           << relayed.relay->connections() << " connections through the relay):\n"
                           << left.str();
    EXPECT_EQ(row.files, done_whole) << "of " << row.files << " tasks; the others:\n" << left.str();
    const std::string target_root = row.upload ? loop.sharePath("many") : loop.localPath("many");
    for (int i = 0; i < row.files && done_whole == row.files; ++i) {
        const std::string name = "/f" + std::to_string(i);
        ASSERT_EQ(e2e::sha256File(source_root + name), e2e::sha256File(target_root + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, HandshakeFaults, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A link that closes every connection in order 600 to 1,000 bytes in (inside
// the TLS handshake) for a while, then works. Those ends are the link's: no
// task spends a retry on them or ends as changed on the way, however long
// they last, and every task runs once the link is good.
class HandshakeClosedByTheLink : public testing::TestWithParam<e2e::Mode> {};

TEST_P(HandshakeClosedByTheLink, EveryTaskRunsOnceTheLinkIsGoodAndNoneGivesUp)
{
    LinkRelay::Options options;
    options.reset_min = 600;
    options.reset_max = 1000;
    options.threshold_closes_cleanly = true;
    e2e::RelayedLoopback relayed(GetParam(), options, 3);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
    ::mkdir(loop.sharePath("down").c_str(), 0755);
    ::mkdir(loop.localPath("up").c_str(), 0755);
    std::vector<std::string> downs, ups;
    uint64_t files_bytes = 0;
    for (int i = 0; i < 30; ++i) {
        downs.push_back("down/f" + std::to_string(i));
        e2e::writeRandomFile(loop.sharePath(downs.back()), 32 * 1024 + i, 2000 + i);
        files_bytes += 32 * 1024 + i;
    }
    for (int i = 0; i < 10; ++i) {
        ups.push_back("up/f" + std::to_string(i));
        e2e::writeRandomFile(loop.localPath(ups.back()), 32 * 1024 + i, 3000 + i);
        files_bytes += 32 * 1024 + i;
    }
    std::vector<uint64_t> ids = loop.download(downs);
    const std::vector<uint64_t> up_ids = loop.upload(ups);
    ids.insert(ids.end(), up_ids.begin(), up_ids.end());

    // Past the rounds after which waiting tasks are cut off, and past those
    // a retry budget lasts. QM_HANDSHAKE_CLOSES_S: how long the link closes
    // the handshakes (25 s by default; 60 as a user met it).
    const char* closes_text = std::getenv("QM_HANDSHAKE_CLOSES_S");
    const int closes_s = closes_text && std::atoi(closes_text) > 0 ? std::atoi(closes_text) : 25;
    const auto carried = [&] {
        return relayed.relay->forwarded(LinkRelay::kToServer) + relayed.relay->forwarded(LinkRelay::kToClient);
    };
    std::map<uint64_t, std::string> hurt;
    const auto closes_end = std::chrono::steady_clock::now() + std::chrono::seconds(closes_s);
    while (std::chrono::steady_clock::now() < closes_end) {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (!loop.client().getResumeInfoFromResumeId(id, info) || hurt.count(id))
                continue;
            if (info.given_up || info.error == ProjectVardo::ERR_HANDSHAKE_CHANGED)
                hurt[id] = std::string(info.path_from.c_str_utf8()) + " error " + std::to_string(info.error) +
                           (info.given_up ? " given up" : "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const uint64_t closed = relayed.relay->resets();
    const uint64_t carried_in_closes = carried();
    relayed.relay->setThresholds(false);
    const auto good = std::chrono::steady_clock::now();
    const auto all_left = [&] {
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (loop.client().getResumeInfoFromResumeId(id, info))
                return false;
        }
        return true;
    };
    Loopback::waitUntil([&] { return carried() > carried_in_closes + 256 * 1024 || all_left(); }, 60000);
    const double return_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - good).count();

    std::vector<ResumeInfo> done;
    const bool all_done = loop.waitDone(ids, done, 60000);
    std::ostringstream left;
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (loop.client().getResumeInfoFromResumeId(id, info))
            left << info.path_from.c_str_utf8() << " state " << info.local_state << " error " << info.error
                 << (info.given_up ? " given up" : "") << "\n";
    }
    EXPECT_GT(closed, 5u) << "the link closed too few connections to test anything";
    std::ostringstream hurt_text;
    for (const auto& entry : hurt)
        hurt_text << entry.second << "\n";
    EXPECT_TRUE(hurt.empty()) << hurt.size() << " task(s) given up or taken as changed on the way while the link "
                              << "closed their handshakes:\n" << hurt_text.str();
    EXPECT_TRUE(all_done) << "tasks left a minute after the link was good:\n" << left.str();
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : downs)
        EXPECT_EQ(e2e::sha256File(loop.sharePath(name)), e2e::sha256File(loop.localPath(name))) << name;
    for (const std::string& name : ups)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    int whole = 0;
    for (const ResumeInfo& info : done)
        whole += info.local_state == ResumeInfo::RI_DONE ? 1 : 0;
    std::cout << GetParam().name << ": handshakes closed for " << closes_s << " s (" << closed << " closes); "
              << hurt.size() << " task(s) given up or changed on the way; " << whole << "/" << ids.size()
              << " done; bytes again " << return_s << " s after the link was good; bytes on the link / the files' "
              << "bytes: " << double(carried()) / double(files_bytes) << " ("
              << double(carried() - carried_in_closes) / double(files_bytes) << " after the closes)\n";
}

INSTANTIATE_TEST_SUITE_P(Modes, HandshakeClosedByTheLink, testing::Values(kTls, kTlsLz4),
                         [](const testing::TestParamInfo<e2e::Mode>& info) { return std::string(info.param.name); });

// Where a handshake message names a layer ("compressed", "encrypted"): its
// key, and the integer after it (tag, length, bytes). False when it names none.
bool findFlag(const std::string& bytes, const char* key, size_t& begin, size_t& value, size_t& end)
{
    const size_t name = bytes.find(key);
    if (name == std::string::npos || name < 3 || bytes[name - 3] != '\x10')
        return false;
    begin = name - 3;
    size_t at = name + std::strlen(key);
    if (at < bytes.size() && bytes[at] == '\0')
        ++at;  // the key's closing zero byte, when the codec writes one
    if (at + 2 > bytes.size() || bytes[at] != '\x01')
        return false;
    value = at + 2;
    end = value + static_cast<unsigned char>(bytes[at + 1]);
    return end <= bytes.size();
}

// A middlebox clears the request's "compressed" and takes it out of the
// answer: the server agreed to no LZ4 and says nothing of it. The client
// sends not a byte after such an answer (neither its TLS hello nor an
// activation in LZ4), and its task fails saying the connection was changed
// on the way (21), never as a peer out of reach (17).
TEST(HandshakeEcho, TakenOutOnTheWayNothingGoesInLz4)
{
    for (const e2e::Mode& mode : {kTlsLz4}) {
        SCOPED_TRACE(mode.name);
        LinkRelay::Options options;
        options.rewrite_first = [](unsigned direction, std::string& bytes) {
            size_t begin = 0, value = 0, end = 0;
            if (!findFlag(bytes, "compressed", begin, value, end))
                return;
            if (direction == LinkRelay::kToServer)
                std::fill(bytes.begin() + static_cast<long>(value), bytes.begin() + static_cast<long>(end), '\0');
            else
                bytes.erase(begin, end - begin);
        };
        e2e::RelayedLoopback relayed(mode, options, 3);
        Loopback& loop = *relayed.loop;
        ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
        ::mkdir(loop.localPath("echo").c_str(), 0755);
        e2e::writeRandomFile(loop.localPath("echo/f"), 4096, 7);
        const std::vector<uint64_t> ids = loop.upload({"echo/f"});
        ASSERT_EQ(1u, ids.size());
        ResumeInfo info;
        const bool ended = Loopback::waitUntil(
            [&] {
                return loop.client().getResumeInfoFromResumeId(ids[0], info) &&
                       info.local_state == ResumeInfo::RI_ERROR;
            },
            60000);
        EXPECT_TRUE(ended) << "the upload still waits: state " << info.local_state << " error " << info.error;
        EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, info.error) << "the task's reason is " << info.error;
        // Each connection carried its request and nothing after the answer.
        const std::vector<LinkRelay::LinkStats> links = relayed.relay->links();
        EXPECT_FALSE(links.empty());
        for (const LinkRelay::LinkStats& link : links)
            EXPECT_LE(link.chunks[LinkRelay::kToServer], 1u) << "link " << link.id << ": "
                                                               << link.bytes[LinkRelay::kToServer]
                                                               << " bytes sent after a changed answer";
    }
}

// A middlebox turns the request's "compressed" into the text "false", which
// names no layer: the server refuses the request and says so. Both ends name
// the refusal in their logs; the client's task ends as changed on the way
// (21), not as a peer out of reach (17) after rounds of closes taken for
// seeds the server lost, and no new session is asked for it.
TEST(HandshakeRequestRefused, ALayerNamedByATextIsRefusedAndTheTaskSaysSo)
{
    qm_test::LogCapture log;
    LinkRelay::Options options;
    options.rewrite_first = [](unsigned direction, std::string& bytes) {
        size_t begin = 0, value = 0, end = 0;
        if (direction != LinkRelay::kToServer || !findFlag(bytes, "compressed", begin, value, end))
            return;
        // The integer's tag and width byte, then its bytes: a text instead.
        const size_t tag = value - 2;
        bytes.replace(tag, end - tag, std::string("\x10\x00\x05" "false", 8));
    };
    e2e::RelayedLoopback relayed({"plain", false, false}, options, 3);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
    // The application's renewer: a refusal taken for a lost session asks it.
    loop.renewSessions();
    ::mkdir(loop.localPath("refused").c_str(), 0755);
    e2e::writeRandomFile(loop.localPath("refused/f"), 4096, 9);
    const std::vector<uint64_t> ids = loop.upload({"refused/f"});
    ASSERT_EQ(1u, ids.size());
    ResumeInfo info;
    const bool ended = Loopback::waitUntil(
        [&] {
            return loop.client().getResumeInfoFromResumeId(ids[0], info) && info.local_state == ResumeInfo::RI_ERROR;
        },
        90000);
    EXPECT_TRUE(ended) << "the task still waits: state " << info.local_state << " error " << info.error;
    EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, info.error) << "the task's reason is " << info.error;
    EXPECT_EQ(0u, loop.seedsTheClientLost()) << "a refused request was taken for a seed the server lost";
    const Loopback::RenewalCounts renewal = loop.renewalCounts();
    EXPECT_EQ(0u, renewal.asks) << "a new session was asked for a refused request";
    EXPECT_EQ(0u, renewal.renewals) << "a new session was made for a refused request";
    const std::string text = log.text();
    EXPECT_FALSE(qm_test::linesWith(text, "names its layers with something other than a boolean").empty())
        << "the server did not name the refusal:\n" << text;
    EXPECT_FALSE(qm_test::linesWith(text, "the other end refused the handshake request").empty())
        << "the client did not name the refusal:\n" << text;
}

// A middlebox forges the echo of a layer: it turns the request's flag the
// other way and writes into the answer what the connecting end asked for,
// so that each end takes the other to agree. The end that reads the first
// bytes after the handshake finds them in a layer it did not agree to (an
// LZ4 frame, a TLS record, plain bytes where LZ4 or a TLS hello was due)
// and ends the connection as changed on the way, naming the layer; the
// client does not loop over new connections, and its task ends with the
// change as its reason (not as a peer out of reach).
struct ForgedEcho {
    const char* name;
    e2e::Mode mode;
    const char* key;
    bool upload;
};

void PrintTo(const ForgedEcho& row, std::ostream* os)
{
    *os << row.name;
}

class HandshakeEchoForged : public testing::TestWithParam<ForgedEcho> {};

TEST_P(HandshakeEchoForged, EndsTheTaskAsChangedOnTheWayWithoutALoop)
{
    const ForgedEcho& row = GetParam();
    const bool asked = std::strcmp(row.key, "compressed") == 0 ? row.mode.compressed : row.mode.encrypted;
    std::atomic<int> forged{0};
    LinkRelay::Options options;
    options.rewrite_first = [&row, asked, &forged](unsigned direction, std::string& bytes) {
        size_t begin = 0, value = 0, end = 0;
        if (!findFlag(bytes, row.key, begin, value, end) || end != value + 1)
            return;
        // The server reads the other way from what was asked; the client
        // reads its own request echoed.
        const bool to_server = direction == LinkRelay::kToServer;
        bytes[value] = static_cast<char>(to_server ? !asked : asked);
        ++forged;
    };
    e2e::RelayedLoopback relayed(row.mode, options, 3);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(relayed.relay && relayed.relay->port() != 0);
    ::mkdir((row.upload ? loop.localPath("echo") : loop.sharePath("echo")).c_str(), 0755);
    e2e::writeRandomFile(row.upload ? loop.localPath("echo/f") : loop.sharePath("echo/f"), 4096, 7);
    const std::vector<uint64_t> ids = row.upload ? loop.upload({"echo/f"}) : loop.download({"echo/f"});
    ASSERT_EQ(1u, ids.size());
    ResumeInfo info;
    const bool ended = Loopback::waitUntil(
        [&] {
            return loop.client().getResumeInfoFromResumeId(ids[0], info) && info.local_state == ResumeInfo::RI_ERROR;
        },
        90000);
    EXPECT_GT(forged.load(), 0) << "the relay forged no echo: the test shows nothing";
    EXPECT_TRUE(ended) << "the task still waits: state " << info.local_state << " error " << info.error;
    // Whichever end reads the change first, the round names it: never a
    // peer out of reach (17), however busy the machine.
    EXPECT_EQ(ProjectVardo::ERR_HANDSHAKE_CHANGED, info.error) << "the task's reason is " << info.error;
    // Each round of the pool is a connection of each use, and a round that
    // failed waits out the back-off before the next.
    EXPECT_LE(relayed.relay->connections(), 40u) << "the client connected over and over";
    // Once the task ended on it, nothing is left to send: the link is tried
    // no more (a round's back-off is at most 4 s), whichever end read the
    // change (a server with TLS drops the client's plain bytes unheard).
    if (ended) {
        const uint64_t at_the_end = relayed.relay->connections();
        std::this_thread::sleep_for(std::chrono::seconds(9));
        EXPECT_EQ(at_the_end, relayed.relay->connections()) << "connections opened with nothing to send";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, HandshakeEchoForged,
    testing::Values(ForgedEcho{"lz4_client_on_server_off_upload", kTlsLz4, "compressed", true},
                    ForgedEcho{"lz4_client_on_server_off_download", {"lz4", false, true}, "compressed", false},
                    ForgedEcho{"lz4_client_off_server_on_upload", {"plain", false, false}, "compressed", true},
                    ForgedEcho{"lz4_client_off_server_on_download", kTls, "compressed", false},
                    ForgedEcho{"tls_client_on_server_off_upload", kTls, "encrypted", true},
                    ForgedEcho{"tls_client_on_server_off_download", kTlsLz4, "encrypted", false},
                    ForgedEcho{"tls_client_off_server_on_upload", {"plain", false, false}, "encrypted", true},
                    ForgedEcho{"tls_client_off_server_on_download", {"lz4", false, true}, "encrypted", false}),
    [](const testing::TestParamInfo<ForgedEcho>& info) { return std::string(info.param.name); });

}  // namespace

