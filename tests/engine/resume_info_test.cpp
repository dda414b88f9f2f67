/*
 * Checks how a transfer task (ResumeInfo), a task filter (ResumeFilter) and a token record
 * (TokenInfo) are written into a PObject form and read back, and how error codes from streams and
 * local file calls map to the engine's codes. Round-trip tests build a task with fullTask, write
 * it with addResumeInfoIntoPObject, read it with getResumeInfoFromPObject and compare with
 * expectSameTask. The speed tests feed a sequence of progress records through
 * noteResumeInfoProgress and then read getResumeInfoEstimatedSpeed at later times. Those calls
 * depend on their order: each record names the progress and time of the one before it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/token-info.h"
#include "protocol/pobject.h"

namespace {

// Compares the listed fields one at a time, and paths as UTF-8 text. A field left out of this list
// goes unchecked by every round-trip test below.
void expectSameTask(const ResumeInfo& a, const ResumeInfo& b)
{
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.resume_id, b.resume_id);
    EXPECT_EQ(a.peer_id, b.peer_id);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.is_udp, b.is_udp);
    EXPECT_STREQ(a.path_from.c_str_utf8(), b.path_from.c_str_utf8());
    EXPECT_STREQ(a.path_to.c_str_utf8(), b.path_to.c_str_utf8());
    EXPECT_STREQ(a.temp_path.c_str_utf8(), b.temp_path.c_str_utf8());
    EXPECT_EQ(a.mtime, b.mtime);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.update_time, b.update_time);
    EXPECT_EQ(a.last_progress, b.last_progress);
    EXPECT_EQ(a.last_update_time, b.last_update_time);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.local_state, b.local_state);
    EXPECT_EQ(a.remote_state, b.remote_state);
    EXPECT_EQ(a.user_action, b.user_action);
    EXPECT_EQ(a.start_time, b.start_time);
    EXPECT_EQ(a.finish_time, b.finish_time);
    EXPECT_EQ(a.elapsed_time, b.elapsed_time);
    EXPECT_EQ(a.fragments, b.fragments);
    EXPECT_EQ(a.given_up, b.given_up);
}

// Sets each compared field except given_up away from its default. Token, total and progress exceed
// 32 bits, so a field cut to 32 bits would show. The source path carries a non-ASCII letter, a
// quote and a backslash. The fragments are out of order, so a reader that sorted them would fail
// the vector comparison.
ResumeInfo fullTask()
{
    ResumeInfo task;
    task.token = 0xFEDCBA9876543210ull;
    task.resume_id = 42;
    task.peer_id = 7;
    task.command = C_PULL;
    task.is_udp = true;
    task.path_from = ustring("/share/é dir/\"quoted\"\\name.bin");
    task.path_to = ustring("/home/user/Downloads/name.bin");
    task.temp_path = ustring("/home/user/Downloads/name.bin-abcdefgh.vexofm");
    task.mtime = 1700000000123456ull;
    task.total = 5000000000ull;
    task.progress = 4000000000ull;
    task.update_time = 1700000000999ull;
    task.last_progress = 3000000000ull;
    task.last_update_time = 1700000000000ull;
    task.error = ProjectVardo::ERR_SSL_CHANGED;
    task.local_state = ResumeInfo::RI_RUNNING;
    task.remote_state = ResumeInfo::RI_PAUSED;
    task.user_action = ResumeInfo::UA_PAUSE;
    task.start_time = 1699999999000ull;
    task.finish_time = 1700000001000ull;
    task.elapsed_time = 1999;
    task.fragments = {{500, 900}, {0, 100}, {1000, 5000000000ull}};
    return task;
}

} // namespace

TEST(ResumeInfoForm, RecordsRoundTrip)
{
    ResumeInfo negative_error;
    negative_error.command = C_PUSH;
    negative_error.error = -1;  // sign-extended on the wire, low bits back
    negative_error.local_state = ResumeInfo::RI_FAILED;

    // Each case is written, read back into a default task and compared, so a key that is not
    // written surfaces as a default value that differs from the case's value.
    const struct {
        const char* name;
        ResumeInfo task;
    } cases[] = {
        {"every field set", fullTask()},
        {"defaults", [] { ResumeInfo t; t.command = C_PUSH; return t; }()},
        {"negative error", negative_error},
        {"given up",
         [] {
             ResumeInfo t = fullTask();
             t.local_state = ResumeInfo::RI_ERROR;
             t.given_up = true;
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PObject form;
        addResumeInfoIntoPObject(c.task, form);
        ResumeInfo back;
        getResumeInfoFromPObject(form, back);
        expectSameTask(c.task, back);
    }

    // Checks the form itself as well as the round trip: an error of -1 is stored as an unsigned
    // 64-bit value of all ones, 2^64 - 1, and the fragments form an array.
    PObject form;
    addResumeInfoIntoPObject(negative_error, form);
    EXPECT_EQ(form["error"].asUInt64(), 18446744073709551615ull);
    EXPECT_TRUE(form["fragments"].isArray());
}

TEST(ResumeInfoForm, WritingReplacesTheObjectWhole)
{
    PObject form;
    form["stale"] = "left over";
    addResumeInfoIntoPObject(fullTask(), form);
    EXPECT_FALSE(form.hasMember("stale"));
    // With given_up false, the written form holds one key for each of the other 22 compared
    // fields, and nothing left over from before.
    EXPECT_EQ(form.asMap().size(), 22u);
}

// Only a given-up task's form carries "given_up": every other form is the
// one its readers have always seen, and a form without the key (written
// before there was one) reads as not given up.
TEST(ResumeInfoForm, OnlyAGiveUpAddsItsKey)
{
    ResumeInfo given_up = fullTask();
    given_up.given_up = true;
    PObject form;
    addResumeInfoIntoPObject(given_up, form);
    // 23 keys: the 22 of any task, plus given_up, stored as the integer 1.
    EXPECT_EQ(form.asMap().size(), 23u);
    EXPECT_EQ(form["given_up"].asInteger(), 1);

    // Removing the key gives the form of a task written before the key existed.
    form.asMap().erase("given_up");
    ResumeInfo back;
    getResumeInfoFromPObject(form, back);
    EXPECT_FALSE(back.given_up);
}

TEST(ResumeInfoForm, ReadingToleratesMissingAndMistypedKeys)
{
    ResumeInfo task = fullTask();
    // The task starts with fullTask's values, and reading an empty form leaves every compared
    // field at its default. A read therefore replaces the task and does not merge into it.
    getResumeInfoFromPObject(PObject(), task);
    expectSameTask(task, ResumeInfo());

    PObject form;
    form["fragments"]["begin"] = 1u;  // a map where an array belongs
    form["is_udp"] = "0";             // a non-empty string reads as true
    form["total"] = "123";            // a string where an integer belongs
    form["path_to"] = 77u;            // an integer gives its decimal text
    getResumeInfoFromPObject(form, task);
    EXPECT_TRUE(task.fragments.empty());
    EXPECT_TRUE(task.is_udp);
    // The string "123" is not parsed as a number; total reads as 0.
    EXPECT_EQ(task.total, 0u);
    EXPECT_STREQ(task.path_to.c_str_utf8(), "77");

    PObject no_end;
    // A single fragment with a begin of 5 and no end reads back as {5, 0}, and is kept rather than
    // dropped.
    no_end["fragments"].asArray().resize(1);
    no_end["fragments"].asArray()[0]["begin"] = 5u;
    no_end["is_udp"] = 0u;
    getResumeInfoFromPObject(no_end, task);
    ASSERT_EQ(task.fragments.size(), 1u);
    EXPECT_EQ(task.fragments[0], (FileFragment{5, 0}));
    EXPECT_FALSE(task.is_udp);
}

TEST(ResumeFilterForm, PeerListPresenceCarriesTheFlag)
{
    const struct {
        const char* name;
        ResumeFilter filter;
        bool has_peer_key;
    } cases[] = {
        {"default", ResumeFilter(), false},
        {"unchecked peers are not written", ResumeFilter{3, 10, false, {1, 2}}, false},
        {"checked without peers", ResumeFilter{0, -1, true, {}}, true},
        {"checked peers", ResumeFilter{-2, 7, true, {9, 4, 9}}, true},
    };
    // Seeding back.peer_ids with 99 shows that reading replaces the list. When the peer key is
    // absent, the list comes back empty rather than keeping the old value. The {9, 4, 9} case
    // shows that duplicates and their order survive the round trip.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PObject form;
        addResumeFilterIntoPObject(c.filter, form);
        EXPECT_EQ(form.hasMember("peer_ids"), c.has_peer_key);
        ResumeFilter back;
        back.peer_ids = {99};
        getResumeFilterFromPObject(form, back);
        EXPECT_EQ(back.offset, c.filter.offset);
        EXPECT_EQ(back.limit, c.filter.limit);
        EXPECT_EQ(back.check_peer_id, c.filter.check_peer_id);
        EXPECT_EQ(back.peer_ids, c.filter.check_peer_id ? c.filter.peer_ids : std::vector<uint64_t>());
    }

    ResumeFilter read;
    getResumeFilterFromPObject(PObject(), read);
    EXPECT_EQ(read.limit, 0);  // no "limit" key is limit 0, not "no limit"
}

TEST(TokenInfoForm, RoundTripKeepsOtherKeys)
{
    // Unlike the ResumeInfo writer, this one adds its keys beside the existing ones. back starts
    // with the opposite of each value, so every field is seen to be read.
    PObject form;
    form["other"] = "kept";
    TokenInfo info{11, 0xFFFFFFFFFFFFFFFFull, true, false};
    addTokenInfoIntoPObject(info, form);
    EXPECT_EQ(form["other"].asString(), "kept");
    TokenInfo back{1, 1, false, true};
    getTokenInfoFromPObject(form, back);
    EXPECT_EQ(back.peer_id, 11u);
    EXPECT_EQ(back.transfer_seed, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(back.is_collision);
    EXPECT_FALSE(back.is_aborted);
}

// Progress told about once a second, unevenly, as the engine tells it at a
// 200 KB/s limit: the speed stays near the rate, never 0 or double.
TEST(ResumeInfoSpeed, StaysNearTheRateOverUnevenRecords)
{
    // Progress follows an exact rate of 204800 bytes per second, counted from the start time,
    // while the gaps between records vary from 500 to 1500 ms. The bounds below are 80% and 120%
    // of that rate: 163840 and 245760.
    const uint64_t rate = 200 * 1024;
    const uint64_t gaps_ms[] = {1000, 600, 1400, 950, 1050, 500, 1500, 1000, 700, 1300, 1000, 1000};
    ResumeInfo task;
    task.total = 1ull << 40;
    uint64_t now = 1000000;
    uint64_t told_at = now;
    int checked = 0;
    for (uint64_t gap : gaps_ms) {
        const uint64_t before = task.progress;
        now += gap;
        task.progress = (now - 1000000) * rate / 1000;
        noteResumeInfoProgress(task, before, told_at, now);
        told_at = now;
        // Read as the window polls: right after the record and just before the next.
        for (uint64_t later : {uint64_t(10), uint64_t(990)}) {
            const uint64_t speed = getResumeInfoEstimatedSpeed(task, now + later);
            EXPECT_GE(speed, rate * 8 / 10) << "at " << now + later;
            EXPECT_LE(speed, rate * 12 / 10) << "at " << now + later;
            ++checked;
        }
    }
    // 12 gaps, each read twice.
    EXPECT_EQ(checked, 24);
    // Nothing moved for a while: 0, and a record without growth keeps it so.
    EXPECT_GT(getResumeInfoEstimatedSpeed(task, now + kResumeInfoSpeedHoldMs), 0u);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, now + kResumeInfoSpeedHoldMs + 1), 0u);
    // A record whose previous progress equals the current one reports no growth, so the speed
    // stays 0 afterwards.
    noteResumeInfoProgress(task, task.progress, now, now + 10000);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, now + 10001), 0u);
    // Moving again after the stall: measured from the record before, not from the stall's start.
    const uint64_t before = task.progress;
    task.progress += rate;
    // Growth of rate bytes over the 1000 ms between the two records gives exactly rate, 204800,
    // with no part of the stall counted.
    noteResumeInfoProgress(task, before, now + 10000, now + 11000);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, now + 11100), rate);
    // Begun again from byte 0: nothing to measure over.
    task.progress = 0;
    // When progress falls below the previous record, there is no interval to measure over, so the
    // speed is 0.
    noteResumeInfoProgress(task, before + rate, now + 11000, now + 12000);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, now + 12100), 0u);
    // A clock set back, or growth stamped in the future: 0.
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, now), 0u);
    // A task whose progress was never recorded has no time base, so its speed reads 0.
    ResumeInfo never;
    never.progress = 10;
    EXPECT_EQ(getResumeInfoEstimatedSpeed(never, now), 0u);
}

// Once progress reaches total, the last speed, 1500, falls in a straight line: 750 at 500 ms after
// the record and 0 at a full second.
TEST(ResumeInfoSpeed, WholeFileFadesOverASecond)
{
    ResumeInfo task;
    task.total = 3000;
    noteResumeInfoProgress(task, 0, 0, 1000);  // the first record: no time before it
    task.progress = 1000;
    noteResumeInfoProgress(task, 0, 1000, 2000);
    task.progress = 3000;
    noteResumeInfoProgress(task, 1000, 2000, 3000);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, 3000), 1500u);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, 3500), 750u);
    EXPECT_EQ(getResumeInfoEstimatedSpeed(task, 4000), 0u);
}

// With check_peer_id set, a task passes only if its peer is in the list, and an empty list passes
// nothing. A task marked UA_ABORT fails every filter, even one that names its peer.
TEST(ResumeInfoFilter, PeerListAndAbort)
{
    ResumeInfo task;
    task.peer_id = 3;
    EXPECT_TRUE(isResumeInfoPassFilter(task, ResumeFilter()));
    EXPECT_TRUE(isResumeInfoPassFilter(task, ResumeFilter{0, -1, true, {1, 3}}));
    EXPECT_FALSE(isResumeInfoPassFilter(task, ResumeFilter{0, -1, true, {1}}));
    EXPECT_FALSE(isResumeInfoPassFilter(task, ResumeFilter{0, -1, true, {}}));
    task.user_action = ResumeInfo::UA_ABORT;
    EXPECT_FALSE(isResumeInfoPassFilter(task, ResumeFilter()));
    EXPECT_FALSE(isResumeInfoPassFilter(task, ResumeFilter{0, -1, true, {3}}));
}

TEST(EngineErrorCode, MapsEveryStreamCode)
{
    using namespace ProjectVardo;
    // Only 0, -2, -4, -6, -7 and -8 have codes of their own. Each other value, including positive
    // values and the two int32 extremes, becomes ERR_SYS.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, ERR_OK},  {-1, ERR_SYS}, {-2, ERR_IO},   {-3, ERR_SYS},        {-4, ERR_LOCAL_DISKFULL},
        {-5, ERR_SYS}, {-6, ERR_LOCAL_FBIG}, {-7, ERR_DROP_LARGE}, {-8, ERR_SOURCE_CHANGED}, {-9, ERR_SYS}, {1, ERR_SYS},
        {INT32_MIN, ERR_SYS}, {INT32_MAX, ERR_SYS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertFromSocketStreamError(c.first), c.second) << "stream code " << c.first;
}

// A local file failure names its cause where the engine has a code for it;
// a refused name keeps the system error, and any other errno keeps the
// caller's own code.
TEST(EngineErrorCode, MapsLocalFileErrors)
{
    using namespace ProjectVardo;
    struct Row {
        int error;
        int32_t otherwise;
        int32_t expected;
    };
    // Permission, space and size errnos name their cause whatever code the caller passes. Name
    // errors (ENAMETOOLONG, EILSEQ, EINVAL) give ERR_SYS even when the caller passes
    // ERR_TEMP_LOST. Other errnos, such as ENOENT, EIO and 0, return the caller's code.
    const Row rows[] = {
        {EACCES, ERR_SYS, ERR_NO_PERM},        {EPERM, ERR_SYS, ERR_NO_PERM},
        {EROFS, ERR_TEMP_LOST, ERR_NO_PERM},   {ENOSPC, ERR_SYS, ERR_LOCAL_DISKFULL},
        {EDQUOT, ERR_TEMP_LOST, ERR_LOCAL_DISKFULL}, {EFBIG, ERR_SYS, ERR_LOCAL_FBIG},
        {ENAMETOOLONG, ERR_TEMP_LOST, ERR_SYS}, {EILSEQ, ERR_TEMP_LOST, ERR_SYS},
        {EINVAL, ERR_TEMP_LOST, ERR_SYS},      {EIO, ERR_SYS, ERR_SYS},
        {ENOENT, ERR_TEMP_LOST, ERR_TEMP_LOST}, {EIO, ERR_IO, ERR_IO},
        {0, ERR_SYS, ERR_SYS},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, convertFromLocalError(row.error, row.otherwise))
            << "errno " << row.error << " otherwise " << row.otherwise;
    // Called with the errno alone, EMFILE, which has no code of its own, gives ERR_SYS.
    EXPECT_EQ(ERR_SYS, convertFromLocalError(EMFILE));
}
