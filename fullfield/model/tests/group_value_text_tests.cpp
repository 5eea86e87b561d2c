/*
 * Checks the text shown for a group value that compares two curves. SetUp builds two steps with
 * known samples and markers, Def describes what to show, and Text asks the record for the result.
 * The expected texts follow from the marker and sample positions, so a change in Prepare's input
 * changes the numbers in the tests.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/math/noise_level.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/eval_grp.h"

#include <map>
#include <vector>

namespace {

// Group 1 of two steps recording channel 1 over 512 samples of 0.5/511 s (0.978 ms). Points a
// (1), b (2) and j (10); value A = b - a in volts (empty unit).
//   curve 1: a at 100 (1 µV), b at 200 (5 µV), j at 300; A = 4 µV
//   curve 2: a at 90, b at 215 (1.5 µV), j at 300; A = 1.5 µV
class GroupValueTextTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        TPortData &record = Record();
        record.CalcExpress = &m_calc;
        record.AddStep(QString());
        // Both steps must be in group 1, whose value definitions Def changes and whose curves C1
        // and C2 name.
        ASSERT_TRUE(record.AssignStepToGroup(2, 1));
        record.CurrentGroup = 1;
        Prepare(Step(1), {{100, 1e-6f}, {200, 5e-6f}}, {100, 200, 300});
        Prepare(Step(2), {{215, 1.5e-6f}}, {90, 215, 300});
    }

    TTestSet &Step(int N) { return *Record().GetStep(N); }

    // N counts from 1. Unit and Normal are not reset here, so a test that changed them keeps them
    // over a second call.
    TGrpValDef &Def(int N, uint8_t Op, const char *Formula = "")
    {
        TGrpValDef &def = Record().GetGroup(1)->GroupVal[size_t(N - 1)];
        def.Active = true;
        def.Op = Op;
        def.C1 = 1;
        def.C2 = 2;
        def.Formula = QString::fromLatin1(Formula);
        return def;
    }

    QString Text(int N)
    {
        QString text;
        Record().GetGroupValueText(N, text);
        return text;
    }

    static void Prepare(TTestSet &Step, const std::map<int, float> &Samples, const std::vector<int> &Markers)
    {
        std::vector<float> sweep(512, 0.0f);
        // Sample numbers count from 1, as the markers do: sample 100 is sweep[99].
        for (const auto &[sample, value] : Samples)
            sweep[size_t(sample - 1)] = value;
        Step.AddSweep(1, sweep.data());
        Step.ApplyAutoFilters(1);
        const int points[] = {1, 2, 10};
        const char *ids[] = {"a", "b", "j"};
        for (int k = 0; k < 3; ++k) {
            TTestPoint &point = Step.Point[size_t(points[k] - 1)];
            point.Active = true;
            point.ID = QString::fromLatin1(ids[k]);
            Step.Markers[0][size_t(points[k] - 1)] = Markers[size_t(k)];
        }
        TTestValue &value = Step.Value[0];
        value.Active = true;
        value.ID = QStringLiteral("A");
        value.P1Ref = QStringLiteral("P1");
        value.P2Ref = QStringLiteral("P2");
        value.VOp = 0;
        // The markers were written directly, so the values have to be marked for a new
        // calculation.
        Step.ValuesOutOfDate = true;
    }

    TCalcExpress m_calc;
};

struct TTextCase
{
    uint8_t Op;
    const char *Formula;
    const char *Expected;
};

// Differences are curve 1 minus curve 2. Point a gives 100 - 90 = 10 samples of 0.978 ms, shown as
// 10ms; b gives 200 - 215 = -15, shown as -15ms. A gives 4 - 1.5 = 2.50µV, and the formula
// p2c1-p2c2 takes the samples at b: 5 - 1.5 = 3.50µV.
TEST_F(GroupValueTextTest, DifferencesBetweenTwoCurves)
{
    const TTextCase cases[] = {
        {0, "", "a: 10ms, b: -15ms, j: 0ms"},
        {0, "P2", "b: -15ms"},
        {0, "P10", "a: 10ms, j: 0ms"}, // "P1" is found in "P10"
        {1, "", "A: 2.50µV"},
        {1, "V2", ""},
        {2, "P2 V1", "b: -15ms, A: 2.50µV"},
        {5, "p2c1-p2c2", "3.50µV"},
        {5, "p2c1-", "-100KV"},
    };
    for (const TTextCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        Def(1, c.Op, c.Formula);
        EXPECT_EQ(Text(1), QString::fromUtf8(c.Expected));
    }
}

TEST_F(GroupValueTextTest, NormalRanges)
{
    TPortData &record = Record();
    record.Normals[0].Key = QStringLiteral("N1");
    record.Normals[0].VMin = 20e-6f;
    record.Normals[0].VMax = 60e-6f;
    record.NormalCount = 1;
    TGrpValDef &def = Def(1, 3);
    def.Normal = QStringLiteral("N1");
    EXPECT_EQ(Text(1), QStringLiteral("20.00µV-60.00µV"));
    def.Unit.clear();
    EXPECT_EQ(Text(1), QStringLiteral("2E-5-6E-5"));
    def.Normal = QStringLiteral("N2");
    EXPECT_EQ(Text(1), QStringLiteral("???"));
    def.Normal.clear();
    def.Unit = QStringLiteral("ms");
    EXPECT_EQ(Text(1), QStringLiteral("ms"));
}

TEST_F(GroupValueTextTest, NoiseLevelOverOneStimulusPeriod)
{
    Def(1, 4);
    EXPECT_EQ(Text(1), QStringLiteral("Curve too short (no full wave)")) << "1 s does not fit 0.5 s";
    Step(1).SetStimDevice(kExternal); // not bound to the monitor's frames
    // Ten stimuli a second make a period of 0.1 s, which fits into the 0.5 s curve.
    Step(1).SetStimRate(10);
    // 0.1 s of 0.5/511 s: 102 samples.
    EXPECT_EQ(Text(1), NoiseLevelText(Step(1).RawAverage(1), Step(2).RawAverage(1), 102, true));
}

TEST_F(GroupValueTextTest, MissingCurvesInactiveValuesAndNoGroup)
{
    EXPECT_EQ(Text(1), QStringLiteral("inactive"));
    Def(1, 0).C2 = 9;
    EXPECT_EQ(Text(1), QStringLiteral("???"));
    Def(1, 0);
    Step(2).ClearAverages(0);
    EXPECT_EQ(Text(1), QStringLiteral("-/-"));
    Def(1, 6);
    EXPECT_EQ(Text(1), QStringLiteral("???"));
    EXPECT_EQ(Text(9), QStringLiteral("???"));
    Record().CurrentGroup = 0;
    EXPECT_EQ(Text(1), QStringLiteral("???"));
}

} // namespace
