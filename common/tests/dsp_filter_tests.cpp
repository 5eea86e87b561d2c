/*
 * Tests the DSP filter chain from the tap convolution through the ini store, filter design and
 * spectrum analysis to RunDspFilter and the filter form. The fixture points the base path at a
 * temporary folder; tests write dsp_filt.ini there, run the code and compare curves, keys or
 * widget texts. Taps, decimal separator and the form that RunDspFilter keeps are shared by the
 * whole process, so the fixture resets them around each of its tests. Modal runners answer dialogs
 * and recording responders answer message boxes, so no test waits for a user.
 */
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/dsp/dsp_analysis.h"
#include "common/dsp/dsp_filter_design.h"
#include "common/dsp/dsp_filter_store.h"
#include "common/dsp/dsp_filters.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"
#include "platform/dsp/fir_design.h"
#include "platform/dsp/window_functions.h"
#include "platform/testkit/dsp_scipy_reference.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sample rate in Hz. At 1000 a curve of 1000 samples lasts one second, so any whole frequency in
// Hz gives whole cycles, and the highest usable frequency is 500 Hz.
constexpr double kFs = 1000;

// One base folder for the process: the filter form, once created, keeps its file.
QString BaseFolder()
{
    // Made at the first call and removed with its contents when the process ends, so the path
    // stays the same from test to test.
    static QTemporaryDir dir;
    return dir.path();
}

QString IniPath()
{
    return BaseFolder() + QStringLiteral("/dsp_filt.ini");
}

// Sample i is taken at time i / fs, and the phase is in radians. For example, 5 Hz at 1000 samples
// per second takes 200 samples a cycle, so 1000 samples hold 5 whole cycles.
std::vector<float> Sine(int count, double hz, double amplitude, double fs = kFs, double phase = 0)
{
    std::vector<float> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = float(amplitude * std::sin(2 * M_PI * hz * i / fs + phase));
    return v;
}

// Compares the samples from "from" up to but not including "to". Both vectors must reach that far,
// as nothing is checked here, and an empty range gives 0.
double MaxDiff(const std::vector<float> &a, const std::vector<float> &b, int from, int to)
{
    double d = 0;
    for (int i = from; i < to; ++i)
        d = std::max(d, double(std::abs(a[size_t(i)] - b[size_t(i)])));
    return d;
}

double MaxAbs(const std::vector<float> &a, int from, int to)
{
    double d = 0;
    for (int i = from; i < to; ++i)
        d = std::max(d, double(std::abs(a[size_t(i)])));
    return d;
}

// The amplitude response by its definition.
double Amplitude(const std::vector<double> &taps, double f, double fs)
{
    // Sums taps[n] * e^(-2 pi i f n / fs) as real and imaginary part. The length of that sum
    // ignores phase, so the delay of a symmetric filter does not disturb the comparison. At f = 0
    // it is the absolute sum of the taps.
    double re = 0, im = 0;
    for (size_t n = 0; n < taps.size(); ++n) {
        re += taps[n] * std::cos(2 * M_PI * f * double(n) / fs);
        im -= taps[n] * std::sin(2 * M_PI * f * double(n) / fs);
    }
    return std::hypot(re, im);
}

// Gives each test an absent ini file, no active taps and a form without curves. Use it for any
// test that runs filters or opens the form, since these work on state that outlives a single test.
class DspFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_base = GeneralData().BasePath;
        GeneralData().BasePath = BaseFolder();
        QFile::remove(IniPath());
        // The pointer may be null. If an earlier interactive run has created the form, it still
        // holds that run's filter name, which could decide what the next run loads, so name and
        // curves are cleared.
        if (TfmDspProz *form = DspFilterForm()) {
            form->FilterName.clear();
            form->ClearCurves();
        }
        // A count of 0 removes the active filter, so FirTapCount() starts at 0 whatever ran
        // before.
        SetFirTaps(0, nullptr);
    }
    void TearDown() override
    {
        SetFirTaps(0, nullptr);
        GeneralData().BasePath = m_base;
        // Several tests set a comma to see whether it is restored. TearDown also runs after a
        // failed ASSERT, so the comma cannot reach the number parsing of later tests.
        FormatSettings().DecimalSeparator = QLatin1Char('.');
    }

    // Takes raw bytes, so a test can state the exact file content, such as the UTF-8 pair C2 B5
    // for the micro sign.
    static void WriteIni(const QByteArray &text) { WriteBytes(IniPath(), text); }

private:
    QString m_base;
};

} // namespace

// --- FirFilterCurve: where each tap takes its sample from ---------------------------------

TEST_F(DspFilterTest, SingleTapAtEachPositionTakesTheSampleOfTheTable)
{
    // The curve values are their own 1-based positions, so Want reads as a list of source samples.
    // With 5 taps h is 2: for the tap at 0, output 0 takes sample 2 (value 3), and output 4 asks
    // for sample 6, which is clamped to 4 (value 5) or wrapped to 1 (value 2).
    struct TCase
    {
        int Taps;
        int Position;
        bool Cyclic;
        std::vector<float> Curve;
        std::vector<float> Want;
    };
    const std::vector<float> five{1, 2, 3, 4, 5};
    const std::vector<float> three{1, 2, 3};
    // Output k is element 2h + k of the extended curve, the tap at p reaches back p elements:
    // curve sample k + h - p, clamped or wrapped.
    const std::vector<TCase> cases{
        {5, 0, false, five, {3, 4, 5, 5, 5}},
        {5, 1, false, five, {2, 3, 4, 5, 5}},
        {5, 2, false, five, {1, 2, 3, 4, 5}},
        {5, 3, false, five, {1, 1, 2, 3, 4}},
        {5, 4, false, five, {1, 1, 1, 2, 3}},
        {5, 0, true, five, {3, 4, 5, 1, 2}},
        {5, 1, true, five, {2, 3, 4, 5, 1}},
        {5, 2, true, five, {1, 2, 3, 4, 5}},
        {5, 3, true, five, {5, 1, 2, 3, 4}},
        {5, 4, true, five, {4, 5, 1, 2, 3}},
        {4, 0, false, five, {3, 4, 5, 5, 5}},
        {4, 1, false, five, {2, 3, 4, 5, 5}},
        {4, 2, false, five, {1, 2, 3, 4, 5}},
        {4, 3, false, five, {1, 1, 2, 3, 4}},
        {4, 0, true, five, {3, 4, 5, 1, 2}},
        {4, 3, true, five, {5, 1, 2, 3, 4}},
        // 8 taps on 5 samples: 4 copies of sample 1 before, 4 of sample 5 after.
        {8, 0, false, five, {5, 5, 5, 5, 5}},
        {8, 4, false, five, {1, 2, 3, 4, 5}},
        {8, 7, false, five, {1, 1, 1, 1, 2}},
        // h = 4 larger than 3 samples: the lead-in starts at sample 3 - (4 mod 3) + 1 = 3.
        {9, 0, true, three, {2, 3, 1}},
        {9, 4, true, three, {1, 2, 3}},
        {9, 8, true, three, {3, 1, 2}},
        {9, 7, true, three, {1, 2, 3}},
    };
    for (const TCase &c : cases) {
        // A single 1 among zeros turns the filter into a pure shift. The shift is zero at position
        // count / 2, which is 2 for 5 taps and also for 4.
        std::vector<double> taps(size_t(c.Taps), 0.0);
        taps[size_t(c.Position)] = 1;
        SetFirTaps(c.Taps, taps.data());
        // The filter works in place, so it gets a copy and the table entry stays unchanged.
        std::vector<float> curve = c.Curve;
        FirFilterCurve(int(curve.size()), curve.data(), c.Cyclic);
        EXPECT_EQ(curve, c.Want) << c.Taps << " taps, 1 at " << c.Position << (c.Cyclic ? " cyclic" : "");
    }
}

TEST_F(DspFilterTest, NoFilterLeavesTheCurveAloneAndBadTapsRaise)
{
    std::vector<float> curve{1, 2, 3};
    FirFilterCurve(3, curve.data(), false); // taps never set
    EXPECT_EQ(curve, (std::vector<float>{1, 2, 3}));
    const double taps[] = {0.5, 0.5};
    SetFirTaps(2, taps);
    EXPECT_EQ(FirTapCount(), 2);
    SetFirTaps(0, nullptr);
    EXPECT_EQ(FirTapCount(), 0);
    FirFilterCurve(3, curve.data(), true);
    EXPECT_EQ(curve, (std::vector<float>{1, 2, 3}));

    // An empty curve is left alone, cyclic or not.
    SetFirTaps(2, taps);
    // A filter is active now, so it is the count of 0, and below it the null pointer, that must
    // stop the run.
    FirFilterCurve(0, curve.data(), true);
    FirFilterCurve(0, curve.data(), false);
    FirFilterCurve(3, nullptr, true);
    EXPECT_EQ(curve, (std::vector<float>{1, 2, 3}));

    // The second tap is not a number, which must be refused with an exception and not spread
    // through each filtered sample.
    const double bad[] = {1, std::nan("")};
    try {
        SetFirTaps(2, bad);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("NSP-Error: "))) << e.what();
    }
    // Two valid taps were active before the bad call. The count of 0 shows that a refused set
    // leaves no filter behind, not even the previous one.
    EXPECT_EQ(FirTapCount(), 0);
}

// --- the store ------------------------------------------------------------------------------

TEST_F(DspFilterTest, FormCreatesTheDefaultFilterWithEveryKeyAndNoStamp)
{
    {
        // Constructing the form is enough to write the default filter; it is never shown. The
        // inner scope ends its life before the file is examined.
        TfmDspProz form;
        EXPECT_EQ(form.cbFilters->count(), 1);
        EXPECT_EQ(form.cbFilters->itemText(0), QStringLiteral("DSP"));
        EXPECT_EQ(form.FilterName, QStringLiteral("DSP"));
    }
    const QString text = QString::fromUtf8(ReadBytes(IniPath()));
    EXPECT_FALSE(text.contains(QStringLiteral("[Info]"))) << text.toStdString();
    TExtInifile ini(IniPath());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList{QStringLiteral("DSP")});
    // These are the texts as stored: frequencies with three decimals and a point, switches as 0 or
    // 1, and one slider position per band, each closed by a semicolon.
    const std::vector<std::pair<const char *, const char *>> keys{{"Type", "2"},
                                                                  {"EqDb", "30"},
                                                                  {"EqCount", "5"},
                                                                  {"EqFreq1", "10.000"},
                                                                  {"EqFreq2", "50.000"},
                                                                  {"FreqFr", "0.000"},
                                                                  {"FreqTo", "110.000"},
                                                                  {"Steps", "400"},
                                                                  {"Peaks", "3"},
                                                                  {"ME", "V"},
                                                                  {"FFT", "1"},
                                                                  {"DFT", "0"},
                                                                  {"EqTracks", "0;0;0;0;0;"}};
    for (const auto &[key, value] : keys)
        EXPECT_EQ(ini.ReadString("DSP", key, "missing"), QString::fromLatin1(value)) << key;
    QStringList written;
    ini.ReadSection("DSP", written);
    EXPECT_EQ(written.size(), qsizetype(keys.size())); // no band-pass keys, no FreqVon/FreqBis
}

TEST_F(DspFilterTest, ReadRulesGiveDefaultsOutsideTheLimits)
{
    // [Edge], [Low] and [High] put values on or just past their limits, [Old] and [Both] hold the
    // older range keys, and [Bp] is a band-pass. The values 33,5 and 50,5 show that a decimal
    // comma is read like a point.
    WriteIni("[Edge]\nType=7\nEqDb=201\nEqCount=2\nEqFreq1=20\nEqFreq2=20.05\nFreqFr=5\nFreqTo=5.5\n"
             "Steps=19\nPeaks=1000\nME=kV\nFFT=0\nDFT=1\nEqTracks=5;10;\n"
             "[Low]\nEqDb=3\nEqCount=1\nEqFreq1=-1\nEqFreq2=10001\nSteps=10000\nPeaks=-1\nME=\xc2\xb5V\n"
             "[High]\nEqDb=2\nEqCount=13\nEqFreq1=10000\nFreqFr=10001\nFreqTo=10000\n"
             "[Old]\nFreqVon=2\nFreqBis=33,5\n"
             "[Both]\nFreqVon=2\nFreqBis=33\nFreqTo=70\n"
             "[Bp]\nType=1\nBpCFreq=50,5\nBpTBW1=2\nBpDb=12\n");
    TExtInifile ini(IniPath());
    // A value outside its limits is replaced by the default and not by the nearest limit: EqDb 201
    // becomes 30 and Steps 19 becomes 400. Peaks 1000 is still accepted, and the unknown unit kV
    // gives V.
    const TDspFilterParams edge = ReadDspFilterParams(ini, "Edge");
    EXPECT_EQ(edge.Type, 7); // any type but 1 is an equalizer
    EXPECT_EQ(edge.EqDb, 30);
    EXPECT_EQ(edge.EqCount, 2); // two bands are valid in the file
    EXPECT_DOUBLE_EQ(edge.EqFreq1, 20);
    EXPECT_DOUBLE_EQ(edge.EqFreq2, 22); // less than 0.1 above F1: F1 + 2
    EXPECT_DOUBLE_EQ(edge.FreqFr, 5);
    EXPECT_DOUBLE_EQ(edge.FreqTo, 110); // must be FreqFr + 1 at least
    EXPECT_EQ(edge.Steps, 400);
    EXPECT_EQ(edge.Peaks, 1000);
    EXPECT_EQ(edge.ME, QStringLiteral("V"));
    EXPECT_FALSE(edge.FFT);
    EXPECT_TRUE(edge.DFT);
    EXPECT_EQ(edge.EqTracks, QStringLiteral("5;10;"));

    // EqDb 3 and Steps 10000 are accepted at their limits. EqCount 1, EqFreq1 -1, EqFreq2 10001
    // and Peaks -1 lie outside and give 5, 10, 50 and 3.
    const TDspFilterParams low = ReadDspFilterParams(ini, "Low");
    EXPECT_EQ(low.EqDb, 3);
    EXPECT_EQ(low.EqCount, 5);
    EXPECT_DOUBLE_EQ(low.EqFreq1, 10);
    EXPECT_DOUBLE_EQ(low.EqFreq2, 50);
    EXPECT_EQ(low.Steps, 10000);
    EXPECT_EQ(low.Peaks, 3);
    EXPECT_EQ(low.ME, QStringLiteral("\u00b5V"));

    // EqFreq1 is valid at 10000, so the second frequency is raised to F1 + 2 = 10002, although
    // [Low] shows that 10001 is refused as a value from the file. EqDb 2 and EqCount 13 fall back
    // to 30 and 5.
    const TDspFilterParams high = ReadDspFilterParams(ini, "High");
    EXPECT_EQ(high.EqDb, 30);
    EXPECT_EQ(high.EqCount, 5);
    EXPECT_DOUBLE_EQ(high.EqFreq1, 10000);
    EXPECT_DOUBLE_EQ(high.EqFreq2, 10002); // the default 50 is below F1
    EXPECT_DOUBLE_EQ(high.FreqFr, 0);
    EXPECT_DOUBLE_EQ(high.FreqTo, 10000);

    // The range that older files wrote is read when the section has neither FreqFr nor FreqTo.
    const TDspFilterParams old = ReadDspFilterParams(ini, "Old");
    EXPECT_DOUBLE_EQ(old.FreqFr, 2);
    EXPECT_DOUBLE_EQ(old.FreqTo, 33.5);
    // One new key is enough to switch the old pair off: FreqTo is 70, and FreqFr takes its default
    // 0 and not the 2 of FreqVon.
    const TDspFilterParams both = ReadDspFilterParams(ini, "Both");
    EXPECT_DOUBLE_EQ(both.FreqFr, 0);
    EXPECT_DOUBLE_EQ(both.FreqTo, 70);

    const TDspFilterParams bp = ReadDspFilterParams(ini, "Bp");
    EXPECT_EQ(bp.Type, DspFilterTypeBandpass);
    EXPECT_DOUBLE_EQ(bp.BpCFreq, 50.5);
    EXPECT_DOUBLE_EQ(bp.BpTBW1, 2);
    // BpTBW2 and BpTBand are not in the section, so both take the default 1.
    EXPECT_DOUBLE_EQ(bp.BpTBW2, 1);
    EXPECT_DOUBLE_EQ(bp.BpTBand, 1);
    EXPECT_EQ(bp.BpDb, 12);
    // BpDb is optional, so a section without the key can be told apart from one that stores 0.
    EXPECT_FALSE(ReadDspFilterParams(ini, "Edge").BpDb.has_value());

    // A section that does not exist reads as a full set of defaults and raises nothing, so callers
    // must check the name themselves if they need to know.
    const TDspFilterParams missing = ReadDspFilterParams(ini, "Nowhere");
    EXPECT_EQ(missing.EqCount, 5);
    EXPECT_DOUBLE_EQ(missing.FreqTo, 110);
    EXPECT_DOUBLE_EQ(missing.BpCFreq, 60);
}

TEST_F(DspFilterTest, WritingKeepsThePairThatIsReadAndLeavesBandpassKeys)
{
    WriteIni("[Old]\nFreqVon=2\nFreqBis=33\nBpCFreq=70\n");
    TExtInifile ini(IniPath());
    TDspFilterParams p = ReadDspFilterParams(ini, "Old");
    // Builds the stored form of three slider positions, "0;6;12;", with the closing semicolon that
    // ApplyEqTracks needs to accept the last entry.
    p.EqTracks = FormatEqTracks({0, 6, 12});
    p.EqCount = 3;
    p.EqFreq1 = 12.3456;
    // Writing moves the range 2..33 from the old keys to FreqFr and FreqTo and removes the old
    // ones, so the file holds the range only once and reads back the same.
    WriteDspFilterParams(ini, "Old", p);
    EXPECT_FALSE(ini.ValueExists("Old", "FreqVon"));
    EXPECT_FALSE(ini.ValueExists("Old", "FreqBis"));
    EXPECT_EQ(ini.ReadString("Old", "FreqFr", ""), QStringLiteral("2.000"));
    EXPECT_EQ(ini.ReadString("Old", "FreqTo", ""), QStringLiteral("33.000"));
    // Frequencies are rounded to three decimals on writing, so 12.3456 is stored as 12.346 and the
    // rest is lost.
    EXPECT_EQ(ini.ReadString("Old", "EqFreq1", ""), QStringLiteral("12.346"));
    EXPECT_EQ(ini.ReadString("Old", "EqTracks", ""), QStringLiteral("0;6;12;"));
    EXPECT_EQ(ini.ReadString("Old", "BpCFreq", ""), QStringLiteral("70")); // not written, kept
    const TDspFilterParams back = ReadDspFilterParams(ini, "Old");
    EXPECT_DOUBLE_EQ(back.FreqFr, 2);
    EXPECT_DOUBLE_EQ(back.FreqTo, 33);
}

TEST(DspFilterStore, EqTracksAndGains)
{
    // A slider position is an attenuation in dB: position p gives the gain 10^(-p / 20), so 0 is a
    // gain of 1 and 6 about one half. PositionFromGain gets back to the whole position.
    EXPECT_NEAR(GainFromPosition(6), 0.501187, 1e-6); // 10^(-0.3)
    EXPECT_EQ(PositionFromGain(GainFromPosition(6)), 6);
    EXPECT_EQ(PositionFromGain(1.0), 0);

    std::vector<int> positions{1, 2, 3, 4, 5};
    // No whole slider position gives a gain of exactly 0.25, so a gain that was recalculated by
    // mistake would show.
    std::vector<double> gains(5, 0.25);
    // Two entries for five bands: positions and gains of the first two change, the other three
    // stay. The last two arguments are the ends of the slider.
    ApplyEqTracks(QStringLiteral("5;10;"), positions, gains, 0, 30);
    EXPECT_EQ(positions, (std::vector<int>{5, 10, 3, 4, 5}));
    EXPECT_DOUBLE_EQ(gains[0], GainFromPosition(5));
    EXPECT_DOUBLE_EQ(gains[1], GainFromPosition(10));
    EXPECT_DOUBLE_EQ(gains[2], 0.25);

    // Outside the slider, not a number, equal to the position, or without its ";": kept.
    positions = {1, 2, 3, 4, 5};
    gains.assign(5, 0.25);
    // Entry by entry: 31 is above the limit of 30, x is no number, 3 already is the third
    // position, -1 is below 0, and 7 has no closing semicolon.
    ApplyEqTracks(QStringLiteral("31;x;3;-1;7"), positions, gains, 0, 30);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(gains, std::vector<double>(5, 0.25));
    // The same -1 is accepted once the slider reaches from -30 to 30, so the limits come from the
    // arguments.
    ApplyEqTracks(QStringLiteral("-1;"), positions, gains, -30, 30);
    EXPECT_EQ(positions[0], -1);
}

// --- the designed filters ---------------------------------------------------------------------

TEST(DspFilterDesign, EqualizerBandsMeetTheirTolerancesAndSumToADelay)
{
    struct TCase
    {
        int Count;
        double F1, F2, Fs;
    };
    for (const TCase &c :
         {TCase{5, 10, 50, 1000}, TCase{2, 10, 50, 1000}, TCase{12, 5, 115, 500}, TCase{3, 1, 4, 250}}) {
        SCOPED_TRACE(::testing::Message() << c.Count << " bands " << c.F1 << ".." << c.F2 << " at " << c.Fs);
        const auto bands = DesignEqualizerBands(c.Count, c.F1, c.F2, c.Fs);
        ASSERT_EQ(int(bands.size()), c.Count);
        // Distance between neighbouring band centres, for example (50 - 10) / 4 = 10 Hz for five
        // bands. Count must be at least 2, or this divides by zero.
        const double s = (c.F2 - c.F1) / (c.Count - 1);
        const size_t n = bands[0].Taps.size();
        // An odd length has a middle tap at n / 2, so the filter delays by a whole number of
        // samples and the preview and the applied curve can stay in place.
        ASSERT_EQ(n % 2, 1u);
        // Adds the bands tap by tap. With all gains at 1 the result must be a single 1 in the
        // middle, which means that an equalizer with its sliders at 0 returns the curve unchanged.
        std::vector<double> sum(n, 0.0);
        for (int b = 0; b < c.Count; ++b) {
            ASSERT_EQ(bands[size_t(b)].Taps.size(), n);
            for (size_t i = 0; i < n; ++i)
                sum[i] += bands[size_t(b)].Taps[i];
            // Pass band: F1 and below for the low-pass, the centre for a middle band, F2 and
            // above for the high-pass; stop band beyond one step s.
            const double centre = c.F1 + b * s;
            double ripple = 0, stop = 0;
            // Scans 2001 frequencies evenly from 0 to half the sample rate, both ends included.
            for (int k = 0; k <= 2000; ++k) {
                const double f = c.Fs / 2 * k / 2000;
                const double a = Amplitude(bands[size_t(b)].Taps, f, c.Fs);
                // A middle band has no flat pass range, so it yields false here and is judged
                // after the loop at its centre alone.
                const bool pass = b == 0 ? f <= c.F1 : b == c.Count - 1 ? f >= c.F2 : false;
                if (pass) ripple = std::max(ripple, std::abs(a - 1));
                if (std::abs(f - centre) >= s && (b == 0 ? f > centre : b == c.Count - 1 ? f < centre : true))
                    stop = std::max(stop, a);
            }
            if (b > 0 && b < c.Count - 1) ripple = std::abs(Amplitude(bands[size_t(b)].Taps, centre, c.Fs) - 1);
            EXPECT_LE(ripple, 0.01) << "band " << b + 1;
            EXPECT_LE(stop, 0.01) << "band " << b + 1; // 40 dB
        }
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(sum[i], i == n / 2 ? 1.0 : 0.0, 1e-13) << i;
    }
    EXPECT_EQ(DesignEqualizerBands(2, 10, 50, 1000)[0].Label, QStringLiteral("<10"));
    EXPECT_EQ(DesignEqualizerBands(2, 10, 50, 1000)[1].Label, QStringLiteral(">50"));
    // The step is (15 - 10) / 3, so the second of four bands lies at 11.67 Hz and its label is
    // rounded to one decimal.
    EXPECT_EQ(DesignEqualizerBands(4, 10, 15, 1000)[1].Label, QStringLiteral("11.7"));
}

TEST(DspFilterDesign, EqualizerBandsMatchScipyFirwin)
{
    const int count = 5;
    const double f1 = 10, f2 = 50, s = 10;
    const auto bands = DesignEqualizerBands(count, f1, f2, kFs);
    QJsonArray firwin;
    for (int b = 0; b < count; ++b) {
        // The cutoffs lie halfway between centres: band 1 ends at 15 Hz, band 2 covers 15 to 25,
        // and the last begins at 45. Neighbours share a cutoff, which is why the bands add up to a
        // delay.
        const double c = f1 + b * s;
        const QJsonArray cutoff = b == 0           ? QJsonArray{c + s / 2}
                                  : b == count - 1 ? QJsonArray{c - s / 2}
                                                   : QJsonArray{c - s / 2, c + s / 2};
        // The option scale is off because firwin would otherwise normalise each filter to a gain
        // of exactly 1 at one frequency, and its taps would differ. Only the first band, a
        // low-pass, lets 0 Hz through.
        firwin.append(QJsonObject{{"numtaps", int(bands[0].Taps.size())},
                                  {"cutoff", cutoff},
                                  {"window", QJsonArray{"kaiser", KaiserBetaForAttenuation(40)}},
                                  {"pass_zero", b == 0},
                                  {"scale", false},
                                  {"fs", kFs}});
    }
    QString skip;
    const auto answer = RunScipyReference({{"firwin", firwin}}, &skip);
    // Without a usable scipy the comparison is skipped with the reason given and does not count as
    // a failure.
    if (!answer) GTEST_SKIP() << skip.toStdString();
    for (int b = 0; b < count; ++b) {
        const auto want = FromJsonArray((*answer)[QStringLiteral("firwin")].toArray()[b]);
        ASSERT_EQ(want.size(), bands[size_t(b)].Taps.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(bands[size_t(b)].Taps[i], want[i], 1e-12) << b << " " << i;
    }
}

TEST(DspFilterDesign, BandpassMeetsItsTolerancesWithTheGainOfItsSlider)
{
    // A width of 10 around 60 Hz gives 55 to 65. The two transition widths differ on purpose: 65 +
    // 5 = 70 and 55 - 10 = 45 are the stop edges, so an exchange of the two would fail.
    const auto taps = DesignBandpassTaps(60, 10, 5, 10, 6, kFs); // pass 55..65, stop <= 45 and >= 70
    const double gain = GainFromPosition(6);
    // Position 6 makes the expected gain about 0.5, and the tolerance of 1 % is taken relative to
    // that gain, in the pass band and in the stop band.
    for (double f = 55; f <= 65; f += 0.25)
        EXPECT_NEAR(Amplitude(taps, f, kFs), gain, 0.01 * gain) << f;
    for (double f : {0.0, 20.0, 45.0, 70.0, 100.0, 499.0})
        EXPECT_LE(Amplitude(taps, f, kFs), 0.01 * gain) << f;
    // Half the width of 10 puts the lower pass edge at 0 Hz, and the transition of 1 Hz takes the
    // stop edge to -1.
    EXPECT_THROW(DesignBandpassTaps(5, 10, 1, 1, 0, kFs), Exception); // stop edge below 0 Hz
}

// --- the analysis ------------------------------------------------------------------------------

TEST(DspAnalysis, PhaseAngleWrapPhaseAndSingleFrequency)
{
    // The arguments are the real and the imaginary part, in that order. The angle of 0, 0 has no
    // mathematical value and is set to 0.
    EXPECT_DOUBLE_EQ(PhaseAngle(0, 0), 0);
    EXPECT_DOUBLE_EQ(PhaseAngle(0, 2), M_PI / 2);
    EXPECT_DOUBLE_EQ(PhaseAngle(0, -2), -M_PI / 2);
    EXPECT_DOUBLE_EQ(PhaseAngle(1, 0), 0);
    EXPECT_DOUBLE_EQ(PhaseAngle(-1, 0), M_PI);
    EXPECT_DOUBLE_EQ(PhaseAngle(1, 1), M_PI / 4);
    // WrapPhase gives 90 - x, brought into the range -180 to 180. For example 300 gives -210 and
    // then 150, and 630 gives -540 and then -180. Both ends occur: -90 gives 180 and 270 gives
    // -180.
    for (const auto &[x, want] : std::vector<std::pair<double, double>>{
             {0, 90}, {90, 0}, {-180, -90}, {300, 150}, {-90, 180}, {630, -180}, {270, -180}})
        EXPECT_DOUBLE_EQ(WrapPhase(x), want) << x;

    // 12 whole cycles of 1.5 sin(. + 30 degrees) in 1000 samples.
    std::vector<double> v(1000);
    // Whole cycles leave no remainder at the end of the data, so amplitude and phase can be
    // compared to within 1e-12.
    for (int i = 0; i < 1000; ++i)
        v[size_t(i)] = 1.5 * std::sin(2 * M_PI * 12 * i / 1000.0 + M_PI / 6);
    TSingleFreq r = SingleFreqDFT(v.data(), 1000, 12);
    EXPECT_NEAR(r.Amplitude, 1.5, 1e-12);
    EXPECT_NEAR(r.Phase, M_PI / 6, 1e-12);
    EXPECT_NEAR(WrapPhase(r.Phase * 180 / M_PI), 60, 1e-9);

    // 2.5 cycles: the phase is read after 2 whole cycles, at sample round(2 * 100 / 2.5) = 80.
    std::vector<double> w(100);
    // A cycle takes 40 samples here, so 80 samples hold the two whole ones. The half cycle left
    // over would shift the phase away from 0.5.
    for (int i = 0; i < 100; ++i)
        w[size_t(i)] = std::sin(2 * M_PI * 2.5 * i / 100 + 0.5);
    EXPECT_NEAR(SingleFreqDFT(w.data(), 100, 2.5).Phase, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(SingleFreqDFT(w.data(), 100, 0.5).Phase, 0); // no whole cycle
    EXPECT_DOUBLE_EQ(SingleFreqDFT(w.data(), 100, 0).Phase, 0);
}

TEST(DspAnalysis, SteppedDftFindsThePeaksAtTheirFrequencies)
{
    std::vector<double> v(1000);
    for (int i = 0; i < 1000; ++i)
        v[size_t(i)] = 1.5 * std::sin(2 * M_PI * 12 * i / 1000.0) + 0.5 * std::sin(2 * M_PI * 31 * i / 1000.0);
    // Scans 0 to 40 Hz in 400 steps of 0.1 Hz. Both ends count, which gives 401 points, and 12 Hz
    // and 31 Hz fall on points 120 and 310, so the peaks are met exactly.
    const TDftResult r = ExecDFT(v.data(), 1000, 1000, 0, 40, 400, 2);
    ASSERT_EQ(r.Points.size(), 401u);
    EXPECT_NEAR(r.Points[1].Frequency - r.Points[0].Frequency, 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(r.Points.back().Frequency, 40);
    ASSERT_EQ(r.Peaks.size(), 2u);
    EXPECT_NEAR(r.Peaks[0].Frequency, 12, 1e-9);
    EXPECT_NEAR(r.Peaks[0].Amplitude, 1.5, 1e-9);
    EXPECT_NEAR(r.Peaks[1].Frequency, 31, 1e-9);
    EXPECT_NEAR(r.Peaks[1].Amplitude, 0.5, 1e-9);
}

TEST(DspAnalysis, DataWindowZoomAndRepeat)
{
    // The lengths fit 2^(6 + maximum - zoom): 2^10 = 1024 is clipped to the 1000 samples, zoom 1
    // gives 2^9 = 512, and 5000 samples with a maximum of 6 give 2^12 = 4096.
    EXPECT_EQ(ZoomMaximum(1000), 4);
    EXPECT_EQ(DataWindowLength(4, 0, 1000), 1000); // 1024 clipped
    EXPECT_EQ(DataWindowLength(4, 1, 1000), 512);
    EXPECT_EQ(ZoomMaximum(5000), 6);
    EXPECT_EQ(DataWindowLength(6, 0, 5000), 4096);
    EXPECT_EQ(RepeatFactor(QStringLiteral("10x")), 10);
    EXPECT_EQ(RepeatFactor(QStringLiteral("4x")), 4);
    // A text without a leading number means no repetition, so the factor is 1 and never 0, which
    // would leave no samples.
    EXPECT_EQ(RepeatFactor(QStringLiteral("x")), 1);
    EXPECT_EQ(RepeatFactor(QString()), 1);
    // The largest power of two that does not exceed the sample count. A count that already is one,
    // like 1024, is used whole.
    EXPECT_EQ(SpectrumLength(1000), 512);
    EXPECT_EQ(SpectrumLength(5000), 4096);
    EXPECT_EQ(SpectrumLength(1024), 1024);

    // The last argument multiplies each sample. In the second call a window of 2 out of 3 samples
    // is asked for at position 3, which is cut to 3 - 2 + 1 = 2 and gives samples 2 and 3.
    const std::vector<float> curve{1, 2, 3};
    // Move position 2 of 9 repeated samples: from sample 2, wrapping after sample 3.
    EXPECT_EQ(BuildDataWindow(curve.data(), 3, 9, 5, 2, 1000), (std::vector<double>{2000, 3000, 1000, 2000, 3000}));
    // The start never passes available - N + 1.
    EXPECT_EQ(BuildDataWindow(curve.data(), 3, 3, 2, 3, 1), (std::vector<double>{2, 3}));
}

// --- RunDspFilter without the form ----------------------------------------------------------------

TEST_F(DspFilterTest, EqualizerKeepsThePassBandAndRemovesTheStopBand)
{
    // Bands 2 and 3 of three attenuated by 200 dB: a low-pass passing up to 10 Hz.
    WriteIni("[Lowpass]\nEqCount=3\nEqFreq1=10\nEqFreq2=50\nEqDb=200\nEqTracks=0;200;200;\n"
             "[Two]\nEqCount=2\nEqFreq1=10\nEqFreq2=50\nEqDb=200\nEqTracks=0;200;\n");
    // In both sections only band 1, the low-pass, keeps a gain of 1, as position 200 means
    // 10^(-10). 5 Hz lies in its pass band. 80 Hz lies in the stop band, which begins at 30 Hz for
    // three bands and at 50 Hz for two.
    for (const char *name : {"Lowpass", "Two"}) {
        SCOPED_TRACE(name);
        for (bool cyclic : {true, false}) {
            // Whole cycles in the curve, so the cyclic filter sees no seam.
            const std::vector<float> slow = Sine(1000, 5, 1), fast = Sine(1000, 80, 1);
            // RunDspFilter overwrites the curves it is given, so it works on copies and the
            // originals serve for the comparison.
            std::vector<float> a = slow, b = fast;
            float *curves[] = {a.data(), b.data()};
            // A return value of 1 means that the curves were filtered. Both curves go through the
            // same taps in one call.
            ASSERT_EQ(RunDspFilter(curves, 2, 1000, "Seg.", kFs, cyclic, name, false), 1);
            const int h = FirTapCount() / 2;
            // Not cyclic, the ends are extended by repeating samples: judge the inside.
            const int from = cyclic ? 0 : h, to = cyclic ? 1000 : 1000 - h;
            // The limit is the design tolerance of 0.01 for an amplitude of 1, plus a small margin
            // for the float samples.
            EXPECT_LE(MaxDiff(a, slow, from, to), 0.011) << cyclic;
            EXPECT_LE(MaxAbs(b, from, to), 0.011) << cyclic;
        }
    }
}

TEST_F(DspFilterTest, StoredBandpassIsTheFilterApplied)
{
    // The equalizer keys of the section describe a low-pass that would remove 60 Hz.
    WriteIni("[Bp]\nType=1\nBpCFreq=60\nBpTBand=10\nBpTBW1=10\nBpTBW2=10\n"
             "EqCount=3\nEqFreq1=10\nEqFreq2=50\nEqTracks=0;200;200;\nEqDb=200\n");
    // The band passes 55 to 65 Hz and stops below 45 and above 75, so 20 and 100 Hz must vanish.
    // If the equalizer keys were used, the 60 Hz curve would be the one to vanish.
    const std::vector<float> in = Sine(1000, 60, 2), low = Sine(1000, 20, 2), high = Sine(1000, 100, 2);
    std::vector<float> a = in, b = low, c = high;
    float *curves[] = {a.data(), b.data(), c.data()};
    ASSERT_EQ(RunDspFilter(curves, 3, 1000, "", kFs, true, "Bp", false), 1);
    // The amplitude is 2, so the tolerance of 0.01 doubles to 0.02 before the margin. The section
    // has no BpDb, and the curve is expected back at its full height.
    EXPECT_LE(MaxDiff(a, in, 0, 1000), 0.021);
    EXPECT_LE(MaxAbs(b, 0, 1000), 0.021);
    EXPECT_LE(MaxAbs(c, 0, 1000), 0.021);
}

TEST_F(DspFilterTest, SetUpFailuresReturnZeroWithoutABoxAndLeaveTheCurves)
{
    // Each section fails in the set-up for its own reason. At 1000 samples per second 600 Hz and
    // 2000 Hz lie above the limit of 500, and [BpBelow] has its lower pass edge at 1 Hz, so a
    // transition of 5 ends at -4.
    WriteIni("[F1]\nEqFreq1=0.05\nEqFreq2=50\n"    // valid in the file, below the set-up's 0.1
             "[Close]\nEqFreq1=10\nEqFreq2=10.5\n" // less than 1 Hz apart
             "[Nyquist]\nEqFreq1=10\nEqFreq2=600\n"
             "[BpWide]\nType=1\nBpCFreq=2000\n"
             "[BpBelow]\nType=1\nBpCFreq=2\nBpTBand=2\nBpTBW1=5\n"
             "[Fine]\n");
    // Records the message boxes that would be shown. The list must be empty at the end, since a
    // run without the form may report a failure only by its return value.
    TRecordingResponder responder;
    const std::vector<float> original = Sine(100, 50, 1);
    struct TCase
    {
        const char *Name;
        float Rate;
        int Curves;
        int Count;
    };
    // The last four cases use [Fine], whose values are all defaults, so the failure comes from the
    // rate, the number of curves or the number of samples.
    for (const TCase &c : {TCase{"F1", 1000, 1, 100}, TCase{"Close", 1000, 1, 100}, TCase{"Nyquist", 1000, 1, 100},
                           TCase{"BpWide", 1000, 1, 100}, TCase{"BpBelow", 1000, 1, 100}, TCase{"Fine", 0, 1, 100},
                           TCase{"Fine", -5, 1, 100}, TCase{"Fine", 1000, 0, 100}, TCase{"Fine", 1000, 1, 0}}) {
        std::vector<float> curve = original;
        float *curves[] = {curve.data()};
        EXPECT_EQ(RunDspFilter(curves, c.Curves, c.Count, "C", c.Rate, false, c.Name, false), 0)
            << c.Name << " at " << c.Rate;
        EXPECT_EQ(curve, original) << c.Name;
    }
    EXPECT_TRUE(responder.Requests().isEmpty());
    // Counter-check: the same section and the same curve succeed with valid arguments.
    std::vector<float> curve = original;
    EXPECT_EQ(RunDspFilterOnCurve(curve.data(), 100, "C", 1000, "Fine", false), 1);
}

TEST_F(DspFilterTest, EmptyNamesAreDspAndCurveAndTheSeparatorIsRestored)
{
    ResetDebugLog();
    // The fixture does not restore LogMask, so the test saves it here and puts it back at the end.
    const int mask = GeneralData().LogMask;
    GeneralData().LogMask = 0x10000 | 0x10;
    // The caller's separator is a comma. The run must still read and write the numbers of the
    // store with a point and then hand the comma back.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    std::vector<float> curve = Sine(200, 5, 1);
    // The empty filter name selects DSP, and the store does not exist yet, so the default filter
    // has to be supplied by the run.
    EXPECT_EQ(RunDspFilterOnCurve(curve.data(), 200, "", 1000, "", false), 1);
    EXPECT_EQ(LastDspFilterName(), QStringLiteral("DSP"));
    EXPECT_FALSE(DspFiltersChanged());
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    const QString log = DebugLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Start: run DSP filter DSP"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Done: run DSP filter DSP"))) << log.toStdString();
    GeneralData().LogMask = mask;
    ResetDebugLog();
}

TEST_F(DspFilterTest, RunsWithoutTheFormWriteTheDefaultStoreAsTheFormDoes)
{
    {
        TfmDspProz form;
    }
    // The bytes that the form writes serve as the reference, so both ways of creating the store
    // must agree in the order and spelling of each key.
    const QByteArray byForm = ReadBytes(IniPath());
    ASSERT_TRUE(byForm.contains("[DSP]"));

    std::vector<float> curve = Sine(200, 5, 1);
    ASSERT_TRUE(QFile::remove(IniPath()));
    EXPECT_EQ(RunDspFilterOnCurve(curve.data(), 200, "C", 1000, "", false), 1);
    EXPECT_EQ(ReadBytes(IniPath()), byForm);
    // Also a run that refuses its curves.
    ASSERT_TRUE(QFile::remove(IniPath()));
    // The null curve is refused with 0, yet the default store has been written. The unknown name
    // "Other" gets no section, because the file equals the form's byte for byte.
    EXPECT_EQ(RunDspFilterOnCurve(nullptr, 0, "C", 1000, "Other", false), 0);
    EXPECT_EQ(ReadBytes(IniPath()), byForm);

    // A store with a filter, and a protected one, stay as they are.
    WriteIni("[Own]\nEqCount=3\n");
    EXPECT_EQ(RunDspFilterOnCurve(curve.data(), 200, "C", 1000, "Own", false), 1);
    EXPECT_EQ(ReadBytes(IniPath()), QByteArray("[Own]\nEqCount=3\n"));
    // The store is empty and read-only, so the default filter cannot be saved. The run still
    // succeeds with the default values and leaves the file empty.
    WriteIni("");
    SetFileMode(IniPath(), 0444);
    EXPECT_EQ(RunDspFilterOnCurve(curve.data(), 200, "C", 1000, "", false), 1);
    EXPECT_EQ(ReadBytes(IniPath()), QByteArray());
}

// --- RunDspFilter with the form ------------------------------------------------------------------

TEST_F(DspFilterTest, InteractiveShowsTheCurvesFiltersNothingAndDropsThem)
{
    // Each curve has 300 samples. That is short enough for the form to offer repeating it, and the
    // copies on the next line prove afterwards that nothing was filtered.
    std::vector<float> a = Sine(300, 10, 1), b = Sine(300, 20, 1), c = Sine(300, 30, 1);
    const std::vector<float> a0 = a, b0 = b, c0 = c;
    float *curves[] = {a.data(), b.data(), c.data()};
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    int shown = 0;
    // The runner is called in place of the dialog's own modal loop, so the checks inside it see
    // the form as a user would while it is open.
    TScopedModalRunner runner([&](QDialog &dialog) {
        auto *form = qobject_cast<TfmDspProz *>(&dialog);
        if (!form) return int(QDialog::Rejected);
        ++shown;
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        EXPECT_EQ(form->CurveCount, 3);
        // The form keeps the caller's pointer and makes no copy, so the buffers must stay alive as
        // long as the curves are registered.
        EXPECT_EQ(form->Curves[0].Data, a.data());
        // The number of the curve is added to the name: "Segment.1" plus "2" for the second one
        // gives exactly 10 characters.
        EXPECT_EQ(form->Curves[1].Name, QStringLiteral("Segment.12")); // cut at 10 characters
        EXPECT_EQ(form->Curves[2].Count, 300);
        EXPECT_TRUE(form->Cyclic);
        EXPECT_EQ(form->SampleRate, 1000);
        EXPECT_EQ(form->cbData->count(), 3);
        EXPECT_TRUE(form->cbMult->isVisibleTo(form));
        // A factor of 4 repeats the 300 samples to 1200, all of which fit into the window. Element
        // 307 is therefore sample 7 of the second repetition.
        EXPECT_EQ(form->cbMult->currentText(), QStringLiteral("4x"));
        EXPECT_EQ(form->AvailableSamples(), 1200);
        // The window repeats the curve.
        EXPECT_EQ(form->WindowData().size(), 1200u);
        EXPECT_DOUBLE_EQ(form->WindowData()[300 + 7], double(a[7]));
        return int(QDialog::Accepted);
    });
    // The form was accepted, yet the result is 0: an interactive run lets the user edit filters
    // and never changes the curves.
    EXPECT_EQ(RunDspFilter(curves, 3, 300, "Segment.1", 1000, true, "", true), 0);
    // Without this count a form that never opened would pass, as the checks inside the runner
    // would simply not run.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
    EXPECT_EQ(c, c0);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    ASSERT_NE(DspFilterForm(), nullptr);
    EXPECT_EQ(DspFilterForm()->CurveCount, 0);
    // The form outlives the run, but the vectors belong to the caller, so keeping their addresses
    // would leave dangling pointers.
    EXPECT_EQ(DspFilterForm()->Curves[0].Data, nullptr);
    EXPECT_EQ(LastDspFilterName(), QStringLiteral("DSP"));
    EXPECT_FALSE(DspFiltersChanged());
}

TEST_F(DspFilterTest, SavingInTheFormIsReportedAndAnExceptionStillCleansUp)
{
    std::vector<float> a = Sine(300, 10, 1);
    float *curves[] = {a.data()};
    TRecordingResponder responder;
    // The same runner serves two nested dialogs: clicking BitBtn2 in the form asks for a filter
    // name, which comes back here as a QInputDialog before the click returns.
    TScopedModalRunner runner([&](QDialog &dialog) {
        if (auto *ask = qobject_cast<QInputDialog *>(&dialog)) {
            EXPECT_EQ(ask->labelText(), QStringLiteral("Enter new filter name"));
            ask->setTextValue(QStringLiteral("Mine"));
            return int(QDialog::Accepted);
        }
        auto *form = qobject_cast<TfmDspProz *>(&dialog);
        EXPECT_TRUE(form->BitBtn2->isEnabled());
        // Position 6 on the second slider is what the file must later show as "0;6;0;0;0;".
        form->EqTracks[1]->setValue(6);
        form->BitBtn2->click();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(RunDspFilterOnCurve(a.data(), 300, "C", 1000, "DSP", true), 0);
    EXPECT_TRUE(DspFiltersChanged());
    EXPECT_EQ(LastDspFilterName(), QStringLiteral("Mine"));
    TExtInifile ini(IniPath());
    EXPECT_EQ(ini.ReadString("Mine", "EqTracks", ""), QStringLiteral("0;6;0;0;0;"));
    // "Mine" is a new name, so it is saved without a question.
    EXPECT_TRUE(responder.Requests().isEmpty());

    // Saving under the name again asks before it overwrites.
    {
        // Answers the next message box with Cancel. It lives only in this block, as does the
        // runner below it.
        TRecordingResponder cancel({mrCancel});
        TScopedModalRunner again([&](QDialog &dialog) {
            if (auto *ask = qobject_cast<QInputDialog *>(&dialog)) {
                ask->setTextValue(QStringLiteral("Mine"));
                return int(QDialog::Accepted);
            }
            auto *form = qobject_cast<TfmDspProz *>(&dialog);
            form->EqTracks[1]->setValue(9);
            form->BitBtn2->click();
            return int(QDialog::Accepted);
        });
        RunDspFilter(curves, 1, 300, "C", 1000, false, "Mine", true);
        EXPECT_EQ(cancel.Texts(), QStringList{QStringLiteral("Filter exists - overwrite with new parameters?")});
        // The slider stood at 9 when the question was cancelled, so the 6 in the file shows that
        // nothing was overwritten.
        EXPECT_EQ(TExtInifile(IniPath()).ReadString("Mine", "EqTracks", ""), QStringLiteral("0;6;0;0;0;"));
        // The flag was true after the first run. It tells about the latest run alone, so it has to
        // be reset at the start of each.
        EXPECT_FALSE(DspFiltersChanged());
    }

    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // Throws from where the dialog would run. The exception must reach the caller, but separator
    // and curves have to be put right on the way out.
    TScopedModalRunner failing([](QDialog &) -> int { throw Exception(QStringLiteral("boom")); });
    EXPECT_THROW(RunDspFilter(curves, 1, 300, "C", 1000, false, "Mine", true), Exception);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(DspFilterForm()->CurveCount, 0);
}

// --- the form -----------------------------------------------------------------------------------

TEST_F(DspFilterTest, PreviewIsExactlyTheAppliedFilter)
{
    WriteIni("[Eq]\nEqCount=4\nEqFreq1=10\nEqFreq2=40\nEqTracks=3;20;0;12;\n");
    std::vector<float> curve(1000);
    // Mixes a slow wave, a fast wave and a ramp that jumps back every 97 samples, so each band of
    // the equalizer has something to change.
    for (int i = 0; i < 1000; ++i)
        curve[size_t(i)] = float(std::sin(0.07 * i) + 0.4 * std::cos(0.9 * i) + (i % 97) * 0.01);
    TfmDspProz form;
    std::vector<float> shown = curve;
    // Curve, sample rate and filter are all set before PrepareData, which builds the window and
    // the filtered preview from them.
    form.AddCurve(shown.data(), 1000, "C");
    form.SampleRate = 1000;
    form.LoadFilter("Eq");
    form.PrepareData();
    ASSERT_EQ(form.WindowData().size(), 1000u); // the whole curve
    EXPECT_EQ(form.lbPoints->text(), QStringLiteral("Points: 1000"));
    EXPECT_EQ(form.sbZoom->maximum(), 4);

    std::vector<float> applied = curve;
    ASSERT_EQ(RunDspFilterOnCurve(applied.data(), 1000, "C", 1000, "Eq", false), 1);
    ASSERT_EQ(size_t(FirTapCount()), form.Taps().size());
    // The applied curve is stored as float, hence a tolerance of 2e-6 and not exact equality.
    for (int k = 0; k < 1000; ++k)
        ASSERT_NEAR(applied[size_t(k)], form.FilteredData()[size_t(k)], 2e-6) << k;
    // The odd symmetric filter does not shift the curve: its slow part stays where it was.
    EXPECT_EQ(form.Taps().size() % 2, 1u);

    // One zoom step shows 512 samples, the next power of two below the 1024 that were clipped to
    // the whole curve.
    form.sbZoom->setValue(1);
    EXPECT_EQ(form.WindowData().size(), 512u);
}

TEST_F(DspFilterTest, FormSpectrumShowsTheSineAtItsFrequencyAndAmplitude)
{
    std::vector<float> curve = Sine(1024, 50, 2, 1024, M_PI / 6);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1024, "Sine");
    form.SampleRate = 1024;
    form.PrepareData();
    ASSERT_GE(form.lbPeaks->count(), 1);
    EXPECT_EQ(form.lbPeaks->item(0)->text(), QStringLiteral("50/2"));
    // Emits the list's signal directly, which reaches the handler without a shown window or a
    // mouse position.
    form.lbPeaks->itemClicked(form.lbPeaks->item(0));
    // A sine phase of 30 degrees shows as 90 - 30.
    EXPECT_EQ(form.lbPeakInfo->text(), QStringLiteral("F 50Hz\nA 2V\nP 60\u00b0"));
    EXPECT_EQ(form.EBaseFreq->itemText(0), QStringLiteral("50"));

    form.EBaseFreq->setEditText(QStringLiteral("50"));
    // Measures the one frequency entered. 50 Hz over 1024 samples, one second, makes 50 waves, and
    // the phase is again 90 - 30 = 60.
    form.bnBaseStart->click();
    EXPECT_EQ(form.lbBaseInfo->text(), QStringLiteral("Waves 50 Len 1024 Amp 2 Phase 60"));

    form.miWindows[3]->trigger();
    EXPECT_EQ(form.SpectrumWindow(), TWindowKind::FlatTop);
    // The flat top places the frequency less sharply; its amplitude stays.
    const QStringList peak = form.lbPeaks->item(0)->text().split(QLatin1Char('/'));
    ASSERT_EQ(peak.size(), 2);
    EXPECT_NEAR(peak[0].toDouble(), 50, 0.5);
    EXPECT_NEAR(peak[1].toDouble(), 2, 0.005);
    form.miPhase->trigger();
    EXPECT_TRUE(form.PhaseSpectrum());
}

TEST_F(DspFilterTest, FormSlidersBandsAndSetupChecks)
{
    std::vector<float> curve = Sine(1000, 5, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    form.PrepareData();
    EXPECT_EQ(form.BandCount(), 5);
    // The slider array has more slots than bands. Slots past BandCount() are null, so code that
    // walks the array has to stop there or test the pointer.
    ASSERT_NE(form.EqTracks[4], nullptr);
    EXPECT_EQ(form.EqTracks[5], nullptr);
    EXPECT_EQ(form.EqTracks[2]->objectName(), QStringLiteral("EqTrack3"));
    EXPECT_EQ(form.EqTracks[2]->geometry(), QRect(128, 2, 26, 120));
    EXPECT_EQ(form.EqLabels[0]->text(), QStringLiteral("<10"));
    EXPECT_EQ(form.EqLabels[4]->text(), QStringLiteral(">50"));
    EXPECT_EQ(form.lbEqTop->text(), QStringLiteral("+0"));
    EXPECT_EQ(form.lbEqBottom->text(), QStringLiteral("-30"));

    // Moving a slider changes the gain at once: position 6 is -6 dB, about 0.5. The reset button
    // brings the gain back to 1 and the slider to 0.
    form.EqTracks[0]->setValue(6);
    EXPECT_NEAR(form.Gain(0), 0.501187, 1e-6);
    form.EqReset->click();
    EXPECT_DOUBLE_EQ(form.Gain(0), 1.0);
    EXPECT_EQ(form.EqTracks[0]->value(), 0);

    // Two bands are accepted by the set-up.
    form.EEqCount->setValue(2);
    // The reset button also takes over the edited band count and rebuilds the sliders, so earlier
    // pointers from EqTracks must not be used after it.
    form.EqReset->click();
    EXPECT_EQ(form.BandCount(), 2);
    EXPECT_EQ(form.EqTracks[2], nullptr);

    TRecordingResponder responder;
    form.EFreqStart->setText(QStringLiteral("abc"));
    form.EqReset->click();
    form.EFreqStart->setText(QStringLiteral("10"));
    // The end must lie at least 1 Hz above the start of 10, which gives the lower limit 11 in the
    // message.
    form.EFreqEnd->setText(QStringLiteral("5"));
    form.EqReset->click();
    ASSERT_EQ(responder.Requests().size(), 2);
    EXPECT_EQ(responder.Requests()[0].Text, QStringLiteral("Not a valid number: abc"));
    EXPECT_EQ(responder.Requests()[0].Caption, QStringLiteral("Format-Error"));
    EXPECT_EQ(responder.Requests()[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
    EXPECT_EQ(responder.Requests()[1].Text, QStringLiteral("5 is out of Range 11...10000"));
}

TEST_F(DspFilterTest, EqualizerControlsDoNotOverlapAtTheDefaultSize)
{
    std::vector<float> curve = Sine(1000, 5, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    form.PrepareData();
    form.show();
    // The layout is settled only once the window is shown, so the geometry is read after this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.BandCount(), 5);
    // Positions from geometry() are relative to the parent widget, so comparing them makes sense
    // only among widgets that share one parent.
    std::vector<QWidget *> widgets{form.EqReset, form.lbEqTop, form.lbEqBottom};
    for (int i = 0; i < form.BandCount(); ++i) {
        widgets.push_back(form.EqTracks[size_t(i)]);
        widgets.push_back(form.EqLabels[size_t(i)]);
    }
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t k = i + 1; k < widgets.size(); ++k)
            EXPECT_FALSE(widgets[i]->geometry().intersects(widgets[k]->geometry()))
                << widgets[i]->objectName().toStdString() << " and " << widgets[k]->objectName().toStdString();
    // "Reset" is shown in full.
    EXPECT_GE(form.EqReset->width(), form.EqReset->sizeHint().width());
}

TEST_F(DspFilterTest, FormLoadsAStoredBandpassInItsMode)
{
    WriteIni("[Bp]\nType=1\nBpCFreq=60\nBpTBand=10\nBpTBW1=10\nBpTBW2=10\nBpDb=6\n");
    std::vector<float> curve = Sine(1000, 60, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    form.LoadFilter("Bp");
    form.PrepareData();
    EXPECT_EQ(form.cbMode->currentIndex(), TfmDspProz::mdBandpass);
    // BitBtn2 saves the filter, which this form does not offer in band-pass mode.
    EXPECT_FALSE(form.BitBtn2->isEnabled());
    EXPECT_EQ(form.EBpCfreq->text(), QStringLiteral("60"));
    EXPECT_EQ(form.trBpDb->value(), 6);
    // Exact equality is possible because the design gives the same taps for the same numbers:
    // centre 60, three widths of 10, position 6 and the sample rate.
    EXPECT_EQ(form.Taps(), DesignBandpassTaps(60, 10, 10, 10, 6, 1000));
    EXPECT_TRUE(form.lbBpInfo->text().endsWith(QStringLiteral(" DB -6 Freq: 60Hz")))
        << form.lbBpInfo->text().toStdString();
}

TEST_F(DspFilterTest, FormWithoutCurvesReadsNoDemonstrationFile)
{
    QTemporaryDir here;
    // The current folder belongs to the whole process, so it is saved here and set back at the end
    // of the test.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here.path()));
    // A file of numbers lies in the current folder. The form must stay empty and not load it in
    // place of the missing curves.
    WriteBytes(here.filePath("Koeff.txt"), "1\n2\n3\n");
    TfmDspProz form;
    form.PrepareData();
    EXPECT_EQ(form.cbData->count(), 0);
    EXPECT_TRUE(form.WindowData().empty());
    // With a sample rate of 0 no frequency can be worked out, so even an added curve is not
    // offered for selection.
    form.SampleRate = 0;
    std::vector<float> curve{1, 2, 3};
    form.AddCurve(curve.data(), 3, "C");
    form.PrepareData();
    EXPECT_EQ(form.cbData->count(), 0);
    QDir::setCurrent(previous);
}

TEST_F(DspFilterTest, FormDeletesFiltersAndRecreatesTheDefault)
{
    WriteIni("[A]\nEqCount=3\n[B]\nEqCount=4\n");
    TfmDspProz form;
    EXPECT_EQ(form.cbFilters->count(), 2);
    form.LoadFilter("A");
    form.cbFilters->setCurrentIndex(0);
    // Deletes the selected filter A. The form then loads the remaining B, as its name and its band
    // count of 4 show.
    form.BitBtn1->click();
    EXPECT_TRUE(form.FiltersChanged);
    EXPECT_EQ(form.FilterName, QStringLiteral("B"));
    EXPECT_EQ(form.EEqCount->value(), 4);
    // Deletes the last filter. The store is never left empty, so the default DSP is written again
    // and offered.
    form.BitBtn1->click();
    EXPECT_EQ(form.cbFilters->count(), 1);
    EXPECT_EQ(form.cbFilters->itemText(0), QStringLiteral("DSP"));
    QStringList sections;
    TExtInifile(IniPath()).ReadSections(sections);
    EXPECT_EQ(sections, QStringList{QStringLiteral("DSP")});
}

TEST_F(DspFilterTest, FormOptionsAndPopups)
{
    std::vector<float> curve = Sine(1000, 5, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    // Both options are set before PrepareData, and their effect on buttons and scroll bars is
    // checked after it.
    form.ExitOnly = true;
    form.ShowScrollBars = false;
    form.PrepareData();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DSP - Digital Signal Processing"));
    EXPECT_EQ(form.minimumSize(), QSize(670, 540));
    EXPECT_EQ(form.btnOk->text(), QStringLiteral("Exit"));
    EXPECT_FALSE(form.btnCancel->isVisibleTo(&form));
    EXPECT_FALSE(form.sbZoom->isVisibleTo(&form));
    EXPECT_FALSE(form.cbMult->isVisibleTo(&form));
    // The slider starts at 0, so the band-pass can be attenuated but not amplified.
    EXPECT_EQ(form.trBpDb->minimum(), 0);
    EXPECT_EQ(form.cbMode->count(), 5);
    EXPECT_EQ(form.cbMode->itemText(4), QStringLiteral("Delete Flt."));

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A chart view is a scroll area, so mouse events have to be sent to its viewport.
    QWidget *spectrum = form.CFreq->viewport();
    QTest::mouseClick(spectrum, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(form.pmFreq->isVisible());
    // Hidden again so that the next check of isVisible() speaks only about the second gesture.
    form.pmFreq->hide();
    // Press and release lie 4 pixels apart, which already counts as dragging and not as a click.
    QTest::mousePress(spectrum, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(spectrum, Qt::LeftButton, {}, QPoint(44, 40)); // moved: no popup
    EXPECT_FALSE(form.pmFreq->isVisible());
    QTest::mouseClick(form.CData->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(form.pmData->isVisible());
    form.pmData->hide();

    // OK as Exit closes like Cancel.
    form.btnOk->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DspFilterTest, PrintedChartKeepsItsMarginsWhite)
{
    std::vector<float> curve = Sine(1000, 5, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    form.PrepareData();
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QImage page(1000, 800, QImage::Format_RGB32);
    // Black shows any pixel that PaintChart leaves untouched, so white margins prove that they
    // were painted.
    page.fill(Qt::black);
    {
        // The painter ends with this block, before the pixels of the image are read.
        QPainter painter(&page);
        TfmDspProz::PaintChart(painter, QRectF(0, 0, 1000, 800), form.CData);
    }
    const auto whiteRows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 1000; ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) return false;
        return true;
    };
    // A margin of 10 % is 80 of the 800 rows. The checks stop one row short of the chart at either
    // side, as its edge may touch the neighbouring row.
    EXPECT_TRUE(whiteRows(0, 79));    // 10 % at the top
    EXPECT_TRUE(whiteRows(721, 800)); // and at the bottom
    // At the sides the margin is 5 %, or 50 of the 1000 columns, so columns 49 and 951 are the
    // last ones sure to be white.
    for (int y = 0; y < 800; ++y)
        for (int x : {0, 49, 951, 999})
            ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << " " << y;
    // An entirely white page would pass the margin checks, so at least one pixel inside the chart
    // area must have another colour.
    bool drawn = false;
    for (int y = 100; y < 700 && !drawn; ++y)
        for (int x = 60; x < 940 && !drawn; ++x)
            drawn = page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
}

TEST_F(DspFilterTest, PrintOpensThePreviewOfItsChart)
{
    std::vector<float> curve = Sine(1000, 5, 1);
    TfmDspProz form;
    form.AddCurve(curve.data(), 1000, "C");
    form.SampleRate = 1000;
    form.PrepareData();
    QStringList shown;
    // Records the name of each dialog that would open and rejects it, so nothing is printed.
    TScopedModalRunner runner([&](QDialog &dialog) {
        shown << dialog.objectName();
        return int(QDialog::Rejected);
    });
    form.miPrintFreq->trigger();
    form.miPrintData->trigger();
    // Both previews have the same object name, so the two entries show that each menu action
    // opened exactly one.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("dlgChartPreview"), QStringLiteral("dlgChartPreview")}));
}
