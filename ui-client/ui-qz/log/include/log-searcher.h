#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class LogReader;

// Runs the Log window's slow reads (keyword searches, which read every row)
// on a thread of its own over a LogReader, so that the window keeps
// answering meanwhile. One read at a time: a new one, or cancel(), stops the
// one running or waiting, and only the newest one's result comes back. The
// reader's connection is used on that thread alone. GUI thread only.
class LogSearcher : public QObject {
    Q_OBJECT
public:
    // Runs on the search thread; the function it returns runs back on this
    // object's thread with what was read, unless cancelled meanwhile.
    using Work = std::function<std::function<void()>(LogReader& reader, const std::function<bool()>& cancelled)>;

    explicit LogSearcher(QObject* parent = nullptr);
    // Cancels what runs and waits for the thread to end.
    ~LogSearcher() override;

    void start(Work work);
    void cancel();
    // True from start() until its result is delivered or cancelled.
    bool busy() const { return m_busy; }
    // True once every read started has come back from the search thread,
    // shown or dropped: a dropped read's page can no longer land after that.
    bool idle() const { return m_in_flight == 0; }

private:
    void run(uint64_t generation, const Work& work);

    QThread m_thread;
    QObject* m_context = nullptr;  // lives on m_thread: runs the work there
    std::unique_ptr<LogReader> m_reader;  // used on m_thread only
    std::atomic<uint64_t> m_generation{0};
    bool m_busy = false;
    int m_in_flight = 0;  // reads started and not yet back on this object's thread
};
