/*
 * Checks TScanRawData, which holds a recording's settings, its takes and their average. The curve,
 * raw and bio lengths are derived from mode, frame rate, response window and samples per frame,
 * and the setters resize takes, average and mains tables to match. The tests change a setting and
 * then read back the derived values and buffers, or pass a bad value and check that nothing has
 * moved. Takes are stored from index 0, while channels, segments and the selected take count from
 * 1.
 */
#include "mfcommon/core/record/scan_raw_data.h"

#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ScanRawData = ScanFixture;

TEST_F(ScanRawData, DefaultsAtCreation)
{
    TScanRawData raw;
    EXPECT_EQ(raw.GetResolution(), 4);
    EXPECT_EQ(raw.GetSegmentCount(), 61);
    EXPECT_EQ(raw.GetProposedCycles(), 8);
    EXPECT_EQ(raw.GetSamplesPerFrame(), 8);
    EXPECT_FLOAT_EQ(raw.GetCTime(), 0.08f);
    EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 60);
    EXPECT_FLOAT_EQ(raw.GetPowerFreq(), 50);
    EXPECT_FLOAT_EQ(raw.StimBlock.Distortion(), 1.0f);
    EXPECT_FLOAT_EQ(raw.MainsGain, 1.0f);
    EXPECT_EQ(raw.GetSelectedTake(), 0);
    EXPECT_EQ(raw.GetTakeCount(), 0);
    EXPECT_EQ(raw.ArtifactCount, 0);
    EXPECT_FALSE(raw.ElecDataStored);
    EXPECT_EQ(raw.TimeShifts[0], 1);
    // Index 240 belongs to the last of the 241 segments at the highest resolution.
    EXPECT_EQ(raw.TimeShifts[240], 1);
    EXPECT_EQ(raw.GetChannelMask(), 0u);
    for (int c = 1; c <= 8; ++c) {
        const TAmplChanRec &rec = raw.GetChannelRecord(c);
        EXPECT_EQ(rec.Name, QStringLiteral("C%1").arg(c));
        EXPECT_FLOAT_EQ(rec.VMax, 1e-5f);
        EXPECT_FLOAT_EQ(rec.FLow, 5);
        EXPECT_FLOAT_EQ(rec.FHigh, 100);
        EXPECT_FALSE(rec.Selected);
    }
    // There are records for channels 1 to 8; a ninth raises an error instead of returning a
    // default.
    EXPECT_THROW(raw.GetChannelRecord(9), EListError);
}

TEST_F(ScanRawData, LengthsFollowModeFrameRateAndSamplesPerFrame)
{
    struct TCase
    {
        uint32_t Code;
        int Spf;
        float CTime;
        float Sync;
        int RunSteps;
        int PlotLen, RawLen, BioLen;
    };
    // Curve length round(spf x CTime x rate), halves to even; bio length spf x round(rate) +
    // run steps x 40 samples per step.
    const TCase cases[] = {
        {0x1101, 8, 0.08f, 60, 1000, 38, 38, 40480}, // FOK: 38.4
        {0x1201, 8, 0.08f, 60, 1000, 38, 76, 40480}, // SOK
        {0x1401, 8, 0.08f, 60, 0, 38, 76, 480},      // table mode
        {0x1501, 8, 0.08f, 60, 0, 38, 76, 480},      // SOK-MC
        {0x4001, 8, 0.08f, 60, 0, 38, 38, 480},      // flicker
        {0x4811, 8, 0.08f, 60, 0, 24, 48, 480},      // LED-NonLinarity: cycle-coded, doubled
        {0x0901, 8, 0.5f, 75, 0, 24, 24, 600},       // cycle-coded: 3 x spf whatever the window
        {0x0901, 4, 0.08f, 60, 0, 12, 12, 240},
        {0x1101, 8, 0.0625f, 75, 0, 38, 38, 600},   // 37.5 goes up to the even 38
        {0x1101, 4, 0.0625f, 146, 0, 36, 36, 584},  // 36.5 goes down to the even 36
        {0x1101, 8, 0.08f, 60.5f, 10, 39, 39, 880}, // 38.72; round(60.5) is 60
        {0x1102, 8, 0.08f, 59.5f, 10, 38, 38, 880}, // 38.08; round(59.5) is 60
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Code << std::dec << " spf " << c.Spf << " " << c.Sync);
        TScanRawData raw;
        raw.SetSyncFreq(c.Sync);
        raw.SetCTime(c.CTime);
        raw.SetModeRecord(Mode(c.Code, c.Spf, c.RunSteps));
        EXPECT_EQ(raw.GetPlotLen(), c.PlotLen);
        EXPECT_EQ(raw.GetRawLength(), c.RawLen);
        EXPECT_EQ(raw.GetBioLength(), c.BioLen);
        // The sample period uses the frame rate as it was set; only the bio length rounds it.
        EXPECT_FLOAT_EQ(raw.GetSamplePeriod(), float(1.0 / c.Sync / c.Spf));
    }
}

// Rates of 0 or below, above 250 or not a number are refused, and the lengths stay as they were.
// 250 itself is accepted.
TEST_F(ScanRawData, FrameRatesOutsideTheStimulatorsRangeChangeNothing)
{
    TScanRawData raw;
    raw.SetModeRecord(Mode(0x1201));
    raw.SetChannelMask(1);
    raw.AddTake();
    for (float hz : {0.0f, -60.0f, 250.5f, float(NAN)}) {
        raw.SetSyncFreq(hz);
        EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 60) << hz;
        EXPECT_EQ(raw.GetPlotLen(), 38);
        EXPECT_EQ(raw.GetRawLength(), 76);
    }
    raw.SetSyncFreq(250);
    EXPECT_FLOAT_EQ(raw.GetSyncFreq(), 250);
    // 8 x 0.08 x 250 = 160 samples, doubled to 320 in this mode. The take and the average use the
    // raw length, the mains tables the curve length.
    EXPECT_EQ(raw.GetPlotLen(), 160);
    EXPECT_EQ(raw.GetRawLength(), 320);
    EXPECT_EQ(raw.GetTake(0).Segments[0][0].size(), 320u);
    EXPECT_EQ(raw.GetAverage()[0][240].size(), 320u);
    EXPECT_EQ(raw.GetMainsTable(1).size(), 160u);
}

// Zero, negative, infinite or undefined windows are refused without touching the take. A finite
// but huge one is accepted and its curve length capped.
TEST_F(ScanRawData, DamagedResponseWindowsAreIgnored)
{
    TScanRawData raw;
    raw.SetChannelMask(1);
    raw.AddTake();
    for (float t : {0.0f, -0.08f, float(NAN), float(INFINITY)}) {
        raw.SetCTime(t);
        EXPECT_FLOAT_EQ(raw.GetCTime(), 0.08f) << t;
        EXPECT_EQ(raw.GetTakeCount(), 1);
    }
    raw.SetCTime(1e9f); // far beyond any recording: held at the largest curve
    EXPECT_EQ(raw.GetPlotLen(), TScanRawData::kMaxCurveLength);
}

TEST_F(ScanRawData, ResolutionsAndTheirProposedCycles)
{
    TScanRawData raw;
    const int counts[] = {1, 7, 19, 37, 61, 103, 241};
    const int cycles[] = {1, 1, 2, 4, 8, 12, 16};
    // Counting down leaves resolution 0 in place, the state that the refused values below must not
    // change.
    for (int r = 6; r >= 0; --r) {
        raw.SetResolution(r);
        EXPECT_EQ(raw.GetSegmentCount(), counts[r]);
        EXPECT_EQ(raw.GetProposedCycles(), cycles[r]);
    }
    // 241 is a segment count, not a resolution index, and is refused like 7 and -1.
    for (int bad : {7, -1, 241}) {
        try {
            raw.SetResolution(bad);
            ADD_FAILURE() << bad;
        } catch (const ERangeError &e) {
            EXPECT_EQ(e.Message(), "Resolution value out of range (0..6)");
        }
        EXPECT_EQ(raw.GetResolution(), 0);
        EXPECT_EQ(raw.GetSegmentCount(), 1);
    }
}

TEST_F(ScanRawData, CyclicModesRecordedOnceRunThreeRepetitions)
{
    TScanRawData raw;
    TMfMode mode = Mode(0x0901);
    mode.StepDuration = 0.5f;
    raw.SetModeRecord(mode);
    // One repetition becomes three, and the times grow with it: the step from 0.5 to 1.5 s and the
    // window from 0.08 to 0.24 s.
    raw.AdjustCyclicMode();
    EXPECT_EQ(raw.GetModeRecord().RepCount, 3);
    EXPECT_FLOAT_EQ(raw.GetModeRecord().StepDuration, 1.5f);
    EXPECT_FLOAT_EQ(raw.GetCTime(), 0.24f);
    raw.AdjustCyclicMode(); // already three
    EXPECT_FLOAT_EQ(raw.GetModeRecord().StepDuration, 1.5f);

    TScanRawData plain;
    plain.SetModeRecord(Mode(0x1101));
    // The mode is not cyclic, so the call changes nothing.
    plain.AdjustCyclicMode();
    EXPECT_EQ(plain.GetModeRecord().RepCount, 1);
    EXPECT_FLOAT_EQ(plain.GetCTime(), 0.08f);
}

TEST_F(ScanRawData, ChannelsAndTheirList)
{
    TScanRawData raw;
    // The name is cut to its first ten characters, "OD central".
    raw.SetChannelName(3, QStringLiteral("OD central long name"));
    raw.SetChannelMask(0b101101); // 1, 3, 4, 6; bit 6 and above are not channels
    EXPECT_EQ(raw.GetChannelMask(), 0b101101u);
    EXPECT_EQ(raw.GetChannelCount(), 4);
    // The list holds the selected channels only, in order, so index 1 is channel 3.
    EXPECT_EQ(raw.GetChannelList()[1].Name, QStringLiteral("OD central"));
    EXPECT_EQ(raw.GetChannelList()[1].Channel, 3);
    EXPECT_TRUE(raw.IsChannelSelected(6));
    EXPECT_FALSE(raw.IsChannelSelected(0));
    EXPECT_FALSE(raw.IsChannelSelected(7));
    // The names text stops at the configured channel count, so channel 6 is left out although it
    // is selected.
    GeneralData().ChannelCount = 4;
    EXPECT_EQ(raw.GetChannelNamesText(), QStringLiteral("C1 OD central C4 "));
    raw.DeselectChannel(4);
    raw.SelectChannel(2);
    raw.SelectChannel(9);
    // Removing channel 4 clears bit 3 and adding channel 2 sets bit 1: 101101 becomes 100111.
    // Channel 9 does not exist and is ignored.
    EXPECT_EQ(raw.GetChannelMask(), 0b100111u);
    raw.SetChannelSettings(2, 5e-4f, 1, 300);
    raw.SetChannelSettings(6, 2e-5f, 1, 300);
    EXPECT_FLOAT_EQ(raw.GetMaxChannelVoltage(), 5e-4f);
    raw.SetChannelSettings(5, 1.0f, 1, 300); // not recorded
    raw.DeselectChannel(2);
    // The maximum covers selected channels only: without channel 2, the 2e-5 of channel 6 is the
    // largest, and channel 5 with 1.0 does not count.
    EXPECT_FLOAT_EQ(raw.GetMaxChannelVoltage(), 2e-5f);
    raw.SetChannelMask(0);
    // Without any channel the result is a tiny positive value instead of zero.
    EXPECT_FLOAT_EQ(raw.GetMaxChannelVoltage(), 1e-12f);
}

TEST_F(ScanRawData, TheAverageHoldsTheValidTakesOnly)
{
    TScanRawData raw;
    SmallRecording(raw, 0b101);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(raw.AddTake(), t);
        EXPECT_EQ(raw.GetCurrentTake(), t);
        FillTake(raw, t, 1000.0f * float(t));
        raw.MarkCurrentTakeValid();
    }
    // The flag is set directly on the take, so the average has to be rebuilt by an explicit call.
    raw.GetTake(1).Valid = false;
    raw.RebuildAverage();
    EXPECT_EQ(raw.CountValidTakes(), 2);
    EXPECT_EQ(raw.GetAveragedTakes(), 2);
    // Takes 0 and 2 are filled from 0 and 2000, so their mean starts at 1000; the channel, segment
    // and sample parts are equal in both and stay as they are.
    const int segments = raw.GetSegmentCount();
    for (int c : {1, 3})
        for (int s = 1; s <= segments; ++s)
            for (int i = 0; i < 6; ++i)
                ASSERT_FLOAT_EQ(SegmentBuffer(raw.GetAverage(), c, s)[i], 1000.0f + 100.0f * c + s + i / 8.0f)
                    << c << " " << s << " " << i;
    // Segments beyond the resolution are not averaged.
    EXPECT_EQ(raw.GetAverage()[0][segments][0], 0.0f);
    // Channel 2 is not recorded and has no buffer.
    EXPECT_EQ(SegmentBuffer(raw.GetAverage(), 2, 1), nullptr);

    // The invalid take is the one recorded next.
    EXPECT_EQ(raw.AddTake(), 1);
    EXPECT_EQ(raw.GetCurrentTake(), 1);
    raw.InvalidateTakes();
    EXPECT_EQ(raw.CountValidTakes(), 0);
    // Invalidating the takes also clears the average built from them.
    EXPECT_EQ(SegmentBuffer(raw.GetAverage(), 1, 1)[0], 0.0f);

    raw.SetChannelMask(0);
    EXPECT_EQ(raw.GetTakeCount(), 0);
    raw.SetAveragedTakes(5); // as a stored check brings it
    // With no takes in memory, the stored number is returned instead of a count.
    EXPECT_EQ(raw.CountValidTakes(), 5);
}

TEST_F(ScanRawData, ResizingKeepsUnchangedBuffersAndZeroesTheOthers)
{
    TScanRawData raw;
    SmallRecording(raw, 0b101);
    raw.AddTake();
    FillTake(raw, 0, 0);
    raw.GetTake(0).RawBio[0].assign(160, 4.0f);
    // The address is kept to show that adding a channel leaves the existing buffers in place, not
    // merely equal in content.
    const float *kept = SegmentBuffer(raw.GetTake(0).Segments, 1, 7);

    raw.SetChannelMask(0b111);
    const TScanTake &take = raw.GetTake(0);
    EXPECT_EQ(SegmentBuffer(take.Segments, 1, 7), kept);
    EXPECT_FLOAT_EQ(kept[2], 100 + 7 + 0.25f);
    EXPECT_EQ(take.RawBio[0], std::vector<float>(160, 4.0f));
    EXPECT_EQ(take.Segments[1][6], std::vector<float>(6, 0.0f));
    EXPECT_EQ(take.RawBio[1], std::vector<float>(160, 0.0f));
    EXPECT_EQ(take.WorkBio[1], std::vector<float>(160, 0.0f));
    // The buffer sizes are in bytes: 6 floats take 24 and 160 floats 640.
    EXPECT_EQ(take.SegBufSize[1], 24);
    EXPECT_EQ(take.BioBufSize[1], 640);

    // Deselecting a channel frees its buffers, so selecting it again brings zeroes and not the old
    // samples.
    raw.DeselectChannel(3);
    EXPECT_TRUE(take.Segments[2][0].empty());
    EXPECT_TRUE(take.RawBio[2].empty());
    EXPECT_EQ(raw.GetRawBio(3), nullptr);
    raw.SelectChannel(3);
    EXPECT_EQ(take.Segments[2][0], std::vector<float>(6, 0.0f));

    // A new raw length zeroes every segment buffer; the bio length is the mode's.
    raw.SetCTime(0.1f);
    // A window of 0.1 s gives 12 samples in place of 6, so even the segment filled earlier is zero
    // now.
    EXPECT_EQ(take.Segments[0][6], std::vector<float>(12, 0.0f));
    EXPECT_EQ(take.RawBio[0], std::vector<float>(160, 4.0f));
}

// The selected take counts from 1, with 0 for the average, while the current take counts from 0. A
// selection of 3 is therefore the take at index 2.
TEST_F(ScanRawData, SelectedTakeAndCurrentTake)
{
    TScanRawData raw;
    SmallRecording(raw, 1);
    raw.SetSelectedTake(1); // no takes yet
    EXPECT_EQ(raw.GetSelectedTake(), 0);
    for (int t = 0; t < 3; ++t) {
        raw.AddTake();
        FillTake(raw, t, float(t));
    }
    // Three takes exist, so 5 is refused and the selection stays on the average.
    raw.SetSelectedTake(5);
    EXPECT_EQ(raw.GetSelectedTake(), 0);
    EXPECT_EQ(&raw.GetSelectedTakeData(), &raw.GetAverage());
    raw.SetSelectedTake(-1);
    EXPECT_EQ(raw.GetSelectedTake(), 0);
    raw.SetSelectedTake(3);
    EXPECT_EQ(raw.GetSelectedTake(), 3);
    EXPECT_EQ(&raw.GetSelectedTakeData(), &raw.GetTake(2).Segments);

    raw.SetCurrentTake(3); // outside: refused
    // AddTake makes the new take current, hence 2 after three calls.
    EXPECT_EQ(raw.GetCurrentTake(), 2);
    raw.SetCurrentTake(0);
    EXPECT_EQ(&raw.GetCurrentTakeData(), &raw.GetTake(0).Segments);

    // A selection the list no longer holds is the average.
    raw.ClearTakes();
    EXPECT_EQ(&raw.GetSelectedTakeData(), &raw.GetAverage());
    EXPECT_EQ(raw.GetSelectedTake(), 0);
    // Asking for the current take's bio makes one.
    ASSERT_NE(raw.GetRawBio(0), nullptr);
    EXPECT_EQ(raw.GetTakeCount(), 1);
    // A channel number out of range falls back to channel 1; a valid but unselected channel gives
    // a null pointer instead.
    EXPECT_EQ(raw.GetRawBio(9), raw.GetRawBio(1));
    EXPECT_NE(raw.GetWorkBio(1), raw.GetRawBio(1));
}

TEST_F(ScanRawData, StimulusColoursText)
{
    struct TCase
    {
        TColor On, Off, Bg;
        const char *Text;
        TColor OnAfter;
    };
    // If all three colours are grey they are written as single levels, but one real colour turns
    // all of them into hex. Equal On and Off colours of black make On white; in the last row they
    // differ, so On stays black.
    const TCase cases[] = {
        {0xFFFFFF, 0x000000, 0x808080, "On/Off/BG: 255/0/128", 0xFFFFFF},
        {0x000000, 0x000000, 0x404040, "On/Off/BG: 255/0/64", 0xFFFFFF}, // white on colour
        {0x000000, 0x000000, 0x0000FF, "On/Off/BG: FFFFFF/000000/0000FF", 0xFFFFFF},
        {0x0000FF, 0x00FF00, 0x808080, "On/Off/BG: 0000FF/00FF00/808080", 0x0000FF},
        {0x000000, 0x101010, 0x000000, "On/Off/BG: 0/16/0", 0x000000},
    };
    for (const TCase &c : cases) {
        TScanRawData raw;
        raw.StimBlock.SetOnColor(c.On);
        raw.StimBlock.SetOffColor(c.Off);
        raw.StimBlock.SetBgColor(c.Bg);
        EXPECT_EQ(raw.GetStimColorsText(), QString::fromLatin1(c.Text));
        // Building the text also writes the corrected On colour back to the block, so it is read
        // after that call.
        EXPECT_EQ(raw.StimBlock.OnColor(), c.OnAfter);
    }
}

TEST_F(ScanRawData, StimulusBlockFieldsAtTheirBytes)
{
    TScanStimBlock block;
    // Every byte starts with its own value, so a setter that writes outside its field shows up.
    for (size_t i = 0; i < block.Bytes.size(); ++i)
        block.Bytes[i] = uint8_t(0xA0 + i);
    block.SetVersion(0x3204);
    block.SetDevice(0x0080);
    block.SetViewAngle(2.0f);
    block.SetDistortion(-1.5f);
    block.SetDisplayFlags(0x09);
    block.SetOnColor(0x00112233);
    block.SetOffColor(0x00445566);
    block.SetBgColor(0x00778899);
    // Values are stored low byte first: version at 0, device at 2, view angle at 4, distortion at
    // 8, flags at 20 and the colours at 28, 32 and 36. The other bytes keep their 0xA0 + i.
    const uint8_t expected[48] = {0x04, 0x32, 0x80, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0xBF,
                                  0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0x09, 0xB5, 0xB6, 0xB7,
                                  0xB8, 0xB9, 0xBA, 0xBB, 0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0x00,
                                  0x99, 0x88, 0x77, 0x00, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
    EXPECT_TRUE(std::equal(block.Bytes.begin(), block.Bytes.end(), expected));
    EXPECT_EQ(block.Device(), 0x80);
    EXPECT_FLOAT_EQ(block.Distortion(), -1.5f);
    EXPECT_EQ(block.BgColor(), 0x00778899u);
}

TEST_F(ScanRawData, MainsTablesHoldWholeMainsPeriodsOfTheCurve)
{
    // 38 samples at 1/480 s: 50 Hz gives k = round(3.96) = 4 periods over m = round(38.4) + 1
    // = 39 steps; 60 Hz gives k = round(4.75) = 5 over m = 40 + 1 = 41.
    struct TCase
    {
        float Hz;
        double K, M;
    };
    TScanRawData raw;
    for (const TCase &c : {TCase{50, 4, 39}, TCase{60, 5, 41}}) {
        raw.SetPowerFreq(c.Hz);
        for (int t = 1; t <= 4; ++t)
            ASSERT_EQ(raw.GetMainsTable(t).size(), 38u);
        for (int i = 0; i < 38; ++i) {
            // Tables 1 and 2 hold the cosine and sine of the mains wave, and 3 and 4 those of its
            // double.
            const double a = 2 * std::numbers::pi * c.K * i / c.M;
            ASSERT_NEAR(raw.GetMainsTable(1)[size_t(i)], std::cos(a), 1e-6) << i;
            ASSERT_NEAR(raw.GetMainsTable(2)[size_t(i)], std::sin(a), 1e-6) << i;
            ASSERT_NEAR(raw.GetMainsTable(3)[size_t(i)], std::cos(2 * a), 1e-6) << i;
            ASSERT_NEAR(raw.GetMainsTable(4)[size_t(i)], std::sin(2 * a), 1e-6) << i;
        }
    }
    EXPECT_TRUE(raw.GetMainsTable(0).empty());
    EXPECT_TRUE(raw.GetMainsTable(5).empty());

    // Without a mains frequency there is nothing to remove.
    GeneralData().LineFrequency = 0;
    TScanRawData none;
    EXPECT_TRUE(none.GetMainsTable(1).empty());
}

TEST_F(ScanRawData, PowerFrequencyNamesTheMainsSteps)
{
    TScanRawData raw;
    // The name function takes no recording, so the step names are shared and follow the frequency
    // set through SetPowerFreq.
    EXPECT_EQ(ProcessingShortName(3), QStringLiteral("50Hz"));
    raw.SetPowerFreq(60);
    EXPECT_FLOAT_EQ(raw.GetPowerFreq(), 60);
    EXPECT_EQ(ProcessingShortName(3), QStringLiteral("60Hz"));
    EXPECT_EQ(ProcessingShortName(4), QStringLiteral("120Hz"));
    // Zero and negative frequencies are refused, so 60 stays.
    raw.SetPowerFreq(0);
    raw.SetPowerFreq(-50);
    EXPECT_FLOAT_EQ(raw.GetPowerFreq(), 60);
    // A fractional frequency keeps its decimal in both names: 16.7 and twice that, 33.4.
    raw.SetPowerFreq(16.7f);
    EXPECT_EQ(ProcessingShortName(3), QStringLiteral("16.7Hz"));
    EXPECT_EQ(ProcessingShortName(4), QStringLiteral("33.4Hz"));
    EXPECT_EQ(ProcessingShortName(0), QStringLiteral("Smooth"));
    EXPECT_EQ(ProcessingShortName(12), QString());
    EXPECT_EQ(ProcessingDescription(3), QStringLiteral("Eliminate mains interferences in curves."));
}

} // namespace
