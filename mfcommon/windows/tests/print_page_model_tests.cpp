// The page arithmetic of the multifocal printout, against positions worked out by hand.

#include "mfcommon/windows/printing/core/page_model.h"

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {

TEST(PrintPageModel, PositionsAndHeightsOfTheImagePage)
{
    // The image page (0, 0, 2950, 2100): W = 2951, H = 2101.
    const TPageModel page(QRect(0, 0, 2950, 2100));
    EXPECT_EQ(page.W(), 2951);
    EXPECT_EQ(page.H(), 2101);
    struct TCase
    {
        double F;
        int X, Y;
    };
    // 2951 x 0.5 = 1475.5 goes to the even 1476; 2101 x 0.5 = 1050.5 to 1050.
    const TCase cases[] = {{0.0, 0, 0},       {0.5, 1476, 1050}, {0.03, 89, 63},   {0.05, 148, 105},
                           {0.094, 277, 197}, {0.11, 325, 231},  {0.23, 679, 483}, {0.95, 2803, 1996},
                           {1.0, 2951, 2101}, {0.24, 708, 504},  {0.9, 2656, 1891}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.F);
        EXPECT_EQ(page.X(c.F), c.X);
        EXPECT_EQ(page.Y(c.F), c.Y);
    }
    // 36.7675, 25.212, 73.535 and 24.5117 pixels.
    EXPECT_EQ(page.FontHeight(0.0175), 37);
    EXPECT_EQ(page.FontHeight(0.012), 25);
    EXPECT_EQ(page.FontHeight(0.035), 74);
    EXPECT_EQ(page.FontHeight(0.7 / 60), 25);
}

TEST(PrintPageModel, TheRectangleCountsItsRightAndBottomIn)
{
    // A4 landscape at 96 dpi less 10 pixels round: (10, 10, 1112, 783), W = 1103, H = 774.
    const TPageModel page(QRect(10, 10, 1102, 773));
    EXPECT_EQ(page.Left(), 10);
    EXPECT_EQ(page.Right(), 1112);
    EXPECT_EQ(page.W(), 1103);
    EXPECT_EQ(page.H(), 774);
    // 10 + round(551.5) = 10 + 552, 10 + round(387) = 397; 10 + round(18.06) = 28.
    EXPECT_EQ(page.X(0.5), 562);
    EXPECT_EQ(page.Y(0.5), 397);
    EXPECT_EQ(page.Y(0.0175 + 0.0058333), 28);

    // Halves go to the even neighbour both ways: 10 x 0.25 = 2.5 -> 2, 14 x 0.25 = 3.5 -> 4.
    EXPECT_EQ(TPageModel(QRect(0, 0, 9, 9)).X(0.25), 2);
    EXPECT_EQ(TPageModel(QRect(0, 0, 13, 13)).Y(0.25), 4);
}

TEST(PrintPageModel, PageAndPanelRectangles)
{
    const TPageModel page(QRect(0, 0, 2950, 2100));
    // The body panel (0.05, 0.33, 0.95, 0.95): (148, 693) to (2803, 1996).
    EXPECT_EQ(page.PageRect(0.05, 0.33, 0.95, 0.95), QRect(148, 693, 2655, 1303));
    // The mark box (0.0, 0.11) to (0.094, 0.23) and its outline without the last column and row.
    const QRect mark = page.PageRect(0.0, 0.11, 0.094, 0.23);
    EXPECT_EQ(mark, QRect(0, 231, 277, 252));
    // drawRect with a one-pixel pen covers x to x + width: columns 0 to 276, rows 231 to 482.
    const QRect outline = TPageModel::GdiOutline(mark);
    EXPECT_EQ(outline.x() + outline.width(), 276);
    EXPECT_EQ(outline.y() + outline.height(), 482);

    // A panel's own w and h are Right - Left and Bottom - Top: 1000 and 500 here.
    const QRect panel(100, 200, 1000, 500);
    EXPECT_EQ(TPageModel::SubRect(panel, 0.02, 0.1, 0.3, 0.85), QRect(120, 250, 300, 425));
    // 1000 x 0.0125 = 12.5 -> 12, 500 x 0.005 = 2.5 -> 2, 500 x 0.015 = 7.5 -> 8.
    EXPECT_EQ(TPageModel::SubRect(panel, 0.0125, 0.005, 0.5, 0.015), QRect(112, 202, 500, 8));
}

} // namespace
