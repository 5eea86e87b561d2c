/*
 * Checks the pure size, zoom and time base calculations behind the main form with plain numbers,
 * without creating a window. The time base and smallest size tests run through tables that include
 * unusable input, while the others probe single values around limits and roundings.
 */
#include "eog/core/form_layout_rules.h"

#include <gtest/gtest.h>

namespace {

// The first five members up to the saccade time are the input; the rest is the expected time base.
struct TTimeBaseCase
{
    int Index;
    const char *Entry;
    int SamplesPerTick;
    float SaccadeTime;
    int Seconds;
    int64_t PointsPerSecond, SampleCount, GridSize;
    int SecondsPerDiv;
    bool SelectFirst;
};

} // namespace

TEST(EOGFormLayoutRules, TimeBaseOfTheLiveTraces)
{
    // Points per second: 50 * 10000 div round(t * 10000).
    const TTimeBaseCase cases[] = {
        {0, "10", 50, 1.5f, 10, 33, 330, 66, 2, false},
        {1, "30", 50, 1.5f, 30, 33, 990, 198, 6, false},
        {2, "60", 50, 1.0f, 60, 50, 3000, 600, 12, false},
        {3, "180", 40, 0.7f, 180, 57, 10260, 2052, 36, false},
        // Not a number: 10 seconds on the entry that stays selected.
        {2, "abc", 50, 1.0f, 10, 50, 500, 100, 2, false},
        // Nothing or an entry beyond the four: 10 seconds, and entry 0 again.
        {-1, "", 50, 1.0f, 10, 50, 500, 100, 2, true},
        {4, "300", 50, 1.0f, 10, 50, 500, 100, 2, true},
        // A saccade time of 0 gives no points instead of a division by zero.
        {0, "10", 50, 0.0f, 10, 0, 0, 0, 2, false},
    };
    // Worked for the first case: 500000 div 15000 = 33 points a second, times 10 s is 330 samples.
    // A fifth of that is the grid size 66, and a fifth of the 10 s gives 2 s per division.
    for (const TTimeBaseCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Index << " " << c.Entry << " " << c.SaccadeTime);
        const TEOGTimeBase base = EOGTimeBase(c.Index, QLatin1String(c.Entry), c.SamplesPerTick, c.SaccadeTime);
        EXPECT_EQ(base.Seconds, c.Seconds);
        EXPECT_EQ(base.PointsPerSecond, c.PointsPerSecond);
        EXPECT_EQ(base.SampleCount, c.SampleCount);
        EXPECT_EQ(base.GridSize, c.GridSize);
        EXPECT_EQ(base.SecondsPerDiv, c.SecondsPerDiv);
        EXPECT_EQ(base.SelectFirst, c.SelectFirst);
    }
}

TEST(EOGFormLayoutRules, ZoomStepsByTag)
{
    // Tag 1 halves, so three steps give 0.125. Tag 2 doubles, tag 3 returns to 1, and tag 0 leaves
    // the zoom alone.
    float zoom = 1.0f;
    for (int i = 0; i < 3; ++i)
        zoom = EOGZoomStep(1, zoom);
    EXPECT_FLOAT_EQ(zoom, 0.125f);
    EXPECT_FLOAT_EQ(EOGZoomStep(2, zoom), 0.25f);
    EXPECT_FLOAT_EQ(EOGZoomStep(3, zoom), 1.0f);
    EXPECT_FLOAT_EQ(EOGZoomStep(0, zoom), 0.125f);
}

TEST(EOGFormLayoutRules, PanelSizesAndShares)
{
    // The camera panel doubles above a height of 790. The shares round down, as 803 / 4 = 200, and
    // a phase label is a quarter less 4: 250 - 4 = 246.
    EXPECT_EQ(EOGCameraPanelSize(790), QSize(160, 120));
    EXPECT_EQ(EOGCameraPanelSize(791), QSize(320, 240));
    EXPECT_EQ(EOGQuarter(803), 200);
    EXPECT_EQ(EOGSixtyPercent(555), 333);
    EXPECT_EQ(EOGThird(302), 100);
    EXPECT_EQ(EOGPhaseLabelWidth(1000), 246);
    EXPECT_EQ(EOGFOTableLeft(true), 288);
    EXPECT_EQ(EOGFOTableLeft(false), 0);
}

// The available size less the frame, at most 1024 x 768 and at least 1 x 1: 740 - 30 = 710 stays,
// 1280 - 8 is capped at 1024, and 0 - 8 becomes 1.
TEST(EOGFormLayoutRules, TheSmallestSizeLeavesRoomForTheFrame)
{
    const struct
    {
        QSize Available, Frame, Smallest;
    } cases[] = {
        {{1024, 768}, {0, 0}, {1024, 768}},   {{1024, 768}, {4, 4}, {1020, 764}},  {{1024, 740}, {8, 30}, {1016, 710}},
        {{1280, 1024}, {8, 30}, {1024, 768}}, {{1920, 1200}, {0, 0}, {1024, 768}}, {{0, 0}, {8, 30}, {1, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EOGSmallestSize(c.Available, c.Frame), c.Smallest)
            << c.Available.width() << "x" << c.Available.height();
}
