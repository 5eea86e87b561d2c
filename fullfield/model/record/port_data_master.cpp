// The settings a group's steps take from its master step, and the group's calculated step.

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
// Spot stimuli place their own fixation.
bool KeepsOwnFixation(int StimCode)
{
    return StimCode == 81 || StimCode == 84;
}

void CopyFromMaster(TTestSet &Step, const TTestSet &Master, int Channels)
{
    // A calculated step takes its stimulus from the master as well. This comes first because the
    // fixation test further down looks at the step's stimulus code, which by then is the master's.
    if (Step.IsCalculated) {
        Step.SetStimDevice(Master.StimDevice());
        Step.SetStimCode(Master.StimCode());
        Step.SetPreTrigger(Master.PreTrigger());
        Step.Delay = Master.Delay;
    }
    Step.SetPlotTime(Master.PlotTime());
    if (Step.SampleCount() != Master.SampleCount()) Step.SetSampleCount(Master.SampleCount());
    Step.SetNumPoints(Master.NumPoints());
    Step.SetNumValues(Master.NumValues());
    Step.Point = Master.Point;
    Step.Value = Master.Value;
    // The master's major point only when it is an active point of the master.
    Step.SetMajorPoint(0);
    // Major points count from 1 and 0 means none, so point 3 is read at index 2. The test for a
    // positive number must come first to keep the index in range.
    if (const int major = Master.MajorPoint(); major > 0 && Master.Point[size_t(major - 1)].Active)
        Step.SetMajorPoint(major);
    Step.Distance = Master.Distance;
    if (!KeepsOwnFixation(Step.StimCode())) {
        Step.FixType = Master.FixType;
        Step.FixBlink = Master.FixBlink;
        Step.FixBold = Master.FixBold;
        Step.FixSize = Master.FixSize;
        Step.FixComb = Master.FixComb;
        Step.FixPosX = Master.FixPosX;
        Step.FixPosY = Master.FixPosY;
        Step.FXColor = Master.FXColor;
    }
    // Only range and filters are taken over; the channel's name and active flag stay the step's
    // own. Channels must not exceed the channel array, which the caller ensures by clamping.
    for (int c = 1; c <= Channels; ++c) {
        TAmplChannel &own = Step.AmplChannel[size_t(c - 1)];
        const TAmplChannel &master = Master.AmplChannel[size_t(c - 1)];
        own.Range = master.Range;
        own.HPass = master.HPass;
        own.LPass = master.LPass;
    }
}
} // namespace

void TPortData::CopyMasterSettings()
{
    // The flag stops a nested call, made while the loop runs, from starting the copy again.
    if (CopyingMaster) return;
    CopyingMaster = true;
    const int currentStep = CurrentStep;
    const int currentGroup = CurrentGroup;
    const int channels = std::clamp(TechChans, 0, int(TTestSet::MaxAmplChannels));
    for (int n = 1; n <= GetStepCount(); ++n) {
        // GetMasterStep answers for the current group and step, so each step is made current
        // before asking. Both numbers are written back directly after the loop.
        SetCurrentStep(n);
        TTestSet *step = GetStep(n);
        const TEvalGrp *group = GetGroup(step->GroupNo());
        if (group && group->MasterStep == n) continue;
        const TTestSet *master = GetMasterStep();
        // For an ungrouped step GetMasterStep may return the step itself, and it returns nullptr
        // while a program is loading; neither leaves anything to copy.
        if (!master || master == step) continue;
        CopyFromMaster(*step, *master, channels);
    }
    CurrentStep = currentStep;
    CurrentGroup = currentGroup;
    CopyingMaster = false;
}

bool TPortData::GroupHasCalculatedCurves(int G) const
{
    const TEvalGrp *group = GetGroup(G);
    // A calculated plot exists exactly when it has a name.
    return group && std::any_of(group->CalcPlots.begin(), group->CalcPlots.end(),
                                [](const TCalcPlotData &P) { return !P.Name.isEmpty(); });
}

TTestSet *TPortData::FindCalculatedStep(int G, int &Number) const
{
    // The lowest-numbered match wins, and Number is 0 whenever the result is nullptr.
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet *step = GetStep(n);
        if (step->GroupNo() == G && step->IsCalculated) {
            Number = n;
            return step;
        }
    }
    Number = 0;
    return nullptr;
}

void TPortData::UpdateCalculatedStep(int G)
{
    // The test is also false for a group that does not exist, so the dereference below needs no
    // check of its own.
    if (!GroupHasCalculatedCurves(G)) {
        RemoveCalculatedStep(G);
        return;
    }
    TEvalGrp &group = *GetGroup(G);
    int number = 0;
    TTestSet *step = FindCalculatedStep(G, number);
    if (!step) {
        // The calculated step belongs to its group whatever the group's curve count (its
        // curves past 24 are not shown); a group of 16 steps has no room for it.
        if (group.StepCount >= TEvalGrp::MaxSteps) return;
        step = InsertStep(QStringLiteral("Calc_") + QString::number(G), true, number);
        step->ShortName = QStringLiteral("*");
        step->DescModifier.clear();
        // The step must belong to its group before CopyMasterSettings runs, since the master is
        // found through the group. That call refreshes all steps of the record, not just this one.
        group.SetStepMember(number, false);
        step->SetGroupIndex(G);
        CopyMasterSettings();
    }
    // Plot c drives channel c. This runs for new and existing steps alike, so a renamed or cleared
    // plot reaches the channel on the next update; an inactive channel keeps its last name.
    for (int c = 1; c <= TEvalGrp::MaxCalcPlots; ++c) {
        const QString &name = group.CalcPlots[size_t(c - 1)].Name;
        TAmplChannel &channel = step->AmplChannel[size_t(c - 1)];
        channel.Active = !name.isEmpty();
        if (channel.Active) channel.Name = name.left(TTestSet::MaxChannelNameLength);
    }
    step->UpdateChannels();
}

void TPortData::RemoveCalculatedStep(int G)
{
    TEvalGrp *group = GetGroup(G);
    if (!group) return;
    // The names go first, even when no step is found: as long as one remained, the next
    // UpdateCalculatedStep would insert the step again.
    for (TCalcPlotData &plot : group->CalcPlots)
        plot.Name.clear();
    int number = 0;
    if (FindCalculatedStep(G, number)) DeleteStep(number);
}
