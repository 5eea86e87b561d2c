/*
 * Manages the steps of a record and their links to the groups. Steps lie in a vector and are known
 * by their position counted from 1, and groups store those numbers. Inserting before the end,
 * deleting or moving a step therefore has to be followed by RenumberSteps, which translates the
 * old numbers in the groups. The constructor leaves a usable program of one step in one group.
 */
#include "fullfield/model/record/port_data.h"

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/spectra/dsx_fast_fourier.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/paths/paths.h"

#include <QDir>

#include <algorithm>

namespace {
constexpr const char *kModuleName = "RURI";
constexpr const char *kCheckTableVersion = "1.6";
constexpr const char *kDataVersion = "2.0";
constexpr uint8_t kEditableParam = 2;
constexpr int kStepNumberDigits = 2;

// The folder of stored program texts: beside the program, or under the data folder when the
// program folder cannot be written; never the program folder itself. The recording's DBPROGS
// is the same folder, whatever case made it first.
QString MakeDBProgsDir()
{
    const QString dir = IncludeBackslash(ExistingNameIn(WritableProgramDir(), QStringLiteral("DBProgs")));
    QDir().mkpath(dir);
    return dir;
}
} // namespace

TPortData::TPortData(QObject *AOwner) : TSIROdata(AOwner)
{
    CheckType = QString::fromLatin1(kModuleName);
    CheckTableVersion = QString::fromLatin1(kCheckTableVersion);
    DataVersion = QString::fromLatin1(kDataVersion);
    TechChans = GeneralData().ChannelCount;
    ProgramFile = QStringLiteral("TEMP.rpp");
    DBProgsDir = MakeDBProgsDir();
    VersionText = GetFullVersion();
    ShortName = QStringLiteral("TEMP");
    Description = QStringLiteral("default init data, 1 temp step");
    ModifiedText = DateTimeToStr(Now());
    // A base constructor does not reach this override.
    TPortData::Clear();
    Patient.Sex = QStringLiteral(" ");
    SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL Thread"), kEditableParam);
    SetPatParam(QStringLiteral("Dilated"), QStringLiteral("No"), kEditableParam);
    SetPatParam(QStringLiteral("Pupilsize"), QString(), kEditableParam);
    CreateDefaultProgram();
    SetCurrentGroup(1);
    ValidateSplitLists();
}

TPortData::~TPortData()
{
    // Steps and groups go while the record's other members still exist, since each step was
    // created with a pointer to this record.
    ClearSteps();
    ClearGroups();
}

void TPortData::Clear()
{
    TSIROdata::Clear();
}

void TPortData::SetFrameFrequency(float F)
{
    if (F == m_frameFrequency) return;
    m_frameFrequency = F;
    // The steps read the frequency at each use; nothing of theirs is cached.
}

// At 60 Hz, 5 frames last 1000 / 60 * 5 = 83.3, shown as 83 ms. Text that is no whole number, a
// negative count or an unset frequency gives a question mark instead.
QString TPortData::FramesToMsText(const QString &Text) const
{
    bool ok = false;
    const int frames = Text.trimmed().toInt(&ok);
    if (!ok || frames < 0 || m_frameFrequency <= 0) return QStringLiteral("? ms");
    return QString::number(Round(1000.0 / m_frameFrequency * frames)) + QStringLiteral(" ms");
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

void TPortData::SetStepName(int N, const QString &Name)
{
    if (N >= 1 && N <= GetStepCount()) m_steps[size_t(N - 1)].Name = Name;
}

TTestSet *TPortData::GetCurrentStep()
{
    // Reading can change the state: with nothing selected, the first step becomes current. Without
    // steps the result is nullptr.
    if (CurrentStep <= 0) CurrentStep = GetStepCount() > 0 ? 1 : 0;
    return GetStep(CurrentStep);
}

void TPortData::SetCurrentStep(int N)
{
    if (GetStepCount() == 0) {
        CurrentStep = 0;
        return;
    }
    // A number past the end is ignored and the old selection stays.
    if (N > GetStepCount()) return;
    CurrentStep = N;
    if (const TTestSet *step = GetStep(N)) CurrentGroup = step->GroupNo();
}

void TPortData::NextStep()
{
    if (GetStepCount() == 0) return;
    const TTestSet *next = GetStep(CurrentStep + 1);
    // Stepping on stops before the first calculated step. From there it returns to step 1 with
    // AutoRestart and otherwise stays where it is.
    if (CurrentStep < GetStepCount() && next && !next->IsCalculated)
        ++CurrentStep;
    else if (AutoRestart)
        CurrentStep = 1;
    if (const TTestSet *step = GetStep(CurrentStep)) CurrentGroup = step->GroupNo();
}

TTestSet *TPortData::AddStep(const QString &Name)
{
    int number = 0;
    return InsertStep(Name, false, number);
}

TTestSet *TPortData::InsertStep(const QString &Name, bool Calculated, int &Number)
{
    TStepEntry entry;
    entry.Name = Name.isEmpty() ? QStringLiteral("Step") + QString::number(GetStepCount() + 1) : Name;
    entry.Step = std::make_unique<TTestSet>(this);
    TTestSet *step = entry.Step.get();
    step->SetGroupIndex(-1);
    step->IsCalculated = Calculated;
    size_t position = m_steps.size();
    // Measured steps stay ahead of the calculated ones at the end. With steps 1 and 2 measured and
    // 3 calculated, a new measured step becomes 3 and the calculated one moves to 4.
    if (!Calculated && !m_steps.empty() && m_steps.back().Step->IsCalculated) {
        while (position > 0 && m_steps[position - 1].Step->IsCalculated)
            --position;
    }
    // The new step's number is its position; the renumbering reads the old numbers.
    step->StepNo = 0;
    m_steps.insert(m_steps.begin() + qsizetype(position), std::move(entry));
    // Appending shifts no existing step, so the groups need no translation.
    if (position + 1 < m_steps.size())
        RenumberSteps();
    else
        step->StepNo = GetStepCount();
    Number = int(position) + 1;
    return step;
}

bool TPortData::DeleteStep(int N)
{
    if (N < 1 || N > GetStepCount()) return false;
    // The step leaves its group while N is still its valid number; after the renumbering N may
    // belong to the step that followed it.
    RemoveStepFromGroup(N);
    m_steps.erase(m_steps.begin() + (N - 1));
    RenumberSteps();
    return true;
}

bool TPortData::MoveStep(int N, int Delta)
{
    const int target = N + Delta;
    if ((Delta != -1 && Delta != 1) || !GetStep(N) || !GetStep(target)) return false;
    // Neither side may be calculated, which keeps measured steps in front.
    if (GetStep(N)->IsCalculated || GetStep(target)->IsCalculated) return false;
    std::swap(m_steps[size_t(N - 1)], m_steps[size_t(target - 1)]);
    RenumberSteps();
    // The selection follows the step, not the position: if step 2 is current and moves down, 3
    // becomes current.
    if (CurrentStep == N)
        CurrentStep = target;
    else if (CurrentStep == target)
        CurrentStep = N;
    return true;
}

TTestSet *TPortData::GetStepByFileName(const QString &Name) const
{
    // Accepts either kind of slash and looks at the last part only. S03 at its start means step 3,
    // while S3.x fails because two digits are required. Numbers without a step give nullptr.
    const QString name = Name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (name.size() < 1 + kStepNumberDigits || !name.startsWith(QLatin1Char('S'))) return nullptr;
    bool ok = false;
    const int number = name.mid(1, kStepNumberDigits).toInt(&ok);
    return ok ? GetStep(number) : nullptr;
}

void TPortData::CreateDefaultProgram()
{
    ClearSteps();
    ClearGroups();
    AddStep(QStringLiteral("TEMP"));
    GetStep(1)->UseConfiguredGeometry();
    SetCurrentStep(1);
    ClearGroups();
    TEvalGrp *group = AddGroup(QString(), -1);
    group->Description = QStringLiteral("DMY_GRP");
    group->SetStepMember(1, false);
    GetStep(1)->SetGroupIndex(1);
    CurrentGroup = 1;
    // Set last, because ClearSteps resets this flag.
    IsDefaultProgram = true;
}

void TPortData::ClearSteps()
{
    while (!m_steps.empty())
        m_steps.pop_back();
    IsDefaultProgram = false;
}

void TPortData::RenumberSteps()
{
    // The steps still carry their old numbers (a new step 0): each old number in the groups
    // becomes the new position of its step, or 0 when that step is gone.
    const auto remap = [this](int Old) {
        // Zero must not be looked up: a newly inserted step still carries 0 and would be taken for
        // a match. Negative values mean no step and also pass unchanged.
        if (Old <= 0) return Old;
        for (int n = 1; n <= GetStepCount(); ++n)
            if (GetStep(n)->StepNo == Old) return n;
        return 0;
    };
    for (auto &entry : m_groups) {
        TEvalGrp &group = *entry.Group;
        for (int &s : group.StepNo)
            s = remap(s);
        group.MasterStep = remap(group.MasterStep);
    }
    // Only now may the steps take their new numbers, since the lookup above needs the old ones for
    // all groups.
    for (int n = 1; n <= GetStepCount(); ++n)
        GetStep(n)->StepNo = n;
}

void TPortData::DeriveCheckClass()
{
    static const struct
    {
        const char *Tag;
        const char *System;
    } kClasses[] = {{"VEP", "Visual System"}, {"ERG", "Eye"}, {"AEP", "Hearing Sys."}, {"SEP", "Somatos. Sys."}};
    // The underscore keeps a tag from forming across the joint of the two texts. If several tags
    // occur, the first in the table wins; if none does, class and system stay as they were.
    const QString names = (Description + QLatin1Char('_') + ShortName).toUpper();
    for (const auto &c : kClasses) {
        if (!names.contains(QLatin1String(c.Tag))) continue;
        CheckClass = QLatin1String(c.Tag);
        ExamSystem = QLatin1String(c.System);
        return;
    }
}

void TPortData::UpdateEmptyFlag()
{
    // Without a current step the flag keeps its value.
    if (CurrentStep == 0) return;
    bool any = false;
    for (int n = 1; n <= GetStepCount(); ++n)
        any = any || GetStep(n)->HasAverages();
    Empty = !any;
}

bool TPortData::StepsCompatible(int A, int B) const
{
    const TTestSet *a = GetStep(A);
    const TTestSet *b = GetStep(B);
    // A missing step counts as incompatible, and the null checks come first so that neither
    // pointer is used before it is known to exist.
    return a && b && a->GetChannelMask() == b->GetChannelMask() && a->SampleCount() == b->SampleCount();
}
