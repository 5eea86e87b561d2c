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

void SineComponent(const float *Data, int Count, double &Amplitude, double &Phase, double SampleRate, double Frequency)
{
    Amplitude = 0;
    Phase = 0;
    if (!Data || Count < 1 || !(SampleRate > 0)) return;
    const double c = Frequency / SampleRate; // cycles per sample
    if (!std::isfinite(c) || std::fabs(c) * Count > kMaxCycles) return;
    // The phase is read after the last whole cycle, where a partial period does not bias it.
    int64_t phaseAt = -1;
    if (c >= 0) {
        const int64_t whole = Trunc(Count * c + kWholeCycleSlack);
        phaseAt = whole == 0 ? 0 : Round(double(whole) / c);
    }
    const double w = 2 * std::numbers::pi * c;
    double re = 0, im = 0;
    for (int j = 0; j < Count; ++j) {
        if (j == phaseAt) Phase = Angle0To2Pi(re, im);
        re += std::cos(w * j) * Data[j];
        im += std::sin(w * j) * Data[j];
    }
    // A last whole cycle that ends beyond the data gives no phase.
    if (phaseAt == Count) Phase = Angle0To2Pi(re, im);
    Amplitude = std::hypot(2 * im / Count, 2 * re / Count);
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
