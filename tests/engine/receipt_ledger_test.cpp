// The record of a receiving side's temporary files, and the sweep that a
// later run (or this one at its stop) makes of what the record names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/task_steps_test_support.h"
#include "kavelin/receipt-ledger.h"
#include "kavelin/transfer-types.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "stream_temp_file.h"
#include "transfer_e2e_support.h"

namespace {

// A run of the receiving side over root: its record in state.
struct ReceiverRun {
    ReceiverRun(const std::string& state, const std::string& root)
    {
        std::string error;
        ledger = ReceiptLedger::open(state, {root}, error);
        EXPECT_TRUE(ledger) << error;
    }
    std::unique_ptr<ReceiptLedger> ledger;
};

// A temporary file of destination, made as a receipt makes one.
std::string makeTemporary(const std::string& destination)
{
    ustring path;
    const int fd = openNewTemporaryFile(ustring(destination), path);
    EXPECT_GE(fd, 0) << destination;
    if (fd >= 0) {
        EXPECT_EQ(5, ::write(fd, "bytes", 5));
        ::close(fd);
    }
    return path.c_str_utf8();
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    char block[256];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = 0;
    while (fd >= 0 && (n = ::read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<size_t>(n));
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

bool isLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What a later run removes of what a run recorded, and what it keeps.
TEST(ReceiptLedger, ALaterRunRemovesOnlyTheTemporariesARunMadeAndLeft)
{
    e2e::TempDir dir;
    const std::string root = dir.path() + "/share";
    const std::string state = dir.path() + "/state";
    const std::string elsewhere = dir.path() + "/elsewhere";
    ASSERT_EQ(0, ::mkdir(root.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((root + "/sub").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
    const bool root_user = ::geteuid() == 0;

    std::string left, held, linked, strangers, replaced, in_moved_folder, outside;
    {
        ReceiverRun first(state, root);
        first.ledger->startRecording();
        left = makeTemporary(root + "/left.bin");
        held = makeTemporary(root + "/held.bin");
        linked = makeTemporary(root + "/linked.bin");
        strangers = makeTemporary(root + "/strangers.bin");
        replaced = makeTemporary(root + "/replaced.bin");
        in_moved_folder = makeTemporary(root + "/sub/deep.bin");
        // Not under the run's folders (the client's, in the same process).
        outside = makeTemporary(elsewhere + "/mine.bin");
        // The run ends without a sweep, as one that died does.
    }
    // After that run, the files change hands.
    const std::string user_file = elsewhere + "/precious";
    e2e::writeFile(user_file, "the user's");
    ASSERT_EQ(0, ::unlink(linked.c_str()));
    ASSERT_EQ(0, ::symlink(user_file.c_str(), linked.c_str()));
    if (root_user) {
        ASSERT_EQ(0, ::chown(strangers.c_str(), 65534, 65534));
    }
    ASSERT_EQ(0, ::unlink(replaced.c_str()));
    e2e::writeFile(replaced, "the user's own file, under that name since");
    // A user's file of the temporaries' shape that no run made.
    const std::string lookalike = root + "/backup.bin-abcdefgh.vexofm";
    e2e::writeFile(lookalike, "the user's");
    // The folder of a recorded file moved away and reached through a link.
    ASSERT_EQ(0, ::rename((root + "/sub").c_str(), (elsewhere + "/sub").c_str()));
    ASSERT_EQ(0, ::symlink((elsewhere + "/sub").c_str(), (root + "/sub").c_str()));
    const std::string moved = elsewhere + "/sub/" + in_moved_folder.substr(in_moved_folder.find_last_of('/') + 1);

    VardoCoreManager store(new VardoCoreManagerImplLock, EngineClock());
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PULL;
    task.path_to = root + "/held.bin";
    task.temp_path = held;
    task.total = 100;
    ASSERT_NE(0u, ::addTask(store, task));

    ReceiverRun next(state, root);
    const ReceiptLedger::Swept swept = next.ledger->sweep(&store);

    struct Row {
        const char* what;
        std::string path;
        bool stays;
    };
    const Row rows[] = {
        {"a temporary no task finished", left, false},
        {"a temporary a task receives into", held, true},
        {"a link at a recorded name", linked, true},
        {"another user's file at a recorded name", strangers, root_user},
        {"a user's file at a recorded name", replaced, true},
        {"a user's file of the same shape", lookalike, true},
        {"a recorded file reached only through a link", moved, true},
        {"a temporary outside the run's folders", outside, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.stays, isLink(row.path) || e2e::fileExists(row.path)) << row.what;
    EXPECT_TRUE(isLink(linked));
    EXPECT_EQ("the user's", readFile(user_file)) << "a file was reached through a link";
    EXPECT_EQ(root_user ? 1u : 2u, swept.removed);
    EXPECT_EQ(1u, swept.held);
    // The record names only what it kept for its task.
    EXPECT_EQ(1u, next.ledger->entries());

    // What a run over other folders left is that one's to sweep.
    next.ledger.reset();
    std::string other_run;
    {
        ReceiverRun other(state, elsewhere);
        other.ledger->startRecording();
        other_run = makeTemporary(elsewhere + "/other.bin");
    }
    {
        ReceiverRun over_root(state, root);
        EXPECT_EQ(0u, over_root.ledger->sweep(&store).removed);
    }
    EXPECT_TRUE(e2e::fileExists(other_run));
    ReceiverRun over_elsewhere(state, elsewhere);
    EXPECT_EQ(1u, over_elsewhere.ledger->sweep(&store).removed);
    EXPECT_FALSE(e2e::fileExists(other_run)) << "a run over other folders dropped their record";
}

// Another run holding the record (two servers over one state folder) is
// refused it, and a record that is a link is not opened.
TEST(ReceiptLedger, IsHeldByOneRunAndNeverOpenedThroughALink)
{
    e2e::TempDir dir;
    const std::string state = dir.path() + "/state";
    std::string error;
    std::unique_ptr<ReceiptLedger> first = ReceiptLedger::open(state, {dir.path()}, error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(ReceiptLedger::open(state, {dir.path()}, error));
    first.reset();
    EXPECT_TRUE(ReceiptLedger::open(state, {dir.path()}, error)) << error;

    const std::string linked_state = dir.path() + "/linked";
    ASSERT_EQ(0, ::mkdir(linked_state.c_str(), 0700));
    e2e::writeFile(dir.path() + "/target", "");
    ASSERT_EQ(0, ::symlink((dir.path() + "/target").c_str(),
                           (linked_state + "/" + ReceiptLedger::kFileName).c_str()));
    EXPECT_FALSE(ReceiptLedger::open(linked_state, {dir.path()}, error));
    const std::string open_state = dir.path() + "/open";
    ASSERT_EQ(0, ::mkdir(open_state.c_str(), 0777));
    ASSERT_EQ(0, ::chmod(open_state.c_str(), 0777));
    EXPECT_FALSE(ReceiptLedger::open(open_state, {dir.path()}, error)) << "a folder others can write";
}

// However many temporaries a long run makes and puts in place, the record
// names about as many as exist, not every one ever made.
TEST(ReceiptLedger, StaysInProportionToTheTemporariesThatExist)
{
    e2e::TempDir dir;
    const std::string root = dir.path() + "/share";
    ASSERT_EQ(0, ::mkdir(root.c_str(), 0700));
    ReceiverRun run(dir.path() + "/state", root);
    run.ledger->startRecording();
    std::vector<std::string> kept;
    for (size_t i = 0; i < 3 * ReceiptLedger::kRewriteAt; ++i) {
        const std::string temp = makeTemporary(root + "/f.bin");
        // One in a hundred is still being received; the others have gone
        // (put in place, or dropped).
        if (i % 100 == 0)
            kept.push_back(temp);
        else
            ASSERT_EQ(0, ::unlink(temp.c_str()));
    }
    run.ledger->stopRecording();
    EXPECT_LE(run.ledger->entries(), ReceiptLedger::kRewriteAt);
    struct stat st;
    ASSERT_EQ(0, ::stat((dir.path() + "/state/" + ReceiptLedger::kFileName).c_str(), &st));
    EXPECT_LE(static_cast<uint64_t>(st.st_size), ReceiptLedger::kRewriteAt * 200u);
    // Whatever was dropped from the record, the files that exist are in it.
    const ReceiptLedger::Swept swept = run.ledger->sweep(nullptr);
    EXPECT_EQ(kept.size(), swept.removed);
    for (const std::string& temp : kept)
        EXPECT_FALSE(e2e::fileExists(temp)) << temp;
}

} // namespace
