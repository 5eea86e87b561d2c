// The calculated curves of a group: means of group curves, filtered copies of a step's curve and
// formulas over the group curves, sample by sample.

#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include "common/dialogs/message_routines.h"
#include "common/dsp/dsp_filters.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/array_ops.h"
#include "common/math/numbers.h"
#include "common/translate/translate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// One input of a calculated curve: a group curve's displayed samples.
struct TInput
{
    // Borrowed from the step's display buffer, not owned. Null marks a curve that the mask leaves
    // out or that has no averaged data, and both the mean and the formula path skip it.
    const float *Samples = nullptr;
    int Count = 0;
    // Reading past the end gives 0, so inputs of different lengths can be combined without a
    // length check in the sample loops.
    float At(int I) const { return I < Count ? Samples[I] : 0.0f; }
};

// Empty or non-numeric text gives 0 with no error of its own, so a missing DSP argument reaches
// CopyFilteredCurve as step or channel 0.
int NumberOrZero(const QString &Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

// Overwrites the target channel's raw average with the source's and filters it in place, after
// taking over the source's plot time and sample count. It writes only RawAverage; the caller
// copies that to Curve. The first check returns false before anything is changed.
bool TPortData::CopyFilteredCurve(TTestSet *Step, int Channel, const QString &Filter, int SourceChannel, int SourceStep)
{
    const TTestSet *source = GetStep(SourceStep);
    if (!Step || !source || !source->IsChannelActive(SourceChannel) || !Step->IsChannelActive(Channel)) return false;
    Step->SetPlotTime(source->PlotTime());
    // Has to come before the channel pointers are fetched and the samples copied, because a new
    // sample count replaces the buffers.
    if (Step->SampleCount() != source->SampleCount()) Step->SetSampleCount(source->SampleCount());
    TStepChannel *target = Step->Channel(Channel);
    const TStepChannel *from = source->Channel(SourceChannel);
    if (target->RawAverage.empty()) return false;
    // Clearing first leaves zeros behind the copied part when the source buffer is shorter than
    // the target; the copy below takes the smaller of the two sizes.
    std::fill(target->RawAverage.begin(), target->RawAverage.end(), 0.0f);
    std::copy_n(from->RawAverage.begin(), std::min(from->RawAverage.size(), target->RawAverage.size()),
                target->RawAverage.begin());
    // Channel numbers start at 1 but AmplChannel is indexed from 0, so channel 1 takes the name at
    // index 0.
    RunDspFilterOnCurve(target->RawAverage.data(), Step->SampleCount(), Step->AmplChannel[size_t(Channel - 1)].Name,
                        Step->GetSampleRate(), Filter, false);
    target->SweepCount = 1;
    return true;
}

// Recomputes each active channel of the current group's calculated step. The channel's mask first
// selects the input curves, then its formula text picks one of three ways: empty means the mean,
// "DSP(" a filtered copy, anything else an expression run through CalcExpress. Without a current
// group or a calculated step it does nothing.
void TPortData::ComputeCalculatedCurves()
{
    TEvalGrp *group = CurrentGroup > 0 ? GetGroup(CurrentGroup) : nullptr;
    int number = 0;
    TTestSet *calc = group ? FindCalculatedStep(CurrentGroup, number) : nullptr;
    if (!calc) return;
    // Keeps s within the fixed-size input arrays, whatever number of curves the group reports.
    const int curves = std::min(GetGroupCurveCount(), int(TEvalGrp::MaxCurves));
    int nonFinite = 0;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        if (!calc->IsChannelActive(c)) continue;
        const TCalcPlotData &plot = group->CalcPlots[size_t(c - 1)];
        std::array<TInput, TEvalGrp::MaxCurves> inputs{};
        for (int s = 1; s <= curves; ++s) {
            int channel = 0;
            TTestSet *step = nullptr;
            // Bit s - 1 of the mask admits group curve s: a mask of 5 (binary 101) admits curves 1
            // and 3.
            if (!((uint32_t(plot.ChanMask) >> (s - 1)) & 1u) || !GetCurve(s, channel, step)) continue;
            if (step->GetAverageCount(channel) <= 0 || !step->Curve(channel)) continue;
            inputs[size_t(s - 1)] = {step->Curve(channel), step->SampleCount()};
            // Each admitted input overwrites these two, so the calculated step ends up with the
            // stimulus code and rate of the last one.
            calc->SetStimCode(step->StimCode());
            calc->SetStimRate(step->StimRate());
        }
        TStepChannel *own = calc->Channel(c);
        if (own->RawAverage.empty()) continue;
        // Starting from zeros lets the mean add up in place, and leaves a flat curve when a
        // formula does not compile.
        std::fill(own->RawAverage.begin(), own->RawAverage.end(), 0.0f);
        own->SweepCount = 1;

        const QString formula = plot.Formula.trimmed();
        QString error;
        bool failed = false;
        if (formula.isEmpty()) {
            // The group's last curve is normally this step's own and never takes part.
            int used = 0;
            for (int s = 1; s < curves; ++s) {
                // A null input is left out of the divisor as well. A short input still counts in
                // full, so beyond its end it pulls the mean towards 0.
                const TInput &input = inputs[size_t(s - 1)];
                if (!input.Samples) continue;
                for (size_t i = 0; i < own->RawAverage.size(); ++i)
                    own->RawAverage[i] += input.At(int(i));
                ++used;
            }
            if (used > 0) ScaleArray(own->RawAverage.data(), int(own->RawAverage.size()), 1.0f / float(used));
        } else if (formula.startsWith(QLatin1String("DSP("), Qt::CaseInsensitive)) {
            // "DSP(2, 1, X)" becomes "2, 1, X" and then step 2, channel 1, filter "X". With no
            // closing parenthesis indexOf gives -1, and left(-1) keeps the whole rest. value()
            // returns an empty string for an argument that is not there.
            QString inner = formula.mid(4);
            inner = inner.left(inner.indexOf(QLatin1Char(')')));
            const QStringList parts = inner.split(QLatin1Char(','));
            const int step = NumberOrZero(parts.value(0));
            const int channel = NumberOrZero(parts.value(1));
            failed = !CopyFilteredCurve(calc, c, parts.value(2).trimmed(), channel, step);
            if (failed) error = QStringLiteral("Syntax: \"DSP(step, chan, FILTER)\"");
            own = calc->Channel(c); // a new sample count gives new buffers
        } else if (!CalcExpress) {
            failed = true;
            error = QStringLiteral("Internal: CEX not assigned");
        } else {
            // The names must be in place before Compile, which turns each identifier into its
            // index in this list.
            CalcExpress->Variables.clear();
            std::array<const TInput *, TEvalGrp::MaxCurves> order{};
            int used = 0;
            for (int s = 1; s <= curves; ++s) {
                if (!inputs[size_t(s - 1)].Samples) continue;
                // Names keep the group's curve numbers while the values are packed. With curves 1
                // and 3 admitted the list is "c1", "c3", and order[1] points to curve 3, so both
                // lists must be filled in the same step.
                CalcExpress->Variables << QStringLiteral("c%1").arg(s);
                order[size_t(used++)] = &inputs[size_t(s - 1)];
            }
            // Unbalanced parentheses fail without a message of the evaluator, but fail all the same.
            failed = CalcExpress->Compile(formula) != 0;
            error = CalcExpress->ErrorText();
            if (!failed) {
                std::array<double, TEvalGrp::MaxCurves> values{};
                // A view onto values, so refilling the array for each sample is enough and the
                // span is built only once.
                const std::span<const double> inputValues(values.data(), size_t(used));
                for (size_t i = 0; i < own->RawAverage.size(); ++i) {
                    for (int k = 0; k < used; ++k)
                        values[size_t(k)] = order[size_t(k)]->At(int(i));
                    double result = CalcExpress->Evaluate(inputValues);
                    // Evaluate returns infinity or NaN for faults such as a division by zero. Such
                    // samples become 0 and are only counted, so the log gets one line for the
                    // whole run.
                    if (!std::isfinite(result)) {
                        result = 0;
                        ++nonFinite;
                    }
                    own->RawAverage[i] = ClipToSingle(result);
                }
            }
        }
        if (failed)
            ShowMessageText(TranslateText(QStringLiteral("Expression error for calcul. curve")) + QLatin1Char(' ') +
                            QString::number(c) + QStringLiteral(", ") + TranslateText(QStringLiteral("Formula")) +
                            QStringLiteral(": ") + plot.Formula + QStringLiteral(": ") + error);
        // Also runs after a failure, so the displayed curve never keeps samples from an earlier
        // formula.
        own->Curve = own->RawAverage;
    }
    calc->ValuesOutOfDate = true;
    if (nonFinite > 0)
        WriteDebugLine(kLogWorkflow, QStringLiteral("Calculated curves of group %1: %2 samples without a finite value "
                                                    "set to 0")
                                         .arg(CurrentGroup)
                                         .arg(nonFinite));
}
