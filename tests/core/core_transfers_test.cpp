// Transfer feeding end to end: a tree uploaded and downloaded again through
// events, the engine moving the files, the task monitor writing the log.
#include "core_fixture.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "client-core-manager.h"
#include "core-timing.h"
#include "db-util.h"
#include "kavelin/error-code.h"
#include "kavelin/vardo-core-manager.h"
#include "event-generator.h"
#include "event-handler.h"
#include "event-manager.h"
#include "file-op.h"
#include "log-db.h"
#include "log.h"
#include "protocol/proto-ui.h"

#include "support/digest.h"
#include "support/temp_dir.h"
#include "task-monitor.h"
#include "transfer-log.h"
#include "upload-source.h"
#include "support/site_folders.h"
#include "support/session_seed_probe.h"

namespace fs = std::filesystem;

namespace {

// Files (relative path -> content) and folders of the tree under test.
const std::map<std::string, std::string> kFiles = {
    {"top.txt", "top level"},
    {"zero.bin", ""},
    {"nested/one.txt", "one"},
    {"nested/deeper/two.bin", std::string(200000, 'x') + "end"},
    {"n\xC3\xBCmlaut/\xE6\x96\x87\xE4\xBB\xB6.txt", "non-ascii"},
};
const std::vector<std::string> kFolders = {"nested", "nested/deeper", "empty", "n\xC3\xBCmlaut"};

std::string Sha256File(const std::string& path)
{
    const std::string hex = qm_test::sha256OfFile(path);
    return hex.empty() ? "missing" : hex;
}

uint64_t MtimeUs(const std::string& path)
{
    FILE_INFO info;
    FSStat(ustring(path), info, true);
    return info.mtime;
}

std::vector<TransferLog> TransferRows()
{
    TransferLogFilter filter;
    std::vector<TransferLog> rows;
    unsigned int total = 0;
    EXPECT_EQ(LogDB::searchLog(filter, rows, total), 0);
    return rows;
}

}  // namespace

class CoreTransfersTest : public CoreTest {
protected:
    CoreTransfersTest()
    {
        GlobalConnecter* hub = GlobalConnecter::getInstance();
        // One sequence of what the monitor reported, in hub order.
        connect_count = QObject::connect(hub, &GlobalConnecter::sigTaskCountChanged, &m_views,
                                         [this](int count) { m_sequence.push_back({-1, count}); });
        connect_refresh = QObject::connect(hub, &GlobalConnecter::sigRefreshPeerPage, &m_views,
                                           [this](uint64_t peer) { m_sequence.push_back({1, static_cast<int>(peer)}); });
        m_task_monitor = new TaskMonitor(nullptr);
        m_task_monitor->moveToThread(&m_task_thread);
        // Made before the thread starts, which then sees it whole.
        m_task_context = new ThreadRunner();
        m_task_context->moveToThread(&m_task_thread);
        m_task_thread.start();
        m_task_monitor->startService();
    }
    ~CoreTransfersTest() override
    {
        TaskMonitor* monitor = m_task_monitor;
        ThreadRunner* runner = m_task_context;
        runner->run([monitor, runner] {
            delete monitor;
            runner->deleteLater();
        });
        m_task_thread.quit();
        m_task_thread.wait();
        QObject::disconnect(connect_count);
        QObject::disconnect(connect_refresh);
    }

    void MakeTree(const std::string& root)
    {
        for (const std::string& folder : kFolders)
            fs::create_directories(root + "/" + folder);
        uint64_t mtime = 1600000000000000ull;  // whole seconds: every layer keeps them
        for (const auto& file : kFiles) {
            ASSERT_TRUE(qm_test::writeFile(root + "/" + file.first, file.second));
            FSUTime(ustring(root + "/" + file.first), mtime, mtime);
            mtime += 1000000;
        }
    }
    void ExpectSameTree(const std::string& from, const std::string& to)
    {
        for (const std::string& folder : kFolders)
            EXPECT_TRUE(fs::is_directory(to + "/" + folder)) << folder;
        for (const auto& file : kFiles) {
            EXPECT_EQ(Sha256File(to + "/" + file.first), Sha256File(from + "/" + file.first))
                << file.first;
            EXPECT_EQ(MtimeUs(to + "/" + file.first) / 1000, MtimeUs(from + "/" + file.first) / 1000) << file.first;
        }
    }
    // The event that copies the local tree up into the share ("/docs/tree"),
    // or that tree down again into "/down"; the event's type says which.
    Event TreeCopy(uint64_t p, bool upload)
    {
        Event copy;
        const QString local = QString::fromStdString("0:" + Local(upload ? "/tree" : "/down"));
        const QString remote = QString::fromStdString(std::to_string(p) + (upload ? ":/docs" : ":/docs/tree"));
        if (!upload)
            fs::create_directories(Local("/down"));
        EXPECT_EQ(EventGenerator().createCopyEvent(copy, p, qm_test::locationAt(upload ? local : remote),
                                                   qm_test::locationAt(upload ? remote : local)),
                  0);
        copy.source_is_dir = true;
        return copy;
    }
    // Waits until the monitor reports an empty store after the files moved.
    bool WaitAllFinished(size_t rows)
    {
        return WaitUntil([&] {
            return TransferRows().size() >= rows && !m_sequence.empty() && m_sequence.back().first == -1 &&
                   m_sequence.back().second == 0;
        }, 120000);
    }

    // A site logged in whose data side never comes up: the tasks stay in the
    // store as they were queued. Its peer id, or 0.
    uint64_t ConnectWithoutDataSide()
    {
        CoreTiming::getInstance().data_wait_ms = 600000;
        SiteInfo request = Request([](SiteInfo& s) { s.transfer_port = 1; });
        if (!ClientCoreManager::getCoreManager()->getNextPeerId(request.peer_id))
            return 0;
        QSignalSpy up(GlobalConnecter::getInstance(), &GlobalConnecter::sigConnectControlChannelSuccess);
        emit m_views.sigConnectSite(request);
        return WaitUntil([&] { return up.count() == 1; }) ? request.peer_id : 0;
    }

    TaskMonitor* m_task_monitor = nullptr;
    ThreadRunner* m_task_context = nullptr;  // on the task monitor's thread, for calls there
    QThread m_task_thread;
    std::vector<std::pair<int, int>> m_sequence;  // (-1, count) or (1, peer)
    QMetaObject::Connection connect_count, connect_refresh;
};

TEST_F(CoreTransfersTest, TreeUploadedThenDownloadedIntact)
{
    uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    MakeTree(Local("/tree"));
    Event upload = TreeCopy(p, true);
    ASSERT_EQ(upload.type, EV_UPLOAD);
    EXPECT_EQ(Run(upload), 0);
    // The empty folder is made on the server by the event itself.
    EXPECT_TRUE(fs::is_directory(Docs("/tree/empty")));
    ASSERT_TRUE(WaitAllFinished(kFiles.size()));
    ExpectSameTree(Local("/tree"), Docs("/tree"));

    Event download = TreeCopy(p, false);
    ASSERT_EQ(download.type, EV_DOWNLOAD);
    EXPECT_EQ(Run(download), 0);
    // Every destination folder exists once the event is done, empty ones too.
    for (const std::string& folder : kFolders)
        EXPECT_TRUE(fs::is_directory(Local("/down/tree/" + folder))) << folder;
    ASSERT_TRUE(WaitAllFinished(2 * kFiles.size()));
    ExpectSameTree(Local("/tree"), Local("/down/tree"));

    // One row per file and direction, server paths absolute.
    std::vector<TransferLog> rows = TransferRows();
    EXPECT_EQ(rows.size(), 2 * kFiles.size());
    size_t uploads = 0, downloads = 0;
    for (const TransferLog& row : rows) {
        if (row.type == LOG_UPLOAD) {
            ++uploads;
            EXPECT_EQ(row.path_to.rfind("//docs/tree/", 0), std::string::npos) << row.path_to;
            EXPECT_EQ(row.path_to.rfind("/docs/tree/", 0), 0u) << row.path_to;
        } else {
            ++downloads;
            EXPECT_EQ(row.path_from.rfind("/docs/tree/", 0), 0u) << row.path_from;
        }
        EXPECT_EQ(row.username, "alice");
        EXPECT_EQ(row.ip, "localhost");
    }
    EXPECT_EQ(uploads, kFiles.size());
    EXPECT_EQ(downloads, kFiles.size());
    // The last pass's refresh follows its count; then each pass refreshes a
    // peer at most once.
    EXPECT_TRUE(WaitUntil([&] {
        int refreshes = 0;
        for (const auto& item : m_sequence)
            refreshes += item.first == 1 ? 1 : 0;
        return refreshes >= 2;
    }));
    int refreshes_in_pass = 0;
    int total_refreshes = 0;
    for (const auto& item : m_sequence) {
        if (item.first == -1) {
            refreshes_in_pass = 0;
            continue;
        }
        EXPECT_EQ(static_cast<uint64_t>(item.second), p);
        EXPECT_LE(++refreshes_in_pass, 1);
        ++total_refreshes;
    }
    EXPECT_GE(total_refreshes, 2);
}

// Transfers that end in the moments before their site is closed and the
// program quits: no pass of the monitor runs between, so its last pass at
// the stop logs them, named with the closed site's user and server.
TEST_F(CoreTransfersTest, TransfersEndedBeforeTheQuitAreLoggedByTheLastPass)
{
    // The pass armed at the start runs; the next would come only after the test.
    CoreTiming::getInstance().task_pass_ms = 600000;
    const auto passes = [this] {
        return std::count_if(m_sequence.begin(), m_sequence.end(), [](const auto& item) { return item.first == -1; });
    };
    ASSERT_TRUE(WaitUntil([&] { return passes() >= 2; })) << "the monitor's second pass never ran";
    const uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    MakeTree(Local("/tree"));
    EXPECT_EQ(Run(TreeCopy(p, true)), 0);
    ASSERT_TRUE(WaitUntil([&] { return TaskCount(p) == 0; }, 120000)) << "the uploads never ended";
    QSignalSpy removed(GlobalConnecter::getInstance(), &GlobalConnecter::sigRemoveSiteDone);
    emit m_views.sigRemoveSite(p);
    ASSERT_TRUE(WaitUntil([&] { return removed.count() == 1; })) << "the site was never closed";
    ASSERT_TRUE(TransferRows().empty()) << "a pass ran before the stop";

    TaskMonitor* monitor = m_task_monitor;
    m_task_context->run([monitor] { monitor->stopService(); });
    const std::vector<TransferLog> rows = TransferRows();
    EXPECT_EQ(rows.size(), kFiles.size());
    for (const TransferLog& row : rows) {
        EXPECT_EQ(row.type, LOG_UPLOAD);
        EXPECT_EQ(row.username, "alice") << row.file_name;
        EXPECT_EQ(row.ip, "localhost") << row.file_name;
    }
}

// The server ended the session while the site's control connections logged
// in before still work: its data side closes on every seed the engine
// presents, and a login with the seed is refused. The engine has the site
// ask over its control channel, which finds the session gone and makes a
// new one, with no login by the user, and the transfers queued afterwards
// arrive whole.
TEST_F(CoreTransfersTest, ASessionTheServerLostIsRenewedAndTheTransfersArrive)
{
    uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    MakeTree(Local("/tree"));
    EXPECT_EQ(Run(TreeCopy(p, true)), 0);
    ASSERT_TRUE(WaitAllFinished(kFiles.size()));

    const uint64_t lost_seed = seedOf(p);
    m_control->EndSeed(lost_seed);
    const auto lost_at = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(TreeCopy(p, false)), 0);
    ASSERT_TRUE(WaitAllFinished(2 * kFiles.size())) << "the tasks queued after the server lost the session";
    std::cout << "every download done "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost_at)
                     .count()
              << " ms after the server lost the session\n";
    ExpectSameTree(Local("/tree"), Local("/down/tree"));
    // The site went on in the new session: later workers log in with it.
    EXPECT_NE(seedOf(p), lost_seed);
    EXPECT_NE(seedOf(p), 0u);
    EXPECT_TRUE(HasSite(p));
}

TEST_F(CoreTransfersTest, UploadTasksAreQueuedDepthFirstOnePerFile)
{
    // No data connection: the tasks stay in the store in the order they came.
    const uint64_t p = ConnectWithoutDataSide();
    ASSERT_NE(p, 0u);
    MakeTree(Local("/tree"));
    EventGenerator generator;
    Event upload;
    ASSERT_EQ(generator.createCopyEvent(upload, p, qm_test::locationAt(QString::fromStdString("0:" + Local("/tree"))),
                                        qm_test::locationAt(QString::fromStdString(std::to_string(p) + ":/docs"))),
              0);
    upload.source_is_dir = true;
    EXPECT_EQ(Run(upload), 0);

    const std::vector<ResumeInfo> tasks = TasksOf(p);
    ASSERT_EQ(tasks.size(), kFiles.size());
    std::vector<std::string> folders_seen;
    for (const ResumeInfo& task : tasks) {
        std::string from = task.path_from.c_str_utf8();
        std::string to = task.path_to.c_str_utf8();
        ASSERT_EQ(from.rfind(Local("/tree/"), 0), 0u) << from;
        const std::string rel = from.substr(Local("/tree/").size());
        EXPECT_EQ(to, "/docs/tree/" + rel);
        EXPECT_EQ(task.command, C_PUSH);
        EXPECT_EQ(task.total, kFiles.at(rel).size()) << rel;
        EXPECT_EQ(task.mtime % 1000000, 0u) << rel;  // the whole seconds the tree was given
        folders_seen.push_back(rel.find('/') == std::string::npos ? "" : rel.substr(0, rel.rfind('/')));
    }
    // Depth first: when the walk comes back to a folder, everything it saw in
    // between lay inside that folder.
    for (size_t i = 0; i < folders_seen.size(); ++i)
        for (size_t j = i; j-- > 0;)
            if (folders_seen[j] == folders_seen[i]) {
                for (size_t k = j + 1; k < i; ++k) {
                    const std::string& inside = folders_seen[k];
                    bool below = folders_seen[i].empty() ? !inside.empty()
                                                         : inside.rfind(folders_seen[i] + "/", 0) == 0;
                    EXPECT_TRUE(below) << inside << " between two files of '" << folders_seen[i] << "'";
                }
                break;
            }
}

// A tree uploaded into a server folder that holds it already goes into the
// folders there: each one is no failure and logs no error, as the walk
// makes every folder it reaches. A folder that cannot be made (a file holds
// its name) is still an error.
TEST_F(CoreTransfersTest, UploadIntoFoldersAlreadyThereLogsNoErrorForThem)
{
    qm_test::TempDir logs;
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, logs.file("ui.log"), "", 50), 0);
    const uint64_t p = ConnectWithoutDataSide();
    ASSERT_NE(p, 0u);
    MakeTree(Local("/tree"));
    for (const std::string& folder : kFolders)
        if (folder != "empty")
            fs::create_directories(Docs("/tree/" + folder));
    ASSERT_TRUE(qm_test::writeFile(Docs("/tree/empty"), "a file, not the folder"));
    Event upload;
    ASSERT_EQ(
        EventGenerator().createCopyEvent(upload, p, qm_test::locationAt(QString::fromStdString("0:" + Local("/tree"))),
                                         qm_test::locationAt(QString::fromStdString(std::to_string(p) + ":/docs"))),
        0);
    upload.source_is_dir = true;
    Run(upload);
    EXPECT_EQ(TasksOf(p).size(), kFiles.size());
    Logger::Destroy();

    std::vector<std::string> failed;
    std::istringstream lines(qm_test::readFile(logs.file("ui.log")));
    for (std::string line; std::getline(lines, line);)
        if (line.find("CreateDirectory failed") != std::string::npos)
            failed.push_back(line);
    ASSERT_EQ(failed.size(), 1u) << "one ERROR for the folder a file holds, none for those there:\n"
                                 << (failed.empty() ? std::string() : failed.front());
    EXPECT_NE(failed.front().find("[ERROR]"), std::string::npos) << failed.front();
    EXPECT_NE(failed.front().find("tree/empty"), std::string::npos) << failed.front();
}

// A drop or paste of many items is one event of them all: each item is
// walked in turn, one that cannot be read fails alone, the first that fails
// is the one named (a second later failure does not replace it), and the
// others are queued all the same.
TEST_F(CoreTransfersTest, ManyItemsOfOneEventAreEachQueuedAndTheFirstFailureIsNamed)
{
    const uint64_t p = ConnectWithoutDataSide();
    ASSERT_NE(p, 0u);
    fs::create_directories(Local("/src/dir"));
    ASSERT_TRUE(qm_test::writeFile(Local("/src/a.txt"), "a"));
    ASSERT_TRUE(qm_test::writeFile(Local("/src/dir/inner.txt"), "inner"));
    ASSERT_TRUE(qm_test::writeFile(Local("/src/b.txt"), "bb"));
    const QString destination = QString::fromStdString(std::to_string(p) + ":/docs");
    QList<Event> items;
    for (const char* name : {"a.txt", "gone.txt", "dir", "lost.txt", "b.txt"}) {
        Event item;
        ASSERT_EQ(EventGenerator().createCopyEvent(
                      item, p, qm_test::locationAt(QString::fromStdString("0:" + Local("/src/") + name)),
                      qm_test::locationAt(destination)),
                  0);
        items << item;
    }
    const QList<Event> batched = batchTransfers(items);
    ASSERT_EQ(batched.size(), 1);
    uint32_t id = 0;
    EXPECT_NE(Run(batched.front(), &id), 0);
    EXPECT_EQ(EventManager::getInstance()->getStatus(id).failed_name, "gone.txt");

    std::vector<std::string> queued;
    for (const ResumeInfo& task : TasksOf(p))
        queued.push_back(task.path_to.c_str_utf8());
    EXPECT_EQ(queued, (std::vector<std::string>{"/docs/a.txt", "/docs/dir/inner.txt", "/docs/b.txt"}));
}

// Downloads carry the size the server listed, for a folder's files and for a
// file downloaded on its own, so that the engine can ask for small files
// ahead of the running ones.
TEST_F(CoreTransfersTest, DownloadTasksCarryTheListedSize)
{
    const uint64_t p = ConnectWithoutDataSide();
    ASSERT_NE(p, 0u);
    MakeTree(Docs("/tree"));
    fs::create_directories(Local("/down"));
    const std::string single = kFiles.begin()->first;
    EventGenerator generator;
    for (const std::string& from : {std::string("/docs/tree"), "/docs/tree/" + single}) {
        Event download;
        ASSERT_EQ(generator.createCopyEvent(download, p,
                                            qm_test::locationAt(QString::fromStdString(std::to_string(p) + ":" + from)),
                                            qm_test::locationAt(QString::fromStdString("0:" + Local("/down")))),
                  0);
        download.source_is_dir = from == "/docs/tree";
        ASSERT_EQ(download.type, EV_DOWNLOAD);
        EXPECT_EQ(Run(download), 0) << from;
    }

    const std::vector<ResumeInfo> tasks = TasksOf(p);
    ASSERT_EQ(tasks.size(), kFiles.size() + 1);
    for (const ResumeInfo& task : tasks) {
        const std::string from = task.path_from.c_str_utf8();
        ASSERT_EQ(from.rfind("/docs/tree/", 0), 0u) << from;
        EXPECT_EQ(task.command, C_PULL);
        EXPECT_EQ(task.total, kFiles.at(from.substr(std::string("/docs/tree/").size())).size()) << from;
    }
}

// Links in an upload behave as in a copy: a link to a file sends the file's
// content, a link to a folder is walked as that folder, a link back to a
// folder the walk is in is skipped, and a link to nothing is a failed task.
// No link ever lands on the server as an empty file.
TEST_F(CoreTransfersTest, UploadFollowsLinksAsACopyDoes)
{
    const uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    const std::string tree = Local("/tree");
    fs::create_directories(tree + "/sub");
    fs::create_directories(Local("/outside"));
    ASSERT_TRUE(qm_test::writeFile(tree + "/plain.txt", "plain content"));
    ASSERT_TRUE(qm_test::writeFile(tree + "/sub/inner.txt", "inner content"));
    ASSERT_TRUE(qm_test::writeFile(Local("/outside/far.txt"), "far content, outside the chosen folder"));
    fs::create_symlink("plain.txt", tree + "/to-plain.txt");
    fs::create_symlink("../outside/far.txt", tree + "/to-far.txt");
    fs::create_directory_symlink("sub", tree + "/sub-link");
    fs::create_directory_symlink("../outside", tree + "/out-link");
    fs::create_directory_symlink("..", tree + "/sub/up");
    fs::create_directory_symlink(".", tree + "/sub/self");
    // Back to the chosen folder's own parent: walked, it would bring what
    // lies around the chosen folder to the server (a link to the root is
    // the same case: UploadWalk.LinkedFolderThatHoldsTheWalkLeadsBack).
    fs::create_directory_symlink("..", tree + "/up-out");
    fs::create_symlink("missing.txt", tree + "/dangling");
    fs::create_symlink(Local("/outside/far.txt"), Local("/top-link.txt"));

    struct Expected {
        const char* row;
        std::string server;   // under /docs
        std::string content;  // empty: nothing may arrive there
    } expected[] = {
        {"plain file", "/tree/plain.txt", "plain content"},
        {"link to a file inside", "/tree/to-plain.txt", "plain content"},
        {"link to a file outside", "/tree/to-far.txt", "far content, outside the chosen folder"},
        {"folder", "/tree/sub/inner.txt", "inner content"},
        {"link to a folder inside", "/tree/sub-link/inner.txt", "inner content"},
        {"link to a folder outside", "/tree/out-link/far.txt", "far content, outside the chosen folder"},
        {"chosen item is a link", "/top-link.txt", "far content, outside the chosen folder"},
        {"loop to the parent", "/tree/sub/up", ""},
        {"loop to itself", "/tree/sub/self", ""},
        {"loop through a followed link", "/tree/sub-link/up", ""},
        {"link to the chosen folder's parent", "/tree/up-out", ""},
        {"dangling link", "/tree/dangling", ""},
    };
    size_t files = 0;
    for (const Expected& row : expected)
        files += row.content.empty() ? 0 : 1;

    EventGenerator generator;
    for (const std::string& source : {tree, Local("/top-link.txt")}) {
        Event upload;
        ASSERT_EQ(generator.createCopyEvent(upload, p, qm_test::locationAt(QString::fromStdString("0:" + source)),
                                            qm_test::locationAt(QString::fromStdString(std::to_string(p) + ":/docs"))),
                  0);
        upload.source_is_dir = source == tree;
        // The loops and the dangling link make the folder's event fail.
        EXPECT_EQ(Run(upload) != 0, source == tree) << source;
    }
    ASSERT_TRUE(WaitUntil([&] { return TransferRows().size() >= files; }, 120000))
        << TransferRows().size() << " of " << files << " files logged";
    for (const Expected& row : expected) {
        const std::string path = Docs(row.server);
        if (row.content.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << row.row << ": " << path;
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << row.row;
            EXPECT_EQ(qm_test::readFile(path), row.content) << row.row;
        }
    }
    // Nothing else arrived: no file from around the chosen folder.
    std::set<std::string> arrived, allowed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Docs("/tree")))
        if (!entry.is_directory())
            arrived.insert(entry.path().string().substr(Docs("").size()));
    for (const Expected& row : expected)
        if (!row.content.empty() && row.server.rfind("/tree/", 0) == 0)
            allowed.insert(row.server);
    EXPECT_EQ(arrived, allowed);
    // What stays in the store is the dangling link, failed with its reason.
    const std::vector<ResumeInfo> left = TasksOf(p);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::string(left[0].path_from.c_str_utf8()), tree + "/dangling");
    EXPECT_EQ(left[0].local_state, ResumeInfo::RI_ERROR);
    EXPECT_EQ(left[0].error, ProjectVardo::ERR_NO_SUCH_FILE);
    EXPECT_EQ(TransferRows().size(), files);
}

// A folder leads back into the walk when it is a folder being walked or
// holds one: the root holds them all.
TEST(UploadWalk, LinkedFolderThatHoldsTheWalkLeadsBack)
{
    const std::vector<std::string> chain = {"/home/u/up", "/home/u/up/sub"};
    const struct {
        const char* folder;
        bool leads_back;
    } rows[] = {
        {"/home/u/up", true},       {"/home/u/up/sub", true},  {"/home/u", true},     {"/home", true},
        {"/", true},                {"/home/u/up/other", false}, {"/home/u/upper", false}, {"/home/u/u", false},
        {"/elsewhere", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(leadsBackToChain(row.folder, chain), row.leads_back) << row.folder;
    EXPECT_FALSE(leadsBackToChain("/", {})) << "nothing walked yet";
}

// A drop walked while its site goes (lost or closed: the channel raises
// the workers' abort flag): the items past the cut are never queued, so the
// transfer fails with the lost connection, naming the item where it
// stopped, and the tasks handed over before stay queued. No server: the
// walk of local files asks nothing of it.
TEST(UploadWalk, AWalkTheSiteStopsFailsWhereItStopped)
{
    enum Raise { NEVER, BEFORE_THE_WALK, AT_THE_FIRST_HAND_OVER };
    const struct {
        const char* name;
        Raise raise;
        int error;
        const char* failed_name;
        size_t queued;
    } rows[] = {
        {"walked whole", NEVER, 0, "", 3},
        {"the site went before", BEFORE_THE_WALK, ProtoUI::ERROR_CHANNEL_IO, "one.txt", 0},
        {"the site went after the first file", AT_THE_FIRST_HAND_OVER, ProtoUI::ERROR_CHANNEL_IO, "two.txt", 1},
    };
    qm_test::TempDir dir;
    const std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
    for (const std::string& name : names)
        ASSERT_TRUE(qm_test::writeFile(dir.file(name), name));
    VardoCoreManager* store = ClientCoreManager::getCoreManager();
    uint64_t peer = 7000;
    for (const auto& row : rows) {
        ++peer;
        int abort_flag = row.raise == BEFORE_THE_WALK ? 1 : 0;
        store->observe([&abort_flag, &row](const char* operation, uint64_t) {
            if (row.raise == AT_THE_FIRST_HAND_OVER && std::string(operation) == "add_infos")
                __atomic_store_n(&abort_flag, 1, __ATOMIC_RELEASE);
        });
        Event upload;
        upload.type = EV_UPLOAD;
        upload.trigger_peer = peer;
        upload.peer_id = 0;
        upload.opt_peer_id = peer;
        upload.parent = dir.path();
        upload.opt_path = "/docs";
        for (const std::string& name : names) {
            upload.names.push_back(name);
            upload.paths.push_back(dir.file(name));
        }
        const uint32_t id = EventManager::getInstance()->pushEvent(upload);
        {
            EventHandler handler(peer, &abort_flag, nullptr);
            handler.slotHandleEvent(id);
        }
        store->observe({});
        const EventStatus status = EventManager::getInstance()->getStatus(id);
        EXPECT_EQ(status.error, row.error) << row.name;
        EXPECT_EQ(status.failed_name, row.failed_name) << row.name;
        std::vector<ResumeInfo> queued;
        store->getPeerInfos(peer, queued);
        EXPECT_EQ(queued.size(), row.queued) << row.name;
        EventManager::getInstance()->removeEvent(id);
    }
}

TEST(CoreTaskMonitorRow, BuiltFromTaskAndSite)
{
    SiteInfo site;
    site.user_name = "ann";
    site.domain_name = "nas.example";
    struct Row {
        const char* name;
        Command command;
        std::string from, to;
        uint64_t total, elapsed;
        uint32_t type;
        std::string path_from, path_to, file_name;
        uint64_t speed;
    } rows[] = {
        {"download", C_PULL, "share/a/b.txt", "/home/u/dl/b.txt", 5000, 2000, LOG_DOWNLOAD, "/share/a/b.txt",
         "/home/u/dl/b.txt", "b.txt", 2500},
        {"upload", C_PUSH, "/home/u/up/c.txt", "share/x/c.txt", 5000, 0, LOG_UPLOAD, "/home/u/up/c.txt",
         "/share/x/c.txt", "c.txt", 5000000},
        {"server path already absolute", C_PUSH, "/home/u/c.txt", "/share/c.txt", 1, 1, LOG_UPLOAD,
         "/home/u/c.txt", "/share/c.txt", "c.txt", 1000},
        {"no separator", C_PULL, "plain", "/tmp/plain", 0, 10, LOG_DOWNLOAD, "/plain", "/tmp/plain", "plain", 0},
    };
    for (const Row& row : rows) {
        ResumeInfo task;
        task.command = row.command;
        task.path_from = ustring(row.from);
        task.path_to = ustring(row.to);
        task.total = row.total;
        task.elapsed_time = row.elapsed;
        task.start_time = 11;
        task.finish_time = 22;
        TransferLog log = TaskMonitor::buildTransferLog(TaskView::of(task), site);
        EXPECT_EQ(log.type, row.type) << row.name;
        EXPECT_EQ(log.path_from, row.path_from) << row.name;
        EXPECT_EQ(log.path_to, row.path_to) << row.name;
        EXPECT_EQ(log.file_name, row.file_name) << row.name;
        EXPECT_EQ(log.avg_speed, row.speed) << row.name;
        EXPECT_EQ(log.username, "ann");
        EXPECT_EQ(log.ip, "nas.example");
        EXPECT_EQ(log.start_time, 11u);
        EXPECT_EQ(log.end_time, 22u);
        EXPECT_EQ(log.file_size, 0u);
    }
}
