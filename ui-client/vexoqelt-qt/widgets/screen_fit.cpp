#include "screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// Set on a window once it was fitted with its real frame.
const char kFittedInFrame[] = "qm_fitted_in_frame";

// A window the window manager puts a frame around.
bool framed(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    const Qt::WindowFlags flags = window->windowFlags();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool) &&
           !(flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
}

// The frame's margins: the real ones once the window manager has framed the
// window; before that, room for a title bar and thin borders. A window sized
// before it is framed otherwise fills the area, and its title bar goes
// beyond it.
QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins real(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    if (!real.isNull() || !framed(window))
        return real;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = qMax(1, window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window));
    return QMargins(border, title + border, border, border);
}

}  // namespace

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
    return screen->availableGeometry().marginsRemoved(frameMargins(window));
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
    const QMargins frame = frameMargins(window);
    QRect placed(window->pos() + QPoint(frame.left(), frame.top()), fitted);
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    if (placed.topLeft() != window->pos() + QPoint(frame.left(), frame.top()))
        window->move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

bool ScreenFitFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped: it opens fitted,
    // with room for the frame it will get. Once the window manager has
    // framed it (a move or resize follows), it is fitted once more with
    // the real frame; later moves are the user's.
    const QEvent::Type kind = event->type();
    if ((kind == QEvent::Show || kind == QEvent::Move || kind == QEvent::Resize) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (!widget->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
            type == Qt::Desktop)
            return QObject::eventFilter(watched, event);
        if (kind == QEvent::Show) {
            fitToScreen(widget);
        } else if (widget->isVisible() && !widget->property(kFittedInFrame).toBool() &&
                   widget->frameGeometry() != widget->geometry()) {
            widget->setProperty(kFittedInFrame, true);
            fitToScreen(widget);
        }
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
