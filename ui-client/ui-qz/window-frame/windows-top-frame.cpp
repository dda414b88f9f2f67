#include "windows-top-frame.h"

void addWindowsTopFrame(QBoxLayout* layout)
{
    // Only one desktop system wants the extra line (a frame of 1 px on its
    // title bar's edge); this build has its own window frames.
    (void)layout;
}

int windowsTopFrameHeight(double scale)
{
    return static_cast<int>(scale);
}
