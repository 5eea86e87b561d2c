/*
 * Checks the arithmetic of the grid laid over a fundus picture, in three parts: stepping a
 * placement, turning its percentages into a pixel rectangle, and keeping it in an ini section. A
 * placement holds top, left and size in percent, and the functions take and return it as a value,
 * so the tests need no form.
 */
#include "common/ini/ini_file.h"
#include "imaging/fundus/fundus_grid.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a placement when an expectation fails. It stands outside any namespace, like
// the type, so that argument-dependent lookup finds it.
static std::ostream &operator<<(std::ostream &Out, const TGridPlacement &Grid)
{
    return Out << "{top " << Grid.Top << ", left " << Grid.Left << ", size " << Grid.Size << "}";
}

TEST(FundusGrid, EachButtonStepsOnePercent)
{
    // The order is top, left, size. Growing about the centre adds 2 to the size and takes 1 from
    // top and left: the vertical centre is 10 + 50 / 2 = 35 before and 9 + 52 / 2 = 35 after.
    const TGridPlacement start{10, 1, 50};
    const struct
    {
        TGridMove Move;
        TGridGrowth Growth;
        TGridPlacement Expected;
    } cases[] = {
        {TGridMove::Up, TGridGrowth::FromCorner, {9, 1, 50}},
        {TGridMove::Down, TGridGrowth::FromCorner, {11, 1, 50}},
        {TGridMove::Left, TGridGrowth::FromCorner, {10, 0, 50}},
        {TGridMove::Right, TGridGrowth::FromCorner, {10, 2, 50}},
        {TGridMove::Grow, TGridGrowth::FromCorner, {10, 1, 51}},
        {TGridMove::Shrink, TGridGrowth::FromCorner, {10, 1, 49}},
        // The moves are the same about the centre; growing keeps the centre where it was.
        {TGridMove::Up, TGridGrowth::AboutCentre, {9, 1, 50}},
        {TGridMove::Right, TGridGrowth::AboutCentre, {10, 2, 50}},
        {TGridMove::Grow, TGridGrowth::AboutCentre, {9, 0, 52}},
        {TGridMove::Shrink, TGridGrowth::AboutCentre, {11, 2, 48}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MovedGrid(start, c.Move, c.Growth), c.Expected)
            << "move " << int(c.Move) << ", growth " << int(c.Growth);
}

TEST(FundusGrid, StepsHaveNoLimits)
{
    // Left and up bring both offsets to -1. Shrinking about the centre then adds 1 to each and
    // takes 2 from the size, which gives 0, 0 and 1 - 2 = -1, unclamped.
    TGridPlacement grid{0, 0, 1};
    grid = MovedGrid(grid, TGridMove::Left, TGridGrowth::FromCorner);
    grid = MovedGrid(grid, TGridMove::Up, TGridGrowth::FromCorner);
    grid = MovedGrid(grid, TGridMove::Shrink, TGridGrowth::AboutCentre);
    EXPECT_EQ(grid, (TGridPlacement{0, 0, -1}));
}

// Percent of the picture, each edge rounded half to even on its own.
TEST(FundusGrid, RectangleOverThePicture)
{
    // QRect takes x before y, while a placement has top before left. In the third case left -2 %
    // of 400 gives x = -8 and top 9 % of 300 gives y = 27. The size applies to width and height
    // separately, so the grid has the proportions of the picture.
    const struct
    {
        TGridPlacement Grid;
        int Width;
        int Height;
        QRect Expected;
    } cases[] = {
        {{0, 0, 100}, 640, 480, QRect(0, 0, 640, 480)},
        {{-1, -1, 81}, 320, 240, QRect(-3, -2, 259, 194)}, // -3.2, -2.4, 259.2 x 194.4
        {{9, -2, 52}, 400, 300, QRect(-8, 27, 208, 156)},
        {{1, 1, 50}, 50, 50, QRect(0, 0, 25, 25)},      // 0.5 rounds to 0
        {{3, 3, 50}, 50, 50, QRect(2, 2, 25, 25)},      // 1.5 rounds to 2
        {{5, 5, 25}, 10, 10, QRect(0, 0, 2, 2)},        // 0.5 and 2.5 round to 0 and 2
        {{50, 50, 0}, 641, 481, QRect(320, 240, 0, 0)}, // 320.5 and 240.5 round to even
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridRectOf(c.Grid, c.Width, c.Height), c.Expected)
            << c.Grid << " over " << c.Width << "x" << c.Height;
}

TEST(FundusGrid, PlacementLivesInTheFramesSection)
{
    TMemIniFile ini(QString{});
    EXPECT_EQ(ReadGridPlacement(ini, QStringLiteral("HRA2")), TGridPlacement{}) << "0, 0 and 100 without keys";
    WriteGridPlacement(ini, QStringLiteral("HRA2"), TGridPlacement{-1, 7, 81});
    EXPECT_EQ(ini.ReadString(QStringLiteral("HRA2"), QStringLiteral("gt"), {}), "-1");
    EXPECT_EQ(ini.ReadString(QStringLiteral("HRA2"), QStringLiteral("gl"), {}), "7");
    EXPECT_EQ(ini.ReadString(QStringLiteral("HRA2"), QStringLiteral("gs"), {}), "81");
    EXPECT_EQ(ReadGridPlacement(ini, QStringLiteral("HRA2")), (TGridPlacement{-1, 7, 81}));
    EXPECT_EQ(ReadGridPlacement(ini, QStringLiteral("Visucam")), TGridPlacement{}) << "each frame its own section";
    // Only the size key exists in this section, and its text does not parse, so the default of 100
    // is used instead of 0.
    ini.WriteString(QStringLiteral("Visucam"), QStringLiteral("gs"), QStringLiteral("much"));
    EXPECT_EQ(ReadGridPlacement(ini, QStringLiteral("Visucam")).Size, 100) << "not a number";
}
