#include "screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect windowArea(const QWidget* window)
{
    QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    // The frame (title bar, borders) comes out of the area: the whole
    // window, frame and all, must be on the screen.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    return screen->availableGeometry().marginsRemoved(margins);
}

void fitToScreen(QWidget* window)
{
    const QRect area = windowArea(window);
    if (area.isEmpty())
        return;
    const QSize size = window->size();
    const QSize fitted = size.boundedTo(area.size());
    if (fitted != size) {
        // A fixed size gives way too: the controls of a window cut down by
        // its layout can be reached, those off the screen cannot.
        if (window->minimumWidth() > fitted.width())
            window->setMinimumWidth(fitted.width());
        if (window->minimumHeight() > fitted.height())
            window->setMinimumHeight(fitted.height());
        window->resize(fitted);
    }
    QRect placed(window->pos() + (window->geometry().topLeft() - window->frameGeometry().topLeft()), fitted);
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    if (placed.topLeft() != window->geometry().topLeft())
        window->move(placed.topLeft() - (window->geometry().topLeft() - window->frameGeometry().topLeft()));
}

bool ScreenFitFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped: it opens fitted.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
            type != Qt::Desktop)
            fitToScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

void fitWindowsToScreen()
{
    // One filter per application object; a test makes several in turn.
    static QPointer<ScreenFitFilter> installed;
    if (!qApp || (installed && installed->parent() == qApp))
        return;
    installed = new ScreenFitFilter(qApp);
    qApp->installEventFilter(installed);
}
