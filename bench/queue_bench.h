#pragma once

// What the benches of the Task Manager's views share: a view's reload or a
// click runs, and the bench turns the event loop until the view painted the
// front's answer (up to 10 s; a bench whose answer never came ends here).

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "base-queue.h"

namespace queue_bench {

// Runs act, then turns the loop until the view paints.
inline void untilPainted(BaseQueue& view, const std::function<void()>& act)
{
    bool painted = false;
    QEventLoop loop;
    QObject::connect(&view, &BaseQueue::sigTasksPainted, &loop, [&painted, &loop](quint64) {
        painted = true;
        loop.quit();
    });
    act();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!painted)
        loop.exec();
    if (!painted) {
        std::fprintf(stderr, "the view painted no answer within 10 s\n");
        std::exit(1);
    }
}

inline void reload(BaseQueue& view)
{
    untilPainted(view, [&view] { view.reloadTasks(); });
}

}  // namespace queue_bench
