#include "fullfield/model/record/port_data.h"

#include "common/config/general_data.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
constexpr const char *kModuleName = "RURI";
constexpr const char *kCheckTableVersion = "1.6";
constexpr const char *kDataVersion = "2.0";
} // namespace

TPortData::TPortData(QObject *AOwner) : TSIROdata(AOwner)
{
    CheckType = QString::fromLatin1(kModuleName);
    CheckTableVersion = QString::fromLatin1(kCheckTableVersion);
    DataVersion = QString::fromLatin1(kDataVersion);
    TechChans = GeneralData().ChannelCount;
    // A base constructor does not reach this override.
    TPortData::Clear();
}

TPortData::~TPortData() = default;

void TPortData::Clear()
{
    TSIROdata::Clear();
}

void TPortData::SetFrameFrequency(float F)
{
    m_frameFrequency = F;
}

TTestSet *TPortData::GetStep(int N) const
{
    if (N < 1 || N > GetStepCount()) return nullptr;
    return m_steps[size_t(N - 1)].Step.get();
}

QString TPortData::GetStepName(int N) const
{
    if (N < 1 || N > GetStepCount()) return QString();
    return m_steps[size_t(N - 1)].Name;
}

TTestSet *TPortData::AddStep(const QString &Name)
{
    TStepEntry entry;
    entry.Name = Name.isEmpty() ? QStringLiteral("Step") + QString::number(GetStepCount() + 1) : Name;
    entry.Step = std::make_unique<TTestSet>(this);
    TTestSet *step = entry.Step.get();
    step->SetGroupIndex(-1);
    m_steps.push_back(std::move(entry));
    step->StepNo = GetStepCount();
    return step;
}

TEvalGrp *TPortData::GetGroup(int N) const
{
    if (N < 1 || N > GetGroupCount()) return nullptr;
    return m_groups[size_t(N - 1)].Group.get();
}

QString TPortData::GetGroupName(int N) const
{
    if (N < 1 || N > GetGroupCount()) return QString();
    return m_groups[size_t(N - 1)].Name;
}

TEvalGrp *TPortData::AddGroup(const QString &Name, int Position)
{
    const QString number = QString::number(GetGroupCount() + 1);
    TGroupEntry entry;
    entry.Name = Name.isEmpty() ? TranslateText(QStringLiteral("Group")) + QLatin1Char('_') + number : Name;
    entry.Group = std::make_unique<TEvalGrp>(this);
    entry.Group->Description = TranslateText(QStringLiteral("Groupdescr")) + QLatin1Char('_') + number;
    TEvalGrp *group = entry.Group.get();
    if (Position < 0 || m_groups.empty())
        m_groups.push_back(std::move(entry));
    else
        m_groups.insert(m_groups.begin() + std::min(Position, GetGroupCount() - 1), std::move(entry));
    return group;
}

void TPortData::ClearGroupAssignments()
{
    for (auto &entry : m_groups) {
        entry.Group->StepCount = 0;
        entry.Group->StepNo.fill(0);
    }
    if (m_groups.empty()) AddGroup(QString(), -1);
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet *step = GetStep(n);
        if (step->GroupNo() < 1 || step->GroupNo() > GetGroupCount()) step->SetGroupIndex(1);
        TEvalGrp *group = GetGroup(step->GroupNo());
        if (group->StepCount < TEvalGrp::MaxSteps) group->StepNo[size_t(group->StepCount++)] = n;
    }
    for (auto &entry : m_groups) {
        TEvalGrp &group = *entry.Group;
        const auto steps = group.StepNo.begin();
        if (std::find(steps, steps + group.StepCount, group.MasterStep) == steps + group.StepCount)
            group.MasterStep = group.StepCount > 0 ? group.StepNo[0] : -1;
        group.SplitR.fill(0);
        group.SplitL.fill(0);
        for (int k = 1; k <= group.StepCount; ++k)
            group.SplitL[size_t(k - 1)] = k;
    }
    if (CurrentGroup <= 0 || CurrentGroup > GetGroupCount()) CurrentGroup = 1;
    if (const TEvalGrp *current = GetGroup(CurrentGroup); current->StepCount == 0) {
        CurrentGroup = 1;
        CurrentStep = current->MasterStep;
    }
}
