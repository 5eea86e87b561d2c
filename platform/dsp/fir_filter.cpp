/*
 * Convolves signals with FIR taps, either in one call or as a stream cut into blocks. FirConvolve
 * picks a direct sum or an FFT product by the amount of work. TFirFilter puts the last inputs of
 * earlier blocks before each new one, so SetTaps must come before Filter.
 */
#include "platform/dsp/fir_filter.h"

#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
// Above this many multiply-adds the FFT is faster than the direct sum.
constexpr double kDirectLimit = 1 << 20;

void DirectConvolve(const double *taps, int tapCount, const double *in, double *out, int count)
{
    for (int m = 0; m < count; ++m) {
        // Input before in[0] counts as zero: output 2 of a 5-tap filter sums only taps 0 to 2.
        const int last = std::min(m, tapCount - 1);
        double sum = 0;
        for (int j = 0; j <= last; ++j)
            sum += taps[j] * in[m - j];
        out[m] = sum;
    }
}

void FftConvolve(const double *taps, int tapCount, const double *in, double *out, int count)
{
    // An FFT product is circular; room for the full result keeps its tail from wrapping onto the
    // start.
    const int length = NextPowerOfTwo(tapCount + count - 1);
    auto a = RealFft(taps, tapCount, length);
    const auto b = RealFft(in, count, length);
    for (size_t k = 0; k < a.size(); ++k)
        a[k] *= b[k];
    const auto full = RealInverseFft(a, length);
    std::copy(full.begin(), full.begin() + count, out);
}
} // namespace

void FirConvolve(const double *taps, int tapCount, const double *in, double *out, int count)
{
    if (count <= 0) return;
    if (tapCount <= 0) {
        std::fill(out, out + count, 0.0);
        return;
    }
    if (tapCount >= 64 && double(tapCount) * count > kDirectLimit)
        FftConvolve(taps, tapCount, in, out, count);
    else
        DirectConvolve(taps, tapCount, in, out, count);
}

void TFirFilter::SetTaps(const double *taps, int count)
{
    // Clearing first means that refused taps leave no filter set, not the former one.
    Clear();
    if (count < 1 || !taps) throw EDspError(QStringLiteral("Bad filter length %1").arg(count));
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(taps[i])) throw EDspError(QStringLiteral("Filter tap %1 is not a number").arg(i + 1));
    m_taps.assign(taps, taps + count);
    m_delay.assign(count - 1, 0.0);
}

void TFirFilter::Clear()
{
    m_taps.clear();
    m_delay.clear();
}

void TFirFilter::Filter(const double *in, double *out, int count)
{
    if (m_taps.empty()) throw EDspError(QStringLiteral("No filter taps set"));
    if (count <= 0) return;
    const int history = int(m_delay.size());
    std::vector<double> stream(history + count);
    std::copy(m_delay.begin(), m_delay.end(), stream.begin());
    std::copy(in, in + count, stream.begin() + history);
    std::vector<double> result(stream.size());
    FirConvolve(m_taps.data(), TapCount(), stream.data(), result.data(), int(stream.size()));
    // Taken from the joined stream, so blocks shorter than the history work too. The first history
    // results lack their earlier inputs and are dropped.
    std::copy(stream.end() - history, stream.end(), m_delay.begin());
    std::copy(result.begin() + history, result.end(), out);
}
