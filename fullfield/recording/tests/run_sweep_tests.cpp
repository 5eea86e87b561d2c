// The sweep core against sweeps worked out by hand: every value is a multiple of 2^-10 V, so
// means and averages are exact in binary and compared with ==.

#include "fullfield/recording/core/artifact_levels.h"
#include "fullfield/recording/core/sweep_processor.h"

#include "fullfield/model/step/step_codes.h"
#include "step_fixture.h"

#include <cmath>
#include <vector>

namespace {
// u and the point count are both powers of two, so a sum over eight samples divides without
// rounding: a lone 2u has the mean u/4 exactly. A point count that is not a power of two would
// leave rounding errors in the means and break the comparisons with ==.
constexpr float u = 1.0f / 1024;
// Eight points span seven intervals, which is why MakeStep sets a plot time of 0.07 s; sample k
// lies at (k - 1) * 10 ms.
constexpr int kPoints = 8; // 10 ms apart over 70 ms
constexpr int kExternalCode = 40;

using Sweep = std::vector<float>;

Sweep Flat(float V)
{
    return Sweep(kPoints, V);
}

// Flat zero but V at the 1-based sample K.
Sweep Spike(int K, float V)
{
    // K must lie in 1..kPoints; the index is not checked, and a K of 0 would wrap to a huge
    // size_t.
    Sweep s(kPoints, 0.0f);
    s[size_t(K - 1)] = V;
    return s;
}

// Feeds hand-made sweeps to a processor that is built anew for each call, so whatever must last
// from one sweep to the next lives in m_step or m_window. That includes the stop request: once it
// is set, further sweeps are ignored until the test clears it.
class SweepCoreTest : public StepFixture
{
protected:
    // Must run before Feed or the count helpers, which use m_step and m_channels unchecked. Of the
    // window it sets just the limits; the skip count, current slots, mute mask and stop request
    // keep what an earlier call in the same test left there.
    TTestSet &MakeStep(int Channels, int Averages, int Mode, int Slots = 1)
    {
        TTestSet &step = NewStep(kExternalCode);
        for (int c = 1; c <= Channels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = true;
        step.SetPlotTime(0.07f);
        step.SetSlotCount(Slots);
        step.AllocateBuffers(kPoints);
        step.Averages = Averages;
        step.AvgMode = Mode;
        m_channels = Channels;
        m_step = &step;
        m_window.ArtUpper.fill(4 * u);
        m_window.ArtLower.fill(-4 * u);
        return step;
    }

    // One sweep per channel; missing channels get zeros.
    TSweepResult Feed(std::vector<Sweep> Sweeps, bool Acquiring = true, bool Paused = false)
    {
        // Pads with zero sweeps up to the step's channel count; sweeps beyond that count are
        // dropped.
        Sweeps.resize(size_t(m_channels), Flat(0));
        // The processor gets pointers into these vectors and may write its result there. Keeping
        // them in a member lets a test look at the changed samples, or compare a result's Dest
        // pointer with them, after Feed has returned.
        m_last = std::move(Sweeps);
        std::vector<float *> buffers;
        for (Sweep &s : m_last)
            buffers.push_back(s.data());
        TSweepProcessor processor(*m_step, m_window);
        return processor.Process(buffers.data(), m_channels, Acquiring, Paused);
    }

    int Count(int C) const { return m_step->GetAverageCount(C); }
    int Rejects(int C) const { return m_step->Channel(C)->RejectCount; }
    Sweep Raw(int C) const { return m_step->Channel(C)->RawAverage; }
    // Channels and slots are counted from 1 in these helpers, while the slot vectors are indexed
    // from 0. The buffer comes back as a copy, so later sweeps do not alter it.
    Sweep SlotBuffer(int C, int S) const { return m_step->Channel(C)->SlotBuffers[size_t(S - 1)]; }
    int SlotCount(int C, int S) const { return m_step->Channel(C)->SlotCounts[size_t(S - 1)]; }

    TSweepWindow m_window;
    TTestSet *m_step = nullptr;
    int m_channels = 0;
    std::vector<Sweep> m_last;
};

TEST_F(SweepCoreTest, ChannelsStayLevelAcrossAnArtifactBeforeABlockBoundary)
{
    MakeStep(2, 4, StepAvgMode::Auto);
    const Sweep clean = Spike(2, 2 * u);
    const Sweep noisy = Spike(2, 8 * u);
    struct Case
    {
        // Accept tells whether the channel takes part in the sweep, not whether the sweep was
        // clean: in the third row channel 2 has Accept true, yet its count stays at 2 because the
        // artifact is rejected.
        bool Ch2Noisy;
        bool Accept1, Accept2;
        int Count1, Count2;
        bool Stop;
    };
    // Channel 2's third sweep is an artifact: at the block boundary only it takes the fifth.
    const Case cases[] = {
        {false, true, true, 1, 1, false}, {false, true, true, 2, 2, false}, {true, true, true, 3, 2, false},
        {false, true, true, 4, 3, false}, {false, false, true, 4, 4, true}, {false, true, true, 5, 5, false},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        const TSweepResult r = Feed({clean, c.Ch2Noisy ? noisy : clean});
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(r.Channels[0].Accept, c.Accept1);
        EXPECT_EQ(r.Channels[1].Accept, c.Accept2);
        EXPECT_EQ(Count(1), c.Count1);
        EXPECT_EQ(Count(2), c.Count2);
        EXPECT_EQ(r.StopRequested, c.Stop);
        // The request outlives the sweep that raised it. Without this reset the sixth sweep would
        // be ignored instead of opening the next block with counts of 5 and 5.
        m_window.StopRequested = false;
    }
    // Channel 1 sat out the fifth sweep while channel 2 caught up; waiting does not count as a
    // rejection.
    EXPECT_EQ(Rejects(1), 0);
    EXPECT_EQ(Rejects(2), 1);
    // Mean-free average of the clean sweeps: 2u at sample 2 less its mean of u/4.
    Sweep expected = Flat(-u / 4);
    expected[1] = 2 * u - u / 4;
    EXPECT_EQ(Raw(2), expected);
}

TEST_F(SweepCoreTest, ArtifactsAreFoundOnlyBeyondTheLimitInsideTheWindow)
{
    struct Case
    {
        int MinT, MaxT; // ms
        int Sample;
        float Value;
        int Art, Start, End;
    };
    // Times become 1-based samples as ms / 10 + 1, so 20 to 50 ms is samples 3 to 6, and 0 to 0
    // stands for the whole sweep. The limit is applied to the raw values here: 4u + u/64 is found,
    // although without its mean of about u/2 it would be only some 3.5u.
    const Case cases[] = {
        {0, 0, 4, 4 * u, 0, 1, 8},          // equal to the limit
        {0, 0, 4, -4 * u, 0, 1, 8},         // equal to the lower limit
        {0, 0, 4, 4 * u + u / 64, 4, 1, 8}, // just above
        {0, 0, 1, -5 * u, 1, 1, 8},         // the first sample
        {20, 50, 2, 8 * u, 0, 3, 6},        // before the window
        {20, 50, 3, 8 * u, 3, 3, 6},        // its start
        {20, 50, 6, 8 * u, 6, 3, 6},        // its end
        {20, 50, 7, 8 * u, 0, 3, 6},        // after it
        {0, 900, 8, 8 * u, 8, 1, 8},        // an end beyond the sweep is its last sample
        {60, 30, 7, 8 * u, 0, 7, 4},        // an empty window
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.MinT << "-" << c.MaxT << " ms, sample " << c.Sample);
        TTestSet &step = MakeStep(1, 4, StepAvgMode::Auto);
        step.ArtMinT = c.MinT;
        step.ArtMaxT = c.MaxT;
        const TSweepResult r = Feed({Spike(c.Sample, c.Value)});
        EXPECT_EQ(r.WindowStart, c.Start);
        EXPECT_EQ(r.WindowEnd, c.End);
        // Art is the 1-based position of the artifact, with 0 for none, so it also serves as the
        // flag for the two counts below.
        EXPECT_EQ(r.Channels[0].Art, c.Art);
        EXPECT_EQ(Count(1), c.Art ? 0 : 1);
        EXPECT_EQ(Rejects(1), c.Art ? 1 : 0);
    }
}

TEST_F(SweepCoreTest, BlankingRemovesTheMeanAndZeroesFromTheStimulus)
{
    // Mean 3u; without the mean, samples 3..5 carry the stimulus artifact.
    const Sweep raw = {4 * u, 2 * u, 8 * u, 10 * u, -9 * u, 5 * u, 1 * u, 3 * u};
    {
        SCOPED_TRACE("no blanking: the test sees the offset");
        MakeStep(1, 4, StepAvgMode::Auto);
        m_window.ClearSamples = 0;
        EXPECT_EQ(Feed({raw}).Channels[0].Art, 3);
    }
    {
        SCOPED_TRACE("blanking 20 ms after a pretrigger of 20 ms");
        TTestSet &step = MakeStep(1, 4, StepAvgMode::Auto);
        // Two samples of pretrigger put the stimulus at sample 3, and ClearSamples of 2 then
        // zeroes samples 3 to 5, both ends included. The mean is taken from all eight samples
        // before that: 24u / 8 = 3u. Zeroing first would give 15u / 8 and shift the remaining
        // samples.
        step.SetPreTrigger(0.02f);
        m_window.ClearSamples = 2;
        const TSweepResult r = Feed({raw});
        EXPECT_EQ(r.Channels[0].Art, 0);
        const Sweep expected = {1 * u, -1 * u, 0, 0, 0, 2 * u, -2 * u, 0};
        EXPECT_EQ(Raw(1), expected);
        // The blanked sweep is written back into the caller's buffer, not just into the average.
        EXPECT_EQ(m_last[0], expected);
    }
}

TEST_F(SweepCoreTest, OfflineRingKeepsAcceptedArtifactsAndZeroesRejectedOnes)
{
    MakeStep(2, 2, StepAvgMode::Offline, 2);
    const Sweep a = Spike(1, 2 * u);
    const Sweep art = Spike(1, 16 * u);
    // Dest points to the slot this sweep was stored in, even though the current slot may already
    // have moved on.
    EXPECT_EQ(Feed({a, a}).Channels[0].Dest, m_step->Channel(1)->SlotBuffers[0].data());
    Feed({a, art});                    // channel 2 behind: 2 and 1
    EXPECT_EQ(m_window.CurSlot[1], 1); // wrapped after the second slot
    // The kept artifact in slot 2 of channel 2, mean-free: 16u less 2u.
    Sweep kept = Flat(-2 * u);
    kept[0] = 14 * u;
    EXPECT_EQ(SlotBuffer(2, 2), kept);
    // The slot counts as filled although channel 2's average count stays at 1, so the channel
    // still needs a clean sweep to finish its two.
    EXPECT_EQ(SlotCount(2, 2), 1);
    // At the boundary channel 1 waits; its artifact slot is zeroed and stays current.
    EXPECT_NE(SlotBuffer(1, 1), Flat(0));
    // Channel 1 already has its two averages and is refused, while channel 2 takes the clean sweep
    // and completes the block. The refused artifact still wipes slot 1, which held channel 1's
    // first sweep, but leaves its average count at 2.
    const TSweepResult r = Feed({art, a});
    EXPECT_FALSE(r.Channels[0].Accept);
    EXPECT_EQ(SlotBuffer(1, 1), Flat(0));
    EXPECT_EQ(SlotCount(1, 1), 0);
    EXPECT_EQ(m_window.CurSlot[0], 1);
    EXPECT_EQ(m_window.CurSlot[1], 2);
    EXPECT_EQ(Count(1), 2);
    EXPECT_EQ(Count(2), 2);
    EXPECT_TRUE(r.StopRequested);
}

TEST_F(SweepCoreTest, RepeatedCyclesRestartThroughTheDroppedSlot)
{
    MakeStep(1, 2, StepAvgMode::Repeat, 2);
    // 4u lies exactly on the limit and is therefore accepted. Averaged with the zero sweep that
    // follows, it gives cycle 1 a peak of 2u and a mean of u/4.
    Feed({Spike(1, 8 * u / 2)});
    const TSweepResult first = Feed({Spike(1, 0)});
    EXPECT_TRUE(first.StopRequested);
    m_window.StopRequested = false;
    // The test selects the second cycle's slot itself; the sweep fed next then lands in slot 2 and
    // leaves cycle 1's slot at two sweeps.
    m_window.CurSlot[0] = 2;
    Feed({Spike(2, 4 * u)});
    EXPECT_EQ(SlotCount(1, 1), 2);
    EXPECT_EQ(SlotCount(1, 2), 1);
    EXPECT_EQ(Count(1), 3);
    // Cycle 2 begins anew; the total is cycle 1 alone again.
    m_step->ClearAverages(2);
    // Dropping slot 2 takes its single sweep out of the total, 3 back to 2, and the raw average
    // falls back to what slot 1 holds.
    EXPECT_EQ(Count(1), 2);
    EXPECT_EQ(SlotCount(1, 2), 0);
    Sweep cycle1 = Flat(-u / 4);
    cycle1[0] = 2 * u - u / 4;
    EXPECT_EQ(SlotBuffer(1, 1), cycle1);
    EXPECT_EQ(Raw(1), cycle1);
    Feed({Spike(2, 4 * u)});
    EXPECT_EQ(SlotCount(1, 2), 1);
    EXPECT_EQ(Count(1), 3);
}

TEST_F(SweepCoreTest, AlternatingSlotsToggleOnlyOnCleanSweeps)
{
    MakeStep(1, 8, StepAvgMode::Alternate, 2);
    // The slot that is current after each sweep. Sweeps 1 and 2 fill slots 1 and 2; the rejected
    // third leaves slot 1 current, so the fourth goes there and slot 1 ends with two. Had the
    // third toggled as well, the fourth would have gone to slot 2.
    const int expectedSlot[] = {2, 1, 1, 2};
    const bool noisy[] = {false, false, true, false};
    for (size_t n = 0; n < std::size(noisy); ++n) {
        Feed({noisy[n] ? Spike(3, 8 * u) : Spike(3, 2 * u)});
        EXPECT_EQ(m_window.CurSlot[0], expectedSlot[n]) << n + 1;
    }
    EXPECT_EQ(SlotCount(1, 1), 2);
    EXPECT_EQ(SlotCount(1, 2), 1);
    EXPECT_EQ(Count(1), 3);
}

TEST_F(SweepCoreTest, SingleShotsAndSingleSweepCompleteOnAnyChannelsCleanSweep)
{
    struct Case
    {
        bool SingleShots, SingleSweep;
        bool Ch1Noisy, Ch2Noisy;
        bool Stop;
    };
    const Case cases[] = {
        {true, false, true, false, true},                                     // a later channel took it clean
        {true, false, false, true, true},   {true, false, true, true, false}, // rejected everywhere
        {false, true, true, false, true},   {false, true, true, true, false},
        {false, false, true, false, false}, // neither: four averages to go
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.SingleShots << c.SingleSweep << c.Ch1Noisy << c.Ch2Noisy);
        TTestSet &step = MakeStep(2, 4, StepAvgMode::Auto);
        step.SingleShots = c.SingleShots;
        // A stop request left by the previous case would make this sweep ignored, so the window
        // starts fresh, and the limits have to be filled in again.
        m_window = TSweepWindow();
        m_window.ArtUpper.fill(4 * u);
        m_window.ArtLower.fill(-4 * u);
        m_window.SingleSweep = c.SingleSweep;
        const Sweep noisy = Spike(1, 8 * u);
        const TSweepResult r = Feed({c.Ch1Noisy ? noisy : Flat(0), c.Ch2Noisy ? noisy : Flat(0)});
        EXPECT_EQ(r.StopRequested, c.Stop);
        EXPECT_EQ(m_window.StopRequested, c.Stop);
        // A single-sweep request is used up by one sweep, even one that every channel rejects.
        EXPECT_FALSE(m_window.SingleSweep);
    }
}

TEST_F(SweepCoreTest, NoisyMutedChannelNeitherLagsNorHoldsTheOthers)
{
    MakeStep(2, 2, StepAvgMode::Auto);
    // Bit C - 1 mutes channel C, so 0b10 is channel 2. Its 50u spike is taken as a clean zero
    // sweep; if it were rejected instead, channel 1 would have to wait at two averages and the
    // third sweep's Accept would fail.
    m_window.MuteMask = 0b10;
    for (int n = 1; n <= 3; ++n) {
        m_window.StopRequested = false; // the block of two completes after the second
        const TSweepResult r = Feed({Spike(2, 2 * u), Spike(2, 50 * u)});
        EXPECT_TRUE(r.Channels[0].Accept) << n;
        EXPECT_EQ(r.Channels[1].Art, 0) << n;
    }
    EXPECT_EQ(Count(1), 3);
    EXPECT_EQ(Count(2), 3);
    EXPECT_EQ(Rejects(2), 0);
    EXPECT_EQ(Raw(2), Flat(0));
}

TEST_F(SweepCoreTest, FirstSweepsAreSkippedWithTheirCountShown)
{
    MakeStep(1, 4, StepAvgMode::Auto);
    m_window.SkipCount = 2;
    TSweepResult r = Feed({Spike(1, 8 * u)});
    EXPECT_EQ(r.Outcome, TSweepOutcome::Skipped);
    // SkipShown is the number before this sweep is taken off, so a count of 2 shows 2, then 1.
    // Skipped sweeps are not tested for artifacts either: the 8u spikes leave the reject count at
    // 0.
    EXPECT_EQ(r.SkipShown, 2);
    r = Feed({Spike(1, 8 * u)});
    EXPECT_EQ(r.SkipShown, 1);
    EXPECT_EQ(Rejects(1), 0);
    r = Feed({Spike(1, 2 * u)});
    EXPECT_EQ(r.Outcome, TSweepOutcome::Processed);
    EXPECT_EQ(Count(1), 1);
}

TEST_F(SweepCoreTest, SweepsWhileStoppingOrPausedLeaveEverythingAlone)
{
    MakeStep(1, 1, StepAvgMode::Auto);
    // With a skip still pending, the next two sweeps must report Ignored and Paused rather than
    // Skipped, which shows that those states are checked first.
    m_window.SkipCount = 1;
    EXPECT_EQ(Feed({Flat(u)}, false).Outcome, TSweepOutcome::Ignored);
    EXPECT_EQ(Feed({Flat(u)}, true, true).Outcome, TSweepOutcome::Paused);
    m_window.StopRequested = true;
    m_window.SkipCount = 0;
    EXPECT_EQ(Feed({Flat(u)}).Outcome, TSweepOutcome::Ignored);
    EXPECT_EQ(m_window.SkipCount, 0);
    EXPECT_EQ(Count(1), 0);
}

TEST_F(SweepCoreTest, BiosignalRunChangesNoCount)
{
    TTestSet &step = MakeStep(1, 1, StepAvgMode::Auto);
    step.SingleShots = true;
    m_window.BioMode = true;
    m_window.NoBioDC = true;
    m_window.TrackingArtifact = true;
    // The sum is 16u, so the mean is 2u and the first sample is shown as 7u. Dest is the sweep's
    // own buffer, since nothing is averaged in this mode.
    const TSweepResult r = Feed({{9 * u, 1 * u, 1 * u, 1 * u, 1 * u, 1 * u, 1 * u, 1 * u}});
    EXPECT_EQ(r.Channels[0].Art, 1); // tagged, not counted
    EXPECT_EQ(r.Channels[0].Dest, m_last[0].data());
    EXPECT_EQ(m_last[0][0], 7 * u); // shown without its offset of 2u
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(Rejects(1), 0);
    EXPECT_FALSE(r.StopRequested);
    EXPECT_FALSE(m_window.TrackingArtifact);
}

TEST_F(SweepCoreTest, TrackingArtifactIsCountedButTheSweepUsed)
{
    MakeStep(1, 4, StepAvgMode::Auto);
    // A zero sweep has no artifact of its own, so the one rejection counted below can come only
    // from this flag.
    m_window.TrackingArtifact = true;
    Feed({Flat(0)});
    EXPECT_EQ(Rejects(1), 1);
    EXPECT_EQ(Count(1), 1);
}

TEST_F(SweepCoreTest, AveragesBelowOneCountAsOne)
{
    MakeStep(1, 0, StepAvgMode::Auto);
    EXPECT_TRUE(Feed({Flat(0)}).StopRequested);
    EXPECT_EQ(Count(1), 1);
}

TEST(ArtifactLevels, LimitsAndLabel)
{
    struct Case
    {
        bool Abs;
        float Level, Range;
        float Limit;
        const char *Text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A relative level is multiplied by the range, 0.75 * 0.5 = 0.375, while an absolute one is
    // the limit itself. The relative rows at 1.0 and above expect infinity, which no finite sample
    // can exceed. The ranges are powers of two, so the products are exact and can be compared with
    // ==.
    const Case cases[] = {
        {false, 0.75f, 0.5f, 0.375f, "Artif. detection level: 75%"},
        {false, 0.95f, 1.0f / 1024, 0.95f / 1024, "Artif. detection level: 95%"},
        {false, 1.0f, 0.5f, inf, "Artif. detection level: OFF"},
        {false, 1.5f, 0.5f, inf, "Artif. detection level: 150%"},
        {true, 0.0001f, 0.5f, 0.0001f, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ArtifactLimit(c.Abs, c.Level, c.Range), c.Limit) << c.Level;
        if (c.Text) {
            EXPECT_EQ(ArtifactLevelText(c.Abs, c.Level), QString::fromUtf8(c.Text));
        }
    }
    // An absolute level is shown in millionths, 0.0001 as 100; just the start of the text is
    // compared, which leaves the unit after it open.
    EXPECT_TRUE(ArtifactLevelText(true, 0.0001f).startsWith(QStringLiteral("Artif. detection level: 100")));
}
} // namespace

namespace {
TEST_F(SweepCoreTest, EverySweepClearsTheMarkersAndShowsTheRunningAverages)
{
    TTestSet &step = MakeStep(2, 4, StepAvgMode::Auto);
    (void)Feed({Spike(3, 2 * u), Spike(3, 2 * u)});
    // The inversion and the marker are set between two sweeps so that the next one has something
    // to undo, on the rejecting channel too.
    step.InvertChannel(2);
    step.Markers[0][0] = 5;
    // Channel 2 rejects this one (8u beyond the limit of 4u): its running average stays, but
    // the inverted curve shown for it is its running average again, as after any sweep.
    (void)Feed({Spike(3, 2 * u), Spike(5, 8 * u)});
    EXPECT_EQ(step.Markers[0][0], 0);
    EXPECT_EQ(Count(1), 2);
    EXPECT_EQ(Count(2), 1);
    // 2u at sample 3 less the mean of u/4.
    Sweep expected = Flat(-u / 4);
    expected[2] = 2 * u - u / 4;
    // Both channels share one expected curve: channel 1 averages two equal sweeps, and channel 2
    // keeps its first.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(Raw(c), expected) << c;
        EXPECT_EQ(Sweep(step.Curve(c), step.Curve(c) + kPoints), expected) << c;
    }
    EXPECT_FALSE(step.IsChannelInverted(2));
}
} // namespace
