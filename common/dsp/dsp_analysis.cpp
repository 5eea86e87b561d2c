/*
 * Does the arithmetic for spectrum and filter displays. ExecDFT steps through the frequencies,
 * calls SingleFreqDFT for each and then picks peaks from the collected points. The filter
 * functions pad the data at both ends, convolve the whole block and cut out the part that lies
 * past the start-up and the delay. No state is kept between calls, so the functions depend only on
 * their arguments.
 */
#include "common/dsp/dsp_analysis.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/dsp/fir_filter.h"

#include <algorithm>
#include <cmath>

double PhaseAngle(double s, double c)
{
    if (s == 0) return c > 0 ? M_PI / 2 : c < 0 ? -M_PI / 2 : 0.0;
    // sin(wi + p) expands to cos(p) sin(wi) + sin(p) cos(wi), so the cosine sum is the y argument
    // and the sine sum the x argument.
    return std::atan2(c, s);
}

double WrapPhase(double x)
{
    double y = 90 - x;
    // For x = -100, y starts at 190 and becomes -170. Exactly 180 and -180 both stay as they are.
    while (y > 180)
        y -= 360;
    while (y < -180)
        y += 360;
    return y;
}

TSingleFreq SingleFreqDFT(const double *values, int n, double cycles)
{
    TSingleFreq r;
    if (n < 1) return r;
    const double w = 2 * M_PI * cycles / n;
    // The phase is read after the last whole cycle, where a partial period does not bias it.
    const int phaseAt = cycles > 0 ? int(Round(double(Trunc(cycles)) * n / cycles)) : -1;
    double s = 0, c = 0, phaseS = 0, phaseC = 0;
    for (int i = 0; i < n; ++i) {
        // Copied before sample i is added, so the sums cover samples 0 to phaseAt - 1. For n = 100
        // and 2.5 cycles phaseAt is 80, two whole cycles of 40 samples.
        if (i == phaseAt) {
            phaseS = s;
            phaseC = c;
        }
        s += std::sin(w * i) * values[i];
        c += std::cos(w * i) * values[i];
    }
    // With whole cycles phaseAt equals n, which the loop never reaches, so the full sums are taken
    // here.
    if (phaseAt >= n) {
        phaseS = s;
        phaseC = c;
    }
    // Over whole cycles a sine of amplitude A sums to A n / 2; the factor 2 / n undoes that.
    r.Amplitude = std::hypot(2 * s / n, 2 * c / n);
    r.Phase = cycles > 0 ? PhaseAngle(phaseS, phaseC) : 0.0;
    return r;
}

TDftResult ExecDFT(const double *values, int n, double sampleRate, double from, double to, int steps, int maxPeaks)
{
    TDftResult result;
    if (n < 1 || !(sampleRate > 0) || steps < 1) return result;
    const double step = (to - from) / steps;
    for (int i = 0; i <= steps; ++i) {
        const double f = from + i * step;
        // Converts Hz to cycles within the data: 10 Hz over 500 samples at 1000 per second is 5
        // cycles.
        const TSingleFreq sf = SingleFreqDFT(values, n, f * n / sampleRate);
        result.Points.push_back({f, sf.Amplitude, sf.Phase * 180 / M_PI});
    }
    const auto &p = result.Points;
    // The first and last points have only one neighbour and are never peaks. A flat top counts
    // once, at its last point: 1, 3, 3, 2 gives the second 3.
    for (size_t i = 1; i + 1 < p.size(); ++i)
        if (p[i].Amplitude > p[i + 1].Amplitude && p[i].Amplitude >= p[i - 1].Amplitude) result.Peaks.push_back(p[i]);
    std::stable_sort(result.Peaks.begin(), result.Peaks.end(),
                     [](const TSpectrumPeak &a, const TSpectrumPeak &b) { return a.Amplitude > b.Amplitude; });
    if (int(result.Peaks.size()) > std::max(0, maxPeaks)) result.Peaks.resize(size_t(std::max(0, maxPeaks)));
    return result;
}

int RepeatFactor(const QString &text)
{
    int m = 0;
    // The last character is dropped unseen, so "10" without a suffix reads as 1.
    if (text.size() < 2 || !TryStrToInt(text.left(text.size() - 1), m) || m < 1) return 1;
    return m;
}

int ZoomMaximum(int available)
{
    int z = 6;
    int d = 4096;
    // For 1000 samples d falls to 512 and z to 3, giving 4. From 2048 samples on the result is 6,
    // and below 128 it is 1.
    while (available < d && z > 0) {
        --z;
        d /= 2;
    }
    return std::min(z + 1, 6);
}

int DataWindowLength(int zoomMax, int zoomPosition, int available)
{
    // The clamp keeps the shift within an int. With zoomMax 6, position 6 gives 64 samples and
    // position 0 gives 4096.
    const int exponent = std::clamp(zoomMax - zoomPosition + 6, 0, 30);
    return std::min(1 << exponent, std::max(0, available));
}

std::vector<double> BuildDataWindow(const float *curve, int count, int available, int n, int movePosition,
                                    double unitFactor)
{
    std::vector<double> window;
    if (!curve || count < 1 || n < 1) return window;
    // With 1000 available and n = 256 the last start is 745, so a movePosition of 900 is pulled
    // back to it. If n exceeds the available samples, the start is 1.
    const int first = std::max(1, std::min(available - n + 1, movePosition)); // 1-based
    window.resize(size_t(n));
    for (int j = 0; j < n; ++j)
        window[size_t(j)] = unitFactor * curve[(first - 1 + j) % count];
    return window;
}

int SpectrumLength(int n)
{
    if (n < 1) return 0;
    int l = 1;
    while (l * 2 <= n && l * 2 <= 4096)
        l *= 2;
    return l;
}

std::vector<double> FilterPreviewBlock(const std::vector<double> &window, const std::vector<double> &taps)
{
    // The unfiltered window comes back without padding, which matches FilteredWindow for a
    // tapCount of 0.
    if (taps.empty() || window.empty()) return window;
    const int h = int(taps.size()) / 2;
    const std::vector<double> padded = EndPaddedBlock(window.data(), int(window.size()), h, h, false);
    std::vector<double> block(padded.size());
    FirConvolve(taps.data(), int(taps.size()), padded.data(), block.data(), int(padded.size()));
    return block;
}

std::vector<double> FilteredWindow(const std::vector<double> &block, int tapCount, int windowLength)
{
    // Integer division first: 5 taps give 4, two padding samples plus two samples of filter delay.
    const size_t first = size_t(std::max(0, tapCount) / 2 * 2);
    if (block.size() < first + size_t(std::max(0, windowLength))) return {};
    return {block.begin() + long(first), block.begin() + long(first) + windowLength};
}

void FilterCurveInPlace(const double *taps, int tapCount, float *data, int count, bool cyclic)
{
    if (!taps || tapCount <= 0 || !data || count <= 0) return;
    const int h = tapCount / 2;
    // The block has count + tapCount values, enough for the 2h + count that FilteredWindow needs
    // for odd and even tap counts.
    const std::vector<double> block = EndPaddedBlock(data, count, h, tapCount - h, cyclic);
    std::vector<double> out(block.size());
    FirConvolve(taps, tapCount, block.data(), out.data(), int(block.size()));
    const std::vector<double> filtered = FilteredWindow(out, tapCount, count);
    for (size_t k = 0; k < filtered.size(); ++k)
        data[k] = float(filtered[k]);
}
