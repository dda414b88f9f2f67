#include "kavelin/log-throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/engine_clock_test_support.h"
#include "kavelin/control-port-log.h"
#include "log.h"
#include "support/temp_dir.h"

namespace {

// A flood is logged once a second with its count; the first event at once,
// and what was held back when the second is over, even if nothing follows.
TEST(LogThrottle, OneLineASecondCarriesTheCount)
{
    const EngineClock::time_point t0 = EngineClock().now();
    const auto at = [t0](int ms) { return t0 + std::chrono::milliseconds(ms); };
    LogThrottle throttle;
    EXPECT_EQ(0u, throttle.due(at(0))) << "nothing happened yet";
    EXPECT_EQ(1u, throttle.count(at(0))) << "the first event is logged at once";
    uint64_t logged = 0;
    for (int ms = 1; ms < 1000; ++ms)
        logged += throttle.count(at(ms));
    EXPECT_EQ(0u, logged) << "events within the second are held back";
    EXPECT_EQ(0u, throttle.due(at(999)));
    EXPECT_EQ(999u, throttle.due(at(1000))) << "the held-back events, counted";
    EXPECT_EQ(0u, throttle.due(at(5000))) << "nothing new";
    EXPECT_EQ(1u, throttle.count(at(5000))) << "a second after the last line: logged at once";
    EXPECT_EQ(0u, throttle.count(at(5500)));
    EXPECT_EQ(2u, throttle.count(at(6000)));
}

// The command port's log over a flood: its lines' counts add up to every
// event, the last ones included, which are written on the tick after their
// second is over though no event follows them.
TEST(ControlPortLog, EveryEventOfAFloodIsCountedInItsLines)
{
    qm_test::TempDir dir("qm-port-log");
    std::ofstream(dir.file("levels")) << "transfer_service_impl_debug=" << Logger::L_WARNING << "\n";
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, dir.file("ui.log"), dir.file("levels"), 50));
    std::chrono::milliseconds now(5000);
    ControlPortLog log(clockReading<std::chrono::milliseconds>(now));
    const int events = 2500;
    for (int i = 0; i < events; ++i) {
        log.note(ControlPortEvent::Refused);
        now += std::chrono::milliseconds(1);
        if (i % 100 == 0)
            log.writeDue();  // the engine's ticks, a few a second
    }
    // The flood is over; the engine ticks on.
    for (int tick = 0; tick < 3; ++tick) {
        now += std::chrono::milliseconds(700);
        log.writeDue();
    }
    Logger::Destroy();
    const std::string text = qm_test::readFile(dir.file("ui.log"));
    const std::regex line("refused ([0-9]+) command\\(s\\) without the engine's key");
    uint64_t counted = 0;
    int lines = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        counted += std::stoull((*it)[1].str());
        ++lines;
    }
    EXPECT_EQ(static_cast<uint64_t>(events), counted) << text;
    EXPECT_LE(lines, 5) << "more than a line a second";
}

// Every kind's line with its count and detail where its words put them:
// one event of each, first of its second, is written at once.
TEST(ControlPortLog, EachKindWritesItsOwnLine)
{
    struct Row {
        ControlPortEvent event;
        const char* line;
    };
    const std::vector<Row> rows = {
        {ControlPortEvent::Silent,
         "[ERROR] transfer-service-impl-control(*): 1 control channel(s) silent for 7 s, closed."},
        {ControlPortEvent::Late, "1 control channel(s) not done in 7 s, closed."},
        {ControlPortEvent::ReadFailed, "Cannot recv from control channel (1 time(s)): error 7"},
        {ControlPortEvent::ClosedEarly,
         "Cannot recv from control channel (1 time(s)): closed before a whole command (the last after 7 bytes)"},
        {ControlPortEvent::TooLarge, "1 command(s) larger than 7 bytes refused."},
        {ControlPortEvent::FileValue, "1 command(s) with a file value refused."},
        {ControlPortEvent::Malformed, "1 malformed command(s) refused (the last at byte 7)."},
        {ControlPortEvent::Undecodable, "Cannot recv from control channel (1 time(s)): decoding failed 7"},
        {ControlPortEvent::AnswerFailed, "Cannot send response (1 time(s)): error 7"},
        {ControlPortEvent::Refused,
         "[WARNING] transfer-service-impl-control(*): refused 1 command(s) without the engine's key"},
        {ControlPortEvent::CrowdedOut, "7 command connections open, closing the oldest not read yet (1 closed so)."},
        {ControlPortEvent::AcceptFailed, "Cannot accept control channel (1 time(s)): error 7"},
    };
    qm_test::TempDir dir("qm-port-log-kinds");
    std::ofstream(dir.file("levels")) << "transfer_service_impl_debug=" << Logger::L_WARNING << "\n";
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, dir.file("ui.log"), dir.file("levels"), 50));
    std::chrono::milliseconds now(5000);
    ControlPortLog log(clockReading<std::chrono::milliseconds>(now));
    for (const Row& row : rows)
        log.note(row.event, 7);
    log.note(ControlPortEvent::Served, 7);
    Logger::Destroy();
    std::string text = qm_test::readFile(dir.file("ui.log"));
    // The source line is no part of what a line says.
    text = std::regex_replace(text, std::regex("control\\([0-9]+\\)"), "control(*)");
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(rows.size(), lines) << "one line a kind, none for a served command:\n" << text;
    for (const Row& row : rows)
        EXPECT_NE(std::string::npos, text.find(row.line)) << row.line << "\n" << text;
}

}  // namespace
