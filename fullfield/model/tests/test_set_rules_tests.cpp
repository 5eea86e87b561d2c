/*
 * Checks the rules a step applies to its settings: sweep length, rate, pretrigger and sample count
 * are rounded and limited according to the stimulus, and the choice of device sets code, pattern
 * row and screen geometry. Tests go through the setters and read the corrected values back. Order
 * counts, because a setter works against what is already stored, the pretrigger against the sweep
 * length for instance. System settings are put in place before NewStep, since a new step already
 * takes its geometry from them.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/testkit/ini_values.h"
#include "devices/stimulus/stim_sep.h"

using StepRulesTest = ModelFixture;

TEST_F(StepRulesTest, TimingRulesPerStimulusClass)
{
    // The requested values come first, then what the step makes of them.
    struct TCase
    {
        int Device;
        float Frames; // frame frequency of the record, Hz
        float Plot;   // requested sweep length
        float Rate;   // requested rate
        float Pre;    // requested pretrigger
        float PlotIs;
        // Double, so that expected rates can be written as quotients such as 75.0 / 26; the test
        // narrows them to float for the comparison.
        double RateIs;
        int Samples;
        double PreIs;
        // For a monitor, 231 plus the pretrigger frames: 20 frames give 251 and 1 gives 232. For
        // the Ganzfeld it is whole milliseconds, so 0.0625 s gives 62. Without a pretrigger, and
        // for the external stimulus even with one, it is 0.
        int Param;
    };
    // Limits to be read from the rows: the external rate is held between 0.005 and 100 Hz, and the
    // SEP5 sweep between 0.002 and 8 s. A Ganzfeld pretrigger beyond the sweep ends 20 ms short of
    // it, 0.25 s giving 0.23, and a negative one becomes 0. SEP5 and acoustic steps take no
    // pretrigger here. The acoustic 7 Hz has a period of 142.86 ms, which goes to the even 142.
    const TCase cases[] = {
        // A monitor stimulus runs at whole frames per period: 25 and 26 frames at 75 Hz.
        {kMonitor, 75, 0.5f, 3, 0, 0.5f, 3.0, 512, 0, 0},
        {kMonitor, 75, 0.5f, 2.9f, 0, 0.5f, 75.0 / 26, 512, 0, 0},
        // 2.5 frames per period: the even neighbour, 2 frames.
        {kMonitor, 5, 0.5f, 2, 0, 0.5f, 2.5, 512, 0, 0},
        // 24 pretrigger frames are cut to 20; the stimulator reads frames above 231.
        {kMonitor, 60, 0.5f, 1, 0.4f, 0.5f, 1.0, 512, 20.0 / 60, 251},
        {kMonitor, 60, 0.25f, 1, 2.0f / 60, 0.25f, 1.0, 512, 2.0 / 60, 233},
        // 2.5 frames of pretrigger: 2.
        {kMonitor, 4, 2, 1, 0.625f, 2, 1.0, 2048, 0.5, 233},
        // More than the sweep's whole frames: the whole frames.
        {kMonitor, 4, 0.6f, 1, 0.58f, 0.6f, 1.0, 1024, 0.5, 233},
        // Less than half a frame is none; 0.6 frames is one.
        {kMonitor, 60, 0.5f, 1, 0.005f, 0.5f, 1.0, 512, 0, 0},
        {kMonitor, 60, 0.5f, 1, 0.01f, 0.5f, 1.0, 512, 1.0 / 60, 232},
        // Other stimuli above 1 Hz run at even milliseconds: 34 ms, 12.5 * 2 -> 24 ms.
        {kGanzfeld, 75, 0.25f, 30, 0.5f, 0.25f, 1000.0 / 34, 512, 0.23, 230},
        {kGanzfeld, 75, 0.5f, 40, 0.0625f, 0.5f, 1000.0 / 24, 512, 0.0625, 62},
        {kGanzfeld, 75, 2, 0.5f, -1, 2, 0.5, 2048, 0, 0},
        // A pretrigger beyond the sweep becomes the sweep less 5 ms.
        {kExternal, 75, 0.25f, 200, 0.5f, 0.25f, 10.0 * 10, 512, 0.245, 0},
        {kExternal, 75, 0.01f, 0.001f, 0.004f, 0.01f, 0.005, 256, 0.004, 0},
        {kSEP5, 75, 0.001f, 1, 0.5f, 0.002f, 1.0, 128, 0, 0},
        {kSEP5, 75, 10, 1, 0.5f, 8, 1.0, 2048, 0, 0},
        {kAcoustic, 75, 0.9999f, 7, 0.1f, 0.9999f, 1000.0 / 142, 2048, 0, 0},
        {kAcoustic, 75, 0.75f, 1, 0, 0.75f, 1.0, 1024, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.Device << ", plot " << c.Plot << ", rate " << c.Rate
                                        << ", pretrigger " << c.Pre);
        // Set before rate and pretrigger, which a monitor step rounds to whole frames of this
        // frequency.
        Record().SetFrameFrequency(c.Frames);
        TTestSet &step = NewStep(c.Device);
        // The sweep length goes first because the pretrigger is limited by it.
        step.SetPlotTime(c.Plot);
        step.SetStimRate(c.Rate);
        step.SetPreTrigger(c.Pre);
        EXPECT_FLOAT_EQ(step.PlotTime(), c.PlotIs);
        EXPECT_FLOAT_EQ(step.StimRate(), float(c.RateIs));
        EXPECT_EQ(step.SampleCount(), c.Samples);
        EXPECT_NEAR(step.PreTrigger(), c.PreIs, 1e-6);
        EXPECT_EQ(step.GetPreTriggerParam(), c.Param);
        // The end of the correlation window follows the sweep length as corrected, not as
        // requested.
        EXPECT_FLOAT_EQ(step.CorrWinTo, c.PlotIs);
    }
}

TEST_F(StepRulesTest, SampleCountWithoutChannelOneAndTheUsbCap)
{
    // ConvCount caps the samples only once the logger is chosen further down; until then the
    // default stays at 2048.
    UseSysIni("[USB-LX]\nConvCount=1000\n");
    TTestSet &step = NewStep();
    step.AmplChannel[0].Active = false;
    step.AmplChannel[1].Active = true;
    step.UpdateChannels();
    // 256 halved twice: 6400 Hz, below the 12500 Hz of the other channels.
    step.SetPlotTime(0.01f);
    // 256 samples in 10 ms would be 25600 Hz and 128 still 12800 Hz, both above the limit, so the
    // halving goes on to 64.
    EXPECT_EQ(step.SampleCount(), 64);
    EXPECT_EQ(step.DefaultSampleCount(2), 2048);

    GeneralData().AduKind = TAduKind::UsbLogger;
    step.SetPlotTime(2);
    EXPECT_EQ(step.SampleCount(), 1000);
    step.SetSampleCount(3000);
    EXPECT_EQ(step.SampleCount(), 1000);
    // A stored record keeps the count it is given, so the same 3000 is no longer cut to 1000.
    Record().Stored = true;
    step.SetSampleCount(3000);
    EXPECT_EQ(step.SampleCount(), 3000);
    // RawAverage is asked first, so a channel without a buffer counts as 0 samples.
    EXPECT_EQ(int(step.RawAverage(2) ? step.Channel(2)->RawAverage.size() : 0), 3000);
}

TEST_F(StepRulesTest, SampleTimesAndTheirInverse)
{
    TTestSet &step = NewStep();
    // 512 samples span 511 intervals, and 511 / 0.5 s is 1022 Hz. Samples count from 1, so sample
    // 1 lies at time 0 and sample 512 at the end of the sweep.
    EXPECT_FLOAT_EQ(step.GetSampleRate(), 1022);
    EXPECT_FLOAT_EQ(step.SampleToTime(1), 0);
    EXPECT_FLOAT_EQ(step.SampleToTime(512), 0.5f);
    // 256.5 goes to the even neighbour.
    EXPECT_EQ(step.TimeToSample(0.25f), 256);
    EXPECT_EQ(step.TimeToSample(0.5f), 512);
}

TEST_F(StepRulesTest, OnlyRateAndSweepLengthMarkTheStepModified)
{
    TTestSet &step = NewStep(kGanzfeld);
    step.SetClearTime(1);
    // 1 s is cut to 0.25 s, and a negative time becomes 0.
    EXPECT_FLOAT_EQ(step.ClearTime(), 0.25f);
    step.SetClearTime(-1);
    EXPECT_FLOAT_EQ(step.ClearTime(), 0);
    step.SetPreTrigger(0.1f);
    step.SetStimRate(1);
    // Neither clear time, pretrigger nor a rate of 1 raises the flag; the change to 2 does.
    EXPECT_FALSE(step.Modified());
    step.SetStimRate(2);
    EXPECT_TRUE(step.Modified());
    // Lowers the flag, so the sweep length can be tested by itself.
    step.Reset();
    step.SetPlotTime(0.5f);
    EXPECT_FALSE(step.Modified());
    step.SetPlotTime(1);
    EXPECT_TRUE(step.Modified());
}

TEST_F(StepRulesTest, ShorterSweepDropsALongerPretrigger)
{
    TTestSet &step = NewStep(kExternal);
    step.SetPlotTime(2);
    step.SetPreTrigger(1);
    // The old pretrigger of 1 s no longer fits. It goes to 0 and is not cut to 0.495 s, as
    // SetPreTrigger would do for this device.
    step.SetPlotTime(0.5f);
    EXPECT_FLOAT_EQ(step.PreTrigger(), 0);
}

TEST_F(StepRulesTest, PretriggerIsKeptOnlyForCodesThatHaveOne)
{
    TTestSet &step = NewStep(kGanzfeld);
    step.SetPreTrigger(0.1f);
    EXPECT_FLOAT_EQ(step.GetPreTrigger(), 0.1f);
    EXPECT_FLOAT_EQ(step.GetTimeOffset(), 0.1f);
    // Code 60 has no pretrigger, and the 0.1 s is gone from PreTrigger as well as from
    // GetPreTrigger.
    step.SetStimCode(60);
    EXPECT_FLOAT_EQ(step.GetPreTrigger(), 0);
    EXPECT_FLOAT_EQ(step.PreTrigger(), 0);
}

TEST_F(StepRulesTest, StimDeviceSetsCodePatternAndScreenGeometry)
{
    UseSysIni("[Monitor]\nDistance=700\nScreenHeight=300\n[HPF]\nInt=50\nDist=200\nDevH=30\nPatH=10\n");
    TTestSet &step = NewStep(kGanzfeld);
    EXPECT_EQ(step.StimCode(), 26);
    // -1 means that the device has no row in the pattern list.
    EXPECT_EQ(step.PatternIndex(), -1);
    EXPECT_EQ(step.Distance, 700);
    // The monitor's ScreenHeight is halved, 300 to 150, whereas the hand pattern's DevH of 30 goes
    // into HalfHeight as it stands.
    EXPECT_EQ(step.HalfHeight, 150);

    step.SetStimDevice(kHandPattern);
    EXPECT_EQ(step.HPFInt, 50);
    EXPECT_EQ(step.Distance, 200);
    EXPECT_EQ(step.HalfHeight, 30);
    EXPECT_EQ(step.PatH, 10);
    // In seconds of arc: 2.8624 degrees times 3600.
    EXPECT_EQ(step.PatternSecs, 10305); // arctan(10 / 200) = 2.8624 degrees

    // The same code again leaves the geometry as the operator set it.
    step.Distance = 555;
    step.SetStimDevice(kHandPattern);
    EXPECT_EQ(step.Distance, 555);

    step.SetStimDevice(kMonitor);
    step.SetPatternIndex(11);
    EXPECT_EQ(step.StimCode(), 81);
    // Choosing the monitor again keeps the pattern row already selected.
    step.SetStimDevice(kMonitor);
    EXPECT_EQ(step.PatternIndex(), 11);
    // Leaving the hand pattern resets its intensity, and the pattern size becomes 18000 seconds of
    // arc, which is 5 degrees.
    EXPECT_EQ(step.HPFInt, 0);
    EXPECT_EQ(step.PatternSecs, 18000);

    // Outside the list: the last device.
    step.SetStimDevice(99);
    EXPECT_EQ(step.StimDevice(), kAcoustic);
    EXPECT_EQ(step.StimCode(), 51);
}

TEST_F(StepRulesTest, GeometryDefaultsWithoutScreenSettings)
{
    // A missing, a zero and a negative screen height must all end at the default half height of
    // 120.
    for (const char *text : {"", "[Monitor]\nScreenHeight=0\n", "[Monitor]\nScreenHeight=-4\n"}) {
        SCOPED_TRACE(text);
        UseSysIni(text);
        TTestSet &step = NewStep(kGanzfeld);
        EXPECT_EQ(step.Distance, 1000);
        EXPECT_EQ(step.HalfHeight, 120);
        step.SetStimDevice(kHandPattern);
        EXPECT_EQ(step.HPFInt, 80);
        EXPECT_EQ(step.Distance, 100);
        EXPECT_EQ(step.HalfHeight, 22);
        EXPECT_EQ(step.PatH, 9);
        EXPECT_EQ(step.PatternSecs, 18514); // arctan(9 / 100) = 5.1428 degrees
        // The defaults are not written back.
        for (const auto &[section, key] : {std::pair{"Monitor", "Distance"}, {"HPF", "Int"}, {"HPF", "PatH"}})
            EXPECT_EQ(IniValue(SysIniPath(), section, key), QStringLiteral("<missing>")) << key;
    }
}

TEST_F(StepRulesTest, PatternIndexIsClamped)
{
    TTestSet &step = NewStep();
    // Rows run from 0 to 12, so -3 lands on the first and 40 on the last.
    for (const auto &[index, row, code] : {std::tuple{-3, 0, 1}, {12, 12, 84}, {40, 12, 84}, {9, 9, 80}}) {
        step.SetPatternIndex(index);
        EXPECT_EQ(step.PatternIndex(), row) << index;
        EXPECT_EQ(step.StimCode(), code) << index;
    }
}

TEST_F(StepRulesTest, PatternGeometry)
{
    UseSysIni("[Monitor]\nDistance=1000\nScreenHeight=300\n");
    TTestSet &step = NewStep(kGanzfeld);
    step.PatternSecs = 3600;
    // 3600 seconds of arc are 1 degree. The result is 1 / 1.414 before CBMod is set and one cycle
    // per two elements, 0.5, with CBMod at 1.
    EXPECT_FLOAT_EQ(step.GetSpatialFrequency(), float(1 / 1.414));
    step.CBMod = 1;
    EXPECT_FLOAT_EQ(step.GetSpatialFrequency(), 0.5f);
    step.PatternSecs = 0;
    // A pattern size of 0 gives 0, not a division by zero.
    EXPECT_FLOAT_EQ(step.GetSpatialFrequency(), 0);
    // tan(1 degree) * 384 * 1000 / 150 = 44.68
    EXPECT_EQ(step.VisualAngleToPixels(3600, 384), 45);
    step.Reset();
    ASSERT_EQ(step.HalfHeight, -1);
    // After Reset the half height is -1, meaning no geometry, and the conversion answers 0 instead
    // of a negative pixel count.
    EXPECT_EQ(step.VisualAngleToPixels(3600, 384), 0);

    EXPECT_TRUE(step.IsGreyStimulus());
    // Only one of the three colour bytes is set; a grey needs all three alike.
    step.OnColor = 0x0000FF;
    EXPECT_FALSE(step.IsGreyStimulus());
}

TEST_F(StepRulesTest, FixationMapsBetweenScreenAndEditorCoordinates)
{
    TTestSet &step = NewStep();
    // The step stores -1 to 1, the editor works with 0 to 1. Reading maps p to (p + 1) / 2, so 0.5
    // becomes 0.75; writing maps back with 2p - 1, so 0.25 becomes -0.5. Comb passes through
    // unchanged.
    step.FixComb = 3;
    step.FixPosX = -1;
    step.FixPosY = 0.5f;
    TFixationPos pos;
    step.GetFixation(pos);
    EXPECT_EQ(pos.Comb, 3);
    EXPECT_FLOAT_EQ(pos.X, 0);
    EXPECT_FLOAT_EQ(pos.Y, 0.75f);
    step.SetFixation({5, 0.25f, 1});
    EXPECT_EQ(step.FixComb, 5);
    EXPECT_FLOAT_EQ(step.FixPosX, -0.5f);
    EXPECT_FLOAT_EQ(step.FixPosY, 1);
}

TEST_F(StepRulesTest, AcousticCorrectionIsLimitedToOneMetre)
{
    TTestSet &step = NewStep(kAcoustic);
    step.AEPSettings.CorrLen = 1715;
    // 1715 mm would take 5 ms at 343 m/s. The length is cut to 1000 mm first, and the getter also
    // writes that limit back into CorrLen, as the next check shows.
    EXPECT_FLOAT_EQ(step.GetAEPCorrectionTime(), 1.0f / 343);
    EXPECT_EQ(step.AEPSettings.CorrLen, 1000);
    // 2.92 ms of a 0.5 s sweep of 512 samples: sample 3.98.
    EXPECT_EQ(step.GetAEPCorrectionSamples(), 4);
}

TEST_F(StepRulesTest, ElectricalCurrentStepsWithinItsRange)
{
    TTestSet &step = NewStep(kSEP5);
    TZQStimSEP5 &sep = step.SEP5();
    sep.MaxCurr = 1500;
    sep.Current = 1000;
    sep.CurrDelta = 100;
    step.ChangeSEPCurrent(3);
    // At least one output has to be enabled before the current moves.
    EXPECT_EQ(sep.Current, 1000) << "both outputs off";
    sep.Enbl2 = true;
    // The entries build on one another, so their order matters: 1000 + 300, then 1800 cut to the
    // maximum of 1500, then below zero cut to 0, then 200.
    for (const auto &[n, current] : {std::pair{3, 1300}, {5, 1500}, {-20, 0}, {2, 200}}) {
        step.ChangeSEPCurrent(n);
        EXPECT_EQ(sep.Current, current) << n;
    }
    // Any other code works on the 100 mA stimulator.
    step.SEP100().Enbl1 = true;
    step.SEP100().MaxCurr = 50000;
    step.SEP100().CurrDelta = 1000;
    step.SetStimCode(61);
    step.ChangeSEPCurrent(2);
    EXPECT_EQ(step.SEP100().Current, 2000);
    // The stimulator not in use keeps the current it had.
    EXPECT_EQ(sep.Current, 200);
}

TEST_F(StepRulesTest, PointValueAndFrameCounts)
{
    TTestSet &step = NewStep();
    step.SetNumPoints(20);
    EXPECT_EQ(step.NumPoints(), 12);
    step.SetMajorPoint(5);
    EXPECT_EQ(step.MajorPoint(), 0) << "point 5 is not active";
    step.Point[4].Active = true;
    step.SetMajorPoint(5);
    EXPECT_EQ(step.MajorPoint(), 5);
    // Numbers outside 0 to 12 are ignored, not clamped, so point 5 stays the major point.
    for (int p : {-1, 13})
        step.SetMajorPoint(p);
    EXPECT_EQ(step.MajorPoint(), 5);
    // With 4 points left, point 5 falls outside and the major point is dropped. Choosing it again
    // fails although it is still marked active.
    step.SetNumPoints(4);
    EXPECT_EQ(step.MajorPoint(), 0);
    step.SetMajorPoint(5);
    EXPECT_EQ(step.MajorPoint(), 0);
    step.SetNumValues(9);
    EXPECT_EQ(step.NumValues(), 8);
    step.SetNumValues(3);
    EXPECT_EQ(step.NumValues(), 3);

    // Flash frames are held between 1 and 50.
    for (const auto &[n, frames] : {std::pair{0, 1}, {-4, 1}, {99, 50}, {7, 7}}) {
        step.SetFlashFrames(n);
        EXPECT_EQ(step.FlashFrames(), frames) << n;
    }
    step.SetFlipBackFrames(-3);
    // Unlike the flash frames, the flip-back frames keep a negative value as given.
    EXPECT_EQ(step.FlipBackFrames, -3);
}

TEST_F(StepRulesTest, SteadyStateNeedsMoreThanTwoPeriods)
{
    TTestSet &step = NewStep(kAcoustic);
    step.SetPlotTime(1);
    step.SetStimRate(3);
    // 3 Hz puts about three periods into the 1 s sweep. At 2 Hz there are exactly two, which is
    // not enough.
    EXPECT_TRUE(step.IsSteadyState());
    step.SetStimRate(2);
    EXPECT_FALSE(step.IsSteadyState());
    EXPECT_FLOAT_EQ(step.GetStimPeriod(), 0.5f);
}
