#include "fullfield/recording/core/window_fit.h"

#include <gtest/gtest.h>

TEST(WindowFit, TheWindowAndItsFrameStayOnTheScreensAvailableArea)
{
    struct TCase
    {
        const char *Name;
        QRect Asked;
        QRect Available;
        QMargins Frame;
        QRect Bounds;
        QSize Minimum;
    };
    const QSize minimum(1024, 768);
    const TCase cases[] = {
        // The window's start bounds (0, 0, 600, 800) grow to the minimum width; a frame of
        // 2 pixels moves the client area in by 2.
        {"large screen", {0, 0, 600, 800}, {0, 0, 1280, 1024}, {2, 2, 2, 2}, {2, 2, 1024, 800}, {1024, 768}},
        // 768 - 4 rows of the screen are left for the client area: the minimum gives way.
        {"small screen", {0, 0, 600, 800}, {0, 0, 1024, 768}, {2, 2, 2, 2}, {2, 2, 1020, 764}, {1020, 764}},
        // A title bar of 30 and a task bar that leaves 1024 x 728 from y 40.
        {"title and task bar", {0, 0, 600, 800}, {0, 40, 1024, 728}, {1, 30, 1, 1}, {1, 70, 1022, 697}, {1022, 697}},
        {"no frame, exactly the minimum", {0, 0, 600, 800}, {0, 0, 1024, 768}, {}, {0, 0, 1024, 768}, {1024, 768}},
        // A window asked for right of and below the screen comes back onto it, at least as high
        // as the minimum.
        {"moved back", {900, 500, 1100, 700}, {0, 0, 1280, 1024}, {}, {180, 256, 1100, 768}, {1024, 768}},
        {"second screen", {0, 0, 600, 800}, {1280, 0, 1280, 1024}, {}, {1280, 0, 1024, 800}, {1024, 768}},
    };
    for (const TCase &c : cases) {
        const TWindowFit fit = FitWindow(c.Asked, minimum, c.Available, c.Frame);
        EXPECT_EQ(fit.Bounds, c.Bounds) << c.Name;
        EXPECT_EQ(fit.Minimum, c.Minimum) << c.Name;
    }
}
