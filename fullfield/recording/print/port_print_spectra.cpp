/*
 * Prints the spectra of the current group as stacked rows, in one plot or in a left and a right
 * one. It first collects the valid spectra by side and row, then checks the room, finds one
 * voltage range for all of them and fills a local plot once per half. PaintPlot draws the result
 * in the places PrintCurves uses. On leaving for the V/P section it resets VoPIndex, which that
 * section starts from.
 */
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/port_print_source.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Rows count from 1, so the arrays below have one entry more and leave index 0 unused.
constexpr int kMaxRows = TEvalGrp::MaxCurves;
// A spectrum without any magnitude still gets a plot with a grid: its range is widened to 1 µV.
constexpr float kSmallestSpectralRange = 1e-6f;
constexpr int kFrequencyTagKind = 6;
constexpr int kTextTagKind = 9;

// The magnitude of line Line (from 1); 0 for a line the spectrum does not have.
float MagnitudeAt(const TSpecAnalyze &Spectrum, int Line)
{
    if (Line < 1 || Line > int(Spectrum.Magnitude.size())) return 0;
    return Spectrum.Magnitude[size_t(Line - 1)];
}
} // namespace

void TPortPrint::PrintSpectra()
{
    const TEvalGrp *group = PortData->GetGroup(CurrentGroup);
    // VoPIndex must be 1 on every way out to the V/P section, or that section could start in the
    // middle of its diagrams.
    if (!group || !group->PrintFFT || IsCsv()) {
        VoPIndex = 1;
        Section = secVoP;
        return;
    }
    TextLine = 1;
    std::array<const TSpecAnalyze *, kMaxRows + 1> left{}, right{};
    const TSpecAnalyze *reference = nullptr;
    int rows = 0;
    bool rightHalf = false;
    for (int n = TextLine; n <= CurveCount; ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        int position = 0;
        TSpecAnalyze *spectrum = nullptr;
        if (!PortData->GetCurve(n, channel, step) || !step) continue;
        const int side = PortData->FindCurveSplitSide(n, position);
        if (side == 0 || position < 1 || position > kMaxRows) continue;
        if (!PortData->GetCurveSpectrum(n, spectrum) || !spectrum || !spectrum->Valid) continue;
        // The first usable spectrum becomes the reference, and its line count and periods set the
        // horizontal layout for all rows.
        if (!reference) {
            reference = spectrum;
        } else if (spectrum->Resolution != reference->Resolution &&
                   spectrum->StartFrequency != reference->StartFrequency &&
                   spectrum->LineCount != reference->LineCount) {
            continue;
        }
        (side == 2 ? right : left)[size_t(position)] = spectrum;
        rightHalf = rightHalf || side == 2;
        // Rows follow the position in the split display, so a curve without a spectrum leaves its
        // row empty instead of moving the others up.
        rows = std::max(rows, position);
    }
    if (rows == 0) {
        TextLine = 0;
        VoPIndex = 1;
        Section = secVoP;
        return;
    }
    float height = 0, width = 0;
    GetPlotArea(true, rows, height, width);
    RestoreFont();
    // Nothing has been drawn yet, so the next call can simply collect the spectra again.
    if (!HasRoomRel(height + 4 * LineHeightRel())) {
        SectionDone = false;
        return;
    }
    SetTextAlign(0, 0);
    NewLine();
    PrintAtX(TranslateText(QStringLiteral("Spectral plots")) + QStringLiteral(":"), 0, 0);
    NewLine();
    NewLine();

    // A positive SpecPrintVMax fixes the range. Otherwise it is the span from the lowest to the
    // highest magnitude in both halves, so left and right have the same scale.
    float v = group->SpecPrintVMax;
    if (v <= 0) {
        float low = 0, high = 0;
        bool first = true;
        for (const auto *half : {&left, &right})
            for (const TSpecAnalyze *s : *half) {
                if (!s) continue;
                for (float m : s->Magnitude) {
                    low = first ? m : std::min(low, m);
                    high = first ? m : std::max(high, m);
                    first = false;
                }
            }
        v = high - low;
    }
    // A zero or broken range would give the plot no grid step.
    if (!(v > 0) || !std::isfinite(v)) v = kSmallestSpectralRange;

    // With too few lines or periods no plot is drawn, but the heading and the reserved height
    // remain.
    if (reference->Periods >= 1 && reference->LineCount >= 2) {
        const bool code83 = PortData->GetGroupStep(1) && PortData->GetGroupStep(1)->StimCode() == 83;
        const int layout = group->SpecLayout;
        const int periods = reference->Periods;
        // Layout 0 shows all lines, layout 1 shows two periods' worth of lines plus one, and any
        // other value shows 5 points. With 8 periods layout 1 has 17 points.
        const int points = layout == 0 ? reference->LineCount : layout == 1 ? 2 * periods + 1 : 5;
        TGraph2D plot;
        plot.SetSampleCount(points);
        plot.SetLineType(ltUniPeek);
        plot.SetLineWidth(2);
        plot.SetSampleMin(-0.15f * v);
        // Rows are 1.25 v apart. With 3 rows the zero lines lie at 2.75 v, 1.5 v and 0.25 v and
        // the top is 4 v, so a peak of height v in the top row ends 0.25 v below the edge.
        plot.SetSampleMax((1.25f * rows + 0.25f) * v);
        plot.SetGridSizeX(layout == 0 ? periods : layout == 1 ? 3 * periods : 6);
        // Only layout 0 has a frequency caption. A division there is as many lines as there are
        // periods, which is 1 / Period: a period of 0.5 s gives 2 Hz.
        plot.SetCaption(5,
                        layout == 0 && reference->Period > 0
                            ? FloatToSIText(1, 1.0 / reference->Period) + QStringLiteral("Hz/Div")
                            : QString(),
                        clBlack, 8);
        plot.SetGridEnabled(true);
        plot.SetGridStyle(gsAxis);
        const float gridY = NiceStepSize(5, rows * v);
        plot.SetGridSizeY(gridY > 0 ? gridY : v);
        // This offset equals the zero line of the lowest row.
        plot.SetGridOffsY(0.25f * v);
        plot.SetCaption(0, FormatVolts(2, plot.GridSizeY()) + QStringLiteral("/div"), clBlack, 8);

        // Loads one half into the shared plot. It runs again for the right half, so old tags are
        // cleared and rows without a spectrum are switched off.
        const auto fill = [&](const std::array<const TSpecAnalyze *, kMaxRows + 1> &Half) {
            plot.ClearTags();
            for (int r = 1; r <= std::min(rows, Graph2DMaxChannels); ++r) {
                const TSpecAnalyze *s = Half[size_t(r)];
                plot.SetChanEnabled(r, s != nullptr);
                if (!s) continue;
                plot.SetChanVisible(r, true);
                const float zero = (rows - r) * 1.25f * v + 0.25f * v;
                plot.SetChanOffset(r, zero);
                // Layout 2 starts two lines before the first harmonic, which puts that harmonic at
                // point 3 of 5.
                const int first = layout == 2 ? s->H1Line - 2 : 1;
                std::vector<float> values(size_t(points), 0.0f);
                for (int i = 0; i < points; ++i)
                    values[size_t(i)] = MagnitudeAt(*s, first + i);
                values[0] = 0;
                plot.SetValuesNoPaint(r, 1, points, values.data());
                // Harmonic lines as plot points.
                const auto point = [&](int Line) { return Line - first + 1; };
                std::vector<int> marked;
                if (code83)
                    marked = {s->H2Line, s->H3Line};
                else
                    marked = {s->H1Line, s->H2Line, s->H3Line};
                plot.SetChanSegColor(r, 1, clBlack);
                int segment = 2;
                int last = 1;
                bool firstMark = true;
                for (int line : marked) {
                    const int p = point(line);
                    // A mark is skipped if it does not lie behind the previous one, is outside the
                    // shown points, or would need more segments than the plot has. Each mark takes
                    // two.
                    if (p <= last || p > points || segment + 1 > Graph2DSegmentCount) continue;
                    plot.SetChanSegStart(r, segment, last + 1);
                    plot.SetChanSegColor(r, segment, firstMark ? clRed : clGreen);
                    plot.SetChanSegStart(r, segment + 1, p + 1);
                    plot.SetChanSegColor(r, segment + 1, clBlack);
                    segment += 2;
                    last = p + 1;
                    firstMark = false;
                }
                if (segment <= Graph2DSegmentCount) plot.SetChanSegStart(r, segment, 0);
                const auto frequencyTag = [&](int Tag, int Line) {
                    const int p = point(Line);
                    // Harmonics outside the shown window get no frequency tag.
                    if (p < 1 || p > points) return;
                    plot.SetTagKind(Tag, kFrequencyTagKind);
                    plot.SetTagIndex(Tag, p);
                    plot.SetTagValue(Tag, zero - 0.05f * v);
                    plot.SetTagText(Tag, FloatToSIText(4, s->GetBinFrequency(Line)) + QStringLiteral("Hz"));
                };
                // Tags are numbered in blocks of rows so that they do not collide: with 3 rows, 1
                // to 3 hold the magnitude text and 4 to 9 the frequencies. Code 83 uses the second
                // and third harmonic and has no magnitude text.
                if (code83) {
                    frequencyTag(rows + r, s->H2Line);
                    frequencyTag(2 * rows + r, s->H3Line);
                } else {
                    frequencyTag(rows + r, s->H1Line);
                    // The ratio is printed in decibels, so 10 becomes 20 dB. Zero or a negative
                    // ratio has no logarithm and is printed as 0.
                    const float snr = s->GetResponseSNR();
                    plot.SetTagKind(r, kTextTagKind);
                    plot.SetTagIndex(r, points);
                    plot.SetTagValue(r, zero + 0.9f * v);
                    plot.SetTagText(r, FloatToSIText(3, s->H1Magnitude) + QStringLiteral("V, SNR ") +
                                           FloatToSIText(3, snr > 0 ? 20 * std::log10(snr) : 0) +
                                           QStringLiteral("dB "));
                }
            }
            for (int r = rows + 1; r <= Graph2DMaxChannels; ++r)
                plot.SetChanEnabled(r, false);
        };
        const bool withReference = m_source && m_source->AnalysisPlot(TAnalysisPlot::grEvalRef);
        // The widths and the start of the right half match PrintCurves, so the spectra stand below
        // their curves. If typical curves are shown, their place stays free here.
        const float w = std::min(width, rightHalf ? (withReference ? 0.32f : 0.49f) : (withReference ? 0.49f : 0.98f));
        const int top = PrintY;
        const int h = RelToPlotHeight(height);
        fill(left);
        PaintPlot(plot, QRect(RelToPlotX(0), top, RelToPlotWidth(w), h), Colored);
        if (rightHalf) {
            fill(right);
            PaintPlot(plot, QRect(RelToPlotX(withReference ? 0.33f : 0.5f), top, RelToPlotWidth(w), h), Colored);
        }
    }
    SetPrintY(0, PrintYRel + height);
    VoPIndex = 1;
    // PrintWrappedText takes 0 as the sign for a new text. A 1 left here would make it skip the
    // wrapping of the result.
    TextLine = 0;
    Section = secVoP;
}
