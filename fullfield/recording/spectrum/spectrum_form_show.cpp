// Filling the spectrum window for the selected plot.

#include "fullfield/recording/spectrum/spectrum_form.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/convert/unit_convert.h"
#include "common/dialogs/quiet_selection.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/tcolor.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {
constexpr TColor kCurveColor = clAqua;
constexpr TColor kH1Color = clRed;
constexpr TColor kHarmonicColor = clGreen;
constexpr TColor kCaptionColor = clWhite;
constexpr int kCaptionSize = 8;
constexpr int kTopLeft = 0, kTopCentre = 1, kTopRight = 2, kBottomRight = 5;
constexpr int kTickTag = 1;
constexpr int kTickRowKind = 12;
constexpr uint8_t kTwoFieldStimCode = 83; // "Dartboard  Field Test"
constexpr int kTimeDivisions = 6;
constexpr int kTimeAxisDivisions = 10;
constexpr int kSpectrumDivisions = 8;
constexpr float kSpectrumHeadroom = 1.1f;
constexpr int kRadians = 0, kDegrees = 1, kTime = 2;
// Below the plot's own smallest range a flat curve would give a grid step of 0, which the plot
// refuses; it is shown in a range of one microvolt around its value instead.
constexpr float kSmallestRange = 1e-12f;
constexpr float kFlatHalfRange = 1e-6f;
constexpr float kFlatRelativeHalfRange = 1e-6f;

// Sets a range whatever the plot's range was before: each bound alone would swap with the old
// other bound when it lies beyond it.
// The range of the finite samples: a NaN or infinite sample has no place on the axis (the plot
// leaves it out of the curve). False when no sample is finite.
bool FiniteRange(const float *Values, int Count, float &Min, float &Max)
{
    bool any = false;
    for (int i = 0; i < Count; ++i) {
        const float v = Values[i];
        if (!std::isfinite(v)) continue;
        if (!any || v < Min) Min = v;
        if (!any || v > Max) Max = v;
        any = true;
    }
    return any;
}

void SetValueRange(TGraph2D &Plot, float Min, float Max)
{
    Plot.SetSampleMax(Max);
    Plot.SetSampleMin(Min);
    Plot.SetSampleMax(Max);
}

void ShowCurve(TGraph2D &Plot, int Count, const float *Values)
{
    Plot.SetSampleCount(Count);
    Plot.SetChanEnabled(1, true);
    Plot.SetValues(1, 1, Count, Values);
    Plot.SetChanVisible(1, true);
    Plot.SetChanColor(1, kCurveColor);
}

// The lines shown: all of them when the higher harmonics are listed or two stimulus
// frequencies reach the last line, else up to twice the stimulus frequency.
int ShownLineCount(const TSpecAnalyze &Spectrum, bool ShowHarmonics)
{
    const int twice = 2 * Spectrum.Periods;
    return ShowHarmonics || twice >= Spectrum.LineCount ? Spectrum.LineCount : twice;
}
} // namespace

void TfmSpec::ShowSpectrum()
{
    const int item = GetRadioGroupIndex(rgSelChanButtons);
    if (item < 0 || !m_record) {
        ShowNoData(true);
        return;
    }
    m_plot = item + 1;
    int channel = 0;
    TTestSet *step = nullptr;
    TSpecAnalyze *spectrum = nullptr;
    m_record->GetCurve(m_plot, channel, step);
    m_step = step;
    m_channel = channel;
    // A spectrum whose last set-up failed keeps the curve and lines of an older one.
    if (!step || !m_record->GetCurveSpectrum(m_plot, spectrum) || !spectrum || !spectrum->Input || !spectrum->Valid ||
        spectrum->LineCount < 2 || spectrum->Periods < 1) {
        ShowNoData(true);
        return;
    }
    ShowTimeCurve(*step, *spectrum);
    lbTVec->setText(Format(QStringLiteral("%2.1f Hz, %d responses, scaled to %d sample points"),
                           {step->StimRate(), spectrum->Periods, spectrum->FFTLength}));
    ShowSpectrumCurve(*step, *spectrum);
    const bool twoField = IsTwoFieldStimulus();
    ShowHarmonicLabels(twoField);
    SetSpectrumSegments(*spectrum, twoField);
    ShowValues(*spectrum, twoField);
    ShowNoData(false);
}

void TfmSpec::ShowTimeCurve(const TTestSet &Step, const TSpecAnalyze &Spectrum)
{
    const int n = Spectrum.FFTLength;
    float min = 0, max = 0;
    if (!FiniteRange(Spectrum.Input, n, min, max)) min = max = 0;
    // A span beyond the float range (samples near both ends of it) is as unusable as none.
    if (!(max - min >= kSmallestRange && std::isfinite(max - min))) {
        const float middle = min / 2 + max / 2;
        // A large value would swallow the fixed half range.
        const float half = std::max(kFlatHalfRange, std::fabs(middle) * kFlatRelativeHalfRange);
        min = middle - half;
        max = middle + half;
        if (!std::isfinite(max - min)) {
            min = -kFlatHalfRange;
            max = kFlatHalfRange;
        }
    }
    TGraph2D &plot = *grTime;
    ShowCurve(plot, n, Spectrum.Input);
    SetValueRange(plot, min, max);
    const float stepY = NiceStepSize(kTimeDivisions, max - min);
    plot.SetGridSizeY(stepY);
    const float interval = Spectrum.GetSampleInterval();
    const float stepT = NiceStepSize(kTimeAxisDivisions, Spectrum.GetTimeSpan());
    plot.SetGridSizeX(stepT / interval);
    plot.SetCaption(kTopLeft, FormatVolts(2, stepY) + QStringLiteral("/div"), kCaptionColor, kCaptionSize);
    plot.SetCaption(kBottomRight, FloatToSIText(1, stepT) + QStringLiteral("s/Div"), kCaptionColor, kCaptionSize);

    // One tick per stimulus period, from the first stimulus after the pretrigger on.
    plot.SetTagPlot(kTickTag, 0);
    plot.SetTagValue(kTickTag, min / 2 + max / 2);
    plot.SetTagColor(kTickTag, clWhite);
    plot.SetTagIndex(kTickTag, int(Round(double(Step.PreTrigger() + Spectrum.Period) / interval)));
    plot.SetTagStep(kTickTag, float(1.0 / (double(interval) * Step.StimRate())));
    plot.SetTagKind(kTickTag, kTickRowKind);
}

void TfmSpec::ShowSpectrumCurve(const TTestSet &Step, const TSpecAnalyze &Spectrum)
{
    const TEvalGrp *group = m_record->GetCurrentGroup();
    float max = group && group->SpecPrintVMax > 0 ? group->SpecPrintVMax : Spectrum.MaxMagnitude * kSpectrumHeadroom;
    // A spectrum of non-finite samples has no maximum to scale to.
    if (!(max >= kSmallestRange && std::isfinite(max))) max = kFlatHalfRange;
    const int lines = ShownLineCount(Spectrum, !paHarmonics->isHidden());
    TGraph2D &plot = *grSpec;
    ShowCurve(plot, lines, Spectrum.Magnitude.data());
    SetValueRange(plot, 0, max);
    const float stepY = NiceStepSize(kSpectrumDivisions, max);
    plot.SetGridSizeY(stepY);
    plot.SetGridSizeX(float(Spectrum.Periods)); // one stimulus frequency per division
    plot.SetCaption(kTopLeft, FormatVolts(3, stepY) + QStringLiteral("/div"), kCaptionColor, kCaptionSize);
    plot.SetCaption(kTopRight, FloatToSIText(4, Step.StimRate()) + QStringLiteral("Hz/Div"), kCaptionColor,
                    kCaptionSize);
    const QString start =
        Spectrum.StartFrequency == 0 ? QStringLiteral("0") : FloatToSIText(3, Spectrum.StartFrequency);
    const double last = double(Spectrum.StartFrequency) + Spectrum.GetBinFrequency(lines);
    plot.SetCaption(kTopCentre, start + QLatin1Char('-') + FloatToSIText(3, last) + QStringLiteral(" Hz"),
                    kCaptionColor, kCaptionSize);
}

bool TfmSpec::IsTwoFieldStimulus() const
{
    const TTestSet *first = m_record ? m_record->GetGroupStep(1) : nullptr;
    return first && first->StimCode() == kTwoFieldStimCode;
}

void TfmSpec::ShowHarmonicLabels(bool TwoField)
{
    for (QLabel *label : {lbH1, lbP1, lbMaxCap, lbMax, lbSNR, lbFreq})
        label->setVisible(!TwoField);
    if (TwoField) {
        lbH2->setText(TranslateText(QStringLiteral("Center")));
        SetLabelColor(lbH2, kH1Color);
        lbH3->setText(TranslateText(QStringLiteral("Peripheral")));
        SetLabelColor(lbH3, kHarmonicColor);
    } else {
        lbH2->setText(TranslateText(QStringLiteral("2nd Harmonic:")));
        SetLabelColor(lbH2, kHarmonicColor);
        lbH3->setText(TranslateText(QStringLiteral("3rd Harmonic:")));
        SetLabelColor(lbH3, kHarmonicColor);
    }
}

// A segment start is the first line of its colour, so only a harmonic's own line is coloured.
void TfmSpec::SetSpectrumSegments(const TSpecAnalyze &Spectrum, bool TwoField)
{
    TGraph2D &plot = *grSpec;
    for (int k = 1; k <= Graph2DSegmentCount; ++k)
        plot.SetChanSegStart(1, k, 0);
    if (plot.LineType() == ltPlot) return;
    struct TSegment
    {
        int Start;
        TColor Color;
    };
    const int h1 = Spectrum.H1Line, h2 = Spectrum.H2Line, h3 = Spectrum.H3Line;
    const std::initializer_list<TSegment> normal = {{1, kCurveColor},     {h1, kH1Color},        {h1 + 1, kCurveColor},
                                                    {h2, kHarmonicColor}, {h2 + 1, kCurveColor}, {h3, kHarmonicColor},
                                                    {h3 + 1, kCurveColor}};
    const std::initializer_list<TSegment> twoField = {
        {1, kCurveColor}, {h2, kH1Color}, {h2 + 1, kCurveColor}, {h3, kHarmonicColor}, {h3 + 1, kCurveColor}};
    int k = 0;
    for (const TSegment &segment : TwoField ? twoField : normal) {
        ++k;
        plot.SetChanSegColor(1, k, segment.Color);
        plot.SetChanSegStart(1, k, segment.Start);
    }
}

void TfmSpec::ShowValues(const TSpecAnalyze &Spectrum, bool TwoField)
{
    const float snr = Spectrum.GetResponseSNR();
    lbFreq->setText(FormatFloat(QStringLiteral("###.##"), snr) + QStringLiteral(" = ") +
                    FloatToSIText(3, RatioToDecibel(1, snr)) + QStringLiteral("dB"));
    lbP1->setText(LineText(Spectrum, Spectrum.H1Magnitude, Spectrum.H1Line));
    lbP2->setText(LineText(Spectrum, Spectrum.H2Magnitude, Spectrum.H2Line));
    lbP3->setText(LineText(Spectrum, Spectrum.H3Magnitude, Spectrum.H3Line));
    const bool showMax = !TwoField && Spectrum.MaxLine != Spectrum.H1Line;
    lbMaxCap->setVisible(showMax);
    lbMax->setVisible(showMax);
    if (showMax) lbMax->setText(LineText(Spectrum, Spectrum.MaxMagnitude, Spectrum.MaxLine));
}

QString TfmSpec::LineText(const TSpecAnalyze &Spectrum, float Magnitude, int Line) const
{
    // A harmonic beyond the kept lines has no frequency or phase to tell.
    if (Line < 1) return QStringLiteral("n/a");
    const int mode = GetRadioGroupIndex(rgPhaseButtons);
    const float phase = Spectrum.GetPhase(Line, mode < 0 ? kRadians : mode);
    QString phaseText = FloatToSIText(3, phase);
    if (mode == kDegrees) phaseText += QChar(0x00B0);
    if (mode == kTime) phaseText += QLatin1Char('s');
    return FormatVolts(3, Magnitude) + QLatin1Char(' ') + TranslateText(QStringLiteral("at")) + QLatin1Char(' ') +
           FloatToSIText(4, Spectrum.GetBinFrequency(Line)) + QStringLiteral("Hz, Ph=") + phaseText;
}
