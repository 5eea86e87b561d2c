/*
 * These tests pin down the rules behind the step page without opening a window: texts, units,
 * limits and list indices as plain functions, and the rules that change steps on a small record.
 * The function tests run through tables that put values on and just beyond each limit. The record
 * tests build Ganzfeld steps through the fixture, set the current step or group that the rules
 * read, and check both the changed steps and those that must stay as they were. Entries are mostly
 * in milliseconds, while steps store seconds, so many expected values differ by a factor of 1000.
 */
#include "fullfield/recording/core/step_page_rules.h"

#include "step_fixture.h"

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/step/step_codes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// This is the micro sign U+00B5. The Greek letter mu looks the same but is another character and
// would fail the comparisons.
const QString kMicro = QString::fromUtf8("\u00b5");
} // namespace

TEST(StepPageTexts, RatesTimesAndSampling)
{
    // Reversing patterns are counted in reversals per second, flashes in hertz.
    EXPECT_EQ(StimRateUnit(StepCode::PatternReversal), QStringLiteral("[rps]"));
    EXPECT_EQ(StimRateUnit(StepCode::DartboardReversal), QStringLiteral("[rps]"));
    EXPECT_EQ(StimRateUnit(StepCode::PatternFlash), QStringLiteral("[Hz]"));
    EXPECT_EQ(StimRateUnit(StepCode::GanzfeldFlash), QStringLiteral("[Hz]"));

    // The interval is 1 / rate in seconds: 1.5 gives 0.66667 and 0.005 gives 200. The first row
    // also checks that the rounding of a float doesn't show, as 1 / 3.3333333 has to read 0.3
    // again.
    const struct
    {
        float Rate;
        const char *RateText, *Measured, *Interval;
    } rates[] = {
        {1.0f / 0.3f, "3.33333", "3.333", "0.3"}, // single precision: 3.3333332538...
        {0.005f, "0.005", "0.005", "200"},        // the slowest rate: the longest cycle
        {100, "100", "100", "0.01"},
        {1.5f, "1.5", "1.5", "0.66667"},
    };
    for (const auto &r : rates) {
        EXPECT_EQ(StimRateText(r.Rate), QLatin1String(r.RateText)) << r.Rate;
        EXPECT_EQ(MeasuredRateText(r.Rate), QLatin1String(r.Measured)) << r.Rate;
        EXPECT_EQ(StimIntervalText(r.Rate), QLatin1String(r.Interval)) << r.Rate;
    }

    // Rates above 1000 Hz are written in kHz, and the interval changes its unit separately: 1 /
    // 512 s is 1.953125 ms and reads 1.953ms, while 0.00004 s reads 40us.
    const struct
    {
        double Rate, Interval;
        const char *Text;
    } sampling[] = {
        {2000, 0.0005, "2kHz, 500us"},
        {1000, 0.001, "1000Hz, 1ms"}, // a millisecond per sample is shown in Hz
        {512, 1.0 / 512, "512Hz, 1.953ms"},
        {25000, 0.00004, "25kHz, 40us"},
    };
    for (const auto &s : sampling)
        EXPECT_EQ(SampleInfoText(s.Rate, s.Interval), QLatin1String(s.Text)) << s.Rate;

    // Entries are milliseconds and results seconds, so "12.5" gives 0.0125. Blanks around the
    // number are ignored, and an empty or unreadable entry gives 0 rather than an error.
    const std::pair<const char *, float> entries[] = {{"12.5", 0.0125f}, {" 3 ", 0.003f}, {"abc", 0}, {"", 0}};
    for (const auto &[text, seconds] : entries)
        EXPECT_FLOAT_EQ(ClearTimeOfEntry(QLatin1String(text)), seconds) << text;
    EXPECT_EQ(ClearTimeText(0.0125f), QStringLiteral("12.5"));
    EXPECT_EQ(ClearTimeText(0), QStringLiteral("0"));
    EXPECT_EQ(ClearTimeText(0.25f), QStringLiteral("250"));
}

TEST(StepPageSelections, IndicesAndLimitsOfTheLists)
{
    // Index 0 stands in for values outside the list. Valid ones run from 1 to Count - 1, so 4 of 5
    // is kept and 5 of 5 becomes 0. The camera index has a second limit of 20, whatever the length
    // of the list.
    const struct
    {
        int Value, Count, OnLoad, IRCam;
    } cases[] = {
        {-1, 25, 0, 0}, {0, 25, 0, 0},    {1, 25, 1, 1},   {4, 5, 4, 4},
        {5, 5, 0, 0},   {20, 25, 20, 20}, {21, 25, 21, 0}, // slot 21 is no camera slot
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OnLoadIndex(c.Value, c.Count), c.OnLoad) << c.Value << " of " << c.Count;
        EXPECT_EQ(IRCamIndex(c.Value, c.Count), c.IRCam) << c.Value << " of " << c.Count;
    }
    // Alarm times are clamped to 0 to 600 minutes instead of being refused.
    const std::pair<int, int> alarms[] = {{-1, 0}, {0, 0}, {45, 45}, {600, 600}, {601, 600}, {900, 600}};
    for (const auto &[entered, minutes] : alarms)
        EXPECT_EQ(AlarmMinutesOfEntry(entered), minutes) << entered;
}

TEST(StepPageCorrelation, WindowInsideTheSweepAndThresholdInPercent)
{
    // A window fits when From is not above To and To is not above the sweep; equal values are
    // allowed, as in 50 to 50. From itself has no lower limit, so -10 passes.
    const struct
    {
        int From, To, Sweep;
        bool Fits;
    } windows[] = {
        {0, 100, 100, true},  {0, 101, 100, false}, {50, 50, 100, true},
        {50, 49, 100, false}, {0, 0, 0, true},      {-10, 20, 100, true},
    };
    for (const auto &w : windows)
        EXPECT_EQ(CorrelationWindowFits(w.From, w.To, w.Sweep), w.Fits) << w.From << "-" << w.To << " of " << w.Sweep;
    const std::pair<int, int> thresholds[] = {{-1, 0}, {0, 0}, {80, 80}, {100, 100}, {101, 100}};
    for (const auto &[entered, kept] : thresholds)
        EXPECT_EQ(CorrelationThreshold(entered), kept) << entered;
}

TEST(StepPageArtifacts, LevelsTextsAndWindow)
{
    // 60 % of the range on the 1-2-5 series: 100 uV gives 60 uV, which rounds to 50 uV.
    EXPECT_FLOAT_EQ(ArtifactLevelForMode(true, 100e-6f), 50e-6f);
    // 60 % of 1 mV is 600 uV, which goes to 500 uV on the series.
    EXPECT_FLOAT_EQ(ArtifactLevelForMode(true, 1e-3f), 500e-6f);
    EXPECT_FLOAT_EQ(ArtifactLevelForMode(true, 200e-6f), 100e-6f); // 120 uV
    // The relative level starts at 0.9 and does not follow from the channel's range.
    EXPECT_FLOAT_EQ(ArtifactLevelForMode(false, 100e-6f), 0.9f);

    EXPECT_EQ(RejectAboveCaption(true), QStringLiteral("Reject above:"));
    EXPECT_EQ(RejectAboveCaption(false), QStringLiteral("Reject above: (100=off)"));
    EXPECT_EQ(RejectLevelText(false, 0.9f), QStringLiteral("90%"));
    EXPECT_EQ(RejectLevelText(false, 0.2f), QStringLiteral("20%"));
    EXPECT_EQ(RejectLevelText(true, 50e-6f), QStringLiteral("50.0") + kMicro + QLatin1Char('V'));

    // From is first cut to the sweep, then To is judged against it. For 300 to 0 in 250, From
    // becomes 250, To is below that and becomes the sweep length, giving 250 to 250. For 50 to 10
    // only To changes, to 250.
    const struct
    {
        int From, To, Sweep;
        TArtifactWindow Window;
    } windows[] = {
        {10, 50, 250, {10, 50}},     {50, 10, 250, {50, 250}},  {0, 0, 250, {0, 0}},         {-5, 300, 250, {0, 250}},
        {300, 400, 250, {250, 250}}, {300, 0, 250, {250, 250}}, {250, 250, 250, {250, 250}},
    };
    for (const auto &w : windows)
        EXPECT_EQ(ClampArtifactWindow(w.From, w.To, w.Sweep), w.Window) << w.From << "-" << w.To;
}

TEST(StepPagePretrigger, EntriesInWholeEvenMilliseconds)
{
    // The range is checked on the number as typed and only then is it made even. In the other
    // order -1 could pass as 0 and 4001 as 4000. Fractions such as 2.5 are refused, not rounded.
    const std::pair<const char *, std::optional<int>> entries[] = {
        {"25", 24},
        {"24", 24},
        {"0", 0},
        {"4000", 4000},
        {"3999", 3998},
        {" 7 ", 6},
        {"4001", std::nullopt},
        {"-1", std::nullopt},
        {"-2", std::nullopt},
        {"ten", std::nullopt},
        {"", std::nullopt},
        {"2.5", std::nullopt},
    };
    // An empty optional means refused, which keeps it apart from 0, a valid pretrigger.
    for (const auto &[text, ms] : entries)
        EXPECT_EQ(PretriggerOfEntry(QLatin1String(text)), ms) << '"' << text << '"';
}

TEST(StepPageAverager, SlotsCaptionsAndLimitsOfEachMode)
{
    // Modes outside the known ones, here 0 and 5, are treated like Auto. Offline is the only one
    // with the lower limit of 200.
    const struct
    {
        int Mode;
        const char *Caption;
        int Max;
    } modes[] = {
        {0, "Auto-averages", 10000},
        {StepAvgMode::Auto, "Auto-averages", 10000},
        {StepAvgMode::Offline, "Offl.-averages (<=200)", 200},
        {StepAvgMode::Repeat, "Averages/cycle", 10000},
        {StepAvgMode::Alternate, "Auto-averages", 10000},
        {5, "Auto-averages", 10000},
    };
    for (const auto &m : modes) {
        EXPECT_EQ(AveragesCaption(m.Mode), QLatin1String(m.Caption)) << m.Mode;
        EXPECT_EQ(MaxAverages(m.Mode), m.Max) << m.Mode;
    }
    // The cycles are clamped to 2 to 4, so a single cycle is not possible in this mode.
    const std::pair<int, int> cycles[] = {{-1, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 4}};
    for (const auto &[entered, kept] : cycles)
        EXPECT_EQ(RepeatedCycles(entered), kept) << entered;
}

class StepPageRecordTest : public StepFixture
{
protected:
    // Count Ganzfeld steps of 500 ms; the record's own first step is the first of them.
    void MakeSteps(int Count)
    {
        for (int n = 1; n <= Count; ++n) {
            // A new record already has one step, which is reused, so only Count - 1 steps are
            // added. It needs its stimulus code set here because it didn't come from NewStep.
            TTestSet &step = n == 1 ? *Record().GetStep(1) : NewStep(StepCode::GanzfeldFlash);
            step.SetStimCode(uint8_t(StepCode::GanzfeldFlash));
            step.SetPlotTime(0.5f);
        }
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_EQ(Record().GetStepCount(), Count);
    }
};

TEST_F(StepPageRecordTest, AveragerSlotsFollowTheMode)
{
    // Offline takes its slots from the averages, so 250 is first cut to 200 and both end at 200.
    // Repeat keeps the slot count it finds within 2 to 4, Alternate has 2, and the others have 1
    // and are stored as Auto.
    const struct
    {
        int Mode, Averages, Slots;
        int ResultMode, ResultSlots, ResultAverages;
    } cases[] = {
        {StepAvgMode::Offline, 50, 1, StepAvgMode::Offline, 50, 50},
        {StepAvgMode::Offline, 200, 1, StepAvgMode::Offline, 200, 200},
        {StepAvgMode::Offline, 250, 1, StepAvgMode::Offline, 200, 200}, // beyond 200: cut
        {StepAvgMode::Repeat, 30, 1, StepAvgMode::Repeat, 2, 30},
        {StepAvgMode::Repeat, 30, 3, StepAvgMode::Repeat, 3, 30},
        {StepAvgMode::Repeat, 30, 6, StepAvgMode::Repeat, 4, 30},
        {StepAvgMode::Alternate, 30, 5, StepAvgMode::Alternate, 2, 30},
        {StepAvgMode::Auto, 30, 4, StepAvgMode::Auto, 1, 30},
        {0, 30, 4, StepAvgMode::Auto, 1, 30}, // no mode: auto
        {5, 30, 4, StepAvgMode::Auto, 1, 30},
    };
    for (const auto &c : cases) {
        // A new step for each row keeps the slots and averages of one mode from leaking into the
        // next.
        TTestSet &step = NewStep(StepCode::GanzfeldFlash);
        step.AvgMode = c.Mode;
        step.Averages = c.Averages;
        step.SetSlotCount(c.Slots);
        ApplyAveragerSlots(step, c.Mode);
        EXPECT_EQ(step.AvgMode, c.ResultMode) << c.Mode << " " << c.Averages << " " << c.Slots;
        EXPECT_EQ(step.PSlots(), c.ResultSlots) << c.Mode << " " << c.Averages << " " << c.Slots;
        EXPECT_EQ(step.Averages, c.ResultAverages) << c.Mode << " " << c.Averages << " " << c.Slots;
    }
}

TEST_F(StepPageRecordTest, ShadowStepMustMatchTheCurrentStep)
{
    MakeSteps(3);
    for (int n = 1; n <= 3; ++n) {
        TTestSet &step = *Record().GetStep(n);
        step.AmplChannel[0].Active = true;
        step.AmplChannel[1].Active = n == 3; // step 3 records another channel set
        // The channel mask is derived from the Active flags, so it has to be updated after they
        // are set; matching would otherwise work on the old channels.
        step.UpdateChannels();
    }
    ASSERT_NE(Record().GetStep(1)->GetChannelMask(), Record().GetStep(3)->GetChannelMask());
    const QString differ = QStringLiteral("Step parameters differ - select another matching step!");
    // The expected result holds the numbers of the matching steps, the shadow step that is kept
    // and the message. The list leaves out the current step, so step 1 sees "2 ", step 2 sees "1 "
    // and step 3 sees nothing. The message appears only for an entry just made that names an
    // existing but different step; numbers outside the record give 0 without one.
    const struct
    {
        int Current, Shadow;
        bool Entered;
        TShadowCheck Check;
    } cases[] = {
        {1, 2, true, {"2 ", 2, {}}},   {1, 0, true, {"2 ", 0, {}}},  {1, 3, true, {"2 ", 0, differ}},
        {1, 3, false, {"2 ", 0, {}}}, // a stored shadow that no longer matches is dropped silently
        {1, 1, true, {"2 ", 1, {}}},  // the step itself matches itself
        {1, 4, true, {"2 ", 0, {}}},  // beyond the steps
        {1, -1, true, {"2 ", 0, {}}},  {2, 1, false, {"1 ", 1, {}}}, {3, 1, false, {"", 0, {}}},
        {3, 1, true, {"", 0, differ}},
    };
    for (const auto &c : cases) {
        Record().CurrentStep = c.Current;
        EXPECT_EQ(CheckShadowStep(Record(), c.Shadow, c.Entered), c.Check)
            << "step " << c.Current << " shadow " << c.Shadow << (c.Entered ? " entered" : " stored");
    }
}

TEST_F(StepPageRecordTest, GroupSettingsGoToTheOtherSteps)
{
    MakeSteps(3);
    ASSERT_TRUE(Record().AssignStepToGroup(1, 1));
    ASSERT_TRUE(Record().AssignStepToGroup(2, 1));
    // Group and step are made current before the rules are applied, with step 3 left outside the
    // group.
    Record().CurrentGroup = 1;
    Record().CurrentStep = 1;
    TTestSet &first = *Record().GetStep(1);
    TTestSet &second = *Record().GetStep(2);

    // The second step starts at 20 ms so that the first call has something to change; the call
    // returns whether it did.
    second.SetPreTrigger(0.02f);
    EXPECT_TRUE(ApplyGroupPretrigger(Record(), first, 40));
    EXPECT_FLOAT_EQ(second.PreTrigger(), 0.04f);
    EXPECT_FLOAT_EQ(first.PreTrigger(), 0) << "the step itself is set by its edit";
    EXPECT_FALSE(ApplyGroupPretrigger(Record(), first, 40)) << "nothing left to change";
    EXPECT_FLOAT_EQ(Record().GetStep(3)->PreTrigger(), 0) << "another group";

    // The plot time is handed over with the second step, yet the first one changes too. Unlike the
    // pretrigger, it is set on the given step as well as on its group.
    SetGroupPlotTime(Record(), second, 300);
    EXPECT_FLOAT_EQ(first.PlotTime(), 0.3f);
    EXPECT_FLOAT_EQ(second.PlotTime(), 0.3f);
    EXPECT_FLOAT_EQ(Record().GetStep(3)->PlotTime(), 0.5f);
}

TEST_F(StepPageRecordTest, AmplifierChannelsAndTheirSummary)
{
    MakeSteps(1);
    TTestSet &step = *Record().GetStep(1);
    // Channels are switched off first, so the mask checked at the end depends only on the two set
    // up below.
    for (TAmplChannel &channel : step.AmplChannel)
        channel.Active = false;
    step.AmplChannel[0] = {};
    step.AmplChannel[0].Name = QStringLiteral("OD");
    step.AmplChannel[0].Active = true;
    step.AmplChannel[0].Range = 100e-6f;
    step.AmplChannel[0].HPass = 1;
    step.AmplChannel[0].LPass = 100;
    step.AmplChannel[1].Name = QStringLiteral("OS");
    step.AmplChannel[1].Active = false;
    step.UpdateChannels();
    Record().CurrentStep = 1;
    EXPECT_EQ(AmplifierSummary(step, 2),
              (QStringList{QStringLiteral("Channel      Active Voltage/Bandpass [Hz]"),
                           QStringLiteral("1 OD         Yes    +/-100") + kMicro + QStringLiteral("V 1-100Hz"),
                           QStringLiteral("2 OS         No")}));
    // The header line is there even for no channels, and a count beyond the channels of a step is
    // cut to MaxAmplChannels.
    EXPECT_EQ(AmplifierSummary(step, 0).size(), 1);
    EXPECT_EQ(AmplifierSummary(step, 20).size(), 1 + TTestSet::MaxAmplChannels);

    TAmplChannels channels;
    // The rule gets a copy of the step's channels, so the changes below reach the step only when
    // they are taken over.
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = step.AmplChannel[c];
    channels[0].Range = 200e-6f;
    // The return value reports a change in which channels are active, not a change in their
    // settings: the new range of 200 uV is stored although the result is false.
    EXPECT_FALSE(TakeAmplifierChannels(Record(), step, channels)) << "the same channels stay active";
    EXPECT_FLOAT_EQ(step.AmplChannel[0].Range, 200e-6f);
    channels[1].Active = true;
    EXPECT_TRUE(TakeAmplifierChannels(Record(), step, channels));
    // One bit per active channel: 1 for the first plus 2 for the second.
    EXPECT_EQ(step.GetChannelMask(), 3);
}

TEST(StepPageNames, StepListLineAndElectrodeImage)
{
    TPortData record; // with a step of its own
    // The record begins with one step, so the added one is number 2, the number used for the group
    // assignment below.
    TTestSet &step = *record.AddStep(QString());
    step.ShortName = QStringLiteral("ERG");
    step.DescModifier = QStringLiteral("dark");
    EXPECT_EQ(StepListText(step), QStringLiteral("ERG dark, G-1")) << "a step in no group";
    ASSERT_TRUE(record.AssignStepToGroup(2, 1));
    EXPECT_EQ(StepListText(step), QStringLiteral("ERG dark, G1"));

    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(QDir(base.path()).mkpath(QStringLiteral("site")));
    for (const char *file : {"site/elec.jpg", "outside.jpg"}) {
        QFile image(base.filePath(QLatin1String(file)));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    }
    const QString site = base.filePath(QStringLiteral("site"));
    // An empty name means that no image is set and isn't reported. "../outside.jpg" was created
    // above, but it counts as missing because it lies outside the base folder.
    const std::pair<const char *, bool> images[] = {
        {"", false}, {"elec.jpg", false}, {"other.jpg", true}, {"../outside.jpg", true}};
    for (const auto &[name, missing] : images)
        EXPECT_EQ(ElectrodeImageMissing(site, QLatin1String(name)), missing) << name;
}
