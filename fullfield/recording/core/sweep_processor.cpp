#include "fullfield/recording/core/sweep_processor.h"

#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "common/math/float_lanes.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>
#include <cstring>

namespace {
// The count of a switched-off channel: never behind.
constexpr int kOffCount = 999999;

bool IsCycleMode(int Mode)
{
    return Mode == StepAvgMode::Repeat || Mode == StepAvgMode::Alternate;
}

// Per channel up to two arrays: its cycle average and its running average.
using TChannelArrays = std::array<float *, 2 * TSweepWindow::MaxChannels>;

// The sum of an array in double, in eight running partial sums so that the additions overlap
// instead of each waiting for the one before. The order differs from a plain loop only in the
// last bits of the double, far below a float sample's resolution. Two-lane vectors, which stay in
// registers without AVX.
[[gnu::always_inline]] inline double SumOf(const float *Values, int Count)
{
    using TFloatPair = float __attribute__((vector_size(8)));
    using TDoublePair = double __attribute__((vector_size(16)));
    constexpr int kStep = 8;
    TDoublePair a{}, b{}, c{}, d{};
    const auto pair = [](const float *p) {
        TFloatPair f;
        std::memcpy(&f, p, sizeof f);
        return __builtin_convertvector(f, TDoublePair);
    };
    int i = 0;
    for (; i + kStep <= Count; i += kStep) {
        a += pair(Values + i);
        b += pair(Values + i + 2);
        c += pair(Values + i + 4);
        d += pair(Values + i + 6);
    }
    const TDoublePair all = (a + b) + (c + d);
    double sum = all[0] + all[1];
    for (; i < Count; ++i)
        sum += Values[i];
    return sum;
}

// The first sample k of First..Last (1-based) above Upper or below Lower; 0 when none. Blocks
// without one are passed over without a branch per sample.
int FirstOutside(const float *Values, int First, int Last, float Upper, float Lower)
{
    constexpr int kBlock = 4 * kLanes;
    int k = First;
    for (; k + kBlock - 1 <= Last; k += kBlock) {
        const float *v = Values + (k - 1);
        TMaskLanes outside{};
        for (int j = 0; j < kBlock; j += kLanes) {
            const TFloatLanes x = LoadLanes(v + j);
            outside |= (x > Upper) | (x < Lower);
        }
        if (outside[0] | outside[1] | outside[2] | outside[3]) break;
    }
    for (; k <= Last; ++k)
        if (Values[k - 1] > Upper || Values[k - 1] < Lower) return k;
    return 0;
}

// The mean of each of the first N arrays taken away, as RemoveMean does; where Copies holds an array, the
// mean-free values go there too. Also built for processors with wider vectors, chosen at load
// time; the additions run in the same order in both builds.
__attribute__((target_clones("avx2", "default"))) void RemoveMeans(const TChannelArrays &Arrays, int N, int Count,
                                                                   const TChannelArrays &Copies)
{
    if (Count < 1 || N < 1) return;
    for (size_t k = 0; k < size_t(N); ++k) {
        float *values = Arrays[k];
        float *copy = Copies[k];
        const double mean = SumOf(values, Count) / Count;
        int i = 0;
        for (; i + kLanes <= Count; i += kLanes) {
            const TFloatLanes lanes = __builtin_convertvector(
                __builtin_convertvector(LoadLanes(values + i), TDoubleLanes) - mean, TFloatLanes);
            StoreLanes(values + i, lanes);
            if (copy) StoreLanes(copy + i, lanes);
        }
        for (; i < Count; ++i) {
            values[i] = static_cast<float>(values[i] - mean);
            if (copy) copy[i] = values[i];
        }
    }
}
} // namespace

int TSweepProcessor::BlockSize(const TTestSet &Step)
{
    return std::max(Step.Averages, 1);
}

void TSweepProcessor::ArtifactWindow(const TTestSet &Step, int &Start, int &End)
{
    const int points = Step.SampleCount();
    End = Step.ArtMaxT == 0 ? points : std::min(Step.TimeToSample(float(Step.ArtMaxT * 0.001)), points);
    Start = Step.ArtMinT == 0 ? 1 : std::min(Step.TimeToSample(float(Step.ArtMinT * 0.001)), points);
}

TSweepResult TSweepProcessor::Process(float *const *Sweeps, int ChannelCount, bool Acquiring, bool Paused)
{
    TSweepResult result;
    ChannelCount = std::clamp(ChannelCount, 0, int(TSweepWindow::MaxChannels));
    if (m_window.StopRequested || !Acquiring) return result;
    if (Paused) {
        result.Outcome = TSweepOutcome::Paused;
        return result;
    }
    if (m_window.SkipCount >= 1) {
        result.Outcome = TSweepOutcome::Skipped;
        result.SkipShown = m_window.SkipCount--;
        return result;
    }
    result.Outcome = TSweepOutcome::Processed;
    m_changedMask = 0;
    std::array<int, TSweepWindow::MaxChannels> counts{};
    Gather(ChannelCount, result, counts);
    Level(ChannelCount, result, counts);
    ArtifactWindow(m_step, result.WindowStart, result.WindowEnd);
    FindArtifacts(Sweeps, ChannelCount, result);
    CountArtifacts(ChannelCount, result);
    Accumulate(Sweeps, ChannelCount, result);
    // The markers belonged to the averages before this sweep.
    for (auto &markers : m_step.Markers)
        markers.fill(0);
    // Only the displayed averages that this sweep changed are built again.
    m_step.RefreshAutoFilters(m_changedMask);
    if (!m_window.BioMode) CheckComplete(ChannelCount, result);
    return result;
}

void TSweepProcessor::Gather(int ChannelCount, TSweepResult &Result, std::array<int, TSweepWindow::MaxChannels> &Counts)
{
    const bool cycles = IsCycleMode(m_step.AvgMode);
    for (int c = 1; c <= ChannelCount; ++c) {
        const size_t i = size_t(c - 1);
        TStepChannel *channel = m_step.Channel(c);
        Counts[i] = kOffCount;
        if (!m_step.IsChannelActive(c) || !channel || channel->SlotBuffers.empty()) continue;
        int &slot = m_window.CurSlot[i];
        slot = std::clamp(slot, 1, int(channel->SlotBuffers.size()));
        Result.Channels[i].Dest = channel->SlotBuffers[size_t(slot - 1)].data();
        Counts[i] = cycles ? channel->SlotCounts[size_t(slot - 1)] : channel->SweepCount;
    }
}

void TSweepProcessor::Level(int ChannelCount, TSweepResult &Result,
                            const std::array<int, TSweepWindow::MaxChannels> &Counts)
{
    int max = 0;
    for (int c = 1; c <= ChannelCount; ++c)
        if (Result.Channels[size_t(c - 1)].Dest) max = std::max(max, Counts[size_t(c - 1)]);
    const bool boundary = max % BlockSize(m_step) == 0;
    bool all = true;
    for (int c = 1; c <= ChannelCount; ++c)
        all = all && Counts[size_t(c - 1)] >= max;
    // At a block boundary only the channels behind take the sweep, until all have caught up.
    for (int c = 1; c <= ChannelCount; ++c)
        Result.Channels[size_t(c - 1)].Accept = !boundary || all || Counts[size_t(c - 1)] < max;
}

void TSweepProcessor::FindArtifacts(float *const *Sweeps, int ChannelCount, TSweepResult &Result)
{
    const int points = m_step.SampleCount();
    const bool blank = !m_window.BioMode && m_window.ClearSamples > 0;
    for (int c = 1; c <= ChannelCount; ++c) {
        const size_t i = size_t(c - 1);
        if (!Result.Channels[i].Dest) continue;
        float *sweep = Sweeps[i];
        // A muted channel is judged on the zeros it contributes, so its noise holds no one back.
        if (m_window.MuteMask & (1 << (c - 1))) std::fill(sweep, sweep + points, 0.0f);
        if (blank) {
            RemoveMean(sweep, points);
            const float t = m_step.GetPreTrigger();
            if (t < m_step.PlotTime()) {
                const int first = std::max(m_step.TimeToSample(t), 1);
                const int last = std::min(first + m_window.ClearSamples, points);
                for (int k = first; k <= last; ++k)
                    sweep[k - 1] = 0.0f;
            }
        }
        Result.Channels[i].Art = FirstOutside(sweep, std::max(Result.WindowStart, 1), Result.WindowEnd,
                                              m_window.ArtUpper[i], m_window.ArtLower[i]);
    }
}

void TSweepProcessor::CountArtifacts(int ChannelCount, const TSweepResult &Result)
{
    if (!m_window.BioMode) {
        for (int c = 1; c <= ChannelCount; ++c) {
            const TSweepChannelResult &r = Result.Channels[size_t(c - 1)];
            if (r.Dest && (r.Art > 0 || m_window.TrackingArtifact)) ++m_step.Channel(c)->RejectCount;
        }
    }
    m_window.TrackingArtifact = false;
}

void TSweepProcessor::Accumulate(float *const *Sweeps, int ChannelCount, TSweepResult &Result)
{
    const int points = m_step.SampleCount();
    const int mode = m_step.AvgMode;
    // The arrays whose mean goes, gathered so that their sums run side by side.
    TChannelArrays means{};
    int n = 0;
    if (m_window.BioMode) {
        for (int c = 1; c <= ChannelCount; ++c) {
            TSweepChannelResult &r = Result.Channels[size_t(c - 1)];
            if (!r.Dest) continue;
            r.Dest = Sweeps[c - 1];
            if (m_window.NoBioDC) means[size_t(n++)] = r.Dest;
        }
        RemoveMeans(means, n, points, {});
        return;
    }
    // The ring of single sweeps takes an accepted sweep as it leaves the mean removal, unless
    // the acoustic correction shifts it first.
    const bool ring = !IsCycleMode(mode);
    const bool shifted = m_window.AEPStep && m_step.GetAEPCorrectionSamples() > 0;
    TChannelArrays copies{};
    for (int c = 1; c <= ChannelCount; ++c) {
        const TSweepChannelResult &r = Result.Channels[size_t(c - 1)];
        if (!r.Dest) continue;
        if (ring && r.Accept && !shifted) copies[size_t(n)] = r.Dest;
        means[size_t(n++)] = Sweeps[c - 1];
    }
    if (n == 0) return;
    if (m_step.Owner()) m_step.Owner()->Empty = false;
    RemoveMeans(means, n, points, copies);

    n = 0;
    for (int c = 1; c <= ChannelCount; ++c) {
        const size_t i = size_t(c - 1);
        TSweepChannelResult &r = Result.Channels[i];
        if (!r.Dest) continue;
        float *sweep = Sweeps[i];
        if (m_window.AEPStep) {
            const int shift = m_step.GetAEPCorrectionSamples();
            if (shift > 0) ShiftArrayLeft(sweep, points, shift);
        }
        TStepChannel &channel = *m_step.Channel(c);
        int &slot = m_window.CurSlot[i];
        int &slotCount = channel.SlotCounts[size_t(slot - 1)];
        const bool clean = r.Accept && r.Art == 0;
        if (IsCycleMode(mode)) {
            if (clean) {
                AccumulateAverage(sweep, r.Dest, 1, points, slotCount);
                ++slotCount;
                means[size_t(n++)] = r.Dest;
                if (mode == StepAvgMode::Alternate) slot = slot == 1 ? 2 : 1;
            }
        } else if (r.Accept) {
            if (shifted) std::copy(sweep, sweep + points, r.Dest);
            slotCount = 1;
            slot = slot >= int(channel.SlotBuffers.size()) ? 1 : slot + 1;
        } else if (r.Art > 0) {
            std::fill(r.Dest, r.Dest + points, 0.0f);
            slotCount = 0;
        }
        if (clean) {
            m_step.AddSweep(c, sweep);
            means[size_t(n++)] = channel.RawAverage.data();
            m_changedMask |= 1u << i;
        }
    }
    // A channel's cycle average and running average are its own: their means go together.
    RemoveMeans(means, n, points, {});
}

void TSweepProcessor::CheckComplete(int ChannelCount, TSweepResult &Result)
{
    const int block = BlockSize(m_step);
    bool complete = true;
    bool noClean = true;
    // Every channel decides noClean, also after the first incomplete one: a later channel's
    // clean sweep completes a single-shot step.
    for (int c = 1; c <= ChannelCount; ++c) {
        const size_t i = size_t(c - 1);
        const TSweepChannelResult &r = Result.Channels[i];
        if (!r.Dest) continue;
        if (r.Accept && r.Art == 0) noClean = false;
        const TStepChannel &channel = *m_step.Channel(c);
        const int count = m_step.AvgMode == StepAvgMode::Repeat ? channel.SlotCounts[size_t(m_window.CurSlot[i] - 1)]
                                                                : channel.SweepCount;
        if (count == 0 || count % block != 0) complete = false;
    }
    if (m_window.SingleSweep) {
        complete = true;
        m_window.SingleSweep = false;
    } else if (m_step.SingleShots) {
        complete = true;
    }
    if (complete) {
        m_window.StopRequested = !noClean;
        Result.StopRequested = m_window.StopRequested;
    }
}
