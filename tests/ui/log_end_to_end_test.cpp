// The Log window after a real session: log in to the test server over TLS,
// make a folder, rename, copy, remove, upload and download through the
// application core, then find each as its sentence in the event log and the
// transfers in the file transfer log.
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

#include "core_fixture.h"
#include "event-generator.h"
#include "log-db.h"
#include "log-page.h"
#include "misc-log-text.h"
#include "misc-log-widget.h"
#include "rich-text-delegate.h"
#include "support/temp_dir.h"
#include "task-monitor.h"
#include "transfer-log-widget.h"
#include "vexo_combo_box.h"
#include "vexo_table_widget.h"
#include "vexoqelt_test_support.h"
#include "support/site_folders.h"

namespace fs = std::filesystem;

namespace {

// Every peer field gets the same session id, and the event carries a single name whose path is
// parent + "/" + name; for example "/docs" and "made" give "/docs/made". opt_path is the second
// path: the new path for a rename or the destination folder for a copy, and it is left empty
// otherwise.
Event makeEvent(EventType type, uint64_t peer, const std::string& parent, const std::string& name,
                const std::string& opt_path = "")
{
    Event event;
    event.type = type;
    event.trigger_peer = peer;
    event.peer_id = peer;
    event.opt_peer_id = peer;
    event.parent = parent;
    event.names = {name};
    event.paths = {parent + "/" + name};
    event.opt_path = opt_path;
    return event;
}

// Counts every transfer log row with an empty filter. A failed search counts as 0, so a WaitUntil
// on this count keeps waiting rather than passing on an error.
size_t transferRows()
{
    TransferLogFilter filter;
    std::vector<TransferLog> rows;
    unsigned int total = 0;
    return LogDB::searchLog(filter, rows, total) == 0 ? rows.size() : 0;
}

// Turns a rich-text cell into the words a user sees. The text goes through a QLabel set to rich
// text, then through a QTextDocument, which drops the markup and leaves plain text.
QString shown(const QString& rich)
{
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setText(rich);
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

}  // namespace

class LogEndToEndTest : public CoreTest {
protected:
    LogEndToEndTest()
    {
        // The task monitor writes a transfer's rows when its task ends.
        m_task_monitor = new TaskMonitor(nullptr);
        // The monitor is moved to the thread before the thread starts, so its work runs on that
        // thread and not on the test's.
        m_task_monitor->moveToThread(&m_task_thread);
        // Made before the thread starts, which then sees it whole.
        m_task_context = new ThreadRunner();
        m_task_context->moveToThread(&m_task_thread);
        m_task_thread.start();
        // startService is called only after the thread is running, so whatever it posts to the
        // monitor has a live event loop to land on.
        m_task_monitor->startService();
    }
    ~LogEndToEndTest() override
    {
        // Stopped on its thread, waited for through a promise the thread
        // checker can see (a blocking queued call is not).
        TaskMonitor* monitor = m_task_monitor;
        ThreadRunner* context = m_task_context;
        context->run([monitor, context] {
            monitor->stopService();
            context->deleteLater();
        });
        // quit and wait come after run has finished the stop on the monitor's thread, so the
        // thread has ended before the monitor is deleted here on the test thread.
        m_task_thread.quit();
        m_task_thread.wait();
        delete m_task_monitor;
    }

    TaskMonitor* m_task_monitor = nullptr;
    ThreadRunner* m_task_context = nullptr;  // on the task monitor's thread, for calls there
    QThread m_task_thread;
};

TEST_F(LogEndToEndTest, EveryOperationShowsAsItsSentence)
{
    // ConnectOk returns the session's peer id; 0 means the login failed, so every later step
    // depends on this check.
    const uint64_t p = ConnectOk();
    ASSERT_NE(p, 0u);
    // The peer id as text prefixes remote locations, as in "<peer>:/docs", while local locations
    // use the prefix "0:".
    const std::string P = std::to_string(p);
    ASSERT_TRUE(qm_test::writeFile(Docs("/a.txt"), "alpha"));
    ASSERT_TRUE(qm_test::writeFile(Docs("/b.txt"), "beta"));
    ASSERT_TRUE(qm_test::writeFile(Docs("/c.txt"), "gamma"));
    fs::create_directories(Docs("/sub"));
    ASSERT_TRUE(qm_test::writeFile(Local("/up.txt"), "upload me"));
    fs::create_directories(Local("/down"));

    // Four remote operations run through the core, and each must return 0. The copy's opt_path
    // names the destination folder, and the rename's names the new path.
    EXPECT_EQ(Run(makeEvent(EV_MKDIR, p, "/docs", "made")), 0);
    EXPECT_EQ(Run(makeEvent(EV_RENAME, p, "/docs", "a.txt", "/docs/renamed.txt")), 0);
    EXPECT_EQ(Run(makeEvent(EV_COPY, p, "/docs", "b.txt", "/docs/sub")), 0);
    EXPECT_EQ(Run(makeEvent(EV_REMOVE, p, "/docs", "c.txt")), 0);
    EventGenerator generator;
    Event upload;
    ASSERT_EQ(generator.createCopyEvent(upload, p, qm_test::locationAt(QString::fromStdString("0:" + Local("/up.txt"))),
                                        qm_test::locationAt(QString::fromStdString(P + ":/docs"))),
              0);
    EXPECT_EQ(Run(upload), 0);
    // A transfer's rows are written when its task ends, off this thread. The test therefore waits
    // up to 10000 ms for the upload's row before it starts the download, which keeps the two
    // transfers in a fixed order.
    ASSERT_TRUE(WaitUntil([] { return transferRows() >= 1; }, 10000));
    Event download;
    ASSERT_EQ(
        generator.createCopyEvent(download, p, qm_test::locationAt(QString::fromStdString(P + ":/docs/renamed.txt")),
                                  qm_test::locationAt(QString::fromStdString("0:" + Local("/down")))),
        0);
    EXPECT_EQ(Run(download), 0);
    ASSERT_TRUE(WaitUntil([] { return transferRows() >= 2; }, 10000));
    // The download fetches the renamed file, so its content "alpha" shows the rename of a.txt
    // really happened on the server.
    EXPECT_EQ(qm_test::readFile(Local("/down/renamed.txt")), "alpha");

    LogPage page(nullptr);
    page.show();
    QTableWidget* events = page.miscLogWidget()->table()->getTable();
    QStringList sentences;
    // The table lists the newest event first, so prepending each row builds the list oldest first.
    // Column 1 holds the sentence under kRichTextRole.
    for (int row = 0; row < events->rowCount(); ++row) {
        QTableWidgetItem* item = events->item(row, 1);
        ASSERT_NE(item, nullptr);
        sentences.prepend(shown(item->data(RichTextDelegate::kRichTextRole).toString()));  // oldest first
    }
    // Seven rows are expected: the login plus the six operations (mkdir, rename, copy, remove,
    // upload, download).
    ASSERT_EQ(sentences.size(), 7) << sentences.join('\n').toStdString();
    EXPECT_TRUE(sentences[0].startsWith("alice logged in to ")) << sentences[0].toStdString();
    EXPECT_EQ(sentences[1], "alice created folder made.");
    EXPECT_EQ(sentences[2], "alice renamed a.txt to renamed.txt.");
    // The copy names the whole destination as its writer stored it.
    EXPECT_TRUE(sentences[3].startsWith("alice copied b.txt to ") && sentences[3].contains("/docs/sub"))
        << sentences[3].toStdString();
    EXPECT_EQ(sentences[4], "alice deleted c.txt.");
    EXPECT_EQ(sentences[5], "alice uploaded up.txt.");
    EXPECT_EQ(sentences[6], "alice downloaded renamed.txt.");
    vexotest::saveScreenshot(&page, "log_end_to_end_events");

    // Index 1 of the view selector switches to the file transfer log.
    page.viewSelector()->setCurrentIndex(1);
    QTableWidget* transfers = page.transferLogWidget()->table()->getTable();
    // Newest first: row 0 is the later download and row 1 the upload. Column 1 is the user, column
    // 2 the file name and column 3 the direction.
    ASSERT_EQ(transfers->rowCount(), 2);
    EXPECT_EQ(transfers->item(0, 2)->text(), "renamed.txt");
    EXPECT_EQ(transfers->item(0, 3)->text(), "Download");
    EXPECT_EQ(transfers->item(1, 2)->text(), "up.txt");
    EXPECT_EQ(transfers->item(1, 3)->text(), "Upload");
    EXPECT_EQ(transfers->item(1, 1)->text(), "alice");
    vexotest::saveScreenshot(&page, "log_end_to_end_transfers");
}

int main(int argc, char** argv)
{
    // The QApplication must exist before the library is set up and before any widget is made in a
    // test.
    QApplication app(argc, argv);
    vexotest::initLibrary();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
