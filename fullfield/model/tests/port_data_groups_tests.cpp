/*
 * Checks that a record keeps its steps, groups and curves consistent while they are added, moved
 * and deleted. Step, group, channel and curve numbers count from 1 and 0 means none, while the
 * arrays behind them count from 0. A typical test empties the record, adds steps with StepWith,
 * puts them into groups with AssignStepToGroup and then reads the lists back. Several calls work
 * on CurrentGroup or CurrentStep instead of taking a number, so those have to be set first. The
 * tests near the end cover names, units, labels, diagrams and acuity arrays.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"

#include <vector>

namespace {

// A record with an empty program, so that step and group numbers are the test's own.
class GroupsTest : public ModelFixture
{
protected:
    TPortData &Empty()
    {
        TPortData &record = Record();
        record.ClearSteps();
        record.ClearGroups();
        return record;
    }
    // A step with channels 1..Channels active.
    TTestSet &StepWith(int Channels)
    {
        // The tests keep these references while more steps are added, so a step must not change
        // its address when the record grows.
        TTestSet &step = *Record().AddStep(QString());
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c <= Channels;
        step.BuildCurveList();
        return step;
    }
    static std::vector<int> Members(const TEvalGrp &Group)
    {
        // Only the first StepCount entries of StepNo are in use; what lies behind them is not
        // compared.
        return {Group.StepNo.begin(), Group.StepNo.begin() + Group.StepCount};
    }
};

} // namespace

TEST_F(GroupsTest, AFullGroupSendsTheStepToTheFirstGroupWithRoom)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 18; ++n)
        StepWith(1);
    record.AddGroup(QString(), -1);
    record.AddGroup(QString(), -1);
    // A group takes 16 steps, and this fills group 1 exactly.
    for (int n = 1; n <= 16; ++n)
        ASSERT_TRUE(record.AssignStepToGroup(n, 1));
    EXPECT_EQ(record.GetGroup(1)->StepCount, 16);

    // The group number is a wish: step 17 asks for group 1 and lands in group 2, the first with
    // room.
    ASSERT_TRUE(record.AssignStepToGroup(17, 1));
    EXPECT_EQ(record.GetStep(17)->GroupNo(), 2);
    EXPECT_EQ(Members(*record.GetGroup(2)), std::vector<int>{17});

    // Numbers 101 to 115 belong to no step. They only fill group 2, which has step 17 already, up
    // to 16 members.
    for (int n = 1; n <= 15; ++n)
        record.GetGroup(2)->SetStepMember(100 + n, false);
    ASSERT_TRUE(record.AssignStepToGroup(18, 1));
    EXPECT_EQ(record.GetGroupCount(), 3) << "every group full: a new one";
    EXPECT_EQ(record.GetStep(18)->GroupNo(), 3);
    // There are 18 steps, so 19 is refused.
    EXPECT_FALSE(record.AssignStepToGroup(19, 1));
}

TEST_F(GroupsTest, AStepThatWouldPassTwentyFourCurvesStartsANewGroup)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 4; ++n)
        StepWith(6);
    StepWith(1);
    // No group was added before, so the first assignment has to create group 1.
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(record.AssignStepToGroup(n, 1));
    EXPECT_EQ(record.GetGroupCount(), 1);
    // GetGroupCurveCount takes no group number and answers for the current group: 4 steps of 6
    // curves make 24.
    record.CurrentGroup = 1;
    EXPECT_EQ(record.GetGroupCurveCount(), 24);

    // Group 1 has only 4 of 16 steps, so it is the curve limit that counts here: 24 + 1 is above
    // 24.
    ASSERT_TRUE(record.AssignStepToGroup(5, 1));
    EXPECT_EQ(record.GetGroupCount(), 2);
    EXPECT_EQ(record.GetStep(5)->GroupNo(), 2);
    EXPECT_EQ(record.GetGroup(1)->StepCount, 4);
}

TEST_F(GroupsTest, DeletingAStepRenumbersTheGroupsAndDropsItsMasterRole)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 4; ++n)
        StepWith(1);
    record.AddGroup(QString(), -1);
    record.AddGroup(QString(), -1);
    record.AssignStepToGroup(1, 1);
    record.AssignStepToGroup(3, 1);
    record.AssignStepToGroup(2, 2);
    record.AssignStepToGroup(4, 2);
    record.GetGroup(1)->MasterStep = 2; // a master outside its group, as a hand-edited file may hold
    TTestSet *former3 = record.GetStep(3);

    // Steps 3 and 4 become 2 and 3, so group 1 goes from {1, 3} to {1, 2} and group 2 from {2, 4}
    // to {3}.
    ASSERT_TRUE(record.DeleteStep(2));
    EXPECT_FALSE(record.DeleteStep(4));
    EXPECT_EQ(record.GetStepCount(), 3);
    EXPECT_EQ(record.GetStep(2), former3);
    EXPECT_EQ(former3->StepNo, 2);
    EXPECT_EQ(Members(*record.GetGroup(1)), (std::vector<int>{1, 2}));
    // The deleted master has to become 0. A 2 left in place would now mean the former step 3.
    EXPECT_EQ(record.GetGroup(1)->MasterStep, 0);
    EXPECT_EQ(Members(*record.GetGroup(2)), std::vector<int>{3});
    // Group 2 lost its master, step 2, and its remaining member takes over, under its new number.
    EXPECT_EQ(record.GetGroup(2)->MasterStep, 3);
}

TEST_F(GroupsTest, OrdinaryStepsGoBeforeTheCalculatedOnes)
{
    TPortData &record = Empty();
    StepWith(1);
    StepWith(1);
    record.AssignStepToGroup(1, 1);
    record.AssignStepToGroup(2, 1);
    // A named entry in CalcPlots is what makes UpdateCalculatedStep add a step to the group, here
    // as number 3 behind the two ordinary ones.
    record.GetGroup(1)->CalcPlots[0].Name = QStringLiteral("Mean");
    record.UpdateCalculatedStep(1);
    int calcNumber = 0;
    TTestSet *calc = record.FindCalculatedStep(1, calcNumber);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calcNumber, 3);
    EXPECT_EQ(record.GetStepName(3), QStringLiteral("Calc_1"));
    EXPECT_EQ(calc->ShortName, QStringLiteral("*"));
    EXPECT_EQ(Members(*record.GetGroup(1)), (std::vector<int>{1, 2, 3}));

    int number = 0;
    // The new step takes number 3 and pushes the calculated one to 4. It joins no group, so the
    // group's list changes only by that renumbering.
    TTestSet *added = record.InsertStep(QString(), false, number);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(record.GetStep(3), added);
    EXPECT_EQ(record.GetStep(4), calc);
    EXPECT_EQ(calc->StepNo, 4);
    EXPECT_EQ(Members(*record.GetGroup(1)), (std::vector<int>{1, 2, 4})) << "renumbered in the group";
}

TEST_F(GroupsTest, NextStepStopsBeforeCalculatedStepsOrRestarts)
{
    TPortData &record = Empty();
    StepWith(1);
    StepWith(1);
    record.AssignStepToGroup(1, 1);
    record.AssignStepToGroup(2, 1);
    record.GetGroup(1)->CalcPlots[0].Name = QStringLiteral("Mean");
    record.UpdateCalculatedStep(1);
    ASSERT_EQ(record.GetStepCount(), 3);

    struct TCase
    {
        int From;
        bool AutoRestart;
        int Expected;
    };
    // Step 3 is the calculated one, so step 2 is the last to run: NextStep stays there, or goes
    // back to 1 with AutoRestart.
    for (const TCase &c : {TCase{1, false, 2}, TCase{2, false, 2}, TCase{2, true, 1}}) {
        record.AutoRestart = c.AutoRestart;
        record.SetCurrentStep(c.From);
        record.NextStep();
        EXPECT_EQ(record.CurrentStep, c.Expected) << c.From << " restart " << c.AutoRestart;
        EXPECT_EQ(record.CurrentGroup, 1);
    }
}

TEST_F(GroupsTest, ValidatedSplitListsHoldEachCurveOnce)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 2; ++n)
        StepWith(2);
    record.AssignStepToGroup(1, 1);
    record.AssignStepToGroup(2, 1);
    record.CurrentGroup = 1;
    TEvalGrp &group = *record.GetGroup(1);
    group.SplitL = {};
    group.SplitR = {};
    // Two steps of two curves give curves 1 to 4. Curve 3 is put on both sides to see which entry
    // survives.
    group.SplitL[1] = 3;
    group.SplitR[4] = 3;
    group.SplitR[0] = 5; // above the 4 curves
    group.SplitL[6] = 4;
    group.SplitL[2] = 4; // same curve earlier: this one stays

    // The left side wins over the right and an earlier position over a later one. An entry that
    // loses, or is out of range, becomes 0, which marks a free position.
    record.ValidateSplitLists();
    EXPECT_EQ(group.SplitL[1], 3);
    EXPECT_EQ(group.SplitR[4], 0);
    EXPECT_EQ(group.SplitR[0], 0);
    EXPECT_EQ(group.SplitL[2], 4);
    EXPECT_EQ(group.SplitL[6], 0);

    int position = 0;
    // The result 1 stands for the left side, and the position counts from 1: index 1 of SplitL
    // gives 2.
    EXPECT_EQ(record.FindCurveSplitSide(3, position), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(record.FindCurveSplitSide(1, position), 1) << "not listed: the first free left position";
    EXPECT_EQ(position, 1);

    // The setters refuse curves the group does not have.
    record.SetSplitRightCurve(1, 5);
    EXPECT_EQ(record.GetSplitRightCurve(1), 0);
    record.SetSplitRightCurve(1, 2);
    EXPECT_EQ(record.GetSplitRightCurve(1), 2);
    EXPECT_TRUE(record.HasRightSplit());
    EXPECT_EQ(record.GetSplitCurve(1, 25, true), 0);
}

TEST_F(GroupsTest, CurvesAreNumberedThroughTheGroupsSteps)
{
    TPortData &record = Empty();
    TTestSet &first = StepWith(2);
    TTestSet &second = StepWith(0);
    // Only the third channel is active, so the curve number and the channel number differ: curve 1
    // is channel 3.
    second.AmplChannel[2].Active = true;
    second.AmplChannel[2].Name = QStringLiteral("C3");
    second.ShortName = QStringLiteral(" VEP ");
    second.DescModifier = QStringLiteral(" low ");
    second.BuildCurveList();
    first.AmplChannel[0].Name = QStringLiteral("LongName10");
    first.ShortName = QStringLiteral("ERG");
    first.BuildCurveList();
    // Step 2 is assigned first, so its curve comes first: curve 1 is its channel 3, curves 2 and 3
    // are channels 1 and 2 of step 1.
    record.AssignStepToGroup(2, 1);
    record.AssignStepToGroup(1, 1);
    record.CurrentGroup = 1;
    ASSERT_EQ(record.GetGroupCurveCount(), 3);

    int channel = 0;
    TTestSet *step = nullptr;
    ASSERT_TRUE(record.GetCurve(1, channel, step));
    EXPECT_EQ(step, &second) << "the order of the group's list";
    EXPECT_EQ(channel, 3);
    ASSERT_TRUE(record.GetCurve(3, channel, step));
    EXPECT_EQ(step, &first);
    EXPECT_EQ(channel, 2);
    EXPECT_FALSE(record.GetCurve(4, channel, step));
    // The way back from step and channel to the curve number. Channel 3 is not active in the first
    // step, which gives 0.
    EXPECT_EQ(record.FindCurveNo(&first, 1), 2);
    EXPECT_EQ(record.FindCurveNo(&first, 3), 0);

    QStringList names;
    record.GetGroupCurveNames(names);
    // Channel name, short name and modifier are trimmed and joined by single spaces. An empty
    // modifier leaves the space before it, hence "ERG " with a blank at the end.
    EXPECT_EQ(names, (QStringList{QStringLiteral("C3 VEP low"), QStringLiteral("LongName10 ERG "),
                                  QStringLiteral("C2 ERG ")}));
}

TEST_F(GroupsTest, CurrentGroupLeadsToItsMasterStep)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 3; ++n)
        StepWith(1);
    record.AssignStepToGroup(1, 1);
    record.AddGroup(QStringLiteral("B"), -1);
    record.AssignStepToGroup(3, 2);
    record.AssignStepToGroup(2, 2);
    // The master is the step assigned first, not the one with the lowest number.
    EXPECT_EQ(record.GetGroup(2)->MasterStep, 3);

    // Setting the field only changes the number; SetCurrentGroup also moves CurrentStep to the
    // group's master.
    record.CurrentGroup = 1;
    record.SetCurrentGroup(2);
    EXPECT_EQ(record.CurrentStep, 3);
    EXPECT_EQ(record.GetMasterStep(), record.GetStep(3));
    EXPECT_EQ(record.GetGroupName(), QStringLiteral("B"));
    EXPECT_EQ(record.GetGroupStep(2), record.GetStep(2));
    // There is no group 5, so the call changes nothing.
    record.SetCurrentGroup(5);
    EXPECT_EQ(record.CurrentGroup, 2);
    // While a program is loading there is no master step, even though the group has one. Callers
    // have to expect null.
    record.LoadingProgram = true;
    EXPECT_EQ(record.GetMasterStep(), nullptr);
    record.LoadingProgram = false;

    // With no current group the getters return defaults and the setter does nothing, so group 1
    // still has the description it was created with.
    record.CurrentGroup = 0;
    EXPECT_EQ(record.GetGroupName(), QString());
    EXPECT_EQ(record.GetGroupScaleType(), 2);
    EXPECT_EQ(record.GetGroupStepCount(), 0);
    record.SetGroupDescription(QStringLiteral("ignored"));
    EXPECT_EQ(record.GetGroup(1)->Description, QStringLiteral("Groupdescr_1"));

    record.ClearGroups();
    record.SetCurrentGroup(1);
    EXPECT_EQ(record.CurrentGroup, 0);
}

TEST_F(GroupsTest, StepsTakeTheMasterSettings)
{
    TPortData &record = Empty();
    TTestSet &master = StepWith(2);
    TTestSet &spot = StepWith(1);
    TTestSet &plain = StepWith(1);
    record.AssignStepToGroup(1, 1);
    record.AssignStepToGroup(2, 1);
    record.AssignStepToGroup(3, 1);
    master.SetPlotTime(0.3f);
    master.SetSampleCount(300);
    master.Point[0].Active = true;
    master.Point[0].ID = QStringLiteral("a-wave");
    master.Point[1].Active = true;
    // Major points count from 1, so 2 means Point[1], which has just been made active.
    master.SetMajorPoint(2);
    master.Value[3].Formula = QStringLiteral("v1*2");
    master.Distance = 700;
    master.FixSize = 9;
    master.AmplChannel[1].Range = 2e-4f;
    master.AmplChannel[1].Name = QStringLiteral("Master");
    // This code makes the step a spot stimulus, whose FixSize of 1 must survive the copy, while
    // the plain step takes the master's 9.
    spot.SetStimCode(81);
    spot.FixSize = 1;
    spot.Point[1].Active = true;
    spot.SetMajorPoint(2);
    record.CurrentStep = 3;

    record.CopyMasterSettings();
    EXPECT_EQ(record.CurrentStep, 3);
    for (TTestSet *step : {&spot, &plain}) {
        EXPECT_FLOAT_EQ(step->PlotTime(), 0.3f);
        EXPECT_EQ(step->SampleCount(), 300);
        EXPECT_EQ(step->Point[0].ID, QStringLiteral("a-wave"));
        EXPECT_EQ(step->MajorPoint(), 2);
        EXPECT_EQ(step->Value[3].Formula, QStringLiteral("v1*2"));
        EXPECT_EQ(step->Distance, 700);
        // Channel 2 was set up as inactive in both steps, yet its range is copied too.
        EXPECT_FLOAT_EQ(step->AmplChannel[1].Range, 2e-4f);
        EXPECT_NE(step->AmplChannel[1].Name, QStringLiteral("Master")) << "names stay the step's own";
    }
    EXPECT_EQ(plain.FixSize, 9);
    EXPECT_EQ(spot.FixSize, 1) << "spot stimuli keep their fixation";

    // A master whose major point is not active gives none.
    master.Point[1].Active = false;
    // The master still has 2 as its major point, but Point[1] is now off, so the plain step loses
    // the 2 it got from the first copy.
    record.CopyMasterSettings();
    EXPECT_EQ(plain.MajorPoint(), 0);
}

TEST_F(GroupsTest, CalculatedStepFollowsTheNamedCurves)
{
    TPortData &record = Empty();
    TTestSet &master = StepWith(1);
    master.SetStimCode(3);
    record.AssignStepToGroup(1, 1);
    TEvalGrp &group = *record.GetGroup(1);
    // The name has 12 characters and the channel keeps the first 10, "Difference". Entries 0 and 2
    // stand for channels 1 and 3, which gives the mask 0b101.
    group.CalcPlots[0].Name = QStringLiteral("Difference12");
    group.CalcPlots[2].Name = QStringLiteral("Sum");
    EXPECT_TRUE(record.GroupHasCalculatedCurves(1));
    EXPECT_FALSE(record.GroupHasCalculatedCurves(2));

    record.UpdateCalculatedStep(1);
    int number = 0;
    TTestSet *calc = record.FindCalculatedStep(1, number);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->StimCode(), 3) << "a calculated step takes the master's stimulus";
    EXPECT_EQ(calc->GetChannelMask(), 0b101);
    EXPECT_EQ(calc->AmplChannel[0].Name, QStringLiteral("Difference"));

    group.CalcPlots[0].Name.clear();
    record.UpdateCalculatedStep(1);
    // The same step object is updated, not replaced, as long as one name is left.
    EXPECT_EQ(record.FindCalculatedStep(1, number), calc);
    EXPECT_EQ(calc->GetChannelMask(), 0b100);

    // With the last name gone the calculated step is deleted and also leaves the group's list.
    group.CalcPlots[2].Name.clear();
    record.UpdateCalculatedStep(1);
    EXPECT_EQ(record.FindCalculatedStep(1, number), nullptr);
    EXPECT_EQ(record.GetStepCount(), 1);
    EXPECT_EQ(group.StepCount, 1);
}

TEST_F(GroupsTest, TheProgramsNamesGiveTheCheckClass)
{
    struct TCase
    {
        const char *Description;
        const char *ShortName;
        const char *Class;
        const char *System;
    };
    // The match ignores case and accepts a part of the name, so FERG gives ERG. With both VEP and
    // ERG in the name VEP wins. EOG matches nothing here, and both fields stay as they were.
    const TCase cases[] = {
        {"flash erg", "FERG", "ERG", "Eye"},     {"pattern", "vep+erg", "VEP", "Visual System"},
        {"click", "aep", "AEP", "Hearing Sys."}, {"median nerve", "SEP", "SEP", "Somatos. Sys."},
        {"dark adapted", "EOG", "kept", "kept"},
    };
    for (const TCase &c : cases) {
        TPortData &record = Record();
        record.CheckClass = QStringLiteral("kept");
        record.ExamSystem = QStringLiteral("kept");
        record.Description = QLatin1String(c.Description);
        record.ShortName = QLatin1String(c.ShortName);
        record.DeriveCheckClass();
        EXPECT_EQ(record.CheckClass, QLatin1String(c.Class)) << c.ShortName;
        EXPECT_EQ(record.ExamSystem, QLatin1String(c.System)) << c.ShortName;
    }
}

TEST_F(GroupsTest, FrameCountsReadAsMilliseconds)
{
    TPortData &record = Record();
    // At 75 Hz a frame lasts 1000 / 75 = 13.33 ms: 3 frames read 40 ms and 1 frame 13 ms. Text
    // that is not a whole number from 0 up reads "? ms".
    record.SetFrameFrequency(75);
    const std::pair<const char *, const char *> cases[] = {
        {"3", "40 ms"}, {"0", "0 ms"}, {"1", "13 ms"}, {"-1", "? ms"}, {"2.5", "? ms"}, {"x", "? ms"}, {"", "? ms"}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(record.FramesToMsText(QLatin1String(text)), QLatin1String(expected)) << text;
}

TEST_F(GroupsTest, EmptyFlagFollowsTheAverages)
{
    TPortData &record = Empty();
    TTestSet &step = StepWith(1);
    StepWith(1);
    record.CurrentStep = 2;
    // Starts with the wrong value, so that the check shows the flag is worked out anew.
    record.Empty = false;
    record.UpdateEmptyFlag();
    EXPECT_TRUE(record.Empty);
    // AddSweep gets a bare pointer without a length, so the buffer must hold SampleCount samples.
    const std::vector<float> sweep(size_t(step.SampleCount()), 1e-6f);
    // The sweep goes to step 1 while step 2 is current: the flag depends on more than the current
    // step, and updating it must not move CurrentStep.
    step.AddSweep(1, sweep.data());
    record.UpdateEmptyFlag();
    EXPECT_FALSE(record.Empty);
    EXPECT_EQ(record.CurrentStep, 2);
}

TEST_F(GroupsTest, FieldViewLabelsOfAnErgChannel)
{
    struct TCase
    {
        const char *Class;
        const char *Name;
        bool MirrorX;
        bool MirrorY;
        TCombViewAxisLabels Expected;
    };
    const TCase cases[] = {
        {"ERG", "Right", false, false, {"T / I", "N / I", "T / S", "N / S"}},
        {"ERG", "os", true, false, {"T / I", "N / I", "T / S", "N / S"}},
        {"ERG", "OS", false, true, {"N / S", "T / S", "N / I", "T / I"}},
        {"ERG", "C1", false, false, {"I", "", "S", ""}},
        {"VEP", "Right", false, false, {"", "", "", ""}},
    };
    TTestSet &step = StepWith(1);
    for (const TCase &c : cases) {
        Record().CheckClass = QLatin1String(c.Class);
        step.AmplChannel[0].Name = QLatin1String(c.Name);
        const TCombViewAxisLabels labels = Record().SetCombViewAxisLabels(&step, 1, c.MirrorX, c.MirrorY);
        EXPECT_EQ(labels.First1, c.Expected.First1) << c.Name;
        EXPECT_EQ(labels.First2, c.Expected.First2) << c.Name;
        EXPECT_EQ(labels.Second1, c.Expected.Second1) << c.Name;
        EXPECT_EQ(labels.Second2, c.Expected.Second2) << c.Name;
    }
}

TEST(DiagramListTest, CountsAddNamedDiagramsOrFreeTheLast)
{
    // The diagram list works without a record, so a null owner will do.
    TEvalGrp group(nullptr);
    group.AddDiagram(QStringLiteral("Own"));
    // Raising the count keeps existing diagrams and names new ones by position, so the third is
    // "Diag3". Lowering it frees diagrams from the end.
    group.SetDiagCount(3);
    EXPECT_EQ(group.GetDiagCount(), 3);
    EXPECT_EQ(group.GetDiagramName(0), QStringLiteral("Own"));
    EXPECT_EQ(group.GetDiagramName(2), QStringLiteral("Diag3"));
    EXPECT_EQ(group.SelectedDiagram, 0);
    group.SetDiagCount(1);
    EXPECT_EQ(group.GetDiagCount(), 1);
    EXPECT_EQ(group.GetDiagram(1), nullptr);
    group.SetDiagCount(0);
    // With no diagram left the selection is -1, since 0 is a valid index.
    EXPECT_EQ(group.SelectedDiagram, -1);
    group.AddDiagram(QStringLiteral("x"));
    group.ClearDiagrams();
    EXPECT_EQ(group.GetDiagCount(), 0);

    TVoPDef diagram;
    // Series holds one entry for each pair of parameter and series: 2 x 3 = 6. A new entry gets
    // its position, counted from 1, as its value.
    diagram.SetCount(2, 3);
    EXPECT_EQ(diagram.Params.size(), 2u);
    ASSERT_EQ(diagram.Series.size(), 6u);
    EXPECT_EQ(diagram.Series[5].Value, QStringLiteral("6"));
    EXPECT_EQ(diagram.SerCnt, 3);
    diagram.Series[0].Curve = 4;
    // 3 x 2 is again 6 entries, so Series keeps its contents although Params grows from 2 to 3.
    diagram.SetCount(3, 2);
    EXPECT_EQ(diagram.Series[0].Curve, 4) << "same number of entries: kept";
    EXPECT_EQ(diagram.Params.size(), 3u);
    diagram.SetCount(0, 2);
    EXPECT_TRUE(diagram.Params.empty());
    EXPECT_TRUE(diagram.Series.empty());
}

TEST_F(GroupsTest, AcuityArraysFollowTheStepCount)
{
    TPortData &record = Empty();
    for (int n = 1; n <= 3; ++n)
        StepWith(1);
    TAcuity acuity;
    // SetRecord sizes the arrays to the record's three steps.
    acuity.SetRecord(&record);
    EXPECT_EQ(acuity.Count, 3);
    EXPECT_EQ(acuity.SF.size(), 3u);
    acuity.Limit = 12;
    acuity.Intercept = 4;
    acuity.Manual = true;
    // Going back to the automatic fit copies its limit and intercept into the manual fields, so a
    // later manual fit starts from those values.
    acuity.ResetManualFit();
    EXPECT_FALSE(acuity.Manual);
    EXPECT_FLOAT_EQ(acuity.ManualLimit, 12);
    EXPECT_FLOAT_EQ(acuity.ManualIntercept, 4);
    acuity.FreeArrays();
    EXPECT_EQ(acuity.Count, 0);
    EXPECT_TRUE(acuity.Amplitude.empty());
}
