/*
 * Checks the numbered curve processing steps of TScanData, 0 to 11, together with the counters and
 * the text that record them. A test sets up a small recording, stores known curves, calls
 * ApplyProcessing with a step number and compares the curves with values worked out separately.
 * The averaging weights come from the program ini and the filter taps from FirInit. Both are
 * shared beyond a single recording, so the fixture installs an empty ini before each test and
 * clears both afterwards.
 */
#include "common/log/debug_log.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/core/signals/vep_template.h"
#include "mfcommon/core/tests/scan_analysis_fixture.h"
#include "platform/delphi/exceptions.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

class ScanProcessing : public ScanAnalysisFixture
{
protected:
    void SetUp() override
    {
        ScanAnalysisFixture::SetUp();
        // An empty ini makes the averaging use its default weights.
        m_ini.emplace(&TGeneralData::ProgIni, Path(QStringLiteral("varuvoro.ini")), QByteArray());
    }
    void TearDown() override
    {
        // The taps are not held by the recording, so those set by one test would reach the next.
        FirInit(nullptr, 0);
        m_ini.reset();
        ScanAnalysisFixture::TearDown();
    }

    // Returns a copy, so a curve kept from before a step is not changed by it.
    static std::vector<float> Curve(TScanData &Data, int Segment) { return Data.CombRecord(1, Segment).Curve; }

    // Matching the line's end together with the "CMD: " prefix keeps a "Ring Neighb avg" line from
    // passing as a "Neighb avg" one.
    static bool Logged(const QString &Text)
    {
        for (const QString &line : DebugLog())
            if (line.endsWith(QStringLiteral("CMD: ") + Text)) return true;
        return false;
    }

    // Optional so that a test can end the scope and start another with different ini contents.
    std::optional<TScopedConfigIni> m_ini;
};

TEST_F(ScanProcessing, CountersAndTheProcessingText)
{
    TScanData data;
    // Resolution 1 gives seven segments; 60 frames x 2 samples x 0.05 s gives six samples per
    // curve.
    Setup(data, 0x1101, 1, 60, 2, 0.05f);
    SetCurves(data, {1, 5, 2, 8, 3, 0});
    EXPECT_EQ(data.GetProcessingText(1), QString());
    for (int i = 0; i < 3; ++i)
        data.ApplyProcessing(0);
    EXPECT_EQ(data.GetProcessingText(1), QStringLiteral("3* Smooth"));
    // No override cursor may be left behind once a step has finished.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Inverting twice: counter 0 and the curves as they were.
    const std::vector<float> before = Curve(data, 3);
    data.ApplyProcessing(6);
    EXPECT_EQ(data.ProcessingCounters[0][6], 1);
    EXPECT_EQ(Curve(data, 3)[1], -before[1]);
    // Two inversions cancel out, so the counter goes 0, 1, 0 instead of counting up.
    data.ApplyProcessing(6);
    EXPECT_EQ(data.ProcessingCounters[0][6], 0);
    EXPECT_EQ(Curve(data, 3), before);

    // The marking rules only count.
    data.ApplyProcessing(7);
    EXPECT_EQ(Curve(data, 3), before);
    data.ProcessingCounters[0][7] = 255;
    // The counter is a byte and stays at 255; wrapping to 0 would make the step vanish from the
    // text.
    data.ApplyProcessing(7);
    EXPECT_EQ(data.ProcessingCounters[0][7], 255);
    // Step numbers run from 0 to 11, so 12 and -1 are ignored.
    data.ApplyProcessing(12);
    data.ApplyProcessing(-1);
    EXPECT_EQ(data.ProcessingCounters[1], (std::array<uint8_t, 12>{})); // not recorded

    data.SetPowerFreq(60);
    // Counts above 1 appear as a prefix, as in "2* " and "3* ", but step 8 is named without one
    // despite its count of 4.
    data.ProcessingCounters[0] = {1, 2, 3, 1, 1, 1, 1, 1, 4, 1, 1, 1};
    EXPECT_EQ(data.GetProcessingText(1), QStringLiteral("Smooth 2* Neighb. avg 3* Ring neighb. avg 60Hz 120Hz DSP "
                                                        "Invert Mark<20% CheckPT BaseWave BaseWave 1H VEP-Finder"));
    data.ProcessingCounters[0] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(data.GetProcessingText(1), QStringLiteral("Neighb. avg"));
    // The argument is a channel counted from 1, while ProcessingCounters is indexed from 0; 7 is
    // out of range.
    EXPECT_THROW(data.GetProcessingText(7), ERangeError);
}

// Seven segments: 4 in the centre, 1 2 above it, 3 and 5 beside it, 6 7 below. Curve s holds
// s squared; the weights are the default 2.
TEST_F(ScanProcessing, AveragingWithNeighbours)
{
    TScanData data;
    Setup(data, 0x1101, 1, 60, 2, 0.05f);
    for (int s = 1; s <= 7; ++s)
        data.CombRecord(1, s).Curve = std::vector<float>(6, float(s * s));
    // The result is (w x n x own + sum of neighbours) / (w x n + n) for n neighbours and weight w.
    // Every segment reads the curves as they were before the step: segment 4 still counts segment
    // 1 as 1, not as its new 35/9.
    data.ApplyProcessing(1);
    // Centre: 2 x 6 x 16 against 1 + 4 + 9 + 25 + 36 + 49, over 18. Segment 1 has the
    // neighbours 2, 4 and 3: 2 x 3 x 1 + 4 + 16 + 9 over 9.
    EXPECT_NEAR(Curve(data, 4)[0], 316.0 / 18, 1e-5);
    EXPECT_NEAR(Curve(data, 1)[5], 35.0 / 9, 1e-5);
    EXPECT_TRUE(Logged(QStringLiteral("Neighb avg seg 1with 2 4 3 ")));
    EXPECT_TRUE(Logged(QStringLiteral("Neighb avg seg 4with 1 2 5 7 6 3 ")));
    EXPECT_EQ(data.ProcessingCounters[0][1], 1);
    // Reading a missing weight also writes its default to the ini.
    EXPECT_TRUE(m_ini->Ini().ValueExists(QStringLiteral("Controls"), QStringLiteral("NeighborCenterWeight")));
    EXPECT_EQ(m_ini->Ini().ReadInteger(QStringLiteral("Controls"), QStringLiteral("NeighborRingWeight"), 0), 2);

    // Ring 1 is the centre, ring 2 the others: segment 1 takes its ring neighbours 2 and 3 only.
    for (int s = 1; s <= 7; ++s)
        data.CombRecord(1, s).Curve = std::vector<float>(6, float(s * s));
    data.SetGroupCombs(1, 2, TCombSet{4});
    data.SetGroupCombs(1, 3, TCombSet{1, 2, 3, 5, 6, 7});
    data.ApplyProcessing(2);
    // Two neighbours in the ring: (2 x 2 x 1 + 4 + 9) / (2 x 2 + 2) = 17/6. Segment 4 is alone in
    // its ring, so it keeps its 16 and logs nothing.
    EXPECT_NEAR(Curve(data, 1)[0], 17.0 / 6, 1e-5);
    EXPECT_EQ(Curve(data, 4)[0], 16);
    EXPECT_TRUE(Logged(QStringLiteral("Ring Neighb avg seg 1with 2 3 ")));
    EXPECT_FALSE(Logged(QStringLiteral("Ring Neighb avg seg 4with ")));

    // One segment has no neighbours.
    TScanData one;
    Setup(one, 0x1101, 0, 60, 2, 0.05f);
    SetCurves(one, {1, 2, 3, 4, 5, 6});
    one.ApplyProcessing(1);
    EXPECT_EQ(Curve(one, 1), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ScanProcessing, WeightsFromTheProgramIni)
{
    m_ini.reset();
    m_ini.emplace(&TGeneralData::ProgIni, Path(QStringLiteral("varuvoro.ini")),
                  QByteArray("[Controls]\nNeighborCenterWeight=0\n"));
    TScanData data;
    Setup(data, 0x1101, 1, 60, 2, 0.05f);
    for (int s = 1; s <= 7; ++s)
        data.CombRecord(1, s).Curve = std::vector<float>(6, float(s * s));
    data.ApplyProcessing(1);
    // Weight 0: the plain mean of the neighbours.
    EXPECT_NEAR(Curve(data, 4)[0], 124.0 / 6, 1e-5);
}

// 96 samples at 1200 per second with 50 Hz mains: the tables hold 4 periods over 97 samples.
TEST_F(ScanProcessing, MainsRemoval)
{
    TScanData data;
    Setup(data, 0x1101, 0, 75, 16, 0.08f);
    data.SetPowerFreq(50);
    // Step 3 removes the mains frequency and step 4 its double, so step - 2 is the multiple used
    // in both the signal and the check.
    for (int step : {3, 4}) {
        std::vector<float> x(96);
        for (int i = 0; i < 96; ++i)
            x[size_t(i)] = float(std::sin(2 * pi * 4 * (step - 2) * i / 97) + 0.25);
        SetCurves(data, x);
        data.ApplyProcessing(step);
        // The component along the tables' cosine and sine (2/N of the sums) is taken out.
        double a = 0, b = 0;
        for (int i = 0; i < 96; ++i) {
            a += x[size_t(i)] * std::cos(2 * pi * 4 * (step - 2) * i / 97);
            b += x[size_t(i)] * std::sin(2 * pi * 4 * (step - 2) * i / 97);
        }
        // 48 is half of the 96 samples, which gives the 2/N scaling.
        a /= 48, b /= 48;
        const std::vector<float> y = Curve(data, 1);
        for (int i = 0; i < 96; ++i) {
            const double w = 2 * pi * 4 * (step - 2) * i / 97;
            EXPECT_NEAR(y[size_t(i)], x[size_t(i)] - (a * std::cos(w) + b * std::sin(w)), 1e-5) << step << " " << i;
            // The tolerance is wider here because 96 samples are not quite the 97 steps of whole
            // periods, so the sine and the constant are not fully separated.
            EXPECT_NEAR(y[size_t(i)], 0.25, 0.02) << step << " " << i;
        }
    }
    // SetCurves replaces the curves but not the counters, so both steps are listed.
    EXPECT_EQ(data.GetProcessingText(1), QStringLiteral("50Hz 100Hz"));
}

TEST_F(ScanProcessing, FirFilterContinuesTheCurveEnds)
{
    const double taps[] = {0.25, 0.5, 0.25};
    FirInit(taps, 3);
    struct TCase
    {
        uint32_t Code;
        std::vector<float> Expected;
    };
    // Constant continuation repeats the end samples; a flicker curve continues at its other end.
    const TCase cases[] = {
        {0x1101, {3, 1, 0, 0, 2, 6}},
        {0x4001, {4, 1, 0, 0, 2, 5}},
    };
    for (const TCase &c : cases) {
        TScanData data;
        Setup(data, c.Code, 0, 60, 2, 0.05f);
        SetCurves(data, {4, 0, 0, 0, 0, 8});
        data.ApplyProcessing(5);
        EXPECT_EQ(Curve(data, 1), c.Expected) << std::hex << c.Code;
    }
}

// 80 samples at 1200 per second: 2 whole periods of f0 = 30 Hz.
TEST_F(ScanProcessing, BaseWavesAndTheVepFinder)
{
    TScanData data;
    Setup(data, 0x1101, 0, 75, 16, 80 / 1200.0f);
    // The loops below index 80 samples, so a different length has to stop the test here.
    ASSERT_EQ(data.RawData().GetPlotLen(), 80);
    std::vector<float> x(80);
    for (int i = 0; i < 80; ++i)
        x[size_t(i)] = float(2 * std::cos(2 * pi * 2 * i / 80 - 0.7) + 0.5 * std::cos(2 * pi * 4 * i / 80 - 2.0) +
                             0.3 * std::cos(2 * pi * 6 * i / 80));
    // Step 9 keeps only the 2-cycle wave and step 10 only the 4-cycle one, each with its amplitude
    // and phase. The 6-cycle part must vanish from both.
    for (const auto &[step, amplitude, cycles, phase] : {std::tuple{9, 2.0, 2, 0.7}, std::tuple{10, 0.5, 4, 2.0}}) {
        SetCurves(data, x);
        data.ApplyProcessing(step);
        const std::vector<float> y = Curve(data, 1);
        for (int i = 0; i < 80; ++i)
            EXPECT_NEAR(y[size_t(i)], amplitude * std::cos(2 * pi * cycles * i / 80 - phase), 1e-5) << step << " " << i;
    }

    SetCurves(data, x);
    data.ApplyProcessing(11);
    std::vector<float> expected = x;
    // The expected curve comes from the same template function, so this checks that the step
    // passes on the curve, its length and the rate of 1200 per second.
    VepTemplateCurve(expected.data(), 80, 1 / double(data.RawData().GetSamplePeriod()));
    EXPECT_EQ(Curve(data, 1), expected);
    EXPECT_EQ(data.GetProcessingText(1), QStringLiteral("BaseWave BaseWave 1H VEP-Finder"));
    // Extraction discards the processing and its counters.
    data.RecalculateCurves();
    EXPECT_EQ(data.GetProcessingText(1), QString());
}

} // namespace
