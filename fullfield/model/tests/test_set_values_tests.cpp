/*
 * Checks how a step turns markers, averaged curves and references to other values into its result
 * table. AnalysedStep builds one curve with known samples, and the tests then fill value 4 or move
 * a marker and read the result. Results come in two passes: the first leaves value references and
 * formulas at 0, the second can use what the first produced. GetValue recalculates when
 * ValuesOutOfDate is set and clears it, so a test that writes the fields directly must set the
 * flag itself.
 */
#include "markers_fixture.h"

#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/eval_grp.h"

namespace {

// Supplies a step whose results can be worked out by hand, and the evaluator that formula values
// need.
class StepValuesTest : public MarkersFixture
{
protected:
    // Points 1, 2, 3 and 5 active at samples 21 (2.0), 41 (7.0), 41 and none; point 4 inactive.
    // The ten samples after the stimulus are 0.5. Value 1 is P2 - P1 = 5, value 2 inactive,
    // value 3 is P2 - V1 = 2 (0 in the first pass).
    TTestSet &AnalysedStep()
    {
        TTestSet &step = TimedStep();
        // Sample 61 carries no marker at first; its -1 gives a later test a different amplitude to
        // move a marker to.
        std::map<int, float> samples{{21, 2}, {41, 7}, {61, -1}};
        for (int s = 11; s <= 20; ++s)
            samples[s] = 0.5f;
        SetCurve(step, 1, samples);
        for (int p : {1, 2, 3, 5})
            step.Point[size_t(p - 1)].Active = true;
        Marker(step, 1, 1) = 21;
        Marker(step, 1, 2) = 41;
        Marker(step, 1, 3) = 41;
        SetValue(step, 1, "P1", "P2", 0);
        SetValue(step, 2, "P1", "P2", 0);
        // Value 2 is fully defined before it is switched off, so a reference to it reads 0 because
        // it is inactive and not because it is empty.
        step.Value[1].Active = false;
        SetValue(step, 3, "V1", "P2", 0);
        return step;
    }

    // Rewrites the references, operation and formula of value V, counted from 1, but leaves
    // ValuesOutOfDate alone.
    static TTestValue &SetValue(TTestSet &Step, int V, const char *P1, const char *P2, uint8_t Op,
                                const char *Formula = "")
    {
        TTestValue &value = Step.Value[size_t(V - 1)];
        value.Active = true;
        value.P1Ref = QString::fromLatin1(P1);
        value.P2Ref = QString::fromLatin1(P2);
        value.VOp = Op;
        value.Formula = QString::fromLatin1(Formula);
        return value;
    }

    TCalcExpress m_calc;
};

struct TValueCase
{
    const char *P1;
    const char *P2;
    uint8_t Op;
    const char *Formula;
    double Expected;
};

TEST_F(StepValuesTest, ComputesEveryOperationFromPointsAndValues)
{
    // Samples are 1 ms apart and time starts at sample 11, so P1 and P2 lie 20 ms apart and
    // operation 4 gives 5 / 0.020 = 250. P2 and P3 share a marker, and their zero time difference
    // yields 0 instead of a division by zero. Operation 2 drops the sign that operation 0 would
    // give. Operations 15 and 16 set P2 against the 0.5 baseline: 7 - 0.5 = 6.5, and its negative.
    // In v1*2+t2 the values are 5 and 0.030, hence 10.030.
    const TValueCase cases[] = {
        {"P1", "P2", 0, "", 5},         {"P1", "P2", 1, "", -5},         {"P2", "P1", 2, "", 5},
        {"P1", "P2", 3, "", 0.020},     {"P2", "P3", 3, "", 0},                                // the same marker
        {"P1", "P2", 4, "", 250},       {"P2", "P3", 4, "", 0},          {"P1", "", 0, "", 0}, // an empty reference
        {"P1", "P0", 0, "", 0},         {"P1", "P4", 0, "", 0},                                // an inactive point
        {"P1", "P13", 0, "", 0},                                                               // beyond the points
        {"V2", "P1", 0, "", 0},                                                                // an inactive value
        {"V1", "P2", 0, "", 2},                                                                // value 1 as amplitude
        {"V3", "P2", 0, "", 5}, // value 3's second-pass result
        {"P1", "P2", 5, "", 0}, // no spectrum
        {"P1", "P2", 9, "", 0},         {"P1", "P2", 14, "", 0.5},       {"P2", "P1", 15, "", 6.5},
        {"P2", "P1", 16, "", -6.5},     {"P5", "P1", 15, "", 0.5}, // no marker: the baseline itself
        {"V1", "P1", 14, "", 0},        {"V1", "V3", 17, "", 2.5}, // values 1 and 3 in their first pass: 5 and 0
        {"V1", "V3", 18, "", 5},        {"V1", "V1", 17, "", 5},         {"P1", "P2", 20, "", 0},
        {"", "", 19, "p2-p1", 5},       {"", "", 19, "v1*2+t2", 10.030}, {"", "", 19, "v3", 2},
        {"", "", 19, "p2/0", 0},        // no finite result
        {"", "", 19, "p2+", -99999.99}, // does not compile
    };
    TTestSet &step = AnalysedStep();
    Record().CalcExpress = &m_calc;
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.P1 << " " << c.P2 << " " << int(c.Op) << " " << c.Formula);
        // Value 4 comes after values 1 and 3, so the V3 case can use the 2 that value 3 gets in
        // the second pass: 7 - 2 = 5.
        SetValue(step, 4, c.P1, c.P2, c.Op, c.Formula);
        step.ValuesOutOfDate = true;
        // The tolerance grows with the expected value, because a float near 99999.99 cannot hold
        // the fraction exactly; small results keep 1e-5.
        EXPECT_NEAR(step.GetValue(1, 4), c.Expected, 1e-5 * std::max(1.0, std::fabs(c.Expected)));
        EXPECT_FALSE(step.ValuesOutOfDate);
    }
}

TEST_F(StepValuesTest, FirstPassLeavesValueReferencesAndFormulasAtZero)
{
    TTestSet &step = AnalysedStep();
    Record().CalcExpress = &m_calc;
    SetValue(step, 4, "", "", 19, "p2");
    // Value 1 refers to points alone, so its first pass is already final. Value 3 needs V1 and
    // value 4 a formula, so both stay 0 until the second pass.
    EXPECT_FLOAT_EQ(step.ComputeValue(1, 1, true), 5);
    EXPECT_EQ(step.ComputeValue(1, 3, true), 0);
    EXPECT_EQ(step.ComputeValue(1, 4, true), 0);
    EXPECT_FLOAT_EQ(step.ComputeValue(1, 4, false), 7);
    Record().CalcExpress = nullptr;
    EXPECT_EQ(step.ComputeValue(1, 4, false), 0) << "without an evaluator";
}

TEST_F(StepValuesTest, InactiveChannelsAndStepsWithoutAveragesReadZero)
{
    TTestSet &step = AnalysedStep();
    // Values is indexed by channel - 1 and value - 1. The planted 99 shows that recalculating
    // clears the row of an inactive channel instead of skipping it.
    step.Values[1][0] = 99;
    step.RecalcValues();
    EXPECT_FLOAT_EQ(step.GetValue(1, 1), 5);
    EXPECT_EQ(step.Values[1][0], 0) << "channel 2 is inactive";
    EXPECT_EQ(step.GetValue(7, 1), 0);
    EXPECT_EQ(step.GetValue(1, 9), 0);
    step.SetNumValues(2);
    EXPECT_EQ(step.GetValue(1, 3), 0) << "beyond the step's values";

    step.ClearAverages(0);
    // The markers of value 1 are still in place, so the 0 comes from the missing average.
    EXPECT_EQ(step.ComputeValue(1, 1, true), 0);
}

TEST_F(StepValuesTest, RecomputesOnlyWhenOutOfDate)
{
    TTestSet &step = AnalysedStep();
    EXPECT_FLOAT_EQ(step.GetValue(1, 1), 5);
    // P1 now reads -1, so the result becomes 7 - (-1) = 8, but the old 5 is returned until the
    // flag is raised.
    Marker(step, 1, 1) = 61;
    EXPECT_FLOAT_EQ(step.GetValue(1, 1), 5) << "values are up to date";
    step.ValuesOutOfDate = true;
    EXPECT_FLOAT_EQ(step.GetValue(1, 1), 8);
}

struct TPhaseCase
{
    uint8_t GroupMode;
    bool Acuity;
    const char *Unit;
};

TEST_F(StepValuesTest, PhaseModeSetsTheUnitOfPhaseValues)
{
    // The acuity case stands last because the loop does not remove Acuity from the record again.
    // It has group mode 0, so the degree sign there comes from the acuity data.
    const TPhaseCase cases[] = {{0, false, ""}, {1, false, "°"}, {2, false, "s"}, {0, true, "°"}};
    TTestSet &step = AnalysedStep();
    Record().AddGroup(QString(), -1);
    // The step was added last, so the step count is its number. These are ASSERTs because the loop
    // dereferences group 1.
    ASSERT_TRUE(Record().AssignStepToGroup(Record().GetStepCount(), 1));
    ASSERT_EQ(step.GroupNo(), 1);
    for (const TPhaseCase &c : cases) {
        SCOPED_TRACE(int(c.GroupMode));
        Record().GetGroup(1)->PhaseMode = c.GroupMode;
        if (c.Acuity) Record().Acuity = std::make_unique<TAcuity>();
        TTestValue &value = SetValue(step, 4, "P1", "P2", 12);
        // A unit that no case expects shows that recalculating overwrites it, even with an empty
        // text in mode 0.
        value.Unit = QStringLiteral("x");
        step.RecalcValues();
        // The degree sign takes more than one byte in UTF-8, so Latin-1 decoding would not match
        // it.
        EXPECT_EQ(value.Unit, QString::fromUtf8(c.Unit));
        EXPECT_EQ(step.Values[0][3], 0) << "no spectrum";
    }
}

} // namespace
