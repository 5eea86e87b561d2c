#include "mfcommon/core/signals/vep_template.h"
#include "mfcommon/core/tests/scan_analysis_fixture.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/dsp_scipy_reference.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using ScanKinds = ScanAnalysisFixture;
constexpr double pi = std::numbers::pi;

// 7 segments of 24 samples at 480 per second, every curve x with the operator's N1 at 3, P1 at
// 7 and N2 at 12, and group 1's baseline at sample 1.
class ScanMarkerKinds : public ScanKinds
{
protected:
    void SetUp() override
    {
        ScanKinds::SetUp();
        Setup(m_data, 0x1101, 1, 60, 8, 0.05f);
        std::vector<float> x(24, 0.0f);
        x[0] = 0.5f;   // baseline
        x[2] = -2.0f;  // N1
        x[6] = 6.0f;   // P1
        x[11] = -1.0f; // N2
        SetCurves(m_data, x);
        // Windows A 3..15, B 7..15, C 5..21: the search finds the same markers.
        m_data.SetSearchRanges(2 / 480.0f, 14 / 480.0f, 6 / 480.0f, 14 / 480.0f, 4 / 480.0f, 20 / 480.0f, 0);
        m_data.SetGroupMarker(1, 1, 0, {0, 1});
        m_data.SetGroupMarker(1, 14, 0, {0, 1});
        for (int s : {2, 3})
            SetMarkers([&](int m, TCombMarker v) { m_data.SetCombMarker(1, s, m, v); });
        m_data.SetGroupCombs(1, 14, TCombSet{2, 3});
        SetMarkers([&](int m, TCombMarker v) { m_data.SetGroupMarker(1, 14, m, v); });
        m_data.SetCombValue(1, 2, 2.5f);
        m_data.SetCombValue(1, 3, 0);
        m_data.SetCombValue(1, 4, 4); // a member of no group but 1
    }

    static void SetMarkers(const std::function<void(int, TCombMarker)> &Set)
    {
        Set(1, {0, 3});
        Set(2, {0, 7});
        Set(3, {0, 12});
    }

    TScanData m_data;
};

TEST_F(ScanMarkerKinds, AmplitudesAndPeakTimes)
{
    struct TCase
    {
        bool Normalized, Totals;
        int Segment, Group;
        float Factor;
    };
    // F: the area when normalised and above 0; for the group with totals, over its 2 members.
    // The group's mean area is (2.5 + 0) / 2.
    const TCase cases[] = {
        {true, false, 2, 0, 2.5f},   {true, false, 3, 0, 1},      {false, false, 2, 0, 1},
        {true, false, 0, 14, 1.25f}, {true, true, 0, 14, 0.625f}, {false, true, 0, 14, 0.5f},
    };
    for (const TCase &c : cases) {
        m_data.SetNormalized(c.Normalized);
        m_data.SetGroupTotals(c.Totals);
        auto value = [&](int kind) {
            return c.Group ? m_data.GetGroupResultOfKind(1, c.Group, kind)
                           : m_data.GetCombResultOfKind(1, c.Segment, kind);
        };
        EXPECT_FLOAT_EQ(value(0), 8 / c.Factor) << c.Segment << " " << c.Group;
        EXPECT_FLOAT_EQ(value(1), 2.5f / c.Factor) << c.Segment << " " << c.Group;
        EXPECT_FLOAT_EQ(value(2), 7 / c.Factor) << c.Segment << " " << c.Group;
        EXPECT_FLOAT_EQ(value(3), 2 / 480.0f);
        EXPECT_FLOAT_EQ(value(4), 6 / 480.0f);
        EXPECT_FLOAT_EQ(value(5), 11 / 480.0f);
        EXPECT_EQ(value(19), 0);
    }
    // The wave values are never normalised.
    EXPECT_FLOAT_EQ(m_data.GetCombWaveValue(1, 2, 1), 2.5f);
    EXPECT_FLOAT_EQ(m_data.GetCombWaveValue(1, 2, 2), 8);
    EXPECT_FLOAT_EQ(m_data.GetCombWaveValue(1, 2, 12), 11 / 480.0f);
}

TEST_F(ScanMarkerKinds, ExtremesOfTheResultsAndCurves)
{
    m_data.SetNormalized(true);
    m_data.CurrentChannel = 1;
    m_data.SetAnalyseKind(0);
    // P1 - N1 of the searched segments 1, 4..7 is 8 as well; segment 2 gives 8 / 2.5, 4 gives 2.
    EXPECT_FLOAT_EQ(m_data.GetChannelResultMin(1), 2);
    EXPECT_FLOAT_EQ(m_data.GetChannelResultMax(1), 8);
    EXPECT_FLOAT_EQ(m_data.GetChannelCurveMin(1), -2);
    EXPECT_FLOAT_EQ(m_data.GetChannelCurveMax(1), 6);
    EXPECT_EQ(m_data.KindState[0][0], TScanData::kKindDone);
}

TEST_F(ScanKinds, ScalarProductWithGroupOne)
{
    // One segment: group 1 is its own curve, mean 4 and RMS sqrt(136 / 6).
    TScanData data;
    Setup(data, 0x1101, 0, 60, 2, 0.05f);
    SetCurves(data, {1, 2, 3, 4, 5, 9});
    const float expected = float(40.0 / 6 / std::sqrt(136.0 / 6));
    EXPECT_NEAR(data.GetCombResultOfKind(1, 1, 6), expected, 1e-6);
    // The mean is taken off a copy: the curves shown, stored and grouped stay as they are.
    const std::span<float> curve = data.GetCombCurve(1, 1);
    EXPECT_EQ(std::vector<float>(curve.begin(), curve.end()), (std::vector<float>{1, 2, 3, 4, 5, 9}));
    EXPECT_NEAR(data.GetGroupResultOfKind(1, 1, 6), expected, 1e-6);
    const std::span<float> group = data.GetGroupCurve(1, 1);
    EXPECT_EQ(std::vector<float>(group.begin(), group.end()), (std::vector<float>{1, 2, 3, 4, 5, 9}));

    SetCurves(data, std::vector<float>(6, 0.0f));
    EXPECT_EQ(data.GetCombResultOfKind(1, 1, 6), 0);
}

// 96 samples at 1200 per second, f0 = 30 Hz: 2.4, 4.8 and 7.2 cycles of the harmonics, whose
// phases come from the first 80, 80 and 93 samples. The reference DFT sums are numpy's rfft,
// with the data zero-padded to 120 samples where the frequency is no bin of the data length.
TEST_F(ScanKinds, FourierKindsAgainstAnIndependentDft)
{
    TScanData data;
    Setup(data, 0x1101, 0, 75, 16, 0.08f);
    ASSERT_EQ(data.RawData().GetPlotLen(), 96);
    std::vector<float> x(96);
    for (int j = 0; j < 96; ++j) {
        const double t = j / 1200.0;
        x[size_t(j)] = float(3e-6 * std::cos(2 * pi * 30 * t - 1.1) + 1.5e-6 * std::cos(2 * pi * 60 * t - 2.3) +
                             0.7e-6 * std::cos(2 * pi * 90 * t - 4.4) + 0.2e-6 * std::sin(0.37 * j * j));
    }
    SetCurves(data, x);
    auto head = [&](int n) { return std::vector<double>(x.begin(), x.begin() + n); };
    const std::vector<double> all(x.begin(), x.end());
    QJsonArray rfft;
    rfft.append(QJsonObject{{"data", ToJsonArray(all)}, {"n", 120}});
    rfft.append(QJsonObject{{"data", ToJsonArray(head(80))}, {"n", 80}});
    rfft.append(QJsonObject{{"data", ToJsonArray(head(93))}, {"n", 120}});
    QString skip;
    const std::optional<QJsonObject> answer = RunScipyReference(QJsonObject{{"rfft", rfft}}, &skip);
    if (!answer) GTEST_SKIP() << skip.toStdString();
    const QJsonArray spectra = (*answer)["rfft"].toArray();
    auto bin = [&](int spectrum, int k) {
        const QJsonArray c = spectra[spectrum].toArray()[k].toArray();
        return std::pair{c[0].toDouble(), c[1].toDouble()};
    };
    struct THarmonic
    {
        int Kind, AmplitudeBin, PhaseSpectrum, PhaseBin;
        double Hz;
    };
    for (const THarmonic &h : {THarmonic{7, 3, 1, 2, 30}, THarmonic{10, 6, 1, 4, 60}, THarmonic{13, 9, 2, 9, 90}}) {
        const auto [re, im] = bin(0, h.AmplitudeBin);
        const double amplitude = std::hypot(2 * re / 96, 2 * im / 96);
        // rfft sums x e^(-i w t): the sine sum is minus its imaginary part.
        const auto [pre, pim] = bin(h.PhaseSpectrum, h.PhaseBin);
        double phase = std::atan2(-pim, pre);
        if (phase < 0) phase += 2 * pi;
        EXPECT_NEAR(data.GetCombResultOfKind(1, 1, h.Kind), 2 * amplitude, 1e-5 * amplitude) << h.Kind;
        EXPECT_NEAR(data.GetCombResultOfKind(1, 1, h.Kind + 1), 180 * phase / pi, 1e-4) << h.Kind;
        EXPECT_NEAR(data.GetCombResultOfKind(1, 1, h.Kind + 2), phase / (2 * pi) / h.Hz, 1e-8) << h.Kind;
    }
    // Amplitude, phase and phase time of a harmonic are done together.
    EXPECT_EQ(data.KindState[0][8], TScanData::kKindDone);
    EXPECT_EQ(data.KindState[0][16], TScanData::kKindPending);
    EXPECT_NEAR(data.GetCombResultOfKind(1, 1, 16),
                data.GetCombResultOfKind(1, 1, 10) / data.GetCombResultOfKind(1, 1, 7), 1e-6);
}

TEST_F(ScanKinds, QuotientComputesItsHarmonicsAndGuardsAZeroFirst)
{
    TScanData data;
    Setup(data, 0x1101, 0, 75, 16, 0.08f);
    std::vector<float> x(96);
    for (int j = 0; j < 96; ++j)
        x[size_t(j)] = float(std::cos(2 * pi * 30 * j / 1200.0) + 0.5 * std::cos(2 * pi * 60 * j / 1200.0));
    SetCurves(data, x);
    const float quotient = data.GetCombResultOfKind(1, 1, 16);
    // Kinds 7 and 10 of the record came first, but are not done for the channel.
    EXPECT_EQ(data.KindState[0][7], TScanData::kKindPending);
    EXPECT_NEAR(quotient, data.CombRecord(1, 1).Results[10] / data.CombRecord(1, 1).Results[7], 1e-6);
    EXPECT_NEAR(quotient, data.GetCombResultOfKind(1, 1, 10) / data.GetCombResultOfKind(1, 1, 7), 1e-6);

    SetCurves(data, std::vector<float>(96, 0.0f));
    EXPECT_EQ(data.GetCombResultOfKind(1, 1, 16), 0);
}

TEST_F(ScanKinds, VepMaximumIsTheTemplateScoreMagnitude)
{
    TScanData data;
    Setup(data, 0x1102, 0, 75, 16, 0.2f); // 240 samples at 1200 per second
    std::vector<float> x(240);
    for (int j = 0; j < 240; ++j)
        x[size_t(j)] = float(-4e-6 * std::exp(-std::pow((j / 1.2 - 100) / 8, 2)) + 1e-7 * std::sin(j));
    SetCurves(data, x);
    const double score = VepTemplateScore(x.data(), 240, 1200);
    ASSERT_LT(score, 0);
    EXPECT_FLOAT_EQ(data.GetCombResultOfKind(1, 1, 17), float(-score));
}

// The LED mode of 24 samples per curve (3 frames of 8) and RepCount 3: the nonlinearity takes
// 8 samples of each half of the raw buffer. With harmonics A2 = 2, A3 = 1, B2 = 1 and B3 = 0.5:
// q = 1 / 1 x 0.4 + 1.88 = 2.28, 200 / (1.09 + sqrt 2.28).
TEST_F(ScanKinds, NonLinearityFromTheHarmonicsOfBothHalves)
{
    struct TCase
    {
        uint32_t Code;
        bool SecondHalf;
        float Expected;
    };
    const TCase cases[] = {
        {0x4811, true, float(200 / (1.09 + std::sqrt(2.28)))},
        {0x4811, false, -1}, // no harmonics in the second half: undefined
        {0x1101, true, 0},   // not the LED mode
    };
    for (const TCase &c : cases) {
        TScanData data;
        Setup(data, c.Code, 1, 60, 8, 0.05f, 3);
        for (int s = 1; s <= 7; ++s) {
            std::vector<float> &raw = RawBuffer(data, s);
            raw.assign(48, 0.0f);
            for (int i = 0; i < 8; ++i) {
                const double w = 2 * pi * (i + 1) / 8;
                raw[size_t(i)] = float(0.3 + 2 * std::cos(2 * w) + std::sin(3 * w));
                if (c.SecondHalf) raw[size_t(24 + i)] = float(std::cos(2 * w + 1) + 0.5 * std::cos(3 * w));
            }
        }
        data.RecalculateCurves();
        EXPECT_NEAR(data.GetNonLinearity(1, 4), c.Expected, 1e-4) << std::hex << c.Code << " " << c.SecondHalf;
        EXPECT_NEAR(data.GetCombResultOfKind(1, 4, 18), c.Expected, 1e-4);
        // Groups: the mean of their members, 0 without members.
        data.SetGroupCombs(1, 14, TCombSet{1, 2});
        EXPECT_NEAR(data.GetGroupResultOfKind(1, 14, 18), c.Expected, 1e-4);
        EXPECT_NEAR(data.GetGroupResultOfKind(1, 1, 18), c.Expected, 1e-4);
        EXPECT_EQ(data.GetGroupResultOfKind(1, 15, 18), 0);
    }
    TScanData data;
    Setup(data, 0x4811, 1, 60, 8, 0.05f, 0); // no repetitions: no samples per repetition
    EXPECT_EQ(data.GetNonLinearity(1, 1), 0);
    EXPECT_THROW(data.GetNonLinearity(1, 8), ERangeError);
}

TEST_F(ScanKinds, DefaultKindsAndTheDirtyAndPendingStates)
{
    TScanData data;
    Setup(data, 0x1101, 1, 60, 2, 0.05f);
    data.RawData().SelectChannel(3);
    data.ResetAnalysis();
    SetCurves(data, {0, -1, 2, 0, 1, 0});
    data.RecalculateAll();
    for (int c : {1, 3}) {
        EXPECT_FALSE(data.IsChannelDirty(c));
        for (int k = 0; k < kScanKinds; ++k)
            EXPECT_EQ(data.KindState[size_t(c - 1)][size_t(k)],
                      k <= 15 ? TScanData::kKindDone : TScanData::kKindPending)
                << c << " " << k;
    }
    EXPECT_EQ(data.LastCalcTime, m_clock.Now());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const std::function<void()> setters[] = {
        [&] {
            data.SetCombMarker(1, 2, 1, {0, 2});
        },
        [&] {
            data.SetGroupMarker(1, 3, 2, {0, 2});
        },
        [&] { data.SetCombMarkersManual(1, 4, true); },
        [&] { data.SetGroupMarkersManual(1, 4, true); },
        [&] { data.SetCombValue(1, 5, 7); },
        [&] { data.SetGroupCombs(1, 16, TCombSet{3}); },
        [&] { data.SetNormalized(!data.GetNormalized()); },
        [&] { data.SetGroupTotals(!data.GetGroupTotals()); },
        [&] { data.SetSearchRanges(0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f); },
        [&] { data.ApplyProcessing(0); },
        [&] { data.RecalculateCurves(); },
    };
    int n = 0;
    for (const auto &set : setters) {
        data.EnsureComputed(1, 0);
        set();
        EXPECT_TRUE(data.IsChannelDirty(1)) << n;
        data.EnsureComputed(1, kKindOff);
        EXPECT_EQ(data.KindState[0][0], TScanData::kKindPending) << n;
        ++n;
    }
    // Choosing a kind computes it for the current channel only.
    data.CurrentChannel = 3;
    data.SetAnalyseKind(17);
    EXPECT_EQ(data.KindState[2][17], TScanData::kKindDone);
    EXPECT_NE(data.KindState[0][17], TScanData::kKindDone);
    // Channels that are not recorded only lose their dirty flag.
    data.MarkChannelDirty(5);
    data.EnsureComputed(5, 0);
    EXPECT_FALSE(data.IsChannelDirty(5));
    EXPECT_EQ(data.KindState[4][0], 0);
}

} // namespace
