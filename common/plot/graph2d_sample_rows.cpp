/*
 * Writes and reads rows, one value per channel at a shared sample index, and sets caption texts
 * aside for later. Sample indices count from 1 and buffers from 0, hence the Index - 1. The write
 * index names the next position to fill; one past the last sample means that the sweep is full.
 */
#include "common/plot/graph2d.h"

#include "common/plot/graph2d_errors.h"

#include <algorithm>

namespace {
// Captions kept by SaveCaptions: the six corner captions.
constexpr int kSavedCaptionCount = 6;
} // namespace

// The wrap waits for the next row, so a full sweep stays on view until then. With 1000 samples,
// the row after index 1000 finds the write index at 1001 and goes to index 1. Without roll-over
// the old sweep is emptied first.
void TGraph2D::AddSample(const TSample &Sample)
{
    if (m_writeIndex > m_sampleCount) {
        if (!m_rollOver)
            for (TGraph2DChannel &ch : m_channels)
                if (ch.Enabled()) std::fill(ch.Buffer.begin(), ch.Buffer.end(), Graph2DEmptySample);
        m_writeIndex = 1;
        if (!m_rollOver) CurvesChanged();
    }
    SetSample(m_writeIndex, Sample);
}

void TGraph2D::SetSample(int Index, const TSample &Sample)
{
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    for (size_t c = 0; c < m_channels.size(); ++c) {
        TGraph2DChannel &ch = m_channels[c];
        if (!ch.Enabled()) continue;
        ch.Buffer[size_t(Index - 1)] = Sample[c];
        // A visible fill belongs to the background picture, which must then be rebuilt.
        if (ChanFilled[c + 1] && m_lineType == ltPlot && ch.Visible) m_backgroundDirty = true;
    }
    m_writeIndex = Index + 1;
    RepaintRange(Index, Index);
}

void TGraph2D::GetSample(int Index, TSample &Sample) const
{
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    for (size_t c = 0; c < m_channels.size(); ++c) {
        const TGraph2DChannel &ch = m_channels[c];
        Sample[c] = ch.Enabled() ? ch.Buffer[size_t(Index - 1)] : Graph2DEmptySample;
    }
}

void TGraph2D::SetWriteIndex(int Index)
{
    CheckGraphRange("WriteIndex", Index, 1, m_sampleCount + 1);
    const bool backwards = Index < m_writeIndex;
    m_writeIndex = Index;
    // Moving back from 501 to 201 empties 201 up to the end. With roll-over those samples stay as
    // the older sweep.
    if (!backwards || m_rollOver || Index > m_sampleCount) return;
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        TGraph2DChannel &ch = Channel(c);
        if (!ch.Enabled()) continue;
        std::fill(ch.Buffer.begin() + (Index - 1), ch.Buffer.end(), Graph2DEmptySample);
        if (ChanFilled[size_t(c)]) m_backgroundDirty = true;
    }
    RepaintRange(Index, m_sampleCount);
}

void TGraph2D::ClearChanFrom(int Chan, int Index, bool Zero)
{
    CheckGraphRange("Chan", Chan, 1, Graph2DMaxChannels);
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    TGraph2DChannel &ch = Channel(Chan);
    // The write index moves even when the channel is disabled and has nothing to clear.
    m_writeIndex = Index;
    if (!ch.Enabled()) return;
    std::fill(ch.Buffer.begin() + (Index - 1), ch.Buffer.end(), Zero ? 0.0f : Graph2DEmptySample);
    if (ChanFilled[size_t(Chan)]) m_backgroundDirty = true;
    if (ch.Visible) RepaintRange(Index, m_sampleCount);
}

void TGraph2D::SaveCaptions(bool Clear)
{
    if (!m_savedCaptions) m_savedCaptions.emplace();
    m_savedCaptions->clear();
    // Colours and sizes are not saved, and a new save replaces the earlier one.
    for (int i = 0; i < kSavedCaptionCount; ++i)
        m_savedCaptions->push_back(m_captions[size_t(i)].Text);
    if (!Clear) return;
    for (int i = 0; i < kSavedCaptionCount; ++i)
        m_captions[size_t(i)].Text.clear();
    BackgroundChanged();
}

void TGraph2D::RestoreCaptions()
{
    // Nothing happens without an earlier save. The saved texts are kept, so they can be restored
    // again.
    if (!m_savedCaptions) return;
    const int count = std::min(int(m_savedCaptions->size()), kSavedCaptionCount);
    for (int i = 0; i < count; ++i)
        m_captions[size_t(i)].Text = (*m_savedCaptions)[size_t(i)];
    BackgroundChanged();
}
