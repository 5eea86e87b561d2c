/*
 * Turns an acuity evaluation into the curves, axis ranges, title and result lines of its diagram,
 * and moves the fitted line by hand. ComputeAcuityDiagram only reads the TAcuity, taking the line
 * from ManualLimit and ManualIntercept. StepAcuityFit changes those two fields, so the diagram has
 * to be computed again after a step to show it. In Freiburg mode the horizontal axis is the
 * logarithm of the spatial frequency, otherwise the frequency itself.
 */
#include "fullfield/recording/core/acuity_diagram.h"

#include "common/convert/snellen.h"
#include "common/translate/translate.h"
#include "fullfield/model/acuity/acuity.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMicro = 1e6;
constexpr double kAxisMargin = 1.1;
constexpr double kLogStep = 0.25;
constexpr double kLinearStep = 5;
// A logMAR at or below this is the "no acuity" value of a limit at or below 1 cpd.
constexpr float kLogMARValid = -900;
constexpr int kFitSteps = 20;
constexpr float kInterceptShare = 0.05f;

QString ResultLine(const QString &Label, const QString &Value)
{
    // Labels are padded to 50 characters so that the values line up in a fixed-width font.
    return Format(QStringLiteral("%-50s %s"), {TranslateText(Label) + QLatin1Char(':'), Value});
}
} // namespace

TAcuityDiagram ComputeAcuityDiagram(const TAcuity &Acuity)
{
    TAcuityDiagram d;
    d.Freiburg = Acuity.IsFreiburgMode();
    const int n = Acuity.ElementCount();
    const auto x = [&](int I) { return double(d.Freiburg ? Acuity.LogSF[size_t(I)] : Acuity.SF[size_t(I)]); };
    double largest = 0, smallest = 0, amplitudeMax = 0;
    for (int i = 0; i < n; ++i) {
        const double amplitude = Acuity.Amplitude[size_t(i)] * kMicro;
        const double noise = Acuity.Noise[size_t(i)] * kMicro;
        d.Phase.push_back({x(i), double(Acuity.Phase[size_t(i)])});
        d.Amplitude.push_back({x(i), amplitude});
        d.Noise.push_back({x(i), noise});
        // The first element replaces the initial 0, because in Freiburg mode all logarithms may be
        // negative. The smallest keeps its 0, so the axis reaches at least to the origin on the
        // left.
        largest = i == 0 ? x(i) : std::max(largest, x(i));
        smallest = std::min(smallest, x(i));
        amplitudeMax = std::max({amplitudeMax, amplitude, noise});
    }
    d.XMin = smallest;
    d.XMax = kAxisMargin * largest;
    // Data only at or left of the origin still gets an axis to the right of it.
    if (!(d.XMax > d.XMin)) d.XMax = d.XMin + 1;
    d.XStep = d.Freiburg ? kLogStep : kLinearStep;
    d.BottomTitle = TranslateText(d.Freiburg ? QStringLiteral("Spatial Frequency  [log(cpd)]")
                                             : QStringLiteral("Spatial Frequency  [cpd]"));

    d.Limit = Acuity.ManualLimit;
    if (d.Limit > 0) {
        const double origin = Acuity.ManualIntercept * kMicro;
        // The line falls from the intercept at x = 0 to zero amplitude at the limit. The limit is
        // kept in cpd, so in Freiburg mode 10 cpd ends the line at x = 1. The check for a positive
        // limit also protects the logarithm.
        d.Regression = {{0, origin}, {d.Freiburg ? std::log10(double(d.Limit)) : double(d.Limit), 0}};
        amplitudeMax = std::max(amplitudeMax, origin);
    }
    const int first = Acuity.FitStart;
    const int last = Acuity.FitStart + Acuity.FitCount - 1;
    // FitStart counts from 1: a start of 2 with 3 elements marks the range from x(1) to x(3). A
    // range that does not fit the elements is left out.
    if (Acuity.FitCount > 0 && first >= 1 && last <= n) d.Range = {{x(first - 1), 0}, {x(last - 1), 0}};
    // Without any positive amplitude the axis still gets a height of 1.
    d.AmplitudeMax = amplitudeMax > 0 ? kAxisMargin * amplitudeMax : 1;

    d.DecimalAcuity = Acuity.SpatialFrequencyToDecimalAcuity(d.Limit);
    d.LogMAR = Acuity.SpatialFrequencyToLogMAR(d.Limit);
    d.Title = Format(QStringLiteral("%s: %s"), {TranslateText(QStringLiteral("Visual Acuity (decimal)")),
                                                FormatFloat(QStringLiteral("0.00"), d.DecimalAcuity)});
    d.ResultLines << TranslateText(QStringLiteral("Results")) + QLatin1Char(':') << QString();
    d.ResultLines << ResultLine(QStringLiteral("Upper spatial frequency limit (SFo)"),
                                FormatFloat(QStringLiteral("0.00#"), d.Limit));
    d.ResultLines << ResultLine(QStringLiteral("Visual Acuity (decimal)"),
                                FormatFloat(QStringLiteral("0.00#"), d.DecimalAcuity));
    if (d.LogMAR >= kLogMARValid)
        d.ResultLines << ResultLine(QStringLiteral("Visual Acuity (logMAR)"),
                                    FormatFloat(QStringLiteral("0.00"), d.LogMAR));
    else
        d.ResultLines << ResultLine(QStringLiteral("Visual acuity (logMAR)"), QStringLiteral("n/a"));
    d.ResultLines << ResultLine(QStringLiteral("Snellen (6m)"), AcuityToSnellen(d.DecimalAcuity));
    return d;
}

void StepAcuityFit(TAcuity &Acuity, int Tag, float Step)
{
    if (Tag == kAcuityXMinus || Tag == kAcuityXPlus) {
        // A coarse step is a twentieth of the axis: of the highest spatial frequency, or of its
        // logarithm in Freiburg mode.
        float step = Step;
        // The exact float comparison works when the caller passes the constant itself. With a
        // MaxSF of 30 the coarse step is 1.5.
        if (Step == kAcuityCoarseStep)
            step = (Acuity.IsFreiburgMode() ? Acuity.GetLogMaxSpatialFrequency() : Acuity.MaxSF) / kFitSteps;
        // The tag is also the direction: minus gives -1, and plus, two above it, gives +1.
        Acuity.ManualLimit += float(Tag - (kAcuityXMinus + 1)) * step;
    } else if (Tag == kAcuityYMinus || Tag == kAcuityYPlus) {
        const int first = Acuity.FitStart;
        const float amplitude =
            first >= 1 && first <= int(Acuity.Amplitude.size()) ? Acuity.Amplitude[size_t(first - 1)] : 0.0f;
        // The intercept moves by 5 % of the amplitude at the first fitted element, times Step. If
        // FitStart lies outside the amplitudes, that amplitude counts as 0 and the intercept stays
        // put.
        Acuity.ManualIntercept += float(Tag - (kAcuityYMinus + 1)) * Step * kInterceptShare * amplitude;
    } else {
        // An unknown tag must return before Manual is set, or the fit would be marked as manual
        // without having moved.
        return;
    }
    Acuity.Manual = true;
    // Neither end of the line goes below zero. At a limit of 0 ComputeAcuityDiagram draws no line.
    Acuity.ManualLimit = std::max(Acuity.ManualLimit, 0.0f);
    Acuity.ManualIntercept = std::max(Acuity.ManualIntercept, 0.0f);
}
