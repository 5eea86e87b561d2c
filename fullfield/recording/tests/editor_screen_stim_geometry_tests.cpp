/*
 * Checks the pure conversion between check size in angle seconds and whole scan lines, without a
 * page or a record. Each table row runs through one call, which cuts the wanted angle to the
 * limits, rounds it to a line count and returns the angle of that count. The other tests cover
 * screens too small for the limits and the view angle helpers.
 */
#include "fullfield/recording/editor/pattern_geometry.h"

#include <gtest/gtest.h>

namespace {

// Worked by hand from the conversion: max = round(deg(atan(h / d)) * 3600), min the same for
// two lines, lines = round(half lines * tan(s) * d / h), shown = the angle of those lines.
struct TGeometryCase
{
    const char *What;
    // The inputs of the call; the fields after them are the expected results. Min_ holds the
    // minutes of the shown angle, as Min is already the lower limit in seconds.
    int HalfLines, HalfHeight, Distance, Angle;
    int Min, Max, Lines, Shown, Deg, Min_, Sec, Squares, Total;
};

// In the fourth row 3600 seconds give 384 * tan(1°) * 800 / 150 = 35.75, so 36 lines, which show
// as 3625 seconds or 1°0'25". In every row the squares are twice the whole checks in half a
// screen: 384 / 36 gives 10, so 20.
const TGeometryCase kCases[] = {
    {"between two counts snaps to the nearest", 512, 120, 1000, 1800, 97, 24634, 37, 1789, 0, 29, 49, 26, 1024},
    {"above the half-height view angle is cut", 512, 120, 1000, 90000, 97, 24634, 512, 24634, 6, 50, 34, 2, 1024},
    {"below two scan lines is raised", 512, 120, 1000, 10, 97, 24634, 2, 97, 0, 1, 37, 512, 1024},
    {"another monitor and distance", 384, 150, 800, 3600, 201, 38231, 36, 3625, 1, 0, 25, 20, 768},
    {"the default five degrees", 512, 120, 1000, 18000, 97, 24634, 373, 17986, 4, 59, 46, 2, 1024},
    {"a near screen", 300, 200, 500, 1000, 550, 78485, 4, 1100, 0, 18, 20, 150, 600},
};

TEST(EditorScreenStimGeometry, ConvertsAnglesThroughWholeScanLines)
{
    for (const TGeometryCase &c : kCases) {
        SCOPED_TRACE(c.What);
        const TPatternGeometry g = ComputePatternGeometry(c.HalfLines, c.HalfHeight, c.Distance, c.Angle);
        EXPECT_EQ(g.MinSecs, c.Min);
        EXPECT_EQ(g.MaxSecs, c.Max);
        EXPECT_EQ(g.CheckLines, c.Lines);
        EXPECT_EQ(g.Secs, c.Shown);
        EXPECT_EQ(g.Degrees, c.Deg);
        EXPECT_EQ(g.Minutes, c.Min_);
        EXPECT_EQ(g.Seconds, c.Sec);
        EXPECT_EQ(g.Squares, c.Squares);
        EXPECT_EQ(g.TotalLines, c.Total);
    }
}

// Such a screen can't hold the two-line minimum. The line count still stays at 1 or more, so it
// can be used as a divisor, and no squares are reported.
TEST(EditorScreenStimGeometry, ScreenOfFewerThanTwoLinesCountsOneLinePerCheck)
{
    for (const int halfLines : {0, 1}) {
        SCOPED_TRACE(halfLines);
        const TPatternGeometry g = ComputePatternGeometry(halfLines, 120, 1000, 1800);
        EXPECT_GE(g.CheckLines, 1);
        EXPECT_EQ(g.Squares, 0);
        EXPECT_EQ(g.TotalLines, 2 * halfLines);
    }
}

TEST(EditorScreenStimGeometry, ViewAngleAndDistanceAreInverse)
{
    // atan(120 / 1000) = 6.8428 degrees; 120 / tan(6.8 degrees) = 1006.5, 25 % of 240 mm at 1 m.
    EXPECT_NEAR(HalfHeightViewAngle(120, 1000), 6.8428, 1e-4);
    EXPECT_EQ(DistanceForViewAngle(120, 6.8), 1006);
    // Half of 120 mm is 60 mm, and atan(60 / 1000) = 3.4336 degrees.
    EXPECT_NEAR(EffectiveViewAngle(120, 50, 1000), 3.4336, 1e-4);
}

} // namespace
