// The Log window's search thread on its own: a cancelled read is stopped
// and never shown, and a read started before a newer one is never shown
// after it, even when its page was already on its way to the window.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "log-searcher.h"

namespace {

const int kWaitMs = 20000;

// Waits on the test's own thread without turning its event loop, so that
// nothing posted to it is handled meanwhile. False on time-out.
bool waitWithoutEvents(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

class LogSearcherTest : public QObject {
    Q_OBJECT
private slots:
    // A slow keyword read cancelled (the window closed, or reopened with no
    // keyword): the read is told to stop at once and its page never shows.
    void cancelStopsTheReadAndDropsItsPage()
    {
        LogSearcher searcher;
        std::atomic<bool> running{false};
        std::atomic<bool> interrupted{false};
        bool shown = false;
        searcher.start([&](LogReader&, const std::function<bool()>& cancelled) -> std::function<void()> {
            running = true;
            // A read of every record: it goes on until told to stop, or
            // gives up after the test's deadline.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (!cancelled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            interrupted = cancelled();
            return [&] { shown = true; };
        });
        QVERIFY2(waitWithoutEvents(running), "the read never started");
        QVERIFY(searcher.busy());
        searcher.cancel();
        QVERIFY(!searcher.busy());
        QTRY_VERIFY2_WITH_TIMEOUT(searcher.idle(), "the cancelled read never came back", kWaitMs);
        QVERIFY2(interrupted, "the read was not told to stop: it ran to its end");
        QVERIFY2(!shown, "the cancelled read's page was shown");
    }

    // Keyword A's page is read and on its way to the window when keyword B's
    // read starts: A's page must not show, B's alone does.
    void anOlderPageOnItsWayIsNotShownAfterANewerKeyword()
    {
        LogSearcher searcher;
        QStringList shown;
        std::atomic<bool> a_read{false};
        searcher.start([&](LogReader&, const std::function<bool()>&) -> std::function<void()> {
            a_read = true;
            return [&] { shown << QStringLiteral("A"); };
        });
        // A's page is read and posted to this thread, whose loop has not
        // turned since: it waits there, not yet shown.
        QVERIFY2(waitWithoutEvents(a_read), "A's read never ran");
        searcher.start([&](LogReader&, const std::function<bool()>&) -> std::function<void()> {
            return [&] { shown << QStringLiteral("B"); };
        });
        QTRY_VERIFY2_WITH_TIMEOUT(!searcher.busy(), "B's page never came", kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(searcher.idle(), "a read never came back", kWaitMs);
        QCOMPARE(shown, QStringList{QStringLiteral("B")});
    }
};

QTEST_GUILESS_MAIN(LogSearcherTest)
#include "log_searcher_test.moc"
