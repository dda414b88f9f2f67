// Run under ThreadSanitizer with tests/support/tsan-qt.supp, in one of two
// modes, each as the product uses Qt across threads:
//   race    a thread started from a slot (its creation stack runs through
//           Qt's event loop) writes a value the window thread then reads
//           with no lock: TSan must report it, whatever Qt frames the
//           stacks hold;
//   queued  a thread hands a page of strings to the window thread by a
//           queued signal, as the task front answers a view: Qt's own
//           locked hand-over, which TSan must stay quiet on.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Page {
    std::vector<std::string> rows;
};

class Sender : public QObject {
    Q_OBJECT
signals:
    void sigPage(const Page& page);
};

int g_unguarded = 0;  // the planted race: written on one thread, read on another

__attribute__((noinline)) void racyWrite()
{
    g_unguarded = 42;
}

__attribute__((noinline)) int racyRead()
{
    return g_unguarded;
}

}  // namespace

Q_DECLARE_METATYPE(Page)

#include "tsan_qt_probe.moc"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 || (std::strcmp(argv[1], "race") != 0 && std::strcmp(argv[1], "queued") != 0)) {
        std::fprintf(stderr, "usage: tsan_qt_probe race|queued\n");
        return 2;
    }
    qRegisterMetaType<Page>("Page");
    const bool race = std::strcmp(argv[1], "race") == 0;
    std::thread worker;
    Sender sender;
    size_t received = 0;
    QObject::connect(&sender, &Sender::sigPage, &app,
                     [&received, &app](const Page& page) {
                         for (const std::string& row : page.rows)
                             received += row.size();
                         app.quit();
                     },
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &app, [&] {
        worker = std::thread([&sender, race] {
            if (race) {
                racyWrite();
                return;
            }
            Page page;
            for (int i = 0; i < 100; ++i)
                page.rows.push_back("row " + std::to_string(i) + std::string(40, 'x'));
            emit sender.sigPage(page);
        });
        if (race) {
            // Long enough for the write to land first; TSan reports the pair
            // whichever order they come in.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::printf("read %d\n", racyRead());
            app.quit();
        }
    });
    // Bounded: a lost answer ends the run here, and the test fails on it.
    QTimer::singleShot(60000, &app, [&app] {
        std::fprintf(stderr, "tsan_qt_probe: no answer within 60 s\n");
        app.exit(3);
    });
    const int status = app.exec();
    if (worker.joinable())
        worker.join();
    if (!race && received == 0)
        return 4;
    return status;
}
