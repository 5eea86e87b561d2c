/*
 * Passes a window's geometry, frame and screen area to FitWindow and applies the result.
 */
#include "fullfield/recording/controls/screen_fit.h"

#include "fullfield/recording/core/window_fit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

void FitToScreen(QWidget &Window, const QSize &Minimum)
{
    const QScreen *screen = Window.screen();
    if (!screen) return;
    // Only a shown window knows its frame.
    const QWindow *handle = Window.windowHandle();
    const TWindowFit fit = FitWindow(Window.geometry(), Minimum, screen->availableGeometry(),
                                     handle ? handle->frameMargins() : QMargins());
    // The minimum goes first, since Qt would otherwise hold the new geometry to the old, larger
    // minimum size.
    Window.setMinimumSize(fit.Minimum);
    if (fit.Bounds != Window.geometry()) Window.setGeometry(fit.Bounds);
}
