// Transfers the server refuses (a file deleted while its download waited, an
// upload into a read-only share) fail with their own reason, and the
// transfers queued behind them on the same connections arrive whole.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavelin/error-code.h"
#include "transfer_e2e_support.h"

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

}  // namespace
