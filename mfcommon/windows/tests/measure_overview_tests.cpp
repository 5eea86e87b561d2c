/*
 * Checks the rules behind the measurement page without opening a window: functions that turn a
 * mode record and a few numbers into choices, texts and geometry. The overview tests start from
 * one shared base record and change just the fields that matter, so an expected text can be worked
 * out by hand from that record. The controls tests at the end pass plain numbers instead.
 */
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/windows/acquisition/core/controls_rules.h"
#include "mfcommon/windows/acquisition/core/mode_overview.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {
// The expected texts below rest on these values: 1/75 s shows as 13.33ms, and 511 with a block of
// 5 as "511x5". SeqLen stays 511 even when MGrad is 7, so the record need not be consistent.
TMfMode Mode(uint32_t Code, int MGrad = 9)
{
    TMfMode mode;
    mode.Name = QStringLiteral("FOK");
    mode.Code = Code;
    mode.MGrad = MGrad;
    mode.RepCount = 1;
    mode.StimBlockLen = 5;
    mode.KernelSteps = 3;
    mode.FramePeriod = 1.0f / 75;
    mode.SeqLen = 511;
    return mode;
}
} // namespace

TEST(MeasureOverview, ResolutionChoicesFollowKernelOrderAndDevice)
{
    struct Case
    {
        // Selections are indexes into Enabled: 6 is 241, 5 is 103, 4 is 61. A disabled selection
        // moves down to the next enabled one.
        uint32_t code;
        int mgrad;
        uint16_t dev;
        int selected;
        bool enabled241;
        bool enabled103;
        int after;
    };
    const Case cases[] = {
        {0x1101, 9, 0x01, 6, true, true, 6},   // FOK on a monitor keeps 241
        {0x1201, 9, 0x01, 6, false, true, 5},  // SOK: second order, moves to 103
        {0x1101, 7, 0x01, 6, false, true, 5},  // order 7 too short
        {0x1101, 9, 0x80, 6, false, true, 5},  // LED stimulator
        {0x1901, 9, 0x80, 6, false, false, 4}, // LED with a cycle-coded mode drops to 61
        {0x1901, 9, 0x80, 5, false, false, 4}, {0x1201, 9, 0x01, 3, false, true, 3}, // an enabled selection stays
    };
    for (const Case &c : cases) {
        const TResolutionChoice choice = ResolutionChoice(Mode(c.code, c.mgrad), c.dev, c.selected);
        EXPECT_EQ(choice.Enabled[6], c.enabled241) << std::hex << c.code;
        EXPECT_EQ(choice.Enabled[5], c.enabled103) << std::hex << c.code;
        EXPECT_EQ(choice.Selected, c.after) << std::hex << c.code;
        // In the last row 241 is disabled but selection 3 is not affected, so Moved must stay
        // false.
        EXPECT_EQ(choice.Moved, c.after != c.selected);
    }
}

TEST(MeasureOverview, CurveLengthItemsOfFokAndFlicker)
{
    // Items run from 2 to 15 frames, hence 14. Two frames of 13.33 ms are 26.7, shown as 27ms.
    const QStringList fok = CurveLengthItems(Mode(0x1101));
    ASSERT_EQ(fok.size(), 14);
    EXPECT_EQ(fok.first(), QStringLiteral("2 Frames = 27ms"));
    EXPECT_EQ(fok.last(), QStringLiteral("15 Frames = 200ms"));
    // RepCount multiplies the frames: 2 x 2 = 4 frames, 53.3 ms.
    TMfMode repeated = Mode(0x1101);
    repeated.RepCount = 2;
    EXPECT_EQ(CurveLengthItems(repeated).first(), QStringLiteral("4 Frames = 53ms"));
    // A flicker mode offers a single sweep, timed by StepDuration instead of by frames.
    TMfMode flicker = Mode(0x4101);
    flicker.StepDuration = 0.0665f;
    EXPECT_EQ(CurveLengthItems(flicker), QStringList({QStringLiteral("1 Sweep = 67ms")}));
}

TEST(MeasureOverview, TimingTexts)
{
    const TMfMode fok = Mode(0x1101);
    // 93000 samples x 1.6 ms = 148.8 s, given as 149. The non-linearity mode runs two halves, so
    // 297.6 s becomes 298.
    EXPECT_EQ(TotalTimeSeconds(fok, 93000, 0.0016f), 149);
    EXPECT_EQ(TotalTimeText(149), QStringLiteral("Total: 02:29"));
    EXPECT_EQ(TotalTimeSeconds(Mode(kModeLedNonLinearity), 93000, 0.0016f), 298);
    EXPECT_EQ(SampleDistText(0.0016f), QStringLiteral("1.60 ms"));
    EXPECT_EQ(SampleFreqText(13, 75), QStringLiteral("975 Hz"));
    EXPECT_EQ(FrameFreqText(75), QStringLiteral("75.00 Hz"));
    EXPECT_EQ(FrameFreqText(59.94f), QStringLiteral("59.94 Hz"));
}

TEST(MeasureOverview, ModeMemoLines)
{
    // Bit 0 of StimS1 is the first mark, and StimBlockLen sets how many marks follow: 10000.
    TMfMode fok = Mode(0x1101);
    fok.StimS1 = 0x1;
    EXPECT_EQ(ModeMemoText(fok, 149),
              QStringLiteral("MERG/FOK\r\nSeq.: 511x5\r\nSeq1: 10000\r\nFrame Length: 13.33ms\r\nTotal Length: 149s"));

    // Bit 0 of StimS1 gives "1", bit 1 of StimS0 gives "G", the third frame "0"; RepCount 2 writes
    // the block twice.
    TMfMode vep = Mode(0x2102 | 0x8);
    vep.Name = QStringLiteral("My VEP");
    vep.RepCount = 2;
    vep.StimBlockLen = 3;
    vep.StimS0 = 0x2;
    vep.StimS1 = 0x1;
    EXPECT_EQ(ModeMemoText(vep, 60), QStringLiteral("**** Usermode ****\r\nVECP/My VEP\r\nSeq.: 511x2x3\r\nSeq1: "
                                                    "1G01G0\r\nFrame Length: 13.33ms\r\nTotal Length: 60s"));

    // This code halves the frame length, 13.33 to 6.67ms.
    TMfMode cycle = Mode(0x1901);
    EXPECT_TRUE(ModeMemoText(cycle, 10).contains(QStringLiteral("\r\nSeq.: 511x30\r\nSeq1: 101010\r\nFrame Length: "
                                                                "6.67ms")));

    TMfMode flicker = Mode(0x4101);
    EXPECT_TRUE(ModeMemoText(flicker, 10).contains(QStringLiteral("FOK\r\nFrequency: 15Hz\r\nSeq.")));
}

TEST(MeasureOverview, SokFrameMarksReadBothHalvesOfTheWord)
{
    TMfMode sok = Mode(kModeSok);
    // Low word bit 0 marks frame 1, high word bit 2 marks frame 3.
    sok.StimS1 = 0x1 | (0x4u << 16);
    EXPECT_EQ(FrameMarks(sok), QStringLiteral("10100"));
    sok.StimS0 = 0x2; // not a "G" frame in SOK
    EXPECT_EQ(FrameMarks(sok), QStringLiteral("10100"));
}

TEST(MeasureOverview, FlashLengthItemsTakeTenthsOfTheFrame)
{
    const QStringList items = FlashLengthItems(Mode(0x1101));
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), QStringLiteral("10% (1.3ms)"));
    EXPECT_EQ(items.last(), QStringLiteral("100% (13.3ms)"));
    EXPECT_EQ(FlashLengthItems(Mode(0x1901)).last(), QStringLiteral("100% (6.7ms)"));
}

TEST(MeasureOverview, RestTimeOfOneAndOfTwoHalves)
{
    // The third argument counts the samples still to come: 46500 of 93000 leaves 74.5 s, shown as
    // 01:14. A negative count or a zero length gives 00:00.
    const TMfMode fok = Mode(0x1101);
    EXPECT_EQ(RestTimeText(fok, 149, -1, 93000, 0), QStringLiteral("Rest: 00:00"));
    EXPECT_EQ(RestTimeText(fok, 149, 93000, 93000, 0), QStringLiteral("Rest: 02:29"));
    EXPECT_EQ(RestTimeText(fok, 149, 46500, 93000, 0), QStringLiteral("Rest: 01:14"));
    const TMfMode halves = Mode(kModeLedNonLinearity);
    EXPECT_EQ(RestTimeText(halves, 298, 93000, 93000, 0), QStringLiteral("Rest: 04:58"));
    // In the second half only one half's 149 s can remain.
    EXPECT_EQ(RestTimeText(halves, 298, 93000, 93000, 2), QStringLiteral("Rest: 02:29"));
    EXPECT_EQ(RestTimeText(fok, 149, 10, 0, 0), QStringLiteral("Rest: 00:00"));
}

TEST(MeasureControlsRules, GeometryOfTheEdgeCases)
{
    // Center-to-end takes half the width: atan(150 / 295) = 26.95 degrees. End-to-end doubles the
    // angle: 2 x atan(500 / 1000) = 53.1.
    const TViewGeometry geometry = ViewGeometry(300, 295, 1.0, false);
    EXPECT_NEAR(geometry.Angle, 26.95, 0.01);
    EXPECT_EQ(geometry.FovLabel, QStringLiteral("Eff. FOV: 27deg (center-to-end)"));
    EXPECT_EQ(geometry.AngleEnd, 27);
    EXPECT_EQ(geometry.AngleStep, 10);
    EXPECT_EQ(geometry.DistanceText, QStringLiteral("295"));
    EXPECT_EQ(geometry.ViewAngleText, QStringLiteral("27"));
    EXPECT_EQ(ViewGeometry(300, 295, 0.5, false).ViewAngleText, QStringLiteral("27")); // without zoom
    EXPECT_EQ(ViewGeometry(1000, 1000, 1.0, true).FovLabel, QStringLiteral("Eff. FOV: 53.1deg (end-to-end)"));

    // The inverse: 150 / tan(30) = 259.8.
    const double d = DistanceForViewAngle(300, 30);
    EXPECT_NEAR(d, 259.8, 0.05);
    EXPECT_EQ(ViewGeometry(300, d, 1.0, false).DistanceText, QStringLiteral("260"));
    EXPECT_GT(DistanceForViewAngle(300, kMaxViewAngle), 0);
}

TEST(MeasureControlsRules, SamplingAndCurveTime)
{
    // 1000 / 75 = 13.3 gives 13; 1000 / 250 = 4 is raised to the minimum 5, and 1000 / 10 = 100 is
    // cut to 40.
    EXPECT_EQ(SamplesPerFrame1kHz(75, 3, 40), 13);
    EXPECT_EQ(SamplesPerFrame1kHz(60, 3, 40), 17);
    EXPECT_EQ(SamplesPerFrame1kHz(250, 5, 40), 5);
    EXPECT_EQ(SamplesPerFrame1kHz(10, 3, 40), 40);
    EXPECT_EQ(MaxSamplesPerFrame(75), 14);
    // Zero or negative times fall back to a default chosen by the flag; a positive one is kept.
    EXPECT_EQ(DefaultCurveTime(0, true), 300);
    EXPECT_EQ(DefaultCurveTime(-5, false), 80);
    EXPECT_EQ(DefaultCurveTime(120, true), 120);
}
