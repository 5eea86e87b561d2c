/*
 * Scores how well a curve matches three weighted latency windows while they slide along it. The
 * constructor of the template copies the curve into a working buffer, removes its baseline and
 * derives the windows and the shift range in samples; Score then reads only that buffer. One entry
 * point keeps the strongest score, the other writes the scores back over the curve. Both ask
 * HasShifts first, since unusable input leaves the template without windows.
 */
#include "mfcommon/core/signals/vep_template.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr int kWorkSamples = kVepWorkSamples;
// Above this rate even the shortest window set needs more than kWorkSamples samples, and the
// sample numbers of the latencies would leave the integer range for absurd rates.
constexpr double kMaxSampleRate = 1e6;

bool UsableRate(double sampleRate)
{
    return sampleRate > 0 && sampleRate <= kMaxSampleRate;
}

struct TWindow
{
    int64_t First = 0, Last = 0; // 1-based samples
    double Weight = 0;
};

// The baselined working curve with its windows and the range of shifts, in samples.
class TVepTemplate
{
public:
    TVepTemplate(const float *data, int count, double sampleRate, std::span<double> work)
    {
        // Returning here keeps the defaults, a norm of 0 and an empty shift range, so HasShifts is
        // false.
        if (!data || count < 1 || !UsableRate(sampleRate) || work.size() < size_t(kWorkSamples)) return;
        const double t = 1000 / sampleRate; // ms per sample
        const int n = std::min(count, kWorkSamples);
        m_work = work.first(kWorkSamples);
        // A reused buffer may hold the previous curve, so the part behind a short one is zeroed.
        std::fill(m_work.begin(), m_work.end(), 0.0);
        std::copy(data, data + n, m_work.begin());

        const int64_t a = Round(42 / t);
        const int64_t b = std::min<int64_t>(n, Round(188 / t));
        if (b > a) {
            double sum = 0;
            for (int64_t k = a + 1; k <= b; ++k)
                sum += At(k);
            const double mean = sum / double(b - a);
            for (int k = 0; k < n; ++k)
                m_work[size_t(k)] -= mean;
        }

        // At 1000 Hz the windows are samples 63-78, 93-108 and 133-148, 16 each, so the norm
        // becomes 48.
        m_windows = {TWindow{Round(62 / t) + 1, Round(78 / t), -0.25}, TWindow{Round(92 / t) + 1, Round(108 / t), 1.0},
                     TWindow{Round(132 / t) + 1, Round(148 / t), -0.75}};
        for (const TWindow &w : m_windows)
            m_norm += std::max<int64_t>(0, w.Last - w.First + 1);

        m_firstShift = Round(-20 / t) + 1;
        m_lastShift = Round(40 / t);
        const int64_t end = Round(148 / t);
        // At 1000 Hz, 160 samples limit the last shift to 12; with 128 it is -20, below the first
        // shift of -19, and none is left.
        if (n < end + m_lastShift) m_lastShift = n - end;
        m_latency = Round(100 / t);
    }

    // A norm of 0, when rounding leaves the windows empty at low rates, would make Score divide by
    // zero.
    bool HasShifts() const { return m_norm > 0 && m_firstShift <= m_lastShift; }
    int64_t FirstShift() const { return m_firstShift; }
    int64_t LastShift() const { return m_lastShift; }
    int64_t Latency() const { return m_latency; }

    double Score(int64_t shift) const
    {
        double v = 0;
        for (const TWindow &w : m_windows) {
            double sum = 0;
            for (int64_t k = w.First; k <= w.Last; ++k)
                sum += At(k + shift);
            v += w.Weight * sum;
        }
        return v / double(m_norm);
    }

private:
    // 1-based; the shift range keeps every window inside the data.
    double At(int64_t k) const { return k >= 1 && k <= int64_t(m_work.size()) ? m_work[size_t(k - 1)] : 0.0; }

    // Not owned: the caller's buffer must outlive the template.
    std::span<double> m_work;
    std::array<TWindow, 3> m_windows{};
    int64_t m_norm = 0;
    int64_t m_firstShift = 1, m_lastShift = 0, m_latency = 0;
};
} // namespace

double VepTemplateScore(const float *Data, int Count, double SampleRate)
{
    std::vector<double> work(kWorkSamples);
    return VepTemplateScore(Data, Count, SampleRate, work);
}

double VepTemplateScore(const float *Data, int Count, double SampleRate, std::span<double> Work)
{
    const TVepTemplate tpl(Data, Count, SampleRate, Work);
    if (!tpl.HasShifts()) return 0;
    double best = 0;
    for (int64_t s = tpl.FirstShift(); s <= tpl.LastShift(); ++s) {
        const double v = tpl.Score(s);
        if (std::fabs(v) >= std::fabs(best)) best = v;
    }
    return best;
}

void VepTemplateCurve(float *Data, int Count, double SampleRate)
{
    if (!Data || Count < 1 || !UsableRate(SampleRate)) return;
    std::vector<double> work(kWorkSamples);
    const TVepTemplate tpl(Data, Count, SampleRate, work);
    // The template works on its own copy, so the data can be cleared before scoring.
    std::fill(Data, Data + Count, 0.0f);
    if (!tpl.HasShifts()) return;
    for (int64_t s = tpl.FirstShift(); s <= tpl.LastShift(); ++s) {
        const int64_t at = tpl.Latency() + s; // 1-based
        if (at >= 1 && at <= Count) Data[at - 1] = float(tpl.Score(s));
    }
}
