// The Task Manager when a transfer's ground goes away, through the real
// windows, the engine and the test file server over TLS: a paused upload
// whose server restarted (and forgot it), and downloads whose partial files
// the user deleted. Runs in English and German at 100 % and 150 % (see
// mainwindow.cmake).
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "action-bar.h"
#include "client-core-manager.h"
#include "event-generator.h"
#include "full-queue.h"
#include "kavelin/error-code.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "mainwindow_session_fixture.h"
#include "progress-status-widget.h"
#include "queue-page.h"
#include "simple-queue.h"
#include "site-info-manager.h"
#include "site-widget.h"
#include "support/site_folders.h"
#include "tab-button.h"
#include "task-entry.h"
#include "top-tool-bar.h"
#include "transfer-button.h"
#include "vexo_icon_button.h"
#include "vexo_table_widget.h"

namespace fs = std::filesystem;

namespace mwtest {
namespace {

QString Shot(const char* name)
{
    return QStringLiteral("transfer_trouble_%1_%2").arg(QLatin1String(name), SessionRunName());
}

std::string Content(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>((i * 131) % 97));
    return bytes;
}

std::vector<ResumeInfo> Queued()
{
    std::vector<ResumeInfo> tasks;
    int total = 0;
    uint64_t down = 0, up = 0;
    ClientCoreManager::getCoreManager()->getInfos(ResumeFilter(), tasks, total, down, up);
    return tasks;
}

ResumeInfo Task(uint64_t resume_id)
{
    ResumeInfo info;
    if (!ClientCoreManager::getCoreManager()->getResumeInfoFromResumeId(resume_id, info))
        info.resume_id = 0;
    return info;
}

class TransferTrouble : public QuickLossSession {
protected:
    TransferTrouble() { SiteWidget::setReconnectTickForTest(20); }
    ~TransferTrouble() override
    {
        SiteWidget::setReconnectTickForTest(0);
        // Whatever a test left queued goes before the next test's session.
        for (const ResumeInfo& info : Queued())
            ClientCoreManager::getCoreManager()->removeInfo(info.resume_id);
    }

    // Slows the site's transfers in the engine, as its connection settings
    // do, with `concurrent` of them at a time.
    static void LimitSite(uint64_t peer, int concurrent, uint64_t kbps)
    {
        SiteInfo info;
        ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer, info));
        ASSERT_EQ(ClientCoreManager::getTransferService()->setPeer(peer, concurrent, kbps, kbps, 0, 0, info.encrypted,
                                                                   info.compressed,
                                                                   info.ssl_signature.toUtf8().constData()),
                  0);
    }

    void Copy(uint64_t peer, const std::string& from, const std::string& to)
    {
        Event event;
        ASSERT_EQ(EventGenerator().createCopyEvent(event, peer, qm_test::locationAt(QString::fromStdString(from)),
                                                   qm_test::locationAt(QString::fromStdString(to))),
                  0);
        ASSERT_EQ(Run(event), 0);
    }

    // The queued task whose source ends with name; 0 when there is none.
    static uint64_t IdOf(const std::string& name)
    {
        for (const ResumeInfo& info : Queued()) {
            const std::string from = info.path_from.c_str_utf8();
            if (from.size() >= name.size() && from.compare(from.size() - name.size(), name.size(), name) == 0)
                return info.resume_id;
        }
        return 0;
    }

    QueuePage* OpenTaskManager()
    {
        QTest::mouseClick(Central()->transferButton(), Qt::LeftButton);
        return Central()->queuePage();
    }

    static int SimpleRowOf(QueuePage* page, uint64_t id)
    {
        const std::vector<TaskView>& tasks = page->simpleQueue()->tasks();
        for (size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i].resumeId() == id)
                return static_cast<int>(i);
        return -1;
    }
    static ProgressStatusWidget* SimpleStatus(QueuePage* page, uint64_t id)
    {
        TaskEntry* entry = page->simpleQueue()->entryAt(SimpleRowOf(page, id));
        return entry ? entry->progressStatus() : nullptr;
    }
    static ProgressStatusWidget* FullStatus(QueuePage* page, uint64_t id)
    {
        FullQueue* full = page->fullQueue();
        const std::vector<TaskView>& tasks = full->tasks();
        for (size_t row = 0; row < tasks.size(); ++row)
            if (tasks[row].resumeId() == id)
                return qobject_cast<ProgressStatusWidget*>(
                    full->table()->getTable()->cellWidget(int(row), FullQueue::COL_STATUS));
        return nullptr;
    }
    static bool ShowsBar(ProgressStatusWidget* status)
    {
        return status && status->currentWidget() == status->progressBar()->parentWidget();
    }
};

// An upload paused part way, then the server is killed and started again:
// the site logs in again by itself, and the server, which refused the old
// session, holds nothing of the upload. The paused row says at once that
// it will start again from the beginning, with no bar of bytes the server
// no longer has (it kept "Paused" and its bar until the user pressed Start).
TEST_F(TransferTrouble, PausedUploadTheRestartedServerForgotSaysItStartsAgain)
{
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const TabPage tab = Central()->tabPages().at(0);
    fs::create_directories(Local());
    ASSERT_TRUE(qm_test::writeFile(Local("/big.bin"), Content(4 << 20, 'u')));
    LimitSite(peer, 1, 100);
    QueuePage* page = OpenTaskManager();
    ASSERT_NE(page, nullptr);
    Copy(peer, "0:" + Local("/big.bin"), std::to_string(peer) + ":/docs");
    const uint64_t id = IdOf("big.bin");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return Task(id).progress > 0 && ShowsBar(SimpleStatus(page, id)); }))
        << "state " << Task(id).local_state << ", " << Task(id).progress << " bytes";

    page->simpleQueue()->listWidget()->item(SimpleRowOf(page, id))->setSelected(true);
    QTest::mouseClick(page->topToolBar()->actionBar()->button(ActionBar::BA_PAUSE), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Task(id).local_state == ResumeInfo::RI_PAUSED; }));
    ASSERT_TRUE(WaitUntil([&] {
        ProgressStatusWidget* status = SimpleStatus(page, id);
        return ShowsBar(status) && status->progressBar()->value() > 0;
    }));
    vexotest::saveScreenshot(page, Shot("paused_before_restart"));

    KillServer();
    ASSERT_TRUE(WaitUntil([&] { return tab.btn->isDisconnected(); }));
    RestartServer();
    ASSERT_TRUE(WaitUntil([&] { return !tab.btn->isDisconnected(); }, 60000)) << "the site did not log in again";

    // Without a click: the row learnt it from the login again.
    const QString from_start = T(StrTable::status_paused_from_start);
    ASSERT_TRUE(WaitUntil([&] {
        ProgressStatusWidget* status = SimpleStatus(page, id);
        return status && status->message() == from_start && !ShowsBar(status);
    })) << "progress " << Task(id).progress << ", row says "
        << (SimpleStatus(page, id) ? SimpleStatus(page, id)->message().toStdString() : std::string("(no row)"));
    EXPECT_EQ(Task(id).local_state, ResumeInfo::RI_PAUSED);
    EXPECT_EQ(Task(id).progress, 0u);
    EXPECT_TRUE(Task(id).started_again);
    ProgressStatusWidget* status = SimpleStatus(page, id);
    EXPECT_EQ(status->statusLabel()->toolTip(), from_start);
    vexotest::saveScreenshot(page, Shot("paused_after_restart"));

    // The full view says the same.
    QTest::mouseClick(page->topToolBar()->windowButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        ProgressStatusWidget* full = FullStatus(page, id);
        return full && full->isVisible() && full->message() == from_start && !ShowsBar(full);
    }));
    vexotest::saveScreenshot(page, Shot("paused_after_restart_full"));
}

// Downloads running when the user empties their folder stop at their next
// block with the reason, far from their end, instead of running on into
// files nobody can reach and failing only when the last byte came.
TEST_F(TransferTrouble, DownloadsWhosePartialFilesAreDeletedStopWithTheReason)
{
    const int kFiles = 4;
    const size_t kSize = 6 << 20;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(qm_test::writeFile(Docs("/d" + std::to_string(i) + ".bin"), Content(kSize, char('a' + i))));
    const uint64_t peer = LoginAs("alice", "secret");
    ASSERT_NE(peer, 0u);
    const std::string folder = Local("/downloads");
    fs::create_directories(folder);
    // All of them asked for at once, some 400 KB/s in all.
    LimitSite(peer, kFiles, 400);
    QueuePage* page = OpenTaskManager();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->topToolBar()->windowButton(), Qt::LeftButton);
    std::vector<uint64_t> ids;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "d" + std::to_string(i) + ".bin";
        Copy(peer, std::to_string(peer) + ":/docs/" + name, "0:" + folder);
        ids.push_back(IdOf(name));
        ASSERT_NE(ids.back(), 0u) << name;
    }
    // Those whose bytes are coming in (the others wait their turn on the
    // site's data connections, and begin after the deletion, afresh).
    std::vector<uint64_t> receiving;
    ASSERT_TRUE(WaitUntil([&] {
        receiving.clear();
        for (uint64_t id : ids)
            if (Task(id).local_state == ResumeInfo::RI_RUNNING && Task(id).progress > 0)
                receiving.push_back(id);
        return receiving.size() >= 2;
    })) << receiving.size() << " downloads receiving";
    vexotest::saveScreenshot(page, Shot("downloads_running"));

    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());

    // Each stops within seconds (a block comes in a fraction of one), with
    // the reason, and well short of its size: a whole file takes half a
    // minute at this pace.
    const QString reason = T(StrTable::error_temp_lost);
    std::vector<uint64_t> progress_at_end(receiving.size(), 0);
    const bool stopped = WaitUntil(
        [&] {
            bool all = true;
            for (size_t i = 0; i < receiving.size(); ++i) {
                const ResumeInfo task = Task(receiving[i]);
                if (task.local_state == ResumeInfo::RI_RUNNING)
                    progress_at_end[i] = task.progress;
                ProgressStatusWidget* status = FullStatus(page, receiving[i]);
                all = all && task.local_state != ResumeInfo::RI_RUNNING && status && status->message().contains(reason);
            }
            return all;
        },
        qm_test::scaledMs(10000));
    vexotest::saveScreenshot(page, Shot("downloads_stopped"));
    ASSERT_TRUE(stopped) << "the downloads went on into their deleted files";
    for (size_t i = 0; i < receiving.size(); ++i) {
        EXPECT_EQ(Task(receiving[i]).error, ProjectVardo::ERR_TEMP_LOST) << i;
        EXPECT_LT(progress_at_end[i], kSize / 2) << i;
    }

}

}  // namespace
}  // namespace mwtest

int main(int argc, char** argv)
{
    return mwtest::runSessionTests(argc, argv, "qm-mainwindow-transfer-trouble");
}
