// The values of a step: differences, times and slopes between points, baseline amplitudes,
// spectral quantities, means and sums over values, and formulas.

#include "fullfield/model/step/test_set.h"

#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"

#include <cmath>

namespace {
// Computes a step's values for each channel and caches them in Values. GetValue refreshes the
// cache when ValuesOutOfDate is set; RecalcValues then runs ComputeValue twice over the active
// channels. The first pass fills in what depends on points and spectra, the second adds formulas
// and values that refer to other values. Code that changes an input must set ValuesOutOfDate, or
// GetValue keeps returning the old result.
enum TValueOp {
    kDifference = 0,
    kReverseDifference = 1,
    kAbsDifference = 2,
    kTimeDifference = 3,
    kSlope = 4,
    kFirstSpectral = 5,
    kFirstPhase = 11,
    kLastSpectral = 13,
    kBaselineAmplitude = 14,
    kAboveBaseline = 15,
    kBelowBaseline = 16,
    kMean = 17,
    kSum = 18,
    kFormula = 19,
};

enum TPhaseMode { kRadians = 0, kDegrees = 1, kTime = 2 };

// A leading V marks a value and anything else is taken as a point; "V12" means value 12.
bool IsValueReference(const QString &Ref)
{
    return Ref.startsWith(QLatin1Char('V'));
}

// The number in characters 2..3 of a reference; 0 when there is none.
int ReferenceNumber(const QString &Ref)
{
    bool ok = false;
    const int n = Ref.mid(1, 2).trimmed().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

// The acuity mode overrides the group's choice; without a group the phase is given as a time.
int TTestSet::PhaseMode() const
{
    if (m_owner && m_owner->Acuity) return kDegrees;
    const TEvalGrp *group = m_owner ? m_owner->GetGroup(m_groupNo) : nullptr;
    return group ? int(group->PhaseMode) : int(kTime); // a new group's mode
}

float TTestSet::GetValue(int C, int V)
{
    if (C < 1 || C > MaxChannels || V < 1 || V > m_numValues) return 0;
    if (ValuesOutOfDate) RecalcValues();
    return Values[size_t(C - 1)][size_t(V - 1)];
}

void TTestSet::RecalcValues()
{
    for (int c = 1; c <= MaxChannels; ++c)
        for (int v = 1; v <= m_numValues; ++v)
            Values[size_t(c - 1)][size_t(v - 1)] = IsChannelActive(c) ? ComputeValue(c, v, true) : 0.0f;
    // Cleared before the second pass, so a GetValue call made while a formula is evaluated reads
    // the cache instead of starting another recalculation.
    ValuesOutOfDate = false;
    // Ascending: a value reads the new results of the values before it.
    for (int c = 1; c <= MaxChannels; ++c) {
        if (!IsChannelActive(c)) continue;
        for (int v = 1; v <= m_numValues; ++v)
            Values[size_t(c - 1)][size_t(v - 1)] = ComputeValue(c, v, false);
    }
}

float TTestSet::ComputeValue(int C, int V, bool FirstPass)
{
    if (C < 1 || C > MaxChannels || V < 1 || V > MaxValues) return 0;
    TTestValue &value = Value[size_t(V - 1)];
    if (!HasAverages() || !value.Active) return 0;
    const bool valueRef1 = IsValueReference(value.P1Ref);
    const bool valueRef2 = IsValueReference(value.P2Ref);
    if (FirstPass && (valueRef1 || valueRef2)) return 0;
    const int op = value.VOp;
    if (op == kFormula) return FirstPass || !m_owner ? 0.0f : m_owner->EvaluateFormula(this, C, value.Formula);

    const bool spectral = op >= kFirstSpectral && op <= kLastSpectral;
    // Spectral operations need no points, so 1 stands in to pass the check for missing references.
    const int n1 = spectral ? 1 : ReferenceNumber(value.P1Ref);
    const int n2 = spectral ? 1 : ReferenceNumber(value.P2Ref);
    if (n1 <= 0 || n2 <= 0) return 0;

    // A reference's amplitude, and its marker (0 for a value).
    const auto resolve = [&](bool IsValue, int N, double &Amplitude, int &Marker) {
        Amplitude = 0;
        Marker = 0;
        if (IsValue) {
            // The lower bound needs no test here, since numbers below 1 were rejected above.
            if (N > m_numValues || !Value[size_t(N - 1)].Active) return false;
            Amplitude = Values[size_t(C - 1)][size_t(N - 1)];
            return true;
        }
        if (spectral) return true;
        if (N > m_numPoints || !Point[size_t(N - 1)].Active) return false;
        Marker = Markers[size_t(C - 1)][size_t(N - 1)];
        Amplitude = GetPointAmplitude(C, N);
        return true;
    };
    double a1 = 0, a2 = 0;
    int m1 = 0, m2 = 0;
    if (!resolve(valueRef1, n1, a1, m1) || !resolve(valueRef2, n2, a2, m2)) return 0;
    const double d = a2 - a1;
    // Signed, from the first marker to the second: markers 101 and 121 at 0.001 s give 0.02 s. Two
    // value references have no markers, so the time is 0 and the slope below is 0 too.
    const double t = m1 == m2 ? 0.0 : double(GetSampleInterval()) * (m2 - m1);

    const int phaseMode = op >= kFirstPhase && op <= kLastSpectral ? PhaseMode() : kRadians;
    // Phase units depend on the group's mode, so the value's Unit is rewritten at each
    // computation.
    if (op >= kFirstPhase && op <= kLastSpectral) {
        switch (phaseMode) {
        case kRadians: value.Unit.clear(); break;
        case kDegrees: value.Unit = QStringLiteral("°"); break;
        case kTime: value.Unit = QStringLiteral("s"); break;
        default: break;
        }
    }
    if (spectral) return GetSpectrumValue(C, op, phaseMode);

    switch (op) {
    case kDifference: return float(d);
    case kReverseDifference: return float(-d);
    case kAbsDifference: return float(std::fabs(d));
    case kTimeDifference: return float(t);
    case kSlope: return t == 0 ? 0.0f : float(d / t);
    case kBaselineAmplitude:
    case kAboveBaseline:
    case kBelowBaseline: {
        if (valueRef1 || valueRef2) return 0;
        int sample = 1;
        const double base = GetOnsetBaseline(C, sample);
        // Otherwise the first point is measured from the baseline: 5 against 2 gives 3 above or -3
        // below.
        if (op == kBaselineAmplitude || m1 == 0) return float(base);
        return float(op == kAboveBaseline ? a1 - base : base - a1);
    }
    case kMean:
    case kSum: {
        double sum = 0;
        int count = 0;
        // The two references mark the ends of a range of values, both included.
        for (int i = n1; i <= n2 && i <= m_numValues; ++i) {
            const TTestValue &other = Value[size_t(i - 1)];
            // Skipping means and sums ends the recursion; a range containing this value itself
            // would otherwise never finish.
            if (!other.Active || other.VOp == kMean || other.VOp == kSum) continue;
            sum += ComputeValue(C, i, true);
            ++count;
        }
        // With no members the sum stays 0 and is not divided.
        if (op == kMean && count > 1) sum /= count;
        return float(sum);
    }
    default: return 0;
    }
}
