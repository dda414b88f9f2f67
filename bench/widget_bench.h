#pragma once

// What the benches of the windows share: they run offscreen, with the
// client's own style sheets (labels and tables cost there what they cost in
// the program), with Qt's notes on the offscreen platform kept out of their
// tables, and they time a step as the median of a few runs.

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "style_manager.h"

namespace widget_bench {

inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Before the QApplication is made: offscreen unless a platform is named.
inline void offscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After: the style sheets of the resources folder, and only Qt's critical
// messages shown.
inline void styleLikeTheClient(const QString& resources)
{
    qInstallMessageHandler(quietMessages);
    StyleManager::getInstance()->initialize(
        {resources + QStringLiteral("/qz.stylesheet"), resources + QStringLiteral("/component.business.stylesheet")});
}

// The median in milliseconds of `runs` runs of run, each after prepare
// (untimed) where one is given.
inline double medianMs(int runs, const std::function<void()>& run, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace widget_bench
