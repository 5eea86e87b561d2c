#include "fullfield/recording/core/sweep_processor.h"

#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
// The count of a switched-off channel: never behind.
constexpr int kOffCount = 999999;

bool IsCycleMode(int Mode)
{
    return Mode == StepAvgMode::Repeat || Mode == StepAvgMode::Alternate;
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
    std::array<int, TSweepWindow::MaxChannels> counts{};
    Gather(ChannelCount, result, counts);
    Level(ChannelCount, result, counts);
    ArtifactWindow(m_step, result.WindowStart, result.WindowEnd);
    FindArtifacts(Sweeps, ChannelCount, result);
    CountArtifacts(ChannelCount, result);
    Accumulate(Sweeps, ChannelCount, result);
    m_step.ApplyAutoFilters(0);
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
        int &art = Result.Channels[i].Art;
        art = 0;
        for (int k = std::max(Result.WindowStart, 1); k <= Result.WindowEnd; ++k) {
            const float v = sweep[k - 1];
            if (v > m_window.ArtUpper[i] || v < m_window.ArtLower[i]) {
                art = k;
                break;
            }
        }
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
    for (int c = 1; c <= ChannelCount; ++c) {
        const size_t i = size_t(c - 1);
        TSweepChannelResult &r = Result.Channels[i];
        if (!r.Dest) continue;
        float *sweep = Sweeps[i];
        if (m_window.BioMode) {
            r.Dest = sweep;
            if (m_window.NoBioDC) RemoveMean(sweep, points);
            continue;
        }
        if (m_step.Owner()) m_step.Owner()->Empty = false;
        RemoveMean(sweep, points);
        if (m_window.AEPStep) {
            const int n = m_step.GetAEPCorrectionSamples();
            if (n > 0) ShiftArrayLeft(sweep, points, n);
        }
        TStepChannel &channel = *m_step.Channel(c);
        int &slot = m_window.CurSlot[i];
        int &slotCount = channel.SlotCounts[size_t(slot - 1)];
        const bool clean = r.Accept && r.Art == 0;
        if (IsCycleMode(mode)) {
            if (clean) {
                AccumulateAverage(sweep, r.Dest, 1, points, slotCount);
                ++slotCount;
                RemoveMean(r.Dest, points);
                if (mode == StepAvgMode::Alternate) slot = slot == 1 ? 2 : 1;
            }
        } else if (r.Accept) {
            std::copy(sweep, sweep + points, r.Dest);
            slotCount = 1;
            slot = slot >= int(channel.SlotBuffers.size()) ? 1 : slot + 1;
        } else if (r.Art > 0) {
            std::fill(r.Dest, r.Dest + points, 0.0f);
            slotCount = 0;
        }
        if (clean) {
            m_step.AddSweep(c, sweep);
            RemoveMean(channel.RawAverage.data(), points);
        }
    }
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
