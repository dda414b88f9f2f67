#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <future>
#include <mutex>

namespace run_on_thread_detail {

// Orders the caller's writes (the work, the promise, the anchor) before the
// thread reads them. Qt's posted event orders them too, but under a lock of
// its own that ThreadSanitizer cannot see into. Constant-initialised: no
// thread writes it before its first use.
inline std::mutex handover;

}  // namespace run_on_thread_detail

// Runs work on a running thread's event loop and waits for its result: how
// the core calls an object that lives on another thread and needs the answer
// now. The hand-over goes through a lock and a future, which every tool can
// see, rather than Qt's blocking queued call.
template <typename Result>
Result runOnThread(QThread* thread, const std::function<Result()>& work)
{
    std::promise<Result> done;
    std::future<Result> result = done.get_future();
    {
        std::lock_guard<std::mutex> lock(run_on_thread_detail::handover);
        auto* anchor = new QObject;
        anchor->moveToThread(thread);
        QMetaObject::invokeMethod(
            anchor,
            [anchor, &work, &done] {
                { std::lock_guard<std::mutex> taken(run_on_thread_detail::handover); }
                done.set_value(work());
                anchor->deleteLater();
            },
            Qt::QueuedConnection);
    }
    return result.get();
}
