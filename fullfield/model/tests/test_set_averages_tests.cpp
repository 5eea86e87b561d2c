/*
 * Checks how a step turns sweeps into averages and displayed curves. AddSweep feeds the raw
 * average, ApplyAutoFilters derives the curve from it, and other calls clear, invert, resize or
 * rebuild the average from stored slots. A sweep does not touch the curve, so tests run the
 * filters before they read it, unless the method under test rebuilds the curve itself. Channel and
 * slot numbers passed to methods count from 1, while the arrays behind them count from 0.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace {

// The parentheses matter: braces would choose the initializer-list constructor and not give Count
// equal elements.
std::vector<float> Constant(int Count, float Value)
{
    return std::vector<float>(size_t(Count), Value);
}

// Sample 0 is 0. Averaging ramps gives a ramp with the averaged slope, so expected results can be
// written down directly.
std::vector<float> Ramp(int Count, float Slope)
{
    std::vector<float> ramp(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        ramp[size_t(i)] = Slope * float(i);
    return ramp;
}

std::vector<float> Sine(int Count, double Rate, double Frequency)
{
    std::vector<float> sine(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        sine[size_t(i)] = float(std::sin(2 * std::numbers::pi * Frequency * i / Rate));
    return sine;
}

// Copies the samples, so the result stays valid when the step later changes its buffers. A null
// curve becomes an empty vector, which then fails a comparison with expected samples.
std::vector<float> CurveOf(const TTestSet &Step, int C)
{
    const float *curve = Step.Curve(C);
    return curve ? std::vector<float>(curve, curve + Step.SampleCount()) : std::vector<float>();
}

// Takes a non-const step because RawAverage hands out writable samples; NoSweepsNoFilters writes
// through that pointer.
std::vector<float> RawOf(TTestSet &Step, int C)
{
    const float *raw = Step.RawAverage(C);
    return raw ? std::vector<float>(raw, raw + Step.SampleCount()) : std::vector<float>();
}

// Covers From up to but not including To. Sizes are not checked, so both vectors must hold at
// least To samples.
double MaxDiff(const std::vector<float> &A, const std::vector<float> &B, int From, int To)
{
    double diff = 0;
    for (int i = From; i < To; ++i)
        diff = std::max(diff, std::fabs(double(A[size_t(i)]) - B[size_t(i)]));
    return diff;
}

} // namespace

class StepAveragesTest : public ModelFixture
{
protected:
    // A step on channels 1 and 2 with 64 samples and three slots holding 4, 5 and 6 sweeps:
    // slot 1 the ramp i, slot 2 the constant 100, slot 3 the ramp 2i.
    TTestSet &SlotStep()
    {
        TTestSet &step = NewStep(kGanzfeld);
        // Index 1 is channel 2. The flag alone is not enough: UpdateChannels has to run before the
        // channel's buffers are used.
        step.AmplChannel[1].Active = true;
        step.UpdateChannels();
        // Sample and slot counts come before the filling, because changing either of them clears
        // the averages.
        step.SetSampleCount(kSamples);
        step.SetSlotCount(3);
        for (int c : {1, 2}) {
            // The slots are filled directly, past AddSweep. The sweep count and raw average
            // therefore stay empty until a method averages the slots.
            TStepChannel &channel = *step.Channel(c);
            channel.SlotBuffers[0] = Ramp(kSamples, 1);
            channel.SlotBuffers[1] = Constant(kSamples, 100);
            channel.SlotBuffers[2] = Ramp(kSamples, 2);
            channel.SlotCounts = {4, 5, 6};
        }
        return step;
    }

    static constexpr int kSamples = 64;
};

TEST_F(StepAveragesTest, SweepsAverageIntoTheRawAverageOnly)
{
    TTestSet &step = NewStep();
    step.ManualMarker[0][3] = true;
    step.ManualMarker[1][3] = true;
    // (1 + 2 + 6) / 3 gives the 3 expected in all 512 samples.
    for (float level : {1.0f, 2.0f, 6.0f})
        step.AddSweep(1, Constant(step.SampleCount(), level).data());
    EXPECT_EQ(RawOf(step, 1), Constant(512, 3));
    EXPECT_EQ(step.GetAverageCount(1), 3);
    EXPECT_TRUE(step.HasAverages());
    // The first index is the channel less one, so only channel 1's hand-set mark falls with its
    // new sweep.
    EXPECT_FALSE(step.ManualMarker[0][3]);
    EXPECT_TRUE(step.ManualMarker[1][3]) << "another channel's marker";
    EXPECT_EQ(CurveOf(step, 1), Constant(512, 0)) << "the caller derives the curve";
    step.ApplyAutoFilters(1);
    EXPECT_EQ(CurveOf(step, 1), Constant(512, 3));

    // An inactive channel has no buffers and takes no sweep.
    step.AddSweep(2, Constant(512, 1).data());
    EXPECT_EQ(step.GetAverageCount(2), 0);
    EXPECT_EQ(step.RawAverage(2), nullptr);
}

TEST_F(StepAveragesTest, ClearAveragesEmptiesEveryChannel)
{
    TTestSet &step = SlotStep();
    for (int c : {1, 2}) {
        step.AddSweep(c, Constant(kSamples, 5).data());
        step.Channel(c)->RejectCount = 3;
        step.InvertChannel(c);
    }
    step.ApplyAutoFilters(0);
    // A filter run takes inversions back, so channel 2 is inverted after it; the clear then has an
    // inversion to remove.
    step.InvertChannel(2);
    step.Markers[1][2] = 17;
    step.SpectrumValid = true;
    step.SmoothAverages(3);
    // Lowered last, since InvertChannel raises the flag; otherwise the check after the clear would
    // prove nothing.
    step.ValuesOutOfDate = false;

    // The argument 0 empties everything, slots included; a number above 0 drops just that slot.
    step.ClearAverages(0);
    for (int c : {1, 2}) {
        SCOPED_TRACE(c);
        const TStepChannel &channel = *step.Channel(c);
        EXPECT_EQ(RawOf(step, c), Constant(kSamples, 0));
        EXPECT_EQ(CurveOf(step, c), Constant(kSamples, 0));
        EXPECT_EQ(channel.SweepCount, 0);
        EXPECT_EQ(channel.RejectCount, 0);
        EXPECT_FALSE(step.IsChannelInverted(c));
        EXPECT_EQ(channel.SlotCounts, (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(channel.SlotBuffers[2], Constant(kSamples, 0));
    }
    EXPECT_EQ(step.Markers[1][2], 0);
    EXPECT_FALSE(step.SpectrumValid);
    EXPECT_EQ(step.SmoothPasses, 0);
    EXPECT_TRUE(step.ValuesOutOfDate);
    EXPECT_FALSE(step.HasAverages());
}

TEST_F(StepAveragesTest, DroppingASlotReaveragesTheOthersByTheirCounts)
{
    TTestSet &step = SlotStep();
    // Slot 2 is index 1, the constant 100 with 5 sweeps. What remains is averaged by weight, and
    // the count becomes 4 + 6 = 10.
    step.ClearAverages(2);
    for (int c : {1, 2}) {
        SCOPED_TRACE(c);
        const TStepChannel &channel = *step.Channel(c);
        // (4 * i + 6 * 2i) / 10
        EXPECT_EQ(channel.SweepCount, 10);
        EXPECT_LE(MaxDiff(RawOf(step, c), Ramp(kSamples, 1.6f), 0, kSamples), 1e-4);
        EXPECT_EQ(channel.SlotCounts, (std::vector<int>{4, 0, 6}));
        EXPECT_EQ(channel.SlotBuffers[1], Constant(kSamples, 0));
        // The displayed curves are rebuilt.
        EXPECT_EQ(CurveOf(step, c), RawOf(step, c));
    }
}

TEST_F(StepAveragesTest, ClearingOneChannelLeavesTheOther)
{
    TTestSet &step = SlotStep();
    // Dropping a slot first averages the other two on both channels, which gives channel 2 a count
    // of 10 that must survive.
    step.ClearAverages(2);
    step.Markers[0][0] = 9;
    step.ClearChannelAverage(1, 0, true);
    EXPECT_EQ(step.GetAverageCount(1), 0);
    EXPECT_EQ(CurveOf(step, 1), Constant(kSamples, 0));
    EXPECT_EQ(step.GetAverageCount(2), 10);
    EXPECT_EQ(step.Markers[0][0], 0);
}

TEST_F(StepAveragesTest, ChosenSlotsCountOneSweepEach)
{
    TTestSet &step = SlotStep();
    step.ManualMarker[0][0] = true;
    // The chosen slots weigh the same whatever their own counts are: (i + 2i) / 2 = 1.5i with a
    // count of 2. Weighting by sweeps would give 1.6i and 10.
    step.SetChannelAverage(1, {true, false, true});
    EXPECT_EQ(step.GetAverageCount(1), 2);
    EXPECT_LE(MaxDiff(RawOf(step, 1), Ramp(kSamples, 1.5f), 0, kSamples), 1e-4);
    EXPECT_EQ(CurveOf(step, 1), RawOf(step, 1));
    EXPECT_FALSE(step.ManualMarker[0][0]);
    // A short selection chooses nothing beyond its end.
    step.SetChannelAverage(1, {false, true});
    EXPECT_EQ(step.GetAverageCount(1), 1);
    EXPECT_EQ(RawOf(step, 1), Constant(kSamples, 100));
    // An empty selection is allowed and leaves the channel with no average.
    step.SetChannelAverage(1, {});
    EXPECT_EQ(step.GetAverageCount(1), 0);
    // The slots themselves are untouched.
    EXPECT_EQ(step.Channel(1)->SlotCounts, (std::vector<int>{4, 5, 6}));
}

TEST_F(StepAveragesTest, ClearedCurveComesBackWithItsCount)
{
    TTestSet &step = NewStep();
    step.AddSweep(1, Ramp(512, 0.5f).data());
    step.AddSweep(1, Ramp(512, 1.5f).data());
    step.ApplyAutoFilters(0);
    step.InvertChannel(1);
    // Blanks the curve and moves the count of 2 to SavedSweepCount, but keeps the raw average. The
    // next filter run uses that average to bring back the curve, and the count with it.
    step.ClearChannelCurve(1);
    EXPECT_EQ(CurveOf(step, 1), Constant(512, 0));
    EXPECT_EQ(step.GetAverageCount(1), 0);
    EXPECT_EQ(step.Channel(1)->SavedSweepCount, 2);
    step.ApplyAutoFilters(1);
    EXPECT_EQ(step.GetAverageCount(1), 2);
    EXPECT_EQ(step.Channel(1)->SavedSweepCount, 0);
    // Compared without a tolerance: the average of 0.5i and 1.5i is i, and these values are exact
    // in float.
    EXPECT_EQ(CurveOf(step, 1), Ramp(512, 1));
    EXPECT_FALSE(step.IsChannelInverted(1));
}

TEST_F(StepAveragesTest, NoSweepsNoFilters)
{
    TTestSet &step = NewStep();
    step.AutoSmooths = 3;
    step.BaselineFlt = true;
    std::vector<float> spike = Constant(512, 0);
    spike[100] = 1;
    // Writing into the raw average directly leaves the sweep count at 0, so the filters hand the
    // spike on unsmoothed.
    std::copy(spike.begin(), spike.end(), step.RawAverage(1));
    step.ApplyAutoFilters(0);
    EXPECT_EQ(CurveOf(step, 1), spike);
    // SmoothPasses still takes the setting, although no pass changed the curve.
    EXPECT_EQ(step.SmoothPasses, 3);
}

TEST_F(StepAveragesTest, EachSmoothingPassWidensASpikeByFourSamples)
{
    for (int passes : {1, 2}) {
        SCOPED_TRACE(passes);
        TTestSet &step = NewStep();
        step.AutoSmooths = passes;
        std::vector<float> spike = Constant(512, 0);
        spike[200] = 1;
        step.AddSweep(1, spike.data());
        step.ApplyAutoFilters(0);
        const std::vector<float> curve = CurveOf(step, 1);
        // The threshold keeps rounding residue out of the count. One pass leaves 5 raised samples
        // and two leave 9; the spike lies far from both ends, so none are cut off.
        const auto raised = std::count_if(curve.begin(), curve.end(), [](float v) { return v > 1e-6f; });
        EXPECT_EQ(raised, 4 * passes + 1);
        EXPECT_EQ(step.SmoothPasses, passes);
    }
}

TEST_F(StepAveragesTest, BaselineRemovalTakesTwoStimulusPeriods)
{
    TTestSet &step = NewStep(kAcoustic);
    step.SetPlotTime(1);
    step.SetStimRate(8); // 2047 Hz / 8 Hz: a window of 2 x 256 samples
    step.BaselineFlt = true;
    // The sample ranges checked below hold only for this length.
    ASSERT_EQ(step.SampleCount(), 2048);
    step.AddSweep(1, Ramp(2048, 0.001f).data());
    step.ApplyAutoFilters(1);
    const std::vector<float> curve = CurveOf(step, 1);
    // A ramp is its own moving average where the window lies inside the sweep.
    EXPECT_LE(MaxDiff(curve, Constant(2048, 0), 300, 1740), 1e-4);
    // Half a window is about 256 samples, so at sample 200 the window reaches past the start and
    // the ramp no longer cancels.
    EXPECT_GT(std::fabs(curve[200]), 0.01f);
}

TEST_F(StepAveragesTest, DspFilterByNameAtTheStepsSampleRate)
{
    // The filter store must be in place before a filter is looked up by name. QFile::copy does not
    // overwrite and returns false if the target exists.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_TEST_DATA_DIR "/dsp_filt.ini"), BaseFile("dsp_filt.ini")));
    TTestSet &step = NewStep(kAcoustic);
    step.SetPlotTime(1);
    // The sines use the step's own rate, 2047 intervals in 1 s, so a filter designed for another
    // rate would miss them.
    const double rate = step.GetSampleRate();
    const std::vector<float> slow = Sine(2048, rate, 5), fast = Sine(2048, rate, 80);
    std::vector<float> sweep(2048);
    for (size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = slow[i] + fast[i];
    step.AddSweep(1, sweep.data());
    // Created before the filter runs, so that a request from either run shows up in Requests().
    TRecordingResponder responder;

    // The low-pass keeps 5 Hz and removes 80 Hz; the ends see the filter's start-up.
    step.AutoDSP = QStringLiteral("Lowpass");
    step.ApplyAutoFilters(0);
    // Leaves out 400 samples at both ends; within the rest the curve may differ from the unit sine
    // by about one percent.
    EXPECT_LE(MaxDiff(CurveOf(step, 1), slow, 400, 1648), 0.011);

    const QByteArray store = ReadBytes(BaseFile("dsp_filt.ini"));
    step.AutoDSP = QStringLiteral("Not stored");
    step.ApplyAutoFilters(0);
    // With an unknown name the curve equals the raw average, which for a single sweep is the sweep
    // itself.
    EXPECT_EQ(CurveOf(step, 1), sweep);
    EXPECT_TRUE(responder.Requests().isEmpty());
    EXPECT_EQ(ReadBytes(BaseFile("dsp_filt.ini")), store) << "an unknown name adds no filter";
}

TEST_F(StepAveragesTest, InversionTogglesUntilTheFiltersRun)
{
    TTestSet &step = NewStep();
    step.AddSweep(1, Ramp(512, 1).data());
    step.ApplyAutoFilters(0);
    step.ValuesOutOfDate = false;
    step.InvertChannel(1);
    EXPECT_TRUE(step.IsChannelInverted(1));
    EXPECT_EQ(CurveOf(step, 1), Ramp(512, -1));
    EXPECT_TRUE(step.ValuesOutOfDate);
    step.InvertChannel(1);
    EXPECT_FALSE(step.IsChannelInverted(1));
    EXPECT_EQ(CurveOf(step, 1), Ramp(512, 1));
    step.InvertChannel(1);
    // The filters derive the curve anew from the raw average, so the sign returns and the inverted
    // flag falls.
    step.ApplyAutoFilters(0);
    EXPECT_FALSE(step.IsChannelInverted(1));
    EXPECT_EQ(CurveOf(step, 1), Ramp(512, 1));
}

TEST_F(StepAveragesTest, NewSlotCountOrSampleCountClearsTheAverages)
{
    TTestSet &step = SlotStep();
    step.AddSweep(1, Ramp(kSamples, 1).data());
    step.SetSlotCount(3);
    EXPECT_EQ(step.GetAverageCount(1), 1) << "same count: nothing reallocated";
    step.SetSlotCount(5);
    EXPECT_EQ(step.AllocatedSlots(), 5);
    EXPECT_EQ(step.Channel(1)->SlotBuffers.size(), 5u);
    EXPECT_EQ(step.GetAverageCount(1), 0);
    step.AddSweep(1, Ramp(kSamples, 1).data());
    step.SetSampleCount(128);
    EXPECT_EQ(step.GetAverageCount(1), 0);
    EXPECT_EQ(RawOf(step, 1), Constant(128, 0));
    // An inactive channel still has its channel object; only its buffer is empty.
    EXPECT_EQ(step.Channel(3)->RawAverage.size(), 0u) << "inactive channel";
}
