#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <future>

// Runs work on a running thread's event loop and waits for its result: how
// the core calls an object that lives on another thread and needs the answer
// now. The hand-over goes through a future, which every tool can see, rather
// than Qt's blocking queued call.
template <typename Result>
Result runOnThread(QThread* thread, const std::function<Result()>& work)
{
    std::promise<Result> done;
    auto* anchor = new QObject;
    anchor->moveToThread(thread);
    QMetaObject::invokeMethod(
        anchor,
        [anchor, &work, &done] {
            done.set_value(work());
            anchor->deleteLater();
        },
        Qt::QueuedConnection);
    return done.get_future().get();
}
