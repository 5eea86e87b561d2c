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

void TSineTable::Build(int Count, double SampleRate, double Frequency)
{
    m_built = true;
    m_count = Count;
    m_rate = SampleRate;
    m_frequency = Frequency;
    m_phaseAt = -1;
    m_cos.clear();
    m_sin.clear();
    m_empty = true;
    if (Count < 1 || !(SampleRate > 0)) return;
    const double c = Frequency / SampleRate; // cycles per sample
    if (!std::isfinite(c) || std::fabs(c) * Count > kMaxCycles) return;
    m_empty = false;
    // The phase is read after the last whole cycle, where a partial period does not bias it.
    if (c >= 0) {
        const int64_t whole = Trunc(Count * c + kWholeCycleSlack);
        m_phaseAt = whole == 0 ? 0 : Round(double(whole) / c);
    }
    const double w = 2 * std::numbers::pi * c;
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
    const int count = Table.m_count;
    const double *cosines = Table.m_cos.data();
    const double *sines = Table.m_sin.data();
    double re = 0, im = 0;
    // Summed in two runs around the phase sample, in the order of one loop.
    const int split = Table.m_phaseAt >= 0 && Table.m_phaseAt < count ? int(Table.m_phaseAt) : count;
    for (int j = 0; j < split; ++j) {
        re += cosines[j] * Data[j];
        im += sines[j] * Data[j];
    }
    if (split < count) Phase = Angle0To2Pi(re, im);
    for (int j = split; j < count; ++j) {
        re += cosines[j] * Data[j];
        im += sines[j] * Data[j];
    }
    // A last whole cycle that ends beyond the data gives no phase.
    if (Table.m_phaseAt == count) Phase = Angle0To2Pi(re, im);
    Amplitude = std::hypot(2 * im / count, 2 * re / count);
}

void SineComponent(const float *Data, int Count, double &Amplitude, double &Phase, double SampleRate, double Frequency)
{
    TSineTable table;
    table.Build(Count, SampleRate, Frequency);
    SineComponent(Data, table, Amplitude, Phase);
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
