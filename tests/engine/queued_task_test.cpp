// A task kept in its queued form must read back as the record it was added
// with, field for field, and anything the queued form cannot hold must keep
// the whole record: a field lost on the way would change a transfer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/task-list.h"
#include "protocol/pobject.h"

namespace {

// Every field of the record, the map form's and the two kept beside it.
void expectSameTask(const ResumeInfo& expected, const ResumeInfo& actual, const std::string& name)
{
    // Both records go through the map form and are compared there, so any field that
    // addResumeInfoIntoPObject writes counts toward equality; the two flags are compared apart
    // below.
    PObject a, b;
    addResumeInfoIntoPObject(expected, a);
    addResumeInfoIntoPObject(actual, b);
    EXPECT_TRUE(a == b) << name;
    EXPECT_EQ(expected.given_up, actual.given_up) << name;
    EXPECT_EQ(expected.started_again, actual.started_again) << name;
}

// Only identity, command, paths, size and mtime are set, and every other field keeps its default,
// which is what the queued form must hold. The paths carry non-ASCII letters and a space, and
// total exceeds 32 bits (123456789012 > 4294967295), so narrowing or re-encoding would show.
ResumeInfo queued(Command command)
{
    ResumeInfo task;
    task.resume_id = 41;
    task.peer_id = 7;
    task.command = command;
    task.path_from = "/home/u/Фото/снимок 1.jpg";
    task.path_to = "/share/photos/снимок 1.jpg";
    task.total = 123456789012ull;
    task.mtime = 1700000000123456ull;
    return task;
}

TEST(QueuedTask, WhatTheQueuedFormHoldsReadsBackWhole)
{
    struct Row {
        const char* name;
        std::function<void(ResumeInfo&)> make;
    };
    // Each row changes a task built as queued(C_PUSH) before it becomes a node. "upload" leaves
    // that task as it is, and "download" replaces it with a C_PULL one. A 70000-character path is
    // longer than a 16-bit length can count.
    const std::vector<Row> rows = {
        {"upload", [](ResumeInfo&) {}},
        {"download", [](ResumeInfo& t) { t = queued(C_PULL); }},
        {"failed on the way in",
         [](ResumeInfo& t) {
             t.local_state = ResumeInfo::RI_ERROR;
             t.error = ProjectVardo::ERR_NO_SUCH_FILE;
         }},
        {"cut off while waiting", [](ResumeInfo& t) { t.error = ProjectVardo::ERR_CONNECTION_LOST; }},
        {"no paths", [](ResumeInfo& t) { t.path_from = t.path_to = ustring(); }},
        {"one empty path", [](ResumeInfo& t) { t.path_to = ustring(); }},
        {"a long path", [](ResumeInfo& t) { t.path_from = std::string(70000, 'x').c_str(); }},
    };
    for (const Row& row : rows) {
        // The node must start in the queued form, with whole() null. copy() and each accessor must
        // then read the task back from that form alone.
        ResumeInfo task = queued(C_PUSH);
        row.make(task);
        TaskNode node(task);
        EXPECT_EQ(nullptr, node.whole()) << row.name;
        expectSameTask(task, node.copy(), row.name);
        EXPECT_EQ(task.resume_id, node.resumeId()) << row.name;
        EXPECT_EQ(task.peer_id, node.peerId()) << row.name;
        EXPECT_EQ(task.command, node.command()) << row.name;
        EXPECT_EQ(task.total, node.total()) << row.name;
        EXPECT_EQ(task.local_state, node.localState()) << row.name;
        EXPECT_EQ(task.error, node.error()) << row.name;
        // Made whole on its first change, the record is the same again.
        expectSameTask(task, node.task(), row.name);
        ASSERT_NE(nullptr, node.whole()) << row.name;
        expectSameTask(task, node.take(), row.name);
    }
}

// Each row sets one field outside the queued form: a token, transfer times, progress, a running or
// finished state, remote state, a user action or fragments. The node must keep the whole record
// from the start and after settle().
TEST(QueuedTask, AnythingElseKeepsTheWholeRecord)
{
    struct Row {
        const char* name;
        std::function<void(ResumeInfo&)> make;
    };
    const std::vector<Row> rows = {
        {"token", [](ResumeInfo& t) { t.token = 99; }},
        {"udp", [](ResumeInfo& t) { t.is_udp = true; }},
        {"temporary file", [](ResumeInfo& t) { t.temp_path = "/tmp/a.part"; }},
        {"progress", [](ResumeInfo& t) { t.progress = 1; }},
        {"update time", [](ResumeInfo& t) { t.update_time = 1; }},
        {"last progress", [](ResumeInfo& t) { t.last_progress = 1; }},
        {"last update time", [](ResumeInfo& t) { t.last_update_time = 1; }},
        {"running", [](ResumeInfo& t) { t.local_state = ResumeInfo::RI_RUNNING; }},
        {"paused", [](ResumeInfo& t) { t.local_state = ResumeInfo::RI_PAUSED; }},
        {"done", [](ResumeInfo& t) { t.local_state = ResumeInfo::RI_DONE; }},
        {"failed", [](ResumeInfo& t) { t.local_state = ResumeInfo::RI_FAILED; }},
        {"paused by the other end", [](ResumeInfo& t) { t.remote_state = ResumeInfo::RI_PAUSED; }},
        {"asked to start", [](ResumeInfo& t) { t.user_action = ResumeInfo::UA_START; }},
        {"aborted", [](ResumeInfo& t) { t.user_action = ResumeInfo::UA_ABORT; }},
        {"start time", [](ResumeInfo& t) { t.start_time = 1; }},
        {"finish time", [](ResumeInfo& t) { t.finish_time = 1; }},
        {"elapsed", [](ResumeInfo& t) { t.elapsed_time = 1; }},
        {"fragments", [](ResumeInfo& t) { t.fragments.push_back({0, 10}); }},
        {"given up", [](ResumeInfo& t) { t.given_up = true; }},
        {"started again", [](ResumeInfo& t) { t.started_again = true; }},
    };
    for (const Row& row : rows) {
        ResumeInfo task = queued(C_PULL);
        row.make(task);
        TaskNode node(task);
        // settle() must not shrink a node whose record still has any such field set.
        EXPECT_NE(nullptr, node.whole()) << row.name;
        expectSameTask(task, node.copy(), row.name);
        // Still more than a queued task: it stays whole.
        node.settle();
        EXPECT_NE(nullptr, node.whole()) << row.name;
    }
}

TEST(QueuedTask, ATaskSentBackToItsQueueTakesTheQueuedFormAgain)
{
    // The node starts queued. After task() it is whole, and the edits below run through the
    // reference it returned.
    const ResumeInfo added = queued(C_PUSH);
    TaskNode node(added);
    ResumeInfo& task = node.task();
    // A running state, a token and progress are all outside the queued form, so settle() has to
    // leave the record whole.
    task.local_state = ResumeInfo::RI_RUNNING;
    task.token = 5;
    task.progress = 100;
    node.settle();
    ASSERT_NE(nullptr, node.whole());
    // A reset: no token, no bytes, cut off with its peer.
    task.local_state = ResumeInfo::RI_ERROR;
    task.error = ProjectVardo::ERR_CONNECTION_LOST;
    task.token = 0;
    task.progress = 0;
    // An error state with a lost connection is one the queued form holds, as the "cut off while
    // waiting" row shows, so settle() can shrink the node again.
    node.settle();
    EXPECT_EQ(nullptr, node.whole());
    // The expected record is the added one plus the new state and error. copy() must read back
    // exactly that from the shrunk form.
    ResumeInfo expected = added;
    expected.local_state = ResumeInfo::RI_ERROR;
    expected.error = ProjectVardo::ERR_CONNECTION_LOST;
    expectSameTask(expected, node.copy(), "reset");
}

}  // namespace
