// The sweep storage of a step and the derivation of its displayed curves.

#include "fullfield/model/step/test_set.h"

#include "common/dsp/dsp_filters.h"
#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "common/math/smoothing.h"
#include "fullfield/model/record/port_data.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "platform/delphi/delphi_math.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr int kAutoSmoothWidth = 5; // samples
constexpr int kTrendPeriods = 2;    // stimulus periods in the trend window
} // namespace

// The loop drops the old storage first, so an inactive channel, or any channel when N is 0 or
// less, ends with empty vectors. Other methods take an empty vector as the sign that there is
// nothing to work on.
void TTestSet::AllocateBuffers(int N)
{
    UsbSampleCap(N);
    m_sampleCount = N;
    const size_t samples = size_t(std::max(N, 0));
    for (int c = 1; c <= MaxChannels; ++c) {
        TStepChannel &channel = m_channels[size_t(c - 1)];
        channel.SlotBuffers.clear();
        channel.SlotCounts.clear();
        channel.RawAverage.clear();
        channel.Curve.clear();
        if (!IsChannelActive(c) || samples == 0) continue;
        channel.SlotBuffers.assign(size_t(std::max(m_slots, 0)), std::vector<float>(samples, 0.0f));
        channel.SlotCounts.assign(size_t(std::max(m_slots, 0)), 0);
        channel.RawAverage.assign(samples, 0.0f);
        channel.Curve.assign(samples, 0.0f);
    }
    m_allocatedSlots = m_slots;
    ValuesOutOfDate = true;
    if (N > 0) ClearAverages(0);
}

// Folds one sweep into the running average with weight 1. AccumulateAverage is given the number of
// sweeps already held, so the count goes up only after it. Curve stays as it was until
// RebuildCurves copies the average.
void TTestSet::AddSweep(int C, const float *Sweep)
{
    TStepChannel *channel = Channel(C);
    if (!channel || channel->RawAverage.empty()) return;
    AccumulateAverage(Sweep, channel->RawAverage.data(), 1, m_sampleCount, channel->SweepCount);
    ++channel->SweepCount;
    ClearManualMarkers(C);
}

// DropSlot 0 empties all slots; a slot number empties that slot and builds the average again from
// the others, weighted by their counts. With counts 10, 20 and 5 and DropSlot 2, SweepCount runs
// 0, 10, 15. The curve of the remaining slots comes from ClearStepResults, called here when Full
// is set, else once by ClearAverages.
void TTestSet::ClearChannelAverage(int C, int DropSlot, bool Full)
{
    TStepChannel *channel = Channel(C);
    if (m_sampleCount < 1 || !channel) return;
    std::fill(channel->RawAverage.begin(), channel->RawAverage.end(), 0.0f);
    if (DropSlot == 0) std::fill(channel->Curve.begin(), channel->Curve.end(), 0.0f);
    channel->Inverted = false;
    channel->SweepCount = 0;
    channel->SavedSweepCount = 0;
    channel->RejectCount = 0;
    ClearManualMarkers(C);
    const int slotCount = std::min(m_allocatedSlots, int(channel->SlotBuffers.size()));
    for (int k = 1; k <= slotCount; ++k) {
        std::vector<float> &buffer = channel->SlotBuffers[size_t(k - 1)];
        int &count = channel->SlotCounts[size_t(k - 1)];
        if (DropSlot == 0 || k == DropSlot) {
            count = 0;
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        } else if (count > 0) {
            AccumulateAverage(buffer.data(), channel->RawAverage.data(), count, m_sampleCount, channel->SweepCount);
            channel->SweepCount += count;
        }
    }
    if (Full) ClearStepResults(DropSlot);
}

void TTestSet::ClearStepResults(int DropSlot)
{
    for (auto &markers : Markers)
        markers.fill(0);
    SmoothPasses = 0;
    SpectrumValid = false;
    ValuesOutOfDate = true;
    if (DropSlot > 0) ApplyAutoFilters(0);
}

void TTestSet::ClearAverages(int DropSlot)
{
    if (m_sampleCount <= 0) return;
    for (int c = 1; c <= MaxChannels; ++c)
        ClearChannelAverage(c, DropSlot, false);
    // Must follow the loop: with a slot dropped it copies each RawAverage into its curve, so all
    // of them have to be rebuilt by then.
    ClearStepResults(DropSlot);
}

// Blanks the displayed curve but keeps RawAverage. The count is parked in SavedSweepCount, from
// which RebuildCurves brings it back.
void TTestSet::ClearChannelCurve(int C)
{
    TStepChannel *channel = Channel(C);
    if (!channel) return;
    std::fill(channel->Curve.begin(), channel->Curve.end(), 0.0f);
    channel->SavedSweepCount = channel->SweepCount;
    channel->SweepCount = 0;
}

// Selection starts at index 0 for slot 1, and slots past its end count as not chosen. Two slots
// holding 10 and 30 sweeps enter with equal weight and give a SweepCount of 2, where
// ClearChannelAverage would give 40.
void TTestSet::SetChannelAverage(int C, const std::vector<bool> &Selection)
{
    TStepChannel *channel = Channel(C);
    if (!channel || channel->SlotBuffers.empty()) return;
    ClearManualMarkers(C);
    std::fill(channel->RawAverage.begin(), channel->RawAverage.end(), 0.0f);
    channel->Inverted = false;
    channel->SweepCount = 0;
    // Each chosen slot counts as one sweep, whatever it holds.
    const int slotCount = std::min(m_slots, int(channel->SlotBuffers.size()));
    for (int k = 1; k <= slotCount; ++k) {
        if (size_t(k - 1) >= Selection.size() || !Selection[size_t(k - 1)]) continue;
        AccumulateAverage(channel->SlotBuffers[size_t(k - 1)].data(), channel->RawAverage.data(), 1, m_sampleCount,
                          channel->SweepCount);
        ++channel->SweepCount;
    }
    ApplyAutoFilters(C);
}

void TTestSet::FilterChannel(TStepChannel &Channel, int DspIndex)
{
    float *curve = Channel.Curve.data();
    for (int pass = 0; pass < AutoSmooths; ++pass)
        SmoothInPlace(curve, m_sampleCount, kAutoSmoothWidth);
    if (DspIndex >= 0) RunDspFilterOnCurve(curve, m_sampleCount, QString(), GetSampleRate(), AutoDSP, false);
    if (BaselineFlt && m_stimRate > 0) {
        // One period is rounded before it is doubled, so the window holds two equal periods: 1000
        // samples per second at a rate of 3 give 333, then 666.
        const int width = kTrendPeriods * int(Round(double(GetSampleRate()) / m_stimRate));
        RemoveTrend(curve, m_sampleCount, width);
    }
}

// Channel 3 becomes mask 4, and 0 selects all channels. A number out of range gives an empty mask:
// no curve changes, yet the values are still marked out of date.
void TTestSet::ApplyAutoFilters(int C)
{
    if (C == 0)
        RebuildCurves(~0u);
    else if (C >= 1 && C <= MaxChannels)
        RebuildCurves(1u << (C - 1));
    else
        RebuildCurves(0);
}

void TTestSet::RefreshAutoFilters(uint32_t ChangedMask)
{
    // SmoothAverages smooths all channels at once, so a differing pass count means that all curves
    // need rebuilding, not just the changed ones.
    if (SmoothPasses != AutoSmooths) ChangedMask = ~0u;
    for (int c = 1; c <= MaxChannels; ++c) {
        const TStepChannel *channel = Channel(c);
        if (channel && (channel->Inverted || channel->SavedSweepCount > 0)) ChangedMask |= 1u << (c - 1);
    }
    RebuildCurves(ChangedMask);
}

// Each chosen curve starts again from a fresh copy of RawAverage, so filters do not pile up, and
// smoothing or inversion applied to the curve is lost.
void TTestSet::RebuildCurves(uint32_t Mask)
{
    if (m_sampleCount < 1) return;
    int dspIndex = -1;
    if (!AutoDSP.isEmpty() && (Mask & ((1u << MaxChannels) - 1))) {
        QStringList names;
        ReadDspFilterNames(names);
        dspIndex = int(names.indexOf(AutoDSP));
    }
    for (int c = 1; c <= MaxChannels; ++c) {
        TStepChannel *channel = Channel(c);
        if (!channel || !(Mask & (1u << (c - 1)))) continue;
        if (!channel->RawAverage.empty() && !channel->Curve.empty()) {
            // Restored before the test below; a blanked channel would otherwise count as empty and
            // miss its filters.
            if (channel->SavedSweepCount > 0) {
                channel->SweepCount = channel->SavedSweepCount;
                channel->SavedSweepCount = 0;
            }
            channel->Curve = channel->RawAverage;
            if (channel->SweepCount > 0) FilterChannel(*channel, dspIndex);
        }
        channel->Inverted = false;
    }
    SmoothPasses = AutoSmooths;
    ValuesOutOfDate = true;
}

void TTestSet::SmoothAverages(int Width)
{
    for (TStepChannel &channel : m_channels)
        if (!channel.Curve.empty()) SmoothInPlace(channel.Curve.data(), m_sampleCount, Width);
    ++SmoothPasses;
    ValuesOutOfDate = true;
}

// Only Curve is negated, not RawAverage, so a second call undoes the first.
void TTestSet::InvertChannel(int C)
{
    TStepChannel *channel = Channel(C);
    if (!channel || m_sampleCount <= 0) return;
    if (!channel->Curve.empty()) NegateArray(channel->Curve.data(), m_sampleCount);
    channel->Inverted = !channel->Inverted;
    ValuesOutOfDate = true;
}

bool TTestSet::IsChannelInverted(int C) const
{
    const TStepChannel *channel = Channel(C);
    return channel && m_sampleCount > 0 && channel->Inverted;
}

void TTestSet::ClearManualMarkers(int C)
{
    if (C >= 1 && C <= MaxChannels) ManualMarker[size_t(C - 1)].fill(false);
}
