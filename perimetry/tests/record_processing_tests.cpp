// The processing steps, the best-of channel, formula channels and the result text of the
// perimetry record, against values computed here or by an independent numpy script.

#include "perimetry/record/scan_data.h"
#include "perimetry/tests/record_fixture.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/math/array_ops.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/testkit/dsp_scipy_reference.h"
#include "platform/testkit/temp_folder_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVep = 0x2;
constexpr uint32_t kRatio = 0x4811;

// The raw-data block's step names follow the last mains frequency set; the tests leave 50 Hz.
void ResetMainsNames()
{
    // The names live outside this temporary object, so they outlast it. Going through 51 makes the
    // 50 a change of value, whatever frequency a new block starts with.
    TScanRawData raw;
    raw.SetPowerLineFrequency(51);
    raw.SetPowerLineFrequency(50);
}

// Runs each test against its own ini file and fixed global settings. GeneralData() is shared by
// the whole process, so whatever SetUp or a test changes there has to be put back in TearDown.
class RecordProcessing : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because Path() below names a file in the temporary folder.
        TempFolderTest::SetUp();
        TGeneralData &data = GeneralData();
        // Must be taken before the assignments below, or TearDown would restore the test values.
        m_saved = {data.ProgIni, data.ChannelCount, data.LineFrequency};
        m_ini = std::make_unique<TExtInifile>(Path(QStringLiteral("siro_opm.ini")));
        // GeneralData gets only a plain pointer; m_ini remains the owner and has to live as long
        // as this pointer is in place.
        data.ProgIni = m_ini.get();
        // This is the upper limit for new channels: with six of them recorded, ComputeBestOf finds
        // no free one. A test may lower it, since TearDown restores the saved value.
        data.ChannelCount = 6;
        data.LineFrequency = 50;
        ResetMainsNames();
    }
    // GoogleTest calls this even after a failed ASSERT, so the globals are restored on that path
    // too. It runs before the fixture's members are destroyed, so ProgIni never points to a
    // deleted m_ini.
    void TearDown() override
    {
        TGeneralData &data = GeneralData();
        data.ProgIni = m_saved.Ini;
        data.ChannelCount = m_saved.Channels;
        data.LineFrequency = m_saved.Line;
        ResetMainsNames();
    }

    // Builds the record that most tests start from: a raw block filled from F, assigned to a new
    // TScanData. Mask bit 0 is channel 1. F gets channel and segment 1-based and the sample
    // 0-based.
    static std::unique_ptr<TScanData> Make(uint32_t Mask, int Resolution, const std::function<float(int, int, int)> &F,
                                           float CTime = 0.2f, float Mains = 50)
    {
        auto raw = MakeRaw(MakeMode(kVep), CTime, Resolution, Mask, F);
        // Also switches the process-wide step names: after a call with Mains 60,
        // ProcessingStepName(1) is "60Hz" until another frequency is set.
        raw->SetPowerLineFrequency(Mains);
        // Names the unrecorded channels as well. The "R_" prefix matters to the best-of test,
        // which expects the new channel to be called "R BestOf".
        for (int c = 1; c <= kChannels; ++c)
            raw->SetChannelName(c, QStringLiteral("R_C%1").arg(c));
        auto data = std::make_unique<TScanData>();
        data->AssignRawData(*raw);
        return data;
    }

    // Writes through the same object that ProgIni points to, so the next ComputeBestOf sees the
    // value without reloading the file.
    void SetMethod(int Method)
    {
        m_ini->WriteInteger(QStringLiteral("Controls"), QStringLiteral("BestOfMethod"), Method);
    }
    QString StoredMethod() const
    {
        return TIniFile(Path(QStringLiteral("siro_opm.ini")))
            .ReadString(QStringLiteral("Controls"), QStringLiteral("BestOfMethod"), QStringLiteral("<none>"));
    }

    std::unique_ptr<TExtInifile> m_ini;

private:
    struct
    {
        TExtInifile *Ini;
        int Channels;
        float Line;
    } m_saved{};
};

// A wave with mains hum and its harmonic on top; one sample per millisecond.
float Hum(int Channel, int Segment, int I)
{
    // The wave differs by channel and segment, e.g. amplitude 2.5e-6 for channel 2, segment 5, so
    // mixed-up curves show. The 50 Hz part is the fundamental of 50 Hz mains, the 120 Hz part the
    // second harmonic of 60 Hz mains.
    const double t = I * 0.001;
    return float(1e-6 * (Channel + 0.1 * Segment) * std::sin(0.37 * I) +
                 2e-5 * std::sin(2 * std::numbers::pi * 50 * t) +
                 7e-6 * std::cos(2 * std::numbers::pi * 120 * t + 0.3));
}

// Returns a copy, so a curve fetched before a processing step can still be compared after the step
// has changed the record.
std::vector<float> Curve(TScanData &D, int C, int S)
{
    return D.GetCombCurve(C, S);
}

} // namespace

// Recomputes each mains step independently: build a sine and a cosine table, project the untouched
// curve on both, subtract the two components and compare with what DoApplyProcessing leaves.
TEST_F(RecordProcessing, MainsStepsRemoveTheComponentAlongTheirTables)
{
    struct Case
    {
        float Hz;
        int Step;
        QString Name1, Name2;
    };
    for (const Case &k :
         {Case{50, kStepMains, "50Hz", "100Hz"}, Case{60, kStepMains, "60Hz", "120Hz"},
          Case{50, kStepMainsHarmonic, "50Hz", "100Hz"}, Case{60, kStepMainsHarmonic, "60Hz", "120Hz"}}) {
        SCOPED_TRACE(k.Hz);
        // Each case starts from the 50 Hz names, so the 60 Hz names checked below can only come
        // from the record made here.
        ResetMainsNames();
        auto d = Make(0b11, 1, Hum, 0.2f, k.Hz);
        EXPECT_EQ(ProcessingStepName(1), k.Name1);
        EXPECT_EQ(ProcessingStepName(2), k.Name2);
        const int L = d->RawData().GetAnalysisLength();
        ASSERT_EQ(L, 200);
        // Whole mains periods a over the curve and the table period c of the raw block.
        const double T = 0.001;
        // For 50 Hz, a = trunc(200 * 0.001 * 50) = 10 periods and c = 200 + 1 = 201. For 60 Hz, a
        // is 12 and c is again 201. The tables therefore run slightly slower than the mains: 20.1
        // samples per period instead of 20 at 50 Hz.
        const double a = std::trunc(L * T * k.Hz);
        const double c = double(std::llround(a / k.Hz / T)) + 1;
        // The harmonic step uses the same a and c with the angle doubled.
        const double m = k.Step == kStepMains ? 2 : 4;
        std::vector<float> sine(static_cast<size_t>(L)), cosine(static_cast<size_t>(L));
        for (int i = 0; i < L; ++i) {
            sine[size_t(i)] = float(std::sin(m * std::numbers::pi * a * i / c));
            cosine[size_t(i)] = float(std::cos(m * std::numbers::pi * a * i / c));
        }
        const std::vector<float> before = Curve(*d, 2, 5);
        // Both sums are taken from the untouched curve before anything is subtracted. Over 200
        // samples of a 201-sample table, sine and cosine are not exactly orthogonal, so removing
        // one first would change the other's sum.
        double C = 0, S = 0;
        for (int i = 0; i < L; ++i) {
            C += double(before[size_t(i)]) * cosine[size_t(i)];
            S += double(before[size_t(i)]) * sine[size_t(i)];
        }
        d->DoApplyProcessing(k.Step);
        const std::vector<float> after = Curve(*d, 2, 5);
        for (int i = 0; i < L; ++i)
            ASSERT_NEAR(after[size_t(i)],
                        before[size_t(i)] - 2 * C / L * cosine[size_t(i)] - 2 * S / L * sine[size_t(i)], 1e-12)
                << i;
        // ProcessingCounts is indexed from 0, so [1] is channel 2, while GetProcessingText takes
        // the 1-based channel number.
        EXPECT_EQ(d->ProcessingCounts[1][size_t(k.Step)], 1);
        EXPECT_EQ(d->GetProcessingText(2), k.Step == kStepMains ? k.Name1 : k.Name2);
    }
}

// Covers how the counts behave: inverting flips its count between 0 and 1, the other steps count
// up to a ceiling, and restoring clears them all.
TEST_F(RecordProcessing, InvertTogglesAndCountsStopAt255)
{
    auto d = Make(0b101, 0, Hum, 0.05f);
    const std::vector<float> raw = Curve(*d, 3, 1);
    d->InvertCurves();
    EXPECT_EQ(d->ProcessingCounts[2][kStepInvert], 1);
    EXPECT_EQ(Curve(*d, 3, 1)[7], -raw[7]);
    d->InvertCurves();
    EXPECT_EQ(d->ProcessingCounts[2][kStepInvert], 0);
    EXPECT_EQ(Curve(*d, 3, 1), raw); // bit for bit
    // 300 rounds pass the range of the uint8_t counts. Without the stop at 255 they would wrap
    // round to 300 - 256 = 44.
    for (int i = 0; i < 300; ++i) {
        d->SmoothCurves();
        d->DoApplyProcessing(kStepCheckPeaks);
    }
    EXPECT_EQ(d->ProcessingCounts[0][kStepSmooth], 255);
    EXPECT_EQ(d->ProcessingCounts[2][kStepCheckPeaks], 255);
    // Smooth alone shows its count; CheckPT also stands at 255 but appears without a number.
    EXPECT_EQ(d->GetProcessingText(1), "255*Smooth CheckPT");
    // The marking steps leave the curves alone; a step outside 0..9 does nothing.
    const std::vector<float> smoothed = Curve(*d, 1, 1);
    d->DoApplyProcessing(kStepMarkLow);
    d->DoApplyProcessing(10);
    d->DoApplyProcessing(-1);
    EXPECT_EQ(Curve(*d, 1, 1), smoothed);
    // Restoring rebuilds every curve from the raw data and clears the counts.
    d->RestoreCurves();
    // Compares with the curve saved before the first inversion, so 300 smoothings must leave no
    // trace.
    EXPECT_EQ(Curve(*d, 3, 1), raw);
    EXPECT_EQ(d->ProcessingCounts[0], (std::array<uint8_t, kProcessingSteps>{}));
    // A step out of range is ignored, as shown above, but a bad value in either of the other two
    // arguments must throw.
    EXPECT_THROW(d->ApplyProcessingToComb(0, 7, 1), ERangeError);
    EXPECT_THROW(d->ApplyProcessingToComb(0, 1, 2), ERangeError);
}

TEST_F(RecordProcessing, ProcessingTextsForMixedCounts)
{
    auto d = Make(0b1, 0, Hum, 0.05f, 60);
    struct Case
    {
        std::array<uint8_t, kProcessingSteps> Counts;
        const char *Text;
    };
    // A count of 1 gives the plain name and 2 gives "2*Smooth". The 3 for marking and the 2 for
    // "BaseWave 1H" are not printed. Some short forms differ from ProcessingStepName: "Mark<20%"
    // against "Mark < 20%".
    for (const Case &k :
         {Case{{}, ""}, Case{{1}, "Smooth"}, Case{{2, 1, 1}, "2*Smooth 60Hz 120Hz"},
          Case{{0, 0, 0, 1, 1, 3, 1, 1, 2, 1}, "DSP Invert Mark<20% CheckPT BaseWave BaseWave 1H VEP-Finder"},
          Case{{0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "60Hz VEP-Finder"}}) {
        // The counts are set directly and no curve is processed, because the text depends on them
        // and on the mains names alone. Elements left out of a case are zero.
        d->ProcessingCounts[0] = k.Counts;
        EXPECT_EQ(d->GetProcessingText(1), QString::fromLatin1(k.Text));
    }
    EXPECT_EQ(ProcessingStepName(0), "Smooth");
    EXPECT_EQ(ProcessingStepName(5), "Mark < 20%");
    EXPECT_EQ(ProcessingStepName(10), "");
    EXPECT_EQ(ProcessingStepHint(1), "Eliminate mains interferences in curves.");
}

// Does without the fixture, so the mains frequency is not set here. The two names that depend on
// it are therefore nullptr in the table and skipped; their hints are fixed and are checked.
TEST(RecordProcessingNames, EveryStepHasItsNameAndHint)
{
    // The names and hints are the multifocal program's, which has two more steps.
    const std::array<const char *, kProcessingSteps> names{"Smooth",      nullptr,      nullptr,       "DSP",
                                                           "Invert",      "Mark < 20%", "Check Peaks", "BaseWave",
                                                           "BaseWave 1H", "VEP-Finder"};
    const std::array<const char *, kProcessingSteps> hints{
        "Smooth curves of all segments.",
        "Eliminate mains interferences in curves.",
        "Eliminate mains harmonics interferences in curves.",
        "Digital Signal Prozessor",
        "Upside down curves of all segments (if electrodes were mistaken).",
        "Amplitudes with values lower than 20% of normal will be set to minimum.",
        "Amplitudes with peak times that differ more than 20% from mean value will be set to minimum.",
        "Create Basewave",
        "Create Basewave first Harmonie",
        "Create VEP-Finder-Curve"};
    for (int step = 0; step < kProcessingSteps; ++step) {
        if (names[size_t(step)]) {
            EXPECT_EQ(ProcessingStepName(step), QString::fromLatin1(names[size_t(step)])) << step;
        }
        EXPECT_EQ(ProcessingStepHint(step), QString::fromLatin1(hints[size_t(step)])) << step;
    }
    // One value just below the valid range and one just above it; both must give an empty string.
    for (int outside : {-1, kProcessingSteps}) {
        EXPECT_EQ(ProcessingStepName(outside), QString()) << outside;
        EXPECT_EQ(ProcessingStepHint(outside), QString()) << outside;
    }
}

namespace {

// Three source channels whose raw curves carry a known signal in their first half and a known
// noise in their second: an alternating +-A (RMS A about a zero mean) in each half.
double SignalOf(int C, int S)
{
    // Elsewhere the formula gives 1e-6 to 5e-6, e.g. channel 2, segment 3: (14 + 9) % 5 = 3, hence
    // 4e-6. Segment 5 is set by hand to force a tie.
    if (S == 5) return C == 1 ? 2e-6 : 5e-6; // channels 2 and 3 tie
    return 1e-6 * (1 + (C * 7 + S * 3) % 5);
}
double NoiseOf(int C, int S)
{
    // Equal noise in segment 5 keeps the tie for methods 1 and 3. The values range from 1e-6 to
    // 4e-6 and are never zero, so every quotient in Expected is defined.
    if (S == 5) return 1e-6;
    return 1e-6 * (1 + (C * 3 + S) % 4);
}
float Halves(int C, int S, int I)
{
    // Half of the 200 samples that Make records by default. An even number of alternating signs in
    // each half gives a mean of exactly zero, so the RMS about the mean equals the amplitude.
    const int h = 100;
    const double sign = (I % 2) ? -1 : 1;
    return float(sign * (I < h ? SignalOf(C, S) : NoiseOf(C, S)));
}

// SNR and winners by the rule, from the known values.
struct TExpected
{
    std::array<std::array<double, 58>, 3> Snr{};
    std::array<int, 58> Winner{};
};
// Works out the SNR table and the winners for one method. The noise averages must be complete
// before the first quotient, hence two passes over the channels.
TExpected Expected(int Method)
{
    TExpected e;
    std::array<double, 3> chan{};
    double all = 0;
    for (int c = 1; c <= 3; ++c) {
        for (int s = 1; s <= 58; ++s)
            chan[size_t(c - 1)] += NoiseOf(c, s);
        // Added before the division in the next line, so that all collects sums and is divided
        // once, by the 174 channel and segment pairs.
        all += chan[size_t(c - 1)];
        chan[size_t(c - 1)] /= 58;
    }
    all /= 58.0 * 3;
    for (int s = 1; s <= 58; ++s) {
        e.Winner[size_t(s - 1)] = 1;
        for (int c = 1; c <= 3; ++c) {
            // Method 1 divides by the noise of the same channel and segment, 2 by the channel's
            // mean over 58 segments, 3 by the mean over all three channels. Channel 2, segment 3
            // under method 1 gives 4e-6 / 2e-6 = 2.
            const double ref = Method == 1 ? NoiseOf(c, s) : Method == 2 ? chan[size_t(c - 1)] : all;
            e.Snr[size_t(c - 1)][size_t(s - 1)] = SignalOf(c, s) / ref;
        }
        // A later channel must win by more than one part in a million, so rounding cannot decide a
        // tie. Segment 5 under method 1 has SNRs 2, 5 and 5, and channel 2 keeps the win.
        for (int c = 2; c <= 3; ++c)
            if (e.Snr[size_t(c - 1)][size_t(s - 1)] >
                e.Snr[size_t(e.Winner[size_t(s - 1)] - 1)][size_t(s - 1)] * (1 + 1e-6))
                e.Winner[size_t(s - 1)] = c;
    }
    return e;
}

} // namespace

TEST_F(RecordProcessing, BestOfWinnersAndSnrByMethod)
{
    struct Case
    {
        int Stored; // 0: no key
        int Used;
        QString Written;
    };
    // A missing key and the out-of-range values 7 and -1 all fall back to method 3, and
    // ComputeBestOf must write the method it used back to the ini.
    for (const Case &k :
         {Case{0, 3, "3"}, Case{1, 1, "1"}, Case{2, 2, "2"}, Case{3, 3, "3"}, Case{7, 3, "3"}, Case{-1, 3, "3"}}) {
        SCOPED_TRACE(k.Stored);
        if (k.Stored == 0)
            m_ini->DeleteKey(QStringLiteral("Controls"), QStringLiteral("BestOfMethod"));
        else
            SetMethod(k.Stored);
        auto d = Make(0b111, 4, Halves);
        TScanRawData &raw = d->RawData();
        // Distinct values on channel 1, so the checks below can tell that the new channel took its
        // settings from there.
        raw.ChannelRecord(1).FLow = 3;
        raw.ChannelRecord(1).FHigh = 70;
        raw.ChannelRecord(1).VMax = 2e-4f;
        const std::vector<float> source = *raw.ResultCurve(2, 7);
        ASSERT_TRUE(d->ComputeBestOf(true));
        EXPECT_EQ(StoredMethod(), k.Written);
        ASSERT_EQ(d->BestOfChannel, 4);
        EXPECT_TRUE(d->BestOfDone);
        EXPECT_TRUE(raw.IsChannelSelected(4));
        EXPECT_EQ(raw.GetChannelRecord(4).Name, "R BestOf");
        EXPECT_EQ(raw.GetChannelRecord(4).FLow, 3);
        EXPECT_EQ(raw.GetChannelRecord(4).FHigh, 70);
        EXPECT_EQ(raw.GetChannelRecord(4).VMax, 2e-4f);
        EXPECT_EQ(raw.GetChannelRecord(4).Selected, raw.GetChannelRecord(1).Selected);
        EXPECT_EQ(d->Formula[3], "$AutoBestOf"); // set when the channel is made
        const TExpected e = Expected(k.Used);
        for (int s = 1; s <= 58; ++s) {
            for (int c = 1; c <= 3; ++c)
                ASSERT_NEAR(d->Snr[size_t(c - 1)][size_t(s - 1)], e.Snr[size_t(c - 1)][size_t(s - 1)],
                            1e-5 * e.Snr[size_t(c - 1)][size_t(s - 1)])
                    << c << "/" << s;
            const int w = e.Winner[size_t(s - 1)];
            ASSERT_EQ(d->BestChannel[size_t(s - 1)], w) << s;
            // Index 3 is channel 4, the best-of channel itself; its row repeats the SNR of the
            // winner in each segment.
            EXPECT_EQ(d->Snr[3][size_t(s - 1)], d->Snr[size_t(w - 1)][size_t(s - 1)]);
            EXPECT_EQ(*raw.ResultCurve(4, s), *raw.ResultCurve(w, s)) << s;
            EXPECT_FLOAT_EQ(d->GetCombResultOfKind(4, s, 6), d->Snr[3][size_t(s - 1)]);
        }
        // Under method 2 the channel means differ, about 2.45e-6 for channel 2 and 2.5e-6 for
        // channel 3, so segment 5 is no tie there.
        if (k.Used != 2) {
            EXPECT_EQ(d->BestChannel[4], 2); // the tie of segment 5: the lower channel
        }
        EXPECT_EQ(*raw.ResultCurve(2, 7), source); // the sources keep their raw curves
        // Refreshing keeps the channel; make clear removes it.
        EXPECT_TRUE(d->ComputeBestOf(true));
        EXPECT_EQ(raw.GetChannelMask(), 0b1111u);
        // The return value says whether a best-of channel exists afterwards, so a successful
        // removal returns false.
        EXPECT_FALSE(d->ComputeBestOf(false));
        EXPECT_EQ(raw.GetChannelMask(), 0b111u);
        EXPECT_EQ(d->BestOfChannel, 0);
    }
}

TEST_F(RecordProcessing, BestOfNeedsARecordAndAFreeChannel)
{
    TScanData empty;
    EXPECT_FALSE(empty.ComputeBestOf(true));
    auto full = Make(0b111111, 2, Halves);
    EXPECT_FALSE(full->ComputeBestOf(true));
    EXPECT_EQ(full->RawData().GetChannelMask(), 0b111111u);
    EXPECT_FALSE(full->BestOfDone);
    // Without make nothing is made.
    auto three = Make(0b111, 4, Halves);
    EXPECT_FALSE(three->ComputeBestOf(false));
    EXPECT_EQ(three->RawData().GetChannelMask(), 0b111u);
    // Within the configured channels only.
    GeneralData().ChannelCount = 3;
    EXPECT_FALSE(three->ComputeBestOf(true));
}

TEST_F(RecordProcessing, BestOfBeyondTheDartboardIsZeroAndProcessingStays)
{
    auto d = Make(0b11, 5, Halves); // 103 segments
    d->SmoothCurves();
    d->SmoothCurves();
    d->FilterMains();
    // Only the count is set, without running the step. The reference can leave it out, since
    // marking does not alter curves.
    d->ProcessingCounts[0][kStepMarkLow] = 2;
    // What the channels look like after the same processing of their raw curves.
    auto reference = Make(0b11, 5, Halves);
    reference->SmoothCurves();
    reference->SmoothCurves();
    reference->FilterMains();
    ASSERT_TRUE(d->ComputeBestOf(true));
    ASSERT_EQ(d->BestOfChannel, 3);
    TScanRawData &raw = d->RawData();
    for (int s = 59; s <= 103; ++s)
        for (float v : *raw.ResultCurve(3, s))
            ASSERT_EQ(v, 0.0f) << s;
    // Segment 58 is the last with a winner, so it must hold data where segment 59 is already zero.
    EXPECT_NE(*raw.ResultCurve(3, 58), std::vector<float>(raw.ResultCurve(3, 58)->size(), 0.0f));
    EXPECT_EQ(d->ProcessingCounts[0], (std::array<uint8_t, kProcessingSteps>{2, 1, 0, 0, 0, 2}));
    // Row 2 is the new channel 3: the smoothing already done on the sources must be counted for it
    // as well.
    EXPECT_EQ(d->ProcessingCounts[2][kStepSmooth], 2);
    EXPECT_EQ(d->GetProcessingText(1), "2*Smooth 50Hz Mark<20%");
    for (int s : {1, 40, 90})
        EXPECT_EQ(Curve(*d, 2, s), Curve(*reference, 2, s)) << s;
}

// Checks the SNR and winners on noisy curves, where no exact value is known in advance. The
// samples go to a Python script as JSON, and its answer is compared method by method.
TEST_F(RecordProcessing, SnrAgreesWithTheNumpyReference)
{
    std::mt19937 random(20261217);
    std::normal_distribution<float> gauss(0, 1);
    // One row per segment that the generator is called for, which is more than the 58 compared.
    // Gains lie between 0.5 and 2.5, so the winners vary.
    std::array<std::array<double, 3>, 61> gain{};
    for (auto &row : gain)
        for (double &g : row)
            g = 0.5 + std::uniform_real_distribution<double>(0, 2)(random);
    std::vector<std::vector<std::vector<float>>> curves(3);
    auto d = Make(0b111, 4, [&](int C, int S, int I) {
        // The first half has twice the spread of the second, e.g. 2e-6 against 1e-6 at gain 1. The
        // constant 3e-7 shifts the mean, so an RMS that failed to subtract it would show.
        const float v = float(1e-6 * gain[size_t(S - 1)][size_t(C - 1)] * (I < 100 ? 2 : 1)) * gauss(random) + 3e-7f;
        return v;
    });
    const int h = d->RawData().GetRawLength() / 2;
    QJsonArray channels;
    for (int c = 1; c <= 3; ++c) {
        QJsonArray segments;
        for (int s = 1; s <= 58; ++s) {
            QJsonArray samples;
            // Sends the curves as the record holds them, after rounding to float and averaging, so
            // both sides work on the same numbers.
            for (float v : *d->RawData().ResultCurve(c, s))
                samples.append(double(v));
            segments.append(samples);
        }
        channels.append(segments);
    }
    const QJsonObject request{{"h", h}, {"segments", 58}, {"curves", channels}};
    QString why;
    const std::optional<QJsonObject> answer =
        RunPythonReference(QStringLiteral(PERIMETRY_TEST_DATA "/best_of_snr_reference.py"), request, &why);
    ASSERT_TRUE(answer.has_value()) << "the reference script cannot run: " << why.toStdString();
    // The tolerance is relative, because the values span several orders of magnitude: amplitudes
    // near 1e-6, quotients near 1.
    auto near = [](double Actual, double Want) { return std::fabs(Actual - Want) <= 1e-5 * std::fabs(Want); };
    // S and N as the record takes them: RMS about the mean of a copy of each half.
    const QJsonArray S = (*answer)["S"].toArray(), N = (*answer)["N"].toArray();
    for (int c = 1; c <= 3; ++c)
        for (int s = 1; s <= 58; ++s) {
            std::vector<float> first(d->RawData().ResultCurve(c, s)->begin(),
                                     d->RawData().ResultCurve(c, s)->begin() + h);
            // Ends at 2 * h rather than at the end of the curve; with an odd length the last
            // sample belongs to neither half.
            std::vector<float> second(d->RawData().ResultCurve(c, s)->begin() + h,
                                      d->RawData().ResultCurve(c, s)->begin() + 2 * h);
            ASSERT_TRUE(near(AcRms(first.data(), h), S[c - 1].toArray()[s - 1].toDouble())) << c << "/" << s;
            ASSERT_TRUE(near(AcRms(second.data(), h), N[c - 1].toArray()[s - 1].toDouble())) << c << "/" << s;
        }
    for (int method = 1; method <= 3; ++method) {
        SCOPED_TRACE(method);
        SetMethod(method);
        const std::vector<float> before = *d->RawData().ResultCurve(1, 9);
        ASSERT_TRUE(d->ComputeBestOf(true));
        EXPECT_EQ(*d->RawData().ResultCurve(1, 9), before);
        const QJsonArray snr = (*answer)["snr"].toObject()[QString::number(method)].toArray();
        const QJsonArray winners = (*answer)["winners"].toObject()[QString::number(method)].toArray();
        for (int s = 1; s <= 58; ++s) {
            for (int c = 1; c <= 3; ++c) {
                const double want = snr[c - 1].toArray()[s - 1].toDouble();
                ASSERT_TRUE(near(d->Snr[size_t(c - 1)][size_t(s - 1)], want))
                    << c << "/" << s << ": " << d->Snr[size_t(c - 1)][size_t(s - 1)] << " against " << want;
            }
            // The script counts channels from 0 and BestChannel from 1, so a winner of 1 in the
            // answer means channel 2.
            ASSERT_EQ(d->BestChannel[size_t(s - 1)], winners[s - 1].toInt() + 1) << s;
            ASSERT_TRUE(near(d->Snr[3][size_t(s - 1)], snr[winners[s - 1].toInt()].toArray()[s - 1].toDouble()));
        }
        // The references the script used give the same quotients.
        const double ref3 = (*answer)["ref3"].toDouble();
        if (method == 3) {
            EXPECT_TRUE(near(d->Snr[1][10], S[1].toArray()[10].toDouble() / ref3));
        }
        if (method == 2) {
            EXPECT_TRUE(near(d->Snr[2][20], S[2].toArray()[20].toDouble() / (*answer)["ref2"].toArray()[2].toDouble()));
        }
    }
}

TEST_F(RecordProcessing, FormulaChannelFromTwoRecordedOnes)
{
    auto d = Make(0b11, 2, Hum);
    TScanRawData &raw = d->RawData();
    raw.ChannelRecord(1).VMax = 5e-4f;
    raw.ChannelRecord(1).FLow = 2;
    raw.ChannelRecord(1).FHigh = 90;
    // Set before the formula channel is made, so that the marker can be carried over from channel
    // 1 to channel 5.
    d->SetCombMarkersManual(1, 3, true);
    ASSERT_TRUE(d->AddFormulaChannel(5, QStringLiteral("E1-E2")));
    ASSERT_TRUE(raw.IsChannelSelected(5));
    for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
        const std::vector<float> &r1 = *raw.ResultCurve(1, s), &r2 = *raw.ResultCurve(2, s),
                                 &r5 = *raw.ResultCurve(5, s);
        ASSERT_EQ(r5.size(), r1.size());
        for (size_t i = 0; i < r1.size(); ++i)
            ASSERT_FLOAT_EQ(r5[i], r1[i] - r2[i]) << s << "/" << i;
        // The processed curves must follow the formula too, not only the raw ones.
        const std::vector<float> c1 = Curve(*d, 1, s), c2 = Curve(*d, 2, s), c5 = Curve(*d, 5, s);
        for (size_t i = 0; i < c1.size(); ++i)
            ASSERT_FLOAT_EQ(c5[i], c1[i] - c2[i]) << s << "/" << i;
    }
    EXPECT_EQ(raw.GetChannelRecord(5).VMax, 5e-4f);
    EXPECT_EQ(raw.GetChannelRecord(5).FLow, 2);
    EXPECT_EQ(raw.GetChannelRecord(5).FHigh, 90);
    EXPECT_TRUE(d->CombHasManualMarkers(5, 3)); // channel 1's records

    // A formula over an unrecorded channel changes nothing, neither into a new channel nor
    // into a recorded one.
    const std::vector<float> two = *raw.ResultCurve(2, 4);
    const std::vector<float> twoCurve = Curve(*d, 2, 4);
    EXPECT_FALSE(d->AddFormulaChannel(6, QStringLiteral("E1-E4")));
    EXPECT_FALSE(raw.IsChannelSelected(6));
    // Here the target is itself a recorded channel, so a late failure could leave it half
    // overwritten. Its raw and processed curves are compared with the copies taken above.
    EXPECT_FALSE(d->AddFormulaChannel(2, QStringLiteral("E1*E3")));
    EXPECT_TRUE(raw.IsChannelSelected(2));
    EXPECT_EQ(*raw.ResultCurve(2, 4), two);
    EXPECT_EQ(Curve(*d, 2, 4), twoCurve);
    // No text at all, a constant without any channel, the marker stored for the best-of channel,
    // and an unknown function.
    for (const char *bad : {"", "2*3", "$AutoBestOf", "Foo(E1)"})
        EXPECT_FALSE(d->AddFormulaChannel(6, QString::fromLatin1(bad))) << bad;
    // Channels 1, 2 and 5: none of the refused formulas added or removed one.
    EXPECT_EQ(raw.GetChannelMask(), 0b10011u);
}

TEST_F(RecordProcessing, ResultTextOfTheRatioMode)
{
    // Harmonics 1..3 of amplitude 1, 2, 4 (x 1e-8) in the first part, 3, 2, 1 in the second.
    TMfMode mode = MakeMode(kRatio, 2);
    // Each part has 24 samples, two full periods of 12, so harmonics 1 to 3 are orthogonal and
    // their amplitudes come back undisturbed. Repetition count 2 gives the 48 samples.
    auto raw = MakeRaw(mode, 0.2f, 0, 0b1, [](int, int, int I) {
        const int L = 24, g = 12;
        const bool second = I >= L;
        const int i = (second ? I - L : I) % g;
        const double a[3] = {second ? 3e-8 : 1e-8, 2e-8, second ? 1e-8 : 4e-8};
        double v = 0;
        for (int k = 1; k <= 3; ++k)
            v += a[k - 1] * std::cos(2 * std::numbers::pi * k * i / g);
        return float(v);
    });
    ASSERT_EQ(raw->GetAnalysisLength(), 24);
    ASSERT_EQ(raw->GetRawLength(), 48);
    TScanData d;
    d.AssignRawData(*raw);
    QString text;
    d.GetResultText(text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Six pieces because the text ends with a line break, which leaves an empty last one. The
    // first line is not compared. An amplitude of 1e-8 is printed as 1.0000.
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    EXPECT_EQ(lines.mid(1),
              (QStringList{"Channel 1 Combs 1", "## Wabe 1 NL -0.3384 68% ##", "u1 1.0000 u2 2.0000 u3 4.0000",
                           QString::fromUtf8("u1´ 3.0000 u2´ 2.0000 u3´ 1.0000"), ""}));
    // Without the samples of a part the caller's text stays.
    TMfMode none = MakeMode(kRatio, 0);
    TScanData short_;
    short_.AssignRawData(*MakeRaw(none, 0.2f, 0, 0b1, [](int, int, int) { return 1e-6f; }));
    QString kept = QStringLiteral("kept");
    short_.GetResultText(kept);
    EXPECT_EQ(kept, "kept");
}

TEST_F(RecordProcessing, ResultTextOfOtherModesInExponentNotation)
{
    // Three harmonics of a 200-sample period with amplitudes 1e-6, 3e-6 and 2.5e-7. The phases
    // differ, so both the cosine and the sine sums are needed.
    auto raw = MakeRaw(MakeMode(kVep), 0.2f, 0, 0b10, [](int, int, int I) {
        return float(1e-6 * std::cos(2 * std::numbers::pi * (I + 1) / 200) +
                     3e-6 * std::sin(4 * std::numbers::pi * (I + 1) / 200) +
                     2.5e-7 * std::cos(6 * std::numbers::pi * (I + 1) / 200 + 1));
    });
    raw->StimBlock.SetDisplayFlags(1);
    TScanData d;
    d.AssignRawData(*raw);
    QString text;
    d.GetResultText(text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[1], "Ratio 1:2");
    EXPECT_EQ(lines[2], "Channel 2 Combs 1");
    // 2/L times the magnitude of the harmonic's sums over i = 1..L.
    const std::vector<float> &x = d.GetCombCurve(2, 1);
    QString want = QStringLiteral("u1: ");
    // Computed from the stored float curve instead of the nominal amplitudes, because the text is
    // compared digit by digit. hypot makes the result independent of phase.
    for (int k = 1; k <= 3; ++k) {
        double c = 0, s = 0;
        for (int i = 1; i <= 200; ++i) {
            c += x[size_t(i - 1)] * std::cos(2 * std::numbers::pi * k * i / 200);
            s += x[size_t(i - 1)] * std::sin(2 * std::numbers::pi * k * i / 200);
        }
        want += FloatToStrF(2.0 / 200 * std::hypot(c, s), TFloatFormat::ffExponent, 8, 4) + QLatin1Char(';');
    }
    EXPECT_EQ(lines[3], want);
    // The expected text comes from FloatToStrF itself, so the comparison above cannot notice a
    // change in its notation. This line pins the four-digit exponent separately.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("E-0006;"))) << lines[3].toStdString();
}
