/*
 * Keeps the sample buffers and per-channel settings of the plot, and decides how much must be
 * redrawn after a change. A write stores its values, moves the shared write index behind them,
 * marks the background dirty when a filled curve is concerned, and then requests a repaint of just
 * the columns touched. Setting changes go to BackgroundChanged or CurvesChanged, depending on
 * which picture holds the channel. Channels and samples are numbered from 1, so buffer access
 * subtracts 1.
 */
#include "common/plot/graph2d.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d_errors.h"
#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cstring>

// Enabled buffers keep their leading samples and are padded with empty ones, so their length stays
// equal to the sample count. A count below 2 is refused before anything has changed.
void TGraph2D::SetSampleCount(int Value)
{
    if (Value == m_sampleCount) return;
    if (Value < 2) RaiseGraphError(QStringLiteral("SampleCount must be greater than 1"));
    for (TGraph2DChannel &ch : m_channels)
        if (ch.Enabled()) ch.Buffer.resize(size_t(Value), Graph2DEmptySample);
    m_sampleCount = Value;
    // One past the end is still valid and means full: shrinking from 1000 to 500 with the write
    // index at 801 gives 501.
    m_writeIndex = std::min(m_writeIndex, Value + 1);
    for (TGraph2DTag &tag : m_tags)
        if (tag.Index > Value + 1) tag.Index = Value;
    UpdateAutoXGrid();
    BackgroundChanged();
}

// With no automatic divisions the grid step and caption 5 are left alone. Otherwise the step is in
// samples and the caption converts it: 100 samples at a SampleTime of 0.002 read as 0.2 XUnit per
// division.
void TGraph2D::UpdateAutoXGrid()
{
    if (AutoXDivs <= 0) return;
    m_gridSizeX = NiceStepSize(AutoXDivs, float(m_sampleCount));
    SetCaption(5, FloatToSIText(0, double(SampleTime) * double(m_gridSizeX)) + XUnit + QStringLiteral("/div"), clWhite,
               8);
}

void TGraph2D::UpdateAutoYGrid()
{
    if (AutoYDivs <= 0) return;
    // The range is subtracted in double, so that close or very large bounds lose no more than the
    // final rounding to float.
    m_gridSizeY = NiceStepSize(AutoYDivs, float(double(m_sampleMax) - double(m_sampleMin)));
    SetCaption(0, FloatToSIText(0, m_gridSizeY) + YUnit + QStringLiteral("/div"), clWhite, 8);
}

void TGraph2D::SetChanEnabled(int Chan, bool Enabled)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    TGraph2DChannel &ch = Channel(Chan);
    if (Enabled == ch.Enabled()) return;
    // No separate flag is written: having a buffer is what makes a channel enabled. Swapping with
    // an empty vector gives the memory back, which clear() would not do.
    if (Enabled)
        ch.Buffer.assign(size_t(m_sampleCount), Graph2DEmptySample);
    else
        std::vector<float>().swap(ch.Buffer);
    if (ch.Visible) {
        if (ChannelInBackground(Chan))
            BackgroundChanged();
        else
            CurvesChanged();
    }
}

bool TGraph2D::GetChanEnabled(int Chan) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    return Channel(Chan).Enabled();
}

void TGraph2D::SetChanVisible(int Chan, bool Visible)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    TGraph2DChannel &ch = Channel(Chan);
    if (Visible == ch.Visible) return;
    ch.Visible = Visible;
    // The flag is stored for a disabled channel too, but that channel has no curve to redraw.
    if (!ch.Enabled()) return;
    if (ChannelInBackground(Chan))
        BackgroundChanged();
    else
        CurvesChanged();
}

bool TGraph2D::GetChanVisible(int Chan) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    return Channel(Chan).Visible;
}

void TGraph2D::SetChanOffset(int Chan, float Value)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    if (Value == Channel(Chan).Offset) return;
    Channel(Chan).Offset = Value;
    BackgroundChanged();
}

float TGraph2D::GetChanOffset(int Chan) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    return Channel(Chan).Offset;
}

void TGraph2D::SetChanScale(int Chan, float Value)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    if (Value == Channel(Chan).Scale) return;
    Channel(Chan).Scale = Value;
    if (ChanFilled[size_t(Chan)]) m_backgroundDirty = true;
    // The current sweep ends just before the write index, so this covers the part written so far.
    RepaintRange(1, m_writeIndex - 1);
    // Samples behind the write index (an older sweep) take the new scale at the next paint.
    if (m_writeIndex <= m_sampleCount && isVisible()) {
        const TGraph2DMapping map = ClientMapping();
        // The strip starts at the last written sample, less the curve's margin, so that the
        // joining line and its pen width are included. It reaches to the right edge of the widget.
        const int x = map.IndexToX(m_writeIndex - 1) - CurveMargin(map, 0);
        PendCurves(QRect(x, 0, width() - x, height()) & rect(), true);
    }
}

float TGraph2D::GetChanScale(int Chan) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    return Channel(Chan).Scale;
}

void TGraph2D::SetChanSegColor(int Chan, int Idx, TColor Color)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("Color Idx", Idx, 1, Graph2DSegmentCount);
    TColor &slot = Channel(Chan).SegColor[size_t(Idx - 1)];
    if (slot == Color) return;
    slot = Color;
    CurvesChanged();
}

TColor TGraph2D::GetChanSegColor(int Chan, int Idx) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("Color Idx", Idx, 1, Graph2DSegmentCount);
    return Channel(Chan).SegColor[size_t(Idx - 1)];
}

void TGraph2D::SetChanSegStart(int Chan, int Idx, int Index)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("Color Idx", Idx, 1, Graph2DSegmentCount);
    int &slot = Channel(Chan).SegStart[size_t(Idx - 1)];
    if (slot == Index) return;
    slot = Index;
    CurvesChanged();
}

int TGraph2D::GetChanSegStart(int Chan, int Idx) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("Color Idx", Idx, 1, Graph2DSegmentCount);
    return Channel(Chan).SegStart[size_t(Idx - 1)];
}

TColor TGraph2D::GetSegColorAt(int Chan, int i, int Last, int &Count) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    return Channel(Chan).SegColorAt(i, Last, Count);
}

// Stores one sample and continues the write index behind it. A disabled channel ignores the call
// and leaves the write index where it was; a hidden one takes the value without a repaint.
void TGraph2D::SetValue(int Chan, int SampleIndex, float Value)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("SampleIndex", SampleIndex, 1, m_sampleCount);
    TGraph2DChannel &ch = Channel(Chan);
    if (!ch.Enabled()) return;
    // This must be asked before the buffer is changed, because the test also looks at the value
    // about to be replaced.
    const bool unseen = ch.Visible && WriteLeavesCurve(Chan, SampleIndex, Value);
    ch.Buffer[size_t(SampleIndex - 1)] = Value;
    m_writeIndex = SampleIndex + 1;
    if (!ch.Visible) return;
    if (ChanFilled[size_t(Chan)] && m_lineType == ltPlot) m_backgroundDirty = true;
    if (!unseen) RepaintRange(SampleIndex, SampleIndex);
}

// Tells whether a single write can go without a repaint: the sample shares its pixel column with
// its left neighbour, and the old value, the new value and the neighbour are all drawable. With
// 1000 samples across 500 pixels, about every second write qualifies. The channel must be enabled
// and Index in range, as the buffer is read unchecked. Index 1 has no left neighbour, so it is
// turned down before buf[Index - 2] is read.
bool TGraph2D::WriteLeavesCurve(int Chan, int Index, float Value) const
{
    // A fill follows every sample of its column; a deferred strip waits for the next drawn write.
    if (m_lineType != ltPlot || Index <= 1 || ChanFilled[size_t(Chan)] || !m_unshown.isEmpty()) return false;
    const float *buf = Channel(Chan).Buffer.data();
    // A sample that appears or vanishes opens or closes a gap in the curve, so it needs a repaint
    // even within one column.
    if (!IsDrawableSample(Value) || !IsDrawableSample(buf[Index - 1]) || !IsDrawableSample(buf[Index - 2]))
        return false;
    const TGraph2DMapping map = ClientMapping();
    return map.IndexToX(Index - 1) == map.IndexToX(Index);
}

float TGraph2D::GetValue(int Chan, int SampleIndex) const
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("SampleIndex", SampleIndex, 1, m_sampleCount);
    const TGraph2DChannel &ch = Channel(Chan);
    return ch.Enabled() ? ch.Buffer[size_t(SampleIndex - 1)] : Graph2DEmptySample;
}

void TGraph2D::SetValues(int Chan, int StartIndex, int Count, const float *Data)
{
    WriteValues(Chan, StartIndex, Count, Data, true);
}

void TGraph2D::SetValuesNoPaint(int Chan, int StartIndex, int Count, const float *Data)
{
    WriteValues(Chan, StartIndex, Count, Data, false);
}

// Common path of the painting and the non-painting block write. A count of 0 or less returns
// before any check, and null Data writes zeros. The checks come before the copy, so a refused
// block leaves buffer and write index untouched.
void TGraph2D::WriteValues(int Chan, int StartIndex, int Count, const float *Data, bool Paint)
{
    if (Count <= 0) return;
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("SampleIndex", StartIndex, 1, m_sampleCount);
    // StartIndex >= 1 and Count <= INT_MAX: the end fits 32 bits only as a 64-bit sum.
    const int64_t end = int64_t(StartIndex) + Count - 1;
    // With 1000 samples, a start of 900 and a count of 200 end at 1099 and are refused; a count of
    // 101 ends exactly at 1000 and passes. The end is capped for the message, which takes an int.
    if (end > m_sampleCount)
        RaiseGraphRangeError("SampleIndex+Count", 1, m_sampleCount, int(std::min<int64_t>(end, INT32_MAX)));
    if (Count > Graph2DMaxWriteCount)
        RaiseGraphError(QStringLiteral("Array Values too small (must:") + IntToStr(Count) + QStringLiteral(", is:") +
                        IntToStr(Graph2DMaxWriteCount) + QLatin1Char(')'));
    TGraph2DChannel &ch = Channel(Chan);
    // A disabled channel leaves the write index alone, unlike SetAllChanValues, which moves it in
    // any case.
    if (!ch.Enabled()) return;
    float *dst = ch.Buffer.data() + (StartIndex - 1);
    if (Data)
        std::memcpy(dst, Data, size_t(Count) * sizeof(float));
    else
        std::fill(dst, dst + Count, 0.0f);
    m_writeIndex = StartIndex + Count;
    if (ChanFilled[size_t(Chan)] && m_lineType == ltPlot && ch.Visible) m_backgroundDirty = true;
    if (!ch.Visible) return;
    // Unpainted samples show at the next paint, as when every paint drew all curves.
    if (Paint)
        RepaintRange(StartIndex, StartIndex + Count - 1);
    else
        PendCurves(CurveStrip(StartIndex, StartIndex + Count - 1), false);
}

// Writes the same index range in several channels. Buffers[0] belongs to channel 1; a null entry,
// or a channel beyond the end of the span, keeps its old samples.
void TGraph2D::SetAllChanValues(int StartIndex, int Count, std::span<const float *const> Buffers)
{
    CheckGraphRange("SampleIndex", StartIndex, 1, m_sampleCount);
    if (int64_t(StartIndex) + Count - 1 > m_sampleCount)
        RaiseGraphError(QStringLiteral("Index + Count out of range (") + IntToStr(m_sampleCount) + QLatin1Char(')'));
    if (Count <= 0) return;
    const size_t channels = std::min(Buffers.size(), size_t(Graph2DMaxChannels));
    // Just a single sample can go unseen, and it takes one visible channel that needs a repaint to
    // rule this out for the whole row.
    bool unseen = Count == 1;
    for (size_t c = 0; c < channels; ++c) {
        TGraph2DChannel &ch = m_channels[c];
        if (!ch.Enabled() || !Buffers[c]) continue;
        // Asked before the copy, while the buffer still holds the old value.
        if (unseen && ch.Visible) unseen = WriteLeavesCurve(int(c) + 1, StartIndex, *Buffers[c]);
        std::memcpy(ch.Buffer.data() + (StartIndex - 1), Buffers[c], size_t(Count) * sizeof(float));
        if (ChanFilled[c + 1] && m_lineType == ltPlot && ch.Visible) m_backgroundDirty = true;
    }
    m_writeIndex = StartIndex + Count;
    if (!unseen) RepaintRange(StartIndex, StartIndex + Count - 1);
}

// Splits a block at the right edge and goes on at index 1. With 1000 samples, the write index at
// 901 and 250 new values, the first part fills 901 to 1000 and the second 1 to 150, leaving the
// write index at 151. Older samples beyond that stay, as nothing is emptied at the wrap.
void TGraph2D::AppendAllChanValues(int Count, std::span<const float *const> Buffers)
{
    if (Count <= 0 || m_sampleCount <= 0) return;
    const size_t channels = std::min(Buffers.size(), size_t(Graph2DMaxChannels));
    std::array<const float *, Graph2DMaxChannels> parts{};
    int done = 0;
    while (done < Count) {
        if (m_writeIndex < 1 || m_writeIndex > m_sampleCount) m_writeIndex = 1;
        // The write index was just brought into range, so n is at least 1 and the loop ends.
        const int n = std::min(Count - done, m_sampleCount - m_writeIndex + 1);
        // SetAllChanValues reads from the start of what it gets, so each pointer is advanced by
        // the samples already written.
        for (size_t c = 0; c < channels; ++c)
            parts[c] = Buffers[c] ? Buffers[c] + done : nullptr;
        SetAllChanValues(m_writeIndex, n, std::span<const float *const>(parts.data(), channels));
        done += n;
    }
}

void TGraph2D::ClearFrom(int Index)
{
    if (Index < 1 || Index > m_sampleCount)
        RaiseGraphError(QStringLiteral("Index out of range (1..") + IntToStr(m_sampleCount) + QLatin1Char(')'));
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        TGraph2DChannel &ch = Channel(c);
        if (!ch.Enabled()) continue;
        std::fill(ch.Buffer.begin() + (Index - 1), ch.Buffer.end(), Graph2DEmptySample);
        if (ChanFilled[size_t(c)]) m_backgroundDirty = true;
    }
    // The next appended sample lands at the start of the emptied part.
    m_writeIndex = Index;
    RepaintRange(Index, m_sampleCount);
}

void TGraph2D::ZeroAll()
{
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        TGraph2DChannel &ch = Channel(c);
        if (!ch.Enabled()) continue;
        std::fill(ch.Buffer.begin(), ch.Buffer.end(), 0.0f);
        if (ChanFilled[size_t(c)]) m_backgroundDirty = true;
    }
    // Zeros count as a full sweep, so the next appended sample starts again at index 1.
    m_writeIndex = m_sampleCount + 1;
    RepaintRange(1, m_sampleCount);
}

// The pointers lead straight into the channel buffers and hold until a channel is switched off or
// the sample count changes. Values written through them neither move the write index nor cause a
// repaint. Disabled channels give null.
void TGraph2D::GetChanBuffers(std::array<float *, Graph2DMaxChannels> &Buffers)
{
    for (size_t c = 0; c < m_channels.size(); ++c)
        Buffers[c] = m_channels[c].Enabled() ? m_channels[c].Buffer.data() : nullptr;
}
