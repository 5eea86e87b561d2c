#pragma once

// The evaluation steps of a formula channel that the multifocal and the perimetry record
// share: which curves the calculator reads, and a formula evaluated over a whole curve.

#include "mfcommon/core/signals/calculator.h"

#include <vector>

namespace ScanFormula {

// Curves[i] is channel Channels[i] of Segment, each holding at least SampleCount samples or
// null, which the calculator reads as missing samples (its channel error).
inline void SetInputs(TCalculator &Calc, const std::vector<int> &Channels, const std::vector<const float *> &Curves,
                      int SampleCount, int Segment)
{
    for (size_t i = 0; i < Channels.size(); ++i)
        Calc.SetCurve(Channels[i], Curves[i]);
    Calc.SetSampleCount(SampleCount);
    Calc.SetCurrentChannel(Segment);
}

// Samples 1..Count of the parsed formula into Target[0..Count-1].
inline void EvaluateInto(TCalculator &Calc, float *Target, int Count)
{
    Calc.ExpandScp();
    for (int i = 1; i <= Count; ++i) {
        Calc.SetSampleIndex(i);
        Target[i - 1] = float(Calc.Evaluate());
    }
    Calc.RestoreTokens();
}

// The formula at sample 1 of the inputs set last: whether it evaluates without error.
inline bool EvaluatesAtFirstSample(TCalculator &Calc)
{
    Calc.ExpandScp();
    Calc.SetSampleIndex(1);
    Calc.Evaluate();
    Calc.RestoreTokens();
    return Calc.ErrorFlags() == 0;
}

} // namespace ScanFormula
