#pragma once
// Driving the whole program as a user does: a script that runs inside the
// program's event loop once its login window shows, and the steps of typing
// and finding windows that the session tests and the session bench share.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <QDir>
#include <QPixmap>

#include <functional>
#include <map>
#include <utility>

#include "login-widget.h"
#include "main-client-windows.h"
#include "sheet_responder.h"
#include "startup-main.h"
#include "vexo_message_sheet.h"

namespace session {

template <typename Widget>
Widget* visibleWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Widget*>(widget))
            if (found->isVisible())
                return found;
    return nullptr;
}

// Replaces what a field holds, key by key.
inline void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// The program's close confirmation is agreed to from now on; a progress
// sheet is left to run.
inline void answerCloseQuestion()
{
    installSheetResponder([](const SheetRequest& request) {
        return request.type == VexoMessageSheet::Processing ||
                       request.type == VexoMessageSheet::ProcessingWithAnimation
                   ? 0
                   : int(QMessageBox::Ok);
    });
}

namespace detail {

inline std::function<void()>& loginScript()
{
    static std::function<void()> script;
    return script;
}

inline std::function<void()>& beforeClosing()
{
    static std::function<void()> step;
    return step;
}

inline void startScriptWhenLoginShown()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            auto* poll = new QTimer(qApp);
            QObject::connect(poll, &QTimer::timeout, [poll] {
                if (!visibleWindow<LoginWidget>())
                    return;
                poll->stop();
                poll->deleteLater();
                auto script = std::move(loginScript());
                script();
                if (auto step = std::move(beforeClosing()))
                    step();
                QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
            });
            poll->start(20);
        },
        Qt::QueuedConnection);
}

}  // namespace detail

// Runs script once the program shows its login window, from inside its
// event loop, then before_closing (if any), then closes every window as a
// user ends the program. Call before the application object is made: the
// hook is Qt's own (qAddPreRoutine).
inline void runWhenLoginShown(std::function<void()> script, std::function<void()> before_closing = {})
{
    detail::loginScript() = std::move(script);
    detail::beforeClosing() = std::move(before_closing);
    qAddPreRoutine(detail::startScriptWhenLoginShown);
}

// The program's start-up with `script` run once the login window shows; the
// close question is agreed to, also after a failed check, so that the
// program always ends. qMain's result.
inline int runProgram(int argc, char** argv, std::function<void()> script)
{
    runWhenLoginShown(std::move(script), answerCloseQuestion);
    return qMain(argc, argv, [] { return new MainClientWindows; });
}

// A picture of the widget's window saved into `folder` as "NN_<name>.png",
// numbered per folder in the order taken; the picture, for other uses.
inline QPixmap savePicture(QWidget* widget, const QString& folder, const QString& name)
{
    static std::map<QString, int> taken;
    QDir().mkpath(folder);
    const QPixmap picture = widget->window()->grab();
    picture.save(QStringLiteral("%1/%2_%3.png").arg(folder).arg(++taken[folder], 2, 10, QLatin1Char('0')).arg(name));
    return picture;
}

}  // namespace session
