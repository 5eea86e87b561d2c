/*
 * Builds the ordered list of stimulators and translates between list positions and stimulus codes.
 * LoadFromConfig works out the hardware mask and trigger mode; LoadDevs then refills the list from
 * the ini or the built-in table, adds the BNC inputs and falls back to a monitor. Every entry
 * passes through the filter in AddDev. The monitor stands for many pattern codes, so the code
 * lookups handle a list index together with a pattern index.
 */
#include "common/stimdevs/stim_devs.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/def_dc.h"
#include "common/stimdevs/stim_patterns.h"

#include <algorithm>

namespace {
const QString StimulatorsSection = QStringLiteral("Stimulators");

// Used when diroduro.ini has no Stimulators section: every entry enabled.
struct TBuiltInDev
{
    const char *Name;
    uint8_t TypeCode;
    int DevId;
    int HwGroup;
    uint32_t ProgramMask;
    uint8_t Flag;
};

// The field order differs from TDefDC: type code, device id, hardware group, program mask, flag.
constexpr TBuiltInDev BuiltInDevs[] = {
    {"Monitor", 0, 1, 3, 0x0F, 1},
    {"Flash Google", 10, 34, 3, 0x2003, 0},
    {"Mini-Ganzfeld", 21, 48, 3, 0x2003, 0},
    {"Ganzfeld K27", 20, 19, 1, 0x03, 0},
    {"Ganzfeld G370", 22, 16, 3, 0x03, 0},
    {"Ganzfeld G370HF", 23, 17, 3, 0x03, 0},
    {"Ganzfeld G370HF2", 25, 18, 3, 0x03, 0},
    {"AEP_A", 51, 161, 2, 0x20000, 0},
};

constexpr uint8_t BncKindHRA = 1;
constexpr uint8_t BncKindLED = 2;
constexpr uint8_t BncKindEXT = 3;
constexpr int MonitorDevId = 1;
} // namespace

void TStimDevs::LoadFromConfig()
{
    const TGeneralData &gd = GeneralData();
    // Every hardware group: the operator's choice in Stimulators decides, not the hardware.
    const int filterMask = GetFilterMask(true, gd.StimulatorPC, gd.AduKind, gd.ConnectorBoard);
    // Mode 2 is the PCI board's (and the simulation's) on a board other than the "KB40-C2".
    const bool pciOrSimulation = gd.AduKind == TAduKind::Simulation || gd.AduKind == TAduKind::PciBoard;
    // A PCI board with the "KB40-D" gives 2, with the "KB40-C2" 1; a USB logger gives 1 with
    // either.
    const uint8_t triggerMode = (!pciOrSimulation || gd.ConnectorBoard == TConnectorBoard::KB40C2) ? 1 : 2;
    LoadDevs(false, StimDevFilterMask(), filterMask, triggerMode);
}

void TStimDevs::LoadDevs(bool AllDevices, uint32_t ProgramFilter, int FilterMask, uint8_t TriggerMode)
{
    // Destroys the old device objects, so pointers obtained from GetDev don't survive a reload.
    ClearDevs();
    // Has to be set before the first AddDev, which reads it.
    m_allDevices = AllDevices;
    const TGeneralData &gd = GeneralData();
    const TExtInifile *ini = gd.SysIni;
    m_tftMonitor = ini && ini->ReadBool(StimulatorsSection, QStringLiteral("TFTMonitor"), false);

    if (ini && ini->SectionExists(StimulatorsSection)) {
        for (int row = 1; row <= DefDCCount; ++row) {
            // A missing key counts as disabled. A disabled device is still listed; Enabled is only
            // stored and filters nothing.
            const bool enabled = ini->ReadBool(StimulatorsSection, QString::fromLatin1(DefDCRow(row)->Name), false);
            AddDefDev(row, ProgramFilter, FilterMask, enabled, TriggerMode);
        }
    } else {
        for (const TBuiltInDev &d : BuiltInDevs)
            AddDev(ProgramFilter, QString::fromLatin1(d.Name), d.TypeCode, d.DevId, d.HwGroup, FilterMask, true,
                   d.ProgramMask, d.Flag, TriggerMode);
    }

    if (gd.ConnectorBoard == TConnectorBoard::KB40C2) {
        for (const TBncInput &input : gd.BncInputs) {
            if (input.TriggerOnly) continue;
            switch (input.Kind) {
            case BncKindHRA:
                AddDev(ProgramFilter, QStringLiteral("HRA"), 0, 144, 1, FilterMask, true, 0x0C, 1, TriggerMode);
                break;
            case BncKindLED:
                AddDev(ProgramFilter, QStringLiteral("LED"), 0, 128, 3, FilterMask, true, 0x0C, 1, TriggerMode);
                break;
            case BncKindEXT:
                AddDev(ProgramFilter, input.Name, 0, 240, 0x0B, FilterMask, true, 0x63, 1, TriggerMode);
                break;
            default: break;
            }
        }
    }

    // The full program mask passes any ProgramFilter, but group 1 must still be in FilterMask
    // unless AllDevices is set. The list can therefore stay empty.
    if (m_devs.empty())
        AddDev(ProgramFilter, QStringLiteral("Monitor"), 0, MonitorDevId, 1, FilterMask, true, 0xFFFFFFFF, 1,
               TriggerMode);
}

int TStimDevs::GetFilterMask(bool AllGroups, bool StimulatorPC, TAduKind AduKind, TConnectorBoard ConnectorBoard)
{
    if (AllGroups) return 63;
    // The numbers are the hg bits of filter_masks.h. A USB logger with "KB40-C2" and a stimulator
    // PC gives 4 + 8 + 2 + 1 = 15, which shares bits with group 0x2A but not with 0x10.
    int mask = 4;
    if (AduKind == TAduKind::UsbLogger)
        mask += 8;
    else if (AduKind == TAduKind::UsbLoggerII)
        mask += 16;
    if (ConnectorBoard == TConnectorBoard::KB40C2 || ConnectorBoard == TConnectorBoard::KB40D)
        mask += 2;
    else if (ConnectorBoard == TConnectorBoard::KB40C3)
        mask += 32;
    if (StimulatorPC) mask += 1;
    return mask;
}

void TStimDevs::AddDev(uint32_t ProgramFilter, const QString &Name, uint8_t TypeCode, int DevId, int HwGroup,
                       int FilterMask, bool Enabled, uint32_t ProgramMask, uint8_t Flag, uint8_t TriggerMode)
{
    // Filter 0 accepts every program. Filter 0x20 keeps "Ganzfeld G370" (mask 0x23) and drops "USB
    // Nidlux" (mask 0x03).
    const bool forProgram = TypeCode == UnknownStimType || ProgramFilter == 0 || (ProgramMask & ProgramFilter) != 0;
    // Group 0 matches no mask, so the "Unknown" row is listed only with m_allDevices. The group
    // itself isn't stored; changed hardware needs a reload.
    const bool available = (HwGroup & FilterMask) != 0;
    if (!forProgram || !(m_allDevices || available)) return;

    auto dev = std::make_unique<TStimDev>();
    dev->TypeCode = TypeCode;
    dev->DevId = DevId;
    dev->Enabled = Enabled;
    dev->Available = available;
    dev->ProgramMask = ProgramMask;
    dev->Flag = Flag;
    dev->TriggerMode = TriggerMode;
    m_devs.push_back({Name, std::move(dev)});
}

void TStimDevs::AddDefDev(int Row, uint32_t ProgramFilter, int FilterMask, bool Enabled, uint8_t TriggerMode)
{
    const TDefDC *row = DefDCRow(Row);
    if (!row) return;
    AddDev(ProgramFilter, QString::fromLatin1(row->Name), row->TypeCode, row->DevId, row->HwGroup, FilterMask, Enabled,
           row->ProgramMask, row->Flag, TriggerMode);
}

void TStimDevs::ClearDevs()
{
    m_devs.clear();
}

QString TStimDevs::Strings(int Index) const
{
    if (Index < 0 || Index >= Count()) return QString();
    return m_devs[size_t(Index)].Name;
}

int TStimDevs::IndexOf(const QString &Name) const
{
    // Case-insensitive, as the string list finds its names.
    for (int i = 0; i < Count(); ++i)
        if (m_devs[size_t(i)].Name.compare(Name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TStimDev *TStimDevs::GetDev(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return m_devs[size_t(Index)].Dev.get();
}

int TStimDevs::IndexOfStimCode(uint8_t Code, int &PatternIndex) const
{
    // Pattern codes go before type codes: 80 is pattern 9 and leads to the monitor, while 22 is no
    // pattern and leads to the device of that type.
    PatternIndex = StimPatternIndex(Code);
    for (int i = 0; i < Count(); ++i) {
        const TStimDev &dev = *m_devs[size_t(i)].Dev;
        if (PatternIndex >= 0 ? dev.DevId == MonitorDevId : dev.TypeCode == Code) return i;
    }
    // Also reached by a pattern code when no monitor is listed; the reset keeps a pattern from
    // being paired with another device. An empty list returns -1.
    PatternIndex = -1;
    return Count() - 1;
}

int TStimDevs::GetStimCode(int Index, uint8_t &Code, int &PatternIndex) const
{
    if (Index < 0 || Index >= Count()) Index = Count() - 1;
    const TStimDev *dev = GetDev(Index);
    if (!dev) {
        // An empty list has no device to take the code from.
        Code = UnknownStimType;
        PatternIndex = -1;
        return Index;
    }
    if (dev->DevId == MonitorDevId) {
        // PatternIndex is input as well as output here: -1 becomes 0 with code 1, and 20 becomes
        // 12 with code 84.
        PatternIndex = std::clamp(PatternIndex, 0, StimPatternCount - 1);
        Code = StimPatternTable[size_t(PatternIndex)].Code;
    } else {
        PatternIndex = -1;
        Code = dev->TypeCode;
    }
    return Index;
}

bool TStimDevs::IsDevEnabled(int DevId) const
{
    // Device ids can repeat, for example 240 for "Extern" and a BNC input; the first entry in list
    // order decides.
    for (const TEntry &e : m_devs)
        if (e.Dev->DevId == DevId) return e.Dev->Enabled;
    return false;
}

QString GetStimDevName(int Index)
{
    const TStimDevs *devs = GeneralData().StimDevs;
    return devs ? devs->Strings(Index) : QString();
}
