#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/spectra/dsx_fast_fourier.h"
#include "fullfield/model/spectra/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;

// The transform as the direct sum with the positive exponent.
std::complex<double> DirectSum(const std::vector<double> &X, int K)
{
    // The sum is left unscaled, so a cosine of amplitude A that fits whole cycles into n samples
    // gives A * n / 2 at its output.
    std::complex<double> sum;
    const int n = int(X.size());
    for (int i = 0; i < n; ++i)
        sum += X[size_t(i)] * std::exp(std::complex<double>(0, 2 * kPi * i * K / n));
    return sum;
}

// The handler keeps a reference to X, so the vector must outlive every run of the transform and
// hold at least as many values as it has samples.
void Feed(TDSXFastFourier &Fft, const std::vector<double> &X)
{
    Fft.OnGetData = [&X](int Index, std::complex<double> &Value) { Value = {X[size_t(Index)], 0}; };
}

double WrapPhase(double Phase)
{
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by one turn:
    // -0.5 becomes about 5.783.
    const double p = std::fmod(Phase, 2 * kPi);
    return p < 0 ? p + 2 * kPi : p;
}

TEST(DSXFastFourierTest, MatchesTheDirectSumWithThePositiveExponent)
{
    TDSXFastFourier fft;
    EXPECT_EQ(fft.NumSamples(), 128);
    std::vector<double> x(64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3 * double(i)) + 0.01 * double(i * i % 17);
    fft.SetNumSamples(64);
    Feed(fft, x);
    fft.Transform(2 * kPi);
    for (int k = 0; k < 64; ++k) {
        const std::complex<double> expected = DirectSum(x, k);
        EXPECT_NEAR(fft.GetOutput(k).real(), expected.real(), 1e-9) << k;
        EXPECT_NEAR(fft.GetOutput(k).imag(), expected.imag(), 1e-9) << k;
    }
    // A negative angle is the other direction.
    fft.Transform(-2 * kPi);
    // For real input, reversing the exponent gives the complex conjugate, so only the sign of the
    // imaginary part changes.
    EXPECT_NEAR(fft.GetOutput(3).imag(), -DirectSum(x, 3).imag(), 1e-9);
}

TEST(DSXFastFourierTest, ExecuteScalesTheLowerHalfToAmplitudes)
{
    // Cos, Sin and Dc build the input; the other three are the expected results. An amplitude of 2
    // sums to 128 over 128 samples and divided by 64 gives 2 again, while a constant 1.5 sums to
    // 192 and comes out as 3.
    struct TCase
    {
        const char *Name;
        double Cos, Sin, Dc;
        double Magnitude, Phase, DcOut;
    };
    // A cos + B sin at line 5 of 128; positive exponent: cos gives phase 0, sin pi/2.
    const TCase cases[] = {
        {"cosine", 2, 0, 0, 2, 0, 0},
        {"sine", 0, 2, 0, 2, kPi / 2, 0},
        {"constant", 0, 0, 1.5, 0, 0, 3.0}, // output 0 is divided by N/2 as well
    };
    for (const TCase &c : cases) {
        std::vector<double> x(128);
        for (size_t i = 0; i < x.size(); ++i) {
            const double a = 2 * kPi * 5 * double(i) / 128;
            x[i] = c.Cos * std::cos(a) + c.Sin * std::sin(a) + c.Dc;
        }
        TDSXFastFourier fft;
        Feed(fft, x);
        fft.Execute();
        const std::complex<double> line = fft.GetOutput(5);
        EXPECT_NEAR(std::abs(line), c.Magnitude, 1e-9) << c.Name;
        // With no signal at the line its angle is only rounding noise, so the phase is checked
        // just for the cosine and the sine.
        if (c.Magnitude > 0) {
            EXPECT_NEAR(WrapPhase(std::arg(line)), c.Phase, 1e-9) << c.Name;
        }
        EXPECT_NEAR(fft.GetOutput(0).real(), c.DcOut, 1e-9) << c.Name;
        // The upper half keeps the raw sum: line 123 mirrors line 5 at N/2 times its size.
        EXPECT_NEAR(std::abs(fft.GetOutput(123)), c.Magnitude * 64, 1e-7) << c.Name;
    }
}

TEST(DSXFastFourierTest, RefusesBadLengthsAndAMissingHandler)
{
    // The default length of 128 is valid, so the missing handler is the only reason to refuse.
    TDSXFastFourier fft;
    try {
        fft.Execute();
        FAIL() << "no handler accepted";
    } catch (const EFastFourierError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You must specify an OnGetData handler"));
    }
    const std::vector<double> zeros(32768);
    Feed(fft, zeros);
    // 1 and 65536 are powers of 2 and still refused, so the accepted lengths have a lower and an
    // upper bound. The setter takes any value; the error comes from Execute.
    for (int n : {0, 1, 3, 100, 65536}) {
        fft.SetNumSamples(n);
        try {
            fft.Execute();
            FAIL() << n;
        } catch (const EFastFourierError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("NumSamples is not a positive integer power of 2")) << n;
        }
    }
    fft.SetNumSamples(32768);
    EXPECT_NO_THROW(fft.Execute());
}

// A spectrum of Points samples Interval apart of the sum of A cos(2 pi h f t + Phi) over the
// harmonics h = 1, 2, 3.
struct THarmonic
{
    double Amplitude, Phi;
};

std::vector<float> Harmonics(int Points, double Interval, double Rate, const std::vector<THarmonic> &H)
{
    std::vector<float> curve(static_cast<size_t>(Points));
    for (int i = 0; i < Points; ++i) {
        double v = 0;
        // Index 0 of H is the fundamental, hence h + 1 as the multiple of Rate.
        for (size_t h = 0; h < H.size(); ++h)
            v += H[h].Amplitude * std::cos(2 * kPi * double(h + 1) * Rate * i * Interval + H[h].Phi);
        curve[size_t(i)] = float(v);
    }
    return curve;
}

TEST(SpecAnalyzeTest, SetupOfAOneSecondSweepAtEightHertz)
{
    TDSXFastFourier fft;
    TSpecAnalyze spectrum;
    // 1024 points span 1023 intervals, which is one second and holds 8 whole periods of 1/8.33 s.
    // These cover 8 * 1023 / 8.33 = 982.473 samples, the next lower power of 2 is 512, and the
    // resolution is 8.33 / 8 = 1.04125 Hz.
    ASSERT_TRUE(spectrum.Setup(&fft, 1024, 1.0f / 1023, 1 / 8.33f, true, 0, 100));
    EXPECT_EQ(spectrum.Periods, 8);
    EXPECT_NEAR(spectrum.Samples, 982.473, 1e-3);
    EXPECT_EQ(spectrum.FFTLength, 512);
    EXPECT_EQ(spectrum.ResampleBuf.size(), 512u);
    EXPECT_NEAR(spectrum.Resolution, 1.04125, 1e-4);
    EXPECT_EQ(spectrum.FirstLine, 0);
    EXPECT_EQ(spectrum.LastLine, 96); // trunc(100 / 1.04125)
    EXPECT_EQ(spectrum.LineCount, 97);
    EXPECT_NEAR(spectrum.GetSampleInterval(), 1.0 / 1023 * 982.473 / 512, 1e-9);
    EXPECT_NEAR(spectrum.GetTimeSpan(), spectrum.GetSampleInterval() * 511, 1e-9);

    // Amplitudes and phases survive the resampling onto exactly the eight periods.
    const std::vector<THarmonic> h = {{3, 0.5}, {1.5, -kPi / 2}, {0.5, 2.0}};
    const std::vector<float> curve = Harmonics(1024, 1.0 / 1023, 8.33, h);
    spectrum.Analyze(curve.data());
    EXPECT_EQ(spectrum.H1Line, 9);
    EXPECT_EQ(spectrum.H2Line, 17);
    EXPECT_EQ(spectrum.H3Line, 25);
    EXPECT_NEAR(spectrum.H1Magnitude, 3, 0.01);
    EXPECT_NEAR(spectrum.H2Magnitude, 1.5, 0.01);
    EXPECT_NEAR(spectrum.H3Magnitude, 0.5, 0.01);
    // The positive exponent turns a cosine of phase phi into the angle -phi.
    EXPECT_NEAR(spectrum.GetPhase(9, 0), WrapPhase(-0.5), 0.01);
    // The second argument picks the unit: 0 gives radians, 1 degrees and 2 seconds. The second
    // harmonic has phase -pi/2, which reads as +90 degrees.
    EXPECT_NEAR(spectrum.GetPhase(17, 1), 90, 0.5);
    EXPECT_NEAR(spectrum.GetPhase(25, 0), WrapPhase(-2.0), 0.01);
    // The wrapped angle 5.783 is 0.920 of a turn, and at 8.33 Hz that is about 0.1105 s.
    EXPECT_NEAR(spectrum.GetPhase(9, 2), WrapPhase(-0.5) / (2 * kPi) / 8.33, 1e-4);
    EXPECT_EQ(spectrum.MaxLine, 9);
    EXPECT_NEAR(spectrum.GetBinFrequency(9), 8.33, 1e-3);
    EXPECT_NEAR(spectrum.DC, 0, 0.01);
}

TEST(SpecAnalyzeTest, ExactSetupUsesTheCurveAsItStands)
{
    // Four periods of 129 samples: 516 samples, within 1 % of the length 512.
    TDSXFastFourier fft;
    TSpecAnalyze spectrum;
    ASSERT_TRUE(spectrum.Setup(&fft, 600, 0.001f, 0.129f, false, 0, 1));
    EXPECT_EQ(spectrum.FFTLength, 512);
    EXPECT_TRUE(spectrum.ResampleBuf.empty());
    // All 512 outputs stay as lines here, although the upper frequency passed to Setup is only 1.
    EXPECT_EQ(spectrum.LineCount, 512);
    // 4 cycles in the 512 samples fall on output 4, line 5.
    std::vector<double> x(512);
    std::vector<float> curve(600);
    for (size_t i = 0; i < curve.size(); ++i) {
        const double a = 2 * kPi * 4 * double(i) / 512;
        curve[i] = float(2.5 * std::cos(a + 1.0) + 0.75);
        if (i < x.size()) x[i] = curve[i];
    }
    spectrum.Analyze(curve.data());
    EXPECT_EQ(spectrum.H1Line, 5);
    EXPECT_NEAR(spectrum.H1Magnitude, 2.5, 1e-4);
    EXPECT_NEAR(spectrum.Phase[4], WrapPhase(-1.0), 1e-4);
    EXPECT_NEAR(spectrum.H1Magnitude, std::abs(DirectSum(x, 4)) / 256, 1e-4);
    EXPECT_NEAR(spectrum.DC, 1.5, 1e-4); // divided by N/2 as every lower output
    // The unscaled upper half holds the largest lines.
    EXPECT_EQ(spectrum.MaxLine, 509);
}

TEST(SpecAnalyzeTest, SetupRefusesSweepsItCannotAnalyse)
{
    struct TCase
    {
        const char *Name;
        int Points;
        float Interval, Period, F2;
    };
    // The first sweep lasts about 0.1 s against a period of 0.2 s. The second has room for two
    // periods of about 3.85 s and is refused for its 0.91 Hz limit.
    const TCase cases[] = {
        {"no whole period", 100, 0.001f, 0.2f, 100}, {"upper frequency below 1 Hz", 8000, 0.001f, 1 / 0.26f, 0.91f},
        {"length below 4", 4, 0.001f, 0.002f, 100}, // 2 periods of 4 samples: length 2
        {"no interval", 1000, 0, 0.1f, 100},         {"no period", 1000, 0.001f, 0, 100},
    };
    TDSXFastFourier fft;
    for (const TCase &c : cases) {
        TSpecAnalyze spectrum;
        EXPECT_FALSE(spectrum.Setup(&fft, c.Points, c.Interval, c.Period, true, 0, c.F2)) << c.Name;
        EXPECT_FALSE(spectrum.Valid) << c.Name;
        // After a refused Setup the interval and the time span read 1 rather than 0, while phase
        // and ratio read 0.
        EXPECT_EQ(spectrum.GetSampleInterval(), 1.0f) << c.Name;
        EXPECT_EQ(spectrum.GetTimeSpan(), 1.0f) << c.Name;
        EXPECT_EQ(spectrum.GetPhase(2, 0), 0.0f) << c.Name;
        EXPECT_EQ(spectrum.GetResponseSNR(), 0.0f) << c.Name;
        // The null curve shows that Analyze must return before it touches the data when Setup has
        // failed.
        spectrum.Analyze(nullptr); // nothing happens
        EXPECT_EQ(spectrum.H1Line, 0) << c.Name;
    }
    TSpecAnalyze spectrum;
    EXPECT_FALSE(spectrum.Setup(nullptr, 1024, 0.001f, 0.1f, false, 0, 100));
}

TEST(SpecAnalyzeTest, ResponseSnrTakesTheNeighboursOfTheFirstHarmonic)
{
    struct TCase
    {
        int H1Line;
        std::vector<float> Magnitude;
        float Snr;
    };
    const TCase cases[] = {
        {1, {6, 2, 9}, 3}, // the line above only
        {2, {1, 8, 3}, 4}, // the mean of both neighbours
        {3, {1, 2, 8}, 0}, // the last line has no upper neighbour
        {2, {0, 8, 0}, 0}, // no noise
        {0, {1, 2, 3}, 0}, // no first harmonic
        {2, {}, 0},        // no magnitudes
    };
    for (const TCase &c : cases) {
        TSpecAnalyze spectrum;
        // The fields are filled by hand without Setup or Analyze, so LineCount has to be set to
        // match the magnitudes.
        spectrum.Magnitude = c.Magnitude;
        spectrum.LineCount = int(c.Magnitude.size());
        spectrum.H1Line = c.H1Line;
        EXPECT_FLOAT_EQ(spectrum.GetResponseSNR(), c.Snr) << c.H1Line;
    }
}
} // namespace
