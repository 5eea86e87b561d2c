#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window goes on its screen: its bounds and the smallest size it may take.
struct TWindowFit
{
    QRect Bounds; // the client area, without the frame
    QSize Minimum;
};

// Asked (the client area the window asks for) grown to Minimum, then shrunk and moved so that
// the window with its Frame lies inside the screen's Available area; on a screen too small
// for Minimum and the frame, the minimum is what the screen leaves.
[[nodiscard]] TWindowFit FitWindow(const QRect &Asked, const QSize &Minimum, const QRect &Available,
                                   const QMargins &Frame);
