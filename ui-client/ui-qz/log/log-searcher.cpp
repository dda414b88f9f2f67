#include "log-searcher.h"

#include <mutex>

#include "log-reader.h"

namespace {

// Held while a call is posted to the other thread, and taken there before
// the call reads what it carries (its own captures included, so it is not
// reached through one): Qt's posted event orders the two as well, but under
// a lock of its own that ThreadSanitizer cannot see into.
std::mutex g_handover;

}  // namespace

LogSearcher::LogSearcher(QObject* parent) : QObject(parent), m_reader(new LogReader)
{
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("log-search"));
    m_thread.start();
}

LogSearcher::~LogSearcher()
{
    cancel();
    m_thread.quit();
    m_thread.wait();
    // Answers the thread posted and this one never ran are dropped with
    // this object, here: after the thread's last post.
    { std::lock_guard<std::mutex> taken(g_handover); }
    // The thread has ended: nothing uses the reader or the context any more.
    delete m_context;
    m_reader.reset();
}

void LogSearcher::start(Work work)
{
    const uint64_t generation = ++m_generation;
    m_busy = true;
    ++m_in_flight;
    std::lock_guard<std::mutex> lock(g_handover);
    QMetaObject::invokeMethod(
        m_context,
        [this, generation, work = std::move(work)] {
            { std::lock_guard<std::mutex> taken(g_handover); }
            run(generation, work);
        },
        Qt::QueuedConnection);
}

void LogSearcher::cancel()
{
    ++m_generation;
    m_busy = false;
}

void LogSearcher::run(uint64_t generation, const Work& work)
{
    // On the search thread. Reads asked for after this one make it moot.
    const std::function<bool()> cancelled = [this, generation] { return m_generation.load() != generation; };
    std::function<void()> deliver;
    if (!cancelled())
        deliver = work(*m_reader, cancelled);
    // Every read goes back, shown or not, so that idle() tells when none can
    // land any more.
    std::lock_guard<std::mutex> lock(g_handover);
    QMetaObject::invokeMethod(
        this,
        [this, generation, deliver = std::move(deliver)] {
            { std::lock_guard<std::mutex> taken(g_handover); }
            --m_in_flight;
            if (!deliver || m_generation.load() != generation)
                return;
            m_busy = false;
            deliver();
        },
        Qt::QueuedConnection);
}
