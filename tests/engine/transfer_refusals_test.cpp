// Transfers the server refuses (a file deleted while its download waited, an
// upload into a read-only share) fail with their own reason, and the
// transfers queued behind them on the same connections arrive whole.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "transfer_e2e_support.h"
#include "engine/task_steps_test_support.h"

using e2e::Loopback;

namespace {

const e2e::Mode kPlain = {"plain", false, false};

std::string describe(Loopback& loop, const std::vector<uint64_t>& ids)
{
    std::string text;
    for (uint64_t id : ids) {
        ResumeInfo info;
        if (loop.client().getResumeInfoFromResumeId(id, info))
            text += std::string(info.path_from.c_str_utf8()) + ": state " + std::to_string(info.local_state) +
                    " error " + std::to_string(info.error) + "\n";
    }
    return text;
}

// Waits until every task of ids has failed, and returns their errors.
std::vector<int32_t> waitFailed(Loopback& loop, const std::vector<uint64_t>& ids)
{
    std::vector<int32_t> errors;
    for (uint64_t id : ids) {
        EXPECT_TRUE(loop.waitTask(
            id, [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; }, 60000))
            << "waiting for task " << id << " to fail:\n" << describe(loop, ids);
        ResumeInfo info;
        loop.client().getResumeInfoFromResumeId(id, info);
        errors.push_back(info.error);
    }
    return errors;
}

// More refusals than the window of tokens a data connection holds: each one
// refused must not leave its token unspent at the server, or the tokens of
// the tasks behind it are unknown there.
TEST(RefusedTransfers, DeletedFilesFailAsNoSuchFileAndTheOthersArrive)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("f" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.sharePath(names.back()), 20000 + i * 3001, 100 + i);
    }
    // The first four were listed, then deleted on the server before their
    // turn came: they go first, ahead of the rest.
    std::vector<std::string> deleted(names.begin(), names.begin() + 4);
    std::vector<std::string> kept(names.begin() + 4, names.end());
    for (const std::string& name : deleted)
        ASSERT_EQ(0, ::unlink(loop.sharePath(name).c_str()));
    const std::vector<uint64_t> refused = loop.download(deleted);
    const std::vector<uint64_t> arriving = loop.download(kept);

    EXPECT_EQ(std::vector<int32_t>(4, ProjectVardo::ERR_NO_SUCH_FILE), waitFailed(loop, refused));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(arriving, done, 60000)) << describe(loop, arriving);
    ASSERT_EQ(kept.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : kept)
        EXPECT_EQ(e2e::sha256File(loop.sharePath(name)), e2e::sha256File(loop.localPath(name))) << name;
    for (const std::string& name : deleted)
        EXPECT_FALSE(e2e::fileExists(loop.localPath(name))) << name;
}

TEST(RefusedTransfers, UploadsIntoAReadOnlyShareFailAndTheNextOnesArrive)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> forbidden;
    std::vector<std::string> allowed;
    for (int i = 0; i < 3; ++i) {
        forbidden.push_back("ro" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.localPath(forbidden.back()), 30000 + i, 200 + i);
    }
    for (int i = 0; i < 6; ++i) {
        allowed.push_back("rw" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.localPath(allowed.back()), 40000 + i * 777, 300 + i);
    }
    const std::vector<uint64_t> refused = loop.upload(forbidden, "ro");
    const std::vector<uint64_t> arriving = loop.upload(allowed);

    EXPECT_EQ(std::vector<int32_t>(3, ProjectVardo::ERR_NO_PERM), waitFailed(loop, refused));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(arriving, done, 60000)) << describe(loop, arriving);
    ASSERT_EQ(allowed.size(), done.size());
    for (const std::string& name : allowed)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    EXPECT_TRUE(e2e::listFolder(loop.root() + "/ro").empty());
}

// Uploads whose files went before their turn fail at this end, before a
// header: more of them than the window of tokens a data connection holds
// must not spend tokens the server never saw, or the uploads behind them
// on that connection are refused as "invalid token".
TEST(RefusedTransfers, UploadsOfRemovedFilesFailAndTheNextOnesArrive)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    std::vector<std::string> removed;
    std::vector<std::string> kept;
    for (int i = 0; i < 4; ++i) {
        removed.push_back("gone" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.localPath(removed.back()), 25000 + i, 400 + i);
    }
    for (int i = 0; i < 6; ++i) {
        kept.push_back("kept" + std::to_string(i) + ".bin");
        e2e::writeRandomFile(loop.localPath(kept.back()), 35000 + i * 999, 500 + i);
    }
    // Queued as the files were, and removed before the engine looks at the
    // queue: they come first.
    std::vector<uint64_t> failing;
    for (const std::string& name : removed) {
        ResumeInfo task;
        task.peer_id = loop.peerId();
        task.command = C_PUSH;
        task.path_from = loop.localPath(name);
        task.path_to = "/share/" + name;
        task.total = 25000 + failing.size();
        task.mtime = e2e::fileMtimeUs(loop.localPath(name));
        ASSERT_EQ(0, ::unlink(loop.localPath(name).c_str()));
        ::addTask(loop.client(), task);
        failing.push_back(task.resume_id);
    }
    const std::vector<uint64_t> arriving = loop.upload(kept);

    EXPECT_EQ(std::vector<int32_t>(4, ProjectVardo::ERR_NO_SUCH_FILE), waitFailed(loop, failing));
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(arriving, done, 60000)) << describe(loop, arriving);
    ASSERT_EQ(kept.size(), done.size());
    for (const ResumeInfo& info : done)
        EXPECT_EQ(ResumeInfo::RI_DONE, info.local_state) << info.path_from.c_str_utf8() << " error " << info.error;
    for (const std::string& name : kept)
        EXPECT_EQ(e2e::sha256File(loop.localPath(name)), e2e::sha256File(loop.sharePath(name))) << name;
    std::vector<std::string> at_server = e2e::listFolder(loop.root() + "/share");
    std::sort(at_server.begin(), at_server.end());
    EXPECT_EQ(kept, at_server) << "the share holds only the uploads that arrived";
}

}  // namespace
