// The analysis groups of the record: membership, the current group and its settings.

#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
// The current group when CurrentGroup names one.
template <typename TRecord> auto Current(TRecord &Record)
{
    // Serves const and mutable records alike. With CurrentGroup at 0 the result is nullptr and not
    // group 1, which is where this differs from GetCurrentGroup; the accessors below then read
    // defaults and their setters do nothing.
    return Record.CurrentGroup > 0 ? Record.GetGroup(Record.CurrentGroup) : nullptr;
}
} // namespace

TEvalGrp *TPortData::GetGroup(int N) const
{
    // Group numbers count from 1 and the list from 0, so group 3 sits at index 2. The entry keeps
    // ownership through its unique_ptr, so a returned pointer stays good when the list grows and
    // ends when its group is erased.
    if (N < 1 || N > GetGroupCount()) return nullptr;
    return m_groups[size_t(N - 1)].Group.get();
}

QString TPortData::GetGroupName(int N) const
{
    if (N < 1 || N > GetGroupCount()) return QString();
    return m_groups[size_t(N - 1)].Name;
}

TEvalGrp *TPortData::GetCurrentGroup() const
{
    // Without a current group the first one stands in; the result is still nullptr when the record
    // has no groups.
    return GetGroup(CurrentGroup <= 0 ? 1 : CurrentGroup);
}

void TPortData::SetCurrentGroup(int N)
{
    // With no groups the number is forced to 0 whatever N is; otherwise an unknown or unchanged N
    // leaves both the group and the step as they are.
    if (GetGroupCount() == 0) {
        CurrentGroup = 0;
        return;
    }
    if (N == CurrentGroup || N < 1 || N > GetGroupCount()) return;
    CurrentGroup = N;
    // The current step follows the group. An emptied group has MasterStep -1, and GetMasterStep
    // reads a CurrentStep of 0 or less as "no step chosen".
    CurrentStep = GetGroup(N)->MasterStep;
}

TEvalGrp *TPortData::AddGroup(const QString &Name, int Position)
{
    // Taken before the insertion: with two groups present, the new one gets number 3 in its
    // default name and its description. It is a count and not an identifier, so it need not match
    // the group's position.
    const QString number = QString::number(GetGroupCount() + 1);
    TGroupEntry entry;
    entry.Name = Name.isEmpty() ? TranslateText(QStringLiteral("Group")) + QLatin1Char('_') + number : Name;
    entry.Group = std::make_unique<TEvalGrp>(this);
    entry.Group->Description = TranslateText(QStringLiteral("Groupdescr")) + QLatin1Char('_') + number;
    // Fetched before the entry is moved into the list, because the move leaves entry.Group empty.
    TEvalGrp *group = entry.Group.get();
    // Position counts from 0 and a negative one appends. A larger one is capped at the last index:
    // with 3 groups, 5 becomes 2 and the new group goes in front of the last.
    if (Position < 0 || m_groups.empty())
        m_groups.push_back(std::move(entry));
    else
        m_groups.insert(m_groups.begin() + std::min(Position, GetGroupCount() - 1), std::move(entry));
    return group;
}

bool TPortData::RemoveStepFromGroup(int Step)
{
    TTestSet *step = GetStep(Step);
    // False is returned only for a step that does not exist; a step whose number names no group is
    // just marked ungrouped, and that counts as success.
    if (!step) return false;
    TEvalGrp *group = GetGroup(step->GroupNo());
    if (!group) {
        step->SetGroupIndex(-1);
        return true;
    }
    // The flag true takes the step out, where AssignStepToGroup passes false to put it in. The
    // group was found through the step's own number, so that number is reset last.
    group->SetStepMember(Step, true);
    step->SetGroupIndex(-1);
    return true;
}

bool TPortData::DeleteGroup(int N)
{
    if (N < 1 || N > GetGroupCount()) return false;
    m_groups.erase(m_groups.begin() + (N - 1));
    // The groups behind N move down by one, so the numbers held by the steps would name the wrong
    // groups. All memberships are dropped instead of renumbered, and the remaining groups stay
    // empty until steps are assigned again.
    RemoveAllGroupMembers();
    // Deleting one of three groups while group 3 is current makes group 2 current; deleting the
    // only group gives 0.
    if (CurrentGroup > GetGroupCount()) CurrentGroup = GetGroupCount();
    return true;
}

void TPortData::RemoveAllGroupMembers()
{
    // Membership is held twice, in the group's step list and in each step's group index, so both
    // sides are cleared together. An unused slot is 0 and a missing master is -1.
    for (auto &entry : m_groups) {
        entry.Group->StepNo.fill(0);
        entry.Group->StepCount = 0;
        entry.Group->MasterStep = -1;
    }
    for (auto &entry : m_steps)
        entry.Step->SetGroupIndex(-1);
}

bool TPortData::AssignStepToGroup(int Step, int Group)
{
    TTestSet *step = GetStep(Step);
    if (!step) return false;
    if (GetGroupCount() == 0) {
        AddGroup(QString(), -1);
        Group = 1;
    }
    // Leaving the old group first keeps the step out of two lists, and keeps its curves from being
    // counted twice below when it returns to the same group.
    RemoveStepFromGroup(Step);
    if (Group < 1 || Group > GetGroupCount()) Group = 1;
    // A full group passes the step on to the lowest-numbered group with a free slot, and a new
    // group is appended only when all are full.
    if (GetGroup(Group)->StepCount >= TEvalGrp::MaxSteps) {
        Group = 0;
        for (int g = 1; g <= GetGroupCount() && Group == 0; ++g)
            if (GetGroup(g)->StepCount < TEvalGrp::MaxSteps) Group = g;
        if (Group == 0) {
            AddGroup(QString(), -1);
            Group = GetGroupCount();
        }
    }
    // Uncapped: the limit is what is checked here.
    int curves = step->GetCurveCount();
    const TEvalGrp &chosen = *GetGroup(Group);
    for (int k = 0; k < chosen.StepCount; ++k)
        if (const TTestSet *member = GetStep(chosen.StepNo[size_t(k)])) curves += member->GetCurveCount();
    // Too many curves open a new group at once, without trying the others. With a limit of 24, a
    // group holding 22 curves cannot take a step with 4.
    if (curves > TEvalGrp::MaxCurves) {
        AddGroup(QString(), -1);
        Group = GetGroupCount();
    }
    GetGroup(Group)->SetStepMember(Step, false);
    step->SetGroupIndex(Group);
    return true;
}

void TPortData::ClearGroupAssignments()
{
    // Only the step lists are emptied. The steps keep their group numbers, from which the lists
    // are rebuilt below, and MasterStep is kept so that it can be checked against the new list.
    for (auto &entry : m_groups) {
        entry.Group->StepCount = 0;
        entry.Group->StepNo.fill(0);
    }
    if (m_groups.empty()) AddGroup(QString(), -1);
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet *step = GetStep(n);
        // Group 1 surely exists here, as one was added above if the list was empty. Steps are
        // visited in ascending order, so each rebuilt list is ascending too.
        if (step->GroupNo() < 1 || step->GroupNo() > GetGroupCount()) step->SetGroupIndex(1);
        TEvalGrp *group = GetGroup(step->GroupNo());
        if (group->StepCount < TEvalGrp::MaxSteps) group->StepNo[size_t(group->StepCount++)] = n;
    }
    for (auto &entry : m_groups) {
        TEvalGrp &group = *entry.Group;
        const auto steps = group.StepNo.begin();
        // A master that is still a member stays; otherwise the first member takes over, or -1 when
        // the group is empty.
        if (std::find(steps, steps + group.StepCount, group.MasterStep) == steps + group.StepCount)
            group.MasterStep = group.StepCount > 0 ? group.StepNo[0] : -1;
        // The default split is all on the left, one position per step: three steps give SplitL 1,
        // 2, 3 and then zeros, with SplitR all zeros.
        group.SplitR.fill(0);
        group.SplitL.fill(0);
        for (int k = 1; k <= std::min(group.StepCount, TEvalGrp::MaxCurves); ++k)
            group.SplitL[size_t(k - 1)] = k;
    }
    if (CurrentGroup <= 0 || CurrentGroup > GetGroupCount()) CurrentGroup = 1;
    if (const TEvalGrp *current = GetGroup(CurrentGroup); current->StepCount == 0) {
        CurrentGroup = 1;
        CurrentStep = current->MasterStep;
    }
}

void TPortData::ClearGroups()
{
    // GetGroup now returns nullptr for any number; AssignStepToGroup creates a group again when it
    // finds none.
    m_groups.clear();
}

TTestSet *TPortData::GetMasterStep() const
{
    // The current group's master comes first, then the master of the current step's own group,
    // then the current step itself. While a program is loading there is no master at all.
    if (LoadingProgram) return nullptr;
    if (const TEvalGrp *group = GetGroup(CurrentGroup); group && group->MasterStep > 0)
        return GetStep(group->MasterStep);
    if (CurrentStep <= 0) return GetStep(1);
    TTestSet *current = GetStep(CurrentStep);
    if (!current) return nullptr;
    if (const TEvalGrp *group = GetGroup(current->GroupNo());
        group && group->MasterStep >= 1 && group->MasterStep <= GetStepCount())
        return GetStep(group->MasterStep);
    return current;
}

int TPortData::GroupCurveCount(int G) const
{
    const TEvalGrp *group = GetGroup(G);
    if (!group) return 0;
    int curves = 0;
    // List entries whose step does not exist add nothing. The capped sum is also the highest curve
    // number SetSplitCurve accepts.
    for (int k = 0; k < group->StepCount; ++k)
        if (const TTestSet *step = GetStep(group->StepNo[size_t(k)])) curves += step->GetCurveCount();
    return std::min(curves, int(TEvalGrp::MaxCurves));
}

QString TPortData::GetGroupName() const
{
    return CurrentGroup > 0 ? GetGroupName(CurrentGroup) : QString();
}

void TPortData::SetGroupName(const QString &Name)
{
    if (CurrentGroup > 0 && CurrentGroup <= GetGroupCount()) m_groups[size_t(CurrentGroup - 1)].Name = Name;
}

QString TPortData::GetGroupDescription() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->Description : QString();
}

void TPortData::SetGroupDescription(const QString &Text)
{
    if (TEvalGrp *g = Current(*this)) g->Description = Text;
}

int TPortData::GetGroupStepCount() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->StepCount : 0;
}

TTestSet *TPortData::GetGroupStep(int N) const
{
    const TEvalGrp *g = Current(*this);
    // N is a position in the group and not a step number: with the list 4, 7, N = 2 gives step 7.
    if (!g || N < 1 || N > g->StepCount) return nullptr;
    return GetStep(g->StepNo[size_t(N - 1)]);
}

int TPortData::GetGroupCurveCount() const
{
    return CurrentGroup > 0 ? GroupCurveCount(CurrentGroup) : 0;
}

bool TPortData::GetValueTableByRow() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->ValTabByRow : false;
}

void TPortData::SetValueTableByRow(bool ByRow)
{
    if (TEvalGrp *g = Current(*this)) g->ValTabByRow = ByRow;
}

float TPortData::GetGroupNormal() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->GroupNormal : 0;
}

void TPortData::SetGroupNormal(float V)
{
    TEvalGrp *g = Current(*this);
    // Writing the value already held returns early, so it does not mark the record as modified.
    if (!g || g->GroupNormal == V) return;
    g->GroupNormal = V;
    Modified = true;
}

float TPortData::GetGroupYPrintGrid() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->YPrintGrid : 0;
}

float TPortData::GetGroupViewScale() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->ViewScale : 0;
}

void TPortData::SetGroupViewScale(float V)
{
    if (TEvalGrp *g = Current(*this)) g->ViewScale = V;
}

int TPortData::GetGroupScaleType() const
{
    const TEvalGrp *g = Current(*this);
    // Without a current group the scale type is 2, not 0.
    return g ? g->ScaleType : 2;
}

int TPortData::GetGroupPrintGrid() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->PrintGrid : 0;
}

bool TPortData::GetGroupEqualScale() const
{
    const TEvalGrp *g = Current(*this);
    return g ? g->EqualScale : false;
}

bool TPortData::HasRightSplit() const
{
    const TEvalGrp *g = Current(*this);
    return g && std::any_of(g->SplitR.begin(), g->SplitR.end(), [](int C) { return C > 0; });
}

int TPortData::GetSplitCurve(int Group, int Position, bool Left) const
{
    const TEvalGrp *g = GetGroup(Group);
    if (!g || Position < 1 || Position > TEvalGrp::MaxCurves) return 0;
    return (Left ? g->SplitL : g->SplitR)[size_t(Position - 1)];
}

void TPortData::SetSplitCurve(int Group, int Position, int Curve, bool Left)
{
    TEvalGrp *g = GetGroup(Group);
    // Curve 0 is accepted and empties the position. Other values must name a curve of the group;
    // anything else is ignored without notice.
    if (!g || Position < 1 || Position > TEvalGrp::MaxCurves || Curve < 0 || Curve > GroupCurveCount(Group)) return;
    // A reference into the chosen side, so the comparison and the write below reach the same slot.
    int &entry = (Left ? g->SplitL : g->SplitR)[size_t(Position - 1)];
    if (entry == Curve) return;
    entry = Curve;
    Modified = true;
}
