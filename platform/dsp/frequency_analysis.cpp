/*
 * Turns a block of samples into a one-sided amplitude and phase spectrum and picks the strongest
 * peaks from one. The samples are weighted by a periodic window, zero-padded and transformed, and
 * dividing by the sum of the weights restores the level. The peak search needs only a finished
 * spectrum and refines each local maximum between the bins.
 */
#include "platform/dsp/frequency_analysis.h"

#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

TSpectrum AmplitudeSpectrum(const double *data, int count, double sampleRate, TWindowKind window, int zeroPadding,
                            const TWindowParams &params)
{
    if (count < 1) throw EDspError(QStringLiteral("A spectrum needs at least one sample"));
    if (zeroPadding < 1) throw EDspError(QStringLiteral("Zero padding %1 is not positive").arg(zeroPadding));
    if (!(sampleRate > 0)) throw EDspError(QStringLiteral("The sample rate must be positive"));

    const std::vector<double> w = MakeWindow(window, count, false, params);
    std::vector<double> weighted(count);
    for (int i = 0; i < count; ++i)
        weighted[i] = data[i] * w[i];
    const double gain = std::accumulate(w.begin(), w.end(), 0.0);
    const int fftLength = NextPowerOfTwo(count) * zeroPadding;
    const auto bins = RealFft(weighted.data(), count, fftLength);

    TSpectrum s;
    s.BinHz = sampleRate / fftLength;
    s.Amplitude.resize(bins.size());
    s.PhaseDeg.resize(bins.size());
    for (size_t k = 0; k < bins.size(); ++k) {
        // DC and the Nyquist bin have no mirror image to fold in.
        const bool single = k == 0 || (fftLength % 2 == 0 && k == bins.size() - 1);
        // A real sine shares its level with the mirrored bin, hence the factor 2. The gain can be
        // 0, as for a one-sample Hanning window, whose only weight is 0.
        s.Amplitude[k] = (single ? 1.0 : 2.0) * std::abs(bins[k]) / (gain != 0 ? gain : 1.0);
        // A sine of phase phi gives a bin proportional to sin(phi) - i cos(phi), so these
        // arguments return phi itself.
        s.PhaseDeg[k] = std::atan2(bins[k].real(), -bins[k].imag()) * 180 / M_PI;
    }
    return s;
}

std::vector<TSpectrumPeak> FindSpectrumPeaks(const TSpectrum &spectrum, int maxPeaks, double fromHz, double toHz)
{
    std::vector<TSpectrumPeak> peaks;
    const auto &a = spectrum.Amplitude;
    if (maxPeaks <= 0 || a.size() < 3 || spectrum.BinHz <= 0) return peaks;
    for (size_t k = 1; k + 1 < a.size(); ++k) {
        // Strict on the left only, so two equal top bins give one peak, at the left one.
        if (!(a[k] > a[k - 1] && a[k] >= a[k + 1])) continue;
        const double denominator = a[k - 1] - 2 * a[k] + a[k + 1];
        // Neighbours 1 and 3 around a 4 give denominator -4 and p = 0.25: the peak lies a quarter
        // bin higher, with amplitude 4.125.
        const double p = denominator != 0 ? 0.5 * (a[k - 1] - a[k + 1]) / denominator : 0.0;
        TSpectrumPeak peak;
        peak.Frequency = (double(k) + p) * spectrum.BinHz;
        if (peak.Frequency < fromHz || peak.Frequency > toHz) continue;
        peak.Amplitude = a[k] - 0.25 * (a[k - 1] - a[k + 1]) * p;
        peak.PhaseDeg = spectrum.PhaseDeg[k];
        peaks.push_back(peak);
    }
    // Stable, so peaks of equal amplitude stay in order of rising frequency.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const TSpectrumPeak &x, const TSpectrumPeak &y) { return x.Amplitude > y.Amplitude; });
    if (int(peaks.size()) > maxPeaks) peaks.resize(maxPeaks);
    return peaks;
}
