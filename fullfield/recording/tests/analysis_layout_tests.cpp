/*
 * Checks the arithmetic behind the Analysis page with plain numbers and no window: tag numbers,
 * curve scales, row offsets, zoom steps and keys, the next curve and the plot widths. The
 * functions under test take values and return values, so the tests share no state and can run in
 * any order.
 */
#include "fullfield/recording/core/analysis_layout.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AnalysisLayout, TagBlocksOfFourPointsNumberLabelsMarkersAndOffsetLines)
{
    const int block = EvalTagBlock(4); // 6 tags per row
    struct Case
    {
        int Row, Label, Marker1, Marker4, Offset;
    };
    for (const Case &c : {Case{1, 1, 2, 5, 6}, Case{2, 7, 8, 11, 12}, Case{24, 139, 140, 143, 144}}) {
        EXPECT_EQ(EvalLabelTag(block, c.Row), c.Label) << c.Row;
        EXPECT_EQ(EvalMarkerTag(block, c.Row, 1), c.Marker1) << c.Row;
        EXPECT_EQ(EvalMarkerTag(block, c.Row, 4), c.Marker4) << c.Row;
        EXPECT_EQ(EvalOffsetLineTag(block, c.Row), c.Offset) << c.Row;
        EXPECT_EQ(EvalTagRow(block, c.Marker4), c.Row);
    }
    EXPECT_EQ(EvalTagPoint(block, 4, 8), 1);
    EXPECT_EQ(EvalTagPoint(block, 4, 11), 4);
    EXPECT_EQ(EvalTagPoint(block, 4, 7), 0);  // label
    EXPECT_EQ(EvalTagPoint(block, 4, 12), 0); // offset line
    EXPECT_EQ(EvalTagRow(block, 356), 0);     // the common time zero is no row's
}

TEST(AnalysisLayout, CurveScalesFollowTheSmallestRangeAndUnmappedCurvesTakeTheMinimumSoFar)
{
    const TCurveScales equal = ComputeCurveScales({5e-4f, 5e-4f, std::nullopt});
    EXPECT_FALSE(equal.Differ);
    EXPECT_FLOAT_EQ(equal.Scale[0], 1.0f);
    EXPECT_FLOAT_EQ(equal.Scale[2], 1.0f);

    // 1 mV, 0.25 mV, unmapped (takes 0.25 mV), 0.5 mV.
    const TCurveScales mixed = ComputeCurveScales({1e-3f, 2.5e-4f, std::nullopt, 5e-4f});
    EXPECT_TRUE(mixed.Differ);
    // The scale is the smallest range over the curve's own, here 0.25 / 1 = 0.25 and 0.25 / 0.5 =
    // 0.5.
    EXPECT_FLOAT_EQ(mixed.Scale[0], 0.25f);
    EXPECT_FLOAT_EQ(mixed.Scale[1], 1.0f);
    EXPECT_FLOAT_EQ(mixed.Scale[2], 1.0f);
    EXPECT_FLOAT_EQ(mixed.Scale[3], 0.5f);

    // An unmapped first curve has no minimum yet and keeps the plain scale.
    const TCurveScales first = ComputeCurveScales({std::nullopt, 1e-3f, 2e-3f});
    EXPECT_FLOAT_EQ(first.Scale[0], 1.0f);
    EXPECT_FLOAT_EQ(first.Scale[2], 0.5f);
}

TEST(AnalysisLayout, RowsStackFromTheTopAndOffsetsCountInTwentieths)
{
    // Three rows of 1 mV: range 0..4 mV, the top row at 3 mV.
    EXPECT_FLOAT_EQ(EvalRowOffset(3, 1, 1e-3f, 4e-3f, 0), 3e-3f);
    EXPECT_FLOAT_EQ(EvalRowOffset(3, 3, 1e-3f, 4e-3f, 0), 1e-3f);
    // One step is a twentieth of the 4 mV range, 0.2 mV: two steps up from 1 mV give 1.4 mV, one
    // down 0.8 mV.
    EXPECT_FLOAT_EQ(EvalRowOffset(3, 3, 1e-3f, 4e-3f, 2), 1.4e-3f);
    EXPECT_FLOAT_EQ(EvalRowOffset(3, 3, 1e-3f, 4e-3f, -1), 0.8e-3f);
}

TEST(AnalysisLayout, ShownShareOfTheSweepAndItsGrid)
{
    struct Case
    {
        int Perc, Shown;
    };
    // Below 30 percent the whole sweep is shown, which also covers 0; 30 itself still counts as a
    // share.
    for (const Case &c : {Case{29, 1000}, Case{30, 300}, Case{50, 500}, Case{99, 990}, Case{100, 1000}, Case{0, 1000}})
        EXPECT_EQ(EvalShownSamples(1000, c.Perc), c.Shown) << c.Perc;
    EXPECT_FLOAT_EQ(EvalXGridStep(0.2f, 100), 0.02f); // 0.2 s in ten parts
    EXPECT_FLOAT_EQ(EvalXGridStep(0.1f, 5), 0.1f);    // no parts: the whole time
}

TEST(AnalysisLayout, RangeEdgesAreWholeMillisecondsAfterTheStimulus)
{
    // 1 ms per sample, stimulus at 20 ms: sample 51 lies 30 ms after it.
    EXPECT_EQ(EdgeTimeMs(51, 1e-3f, 0.02f), 30);
    EXPECT_EQ(EdgeTimeMs(11, 1e-3f, 0.02f), -10);
    // 0.4 ms per sample: sample 4 lies at 1.2 ms, rounded to 1.
    EXPECT_EQ(EdgeTimeMs(4, 4e-4f, 0), 1);
}

TEST(AnalysisLayout, ZoomStepsOnTheOneTwoFiveScaleAndStoredValuesAreLimited)
{
    float zoom = 1.0f;
    for (float expected : {0.5f, 0.2f, 0.1f, 0.05f}) {
        // Feeds each result into the next step, so rounding adds up and the tolerance is relative.
        zoom = StepZoom(true, zoom);
        EXPECT_NEAR(zoom, expected, expected * 1e-5f);
    }
    EXPECT_NEAR(StepZoom(false, 1.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(LimitStoredZoom(0.2f), 0.2f, 1e-6f);
    EXPECT_NEAR(LimitStoredZoom(0.3f), 0.2f, 1e-6f) << "snapped onto the scale";
    EXPECT_NEAR(LimitStoredZoom(1e9f), 1e6f, 1.0f);
    EXPECT_NEAR(LimitStoredZoom(-5.0f), 1e-9f, 1e-13f);
    // NaN compares false with any limit, so a check written as "less than the minimum" would let
    // it through; it must end at the lower limit.
    EXPECT_NEAR(LimitStoredZoom(std::nanf("")), 1e-9f, 1e-13f);
}

TEST(AnalysisLayout, ZoomKeysMakeTheShortNameSafe)
{
    EXPECT_EQ(ZoomKey(QStringLiteral("ERG"), 2), QStringLiteral("ERG_2"));
    // The equals sign, brackets and tab would upset an ini key; each becomes one underscore, hence
    // two between c and d.
    EXPECT_EQ(ZoomKey(QStringLiteral("a=b[c]\td"), 1), QStringLiteral("a_b_c__d_1"));
}

TEST(AnalysisLayout, NextCurveWithDataWrapsAndStopsAtTheStart)
{
    EXPECT_EQ(NextCurveWithData({true, false, true, false}, 0), 2);
    EXPECT_EQ(NextCurveWithData({true, false, true, false}, 2), 0);
    // Curve 1 is the sole one with data, and the search does not return its own start.
    EXPECT_EQ(NextCurveWithData({false, true, false}, 1), -1);
    EXPECT_EQ(NextCurveWithData({}, 0), -1);
}

TEST(AnalysisLayout, FourArrangementsOfThePlots)
{
    // With more than one plot, each gives up 3 pixels of its share: 900 / 3 - 3 = 297, and the
    // second starts at 300 + 3. Two plots get 450 - 3 = 447, the second from 453.
    const TEvalArrangement both = ArrangeEvalPlots(900, true, true);
    EXPECT_EQ(both.EvalWidth, 297);
    EXPECT_EQ(both.Eval2Left, 303);
    EXPECT_EQ(both.Eval2Width, 297);
    EXPECT_EQ(both.RefWidth, 297);
    const TEvalArrangement typical = ArrangeEvalPlots(900, true, false);
    EXPECT_EQ(typical.EvalWidth, 447);
    EXPECT_EQ(typical.Eval2Width, 0);
    EXPECT_EQ(typical.RefWidth, 447);
    const TEvalArrangement split = ArrangeEvalPlots(900, false, true);
    EXPECT_EQ(split.EvalWidth, 447);
    EXPECT_EQ(split.Eval2Left, 453);
    EXPECT_EQ(split.RefWidth, 0);
    const TEvalArrangement plain = ArrangeEvalPlots(900, false, false);
    EXPECT_EQ(plain.EvalWidth, 900);
    EXPECT_EQ(plain.Eval2Width + plain.RefWidth, 0);
}
