/*
 * Reads current-source programs from an XML file into step lists. The document is loaded once,
 * when GetVQTR makes the shared instance; LoadProgram then finds the group by device and group ID,
 * takes the number of sources from the device entry and builds one step for each program node, up
 * to the step limit. Missing values keep their defaults and the others are forced into
 * ValueRanges, so a loaded step holds values within those limits.
 */
#include "devices/usblx2/vqtr.h"

#include "common/config/general_data.h"
#include "common/files/path_names.h"

#include <QFileInfo>

#include <algorithm>

namespace {

struct TValueRange
{
    const char *Name;
    int64_t Min;
    int64_t Max;
};

// A limit of INT32_MAX keeps the clamped 64-bit value within the int32_t it is stored in.
constexpr int64_t NoLimit = INT32_MAX;

// The rows must stand in the order of TVQTRValue, since LoadProgram uses one index for the row and
// for the value in TVQTRSource. Name is what the value is looked up by in the file.
constexpr std::array<TValueRange, vqValueCount> ValueRanges{{
    {"Fore", 0, 4000000},
    {"Back", 0, 4000000},
    {"PWOn", 0, NoLimit},
    {"PWOff", 1, NoLimit},
    {"PulseCnt", 1, 1000000},
    {"BurstCnt", 1, 1000000},
    {"BurstDly", 2, 10000000},
}};

QString StepNameOf(int Number)
{
    return QStringLiteral("Program ") + QString::number(Number);
}

std::unique_ptr<TVQTR> &Instance()
{
    static std::unique_ptr<TVQTR> instance;
    return instance;
}

} // namespace

const TVQTRSource TVQTRStep::DefaultSource{0, 0, 0, 1, 1, 1, 2};

TVQTRStep::TVQTRStep(const QString &StepName) : Name(StepName)
{
    Sources.fill(DefaultSource);
}

TVQTRStep *TVQTRProg::GetStep(int Index) const
{
    if (Index < 0 || Index >= StepCount()) return nullptr;
    return m_steps[size_t(Index)].get();
}

void TVQTRProg::SetStepCount(int Count)
{
    // A count of 0 becomes 1 and 150 becomes 100. Shrinking deletes steps from the end, so
    // pointers to them from GetStep become invalid.
    Count = std::clamp(Count, 1, VQTRMaxSteps);
    if (StepCount() > Count) m_steps.resize(size_t(Count));
    while (StepCount() < Count)
        AddStep(StepNameOf(StepCount() + 1));
}

TVQTRStep &TVQTRProg::AddStep(const QString &StepName)
{
    // Each step has its own heap block, so references and GetStep pointers survive when the vector
    // grows. The step limit is left to the callers.
    m_steps.push_back(std::make_unique<TVQTRStep>(StepName));
    return *m_steps.back();
}

TVQTR::TVQTR(QObject *Owner) : TXmlDocument(QStringLiteral("ZQ_VQTRDEVS"), Owner)
{
    SetReadable(true);
    const QString name = FileName();
    // A file that does not parse leaves the empty document: every program then loads as its default.
    if (QFileInfo(name).isFile()) (void)LoadFromFile(name);
}

QString TVQTR::FileName()
{
    return ExistingNameIn(GeneralData().BasePath, QStringLiteral("vqtrprogs.xml"));
}

int TVQTR::DeviceIdOfStimType(int TypeCode)
{
    return TypeCode >= 53 && TypeCode <= 56 ? TypeCode - 43 : 0;
}

void TVQTR::SplitProgramWord(uint32_t Word, int &DeviceId, int &StepNo, int &GroupId)
{
    // 0x000A0203 gives device 10, step 2 and group 3.
    DeviceId = int(Word >> 16);
    StepNo = int((Word >> 8) & 0xFF);
    GroupId = int(Word & 0xFF);
}

TXmlElement TVQTR::FindDevice(int DeviceId) const
{
    const TXmlElement devices = Root().FindChild(QStringLiteral("Devices"));
    TXmlElement found;
    if (devices.IsNull()) return found;
    for (int i = 0; i < devices.ChildCount(); ++i) {
        const TXmlElement dev = devices.Child(i);
        if (dev.ReadInteger(QStringLiteral("ID"), -1) == DeviceId) found = dev;
    }
    return found;
}

int TVQTR::CurrentSourceCount(int DeviceId) const
{
    const TXmlElement dev = FindDevice(DeviceId);
    if (dev.IsNull()) return 1;
    // The clamp just makes the cast to int lossless; LoadProgram narrows the count to 0..8.
    return int(std::clamp<int64_t>(dev.ReadInteger(QStringLiteral("CSourcCnt"), 1), INT32_MIN, INT32_MAX));
}

TXmlElement TVQTR::FindProgramGroup(int DeviceId, int GroupId, bool Create, const QString &Name)
{
    TXmlElement groups = Root().FindChild(QStringLiteral("ProgramGrps"));
    if (!groups.IsNull()) {
        for (int i = 0; i < groups.ChildCount(); ++i) {
            TXmlElement group = groups.Child(i);
            if (group.Name() != QLatin1String("ProgramGrp")) continue;
            if (group.ReadInteger(QStringLiteral("ID"), -1) != DeviceId ||
                group.ReadInteger(QStringLiteral("GID"), -1) != GroupId)
                continue;
            // A name is written to a found group even when Create is false. Unlike in FindDevice,
            // the first match is taken.
            if (!Name.isEmpty()) group.WriteText(QStringLiteral("Name"), Name);
            return group;
        }
    }
    if (!Create) return TXmlElement();
    groups = Root().FindOrAddChild(QStringLiteral("ProgramGrps"));
    TXmlElement group = groups.AddChild(QStringLiteral("ProgramGrp"));
    group.WriteInteger(QStringLiteral("ID"), DeviceId);
    group.WriteInteger(QStringLiteral("GID"), GroupId);
    group.WriteText(QStringLiteral("Name"), Name);
    return group;
}

TVQTRProg &TVQTR::LoadProgram(int DeviceId, int GroupId, TVQTRProg &Program)
{
    Program.Name.clear();
    // DeviceId stays 0 when no group is found, which tells the caller so.
    Program.DeviceId = 0;
    const TXmlElement group = FindProgramGroup(DeviceId, GroupId, false);
    if (!group.IsNull()) {
        Program.Name = group.ReadText(QStringLiteral("Name"));
        Program.DeviceId = DeviceId;
        Program.GroupId = GroupId;
        Program.SourceCount = std::clamp(CurrentSourceCount(DeviceId), 0, VQTRMaxSources);
        Program.ClearSteps();
        const TXmlElement programs = group.FindChild(QStringLiteral("Programs"));
        const int count = programs.IsNull() ? 0 : std::min(programs.ChildCount(), VQTRMaxSteps);
        for (int n = 0; n < count; ++n) {
            const TXmlElement node = programs.Child(n);
            QString name = node.ReadText(QStringLiteral("Name"));
            if (name.isEmpty()) name = StepNameOf(n + 1);
            TVQTRStep &step = Program.AddStep(name);
            for (int s = 0; s < Program.SourceCount; ++s) {
                const TXmlElement source = node.FindChild(QStringLiteral("CS") + QString::number(s + 1));
                if (source.IsNull()) continue;
                for (int v = 0; v < vqValueCount; ++v) {
                    const TValueRange &range = ValueRanges[size_t(v)];
                    // The step still holds its defaults, so a missing value reads as its default.
                    // A PWOff of 0 in the file becomes 1.
                    const int64_t raw =
                        source.ReadInteger(QLatin1String(range.Name), step.Sources[size_t(s)][size_t(v)]);
                    step.Sources[size_t(s)][size_t(v)] = int32_t(std::clamp(raw, range.Min, range.Max));
                }
            }
        }
    }
    // A program has at least one step, so GetStep(0) is valid after loading.
    if (Program.StepCount() == 0) Program.AddStep(StepNameOf(1));
    return Program;
}

std::unique_ptr<TVQTRProg> TVQTR::LoadProgram(int DeviceId, int GroupId)
{
    auto program = std::make_unique<TVQTRProg>();
    LoadProgram(DeviceId, GroupId, *program);
    return program;
}

TVQTR &GetVQTR()
{
    std::unique_ptr<TVQTR> &instance = Instance();
    // After FreeVQTR the next call makes a new instance and reads the file again; references from
    // before are then invalid.
    if (!instance) instance = std::make_unique<TVQTR>();
    return *instance;
}

void FreeVQTR()
{
    Instance().reset();
}
