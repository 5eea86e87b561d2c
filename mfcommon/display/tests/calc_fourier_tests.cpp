/*
 * Checks the Fourier analysis and the signal list built on it against values worked out by hand or
 * by a direct sum. The fixture holds one reference to a shared analyser: a call to Analyse
 * replaces its spectrum, and the getters then read bins, magnitudes, phases or the main frequency
 * from it. The signal test works one layer up, where a spectrum is computed on the first request
 * and dropped when the samples change. The last test covers the conversions between curves,
 * vectors and strings.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/fourier_analysis.h"
#include "mfcommon/display/calc/signals.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// With sine or cosine and a whole number of periods below n / 2, the signal falls into the bins
// periods and n - periods alone, which lets the tests name exact bins.
TDblVector Wave(int n, double periods, double (*f)(double), double amplitude = 1)
{
    TDblVector v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = amplitude * f(2 * pi * periods * i / n);
    return v;
}

// The coefficient k of sum x[n] e^(+2 pi i k n / N), written out, as the reference.
std::complex<double> DirectCoefficient(const TDblVector &x, int k, int n)
{
    std::complex<double> sum;
    for (size_t j = 0; j < x.size(); ++j)
        sum += x[j] * std::polar(1.0, 2 * pi * k * double(j) / n);
    return sum;
}

class CalcFourier : public ::testing::Test
{
protected:
    // The analyser is a singleton, so each test ends by dropping it; gtest builds a new fixture
    // per test, which fetches the reference again.
    void TearDown() override { FinalizeSingletons(); }
    TFourierAnalysis &F = FourierAnalysis();
};

TEST_F(CalcFourier, LengthNormalisationAndZeroTail)
{
    TDblVector x(100);
    for (int i = 0; i < 100; ++i)
        x[size_t(i)] = std::sin(i * 0.3) + 0.01 * i;
    F.Analyse(x, TDblVector(100, 0), 0, 0);
    // The length grows to the next power of two, and the results are divided by that 128, not by
    // the 100 samples given.
    ASSERT_EQ(F.N(), 128);
    TDblVector re, im;
    F.GetReal(re);
    F.GetImag(im);
    for (int k = 0; k < 100; ++k) {
        const std::complex<double> expected = DirectCoefficient(x, k, 128) / 128.0;
        EXPECT_NEAR(re[size_t(k)], expected.real(), 1e-12) << k;
        EXPECT_NEAR(im[size_t(k)], expected.imag(), 1e-12) << k;
    }
    // Bins from the sample count on are set to exactly 0, although the padded transform has values
    // there.
    for (int k = 100; k < 128; ++k)
        EXPECT_TRUE(re[size_t(k)] == 0 && im[size_t(k)] == 0) << k;

    // 1 / (128 * 1 ms) = 7.8 Hz is halved twice below 2 Hz.
    int factor = 0;
    EXPECT_EQ(F.GetTransformSize(128, factor, 0.001, 2), 512);
    EXPECT_EQ(factor, 4);
    F.Analyse(TDblVector(128, 1), TDblVector(128, 0), 0.001, 2);
    ASSERT_EQ(F.N(), 512);
    F.GetReal(re);
    // The 128 ones sum to 128 and 512 / 4 is 128 again, so the finer bins leave the level
    // unchanged.
    EXPECT_DOUBLE_EQ(re[0], 1); // divided by 512 div 4
    for (int k = 128; k < 512; ++k)
        EXPECT_EQ(re[size_t(k)], 0) << k;

    F.Analyse(TDblVector(64, 1), TDblVector(64, 0), 0, 0);
    TDblVector magnitudes;
    F.GetMagnitudes(magnitudes);
    EXPECT_DOUBLE_EQ(magnitudes[0], 1);
    for (int k = 1; k < 64; ++k)
        EXPECT_NEAR(magnitudes[size_t(k)], 0, 1e-14) << k;
}

TEST_F(CalcFourier, PositiveExponentAndPhases)
{
    // With e^(+i), a sine of 4 periods has +0.5 i at bin 4 and -0.5 i at bin 60.
    F.Analyse(Wave(64, 4, std::sin), TDblVector(64, 0), 0.001, 0);
    // A sine is (e^(ia) - e^(-ia)) / 2i. At bin 4 the positive exponent cancels the rotation of
    // the second term, leaving -1 / 2i = +0.5 i; the other sign would swap bins 4 and 60.
    TDblVector re, im, phases;
    F.GetReal(re);
    F.GetImag(im);
    F.GetPhases(phases);
    EXPECT_NEAR(im[4], 0.5, 1e-12);
    EXPECT_NEAR(im[60], -0.5, 1e-12);
    EXPECT_NEAR(re[4], 0, 1e-12);
    EXPECT_NEAR(phases[4], pi / 2, 1e-9);
    EXPECT_NEAR(phases[60], 3 * pi / 2, 1e-9);

    // Angles run from 0 to below 2 pi, so (0, -1) gives 3 pi / 2 and not -pi / 2. The zero vector
    // gets 0.
    const struct
    {
        double re, im, angle;
    } angles[] = {
        {0, 0, 0},           {0, 2, pi / 2},      {0, -1, 3 * pi / 2},  {-1, 0, pi}, {1, 1, pi / 4},
        {1, -1, 7 * pi / 4}, {-1, 1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {2, 0, 0},
    };
    for (const auto &a : angles)
        EXPECT_DOUBLE_EQ(TFourierAnalysis::PhaseAngle(a.re, a.im), a.angle) << a.re << ", " << a.im;
}

TEST_F(CalcFourier, MainFrequencySearchesPastLongPeriods)
{
    F.Analyse(Wave(64, 4, std::cos), TDblVector(64, 0), 0.001, 0);
    TDblVector magnitudes;
    F.GetMagnitudes(magnitudes);
    EXPECT_NEAR(magnitudes[4], 0.5, 1e-12);
    EXPECT_NEAR(magnitudes[60], 0.5, 1e-12);
    TExtremaInfo info;
    // Bin k stands for k / (N * sample distance), here 62.5 Hz. Of the equal peaks at 4 and 60 the
    // lower one counts.
    EXPECT_DOUBLE_EQ(F.GetMainFrequency(0, info, 0.001), 4 / 64.0 / 0.001);
    EXPECT_EQ(info.MaxIdx, 4);

    // Bin 2 is larger, but its period (32 samples) is half the transform: bin 5 is taken.
    TDblVector x = Wave(64, 2, std::cos, 3);
    const TDblVector five = Wave(64, 5, std::cos);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += five[i];
    // The magnitudes are 1.5 at bin 2 and 0.5 at bin 5, so a plain maximum search would answer 2.
    F.Analyse(x, TDblVector(64, 0), 0.002, 0);
    EXPECT_DOUBLE_EQ(F.GetMainFrequency(0, info, 0.002), 5 / 64.0 / 0.002);
    EXPECT_EQ(info.MaxIdx, 5);

    EXPECT_THROW(F.GetMainFrequency(0, info, 0), EBaseFourierAnalysis);
    F.Analyse(TDblVector{1, 2, 3, 4}, TDblVector(4, 0), 0.001, 0);
    try {
        F.GetMainFrequency(0, info, 0.001);
        ADD_FAILURE() << "bins ran out without an error";
    } catch (const EBaseException &e) {
        EXPECT_EQ(e.Message(), "EBaseException\r\nErrorID: erInvalidParameter # GetExtremaInfo [2...2]");
    }
}

TEST_F(CalcFourier, Failures)
{
    // Gives a null string when Analyse succeeds, so a call that wrongly passes fails the
    // comparison.
    const auto messageOf = [this](const TDblVector &re, const TDblVector &im, double sd, double fd) {
        try {
            F.Analyse(re, im, sd, fd);
        } catch (const EBaseException &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf({1, 2}, {1}, 0, 0),
              "ESpecialFourierAnalysis\r\nErrorID: erModulError # Failed: High(ValuesReal) = High(ValuesImag)");
    EXPECT_EQ(messageOf({1}, {0}, -1, 0), "EBaseFourierAnalysis\r\nErrorID: erInvalidParameter # SampleDistance");
    EXPECT_EQ(messageOf({1}, {0}, 0, -1), "EBaseFourierAnalysis\r\nErrorID: erInvalidParameter # FrequencyDistance");
    EXPECT_EQ(messageOf({}, {}, 0, 0), "EBaseFourierAnalysis\r\nErrorID: erInvalidParameter # Count: 0");
    // The 16-bit bounds hold instead of wrapping.
    EXPECT_EQ(messageOf(TDblVector(40000), TDblVector(40000), 0, 0),
              "EBaseFourierAnalysis\r\nErrorID: erInvalidParameter # N: 65536");
    // In 16 bits 70000 would wrap to 4464 and look valid; the count is reported as 65536 instead.
    // The 40000 above pass the count check but need a transform of 65536.
    EXPECT_EQ(messageOf(TDblVector(70000), TDblVector(70000), 0, 0),
              "EBaseFourierAnalysis\r\nErrorID: erInvalidParameter # Count: 65536");
    int factor = 0;
    EXPECT_EQ(F.GetTransformSize(32768, factor, 0, 0), 32768);

    // The edge cases are fixed by convention: 1 is no power of two here, the logarithm of 0 is 1,
    // and a length of 0 gives frequency 0 instead of a division by zero.
    EXPECT_FALSE(TFourierAnalysis::IsPowerOfTwo(1));
    EXPECT_TRUE(TFourierAnalysis::IsPowerOfTwo(32768));
    EXPECT_FALSE(TFourierAnalysis::IsPowerOfTwo(96));
    EXPECT_EQ(TFourierAnalysis::Log2OfPower(64), 6);
    EXPECT_EQ(TFourierAnalysis::Log2OfPower(0), 1);
    EXPECT_EQ(TFourierAnalysis::ReverseBits(0b0011, 4), 0b1100);
    EXPECT_EQ(TFourierAnalysis::FrequencyOf(3, 0, 0.001), 0);
}

TEST_F(CalcFourier, SignalsComputeTheirSpectrumOnFirstRequest)
{
    TSignals list;
    EXPECT_FALSE(list.IsValid(-1)); // no list yet
    // Unusable signals are accepted and get an index too: number 1 has no samples, number 2 a
    // sample distance of 0.
    EXPECT_EQ(list.AddSignal(Wave(64, 4, std::cos), 0.001), 0);
    EXPECT_EQ(list.AddSignal({}, 0.001), 1);
    EXPECT_EQ(list.AddSignal({1, 2}, 0), 2);
    EXPECT_TRUE(list.IsValid(0));
    EXPECT_FALSE(list.IsValid(1));
    EXPECT_FALSE(list.IsValid(3)); // one past the end
    EXPECT_FALSE(list.IsValid(-1));
    EXPECT_THROW(list.GetSignal(3), EListError);

    // Filled beforehand to show that a refused request still empties the output.
    TMultipleDblVectors all{{9}};
    try {
        list.GetAllData(TSignalDataKind::sdSamples, all);
        ADD_FAILURE() << "no error for list without data";
    } catch (const ESpecialSignals &e) {
        EXPECT_EQ(e.Message(), "ESpecialSignals\r\nErrorID: erModulError # Failed: CheckValid, -1");
    }
    EXPECT_TRUE(all.empty());
    try {
        static_cast<TProcessedSignal *>(list.GetSignal(2))->GetData(TSignalDataKind::sdSamples, all[0]);
    } catch (const EBaseSignals &e) {
        EXPECT_EQ(e.Message(), "EBaseSignals\r\nErrorID: erNotInitialized # CheckValid, 2");
    }

    auto *signal = static_cast<TProcessedSignal *>(list.GetSignal(0));
    EXPECT_FALSE(signal->Computed());
    TDblVector magnitude;
    list.GetSignalData(TSignalDataKind::sdMagnitude, 0, magnitude);
    EXPECT_TRUE(signal->Computed());
    EXPECT_EQ(signal->SpectrumLength(), 64);
    EXPECT_NEAR(magnitude[4], 0.5, 1e-12);
    EXPECT_EQ(signal->PeakIndex(), 4);
    EXPECT_DOUBLE_EQ(signal->PeakFrequency(), 62.5);
    EXPECT_DOUBLE_EQ(signal->MainFrequency(), 62.5);
    EXPECT_EQ(signal->MainIndex(), 4);
    // New samples make the spectrum stale, so the next request has to compute it again.
    signal->SetData(Wave(64, 3, std::cos), 0.001);
    EXPECT_FALSE(signal->Computed());

    delete list.GetSignal(1); // a freed signal leaves its list
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsValid(-1));
}

TEST(CalcSignalConverters, CurvesAndVectors)
{
    const float a[] = {1.5f, -2, 3};
    // A null curve becomes a row of zeros, which keeps all rows equally long.
    const float *curves[] = {a, nullptr};
    TMultipleDblVectors vectors;
    SingleCurvesToVectors(curves, 2, 3, vectors);
    EXPECT_EQ(vectors, (TMultipleDblVectors{{1.5, -2, 3}, {0, 0, 0}}));
    EXPECT_THROW(SingleCurvesToVectors(curves, 70000, 3, vectors), EBaseSignals);

    float out[3] = {};
    DblVectorToSingle({4, 5, 6}, out, 3);
    EXPECT_EQ(out[2], 6);
    try {
        DblVectorToSingle({4, 5}, out, 3);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), "Vector dimension differs (vd=2, plen=3)");
    }

    QString joined;
    // The number is the highest index joined, not a count: 2 takes three strings, 0 takes one.
    // Empty strings keep their separators.
    JoinStrings(" # ", {"a", "", "b"}, 2, joined);
    EXPECT_EQ(joined, "a #  # b");
    JoinStrings(" # ", {"a", "", "b"}, 0, joined);
    EXPECT_EQ(joined, "a");
}

} // namespace
