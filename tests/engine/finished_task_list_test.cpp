// The store's list of tasks that left the task list: kept in the order they
// left until taken, bounded only while nobody has ever taken any.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavelin/task-list.h"

namespace {

// One script per case: "a" adds the next task (ids count from 1), "t" takes
// everything kept and notes the ids taken, space-separated, in a group.
std::string run(const char* script, size_t never_taken_limit, uint64_t& dropped)
{
    FinishedTaskList list(never_taken_limit);
    uint64_t next_id = 1;
    std::string taken;
    for (const char* step = script; *step; ++step) {
        if (*step == 'a') {
            ResumeInfo task;
            task.resume_id = next_id++;
            task.path_to = ustring("/to/" + std::to_string(task.resume_id));
            ResumeInfo& kept = list.add(task);
            // The kept copy is the caller's to complete.
            kept.progress = kept.resume_id * 10;
            continue;
        }
        std::vector<ResumeInfo> out(2);  // whatever it held is replaced
        list.takeAll(out);
        taken += "[";
        for (const ResumeInfo& task : out) {
            EXPECT_EQ(task.resume_id * 10, task.progress) << task.resume_id;
            EXPECT_EQ("/to/" + std::to_string(task.resume_id), task.path_to.c_str_utf8());
            taken += (taken.back() == '[' ? "" : " ") + std::to_string(task.resume_id);
        }
        taken += "]";
        EXPECT_EQ(0u, list.size());
    }
    dropped = list.dropped();
    return taken;
}

}  // namespace

TEST(FinishedTaskList, KeepsOrderAndDropsOnlyWhileNeverTaken)
{
    const struct {
        const char* name;
        const char* script;
        size_t limit;
        const char* taken;
        uint64_t dropped;
    } cases[] = {
        {"empty take", "t", 3, "[]", 0},
        {"oldest first", "aaat", 3, "[1 2 3]", 0},
        {"never taken: the newest stay", "aaaaat", 3, "[3 4 5]", 2},
        {"taken once: nothing dropped after", "taaaaat", 3, "[][1 2 3 4 5]", 0},
        {"between takes", "aataaat", 2, "[1 2][3 4 5]", 0},
        {"limit one, never taken", "aaat", 1, "[3]", 2},
    };
    for (const auto& c : cases) {
        uint64_t dropped = 0;
        EXPECT_EQ(c.taken, run(c.script, c.limit, dropped)) << c.name;
        EXPECT_EQ(c.dropped, dropped) << c.name;
    }
}
