/*
 * Checks the transforms, windows, filter design, filtering and spectrum search against results
 * obtained another way: values worked out by hand, sums written straight from the definition, or
 * answers from scipy and numpy. A test that needs those answers gathers its questions into one
 * RunScipyReference call and is skipped, not failed, when none comes back. Answers are matched to
 * questions by position, so the lists on both sides must keep the same order. The designs in
 * DesignCases() serve both the measuring test and the scipy comparison.
 */
#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/fir_design.h"
#include "platform/dsp/fir_filter.h"
#include "platform/dsp/frequency_analysis.h"
#include "platform/dsp/window_functions.h"
#include "platform/testkit/dsp_scipy_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

// The amplitude response by its definition, independent of the code under test.
double Amplitude(const std::vector<double> &taps, double f, double fs)
{
    // Sums taps[n] * exp(-i * 2 * pi * f * n / fs) with real and imaginary parts kept apart. The
    // cost is one pass over the taps per frequency, which is slow but shares nothing with the FFT.
    double re = 0, im = 0;
    for (size_t n = 0; n < taps.size(); ++n) {
        re += taps[n] * std::cos(2 * M_PI * f * double(n) / fs);
        im -= taps[n] * std::sin(2 * M_PI * f * double(n) / fs);
    }
    return std::hypot(re, im);
}

// Worst pass-band deviation and stop-band peak on a dense grid plus the edges.
struct TMeasured
{
    // Both figures are linear amplitudes, not decibels. A limit of 0.01 is one percent of ripple
    // in the pass band and 40 dB in the stop band.
    double Ripple = 0;
    double StopPeak = 0;
};

TMeasured Measure(const std::vector<double> &taps, const TFirBands &s)
{
    const double ny = s.SampleRate / 2;
    // A band-pass has both stop bands, the other two kinds one each. Where a kind has no lower or
    // upper pass edge, 0 Hz or the Nyquist frequency takes its place below.
    const bool hasLowStop = s.Kind != TFirKind::LowPass;
    const bool hasHighStop = s.Kind != TFirKind::HighPass;
    const double passLo = s.Kind == TFirKind::LowPass ? 0 : s.PassLow;
    const double passHi = s.Kind == TFirKind::HighPass ? ny : s.PassHigh;
    TMeasured m;
    // Sorts one frequency into the band it belongs to. Those in a transition band count for
    // neither figure, since nothing is promised there.
    const auto take = [&](double f) {
        const double a = Amplitude(taps, f, s.SampleRate);
        if (f >= passLo && f <= passHi) m.Ripple = std::max(m.Ripple, std::abs(a - 1));
        if ((hasLowStop && f <= s.StopLow) || (hasHighStop && f >= s.StopHigh)) m.StopPeak = std::max(m.StopPeak, a);
    };
    // At least 16 points per ripple period fs / length.
    const int points = std::max<int>(4000, int(8 * taps.size()));
    // The step is fs / 2 / (8 * length), a sixteenth of fs / length. For 1001 taps at 1000 Hz that
    // is 8008 steps of about 0.06 Hz against ripples about 1 Hz wide.
    for (int i = 0; i <= points; ++i)
        take(ny * i / points);
    // The grid need not hit the edges, where the response is often at its worst. An edge that the
    // kind does not use does no harm, because take() judges the frequency by the bands and not by
    // its name.
    for (double f : {passLo, passHi, s.StopLow, s.StopHigh})
        take(f);
    return m;
}

bool IsSymmetric(const std::vector<double> &taps)
{
    // A filter with mirrored taps has linear phase, meaning that it delays each frequency by the
    // same time.
    for (size_t i = 0; i < taps.size(); ++i)
        if (std::abs(taps[i] - taps[taps.size() - 1 - i]) > 1e-15) return false;
    return true;
}

TFirBands LowPass(double pass, double stop, double fs)
{
    // Designated initialisers must follow the order in which TFirBands declares its members; the
    // edges left out keep their defaults.
    return {.Kind = TFirKind::LowPass, .PassHigh = pass, .StopHigh = stop, .SampleRate = fs};
}
TFirBands HighPass(double stop, double pass, double fs)
{
    return {.Kind = TFirKind::HighPass, .StopLow = stop, .PassLow = pass, .SampleRate = fs};
}
TFirBands BandPass(double s1, double p1, double p2, double s2, double fs)
{
    return {.Kind = TFirKind::BandPass, .StopLow = s1, .PassLow = p1, .PassHigh = p2, .StopHigh = s2, .SampleRate = fs};
}

const std::vector<TFirBands> &DesignCases()
{
    // Built once and never changed, so the returned reference stays valid and an index names the
    // same design in each call. BandPass(20, 30, 30, 40, 1000) has a pass band of a single
    // frequency.
    static const std::vector<TFirBands> cases{
        LowPass(10, 50, 1000),       LowPass(30, 35, 1000),          HighPass(10, 50, 1000),
        HighPass(40, 45, 2000),      BandPass(20, 30, 30, 40, 1000), BandPass(58.5, 59.5, 60.5, 61.5, 994),
        BandPass(5, 8, 12, 20, 250), LowPass(100, 130, 8000),
    };
    return cases;
}

} // namespace

TEST(DspFft, TransformsKnownSignalsAndInverts)
{
    // 3 cycles of a cosine in 16 samples: bin 3 holds 16 / 2, every other bin 0.
    std::vector<double> x(16);
    for (int i = 0; i < 16; ++i)
        x[i] = std::cos(2 * M_PI * 3 * i / 16);
    // The arguments are the data, its count and the transform length. A real signal needs only
    // length / 2 + 1 bins, here 9, because the upper half mirrors the lower one.
    const auto bins = RealFft(x.data(), 16, 16);
    ASSERT_EQ(bins.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(bins[k].real(), k == 3 ? 8.0 : 0.0, 1e-12) << k;
        EXPECT_NEAR(bins[k].imag(), 0.0, 1e-12) << k;
    }
    // Zero padding: a single 1 at sample 0 is flat at every length.
    const double one = 1;
    for (const auto &b : RealFft(&one, 1, 8))
        EXPECT_NEAR(std::abs(b - std::complex<double>(1, 0)), 0, 1e-15);

    // The inverse needs the length as well as the bins. It divides by 16 itself, as no scaling is
    // applied here.
    const auto back = RealInverseFft(bins, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[i], x[i], 1e-12);

    // A transform shorter than the data is refused instead of cutting the signal.
    EXPECT_THROW(RealFft(x.data(), 16, 8), EDspError);
    EXPECT_THROW(RealFft(x.data(), 0, 0), EDspError);
    EXPECT_EQ(NextPowerOfTwo(1000), 1024);
    EXPECT_EQ(NextPowerOfTwo(1024), 1024);
    EXPECT_EQ(NextPowerOfTwo(0), 1);
}

TEST(DspWindows, HandValuesAndShape)
{
    // ASSERT_EQ inside a lambda returns from the lambda alone, which protects the loop from a
    // short result and lets the later windows still be checked.
    const auto expect = [](TWindowKind kind, int n, bool sym, std::vector<double> want) {
        const auto w = MakeWindow(kind, n, sym);
        ASSERT_EQ(w.size(), want.size());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], want[i], 1e-12) << int(kind) << " at " << i;
    };
    expect(TWindowKind::Rectangular, 4, true, {1, 1, 1, 1});
    expect(TWindowKind::Hanning, 5, true, {0, 0.5, 1, 0.5, 0});
    // The periodic window is the symmetric one of the next length without its last sample: four
    // values out of the five above.
    expect(TWindowKind::Hanning, 4, false, {0, 0.5, 1, 0.5});
    expect(TWindowKind::Hamming, 5, true, {0.08, 0.54, 1, 0.54, 0.08});
    expect(TWindowKind::Bartlet, 5, true, {0, 0.5, 1, 0.5, 0});
    expect(TWindowKind::Blackman, 5, true, {0, 0.34, 1, 0.34, 0});
    // Decays to 0.1 on the last sample, so the middle one of three is the square root of 0.1.
    expect(TWindowKind::Exponent, 3, true, {1, std::sqrt(0.1), 0.1});
    EXPECT_NEAR(KaiserBetaForSideLobes(40), 5.4815, 1e-3); // Kaiser's spectral formula by hand
    // The same 40 dB asks for less here: side lobes of the window's own spectrum need a beta of
    // 5.48, the stop band of a filter built with it 3.40.
    EXPECT_NEAR(KaiserBetaForAttenuation(40), 3.3953, 1e-3);
    const auto kaiser = MakeWindow(TWindowKind::Kaiser, 3, true, {.KaiserBeta = 4});
    EXPECT_NEAR(kaiser[0], 1 / BesselI0(4), 1e-15);
    EXPECT_NEAR(kaiser[1], 1, 1e-15);
    // Walks the kinds by number, so their values must run from 0 to WindowKindCount - 1 without
    // gaps.
    for (int k = 0; k < WindowKindCount; ++k) {
        // One sample is a special case: a symmetric formula that divides by n - 1 would divide by
        // zero.
        EXPECT_EQ(MakeWindow(TWindowKind(k), 1, true), std::vector<double>{1.0}) << k;
        const auto w = MakeWindow(TWindowKind(k), 31, true);
        if (TWindowKind(k) != TWindowKind::Exponent) {
            EXPECT_TRUE(IsSymmetric(w)) << k;
        }
    }
    EXPECT_THROW(MakeWindow(TWindowKind::Hanning, 0, true), EDspError);
    EXPECT_THROW(MakeWindow(TWindowKind(12), 8, true), EDspError);
    // I0 by its series at hand values: I0(0) = 1, I0(1) = 1.2660658777520082.
    EXPECT_DOUBLE_EQ(BesselI0(0), 1);
    EXPECT_NEAR(BesselI0(1), 1.2660658777520082, 1e-15);
}

TEST(DspWindows, MatchScipy)
{
    struct TCase
    {
        TWindowKind Kind;
        const char *Func;
        QJsonObject Kwargs;
    };
    const std::vector<TCase> cases{
        {TWindowKind::Rectangular, "boxcar", {}},
        {TWindowKind::Hanning, "hann", {}},
        {TWindowKind::Hamming, "hamming", {}},
        {TWindowKind::FlatTop, "flattop", {}},
        {TWindowKind::Bartlet, "bartlett", {}},
        {TWindowKind::Blackman, "blackman", {}},
        {TWindowKind::BlackmanHarris, "blackmanharris", {}},
        {TWindowKind::BlackmanExact, "general_cosine", {}},
        {TWindowKind::CosineTappered, "tukey", {{"alpha", 0.2}}},
        {TWindowKind::Kaiser, "kaiser", {{"beta", KaiserBetaForSideLobes(40)}}},
        {TWindowKind::Chebyshev, "chebwin", {{"at", 40}}},
        {TWindowKind::Exponent, "exponential", {{"center", 0}}},
    };
    QJsonArray windows;
    // Remembers what each request asked for, since the answers carry no description of their own.
    struct TAsked
    {
        TWindowKind Kind;
        int N;
        bool Sym;
    };
    std::vector<TAsked> asked;
    for (const TCase &c : cases)
        for (int n : {16, 33, 256})
            for (bool sym : {true, false}) {
                // Copied for each combination, so that tau and sym do not carry over to the next
                // one.
                QJsonObject kwargs = c.Kwargs;
                QJsonArray args{n};
                // general_cosine has no preset for this window and takes the coefficients as a
                // second positional argument.
                if (c.Kind == TWindowKind::BlackmanExact)
                    args.append(QJsonArray{7938.0 / 18608, 9240.0 / 18608, 1430.0 / 18608});
                // The decay exp(-i / tau) reaches 0.1 at i = tau * ln 10. For 16 symmetric samples
                // tau is 15 / 2.3026, about 6.51, and sample 15 holds 0.1; the periodic form
                // reaches it one sample past the end.
                if (c.Kind == TWindowKind::Exponent) {
                    // scipy takes the time constant; ours ends at 0.1 on the last sample of the
                    // symmetric window. scipy refuses sym with a centre, and its values agree anyway.
                    kwargs[QStringLiteral("tau")] = (sym ? n - 1 : n) / std::log(10.0);
                    kwargs[QStringLiteral("sym")] = false;
                } else {
                    kwargs[QStringLiteral("sym")] = sym;
                }
                windows.append(QJsonObject{{"func", c.Func}, {"args", args}, {"kwargs", kwargs}});
                asked.push_back({c.Kind, n, sym});
            }

    QString skip;
    const auto answer = RunScipyReference({{"windows", windows}}, &skip);
    if (!answer) GTEST_SKIP() << skip.toStdString();
    const QJsonArray got = (*answer)[QStringLiteral("windows")].toArray();
    // Checked before the loop, which uses the same index on both lists.
    ASSERT_EQ(got.size(), qsizetype(asked.size()));
    for (size_t i = 0; i < asked.size(); ++i) {
        const auto want = FromJsonArray(got[qsizetype(i)]);
        const auto ours = MakeWindow(asked[i].Kind, asked[i].N, asked[i].Sym);
        ASSERT_EQ(ours.size(), want.size());
        for (size_t j = 0; j < ours.size(); ++j)
            ASSERT_NEAR(ours[j], want[j], 1e-9)
                << "window " << int(asked[i].Kind) << " n " << asked[i].N << " sym " << asked[i].Sym << " at " << j;
    }
}

TEST(DspFirDesign, MeetsRippleAndAttenuationWithOddLinearPhase)
{
    for (const TFirBands &s : DesignCases()) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(s.Kind) << " edges " << s.StopLow << " " << s.PassLow << " "
                                          << s.PassHigh << " " << s.StopHigh << " at " << s.SampleRate);
        const TFirDesign d = DesignKaiserFir(s);
        // An odd count puts a tap in the middle, so the delay is a whole number of samples. A
        // symmetric filter of even length would also be forced to zero at the Nyquist frequency,
        // which a high-pass cannot accept.
        EXPECT_EQ(d.Taps.size() % 2, 1u);
        EXPECT_TRUE(IsSymmetric(d.Taps));
        const TMeasured m = Measure(d.Taps, s);
        EXPECT_LE(m.Ripple, 0.01);
        EXPECT_LE(m.StopPeak, 0.01); // 40 dB
        // The design's own report agrees with the independent measurement.
        EXPECT_NEAR(d.Measured.Ripple, m.Ripple, 2e-4);
        // The reported decibels are turned back into an amplitude, 40 dB into 0.01, so that the
        // tolerance is in the same unit as the ripple check.
        EXPECT_NEAR(std::pow(10, -d.Measured.AttenuationDb / 20), m.StopPeak, 2e-4);
        // Kaiser's estimate for the narrowest transition is the start; two edges of a narrow
        // band add their errors and need up to 60 % more taps.
        const int estimate =
            KaiserFirLength(40,
                            s.Kind == TFirKind::LowPass    ? s.StopHigh - s.PassHigh
                            : s.Kind == TFirKind::HighPass ? s.PassLow - s.StopLow
                                                           : std::min(s.PassLow - s.StopLow, s.StopHigh - s.PassHigh),
                            s.SampleRate);
        // The search never ends below the estimate. The upper bound is integer arithmetic: an
        // estimate of 101 allows 161 taps.
        EXPECT_GE(int(d.Taps.size()), estimate);
        EXPECT_LE(int(d.Taps.size()), estimate * 8 / 5);
    }
}

TEST(DspFirDesign, MatchesScipyFirwinAndFreqz)
{
    QJsonArray firwin, freqz, kaiserord;
    std::vector<TFirDesign> designs;
    for (const TFirBands &s : DesignCases()) {
        const TFirDesign d = DesignKaiserFir(s);
        designs.push_back(d);
        // Cut-offs lie in the middle of each transition, for example 30 Hz between 10 and 50. For
        // a band-pass the narrower transition sets the width, as it needs the longer filter.
        QJsonArray cutoff;
        bool passZero = false;
        double width = 0;
        switch (s.Kind) {
        case TFirKind::LowPass:
            cutoff = {(s.PassHigh + s.StopHigh) / 2};
            passZero = true;
            width = s.StopHigh - s.PassHigh;
            break;
        case TFirKind::HighPass:
            cutoff = {(s.StopLow + s.PassLow) / 2};
            width = s.PassLow - s.StopLow;
            break;
        case TFirKind::BandPass:
            cutoff = {(s.StopLow + s.PassLow) / 2, (s.PassHigh + s.StopHigh) / 2};
            width = std::min(s.PassLow - s.StopLow, s.StopHigh - s.PassHigh);
            break;
        }
        // scipy is given our length and beta, so this compares the taps alone; the length search
        // is checked through kaiserord. With scale off, scipy does not normalise the gain
        // afterwards.
        firwin.append(QJsonObject{{"numtaps", int(d.Taps.size())},
                                  {"cutoff", cutoff},
                                  {"window", QJsonArray{"kaiser", d.Beta}},
                                  {"pass_zero", passZero},
                                  {"scale", false},
                                  {"fs", s.SampleRate}});
        std::vector<double> freqs;
        // 501 frequencies from 0 to Nyquist. The comparison below repeats the same formula, so
        // index k means the same frequency on both sides.
        for (int i = 0; i <= 500; ++i)
            freqs.push_back(s.SampleRate / 2 * i / 500);
        freqz.append(QJsonObject{{"taps", ToJsonArray(d.Taps)}, {"freqs", ToJsonArray(freqs)}, {"fs", s.SampleRate}});
        kaiserord.append(QJsonObject{{"ripple_db", 40}, {"width_hz", width}, {"fs", s.SampleRate}});
    }

    QString skip;
    const auto answer = RunScipyReference({{"firwin", firwin}, {"freqz", freqz}, {"kaiserord", kaiserord}}, &skip);
    if (!answer) GTEST_SKIP() << skip.toStdString();
    for (size_t i = 0; i < designs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "case " << i);
        const auto &taps = designs[i].Taps;
        const auto want = FromJsonArray((*answer)[QStringLiteral("firwin")].toArray()[qsizetype(i)]);
        ASSERT_EQ(want.size(), taps.size());
        for (size_t j = 0; j < taps.size(); ++j)
            ASSERT_NEAR(taps[j], want[j], 1e-12) << j;

        const auto response = FromJsonArray((*answer)[QStringLiteral("freqz")].toArray()[qsizetype(i)]);
        const TFirBands &s = DesignCases()[i];
        for (int k = 0; k <= 500; ++k) {
            const double f = s.SampleRate / 2 * k / 500;
            EXPECT_NEAR(FirAmplitudeAt(taps, {f}, s.SampleRate)[0], response[size_t(k)], 1e-9) << f;
        }
        const QJsonArray order = (*answer)[QStringLiteral("kaiserord")].toArray()[qsizetype(i)].toArray();
        // kaiserord answers with a pair, the number of taps first and beta second.
        EXPECT_NEAR(designs[i].Beta, order[1].toDouble(), 1e-12);
        // scipy's estimate, made odd, is where our search starts.
        const int scipyTaps = order[0].toInt() | 1;
        EXPECT_GE(int(taps.size()), scipyTaps);
        EXPECT_LE(int(taps.size()), scipyTaps * 8 / 5);
    }
}

TEST(DspFirDesign, BankSharesOneLengthAndComplementaryBandsSumToADelay)
{
    // Low-pass, band-pass of one frequency, high-pass: cut-offs 15 and 25 Hz meet.
    const double fs = 500;
    const auto bank = DesignKaiserFirBank({LowPass(10, 20, fs), BandPass(10, 20, 20, 30, fs), HighPass(20, 30, fs)});
    ASSERT_EQ(bank.size(), 3u);
    const size_t n = bank[0].Taps.size();
    // Equal lengths mean equal delays, without which the outputs of the three filters could not be
    // added sample by sample.
    for (const auto &d : bank)
        ASSERT_EQ(d.Taps.size(), n);
    for (size_t i = 0; i < n; ++i) {
        // Each cut-off is the upper one of one filter and the lower one of the next, so these
        // parts cancel and a single 1 is left at the middle tap. Adding the three outputs gives
        // the input delayed by n / 2 samples.
        const double sum = bank[0].Taps[i] + bank[1].Taps[i] + bank[2].Taps[i];
        EXPECT_NEAR(sum, i == n / 2 ? 1.0 : 0.0, 1e-14) << i;
    }
}

TEST(DspFirDesign, RefusesWhatCannotBeDesigned)
{
    EXPECT_THROW(DesignKaiserFir(LowPass(400, 600, 1000)), EDspError);       // beyond Nyquist
    EXPECT_THROW(DesignKaiserFir(HighPass(50, 10, 1000)), EDspError);        // edges reversed
    EXPECT_THROW(DesignKaiserFir(BandPass(-1, 5, 10, 20, 1000)), EDspError); // below 0 Hz
    EXPECT_THROW(DesignKaiserFir(LowPass(10, 20, 0)), EDspError);            // no sample rate
    // The length grows with the sample rate over the transition width, here 10000 / 0.01, a ratio
    // of a million.
    EXPECT_THROW(DesignKaiserFir(LowPass(10, 10.01, 10000)), EDspError);     // far beyond MaxFirLength
    // The same design is already required to throw above, so the handler is reached; this looks at
    // the text, which has to name the limit.
    try {
        DesignKaiserFir(LowPass(400, 600, 1000));
    } catch (const EDspError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Nyquist frequency of 500 Hz"))) << e.what();
    }
}

TEST(DspFirFilter, ConvolutionByDefinitionDirectAndThroughTheFft)
{
    // Hand case: taps (1, 2), input (1, 0, 3): out = (1, 2, 3).
    const double taps[] = {1, 2};
    const double in[] = {1, 0, 3};
    double out[3];
    // Samples before the block count as zero: 1 * 1, then 1 * 0 + 2 * 1, then 1 * 3 + 2 * 0. There
    // are as many outputs as inputs, so the tail value 2 * 3 is not written.
    FirConvolve(taps, 2, in, out, 3);
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{1, 2, 3}));

    // A long filter on a long block takes the FFT path; it must equal the direct sum.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> longTaps(1001), signal(5000), fast(5000);
    for (double &v : longTaps)
        v = uniform(random);
    for (double &v : signal)
        v = uniform(random);
    FirConvolve(longTaps.data(), 1001, signal.data(), fast.data(), 5000);
    // The positions cover the start, where few taps have input, sample 1000 as the first to use
    // all 1001 taps, the one after it, and the last sample.
    for (int m : {0, 1, 500, 1000, 1001, 2500, 4999}) {
        double want = 0;
        for (int j = 0; j <= std::min(m, 1000); ++j)
            want += longTaps[size_t(j)] * signal[size_t(m - j)];
        EXPECT_NEAR(fast[size_t(m)], want, 1e-9) << m;
    }
}

TEST(DspFirFilter, DelayLineCarriesAcrossBlocksAndBadTapsAreRefused)
{
    const double taps[] = {0.5, 0.25, 0.25};
    const double in[] = {4, 8, 12, 16, 20};
    TFirFilter whole;
    whole.SetTaps(taps, 3);
    double once[5];
    whole.Filter(in, once, 5);
    // The third value is 0.5 * 12 + 0.25 * 8 + 0.25 * 4 = 9. The taps are exact in binary, so
    // these sums can be compared for equality.
    EXPECT_EQ(std::vector<double>(once, once + 5), (std::vector<double>{2, 5, 9, 13, 17}));

    TFirFilter split;
    split.SetTaps(taps, 3);
    double parts[5];
    split.Filter(in, parts, 2);
    // The first output of this block still needs 8 and 4 from the block before; with an empty
    // delay line it would be 6 instead of 9.
    split.Filter(in + 2, parts + 2, 3);
    EXPECT_EQ(std::vector<double>(parts, parts + 5), std::vector<double>(once, once + 5));
    // Setting the taps again zeroes the delay line.
    split.SetTaps(taps, 3);
    // With 20 and 16 left over from the last run, the first output would be 2 + 5 + 4 = 11 instead
    // of 2.
    split.Filter(in, parts, 5);
    EXPECT_EQ(std::vector<double>(parts, parts + 5), std::vector<double>(once, once + 5));

    TFirFilter bad;
    const double nan[] = {1, std::nan("")};
    EXPECT_THROW(bad.SetTaps(nan, 2), EDspError);
    // Refused taps are not kept, so the filter still has none, and Filter() below raises for that
    // reason.
    EXPECT_EQ(bad.TapCount(), 0);
    EXPECT_THROW(bad.SetTaps(taps, 0), EDspError);
    EXPECT_THROW(bad.Filter(in, parts, 5), EDspError);
}

TEST(DspSpectrum, SinePeakAtItsFrequencyAmplitudeAndPhase)
{
    // 50 Hz on a bin of the padded transform (1024 samples at 1024 Hz, 1/16 Hz bins).
    const int n = 1024;
    const double fs = 1024;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 2 * std::sin(2 * M_PI * 50 * i / fs + M_PI / 6) + 0.5;
    // Padding 16 times gives 16384 points, so a bin is 1024 / 16384 = 1/16 Hz and 50 Hz falls
    // exactly on bin 800.
    const TSpectrum s = AmplitudeSpectrum(x.data(), n, fs, TWindowKind::Hanning, 16);
    EXPECT_DOUBLE_EQ(s.BinHz, 1.0 / 16);
    // Asks for up to three peaks between 1 and 500 Hz. The lower limit keeps the constant offset
    // of 0.5 at 0 Hz out of the search.
    const auto peaks = FindSpectrumPeaks(s, 3, 1, 500);
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks[0].Frequency, 50, 1e-4);
    EXPECT_NEAR(peaks[0].Amplitude, 2, 1e-6);
    // The phase is that of a sine: pi / 6 in the signal comes back as 30 degrees, where a cosine
    // reference would give -60.
    EXPECT_NEAR(peaks[0].PhaseDeg, 30, 1e-6);
    EXPECT_NEAR(s.Amplitude[0], 0.5, 1e-3); // the offset at DC, not doubled
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LE(peaks[i].Amplitude, peaks[i - 1].Amplitude);

    // Off the bins the interpolated peak of the Hanning window finds the frequency, the flat
    // top of its namesake the amplitude.
    const double f = 37.3;
    // This signal is sampled at 1000 Hz, not at fs, and the calls below pass the same rate. 37.3
    // Hz then falls between bins 611 and 612.
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 1.5 * std::sin(2 * M_PI * f * i / 1000.0);
    const auto hanning = FindSpectrumPeaks(AmplitudeSpectrum(x.data(), n, 1000, TWindowKind::Hanning, 16), 1, 0, 500);
    ASSERT_EQ(hanning.size(), 1u);
    EXPECT_NEAR(hanning[0].Frequency, f, 0.01);
    EXPECT_NEAR(hanning[0].Amplitude, 1.5, 0.01);
    const auto flat = FindSpectrumPeaks(AmplitudeSpectrum(x.data(), n, 1000, TWindowKind::FlatTop, 16), 1, 0, 500);
    ASSERT_EQ(flat.size(), 1u);
    // The tolerance is tighter than for Hanning, because the flat top barely drops between two
    // bins.
    EXPECT_NEAR(flat[0].Amplitude, 1.5, 1.5e-3);
    EXPECT_TRUE(FindSpectrumPeaks(s, 0, 0, 500).empty());
    EXPECT_THROW(AmplitudeSpectrum(x.data(), 0, 1000, TWindowKind::Hanning, 16), EDspError);
}

TEST(DspSpectrum, BinsMatchNumpyRfftOfTheWindowedSignal)
{
    const int n = 300;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(0.1 * i) + 0.3 * std::cos(0.77 * i);
    // The periodic form is used here and must be the one that AmplitudeSpectrum applies, or the
    // bins would not agree to 1e-12.
    const auto w = MakeWindow(TWindowKind::Blackman, n, false);
    std::vector<double> weighted(n);
    double gain = 0;
    for (int i = 0; i < n; ++i) {
        weighted[size_t(i)] = x[size_t(i)] * w[size_t(i)];
        // The sum of the weights is what the window leaves of a constant 1. Dividing by it brings
        // the bins back to signal amplitudes.
        gain += w[size_t(i)];
    }
    QString skip;
    const auto answer =
        RunScipyReference({{"rfft", QJsonArray{QJsonObject{{"data", ToJsonArray(weighted)}, {"n", 512 * 4}}}}}, &skip);
    if (!answer) GTEST_SKIP() << skip.toStdString();
    const QJsonArray bins = (*answer)[QStringLiteral("rfft")].toArray()[0].toArray();
    // 300 samples go up to the next power of two, 512, and the padding of 4 makes 2048 points, the
    // length asked of numpy above.
    const TSpectrum s = AmplitudeSpectrum(x.data(), n, 100, TWindowKind::Blackman, 4);
    ASSERT_EQ(qsizetype(s.Amplitude.size()), bins.size());
    // The first and last bins are left out because 0 Hz and Nyquist have no mirror image, so the
    // factor 2 used for the others does not hold there.
    for (qsizetype k = 1; k + 1 < bins.size(); ++k) {
        const QJsonArray b = bins[k].toArray();
        EXPECT_NEAR(s.Amplitude[size_t(k)], 2 * std::hypot(b[0].toDouble(), b[1].toDouble()) / gain, 1e-12) << k;
    }
}
