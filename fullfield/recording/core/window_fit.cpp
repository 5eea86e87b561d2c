/*
 * Fits a requested rectangle into the screen area left inside the frame, settling the size before
 * the position.
 */
#include "fullfield/recording/core/window_fit.h"

#include <algorithm>

TWindowFit FitWindow(const QRect &Asked, const QSize &Minimum, const QRect &Available, const QMargins &Frame)
{
    const QRect room = Available.marginsRemoved(Frame);
    const QSize minimum = Minimum.boundedTo(room.size());
    const QSize size = Asked.size().expandedTo(minimum).boundedTo(room.size());
    // The size never exceeds room, so the upper limit cannot fall below the lower, as std::clamp
    // requires.
    const int x = std::clamp(Asked.x(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(Asked.y(), room.top(), room.top() + room.height() - size.height());
    return {QRect(QPoint(x, y), size), minimum};
}
