#include "mfcommon/core/signals/curve_signals.h"

#include "common/dsp/dsp_analysis.h"
#include "common/math/numbers.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fir_filter.h"

#include <cmath>
#include <numbers>

namespace {
// Taps of the program's one filter; TFirFilter checks them.
TFirFilter &CurveFilter()
{
    static TFirFilter filter;
    return filter;
}

// Beyond this many cycles over the data the whole-cycle count leaves the integer range.
constexpr double kMaxCycles = 1e15;
// The original's allowance for a cycle count just below a whole number.
constexpr double kWholeCycleSlack = 0.0001;
} // namespace

void FirInit(const double *Taps, int TapCount)
{
    TFirFilter &filter = CurveFilter();
    if (TapCount <= 0) {
        filter.Clear();
        return;
    }
    try {
        filter.SetTaps(Taps, TapCount);
    } catch (const EDspError &e) {
        throw Exception(QStringLiteral("NSP-Error: ") + e.Message());
    }
}

void ApplyFirFilter(int Count, float *Data, bool Circular)
{
    const TFirFilter &filter = CurveFilter();
    FilterCurveInPlace(filter.Taps().data(), filter.TapCount(), Data, Count, Circular);
}

namespace {

// False when the arguments give 0 and 0; otherwise the angle step per sample and the sample
// the phase is read at (-1: none).
bool PlanSine(int Count, double SampleRate, double Frequency, double &Step, int64_t &PhaseAt)
{
    if (Count < 1 || !(SampleRate > 0)) return false;
    const double c = Frequency / SampleRate; // cycles per sample
    if (!std::isfinite(c) || std::fabs(c) * Count > kMaxCycles) return false;
    // The phase is read after the last whole cycle, where a partial period does not bias it.
    PhaseAt = -1;
    if (c >= 0) {
        const int64_t whole = Trunc(Count * c + kWholeCycleSlack);
        PhaseAt = whole == 0 ? 0 : Round(double(whole) / c);
    }
    Step = 2 * std::numbers::pi * c;
    return true;
}

// Weight(j, cos, sin) gives the weights of sample j.
template <class TWeight>
void SumSine(const float *Data, int Count, int64_t PhaseAt, TWeight &&Weight, double &Amplitude, double &Phase)
{
    double re = 0, im = 0;
    for (int j = 0; j < Count; ++j) {
        if (j == PhaseAt) Phase = Angle0To2Pi(re, im);
        double cosine = 0, sine = 0;
        Weight(j, cosine, sine);
        re += cosine * Data[j];
        im += sine * Data[j];
    }
    // A last whole cycle that ends beyond the data gives no phase.
    if (PhaseAt == Count) Phase = Angle0To2Pi(re, im);
    Amplitude = std::hypot(2 * im / Count, 2 * re / Count);
}

} // namespace

void SineComponent(const float *Data, int Count, double &Amplitude, double &Phase, double SampleRate, double Frequency)
{
    Amplitude = 0;
    Phase = 0;
    double w = 0;
    int64_t phaseAt = -1;
    if (!Data || !PlanSine(Count, SampleRate, Frequency, w, phaseAt)) return;
    SumSine(
        Data, Count, phaseAt,
        [w](int j, double &Cosine, double &Sine) {
            Cosine = std::cos(w * j);
            Sine = std::sin(w * j);
        },
        Amplitude, Phase);
}

void TSineTable::Build(int Count, double SampleRate, double Frequency)
{
    m_built = true;
    m_count = Count;
    m_rate = SampleRate;
    m_frequency = Frequency;
    m_cos.clear();
    m_sin.clear();
    double w = 0;
    m_empty = !PlanSine(Count, SampleRate, Frequency, w, m_phaseAt);
    if (m_empty) return;
    m_cos.resize(size_t(Count));
    m_sin.resize(size_t(Count));
    for (int j = 0; j < Count; ++j) {
        m_cos[size_t(j)] = std::cos(w * j);
        m_sin[size_t(j)] = std::sin(w * j);
    }
}

void SineComponent(const float *Data, const TSineTable &Table, double &Amplitude, double &Phase)
{
    Amplitude = 0;
    Phase = 0;
    if (!Data || Table.m_empty) return;
    SumSine(
        Data, Table.m_count, Table.m_phaseAt,
        [&Table](int j, double &Cosine, double &Sine) {
            Cosine = Table.m_cos[size_t(j)];
            Sine = Table.m_sin[size_t(j)];
        },
        Amplitude, Phase);
}

double SineAmplitudeAndPhase(const float *Data, int Count, double &Phase, double Cycles)
{
    Phase = 0;
    if (!Data || Count < 1) return 0;
    const double w = 2 * std::numbers::pi * Cycles / Count;
    double re = 0, im = 0;
    for (int j = 0; j < Count; ++j) {
        re += std::cos(w * j) * Data[j];
        im += std::sin(w * j) * Data[j];
    }
    Phase = Angle0To2Pi(re, im);
    return std::sqrt((2 * re / Count) * (2 * re / Count) + (2 * im / Count) * (2 * im / Count));
}

void SineFit(float *Data, int Count, double SampleRate, double Frequency)
{
    if (!Data || Count < 1 || !(SampleRate > 0)) return;
    double amplitude = 0, phase = 0;
    SineComponent(Data, Count, amplitude, phase, SampleRate, Frequency);
    const double w = Count * Frequency / SampleRate; // cycles over the data
    for (int j = 0; j < Count; ++j)
        Data[j] = float(amplitude * std::cos(2 * std::numbers::pi * w * j / Count - phase));
}
