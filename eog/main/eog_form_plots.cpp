// The EOG traces: the live signal traces, the SO and FO result plots of each eye, their
// scale, the phase lines, the redraws from the record and the SO results view.

#include "eog/main/eog_form.h"

#include "common/convert/si_text.h"
#include "common/math/array_ops.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"

#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {
// Grey of channel 2 on the SO plots, the channel that carries the dark and light phase line.
constexpr TColor kPhaseGrey = 0x808080;

void ClearPlot(TGraph2D *Plot)
{
    Plot->ClearAll();
}
} // namespace

void TfmEOG::InitSaccadePlot(TGraph2D *Plot, uint32_t Colour)
{
    Plot->SetChanColor(1, Colour);
    Plot->SetChanEnabled(1, true);
    Plot->SetChanVisible(1, true);
    Plot->ZeroAll();
}

// Sets up the fixed look of one eye's FO and SO plots. On both, channel 1 is the measured curve
// and channel 2 the phase line. Channel 3 is a second copy of the phase line and starts hidden. FO
// plots add channel 4 for the analysed curve, which RedrawFOCurves shows in place of channel 1 on
// the results page.
void TfmEOG::InitResultPlots(TGraph2D *FOPlot, TGraph2D *SOPlot, uint32_t Colour)
{
    // The phase lines stand ahead of the curves: moving the write position back keeps them.
    SOPlot->SetRollOver(true);
    FOPlot->SetRollOver(true);
    for (int c = 1; c <= 3; ++c) {
        SOPlot->SetChanEnabled(c, true);
        SOPlot->SetChanVisible(c, true);
    }
    SOPlot->SetChanVisible(3, false);
    SOPlot->SetChanColor(1, Colour);
    SOPlot->SetChanColor(2, kPhaseGrey);
    SOPlot->SetChanColor(3, clRed);
    // All tags are coloured teal first, so the blue and red of tags 1 and 2 must be set after this
    // loop.
    for (int t = 1; t <= Graph2DMaxTags; ++t)
        SOPlot->SetTagColor(t, clTeal);
    SOPlot->SetTagPlot(1, 1);
    SOPlot->SetTagColor(1, clBlue);
    SOPlot->SetTagPlot(2, 1);
    SOPlot->SetTagColor(2, clRed);
    ClearPlot(SOPlot);

    for (int c = 1; c <= 4; ++c)
        FOPlot->SetChanEnabled(c, true);
    FOPlot->SetChanVisible(1, true);
    FOPlot->SetChanVisible(2, true);
    FOPlot->SetChanVisible(3, false);
    FOPlot->SetChanVisible(4, false);
    FOPlot->SetChanColor(1, Colour);
    FOPlot->SetChanColor(2, clSilver);
    FOPlot->SetChanColor(3, clBlue);
    for (int t = 1; t <= Graph2DMaxTags; ++t)
        FOPlot->SetTagColor(t, clTeal);
    ClearPlot(FOPlot);
}

// Fits one eye's plots to the current record and empties them. The sample counts must be set
// first, because the grid width and the limits of the tag positions are read back from the plots.
void TfmEOG::PrepareResultPlots(TGraph2D *FOPlot, TGraph2D *SOPlot)
{
    const TEOGData &record = *Record();
    // A record without ticks still gets two samples, so the plot has a width.
    FOPlot->SetSampleCount(std::max(record.FOTickCount, 2));
    // No vertical grid lines inside the plot.
    FOPlot->SetGridSizeX(float(FOPlot->SampleCount() + 10));
    FOPlot->SetChanVisible(3, false);
    // Tags of the previous record go first; otherwise a record with fewer cycles would keep the
    // surplus cycle marks.
    FOPlot->ClearTags();
    ClearPlot(FOPlot);
    if (record.FOEnabled) {
        for (int i = 1; i <= record.Cycles && i <= Graph2DMaxTags; ++i) {
            // Marks the end of cycle i. With 12 ticks per cycle, cycles 1, 2 and 3 end at samples
            // 12, 24 and 36; a mark past the last sample is pulled back onto it.
            FOPlot->SetTagIndex(i, std::min(i * record.FOTicksPerCycle, FOPlot->SampleCount()));
            FOPlot->SetTagPenStyle(i, Qt::DotLine);
            FOPlot->SetTagColor(i, clGray);
            FOPlot->SetTagKind(i, 1);
        }
        if (record.Empty) FOPlot->SetWriteIndex(1);
        FOPlot->SetCaption(
            5, QString::number(record.CycleTime) + TranslateText(QStringLiteral("s/div")) + QLatin1Char(' '), clWhite,
            10);
    }
    SOPlot->SetChanVisible(3, false);
    SOPlot->SetSampleCount(std::max(record.BlockCount, 2));
    SOPlot->SetGridSizeX(float(SOPlot->SampleCount() + 10));
    ClearPlot(SOPlot);
    if (record.SOEnabled) {
        // Tag 5 marks the end of the dark phase, in blocks. A DarkTime of 15 with 6 blocks per
        // minute gives block 90, kept between 1 and the sample count.
        SOPlot->SetTagIndex(5, std::clamp(record.DarkTime * record.BlocksPerMinute, 1, SOPlot->SampleCount()));
        SOPlot->SetTagKind(5, 1);
        if (record.Empty) SOPlot->SetWriteIndex(1);
    }
    SOPlot->OnGraphClick = nullptr;
    // Tags 1 to 4 go back to kind 0; tag 5, set above, is left alone.
    for (int t = 1; t <= 4; ++t)
        SOPlot->SetTagKind(t, 0);
}

// The order matters: both scaling steps start from DisplayRange, so ApplyDisplayRange comes first.
// During a run the peak and the drawn traces are kept; otherwise the peak is reset and the traces
// are zeroed.
void TfmEOG::RescaleTraces()
{
    m_session->ApplyDisplayRange();
    // Emptied traces start again from the amplifier's range.
    if (!m_session->RunActive()) m_session->SignalPeak = 0;
    ScaleSignalTraces(!m_session->RunActive());
    ScaleResultPlots();
}

// Returns the largest magnitude among the SO block amplitudes and FO ticks of both eyes, counting
// just the enabled examination types. NaN and infinite values are skipped, so 3, NaN and -7 give
// 7. With no usable value the result is 0.
float TfmEOG::LargestResultValue() const
{
    const TEOGData &record = *Record();
    float largest = 0;
    const auto take = [&largest](const std::vector<float> &Values, int Count) {
        // Bounded by the vector's size as well as the count, so a record whose vectors are shorter
        // than its counts is not read past the end.
        for (size_t i = 0; i < Values.size() && int(i) < Count; ++i)
            if (std::isfinite(Values[i])) largest = std::max(largest, std::fabs(Values[i]));
    };
    if (record.SOEnabled) {
        take(record.BlockAmpRight, record.BlockCount);
        take(record.BlockAmpLeft, record.BlockCount);
    }
    if (record.FOEnabled) {
        take(record.FOTickRight, record.FOTickCount);
        take(record.FOTickLeft, record.FOTickCount);
    }
    return largest;
}

void TfmEOG::ScaleSignalTraces(bool Zero)
{
    // Stored in the session because ScaleResultPlots passes it to TraceScale again. ResultRange is
    // still the one from the last ScaleResultPlots call here; this method takes just the signal
    // values from the scale.
    m_session->SignalRange = FittedRange(m_session->DisplayRange, m_session->SignalPeak);
    const TTraceScale scale =
        TraceScale(m_session->SignalRange, m_session->ResultRange, m_session->SignalZoom, m_session->ResultZoom);
    const TColor captionColour = m_session->RedLightOn ? clRed : clWhite;
    for (TGraph2D *plot : {BioR, BioL}) {
        plot->hide();
        plot->SetSampleMin(scale.SignalMin);
        plot->SetSampleMax(scale.SignalMax);
        plot->SetGridSizeY(scale.SignalStep);
        plot->SetCaption(0, FormatVolts(3, scale.SignalStep) + TranslateText(QStringLiteral("/div")), captionColour, 8);
        if (Zero) plot->ZeroAll();
        plot->show();
    }
}

void TfmEOG::ScaleResultPlots()
{
    TEOGData &record = *Record();
    // ResultRange must be settled before the scale, the curve offsets and the phase lines below,
    // which are derived from it.
    m_session->ResultRange = FittedRange(m_session->DisplayRange, LargestResultValue());
    const TTraceScale scale =
        TraceScale(m_session->SignalRange, m_session->ResultRange, m_session->SignalZoom, m_session->ResultZoom);
    const TColor captionColour = m_session->RedLightOn ? clRed : clWhite;
    sscpR->hide();
    for (TGraph2D *plot : {sscpR, sscpL, fscpR, fscpL}) {
        plot->SetSampleMin(scale.ResultMin);
        plot->SetSampleMax(scale.ResultMax);
        // Channels 2 and 3 share one offset because both carry the same phase line.
        plot->SetChanOffset(2, scale.PhaseOffset);
        plot->SetChanOffset(3, scale.PhaseOffset);
        plot->SetChanOffset(1, 0);
    }
    sscpR->SetGridSizeY(scale.ResultStep);
    sscpR->SetGridOffsY(0);
    sscpR->SetCaption(0, QString(), clWhite, 8);
    sscpR->SetAutoYGrid(QStringLiteral("V"));
    // The other three plots copy the grid step from sscpR, so they follow it after SetAutoYGrid
    // and all four read on one scale.
    sscpL->SetGridSizeY(sscpR->GridSizeY());
    sscpL->SetGridOffsY(0);
    const std::pair<TGraph2D *, TEOGEye> foPlots[] = {{fscpR, TEOGEye::Right}, {fscpL, TEOGEye::Left}};
    for (const auto &[plot, eye] : foPlots) {
        plot->SetChanOffset(4, 0);
        const std::vector<float> &curve = eye == TEOGEye::Right ? record.FOCurveRight : record.FOCurveLeft;
        const int count = std::min(plot->SampleCount(), int(curve.size()));
        // Shifts the analysed curve so that its mean lies at 55 percent of the zoomed result
        // range. With a range of 200, a zoom of 1 and a mean of 30, the offset is 110 - 30 = 80.
        const float offset = float(0.55 * double(m_session->ResultRange) * m_session->ResultZoom -
                                   double(MeanValue(curve.data(), count)));
        plot->SetChanOffset(4, offset);
        const TEOGResult &result = record.Result(eye);
        // Tags 1 to Cycles mark the cycle ends, so the minimum and maximum take the next two
        // numbers. They are left out when the plot has no tags for them, and get the curve's
        // offset so that they lie on it.
        if (record.Cycles + 2 <= Graph2DMaxTags) {
            plot->SetTagValue(record.Cycles + 1, offset + result.FOMin);
            plot->SetTagValue(record.Cycles + 2, offset + result.FOMax);
        }
        plot->SetGridOffsY(plot->GetChanOffset(1));
        plot->SetGridSizeY(sscpR->GridSizeY());
    }
    fscpR->SetCaption(0, FormatVolts(2, sscpR->GridSizeY()) + QStringLiteral("/div"), captionColour, 8);
    fscpR->SetCaption(1, TranslateText(QStringLiteral("Right")), clRed, 20);
    fscpL->SetCaption(1, TranslateText(QStringLiteral("Left")), clGreen, 20);
    sscpR->SetCaption(1,
                      TranslateText(record.RightChannel != 0 ? QStringLiteral("Right") : QStringLiteral("Right: Off")),
                      clWhite, 20);
    sscpL->SetCaption(1, TranslateText(record.LeftChannel != 0 ? QStringLiteral("Left") : QStringLiteral("Left: Off")),
                      clWhite, 20);
    // The height of the phase lines depends on ResultRange, so they are drawn again after a
    // rescale.
    if (record.FOEnabled) DrawFOPhaseLine();
    if (record.SOEnabled) DrawSOPhaseLine();
    sscpR->show();
    sscpL->show();
    fscpR->setVisible(record.FOEnabled);
    fscpL->setVisible(record.FOEnabled);
}

// Rescales when the largest value has moved to another range. Comparing the fitted ranges, not the
// values, spares the full rescale on redraws that stay within the present range.
void TfmEOG::FitResultPlots()
{
    if (FittedRange(m_session->DisplayRange, LargestResultValue()) != m_session->ResultRange) ScaleResultPlots();
}

// Writes the phase line into both SO plots without disturbing the measured curve: each sample is
// read, its phase entries are replaced and it is written back. The step height is a twentieth of
// the zoomed range, so 200 at zoom 1 gives 10.
void TfmEOG::DrawSOPhaseLine()
{
    const TEOGData &record = *Record();
    // Taken before the samples are rewritten and put back at the end, so that a running
    // examination goes on at the same sample. Both plots get the position of sscpR.
    const int writeIndex = sscpR->WriteIndex();
    const std::vector<float> line = SOPhaseLine(sscpR->SampleCount(), record.DarkTime * record.BlocksPerMinute,
                                                float(double(m_session->ResultRange) * m_session->ResultZoom / 20));
    for (int p = 1; p <= int(line.size()); ++p)
        for (TGraph2D *plot : {sscpR, sscpL}) {
            TGraph2D::TSample sample{};
            plot->GetSample(p, sample);
            // Sample entries count from 0 and channels from 1, so entry 1 is channel 2 and entry 2
            // is channel 3. Channel 3 is updated just where it already holds a value; empty
            // samples stay empty.
            sample[1] = line[size_t(p - 1)];
            if (sample[2] != Graph2DEmptySample) sample[2] = line[size_t(p - 1)];
            plot->SetSample(p, sample);
        }
    for (TGraph2D *plot : {sscpR, sscpL})
        plot->SetWriteIndex(writeIndex);
}

// Works like DrawSOPhaseLine, with the line built from the cycles and their ticks. Reading each
// sample first keeps the ticks in channel 1 and the analysed curve in channel 4.
void TfmEOG::DrawFOPhaseLine()
{
    const TEOGData &record = *Record();
    const int writeIndex = fscpR->WriteIndex();
    const std::vector<float> line = FOPhaseLine(fscpR->SampleCount(), record.Cycles, record.FOTicksPerCycle,
                                                float(double(m_session->ResultRange) * m_session->ResultZoom / 20));
    for (int k = 1; k <= int(line.size()); ++k)
        for (TGraph2D *plot : {fscpR, fscpL}) {
            TGraph2D::TSample sample{};
            plot->GetSample(k, sample);
            sample[1] = line[size_t(k - 1)];
            if (sample[2] != Graph2DEmptySample) sample[2] = line[size_t(k - 1)];
            plot->SetSample(k, sample);
        }
    for (TGraph2D *plot : {fscpR, fscpL})
        plot->SetWriteIndex(writeIndex);
}

// Copies the first Count blocks of both eyes into channel 1. The count is cut to the plot and to
// the shorter of the two vectors, so both eyes show the same number of blocks. With SO disabled
// the plots are zeroed instead.
void TfmEOG::RedrawSOCurves(int Count)
{
    const TEOGData &record = *Record();
    if (!record.SOEnabled) {
        sscpL->ZeroAll();
        sscpR->ZeroAll();
        return;
    }
    const int n =
        std::min({Count, sscpR->SampleCount(), int(record.BlockAmpRight.size()), int(record.BlockAmpLeft.size())});
    if (n <= 0) return;
    // Before the values go in, so that they are drawn on a scale that holds them.
    FitResultPlots();
    sscpL->SetValues(1, 1, n, record.BlockAmpLeft.data());
    sscpR->SetValues(1, 1, n, record.BlockAmpRight.data());
}

// Shows the raw ticks in channel 1, or on the results page the analysed curve in channel 4 with
// its minimum and maximum tags. With FO disabled the plots are left as they are.
void TfmEOG::RedrawFOCurves(int Count)
{
    const TEOGData &record = *Record();
    if (!record.FOEnabled) return;
    FitResultPlots();
    const bool results = pcEOG->currentWidget() == tsResult;
    const int tagMin = record.Cycles + 1;
    const int tagMax = record.Cycles + 2;
    const bool tags = tagMax <= Graph2DMaxTags;
    const std::pair<TGraph2D *, TEOGEye> plots[] = {{fscpL, TEOGEye::Left}, {fscpR, TEOGEye::Right}};
    for (const auto &[plot, eye] : plots) {
        plot->SetChanVisible(1, !results);
        plot->SetChanVisible(4, results);
        if (!results) {
            const std::vector<float> &ticks = eye == TEOGEye::Right ? record.FOTickRight : record.FOTickLeft;
            const int n = std::min({Count, plot->SampleCount(), int(ticks.size())});
            if (n > 0) plot->SetValues(1, 1, n, ticks.data());
            if (tags) {
                plot->SetTagKind(tagMin, 0);
                plot->SetTagKind(tagMax, 0);
            }
            continue;
        }
        const std::vector<float> &curve = eye == TEOGEye::Right ? record.FOCurveRight : record.FOCurveLeft;
        const int n = std::min({Count, plot->SampleCount(), int(curve.size())});
        if (n > 0) plot->SetValues(4, 1, n, curve.data());
        // Here the range is taken back from the plot's own maximum: a SampleMax of 320 gives 0.55
        // * 200 = 110, less the curve's mean. The max keeps a negative Count from reaching
        // MeanValue.
        const float offset =
            float(0.55 * (double(plot->SampleMax()) / 1.6) - double(MeanValue(curve.data(), std::max(n, 0))));
        plot->SetChanOffset(4, offset);
        if (tags) {
            const TEOGResult &result = eye == TEOGEye::Right ? record.ResultRight : record.ResultLeft;
            plot->SetTagValue(tagMin, offset + result.FOMin);
            plot->SetTagValue(tagMax, offset + result.FOMax);
            plot->SetTagKind(tagMin, 3);
            plot->SetTagKind(tagMax, 3);
        }
    }
}

// Switches the SO plots between the results view, with the ratio as caption and no phase lines,
// and the test view. ScaleResultPlots writes the same caption 1, so whichever runs last decides
// what is shown.
void TfmEOG::SetSOResultView(bool On)
{
    const std::pair<TGraph2D *, int> plots[] = {{sscpR, 1}, {sscpL, 2}};
    for (const auto &[plot, column] : plots) {
        // Row 5 of the results table holds the ratio, in column 1 for the right eye and column 2
        // for the left. A cell never filled has no item and counts as empty.
        const QString ratio = On && sgSORes->item(5, column) ? sgSORes->item(5, column)->text() : QString();
        if (!ratio.isEmpty())
            plot->SetCaption(1, TranslateText(QStringLiteral("Ratio")) + QStringLiteral(": ") + ratio, clWhite, 20);
        else
            plot->SetCaption(1, QString(), clWhite, 10);
        plot->SetChanVisible(2, !On);
        plot->SetChanVisible(3, !On);
    }
}
