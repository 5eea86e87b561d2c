/*
 * Computes window weights, together with the Bessel function and the beta formulas behind the
 * Kaiser window. MakeWindow is the way in: it checks the length, picks a generator by kind and
 * hands it the shape parameter it needs. The generators know nothing of periodic windows;
 * MakeWindow asks them for one sample more and cuts it off. They rely on a length of at least 1
 * and answer length 1 with a single 1, as their formulas would divide by zero there.
 */
#include "platform/dsp/window_functions.h"

#include "platform/dsp/dsp_error.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {
// Sum of a_k (-1)^k cos(2 pi k i / (count - 1)): the cosine-sum windows.
std::vector<double> CosineSum(int count, std::initializer_list<double> coefficients)
{
    std::vector<double> w(count, 1.0);
    if (count == 1) return w;
    for (int i = 0; i < count; ++i) {
        const double x = 2 * M_PI * i / (count - 1);
        double sum = 0;
        // The sign flips with each term, so the terms add up at the centre: for {0.5, 0.5} and
        // count 5, the edge gives 0.5 - 0.5 = 0 and the middle 0.5 + 0.5 = 1.
        double sign = 1;
        int k = 0;
        for (double a : coefficients) {
            sum += sign * a * std::cos(k * x);
            sign = -sign;
            ++k;
        }
        w[i] = sum;
    }
    return w;
}

std::vector<double> Bartlett(int count)
{
    std::vector<double> w(count, 1.0);
    if (count == 1) return w;
    // The centre falls between two samples when count is even, so only odd counts reach 1: count 5
    // gives 0, 0.5, 1, 0.5, 0.
    const double half = (count - 1) / 2.0;
    for (int i = 0; i < count; ++i)
        w[i] = 1.0 - std::abs(i - half) / half;
    return w;
}

std::vector<double> Tukey(int count, double fraction)
{
    std::vector<double> w(count, 1.0);
    // Without a taper the window is rectangular; returning here also keeps width from being 0 in
    // the division below.
    if (count == 1 || fraction <= 0) return w;
    fraction = std::min(fraction, 1.0);
    const double width = fraction * (count - 1) / 2.0;
    for (int i = 0; i < count; ++i) {
        const double fromEdge = std::min<double>(i, count - 1 - i);
        // With count 21 and fraction 0.2 the width is 2, so the edge samples are 0, 0.5 and then
        // 1.
        if (fromEdge < width) w[i] = 0.5 * (1 - std::cos(M_PI * fromEdge / width));
    }
    return w;
}

std::vector<double> Kaiser(int count, double beta)
{
    std::vector<double> w(count, 1.0);
    if (count == 1) return w;
    const double norm = BesselI0(beta);
    for (int i = 0; i < count; ++i) {
        const double r = 2.0 * i / (count - 1) - 1.0;
        // The clamp keeps rounding from handing sqrt a negative number at the ends, where r is -1
        // or 1. The ends come out as 1 / norm, the centre as 1.
        w[i] = BesselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / norm;
    }
    return w;
}

// Chebyshev polynomial of the given order at any real x.
double Chebyshev(int order, double x)
{
    // acos covers only -1 to 1; beyond that the polynomial grows as cosh. Below -1 an odd order
    // turns the sign: order 3 gives 26 at 2 and -26 at -2.
    if (x > 1) return std::cosh(order * std::acosh(x));
    if (x < -1) return (order % 2 ? -1.0 : 1.0) * std::cosh(order * std::acosh(-x));
    return std::cos(order * std::acos(x));
}

// Dolph-Chebyshev: the inverse DFT of the Chebyshev polynomial on the unit circle, centred.
std::vector<double> DolphChebyshev(int count, double sideLobeDb)
{
    std::vector<double> w(count, 1.0);
    if (count == 1) return w;
    const int order = count - 1;
    // Chosen so that the polynomial at x0 equals the main-lobe to side-lobe ratio, 100 for 40 dB.
    // The sign of sideLobeDb does not matter.
    const double x0 = std::cosh(std::acosh(std::pow(10.0, std::abs(sideLobeDb) / 20)) / order);
    std::vector<double> p(count);
    for (int k = 0; k < count; ++k)
        p[k] = Chebyshev(order, x0 * std::cos(M_PI * k / count));
    // w[i] = sum_k p[k] cos(pi k (2i - order) / count); the angles repeat every 2 count steps.
    std::vector<double> cosTable(2 * count);
    for (int q = 0; q < 2 * count; ++q)
        cosTable[q] = std::cos(M_PI * q / count);
    for (int i = 0; i < count; ++i) {
        const long long step = 2LL * i - order;
        const long long period = 2LL * count;
        long long q = 0;
        // step is negative in the first half and % keeps the sign, so the period is added: count
        // 5, i = 0 gives step -4 and delta 6.
        const long long delta = ((step % period) + period) % period;
        double sum = 0;
        for (int k = 0; k < count; ++k) {
            sum += p[k] * cosTable[q];
            q += delta;
            // q and delta are both below the period, so one subtraction is enough to keep the
            // table index in range.
            if (q >= period) q -= period;
        }
        w[i] = sum;
    }
    // The sums carry no fixed scale; dividing by the largest makes the peak 1.
    const double peak = *std::max_element(w.begin(), w.end());
    for (double &v : w)
        v /= peak;
    return w;
}

std::vector<double> Exponential(int count, double finalValue)
{
    std::vector<double> w(count, 1.0);
    if (count == 1 || finalValue <= 0) return w;
    // Makes the last sample equal finalValue: count 11 and 0.1 give tau = 4.34 and exp(-10 / 4.34)
    // = 0.1.
    const double tau = (count - 1) / -std::log(finalValue);
    for (int i = 0; i < count; ++i)
        w[i] = std::exp(-i / tau);
    return w;
}
} // namespace

double BesselI0(double x)
{
    // Power series; converges for every x, fast enough for the betas of windows (< 50).
    const double q = x * x / 4;
    double term = 1;
    double sum = 1;
    for (int k = 1; k < 500; ++k) {
        // Each term follows from the one before, so no factorial is formed. For x = 2, q is 1 and
        // the terms run 1, 1, 0.25, 0.028, adding up to about 2.28.
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

double KaiserBetaForAttenuation(double attenuationDb)
{
    // 60 dB gives 0.1102 * 51.3 = 5.65; at 21 dB or less, beta 0 makes the window rectangular.
    if (attenuationDb > 50) return 0.1102 * (attenuationDb - 8.7);
    if (attenuationDb > 21) return 0.5842 * std::pow(attenuationDb - 21, 0.4) + 0.07886 * (attenuationDb - 21);
    return 0;
}

double KaiserBetaForSideLobes(double sideLobeDb)
{
    // A rectangular window already has side lobes about this far down, so beta stays 0. 40 dB
    // takes the middle formula and gives about 5.48.
    if (sideLobeDb <= 13.26) return 0;
    if (sideLobeDb <= 60) return 0.76609 * std::pow(sideLobeDb - 13.26, 0.4) + 0.09834 * (sideLobeDb - 13.26);
    return 0.12438 * (sideLobeDb + 6.3);
}

std::vector<double> MakeWindow(TWindowKind kind, int count, bool symmetric, const TWindowParams &params)
{
    if (count < 1) throw EDspError(QStringLiteral("Window length %1 is not positive").arg(count));
    // A periodic window is the symmetric one a sample longer, without its last sample.
    const int n = symmetric ? count : count + 1;
    std::vector<double> w;
    switch (kind) {
    case TWindowKind::Rectangular: w.assign(n, 1.0); break;
    case TWindowKind::Hanning: w = CosineSum(n, {0.5, 0.5}); break;
    case TWindowKind::Hamming: w = CosineSum(n, {0.54, 0.46}); break;
    case TWindowKind::FlatTop: w = CosineSum(n, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}); break;
    case TWindowKind::Bartlet: w = Bartlett(n); break;
    case TWindowKind::Blackman: w = CosineSum(n, {0.42, 0.5, 0.08}); break;
    case TWindowKind::BlackmanHarris: w = CosineSum(n, {0.35875, 0.48829, 0.14128, 0.01168}); break;
    case TWindowKind::BlackmanExact: w = CosineSum(n, {7938.0 / 18608, 9240.0 / 18608, 1430.0 / 18608}); break;
    case TWindowKind::CosineTappered: w = Tukey(n, params.TaperFraction); break;
    case TWindowKind::Kaiser:
        // A KaiserBeta of 0 counts as set and gives a rectangular window.
        w = Kaiser(n, params.KaiserBeta >= 0 ? params.KaiserBeta : KaiserBetaForSideLobes(params.SideLobeDb));
        break;
    case TWindowKind::Chebyshev: w = DolphChebyshev(n, params.SideLobeDb); break;
    case TWindowKind::Exponent: w = Exponential(n, params.ExponentFinal); break;
    default: throw EDspError(QStringLiteral("Unknown window kind %1").arg(int(kind)));
    }
    // Drops the extra sample of a periodic window: Hanning with count 4 is built as 0, 0.5, 1,
    // 0.5, 0 and loses the final 0. A symmetric window already has this length.
    w.resize(count);
    return w;
}
