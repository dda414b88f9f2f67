// Temporary files of the receiving end are not left to the user: not by a
// download that fails, not by an earlier run of the receiver.
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kavelin/error-code.h"
#include "kavelin/receipt-leftovers.h"
#include "kavelin/receipt-ledger.h"
#include "kavelin/transfer-types.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "relayed_loopback.h"
#include "support/link_relay.h"
#include "stream_temp_file.h"
#include "tmp_name_gen.h"
#include "transfer_e2e_support.h"
#include "engine/task_steps_test_support.h"

using e2e::Loopback;
using qm_test::LinkRelay;

namespace {

const e2e::Mode kPlain = {"plain", false, false};

// A running download of name into folder whose bytes go to temp_path; its
// id (0: not added).
uint64_t addReceivingTask(VardoCoreManager& store, const std::string& folder, const std::string& name,
                          const std::string& temp_path)
{
    ResumeInfo task;
    task.peer_id = 1;
    task.command = C_PULL;
    task.local_state = ResumeInfo::RI_RUNNING;
    task.path_from = "/share/" + name;
    task.path_to = folder + "/" + name;
    task.temp_path = temp_path;
    task.total = 100;
    return ::addTask(store, task);
}

std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : e2e::listFolder(folder))
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".vexofm") == 0)
            found.push_back(name);
    return found;
}

// A file system of a few MiB in memory mounted over a folder: a disk that
// fills. Mounting takes root; without it the tests that need one skip.
class SmallVolume {
public:
    SmallVolume(const std::string& path, const char* size) : m_path(path)
    {
        ::mkdir(path.c_str(), 0700);
        const std::string options = std::string("size=") + size + ",mode=0700";
        m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0;
        if (!m_mounted)
            m_why = std::strerror(errno);
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_why;
};

TEST(ReceiptLeftovers, TemporaryNamesAreRecognisedExactly)
{
    struct Row {
        const char* name;
        bool temporary;
    };
    const Row rows[] = {
        {"big.bin-VW2WtNz7.vexofm", true},
        {"big.bin-a_b-C9z0.vexofm", true},
        {"big.bin-VW2WtNz.vexofm", false},
        // Every random character is checked, the first and the last too.
        {"big.bin-VW2WtNz!.vexofm", false},
        {"big.bin-!W2WtNz7.vexofm", false},
        {"big.bin-VW2WtNz7.vexofmx", false},
        {"big.bin.VW2WtNz7.vexofm", false},
        {"big.bin-VW2W.Nz7.vexofm", false},
        {"other.bin-VW2WtNz7.vexofm", false},
        {"big.bin-20240501.backup", false},  // a user's file of the same length
        {"big.bin", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.temporary, TmpNameGen::isTmpNameOf(row.name, "big.bin")) << row.name;
    EXPECT_TRUE(TmpNameGen::isTmpNameOf("a-abcdefgh.vexofm", "a"));
    EXPECT_FALSE(TmpNameGen::isTmpNameOf("a-abcdefg!.vexofm", "a")) << "a user's file";
}

// The sweep of a destination's leftovers removes the files no task holds,
// and neither the one a task still receives into nor a user's own file.
TEST(ReceiptLeftovers, SweepKeepsTheFileATaskHolds)
{
    e2e::TempDir dir;
    const std::string held = dir.path() + "/big.bin-AbCd1234.vexofm";
    const std::string orphan = dir.path() + "/big.bin-VW2WtNz7.vexofm";
    const std::string backup = dir.path() + "/big.bin-20240501.backup";
    // A user's file with the temporary names' shape but one character.
    const std::string lookalike = dir.path() + "/big.bin-abcdefg!.vexofm";
    for (const std::string& path : {held, orphan, backup, lookalike})
        e2e::writeFile(path, "bytes");

    VardoCoreManager store(new VardoCoreManagerImplLock, EngineClock());
    ASSERT_NE(0u, addReceivingTask(store, dir.path(), "big.bin", held));

    ReceiptLeftovers::removeOrphans(&store, ustring(dir.path() + "/big.bin"));
    EXPECT_TRUE(e2e::fileExists(held)) << "the file a task receives into was removed";
    EXPECT_TRUE(e2e::fileExists(backup)) << "a user's file was taken for a leftover";
    EXPECT_TRUE(e2e::fileExists(lookalike)) << "a user's file was taken for a leftover";
    EXPECT_FALSE(e2e::fileExists(orphan)) << "a leftover no task holds stayed";
}

// A fresh receipt sweeps its destination's leftovers from the folder's
// listing, taken once per folder: each leftover no task holds goes with the
// first receipt to its destination, a file made since (this run's own) is
// never taken for one, and a folder whose leftovers are all seen to is not
// looked at again.
TEST(ReceiptLeftovers, FreshReceiptsSweepTheFoldersLeftoversOnce)
{
    e2e::TempDir dir;
    const std::string orphan_a = dir.path() + "/a.bin-VW2WtNz7.vexofm";
    const std::string held_a = dir.path() + "/a.bin-AbCd1234.vexofm";
    const std::string orphan_b = dir.path() + "/b.bin-Qq9Zz8Yy.vexofm";
    const std::string lookalike = dir.path() + "/a.bin-abcdefg!.vexofm";
    for (const std::string& path : {orphan_a, held_a, orphan_b, lookalike})
        e2e::writeFile(path, "bytes");

    VardoCoreManager store(new VardoCoreManagerImplLock, EngineClock());
    ASSERT_NE(0u, addReceivingTask(store, dir.path(), "a.bin", held_a));

    ReceiptLeftovers::sweepForFreshReceipt(&store, ustring(dir.path() + "/a.bin"));
    EXPECT_FALSE(e2e::fileExists(orphan_a)) << "a leftover no task holds stayed";
    EXPECT_TRUE(e2e::fileExists(held_a)) << "the file a task receives into was removed";
    EXPECT_TRUE(e2e::fileExists(lookalike)) << "a user's file was taken for a leftover";
    EXPECT_TRUE(e2e::fileExists(orphan_b)) << "another destination's leftover went with this one";

    // Made after the listing: this run's, whatever its name.
    const std::string later_a = dir.path() + "/a.bin-Zz11Yy22.vexofm";
    const std::string later_c = dir.path() + "/c.bin-Zz11Yy22.vexofm";
    e2e::writeFile(later_a, "bytes");
    e2e::writeFile(later_c, "bytes");
    ReceiptLeftovers::sweepForFreshReceipt(&store, ustring(dir.path() + "/a.bin"));
    EXPECT_TRUE(e2e::fileExists(later_a)) << "a file made since the listing was taken for a leftover";
    ReceiptLeftovers::sweepForFreshReceipt(&store, ustring(dir.path() + "/b.bin"));
    EXPECT_FALSE(e2e::fileExists(orphan_b)) << "the second destination's leftover stayed";
    // Every leftover of the folder is seen to now.
    ReceiptLeftovers::sweepForFreshReceipt(&store, ustring(dir.path() + "/c.bin"));
    EXPECT_TRUE(e2e::fileExists(later_c)) << "a file made since the listing was taken for a leftover";
}

// A download that ends failed part-way removes what it received.
TEST(ReceiptLeftovers, FailedDownloadRemovesItsTemporaryFile)
{
    Loopback loop(kPlain, 3, 0, 8192);
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 16u * 1024 * 1024;
    e2e::writeRandomFile(loop.sharePath("gone.bin"), size, 3);
    const uint64_t id = loop.download({"gone.bin"}).front();
    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.progress >= 2u * 1024 * 1024; }));
    ASSERT_EQ(1u, temporaryFiles(loop.localPath("")).size());

    // The file goes away on the server and the connection breaks: the
    // download asked for again finds no file.
    ASSERT_EQ(0, ::unlink(loop.sharePath("gone.bin").c_str()));
    for (int fd : loop.dataSockets(TRANSFER_USE_PASSIVE))
        shutdown(fd, SHUT_RDWR);

    // The failed state and the dropped receipt are stored in two steps:
    // wait for both, then check what the user is left with.
    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) {
        return i.local_state == ResumeInfo::RI_ERROR && i.temp_path.empty() && i.progress == 0;
    }));
    ResumeInfo failed;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, failed));
    EXPECT_EQ(ProjectVardo::ERR_NO_SUCH_FILE, failed.error);
    EXPECT_TRUE(temporaryFiles(loop.localPath("")).empty());
    EXPECT_TRUE(failed.temp_path.empty());
    EXPECT_EQ(0u, failed.progress);
    EXPECT_FALSE(e2e::fileExists(loop.localPath("gone.bin")));
}

// A download whose name the local file system refuses (one byte over the
// longest name) ends failed with the system error, and what it received
// does not stay behind under a temporary name.
TEST(ReceiptLeftovers, DownloadToARefusedNameFailsWithoutLeftovers)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("named.bin"), 256 * 1024, 4);

    ResumeInfo task;
    task.peer_id = loop.peerId();
    task.command = C_PULL;
    task.path_from = "/share/named.bin";
    task.path_to = loop.localPath(std::string(256, 'n'));
    ::addTask(loop.client(), task);
    loop.clientService().notifyNew(loop.peerId());

    // The failure is recorded a step before its temporary file is dropped.
    ASSERT_TRUE(loop.waitTask(task.resume_id, [](const ResumeInfo& i) {
        return i.local_state == ResumeInfo::RI_ERROR && i.temp_path.empty();
    }));
    ResumeInfo failed;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(task.resume_id, failed));
    EXPECT_EQ(ProjectVardo::ERR_SYS, failed.error);
    EXPECT_TRUE(temporaryFiles(loop.localPath("")).empty());
    EXPECT_TRUE(e2e::listFolder(loop.localPath("")).empty());
}

// An upload whose push broke with an earlier run of the server asks the
// restarted server what it holds; the temporary file the old run left is
// of no known version and goes, and the upload arrives whole.
TEST(ReceiptLeftovers, RestartedReceiverRemovesWhatAnEarlierRunLeft)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    const uint64_t size = 3u * 1024 * 1024 + 5;
    e2e::writeRandomFile(loop.localPath("big24.bin"), size, 9);
    e2e::writeRandomFile(loop.sharePath("big24.bin-VW2WtNz7.vexofm"), 1024 * 1024, 10);
    e2e::writeFile(loop.sharePath("other.bin-VW2WtNz7.vexofm"), "not ours");

    ResumeInfo task;
    task.peer_id = loop.peerId();
    task.command = C_PUSH;
    task.path_from = loop.localPath("big24.bin");
    task.path_to = "/share/big24.bin";
    task.total = size;
    task.mtime = e2e::fileMtimeUs(loop.localPath("big24.bin"));
    // What the broken push left on this side: bytes sent, none confirmed.
    task.progress = 1024 * 1024;
    task.error = ProjectVardo::ERR_IO;
    ::addTask(loop.client(), task);
    loop.clientService().notifyNew(loop.peerId());

    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone({task.resume_id}, done));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    EXPECT_EQ(e2e::sha256File(loop.localPath("big24.bin")), e2e::sha256File(loop.sharePath("big24.bin")));
    EXPECT_EQ(std::vector<std::string>{"other.bin-VW2WtNz7.vexofm"}, temporaryFiles(loop.sharePath("")));
}

// An upload whose push broke part-way, and whose file went before it was
// sent again, fails at this end as "no such file": the server is told, and
// what it received of the upload goes too.
TEST(ReceiptLeftovers, BrokenUploadWhoseFileWentLeavesNothingAtTheServer)
{
    const uint64_t kMiB = 1024 * 1024;
    LinkRelay::Options options;
    options.bytes_per_s = 4 * kMiB;
    e2e::RelayedLoopback relayed(kPlain, options);
    Loopback& loop = *relayed.loop;
    ASSERT_TRUE(loop.connected());
    const std::string source = loop.localPath("went.bin");
    e2e::writeRandomFile(source, 32 * kMiB, 11);
    const uint64_t id = loop.upload({"went.bin"}).front();
    ASSERT_TRUE(loop.waitTask(id, [&](const ResumeInfo& i) { return i.progress >= 2 * kMiB; }, 30000))
        << "waiting for the push to get under way";
    ASSERT_EQ(1u, temporaryFiles(loop.sharePath("")).size());

    relayed.relay->setOutage(true);
    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.local_state != ResumeInfo::RI_RUNNING; }, 30000))
        << "waiting for the push to break";
    ASSERT_EQ(0, ::unlink(source.c_str()));
    relayed.relay->setOutage(false);

    ASSERT_TRUE(loop.waitTask(id, [](const ResumeInfo& i) { return i.local_state == ResumeInfo::RI_ERROR; }, 60000))
        << "waiting for the upload to fail";
    ResumeInfo failed;
    ASSERT_TRUE(loop.client().getResumeInfoFromResumeId(id, failed));
    EXPECT_EQ(ProjectVardo::ERR_NO_SUCH_FILE, failed.error);
    // The server learns of it by a report on its own connection.
    EXPECT_TRUE(Loopback::waitUntil([&] { return temporaryFiles(loop.sharePath("")).empty(); }, 30000))
        << "the server still holds what it received of the failed upload";
    EXPECT_FALSE(e2e::fileExists(loop.sharePath("went.bin")));
}

// A temporary file of destination made as a receipt makes one: its path.
std::string makeTemporary(const std::string& destination)
{
    ustring path;
    const int fd = openNewTemporaryFile(ustring(destination), path);
    EXPECT_GE(fd, 0) << destination;
    if (fd >= 0)
        ::close(fd);
    return path.c_str_utf8();
}

// Temporary files that no task of the server names (a receipt cut by a stop
// in the middle of a write, or by the end of a run that died) go with the
// run that made them when it stops, or with the next run when it starts;
// a user's file of the same shape stays.
TEST(ReceiptLeftovers, AServerRunRemovesTheTemporariesARunLeft)
{
    Loopback loop(kPlain);
    ASSERT_TRUE(loop.connected());
    const std::string lookalike = loop.sharePath("user.bin-abcdefgh.vexofm");
    e2e::writeFile(lookalike, "the user's");
    const std::string cut = makeTemporary(loop.sharePath("cut.bin"));
    ASSERT_TRUE(loop.restartServer(0, 30000));
    EXPECT_FALSE(e2e::fileExists(cut)) << "the stopped run left its temporary file";

    // A run that ends without its stop (it died) leaves its record.
    loop.stopServer();
    char* real = ::realpath(loop.sharePath("").c_str(), nullptr);
    ASSERT_NE(nullptr, real);
    const std::string share_root = real;
    ::free(real);
    std::string died;
    {
        std::string error;
        std::unique_ptr<ReceiptLedger> run = ReceiptLedger::open(loop.stateFolder(), {share_root}, error);
        ASSERT_TRUE(run) << error;
        run->startRecording();
        died = makeTemporary(share_root + "/died.bin");
    }
    ASSERT_TRUE(e2e::fileExists(died));
    ASSERT_TRUE(loop.restartServer(0, 30000));
    EXPECT_FALSE(e2e::fileExists(died)) << "the new run kept what a run that died left";
    EXPECT_TRUE(e2e::fileExists(lookalike)) << "a user's file was taken for a temporary";
}

// Uploads into a server folder that fills up: some arrive, the others fail
// for good with the server's disk full. Whatever the server's run does
// meanwhile (nothing, or a restart right after the first failure, while
// others are still failing), no temporary file stays once it has stopped.
struct FullFolderRow {
    const char* name;
    bool restart;
};

// Shown in the test list instead of the bytes of the struct.
void PrintTo(const FullFolderRow& row, std::ostream* os)
{
    *os << row.name;
}

class FullServerFolder : public testing::TestWithParam<FullFolderRow> {};

TEST_P(FullServerFolder, LeavesNoTemporaryFileAfterTheServerStops)
{
    Loopback loop(kPlain, 5);
    ASSERT_TRUE(loop.connected());
    SmallVolume volume(loop.sharePath("full"), "3m");
    if (!volume.mounted())
        GTEST_SKIP() << "a small volume cannot be mounted here (" << volume.why() << "): it needs root";
    ASSERT_EQ(0, ::mkdir(loop.localPath("full").c_str(), 0700));
    std::vector<std::string> names;
    uint32_t seed = 40;
    // Files that go to their temporary file as they arrive, and small ones
    // the server makes only once they are whole.
    for (uint64_t size : {1024u * 1024, 1024u * 1024, 700u * 1024, 1024u * 1024, 1024u * 1024, 300u * 1024,
                          1024u * 1024, 20u * 1024, 20u * 1024, 48u * 1024, 20u * 1024, 60u * 1024}) {
        names.push_back("full/f" + std::to_string(names.size()) + ".bin");
        e2e::writeRandomFile(loop.localPath(names.back()), size, ++seed);
    }
    const std::vector<uint64_t> ids = loop.upload(names);

    auto fullAtServer = [](const ResumeInfo& i) {
        return i.local_state == ResumeInfo::RI_ERROR && i.error == ProjectVardo::ERR_REMOTE_DISKFULL;
    };
    // Done tasks leave the list; a task failed for good stays in it.
    auto settled = [&](size_t& failed) {
        failed = 0;
        for (uint64_t id : ids) {
            ResumeInfo info;
            if (!loop.client().getResumeInfoFromResumeId(id, info))
                continue;
            if (!fullAtServer(info))
                return false;
            ++failed;
        }
        return true;
    };
    if (GetParam().restart) {
        ASSERT_TRUE(Loopback::waitUntil(
            [&] {
                for (uint64_t id : ids) {
                    ResumeInfo info;
                    if (loop.client().getResumeInfoFromResumeId(id, info) && fullAtServer(info))
                        return true;
                }
                return false;
            },
            30000))
            << "waiting for an upload to fail on the full folder";
        ASSERT_TRUE(loop.restartServer(0, 30000));
    }
    size_t failed = 0;
    ASSERT_TRUE(Loopback::waitUntil([&] { return settled(failed); }, 60000))
        << "waiting for every upload to arrive or fail on the full folder";
    EXPECT_GT(failed, 0u) << "the folder did not fill";
    EXPECT_LT(failed, ids.size()) << "nothing arrived";

    // Each failed receipt dropped its file, and no question of a sender
    // that crossed the failure made one; the rest are in place.
    EXPECT_TRUE(Loopback::waitUntil([&] { return temporaryFiles(loop.sharePath("full")).empty(); }, 10000))
        << "a failed receipt left its temporary file while the server runs";
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(loop.sharePath("full")));
    loop.stopServer();
    EXPECT_EQ(std::vector<std::string>(), temporaryFiles(loop.sharePath("full")));
}

INSTANTIATE_TEST_SUITE_P(Runs, FullServerFolder,
                         testing::Values(FullFolderRow{"alone", false}, FullFolderRow{"restarted", true}),
                         [](const testing::TestParamInfo<FullFolderRow>& info) { return info.param.name; });

} // namespace
