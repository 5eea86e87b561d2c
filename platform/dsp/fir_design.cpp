/*
 * Designs windowed-sinc filters and checks them by measuring their response. DesignKaiserFirBank
 * turns the tolerance into one Kaiser beta, takes a first length from the narrowest transitions,
 * then builds and measures the filters at growing and then bisected lengths until one common
 * length passes for the whole bank. KaiserTaps makes the coefficients, MeasureFirResponse finds
 * the worst ripple and stop-band peak from an FFT and the exact band edges, and Meets compares
 * them with the request. Impossible requests raise EDspError.
 */
#include "platform/dsp/fir_design.h"

#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/window_functions.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
double Sinc(double x)
{
    // The limit at 0; the division below would give NaN for the centre tap.
    if (x == 0) return 1;
    return std::sin(M_PI * x) / (M_PI * x);
}

// The attenuation that meets both the ripple and the stop band with one deviation, as the
// window method has a single deviation for all bands.
double DesignAttenuation(const TFirTolerance &t)
{
    // The stricter demand wins: a ripple of 0.001 with 40 dB (a deviation of 0.01) is designed for
    // 60 dB.
    const double delta = std::min(t.Ripple, std::pow(10.0, -t.AttenuationDb / 20));
    return -20 * std::log10(delta);
}

QString Hz(double v)
{
    return QString::number(v, 'g', 6);
}

void CheckBands(const TFirBands &s)
{
    // Written as a negation so that NaN is refused too; NaN edges likewise fail the comparisons
    // below.
    if (!(s.SampleRate > 0)) throw EDspError(QStringLiteral("The sample rate must be positive"));
    const double nyquist = s.SampleRate / 2;
    bool ok = false;
    QString edges;
    switch (s.Kind) {
    case TFirKind::LowPass:
        ok = s.PassHigh >= 0 && s.PassHigh < s.StopHigh && s.StopHigh <= nyquist;
        edges = Hz(s.PassHigh) + QStringLiteral(" and ") + Hz(s.StopHigh);
        break;
    case TFirKind::HighPass:
        // PassLow must stay strictly below Nyquist, so that the pass band has some width; a stop
        // edge may lie on Nyquist.
        ok = s.StopLow >= 0 && s.StopLow < s.PassLow && s.PassLow < nyquist;
        edges = Hz(s.StopLow) + QStringLiteral(" and ") + Hz(s.PassLow);
        break;
    case TFirKind::BandPass:
        ok = s.StopLow >= 0 && s.StopLow < s.PassLow && s.PassLow <= s.PassHigh && s.PassHigh < s.StopHigh &&
             s.StopHigh <= nyquist;
        edges = Hz(s.StopLow) + QStringLiteral(", ") + Hz(s.PassLow) + QStringLiteral(", ") + Hz(s.PassHigh) +
                QStringLiteral(" and ") + Hz(s.StopHigh);
        break;
    }
    if (!ok)
        throw EDspError(QStringLiteral("Filter band edges %1 Hz must rise from 0 Hz to at most the Nyquist "
                                       "frequency of %2 Hz")
                            .arg(edges, Hz(nyquist)));
}

// The narrower a transition, the longer the filter, so the narrowest one decides the length.
double NarrowestTransition(const TFirBands &s)
{
    switch (s.Kind) {
    case TFirKind::LowPass: return s.StopHigh - s.PassHigh;
    case TFirKind::HighPass: return s.PassLow - s.StopLow;
    case TFirKind::BandPass: return std::min(s.PassLow - s.StopLow, s.StopHigh - s.PassHigh);
    }
    return 0;
}

// Ideal impulse response (cut-offs in the middle of the transitions) times the Kaiser window.
std::vector<double> KaiserTaps(const TFirBands &s, int length, double beta)
{
    // An odd length puts the centre on a tap: length 5 gives centre 2, with the taps symmetric
    // around it.
    const int centre = (length - 1) / 2;
    const auto lowPass = [&](double cutoffHz, int n) {
        // The cut-off as a fraction of Nyquist, which is also the ideal centre tap: 1000 Hz at a
        // rate of 8000 Hz gives 0.25.
        const double c = 2 * cutoffHz / s.SampleRate;
        return c * Sinc(c * (n - centre));
    };
    const std::vector<double> window = MakeWindow(TWindowKind::Kaiser, length, true, {.KaiserBeta = beta});
    std::vector<double> taps(length);
    for (int n = 0; n < length; ++n) {
        double ideal = 0;
        switch (s.Kind) {
        case TFirKind::LowPass: ideal = lowPass((s.PassHigh + s.StopHigh) / 2, n); break;
        // A unit impulse passes everything, so taking a low-pass from it leaves the high band. The
        // impulse needs an exact centre tap, hence the odd length.
        case TFirKind::HighPass: ideal = (n == centre ? 1.0 : 0.0) - lowPass((s.StopLow + s.PassLow) / 2, n); break;
        case TFirKind::BandPass:
            ideal = lowPass((s.PassHigh + s.StopHigh) / 2, n) - lowPass((s.StopLow + s.PassLow) / 2, n);
            break;
        }
        taps[n] = ideal * window[n];
    }
    return taps;
}

// The measurement samples the response on a grid; 1 % in hand keeps the peaks between the
// grid points inside the tolerance too.
constexpr double kMargin = 0.99;

bool Meets(const TFirTolerance &measured, const TFirTolerance &wanted)
{
    return measured.Ripple <= kMargin * wanted.Ripple &&
           measured.AttenuationDb >= wanted.AttenuationDb - 20 * std::log10(kMargin);
}
} // namespace

int KaiserFirLength(double attenuationDb, double transitionHz, double sampleRate)
{
    if (!(transitionHz > 0) || !(sampleRate > 0))
        throw EDspError(QStringLiteral("A transition width of %1 Hz at %2 Hz cannot be designed")
                            .arg(Hz(transitionHz), Hz(sampleRate)));
    const double width = 2 * M_PI * transitionHz / sampleRate;
    // For 40 dB and 100 Hz at 8000 Hz the width is 0.0785 rad per sample, the quotient 178.6 and
    // the estimate 180, made odd as 181.
    const double estimate = std::ceil((attenuationDb - 7.95) / (2.285 * width)) + 1;
    // Compared as a double, since a tiny transition can give a value no int holds.
    if (estimate > MaxFirLength)
        throw EDspError(QStringLiteral("A transition width of %1 Hz at %2 Hz needs more than %3 filter taps; "
                                       "widen the transition")
                            .arg(Hz(transitionHz), Hz(sampleRate))
                            .arg(MaxFirLength));
    // An attenuation below 7.95 dB makes the quotient negative; one tap is the least. MaxFirLength
    // is itself odd, so rounding up cannot pass it.
    int length = std::max(1, int(estimate));
    if (length % 2 == 0) ++length;
    return length;
}

std::vector<double> FirAmplitudeAt(const std::vector<double> &taps, const std::vector<double> &frequencies,
                                   double sampleRate)
{
    std::vector<double> result;
    result.reserve(frequencies.size());
    for (double f : frequencies) {
        // The phasor turns by a fixed step per tap; renewed now and then so rounding cannot drift.
        const double w = 2 * M_PI * f / sampleRate;
        const std::complex<double> step = std::polar(1.0, -w);
        std::complex<double> phasor = 1;
        std::complex<double> sum = 0;
        for (size_t n = 0; n < taps.size(); ++n) {
            if (n % 256 == 0) phasor = std::polar(1.0, -w * double(n));
            sum += taps[n] * phasor;
            phasor *= step;
        }
        // Only the magnitude is kept; the phase, and with it the filter's delay, is lost.
        result.push_back(std::sqrt(std::norm(sum)));
    }
    return result;
}

TFirTolerance MeasureFirResponse(const std::vector<double> &taps, const TFirBands &s)
{
    CheckBands(s);
    const double nyquist = s.SampleRate / 2;
    double passLow = 0, passHigh = nyquist;
    // The starting values lie outside 0 to Nyquist, so a stop band the kind does not have matches
    // no frequency.
    double stopBelow = -1, stopAbove = nyquist + 1; // stop bands [0, stopBelow] and [stopAbove, nyquist]
    switch (s.Kind) {
    case TFirKind::LowPass:
        passHigh = s.PassHigh;
        stopAbove = s.StopHigh;
        break;
    case TFirKind::HighPass:
        passLow = s.PassLow;
        stopBelow = s.StopLow;
        break;
    case TFirKind::BandPass:
        passLow = s.PassLow;
        passHigh = s.PassHigh;
        stopBelow = s.StopLow;
        stopAbove = s.StopHigh;
        break;
    }

    double ripple = 0;
    double stopPeak = 0;
    // Frequencies inside a transition belong to neither band and count for nothing.
    const auto take = [&](double f, double amplitude) {
        if (f >= passLow && f <= passHigh) ripple = std::max(ripple, std::abs(amplitude - 1));
        if (f <= stopBelow || f >= stopAbove) stopPeak = std::max(stopPeak, amplitude);
    };

    const int length = int(taps.size());
    // Zero padding samples the response more finely: 181 taps use 8192 points, 1001 taps use
    // 16384.
    const int fftLength = NextPowerOfTwo(std::max(8192, 16 * length));
    const auto bins = RealFft(taps.data(), length, fftLength);
    for (int k = 0; k < int(bins.size()); ++k)
        take(double(k) * s.SampleRate / fftLength, std::sqrt(std::norm(bins[k])));

    // The edges are where the response is worst; the grid may step over them.
    std::vector<double> edges{passLow, passHigh};
    if (stopBelow >= 0) edges.push_back(stopBelow);
    if (stopAbove <= nyquist) edges.push_back(stopAbove);
    const auto amplitudes = FirAmplitudeAt(taps, edges, s.SampleRate);
    for (size_t i = 0; i < edges.size(); ++i)
        take(edges[i], amplitudes[i]);

    TFirTolerance measured;
    measured.Ripple = ripple;
    // A stop-band peak of exactly 0 has no logarithm, so a finite 400 dB stands in for infinity.
    measured.AttenuationDb = stopPeak > 0 ? -20 * std::log10(stopPeak) : 400;
    return measured;
}

std::vector<TFirDesign> DesignKaiserFirBank(const std::vector<TFirBands> &bank, const TFirTolerance &tolerance)
{
    const double attenuation = DesignAttenuation(tolerance);
    const double beta = KaiserBetaForAttenuation(attenuation);
    // The most demanding filter sets the starting length for the whole bank.
    int estimate = 1;
    for (const TFirBands &s : bank) {
        CheckBands(s);
        estimate = std::max(estimate, KaiserFirLength(attenuation, NarrowestTransition(s), s.SampleRate));
    }

    std::vector<TFirDesign> designs(bank.size());
    // Besides answering, this overwrites designs, and it stops at the first filter that fails, so
    // after a false they may mix two lengths.
    const auto complies = [&](int length) {
        for (size_t i = 0; i < bank.size(); ++i) {
            designs[i].Taps = KaiserTaps(bank[i], length, beta);
            designs[i].Beta = beta;
            designs[i].Measured = MeasureFirResponse(designs[i].Taps, bank[i]);
            if (!Meets(designs[i].Measured, tolerance)) return false;
        }
        return true;
    };
    const auto tooLong = [] {
        return EDspError(QStringLiteral("The filter needs more than %1 taps to meet its tolerances; widen the "
                                        "transition")
                             .arg(MaxFirLength));
    };

    // Kaiser's estimate is close for one edge, short where two edges add their ripple (a narrow
    // band-pass): grow by steps of 8 %, then halve the last step down to the shortest length.
    if (complies(estimate)) return designs;
    // The search only goes up from the estimate; shorter lengths are not tried.
    int failing = estimate;
    int passing = estimate;
    for (;;) {
        if (passing >= MaxFirLength) throw tooLong();
        // Stays odd and always grows: 181 goes to 195, while 9 would stay at 9 by the 8 % alone
        // and so goes to 11.
        passing = std::min(MaxFirLength, std::max(passing + 2, int(passing * 1.08) | 1));
        if (complies(passing)) break;
        failing = passing;
    }
    // Both ends are odd and the middle is made odd, so 181 and 195 try 187. It ends when they are
    // neighbouring odd lengths.
    while (passing - failing > 2) {
        int middle = (failing + passing) / 2;
        if (middle % 2 == 0) --middle;
        if (complies(middle))
            passing = middle;
        else
            failing = middle;
    }
    // The last length tried may have been a failing one, so designs must be rebuilt.
    if (!complies(passing)) throw tooLong(); // fills the designs at the chosen length
    return designs;
}

TFirDesign DesignKaiserFir(const TFirBands &bands, const TFirTolerance &tolerance)
{
    return DesignKaiserFirBank({bands}, tolerance).front();
}
