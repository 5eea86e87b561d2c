/*
 * Checks the analysis of an examination record, from raw samples through block levels and
 * amplitude curves to the results for each eye. TSynthetic builds a repeatable record; Request
 * sends its inputs to a Python reference model, and the Expect helpers compare the model's state
 * after each step with the record's own. The other tests need no model: they set up small or
 * partly emptied records and check limits such as missing data, zero troughs and single cycles.
 * Blocks and positions count from 1, vector indexes from 0.
 */
#include "eog_fixture.h"

#include "platform/testkit/dsp_scipy_reference.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace eogtest;

namespace {

// A synthetic examination: 4 + 4 minutes of 5 blocks, 10 samples a tick; saccades whose
// amplitude falls in the dark and rises in the light, overshooting first samples of every
// tick, a spike block, a light-onset block below the dark minimum, the left eye a fraction of
// the right; FO ticks alternating by cycle with a spike.
class TSynthetic
{
public:
    static constexpr int kSamplesPerTick = 10;

    // The times and counts go in before RecalcSizes, which derives the block counts and array
    // sizes that the loops below rely on.
    static void Build(TEOGData &R)
    {
        R.SaccadeTime = 1.5f;
        R.SOPause = 20;
        R.DarkTime = 4;
        R.LightTime = 4;
        R.SetLAdapt(5);
        R.Cycles = 4;
        R.CycleTime = 15;
        R.SamplesPerTick = kSamplesPerTick;
        R.TicksPerBlock = 5;
        R.RecalcSizes();
        uint32_t seed = 12345;
        // A linear congruential generator with a fixed seed, so every run builds the same record.
        // The upper 24 bits give a fraction from 0 up to 1, which becomes noise between -2e-6 and
        // 2e-6. The uint32_t product wraps by definition.
        const auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (double(seed >> 8) / double(1 << 24) - 0.5) * 4e-6;
        };
        // Amplitudes fall from 392e-6 in block 1 to 240e-6 in block 20, the last dark one, and
        // reach 600e-6 in block 40.
        for (int b = 1; b <= R.BlockCount; ++b) {
            double amplitude = b <= R.DarkBlocks ? 400e-6 * (1.0 - 0.4 * b / R.DarkBlocks)
                                                 : 300e-6 + 300e-6 * double(b - R.DarkBlocks) / R.LightBlocks;
            // Block 7 goes from 344e-6 to 1376e-6, far above its neighbours.
            if (b == 7) amplitude *= 4;                    // a spike block
            if (b == R.DarkBlocks + 1) amplitude = 100e-6; // below the dark minimum
            // The medians are the set amplitudes themselves, not values worked out from the noisy
            // samples below.
            R.BlockMedianRight[size_t(b - 1)] = {float(amplitude), b};
            R.BlockMedianLeft[size_t(b - 1)] = {float(amplitude * 0.8), b};
            for (int t = 0; t < R.TicksPerBlock; ++t) {
                const int tick = (b - 1) * R.TicksPerBlock + t;
                // Ticks swing between plus and minus half the amplitude, so the distance between
                // the two levels is the full amplitude.
                const double side = tick % 2 == 0 ? 0.5 : -0.5;
                for (int s = 0; s < kSamplesPerTick; ++s) {
                    const size_t i = size_t(tick * kSamplesPerTick + s);
                    // The first two of a tick's ten samples lie 30 % too high, which the level
                    // search has to cope with.
                    const double overshoot = s < 2 ? 1.3 : 1.0;
                    // Each eye draws its own noise, so the left samples are not an exact multiple
                    // of the right ones.
                    R.RawRight[i] = float(side * amplitude * overshoot + noise());
                    R.RawLeft[i] = float(0.8 * side * amplitude * overshoot + noise());
                }
            }
        }
        for (int i = 0; i < R.FOTickCount; ++i) {
            const int cycle = i / R.FOTicksPerCycle;
            // Even cycles lie at 500e-6 and odd ones at 350e-6, with noise up to 10e-6 either way;
            // tick index 13 carries the 2e-3 spike.
            const double v = (cycle % 2 == 0 ? 500e-6 : 350e-6) + noise() * 5 + (i == 13 ? 2e-3 : 0);
            // Unlike the raw samples, the left tick is the right one times 0.7, noise included.
            R.FOTickRight[size_t(i)] = float(v);
            R.FOTickLeft[size_t(i)] = float(v * 0.7);
        }
        R.Empty = false;
    }
};

QJsonArray Floats(const std::vector<float> &A)
{
    QJsonArray a;
    for (float v : A)
        a.append(double(v));
    return a;
}

// Sends the values alone; the block numbers in Pos are left out.
QJsonArray MedianValues(const std::vector<TIndexedValue> &A)
{
    QJsonArray a;
    for (const TIndexedValue &v : A)
        a.append(double(v.Value));
    return a;
}

// Has to be called before the record is analysed, so that the model and the record start from the
// same inputs. Ops names the steps to run, and the answer holds one state for each.
QJsonObject Request(const TEOGData &R, const QStringList &Ops)
{
    QJsonObject o;
    o["SamplesPerTick"] = R.SamplesPerTick;
    o["TicksPerBlock"] = R.TicksPerBlock;
    o["BlocksPerMinute"] = R.BlocksPerMinute;
    o["DarkBlocks"] = R.DarkBlocks;
    o["LightBlocks"] = R.LightBlocks;
    o["SOEnabled"] = R.SOEnabled;
    o["FOEnabled"] = R.FOEnabled;
    o["SpikeFilter"] = R.SpikeFilter;
    o["AutoSmooth"] = R.AutoSmooth;
    o["ProtocolVersion"] = R.ProtocolVersion;
    o["Cycles"] = R.Cycles;
    o["FOTicksPerCycle"] = R.FOTicksPerCycle;
    o["LAdapt"] = R.GetLAdapt();
    o["DarkTime"] = R.DarkTime;
    o["RawRight"] = Floats(R.RawRight);
    o["RawLeft"] = Floats(R.RawLeft);
    o["MedianRight"] = MedianValues(R.BlockMedianRight);
    o["MedianLeft"] = MedianValues(R.BlockMedianLeft);
    o["FOTickRight"] = Floats(R.FOTickRight);
    o["FOTickLeft"] = Floats(R.FOTickLeft);
    o["ops"] = QJsonArray::fromStringList(Ops);
    return o;
}

void ExpectNear(double Actual, double Expected, const std::string &What)
{
    // The tolerance is one millionth of the expected value plus 1e-13, so an expected 0 still
    // leaves a little room. For 400e-6 it is about 4e-10. A NaN fails, because its comparison is
    // false.
    EXPECT_LE(std::fabs(Actual - Expected), 1e-6 * std::fabs(Expected) + 1e-13)
        << What << ": " << Actual << " expected " << Expected;
}

void ExpectCurve(const std::vector<float> &Actual, const QJsonValue &Expected, const std::string &What)
{
    const QJsonArray e = Expected.toArray();
    // Protects the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on with its next comparison.
    ASSERT_EQ(Actual.size(), size_t(e.size())) << What;
    for (size_t i = 0; i < Actual.size(); ++i)
        ExpectNear(Actual[i], e[qsizetype(i)].toDouble(), What + "[" + std::to_string(i + 1) + "]");
}

void ExpectLevels(const std::vector<TIndexedValue> &Actual, const QJsonValue &Expected, const std::string &What)
{
    const QJsonArray e = Expected.toArray();
    ASSERT_EQ(Actual.size(), size_t(e.size())) << What;
    for (size_t i = 0; i < Actual.size(); ++i) {
        // Each expected level is a pair of value and position. The value may differ by rounding,
        // the position not at all.
        const QJsonArray pair = e[qsizetype(i)].toArray();
        const std::string at = What + "[" + std::to_string(i + 1) + "]";
        ExpectNear(Actual[i].Value, pair[0].toDouble(), at);
        EXPECT_EQ(Actual[i].Pos, pair[1].toInt()) << at;
    }
}

// Block indexes and PeakTime must match exactly; amplitudes, ratio and FO values only within the
// tolerance.
void ExpectResult(const TEOGResult &R, const QJsonObject &E, const std::string &What)
{
    EXPECT_EQ(R.TroughIndex, E["TroughIndex"].toInt()) << What;
    EXPECT_EQ(R.PeakIndex, E["PeakIndex"].toInt()) << What;
    ExpectNear(R.Trough, E["Trough"].toDouble(), What + " Trough");
    ExpectNear(R.Peak, E["Peak"].toDouble(), What + " Peak");
    ExpectNear(R.ArdenRatio, E["ArdenRatio"].toDouble(), What + " ArdenRatio");
    EXPECT_EQ(R.PeakTime, E["PeakTime"].toDouble()) << What;
    ExpectNear(R.FOMin, E["FOMin"].toDouble(), What + " FOMin");
    ExpectNear(R.FOMax, E["FOMax"].toDouble(), What + " FOMax");
}

// Compares what the analysis produces, not its inputs. A key missing from the model's answer reads
// as 0 or as an empty array, so a missing curve shows up as a size mismatch.
void ExpectState(TEOGData &R, const QJsonObject &S, const std::string &What)
{
    ExpectLevels(R.HighLevelRight, S["HighRight"], What + " HighRight");
    ExpectLevels(R.LowLevelRight, S["LowRight"], What + " LowRight");
    ExpectLevels(R.HighLevelLeft, S["HighLeft"], What + " HighLeft");
    ExpectLevels(R.LowLevelLeft, S["LowLeft"], What + " LowLeft");
    ExpectCurve(R.BlockAmpRight, S["BlockAmpRight"], What + " BlockAmpRight");
    ExpectCurve(R.BlockAmpLeft, S["BlockAmpLeft"], What + " BlockAmpLeft");
    ExpectCurve(R.FOCurveRight, S["FOCurveRight"], What + " FOCurveRight");
    ExpectCurve(R.FOCurveLeft, S["FOCurveLeft"], What + " FOCurveLeft");
    ExpectResult(R.ResultRight, S["ResultRight"].toObject(), What + " ResultRight");
    ExpectResult(R.ResultLeft, S["ResultLeft"].toObject(), What + " ResultLeft");
    EXPECT_EQ(R.SmoothCount, S["SmoothCount"].toInt()) << What;
}

TEST(EOGAnalysis, AgreesWithTheReferenceModelOverFilterAndSmoothingSettings)
{
    // Five rows vary the spike filter and the number of automatic smoothings; the last repeats the
    // first under protocol version 0x20080101.
    const struct
    {
        bool spikeFilter;
        int autoSmooth;
        int32_t version;
    } settings[] = {{true, 3, EOGVersion::Current}, {false, 3, EOGVersion::Current}, {true, 0, EOGVersion::Current},
                    {true, 1, EOGVersion::Current}, {false, 0, EOGVersion::Current}, {true, 3, 0x20080101}};
    for (const auto &s : settings) {
        const std::string what = "spike " + std::to_string(s.spikeFilter) + " smooth " + std::to_string(s.autoSmooth) +
                                 " version " + std::to_string(s.version);
        SCOPED_TRACE(what);
        TEOGData r;
        TSynthetic::Build(r);
        r.SpikeFilter = s.spikeFilter;
        r.AutoSmooth = s.autoSmooth;
        r.ProtocolVersion = s.version;
        QString skip;
        // The request is built from the record before ReAnalyse changes it. Its three operations
        // match the three steps checked below, in the same order.
        const auto answer = RunPythonReference(QStringLiteral(OSTREL_TEST_DATA_DIR "/../eog_reference.py"),
                                               Request(r, {"ReAnalyse", "SmoothOnce", "SmoothOnce"}), &skip);
        if (!answer) {
            // GTEST_SKIP returns from the whole test, so the remaining settings are not tried
            // either.
            if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
            return;
        }
        const QJsonArray steps = (*answer)["steps"].toArray();
        ASSERT_EQ(steps.size(), 3);
        r.ReAnalyse();
        // Four minutes of five blocks give 20 in each phase, all with data.
        EXPECT_EQ(r.DarkValidBlocks, 20);
        EXPECT_EQ(r.LightValidBlocks, 20);
        ExpectState(r, steps[0].toObject(), "analysed");
        // Works on the curves the previous step left, so the calls must follow the order of the
        // request.
        r.SmoothOnce();
        ExpectState(r, steps[1].toObject(), "smoothed once");
        r.SmoothOnce();
        ExpectState(r, steps[2].toObject(), "smoothed twice");
        // The automatic passes count too: with AutoSmooth 3 the two extra calls give 5.
        EXPECT_EQ(r.SmoothCount, s.autoSmooth + 2);
    }
}

TEST(EOGAnalysis, TheLightOnsetNeverBecomesTheDarkTrough)
{
    TEOGData r;
    TSynthetic::Build(r);
    r.ReAnalyse();
    // Block 21, built with 100e-6, is lower than every dark block and would win a trough search
    // that ran past the dark phase.
    const int onset = r.DarkBlocks + 1;
    for (const TEOGResult *res : {&r.ResultRight, &r.ResultLeft}) {
        EXPECT_GE(res->TroughIndex, 1);
        EXPECT_LE(res->TroughIndex, r.DarkBlocks);
        EXPECT_GT(res->PeakIndex, r.DarkBlocks);
        // Index onset - 2 is block 20, the last dark one. The right eye's value bounds both
        // troughs, as the left eye's amplitudes are smaller.
        EXPECT_LT(res->Trough, r.BlockAmpRight[size_t(onset - 2)] * 1.5f);
    }
    // The dark part's smoothing kept its own range: its minimum is a dark value.
    const auto dark = std::minmax_element(r.BlockAmpRight.begin(), r.BlockAmpRight.begin() + r.DarkBlocks);
    // The dark amplitudes were built no lower than 240e-6, so a minimum under 200e-6 would mean
    // that smoothing had mixed in the onset block.
    EXPECT_GT(*dark.first, 200e-6f);
    EXPECT_LT(r.BlockAmpRight[size_t(onset - 1)], *dark.first) << "the onset stays in the light part";
}

TEST(EOGAnalysis, BlockLevelsOfFlatAndSpikedBlocks)
{
    // Two samples a tick and five ticks make blocks of ten samples, the length of each case below.
    TEOGData r;
    r.SamplesPerTick = 2;
    r.TicksPerBlock = 5;
    r.DarkTime = 1;
    r.LightTime = 1;
    r.RecalcSizes();
    std::vector<TIndexedValue> scratch;
    // Expected positions count from 1 inside the block. A block whose samples differ by less than
    // a nanovolt, here by 5e-10, has no two levels and gives zeros. In the case with two spikes
    // the mean is 3e-5, so only the spikes lie above it, and their median is 1.5e-4.
    const struct
    {
        const char *name;
        std::vector<float> block;
        TIndexedValue high, low;
    } cases[] = {
        {"all zero", std::vector<float>(10, 0.0f), {}, {}},
        {"all equal", std::vector<float>(10, 3e-4f), {}, {}},
        {"below a nanovolt", {1e-4f, 1e-4f + 5e-10f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f}, {}, {}},
        // Mean 1e-5: above it only the spike; below it nine zeros, the middle one at sample 6.
        {"one spike", {0, 0, 0, 0, 1e-4f, 0, 0, 0, 0, 0}, {1e-4f, 5}, {0, 6}},
        // Two spikes: the upper band's median is their mean at the first one's position; eight
        // zeros give the lower middle one, sample 6.
        {"two spikes", {0, 2e-4f, 0, 0, 1e-4f, 0, 0, 0, 0, 0}, {float((double(2e-4f) + double(1e-4f)) / 2), 2}, {0, 6}},
        // Equal values in sample order: the middle ones of 1 2 3 7 8 and 4 5 6 9 10.
        {"two levels", {2, 2, 2, -2, -2, -2, 2, 2, -2, -2}, {2, 3}, {-2, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> raw(size_t(r.RawSampleCount), 0.0f);
        // Using block 2 shows that positions restart in every block: a spike at raw index 14 is
        // reported as position 5.
        std::copy(c.block.begin(), c.block.end(), raw.begin() + 10); // block 2
        // The record and the scratch vector serve every case, so each call has to overwrite what
        // the one before left in entry 1.
        r.FindBlockLevels(raw, 2, r.HighLevelRight, r.LowLevelRight, scratch);
        EXPECT_EQ(r.HighLevelRight[1], c.high);
        EXPECT_EQ(r.LowLevelRight[1], c.low);
    }
}

TEST(EOGAnalysis, ReAnalyseRepeatsTheLastBlockWithDataOfEachPhase)
{
    TEOGData r;
    TSynthetic::Build(r);
    // No raw data from dark block 4 on, and none after light block 25.
    std::fill(r.RawRight.begin() + (r.BlockStartSample(4) - 1), r.RawRight.begin() + (r.BlockStartSample(21) - 1),
              0.0f);
    // BlockStartSample counts from 1, hence the - 1 for an iterator. With 50 samples a block,
    // block 26 starts at index 1250.
    std::fill(r.RawRight.begin() + (r.BlockStartSample(26) - 1), r.RawRight.end(), 0.0f);
    r.ReAnalyse();
    // Blocks 1 to 3 count for the dark phase and 21 to 25 for the light one; each phase is counted
    // from its own start.
    EXPECT_EQ(r.DarkValidBlocks, 3);
    EXPECT_EQ(r.LightValidBlocks, 5);
    // Only the right eye's samples were cleared, yet the left levels repeat block 3 as well: the
    // valid count applies to both eyes.
    for (int b = 4; b <= 20; ++b)
        EXPECT_EQ(r.HighLevelLeft[size_t(b - 1)], r.HighLevelLeft[2]) << b;
    // Index 24 is block 25, the last light block with data.
    for (int b = 26; b <= 40; ++b)
        EXPECT_EQ(r.LowLevelRight[size_t(b - 1)], r.LowLevelRight[24]) << b;
    // Block 22 has its own light data, so the repeated dark level must not run on into the light
    // phase.
    EXPECT_NE(r.HighLevelLeft[21], r.HighLevelLeft[2]);

    // Without light data at all every level is 0.
    std::fill(r.RawRight.begin() + (r.BlockStartSample(21) - 1), r.RawRight.end(), 0.0f);
    r.ReAnalyse();
    EXPECT_EQ(r.LightValidBlocks, 0);
    // Dark blocks 1 to 3 still hold samples, but one phase without data is enough to clear the
    // levels of both.
    EXPECT_EQ(r.HighLevelRight, std::vector<TIndexedValue>(40));
    EXPECT_EQ(r.BlockAmpLeft, std::vector<float>(40, 0.0f));
}

TEST(EOGAnalysis, ReAnalyseWithoutSO)
{
    for (const int32_t version : {EOGVersion::Current, 0x20080101}) {
        SCOPED_TRACE(version);
        TEOGData r;
        TSynthetic::Build(r);
        // The raw samples and medians from Build stay in place, so the zeros expected below come
        // from the switch and not from missing data.
        r.SOEnabled = false;
        r.ProtocolVersion = version;
        r.ReAnalyse();
        EXPECT_EQ(r.DarkValidBlocks, 0);
        EXPECT_EQ(r.LightValidBlocks, 0);
        EXPECT_EQ(r.LowLevelLeft, std::vector<TIndexedValue>(40));
        // The current version gives a zero curve without SO, while 0x20080101 falls back on the
        // block medians, which Build made non-zero.
        if (version == EOGVersion::Current)
            EXPECT_EQ(r.BlockAmpRight, std::vector<float>(40, 0.0f));
        else
            EXPECT_NE(r.BlockAmpRight[0], 0) << "the medians";
    }
}

TEST(EOGAnalysis, SOResultEdgeCases)
{
    TEOGData r;
    r.Empty = false;
    // DarkTime 15, LAdapt 5, 5 blocks a minute, peak in block 100: -600 + 1200 = 600 s.
    r.BlockAmpRight[99] = 4e-4f;
    // Trough block 10 is index 9. A peak of 4e-4 over 2e-4 gives the ratio 2.
    r.BlockAmpRight[9] = 2e-4f;
    r.SetSOResult(TEOGEye::Right, 10, 100);
    EXPECT_EQ(r.ResultRight.PeakTime, 600);
    EXPECT_EQ(r.ResultRight.ArdenRatio, 2.0f);
    // A zero trough gives ratio 0, the old ratio does not stand; peak and blocks are set.
    r.SetSOResult(TEOGEye::Right, 11, 100);
    // Block 11 was never filled, so the 2.0 from the call before has to be replaced by 0, not
    // kept.
    EXPECT_EQ(r.ResultRight.ArdenRatio, 0);
    EXPECT_EQ(r.ResultRight.Peak, 4e-4f);
    EXPECT_EQ(r.ResultRight.TroughIndex, 11);
    // Blocks outside the curve read as 0.
    r.SetSOResult(TEOGEye::Left, 0, 151);
    // Block 0 lies before the curve and 151 behind it; neither may be used as an index.
    EXPECT_EQ(r.ResultLeft.Trough, 0);
    EXPECT_EQ(r.ResultLeft.Peak, 0);
    EXPECT_EQ(r.ResultRight.PeakIndex, 100) << "the other eye stays";
    // No block a minute (an FO-only program): PeakTime 0.
    TEOGData fo;
    fo.SaccadeTime = 2;
    fo.SOPause = 59;
    fo.SOEnabled = false;
    fo.RecalcSizes();
    // Makes sure these times really give no block a minute, since the PeakTime check below depends
    // on it.
    ASSERT_EQ(fo.BlocksPerMinute, 0);
    fo.Empty = false;
    fo.SetSOResult(TEOGEye::Right, 1, 1);
    EXPECT_EQ(fo.ResultRight.PeakTime, 0);
    fo.CalcResults();
    // SetSOResult was given peak block 1; CalcResults clears it again because SO is off.
    EXPECT_EQ(fo.ResultRight.PeakIndex, 0);
}

TEST(EOGAnalysis, FOResultsOfShortProgramsAndCalcResultsOfAnEmptyRecord)
{
    TEOGData r;
    TSynthetic::Build(r);
    r.Cycles = 1;
    r.RecalcSizes();
    // CalcResults leaves an empty record alone, so the flag must be off here for the checks to
    // mean anything.
    r.Empty = false;
    std::fill(r.FOTickRight.begin(), r.FOTickRight.end(), 1e-4f);
    r.CalcResults();
    // One cycle is too short for a minimum and maximum, and both stay 0 although the ticks hold
    // 1e-4.
    EXPECT_EQ(r.ResultRight.FOMin, 0);
    EXPECT_EQ(r.ResultRight.FOMax, 0);
    EXPECT_EQ(r.FOCurveRight[0], 1e-4f) << "the curve is still made";

    r.FOEnabled = false;
    // The 7 is a marker: it survives only if CalcResults does not rebuild the FO curve.
    r.FOCurveRight[0] = 7;
    r.CalcResults();
    EXPECT_EQ(r.FOCurveRight[0], 7) << "no FO run: nothing else";

    r.ResultLeft.Peak = 5;
    r.Empty = true;
    r.CalcResults();
    EXPECT_EQ(r.ResultLeft.Peak, 5) << "an empty record keeps its results";
}

TEST(EOGAnalysis, SmoothCountAfterSmoothOnce)
{
    TEOGData r;
    TSynthetic::Build(r);
    r.AutoSmooth = 3;
    // Called without ReAnalyse, to show that this step alone adds the three automatic passes to
    // the count.
    r.ComputeSOCurves();
    r.SmoothOnce();
    r.SmoothOnce();
    EXPECT_EQ(r.SmoothCount, 5);
}

TEST(EOGAnalysis, LevelsFromMediansGiveTheMediansAsAmplitudes)
{
    TEOGData r;
    TSynthetic::Build(r);
    r.LevelsFromMedians();
    // With the filter and smoothing off nothing alters the curve, so even the spike in block 7
    // must come through unchanged.
    r.SpikeFilter = false;
    r.AutoSmooth = 0;
    r.ComputeSOCurves();
    for (size_t b = 0; b < 40; ++b) {
        // Levels made from medians belong to no sample, which position 0 expresses, as real
        // positions start at 1.
        EXPECT_EQ(r.HighLevelRight[b].Pos, 0);
        EXPECT_FLOAT_EQ(r.BlockAmpRight[b], r.BlockMedianRight[b].Value) << b;
    }
}

} // namespace
