#pragma once
// Windows open within the screen's available area, whatever the screen and
// its scale: a size made for a large screen (a window's default, a fixed
// size) is cut down to the area and the window moved inside it, so that
// no button lies off the screen. Menus and tips place themselves.
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// The available area of the screen that shows `window` (the primary
// screen's before it has one), less the window's frame: the real one once
// the window manager has framed the window, room for a title bar and
// borders before.
QRect windowArea(const QWidget* window);

// Resizes `window` to fit windowArea() (a fixed size too) and moves it
// inside; a window that fits is left as it is.
void fitToScreen(QWidget* window);

// Fits every window as it is shown, and once more when its real frame is
// known; installed on the application.
class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one ScreenFitFilter on the application (a second call does nothing).
void fitWindowsToScreen();
