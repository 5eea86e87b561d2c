/*
 * Checks the calculations behind the Recording page with fixed inputs and expected numbers,
 * without opening a window or starting a program. Amplifier ranges become a zoom table, a mean
 * amplitude picks a scale from such a table, and a short history smooths that mean. Other cases
 * cover the keys and indexes of stored ranges, trace offsets, artifact levels, colours and the
 * choice of plot for a channel. The tests share no state; only the scale history depends on the
 * order of calls, within its own test.
 */
#include "fullfield/recording/core/display_ranges.h"
#include "fullfield/recording/core/recording_views.h"
#include "fullfield/recording/core/scheme_colours.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {
// Red is the lowest byte and blue the highest, so Rgb(255, 128, 0) is 0x0080FF.
constexpr TColor Rgb(int R, int G, int B)
{
    return TColor(R | (G << 8) | (B << 16));
}
} // namespace

TEST(RecordingZoomTable, NineFractionsTheRangesAndThreeSeriesValues)
{
    // Nine fractions of the smallest range, the nine ranges and three further values make 21
    // entries.
    const std::vector<float> ranges{20e-6f, 50e-6f, 100e-6f, 200e-6f, 500e-6f, 1e-3f, 2e-3f, 5e-3f, 10e-3f};
    // 20 µV / 1000, 400, 200, 100, 40, 20, 10, 4, 2; the ranges; then 20, 50 and 100 mV.
    const std::vector<double> expected{20e-9,  50e-9,  100e-9, 200e-9, 500e-9, 1e-6, 2e-6,  5e-6,  10e-6, 20e-6, 50e-6,
                                       100e-6, 200e-6, 500e-6, 1e-3,   2e-3,   5e-3, 10e-3, 20e-3, 50e-3, 100e-3};
    const std::vector<float> table = BuildZoomTable(ranges);
    ASSERT_EQ(table.size(), expected.size());
    // The tolerance is relative because the entries run from 20 nV to 100 mV; a fixed one would be
    // too wide for the first or too narrow for the last.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_NEAR(table[i], expected[i], expected[i] * 1e-6) << "entry " << i + 1;
    EXPECT_TRUE(BuildZoomTable({}).empty());
}

TEST(RecordingZoomTable, ScaleIsTheFirstEntryAtTwoThirdsOfTheMean)
{
    const std::vector<float> table{1e-6f, 2e-6f, 5e-6f, 10e-6f};
    struct Case
    {
        // Two thirds of 3 µV is 2 µV, which the 2 µV entry just meets; 3.1 µV gives 2.07 µV and
        // moves on to 5 µV. A mean beyond the table takes the last entry.
        float Mean;
        float Scale;
    } cases[] = {{1.5e-6f, 1e-6f}, {3e-6f, 2e-6f}, {3.1e-6f, 5e-6f}, {15e-6f, 10e-6f}, {1.0f, 10e-6f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(ChooseZoomScale(table, c.Mean), c.Scale) << c.Mean;
}

TEST(RecordingScaleHistory, FillsOnForceOrEmptyAndCyclesOtherwise)
{
    // The history holds three values and returns their mean. The calls build on each other, so
    // their order matters.
    TScaleHistory h;
    // Flat curves on an empty history: the default amplitude everywhere.
    EXPECT_FLOAT_EQ(h.Add(0, false), 2e-5f);
    EXPECT_EQ(h.WriteIndex, 1);
    EXPECT_FLOAT_EQ(h.Add(8e-5f, false), 4e-5f); // (8 + 2 + 2) / 3
    EXPECT_EQ(h.WriteIndex, 2);
    EXPECT_FLOAT_EQ(h.Add(0, false), 4e-5f); // a flat one is skipped
    EXPECT_EQ(h.WriteIndex, 2);
    h.Add(5e-5f, false);
    // The third value since the fill has replaced the last default: (8 + 5 + 2) / 3 = 5.
    EXPECT_FLOAT_EQ(h.Add(2e-5f, false), 5e-5f); // 8, 5, 2
    EXPECT_EQ(h.WriteIndex, 1);
    EXPECT_FLOAT_EQ(h.Add(11e-5f, false), 6e-5f); // the oldest went: 11, 5, 2
    EXPECT_EQ(h.WriteIndex, 2);
    // Force overwrites all three values, so the mean follows at once instead of after three calls.
    EXPECT_FLOAT_EQ(h.Add(1e-6f, true), 1e-6f);
    EXPECT_EQ(h.WriteIndex, 1);
}

TEST(RecordingDefaultRanges, KeysOfTheProgramAndStep)
{
    struct Case
    {
        bool Bio;
        const char *Name;
        bool Differ;
        int Step;
        const char *Key;
    } cases[] = {
        {true, "ERG Standard", false, 4, "Bio_ERG_Standard"},
        {false, "ERG Standard", false, 4, "Avg_ERG_Standard"},
        {true, "ERG Standard", true, 4, "Bio_ERG_Standard_4"},
        {false, "a=b [c]\td", false, 1, "Avg_a_b__c__d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultRangesKey(c.Bio, QString::fromLatin1(c.Name), c.Differ, c.Step), QString::fromLatin1(c.Key));
}

TEST(RecordingDefaultRanges, StoredIndexOutsideTheTableGivesTheDefault)
{
    // Indexes count from one: 1 and 21 are the outermost valid ones, and whatever lies outside
    // gives the default 14.
    EXPECT_EQ(StoredZoomIndex(0, 21, 14), 14);
    EXPECT_EQ(StoredZoomIndex(22, 21, 14), 14);
    EXPECT_EQ(StoredZoomIndex(-3, 21, 14), 14);
    EXPECT_EQ(StoredZoomIndex(1, 21, 14), 1);
    EXPECT_EQ(StoredZoomIndex(21, 21, 14), 21);
}

TEST(RecordingTraces, OffsetsSpreadOverTheUpperValue)
{
    // top 1.0, spacing 2 / 4 = 0.5: 0.75, 0.25, -0.25, -0.75.
    const std::vector<float> offsets = StackedTraceOffsets(1.1f, 4);
    ASSERT_EQ(offsets.size(), 4u);
    const float expected[] = {0.75f, 0.25f, -0.25f, -0.75f};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(offsets[k], expected[k], 1e-6f);
    // A single trace lies on the zero line whatever the scale, and no traces give an empty list.
    EXPECT_NEAR(StackedTraceOffsets(2.2f, 1)[0], 0.0f, 1e-6f);
    EXPECT_TRUE(StackedTraceOffsets(1, 0).empty());
}

TEST(RecordingArtifactKeys, RelativeLevelsStayWithinTheirSteps)
{
    // Downwards the relative level moves by 0.05 and stops at 0.20, so the second step changes
    // nothing.
    float level = StepArtifactLevel(0.25f, false, false);
    EXPECT_NEAR(level, 0.20f, 1e-6f);
    EXPECT_NEAR(StepArtifactLevel(level, false, false), 0.20f, 1e-6f);
    level = 0.90f;
    for (int n = 0; n < 3; ++n)
        level = StepArtifactLevel(level, false, true);
    EXPECT_NEAR(level, 1.00f, 1e-6f); // 0.95, 1.00, then no further
    // Absolute levels follow the 1-2-5 series.
    EXPECT_FLOAT_EQ(StepArtifactLevel(100e-6f, true, true), 200e-6f);
    EXPECT_FLOAT_EQ(StepArtifactLevel(100e-6f, true, false), 50e-6f);
}

TEST(RecordingScheme, BrightBackgroundExchangesBothWays)
{
    // Five pairs stand here in both directions, so exchanging such a colour twice gives it back.
    // Red and cyan go one way only.
    const std::pair<TColor, TColor> table[] = {
        {Rgb(0, 0, 0), Rgb(255, 255, 255)},   {Rgb(255, 0, 0), Rgb(128, 0, 0)},
        {Rgb(0, 128, 0), Rgb(128, 255, 128)}, {Rgb(255, 128, 0), Rgb(128, 128, 128)},
        {Rgb(0, 255, 0), Rgb(0, 128, 128)},   {Rgb(255, 255, 0), Rgb(128, 64, 64)},
        {Rgb(0, 0, 64), Rgb(236, 236, 228)},  {Rgb(128, 64, 64), Rgb(255, 255, 0)},
        {Rgb(0, 128, 128), Rgb(0, 255, 0)},   {Rgb(128, 128, 128), Rgb(255, 128, 0)},
        {Rgb(128, 255, 128), Rgb(0, 128, 0)}, {Rgb(236, 236, 228), Rgb(0, 0, 64)},
        {Rgb(0, 255, 255), Rgb(0, 0, 255)},
    };
    for (const auto &[normal, bright] : table) {
        EXPECT_EQ(SchemeColorOf(normal, false, true), bright) << std::hex << normal;
        EXPECT_EQ(SchemeColorOf(normal, false, false), normal);
        // The dark room outranks the background choice: every colour turns red, bright or not.
        EXPECT_EQ(SchemeColorOf(normal, true, true), Rgb(255, 0, 0));
        EXPECT_EQ(SchemeColorOf(normal, true, false), Rgb(255, 0, 0));
    }
    // White is not in the table: black on bright background.
    EXPECT_EQ(SchemeColorOf(Rgb(255, 255, 255), false, true), Rgb(0, 0, 0));
    EXPECT_EQ(SchemeColorOf(Rgb(1, 2, 3), false, true), Rgb(0, 0, 0));
}

TEST(RecordingScheme, TextAndGridColours)
{
    EXPECT_EQ(SchemeTextColorOf(true, true), Rgb(255, 0, 0));
    EXPECT_EQ(SchemeTextColorOf(false, true), Rgb(0, 0, 0));
    EXPECT_EQ(SchemeTextColorOf(false, false), Rgb(255, 255, 255));
    EXPECT_EQ(GridStyleColor(0), Rgb(128, 128, 128));
    EXPECT_EQ(GridStyleColor(1), Rgb(255, 255, 255));
    EXPECT_EQ(GridStyleColor(2), Rgb(192, 192, 192));
    EXPECT_EQ(GridStyleColor(3), Rgb(192, 192, 192));
}

TEST(RecordingViews, SplitOnlyForChannelPairsOneToTwoFourOrSix)
{
    // RecSplit 1 asks for a split, 2 refuses it and 0 leaves it to the default. Even then the mask
    // must be 3, 15 or 63; mask 5 has two channels, but they are 1 and 3.
    struct Case
    {
        int RecSplit;
        bool Default;
        int Mask;
        bool Split;
    } cases[] = {
        {0, true, 3, true},   {0, false, 3, false}, {1, false, 3, true},  {2, true, 3, false},
        {0, true, 15, true},  {1, false, 15, true}, {0, true, 63, true},  {0, false, 63, false},
        {1, false, 7, false}, {0, true, 7, false},  {1, false, 1, false}, {1, false, 5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSplitView(c.RecSplit, c.Default, c.Mask), c.Split)
            << c.RecSplit << " " << c.Default << " " << c.Mask;
}

TEST(RecordingViews, SplitSendsEvenChannelsRight)
{
    // The second index is the channel less one, so channel 2 at index 1 appears only in the
    // right-hand plots.
    const TShowFlags split = ComputeShowFlags(3, 6, true, true, true);
    EXPECT_TRUE(split[rpAvg1][0] && split[rpBio1][0] && !split[rpAvg2][0] && !split[rpBio2][0]);
    EXPECT_TRUE(!split[rpAvg1][1] && !split[rpBio1][1] && split[rpAvg2][1] && split[rpBio2][1]);
    // Mask 5 is channels 1 and 3. Without a split both go to the first plot, and the biosignal
    // stays off.
    const TShowFlags single = ComputeShowFlags(5, 6, false, true, false);
    EXPECT_TRUE(single[rpAvg1][0] && single[rpAvg1][2]);
    EXPECT_FALSE(single[rpAvg1][1] || single[rpBio1][0] || single[rpAvg2][2]);
    // Channels beyond the system's count stay off.
    EXPECT_FALSE(ComputeShowFlags(8, 3, false, true, true)[rpAvg1][3]);
}

TEST(RecordingViews, CorrelationCaptionAgainstTheThreshold)
{
    // 0.80 and 0.79 have no exact float value, yet must reach their whole percent, since one
    // percent decides the colour.
    EXPECT_EQ(CorrelationPercent(0.80f), 80);
    EXPECT_EQ(CorrelationPercent(0.79f), 79);
    EXPECT_EQ(CorrelationPercent(1.0f), 100);
    EXPECT_EQ(CorrelationCaption(80), QStringLiteral("Correlation: 80%"));
    // Reaching the threshold is enough for green.
    EXPECT_EQ(CorrelationColor(80, 80), Rgb(0, 128, 0));
    EXPECT_EQ(CorrelationColor(79, 80), Rgb(255, 0, 0));
}
