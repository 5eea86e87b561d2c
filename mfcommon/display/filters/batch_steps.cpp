/*
 * Runs the two kinds of batch step: filters that change each curve in place, and calculations that
 * combine the curves into one output. Both choose by a numeric code and leave the arithmetic to
 * the maths, DSP and calculation libraries. Best-of goes through the shared calculation manager,
 * whose signals it replaces on each run.
 */
#include "mfcommon/display/filters/batch_steps.h"

#include "common/dsp/dsp_filters.h"
#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "common/math/smoothing.h"
#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/components.h"
#include "mfcommon/display/filters/erg_analyser.h"
#include "mfcommon/display/filters/filter_types.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace {
// Loads the curves into the manager, runs the best-of calculation by name and copies its single
// output signal to out. The signals must be set before the run, and the results are read only
// after it. A return of 0 before the copy leaves out as it was.
int BestOfResult(const float *const *curves, float *out, int count, int length, float sampleRate)
{
    TCalculationManager &manager = CalculationManager();
    try {
        new TCompFNBestOf(&manager); // owned by the manager from here on
    } catch (const EBaseException &) {
        // After the first run the component exists already.
    }
    // Checked explicitly because the floating-point division below would give infinity rather than
    // raise an error.
    if (sampleRate == 0) throw EDivByZero(QStringLiteral("Division by zero"));
    TMultipleDblVectors vectors;
    SingleCurvesToVectors(curves, count, length, vectors);
    manager.SetSignals(vectors, 1.0 / sampleRate);
    TBaseCalculation *bestOf = manager.FindCalculation(kBestOfCurveName);
    if (!bestOf) return 0;
    manager.ExecuteCalculation(kBestOfCurveName, bestOf->GetOptions());
    if (manager.Signals().Count() != 1) return 0;
    DblVectorToSingle(manager.Signals().GetSignal(0)->Data(), out, length);
    // "ResultValid" first, then one entry per curve kept.
    TNamedValueList &results = bestOf->Results();
    return results.Count() > 0 ? results.Count() - 1 : 0;
}
} // namespace

void ApplyFilter(float *const *Curves, int Count, int Length, float SampleRate, int PeriodLength, int SmoothWidth,
                 const QString &FilterName, uint8_t FilterCode)
{
    if (FilterCode == kFilterDsp) {
        const int colon = FilterName.indexOf(QLatin1Char(':'));
        // Only the first colon splits, so "A:B:C" gives "B:C"; without a colon the whole text is
        // the name.
        const QString name = colon >= 0 ? FilterName.mid(colon + 1) : FilterName;
        RunDspFilter(Curves, Count, Length, QString(), SampleRate, false, name, false);
        return;
    }
    if (FilterCode < kFilterSmooth1 || FilterCode > kFilterRemoveDC) return;
    for (int c = 0; c < Count; ++c) {
        float *curve = Curves[c];
        if (!curve) continue;
        switch (FilterCode) {
        case kFilterSmooth1:
        case kFilterSmooth2:
        case kFilterSmooth3:
            // The code itself sets the number of passes: kFilterSmooth2 runs the loop twice, each
            // pass smoothing the previous result.
            for (int pass = kFilterSmooth1; pass <= FilterCode; ++pass)
                SmoothInPlace(curve, Length, SmoothWidth);
            break;
        case kFilterDewow: RemoveTrend(curve, Length, PeriodLength); break;
        case kFilterRemoveDC: RemoveMean(curve, Length); break;
        }
    }
}

int ComputeBatchResult(const float *const *Curves, float *Out, int Count, int Length, int /*SmoothWidth*/,
                       int PeriodLength, float SampleRate, uint8_t ResultCode)
{
    switch (ResultCode) {
    case kResultAverage: return AverageCurves(Curves, Out, Count, Length);
    case kResultMedian: return MedianCurves(Curves, Out, Count, Length);
    case kResultBestOf: return BestOfResult(Curves, Out, Count, Length, SampleRate);
    case kResultVexlora:
        if (Count < 3) return AverageCurves(Curves, Out, Count, Length);
        // The analysis writes whole blocks only, so the zeros remain in the tail after the last
        // one. The max keeps a negative length from putting the end before the start.
        std::fill(Out, Out + std::max(Length, 0), 0.0f);
        // A negative status becomes 0, and any positive count is reported as all Count curves.
        return RunExternalErgAnalysis(Curves, Out, Count, PeriodLength, Length) > 0 ? Count : 0;
    default: std::fill(Out, Out + std::max(Length, 0), 0.0f); return 0;
    }
}
