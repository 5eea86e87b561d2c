/*
 * Exercises TScanRawData without a database: the lengths it derives from mode, frame rate and
 * curve time, its range checks, the averaging of takes, channel names and selection, the mains
 * tables and the tripling done by Update. The tests build their own records, so settings made in
 * one do not reach the next. The mains frequency is the exception: it also steers a free function
 * and is put back at the end of its test.
 */
#include "perimetry/record/scan_raw_data.h"
#include "perimetry/tests/record_fixture.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

using namespace perimetry;
using namespace perimetry::testing;

TEST(PerimetryRawData, CreatesNineteenSegmentsAtSixtyHertz)
{
    TScanRawData raw;
    EXPECT_EQ(raw.GetChannelMask(), 0u);
    EXPECT_EQ(raw.GetResolution(), 2);
    EXPECT_EQ(raw.GetSegmentCount(), 19);
    EXPECT_EQ(raw.GetSamplesPerFrame(), 8);
    EXPECT_FLOAT_EQ(raw.GetCTime(), 0.08f);
    EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 60);
    // round(60 x 0.08 x 8) = 38 samples of 1/480 s.
    EXPECT_EQ(raw.GetAnalysisLength(), 38);
    EXPECT_FLOAT_EQ(raw.GetSamplePeriod(), 1.0f / 480);
    EXPECT_FLOAT_EQ(raw.NotchFactor, 1.0f);
    EXPECT_EQ(raw.GetTakeCount(), 1);
}

TEST(PerimetryRawData, CurveLengthsFollowTheMode)
{
    struct Case
    {
        uint32_t Code;
        int Analysis;
        int Raw;
    };
    // 125 Hz x 0.1 s x 8 = 100 samples; two halves for second-order kernels and the ratio mode;
    // a cyclic mode has three frames.
    for (const Case &c : {Case{0x2, 100, 100}, Case{0x102, 100, 100}, Case{0x202, 100, 200}, Case{0x4811, 24, 48},
                          Case{0x4001, 100, 100}, Case{0x801, 24, 24}}) {
        TScanRawData raw;
        raw.SetModeRecord(MakeMode(c.Code));
        // The cyclic codes 0x801 and 0x4811 do not follow this 0.1 s: three frames x 8 samples
        // give their 24, and 0x4811 doubles that to 48 raw samples.
        raw.SetCTime(0.1f);
        raw.SetSyncFreq(kSyncFreq);
        raw.SetChannelMask(0x5);
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(raw.GetAnalysisLength(), c.Analysis);
        EXPECT_EQ(raw.GetRawLength(), c.Raw);
        // Mask 0x5 selects channels 1 and 3, and 19 is the last segment of the default resolution.
        // Channel 2 is not selected, so asking for its curve gives a null pointer.
        EXPECT_EQ(raw.TakeCurve(1, 19)->size(), size_t(c.Raw));
        EXPECT_EQ(raw.ResultCurve(3, 1)->size(), size_t(c.Raw));
        EXPECT_EQ(raw.TakeCurve(2, 1), nullptr);
    }
}

TEST(PerimetryRawData, IgnoresFrameRatesOutsideTheRange)
{
    TScanRawData raw;
    for (float f : {0.0f, -5.0f, 250.5f})
        raw.SetSyncFreq(f);
    // The three rates are dropped without an exception and the default of 60 stays. The limit of
    // 250 itself still belongs to the range.
    EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 60);
    raw.SetSyncFreq(250);
    EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 250);
}

TEST(PerimetryRawData, ProposesCyclesBySegmentCount)
{
    const int expected[7] = {1, 1, 2, 4, 8, 12, 16}; // 1, 7, 19, 37, 61, 103, 241 segments
    TScanRawData raw;
    for (int r = 0; r <= 6; ++r) {
        raw.SetResolution(r);
        EXPECT_EQ(raw.GetProposedCycles(), expected[r]) << r;
    }
    // A bad resolution throws, unlike a bad frame rate, and changes nothing: the 241 segments
    // below are those of resolution 6, the last one set by the loop.
    EXPECT_THROW(raw.SetResolution(7), ERangeError);
    EXPECT_THROW(raw.SetResolution(-1), ERangeError);
    EXPECT_EQ(raw.GetSegmentCount(), 241);
}

TEST(PerimetryRawData, BioBuffersHoldOneSecondOfRecordedChannels)
{
    TScanRawData raw;
    TMfMode mode = MakeMode(0x2);
    mode.SamplesPerStep = 40;
    mode.RunSteps = 3;
    raw.SetModeRecord(mode);
    raw.SetSyncFreq(75);
    raw.SetChannelMask(0x2);
    // One second is 75 frames x 8 samples = 600; the 40 samples x 3 steps of the mode add 120,
    // which makes 720.
    EXPECT_EQ(raw.GetBioLength(), 75 * 8 + 120);
    EXPECT_EQ(raw.GetBioBuffer(2).size(), size_t(720));
    // Mask 0x2 records channel 2. Channel 1 is a valid number without a recording and gives an
    // empty buffer, while 7 is no channel and throws.
    EXPECT_TRUE(raw.GetBioBuffer(1).empty());
    try {
        raw.GetBioBuffer(7);
        FAIL();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Biosignal channel idx out of range (1..6)"));
    }
}

TEST(PerimetryRawData, AveragesTakesByWeight)
{
    // The record starts with an average of 2.0 that counts as one take, so the take of 8.0 added
    // below has something to be weighed against.
    auto raw = MakeRaw(MakeMode(0x2), 0.01f, 0, 0x1, [](int, int, int) { return 2.0f; });
    EXPECT_EQ(raw->AverageCnt, 1);
    EXPECT_EQ(raw->CycleCount, 1);
    std::vector<float> &take = *raw->TakeCurve(1, 1);
    std::fill(take.begin(), take.end(), 8.0f);
    raw->AddTakeToAverage(1, 3, 2);
    // (1 x 2 + 3 x 8) / 4
    EXPECT_FLOAT_EQ((*raw->ResultCurve(1, 1))[0], 6.5f);
    EXPECT_EQ(raw->AverageCnt, 4);
    EXPECT_EQ(raw->GetChannelAverages(1), 4);
    EXPECT_EQ(raw->CycleCount, 3);

    // The reset clears the counts but not the curve, which still reads 6.5 until the next valid
    // take overwrites it.
    raw->ResetAverages();
    raw->AddTakeToAverage(1, -1, 5); // nothing at all without an average
    EXPECT_EQ(raw->CycleCount, 0);
    EXPECT_FLOAT_EQ((*raw->ResultCurve(1, 1))[0], 6.5f);
    raw->AddTakeToAverage(1, 1, 5); // a first take replaces the average
    EXPECT_FLOAT_EQ((*raw->ResultCurve(1, 1))[0], 8.0f);
    EXPECT_EQ(raw->CycleCount, 5);
}

TEST(PerimetryRawData, NamesChannelsByEye)
{
    struct Case
    {
        bool Right;
        const char *Name;
        const char *Expected;
    };
    // An existing eye prefix is exchanged and not doubled. "X_" shows that the letter before the
    // underscore need not be R or L, and an empty name becomes the bare prefix.
    for (const Case &c : {Case{true, "Oz", "R_Oz"}, Case{true, "R_Oz", "R_Oz"}, Case{false, "R_Oz", "L_Oz"},
                          Case{false, "X_", "L_"}, Case{true, "", "R_"}})
        EXPECT_EQ(TScanRawData::EyePrefixedName(c.Right, QString::fromLatin1(c.Name)), QString::fromLatin1(c.Expected));

    TScanRawData raw;
    raw.SetChannelMask(0x3);
    raw.SetChannelName(1, QString::fromUtf8("\u00c4bcdefghijkl")); // one Windows-1252 byte for Ä
    // Names hold ten bytes: twelve characters are cut after the j. The eye prefix counts too, so
    // switching the eye below leaves room for eight characters of the name.
    EXPECT_EQ(raw.GetChannelRecord(1).Name, QString::fromUtf8("\u00c4bcdefghij"));
    raw.SetEye(false);
    EXPECT_EQ(raw.GetChannelRecord(1).Name, QString::fromUtf8("L_\u00c4bcdefgh"));
    // SetEye renames channel 3 as well, although mask 0x3 does not select it. The channel list
    // holds the two selected ones and counts from 0, so index 1 is channel 2.
    EXPECT_EQ(raw.GetChannelRecord(3).Name, QStringLiteral("L_C3"));
    ASSERT_EQ(raw.GetChannelList().size(), 2);
    EXPECT_EQ(raw.GetChannelList()[1].Name, QStringLiteral("L_C2"));
    EXPECT_EQ(raw.GetChannelList()[1].Channel, 2);
}

TEST(PerimetryRawData, SelectingTakesChannelOnesSettings)
{
    TScanRawData raw;
    raw.ChannelRecord(1).VMax = 0.0002f;
    raw.ChannelRecord(1).FLow = 3;
    raw.ChannelRecord(1).FHigh = 300;
    raw.SelectChannel(4);
    EXPECT_TRUE(raw.IsChannelSelected(4));
    EXPECT_FLOAT_EQ(raw.GetChannelRecord(4).VMax, 0.0002f);
    EXPECT_FLOAT_EQ(raw.GetChannelRecord(4).FHigh, 300);
    raw.SelectChannel(7);
    EXPECT_FALSE(raw.IsChannelSelected(7));
    // Channel 4 is bit 3, hence 0x8. Selecting 7 left the mask alone, and channel 1 served as the
    // source of the settings without being selected itself.
    EXPECT_EQ(raw.GetChannelMask(), 0x8u);
    raw.DeselectChannel(4);
    EXPECT_EQ(raw.GetChannelMask(), 0u);
}

TEST(PerimetryRawData, MainsTablesAndStepNames)
{
    TScanRawData raw;
    raw.SetCTime(0.1f);
    raw.SetSyncFreq(kSyncFreq);
    raw.SetPowerLineFrequency(50);
    // 100 samples of 1 ms: a = 5 whole periods over c = 101 samples.
    const auto &sine = raw.GetMainsTable(0);
    ASSERT_EQ(sine.size(), size_t(100));
    EXPECT_NEAR(sine[10], std::sin(2 * std::numbers::pi * 5 * 10 / 101), 1e-6);
    EXPECT_NEAR(raw.GetMainsTable(3)[7], std::cos(4 * std::numbers::pi * 5 * 7 / 101), 1e-6);
    // Every table in its place: sine and cosine of the mains phase, then of its double.
    for (int i = 0; i < 100; ++i) {
        const double w = 2 * std::numbers::pi * 5 * i / 101;
        const double want[4] = {std::sin(w), std::cos(w), std::sin(2 * w), std::cos(2 * w)};
        for (int t = 0; t < 4; ++t)
            ASSERT_NEAR(raw.GetMainsTable(t)[size_t(i)], want[t], 1e-6) << t << "/" << i;
    }
    // MainsStepName takes no record, so the frequency set through raw is shared state outside it.
    // The last line restores 50 for whatever runs afterwards.
    EXPECT_EQ(MainsStepName(1), QStringLiteral("50Hz"));
    EXPECT_EQ(MainsStepName(2), QStringLiteral("100Hz"));
    raw.SetPowerLineFrequency(60);
    EXPECT_EQ(MainsStepName(2), QStringLiteral("120Hz"));
    raw.SetPowerLineFrequency(50);
}

TEST(PerimetryRawData, UpdateTriplesACyclicModeRecordedOnce)
{
    TScanRawData raw;
    TMfMode mode = MakeMode(0x801);
    mode.StepDuration = 0.5f;
    raw.SetModeRecord(mode);
    raw.SetCTime(0.2f);
    // Three repetitions stretch both times: 0.5 s becomes 1.5 s and 0.2 s becomes 0.6 s. The
    // second call finds RepCount at 3 and must not multiply again.
    raw.Update();
    EXPECT_EQ(raw.GetModeRecord().RepCount, 3);
    EXPECT_FLOAT_EQ(raw.GetModeRecord().StepDuration, 1.5f);
    EXPECT_NEAR(raw.GetCTime(), 0.6f, 1e-6);
    raw.Update(); // once only
    EXPECT_EQ(raw.GetModeRecord().RepCount, 3);
}
